/*
 * Turns the stored grants into the keys a signed-in user holds, and those keys into the decision
 * whether a page opens. PermissionKeysNotifier watches the database and publishes the set;
 * PermissionManagementNotifier listens to it and adds the main-branch test; a PermissionGateModel
 * listens to both and to the session, and decides afresh through decidePermissionGate. The three
 * follow one session notifier, and the key set has to be built before the notifier that depends on
 * it. SyncThrottle stands apart from this chain: it spaces out the synchronisation runs that may
 * bring a missing grant.
 */
#include "services/auth/permissions.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/users_table.h"

namespace vx {

bool sessionCan(const std::optional<AppSession>& session, const PermissionKeys& keys, const QString& key) {
    if (!session) return false;
    // Must come before the lookup: PermissionKeysNotifier publishes an empty set for an
    // administrator, so the set alone would refuse him.
    if (session->role == QLatin1String("admin")) return true;
    return keys.contains(key);
}

PermissionKeys resolvePermissionKeys(const std::vector<db::PermissionGrant>& grants, const QString& businessId,
                                     const QString& userId, const std::optional<db::User>& user,
                                     const std::optional<db::Department>& department) {
    PermissionKeys keys;
    for (const auto& grant : grants) {
        // A grant that is not allowed is skipped, not subtracted. If the role is granted
        // "sales.view" and a row for the user himself has isAllowed false for the same key, the
        // user still holds "sales.view".
        if (!grant.isAllowed || grant.businessId != businessId) continue;
        // Rests on the user's id alone, so these grants count even when the user has no local row;
        // role grants then cannot match, and readPermissionKeys passes no department.
        const bool toUser = grant.targetType == QLatin1String("user") && grant.targetId == userId;
        // The role of the local row, not the session's copy of it.
        const bool toRole = user && grant.targetType == QLatin1String("role") && grant.targetId == user->role;
        const bool toDepartment =
            department && grant.targetType == QLatin1String("department") && grant.targetId == department->id;
        if (toUser || toRole || toDepartment) keys.insert(grant.actionKey);
    }
    return keys;
}

// The order of the reads follows from the data: the user's row names the department, and the
// department's id is what a grant targets. The reads also settle which tables the watch in
// PermissionKeysNotifier follows, so a rule that draws on a further table has to read it through
// this executor.
PermissionKeys readPermissionKeys(db::Executor& ex, const AppSession& session) {
    const db::UsersTable users;
    const db::DepartmentsTable departments;
    const db::PermissionGrantsTable grants;

    db::Query userQuery;
    userQuery.where = users.id().equals(session.userId);
    const auto user = ex.getSingleOrNull(users, userQuery);

    std::optional<db::Department> department;
    // A missing row, a null department and one of blanks end alike as an empty name, which skips
    // the query and leaves department grants out. The user's " Stores " finds the department
    // "Stores"; the name in the departments table is not trimmed.
    const QString departmentName = user && user->department ? user->department->trimmed() : QString();
    if (!departmentName.isEmpty()) {
        db::Query q;
        q.where = departments.businessId().equals(session.businessId) && departments.name().equals(departmentName) &&
                  departments.isActive().equals(true);
        // Two active departments of one name is a failure of the computation.
        department = ex.getSingleOrNull(departments, q);
    }

    db::Query grantQuery;
    // resolvePermissionKeys tests both conditions again; here they keep rows that could give
    // nothing from being loaded.
    grantQuery.where = grants.businessId().equals(session.businessId) && grants.isAllowed().equals(true);
    grantQuery.orderBy = {grants.actionKey().asc()};
    return resolvePermissionKeys(ex.select(grants, grantQuery), session.businessId, session.userId, user, department);
}

// --- Key set ----------------------------------------------------------------------

PermissionKeysNotifier::PermissionKeysNotifier(db::AppDatabase& database,
                                               ValueNotifier<std::optional<AppSession>>& session)
    : database_(database), session_(session) {
    // Loading is asked for on a session change because the published keys belong to the former
    // session and must not answer for the new one.
    connect(&session_, &ValueNotifierBase::changed, this, [this] { restart(true); });
    // The signal tells of later changes, so the session that is already there needs this first
    // run.
    restart(true);
}

void PermissionKeysNotifier::invalidate() { restart(false); }

// Stores before it signals, since the listeners read state() in their slots. An equal value is
// signalled too.
void PermissionKeysNotifier::publish(AsyncValue<PermissionKeys> state) {
    state_ = std::move(state);
    emit changed();
}

void PermissionKeysNotifier::restart(bool showLoading) {
    // Let go first, because a signed-out user or an administrator gets no new watch, and one left
    // over from the former session could publish its keys over the empty set.
    watch_.reset();
    const std::optional<AppSession> session = session_.value();
    if (!session || session->isAdmin()) {
        publish(AsyncValue<PermissionKeys>::data({}));
        return;
    }
    if (showLoading && !state_.isLoading()) publish(AsyncValue<PermissionKeys>::loading());
    // The watch delivers one computation after another, in order, and runs
    // again after every committed write to a table it read: the grants, the
    // users and, for a user with a department, the departments.
    watch_ = database_.watch<PermissionKeys>(
        [s = *session](db::Executor& ex) { return readPermissionKeys(ex, s); },
        [this](PermissionKeys keys) { publish(AsyncValue<PermissionKeys>::data(std::move(keys))); },
        [this](std::exception_ptr error) { publish(AsyncValue<PermissionKeys>::error(error)); });
}

// --- Permission management ----------------------------------------------------------

PermissionManagementNotifier::PermissionManagementNotifier(db::AppDatabase& database,
                                                           ValueNotifier<std::optional<AppSession>>& session,
                                                           PermissionKeysNotifier& keys)
    : database_(database), session_(session), keys_(keys) {
    // The provider hands in a key notifier that has already connected to the same session, and Qt
    // calls slots in the order of connection. So on a session change keys_ has restarted by the
    // time recompute reads it, and the old user's keys are not taken for the new one's.
    connect(&session_, &ValueNotifierBase::changed, this, [this] { recompute(true); });
    connect(&keys_, &PermissionKeysNotifier::changed, this, [this] { recompute(false); });
    recompute(true);
}

void PermissionManagementNotifier::invalidate() { recompute(false); }

void PermissionManagementNotifier::publish(AsyncValue<bool> state) {
    state_ = std::move(state);
    emit changed();
}

// Settles the answer from what is at hand before it asks the database: session, key set, absence
// of a branch, and last the branch's row. A holder of "admin.permissions" without a branch gets
// true with no query; on a branch b2 that is not the main one he reaches the query and gets false.
void PermissionManagementNotifier::recompute(bool showLoading) {
    watch_.reset();
    const std::optional<AppSession> session = session_.value();
    if (!session) return publish(AsyncValue<bool>::data(false));
    // While the key set of a non-administrator loads, the answer waits for it
    // (a gate shows its progress indicator, not a refusal that a moment later
    // turns into the page). A failed key set counts as empty.
    if (!session->isAdmin() && keys_.state().isLoading()) {
        if (!state_.isLoading()) publish(AsyncValue<bool>::loading());
        return;
    }
    const PermissionKeys keys = keys_.state().valueOrNull().value_or(PermissionKeys{});
    if (!session->isAdmin() && !keys.contains(QLatin1String(permission_keys::kAdminPermissions))) {
        return publish(AsyncValue<bool>::data(false));
    }
    if (!session->branchId) return publish(AsyncValue<bool>::data(true));

    if (showLoading && !state_.isLoading()) publish(AsyncValue<bool>::loading());
    const db::BranchesTable& branches = database_.branches();
    db::Query q;
    // The conditions make the presence of a row the whole answer: a branch that is not main, not
    // active or of another business yields no row and so false, not an error.
    q.where = branches.id().equals(*session->branchId) && branches.businessId().equals(session->businessId) &&
              branches.isMain().equals(true) && branches.isActive().equals(true);
    watch_ = database_.watchSingleOrNull(
        branches, q, [this](std::optional<db::Branche> row) { publish(AsyncValue<bool>::data(row.has_value())); },
        [this](std::exception_ptr error) { publish(AsyncValue<bool>::error(error)); });
}

const Provider<PermissionKeysNotifier> currentPermissionKeysProvider{
    "currentPermissionKeysProvider", [](ProviderContainer& c) {
        return std::make_shared<PermissionKeysNotifier>(c.read(db::dbProvider), c.read(sessionProvider));
    }};

const Provider<PermissionManagementNotifier> currentUserCanManagePermissionsProvider{
    "currentUserCanManagePermissionsProvider", [](ProviderContainer& c) {
        return std::make_shared<PermissionManagementNotifier>(c.read(db::dbProvider), c.read(sessionProvider),
                                                              c.read(currentPermissionKeysProvider));
    }};

// --- Gate ---------------------------------------------------------------------------

GateDecision decidePermissionGate(const std::optional<AppSession>& session, const QString& permissionKey,
                                  bool mainBranchOnly, const AsyncValue<PermissionKeys>& keys,
                                  const AsyncValue<bool>& canManagePermissions) {
    const QString noPermission = QString::fromLatin1(kNoPermissionMessage);
    if (!session) return {GateStatus::SignedOut, noPermission, false};
    // A main-branch gate leaves permissionKey and keys out of account, as canManagePermissions
    // already includes the check of "admin.permissions". A failed computation ends in the
    // main-branch message, just as a false does.
    if (mainBranchOnly) {
        if (canManagePermissions.isLoading()) return {GateStatus::Loading, {}, false};
        if (canManagePermissions.hasValue() && canManagePermissions.value()) return {GateStatus::Allowed, {}, false};
        return {GateStatus::NeedsMainBranch, QString::fromLatin1(kMainBranchOnlyMessage), false};
    }
    // Asked before sessionCan, so that a page is not refused on a set still on its way. An
    // administrator is not held up, because his empty set is published without a query.
    if (keys.isLoading()) return {GateStatus::Loading, {}, false};
    if (keys.hasValue() && sessionCan(session, keys.value(), permissionKey)) return {GateStatus::Allowed, {}, false};
    // Denied, or the key set failed: a synchronisation may bring the grant,
    // but only a user with a branch synchronises by himself.
    return {GateStatus::Denied, noPermission, session->branchId.has_value()};
}

PermissionGateModel::PermissionGateModel(ProviderContainer& container, QString permissionKey, bool mainBranchOnly,
                                         QObject* parent)
    : QObject(parent),
      session_(container.read(sessionProvider)),
      keys_(container.read(currentPermissionKeysProvider)),
      manage_(container.read(currentUserCanManagePermissionsProvider)),
      permissionKey_(std::move(permissionKey)),
      mainBranchOnly_(mainBranchOnly) {
    connect(&session_, &ValueNotifierBase::changed, this, &PermissionGateModel::update);
    connect(&keys_, &PermissionKeysNotifier::changed, this, &PermissionGateModel::update);
    connect(&manage_, &PermissionManagementNotifier::changed, this, &PermissionGateModel::update);
    // Taken without a signal, as nobody can be connected during construction; a reader asks
    // decision() first and then listens.
    decision_ = decidePermissionGate(session_.value(), permissionKey_, mainBranchOnly_, keys_.state(), manage_.state());
}

// One session change can lead here several times, through the session and through both notifiers,
// with passing Loading decisions between. The signal goes out for an equal decision too.
void PermissionGateModel::update() {
    decision_ = decidePermissionGate(session_.value(), permissionKey_, mainBranchOnly_, keys_.state(), manage_.state());
    emit changed();
}

// --- Synchronisation ------------------------------------------------------------------

SyncThrottle::SyncThrottle(SyncRunner run, Clock& clock) : run_(std::move(run)), clock_(clock) {}

QCoro::Task<bool> SyncThrottle::autoSync() {
    const QDateTime now = clock_.now();
    // Before the first run last_ is empty and the run goes ahead. After a start at 10:00:00, a
    // page opened at 10:00:44 is 44,000 ms later and returns false; at 10:00:45 the difference is
    // 45,000, no longer below kWait, and it runs.
    if (last_ && last_->msecsTo(now) < kWait.count()) co_return false;
    // Noted before the run is awaited, so that a page opened while it is still going on finds the
    // new start and does not begin a second one.
    last_ = now;
    try {
        co_await run_();
    } catch (...) {
        // The automatic run shows nothing of its failure.
    }
    co_return true;
}

QCoro::Task<SyncRunResult> SyncThrottle::manualSync() {
    last_ = clock_.now();
    SyncRunResult result;
    try {
        co_await run_();
    } catch (...) {
        // Kept as a value instead of thrown on, so the awaiting page gets a result in either case.
        result.failure = std::current_exception();
    }
    co_return result;
}

const Provider<SyncRunner> permissionSyncRunnerProvider{
    "permissionSyncRunnerProvider", [](ProviderContainer&) {
        return std::make_shared<SyncRunner>([]() -> QCoro::Task<void> { co_return; });
    }};

const Provider<ValueNotifier<SyncSnapshot>> permissionSyncStatusProvider{
    "permissionSyncStatusProvider", [](ProviderContainer&) { return std::make_shared<ValueNotifier<SyncSnapshot>>(); }};

const Provider<SyncThrottle> permissionSyncThrottleProvider{
    "permissionSyncThrottleProvider", [](ProviderContainer& c) {
        // The lambda keeps a reference to the container's runner, not a copy, so the runner has to
        // live as long as the throttle.
        SyncRunner& runner = c.read(permissionSyncRunnerProvider);
        return std::make_shared<SyncThrottle>([&runner] { return runner(); }, c.read(clockProvider));
    }};

// Empty for an administrator as well, so a right is to be asked through currentSessionCan, not
// looked up in this set.
PermissionKeys currentPermissionKeys(ProviderContainer& container) {
    return container.read(currentPermissionKeysProvider).state().valueOrNull().value_or(PermissionKeys{});
}

// Has no answer for "not yet known": while the key set loads, a user who is not an administrator
// gets false, where a gate would wait.
bool currentSessionCan(ProviderContainer& container, const char* key) {
    return sessionCan(container.read(sessionProvider).value(), currentPermissionKeys(container), QString::fromLatin1(key));
}

}  // namespace vx
