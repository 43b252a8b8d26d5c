// The expenses hub and the expense types page offscreen over a real database
// file: the hub's cards and the pages they push, the list by name in upper
// case, the dialog's creation and edit, and the confirmed deletion.
#include "presentation/purchasing/expense_types_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/expense_types_table.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"

#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <memory>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Opens the hub and the expense types page as standalone widgets over the container's database and
// router, and checks them by what they show and by what reaches the table. Clicking a hub card
// changes the router's location, which the test reads back. On the types page a dialog saves or
// deletes, closes, and the list is read again, so the tests wait for both the dialog's end and the
// new rows. Names are stored as entered and put in upper case by the table alone.
class ExpenseTypesScreenTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin().build()));
    }
    // Goes straight to the table without telling an open page, so a type stored after open()
    // appears with a later read of the list.
    void storeType(const QString& id, const QString& name) {
        runTask(db->insert(db->expenseTypes(), db::ExpenseTypesCompanion::insert(id, QStringLiteral("b1"), name)));
    }
    std::unique_ptr<ExpenseTypesScreen> open() {
        auto screen = std::make_unique<ExpenseTypesScreen>(container);
        screen->resize(1200, 760);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->controller().loading(); }));
        test::processEvents();
        return screen;
    }
    // Reads the first column in row order as displayed, so a comparison covers both the sorting
    // and the upper case.
    static QStringList names(const ExpenseTypesScreen& screen) {
        QStringList shown;
        const QAbstractItemModel* model = screen.table()->model();
        for (int row = 0; row < model->rowCount(); ++row) shown << model->index(row, 0).data().toString();
        return shown;
    }
    // Matches a part of the text and skips labels hidden within root, so a message that exists but
    // is not shown does not count.
    static bool showsLabel(QWidget& root, const QString& text) {
        for (QLabel* label : root.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&root) && label->text().contains(text)) return true;
        }
        return false;
    }

    test::AppThemeScope theme;
};

TEST_F(ExpenseTypesScreenTest, TheHubPushesEachPageUnderItsOwnPath) {
    ExpensesScreen hub(container);
    hub.resize(1200, 760);
    hub.show();
    test::processEvents();
    EXPECT_TRUE(showsLabel(hub, QStringLiteral("What would you like to manage?")));
    ASSERT_NE(hub.grid(), nullptr);
    const QList<AppMenuCard*> cards = hub.grid()->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->entry().label, QStringLiteral("Expense Types"));
    EXPECT_EQ(cards[1]->entry().label, QStringLiteral("Business Expenses"));
    // The hub is not inside a window here, so the router is first put on the hub's path, from
    // which the card then moves it on.
    container.read(appRouterProvider).go(QStringLiteral("/expenses"));
    cards[1]->click();
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/expenses/business"));
    for (const char* path : {"/expenses/types", "/expenses/business"}) {
        const PageDefinition* page = appPages().find(QString::fromLatin1(path));
        ASSERT_NE(page, nullptr) << path;
        // Both are C strings, so their characters are compared and not their addresses. The parent
        // ties each page to the hub.
        EXPECT_STREQ(page->parent, "/expenses");
    }
    for (const auto& [width, suffix] : {std::pair{400, "narrow"}, std::pair{1200, "wide"}}) {
        hub.resize(width, 760);
        QApplication::processEvents();
        test::saveScreenshot(hub, QStringLiteral("expenses_hub-") + QString::fromLatin1(suffix));
    }
}

TEST_F(ExpenseTypesScreenTest, ListsTypesByNameAndCreatesOneThroughTheDialog) {
    auto screen = open();
    EXPECT_TRUE(screen->message()->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->message()->text().startsWith(QStringLiteral("No expense types yet.")));
    // Stored after the page opened empty, so it reaches the table when saving the dialog brings a
    // new read. Its lower case name also tests the display.
    storeType(QStringLiteral("t1"), QStringLiteral("transport"));
    auto* dialog = screen->openCreate();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create Expense Type"));
    runTask(dialog->save());  // a blank name does nothing
    // The one row is the type stored above, so the blank name added nothing.
    EXPECT_EQ(runTask(db->select(db->expenseTypes())).size(), 1u);
    // Set before the click, because the dialog may be destroyed by the time the wait looks at it.
    QPointer<ExpenseTypeDialog> shown(dialog);
    dialog->nameField()->setText(QStringLiteral("  Rent "));
    dialog->descriptionField()->setPlainText(QStringLiteral("   "));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !shown && screen->table()->model()->rowCount() == 2; }));
    // "Rent" was created second but comes first, so the order is by name and not by creation. The
    // blanks around it are gone too.
    EXPECT_EQ(names(*screen), (QStringList{QStringLiteral("RENT"), QStringLiteral("TRANSPORT")}));
    // A description of blanks counts as none, which the table shows as a dash.
    EXPECT_EQ(screen->table()->model()->index(0, 1).data().toString(), QStringLiteral("-"));
    for (const auto& [width, suffix] : {std::pair{400, "narrow"}, std::pair{1200, "wide"}}) {
        screen->resize(width, 760);
        QApplication::processEvents();
        test::saveScreenshot(*screen, QStringLiteral("expense_types-") + QString::fromLatin1(suffix));
    }
}

TEST_F(ExpenseTypesScreenTest, EditsAndDeletesAType) {
    storeType(QStringLiteral("t1"), QStringLiteral("Rent"));
    auto screen = open();
    auto* edit = screen->openEdit(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit Expense Type"));
    // The field holds the stored spelling, not the upper case of the table; otherwise saving an
    // edit would change the name's case.
    EXPECT_EQ(edit->nameField()->text(), QStringLiteral("Rent"));
    QPointer<ExpenseTypeDialog> editing(edit);
    edit->nameField()->setText(QStringLiteral("Office rent"));
    edit->saveButton()->click();
    // Waits for the dialog to go and for the renamed row together, since the order in which the
    // two happen is not fixed here.
    ASSERT_TRUE(waitUntil([&] { return !editing && names(*screen) == QStringList{QStringLiteral("OFFICE RENT")}; }));

    auto* confirm = screen->confirmDelete(0);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete Expense Type"));
    // The question quotes the name as stored, "Office rent", while the row behind it reads "OFFICE
    // RENT".
    EXPECT_TRUE(showsLabel(*confirm, QStringLiteral("Delete \"Office rent\"?")));
    QPointer<QDialog> shown(confirm);
    confirm->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return !shown && screen->table()->model()->rowCount() == 0; }));
    // An empty list on the page could come from the display alone, so the table itself is read as
    // well.
    EXPECT_TRUE(runTask(db->select(db->expenseTypes())).empty());
}

}  // namespace
}  // namespace vx
