#pragma once

#include "core/platform/clock.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/session_provider.h"
#include "data/local/app_database.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <nlohmann/json.hpp>

#include <optional>

namespace vx {

enum class SyncStatus { idle, uploading, downloading, done, error };

// "SyncStatus.idle", ...
QString toString(SyncStatus status);

// The engine's progress. Every change that names no error clears the error.
struct SyncState {
    SyncStatus status = SyncStatus::idle;
    qint64 pending = 0;
    std::optional<QString> error;
    std::optional<QDateTime> lastSync;

    struct Change {
        std::optional<SyncStatus> status;
        std::optional<qint64> pending;
        std::optional<QString> error;
        std::optional<QDateTime> lastSync;
        bool clearLastSync = false;
    };
    SyncState copyWith(const Change& change) const;
};

// Keeps the local database and the business's REST server in step: records
// each local change in the queue, uploads the queue, downloads the business's
// data, and publishes its progress.
class SyncNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kChunkSize = 100;
    static constexpr int kMaxRetries = 10;

    SyncNotifier(db::AppDatabase& db, ApiClient& api, Connectivity& connectivity, SessionNotifier& session,
                 SecureStore& keychain);

    const SyncState& state() const { return state_; }
    bool isBusy() const {
        return state_.status == SyncStatus::uploading || state_.status == SyncStatus::downloading;
    }

    // Appends one change to the queue in its own write, then publishes the pending count.
    QCoro::Task<void> queue(QString action, QString businessId, nlohmann::ordered_json payload,
                            std::optional<QString> recordId, QString tableName, QString userId);

    // The same inside the caller's transaction, so that a change and the queue
    // row announcing it commit together. Call publishPending() after the commit.
    static void queueIn(db::Executor& ex, const db::SchemaTables& tables, const QString& action,
                        const QString& businessId, const nlohmann::ordered_json& payload,
                        const std::optional<QString>& recordId, const QString& tableName, const QString& userId);

    // Recounts the unsent rows and publishes the count.
    QCoro::Task<void> publishPending();

    // One synchronisation; the outcome is in the state, never thrown.
    QCoro::Task<void> sync();

    // Downloads the business's data again. Nothing local is deleted until the
    // whole download has arrived; then the deletion and the new rows commit
    // together.
    QCoro::Task<void> fullSync();

    // Moves passwords that unsent payloads carry into the keychain.
    QCoro::Task<void> protectQueuedPasswords();

    // How long the connectivity test waits before its second reading, and
    // the clock it waits on.
    int offlineRecheckMs = 800;
    Clock* clock = &Clock::system();

signals:
    void changed();

private:
    void setState(SyncState state);
    QCoro::Task<void> run(bool full);
    QCoro::Task<void> upload();
    QCoro::Task<void> uploadRegistration(db::SyncQueueData row);
    // False when there was nothing to download for (no session).
    QCoro::Task<bool> download(bool full);
    QCoro::Task<void> markSent(db::SyncQueueData row);
    QCoro::Task<void> recordFailure(db::SyncQueueData row, std::optional<QString> error);
    QCoro::Task<void> recordOutcomes(
        std::vector<std::pair<db::SyncQueueData, std::optional<std::optional<QString>>>> outcomes);
    std::optional<AppSession> currentSession() const { return session_.session(); }
    static QString keychainKeyFor(qint64 queueRowId);

    db::AppDatabase& db_;
    ApiClient& api_;
    Connectivity& connectivity_;
    SessionNotifier& session_;
    SecureStore& keychain_;
    SyncState state_;
    std::optional<QString> lastSessionKey_;
};

extern const Provider<SyncNotifier> syncProvider;

// Starts a synchronisation whenever the device comes back online.
class AutoSync : public QObject {
public:
    AutoSync(Connectivity& connectivity, SyncNotifier& sync);
};
extern const Provider<AutoSync> autoSyncProvider;

}  // namespace vx
