#pragma once

#include "core/platform/clock.h"
#include "data/local/tables/sync_queue_table.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/outbox_passwords.h"
#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/sync/sync_payload.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <optional>

namespace vx {

enum class SyncStatus { idle, uploading, downloading, done, error };

// "SyncStatus.idle", ...
QString toString(SyncStatus status);

// The engine's progress. The error (and the sign-in it may ask for) goes with
// the error status: a change that sets a status clears it unless it names
// one, and a change that leaves the status alone (a recount of the outbox)
// keeps it, so that a failure keeps its reason until the next run.
struct SyncState {
    SyncStatus status = SyncStatus::idle;
    qint64 pending = 0;
    std::optional<QString> error;
    std::optional<QDateTime> lastSync;
    // The error is that the server no longer accepts this session: only a new
    // sign-in lets the device synchronise again. Goes with the error.
    bool signInNeeded = false;

    // The changes that the server refused in the last run: how many, and the
    // reason given for the first of them that names one (none when no refusal
    // named a reason). A run that starts forgets them.
    struct Refusals {
        qint64 count = 0;
        std::optional<QString> firstReason;

        // What a person is told of a run with refusals: "Synced; 1 change
        // refused: <reason>" ("3 changes", the first reason given).
        QString text() const;
    };
    Refusals refused;

    struct Change {
        std::optional<SyncStatus> status;
        std::optional<qint64> pending;
        std::optional<QString> error;
        std::optional<QDateTime> lastSync;
        bool clearLastSync = false;
        bool signInNeeded = false;
        std::optional<Refusals> refused;
    };
    SyncState copyWith(const Change& change) const;
};

// What a queued change does to its record.
enum class SyncAction { Create, Update, Delete };

// The action as the queue row and the server name it: "create", "update" or "delete".
QString actionName(SyncAction action);

// Whose change a queue row carries: the signed-in business and user.
struct SyncContext {
    QString businessId;
    QString userId;

    static SyncContext of(const AppSession& session) { return {session.businessId, session.userId}; }
};

// Keeps the local database and the business's REST server in step: records
// each local change in the queue, uploads the queue, downloads the business's
// data, and publishes its progress.
class SyncNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kChunkSize = 100;
    static constexpr int kMaxRetries = 10;
    // The error of a run that the server's refusal of the session ended.
    static constexpr const char* kSessionExpired = "Session expired. Please sign in again to sync.";
    // The error of a run that had no token to send the changes with: the
    // registration that brings the first tokens has not reached the server.
    static constexpr const char* kNotRegisteredYet =
        "The business is not registered with the server yet: the changes wait until the registration is sent.";

    SyncNotifier(db::AppDatabase& db, ApiClient& api, Connectivity& connectivity, SessionNotifier& session,
                 SecureStore& keychain);
    // Ends the runs still going first (shutDown).
    ~SyncNotifier() override;

    const SyncState& state() const { return state_; }
    bool isBusy() const {
        return state_.status == SyncStatus::uploading || state_.status == SyncStatus::downloading;
    }

    // Appends one change of a table to the queue inside the caller's
    // transaction, so that the change and the queue row announcing it commit
    // together; call publishPending() after the commit. The table builds the
    // payload (payloadOf); the record id is the id of the changed row. A
    // service writes its rows and their queue rows through the service kit
    // (services/kit/service_kit.h), which calls this.
    //
    //     SyncNotifier::queueIn(ex, SyncContext::of(session), tables.customers(), SyncAction::Create,
    //                           customers.payloadOf(row, {customers.id(), customers.name()}), row.id);
    template <class Table>
    static void queueIn(db::Executor& ex, const SyncContext& context, const Table& table, SyncAction action,
                        const db::SyncPayload<Table>& payload, const std::optional<QString>& recordId) {
        writeQueueRow(ex, context, QString::fromUtf8(table.sqlName()), actionName(action), payload.json(), recordId);
    }

    // A change of a table that the server knows under another name
    // (`serverTable`, such as "business_expenses" for `expenses`).
    template <class Table>
    static void queueIn(db::Executor& ex, const SyncContext& context, const char* serverTable, const Table& /*table*/,
                        SyncAction action, const db::SyncPayload<Table>& payload,
                        const std::optional<QString>& recordId) {
        writeQueueRow(ex, context, QString::fromUtf8(serverTable), actionName(action), payload.json(), recordId);
    }

    // A change whose payload carries a password (a new user's): the queue row
    // takes the id that OutboxPasswords::hold set aside for the password, and
    // its payload holds the password only where the keychain does not.
    template <class Table>
    static void queueIn(db::Executor& ex, const SyncContext& context, const Table& table, SyncAction action,
                        const db::SyncPayload<Table>& payload, const std::optional<QString>& recordId,
                        const OutboxPasswords::Held& password) {
        writeQueueRow(ex, context, QString::fromUtf8(table.sqlName()), actionName(action),
                      OutboxPasswords::payloadWith(payload.json(), password), recordId, std::nullopt, password.rowId);
    }

    // The same in its own write, then publishes the pending count.
    template <class Table>
    QCoro::Task<void> queue(SyncContext context, const Table& table, SyncAction action, db::SyncPayload<Table> payload,
                            std::optional<QString> recordId) {
        return queueRow(std::move(context), QString::fromUtf8(table.sqlName()), action, payload.json(),
                        std::move(recordId));
    }

    // The offline registration of a business, inside the caller's transaction:
    // the queue row "registrations" / "register", which has no local table. The
    // upload sends it on its own, before any other change, to the registration
    // path. Its record id is the registering user's id; it is queued at
    // `registeredAt`. Its password is held as for a new user's change.
    static void queueRegistrationIn(db::Executor& ex, const SyncContext& context,
                                    const nlohmann::ordered_json& registration, const QDateTime& registeredAt,
                                    const OutboxPasswords::Held& password);

    // The queue's unsent rows. The 0 stands in the SQL rather than as a bound
    // value: the condition then matches that of the index of unsent rows as
    // the statement is prepared, and the sent rows, which stay in the table,
    // are never read.
    static db::Expr unsentIn(const db::SyncQueueTable& queue) {
        return db::Expr(queue.synced().qualifiedSql() + QStringLiteral(" = 0"));
    }

    // Reads the count of unsent rows (data/local/unsent_counts.h, kept by
    // the connection with every queue write) and publishes it.
    QCoro::Task<void> publishPending();

    // After a write whose queue rows have committed: publishes the new count
    // and starts a synchronisation without waiting for it (its outcome goes
    // to the state; `what` names it in the debug output should it throw).
    QCoro::Task<void> announceWrite(QString what);

    // One synchronisation; the outcome is in the state, never thrown. A run
    // ends done only when it reached the server: one that could not send the
    // changes (no answer, or no token and a registration that did not get
    // through) ends in error with the reason, and the pending count then is
    // that of the rows still unsent.
    QCoro::Task<void> sync();

    // Downloads the business's data again. The rows that the download brings
    // again are updated in place (they keep their creation time when the
    // server names none, and what the download leaves to the device); the
    // business's other rows are deleted once the whole download has arrived
    // and every table of it has been written, in the same commit. Rows with
    // changes still waiting in the queue are kept.
    QCoro::Task<void> fullSync();

    // Moves passwords that unsent payloads carry into the keychain.
    QCoro::Task<void> protectQueuedPasswords();

    // Ends the synchronisation for good, as the application closes: no run
    // starts any more, and the runs still going are cut short and awaited
    // (the server's requests in flight are aborted, a download being written
    // stops at its next row and rolls back, the wait for a second
    // connectivity reading ends). The runs end in error; nothing they had not
    // committed is kept, and a change cut short is not counted as refused.
    // Waits at most kShutDownWait on the clock. Called when the application
    // is about to quit and by the destructor; calling it again does nothing.
    void shutDown();
    static constexpr std::chrono::milliseconds kShutDownWait{10'000};

    // Whether shutDown has been called; may be read from any thread.
    bool shuttingDown() const { return stopping_->load(); }
    // The engine's tasks (the runs, the counts, the queueing) that have
    // started and not yet ended.
    int tasksGoing() const { return tasksGoing_; }

    // The passwords that queued changes carry (a registration, a new user).
    OutboxPasswords& passwords() { return passwords_; }

    // How long the connectivity test waits before its second reading, and
    // the clock it waits on.
    int offlineRecheckMs = 800;
    // Told on the database worker, during a download's writing, the number of
    // rows written so far after every thousandth row.
    std::function<void(qint64 rowsWritten)> rowsWrittenHook;
    Clock* clock = &Clock::system();

signals:
    void changed();

private:
    static void writeQueueRow(db::Executor& ex, const SyncContext& context, const QString& tableName,
                              const QString& action, const nlohmann::ordered_json& payload,
                              const std::optional<QString>& recordId,
                              const std::optional<QDateTime>& queuedAt = std::nullopt,
                              std::optional<qint64> rowId = std::nullopt);
    QCoro::Task<void> queueRow(SyncContext context, QString tableName, SyncAction action,
                               nlohmann::ordered_json payload, std::optional<QString> recordId);
    void setState(SyncState state);
    QCoro::Task<void> run(bool full);
    // The wait before the second connectivity reading; shutDown ends it early.
    QCoro::Task<void> waitForRecheck();
    // Throws once shutDown has been called: a run cut short sends nothing more.
    void throwIfStopping() const;

    // Counts one task of the engine while it lives (a local of each coroutine
    // that uses the engine after an await), so that shutDown can await them.
    class TaskGoing {
    public:
        explicit TaskGoing(SyncNotifier& engine) : engine_(engine) { ++engine_.tasksGoing_; }
        ~TaskGoing() { --engine_.tasksGoing_; }
        TaskGoing(const TaskGoing&) = delete;
        TaskGoing& operator=(const TaskGoing&) = delete;

    private:
        SyncNotifier& engine_;
    };
    QCoro::Task<bool> needsSignIn();
    QCoro::Task<void> upload();
    QCoro::Task<void> uploadRegistration(db::SyncQueueData row);
    // False when there was nothing to download for (no session). Asks for
    // the rows changed since `since` (none: every row).
    QCoro::Task<bool> download(bool full, std::optional<QDateTime> since);
    // Whether an update of a product row of the session's business waits.
    QCoro::Task<bool> productChangesWaiting();
    QCoro::Task<void> markSent(db::SyncQueueData row);
    QCoro::Task<void> recordFailure(db::SyncQueueData row, std::optional<QString> error);
    QCoro::Task<void> recordOutcomes(
        std::vector<std::pair<db::SyncQueueData, std::optional<std::optional<QString>>>> outcomes);
    std::optional<AppSession> currentSession() const { return session_.session(); }

    db::AppDatabase& db_;
    ApiClient& api_;
    Connectivity& connectivity_;
    SessionNotifier& session_;
    OutboxPasswords passwords_;
    SyncState state_;
    std::optional<QString> lastSessionKey_;
    // Why the registration of this run was not sent, when it was not.
    std::exception_ptr registrationFailure_;
    // What the server refused in this run.
    SyncState::Refusals refusedInRun_;
    // The time of the last synchronisation that a full one cleared: the
    // download before its upload asks for what changed since.
    std::optional<QDateTime> sinceBeforeFull_;

    // Set by shutDown; read by the download's writing on the database worker.
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    int tasksGoing_ = 0;
    // The runs waiting for a second connectivity reading, by their timer.
    std::map<Clock::TimerId, std::coroutine_handle<>> rechecks_;
};

extern const Provider<SyncNotifier> syncProvider;

// Starts a synchronisation whenever the device comes back online.
class AutoSync : public QObject {
public:
    AutoSync(Connectivity& connectivity, SyncNotifier& sync);
};
extern const Provider<AutoSync> autoSyncProvider;

}  // namespace vx
