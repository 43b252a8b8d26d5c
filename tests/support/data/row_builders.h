#pragma once

// Rows with sensible defaults for the tests, changed only where a test cares,
// and stored with one call: aBusiness().named("Acme").insertInto(*db).

#include "data/local/app_database.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"

#include "test_support.h"

#include <nlohmann/json.hpp>

namespace vx::test {

// Business "b1", "Acme Traders", "UGX", "en".
class BusinessRow {
public:
    BusinessRow& id(QString id) { id_ = std::move(id); return *this; }
    BusinessRow& named(QString name) { name_ = std::move(name); return *this; }
    BusinessRow& language(QString code) { language_ = std::move(code); return *this; }
    BusinessRow& currency(QString code) { currency_ = std::move(code); return *this; }

    db::BusinessesCompanion companion() const;
    // Inserts the row (or replaces the one with the same id) and gives it back as stored.
    db::BusinessesData insertInto(db::AppDatabase& database) const;

private:
    QString id_ = QStringLiteral("b1");
    QString name_ = QStringLiteral("Acme Traders");
    QString language_ = QStringLiteral("en");
    QString currency_ = QStringLiteral("UGX");
};

// User "u1" of business "b1": Ann Okello, ann@acme.test, role "admin", no
// branch, with a password hash that no password matches.
class UserRow {
public:
    UserRow& id(QString id) { id_ = std::move(id); return *this; }
    UserRow& ofBusiness(QString id) { businessId_ = std::move(id); return *this; }
    UserRow& named(QString name) { name_ = std::move(name); return *this; }
    UserRow& email(QString email) { email_ = std::move(email); return *this; }
    UserRow& passwordHash(QString hash) { hash_ = std::move(hash); return *this; }
    UserRow& role(QString role) { role_ = std::move(role); return *this; }
    UserRow& branch(std::optional<QString> id) { branchId_ = std::move(id); return *this; }

    db::UsersCompanion companion() const;
    db::User insertInto(db::AppDatabase& database) const;

private:
    QString id_ = QStringLiteral("u1");
    QString businessId_ = QStringLiteral("b1");
    QString name_ = QStringLiteral("Ann Okello");
    QString email_ = QStringLiteral("ann@acme.test");
    QString hash_ = QStringLiteral("no-password");
    QString role_ = QStringLiteral("admin");
    std::optional<QString> branchId_;
};

// An unsent "create" of product "p1" by user "u1" of business "b1", its
// payload the id and the business id.
class QueueRow {
public:
    QueueRow& action(QString action) { action_ = std::move(action); return *this; }
    QueueRow& table(QString table) { table_ = std::move(table); return *this; }
    QueueRow& record(QString id) { recordId_ = std::move(id); return *this; }
    QueueRow& ofBusiness(QString id) { businessId_ = std::move(id); return *this; }
    QueueRow& byUser(QString id) { userId_ = std::move(id); return *this; }
    QueueRow& payload(nlohmann::ordered_json payload) { payload_ = std::move(payload); return *this; }
    QueueRow& synced(bool synced = true) { synced_ = synced; return *this; }
    QueueRow& retries(qint64 count) { retries_ = count; return *this; }
    // The error that the last try to send it recorded.
    QueueRow& error(QString message) { error_ = std::move(message); return *this; }
    // When the change was queued; by default the database's time of the insert.
    QueueRow& queuedAt(QDateTime time) { queuedAt_ = std::move(time); return *this; }

    // The payload: the one given, else {"id": record, "business_id": business}.
    nlohmann::ordered_json payloadJson() const;
    db::SyncQueueCompanion companion() const;
    db::SyncQueueData insertInto(db::AppDatabase& database) const;

private:
    QString action_ = QStringLiteral("create");
    QString table_ = QStringLiteral("products");
    QString recordId_ = QStringLiteral("p1");
    QString businessId_ = QStringLiteral("b1");
    QString userId_ = QStringLiteral("u1");
    std::optional<nlohmann::ordered_json> payload_;
    bool synced_ = false;
    qint64 retries_ = 0;
    std::optional<QString> error_;
    std::optional<QDateTime> queuedAt_;
};

// The stored row of `table` with this id.
template <class Table>
typename Table::Row storedRow(db::AppDatabase& database, const Table& table, const QString& id) {
    db::Query byId{.where = table.id().equals(id)};
    return runTask(database.getSingle(table, byId));
}

inline BusinessRow aBusiness() { return {}; }
inline UserRow aUser() { return {}; }
inline QueueRow aQueueRow() { return {}; }

}  // namespace vx::test
