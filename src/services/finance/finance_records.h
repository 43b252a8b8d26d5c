#pragma once

// The records of the finance registers: a register's listing within what the
// session's branch may see, its figures (records, records awaiting approval,
// this month's amounts), the departments a record may name, and the creation
// of a record with its queued change in one transaction. A record is never
// edited or deleted on this device once saved.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "services/finance/finance_registers.h"
#include "services/kit/money_figure.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vx::finance {

// One listed record, as stored.
struct FinanceRecord {
    QString id;
    std::optional<QString> department;
    QString primaryName;
    std::optional<QString> secondaryRef;
    std::optional<QString> description;
    // The amount as stored; beyond range for one Money cannot hold (as the
    // server may send), which lists as "—" with the rest of the list.
    kit::MoneyFigure amount;
    QString status;
    QString recordDate;
    QDateTime createdAt;

    // The description; else the secondary reference; else empty.
    QString descriptionText() const;
    // The department; else the primary name.
    QString owner() const;
    // The amount when it is not 0 (written by `money`; "—" beyond range);
    // else the secondary reference, or empty.
    template <class Format>
    QString valueText(const Format& money) const {
        if (!amount.inRange()) return kit::beyondRangeText();
        if (!amount.amount()->isZero()) return money(*amount.amount());
        return secondaryRef.value_or(QString());
    }
};

// The figures over a register's listed records.
struct FinanceRegisterFigures {
    qint64 records = 0;
    qint64 pending = 0;           // with the status "Pending Approval"
    kit::MoneyFigure thisMonth;   // the amounts of the records dated in the month of the day given
};

// What a register's page shows.
struct FinanceRegisterListing {
    bool allowed = false;  // whether the session may use the register; nothing else is read without
    std::vector<FinanceRecord> records;  // newest first by creation
    FinanceRegisterFigures figures;
};

// A new record as the form holds it: the four fields' texts, the amount read
// from the fourth by the amount reader, the chosen status.
struct FinanceRecordInput {
    QString registerId;
    std::array<QString, 4> values;
    Money amount;
    QString status;
    QDateTime now;  // the record's times; its local day is the record's date
};

class FinanceRecordsService {
public:
    explicit FinanceRecordsService(ProviderContainer& container) : container_(container) {}

    // "You do not have access to this finance section"
    static QString noAccessMessage();
    // "Please complete all fields"
    static QString incompleteMessage();
    // The refusal of a status that is none of the five.
    static QString unknownStatusMessage();

    // The listing and figures of the register for the session; `today` gives
    // the month of "This Month". Without a session, or for a register the
    // session may not use, nothing is read and `allowed` is false.
    QCoro::Task<FinanceRegisterListing> load(QString registerId, QDate today);

    // The name of the business role the session's role names; none.
    QCoro::Task<std::optional<QString>> sessionRoleName();

    // The names of the business's active departments, by name.
    QCoro::Task<std::vector<QString>> departments();

    // Stores the record with its queued creation, in one transaction in which
    // the session's access to the register and its "finance.view" right are
    // checked. Each value is trimmed; all four must be given, but for the
    // department field, whose empty value means no department. Gives the new
    // record's id. The synchronisation is left to the caller, which waits for
    // its outcome.
    QCoro::Task<QString> create(FinanceRecordInput input);

private:
    ProviderContainer& container_;
};

}  // namespace vx::finance
