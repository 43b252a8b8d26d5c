/*
 * Records a deposit: the input is checked, turned into a row, and stored together with its
 * synchronisation entry, after which the stored row is read back. The record method takes the
 * session and the time, runs write on the database and announces a synchronisation once the write
 * is done. The write itself needs only an open executor and a given time. The bank name is folded
 * into the notes in the form the deposit ledgers read back.
 */
#include "services/reports/deposit_recording.h"

#include "core/platform/clock.h"
#include "core/utils/exceptions.h"
#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QStringList>

#include <utility>

namespace vx::reports {

namespace {

struct RecordingText {
    Q_DECLARE_TR_FUNCTIONS(DepositRecording)
};

}  // namespace

// The "Bank: " prefix is what bankNameFromText looks for, so the two must change together. " First
// " with "paid" gives "Bank: First", a line feed and "paid". The bank line comes first, so it wins
// over a similar line typed into the notes.
std::optional<QString> encodedDepositNotes(const QString& bankName, const QString& notes) {
    QStringList parts;
    if (!bankName.trimmed().isEmpty()) parts.push_back(QStringLiteral("Bank: ") + bankName.trimmed());
    if (!notes.trimmed().isEmpty()) parts.push_back(notes.trimmed());
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QLatin1Char('\n'));
}

QString recordDepositTitle(LedgerType type) {
    return RecordingText::tr("Record %1 Deposit").arg(ledgerTypeInfo(type).label);
}

QString depositRecordedMessage(LedgerType type) {
    return RecordingText::tr("%1 deposit recorded").arg(ledgerTypeInfo(type).label);
}

QString DepositRecordingService::permissionMessage() {
    return RecordingText::tr("You do not have permission to record deposits.");
}

QString DepositRecordingService::amountMessage() { return RecordingText::tr("Enter an amount above 0."); }

QCoro::Task<std::vector<DepositCustomer>> DepositRecordingService::customers() {
    const AppSession current = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    QCoro::Task<std::vector<DepositCustomer>> reading = database.run([business = current.businessId](db::Executor& ex) {
        std::vector<DepositCustomer> out;
        // The id settles the order of customers who share a name, so the list comes out the same
        // each time.
        ex.forEachRow(QStringLiteral("SELECT id, name FROM customers WHERE business_id = ?1 AND is_deleted = 0 "
                                     "ORDER BY name, id"),
                      {db::toSql(business)},
                      [&out](db::ResultRow&& r) { out.push_back({db::readText(r.at(0)), db::readText(r.at(1))}); });
        return out;
    });
    std::vector<DepositCustomer> customers = co_await std::move(reading);
    co_return customers;
}

db::Deposit DepositRecordingService::write(db::Executor& ex, const AppSession& session, const NewDeposit& deposit,
                                           const QDateTime& now) {
    // Checked here as well as in record, because write can be called directly. Zero and negative
    // amounts throw before anything is stored.
    if (deposit.amount <= Money()) throw Exception(amountMessage());
    const QString id = kit::newId();
    const QString day = deposit.date.toString(QStringLiteral("yyyy-MM-dd"));
    db::DepositsCompanion extra;
    extra.branchId = session.branchId;
    extra.customerId = deposit.customerId;
    extra.amount = deposit.amount;
    extra.reference = kit::trimmedOrNone(deposit.reference);
    extra.notes = encodedDepositNotes(deposit.bankName, deposit.notes);
    // The ledgers sort by this time, not by the deposit's day: a deposit dated last week but saved
    // now is listed first.
    extra.createdAt = now;
    extra.updatedAt = now;
    // The type text comes from the same table the ledger's query filters by, so the deposit shows
    // up in the ledger it was recorded for.
    const db::DepositsCompanion row =
        db::DepositsCompanion::insert(id, session.businessId, ledgerTypeInfo(deposit.type).depositType, day, extra);
    // The server takes a blank document number as empty text, not null.
    db::DepositsCompanion sent = row;
    sent.reference = std::optional<QString>(deposit.reference.trimmed());
    const db::DepositsTable deposits;
    // The row and its queue entry are stored together or not at all; a deposit without its entry
    // would not be queued for the server. The permission is asked before the first insert.
    ex.transaction([&] {
        kit::requirePermission(ex, session, permission_keys::kReportsView, permissionMessage());
        ex.insert(deposits, row);
        // Queued by hand: the payload differs from the row in its blank
        // reference (empty text, where the row keeps NULL), which none of the
        // kit's inserts allows.
        SyncNotifier::queueIn(ex, SyncContext::of(session), deposits, SyncAction::Create,
                              deposits.payloadOf(sent, {deposits.id(), deposits.businessId(), deposits.branchId(),
                                                        deposits.depositType(), deposits.amount(),
                                                        deposits.customerId(), deposits.reference(), deposits.notes(),
                                                        deposits.depositDate()}),
                              id);
    });
    // Reads the row back by its new id, so the caller gets what the database holds and not the
    // values sent to it.
    db::Query q;
    q.where = deposits.id().equals(id);
    return ex.getSingle(deposits, q);
}

QCoro::Task<db::Deposit> DepositRecordingService::record(NewDeposit deposit) {
    // Refuses a bad amount before the session, the clock or the database is touched.
    if (deposit.amount <= Money()) throw Exception(amountMessage());
    const AppSession session = kit::requireSession(container_);
    const QDateTime now = container_.read(clockProvider).now();
    db::AppDatabase& database = container_.read(db::dbProvider);
    QCoro::Task<db::Deposit> writing = database.run(
        [session, deposit = std::move(deposit), now](db::Executor& ex) { return write(ex, session, deposit, now); });
    db::Deposit recorded = co_await std::move(writing);
    // Reached only when the write succeeded, since a failure is thrown by the co_await above. It
    // reads container_ after a wait, so the service must outlive the whole call.
    co_await kit::announce(container_, kit::Announcement::sync(QStringLiteral("The synchronisation after a deposit")));
    co_return recorded;
}

}  // namespace vx::reports
