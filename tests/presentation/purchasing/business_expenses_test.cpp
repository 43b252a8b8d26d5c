// The business expenses page over a real database file and the loopback
// server: the recording with the synchronisation it waits for and the
// messages it gives, the refused forms, what each role sees, the deletion by
// an administrator, and the page itself offscreen.
#include "presentation/purchasing/business_expenses_controller.h"
#include "presentation/purchasing/business_expenses_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/expense_types_table.h"
#include "data/local/tables/expenses_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/field_error.h"

#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Feeds forms and stored rows to the expenses controller, first directly and then through its
// screen, and compares outcomes, list, messages and table rows with the expected ones. Both
// fixtures share one container, session and database, because the screen's fixture derives from
// the controller's. Each window message lands in a list as a kind and a text, so a test can
// compare what the user was told, in order. State that a load or a save depends on, such as the
// session, the connection or a server fault, is set before the call that reads it.
struct ExpenseMessage {
    MessageKind kind;
    QString text;
    bool operator==(const ExpenseMessage&) const = default;
};

class BusinessExpensesTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        signIn(test::anAdmin().currency(QStringLiteral("KES")).build());
        // The lambda drops the third argument of the signal, so the tests compare just the kind
        // and the text of a message.
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
        // This is the one expense type in the table, so index 0 of the page's type field is Rent
        // and "t-rent" resolves to that name.
        runTask(db->insert(db->expenseTypes(), db::ExpenseTypesCompanion::insert(QStringLiteral("t-rent"),
                                                                                 QStringLiteral("b1"),
                                                                                 QStringLiteral("Rent"))));
    }
    void signIn(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }
    // Writes the row straight to the table, past the controller, so it gives no message and starts
    // no synchronisation. The text date is the same for all rows and createdAt alone follows
    // createdDay, so an expected order of newest first rests on createdDay. A branch of nullopt
    // stores an expense that belongs to no branch.
    void storeExpense(const QString& id, std::optional<QString> branch, int createdDay, double amount,
                      const QString& type = QStringLiteral("t-rent")) {
        db::ExpensesCompanion o;
        o.branchId = std::move(branch);
        o.amount = Money::fromReal(amount);
        o.createdAt = QDateTime(QDate(2026, 3, createdDay), QTime(8, 0), Qt::UTC);
        runTask(db->insert(db->expenses(), db::ExpensesCompanion::insert(id, QStringLiteral("b1"), type,
                                                                         QStringLiteral("2026-03-01"), o)));
    }
    // Returns once the list has been read, so a test can look at expenses() at once. Rows and
    // session must be in place before the call; a row stored later needs another read to show.
    std::unique_ptr<BusinessExpensesController> loaded() {
        auto controller = std::make_unique<BusinessExpensesController>(container);
        runTask(controller->load());
        return controller;
    }
    // Keeps the controller's order, so comparing the result checks the sorting as well as which
    // expenses are present.
    static QStringList idsOf(const BusinessExpensesController& controller) {
        QStringList ids;
        for (const db::Expense& e : controller.expenses()) ids << e.id;
        return ids;
    }

    std::vector<ExpenseMessage> messages;
};

TEST_F(BusinessExpensesTest, RecordsWaitsForTheSynchronisationAndSaysSo) {
    connectivity->setOnline(true);
    auto controller = loaded();
    // Counts the recorded signal. One save gives two messages but must give this signal once.
    int cleared = 0;
    QObject::connect(controller.get(), &BusinessExpensesController::recorded, [&] { ++cleared; });
    // The description holds blanks alone and the amount has blanks around it. The checks below
    // expect the first to be stored as no value and the second as 12.5.
    const ExpenseSaveOutcome outcome = runTask(controller->save(
        {.expenseTypeId = QStringLiteral("t-rent"), .description = QStringLiteral("  "), .amountText = " 12.5 "}));
    EXPECT_EQ(outcome, ExpenseSaveOutcome::Synced);
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(controller->saving());
    // The local write is announced first and the synchronisation second, so the user hears that
    // the expense is kept before the server has answered.
    const std::vector<ExpenseMessage> expected{{MessageKind::success, QStringLiteral("Expense recorded")},
                                               {MessageKind::success, QStringLiteral("Expense recorded & synced")}};
    EXPECT_EQ(messages, expected);
    // The test never calls load() again, so the new row is here because save() refreshed the list
    // itself.
    ASSERT_EQ(controller->expenses().size(), 1u);
    EXPECT_EQ(controller->expenses()[0].amount, Money::fromReal(12.5));
    EXPECT_FALSE(controller->expenses()[0].description.has_value());
    EXPECT_EQ(controller->total(), Money::fromReal(12.5));
}

TEST_F(BusinessExpensesTest, AFailedSynchronisationKeepsTheExpenseAndSaysWhy) {
    connectivity->setOnline(true);
    // A hundred failures leave plenty for repeated requests, so a retry within the same
    // synchronisation does not get through.
    server.addFault({.status = 500, .times = 100});
    auto controller = loaded();
    const ExpenseSaveOutcome outcome =
        runTask(controller->save({.expenseTypeId = QStringLiteral("t-rent"), .amountText = "40"}));
    EXPECT_EQ(outcome, ExpenseSaveOutcome::SyncFailed);
    ASSERT_EQ(messages.size(), 2u);
    // The first message is still a success, since the expense was already in the local table when
    // the server failed.
    EXPECT_EQ(messages[0], (ExpenseMessage{MessageKind::success, QStringLiteral("Expense recorded")}));
    EXPECT_EQ(messages[1].kind, MessageKind::error);
    // The prefix alone is compared, because the rest is the error text that came from the
    // synchronisation.
    EXPECT_TRUE(messages[1].text.startsWith(QStringLiteral("Saved locally. Sync failed: "))) << messages[1].text.toStdString();
    EXPECT_EQ(controller->expenses().size(), 1u);
    EXPECT_FALSE(controller->saving());
}

// Calls the function that builds the message directly, as a failure without a text is hard to
// bring about through the server.
TEST_F(BusinessExpensesTest, TheSyncFailureNamesAnUnknownErrorWhenItHasNoText) {
    EXPECT_EQ(BusinessExpensesController::syncFailedMessage(std::nullopt),
              QStringLiteral("Saved locally. Sync failed: Unknown error"));
    EXPECT_EQ(BusinessExpensesController::syncFailedMessage(QStringLiteral("No internet connection")),
              QStringLiteral("Saved locally. Sync failed: No internet connection"));
}

// Each case pairs an amount with the message due under its field. "NaN" and "inf" are words that
// many number parsers accept, and "1e309" is beyond the largest double, about 1.8e308, so all
// three must count as not a number. The thirteen digit amount is a finite number and is refused
// for its size instead.
TEST_F(BusinessExpensesTest, RefusesAFormWithoutATypeOrWithAnAmountItsFieldRefuses) {
    const QString missing = QStringLiteral("Select expense type and enter amount");
    const struct {
        const char* amount;
        // Tells whether an expense type is chosen, not whether the amount was typed. The last case
        // has a good amount and no type, so its field message is empty.
        bool typed;
        QString fieldMessage;  // under the amount field
    } cases[] = {{"", true, QStringLiteral("Enter an amount")},
                 {"0", true, QStringLiteral("Enter an amount above 0")},
                 {"-5", true, QStringLiteral("The amount cannot be negative")},
                 {"abc", true, amountNotANumberMessage()},
                 {"NaN", true, amountNotANumberMessage()},
                 {"inf", true, amountNotANumberMessage()},
                 {"1e309", true, amountNotANumberMessage()},
                 {"4006381333931", true, amountTooLargeMessage()},
                 {"12", false, QString()}};
    // One controller serves all the cases. The last one, which expects no field error, follows an
    // amount that was too large, so it also shows that an old error does not linger.
    auto controller = loaded();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        messages.clear();
        ExpenseFormValues values{.amountText = QString::fromLatin1(c.amount)};
        if (c.typed) values.expenseTypeId = QStringLiteral("t-rent");
        EXPECT_EQ(runTask(controller->save(values)), ExpenseSaveOutcome::Refused);
        EXPECT_EQ(controller->amountError(), c.fieldMessage);
        std::vector<ExpenseMessage> expected;
        // A bad amount is reported under its field alone; the window message appears when the type
        // is missing.
        if (!c.typed) expected.push_back({MessageKind::error, missing});
        EXPECT_EQ(messages, expected);
        EXPECT_FALSE(controller->saving());
    }
    // Read once after the loop, this covers all the cases: a single refused form that still wrote
    // a row would fail it.
    EXPECT_TRUE(runTask(db->select(db->expenses())).empty());
}

TEST_F(BusinessExpensesTest, EachRoleSeesItsExpensesAndOnlyTheAdministratorDeletes) {
    // Created on the 1st, 2nd and 3rd, so newest first gives e-br2, e-br1, e-main. The
    // administrator sees all three in spite of having a branch, the manager sees br-1 without the
    // expense that has no branch, and the employee without a branch sees all three but may not
    // delete.
    storeExpense(QStringLiteral("e-main"), std::nullopt, 1, 10);
    storeExpense(QStringLiteral("e-br1"), QStringLiteral("br-1"), 2, 20);
    storeExpense(QStringLiteral("e-br2"), QStringLiteral("br-2"), 3, 30);
    const struct {
        const char* label;
        AppSession session;
        QStringList ids;
        bool deletes;
    } cases[] = {
        {"admin with a branch", test::anAdmin().branch(QStringLiteral("br-1")).build(),
         {"e-br2", "e-br1", "e-main"}, true},
        {"manager with a branch", test::anAdmin().role(QStringLiteral("manager")).branch(QStringLiteral("br-1")).build(),
         {"e-br1"}, false},
        {"employee without a branch", test::anEmployee().build(), {"e-br2", "e-br1", "e-main"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The session is saved before the controller is made, so each case starts with a new
        // controller that loads under its own role.
        signIn(c.session);
        auto controller = loaded();
        EXPECT_EQ(idsOf(*controller), c.ids);
        EXPECT_EQ(controller->canDelete(), c.deletes);
    }
}

TEST_F(BusinessExpensesTest, DeletesAnExpenseAndReadsTheListAgain) {
    storeExpense(QStringLiteral("e1"), std::nullopt, 1, 10);
    // No expense type has the id "t-gone", so typeName() has nothing to look up and falls back to
    // the id itself.
    storeExpense(QStringLiteral("e2"), std::nullopt, 2, 20, QStringLiteral("t-gone"));
    auto controller = loaded();
    EXPECT_EQ(controller->typeName(QStringLiteral("t-gone")), QStringLiteral("t-gone"));
    runTask(controller->deleteExpense(QStringLiteral("e2")));
    EXPECT_EQ(idsOf(*controller), QStringList{QStringLiteral("e1")});
}

// --- The page ---------------------------------------------------------------------

class BusinessExpensesScreenTest : public BusinessExpensesTest {
protected:
    // Waits until the controller has finished loading, then runs the pending events so that the
    // widgets have taken in the rows before a test looks at them.
    std::unique_ptr<BusinessExpensesScreen> open(int width = 1200) {
        auto screen = std::make_unique<BusinessExpensesScreen>(container);
        screen->resize(width, 760);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->controller().loading(); }));
        test::processEvents();
        return screen;
    }
    // isVisibleTo() leaves out labels hidden somewhere below root, which findChildren() would
    // still return. The text may be any part of the label's.
    static bool showsLabel(QWidget& root, const QString& text) {
        for (QLabel* label : root.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&root) && label->text().contains(text)) return true;
        }
        return false;
    }

    test::AppThemeScope theme;
};

TEST_F(BusinessExpensesScreenTest, AddsAnExpenseClearsTheFormAndShowsTheTotal) {
    connectivity->setOnline(true);
    auto screen = open();
    // With no expenses the total is hidden and the empty message stands in its place; the first
    // row must bring the total back.
    EXPECT_FALSE(screen->totalBox()->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->emptyMessage()->isVisibleTo(screen.get()));
    EXPECT_TRUE(showsLabel(*screen, QStringLiteral("KES")));
    screen->typeField()->setCurrentIndex(0);
    screen->descriptionField()->setText(QStringLiteral("March rent"));
    screen->amountField()->setText(QStringLiteral("1500"));
    runTask(screen->add());
    ASSERT_TRUE(waitUntil([&] { return screen->table()->model()->rowCount() == 1; }));
    EXPECT_TRUE(screen->amountField()->text().isEmpty());
    EXPECT_TRUE(screen->descriptionField()->text().isEmpty());
    // An index of -1 means that no type is chosen, so the next expense needs a choice of its own.
    EXPECT_EQ(screen->typeField()->currentIndex(), -1);
    EXPECT_TRUE(screen->totalBox()->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->totalLabel()->text().contains(QStringLiteral("1,500"))) << screen->totalLabel()->text().toStdString();
    const QAbstractItemModel* model = screen->table()->model();
    EXPECT_EQ(model->index(0, BusinessExpensesModel::TypeColumn).data().toString(), QStringLiteral("Rent"));
    EXPECT_EQ(model->index(0, BusinessExpensesModel::DescriptionColumn).data().toString(), QStringLiteral("March rent"));
    EXPECT_TRUE(screen->addButton()->isEnabled());
}

// Both the type and the amount are wrong here. The last message names the missing type, and the
// typed text stays so that it can be corrected.
TEST_F(BusinessExpensesScreenTest, ARefusedFormKeepsItsValues) {
    auto screen = open();
    screen->amountField()->setText(QStringLiteral("abc"));
    runTask(screen->add());
    EXPECT_EQ(screen->amountField()->text(), QStringLiteral("abc"));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("Select expense type and enter amount"));
}

TEST_F(BusinessExpensesScreenTest, ARefusedAmountIsMarkedUnderItsField) {
    connectivity->setOnline(true);
    auto owned = open();
    BusinessExpensesScreen& screen = *owned;
    screen.typeField()->setCurrentIndex(0);
    screen.amountField()->setText(QStringLiteral("1e309"));
    runTask(screen.add());
    EXPECT_TRUE(screen.amountError()->isVisible());
    EXPECT_EQ(screen.amountError()->text(), amountNotANumberMessage());
    // The same text is set as the field's accessible description, so assistive technology can read
    // the error with the field.
    EXPECT_EQ(screen.amountField()->accessibleDescription(), amountNotANumberMessage());
    EXPECT_TRUE(screen.addButton()->isEnabled());
    EXPECT_TRUE(runTask(db->select(db->expenses())).empty());

    // The type chosen above is not set again, so this save also depends on the refusal having left
    // it in place. The comma is a thousands separator: "1,250.50" is stored as 1250.5.
    screen.amountField()->setText(QStringLiteral("1,250.50"));
    runTask(screen.add());
    ASSERT_TRUE(waitUntil([&] { return !runTask(db->select(db->expenses())).empty(); }));
    EXPECT_EQ(runTask(db->select(db->expenses()))[0].amount, Money::fromText(u"1250.5"));
    EXPECT_FALSE(screen.amountError()->isVisible());
}

TEST_F(BusinessExpensesScreenTest, TheAdministratorConfirmsADeletion) {
    storeExpense(QStringLiteral("e1"), std::nullopt, 1, 250);
    auto screen = open();
    auto* dialog = screen->confirmDelete(0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Delete Expense"));
    // The text is compared up to the amount, whose formatting is left out of this test.
    EXPECT_TRUE(showsLabel(*dialog, QStringLiteral("Delete this Rent expense of ")));
    // The QPointer turns null when the dialog is destroyed, so the wait below can tell that it has
    // gone without touching a dangling pointer.
    QPointer<QDialog> shown(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return !shown && screen->table()->model()->rowCount() == 0; }));
    EXPECT_TRUE(runTask(db->select(db->expenses())).empty());

    signIn(test::anAdmin().role(QStringLiteral("manager")).build());
    storeExpense(QStringLiteral("e2"), std::nullopt, 2, 250);
    auto other = open();
    // Columns count from 0, so a count equal to the index of DeleteColumn means that the table
    // stops just before it. The row exists, yet confirmDelete() returns null for the manager.
    EXPECT_EQ(other->table()->model()->columnCount(), int(BusinessExpensesModel::DeleteColumn));
    EXPECT_EQ(other->confirmDelete(0), nullptr);
}

TEST_F(BusinessExpensesScreenTest, StacksTheFormOnANarrowPage) {
    storeExpense(QStringLiteral("e1"), std::nullopt, 1, 250);
    storeExpense(QStringLiteral("e2"), QStringLiteral("br-1"), 2, 1200.5);
    auto screen = open();
    // The same page goes from narrow to wide, so the form must also leave its stacked layout, not
    // just enter it.
    for (const auto& [width, stacked] : {std::pair{400, true}, std::pair{1200, false}}) {
        screen->resize(width, 760);
        QApplication::processEvents();
        EXPECT_EQ(screen->isStacked(), stacked) << width;
        test::saveScreenshot(*screen, QStringLiteral("business_expenses-") + QString::number(width));
    }
}

}  // namespace
}  // namespace vx
