// The users screen offscreen over a real database file: the list and what an
// administrator may do from it, the add-user dialog and the assignments.
#include "presentation/admin/users_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "presentation/admin/user_dialogs.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/message_bar.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Each test starts signed in as an administrator, with the branch "Kampala Road" and two users:
// Ann, an administrator placed in it, and Eve, an employee without a branch. The tests build a
// UsersScreen over the shared container, wait for its controller to finish loading, and then check
// it through its list model, its row buttons and the dialogs its open methods hand out. They count
// on the list's order, which puts Ann in row 0 and Eve in row 1.
class UsersScreenTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        // The session is saved only after the stored one has been loaded, so the two cannot
        // overlap. A test that needs another viewer saves its own session over this one before it
        // builds the screen.
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin().build()));
        db::BranchesCompanion main;
        main.isMain = true;
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert("br1", "b1", "Kampala Road", main)));
        storeUser("u1", "Ann Okello", "ann@acme.test", "admin", QStringLiteral("br1"));
        storeUser("u2", "Eve Nakato", "eve@acme.test", "employee", std::nullopt);
    }
    // Stores one user of the business "b1". Without a branch the companion's field stays empty,
    // which the list shows as a user who is in no branch.
    void storeUser(const QString& id, const QString& name, const QString& email, const QString& role,
                   std::optional<QString> branch) {
        db::UsersCompanion o;
        o.role = role;
        o.branchId = std::move(branch);
        runTask(db->insert(db->users(), db::UsersCompanion::insert(id, "b1", name, email, "hash", o)));
    }
    // True once no load is running. It says nothing about how many rows there are, so tests that
    // index into the list wait for the row count or the row's buttons as well.
    static bool loaded(UsersScreen& screen) { return !screen.controller().loading(); }
    // The model is looked up in the screen's object tree, so the pointer is good only while the
    // screen lives.
    static UsersListModel* modelOf(UsersScreen& screen) { return screen.findChild<UsersListModel*>(); }
    // Keeps the order of the buttons, so comparing the result with a list checks their sequence as
    // well as their presence.
    static QStringList tooltipsOf(const QList<QToolButton*>& buttons) {
        QStringList tips;
        for (QToolButton* b : buttons) tips << b->toolTip();
        return tips;
    }
};

TEST_F(UsersScreenTest, AnAdministratorSeesTheUsersAndTheirActions) {
    UsersScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return loaded(screen) && modelOf(screen)->rowCount() == 2; }));
    EXPECT_TRUE(screen.addButton()->isVisible());
    EXPECT_EQ(modelOf(screen)->index(0, 0).data().toString(), "Ann Okello");
    EXPECT_EQ(modelOf(screen)->index(0, 0).data(UsersListModel::BranchRole).toString(), "Kampala Road");
    EXPECT_EQ(modelOf(screen)->index(1, 0).data(UsersListModel::RoleTextRole).toString(), "Employee");
    // No custom role for an administrator's row.
    EXPECT_EQ(tooltipsOf(screen.rowActions(0)),
              (QStringList{"Edit profile & access", "Assign to Branch", "Assign Department"}));
    // Eve is an employee, so her row carries a fourth button. The later keyboard test relies on
    // these counts: three for Ann and four for Eve.
    EXPECT_EQ(tooltipsOf(screen.rowActions(1)), (QStringList{"Edit profile & access", "Assign to Branch",
                                                             "Assign Department", "Assign Custom Role"}));
    for (QToolButton* b : screen.rowActions(1)) EXPECT_FALSE(b->accessibleName().isEmpty());
    test::saveScreenshot(screen, "users_screen_wide");
    screen.resize(400, 700);
    // The layout for the new width is applied while events are handled; without this the picture
    // could still show the wide arrangement.
    test::processEvents();
    test::saveScreenshot(screen, "users_screen_narrow");

    // The profile offers the stored built-in role beside the administrator.
    UserProfileDialog* profile = screen.openProfile(1);
    ASSERT_NE(profile, nullptr);
    // The switch is enabled only after the grants have been read, so its position means something
    // from here on. Eve has no stored grant in this test, which is why it must be off.
    ASSERT_TRUE(waitUntil([&] { return profile->permissionSwitch("sales.view")->isEnabled(); }));
    EXPECT_EQ(profile->roleChoice()->currentText(), "Current role: Employee");
    EXPECT_EQ(profile->roleChoice()->count(), 2);
    EXPECT_FALSE(profile->permissionSwitch("sales.view")->isChecked());
    test::saveScreenshot(*profile, "users_profile_dialog");
    profile->reject();
}

// A person with the keyboard and a screen reader reach every row's buttons:
// Tab from "Add User" goes through them row by row, each named by what it
// does and whose row it is, and each is found under the screen in the
// accessible tree, inside its user's card.
TEST_F(UsersScreenTest, TabAndAScreenReaderReachEveryRowsButtons) {
    UsersScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    // A widget has the keyboard focus only in the active window, so without this the hasFocus
    // check below could fail.
    screen.activateWindow();
    // Four buttons in row 1 show that the last row's actions are in place, so the Tab walk has all
    // its stops.
    ASSERT_TRUE(waitUntil([&] { return loaded(screen) && screen.rowActions(1).size() == 4; }));
    const QStringList ann{"Edit profile & access: Ann Okello", "Assign to Branch: Ann Okello",
                          "Assign Department: Ann Okello"};
    const QStringList eve{"Edit profile & access: Eve Nakato", "Assign to Branch: Eve Nakato",
                          "Assign Department: Eve Nakato", "Assign Custom Role: Eve Nakato"};
    screen.addButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(screen.addButton()->hasFocus());
    std::vector<QString> expected;
    for (const QString& name : ann + eve) expected.push_back(name);
    // Seven steps from "Add User" cover 3 + 4 buttons: Ann's three first, then Eve's four.
    EXPECT_EQ(test::namesAlongTab(7), expected);
    // Back the other way to the first row's first button.
    const std::vector<QString> back = test::namesAlongTab(6, true);
    // The forward walk left the focus on the seventh button, so six steps back end on the first
    // one.
    EXPECT_EQ(back.back(), ann.front());

    for (int row = 0; row < 2; ++row) {
        for (QToolButton* button : screen.rowActions(row)) {
            SCOPED_TRACE(button->accessibleName().toStdString());
            EXPECT_TRUE(test::reachedInTree(&screen, button));
            // The first check starts at the screen, this one at the button's parent, so a button
            // hung elsewhere in the accessible tree would fail here.
            EXPECT_TRUE(test::reachedInTree(button->parentWidget(), button));
        }
        QWidget* card = screen.rowActions(row).front()->parentWidget();
        // The card must speak the same text as the model gives for its row, so the two cannot
        // drift apart.
        EXPECT_EQ(test::accessibleView(card).name,
                  modelOf(screen)->index(row, 0).data(Qt::AccessibleTextRole).toString());
        EXPECT_EQ(test::accessibleView(card).role, QAccessible::ListItem);
        EXPECT_EQ(test::accessibleView(card->parentWidget()).role, QAccessible::List);
    }
    EXPECT_TRUE(test::unnamedButtons(&screen).empty());
    // Space on a focused button opens its dialog.
    QToolButton* branch = screen.rowActions(1)[1];
    branch->setFocus(Qt::TabFocusReason);
    QTest::keyClick(branch, Qt::Key_Space);
    UserAssignmentDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The search is repeated on each poll, because the dialog need not exist yet when the key
        // press returns.
        dialog = screen.findChild<UserAssignmentDialog*>();
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowTitle(), "Assign Eve Nakato to Branch");
    dialog->reject();
}

TEST_F(UsersScreenTest, AnotherViewerSeesTheListOnly) {
    runTask(container.read(sessionNotifierProvider).save(test::anEmployee().build()));
    UsersScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return loaded(screen) && modelOf(screen)->rowCount() == 2; }));
    EXPECT_FALSE(screen.addButton()->isVisible());
    EXPECT_TRUE(screen.rowActions(1).isEmpty());
    // Opening the dialog is refused as well, so the rule does not rest on the hidden button alone.
    EXPECT_EQ(screen.openAddUser(), nullptr);
}

TEST_F(UsersScreenTest, TheAddUserDialogWantsABranchThenCreatesTheUser) {
    UsersScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return loaded(screen); }));
    AddUserDialog* dialog = screen.openAddUser();
    ASSERT_NE(dialog, nullptr);
    // Without a business role: the administrator, and the way to create a role.
    EXPECT_EQ(dialog->roleChoice()->currentData().toString(), "admin");
    ASSERT_NE(dialog->noRolesBox(), nullptr);
    EXPECT_FALSE(dialog->departmentRoleInput()->isVisible());
    dialog->nameInput()->setText("Bob");
    dialog->emailInput()->setText("Bob@Acme.test");
    dialog->passwordInput()->setText("secret");
    test::saveScreenshot(*dialog, "users_add_dialog");

    // Everything but the branch is filled in. The refusal is there as soon as the click returns,
    // so no wait is needed, and the dialog stays open for the second try.
    dialog->createButton()->click();
    MessageBar* bar = MessageBar::find(dialog);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "Please assign the user to a branch");
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_TRUE(dialog->branchHint()->isVisible());

    // The entry is found by the branch's id, so its place in the list does not matter.
    dialog->branchChoice()->setCurrentIndex(dialog->branchChoice()->findData("br1"));
    EXPECT_FALSE(dialog->branchHint()->isVisible());
    // The dialog may be deleted once the user is created. The guarded pointer then turns null,
    // where the plain one would dangle inside the wait.
    QPointer<AddUserDialog> guard(dialog);
    dialog->createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return loaded(screen) && modelOf(screen)->rowCount() == 3; }));
    EXPECT_EQ(modelOf(screen)->index(1, 0).data(UsersListModel::EmailRole).toString(), "bob@acme.test");
}

TEST_F(UsersScreenTest, TheBranchDialogRemovesAUserFromTheBranchWithAGreenMessage) {
    UsersScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return loaded(screen) && modelOf(screen)->rowCount() == 2; }));
    UserAssignmentDialog* dialog = screen.openAssignment(int(UserAssignmentDialog::Kind::Branch), 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Assign Ann Okello to Branch");
    EXPECT_TRUE(dialog->note()->isVisible());
    dialog->choice()->setCurrentIndex(0);  // "No branch (Main)"
    EXPECT_FALSE(dialog->note()->isVisible());
    dialog->saveButton()->click();
    MessageBar* bar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The message is looked for on the screen, since the dialog that caused it closes.
        bar = MessageBar::find(&screen);
        return bar && bar->text() == "Ann Okello removed from branch";
    }));
    EXPECT_EQ(bar->kind(), MessageKind::success);
    // The message may come before the list has been read again, so the empty branch has a wait of
    // its own.
    ASSERT_TRUE(waitUntil([&] {
        return loaded(screen) && modelOf(screen)->index(0, 0).data(UsersListModel::BranchRole).toString().isEmpty();
    }));

    // With no business role, the role dialog cannot assign.
    UserAssignmentDialog* role = screen.openAssignment(int(UserAssignmentDialog::Kind::Role), 1);
    ASSERT_NE(role, nullptr);
    EXPECT_FALSE(role->saveButton()->isEnabled());
    role->reject();
}

// The profile's switches stand for the user's direct grants only once these
// were read: Save waits for the read, a save before it writes nothing, and a
// failed read shows its error and leaves Save off for good.
TEST_F(UsersScreenTest, TheProfileSavesOnlyAfterTheGrantsWereRead) {
    // This direct grant is what an early save could damage: the switches do not show it until it
    // has been read.
    db::PermissionGrantsCompanion allowed;
    allowed.isAllowed = true;
    runTask(db->insert(db->permissionGrants(),
                       db::PermissionGrantsCompanion::insert("g1", "b1", "user", "u2", "sales.view", allowed)));
    UsersScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return loaded(screen) && modelOf(screen)->rowCount() == 2; }));

    UserProfileDialog* profile = screen.openProfile(1);
    ASSERT_NE(profile, nullptr);
    // Checked straight after opening, before the events that complete the read have been handled.
    EXPECT_FALSE(profile->grantsRead());
    EXPECT_FALSE(profile->saveButton()->isEnabled());
    // Calling save() directly goes past the disabled button, so the dialog's own check is tested
    // too. An empty sync queue and the unchanged grant together show that nothing was written.
    runTask(profile->save());  // a quick press: nothing is written
    EXPECT_TRUE(runTask(db->select(db->syncQueue())).empty());
    ASSERT_EQ(runTask(db->select(db->permissionGrants())).size(), 1u);
    EXPECT_TRUE(runTask(db->select(db->permissionGrants()))[0].isAllowed);

    ASSERT_TRUE(waitUntil([&] { return profile->grantsRead(); }));
    EXPECT_TRUE(profile->saveButton()->isEnabled());
    EXPECT_TRUE(profile->permissionSwitch("sales.view")->isChecked());
    profile->reject();

    // The grants cannot be read: the error shows and Save stays off.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("ALTER TABLE permission_grants RENAME TO permission_grants_away"));
    }));
    UserProfileDialog* blind = screen.openProfile(1);
    ASSERT_NE(blind, nullptr);
    MessageBar* bar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        bar = MessageBar::find(blind);
        return bar != nullptr && bar->isVisible();
    }));
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_TRUE(bar->text().startsWith("Could not read the permissions, so they cannot be saved: "))
        << bar->text().toStdString();
    // The bar shows the cause without the exception's own prefix.
    EXPECT_FALSE(bar->text().contains("Exception: "));
    EXPECT_FALSE(blind->grantsRead());
    EXPECT_FALSE(blind->saveButton()->isEnabled());
    runTask(blind->save());
    EXPECT_TRUE(runTask(db->select(db->syncQueue())).empty());
}

}  // namespace
}  // namespace vx
