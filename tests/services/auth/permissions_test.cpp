// Permission keys: who holds which key, the values the gates follow, the
// gate's decision and the shared synchronisation wait.
#include "services/auth/permissions.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/users_table.h"
#include "database_test.h"
#include "manual_clock.h"

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

constexpr const char* kBusiness = "b1";
constexpr const char* kOtherBusiness = "b2";

// Builds a signed-in session in kBusiness, by default a plain employee without a branch. Its role
// is only the session's copy; the users row may hold another.
AppSession sessionOf(const char* userId, const char* role = "employee", std::optional<QString> branch = std::nullopt) {
    return AppSession{.userId = userId, .businessId = kBusiness, .branchId = std::move(branch), .name = "Ann",
                      .email = "ann@shop.test", .role = role};
}

// Tests use this in two ways: keysOf reads the key set once, straight from the database, while
// signIn sets up providers whose values then follow the rows and the session.
class PermissionsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
    void TearDown() override {
        // The providers work on the database, so they go before it is taken down.
        container.reset();
        DatabaseTest::TearDown();
    }

    // Without a department the column stays null, which is a different case from a name made of
    // spaces. The address is built from the id, so users do not share one.
    void addUser(const char* id, const char* role, std::optional<QString> department = std::nullopt) {
        db::UsersCompanion extra;
        extra.role = QString::fromLatin1(role);
        extra.department = std::move(department);
        runTask(db->insert(db->users(), db::UsersCompanion::insert(id, kBusiness, "User", QString::fromLatin1(id) + "@x",
                                                                    "hash", extra)));
    }
    void addDepartment(const char* id, const char* name, bool active = true, const char* business = kBusiness) {
        db::DepartmentsCompanion extra;
        extra.isActive = active;
        runTask(db->insert(db->departments(), db::DepartmentsCompanion::insert(id, business, name, extra)));
    }
    // The type says what kind of receiver the target is: a user's id, a role or a department's id.
    // With allowed set to false the row exists but counts as taken back.
    void grant(const char* id, const char* type, const char* target, const char* key, bool allowed = true,
               const char* business = kBusiness) {
        db::PermissionGrantsCompanion extra;
        extra.isAllowed = allowed;
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(id, business, type, target, key, extra)));
    }
    void addBranch(const char* id, bool isMain, bool active = true) {
        db::BranchesCompanion extra;
        extra.isMain = isMain;
        extra.isActive = active;
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, kBusiness, "Branch", extra)));
    }
    // Computes the set afresh on each call, without a container. Errors come out as exceptions,
    // where the provider would show an error state.
    PermissionKeys keysOf(const AppSession& session) {
        return runTask(db->run([session](db::Executor& ex) { return readPermissionKeys(ex, session); }));
    }

    // A container on this test's database, signed in as the given session.
    void signIn(std::optional<AppSession> session) {
        // A new container starts with no computed values, so a loop that signs in for each case
        // does not see the answers of the case before.
        container = std::make_unique<ProviderContainer>();
        container->overrideWith(db::dbProvider, db);
        // The test keeps its own pointer to this value, so it can change the session later while
        // the providers are running.
        sessionValue = std::make_shared<ValueNotifier<std::optional<AppSession>>>(std::move(session));
        container->overrideWith(sessionProvider, sessionValue);
    }
    // The reference belongs to the current container. Call this again after another signIn and do
    // not keep the result.
    PermissionKeysNotifier& keys() { return container->read(currentPermissionKeysProvider); }
    PermissionManagementNotifier& manage() { return container->read(currentUserCanManagePermissionsProvider); }
    // Also false while the set is loading or has failed, so a missing key alone does not show that
    // the set has been computed.
    bool keysHold(const char* key) {
        return keys().state().hasValue() && keys().state().value().contains(QString::fromLatin1(key));
    }

    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<ValueNotifier<std::optional<AppSession>>> sessionValue;
};

TEST(SessionCan, AdminExactlyPassesEveryoneElseNeedsTheKey) {
    const PermissionKeys salesView{"sales.view"};
    struct Case {
        const char* name;
        std::optional<AppSession> session;
        PermissionKeys keys;
        bool expected;
    };
    // The role is compared exactly, with its case, so "Admin" is an ordinary role that needs the
    // key. The signed-out case holds the key to show that a session is required first.
    const Case cases[] = {
        {"signed out, even with the key", std::nullopt, salesView, false},
        {"admin without keys", sessionOf("u1", "admin"), {}, true},
        {"Admin is not admin", sessionOf("u1", "Admin"), {}, false},
        {"holder of the key", sessionOf("u1", "manager"), salesView, true},
        {"holder of another key", sessionOf("u1", "manager"), {"sales.create"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sessionCan(c.session, c.keys, "sales.view"), c.expected);
    }
}

TEST_F(PermissionsTest, KeysComeFromTheUserTheRowsRoleAndTheDepartment) {
    // The row's role, r-cashier, differs on purpose from the session's role, manager, so that the
    // result shows which of the two was used.
    addUser("u1", "r-cashier", QStringLiteral("Sales"));
    addDepartment("d-sales", "Sales");
    grant("g1", "user", "u1", "sales.view");
    grant("g2", "role", "r-cashier", "products.view");
    grant("g3", "department", "d-sales", "finance.view");
    // Taken back: gives nothing, and does not take away what another grant gives.
    grant("g4", "user", "u1", "admin.users", false);
    // sales.view is allowed by g1 and taken back here; one allowed grant is enough, whichever
    // receiver it comes through.
    grant("g5", "role", "r-cashier", "sales.view", false);
    // The session's copy of the role does not receive grants; the row's does.
    grant("g6", "role", "manager", "reports.view");
    // Another business's grant never counts, even to the same user.
    grant("g7", "user", "u1", "admin.branches", true, kOtherBusiness);
    // Other receivers.
    grant("g8", "user", "u2", "reports.pnl");
    // The target is the department's name where its id belongs, so this grant reaches nobody.
    grant("g9", "department", "Sales", "reports.sales");

    // One key from each way in: g1 through the user, g2 through the row's role and g3 through the
    // department.
    EXPECT_EQ(keysOf(sessionOf("u1", "manager")), (PermissionKeys{"sales.view", "products.view", "finance.view"}));
}

TEST_F(PermissionsTest, DepartmentGrantsNeedTheBusinessesActiveDepartmentOfTheTrimmedName) {
    addDepartment("d-sales", "Sales");
    addDepartment("d-old", "Stores", false);
    addDepartment("d-elsewhere", "Finance", true, kOtherBusiness);
    // All three departments get the same key, so a wrong match with the inactive or the foreign
    // one would show as the key being held.
    grant("g1", "department", "d-sales", "finance.view");
    grant("g2", "department", "d-old", "finance.view");
    grant("g3", "department", "d-elsewhere", "finance.view");

    struct Case {
        const char* name;
        std::optional<QString> department;
        bool expected;
    };
    // Spaces and tabs around the user's department are ignored, but the rest must match in full
    // and in case. A name of only spaces trims to nothing and counts as no department.
    const Case cases[] = {
        {"exact name", "Sales", true},
        {"spaces around", "  Sales\t", true},
        {"other case", "sales", false},
        {"longer name", "Sales Team", false},
        {"inactive department", "Stores", false},
        {"department of another business", "Finance", false},
        {"only spaces", "   ", false},
        {"no department", std::nullopt, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own user, u1 to u8, because the rows of earlier cases stay in the
        // database.
        const QByteArray id = QByteArray("u") + QByteArray::number(++n);
        addUser(id.constData(), "employee", c.department);
        EXPECT_EQ(keysOf(sessionOf(id.constData())).contains("finance.view"), c.expected);
    }
}

// With no users row there is no role and no department to go by. The session's role does not stand
// in for them, so the grant to "employee" is left out.
TEST_F(PermissionsTest, WithoutALocalRowOnlyTheUsersOwnGrantsCount) {
    grant("g1", "user", "ghost", "sales.view");
    grant("g2", "role", "employee", "products.view");
    EXPECT_EQ(keysOf(sessionOf("ghost", "employee")), PermissionKeys{"sales.view"});
}

TEST_F(PermissionsTest, TwoActiveDepartmentsOfTheUsersNameFailTheKeySet) {
    addUser("u1", "employee", QStringLiteral("Sales"));
    addDepartment("d1", "Sales");
    addDepartment("d2", "Sales");
    grant("g1", "user", "u1", "sales.view");
    // The name is ambiguous, and neither department is picked. The whole set fails, including
    // sales.view, which the user holds directly.
    EXPECT_ANY_THROW(keysOf(sessionOf("u1")));

    // The session has a branch because the decision below depends on it: without one, the refusal
    // would not point to a synchronisation.
    signIn(sessionOf("u1", "employee", QStringLiteral("br1")));
    ASSERT_TRUE(waitUntil([&] { return keys().state().hasError(); }));
    // A failed key set refuses every guarded page, and may be fixed by a synchronisation.
    const GateDecision d = decidePermissionGate(sessionValue->value(), "sales.view", false, keys().state(),
                                                AsyncValue<bool>::data(false));
    EXPECT_EQ(d, (GateDecision{GateStatus::Denied, kNoPermissionMessage, true}));
}

TEST_F(PermissionsTest, TheKeySetFollowsTheGrantsAndTheSession) {
    addUser("u1", "employee");
    signIn(sessionOf("u1"));
    // The set is read from the database in the background, so the first look finds it loading;
    // waitUntil then lets the work finish.
    EXPECT_TRUE(keys().state().isLoading());
    ASSERT_TRUE(waitUntil([&] { return keys().state().hasValue(); }));
    EXPECT_TRUE(keys().state().value().isEmpty());

    grant("g1", "user", "u1", "sales.view");
    ASSERT_TRUE(waitUntil([&] { return keysHold("sales.view"); }));

    // The row stays and only its flag changes, so the set has to follow updates as well as
    // inserts.
    runTask(db->update(db->permissionGrants(), db->permissionGrants().id().equals("g1"),
                       db::PermissionGrantsCompanion{.isAllowed = false}));
    ASSERT_TRUE(waitUntil([&] { return keys().state().hasValue() && keys().state().value().isEmpty(); }));

    // Everything for the second user is written before the switch, so the change of session alone
    // has to bring the new set.
    grant("g2", "user", "u2", "reports.view");
    addUser("u2", "employee");
    sessionValue->set(sessionOf("u2"));
    // Another user's session drops the old value at once, so the keys of u1 are not shown for u2
    // while the new set is read.
    EXPECT_TRUE(keys().state().isLoading());
    ASSERT_TRUE(waitUntil([&] { return keysHold("reports.view"); }));

    // An administrator passes through sessionCan, not the set; nobody holds nothing.
    sessionValue->set(sessionOf("u2", "admin"));
    // There is no wait here: for an administrator the set is empty at once, without a loading
    // state in between. The same goes for signing out below.
    EXPECT_TRUE(keys().state().hasValue() && keys().state().value().isEmpty());
    sessionValue->set(std::nullopt);
    EXPECT_TRUE(keys().state().hasValue() && keys().state().value().isEmpty());
}

TEST_F(PermissionsTest, TheKeySetFollowsTheUsersRowAndTheDepartments) {
    addUser("u1", "r-old");
    grant("g1", "role", "r-old", "sales.view");
    grant("g2", "role", "r-new", "products.view");
    // The grant is there before its department. It gives nothing until d1 exists, is active and
    // bears the name on the user's row.
    grant("g3", "department", "d1", "reports.view");
    signIn(sessionOf("u1"));
    ASSERT_TRUE(waitUntil([&] { return keysHold("sales.view"); }));

    // A new role on the user's row.
    runTask(db->update(db->users(), db->users().id().equals("u1"), db::UsersCompanion{.role = QStringLiteral("r-new")}));
    ASSERT_TRUE(waitUntil([&] { return keysHold("products.view"); }));
    // The new role replaces the old one, so the keys of the two roles are not added together.
    EXPECT_FALSE(keysHold("sales.view"));

    // A department on the user's row, then its department appears, is
    // switched off and renamed.
    runTask(db->update(db->users(), db->users().id().equals("u1"),
                       db::UsersCompanion{.department = QStringLiteral("Sales")}));
    addDepartment("d1", "Sales");
    ASSERT_TRUE(waitUntil([&] { return keysHold("reports.view"); }));
    runTask(db->update(db->departments(), db->departments().id().equals("d1"),
                       db::DepartmentsCompanion{.isActive = false}));
    ASSERT_TRUE(waitUntil([&] { return !keysHold("reports.view"); }));
    // Makes sure the set is a real value. The wait above would also have ended on a set that was
    // loading or had failed.
    EXPECT_TRUE(keysHold("products.view"));
    // The department is active again but now named "Stores", while the user's row still says
    // "Sales", so the two do not match.
    runTask(db->update(db->departments(), db->departments().id().equals("d1"),
                       db::DepartmentsCompanion{.name = QStringLiteral("Stores"), .isActive = true}));
    // Nothing is expected to change, so there is no state to wait for. Running the pending events
    // gives a wrong update the chance to appear before the check.
    test::processEvents();
    EXPECT_FALSE(keysHold("reports.view"));
    runTask(db->update(db->users(), db->users().id().equals("u1"),
                       db::UsersCompanion{.department = QStringLiteral("Stores")}));
    ASSERT_TRUE(waitUntil([&] { return keysHold("reports.view"); }));

    // Computing afresh keeps the current value until the new one arrives.
    keys().invalidate();
    // Unlike a change of session, this is the same user, so the old set stays in use and a page
    // does not lose its keys for a moment.
    EXPECT_TRUE(keysHold("reports.view"));
    ASSERT_TRUE(waitUntil([&] { return keys().state().hasValue(); }));
    EXPECT_TRUE(keysHold("reports.view"));
}

// Two conditions have to hold together: the user is an administrator or holds admin.permissions,
// and the session has no branch or is on the active main branch.
TEST_F(PermissionsTest, ManagingPermissionsNeedsTheKeyAndTheMainBranch) {
    addUser("u1", "employee");
    addUser("u2", "employee");
    grant("g1", "user", "u2", "admin.permissions");
    addBranch("main", true);
    addBranch("shop", false);
    // Marked as main but switched off, to show that the mark alone is not enough.
    addBranch("closed-main", true, false);

    struct Case {
        const char* name;
        std::optional<AppSession> session;
        bool expected;
    };
    // The administrator is held to the branch rule too: on "shop" the answer is no, although the
    // role passes the key check. An id with no branch row is refused in the same way as an
    // ordinary branch.
    const Case cases[] = {
        {"signed out", std::nullopt, false},
        {"admin without a branch", sessionOf("u1", "admin"), true},
        {"admin on the main branch", sessionOf("u1", "admin", QStringLiteral("main")), true},
        {"admin on another branch", sessionOf("u1", "admin", QStringLiteral("shop")), false},
        {"admin on an inactive main branch", sessionOf("u1", "admin", QStringLiteral("closed-main")), false},
        {"admin on an unknown branch", sessionOf("u1", "admin", QStringLiteral("gone")), false},
        {"holder without a branch", sessionOf("u2"), true},
        {"holder on the main branch", sessionOf("u2", "employee", QStringLiteral("main")), true},
        {"holder on another branch", sessionOf("u2", "employee", QStringLiteral("shop")), false},
        {"no key, no branch", sessionOf("u1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.session);
        // The answer depends on rows that are read in the background, so the value has to arrive
        // before it can be compared.
        ASSERT_TRUE(waitUntil([&] { return manage().state().hasValue(); }));
        EXPECT_EQ(manage().state().value(), c.expected);
    }
}

TEST_F(PermissionsTest, ManagingPermissionsFollowsTheBranchRow) {
    addBranch("main", true);
    signIn(sessionOf("u1", "admin", QStringLiteral("main")));
    ASSERT_TRUE(waitUntil([&] { return manage().state().hasValue() && manage().state().value(); }));
    // The session and the role stay as they were; the change to the branch row alone has to turn
    // the answer to no.
    runTask(db->update(db->branches(), db->branches().id().equals("main"), db::BranchesCompanion{.isMain = false}));
    ASSERT_TRUE(waitUntil([&] { return manage().state().hasValue() && !manage().state().value(); }));
}

TEST(PermissionGateDecision, ShowsThePageTheRefusalOrTheWait) {
    using Keys = AsyncValue<PermissionKeys>;
    using Flag = AsyncValue<bool>;
    // The error states need a real exception to carry. The decision shows its own message and not
    // this text.
    const auto failed = std::make_exception_ptr(std::runtime_error("x"));
    const QString refused = kNoPermissionMessage;
    const QString mainOnly = kMainBranchOnlyMessage;
    struct Case {
        const char* name;
        std::optional<AppSession> session;
        // Chooses which value decides: the key set when false, the managing flag when true. The
        // other value is ignored, which the cases show by leaving it loading or giving it the
        // opposite answer.
        bool mainBranchOnly;
        Keys keys;
        Flag manage;
        GateDecision expected;
    };
    // The last field of a decision is true only for a refusal for want of a key on a session with
    // a branch. Take u1 with an empty set: without a branch it is false, with "br" it is true. A
    // failed value counts as a refusal, not as loading, so a page does not wait for an answer that
    // will not come.
    const Case cases[] = {
        {"signed out", std::nullopt, false, Keys::data({"sales.view"}), Flag::data(true),
         {GateStatus::SignedOut, refused, false}},
        {"keys loading", sessionOf("u1"), false, Keys::loading(), Flag::data(true), {GateStatus::Loading, {}, false}},
        {"key held", sessionOf("u1"), false, Keys::data({"sales.view"}), Flag::loading(), {GateStatus::Allowed, {}, false}},
        {"admin, empty set", sessionOf("u1", "admin"), false, Keys::data({}), Flag::data(false),
         {GateStatus::Allowed, {}, false}},
        {"refused without a branch", sessionOf("u1"), false, Keys::data({}), Flag::data(true),
         {GateStatus::Denied, refused, false}},
        {"refused on a branch", sessionOf("u1", "employee", QStringLiteral("br")), false, Keys::data({}),
         Flag::data(true), {GateStatus::Denied, refused, true}},
        {"keys failed on a branch", sessionOf("u1", "employee", QStringLiteral("br")), false, Keys::error(failed),
         Flag::data(true), {GateStatus::Denied, refused, true}},
        {"main branch: waiting", sessionOf("u1"), true, Keys::data({}), Flag::loading(), {GateStatus::Loading, {}, false}},
        {"main branch: may manage", sessionOf("u1"), true, Keys::loading(), Flag::data(true),
         {GateStatus::Allowed, {}, false}},
        {"main branch: may not", sessionOf("u1", "admin", QStringLiteral("br")), true, Keys::data({}), Flag::data(false),
         {GateStatus::NeedsMainBranch, mainOnly, false}},
        {"main branch: failed", sessionOf("u1"), true, Keys::data({}), Flag::error(failed),
         {GateStatus::NeedsMainBranch, mainOnly, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decidePermissionGate(c.session, "sales.view", c.mainBranchOnly, c.keys, c.manage), c.expected);
    }
}

// --- The shared synchronisation wait ------------------------------------------------------

class SyncThrottleTest : public ::testing::Test {
protected:
    // Declared before the throttle, as are the counter and the flag: members are set up in the
    // order of declaration, and the throttle is given this clock and a function that uses the
    // other two.
    test::ManualClock clock{QDateTime(QDate(2024, 5, 1), QTime(9, 0))};
    int runs = 0;
    bool failRuns = false;
    // Stands in for the real synchronisation. The run is counted before it can fail, so failed
    // attempts are in the count too, and the flag is read on each run, so a test can set it after
    // the fixture is built.
    SyncThrottle throttle{[this]() -> QCoro::Task<void> {
                              ++runs;
                              if (failRuns) throw Exception(QStringLiteral("Server unreachable"));
                              co_return;
                          },
                          clock};

    // Moves the clock by the given time and then acts as a page being opened. The result tells
    // whether that started a run. The steps add up, since each call moves the clock on from where
    // the last one left it.
    bool autoSyncAfter(int msecs) {
        if (msecs >= 0) clock.advance(std::chrono::milliseconds(msecs));
        else clock.setNow(clock.now().addMSecs(msecs));  // put back, as a corrected clock would be
        return runTask(throttle.autoSync());
    }
};

TEST_F(SyncThrottleTest, PagesOpenedWithin45SecondsSynchroniseOnce) {
    // Nothing has run yet, so the first page does not have to wait.
    EXPECT_TRUE(autoSyncAfter(0));
    EXPECT_FALSE(autoSyncAfter(30'000));
    EXPECT_FALSE(autoSyncAfter(14'999));  // 44.999 s after the run
    // The refused calls in between did not restart the wait: 30,000 + 14,999 + 1 ms is 45 s
    // counted from the first run.
    EXPECT_TRUE(autoSyncAfter(1));        // exactly 45 s
    EXPECT_EQ(runs, 2);
    // The time kept is that of the second run; the clock has not moved since.
    EXPECT_EQ(throttle.lastStarted(), clock.now());
}

TEST_F(SyncThrottleTest, TheButtonAlwaysRunsAndRestartsTheWait) {
    EXPECT_TRUE(autoSyncAfter(0));
    clock.advance(std::chrono::seconds(10));
    // Only 10 s after the page's run, well inside the wait, which the button does not observe.
    runTask(throttle.manualSync());
    EXPECT_FALSE(autoSyncAfter(40'000));  // 50 s after the page's run, 40 s after the button's
    // 40 + 5 makes 45 s since the button's run. The three runs are the first page, the button and
    // this page.
    EXPECT_TRUE(autoSyncAfter(5'000));
    EXPECT_EQ(runs, 3);
}

TEST_F(SyncThrottleTest, AClockThatWentBackDoesNotRun) {
    EXPECT_TRUE(autoSyncAfter(0));
    // The clock now says 8:59 against a last run at 9:00. The time passed is minus 60 s, which is
    // less than 45 s, so the wait goes on.
    EXPECT_FALSE(autoSyncAfter(-60'000));
}

TEST_F(SyncThrottleTest, OnlyTheButtonReportsAFailure) {
    failRuns = true;
    // True says that a run was started, not that it succeeded; the failure does not reach the page
    // as an exception.
    EXPECT_TRUE(autoSyncAfter(0));
    // The button gets the failure back inside the result, so the caller has to look at it; nothing
    // is thrown here either.
    const SyncRunResult result = runTask(throttle.manualSync());
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(userMessageOf(result.failure), "Server unreachable");
    // Both attempts count, the page's and the button's, although both failed.
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace vx
