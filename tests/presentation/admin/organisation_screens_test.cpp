// The departments screen, the business-management hub and the branch list
// offscreen: groups and their search, the department dialogs, the branch
// form, cards, edit and deactivation, and the failures of their writes.
#include "presentation/admin/branch_list_controller.h"
#include "presentation/admin/branch_list_screen.h"
#include "presentation/admin/branches_screen.h"
#include "presentation/admin/departments_controller.h"
#include "presentation/admin/departments_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "core/utils/names.h"
#include "presentation/kit/widgets/length_counter.h"
#include "presentation/kit/widgets/message_bar.h"

#include "app_test.h"
#include "row_builders.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// A fixed local time for the container's clock, so that what reads this clock does not depend on
// when the tests run.
const QDateTime kOrganisedAt(QDate(2026, 7, 1), QTime(11, 0));

// Tests put rows straight into the tables, work the screens through widgets found by object name,
// and then check both the screen and the database. Rows stored directly add nothing to the sync
// queue, so a queue count covers only what the screen itself wrote.
class OrganisationScreensTest : public test::AppContainerTest {
protected:
    // The container, database and clock come from the base set-up, which therefore runs first. The
    // admin is saved after the session has loaded, so the two do not overlap. The session is not a
    // row of the users table, and the user counts below depend on that.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        clock->setNow(kOrganisedAt);
    }

    void storeUser(const QString& id, const QString& name, std::optional<QString> department,
                   std::optional<QString> branch = std::nullopt, const QString& role = QStringLiteral("employee")) {
        db::UsersCompanion row =
            test::aUser().id(id).named(name).email(id + "@acme.test").branch(std::move(branch)).role(role).companion();
        row.department = std::move(department);
        runTask(db->insert(db->users(), row));
    }
    // The business is always b1. Without an address the column stays null, which is also what an
    // edit that clears the address must produce.
    void storeBranch(const QString& id, const QString& name, bool main = false,
                     std::optional<QString> address = std::nullopt) {
        db::BranchesCompanion extra;
        extra.isMain = main;
        extra.address = std::move(address);
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, QStringLiteral("b1"), name, extra)));
    }
    // Reads the row anew at each call, so a waitUntil condition can poll it until a write has
    // landed.
    db::User userRow(const QString& id) {
        db::Query q;
        q.where = db->users().id().equals(id);
        return runTask(db->getSingle(db->users(), q));
    }
    // Takes no filter, so deactivated branches are included although the screen no longer lists
    // them.
    std::vector<db::Branche> branches() { return runTask(db->select(db->branches())); }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
    // Makes each later insert into the sync queue fail with "disk full", while the other tables
    // still accept writes. RAISE(ABORT) undoes only the failing statement; a row written just
    // before it goes away only if the writer rolls back its whole transaction. Call it once the
    // screen has loaded and before the write under test.
    void refuseQueueRows() {
        runTask(db->run([](db::Executor& ex) {
            ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
        }));
    }
    // Joins each card's name and member count in screen order, as in "Sales 2 members", so one
    // comparison checks the grouping, the counts and the sorting. Every card must hold both
    // labels, as they are used without a null test.
    static QStringList cardTitles(const DepartmentsScreen& screen) {
        QStringList titles;
        for (QWidget* card : screen.cards()) {
            titles << card->findChild<QLabel*>(QStringLiteral("groupName"))->text() + QStringLiteral(" ") +
                          card->findChild<QLabel*>(QStringLiteral("memberCount"))->text();
        }
        return titles;
    }
    // Checks that every button, line edit and combo box that can take the focus has an accessible
    // name. The casts accept subclasses, so tool buttons and push buttons both count.
    static void expectNamedControls(QWidget& screen) {
        for (QWidget* control : screen.findChildren<QWidget*>()) {
            // isVisibleTo asks whether the control would show if the screen were shown, so hidden
            // parts are skipped even when the screen itself is not on display.
            if (!control->isVisibleTo(&screen) || control->focusPolicy() == Qt::NoFocus) continue;
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                qobject_cast<QComboBox*>(control)) {
                EXPECT_FALSE(control->accessibleName().isEmpty())
                    << control->metaObject()->className() << " " << control->objectName().toStdString();
            }
        }
    }
    // A change of width may re-arrange the page: its layouts settle over two turns.
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Leaves the screen at 1200 × 700, the wide layout. Tests that go on after it rely on that
    // width, and should fetch cards again, since a new layout may have replaced them.
    static void render(QWidget& screen, const QString& name) {
        screen.resize(400, 800);
        settle();
        test::saveScreenshot(screen, name + QStringLiteral("-narrow"));
        screen.resize(1200, 700);
        settle();
        test::saveScreenshot(screen, name + QStringLiteral("-wide"));
    }
    // Null while the screen has no bar yet, so a wait for a message tests the pointer before the
    // text.
    static MessageBar* barOf(QWidget& screen) { return MessageBar::find(&screen); }

    test::AppThemeScope theme;
};

// --- Departments ---------------------------------------------------------------------

TEST_F(OrganisationScreensTest, DepartmentsShowTheGroupsAndTheSearchNarrowsThem) {
    // The blanks around this name must not make a group of their own: Bea and Dan count together
    // as "Sales 2 members".
    storeUser("u2", "Bea", QStringLiteral(" Sales "));
    storeUser("u3", "Cal", std::nullopt);
    storeUser("u4", "Dan", QStringLiteral("Sales"));
    // A department with a row but no users still gets a card, while Sales exists only through its
    // users' entries.
    runTask(db->insert(db->departments(), db::DepartmentsCompanion::insert("d1", "b1", "Finance")));
    DepartmentsScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    // The signed-in admin is not a stored user: three users.
    ASSERT_TRUE(waitUntil([&] { return screen.cards().size() == 3; }));
    EXPECT_EQ(cardTitles(screen), (QStringList{"Finance 0 members", "Sales 2 members", "Unassigned 1 member"}));
    // Three cards but two departments: the Unassigned group is not counted, though its user is.
    EXPECT_EQ(screen.counts()->text(), QStringLiteral("2 departments    3 users"));
    EXPECT_NE(screen.cards()[0]->findChild<QLabel*>(QStringLiteral("noMembers")), nullptr);
    // Nobody can be added to Unassigned, so its card has no such button.
    EXPECT_EQ(screen.cards()[2]->findChild<QToolButton*>(QStringLiteral("addMember")), nullptr);
    expectNamedControls(screen);
    render(screen, QStringLiteral("departments"));

    // Matches Bea regardless of case. Her group stays, but with only the matching member counted,
    // and the empty Finance card goes as well.
    screen.searchField()->setText(QStringLiteral("be"));
    ASSERT_TRUE(waitUntil([&] { return screen.cards().size() == 1; }));
    EXPECT_EQ(cardTitles(screen), (QStringList{"Sales 1 member"}));
    screen.searchField()->setText(QStringLiteral("nobody"));
    ASSERT_TRUE(waitUntil([&] { return screen.cards().isEmpty(); }));
}

TEST_F(OrganisationScreensTest, NamesWithMarkupShowAsTheirCharacters) {
    // A QLabel guesses by default whether its text is rich text, so a stored name with tags would
    // be formatted unless the label is told to show plain text.
    storeUser("u2", "<h1>Big</h1>", QStringLiteral("<i>Ops</i>"));
    DepartmentsScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.cards().size() == 1; }));
    settle();
    for (const QString& text : {QStringLiteral("<h1>Big</h1>"), QStringLiteral("<i>Ops</i>")}) {
        const QList<QLabel*> shown = test::labelsWithText(screen, text);
        // Without this check the loop below would pass on an empty list and prove nothing.
        ASSERT_FALSE(shown.isEmpty()) << text.toStdString();
        for (QLabel* label : shown) EXPECT_TRUE(test::showsTextLiterally(*label)) << text.toStdString();
    }
}

TEST_F(OrganisationScreensTest, DepartmentDialogsCreatePlaceAndRemove) {
    storeUser("u2", "Bea", QStringLiteral("Finance"));
    storeUser("u3", "Cal", std::nullopt);
    DepartmentsScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.cards().size() == 2; }));

    // A blank name leaves the dialog open; a name creates the row, no queue row.
    QDialog* create = screen.openCreateDepartment();
    expectNamedControls(*create);
    // Only blanks count as no name, so the first click must neither close the dialog nor write a
    // row.
    auto* name = create->findChild<QLineEdit*>(QStringLiteral("departmentName"));
    name->setText(QStringLiteral("  "));
    create->findChild<QPushButton*>(QStringLiteral("create"))->click();
    EXPECT_TRUE(create->isVisible());
    name->setText(QStringLiteral(" Stores "));
    // Taken before the click, because the dialog deletes itself once it is done and the plain
    // pointer would then dangle. The wait asks for the dialog's end and for the new card.
    QPointer<QDialog> createShown(create);
    create->findChild<QPushButton*>(QStringLiteral("create"))->click();
    ASSERT_TRUE(waitUntil([&] { return !createShown && screen.cards().size() == 3; }));
    // The blanks around Stores are trimmed, and the new group is sorted in by name, with
    // Unassigned last.
    EXPECT_EQ(cardTitles(screen), (QStringList{"Finance 1 member", "Stores 0 members", "Unassigned 1 member"}));
    EXPECT_TRUE(queueRows().empty());

    // "Add member" on Stores: choosing Bea brings her department along.
    screen.cards()[1]->findChild<QToolButton*>(QStringLiteral("addMember"))->click();
    auto* assign = screen.findChild<QDialog*>(QStringLiteral("assignDepartmentDialog"));
    ASSERT_NE(assign, nullptr);
    expectNamedControls(*assign);
    auto* department = assign->findChild<QLineEdit*>(QStringLiteral("assignDepartment"));
    // The dialog starts with the department of the card it was opened from.
    EXPECT_EQ(department->text(), QStringLiteral("Stores"));
    auto* save = assign->findChild<QPushButton*>(QStringLiteral("save"));
    save->click();  // no user chosen: nothing happens
    EXPECT_TRUE(assign->isVisible());
    auto* user = assign->findChild<QComboBox*>(QStringLiteral("assignUser"));
    ASSERT_EQ(user->count(), 2);
    EXPECT_EQ(user->itemText(0), QStringLiteral("Bea (u2@acme.test)"));
    user->setCurrentIndex(0);
    // Choosing a user replaces the department with that user's present one. Stores therefore has
    // to be typed again, or Bea would be saved back into Finance.
    EXPECT_EQ(department->text(), QStringLiteral("Finance"));
    department->setText(QStringLiteral("Stores"));
    assign->findChild<QLineEdit*>(QStringLiteral("assignRole"))->setText(QStringLiteral("Keeper"));
    test::saveScreenshot(*assign, QStringLiteral("departments-assign"));
    QPointer<QDialog> assignShown(assign);
    save->click();
    // The stored row and the closed dialog are awaited together; the cards refresh on their own,
    // so they get a separate wait below.
    ASSERT_TRUE(waitUntil([&] { return !assignShown && userRow("u2").department == QStringLiteral("Stores"); }));
    EXPECT_EQ(userRow("u2").departmentRole, QStringLiteral("Keeper"));
    ASSERT_TRUE(waitUntil([&] { return cardTitles(screen).contains(QStringLiteral("Stores 1 member")); }));

    // Remove, from the member's edit dialog.
    QDialog* edit = screen.openEditUser(QStringLiteral("u2"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit — Bea"));
    EXPECT_EQ(edit->findChild<QLineEdit*>(QStringLiteral("editRole"))->text(), QStringLiteral("Keeper"));
    QPointer<QDialog> editShown(edit);
    edit->findChild<QPushButton*>(QStringLiteral("remove"))->click();
    // Removal leaves the department null, not an empty text.
    ASSERT_TRUE(waitUntil([&] { return !editShown && !userRow("u2").department.has_value(); }));
    // One queue row for the placement and one for the removal. Creating Stores added none.
    EXPECT_EQ(queueRows().size(), 2u);
}

TEST_F(OrganisationScreensTest, AFailedPlacementKeepsTheDialogOpenAndSaysWhy) {
    storeUser("u2", "Bea", QStringLiteral("Finance"));
    DepartmentsScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.cards().size() == 1; }));
    // Blocked only after the cards have loaded, so the failure belongs to the save and not to the
    // opening of the screen.
    refuseQueueRows();
    QDialog* edit = screen.openEditUser(QStringLiteral("u2"));
    edit->findChild<QLineEdit*>(QStringLiteral("editDepartment"))->setText(QStringLiteral("Sales"));
    auto* save = edit->findChild<QPushButton*>(QStringLiteral("save"));
    save->click();
    ASSERT_TRUE(waitUntil([&] { return barOf(screen) && !barOf(screen)->text().isEmpty(); }));
    // The button is usable again, so the user can retry with the text still in the open dialog.
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(barOf(screen)->kind(), MessageKind::error);
    EXPECT_TRUE(barOf(screen)->text().contains(QStringLiteral("disk full")));
    // The user's row and its queue row stand or fall together: the refused queue row also undoes
    // the change from Finance to Sales.
    EXPECT_EQ(userRow("u2").department, QStringLiteral("Finance"));
}

// --- Hub -------------------------------------------------------------------------------

TEST_F(OrganisationScreensTest, TheHubLeadsToBranchesUsersAndDepartments) {
    BranchesScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    // The hub's cards are there at once, with no loading to wait for.
    const QList<AppMenuCard*> cards = screen.grid()->cards();
    ASSERT_EQ(cards.size(), 3);
    QStringList labels;
    for (AppMenuCard* card : cards) labels << card->entry().label + QStringLiteral(" → ") + card->entry().path;
    EXPECT_EQ(labels, (QStringList{"Branches / Routes → /branches/list", "User Management → /users",
                                   "Departments → /departments"}));
    render(screen, QStringLiteral("branches-hub"));
    screen.grid()->cards()[2]->click();  // the grid lays its cards out anew at each width
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/departments"));
}

// --- Branch list -------------------------------------------------------------------------

TEST_F(OrganisationScreensTest, TheFormCreatesABranchAndClearsItself) {
    storeBranch("br-main", "Head Office", true, QStringLiteral("Plot 1, Kampala Road"));
    BranchListScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.cards().size() == 1; }));
    EXPECT_EQ(screen.listHeader()->text(), QStringLiteral("All Branches (1)"));
    // The visibility is asked relative to the card, because a badge that exists but is hidden must
    // not count.
    EXPECT_TRUE(screen.cards()[0]->findChild<QLabel*>(QStringLiteral("mainBadge"))->isVisibleTo(screen.cards()[0]));

    // Blanks in the address: nothing happens.
    screen.nameField()->setText(QStringLiteral("Jinja Road"));
    screen.addressField()->setText(QStringLiteral("   "));
    screen.createButton()->click();
    // Read straight after the click, with no wait: the blank address stops the action before any
    // creation starts.
    EXPECT_FALSE(screen.controller().creating());
    EXPECT_TRUE(branches().size() == 1);

    screen.addressField()->setText(QStringLiteral("Plot 46B"));
    screen.phoneField()->setText(QStringLiteral("0772 123 456"));
    screen.createButton()->click();
    // The new card and the cleared form are awaited together, since they need not come in the same
    // turn.
    ASSERT_TRUE(waitUntil([&] { return screen.cards().size() == 2 && screen.nameField()->text().isEmpty(); }));
    EXPECT_TRUE(screen.addressField()->text().isEmpty());
    EXPECT_TRUE(screen.createButton()->isEnabled());
    EXPECT_EQ(screen.cards()[1]->branch().name, QStringLiteral("Jinja Road"));
    EXPECT_EQ(screen.cards()[1]->branch().phone, QStringLiteral("0772 123 456"));
    // Only the successful creation is queued; the attempt with a blank address left nothing
    // behind.
    EXPECT_EQ(queueRows().size(), 1u);
    expectNamedControls(screen);
    render(screen, QStringLiteral("branch-list"));
    EXPECT_TRUE(screen.isWide());  // wider than 700: the form beside the list
    // Exactly 700 still counts as narrow, so this tests the edge itself. A shown widget handles
    // its resize at once, so no settling is needed.
    screen.resize(700, 700);
    EXPECT_FALSE(screen.isWide());
}

TEST_F(OrganisationScreensTest, AFailedCreationClearsTheBusyStateAndKeepsTheForm) {
    BranchListScreen screen(container);
    screen.show();
    // With no branches there is no card to count, so the empty-list text marks the end of the
    // loading.
    ASSERT_TRUE(waitUntil([&] { return screen.listMessage()->text() == QStringLiteral("No branches yet"); }));
    EXPECT_EQ(screen.listHeader()->text(), QStringLiteral("All Branches (0)"));
    refuseQueueRows();
    screen.nameField()->setText(QStringLiteral("Jinja Road"));
    screen.addressField()->setText(QStringLiteral("Plot 46B"));
    screen.createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return barOf(screen) && !barOf(screen)->text().isEmpty(); }));
    EXPECT_EQ(barOf(screen)->kind(), MessageKind::error);
    // A failure has to end the busy state as fully as a success does: the flag, the button and its
    // caption all return, while the typed name stays for another try.
    EXPECT_FALSE(screen.controller().creating());
    EXPECT_TRUE(screen.createButton()->isEnabled());
    EXPECT_EQ(screen.createButton()->text(), QStringLiteral("Create Branch"));
    EXPECT_EQ(screen.nameField()->text(), QStringLiteral("Jinja Road"));
    // The branch row is rolled back together with the refused queue row.
    EXPECT_TRUE(branches().empty());
}

TEST_F(OrganisationScreensTest, ACardShowsItsUsersEditsAndDeactivates) {
    storeBranch("br-main", "Head Office", true);
    storeBranch("br-2", "Kampala Road", false, QStringLiteral("Plot 9"));
    // Zed is stored before Amy, so the order checked below comes from sorting by name and not from
    // the order of storing.
    storeUser("u2", "Zed", std::nullopt, QStringLiteral("br-2"), QStringLiteral("admin"));
    storeUser("u3", "Amy", std::nullopt, QStringLiteral("br-2"), QStringLiteral("role-77"));
    BranchListScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.cards().size() == 2; }));
    BranchCard* card = screen.cards()[1];
    EXPECT_EQ(card->usersToggle()->toolTip(), QStringLiteral("Show users"));
    card->usersToggle()->click();
    EXPECT_EQ(card->usersToggle()->toolTip(), QStringLiteral("Hide users"));
    // The users are loaded after the card has been expanded, so they are awaited, while the
    // toggle's tip changes at once.
    ASSERT_TRUE(waitUntil([&] { return card->findChildren<QWidget*>(QStringLiteral("branchUser")).size() == 2; }));
    const auto roles = card->findChildren<QLabel*>(QStringLiteral("userRole"));
    QStringList roleTexts;
    for (QLabel* role : roles) roleTexts << role->text();
    EXPECT_EQ(roleTexts, (QStringList{"ROLE-77", "ADMIN"}));  // by name: Amy, Zed
    screen.cards()[0]->usersToggle()->click();
    // A branch without users gets a line that says so, instead of an empty space.
    ASSERT_TRUE(waitUntil([&] { return screen.cards()[0]->findChild<QLabel*>(QStringLiteral("noBranchUsers")) != nullptr; }));
    render(screen, QStringLiteral("branch-list-expanded"));

    // The edit clears the address; the card stays expanded.
    QDialog* edit = screen.openEdit(card->branch());
    expectNamedControls(*edit);
    edit->findChild<QLineEdit*>(QStringLiteral("editBranchAddress"))->clear();
    QPointer<QDialog> editShown(edit);
    edit->findChild<QPushButton*>(QStringLiteral("save"))->click();
    // The card is fetched again at each check, because the write refreshes the list and a pointer
    // kept from before might no longer be valid. The cleared field is stored as null, not as an
    // empty text.
    ASSERT_TRUE(waitUntil([&] { return !editShown && !screen.cards()[1]->branch().address.has_value(); }));
    EXPECT_TRUE(screen.cards()[1]->expanded());

    // The main branch is refused at once; another asks and goes.
    EXPECT_EQ(screen.confirmDelete(screen.cards()[0]->branch()), nullptr);
    ASSERT_NE(barOf(screen), nullptr);
    EXPECT_EQ(barOf(screen)->text(), QStringLiteral("Cannot delete the Main Branch"));
    EXPECT_EQ(barOf(screen)->kind(), MessageKind::error);
    QDialog* cancelled = screen.confirmDelete(screen.cards()[1]->branch());
    ASSERT_NE(cancelled, nullptr);
    // Turning the question down writes nothing, which the queue count on the next line confirms.
    cancelled->reject();
    EXPECT_EQ(queueRows().size(), 1u);  // the edit only
    QDialog* confirm = screen.confirmDelete(screen.cards()[1]->branch());
    confirm->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return screen.cards().size() == 1; }));
    // The message follows the write's recount of the outbox, which may come a turn after the list.
    waitUntil([&] { return barOf(screen)->text() != QStringLiteral("Cannot delete the Main Branch"); });
    // The wait above is not asserted: if it times out, this comparison fails and prints the text
    // the bar still shows.
    EXPECT_EQ(barOf(screen)->text(), QStringLiteral("\"Kampala Road\" deleted"));
    EXPECT_EQ(barOf(screen)->kind(), MessageKind::success);
    // Deleting only marks the branch inactive: the list shows one card while the table still holds
    // both rows.
    EXPECT_EQ(branches().size(), 2u);  // the row stays, inactive

    screen.cards()[0]->statsButton()->click();
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/branches/br-main/stats"));
}

// Every field that names a branch or a department takes at most the shared
// name length, with its counter beside its caption.
TEST_F(OrganisationScreensTest, EveryNameFieldTakesTheSharedLengthWithItsCounter) {
    storeBranch(QStringLiteral("br-main"), QStringLiteral("Main Branch"), true);
    storeUser(QStringLiteral("u2"), QStringLiteral("Eve"), QStringLiteral("Stores"));
    BranchListScreen branchesScreen(container);
    branchesScreen.resize(1000, 700);
    branchesScreen.show();
    ASSERT_TRUE(waitUntil([&] { return branchesScreen.cards().size() == 1; }));
    DepartmentsScreen departmentsScreen(container);
    departmentsScreen.show();
    ASSERT_TRUE(waitUntil([&] { return departmentsScreen.cards().size() == 1; }));

    // Twenty characters over the limit, so a field that does not cut its text fails the size
    // check.
    const QString tooLong(kMaxNameLength + 20, QLatin1Char('x'));
    // An ASSERT in here leaves only the lambda, and the test goes on with the next field. The
    // trace adds the field's description to each failure, since all five share these lines.
    auto expectNameField = [&](QLineEdit* field, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->maxLength(), kMaxNameLength);
        // The counter is searched for below the field's own parent, so each field needs a parent
        // of its own with its counter; with a shared one, the first counter found might belong to
        // another field.
        auto* counter = field->parentWidget()->findChild<LengthCounter*>();
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->maxLength(), kMaxNameLength);
        field->setText(tooLong);
        EXPECT_EQ(field->text().size(), kMaxNameLength);
        // Both places take the same number, so a limit of 60 would read "60/60": the counter must
        // show the cut text and not the length that was typed.
        EXPECT_EQ(counter->text(), QStringLiteral("%1/%1").arg(kMaxNameLength));
    };
    expectNameField(branchesScreen.nameField(), "the branch form");
    QDialog* edit = branchesScreen.openEdit(branchesScreen.cards()[0]->branch());
    expectNameField(edit->findChild<QLineEdit*>(QStringLiteral("editBranchName")), "the branch edit");
    // Each dialog is rejected before the next one opens, so none of the overlong names is saved.
    edit->reject();
    QDialog* create = departmentsScreen.openCreateDepartment();
    expectNameField(create->findChild<QLineEdit*>(QStringLiteral("departmentName")), "a new department");
    create->reject();
    // Opened directly for the Stores group, without going through the button on its card.
    QDialog* assign = departmentsScreen.openAssign(QStringLiteral("Stores"));
    expectNameField(assign->findChild<QLineEdit*>(QStringLiteral("assignDepartment")), "the assignment");
    assign->reject();
    QDialog* placed = departmentsScreen.openEditUser(QStringLiteral("u2"));
    ASSERT_NE(placed, nullptr);
    expectNameField(placed->findChild<QLineEdit*>(QStringLiteral("editDepartment")), "a user's department");
    placed->reject();
}

}  // namespace
}  // namespace vx
