#pragma once

// What every service does the same way: find the signed-in session, check a
// right inside the transaction that writes, make a new id, take a typed text
// trimmed, write a row with its queue row (an insert, an update, a deletion),
// announce a committed write, and keep stock under the ceiling.
// A service uses these instead of its own copies, so that a refusal reads the
// same on every screen.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "services/sync/sync_notifier.h"

#include <QString>

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vx::kit {

// "Not logged in. Please log in again."
QString notLoggedInMessage();

// The signed-in session; throws the not-logged-in message without one.
AppSession requireSession(ProviderContainer& container);
// The same for a session that may be absent.
AppSession requireSession(const std::optional<AppSession>& session);

// Refuses (throws `refusal`) unless the session's role is "admin".
void requireAdmin(const AppSession& session, const QString& refusal);

// Refuses (throws `refusal`) unless the session holds the permission key:
// the role "admin" passes; anyone else by the keys their grants give, read
// in the transaction that writes, so a right withdrawn meanwhile counts.
void requirePermission(db::Executor& ex, const AppSession& session, const char* key, const QString& refusal);

// A new row id: a random UUID without braces. A test may have them drawn
// from a seed of its own instead (`drawIdsFrom`; none: random again), so
// that a run of one seed makes the same ids, in the same order, every time.
QString newId();
void drawIdsFrom(std::optional<quint64> seed);

// The text trimmed; none when nothing is left (a column left NULL).
std::optional<QString> trimmedOrNone(const QString& text);

// --- Writes with their queue rows ------------------------------------------------
//
// Each helper writes a row and the queue row that carries the change to the
// server, in the caller's transaction, so that both commit together or not at
// all. The queue row's context is the session's business and user; a table
// that the server knows under another name is given with that name
// (`QueuedAs`).

// A table together with the name under which the server takes its changes.
template <class Table>
struct QueuedAs {
    const char* serverTable;
    const Table& table;
};

namespace detail {

template <class Table>
const Table& tableOf(const Table& table) { return table; }
template <class Table>
const Table& tableOf(const QueuedAs<Table>& queued) { return queued.table; }
template <class Target>
using TableOf = std::remove_cvref_t<decltype(tableOf(std::declval<const Target&>()))>;

template <class Table>
void queue(db::Executor& ex, const AppSession& session, const Table& table, SyncAction action,
           const db::SyncPayload<Table>& payload, const QString& id) {
    SyncNotifier::queueIn(ex, SyncContext::of(session), table, action, payload, id);
}
template <class Table>
void queue(db::Executor& ex, const AppSession& session, const QueuedAs<Table>& queued, SyncAction action,
           const db::SyncPayload<Table>& payload, const QString& id) {
    SyncNotifier::queueIn(ex, SyncContext::of(session), queued.serverTable, queued.table, action, payload, id);
}

template <class Table>
constexpr bool hasBusinessId = requires(const Table& t) { t.businessId(); };

// The row of the session's business with that id (in a table without a
// business id, the row with that id).
template <class Table>
db::Expr rowOfBusiness(const Table& table, const AppSession& session, const QString& id) {
    if constexpr (hasBusinessId<Table>) {
        return table.id().equals(id) && table.businessId().equals(session.businessId);
    } else {
        return table.id().equals(id);
    }
}

// Refuses, as a fault of the program, a payload whose keys are not exactly
// the changed columns and the row's id (and business id).
void checkUpdatePayload(const char* table, size_t keysGiven, size_t keysSent, size_t changedSent);

}  // namespace detail

// Inserts the row and queues its creation with the payload's columns, in the
// caller's transaction: the row and its queue row commit together or not at all.
template <class Target>
void insertQueued(db::Executor& ex, const AppSession& session, const Target& target,
                  const typename detail::TableOf<Target>::Companion& row,
                  db::PayloadColumns payloadColumns, const QString& id) {
    const auto& table = detail::tableOf(target);
    ex.insert(table, row);
    detail::queue(ex, session, target, SyncAction::Create, table.payloadOf(row, payloadColumns), id);
}

// The same for a change whose payload carries a password (a new user's): the
// password is held as OutboxPasswords::hold set it aside (see
// SyncNotifier::queueIn).
template <class Table>
void insertQueued(db::Executor& ex, const AppSession& session, const Table& table,
                  const typename Table::Companion& row, db::PayloadColumns payloadColumns, const QString& id,
                  const OutboxPasswords::Held& password) {
    ex.insert(table, row);
    SyncNotifier::queueIn(ex, SyncContext::of(session), table, SyncAction::Create, table.payloadOf(row, payloadColumns),
                          id, password);
}

// Inserts the row or, where a row with its id exists, writes its present
// values over that row, and queues the change as `action` (a creation or an
// update, as the caller knows the row) with the payload's columns.
template <class Target>
void saveQueued(db::Executor& ex, const AppSession& session, const Target& target,
                const typename detail::TableOf<Target>::Companion& row, db::PayloadColumns payloadColumns,
                const QString& id, SyncAction action) {
    const auto& table = detail::tableOf(target);
    ex.insertOnConflictUpdate(table, row);
    detail::queue(ex, session, target, action, table.payloadOf(row, payloadColumns), id);
}

// The same for a row whose payload carries it as stored: the row is read
// back after its insert (with the defaults the database gave it, its times
// in whole seconds) and the payload's columns taken from it. Gives the
// stored row.
template <class Target>
typename detail::TableOf<Target>::Row insertQueuedAsStored(db::Executor& ex, const AppSession& session,
                                                           const Target& target,
                                                           const typename detail::TableOf<Target>::Companion& row,
                                                           db::PayloadColumns payloadColumns, const QString& id) {
    const auto& table = detail::tableOf(target);
    ex.insert(table, row);
    db::Query byId;
    byId.where = table.id().equals(id);
    typename detail::TableOf<Target>::Row stored = ex.getSingle(table, byId);
    detail::queue(ex, session, target, SyncAction::Create, table.payloadOf(stored, payloadColumns), id);
    return stored;
}

// Whether an update's payload ends with its update time, "updated_at" (every
// update but a few whose table has no such column).
enum class UpdateTime { Sent, NotSent };

// The payload of an update as the server takes it: the row's id, its
// business id (in a table that has one), the changed columns and the update
// time, last. The changed columns are the present values of `changes`, in
// the table's column order; the device's own flag "is_synced" and the update
// time among them are not counted as changes.
template <class Table>
db::SyncPayload<Table> updatePayload(const Table& table, const AppSession& session, const QString& id,
                                     typename Table::Companion changes, const QDateTime& now,
                                     UpdateTime time = UpdateTime::Sent) {
    changes.id = id;
    if constexpr (detail::hasBusinessId<Table>) changes.businessId = session.businessId;
    if constexpr (requires { changes.isSynced; }) changes.isSynced = {};
    if constexpr (requires { changes.updatedAt; }) changes.updatedAt = {};
    const db::SyncPayload<Table> payload = table.payloadOfPresent(changes);
    return time == UpdateTime::Sent ? payload.withTime("updated_at", now) : payload;
}

// The same for a row whose updates the server takes together with values
// that do not change (`sentWith`: an invoice's branch, an order item's
// order): they join the changed columns in the payload, in column order,
// and the row keeps them as they are.
template <class Table>
db::SyncPayload<Table> updatePayload(const Table& table, const AppSession& session, const QString& id,
                                     const typename Table::Companion& changes,
                                     const typename Table::Companion& sentWith, const QDateTime& now,
                                     UpdateTime time = UpdateTime::Sent) {
    typename Table::Companion sent = sentWith;
    sent.overlay(changes);
    return updatePayload(table, session, id, std::move(sent), now, time);
}

// The same with the keys in the order the server has always been sent them:
// `keys` names the row's id (and its business id, where the server takes
// it) and every changed column, and nothing else; a key left out, or one
// that names no change, is refused as a fault of the program, so that no
// changed column goes to the row without going to the server.
template <class Table>
db::SyncPayload<Table> updatePayload(const Table& table, const AppSession& session, const QString& id,
                                     typename Table::Companion changes, const QDateTime& now,
                                     db::PayloadColumns keys, UpdateTime time = UpdateTime::Sent) {
    changes.id = {};
    if constexpr (detail::hasBusinessId<Table>) changes.businessId = {};
    if constexpr (requires { changes.isSynced; }) changes.isSynced = {};
    if constexpr (requires { changes.updatedAt; }) changes.updatedAt = {};
    const size_t changed = changes.toColumns().size();
    changes.id = id;
    if constexpr (detail::hasBusinessId<Table>) changes.businessId = session.businessId;
    const db::SyncPayload<Table> payload = table.payloadOf(changes, keys);
    size_t framing = 0;
    for (const db::PayloadColumn& key : keys) {
        const std::string_view name = key.info().sqlName;
        if (name == "id" || name == "business_id") ++framing;
    }
    detail::checkUpdatePayload(table.sqlName(), keys.size(), payload.json().size(), changed + framing);
    return time == UpdateTime::Sent ? payload.withTime("updated_at", now) : payload;
}

// Sets the changed columns on the row with that id of the session's business
// and queues the update with the payload above: the one description of the
// change, `changes`, gives both the row's new values and what the server is
// sent. The update time `now` is written too where the table has the column.
// Gives the number of rows changed; when there is no such row, nothing is
// queued.
template <class Target>
qint64 updateQueued(db::Executor& ex, const AppSession& session, const Target& target, const QString& id,
                    typename detail::TableOf<Target>::Companion changes, const QDateTime& now,
                    UpdateTime time = UpdateTime::Sent) {
    const auto& table = detail::tableOf(target);
    if constexpr (requires { changes.updatedAt; }) changes.updatedAt = now;
    const qint64 written = ex.update(table, detail::rowOfBusiness(table, session, id), changes);
    if (written > 0)
        detail::queue(ex, session, target, SyncAction::Update, updatePayload(table, session, id, changes, now, time), id);
    return written;
}

// The same with values the server takes with the change (see updatePayload).
template <class Target>
qint64 updateQueued(db::Executor& ex, const AppSession& session, const Target& target, const QString& id,
                    typename detail::TableOf<Target>::Companion changes,
                    const typename detail::TableOf<Target>::Companion& sentWith, const QDateTime& now,
                    UpdateTime time = UpdateTime::Sent) {
    const auto& table = detail::tableOf(target);
    if constexpr (requires { changes.updatedAt; }) changes.updatedAt = now;
    const qint64 written = ex.update(table, detail::rowOfBusiness(table, session, id), changes);
    if (written > 0) {
        detail::queue(ex, session, target, SyncAction::Update,
                      updatePayload(table, session, id, changes, sentWith, now, time), id);
    }
    return written;
}

// The same with the payload's keys in the order the server has always been
// sent them (see updatePayload).
template <class Target>
qint64 updateQueued(db::Executor& ex, const AppSession& session, const Target& target, const QString& id,
                    typename detail::TableOf<Target>::Companion changes, const QDateTime& now,
                    db::PayloadColumns keys, UpdateTime time = UpdateTime::Sent) {
    const auto& table = detail::tableOf(target);
    if constexpr (requires { changes.updatedAt; }) changes.updatedAt = now;
    const auto payload = updatePayload(table, session, id, changes, now, keys, time);
    const qint64 written = ex.update(table, detail::rowOfBusiness(table, session, id), changes);
    if (written > 0) detail::queue(ex, session, target, SyncAction::Update, payload, id);
    return written;
}

// Deletes the row with that id of the session's business and queues its
// deletion: the payload names the row's id and, in a table that has one,
// its business id, then the values of `sentWith` (an order item's order),
// in column order. Gives the number of rows deleted; when there is none,
// nothing is queued.
template <class Target>
qint64 deleteQueued(db::Executor& ex, const AppSession& session, const Target& target, const QString& id,
                    const typename detail::TableOf<Target>::Companion& sentWith = {}) {
    const auto& table = detail::tableOf(target);
    const qint64 deleted = ex.deleteWhere(table, detail::rowOfBusiness(table, session, id));
    if (deleted == 0) return 0;
    typename detail::TableOf<Target>::Companion key = sentWith;
    key.id = id;
    if constexpr (detail::hasBusinessId<detail::TableOf<Target>>) key.businessId = session.businessId;
    detail::queue(ex, session, target, SyncAction::Delete, table.payloadOfPresent(key), id);
    return deleted;
}

// Marks the row with that id of the session's business as gone with
// `changes` (deleted or inactive: the row stays on the device) and queues
// its deletion, naming its id alone. `onlyIf` narrows the row further (one
// marked already is left alone). Gives the number of rows changed; when
// there is none, nothing is queued.
template <class Target>
qint64 markGoneQueued(db::Executor& ex, const AppSession& session, const Target& target, const QString& id,
                      const typename detail::TableOf<Target>::Companion& changes,
                      const std::optional<db::Expr>& onlyIf = std::nullopt) {
    const auto& table = detail::tableOf(target);
    db::Expr where = detail::rowOfBusiness(table, session, id);
    if (onlyIf) where = where && *onlyIf;
    const qint64 changed = ex.update(table, where, changes);
    if (changed == 0) return 0;
    typename detail::TableOf<Target>::Companion key;
    key.id = id;
    detail::queue(ex, session, target, SyncAction::Delete, table.payloadOf(key, {table.id()}), id);
    return changed;
}

// What a committed write announces to the rest of the application.
struct Announcement {
    // The new count of unsent changes, then a synchronisation started
    // without waiting for it; `what` names it in the debug output.
    static Announcement sync(QString what) { return {std::move(what)}; }
    // The new count of unsent changes only: the changes wait for the next
    // synchronisation.
    static Announcement pendingCount() { return {}; }

    std::optional<QString> syncWhat;
};

// Announces a committed write (see Announcement).
QCoro::Task<void> announce(ProviderContainer& container, Announcement announcement);

// Runs the write in one transaction of the database and, once it has
// committed, announces it: the reactive queries deliver again on the
// commit, the pending count is published and, for Announcement::sync, a
// synchronisation starts. A write that fails announces nothing; its failure
// reaches the caller. Gives what the write gives.
template <class Write>
auto writeAndAnnounce(ProviderContainer& container, Write write, Announcement announcement)
    -> QCoro::Task<std::invoke_result_t<Write&, db::Executor&>> {
    using Result = std::invoke_result_t<Write&, db::Executor&>;
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<Result> writing = database.transaction(std::move(write));
    if constexpr (std::is_void_v<Result>) {
        co_await std::move(writing);
        QCoro::Task<void> announcing = announce(container, std::move(announcement));
        co_await std::move(announcing);
    } else {
        Result result = co_await std::move(writing);
        QCoro::Task<void> announcing = announce(container, std::move(announcement));
        co_await std::move(announcing);
        co_return result;
    }
}

// Refuses an amount given to a write that a person could not have typed
// under the rules: throws the amount reader's own words (negative, past
// kMaxEnteredAmount, 0 where it is refused), so that a service says what
// the form would have said.
void checkEnteredAmount(Money amount, AmountRules rules = {});

// The stock ceiling: the highest stock a product row holds (999,999).
inline constexpr qint64 kStockCeiling = kMaxQuantity;

// "<name> would have <stock> in stock, more than the 999,999 a product can hold."
QString stockCeilingMessage(const QString& productName, qint64 wouldBe);

// A stock a change leads to: refused (throws the message above) past the
// ceiling, never cut to it; a stock below 0 is refused by the caller's own
// check of what is available.
qint64 checkedStock(const QString& productName, qint64 wouldBe);

}  // namespace vx::kit
