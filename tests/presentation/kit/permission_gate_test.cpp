// The permission gate on screen: the guarded page, the no-permission page
// with its synchronisation, and the wait while the keys load.
#include "presentation/kit/router/permission_gate.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/users_table.h"
#include "database_test.h"

#include <QLabel>
#include <QPushButton>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// The ids u1 and b1 match the user added in SetUp and the rows grant() writes, so those grants
// apply to this session. A branch of nullopt means a user without one.
AppSession sessionOf(const char* role, std::optional<QString> branch) {
    return AppSession{.userId = "u1", .businessId = "b1", .branchId = std::move(branch), .name = "Ann",
                      .email = "ann@shop.test", .role = role};
}

// Fixture over a test database with one user. A test calls signIn first, because openGate and
// syncStatus both use the container it makes.
class PermissionGateTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        // The base sets up first, and the database must be open before the user row can go in.
        DatabaseTest::SetUp();
        open();
        runTask(db->insert(db->users(), db::UsersCompanion::insert("u1", "b1", "Ann", "ann@shop.test", "hash")));
    }
    void TearDown() override {
        // The gates were built on the container and the container was given the database, so they
        // are taken down in that order, ahead of the base.
        gates.clear();
        container.reset();
        DatabaseTest::TearDown();
    }

    void signIn(std::optional<AppSession> session) {
        // Replaces any earlier container, so a test that signs in again clears its gates first.
        container = std::make_unique<ProviderContainer>();
        container->overrideWith(db::dbProvider, db);
        container->overrideWith(sessionProvider,
                                std::make_shared<ValueNotifier<std::optional<AppSession>>>(std::move(session)));
        // Stands in for the real synchronisation: it changes neither the grants nor the status.
        // The run is counted before it can throw, so failed runs count too. syncFailure is read
        // when the run starts, so it may be set after signIn.
        container->overrideWith(permissionSyncRunnerProvider, std::make_shared<SyncRunner>([this]() -> QCoro::Task<void> {
                                    ++syncRuns;
                                    if (syncFailure) throw Exception(*syncFailure);
                                    co_return;
                                }));
    }
    PermissionGate& openGate(const char* key, bool mainBranchOnly = false) {
        // The gate gets a builder, not a finished page, so that the guarded page need not exist
        // while access is refused.
        gates.push_back(std::make_unique<PermissionGate>(
            *container, QString::fromLatin1(key), [] { return new QLabel(QStringLiteral("The guarded page")); },
            mainBranchOnly));
        gates.back()->resize(640, 480);
        gates.back()->show();
        // Each gate sits behind its own unique_ptr, so this reference stays valid when opening
        // another gate makes the vector grow.
        return *gates.back();
    }
    void grant(const char* key) {
        // Grants the key to user u1 in business b1.
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QString::fromLatin1(key), "b1", "user", "u1", key)));
    }
    static QString textOf(QWidget* root, const char* objectName) {
        auto* label = root->findChild<QLabel*>(QString::fromLatin1(objectName));
        // A label that is missing and one that is hidden both read as empty. isVisibleTo asks
        // whether it would show inside the root, whether or not the root itself is on screen.
        return label && label->isVisibleTo(root) ? label->text() : QString();
    }
    // The status lives in the container, so signing in again brings a new one and earlier settings
    // are lost.
    ValueNotifier<SyncSnapshot>& syncStatus() { return container->read(permissionSyncStatusProvider); }

    std::unique_ptr<ProviderContainer> container;
    std::vector<std::unique_ptr<PermissionGate>> gates;
    int syncRuns = 0;
    // When set, the next run throws an Exception with this text.
    std::optional<QString> syncFailure;
};

TEST_F(PermissionGateTest, WaitsThenRefusesThenOpensWhenTheGrantArrives) {
    signIn(sessionOf("employee", QStringLiteral("br1")));
    PermissionGate& gate = openGate("sales.view");
    // No events have been processed since the gate opened, so the keys are still loading: the gate
    // shows progress and has not built the guarded page.
    EXPECT_EQ(gate.currentView(), gate.progressIndicator());
    EXPECT_EQ(gate.child(), nullptr);

    ASSERT_TRUE(waitUntil([&] { return gate.noPermissionView() != nullptr; }));
    NoPermissionView* view = gate.noPermissionView();
    EXPECT_EQ(gate.currentView(), view);
    EXPECT_EQ(textOf(view, "noPermissionTitle"), "No Permission");
    EXPECT_EQ(textOf(view, "noPermissionMessage"), "You do not have permission to view this page.");
    EXPECT_EQ(textOf(view, "noPermissionHint"), "Ask a main-branch administrator to grant access, then sync this device.");
    EXPECT_EQ(view->syncButton()->text(), "Sync permissions");
    EXPECT_EQ(view->syncButton()->accessibleName(), "Sync permissions");
    EXPECT_TRUE(view->syncButton()->isEnabled());
    EXPECT_TRUE(view->canAutoSync());
    // The session has a branch, so the refused page starts one synchronisation without a click.
    ASSERT_TRUE(waitUntil([&] { return syncRuns == 1; }));

    // A second refused page within the wait does not synchronise again.
    PermissionGate& second = openGate("sales.create");
    ASSERT_TRUE(waitUntil([&] { return second.noPermissionView() != nullptr; }));
    // Gives a second synchronisation the chance to start; without it the count could still be 1
    // merely because nothing had run yet.
    test::processEvents();
    EXPECT_EQ(syncRuns, 1);

    // Only the database changes here. The gate notices the new grant by itself and swaps the
    // refusal for the page.
    grant("sales.view");
    ASSERT_TRUE(waitUntil([&] { return gate.child() != nullptr; }));
    EXPECT_EQ(gate.currentView(), gate.child());
    EXPECT_EQ(qobject_cast<QLabel*>(gate.child())->text(), "The guarded page");
    // The grant opens its own key alone, so the gate for sales.create stays shut.
    EXPECT_NE(second.currentView(), second.child());
}

TEST_F(PermissionGateTest, OnlyAUserWithABranchSynchronisesOnOpening) {
    struct Case {
        const char* name;
        std::optional<AppSession> session;
        bool mainBranchOnly;
        const char* message;
    };
    // The admin in br1 does have a branch, but the page is kept to the main branch, so it gets its
    // own message and no synchronisation on opening.
    const Case cases[] = {
        {"no branch", sessionOf("employee", std::nullopt), false, kNoPermissionMessage},
        {"signed out", std::nullopt, false, kNoPermissionMessage},
        {"main-branch page off the main branch", sessionOf("admin", QStringLiteral("br1")), true,
         kMainBranchOnlyMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These gates belong to the container that signIn is about to replace.
        gates.clear();
        syncRuns = 0;
        signIn(c.session);
        PermissionGate& gate = openGate("admin.permissions", c.mainBranchOnly);
        ASSERT_TRUE(waitUntil([&] { return gate.noPermissionView() != nullptr; }));
        EXPECT_EQ(gate.noPermissionView()->message(), QString::fromLatin1(c.message));
        // Lets any queued synchronisation run before the count is checked for zero.
        test::processEvents();
        EXPECT_EQ(syncRuns, 0);
    }
}

TEST_F(PermissionGateTest, TheButtonSynchronisesAndTellsTheOutcome) {
    struct Case {
        const char* name;
        std::optional<QString> thrown;
        SyncSnapshot status;
        const char* feedback;
    };
    // The outcome can arrive two ways: a run that returns leaves it in the status, while a run
    // that throws carries its own text, even with a status that shows no failure. A failed status
    // without a text reads as "Unknown error".
    const Case cases[] = {
        {"success", std::nullopt, {}, "Permissions synced"},
        {"failed state with its text", std::nullopt, {.failed = true, .error = QStringLiteral("The server took too long")},
         "Sync failed: The server took too long"},
        {"failed state without a text", std::nullopt, {.failed = true}, "Sync failed: Unknown error"},
        {"run that throws", QStringLiteral("Server unreachable"), {}, "Sync failed: Server unreachable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gates.clear();
        // A user without a branch does not synchronise on opening, so the single run counted below
        // is the click's.
        signIn(sessionOf("employee", std::nullopt));
        syncRuns = 0;
        syncFailure = c.thrown;
        syncStatus().set(c.status);
        PermissionGate& gate = openGate("sales.view");
        ASSERT_TRUE(waitUntil([&] { return gate.noPermissionView() != nullptr; }));
        NoPermissionView* view = gate.noPermissionView();
        view->syncButton()->click();
        // The click only starts the run; the feedback stays empty until it has ended.
        ASSERT_TRUE(waitUntil([&] { return !view->feedback().isEmpty(); }));
        EXPECT_EQ(view->feedback(), QString::fromLatin1(c.feedback));
        EXPECT_EQ(syncRuns, 1);
    }
}

TEST_F(PermissionGateTest, TheButtonAndTheLastSyncFollowTheSynchronisation) {
    signIn(sessionOf("employee", std::nullopt));
    PermissionGate& gate = openGate("sales.view");
    ASSERT_TRUE(waitUntil([&] { return gate.noPermissionView() != nullptr; }));
    NoPermissionView* view = gate.noPermissionView();
    // Nothing has been synchronised yet, so there is no time to show.
    EXPECT_EQ(textOf(view, "lastSyncLabel"), "");

    // The view follows the status within the call: the checks come straight after it with no
    // events processed.
    syncStatus().set({.running = true});
    EXPECT_FALSE(view->syncButton()->isEnabled());
    EXPECT_EQ(view->syncButton()->text(), "Syncing...");

    // Replaces the whole snapshot, so running falls back to its default and the button comes on
    // again. The seconds are cut off, not rounded: 09:05:59 shows as 09:05.
    syncStatus().set({.lastSyncedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 5, 59))});
    EXPECT_TRUE(view->syncButton()->isEnabled());
    EXPECT_EQ(textOf(view, "lastSyncLabel"), "Last sync: 09:05");
    // Hours run to 23 and carry no am or pm.
    EXPECT_EQ(NoPermissionView::formatSyncTime(QDateTime(QDate(2024, 5, 1), QTime(23, 0))), "23:00");
}

}  // namespace
}  // namespace vx
