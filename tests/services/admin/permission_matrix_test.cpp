// The permission matrix over a real database file: the targets and the keys
// granted to one of them, the save of one target's changes with its queue
// rows in one transaction (duplicates cleaned first, their deletions queued),
// the refusals, and the creation of a business role.
#include "services/admin/permission_matrix.h"

#include "services/kit/service_kit.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/business_roles_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"
#include "services/sync/sync_notifier.h"
#include "session_builder.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using admin::PermissionChanges;
using admin::PermissionMatrixService;
using admin::PermissionMatrixView;
using admin::PermissionSaveRequest;
using admin::PermissionTarget;
using admin::PermissionTargetType;
using test::runTask;
using json = nlohmann::ordered_json;

// kOld stamps the rows laid down beforehand and kNow is the time of the save, so a timestamp tells
// whether a column was kept or rewritten.
const QDateTime kOld(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
const QDateTime kNow(QDate(2026, 4, 7), QTime(12, 15, 30), Qt::UTC);

// Compared as a list, so the order counts as well as the names; ordered_json keeps the keys as
// they stand in the text, where plain json would sort them.
const std::vector<std::string> kGrantKeys = {"id",         "business_id", "target_type", "target_id",
                                             "action_key", "is_allowed",  "created_at",  "updated_at"};

class PermissionMatrixTest : public test::SignedInDeviceTest {
protected:
    // A new service for each call; the database and the session it works on come from the shared
    // container.
    PermissionMatrixService service() { return PermissionMatrixService(container); }

    // Defaults to an employee of "b1" without a department. The optional columns go into the
    // companion and the required ones into insert().
    void storeUser(const QString& id, const QString& name, const QString& email, std::optional<QString> department = {},
                   const QString& role = QStringLiteral("employee"), const QString& business = QStringLiteral("b1")) {
        db::UsersCompanion o;
        o.role = role;
        o.department = std::move(department);
        runTask(db->insert(db->users(), db::UsersCompanion::insert(id, business, name, email, QStringLiteral("h"), o)));
    }
    void storeRole(const QString& id, const QString& name, std::optional<QString> description = {}) {
        db::BusinessRolesCompanion o;
        o.description = std::move(description);
        runTask(db->insert(db->businessRoles(), db::BusinessRolesCompanion::insert(id, QStringLiteral("b1"), name, o)));
    }
    void storeDepartment(const QString& id, const QString& name) {
        runTask(db->insert(db->departments(), db::DepartmentsCompanion::insert(id, QStringLiteral("b1"), name)));
    }
    // The row is marked as synced, so a save that has to clear the mark can be seen to do it.
    // createdAt is open to the caller because the age of a grant decides which duplicate survives.
    // The type is plain text, "user" or "role" in these tests.
    void storeGrant(const QString& id, const QString& target, const QString& key, bool allowed,
                    const QDateTime& createdAt = kOld, const QString& type = QStringLiteral("user"),
                    const QString& business = QStringLiteral("b1")) {
        db::PermissionGrantsCompanion o;
        o.isAllowed = allowed;
        o.isSynced = true;
        o.createdAt = createdAt;
        o.updatedAt = createdAt;
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(id, business, type, target, key, o)));
    }
    // Unfiltered: rows of all businesses and target types are returned, so callers must pick out
    // what they compare.
    std::vector<db::PermissionGrant> grants() { return runTask(db->select(db->permissionGrants())); }

    // Builds the save of one target's changes. They pass through set(), so they keep the order
    // given and a repeated key would replace its earlier value.
    PermissionSaveRequest request(const QString& target, std::vector<std::pair<QString, bool>> changes,
                                  PermissionTargetType type = PermissionTargetType::User) {
        PermissionSaveRequest r{.type = type, .targetId = target, .changes = {}, .now = kNow};
        for (const auto& [key, allowed] : changes) r.changes.set(key, allowed);
        return r;
    }
    // Calls the reading function directly on an executor, for business "b1", so no session or
    // permission plays a part. The arguments are captured by value, which keeps the task
    // independent of the caller's strings.
    PermissionMatrixView view(PermissionTargetType type, const QString& search, std::optional<QString> wished) {
        return runTask(db->run([type, search, wished](db::Executor& ex) {
            return admin::readPermissionMatrix(ex, QStringLiteral("b1"), type, search, wished);
        }));
    }
    // Takes a request rather than a callable, unlike the test::refusalOf the other tests use. It
    // catches only Exception; an error of another type would pass through and fail the test.
    std::string refusalOf(PermissionSaveRequest r) {
        try {
            runTask(service().save(std::move(r)));
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        // Reached only when save() returned normally, so comparing with this text asserts success.
        return "(no refusal)";
    }
};

TEST(PermissionAreas, ThirtyActionsInFiveAreasInDisplayOrder) {
    const auto& areas = admin::permissionAreas();
    ASSERT_EQ(areas.size(), 5u);
    EXPECT_STREQ(areas[0].title, "Sales");
    EXPECT_STREQ(areas[4].title, "Administration");
    // The same actions as one flat list, area after area: it starts with a sales key and ends
    // inside Administration.
    const auto all = admin::allPermissionActions();
    ASSERT_EQ(all.size(), 30u);
    EXPECT_STREQ(all.front().key, "sales.view");
    // The 28th of 30, a fixed position in the middle of the last area. EXPECT_STREQ compares the
    // text; EXPECT_EQ on these pointers would compare addresses.
    EXPECT_STREQ(all[27].key, "admin.permissions");
    EXPECT_STREQ(all[27].label, "Perms");
    EXPECT_STREQ(all.back().description, "Run sync controls");
}

TEST(PermissionChangesOrder, ChoosingAKeyAgainReplacesItsValueInPlace) {
    PermissionChanges changes;
    changes.set("sales.view", true);
    changes.set("sales.edit", true);
    // The first key again, with the opposite value, after another key was chosen in between.
    changes.set("sales.view", false);
    // Three calls, two changes: a key is held once, with its latest value.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.items()[0], (PermissionChanges::Change{"sales.view", false}));
    // Starting from sales.view and reports.view, the false entry takes sales.view out, the true
    // entry adds sales.edit, and reports.view, which no change names, stays.
    EXPECT_EQ(changes.appliedTo({"sales.view", "reports.view"}), (QSet<QString>{"sales.edit", "reports.view"}));
}

TEST_F(PermissionMatrixTest, TargetsOfEachTypeWithTitlesSubtitlesAndSearch) {
    storeUser("u2", "Zed", "zed@acme.test", QStringLiteral("Stores"));
    storeUser("u3", "Bea", "bea@acme.test", QStringLiteral("  "), "manager");
    storeUser("u9", "Other", "other@else.test", std::nullopt, "employee", "b2");
    // Ada is inactive and would sort first, so if the filter failed she would head the list below.
    db::UsersCompanion left;
    left.isActive = false;
    runTask(db->insert(db->users(), db::UsersCompanion::insert("u8", "b1", "Ada", "ada@acme.test", "h", left)));
    storeRole("r1", "Cashier");
    storeRole("r2", "Auditor", QStringLiteral("Reads the books"));
    storeDepartment("d1", "Stores");
    // A role shows by its name: the business role's, or the built-in one's;
    // a role this device does not hold is a custom one.
    storeUser("u4", "Cai", "cai@acme.test", std::nullopt, "r1");
    storeUser("u5", "Dot", "dot@acme.test", std::nullopt, "admin");
    storeUser("u6", "Eve", "eve@acme.test", std::nullopt, "r-not-here");

    // Sorted by name, without u9 of "b2" and the inactive u8. The subtitle is the role's name,
    // followed by a dot and the department where there is one; Bea's blank department adds
    // nothing.
    EXPECT_EQ(view(PermissionTargetType::User, "", std::nullopt).targets,
              (std::vector<PermissionTarget>{{"u3", "Bea", "Manager"},
                                             {"u4", "Cai", "Cashier"},
                                             {"u5", "Dot", "Admin"},
                                             {"u6", "Eve", "Custom role"},
                                             {"u2", "Zed", "Employee • Stores"}}));
    // Only the roles stored for the business are targets; the built-in ones seen in the users'
    // subtitles are not listed. A role without a description gets a general subtitle.
    EXPECT_EQ(view(PermissionTargetType::Role, "", std::nullopt).targets,
              (std::vector<PermissionTarget>{{"r2", "Auditor", "Reads the books"},
                                             {"r1", "Cashier", "Custom business role"}}));
    EXPECT_EQ(view(PermissionTargetType::Department, "", std::nullopt).targets,
              (std::vector<PermissionTarget>{{"d1", "Stores", "Department permissions"}}));

    struct Case {
        PermissionTargetType type;
        const char* search;
        std::vector<QString> ids;
    };
    // The search is trimmed and ignores case: " STORES " finds Zed through his department. This
    // differs from the department search, which is not trimmed.
    const std::vector<Case> cases = {
        {PermissionTargetType::User, " STORES ", {"u2"}},    // department
        {PermissionTargetType::User, "bea@", {"u3"}},        // e-mail
        {PermissionTargetType::Role, "books", {"r2"}},       // description
        {PermissionTargetType::Department, "x", {}},
    };
    for (const Case& c : cases) {
        std::vector<QString> ids;
        // Only the ids are collected, since titles and subtitles are already covered above.
        for (const auto& t : view(c.type, c.search, std::nullopt).targets) ids.push_back(t.id);
        EXPECT_EQ(ids, c.ids) << c.search;
    }
}

TEST_F(PermissionMatrixTest, TheSelectionFallsBackToTheFirstListedTargetWithItsAllowedKeys) {
    storeUser("u2", "Zed", "zed@acme.test");
    storeUser("u3", "Bea", "bea@acme.test");
    // Each grant tests one rule for u3. g1 and g2 repeat a key and must yield one entry; g3 is a
    // row that does not allow; g5 carries the id u3 but the type "role"; g6 belongs to another
    // user. That leaves sales.view and legacy.key.
    storeGrant("g1", "u3", "sales.view", true);
    storeGrant("g2", "u3", "sales.view", true);
    storeGrant("g3", "u3", "sales.edit", false);
    storeGrant("g4", "u3", "legacy.key", true);
    storeGrant("g5", "u3", "reports.view", true, kOld, "role");
    storeGrant("g6", "u2", "admin.users", true);

    // The wished target is on the list, so it is selected although Bea comes first by name.
    const PermissionMatrixView wished = view(PermissionTargetType::User, "", QStringLiteral("u2"));
    EXPECT_EQ(wished.selectedId, QStringLiteral("u2"));
    EXPECT_EQ(wished.granted, QSet<QString>{"admin.users"});

    // The search hides the wished u2. The selection moves to the first listed target, and the
    // granted keys are those of u3, not of the target asked for.
    const PermissionMatrixView hidden = view(PermissionTargetType::User, "bea", QStringLiteral("u2"));
    EXPECT_EQ(hidden.selectedId, QStringLiteral("u3"));
    EXPECT_EQ(hidden.granted, (QSet<QString>{"sales.view", "legacy.key"}));

    // No role is stored, so the list is empty and there is nothing to fall back to.
    EXPECT_EQ(view(PermissionTargetType::Role, "", std::nullopt).selectedId, std::nullopt);
}

// One change per case, for user "u2", with or without a grant row beforehand.
TEST_F(PermissionMatrixTest, EachChangeWritesAndQueuesItsGrantRow) {
    struct Case {
        const char* name;
        std::optional<bool> before;  // the stored row's is_allowed; none: no row
        bool chosen;
        const char* action;  // queued; nullptr: nothing written or queued
    };
    // A missing row already means "not allowed", so withdrawing a key that was never granted needs
    // no write. A row that exists is changed in place in both directions and is never deleted.
    const std::vector<Case> cases = {
        {"new grant", std::nullopt, true, "create"},
        {"withdrawal", true, false, "update"},
        {"re-allowed", false, true, "update"},
        {"withdrawal without a row", std::nullopt, false, nullptr},
    };
    storeUser("u2", "Zed", "zed@acme.test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied before each case, so the row counts below belong to that case
        // alone. The user stays, because save() refuses an unknown target.
        runTask(db->deleteAllRows(db->permissionGrants()));
        runTask(db->deleteAllRows(db->syncQueue()));
        // Stored directly, so the earlier row leaves nothing in the queue.
        if (c.before) storeGrant("g1", "u2", "sales.view", *c.before);

        // The result is 1 in all four cases, also in the last one, where nothing is written. It
        // therefore does not count the rows written.
        EXPECT_EQ(runTask(service().save(request("u2", {{"sales.view", c.chosen}}))), 1);

        const auto rows = grants();
        const auto queued = queueRows();
        if (!c.action) {
            EXPECT_TRUE(rows.empty());
            EXPECT_TRUE(queued.empty());
            // Skips the checks below, which read rows[0] and queued[0].
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        const db::PermissionGrant& row = rows[0];
        EXPECT_EQ(row.isAllowed, c.chosen);
        // storeGrant marks its rows as synced, so for the two updates this shows that the save
        // cleared the mark.
        EXPECT_FALSE(row.isSynced);
        EXPECT_EQ(row.updatedAt, kNow);
        // An update keeps the original creation time; only a new row takes the time of the save.
        EXPECT_EQ(row.createdAt, c.before ? kOld : kNow);
        // The existing row is reused under its own id. A new row's id is not known in advance and
        // is checked only against the queue row.
        if (c.before) { EXPECT_EQ(row.id, "g1"); }
        EXPECT_EQ(row.targetType, "user");
        EXPECT_EQ(row.targetId, "u2");

        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].actionType, c.action);
        EXPECT_EQ(queued[0].tableRef, "permission_grants");
        EXPECT_EQ(queued[0].recordId, row.id);
        const json payload = json::parse(queued[0].payload.toStdString());
        // Updates and creations send the same full set of keys, so an update repeats created_at
        // and the target as well.
        EXPECT_EQ(test::payloadKeysOf(payload), kGrantKeys);
        EXPECT_EQ(payload["is_allowed"], c.chosen);
        EXPECT_EQ(payload["created_at"], db::payloadTimeText(row.createdAt).toStdString());
    }
}

TEST_F(PermissionMatrixTest, DuplicatesAreReducedToOneAllowedRowAndTheirDeletionsQueued) {
    storeRole("r1", "Cashier");
    // Three rows for one key of one target. d1 is the oldest but does not allow; d2 and d3 allow,
    // d2 being a day older. Allowed before refused, then older before newer, gives d2, d3, d1, so
    // d2 stays.
    storeGrant("d1", "r1", "sales.view", false, kOld, "role");
    storeGrant("d2", "r1", "sales.view", true, kOld.addDays(1), "role");
    storeGrant("d3", "r1", "sales.view", true, kOld.addDays(2), "role");
    storeGrant("x1", "r1", "sales.view", true, kOld, "user");  // another target type
    storeGrant("x2", "r1", "sales.view", true, kOld, "role", "b2");  // another business

    // The change names products.view, not the duplicated sales.view: a save cleans duplicates of
    // the target's other keys too.
    runTask(service().save(request("r1", {{"products.view", true}}, PermissionTargetType::Role)));

    std::vector<QString> ids;
    for (const auto& g : grants())
        if (g.actionKey == "sales.view") ids.push_back(g.id);
    // Sorted because the test does not rely on the order in which the rows are read.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<QString>{"d2", "x1", "x2"}));

    std::vector<std::pair<QString, std::optional<QString>>> queued;
    for (const auto& q : queueRows()) queued.emplace_back(q.actionType, q.recordId);
    // Two deletions and one creation. The survivor d2 gets no row of its own, since it was not
    // altered.
    ASSERT_EQ(queued.size(), 3u);
    // The allowed rows come first; the oldest of them stays.
    EXPECT_EQ(queued[0], (std::pair<QString, std::optional<QString>>{"delete", QStringLiteral("d3")}));
    EXPECT_EQ(queued[1], (std::pair<QString, std::optional<QString>>{"delete", QStringLiteral("d1")}));
    // The chosen change is queued after the cleaning.
    EXPECT_EQ(queued[2].first, "create");
    // A deletion needs only the two ids.
    const json deletion = json::parse(queueRows()[0].payload.toStdString());
    EXPECT_EQ(test::payloadKeysOf(deletion), (std::vector<std::string>{"id", "business_id"}));
}

TEST_F(PermissionMatrixTest, AFailingWriteLeavesNothingBehind) {
    storeUser("u2", "Zed", "zed@acme.test");
    // Two equal grants make the save queue a deletion before the creation for sales.edit, which
    // gives the trigger below a second insert to refuse.
    storeGrant("g1", "u2", "sales.view", true);
    storeGrant("g2", "u2", "sales.view", true);
    // The second queue row of the save fails.
    runTask(db->run([](db::Executor& ex) {
        // The first insert finds an empty queue and passes; the second counts one row and aborts.
        // The failure thus comes midway, when a duplicate is already deleted and its queue row
        // written.
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_second BEFORE INSERT ON sync_queue "
                                  "WHEN (SELECT COUNT(*) FROM sync_queue) >= 1 "
                                  "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    }));

    EXPECT_THROW(runTask(service().save(request("u2", {{"sales.edit", true}}))), std::exception);

    // Both duplicates are back and sales.edit is missing, and the queue row that had been accepted
    // is gone too: cleaning and change stand or fall together.
    EXPECT_EQ(grants().size(), 2u);
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(PermissionMatrixTest, RefusalsWriteNothing) {
    storeUser("u2", "Zed", "zed@acme.test");
    storeUser("u5", "Eve", "eve@acme.test");
    EXPECT_EQ(refusalOf(request("nobody", {{"sales.view", true}})),
              PermissionMatrixService::targetNotFound().toStdString());
    // u2 exists, but as a user. The target is looked up under the type requested, so its id is
    // unknown among the roles.
    EXPECT_EQ(refusalOf(request("u2", {{"sales.view", true}}, PermissionTargetType::Role)),
              PermissionMatrixService::targetNotFound().toStdString());

    // Signs in as u5, one of the stored users, so that a grant on that id can apply to the
    // session.
    signIn(test::anEmployee().user("u5"));
    EXPECT_EQ(refusalOf(request("u2", {{"sales.view", true}})),
              PermissionMatrixService::permissionMessage().toStdString());
    // The key itself lets an employee manage every key.
    storeGrant("own", "u5", "admin.permissions", true);
    // The grant was stored after signing in and works on the very next call, with no new sign-in.
    EXPECT_EQ(refusalOf(request("u2", {{"sales.view", true}})), "(no refusal)");

    signOut();
    EXPECT_EQ(refusalOf(request("u2", {{"sales.view", true}})), kit::notLoggedInMessage().toStdString());
    EXPECT_EQ(grants().size(), 2u);  // "own" and the employee's one save
}

TEST_F(PermissionMatrixTest, TheSynchronisationsOutcomeIsReported) {
    connectivity->setOnline(false);
    // Started before the clock moves and awaited afterwards. The offline answer comes only after a
    // second reading, which waits for the test clock; awaiting at once would leave nobody to
    // advance it.
    auto run = service().synchronise();
    clock->advance(std::chrono::milliseconds(container.read(syncProvider).offlineRecheckMs));  // the second reading
    const std::optional<QString> offline = runTask(std::move(run));
    // A failure comes back as its message, not as an exception; once online, the empty optional
    // stands for success.
    EXPECT_EQ(offline, QStringLiteral("No internet connection"));

    connectivity->setOnline(true);
    EXPECT_EQ(runTask(service().synchronise()), std::nullopt);
}

TEST_F(PermissionMatrixTest, ARoleIsStoredTrimmedAndQueuedWithoutASynchronisation) {
    const auto role = runTask(service().createRole({.name = "  Cashier ", .description = "   "}, kNow));
    ASSERT_TRUE(role.has_value());
    EXPECT_EQ(role->name, "Cashier");
    // The blank description becomes null both in the stored role and in the payload.
    EXPECT_EQ(role->description, std::nullopt);
    EXPECT_TRUE(role->isActive);
    EXPECT_EQ(role->createdAt, kNow);

    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].actionType, "create");
    EXPECT_EQ(queued[0].tableRef, "business_roles");
    const json payload = json::parse(queued[0].payload.toStdString());
    // Besides the entered fields the payload carries is_active and both times, which a new
    // branch's payload does not.
    EXPECT_EQ(test::payloadKeysOf(payload), (std::vector<std::string>{"id", "business_id", "name", "description",
                                                                      "is_active", "created_at", "updated_at"}));
    EXPECT_TRUE(payload["description"].is_null());
    EXPECT_EQ(payload["is_active"], true);
    // The queue row is counted as pending but no run was started: the status is still idle.
    EXPECT_EQ(container.read(syncProvider).state().status, SyncStatus::idle);
    EXPECT_EQ(container.read(syncProvider).state().pending, 1);

    // The blank name alone prevents the creation, even with a description given, and is answered
    // with an empty optional.
    EXPECT_EQ(runTask(service().createRole({.name = "  ", .description = "x"}, kNow)), std::nullopt);
    // Still the one role created at the top.
    EXPECT_EQ(runTask(db->select(db->businessRoles())).size(), 1u);
}

}  // namespace
}  // namespace vx
