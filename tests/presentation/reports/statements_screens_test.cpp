// The profit and loss, the statements and the expense report offscreen: the
// figures shown, the exports handed to the clipboard and the print dialog, a
// failed read shown with "Retry" that reads again, and a new range read.
#include "presentation/reports/expense_report_screen.h"
#include "presentation/reports/profit_loss_screen.h"
#include "presentation/reports/statements_screen.h"
#include "presentation/reports/statements_widgets.h"

#include "core/providers/session_provider.h"
#include "core/utils/formatters.h"
#include "presentation/kit/app/window_messages.h"

#include "presentation/kit/widgets/date_picker.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "recording_print_target.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Each test starts signed in over a business without sales or expenses and adds the rows it needs.
// The messages the screens show are gathered in a list, so a test can check them after an export.
class StatementsScreensTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        signIn();
        // The messages object is the context of the connection, which therefore ends when that
        // object is destroyed.
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &messages,
                         [this](MessageKind, const QString& text, int) { shown.push_back(text); });
    }
    void signIn() { runTask(container.read(sessionNotifierProvider).save(test::anAdmin())); }
    // Runs the statements in the order given within one database task, so a row that others refer
    // to, such as an order or an expense type, must come before them.
    void sql(const std::vector<QString>& statements) {
        runTask(db->run([statements](db::Executor& ex) {
            for (const QString& s : statements) ex.execute(s);
        }));
    }
    // The texts of the labels of the page's body, in order.
    static QStringList bodyTexts(ReportPages* pages) {
        // Without a body the list is empty, so a check for a text fails in the ordinary way
        // instead of reading through a null pointer.
        QStringList texts;
        if (!pages->body()) return texts;
        for (QLabel* label : pages->body()->findChildren<QLabel*>()) texts.push_back(label->text());
        return texts;
    }
    // Page 2 of the stack holds the figures and page 1 the failure. The body is checked as well,
    // because the tests go on to search it.
    static bool showsBody(ReportPages* pages) { return pages->currentIndex() == 2 && pages->body(); }

    // Formats an amount through the same container the screens use, so the expected texts follow
    // its currency and are not written out by hand.
    QString money(double amount) { return Fmt::of(container).money(Money::fromReal(amount)); }

    test::AppThemeScope theme;
    QObject messages;
    QStringList shown;
};

TEST_F(StatementsScreensTest, TheProfitAndLossShowsItsFiguresAndExportsThem) {
    // Sales are 2 x 100 = 200, less the discount of 20. The cost price is per unit, so the cost is
    // 2 x 30 = 60. That leaves 180 - 60 = 120 before expenses and 120 - 500 = -380 after the rent.
    sql({"INSERT INTO orders (id, business_id, order_number, status, payment_status, discount) "
         "VALUES ('o1', 'b1', 'POS-1', 'completed', 'paid', 20)",
         "INSERT INTO order_items (id, order_id, product_id, product_name, unit_price, quantity, cost_price) "
         "VALUES ('o1-0', 'o1', 'p1', 'Soap', 100, 2, 30)",
         "INSERT INTO expense_types (id, business_id, name) VALUES ('t1', 'b1', 'Rent')",
         "INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
         "VALUES ('e1', 'b1', 't1', 500, '2026-05-01')"});
    test::RecordingPrintTarget target;
    ProfitLossScreen screen(container, &target);
    screen.resize(800, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return showsBody(screen.pages()); }));
    const QStringList texts = bodyTexts(screen.pages());
    // Revenue 180 after the discount, less 60 of cost, less 500 of rent.
    EXPECT_TRUE(texts.contains(money(120))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(money(-380))) << texts.join(" | ").toStdString();
    // The discount is shown as a positive amount behind a minus sign, unlike the loss above, whose
    // sign comes from the formatter.
    EXPECT_TRUE(texts.contains("- " + money(20))) << texts.join(" | ").toStdString();

    screen.exportCsv();
    const QString csv = QGuiApplication::clipboard()->text();
    // The CSV starts with the sales before the discount, 200 and not 180. The amounts carry the
    // currency's format, which is why they are quoted.
    EXPECT_TRUE(csv.startsWith("Metric,Amount\n\"Total Sales\",\"" + money(200) + "\""));
    EXPECT_TRUE(shown.contains("Excel CSV copied to clipboard"));
    screen.exportPdf();
    // The job is read by index below, so the test stops here if there is none.
    ASSERT_EQ(target.dialogJobs.size(), 1u);
    EXPECT_EQ(target.dialogJobs[0].jobName, "Profit & Loss");
}

TEST_F(StatementsScreensTest, AFailedReadShowsItsErrorWithRetryWhichReadsAgain) {
    // Without a session the read cannot tell whose figures to take and fails with the message
    // checked below. No damage to the database is needed to reach the failure page.
    runTask(container.read(sessionNotifierProvider).clear());
    StatementsScreen screen(container, reports::StatementKind::BalanceSheet);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.pages()->currentIndex() == 1; }));
    EXPECT_EQ(screen.pages()->failureText()->text(), "Not logged in. Please log in again.");
    EXPECT_TRUE(screen.pages()->retryButton()->isVisible());
    // The session is back before the click, so the read that Retry starts can succeed in the same
    // screen.
    signIn();
    screen.pages()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return showsBody(screen.pages()); }));
    const QStringList texts = bodyTexts(screen.pages());
    EXPECT_TRUE(texts.contains("Total Assets"));
    EXPECT_TRUE(texts.contains("Net Assets / Equity"));
}

TEST_F(StatementsScreensTest, TheCashFlowShowsItsOutflowAsSubtracted) {
    // One type is written "income" and the other "Expense", with a capital. Both must be
    // recognised: 300 in and 100 out leave 200, and an expense missed for its capital would leave
    // 300.
    sql({"INSERT INTO transactions (id, business_id, transaction_number, type, amount, transaction_date) "
         "VALUES ('t1', 'b1', 'TXN-1', 'income', 300, '2026-05-01')",
         "INSERT INTO transactions (id, business_id, transaction_number, type, amount, transaction_date) "
         "VALUES ('t2', 'b1', 'TXN-2', 'Expense', 100, '2026-05-01')"});
    StatementsScreen screen(container, reports::StatementKind::CashFlow);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return showsBody(screen.pages()); }));
    const QStringList texts = bodyTexts(screen.pages());
    // The outflow is told as a subtraction, with the minus sign in front of the positive amount.
    EXPECT_TRUE(texts.contains("- " + money(100)));
    EXPECT_TRUE(texts.contains(money(200)));
}

TEST_F(StatementsScreensTest, TheExpenseReportOpensOnTheMonthAndReadsAPickedRange) {
    // The first expense falls on 31 March, the last day of the opening range, and the second just
    // after it. A range that left out its last day would show 0 instead of 40.
    sql({"INSERT INTO expense_types (id, business_id, name) VALUES ('t1', 'b1', 'Rent')",
         "INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
         "VALUES ('e1', 'b1', 't1', 40, '2025-03-31')",
         "INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
         "VALUES ('e2', 'b1', 't1', 60, '2025-04-02')"});
    test::RecordingPrintTarget target;
    // Any day of a month opens the report on that whole month: 15 March gives 1 to 31 March.
    ExpenseReportScreen screen(container, QDate(2025, 3, 15), &target);
    screen.show();
    EXPECT_EQ(screen.rangeButton()->text(), "01/03/2025 - 31/03/2025");
    ASSERT_TRUE(waitUntil([&] { return showsBody(screen.pages()); }));
    EXPECT_EQ(screen.pages()->body()->findChild<QLabel*>("expenseTotal")->text(), money(40));

    screen.applyRange({QDate(2025, 3, 1), QDate(2025, 4, 30)});
    // A body is already shown from the first read, so waiting for a body alone could pass on the
    // old one. The wait is for the new total, 40 + 60 = 100.
    ASSERT_TRUE(waitUntil([&] {
        return showsBody(screen.pages()) &&
               screen.pages()->body()->findChild<QLabel*>("expenseTotal")->text() == money(100);
    }));
    EXPECT_EQ(screen.rangeButton()->text(), "01/03/2025 - 30/04/2025");
    screen.exportCsv();
    // A header and two expenses with no break after the last make two line breaks.
    EXPECT_EQ(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 2);
    screen.exportPdf();
    ASSERT_EQ(target.dialogJobs.size(), 1u);
    EXPECT_EQ(target.dialogJobs[0].jobName, "Expense Reports");
}

// The range is picked by keys alone: Space on the range opens its dialog,
// whose days are buttons in the Tab order, each opening the date picker that
// every screen uses (its arrows, days and buttons named and in the Tab
// order); no calendar of the dialog's own pops up outside the tree.
TEST_F(StatementsScreensTest, TheExpenseRangeIsPickedByKeysWithTheSharedDatePicker) {
    test::RecordingPrintTarget target;
    ExpenseReportScreen screen(container, QDate(2025, 3, 15), &target);
    screen.show();
    screen.activateWindow();
    // The range button has to be enabled as well, since a disabled button takes neither the focus
    // nor the key.
    ASSERT_TRUE(waitUntil([&] { return showsBody(screen.pages()) && screen.rangeButton()->isEnabled(); }));

    // These hold what is seen while the dialogs are open, to be checked after they close. The two
    // flags start at the values that fail, so the test cannot pass if the dialog never opened and
    // the closure below never looked.
    std::vector<QString> stops;
    bool unnamed = true;
    bool noOwnCalendar = false;
    QString pickerTitle;
    QDate pickerFirst;
    QString fromAfter;
    // In the range dialog: its stops, then Space on "From" and on "To".
    const auto inRange = [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        test::saveScreenshot(*dialog, QStringLiteral("expense_range_dialog"));
        // The names are taken in Tab order, so the comparison at the end checks both the wording
        // and the order of the stops.
        for (QWidget* stop : test::tabStops(dialog)) stops.push_back(test::accessibleView(stop).name);
        unnamed = !test::unnamedButtons(dialog).empty();
        noOwnCalendar = dialog->findChildren<QCalendarWidget*>().isEmpty();
        auto* from = dialog->findChild<QPushButton*>(QStringLiteral("expenseRangeFrom"));
        auto* to = dialog->findChild<QPushButton*>(QStringLiteral("expenseRangeTo"));
        // The dialog is closed before leaving, because the key press that opened it returns only
        // when it is gone; otherwise the test would hang.
        if (!from || !to) {
            dialog->close();
            return;
        }
        // In the picker: a day of February, and OK.
        const auto pickFebruary = [&] {
            // The cast gives null when the window in front is not the shared date picker. In that
            // case nothing is recorded and the checks on the title and dates fail.
            auto* picker = qobject_cast<DatePickerDialog*>(QApplication::activeModalWidget());
            if (!picker) return;
            pickerTitle = picker->windowTitle();
            picker->calendar()->setSelectedDate(QDate(2025, 2, 10));
            picker->accept();
        };
        from->setFocus(Qt::TabFocusReason);
        // The timer must be set before the key is pressed: the key opens a modal picker and does
        // not return until it closes. The timer fires inside the picker's own event loop, picks
        // the day and accepts, which lets the key press return.
        QTimer::singleShot(0, dialog, pickFebruary);
        QTest::keyClick(from, Qt::Key_Space);
        // By now the picker has closed, so the button's name must already carry the new day.
        fromAfter = test::accessibleView(from).name;
        // The last day is picked from the first day on.
        const auto firstOffered = [&] {
            auto* picker = qobject_cast<DatePickerDialog*>(QApplication::activeModalWidget());
            if (!picker) return;
            // The earliest day offered for "To" must be the day just picked for "From", 10
            // February. Rejecting the picker leaves "To" at 31 March, as the final range shows.
            pickerFirst = picker->calendar()->minimumDate();
            picker->reject();
        };
        to->setFocus(Qt::TabFocusReason);
        QTimer::singleShot(0, dialog, firstOffered);
        QTest::keyClick(to, Qt::Key_Space);
        static_cast<QDialog*>(dialog)->accept();
    };
    screen.rangeButton()->setFocus(Qt::TabFocusReason);
    // The same arrangement one level up: the closure is queued first and runs while the range
    // dialog holds the key press below.
    QTimer::singleShot(0, &screen, inRange);
    QTest::keyClick(screen.rangeButton(), Qt::Key_Space);

    EXPECT_EQ(stops, (std::vector<QString>{"From 01/03/2025", "To 31/03/2025", "OK", "Cancel"}));
    EXPECT_FALSE(unnamed);
    EXPECT_TRUE(noOwnCalendar);
    EXPECT_EQ(pickerTitle, "Select date");
    EXPECT_EQ(fromAfter, "From 10/02/2025");
    EXPECT_EQ(pickerFirst, QDate(2025, 2, 10));
    // The button shows the new range only after the dialog was accepted: the picked 10 February
    // with the untouched 31 March.
    ASSERT_TRUE(waitUntil([&] { return screen.rangeButton()->text() == "10/02/2025 - 31/03/2025"; }));
}

}  // namespace
}  // namespace vx
