#pragma once

// The product rows that a branch order's review or correction reads and
// writes, inside the caller's transaction: a product's main row (no branch)
// and a branch's copy of it are the live rows of the session's business with
// exactly the same name.

#include "core/providers/session_provider.h"
#include "data/local/executor.h"
#include "data/local/tables/products_table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vx::pos {

class BranchStockRows {
public:
    // `now` is the time of every change written through this object.
    BranchStockRows(db::Executor& ex, const AppSession& session, QDateTime now)
        : ex_(ex), session_(session), now_(std::move(now)) {}

    // The row of the session's business with that id, deleted or not.
    std::optional<db::Product> byId(const QString& id) const;

    // The branch's live copy of that exact name.
    std::optional<db::Product> branchCopyNamed(const QString& name, const QString& branchId) const;

    // The rows a line's goods go to (data/local/branch_order_rows.h): the
    // branch's row of a request's line, and the main row that takes back a
    // return's goods from the branch row `named` (none: it stands in).
    std::optional<db::Product> requestReceivingRow(const QString& lineName, const db::Product& named,
                                                   const QString& branchId) const;
    std::optional<db::Product> returnReceivingRow(const QString& lineName, const db::Product& named) const;

    // Stores the row's new stock and queues it with "id", "business_id",
    // ("branch_id",) "quantity" and "updated_at". A rise past the ceiling is
    // refused (kit::checkedStock), never cut; the callers refuse a stock
    // below 0 with their own messages before they get here.
    void setStock(db::Product row, qint64 quantity, bool withBranch) const;

    // A copy of `source` for the branch, holding `quantity` (refused past the
    // ceiling), queued as created. Gives its id.
    QString createCopy(const db::Product& source, const QString& branchId, qint64 quantity) const;

private:
    db::Executor& ex_;
    const AppSession& session_;
    QDateTime now_;
    db::ProductsTable table_;
};

}  // namespace vx::pos
