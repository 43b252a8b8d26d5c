/*
 * Adds users to the signed-in business and changes their profile, role, branch, department and
 * direct permissions. A change first takes a copy of the session through requireAdmin(), then runs
 * as a job on the database with values captured by copy, where each changed row is written
 * together with its queue row. Once the job is done, an announcement starts a synchronisation or,
 * after a profile save, refreshes the pending count. Reads need no administrator and give an empty
 * result without a session. The helpers at the top run inside those jobs and throw to refuse a
 * write.
 */
#include "services/admin/users_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/app_database.h"
#include "services/auth/auth_service.h"
#include "services/kit/service_kit.h"
#include "services/sync/outbox_passwords.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QHash>

#include <array>
#include <utility>

namespace vx::admin {

namespace {

// The translation context is the string "UsersService", not the name of this struct. Translations
// are looked up under that string, so changing it would lose the existing ones.
struct UsersText {
    Q_DECLARE_TR_FUNCTIONS(UsersService)
};

const QString kAdminRole = QStringLiteral("admin");
// Grants are written and looked up with this same target type. If the two differed, a saved grant
// would not be found again.
const QString kUserTarget = QStringLiteral("user");

// Only the first character changes and the rest is kept as it stands, so "stockKeeper" becomes
// "StockKeeper" and not "Stockkeeper".
QString firstUpper(const QString& text) {
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}

// Gives active rows only, the main branch first, departments and roles by name. Names are later
// resolved from these lists, so an inactive branch or role has no name there.
UserChoices userChoicesOf(db::Executor& ex, const QString& businessId) {
    UserChoices choices;
    const db::BranchesTable branches;
    db::Query b;
    b.where = branches.businessId().equals(businessId) && branches.isActive().equals(true);
    b.orderBy = {branches.isMain().desc()};
    choices.branches = ex.select(branches, b);
    const db::DepartmentsTable departments;
    db::Query d;
    d.where = departments.businessId().equals(businessId) && departments.isActive().equals(true);
    d.orderBy = {departments.name().asc()};
    choices.departments = ex.select(departments, d);
    const db::BusinessRolesTable roles;
    db::Query r;
    r.where = roles.businessId().equals(businessId) && roles.isActive().equals(true);
    r.orderBy = {roles.name().asc()};
    choices.roles = ex.select(roles, r);
    return choices;
}

// The business is part of the condition, so the id of a user of another business stored on the
// device ends in userNotFound(), just like an unknown id. Callers run this before they write.
db::User userOfBusiness(db::Executor& ex, const QString& businessId, const QString& userId) {
    const db::UsersTable users;
    db::Query q;
    q.where = users.id().equals(userId) && users.businessId().equals(businessId);
    std::optional<db::User> user = ex.getSingleOrNull(users, q);
    if (!user) throw Exception(UsersService::userNotFound());
    return *user;
}

// Refuses an e-mail address that another user of the device holds already:
// the column is unique over every business stored here.
void refuseTakenEmail(db::Executor& ex, const QString& email, const QString& exceptUserId) {
    const db::UsersTable users;
    db::Query q;
    // The comparison is exact, which works because addUser() and saveProfile() both lower-case the
    // address first. The excepted id lets a user keep their own address in a profile save; for a
    // new user it is a fresh id that excludes no stored row.
    q.where = users.email().equals(email) && !users.id().equals(exceptUserId);
    if (!ex.select(users, q).empty()) throw Exception(UsersService::emailTaken());
}

// Everything the insert needs, held by value because the job runs on the database worker while the
// coroutine waits. The texts are already checked and trimmed when this is filled.
struct NewUserWrite {
    AppSession session;
    QString id;
    QString name;
    QString email;
    QString password;
    QString role;
    QString branchId;
    std::optional<QString> department;
    std::optional<QString> departmentRole;
    QDateTime now;
};

// The address is checked before the password is hashed, so a refused user costs no hashing. The
// users row gets the hash only, while `held` stands for the password that goes with the queue row.
void writeNewUser(db::Executor& ex, const NewUserWrite& w, const OutboxPasswords::Held& held) {
    refuseTakenEmail(ex, w.email, w.id);
    const db::UsersTable users;
    // Hashed here, on the worker: Argon2id takes a noticeable moment.
    db::UsersCompanion row = db::UsersCompanion::insert(w.id, w.session.businessId, w.name, w.email,
                                                        hashPassword(w.password));
    row.branchId = std::optional<QString>(w.branchId);
    row.role = w.role;
    row.department = w.department;
    row.departmentRole = w.departmentRole;
    row.createdAt = w.now;
    row.updatedAt = w.now;
    // The password follows the listed keys; it stays in the keychain, not in the file.
    kit::insertQueued(ex, w.session, users, row,
                      {users.id(), users.businessId(), users.branchId(), users.name(), users.email(), users.role(),
                       users.department(), users.departmentRole()},
                      w.id, held);
}

// The values of one profile save, held by value for the worker. `allowedKeys` is the full set the
// user shall have, not a difference: a direct key missing from it is withdrawn.
struct ProfileWrite {
    AppSession session;
    QString userId;
    QString name;
    QString email;
    std::optional<QString> phone;
    QString role;
    QSet<QString> allowedKeys;
    QDateTime now;
};

// Writes one grant row and its queue row. With an existing row the id and the creation time are
// kept, so the row is updated in place and keeps its position in lists ordered by creation time.
// Without one, a new id is made and the change is queued as a creation.
void writeGrantChange(db::Executor& ex, const ProfileWrite& w, const QString& key, bool allowed,
                      const std::optional<db::PermissionGrant>& existing) {
    const db::PermissionGrantsTable grants;
    const QString id = existing ? existing->id : kit::newId();
    db::PermissionGrantsCompanion row = db::PermissionGrantsCompanion::insert(id, w.session.businessId, kUserTarget,
                                                                              w.userId, key);
    row.isAllowed = allowed;
    // Set on the local row only; this column is not among those listed for the queue below.
    row.isSynced = false;
    row.createdAt = existing ? existing->createdAt : w.now;
    row.updatedAt = w.now;
    kit::saveQueued(ex, w.session, grants, row,
                    {grants.id(), grants.businessId(), grants.targetType(), grants.targetId(), grants.actionKey(),
                     grants.isAllowed(), grants.createdAt(), grants.updatedAt()},
                    id, existing ? SyncAction::Update : SyncAction::Create);
}

// Both checks come before the first write: the user must belong to the business, and the address
// must not be held by someone else. The users row is changed first, then the grants are brought in
// line with the wanted keys.
void writeProfile(db::Executor& ex, const ProfileWrite& w) {
    const db::UsersTable users;
    const db::User stored = userOfBusiness(ex, w.session.businessId, w.userId);
    refuseTakenEmail(ex, w.email, stored.id);
    // Only these four columns are set. Branch, department and department role have their own
    // methods and are not part of a profile save.
    db::UsersCompanion change;
    change.name = w.name;
    change.email = w.email;
    change.phone = w.phone;
    change.role = w.role;
    kit::updateQueued(ex, w.session, users, stored.id, change, w.now,
                      {users.id(), users.businessId(), users.name(), users.email(), users.phone(), users.role()});

    // Every grant row of a key counts: a withdrawn key must not survive
    // through a second row of the same key.
    const db::PermissionGrantsTable grants;
    db::Query q;
    q.where = grants.businessId().equals(w.session.businessId) && grants.targetType().equals(kUserTarget) &&
              grants.targetId().equals(stored.id);
    q.orderBy = {grants.createdAt().asc(), grants.id().asc()};
    QHash<QString, std::vector<db::PermissionGrant>> byKey;
    for (db::PermissionGrant& grant : ex.select(grants, q)) byKey[grant.actionKey].push_back(std::move(grant));

    // Walks the known direct keys, not the stored rows. A stored grant with a key outside this
    // list is left untouched, and an unknown key in `allowedKeys` is ignored.
    for (const QString& key : UsersService::directPermissionKeys()) {
        const bool wanted = w.allowedKeys.contains(key);
        const std::vector<db::PermissionGrant> rows = byKey.value(key);
        // A key without rows counts as not given, so an unwanted one needs no row that denies it.
        if (rows.empty()) {
            if (wanted) writeGrantChange(ex, w, key, true, std::nullopt);
            continue;
        }
        // Suppose a key has two rows, one denied and one allowed. If it is wanted, nothing is
        // written, since the allowed row is enough. If it is unwanted, only the allowed row is
        // turned to denied. With two denied rows and the key wanted, both become allowed.
        bool anyAllowed = false;
        for (const db::PermissionGrant& grant : rows) anyAllowed = anyAllowed || grant.isAllowed;
        // One allowed row gives the key already.
        if (wanted && anyAllowed) continue;
        for (const db::PermissionGrant& grant : rows) {
            if (grant.isAllowed != wanted) writeGrantChange(ex, w, key, wanted, grant);
        }
    }
}

// One change of a users row's columns, with its queue row.
void writeUserChange(db::Executor& ex, const AppSession& session, const QString& userId,
                     const db::UsersCompanion& change, const QDateTime& now) {
    // Reading the user first makes an id from outside the business throw before anything is
    // changed or queued.
    const db::UsersTable users;
    const db::User stored = userOfBusiness(ex, session.businessId, userId);
    kit::updateQueued(ex, session, users, stored.id, change, now);
}

}  // namespace

// Matches by id and gives none when no listed role has it. roleText() relies on that to fall back
// to other wordings.
std::optional<QString> UserChoices::roleName(const QString& roleId) const {
    for (const db::BusinessRole& role : roles)
        if (role.id == roleId) return role.name;
    return std::nullopt;
}

// A key counts as allowed as soon as one of its rows allows it, even if another row of the same
// key denies it. writeProfile() follows the same rule when it decides whether a key is already
// given.
QSet<QString> DirectGrants::allowedKeys() const {
    QSet<QString> keys;
    for (const db::PermissionGrant& grant : grants)
        if (grant.isAllowed) keys.insert(grant.actionKey);
    return keys;
}

QString UsersService::adminOnly() { return UsersText::tr("Only an administrator can change users."); }
QString UsersService::userNotFound() { return UsersText::tr("User not found"); }
QString UsersService::newUserRequired() { return UsersText::tr("Name, email and password (min 6 chars) are required"); }
QString UsersService::branchRequired() { return UsersText::tr("Please assign the user to a branch"); }
QString UsersService::emailTaken() {
    return UsersText::tr("Another user on this device already has this email address");
}
QString UsersService::invalidProfile() { return UsersText::tr("Enter a valid name and email address"); }

// Built on the first call and kept for the life of the program, so the reference stays valid.
// Initialisation of a local static is thread-safe, which matters because writeProfile() also calls
// this from a database job.
const std::vector<QString>& UsersService::directPermissionKeys() {
    static const std::vector<QString> keys = [] {
        struct Area {
            const char* name;
            // The size must match the number of actions in every area. With fewer than six, the
            // rest would be null pointers and yield keys that end in the dot, such as "sales.";
            // more than six do not compile.
            std::array<const char*, 6> actions;
        };
        static constexpr std::array<Area, 5> areas{{
            {"sales", {"view", "create", "edit", "delete", "discount", "refund"}},
            {"products", {"view", "create", "edit", "delete", "stock", "prices"}},
            {"finance", {"view", "create", "edit", "delete", "approve", "pay"}},
            {"reports", {"view", "export", "sales", "expenses", "pnl", "ledger"}},
            {"admin", {"users", "departments", "branches", "permissions", "settings", "sync"}},
        }};
        // Five areas of six actions give 30 keys in the order of the table, from "sales.view" to
        // "admin.sync".
        std::vector<QString> all;
        for (const Area& area : areas)
            for (const char* action : area.actions)
                all.push_back(QString::fromLatin1(area.name) + u'.' + QString::fromLatin1(action));
        return all;
    }();
    return keys;
}

// Splits at the dots and capitalises each part, so "sales.view" reads "Sales · View". Empty parts
// are skipped, and an empty key gives an empty label.
QString UsersService::permissionLabel(const QString& key) {
    QStringList parts;
    for (const QString& part : key.split(u'.'))
        if (!part.isEmpty()) parts << firstUpper(part);
    return parts.join(QStringLiteral(" · "));
}

// The order matters: a role defined by the business is looked up by id first, then the built-in
// administrator, and what remains is shown capitalised, "cashier" as "Cashier". A role id missing
// from `choices` is therefore shown as the id itself.
QString UsersService::roleText(const QString& role, const UserChoices& choices) {
    if (const std::optional<QString> name = choices.roleName(role)) return *name;
    if (role == kAdminRole) return UsersText::tr("Administrator");
    return firstUpper(role);
}

// Returns the session by value. The jobs capture that copy, so they write for the business the
// check was made for, even if the session changes while they wait.
AppSession UsersService::requireAdmin() const {
    const AppSession session = kit::requireSession(container_);
    kit::requireAdmin(session, adminOnly());
    return session;
}

QCoro::Task<UsersOverview> UsersService::overview() {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) co_return UsersOverview();
    const QString businessId = session->businessId;
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [businessId](db::Executor& ex) {
        return ex.reading([&] {
            UsersOverview overview{.choices = userChoicesOf(ex, businessId)};
            const UserChoices& choices = overview.choices;
            // Saves a search through the branches for each user. It holds active branches only, so
            // a user of an inactive branch is listed with an empty branch name.
            QHash<QString, QString> branchNames;
            for (const db::Branche& branch : choices.branches) branchNames.insert(branch.id, branch.name);
            // Each row goes straight into its entry: the list is read once and
            // held once, in one allocation of its final size.
            const db::UsersTable users;
            const db::Expr listed = users.businessId().equals(businessId) && users.isActive().equals(true);
            std::vector<UserListEntry>& entries = overview.users;
            entries.reserve(std::size_t(ex.count(users, listed)));
            // The conditions must stay the same as in `listed`, whose count sized the list;
            // otherwise the reserved size no longer fits. The id as second sort key gives users of
            // the same name a fixed order.
            const QString sql = QStringLiteral(
                "SELECT * FROM users WHERE business_id = ? AND is_active = 1 ORDER BY name, id");
            ex.forEachRow(sql, {db::toSql(businessId)}, [&](db::ResultRow&& row) {
                UserListEntry& entry = entries.emplace_back();
                entry.user = users.map(row);
                entry.branchName = entry.user.branchId ? branchNames.value(*entry.user.branchId) : QString();
                entry.roleText = roleText(entry.user.role, choices);
            });
            return overview;
        });
    };
    UsersOverview overview = co_await database.run(std::move(job));
    co_return overview;
}

// Reports the first problem only: missing details come before a missing branch, and just the
// former is marked as a warning. Name and address are judged trimmed, so blanks alone count as
// missing.
std::optional<UserInputProblem> UsersService::newUserProblem(const NewUserInput& input) {
    // The password counts as typed: blanks are characters too.
    if (input.name.trimmed().isEmpty() || input.email.trimmed().isEmpty() || input.password.size() < 6) {
        return UserInputProblem{.message = newUserRequired(), .warning = true};
    }
    if (!input.branchId || input.branchId->isEmpty()) return UserInputProblem{.message = branchRequired()};
    return std::nullopt;
}

// The input is checked first, then the administrator, and only then is anything written. The new
// row is read back afterwards, so the caller gets the user as stored.
QCoro::Task<db::User> UsersService::addUser(NewUserInput input) {
    // A local reference keeps the container reachable after each co_await without going through
    // this object. The container itself must outlive the coroutine.
    ProviderContainer& container = container_;
    if (const std::optional<UserInputProblem> problem = newUserProblem(input)) throw Exception(problem->message);
    // A department role has a meaning only within a department. With an empty department and the
    // role "Head", both are stored as none.
    const bool inDepartment = input.department && !input.department->isEmpty();
    NewUserWrite write{.session = requireAdmin(),
                       .id = kit::newId(),
                       .name = input.name.trimmed(),
                       .email = input.email.trimmed().toLower(),
                       .password = input.password,
                       .role = input.role.isEmpty() ? kAdminRole : input.role,
                       .branchId = *input.branchId,
                       .department = inDepartment ? input.department : std::nullopt,
                       .departmentRole = inDepartment ? kit::trimmedOrNone(input.departmentRole) : std::nullopt,
                       .now = input.now};
    SyncNotifier& sync = container.read(syncProvider);
    // The held password is handed to the job by writeWithPassword() and passed on to the queued
    // insert, which ties it to the queue row of this user.
    auto job = [write](db::Executor& ex, const OutboxPasswords::Held& held) { writeNewUser(ex, write, held); };
    co_await sync.passwords().writeWithPassword(write.password, std::move(job));
    db::AppDatabase& database = container.read(db::dbProvider);
    const QString id = write.id;
    auto read = [id](db::Executor& ex) {
        const db::UsersTable users;
        db::Query byId;
        byId.where = users.id().equals(id);
        return ex.getSingle(users, byId);
    };
    db::User created = co_await database.run(std::move(read));
    // Comes after the write has finished, so the synchronisation it starts finds the new queue
    // row.
    co_await kit::announce(container, kit::Announcement::sync(QStringLiteral("The synchronisation after a new user")));
    co_return created;
}

// Gives all direct grant rows of the user, denied ones included; allowedKeys() reduces them to the
// keys in force. The order is the one writeProfile() uses, oldest first, with the id deciding
// between equal times.
QCoro::Task<DirectGrants> UsersService::directGrants(QString userId) {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) co_return DirectGrants();
    const QString businessId = session->businessId;
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [businessId, userId](db::Executor& ex) {
        const db::PermissionGrantsTable grants;
        db::Query q;
        q.where = grants.businessId().equals(businessId) && grants.targetType().equals(kUserTarget) &&
                  grants.targetId().equals(userId);
        q.orderBy = {grants.createdAt().asc(), grants.id().asc()};
        return DirectGrants{.grants = ex.select(grants, q)};
    };
    DirectGrants found = co_await database.run(std::move(job));
    co_return found;
}

std::optional<UserInputProblem> UsersService::profileProblem(const ProfileInput& input) {
    const QString email = input.email.trimmed();
    if (input.name.trimmed().isEmpty() || email.isEmpty() || !email.contains(u'@')) {
        return UserInputProblem{.message = invalidProfile(), .warning = true};
    }
    return std::nullopt;
}

// Saves the profile and the direct permissions in one job. It announces only the pending count and
// starts no synchronisation; syncAfterProfile() does that as a separate step, so its failure can
// be told apart from a failed save.
QCoro::Task<void> UsersService::saveProfile(ProfileInput input) {
    ProviderContainer& container = container_;
    if (const std::optional<UserInputProblem> problem = profileProblem(input)) throw Exception(problem->message);
    ProfileWrite write{.session = requireAdmin(),
                       .userId = input.userId,
                       .name = input.name.trimmed(),
                       .email = input.email.trimmed().toLower(),
                       .phone = kit::trimmedOrNone(input.phone),
                       .role = input.role,
                       .allowedKeys = input.allowedKeys,
                       .now = input.now};
    // `write` is captured by copy because the job needs it after this line has passed.
    auto job = [write](db::Executor& ex) { writeProfile(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(container, std::move(job), kit::Announcement::pendingCount());
    co_await std::move(writing);
}

// To be called once saveProfile() has finished. Gives none when the synchronisation ends without
// an error status, otherwise the text to show.
QCoro::Task<std::optional<QString>> UsersService::syncAfterProfile() {
    SyncNotifier& sync = container_.read(syncProvider);
    co_await sync.sync();
    std::optional<QString> error;
    // The state is read after the wait, as it then reflects the finished run. An error status
    // without a text still yields a message, so a failure is never returned as none.
    if (sync.state().status == SyncStatus::error) error = sync.state().error.value_or(UsersText::tr("Sync failed"));
    co_return error;
}

// Changes the role column alone; direct grants stay as they are. The synchronisation is announced
// after the write.
QCoro::Task<void> UsersService::assignRole(QString userId, QString roleId, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = requireAdmin();
    auto job = [session, userId, roleId, now](db::Executor& ex) {
        db::UsersCompanion change;
        change.role = roleId;
        writeUserChange(ex, session, userId, change, now);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job), kit::Announcement::sync(QStringLiteral("The synchronisation after a role change")));
    co_await std::move(writing);
}

// Assigns the user to a branch, or takes them out of it when none is given, and returns the
// sentence to show for it.
QCoro::Task<QString> UsersService::assignBranch(QString userId, std::optional<QString> branchId, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = requireAdmin();
    // An empty id means the same as none. Without this step it would be stored as a branch id, and
    // the message would say "assigned".
    if (branchId && branchId->isEmpty()) branchId.reset();
    auto job = [session, userId, branchId, now](db::Executor& ex) {
        db::UsersCompanion change;
        change.branchId = branchId;
        writeUserChange(ex, session, userId, change, now);
        // The name is read in the same job as the change, so the message needs no second trip to
        // the database.
        return userOfBusiness(ex, session.businessId, userId).name;
    };
    QCoro::Task<QString> writing = kit::writeAndAnnounce(
        container, std::move(job), kit::Announcement::sync(QStringLiteral("The synchronisation after a branch change")));
    const QString name = co_await std::move(writing);
    QString message = branchId ? UsersText::tr("%1 assigned to branch") : UsersText::tr("%1 removed from branch");
    co_return message.arg(name);
}

// Department and department role are written together, so a role from an earlier department cannot
// stay behind after a move.
QCoro::Task<void> UsersService::assignDepartment(QString userId, std::optional<QString> department,
                                                 QString departmentRole, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = requireAdmin();
    if (department && department->trimmed().isEmpty()) department.reset();
    // Without a department the role is dropped, whatever was passed; a blank role in a department
    // is stored as none. Both columns are still set in the change, which clears the old values.
    const std::optional<QString> role = department ? kit::trimmedOrNone(departmentRole) : std::nullopt;
    auto job = [session, userId, department, role, now](db::Executor& ex) {
        db::UsersCompanion change;
        change.department = department;
        change.departmentRole = role;
        writeUserChange(ex, session, userId, change, now);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a department change")));
    co_await std::move(writing);
}

}  // namespace vx::admin
