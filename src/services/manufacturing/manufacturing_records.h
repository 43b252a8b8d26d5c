#pragma once

// The manufacturing records: batches and serial numbers ("lots"), material
// requisitions ("requisitions") and daily production records
// ("daily_records"), one table and one page for the three. Records are
// created and deleted, never edited; each write commits with its queue row.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "data/local/tables/manufacturing_records_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/users_table.h"
#include "services/kit/product_kinds.h"
#include "services/manufacturing/manufacturing_settings.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx::mfg {

inline constexpr const char* kLotsRecord = "lots";
inline constexpr const char* kRequisitionsRecord = "requisitions";
inline constexpr const char* kDailyRecord = "daily_records";

// What a page and a dialog of one record type say and offer.
struct RecordKind {
    QString type;
    QString title;
    QString subtitle;
    QString buttonLabel;
    QString dialogTitle;
    QString prefix;         // "LOT", "REQ", "DPR"
    QString initialStatus;  // "draft", or "done" for daily records
    kit::ProductKind productKind = kit::ProductKind::Finished;  // raw materials for requisitions
    bool hasExpiry = false;  // batches only
};

// The kind of the type; any type but "lots" and "requisitions" reads as the
// daily records (and starts at "draft" unless it is exactly "daily_records").
RecordKind recordKindOf(const QString& type);

// The reference the dialog proposes: the prefix, "-" and the epoch
// milliseconds of `now` without their first seven digits.
QString proposedReference(const QString& type, const QDateTime& now);

// The statuses a record is created with, as (label, value).
std::vector<std::pair<QString, QString>> recordStatuses();

// One line of the records list.
struct RecordLine {
    db::ManufacturingRecord record;
    std::optional<QString> productName;   // none: not a product of the type's kind (or none named)
    std::optional<QString> assignedName;  // none: unassigned, or no longer an active user
};

// A page of the records of one type, newest first.
struct RecordsPage {
    std::vector<RecordLine> lines;
    qint64 total = 0;      // the records that pass the search
    qint64 shownPage = 0;  // the page asked for, clamped into range
};

// The business's records of the type whose reference or product name holds
// the search (lower-cased, trimmed; empty passes every one), `pageSize` of
// them from the page asked for, clamped into 0 .. pages - 1.
RecordsPage recordsPage(db::Executor& ex, const QString& businessId, const QString& type, const QString& search,
                        qint64 page, qint64 pageSize);
db::QueryWatch watchRecordsPage(db::AppDatabase& database, const QString& businessId, const QString& type,
                                const QString& search, qint64 page, qint64 pageSize,
                                std::function<void(RecordsPage)> onData,
                                std::function<void(std::exception_ptr)> onError);

// What the record dialog offers: the products of the type's kind (by name),
// the active users (by name) and the settings.
struct RecordDialogData {
    std::vector<db::Product> products;
    std::vector<db::User> users;
    ManufacturingSettings settings;
};
RecordDialogData recordDialogData(db::Executor& ex, const QString& businessId, const QString& type);

struct NewRecord {
    QString type;
    QString reference;
    std::optional<QString> productId;
    Money quantity;  // as typed (up to four decimals), 0 or more
    QString unit;
    QString status;
    std::optional<QString> assignedUserId;
    std::optional<QDate> expiry;  // batches only: that day at 00:00 local time
    QString notes;
};

class ManufacturingRecords {
public:
    explicit ManufacturingRecords(ProviderContainer& container) : container_(container) {}

    // Stores the record (dated `now`) with its queue row in one transaction
    // and gives its id. Refuses a blank reference, a negative quantity, an
    // unknown status, and a record without a team member while the business
    // requires one (read in the transaction).
    QCoro::Task<QString> add(NewRecord record, QDateTime now);

    // Deletes the business's record and queues its deletion; one already gone
    // is left alone.
    QCoro::Task<void> remove(QString recordId);

    // "Assign this record to a team member before saving."
    static QString assignmentRequired();
    static QString referenceRequired();

private:
    ProviderContainer& container_;
};

}  // namespace vx::mfg
