// The users of a business over a real database file: the list with its
// names resolved, a new user's rows and payload (its password kept out of
// the file), the refusals, the profile's direct grants and the assignments.
#include "services/admin/users_service.h"

#include "core/utils/exceptions.h"
#include "data/local/tables/sync_queue_table.h"
#include "services/auth/auth_service.h"
#include "services/sync/outbox_passwords.h"
#include "services/sync/sync_notifier.h"
#include "signed_in_device_test.h"
#include "session_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using admin::NewUserInput;
using admin::ProfileInput;
using admin::UsersService;
using test::refusalOf;
using test::runTask;
using json = nlohmann::ordered_json;

const QDateTime kChangedAt(QDate(2026, 5, 4), QTime(10, 30, 15), Qt::UTC);
// Earlier than the change, so a test can tell a creation time that was kept from one that was
// written anew.
const QDateTime kGrantedAt(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);

// Stores branches, roles, users and grants directly, past the service and its checks, so that a
// test can start from any state. The tests then call the service and read back the rows, the
// queued payloads and the keychain.
class UsersServiceTest : public test::SignedInDeviceTest {
protected:
    // Makes a new service for each call; the temporary lasts until the surrounding runTask has
    // finished.
    UsersService service() { return UsersService(container); }

    void storeBranch(const QString& id, const QString& name, bool isMain = false, bool active = true,
                     const QString& business = QStringLiteral("b1")) {
        db::BranchesCompanion o;
        o.isMain = isMain;
        o.isActive = active;
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, business, name, o)));
    }
    void storeRole(const QString& id, const QString& name, bool active = true) {
        db::BusinessRolesCompanion o;
        o.isActive = active;
        runTask(db->insert(db->businessRoles(), db::BusinessRolesCompanion::insert(id, "b1", name, o)));
    }
    // Gives the user a department and a role in it from the start, and a plain text in place of a
    // real password hash, as no test signs in with it.
    void storeUser(const QString& id, const QString& name, const QString& email,
                   const QString& role = QStringLiteral("employee"), std::optional<QString> branch = std::nullopt,
                   const QString& business = QStringLiteral("b1"), bool active = true) {
        db::UsersCompanion o;
        o.role = role;
        o.branchId = std::move(branch);
        o.isActive = active;
        o.department = std::optional<QString>(QStringLiteral("Sales"));
        o.departmentRole = std::optional<QString>(QStringLiteral("Cashier"));
        runTask(db->insert(db->users(), db::UsersCompanion::insert(id, business, name, email, "hash", o)));
    }
    // Stores a grant for user "u2" that counts as synced. If it is unsynced later, the service
    // must have rewritten it.
    void storeGrant(const QString& id, const QString& key, bool allowed) {
        db::PermissionGrantsCompanion o;
        o.isAllowed = allowed;
        o.isSynced = true;
        o.createdAt = kGrantedAt;
        o.updatedAt = kGrantedAt;
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(id, "b1", "user", "u2", key, o)));
    }
    std::vector<db::User> users() { return runTask(db->select(db->users())); }
    // Throws when the text is not valid JSON, which fails the calling test.
    static json payloadOf(const db::SyncQueueData& row) { return json::parse(row.payload.toStdString()); }

    // An input that is accepted as it stands, so each refusal test spoils just one thing. Name and
    // address carry blanks and capitals to be tidied, "secret" has just the six characters
    // required, and the department role is to be dropped for want of a department.
    NewUserInput newUser(const QString& password = QStringLiteral("secret"),
                         std::optional<QString> branch = QStringLiteral("br1")) {
        return NewUserInput{.name = " Bob Mugisha ",
                            .email = " Bob@Shop.TEST ",
                            .password = password,
                            .role = "r1",
                            .branchId = std::move(branch),
                            .department = std::nullopt,
                            .departmentRole = "ignored without a department",
                            .now = kChangedAt};
    }
};

TEST_F(UsersServiceTest, ListsActiveUsersOfTheBusinessByNameWithBranchAndRoleNames) {
    storeBranch("br1", "Kampala Road", true);
    // An inactive branch. A user who still points to it must be listed without a branch name.
    storeBranch("br-old", "Closed", false, false);
    storeRole("r1", "Cashiers");
    storeUser("u2", "Zed", "zed@x.test", "r1", QStringLiteral("br1"));
    storeUser("u3", "Amy", "amy@x.test", "admin", QStringLiteral("br-old"));
    // No role "r-gone" is stored, so the list falls back on the id with its first letter in
    // capitals.
    storeUser("u4", "Moe", "moe@x.test", "r-gone");
    // A user without a name is still listed, and sorts before the others.
    storeUser("u5", "", "none@x.test", "manager");
    // This user is inactive and the next belongs to "b2"; neither may appear in the list.
    storeUser("u6", "Gone", "gone@x.test", "employee", std::nullopt, "b1", false);
    storeUser("u7", "Other", "other@x.test", "admin", std::nullopt, "b2");

    const auto entries = runTask(service().overview()).users;
    std::vector<std::string> seen;
    // Joins name, branch and role into one text per user, so that a single comparison covers the
    // values and their order.
    for (const auto& e : entries)
        seen.push_back((e.user.name + "|" + e.branchName + "|" + e.roleText).toStdString());
    // The two adjacent literals join to "||Manager": an empty name, no branch and the manager
    // role.
    EXPECT_EQ(seen, (std::vector<std::string>{"|" "|Manager", "Amy||Administrator", "Moe||R-gone",
                                              "Zed|Kampala Road|Cashiers"}));
}

TEST_F(UsersServiceTest, ANewUserIsStoredTrimmedAndQueuedWithThePasswordInTheKeychain) {
    storeBranch("br1", "Main", true);
    // Six blanks are long enough for a password. They show that the password is not trimmed,
    // although the name and the address are.
    NewUserInput input = newUser(QStringLiteral("      "));
    input.department = QStringLiteral("Sales");
    input.departmentRole = QStringLiteral("  Cashier ");
    const db::User created = runTask(service().addUser(input));

    EXPECT_EQ(created.name, "Bob Mugisha");
    EXPECT_EQ(created.email, "bob@shop.test");
    EXPECT_EQ(created.businessId, "b1");
    EXPECT_EQ(created.branchId, QStringLiteral("br1"));
    EXPECT_EQ(created.role, "r1");
    EXPECT_EQ(created.department, QStringLiteral("Sales"));
    EXPECT_EQ(created.departmentRole, QStringLiteral("Cashier"));
    // The input has no phone, so the column stays null and does not become an empty text.
    EXPECT_EQ(created.phone, std::nullopt);
    EXPECT_TRUE(created.isActive);
    EXPECT_EQ(created.createdAt, kChangedAt);
    // Six blanks are a password, hashed as typed.
    EXPECT_TRUE(verifyPassword(QStringLiteral("      "), created.passwordHash));

    // The new user has to leave exactly one queue row, which the checks below take apart.
    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].actionType, "create");
    EXPECT_EQ(queued[0].tableRef, "users");
    EXPECT_EQ(queued[0].recordId, created.id);
    EXPECT_EQ(queued[0].userId, "u1");
    const json payload = payloadOf(queued[0]);
    // Neither the password nor its hash is among the keys. The payload is stored in the database
    // file, so the password has to be kept elsewhere until it is sent.
    EXPECT_EQ(test::payloadKeysOf(payload), (std::vector<std::string>{"id", "business_id", "branch_id", "name", "email",
                                                                      "role", "department", "department_role"}));
    EXPECT_EQ(payload["email"], "bob@shop.test");
    EXPECT_EQ(payload["department_role"], "Cashier");
    // The entry is filed under the id of the queue row, which is how the password is found again
    // when that row is sent.
    EXPECT_EQ(keychain->entries.at(OutboxPasswords::keyFor(queued[0].id)), QStringLiteral("      "));
    // What is sent merges the password back, last.
    const auto sent = runTask(container.read(syncProvider).passwords().payloadToSend(queued[0]));
    // Ends the test when no payload comes back, because the value is dereferenced below.
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(test::payloadKeysOf(*sent).back(), "password");
    EXPECT_EQ((*sent)["password"], "      ");
}

TEST_F(UsersServiceTest, ADepartmentRoleWithoutADepartmentIsNotStored) {
    storeBranch("br1", "Main", true);
    // The default input has a role in a department but no department. The role alone would mean
    // nothing, so both are stored as null.
    const db::User created = runTask(service().addUser(newUser()));
    EXPECT_EQ(created.department, std::nullopt);
    EXPECT_EQ(created.departmentRole, std::nullopt);
    const json payload = payloadOf(queueRows().at(0));
    EXPECT_TRUE(payload["department"].is_null());
    EXPECT_TRUE(payload["department_role"].is_null());
}

TEST_F(UsersServiceTest, RefusedNewUsersWriteNothing) {
    storeBranch("br1", "Main", true);
    storeUser("u9", "Bob of another business", "bob@shop.test", "admin", std::nullopt, "b2");
    // One spoiled input with the message it should be refused with; what names the case in a
    // failure.
    struct Case {
        const char* what;
        NewUserInput input;
        QString message;
    };
    NewUserInput blankName = newUser();
    blankName.name = "   ";
    const std::vector<Case> cases = {
        {"five characters", newUser("12345"), UsersService::newUserRequired()},
        {"blank name", blankName, UsersService::newUserRequired()},
        {"no branch", newUser("secret", std::nullopt), UsersService::branchRequired()},
        // The address is unique over every business on the device.
        {"e-mail taken", newUser("secret"), UsersService::emailTaken()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same database serves all the cases, so anything written by a refused one would show
        // in the counts after the loop.
        EXPECT_EQ(refusalOf([&] { runTask(service().addUser(c.input)); }), c.message.toStdString());
    }
    // Only the user stored at the start of the test is there.
    EXPECT_EQ(users().size(), 1u);
    EXPECT_TRUE(queueRows().empty());
    // 1 is the id that the first queue row would have had. The loop after it looks for the
    // password prefix in general, since the keychain may hold entries of other kinds.
    EXPECT_TRUE(keychain->entries.count(OutboxPasswords::keyFor(1)) == 0);
    for (const auto& [key, value] : keychain->entries) EXPECT_FALSE(key.startsWith(QStringLiteral("vx_pw_")));

    // The flag tells two kinds of problem apart: a password that is too short gives a warning, a
    // missing branch does not. Six characters are the shortest password without a problem.
    EXPECT_EQ(UsersService::newUserProblem(newUser("12345"))->warning, true);
    EXPECT_EQ(UsersService::newUserProblem(newUser("secret", std::nullopt))->warning, false);
    EXPECT_EQ(UsersService::newUserProblem(newUser("123456")), std::nullopt);
}

TEST_F(UsersServiceTest, OnlyAnAdministratorWritesUsers) {
    storeBranch("br1", "Main", true);
    storeUser("u2", "Eve", "eve@x.test");
    // The inputs below are valid for an administrator, so the refusal can come only from the role
    // of the signed-in user.
    signIn(test::anEmployee());
    EXPECT_EQ(refusalOf([&] { runTask(service().addUser(newUser())); }), UsersService::adminOnly().toStdString());
    // The user "u2" exists, so this is refused for the missing right and not because no user was
    // found.
    EXPECT_EQ(refusalOf([&] { runTask(service().assignRole("u2", "r1", kChangedAt)); }),
              UsersService::adminOnly().toStdString());
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(UsersServiceTest, TheProfileWritesOnlyTheGrantsWhoseKeyChangedAndEveryRowOfAKey) {
    storeUser("u2", "Eve", "eve@x.test");
    storeGrant("g-view", "sales.view", true);        // withdrawn
    storeGrant("g-edit", "sales.edit", false);       // allowed again
    storeGrant("g-p1", "products.view", true);       // withdrawn, with its duplicate
    storeGrant("g-p2", "products.view", true);
    storeGrant("g-fin", "finance.view", true);       // kept on: nothing written
    storeGrant("g-off", "finance.pay", false);       // kept off: nothing written
    storeGrant("g-odd", "not.a.key", true);          // not one of the thirty: untouched

    // The keys listed are the whole state wanted, not a list of changes. Stored keys that are
    // missing from it, such as "sales.view", are withdrawn, and "reports.view", which has no row
    // yet, gets a new one.
    runTask(service().saveProfile(ProfileInput{.userId = "u2",
                                               .name = " Eve Nakato ",
                                               .email = " EVE@x.test",
                                               .phone = "   ",
                                               .role = "manager",
                                               .allowedKeys = {"sales.edit", "finance.view", "reports.view"},
                                               .now = kChangedAt}));

    const auto stored = runTask(db->getSingle(db->users(), {.where = db->users().id().equals("u2")}));
    EXPECT_EQ(stored.name, "Eve Nakato");
    EXPECT_EQ(stored.email, "eve@x.test");
    // A phone of blanks only is stored as null.
    EXPECT_EQ(stored.phone, std::nullopt);
    EXPECT_EQ(stored.role, "manager");

    const auto queued = queueRows();
    // One row for the user, four for the changed grants (one each for "sales.view" and
    // "sales.edit", two for the duplicate "products.view") and one for the new grant.
    ASSERT_EQ(queued.size(), 6u);
    EXPECT_EQ(queued[0].tableRef, "users");
    const json user = payloadOf(queued[0]);
    EXPECT_EQ(test::payloadKeysOf(user),
              (std::vector<std::string>{"id", "business_id", "name", "email", "phone", "role", "updated_at"}));
    EXPECT_TRUE(user["phone"].is_null());

    struct Expected {
        QString recordId;  // empty: a new grant
        const char* action;
        std::string key;
        bool allowed;
    };
    // The order counts: the updates come first and the new grant last.
    const std::vector<Expected> expected = {
        {"g-view", "update", "sales.view", false}, {"g-edit", "update", "sales.edit", true},
        {"g-p1", "update", "products.view", false}, {"g-p2", "update", "products.view", false},
        {"", "create", "reports.view", true},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        // Shifted by one because the first queue row is the user's.
        const auto& row = queued[i + 1];
        EXPECT_EQ(row.tableRef, "permission_grants");
        EXPECT_EQ(row.actionType, expected[i].action);
        const json grant = payloadOf(row);
        EXPECT_EQ(test::payloadKeysOf(grant),
                  (std::vector<std::string>{"id", "business_id", "target_type", "target_id", "action_key",
                                            "is_allowed", "created_at", "updated_at"}));
        EXPECT_EQ(grant["action_key"], expected[i].key);
        EXPECT_EQ(grant["is_allowed"], expected[i].allowed);
        EXPECT_EQ(grant["target_id"], "u2");
        // The id of a new grant is generated and cannot be foreseen. An updated grant must keep
        // its own id and its first creation time.
        if (!expected[i].recordId.isEmpty()) {
            EXPECT_EQ(row.recordId, expected[i].recordId);
            EXPECT_EQ(grant["created_at"], db::payloadTimeText(kGrantedAt).toStdString());
        }
    }
    const auto grants = runTask(service().directGrants("u2"));
    // "not.a.key" is still allowed although the input did not list it: a save leaves alone the
    // keys it does not know.
    EXPECT_EQ(grants.allowedKeys(), (QSet<QString>{"sales.edit", "finance.view", "reports.view", "not.a.key"}));
    // Grants that were rewritten or created must be waiting for synchronisation. Those left alone
    // are skipped, as they keep the synced flag they were stored with.
    for (const auto& g : grants.grants)
        if (g.actionKey != "not.a.key" && g.id != "g-fin" && g.id != "g-off") {
            EXPECT_FALSE(g.isSynced) << g.id.toStdString();
        }
}

TEST_F(UsersServiceTest, AProfileWithoutChangedSwitchesQueuesTheUserOnly) {
    storeUser("u2", "Eve", "eve@x.test");
    storeGrant("g-view", "sales.view", true);
    // The allowed key is the one already stored, so comparing the two states finds no grant to
    // write. Only the phone differs, and it is trimmed to "0700".
    const ProfileInput input{.userId = "u2", .name = "Eve", .email = "eve@x.test", .phone = " 0700 ",
                             .role = "employee", .allowedKeys = {"sales.view"}, .now = kChangedAt};
    runTask(service().saveProfile(input));
    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(payloadOf(queued[0])["phone"], "0700");
}

TEST_F(UsersServiceTest, AnInvalidOrTakenProfileAddressWritesNothing) {
    storeUser("u2", "Eve", "eve@x.test");
    storeUser("u3", "Amy", "amy@x.test");
    // Besides the bad address, the input asks for a grant that is not stored yet. If the grants
    // were written in spite of the refusal, the last check would find it.
    ProfileInput input{.userId = "u2", .name = "Eve", .email = "no-at-sign", .role = "employee",
                       .allowedKeys = {"sales.view"}, .now = kChangedAt};
    EXPECT_EQ(refusalOf([&] { runTask(service().saveProfile(input)); }),
              UsersService::invalidProfile().toStdString());
    // Now the address is well formed but differs from Amy's only in its capitals, so it counts as
    // taken.
    input.email = "AMY@x.test";
    EXPECT_EQ(refusalOf([&] { runTask(service().saveProfile(input)); }), UsersService::emailTaken().toStdString());
    EXPECT_TRUE(queueRows().empty());
    EXPECT_TRUE(runTask(service().directGrants("u2")).grants.empty());
}

TEST_F(UsersServiceTest, AssignmentsStoreAndQueueTheirColumns) {
    storeUser("u2", "Eve", "eve@x.test", "employee", QStringLiteral("br1"));
    struct Case {
        // One assignment: the call to make, the payload keys it should queue and a check of the
        // stored row together with the payload.
        const char* what;
        std::function<void()> call;
        std::vector<std::string> keys;
        std::function<void(const db::User&, const json&)> check;
    };
    // Declared outside the table because the branch cases write it in their call and read it in
    // their check, both by reference.
    QString message;
    const std::vector<Case> cases = {
        {"role", [&] { runTask(service().assignRole("u2", "r1", kChangedAt)); },
         {"id", "business_id", "role", "updated_at"},
         [](const db::User& u, const json& p) {
             EXPECT_EQ(u.role, "r1");
             EXPECT_EQ(p["role"], "r1");
         }},
        {"branch", [&] { message = runTask(service().assignBranch("u2", QStringLiteral("br2"), kChangedAt)); },
         {"id", "business_id", "branch_id", "updated_at"},
         [&](const db::User& u, const json& p) {
             EXPECT_EQ(u.branchId, QStringLiteral("br2"));
             EXPECT_EQ(p["branch_id"], "br2");
             EXPECT_EQ(message, "Eve assigned to branch");
         }},
        {"no branch", [&] { message = runTask(service().assignBranch("u2", std::nullopt, kChangedAt)); },
         {"id", "business_id", "branch_id", "updated_at"},
         [&](const db::User& u, const json& p) {
             EXPECT_EQ(u.branchId, std::nullopt);
             EXPECT_TRUE(p["branch_id"].is_null());
             EXPECT_EQ(message, "Eve removed from branch");
         }},
        {"department", [&] { runTask(service().assignDepartment("u2", QStringLiteral("Stores"), " Keeper ", kChangedAt)); },
         {"id", "business_id", "department", "department_role", "updated_at"},
         [](const db::User& u, const json& p) {
             EXPECT_EQ(u.department, QStringLiteral("Stores"));
             EXPECT_EQ(u.departmentRole, QStringLiteral("Keeper"));
             EXPECT_EQ(p["department_role"], "Keeper");
         }},
        {"no department", [&] { runTask(service().assignDepartment("u2", std::nullopt, "Keeper", kChangedAt)); },
         {"id", "business_id", "department", "department_role", "updated_at"},
         [](const db::User& u, const json& p) {
             EXPECT_EQ(u.department, std::nullopt);
             EXPECT_EQ(u.departmentRole, std::nullopt);
             EXPECT_TRUE(p["department"].is_null());
             EXPECT_TRUE(p["department_role"].is_null());
         }},
    };
    // The cases run in turn on the same user, so the order matters: "no branch" clears the branch
    // that "branch" has just set, and "no department" clears what "department" stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The queue keeps growing from case to case. Comparing with the count before the call
        // shows that each assignment adds exactly one row, which is then the last one.
        const std::size_t before = queueRows().size();
        c.call();
        const auto queued = queueRows();
        ASSERT_EQ(queued.size(), before + 1);
        EXPECT_EQ(queued.back().actionType, "update");
        EXPECT_EQ(queued.back().recordId, QStringLiteral("u2"));
        const json payload = payloadOf(queued.back());
        // Only the assigned columns travel beside the ids and the time, so an assignment does not
        // send the user's other columns along.
        EXPECT_EQ(test::payloadKeysOf(payload), c.keys);
        EXPECT_EQ(payload["updated_at"], db::payloadTimeText(kChangedAt).toStdString());
        c.check(runTask(db->getSingle(db->users(), {.where = db->users().id().equals("u2")})), payload);
    }
    // An unknown id must be reported. An UPDATE that matches no row is no error in SQL, so the
    // service has to notice it by itself.
    EXPECT_EQ(refusalOf([&] { runTask(service().assignRole("u-none", "r1", kChangedAt)); }),
              UsersService::userNotFound().toStdString());
}

TEST_F(UsersServiceTest, PermissionLabelsAndTheThirtyKeys) {
    // The key is split at its dots, each part gets a capital and the parts are joined with " · ".
    // Empty parts are dropped, so "a..b" gives "A · B", and an empty key gives an empty label.
    const std::vector<std::pair<QString, QString>> cases = {
        {"sales.view", "Sales · View"}, {"manager", "Manager"}, {"a..b", "A · B"}, {"", ""}};
    for (const auto& [key, label] : cases) EXPECT_EQ(UsersService::permissionLabel(key), label) << key.toStdString();
    const auto& keys = UsersService::directPermissionKeys();
    // Ends the test on a wrong count, since the lines below index the list. The first, the twelfth
    // and the last key then pin its order.
    ASSERT_EQ(keys.size(), 30u);
    EXPECT_EQ(keys.front(), "sales.view");
    EXPECT_EQ(keys[11], "products.prices");
    EXPECT_EQ(keys.back(), "admin.sync");
}

}  // namespace
}  // namespace vx
