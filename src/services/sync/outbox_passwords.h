#pragma once

#include "core/providers/secure_store.h"
#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/sync_queue_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace vx {

// The passwords that unsent changes carry to the server: the registration's,
// and a new user's. Such a password never reaches the database file: before
// its queue row is written, a row id is set aside and the password goes to the
// keychain under "vx_pw_" and that id; the row is then written under that id
// with a payload without the password, in the caller's own transaction. The
// upload merges the password back into what it sends, and removes the entry
// once the row is sent.
//
// Where the keychain does not take the password (no keychain service, or one
// that does not answer), the password stays in the row's payload until the
// row is sent, and leaves it then.
//
//     QCoro::Task<void> writing =
//         passwords.writeWithPassword(password, [=](db::Executor& ex, const OutboxPasswords::Held& held) {
//             ex.insert(users, user);
//             SyncNotifier::queueIn(ex, context, users, SyncAction::Create, payload, user.id, held);
//         });
//     co_await std::move(writing);
class OutboxPasswords {
public:
    OutboxPasswords(db::AppDatabase& db, SecureStore& keychain) : db_(db), keychain_(keychain) {}

    // The keychain entry of a queue row's password.
    static QString keyFor(qint64 queueRowId);

    // A queue row id set aside for a change that carries a password, and
    // whether the keychain holds the password under it.
    struct Held {
        qint64 rowId = 0;
        QString password;
        bool inKeychain = false;
    };

    // Sets a queue row id aside (no row is written; the id is never given to
    // another row) and hands the password to the keychain under it.
    QCoro::Task<Held> hold(QString password);
    // Drops a held password whose row was never written.
    QCoro::Task<void> release(Held held);

    // Runs `write` in one transaction with a password held for it; `write`
    // writes the queue row with queueIn(). When the transaction fails, the
    // password is dropped from the keychain and the failure passed on.
    QCoro::Task<void> writeWithPassword(QString password, std::function<void(db::Executor&, const Held&)> write);

    // The payload to queue for a change that carries the held password: the
    // payload with "password" where the keychain does not hold it, without it
    // where the keychain does.
    static nlohmann::ordered_json payloadWith(nlohmann::ordered_json payload, const Held& held);

    // The payload to send for an unsent row: its own, with the password that
    // the keychain holds for it merged back. None when the row's password is
    // in a keychain that does not answer in this run: the row waits.
    QCoro::Task<std::optional<nlohmann::ordered_json>> payloadToSend(db::SyncQueueData row);

    // Removes the passwords of rows that have been sent.
    QCoro::Task<void> forget(std::vector<qint64> sentRowIds);

    // Moves into the keychain the passwords that unsent payloads still carry
    // (written while the keychain did not answer, or by an earlier version).
    QCoro::Task<void> protectQueued();

private:
    db::AppDatabase& db_;
    SecureStore& keychain_;
};

// The passwords of the one database and keychain of the application.
extern const Provider<OutboxPasswords> outboxPasswordsProvider;

}  // namespace vx
