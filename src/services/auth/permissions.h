#pragma once

#include "core/platform/clock.h"
#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "data/local/app_database.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/users_table.h"
#include "services/auth/permission_keys.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

// A set of permission keys such as "sales.view" or "admin.users".
using PermissionKeys = QSet<QString>;

// May the session do what the key names? Signed out: no. The role "admin"
// (exactly, case-sensitive): yes. Anyone else: when the key set holds the key.
bool sessionCan(const std::optional<AppSession>& session, const PermissionKeys& keys, const QString& key);

// The keys that the allowed grants give a user: those to the user's id, to
// the role of the user's local row, and to the user's department (already
// resolved to the business's active department of that name). Grants that
// are not allowed, or of another business, give nothing.
PermissionKeys resolvePermissionKeys(const std::vector<db::PermissionGrant>& grants, const QString& businessId,
                                     const QString& userId, const std::optional<db::User>& user,
                                     const std::optional<db::Department>& department);

// Reads the user's row, the department and the allowed grants of the business
// and resolves the key set. Runs on the database worker. Throws when the
// business has more than one active department of the user's department name.
PermissionKeys readPermissionKeys(db::Executor& ex, const AppSession& session);

// The key set of the signed-in user. Empty for nobody and for an
// administrator (who passes every check through sessionCan). Computed again
// when the session changes (loading meanwhile) and after every committed
// write to a table the computation read: permission_grants, users and
// (for a user with a department) departments.
class PermissionKeysNotifier : public QObject {
    Q_OBJECT
public:
    PermissionKeysNotifier(db::AppDatabase& database, ValueNotifier<std::optional<AppSession>>& session);

    const AsyncValue<PermissionKeys>& state() const { return state_; }
    // Computes afresh, keeping the current value until the new one arrives.
    void invalidate();

signals:
    void changed();

private:
    void restart(bool showLoading);
    void publish(AsyncValue<PermissionKeys> state);

    db::AppDatabase& database_;
    ValueNotifier<std::optional<AppSession>>& session_;
    AsyncValue<PermissionKeys> state_;
    db::QueryWatch watch_;
};

// May the signed-in user manage permissions: an administrator or a holder of
// "admin.permissions", on no branch or on the business's active main branch
// (followed as the branches table changes).
class PermissionManagementNotifier : public QObject {
    Q_OBJECT
public:
    PermissionManagementNotifier(db::AppDatabase& database, ValueNotifier<std::optional<AppSession>>& session,
                                 PermissionKeysNotifier& keys);

    const AsyncValue<bool>& state() const { return state_; }
    void invalidate();

signals:
    void changed();

private:
    void recompute(bool showLoading);
    void publish(AsyncValue<bool> state);

    db::AppDatabase& database_;
    ValueNotifier<std::optional<AppSession>>& session_;
    PermissionKeysNotifier& keys_;
    AsyncValue<bool> state_;
    db::QueryWatch watch_;
};

extern const Provider<PermissionKeysNotifier> currentPermissionKeysProvider;

// The signed-in user's key set as it stands; empty while it is computed or
// when computing it failed.
PermissionKeys currentPermissionKeys(ProviderContainer& container);
// May the signed-in session do what the key names, with that key set?
bool currentSessionCan(ProviderContainer& container, const char* key);
extern const Provider<PermissionManagementNotifier> currentUserCanManagePermissionsProvider;

// --- The gate ---------------------------------------------------------------------

inline constexpr const char* kNoPermissionMessage = "You do not have permission to view this page.";
inline constexpr const char* kMainBranchOnlyMessage = "Only the main branch can view user permissions.";

enum class GateStatus {
    Loading,          // a progress indicator
    Allowed,          // the guarded page
    SignedOut,        // the no-permission page, no automatic synchronisation
    Denied,           // the no-permission page; a synchronisation may fetch the grant
    NeedsMainBranch,  // the no-permission page with the main-branch message
};

struct GateDecision {
    GateStatus status = GateStatus::Loading;
    QString message;           // the no-permission page's message; empty otherwise
    bool canAutoSync = false;  // whether that page synchronises on opening

    bool showsNoPermission() const {
        return status != GateStatus::Loading && status != GateStatus::Allowed;
    }
    bool operator==(const GateDecision&) const = default;
};

// What a gate shows for the key, given the session and the two permission values.
GateDecision decidePermissionGate(const std::optional<AppSession>& session, const QString& permissionKey,
                                  bool mainBranchOnly, const AsyncValue<PermissionKeys>& keys,
                                  const AsyncValue<bool>& canManagePermissions);

// One gate's decision, taken again whenever the session or one of the two
// permission values changes, so that a page opens as soon as its grant arrives.
class PermissionGateModel : public QObject {
    Q_OBJECT
public:
    PermissionGateModel(ProviderContainer& container, QString permissionKey, bool mainBranchOnly,
                        QObject* parent = nullptr);

    const GateDecision& decision() const { return decision_; }
    const QString& permissionKey() const { return permissionKey_; }
    bool mainBranchOnly() const { return mainBranchOnly_; }

signals:
    void changed();

private:
    void update();

    ValueNotifier<std::optional<AppSession>>& session_;
    PermissionKeysNotifier& keys_;
    PermissionManagementNotifier& manage_;
    QString permissionKey_;
    bool mainBranchOnly_;
    GateDecision decision_;
};

// --- Synchronisation from the no-permission page -----------------------------------

// Starts one synchronisation run and finishes with it.
using SyncRunner = std::function<QCoro::Task<void>()>;

// What the no-permission page shows of the synchronisation.
struct SyncSnapshot {
    bool running = false;  // uploading or downloading
    std::optional<QDateTime> lastSyncedAt;
    bool failed = false;
    std::optional<QString> error;  // the failure's text, when it has one
};

struct SyncRunResult {
    std::exception_ptr failure;  // null when the run finished
};

// The one wait shared by every no-permission page of the run: a page that
// opens synchronises only when 45 seconds or more have passed since the last
// run that a page started; the button runs at any time and restarts the wait.
class SyncThrottle {
public:
    static constexpr std::chrono::milliseconds kWait{45'000};

    explicit SyncThrottle(SyncRunner run, Clock& clock = Clock::system());

    // When the last run started; none before the first.
    std::optional<QDateTime> lastStarted() const { return last_; }

    // Runs unless the last run started less than 45 seconds ago; true when it
    // ran. A failing run is not reported: the page shows nothing for it.
    QCoro::Task<bool> autoSync();
    // Runs now; gives the run's failure, if it failed.
    QCoro::Task<SyncRunResult> manualSync();

private:
    SyncRunner run_;
    Clock& clock_;
    std::optional<QDateTime> last_;
};

// The synchronisation run the pages start. Until the engine is plugged in
// (by overriding this provider) it does nothing.
extern const Provider<SyncRunner> permissionSyncRunnerProvider;
// The synchronisation's state as the pages show it; the engine overrides it
// with a notifier it keeps current. Idle by default.
extern const Provider<ValueNotifier<SyncSnapshot>> permissionSyncStatusProvider;
// The shared wait, over permissionSyncRunnerProvider.
extern const Provider<SyncThrottle> permissionSyncThrottleProvider;

}  // namespace vx
