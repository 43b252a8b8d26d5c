/*
 * Groups a business's users by the department text in their own rows, and writes new departments
 * and placements. Data for the screen goes from watchLists through departmentGroups to
 * shownDepartmentGroups, the last two working on their arguments alone. Users and department rows
 * are tied by name only, so groups are built from both lists and either may supply a name the
 * other lacks. Both writes check the permission first in their job, but then differ: a creation is
 * a plain local transaction, a placement goes through the queue and is announced.
 */
#include "services/admin/departments.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/search_folding.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <utility>

namespace vx::admin {

namespace {

// Binds the texts here to the translation context DepartmentService, used by the free function
// unassignedGroupName as well as by the class.
struct DepartmentText {
    Q_DECLARE_TR_FUNCTIONS(DepartmentService)
};

void requireDepartmentsKey(db::Executor& ex, const AppSession& session) {
    kit::requirePermission(ex, session, permission_keys::kAdminDepartments, DepartmentService::permissionMessage());
}

// A self-contained copy of what the job needs; the department's id is not in it because the job
// makes one only once the name has proved free.
struct DepartmentCreation {
    AppSession session;
    QString name;
    QDateTime now;
};

// The count and the insert run in one transaction, so no other write can take the name between
// them. With an active "Sales" stored, a second "Sales" gives false while "sales" is stored; an
// inactive "Sales" does not block the name.
bool writeNewDepartment(db::Executor& ex, const DepartmentCreation& w) {
    requireDepartmentsKey(ex, w.session);
    const db::DepartmentsTable departments;
    const db::Expr sameName = departments.businessId().equals(w.session.businessId) &&
                              departments.name().equals(w.name) && departments.isActive().equals(true);
    if (ex.count(departments, sameName) > 0) return false;
    db::DepartmentsCompanion row = db::DepartmentsCompanion::insert(kit::newId(), w.session.businessId, w.name);
    row.createdAt = w.now;
    row.updatedAt = w.now;
    // A plain insert rather than one of the kit's queueing helpers: this is what keeps the
    // department on the device.
    ex.insert(departments, row);
    return true;
}

// An empty department or role is an instruction to clear the stored one, not a sign that it was
// left out.
struct PlacementWrite {
    AppSession session;
    QString userId;
    std::optional<QString> department;
    std::optional<QString> role;
    QDateTime now;
};

void writePlacement(db::Executor& ex, const PlacementWrite& w) {
    requireDepartmentsKey(ex, w.session);
    const db::UsersTable users;
    // The update below is given the user's id alone, so this count is what confines it to the
    // session's business. Without it, the id of another business's user would be accepted.
    const db::Expr ofUser = users.id().equals(w.userId) && users.businessId().equals(w.session.businessId);
    if (ex.count(users, ofUser) == 0) throw Exception(DepartmentService::userNotFound());
    db::UsersCompanion changed;
    // The name is not compared with the department rows: one that no row carries is stored as it
    // is, and departmentGroups then makes a group for it from the user alone.
    changed.department = w.department;
    changed.departmentRole = w.role;
    kit::updateQueued(ex, w.session, users, w.userId, changed, w.now);
}

}  // namespace

QString unassignedGroupName() { return DepartmentText::tr("Unassigned"); }

// Example: users with " Sales " and with no department, and rows "HR" and "Sales", give HR with no
// members, Sales with one and "Unassigned" with one. Members keep the order of lists.users, so
// their sorting is the query's work.
std::vector<DepartmentGroup> departmentGroups(const DepartmentLists& lists) {
    const QString unassigned = unassignedGroupName();
    // Keyed by name: QString's order is the character-code order.
    std::map<QString, DepartmentGroup> byName;
    for (const db::User& user : lists.users) {
        // A missing department and one of only spaces both become the empty string, so the next
        // line treats them alike. Trimming also brings " Sales " and "Sales" under one key.
        QString name = user.department.value_or(QString()).trimmed();
        if (name.isEmpty()) name = unassigned;
        DepartmentGroup& group = byName[name];
        group.name = name;
        group.members.push_back(user);
    }
    for (const db::Department& department : lists.departments) {
        // operator[] finds the group the users already made or adds an empty one, so members
        // gathered above are kept and two rows of the same name share a group.
        DepartmentGroup& group = byName[department.name];
        group.name = department.name;
    }
    std::vector<DepartmentGroup> groups;
    // Held back during the walk because the map would place it by its letters, among the others;
    // it stays empty when no group has that name, and then none is appended.
    std::optional<DepartmentGroup> last;
    for (auto& [name, group] : byName) {
        if (name == unassigned) {
            group.unassigned = true;
            last = std::move(group);
        } else {
            groups.push_back(std::move(group));
        }
    }
    if (last) groups.push_back(std::move(*last));
    return groups;
}

// Searching "sal" keeps all members of Sales, since the group's name matches, but in HR only users
// whose own name contains it. Works on copies, so the full groups can be filtered again for the
// next search.
std::vector<DepartmentGroup> shownDepartmentGroups(const std::vector<DepartmentGroup>& groups, const QString& search) {
    const QString needle = searchFolded(search);
    std::vector<DepartmentGroup> shown;
    for (const DepartmentGroup& group : groups) {
        const bool groupFound = searchFoldedContains(group.name, needle);
        DepartmentGroup kept{.name = group.name, .members = {}, .unassigned = group.unassigned};
        for (const db::User& user : group.members)
            if (needle.isEmpty() || groupFound || searchFoldedContains(user.name, needle)) kept.members.push_back(user);
        // Applies to a group whose name matches too: an empty Sales disappears under "sal". With
        // an empty search, groups without members stay, so new departments are visible.
        if (kept.members.empty() && !needle.isEmpty()) continue;
        shown.push_back(std::move(kept));
    }
    return shown;
}

// Counts the list it is given: the full groups give every department, groups already filtered by a
// search only those still shown. It relies on the flag set by departmentGroups, not on the name.
int departmentCount(const std::vector<DepartmentGroup>& groups) {
    return int(std::count_if(groups.begin(), groups.end(), [](const DepartmentGroup& g) { return !g.unassigned; }));
}

QString DepartmentService::userNotFound() { return DepartmentText::tr("User not found"); }

QString DepartmentService::permissionMessage() {
    return DepartmentText::tr("You do not have permission to manage departments.");
}

db::QueryWatch DepartmentService::watchLists(db::AppDatabase& database, const AppSession& session,
                                             std::function<void(DepartmentLists)> onData,
                                             std::function<void(std::exception_ptr)> onError) {
    const db::UsersTable users;
    const db::DepartmentsTable departments;
    db::Query userQuery;
    userQuery.where = users.businessId().equals(session.businessId) && users.isActive().equals(true);
    userQuery.orderBy = {users.name().asc(), users.id().asc()};
    db::Query departmentQuery;
    departmentQuery.where = departments.businessId().equals(session.businessId) && departments.isActive().equals(true);
    departmentQuery.orderBy = {departments.name().asc(), departments.id().asc()};
    // Both selects run in one callback on the same executor, so each delivery pairs users and
    // departments from one read. The tables and queries are captured by value because the callback
    // runs again after this function has returned.
    return database.watch<DepartmentLists>(
        [users, departments, userQuery, departmentQuery](db::Executor& ex) {
            DepartmentLists lists;
            lists.users = ex.select(users, userQuery);
            lists.departments = ex.select(departments, departmentQuery);
            return lists;
        },
        std::move(onData), std::move(onError));
}

QCoro::Task<bool> DepartmentService::createDepartment(QString name, QDateTime now) {
    ProviderContainer& container = container_;
    const QString trimmed = name.trimmed();
    // Comes before requireSession, so a blank name gives false even without a session.
    if (trimmed.isEmpty()) co_return false;
    DepartmentCreation write{.session = kit::requireSession(container), .name = trimmed, .now = std::move(now)};
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [write](db::Executor& ex) { return writeNewDepartment(ex, write); };
    // Goes straight to the database's transaction instead of writeAndAnnounce, as there is no
    // queued change to synchronise. False here means the name was taken; a missing permission
    // throws.
    const bool created = co_await database.transaction(std::move(job));
    co_return created;
}

QCoro::Task<void> DepartmentService::place(QString userId, DepartmentPlacement placement, QDateTime now) {
    ProviderContainer& container = container_;
    // trimmedOrNone turns each blank text into none, separately: a placement with a department and
    // a blank role stores the department and clears the role.
    PlacementWrite write{.session = kit::requireSession(container),
                         .userId = std::move(userId),
                         .department = kit::trimmedOrNone(placement.department),
                         .role = kit::trimmedOrNone(placement.role),
                         .now = std::move(now)};
    auto job = [write](db::Executor& ex) { writePlacement(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a department change")));
    co_await std::move(writing);
}

// A default placement holds two empty strings, which place() turns into none. The removal thereby
// has the same permission check, user lookup and queued update as any placement, and a change to
// place() affects it too.
QCoro::Task<void> DepartmentService::removeFromDepartment(QString userId, QDateTime now) {
    DepartmentPlacement none;
    co_await place(std::move(userId), std::move(none), std::move(now));
}

}  // namespace vx::admin
