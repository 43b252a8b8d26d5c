#include "services/sync/outbox_passwords.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/sync_queue_table.h"
#include "services/sync/sync_notifier.h"

namespace vx {

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kPasswordKey = "password";

// The next id of the queue: beyond every id the table has given, its rows'
// and those set aside before, which SQLite keeps in sqlite_sequence.
qint64 setQueueIdAside(db::Executor& ex, const QString& table) {
    const QString last = QStringLiteral("SELECT MAX(COALESCE((SELECT \"seq\" FROM sqlite_sequence WHERE \"name\" = ?1), 0), "
                                        "COALESCE((SELECT MAX(\"id\") FROM \"%1\"), 0));");
    const auto rows = ex.query(last.arg(table), {table});
    const qint64 id = db::readInteger(rows.front().at(0)) + 1;
    // Recorded as given, so that the next row inserted without an id gets a later one.
    if (ex.execute(QStringLiteral("UPDATE sqlite_sequence SET \"seq\" = ?1 WHERE \"name\" = ?2;"), {id, table}) == 0)
        ex.execute(QStringLiteral("INSERT INTO sqlite_sequence (\"name\", \"seq\") VALUES (?2, ?1);"), {id, table});
    return id;
}

}  // namespace

QString OutboxPasswords::keyFor(qint64 queueRowId) {
    return QString::fromLatin1(SecureStore::kQueuedPasswordPrefix) + QString::number(queueRowId);
}

QCoro::Task<OutboxPasswords::Held> OutboxPasswords::hold(QString password) {
    const QString table = db_.syncQueue().actualTableName();
    auto setAside = [table](db::Executor& ex) { return setQueueIdAside(ex, table); };
    Held held;
    held.rowId = co_await db_.transaction(std::move(setAside));
    held.password = password;
    held.inKeychain = co_await keychain_.write(keyFor(held.rowId), password);
    co_return held;
}

QCoro::Task<void> OutboxPasswords::release(Held held) {
    if (held.inKeychain) co_await keychain_.remove(keyFor(held.rowId));
}

QCoro::Task<void> OutboxPasswords::writeWithPassword(QString password,
                                                     std::function<void(db::Executor&, const Held&)> write) {
    const Held held = co_await hold(password);
    std::exception_ptr failure;
    try {
        auto job = [write, held](db::Executor& ex) { write(ex, held); };
        co_await db_.transaction(std::move(job));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    co_await release(held);
    std::rethrow_exception(failure);
}

json OutboxPasswords::payloadWith(json payload, const Held& held) {
    if (held.inKeychain) {
        payload.erase(kPasswordKey);
    } else {
        payload[kPasswordKey] = held.password.toStdString();
    }
    return payload;
}

QCoro::Task<std::optional<json>> OutboxPasswords::payloadToSend(db::SyncQueueData row) {
    std::optional<json> payload = json::parse(row.payload.toStdString(), nullptr, false);
    if (!payload->is_object() || payload->contains(kPasswordKey)) co_return payload;
    const QString key = keyFor(row.id);
    // Only the registration is asked for without a sign of an entry: the
    // index of entries may have been lost, and a registration must not go
    // without its password. Other rows spare the keychain a round trip each.
    const bool registration = row.tableRef == QLatin1String("registrations");
    if (!registration && !keychain_.mayHold(key)) co_return payload;
    const std::optional<QString> password = co_await keychain_.read(key);
    if (password) {
        (*payload)[kPasswordKey] = password->toStdString();
    } else if (keychain_.mayHold(key) && !keychain_.isAvailable()) {
        // Its password is out of reach in this run: sent without it, the
        // change would create an account that nobody can sign in to.
        payload.reset();
    }
    co_return payload;
}

QCoro::Task<void> OutboxPasswords::forget(std::vector<qint64> sentRowIds) {
    for (qint64 id : sentRowIds) {
        const QString key = keyFor(id);
        if (keychain_.mayHold(key)) co_await keychain_.remove(key);
    }
}

QCoro::Task<void> OutboxPasswords::protectQueued() {
    if (!keychain_.isAvailable()) co_return;
    const auto queue = db_.syncQueue();
    db::Query q{.where = SyncNotifier::unsentIn(queue) && queue.payload().like(QStringLiteral("%\"password\"%"))};
    const auto rows = co_await db_.select(queue, q);
    for (const auto& row : rows) {
        json payload = json::parse(row.payload.toStdString(), nullptr, false);
        if (!payload.is_object() || !payload.contains(kPasswordKey) || !payload[kPasswordKey].is_string()) continue;
        const QString password = QString::fromStdString(payload[kPasswordKey].get<std::string>());
        if (!co_await keychain_.write(keyFor(row.id), password)) continue;  // stays in the payload
        payload.erase(kPasswordKey);
        db::SyncQueueCompanion change{.payload = QString::fromStdString(payload.dump())};
        co_await db_.update(queue, queue.id().equals(row.id), change);
    }
}

const Provider<OutboxPasswords> outboxPasswordsProvider{
    "outboxPasswordsProvider", [](ProviderContainer& c) {
        return std::make_shared<OutboxPasswords>(c.read(db::dbProvider), c.read(secureStoreProvider));
    }};

}  // namespace vx
