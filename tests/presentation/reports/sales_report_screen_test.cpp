// The sales report and a payment-channel ledger offscreen: the period's
// totals, switching reports without reading again, the chart's figures as
// text, the exports read back, paging, and a failed read with Retry.
#include "presentation/reports/payment_ledger_screen.h"
#include "presentation/reports/sales_report_screen.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/app/window_messages.h"

#include "app_test.h"
#include "pdf_pages.h"
#include "recording_print_target.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// The hour is read in the machine's local zone, like the clock set in SetUp, so an order made on
// 10 June falls on 10 June whatever zone the test runs in.
qint64 screenSecs(QDate day, int hour) { return QDateTime(day, QTime(hour, 0), Qt::LocalTime).toSecsSinceEpoch(); }

// Both screens are read over the same two paid cash orders in June 2026. POS-1 is Cathy's: 2 x 50
// less a discount of 10 gives 90. POS-2 has no customer: 1 x 30 gives 30. The figures expected in
// the tests, such as the revenue of 120, follow from these rows, so changing one here changes them
// too.
class ReportsScreenTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        // The clock is fixed before a screen is built, because the report opens on the month the
        // clock stands in. With 18 June 2026 the period is the whole of June, which is why both
        // orders are counted.
        clock->setNow(QDateTime(QDate(2026, 6, 18), QTime(9, 0), Qt::LocalTime));
        storeTokens();
        waitForSessionLoaded();
        // The session belongs to business b1, the business of the rows inserted below. With
        // another business here the screens would find none of them.
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin().ofBusiness("b1", "Shop")));
        sql("INSERT INTO customers (id, business_id, name) VALUES ('c1', 'b1', 'Cathy')");
        // The customer must exist before the orders refer to it. The second order's customer is
        // NULL on purpose: it is the one the report shows as "Walk-in". %1 and %2 take the seconds
        // of 10 and 11 June, in the order of the arg calls.
        sql(QStringLiteral("INSERT INTO orders (id, business_id, order_number, customer_id, payment_method, "
                           "payment_status, discount, created_at) VALUES "
                           "('o1', 'b1', 'POS-1', 'c1', 'Cash', 'paid', 10, %1), "
                           "('o2', 'b1', 'POS-2', NULL, 'Cash', 'paid', 0, %2)")
                .arg(screenSecs(QDate(2026, 6, 10), 10))
                .arg(screenSecs(QDate(2026, 6, 11), 10)));
        sql("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) VALUES "
            "('i1', 'o1', 'p1', 'Soap', 2, 50), ('i2', 'o2', 'p2', 'Salt', 1, 30)");
    }
    // Waits until the statement has run, so the next line of a test can count on its effect. The
    // closure holds its own copy of the text.
    void sql(const QString& statement) {
        runTask(db->run([statement](db::Executor& ex) { ex.execute(statement); }));
    }
    void sql(const char* statement) { sql(QString::fromUtf8(statement)); }

    test::AppThemeScope theme;
    // Takes the place of the print dialog and keeps the jobs it is given. It is a member of the
    // fixture and the screens are locals of the tests, so it outlives the screens that hold its
    // address.
    test::RecordingPrintTarget printer;
};

TEST_F(ReportsScreenTest, TheSalesReportShowsItsTotalsAndSwitchesReportsWithoutReading) {
    SalesReportScreen screen(container, &printer);
    screen.resize(1280, 800);
    screen.show();
    // The read runs asynchronously after the screen is shown, so the figures may only be checked
    // once the controller says they are loaded.
    ASSERT_TRUE(waitUntil([&] { return screen.controller()->loaded(); }));
    // 2 x 50 + 1 x 30 = 130, less the discount of 10, makes 120.
    EXPECT_EQ(screen.metricChip(0)->text(), QStringLiteral("Revenue: UGX 120"));
    EXPECT_EQ(screen.metricChip(1)->text(), QStringLiteral("Transactions: 2"));
    EXPECT_EQ(screen.metricChip(3)->text(), QStringLiteral("Discounts: UGX 10"));
    EXPECT_EQ(screen.rowsLabel()->text(), QStringLiteral("2 rows"));
    // Cathy's 90 stands before the walk-in's 30.
    EXPECT_EQ(screen.table()->model()->index(0, 0).data().toString(), QStringLiteral("Cathy"));
    // The chart's figures are told as text too.
    EXPECT_EQ(screen.chartView()->accessibleDescription(), QStringLiteral("Cathy: UGX 90; Walk-in: UGX 30"));

    // The revenue summary names the chosen month; the read is not repeated.
    sql("DELETE FROM order_items");
    // The order items are gone by now, so a report that read the database again would have no
    // sales left to sum. The revenue row below can only come from the figures already held.
    screen.reportButtons()[4]->click();
    // Its table is built off the window's thread: the click returns with the
    // report chosen and the customers' table still shown.
    EXPECT_EQ(screen.controller()->type(), reports::SalesReportType::Revenue);
    // type() changes with the click, shownType() only when the new table is in place. Waiting for
    // type() would let the checks below look at the old table.
    EXPECT_EQ(screen.controller()->shownType(), reports::SalesReportType::Customers);
    ASSERT_TRUE(waitUntil([&] { return screen.controller()->shownType() == reports::SalesReportType::Revenue; }));
    EXPECT_EQ(screen.table()->model()->index(0, 0).data().toString(), QStringLiteral("June 2026"));
    EXPECT_EQ(screen.rowsLabel()->text(), QStringLiteral("1 rows"));

    // The exports: the CSV on the clipboard, the PDF through the print dialog.
    screen.exportCsv();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("\"Period\",\"Revenue\"")));
    screen.exportPdf();
    // Stops the test here when no job was recorded, since the next line takes the first one.
    ASSERT_EQ(printer.dialogJobs.size(), 1u);
    test::PdfPages pages(printer.dialogJobs[0].pdf);
    ASSERT_TRUE(pages.loaded());
    // The period in the title runs to the end of June although the clock stands at the 18th.
    EXPECT_TRUE(pages.text(0).contains(QStringLiteral("Revenue Summary - 01 Jun 2026 - 30 Jun 2026")));
    EXPECT_TRUE(pages.text(0).contains(QStringLiteral("June 2026")));

    // The discounts still come from the figures read when the screen opened.
    screen.reportButtons()[11]->click();
    // Only POS-1 has a discount, so it must be the first row of this report.
    ASSERT_TRUE(waitUntil([&] { return screen.controller()->shownType() == reports::SalesReportType::Discounts; }));
    EXPECT_EQ(screen.table()->model()->index(0, 0).data().toString(), QStringLiteral("POS-1"));
}

TEST_F(ReportsScreenTest, ANarrowWindowScrollsTheReportButtonsWithoutCuttingTheirLabels) {
    SalesReportScreen screen(container, &printer);
    screen.resize(480, 800);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.controller()->loaded(); }));
    // Lets the layout settle after the resize, as the widths measured below are those of the
    // laid-out buttons.
    test::processEvents();
    // The label's width is measured in the button's own font. A button squeezed to fit the 480
    // pixels would be narrower than its text and fail here.
    for (QToolButton* button : screen.reportButtons())
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << button->text().toStdString();
}

// The chosen report's card is filled in the accent colour; the others are
// white. Choosing another moves the fill.
TEST_F(ReportsScreenTest, TheChosenReportsCardIsFilledInTheAccentColour) {
    SalesReportScreen screen(container, &printer);
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.controller()->loaded(); }));
    test::processEvents();
    const QColor accent(0x63, 0x66, 0xF1);
    // The card is drawn into an image and one pixel of it is read, so the test sees what is
    // painted and not just the checked state. The colours are compared with colorsNear, not for
    // equality.
    const auto fill = [](QToolButton* card) {
        // Inside the border, beside the label.
        return card->grab().toImage().pixelColor(4, card->height() / 2);
    };
    QToolButton* customers = screen.reportButtons()[0];
    QToolButton* revenue = screen.reportButtons()[4];
    EXPECT_TRUE(customers->isChecked());
    EXPECT_TRUE(test::colorsNear(fill(customers), accent)) << fill(customers).name().toStdString();
    EXPECT_TRUE(test::colorsNear(fill(revenue), Qt::white)) << fill(revenue).name().toStdString();
    revenue->click();
    // Only pending events are handled here, without waiting for shownType(): the fill follows the
    // choice, not the table being built.
    test::processEvents();
    EXPECT_TRUE(test::colorsNear(fill(revenue), accent)) << fill(revenue).name().toStdString();
    EXPECT_TRUE(test::colorsNear(fill(customers), Qt::white)) << fill(customers).name().toStdString();
}

// Renaming a table that the report reads makes the read fail with a real database error, and
// renaming it back lets the same screen succeed on Retry.
TEST_F(ReportsScreenTest, AFailedReadShowsItsErrorWithRetry) {
    sql("ALTER TABLE quotations RENAME TO quotations_aside");
    SalesReportScreen screen(container, &printer);
    screen.resize(1280, 800);
    screen.show();
    // Waits for the end of loading and not for loaded(), which stays false after a failure and
    // would run into the time limit.
    ASSERT_TRUE(waitUntil([&] { return !screen.controller()->loading(); }));
    EXPECT_FALSE(screen.controller()->loaded());
    EXPECT_TRUE(screen.retryButton()->isVisible());
    EXPECT_FALSE(screen.errorLabel()->text().isEmpty());

    // The table has to be back before the click, or the second read would fail like the first.
    sql("ALTER TABLE quotations_aside RENAME TO quotations");
    screen.retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen.controller()->loaded(); }));
    EXPECT_TRUE(screen.table()->isVisible());
}

TEST_F(ReportsScreenTest, TheCashLedgerPagesItsLinesAndExportsThemAll) {
    // The recursive query counts i from 0 to 119 and so inserts 120 incomes of 1. Each is created
    // one second after the one before, which gives the lines a definite order with TX-119 as the
    // newest.
    sql(QStringLiteral("INSERT INTO transactions (id, business_id, transaction_number, type, amount, payment_method, "
                       "transaction_date, created_at) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < 119) SELECT 't' || i, 'b1', 'TX-' || i, 'income', 1, 'Cash', '2026-06-12', %1 + i FROM n")
            .arg(screenSecs(QDate(2026, 6, 12), 8)));
    PaymentLedgerScreen screen(container, reports::PaymentChannel::Cash, &printer);
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.controller()->loaded(); }));
    // 120 transactions and the 2 cash orders make 122 entries, worth 120 + 90 + 30 = 240. The
    // discount is already taken off POS-1's amount.
    EXPECT_EQ(screen.entriesLabel()->text(), QStringLiteral("122 entries"));
    EXPECT_EQ(screen.totalLabel()->text(), QStringLiteral("UGX 240"));
    // A page holds 100 lines, so the remaining 22 are left for the second page.
    EXPECT_EQ(screen.table()->model()->rowCount(), 100);
    // The newest line closes the whole range: 90 + 30 + 120 x 1.
    EXPECT_EQ(screen.table()->model()->index(0, 8).data().toString(), QStringLiteral("UGX 240"));
    EXPECT_FALSE(screen.previousButton()->isEnabled());
    // One form of date, a transaction's as a sale's.
    EXPECT_EQ(screen.table()->model()->index(0, 5).data().toString(), QStringLiteral("12 Jun 2026"));
    // At 1280 wide every heading stands whole.
    QHeaderView* header = screen.table()->horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        // The size hint is the width a heading asks for; a section narrower than that would cut
        // its text.
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i))
            << screen.table()->model()->headerData(i, Qt::Horizontal).toString().toStdString();
    }
    test::saveScreenshot(screen, QStringLiteral("cash-ledger-1280"));

    screen.nextButton()->click();
    // Pages count from 0, so page 1 is the second. loaded() may already hold from the first page,
    // so the page number and the end of loading are waited for as well.
    ASSERT_TRUE(waitUntil([&] { return screen.controller()->loaded() && screen.controller()->page() == 1 &&
                                       !screen.controller()->loading(); }));
    // 122 - 100 = 22 lines, newest first, which puts the oldest entry, POS-1 of 10 June, at row
    // 21. Its running balance is its own 90, as nothing comes before it.
    ASSERT_EQ(screen.table()->model()->rowCount(), 22);
    EXPECT_EQ(screen.table()->model()->index(21, 2).data().toString(), QStringLiteral("POS-1"));
    EXPECT_EQ(screen.table()->model()->index(21, 8).data().toString(), QStringLiteral("UGX 90"));
    EXPECT_EQ(screen.table()->model()->index(21, 5).data().toString(), QStringLiteral("10 Jun 2026"));

    screen.exportCsv();
    // A header and 122 entries with no break after the last make 122 line breaks. The count covers
    // both pages although only 22 lines are shown, and the wait is needed because the text reaches
    // the clipboard some time after the call.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text().count(QLatin1Char('\n')) == 122; }));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Party,Branch,Document Number")));
}

TEST_F(ReportsScreenTest, AnEmptyLedgerSaysSoAndExportsNothing) {
    // The fixture's orders are all paid in cash, so the bank ledger has no entries without any
    // further setup.
    PaymentLedgerScreen screen(container, reports::PaymentChannel::Bank, &printer);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.controller()->loaded(); }));
    EXPECT_TRUE(screen.emptyLabel()->isVisible());
    EXPECT_EQ(screen.emptyLabel()->text(), QStringLiteral("No Bank entries found"));
    QString said;
    QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown,
                     [&said](MessageKind, const QString& text, int) { said = text; });
    screen.exportPdf();
    ASSERT_TRUE(waitUntil([&] { return !said.isEmpty(); }));
    EXPECT_EQ(said, QStringLiteral("No data to export"));
    // The message takes the place of the print dialog: no job may have been handed over.
    EXPECT_TRUE(printer.dialogJobs.empty());
}

}  // namespace
}  // namespace vx
