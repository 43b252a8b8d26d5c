#pragma once

// The business's departments: the users grouped by the department named in
// their row, the creation of a department (kept on this device: departments
// are neither uploaded nor downloaded) and the placement of a user in a
// department with a role inside it, queued as an update of the user.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/users_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx::admin {

// What the departments screen reads: the business's active users and active
// department rows, each by name.
struct DepartmentLists {
    std::vector<db::User> users;
    std::vector<db::Department> departments;
};

// One card of the departments screen: a department's name and its users.
struct DepartmentGroup {
    QString name;
    std::vector<db::User> members;
    bool unassigned = false;  // the users of no department
};

// "Unassigned"
QString unassignedGroupName();

// The groups: each user under its department's name trimmed ("Unassigned"
// when it has none), then an empty group for every department row that no
// user names. Sorted by name in character-code order, "Unassigned" last.
std::vector<DepartmentGroup> departmentGroups(const DepartmentLists& lists);

// The groups as a search shows them: a user stays when the search is empty or
// is found, without case, in the user's name or in the group's name. With a
// search, a group left without users is left out.
std::vector<DepartmentGroup> shownDepartmentGroups(const std::vector<DepartmentGroup>& groups, const QString& search);

// The number of groups other than "Unassigned".
int departmentCount(const std::vector<DepartmentGroup>& groups);

// A user's department and role as typed; blanks store none.
struct DepartmentPlacement {
    QString department;
    QString role;
};

class DepartmentService {
public:
    explicit DepartmentService(ProviderContainer& container) : container_(container) {}

    static QString userNotFound();
    static QString permissionMessage();

    // The session's lists, delivered at once and again after every committed
    // write to the users or the departments.
    static db::QueryWatch watchLists(db::AppDatabase& database, const AppSession& session,
                                     std::function<void(DepartmentLists)> onData,
                                     std::function<void(std::exception_ptr)> onError);

    // Stores a department of the session's business behind
    // "admin.departments", on this device only: no queue row. A name blank
    // once trimmed, or one an active department already carries (with the
    // same case), stores nothing and gives false.
    QCoro::Task<bool> createDepartment(QString name, QDateTime now);
    // Writes the user's department and role (trimmed; none when blank) behind
    // "admin.departments", with the user's queued update, in one transaction.
    QCoro::Task<void> place(QString userId, DepartmentPlacement placement, QDateTime now);
    // The placement without department or role.
    QCoro::Task<void> removeFromDepartment(QString userId, QDateTime now);

private:
    ProviderContainer& container_;
};

}  // namespace vx::admin
