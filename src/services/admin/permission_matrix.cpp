/*
 * Reads and writes the action keys granted to one role, user or department of a business. Reading
 * lists the targets of a type, settles which one is selected and loads its allowed keys. Saving
 * packs the session and the captured changes into one value and runs them as one database job: it
 * checks the right and the target, removes duplicate rows, then writes change by change. That
 * order matters, because each change looks up a single row for its key. Reading, clean-up and
 * writing find a target's rows through the same condition.
 */
#include "services/admin/permission_matrix.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/search_folding.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/users_table.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QHash>

#include <utility>

namespace vx::admin {

namespace {

// Lends the free functions here a tr() whose translation context is PermissionMatrixService, so
// their texts are looked up under that name.
struct MatrixText {
    Q_DECLARE_TR_FUNCTIONS(PermissionMatrixService)
};

bool containsFolded(const QString& text, const QString& needle) { return searchFoldedContains(text, needle); }

// Expects a needle that targetsOf has already trimmed and folded; an empty one lists every active
// role of the business.
std::vector<PermissionTarget> roleTargets(db::Executor& ex, const QString& businessId, const QString& needle) {
    const db::BusinessRolesTable roles;
    db::Query q;
    q.where = roles.businessId().equals(businessId) && roles.isActive().equals(true);
    // The id breaks ties between equal names. The order has to be stable because
    // readPermissionMatrix selects the first target by default.
    q.orderBy = {roles.name().asc(), roles.id().asc()};
    std::vector<PermissionTarget> out;
    for (const db::BusinessRole& role : ex.select(roles, q)) {
        const QString description = role.description.value_or(QString());
        // The search sees the stored description, not the fallback subtitle put in below, so
        // typing a word of that fallback does not bring up the roles without a description.
        if (!needle.isEmpty() && !containsFolded(role.name, needle) && !containsFolded(description, needle)) continue;
        out.push_back({role.id, role.name,
                       role.description ? *role.description
                                        : QString::fromLatin1(PermissionMatrixService::kRoleSubtitle)});
    }
    return out;
}

// Only the columns a target shows or is searched by, each row straight into
// its target: the business's users can be many. A user's role shows by its
// name, never by the identifier the row stores.
std::vector<PermissionTarget> userTargets(db::Executor& ex, const QString& businessId, const QString& needle) {
    QHash<QString, QString> roleNames;
    const db::BusinessRolesTable roles;
    // No filter on active roles here, unlike in roleTargets: a user who still holds a deactivated
    // role is shown by that role's name instead of as "Custom role".
    db::Query ofBusiness;
    ofBusiness.where = roles.businessId().equals(businessId);
    for (const db::BusinessRole& role : ex.select(roles, ofBusiness)) roleNames.insert(role.id, role.name);
    // The order of the columns is what the row.at calls below rely on: 0 id, 1 name, 2 email, 3
    // role, 4 department. A column added in the middle shifts them.
    const QString sql = QStringLiteral(
        "SELECT id, name, email, role, department FROM users WHERE business_id = ? AND is_active = 1 "
        "ORDER BY name, id");
    std::vector<PermissionTarget> out;
    ex.forEachRow(sql, {db::toSql(businessId)}, [&](db::ResultRow&& row) {
        const QString name = db::readText(row.at(1));
        // A null department is read as an empty text, which the check on the subtitle then leaves
        // out.
        const QString department = db::isNull(row.at(4)) ? QString() : db::readText(row.at(4));
        // The return leaves the lambda for this one row, as continue would in a loop; the walk
        // goes on with the next row.
        if (!needle.isEmpty() && !containsFolded(name, needle) && !containsFolded(db::readText(row.at(2)), needle) &&
            !containsFolded(department, needle))
            return;
        QString subtitle = userRoleName(db::readText(row.at(3)), roleNames);
        // A manager in the department "Stores" gets "Manager • Stores"; with a null or blank
        // department the subtitle stays "Manager", without a dangling dot.
        if (!department.trimmed().isEmpty()) subtitle += QStringLiteral(" • ") + department;
        out.push_back({db::readText(row.at(0)), name, subtitle});
    });
    return out;
}

std::vector<PermissionTarget> departmentTargets(db::Executor& ex, const QString& businessId, const QString& needle) {
    const db::DepartmentsTable departments;
    db::Query q;
    q.where = departments.businessId().equals(businessId) && departments.isActive().equals(true);
    q.orderBy = {departments.name().asc(), departments.id().asc()};
    std::vector<PermissionTarget> out;
    for (const db::Department& department : ex.select(departments, q)) {
        // The subtitle is the same for every department, so the name is the one text worth
        // searching.
        if (!needle.isEmpty() && !containsFolded(department.name, needle)) continue;
        out.push_back(
            {department.id, department.name, QString::fromLatin1(PermissionMatrixService::kDepartmentSubtitle)});
    }
    return out;
}

// Trims and folds the search once for whichever list is asked for, rather than once per row. A
// search of spaces trims to nothing and therefore narrows nothing.
std::vector<PermissionTarget> targetsOf(db::Executor& ex, const QString& businessId, PermissionTargetType type,
                                        const QString& search) {
    const QString needle = searchFolded(search.trimmed());
    switch (type) {
        case PermissionTargetType::Role: return roleTargets(ex, businessId, needle);
        case PermissionTargetType::User: return userTargets(ex, businessId, needle);
        case PermissionTargetType::Department: return departmentTargets(ex, businessId, needle);
    }
    // Reached for a value outside the three enumerators; readPermissionMatrix treats the empty
    // list as nothing to select.
    return {};
}

// The condition that ties a grant row to its target. The type belongs in it because the target id
// alone does not say which of the three tables it comes from.
db::Expr grantsOfTarget(const db::PermissionGrantsTable& grants, const QString& businessId, PermissionTargetType type,
                        const QString& targetId) {
    return grants.businessId().equals(businessId) && grants.targetType().equals(storedText(type)) &&
           grants.targetId().equals(targetId);
}

// A withdrawn key keeps its row with the flag off, so the filter on isAllowed is what keeps it out
// of the result. The set folds duplicates: two allowed rows for "sales.view" give one key.
QSet<QString> grantedKeysOf(db::Executor& ex, const QString& businessId, PermissionTargetType type,
                            const QString& targetId) {
    const db::PermissionGrantsTable grants;
    db::Query q;
    q.where = grantsOfTarget(grants, businessId, type, targetId) && grants.isAllowed().equals(true);
    QSet<QString> keys;
    for (const db::PermissionGrant& grant : ex.select(grants, q)) keys.insert(grant.actionKey);
    return keys;
}

// Takes the executor so that the grants are checked within the job that writes, not earlier when
// the screen was opened.
void requireMatrixKey(db::Executor& ex, const AppSession& session) {
    kit::requirePermission(ex, session, permission_keys::kAdminPermissions, PermissionMatrixService::permissionMessage());
}

// The target must be an active row of the session's business.
void requireTarget(db::Executor& ex, const QString& businessId, PermissionTargetType type, const QString& id) {
    // Stays 0 for a type that matches no case, so such a request is refused like a missing target.
    qint64 found = 0;
    switch (type) {
        case PermissionTargetType::Role: {
            const db::BusinessRolesTable roles;
            found = ex.count(roles, roles.id().equals(id) && roles.businessId().equals(businessId) &&
                                        roles.isActive().equals(true));
            break;
        }
        case PermissionTargetType::User: {
            const db::UsersTable users;
            found = ex.count(users, users.id().equals(id) && users.businessId().equals(businessId) &&
                                        users.isActive().equals(true));
            break;
        }
        case PermissionTargetType::Department: {
            const db::DepartmentsTable departments;
            found = ex.count(departments, departments.id().equals(id) && departments.businessId().equals(businessId) &&
                                              departments.isActive().equals(true));
            break;
        }
    }
    if (found == 0) throw Exception(PermissionMatrixService::targetNotFound());
}

// Copied by value into the database job, so the job works with the session and changes as they
// were when the save began, whatever the screen does meanwhile.
struct MatrixSave {
    AppSession session;
    PermissionSaveRequest request;
};

// Keeps one row per key: an allowed one when there is one (so that the clean-up
// takes nothing away), else the oldest. The others are deleted and their
// deletions queued.
void removeDuplicateGrants(db::Executor& ex, const MatrixSave& w) {
    const db::PermissionGrantsTable grants;
    db::Query q;
    q.where = grantsOfTarget(grants, w.session.businessId, w.request.type, w.request.targetId);
    // True sorts before false in descending order. Take a key with a withdrawn row from January
    // and allowed rows from March and February: the order becomes February, March, January, so
    // February's row is kept and the other two are deleted.
    q.orderBy = {grants.isAllowed().desc(), grants.createdAt().asc(), grants.id().asc()};
    QSet<QString> seen;
    for (const db::PermissionGrant& grant : ex.select(grants, q)) {
        if (!seen.contains(grant.actionKey)) {
            seen.insert(grant.actionKey);
            continue;
        }
        kit::deleteQueued(ex, w.session, grants, grant.id);
    }
}

// Updates the key's row when there is one and creates it otherwise. The lookup expects at most one
// row, which holds because removeDuplicateGrants has run earlier in the same job.
void writeMatrixChange(db::Executor& ex, const MatrixSave& w, const PermissionChanges::Change& change) {
    const db::PermissionGrantsTable grants;
    const QString type = storedText(w.request.type);
    db::Query byKey;
    byKey.where = grantsOfTarget(grants, w.session.businessId, w.request.type, w.request.targetId) &&
                  grants.actionKey().equals(change.key);
    const std::optional<db::PermissionGrant> existing = ex.getSingleOrNull(grants, byKey);
    // No row already means not granted to grantedKeysOf, so a withdrawal has nothing to record.
    if (!change.allowed && !existing) return;

    // Keeping the found row's id and creation time makes this a change of that row; a fresh id
    // comes with a Create entry instead of an Update one.
    const QString id = existing ? existing->id : kit::newId();
    const QDateTime createdAt = existing ? existing->createdAt : w.request.now;
    db::PermissionGrantsCompanion row =
        db::PermissionGrantsCompanion::insert(id, w.session.businessId, type, w.request.targetId, change.key);
    row.isAllowed = change.allowed;
    // Set for an update as well, so a row that had been marked as synchronised loses that mark
    // once it differs again.
    row.isSynced = false;
    row.createdAt = createdAt;
    row.updatedAt = w.request.now;
    // A withdrawn key's row is written whole too: it keeps its target, key and
    // creation time, and takes the flag and the time of the change.
    kit::saveQueued(ex, w.session, grants, row,
                    {grants.id(), grants.businessId(), grants.targetType(), grants.targetId(), grants.actionKey(),
                     grants.isAllowed(), grants.createdAt(), grants.updatedAt()},
                    id, existing ? SyncAction::Update : SyncAction::Create);
}

// Both checks throw before the first write. The clean-up has to come before the loop, since
// writeMatrixChange looks up a single row per key.
void writeMatrixSave(db::Executor& ex, const MatrixSave& w) {
    requireMatrixKey(ex, w.session);
    requireTarget(ex, w.session.businessId, w.request.type, w.request.targetId);
    removeDuplicateGrants(ex, w);
    // PermissionChanges holds each key once, so no grant row is written twice in one save.
    for (const PermissionChanges::Change& change : w.request.changes.items()) writeMatrixChange(ex, w, change);
}

struct RoleWrite {
    AppSession session;
    // Made before the job starts, so the insert, its queue entry and the read back share one id.
    QString id;
    QString name;
    std::optional<QString> description;
    QDateTime now;
};

// Checks the right, inserts the role active with equal creation and update times, and hands the
// stored row back through the job to createRole.
db::BusinessRole writeNewRole(db::Executor& ex, const RoleWrite& w) {
    requireMatrixKey(ex, w.session);
    const db::BusinessRolesTable roles;
    db::BusinessRolesCompanion row = db::BusinessRolesCompanion::insert(w.id, w.session.businessId, w.name);
    row.description = w.description;
    row.isActive = true;
    row.createdAt = w.now;
    row.updatedAt = w.now;
    kit::insertQueued(ex, w.session, roles, row,
                      {roles.id(), roles.businessId(), roles.name(), roles.description(), roles.isActive(),
                       roles.createdAt(), roles.updatedAt()},
                      w.id);
    // Reads the row back instead of building it from the input, so the caller gets what the table
    // holds, including columns not set here.
    db::Query byId;
    byId.where = roles.id().equals(w.id);
    return ex.getSingle(roles, byId);
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The key strings are matched as text with the action keys of grant rows: changing one here
// detaches the rows stored under the old text.
const std::vector<PermissionArea>& permissionAreas() {
    static const std::vector<PermissionArea> areas = {
        {"Sales",
         "POS, orders, invoices, receipts, and customer balances",
         "till",
         {{"sales.view", "View", "See sales documents"},
          {"sales.create", "Create", "Create sales documents"},
          {"sales.edit", "Edit", "Update sales documents"},
          {"sales.delete", "Delete", "Remove sales documents"},
          {"sales.discount", "Discount", "Apply discounts"},
          {"sales.refund", "Refund", "Create returns or refunds"}}},
        {"Products",
         "Inventory, stock movements, price lists, and tiers",
         "inventory",
         {{"products.view", "View", "See inventory"},
          {"products.create", "Create", "Add products"},
          {"products.edit", "Edit", "Update products"},
          {"products.delete", "Delete", "Remove products"},
          {"products.stock", "Stock", "Adjust stock"},
          {"products.prices", "Prices", "Manage prices"}}},
        {"Finance",
         "Expenses, ledgers, requisitions, payables, and reports",
         "money",
         {{"finance.view", "View", "See finance records"},
          {"finance.create", "Create", "Create finance records"},
          {"finance.edit", "Edit", "Update finance records"},
          {"finance.delete", "Delete", "Remove finance records"},
          {"finance.approve", "Approve", "Approve finance records"},
          {"finance.pay", "Pay", "Record payments"}}},
        {"Reports",
         "Sales reports, expense reports, P&L, and ledgers",
         "bar_chart",
         {{"reports.view", "View", "Open reports"},
          {"reports.export", "Export", "Export report data"},
          {"reports.sales", "Sales", "See sales reports"},
          {"reports.expenses", "Expenses", "See expense reports"},
          {"reports.pnl", "P&L", "See profit and loss"},
          {"reports.ledger", "Ledger", "See ledgers"}}},
        {"Administration",
         "Users, departments, branches, settings, and sync controls",
         "shield_person",
         {{"admin.users", "Users", "Manage users"},
          {"admin.departments", "Depts", "Manage departments"},
          {"admin.branches", "Branches", "Manage branches"},
          {"admin.permissions", "Perms", "Manage permissions"},
          {"admin.settings", "Settings", "Manage settings"},
          {"admin.sync", "Sync", "Run sync controls"}}},
    };
    return areas;
}

// The business's own roles are looked up before the built-in names. The comparison is exact, so
// with no matching id "manager" gives "Manager", while "MANAGER" falls through to "Custom role".
QString userRoleName(const QString& role, const QHash<QString, QString>& businessRoleNames) {
    const auto named = businessRoleNames.constFind(role);
    if (named != businessRoleNames.constEnd()) return *named;
    if (role == QLatin1String("admin")) return MatrixText::tr("Admin");
    if (role == QLatin1String("manager")) return MatrixText::tr("Manager");
    if (role == QLatin1String("employee")) return MatrixText::tr("Employee");
    return MatrixText::tr("Custom role");
}

// Flattens the areas in their order: five areas of six actions give 30. The copies hold pointers
// to string literals, which outlive them.
std::vector<PermissionAction> allPermissionActions() {
    std::vector<PermissionAction> all;
    for (const PermissionArea& area : permissionAreas())
        all.insert(all.end(), area.actions.begin(), area.actions.end());
    return all;
}

// Part of the stored data and of every lookup through grantsOfTarget, so these words are not
// translated, and changing one would hide the existing rows.
QString storedText(PermissionTargetType type) {
    switch (type) {
        case PermissionTargetType::Role: return QStringLiteral("role");
        case PermissionTargetType::User: return QStringLiteral("user");
        case PermissionTargetType::Department: return QStringLiteral("department");
    }
    return {};
}

// Setting "sales.view" on, "sales.edit" on and then "sales.view" off leaves two items,
// "sales.view" off being the first. A key put back to its starting value stays listed and still
// counts in size().
void PermissionChanges::set(const QString& key, bool allowed) {
    for (Change& change : items_) {
        if (change.key == key) {
            change.allowed = allowed;
            return;
        }
    }
    items_.push_back({key, allowed});
}

// Works on its own copy of the set. With "sales.view" and "sales.edit" granted, turning
// "sales.view" off and "sales.pay" on gives "sales.edit" and "sales.pay"; removing a key that is
// not there changes nothing.
QSet<QString> PermissionChanges::appliedTo(QSet<QString> granted) const {
    for (const Change& change : items_) {
        if (change.allowed)
            granted.insert(change.key);
        else
            granted.remove(change.key);
    }
    return granted;
}

PermissionMatrixView readPermissionMatrix(db::Executor& ex, const QString& businessId, PermissionTargetType type,
                                          const QString& search, const std::optional<QString>& wished) {
    PermissionMatrixView view;
    view.targets = targetsOf(ex, businessId, type, search);
    // Calling front() on an empty list would be undefined, so an empty list leaves here with no
    // selection and no keys.
    if (view.targets.empty()) return view;
    // The first target is the default, and the wished one replaces it when listed. With A, B and C
    // listed, wishing B selects B; wishing D, or a target the search has hidden, selects A.
    view.selectedId = view.targets.front().id;
    if (wished) {
        for (const PermissionTarget& target : view.targets)
            if (target.id == *wished) view.selectedId = *wished;
    }
    view.granted = grantedKeysOf(ex, businessId, type, *view.selectedId);
    return view;
}

QString PermissionMatrixService::permissionMessage() {
    return MatrixText::tr("You do not have permission to manage permissions.");
}

QString PermissionMatrixService::targetNotFound() {
    return MatrixText::tr("The selected user, role or department no longer exists.");
}

db::QueryWatch PermissionMatrixService::watch(db::AppDatabase& database, const std::optional<AppSession>& session,
                                              PermissionTargetType type, QString search, std::optional<QString> wished,
                                              std::function<void(PermissionMatrixView)> onData,
                                              std::function<void(std::exception_ptr)> onError) {
    if (!session) {
        // Runs before watch returns, so the receiver must be ready before it holds the handle.
        onData(PermissionMatrixView());
        return {};
    }
    const QString businessId = session->businessId;
    // The query owns its copies because it runs after this call has returned, when the parameters
    // are gone.
    auto query = [businessId, type, search = std::move(search), wished = std::move(wished)](db::Executor& ex) {
        return readPermissionMatrix(ex, businessId, type, search, wished);
    };
    return database.watch<PermissionMatrixView>(std::move(query), std::move(onData), std::move(onError));
}

QCoro::Task<int> PermissionMatrixService::save(PermissionSaveRequest request) {
    ProviderContainer& container = container_;
    // Taken now because the request is moved from below. It counts the changes asked for,
    // including a withdrawal that finds no row and writes nothing.
    const int count = request.changes.size();
    // Leaves before a session is required and before any job, so an empty save neither checks the
    // right nor cleans up duplicates.
    if (count == 0) co_return 0;
    MatrixSave write{.session = kit::requireSession(container), .request = std::move(request)};
    auto job = [write](db::Executor& ex) { writeMatrixSave(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(container, std::move(job), kit::Announcement::pendingCount());
    co_await std::move(writing);
    co_return count;
}

// A failed run is read from the notifier's state, so the state is looked at after the wait. An
// error status without a text gets the general message; any other status gives none.
QCoro::Task<std::optional<QString>> PermissionMatrixService::synchronise() {
    SyncNotifier& sync = container_.read(syncProvider);
    co_await sync.sync();
    std::optional<QString> error;
    if (sync.state().status == SyncStatus::error)
        error = sync.state().error.value_or(MatrixText::tr("The synchronisation failed."));
    co_return error;
}

QCoro::Task<std::optional<db::BusinessRole>> PermissionMatrixService::createRole(RoleInput input, QDateTime now) {
    ProviderContainer& container = container_;
    const QString name = input.name.trimmed();
    // Comes before the session is required, so a blank name gives none even when nobody is signed
    // in.
    if (name.isEmpty()) co_return std::optional<db::BusinessRole>();
    RoleWrite write{.session = kit::requireSession(container),
                    .id = kit::newId(),
                    .name = name,
                    .description = kit::trimmedOrNone(input.description),
                    .now = std::move(now)};
    auto job = [write](db::Executor& ex) { return writeNewRole(ex, write); };
    QCoro::Task<db::BusinessRole> writing =
        kit::writeAndAnnounce(container, std::move(job), kit::Announcement::pendingCount());
    std::optional<db::BusinessRole> created = co_await std::move(writing);
    co_return created;
}

}  // namespace vx::admin
