// The permissions screen: its controller over a real database (pending changes
// discarded by every change of selection, the save's messages after a
// synchronisation that reaches the server and one that does not, a failed
// write keeping the changes), and the screen offscreen.
#include "presentation/admin/permissions_controller.h"
#include "presentation/admin/permissions_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/business_roles_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/users_table.h"
#include "core/utils/names.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/widgets/length_counter.h"
#include "presentation/kit/theme/app_theme.h"
#include "services/sync/sync_notifier.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// One window message as the signal announced it. The signal's third argument is dropped, because
// no check here needs it.
struct ShownMessage {
    MessageKind kind;
    QString text;
};

// Tests run as an administrator of a business with two users and one department. Bea (u2) is
// stored before Zed (u3) and is the target a new controller picks first, which the expectations
// below rely on.
class PermissionsScreenTest : public test::AppContainerTest {
protected:
    // The base class goes first, since it provides the container and database used here. The
    // stored session is waited for before the administrator is saved, so the save does not overlap
    // the first load.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        storeUser("u2", "Bea", "bea@acme.test");
        storeUser("u3", "Zed", "zed@acme.test");
        runTask(db->insert(db->departments(), db::DepartmentsCompanion::insert("d1", "b1", "Stores")));
        // The connection ends when context_ is destroyed. As context_ is declared after messages,
        // it goes first, and the lambda cannot push into a vector that is already gone.
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &context_,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }

    // No role is given, so the row keeps the column's default. The last test shows that such a
    // user is listed as "Employee".
    void storeUser(const QString& id, const QString& name, const QString& email) {
        runTask(db->insert(db->users(), db::UsersCompanion::insert(id, "b1", name, email, "h")));
    }
    // Reads the whole table without a filter, so an empty result means that no target at all was
    // given anything.
    std::vector<db::PermissionGrant> grants() { return runTask(db->select(db->permissionGrants())); }

    // A controller with its first target (Bea) selected, allowed to edit.
    std::unique_ptr<PermissionsController> readyController() {
        auto c = std::make_unique<PermissionsController>(container);
        // Waits for three things, because the list, the selection and the right to edit need not
        // arrive together. EXPECT is used since ASSERT needs a function that returns void; a
        // timeout is recorded and the test goes on.
        EXPECT_TRUE(waitUntil([&] { return !c->loading() && c->selectedId() && c->canManage(); }));
        EXPECT_EQ(c->selectedId(), QStringLiteral("u2"));
        return c;
    }
    // Runs the save to its end, moving the clock on for an offline
    // synchronisation's second reading of the connectivity.
    void saveToTheEnd(PermissionsController& c) {
        // The task is kept instead of being awaited at once, so that the loop can move the test
        // clock by 100 ms at each check. It is run to its end afterwards, so nothing of the save
        // is left over when the caller looks at the messages.
        auto task = c.save();
        EXPECT_TRUE(waitUntil([&] {
            clock->advance(std::chrono::milliseconds(100));
            return !c.saving();
        }));
        runTask(std::move(task));
    }
    // Makes SQLite reject each insert into sync_queue with the text "disk is full". ABORT undoes
    // just the failing statement, so when no grant remains afterwards, that comes from how the
    // save orders or rolls back its writes, not from the trigger.
    void refuseQueueRows() {
        runTask(db->run([](db::Executor& ex) {
            ex.execute("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                       "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
        }));
    }

    std::vector<ShownMessage> messages;

private:
    QObject context_;
};

// The cases share one database but each gets a fresh controller. No case stores a grant, so the
// table can be checked for emptiness each time round.
TEST_F(PermissionsScreenTest, EveryChangeOfSelectionDiscardsThePendingChanges) {
    struct Case {
        const char* name;
        std::function<void(PermissionsController&)> change;
        // The target expected once the change has settled. Left empty for the new role, whose
        // identifier is not known beforehand.
        QString selectedAfter;
    };
    const std::vector<Case> cases = {
        {"a tap on another target", [](PermissionsController& c) { c.select("u3"); }, "u3"},
        {"another target type", [](PermissionsController& c) { c.setTargetType(admin::PermissionTargetType::Department); },
         "d1"},
        {"a search that hides the selected target", [](PermissionsController& c) { c.setSearch("zed"); }, "u3"},
        {"a new role",
         [](PermissionsController& c) { ASSERT_TRUE(runTask(c.createRole({.name = "Cashier"})).has_value()); },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = readyController();
        // granted() already contains the permission before any save, so it shows the stored grants
        // with the pending changes applied. That is why its absence further down proves the change
        // was dropped from the view too.
        controller->setAllowed("sales.view", true);
        ASSERT_EQ(controller->pending().size(), 1);
        EXPECT_TRUE(controller->granted().contains("sales.view"));

        c.change(*controller);
        // An empty selection also differs from "u2", so this wait can end between two targets.
        // Where the new target is known, the next wait holds on until it is really selected.
        ASSERT_TRUE(waitUntil([&] { return !controller->loading() && controller->selectedId() != "u2"; }));
        if (!c.selectedAfter.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return controller->selectedId() == c.selectedAfter; }));
        }
        EXPECT_TRUE(controller->pending().empty());
        // The banner now tells of something that has happened, not of changes waiting for Save,
        // and it still names Bea although she is no longer selected.
        EXPECT_TRUE(controller->bannerShowsNotice());
        EXPECT_EQ(controller->bannerText(),
                  "1 unsaved change for Bea discarded: the selection changed before they were saved");
        EXPECT_FALSE(controller->granted().contains("sales.view"));
        // Saving now writes nothing to the new target.
        runTask(controller->save());
        EXPECT_TRUE(grants().empty());
    }
    // A search that keeps the selected target keeps its changes.
    auto controller = readyController();
    controller->setAllowed("sales.view", true);
    controller->setSearch("bea");
    // The list goes from 2 targets to 1 once the filter has worked. Without this wait the changes
    // could be counted before the search had any effect.
    ASSERT_TRUE(waitUntil([&] { return controller->targets().size() == 1; }));
    EXPECT_EQ(controller->pending().size(), 1);
    EXPECT_EQ(controller->bannerText(), "1 unsaved change — tap Save to apply");
}

// The local save is reported first and in the same words in both cases; the second message alone
// depends on whether the server was reached.
TEST_F(PermissionsScreenTest, TheSaveReportsTheSynchronisationsOutcome) {
    struct Case {
        const char* name;
        bool online;
        MessageKind finalKind;
        // Compared as a prefix, because in the failed case the reason follows the colon and its
        // wording is not fixed here.
        QString finalPrefix;
    };
    const std::vector<Case> cases = {
        {"reached", true, MessageKind::success, "2 permissions saved and synced"},
        {"failed", false, MessageKind::error, "2 permissions saved, but the synchronisation failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Grants and messages from the first case would otherwise carry over, and neither the
        // count of 2 nor the message positions would describe this save.
        runTask(db->deleteAllRows(db->permissionGrants()));
        messages.clear();
        connectivity->setOnline(c.online);
        auto controller = readyController();
        controller->setAllowed("sales.view", true);
        controller->setAllowed("reports.view", true);
        saveToTheEnd(*controller);

        EXPECT_FALSE(controller->saving());
        EXPECT_TRUE(controller->pending().empty());
        EXPECT_EQ(grants().size(), 2u);
        for (const auto& grant : grants()) EXPECT_EQ(grant.targetId, "u2");
        // Fatal, since the next lines index both messages.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].kind, MessageKind::success);
        EXPECT_EQ(messages[0].text, "2 permissions saved");
        EXPECT_EQ(messages[1].kind, c.finalKind);
        EXPECT_TRUE(messages[1].text.startsWith(c.finalPrefix)) << messages[1].text.toStdString();
    }
}

// The refused queue row must undo the whole save: no grant stays behind without a row to send it,
// and the tick remains pending so that it can be saved again.
TEST_F(PermissionsScreenTest, AFailedWriteKeepsTheChangesAndEndsTheBusyState) {
    refuseQueueRows();
    auto controller = readyController();
    controller->setAllowed("sales.view", true);
    saveToTheEnd(*controller);

    EXPECT_FALSE(controller->saving());
    EXPECT_EQ(controller->pending().size(), 1);
    EXPECT_TRUE(grants().empty());
    // Exactly one message: neither "saved" nor a synchronisation report may follow a write that
    // failed.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageKind::error);
    EXPECT_TRUE(messages[0].text.startsWith("Failed to save: ")) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains("disk is full"));
}

// Setting a box through toggle() emits toggled but not clicked, so a screen that listened for
// clicks alone would show the tick without recording the change.
TEST_F(PermissionsScreenTest, ABoxActsWhenItIsToggledWithoutAClick) {
    connectivity->setOnline(false);
    PermissionsScreen screen(container);
    screen.resize(1200, 760);
    screen.show();
    // Both a target and the right to edit have to be there before a box is used. The events are
    // then processed so that the widgets have caught up with the controller.
    ASSERT_TRUE(waitUntil([&] { return screen.controller().selectedId() && screen.controller().canManage(); }));
    test::processEvents();
    QCheckBox* view = screen.cell("sales.view");
    ASSERT_NE(view, nullptr);

    // A screen reader's toggle, then the Space key: both change the grant.
    ASSERT_TRUE(test::doAccessibleAction(view, QAccessibleActionInterface::toggleAction()));
    test::processEvents();
    EXPECT_TRUE(view->isChecked());
    EXPECT_EQ(screen.controller().pending().size(), 1);
    EXPECT_TRUE(screen.saveButton()->isVisible());
    QCheckBox* reports = screen.cell("reports.view");
    reports->setFocus();
    QTest::keyClick(reports, Qt::Key_Space);
    test::processEvents();
    EXPECT_TRUE(reports->isChecked());
    EXPECT_EQ(screen.controller().pending().size(), 2);
    // The label counts pending changes: one from the screen reader's toggle and one from the Space
    // key.
    EXPECT_EQ(screen.saveButton()->text(), "Save (2)");
}

TEST_F(PermissionsScreenTest, TheScreenCollectsTicksSavesThemAndCreatesRoles) {
    // Declared before the screen, so it outlives it and the theme holds while the widgets are
    // destroyed.
    test::AppThemeScope theme;
    connectivity->setOnline(false);
    PermissionsScreen screen(container);
    screen.resize(1200, 760);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.controller().selectedId() && screen.controller().canManage(); }));
    test::processEvents();
    EXPECT_EQ(screen.targetList()->model()->rowCount(), 2);
    auto* badge = screen.findChild<QLabel*>("grantedBadge");
    ASSERT_NE(badge, nullptr);
    // The total of 30 is fixed in this text and twice more below; a permission added to or taken
    // from the screen changes all three.
    EXPECT_EQ(badge->text(), "0 of 30 granted");
    EXPECT_FALSE(screen.saveButton()->isVisible());

    QCheckBox* view = screen.cell("sales.view");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->toolTip(), "See sales documents");
    // An ampersand in a label is shown, not taken as a shortcut.
    EXPECT_EQ(screen.cell("reports.pnl")->text(), "P&&L");
    view->click();
    screen.cell("admin.permissions")->click();
    // The badge counts ticks that are not saved yet: from 0 to 2 after two clicks, with nothing
    // written so far.
    EXPECT_EQ(badge->text(), "2 of 30 granted");
    EXPECT_TRUE(screen.saveButton()->isVisible());
    EXPECT_EQ(screen.saveButton()->text(), "Save (2)");
    EXPECT_EQ(screen.findChild<QLabel*>("bannerText")->text(), "2 unsaved changes — tap Save to apply");
    for (QWidget* control : screen.findChildren<QWidget*>()) {
        // Skips what the keyboard cannot reach or the layout has hidden. Of the rest, buttons,
        // item views and line edits must have a name for screen readers.
        if (!control->isVisibleTo(&screen) || control->focusPolicy() == Qt::NoFocus) continue;
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractItemView*>(control) ||
            qobject_cast<QLineEdit*>(control)) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
    // Narrow first, then back to the wide layout, which the rest of the test goes on using.
    screen.resize(400, 760);
    test::processEvents();
    test::saveScreenshot(screen, "permissions-narrow");
    screen.resize(1200, 760);
    test::processEvents();
    test::saveScreenshot(screen, "permissions-wide");

    screen.saveButton()->click();
    // A click returns no task to wait for, so the outcome is polled. saving() alone could be false
    // before the save has begun; the two stored rows show that it took place.
    ASSERT_TRUE(waitUntil([&] {
        clock->advance(std::chrono::milliseconds(100));  // the offline synchronisation's second reading
        return !screen.controller().saving() && grants().size() == 2;
    }));
    // The box stays ticked, now from the stored grant, and Save hides again because nothing is
    // pending.
    ASSERT_TRUE(waitUntil([&] { return screen.cell("sales.view")->isChecked() && !screen.saveButton()->isVisible(); }));

    CreateRoleDialog* dialog = screen.showCreateRole();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    QTest::keyClicks(dialog->nameField(), "Cashier");
    QPushButton* create = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == "Create") create = button;
    ASSERT_NE(create, nullptr);
    create->click();
    // Creating a role also switches the list to roles. It has one row, as the database held no
    // role before.
    ASSERT_TRUE(waitUntil([&] {
        return screen.controller().targetType() == admin::PermissionTargetType::Role &&
               screen.targetList()->model()->rowCount() == 1;
    }));
    EXPECT_EQ(screen.targetList()->model()->index(0, 0).data(PermissionTargetsModel::SubtitleRole).toString(),
              "Custom business role");
    // The new role starts with nothing: the two grants saved above belong to Bea.
    EXPECT_EQ(badge->text(), "0 of 30 granted");
    test::saveScreenshot(screen, "permissions-role");
}

// A user's role shows by its name, never by the identifier the row stores;
// the role form's name takes the shared length with its counter.
TEST_F(PermissionsScreenTest, UsersShowTheirRoleByNameAndTheRoleNameHasItsCounter) {
    runTask(db->insert(db->businessRoles(), db::BusinessRolesCompanion::insert("r-7f3a", "b1", "Store keeper")));
    // The companion carries the optional columns. The role column gets the identifier of the
    // business role stored just above, which is what the list has to turn into a name.
    db::UsersCompanion keeper;
    keeper.role = QStringLiteral("r-7f3a");
    runTask(db->insert(db->users(), db::UsersCompanion::insert("u4", "b1", "Cai", "cai@acme.test", "h", keeper)));
    PermissionsScreen screen(container);
    screen.resize(1200, 760);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.targetList()->model()->rowCount() == 3; }));
    QStringList subtitles;
    for (int row = 0; row < 3; ++row)
        subtitles << screen.targetList()->model()->index(row, 0).data(PermissionTargetsModel::SubtitleRole).toString();
    // The rows come in the order Bea, Cai, Zed, so the keeper stands in the middle although it was
    // stored last.
    EXPECT_EQ(subtitles, (QStringList{"Employee", "Store keeper", "Employee"}));

    CreateRoleDialog* dialog = screen.showCreateRole();
    EXPECT_EQ(dialog->nameField()->maxLength(), kMaxNameLength);
    auto* counter = dialog->findChild<LengthCounter*>();
    ASSERT_NE(counter, nullptr);
    QTest::keyClicks(dialog->nameField(), "Cashier");
    // "Cashier" has 7 characters, and the 100 is the limit checked above through kMaxNameLength.
    EXPECT_EQ(counter->text(), QStringLiteral("7/100"));
    // A new QLineEdit supplies the default limit, so this says that the description has no limit
    // of its own without writing down Qt's number.
    EXPECT_EQ(dialog->descriptionField()->maxLength(), QLineEdit().maxLength());
    dialog->reject();
}

}  // namespace
}  // namespace vx
