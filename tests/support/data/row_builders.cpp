/*
 * Turns the values held by the row builders into companions and stores them in a test's database.
 * Each insertInto builds its companion, waits for the write with runTask and then reads the row
 * back, so a test gets what the database holds and not what it sent. Businesses and users are
 * written as upserts, while a queue row is a plain insert.
 */
#include "row_builders.h"

#include "data/local/tables/businesses_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"

#include "test_support.h"

namespace vx::test {

db::BusinessesCompanion BusinessRow::companion() const {
    db::BusinessesCompanion extra{.currency = currency_, .language = language_};
    return db::BusinessesCompanion::insert(id_, name_, extra);
}

db::BusinessesData BusinessRow::insertInto(db::AppDatabase& database) const {
    const auto table = database.businesses();
    runTask(database.insertOnConflictUpdate(table, companion()));
    return storedRow(database, table, id_);
}

db::UsersCompanion UserRow::companion() const {
    db::UsersCompanion extra{.branchId = branchId_, .role = role_};
    return db::UsersCompanion::insert(id_, businessId_, name_, email_, hash_, extra);
}

db::User UserRow::insertInto(db::AppDatabase& database) const {
    const auto table = database.users();
    runTask(database.insertOnConflictUpdate(table, companion()));
    return storedRow(database, table, id_);
}

nlohmann::ordered_json QueueRow::payloadJson() const {
    if (payload_) return *payload_;
    // The default payload follows the other setters whatever order they were called in:
    // record("p2") alone gives {"id":"p2","business_id":"b1"}, with the keys in that order.
    return nlohmann::ordered_json{{"id", recordId_.toStdString()}, {"business_id", businessId_.toStdString()}};
}

db::SyncQueueCompanion QueueRow::companion() const {
    db::SyncQueueCompanion extra{.recordId = std::optional<QString>(recordId_), .synced = synced_,
                                 .retryCount = retries_, .errorMsg = error_};
    if (queuedAt_) extra.createdAt = *queuedAt_;
    return db::SyncQueueCompanion::insert(businessId_, userId_, table_, action_,
                                          QString::fromStdString(payloadJson().dump()), extra);
}

db::SyncQueueData QueueRow::insertInto(db::AppDatabase& database) const {
    const auto table = database.syncQueue();
    // The companion carries no id, so the one the insert returns is the key for reading the row
    // back.
    const qint64 id = runTask(database.insert(table, companion()));
    db::Query byId{.where = table.id().equals(id)};
    return runTask(database.getSingle(table, byId));
}

}  // namespace vx::test
