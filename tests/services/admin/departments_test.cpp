// Departments over a real database file: the groups the screen shows, the
// creation of a department on this device only, and a user's placement with
// its queued update in one transaction.
#include "services/admin/departments.h"

#include "services/kit/service_kit.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/sync/sync_payload.h"
#include "row_builders.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QUuid>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using admin::DepartmentGroup;
using admin::DepartmentLists;
using admin::DepartmentService;
using test::refusalOf;
using test::runTask;
using json = nlohmann::ordered_json;

const QDateTime kPlacedAt(QDate(2026, 5, 2), QTime(10, 30), Qt::UTC);

// Builds a user in memory only; the grouping functions work on plain lists and need neither a
// database nor a session.
db::User userIn(const QString& id, const QString& name, std::optional<QString> department,
                std::optional<QString> role = std::nullopt) {
    db::User user;
    user.id = id;
    user.businessId = QStringLiteral("b1");
    user.name = name;
    user.email = id + QStringLiteral("@acme.test");
    user.department = std::move(department);
    user.departmentRole = std::move(role);
    return user;
}

// The id is derived from the name, so "Sales" gets "d-Sales" and rows with different names have
// different ids.
db::Department departmentRow(const QString& name) {
    db::Department row;
    row.id = QStringLiteral("d-") + name;
    row.businessId = QStringLiteral("b1");
    row.name = name;
    return row;
}

// Group names with their members' names, as "Sales: Bea, Cal".
std::vector<std::string> describe(const std::vector<DepartmentGroup>& groups) {
    // Turns groups into plain lines so that one comparison covers group order, member order and
    // membership. A group without members gives just "Stores:", with no space after the colon.
    std::vector<std::string> lines;
    for (const DepartmentGroup& group : groups) {
        QString line = group.name + QStringLiteral(":");
        for (const db::User& user : group.members) line += QStringLiteral(" ") + user.name;
        lines.push_back(line.toStdString());
    }
    return lines;
}

TEST(DepartmentGroupsTest, UsersGoUnderTheirTrimmedDepartmentWithEmptyRowsAndUnassignedLast) {
    DepartmentLists lists;
    // Bea's "  Sales " trims to the same group as Dan's "Sales". Cal's blank department counts as
    // none, like Ann's null. Eve's "finance" differs from the "Finance" row by case and so forms a
    // group of its own.
    lists.users = {userIn("u1", "Ann", std::nullopt), userIn("u2", "Bea", QStringLiteral("  Sales ")),
                   userIn("u3", "Cal", QStringLiteral("   ")), userIn("u4", "Dan", QStringLiteral("Sales")),
                   userIn("u5", "Eve", QStringLiteral("finance"))};
    // Rows give a group even when no user is in it, as with "Finance" and "Stores", while users
    // can form a group that has no row, as with "finance".
    lists.departments = {departmentRow("Finance"), departmentRow("Sales"), departmentRow("Stores")};
    const std::vector<DepartmentGroup> groups = admin::departmentGroups(lists);
    // Character-code order: upper case before lower case.
    EXPECT_EQ(describe(groups), (std::vector<std::string>{"Finance:", "Sales: Bea Dan", "Stores:", "finance: Eve",
                                                          "Unassigned: Ann Cal"}));
    EXPECT_TRUE(groups.back().unassigned);
    // Five groups are listed but four counted: "Unassigned" is no department.
    EXPECT_EQ(admin::departmentCount(groups), 4);
    // With no users and no rows there is no group at all, not even an empty "Unassigned".
    EXPECT_TRUE(admin::departmentGroups({}).empty());
}

TEST(DepartmentGroupsTest, TheSearchFindsUsersByNameAndWholeGroupsByTheirName) {
    DepartmentLists lists;
    lists.users = {userIn("u1", "Ann", std::nullopt), userIn("u2", "Bea", QStringLiteral("Sales")),
                   userIn("u3", "Cal", QStringLiteral("Sales")), userIn("u4", "Dan", QStringLiteral("Finance"))};
    // Only "Stores" has a row and it has no users; "Sales" and "Finance" exist here solely through
    // their members.
    lists.departments = {departmentRow("Stores")};
    const std::vector<DepartmentGroup> groups = admin::departmentGroups(lists);
    struct Case {
        const char* search;
        std::vector<std::string> shown;
    };
    // The empty search shows everything, the memberless "Stores" included. "be" keeps Bea and
    // drops Cal from the same group. "an" occurs in Ann and in Dan, and also inside "Finance", so
    // that group matches both by its own name and by its member.
    const Case cases[] = {
        {"", {"Finance: Dan", "Sales: Bea Cal", "Stores:", "Unassigned: Ann"}},
        {"sAL", {"Sales: Bea Cal"}},  // the group's name, without case: all of its members
        {"be", {"Sales: Bea"}},       // a user's name: that user in its group
        {"an", {"Finance: Dan", "Unassigned: Ann"}},
        {"stores", {}},               // a group without users is left out while searching
        {" bea", {}},                 // the search is not trimmed
    };
    // The groups are built once and filtered anew for each case, so a case never starts from the
    // result of the one before.
    for (const Case& c : cases) {
        EXPECT_EQ(describe(admin::shownDepartmentGroups(groups, QString::fromUtf8(c.search))), c.shown)
            << "search '" << c.search << "'";
    }
}

class DepartmentServiceTest : public test::SignedInDeviceTest {
protected:
    // Made anew for each call over the shared container, so signing in or out between two calls
    // affects the second.
    DepartmentService service() { return DepartmentService(container); }

    // Writes the row directly, with department and role exactly as given: nothing is trimmed and
    // nothing is queued. The e-mail comes from the id, which keeps it different for each user.
    void storeUser(const QString& id, std::optional<QString> department, std::optional<QString> role,
                   const QString& business = QStringLiteral("b1")) {
        db::UsersCompanion row = test::aUser().id(id).ofBusiness(business).email(id + "@acme.test").companion();
        row.department = std::move(department);
        row.departmentRole = std::move(role);
        runTask(db->insert(db->users(), row));
    }
    db::User userRow(const QString& id) {
        db::Query q;
        q.where = db->users().id().equals(id);
        return runTask(db->getSingle(db->users(), q));
    }
    // Includes inactive departments, which the count of three in the next test relies on.
    std::vector<db::Department> departments() { return runTask(db->select(db->departments())); }
};

TEST_F(DepartmentServiceTest, ADepartmentIsStoredTrimmedOnceAndNeverQueued) {
    EXPECT_TRUE(runTask(service().createDepartment(QStringLiteral("  Sales "), kPlacedAt)));
    // The same name again, and a blank one, store nothing.
    EXPECT_FALSE(runTask(service().createDepartment(QStringLiteral("Sales"), kPlacedAt)));
    // Both the repeated and the blank name are answered with false, not with an exception.
    EXPECT_FALSE(runTask(service().createDepartment(QStringLiteral("   "), kPlacedAt)));
    // Names differ by case.
    EXPECT_TRUE(runTask(service().createDepartment(QStringLiteral("sales"), kPlacedAt)));
    auto stored = departments();
    // Four calls, two rows: "Sales" and "sales". The assertion is fatal because stored[0] is read
    // next.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "Sales");
    EXPECT_EQ(stored[0].businessId, "b1");
    EXPECT_TRUE(stored[0].isActive);
    EXPECT_EQ(stored[0].createdAt, kPlacedAt);
    EXPECT_EQ(stored[0].updatedAt, kPlacedAt);
    EXPECT_EQ(QUuid::fromString(stored[0].id).version(), QUuid::Random);

    // A name only an inactive row carries is free again.
    db::DepartmentsCompanion off;
    // Only this field is set in the companion, so the update switches the flag and leaves the name
    // in place for the next creation to meet.
    off.isActive = false;
    runTask(db->update(db->departments(), db->departments().name().equals(QStringLiteral("sales")), off));
    EXPECT_TRUE(runTask(service().createDepartment(QStringLiteral("sales"), kPlacedAt)));
    // "Sales", the switched-off "sales" and a new active "sales". The inactive row is not revived;
    // a second one is added beside it.
    EXPECT_EQ(departments().size(), 3u);
    // Checked last, so it covers all three successful creations: departments stay on this device.
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(DepartmentServiceTest, APlacementIsWrittenTrimmedAndQueuedAsAnUpdateOfTheUser) {
    // Both fields start filled, so each later change, and the clearing above all, shows in the
    // stored row.
    storeUser("u2", QStringLiteral("Finance"), QStringLiteral("Clerk"));
    runTask(service().place(QStringLiteral("u2"), {.department = " Sales ", .role = " Cashier "}, kPlacedAt));
    db::User user = userRow("u2");
    EXPECT_EQ(user.department, QStringLiteral("Sales"));
    EXPECT_EQ(user.departmentRole, QStringLiteral("Cashier"));
    EXPECT_EQ(user.updatedAt, kPlacedAt);

    // Blank fields and the removal both store and send none.
    const std::function<void()> blanks = [&] {
        runTask(service().place(QStringLiteral("u2"), {.department = "  ", .role = ""}, kPlacedAt));
    };
    // Held as std::function like blanks, because two lambdas have different types and could not
    // share the braced list in the loop below.
    const std::function<void()> removal = [&] { runTask(service().removeFromDepartment(QStringLiteral("u2"), kPlacedAt)); };
    // Blanks run first, so the removal meets fields that are already null. Its own effect is
    // therefore seen in its queue row, not in the user.
    for (const auto& clear : {blanks, removal}) clear();
    user = userRow("u2");
    EXPECT_EQ(user.department, std::nullopt);
    EXPECT_EQ(user.departmentRole, std::nullopt);

    const auto queued = queueRows();
    // One row each for the placement, the blanks and the removal. The removal changed neither
    // field and is queued all the same.
    ASSERT_EQ(queued.size(), 3u);
    // recordId names the user who was placed, userId the signed-in user who did it.
    for (const auto& row : queued) {
        EXPECT_EQ(row.actionType, "update");
        EXPECT_EQ(row.tableRef, "users");
        EXPECT_EQ(row.recordId, "u2");
        EXPECT_EQ(row.businessId, "b1");
        EXPECT_EQ(row.userId, "u1");
    }
    const json placed = json::parse(queued[0].payload.toStdString());
    // The payload holds the two placement fields, the ids and the time; the user's name, e-mail
    // and other columns are not sent.
    EXPECT_EQ(test::payloadKeysOf(placed),
              (std::vector<std::string>{"id", "business_id", "department", "department_role", "updated_at"}));
    EXPECT_EQ(placed["department"], "Sales");
    EXPECT_EQ(placed["department_role"], "Cashier");
    EXPECT_EQ(placed["updated_at"], db::payloadTimeText(kPlacedAt).toStdString());
    // The second and third rows, from blanks and removal: both send nulls for the two fields, not
    // empty strings.
    for (std::size_t i : {1u, 2u}) {
        const json cleared = json::parse(queued[i].payload.toStdString());
        EXPECT_TRUE(cleared["department"].is_null());
        EXPECT_TRUE(cleared["department_role"].is_null());
    }
}

TEST_F(DepartmentServiceTest, RefusedOrFailedPlacementsLeaveNothing) {
    storeUser("u2", QStringLiteral("Finance"), std::nullopt);
    storeUser("x1", std::nullopt, std::nullopt, QStringLiteral("b2"));
    // A user of another business is reported as not found, and the last check on "x1" shows that
    // the department stayed empty.
    EXPECT_EQ(refusalOf([&] { runTask(service().place(QStringLiteral("x1"), {.department = "Sales"}, kPlacedAt)); }),
              DepartmentService::userNotFound().toStdString());

    // From here on each insert into the queue aborts. The abort by itself undoes only that insert,
    // so the user's old department survives only through a rollback of the transaction around both
    // writes.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }));
    EXPECT_NE(refusalOf([&] { runTask(service().place(QStringLiteral("u2"), {.department = "Sales"}, kPlacedAt)); }),
              "(no refusal)");
    EXPECT_EQ(userRow("u2").department, QStringLiteral("Finance"));  // rolled back with its queue row
    EXPECT_EQ(userRow("x1").department, std::nullopt);

    // The trigger does not matter to this case, since creating a department queues nothing; the
    // exact message shows that the permission check refused it.
    signIn(test::anEmployee());
    EXPECT_EQ(refusalOf([&] { runTask(service().createDepartment(QStringLiteral("Sales"), kPlacedAt)); }),
              DepartmentService::permissionMessage().toStdString());
    signOut();
    EXPECT_EQ(refusalOf([&] { runTask(service().place(QStringLiteral("u2"), {}, kPlacedAt)); }),
              kit::notLoggedInMessage().toStdString());
    // The employee's attempt stored no department.
    EXPECT_TRUE(departments().empty());
    EXPECT_TRUE(queueRows().empty());
}

}  // namespace
}  // namespace vx
