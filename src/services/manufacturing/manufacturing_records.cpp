/*
 * Lists, creates and deletes manufacturing records of several types that share one table and are
 * told apart by their record_type text. The record kind is the hub: it supplies the texts, the
 * product kind that the list joins and the dialog offers, and whether a new record keeps an expiry
 * date. Reads run on the executor they are given, so a watched page and a direct call compute the
 * same result. Writes take the session first, then check the permission and make the change inside
 * one transaction.
 */
#include "services/manufacturing/manufacturing_records.h"

#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "services/auth/permission_keys.h"
#include "services/manufacturing/manufacturing_catalogue.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QTime>

#include <algorithm>
#include <utility>

namespace vx::mfg {

namespace {

// Holds no state; it gives the free functions and lambdas here a tr() in the
// "ManufacturingRecords" context. Qt looks translations up by that name, so changing it would lose
// the existing ones.
struct RecordsMfgText {
    Q_DECLARE_TR_FUNCTIONS(ManufacturingRecords)
};

// The records of the type, each with its product's name (among the products
// of the type's kind) and its active assignee's: ?1 the business, ?2 the type.
QString mfgRecordsFromSql(const RecordKind& kind) {
    // The product and user conditions sit in the ON clauses, so a record whose product is deleted
    // or whose assignee is inactive stays listed with a NULL name; in WHERE they would drop the
    // record. The text ends inside the WHERE clause, so a caller can append further AND
    // conditions.
    return QStringLiteral(
               "FROM manufacturing_records r "
               "LEFT JOIN products p ON p.id = r.product_id AND p.business_id = ?1 AND p.is_deleted = 0 AND ") +
           kit::kindConditionSql(kind.productKind, QStringLiteral("p")) +
           QStringLiteral(
               " LEFT JOIN users u ON u.id = r.assigned_user_id AND u.business_id = ?1 AND u.is_active = 1 "
               "WHERE r.business_id = ?1 AND r.record_type = ?2");
}

// Keeps NULL apart from an empty text: after the LEFT JOINs, NULL means that nothing matched or
// that the name itself is NULL.
std::optional<QString> mfgOptionalText(const db::SqlValue& v) {
    if (db::isNull(v)) return std::nullopt;
    return db::readText(v);
}

}  // namespace

// The branches set only what differs from the defaults of RecordKind. The type is copied even when
// it is unknown: the page then shows the daily texts, while its query still filters by the type
// given.
RecordKind recordKindOf(const QString& type) {
    RecordKind kind;
    kind.type = type;
    if (type == QLatin1String(kLotsRecord)) {
        kind.title = RecordsMfgText::tr("Lots / Serial Numbers");
        kind.subtitle = RecordsMfgText::tr("Trace production batches, expiry dates and individual units.");
        kind.buttonLabel = RecordsMfgText::tr("Add Lot / Serial");
        kind.dialogTitle = RecordsMfgText::tr("Add Lot / Serial Number");
        kind.prefix = QStringLiteral("LOT");
        kind.initialStatus = QStringLiteral("draft");
        kind.hasExpiry = true;
    } else if (type == QLatin1String(kRequisitionsRecord)) {
        kind.title = RecordsMfgText::tr("Requisition Records");
        kind.subtitle = RecordsMfgText::tr("Request materials for production and assign responsibility.");
        kind.buttonLabel = RecordsMfgText::tr("New Requisition");
        kind.dialogTitle = RecordsMfgText::tr("New Material Requisition");
        kind.prefix = QStringLiteral("REQ");
        kind.initialStatus = QStringLiteral("draft");
        // Used twice: the list joins product names of this kind, and the dialog offers products of
        // it. A requisition whose product is of another kind is therefore listed without a product
        // name.
        kind.productKind = kit::ProductKind::RawMaterial;
    } else {
        kind.title = RecordsMfgText::tr("Daily Production Records");
        kind.subtitle = RecordsMfgText::tr("Capture completed production quantities by day.");
        kind.buttonLabel = RecordsMfgText::tr("Add Daily Record");
        kind.dialogTitle = RecordsMfgText::tr("Add Daily Production Record");
        kind.prefix = QStringLiteral("DPR");
        kind.initialStatus = type == QLatin1String(kDailyRecord) ? QStringLiteral("done") : QStringLiteral("draft");
    }
    return kind;
}

QString proposedReference(const QString& type, const QDateTime& now) {
    const QString millis = QString::number(now.toMSecsSinceEpoch());
    // A 13-digit epoch time keeps its last six digits: 1700000123456 becomes "123456", and for
    // lots "LOT-123456".
    return recordKindOf(type).prefix + QLatin1Char('-') + millis.mid(7);
}

std::vector<std::pair<QString, QString>> recordStatuses() {
    return {{RecordsMfgText::tr("Draft"), QStringLiteral("draft")},
            {RecordsMfgText::tr("Approved"), QStringLiteral("approved")},
            {RecordsMfgText::tr("Completed"), QStringLiteral("done")}};
}

RecordsPage recordsPage(db::Executor& ex, const QString& businessId, const QString& type, const QString& search,
                        qint64 page, qint64 pageSize) {
    return ex.reading([&] {
        const RecordKind kind = recordKindOf(type);
        QString from = mfgRecordsFromSql(kind);
        std::vector<db::SqlValue> args{businessId, type};
        const QString needle = search.trimmed().toLower();
        // A blank search adds neither the condition nor an argument, which is why the later
        // placeholders are numbered from the size of args.
        if (!needle.isEmpty()) {
            args.emplace_back(needle);
            from += QStringLiteral(" AND (folded_contains(r.reference, ?3) OR folded_contains(p.name, ?3))");
        }
        RecordsPage result;
        // Counted before the limit and offset join the arguments, so the total covers the whole
        // search and not one page.
        result.total = db::readInteger(ex.query(QStringLiteral("SELECT COUNT(*) ") + from, args).front().at(0));
        // A page size of zero or less becomes 1, which keeps the division below defined.
        const qint64 size = std::max<qint64>(1, pageSize);
        // Rounds up: 41 records at 20 a page give (41 + 19) / 20 = 3 pages, so page 7 is clamped
        // to 2 and read from offset 40. Zero pages are handled apart because std::clamp needs an
        // upper bound that is not below the lower one.
        const qint64 pages = (result.total + size - 1) / size;
        result.shownPage = pages == 0 ? 0 : std::clamp<qint64>(page, 0, pages - 1);
        // These are ?3 and ?4 without a search, ?4 and ?5 with one; the size must be appended
        // before the offset to match.
        const QString n = QString::number(args.size() + 1);
        const QString o = QString::number(args.size() + 2);
        args.emplace_back(size);
        args.emplace_back(result.shownPage * size);
        const db::ManufacturingRecordsTable records(QStringLiteral("r"));
        // The rowid settles ties of record_date, so records of the same instant keep a definite
        // order from page to page.
        ex.forEachRow(QStringLiteral("SELECT r.*, p.name, u.name ") + from +
                          QStringLiteral(" ORDER BY r.record_date DESC, r.rowid DESC LIMIT ?%1 OFFSET ?%2").arg(n, o),
                      args, [&](db::ResultRow&& row) {
                          RecordLine line;
                          line.record = records.map(row);
                          // Both joined columns are called "name", so they are read by position.
                          // They are selected last, and counting from the end works however many
                          // columns r.* brings.
                          const int columns = int(row.size());
                          line.productName = mfgOptionalText(row.at(columns - 2));
                          line.assignedName = mfgOptionalText(row.at(columns - 1));
                          result.lines.push_back(std::move(line));
                      });
        return result;
    });
}

db::QueryWatch watchRecordsPage(db::AppDatabase& database, const QString& businessId, const QString& type,
                                const QString& search, qint64 page, qint64 pageSize,
                                std::function<void(RecordsPage)> onData,
                                std::function<void(std::exception_ptr)> onError) {
    // The lambda copies its arguments because it may outlive the references passed in. Each run
    // clamps the page anew, so shownPage falls when deletions leave fewer pages.
    return database.watch<RecordsPage>(
        [=](db::Executor& ex) { return recordsPage(ex, businessId, type, search, page, pageSize); },
        std::move(onData), std::move(onError));
}

RecordDialogData recordDialogData(db::Executor& ex, const QString& businessId, const QString& type) {
    return ex.reading([&] {
        RecordDialogData data;
        data.products = productsOfKind(ex, businessId, recordKindOf(type).productKind);
        data.users = activeUsers(ex, businessId);
        data.settings = settingsOf(ex, businessId);
        return data;
    });
}

QString ManufacturingRecords::assignmentRequired() {
    return RecordsMfgText::tr("Assign this record to a team member before saving.");
}

QString ManufacturingRecords::referenceRequired() { return RecordsMfgText::tr("Required"); }

// Parameters come by value because references could dangle across the co_await. The checks that
// need no database run first; a failure there or in the transaction reaches the caller when the
// task is awaited.
QCoro::Task<QString> ManufacturingRecords::add(NewRecord record, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    const QString reference = record.reference.trimmed();
    if (reference.isEmpty()) throw Exception(referenceRequired());
    if (record.quantity.isNegative()) throw Exception(quantityNegativeMessage());
    if (record.quantity > Money::fromWhole(kMaxQuantity)) throw Exception(quantityTooLargeMessage());
    bool knownStatus = false;
    // Compares the stored values, not the translated labels, and ignores the type: a lot may start
    // as "done" too.
    for (const auto& [label, value] : recordStatuses()) knownStatus = knownStatus || value == record.status;
    if (!knownStatus) throw Exception(RecordsMfgText::tr("Choose a status."));

    auto body = [session, record, reference, now](db::Executor& ex) -> QString {
        kit::requirePermission(ex, session, permission_keys::kProductsCreate,
                               RecordsMfgText::tr("You do not have permission to manage manufacturing."));
        // The setting is read only when no team member is given, and before anything is written.
        if (!record.assignedUserId && settingsOf(ex, session.businessId).requireAssignment()) {
            throw Exception(assignmentRequired());
        }
        const db::ManufacturingRecordsTable records;
        const QString id = kit::newId();
        const bool lots = recordKindOf(record.type).hasExpiry;
        db::ManufacturingRecordsCompanion optional;
        optional.branchId = session.branchId;
        optional.productId = record.productId;
        optional.quantity = record.quantity.toReal();
        // The business's default unit is not consulted here; a caller that wants it has to pass it
        // in.
        optional.unit = record.unit.isEmpty() ? QStringLiteral("Pieces") : record.unit;
        optional.status = record.status;
        optional.assignedUserId = record.assignedUserId;
        optional.recordDate = now;
        // An expiry given for a type without one is dropped, with no error.
        optional.expiryDate = lots && record.expiry ? std::optional<QDateTime>(QDateTime(*record.expiry, QTime(0, 0)))
                                                    : std::optional<QDateTime>();
        optional.notes = kit::trimmedOrNone(record.notes);
        optional.createdAt = now;
        optional.updatedAt = now;
        // The column list names the four values passed to insert and the eleven optional ones set
        // above.
        kit::insertQueuedAsStored(
            ex, session, records,
            db::ManufacturingRecordsCompanion::insert(id, session.businessId, record.type, reference, optional),
            {records.id(), records.businessId(), records.branchId(), records.recordType(), records.reference(),
             records.productId(), records.quantity(), records.unit(), records.status(), records.assignedUserId(),
             records.recordDate(), records.expiryDate(), records.notes(), records.createdAt(), records.updatedAt()},
            id);
        return id;
    };
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<QString> writing = database.transaction(std::move(body));
    // The id is handed on only after the transaction has ended; if that fails, its exception is
    // rethrown here.
    QString id = co_await std::move(writing);
    co_return id;
}

QCoro::Task<void> ManufacturingRecords::remove(QString recordId) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    auto body = [session, recordId](db::Executor& ex) {
        kit::requirePermission(ex, session, permission_keys::kProductsCreate,
                               RecordsMfgText::tr("You do not have permission to manage manufacturing."));
        // A record removed already is neither deleted nor queued again.
        const db::ManufacturingRecordsTable records;
        kit::deleteQueued(ex, session, records, recordId);
    };
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<void> writing = database.transaction(std::move(body));
    co_await std::move(writing);
}

}  // namespace vx::mfg
