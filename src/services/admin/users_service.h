#pragma once

// The business's users: the list with branch and role names, the creation of
// a user, the profile with its direct grants, and the role, branch and
// department assignments. Every write and its queue rows commit in one
// transaction; only an administrator (role "admin") may write.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/business_roles_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/users_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace vx::admin {

// One row of the users list.
struct UserListEntry {
    db::User user;
    // The name of the user's branch; empty for no branch or one not listed
    // (a deactivated branch).
    QString branchName;
    // The role badge's text: the business role's name, "Administrator" for
    // "admin", otherwise the stored role with a capital first letter.
    QString roleText;
};

// The lists the forms choose from, of the session's business, active only.
struct UserChoices {
    std::vector<db::Branche> branches;        // the main branch first
    std::vector<db::Department> departments;  // by name
    std::vector<db::BusinessRole> roles;      // by name

    // The name of the role with that id; none when it is not listed.
    std::optional<QString> roleName(const QString& roleId) const;
};

// What the users screen shows: the list and what its forms offer.
struct UsersOverview {
    std::vector<UserListEntry> users;
    UserChoices choices;
};

// What the add-user form holds when "Create User" is pressed, as typed.
struct NewUserInput {
    QString name;
    QString email;
    QString password;
    QString role;                           // "admin" or a business role id
    std::optional<QString> branchId;        // none until a branch is chosen
    std::optional<QString> department;      // a department's name
    QString departmentRole;
    QDateTime now;
};

// A refusal of a form's input, shown as a warning (orange) or an error (red).
struct UserInputProblem {
    QString message;
    bool warning = false;
};

// What the profile sheet holds when it is saved.
struct ProfileInput {
    QString userId;
    QString name;
    QString email;
    QString phone;
    QString role;
    QSet<QString> allowedKeys;  // the direct permissions switched on
    QDateTime now;
};

// The direct grants of a user, per key, as the profile sheet shows them.
struct DirectGrants {
    std::vector<db::PermissionGrant> grants;
    // A key is on when any grant of it allows it.
    QSet<QString> allowedKeys() const;
};

class UsersService {
public:
    explicit UsersService(ProviderContainer& container) : container_(container) {}

    static QString adminOnly();
    static QString userNotFound();
    static QString newUserRequired();    // "Name, email and password (min 6 chars) are required"
    static QString branchRequired();     // "Please assign the user to a branch"
    static QString emailTaken();
    static QString invalidProfile();     // "Enter a valid name and email address"

    // The thirty permission keys a user may be granted directly, in the
    // order the profile lists them.
    static const std::vector<QString>& directPermissionKeys();
    // "sales.view" reads "Sales · View"; "manager" reads "Manager".
    static QString permissionLabel(const QString& key);
    // The badge text of a stored role.
    static QString roleText(const QString& role, const UserChoices& choices);

    // The active users of the session's business by name, each with its
    // branch's name and role text, and the branches, departments and business
    // roles to choose from, in one read; empty without a session.
    QCoro::Task<UsersOverview> overview();

    // Why the add-user form cannot be saved; none when it can.
    static std::optional<UserInputProblem> newUserProblem(const NewUserInput& input);
    // Stores the new user (the password hashed, the e-mail trimmed and in
    // lower case) and queues it with the password kept out of the database
    // file; then starts a synchronisation.
    QCoro::Task<db::User> addUser(NewUserInput input);

    // The user's direct grants, allowed or not.
    QCoro::Task<DirectGrants> directGrants(QString userId);
    // Why the profile cannot be saved; none when it can.
    static std::optional<UserInputProblem> profileProblem(const ProfileInput& input);
    // Writes the users row and every grant whose key changed, with their
    // queue rows, in one transaction. Starts no synchronisation: see
    // syncAfterProfile().
    QCoro::Task<void> saveProfile(ProfileInput input);
    // Runs a synchronisation and waits for its end; gives its error, none
    // when it succeeded.
    QCoro::Task<std::optional<QString>> syncAfterProfile();

    // The three assignments, each queued and followed by a synchronisation
    // that is not waited for.
    QCoro::Task<void> assignRole(QString userId, QString roleId, QDateTime now);
    // Gives the green message of the change.
    QCoro::Task<QString> assignBranch(QString userId, std::optional<QString> branchId, QDateTime now);
    QCoro::Task<void> assignDepartment(QString userId, std::optional<QString> department, QString departmentRole,
                                       QDateTime now);

private:
    AppSession requireAdmin() const;

    ProviderContainer& container_;
};

}  // namespace vx::admin
