#pragma once

#include "core/providers/app_session.h"
#include "data/local/app_database.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vx {

// The business details printed at the top of receipts, invoices, quotations,
// payment receipts, ledger entries and report tables.
struct PrintableHeader {
    QString businessName;              // never empty: "Your Business" when no usable name is known
    std::optional<QString> branchName;  // trimmed; none without a branch, a branch row or a branch name
    QString email;                     // the signed-in user's, as the session holds it
    QString address;                   // the branch's, else the business's, trimmed; possibly empty

    bool operator==(const PrintableHeader&) const = default;
};

// Reads the header from the session's businesses row and, when the session
// has a branch, the branches row of that id (whatever its business).
//
//  - business name: the row's name, trimmed, when usable (isUsableBusinessName);
//    else the session's business name, trimmed, when usable; else "Your Business".
//  - address: the branch's when not blank, else the business's, else empty.
//
// A failure of the database reaches the caller. The database must outlive the call.
QCoro::Task<PrintableHeader> loadPrintableHeader(db::AppDatabase& database, AppSession session);

}  // namespace vx
