// The stock report's figures over a real database file: periods, the business
// date, the movements each role counts, the daily records and the buying price.
#include "services/products/stock_period.h"

#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/invoices_table.h"

#include "query_plan_guard.h"
#include "stock_fixture.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace vx {
namespace {

using stock::StockPeriod;
using stock::StockPeriodMode;
using stock::StockReport;
using stock::StockRow;
using test::runTask;

const QDate kToday(2026, 3, 11);
// 12:00 in UTC+3 on the business day kToday.
const QDateTime kReportNow(kToday, QTime(9, 0), Qt::UTC);

// An hour of a business day (UTC+3), whatever the zone the test runs in.
QDateTime reportAt(const QDate& day, int hour) { return test::businessTime(day, hour); }

class StockPeriodTest : public test::ZonedStockFixture {
protected:
    // The report as the screen reads it, in windows of two rows; the whole
    // report read at once right after holds the same rows and figures.
    std::vector<StockRow> report(StockPeriodMode mode = StockPeriodMode::Day, const QDate& day = kToday,
                                 const AppSession& session = test::anAdmin(), const QString& search = QString()) {
        const StockPeriod period = StockPeriod::of(mode, day);
        const std::vector<StockRow> windowed =
            runTask(db->run([products = db->products(), session, period, search](db::Executor& ex) {
                // Each window of two after the last row of the one before.
                const kit::KeysetList list = StockReport::rowList(session, search);
                std::vector<StockRow> rows;
                kit::RowKey after;
                for (;;) {
                    const std::vector<kit::RowKey> keys = list.keysAfter(ex, after, {}, 2);
                    if (keys.empty()) break;
                    for (StockRow& row : StockReport::rowsOf(ex, products, session, period, kReportNow, keys))
                        rows.push_back(std::move(row));
                    after = keys.back();
                }
                return rows;
            }));
        if (search.isEmpty()) { EXPECT_EQ(windowed, runTask(StockReport::load(*db, session, period, kReportNow))); }
        return windowed;
    }
    stock::StockSummary summary(StockPeriodMode mode = StockPeriodMode::Day, const QDate& day = kToday,
                                const AppSession& session = test::anAdmin()) {
        const StockPeriod period = StockPeriod::of(mode, day);
        const stock::StockSummary whole = runTask(db->run([products = db->products(), session, period](db::Executor& ex) {
            return StockReport::summarize(ex, products, session, period, kReportNow);
        }));
        // The same summed in slices of one and of two rows.
        for (const qint64 budget : {1, 2}) {
            const stock::StockSummary sliced =
                runTask(db->run([products = db->products(), session, period, budget](db::Executor& ex) {
                    stock::StockSummary sum;
                    StockReport::SummarySlice slice;
                    do {
                        slice = StockReport::summarizeSlice(ex, products, session, period, kReportNow, slice.resume,
                                                            budget);
                        sum += slice.summary;
                    } while (!slice.end);
                    return sum;
                }));
            EXPECT_EQ(sliced, whole) << "slices of " << budget;
        }
        return whole;
    }
    StockRow rowOf(const QString& id, StockPeriodMode mode = StockPeriodMode::Day, const QDate& day = kToday,
                   const AppSession& session = test::anAdmin()) {
        for (StockRow& r : report(mode, day, session)) {
            if (r.product.id == id) return r;
        }
        ADD_FAILURE() << "no row of " << id.toStdString();
        return {};
    }
    void sale(const QString& orderId, const QString& productId, const QString& name, qint64 quantity,
              const QDateTime& when = reportAt(kToday, 10)) {
        storeOrder({.id = orderId, .createdAt = when});
        storeItem(orderId, productId, name, quantity);
    }
    // An invoice of the business (or another) with one item of the product.
    void invoiceItem(const QString& invoiceId, const QDateTime& when, const std::optional<QString>& productId,
                     qint64 quantity, bool deleted = false, const QString& business = QStringLiteral("b1")) {
        db::InvoicesCompanion o;
        o.createdAt = when;
        o.isDeleted = deleted;
        const QString issued = QStringLiteral("2026-03-11");
        runTask(db->insert(db->invoices(), db::InvoicesCompanion::insert(invoiceId, business, invoiceId, issued, o)));
        db::InvoiceItemsCompanion item;
        item.productId = productId;
        item.quantity = quantity;
        const QString itemId = invoiceId + u'-' + productId.value_or(QStringLiteral("none"));
        runTask(db->insert(db->invoiceItems(),
                           db::InvoiceItemsCompanion::insert(itemId, invoiceId, QStringLiteral("Widget"), item)));
    }
    static QString mainId(const QString& product, const QDate& day) {
        return stock::stockDayId(QStringLiteral("b1"), std::nullopt, product, day.toString(Qt::ISODate));
    }
};

TEST(StockPeriods, DayMonthAndYearCoverTheirCalendarSpan) {
    struct Case {
        StockPeriodMode mode;
        QDate date;
        QDate start;
        QDate end;
        const char* label;
    };
    const Case cases[] = {
        {StockPeriodMode::Day, {2026, 3, 11}, {2026, 3, 11}, {2026, 3, 12}, "2026-03-11"},
        {StockPeriodMode::Day, {2026, 12, 31}, {2026, 12, 31}, {2027, 1, 1}, "2026-12-31"},
        {StockPeriodMode::Month, {2026, 3, 11}, {2026, 3, 1}, {2026, 4, 1}, "2026-03"},
        {StockPeriodMode::Month, {2026, 12, 5}, {2026, 12, 1}, {2027, 1, 1}, "2026-12"},
        {StockPeriodMode::Year, {2026, 7, 4}, {2026, 1, 1}, {2027, 1, 1}, "2026"},
    };
    for (const Case& c : cases) {
        const StockPeriod p = StockPeriod::of(c.mode, c.date);
        // Business days: 00:00 in UTC+3, whatever the device's zone.
        EXPECT_EQ(p.start, QDateTime(c.start, QTime(0, 0), QTimeZone(3 * 3600))) << c.label;
        EXPECT_EQ(p.end, QDateTime(c.end, QTime(0, 0), QTimeZone(3 * 3600))) << c.label;
        EXPECT_EQ(p.start.toUTC(), QDateTime(c.start.addDays(-1), QTime(21, 0), Qt::UTC)) << c.label;
        EXPECT_EQ(p.label, QString::fromUtf8(c.label));
    }
}

TEST(StockPeriods, TheBusinessDayRunsInUtcPlusThree) {
    EXPECT_EQ(stock::businessDate(QDateTime(QDate(2026, 3, 10), QTime(20, 59, 59), Qt::UTC)),
              QDate(2026, 3, 10));
    EXPECT_EQ(stock::businessDate(QDateTime(QDate(2026, 3, 10), QTime(21, 0), Qt::UTC)), QDate(2026, 3, 11));
    EXPECT_EQ(stock::businessDate(QDateTime(QDate(2026, 12, 31), QTime(22, 0), Qt::UTC)), QDate(2027, 1, 1));
    EXPECT_EQ(stock::stockDayId("b1", std::nullopt, "p1", "2026-03-11"), "b1:main:p1:2026-03-11");
    EXPECT_EQ(stock::stockDayId("b1", QStringLiteral("br-2"), "p1", "2026-03-11"), "b1:br-2:p1:2026-03-11");
}

TEST_P(StockPeriodTest, TodayWithoutRecordsStartsFromTheStockLessTheDaysMovementsAndRemembersIt) {
    storeProduct({.id = "p1", .name = "Widget", .quantity = 7});
    sale("o1", "p1", "Widget", 3);

    StockRow row = rowOf("p1");
    EXPECT_EQ(row.opening, 10);
    EXPECT_EQ(row.stockOut, 3);
    EXPECT_EQ(row.closing, 7);
    auto record = dayRecord(mainId("p1", kToday));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->openingStock, 10);
    EXPECT_EQ(record->closingStock, 7);

    // A later sale (which leaves 5): the day's opening stays, its closing follows.
    sale("o2", "p1", "Widget", 2);
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET quantity = 5")); }));
    row = rowOf("p1");
    EXPECT_EQ(row.opening, 10);
    EXPECT_EQ(row.closing, 5);
    record = dayRecord(mainId("p1", kToday));
    EXPECT_EQ(record->openingStock, 10);
    EXPECT_EQ(record->closingStock, 5);
}

TEST_P(StockPeriodTest, APastOrFutureDayIsComputedWithoutWritingAnything) {
    storeProduct({.id = "p1", .name = "Widget", .quantity = 7});
    const QDate past = kToday.addDays(-3);
    storeOrder({.id = "o1", .number = "RET-1", .createdAt = reportAt(past, 9), .isReturn = true});
    storeItem("o1", "p1", "Widget", 2);

    // The stock of 7 holds the return: the day before it the row held 5.
    const StockRow row = rowOf("p1", StockPeriodMode::Day, past);
    const qint64 records = dayRecordCount();
    EXPECT_EQ(row.opening, 5);
    EXPECT_EQ(row.returned, 2);
    EXPECT_EQ(row.closing, 7);
    EXPECT_EQ(rowOf("p1", StockPeriodMode::Day, past.addDays(-1)).closing, 5);
    EXPECT_EQ(rowOf("p1", StockPeriodMode::Day, kToday.addDays(-1)).closing, 7);
    EXPECT_EQ(rowOf("p1", StockPeriodMode::Day, kToday.addDays(5)).opening, 7);
    EXPECT_EQ(dayRecordCount(), records);
}

// A period opens at the stock of its first moment: the stock now less what
// moved after it, whatever records an earlier look at a day stored (their
// opening and closing figures are the look's, and move nothing).
TEST_P(StockPeriodTest, APeriodOpensAtTheStockOfItsStartWhateverRecordsWereStored) {
    storeProduct({.id = "p1", .name = "Widget", .quantity = 50});
    storeProduct({.id = "p2", .name = "Gadget", .quantity = 50});
    const QDate past(2026, 2, 20);
    storeDay(mainId("p1", past), "p1", "2026-02-20", 12, 11);
    storeDay(mainId("p2", past.addDays(-1)), "p2", "2026-02-19", 30, 21);
    EXPECT_EQ(rowOf("p1", StockPeriodMode::Day, past).opening, 50);
    EXPECT_EQ(rowOf("p2", StockPeriodMode::Day, past).opening, 50);

    // A month and a year: the stock less the movements from their start on.
    storeDay(mainId("p1", QDate(2026, 2, 1)), "p1", "2026-02-01", 40, 38);
    storeDay(mainId("p2", QDate(2026, 1, 31)), "p2", "2026-01-31", 5, 6);
    storeProduct({.id = "p3", .name = "Gizmo", .quantity = 4});
    sale("o1", "p3", "Gizmo", 6, reportAt(past, 12));
    sale("o2", "p3", "Gizmo", 1, reportAt(kToday, 9));
    report(StockPeriodMode::Year, past);  // books what the rows stored above moved
    const qint64 before = dayRecordCount();
    EXPECT_EQ(rowOf("p1", StockPeriodMode::Month, past).opening, 50);
    EXPECT_EQ(rowOf("p2", StockPeriodMode::Month, past).opening, 50);
    const StockRow gizmo = rowOf("p3", StockPeriodMode::Month, past);
    EXPECT_EQ(gizmo.opening, 11);
    EXPECT_EQ(gizmo.stockOut, 6);
    EXPECT_EQ(gizmo.closing, 5);
    const StockRow year = rowOf("p3", StockPeriodMode::Year, past);
    EXPECT_EQ(year.opening, 11);
    EXPECT_EQ(year.stockOut, 7);
    EXPECT_EQ(year.closing, 4);
    EXPECT_EQ(dayRecordCount(), before);
}

TEST_P(StockPeriodTest, OnlyCompletedLiveOrdersOfThePeriodCount) {
    storeProduct({.id = "p1", .name = "Widget", .quantity = 100});
    storeOrder({.id = "pending", .createdAt = reportAt(kToday, 9), .status = "pending"});
    storeOrder({.id = "cancelled", .createdAt = reportAt(kToday, 9), .status = "cancelled"});
    storeOrder({.id = "deleted", .createdAt = reportAt(kToday, 9), .deleted = true});
    storeOrder({.id = "yesterday", .createdAt = reportAt(kToday, 0).addSecs(-1)});
    storeOrder({.id = "tomorrow", .createdAt = reportAt(kToday.addDays(1), 0)});
    storeOrder({.id = "other", .createdAt = reportAt(kToday, 9), .business = "b2"});
    storeOrder({.id = "unpaid", .createdAt = reportAt(kToday, 0), .paymentStatus = "unpaid"});
    for (const char* order : {"pending", "cancelled", "deleted", "yesterday", "tomorrow", "other", "unpaid"})
        storeItem(order, "p1", "Widget", 1);
    // A sale of another product under the same name counts nothing here.
    sale("o-named", "p-other", " widget ", 5);

    const StockRow row = rowOf("p1");
    EXPECT_EQ(row.stockOut, 1);  // the unpaid sale at midnight
    // The deleted sale, first seen deleted, counts no more than one deleted
    // here: its goods stay out on its day, as an adjustment (the row's stock
    // of its deletion on the row's own day).
    EXPECT_EQ(row.adjusted, -1);
    // The stock of 100 is after tomorrow's sale too: today closed with one more.
    EXPECT_EQ(row.closing, 101);
    EXPECT_EQ(row.opening, 103);
}

// A branch order counts on the rows its review moves, on each row's own
// report whoever reads it: a request leaves the row its line names and
// reaches the branch's row of the line's name; a return leaves the branch's
// row it names and reaches the main row of its name. A line whose row is
// gone counts nowhere, whatever other row carries its name.
TEST_P(StockPeriodTest, BranchOrdersAndReturnsCountOnTheRowsTheirReviewMoves) {
    storeProduct({.id = "main", .name = "Widget", .quantity = 100});
    storeProduct({.id = "copy", .name = "Widget", .quantity = 100, .branch = "br-2"});
    storeOrder({.id = "bord", .number = "BORD-1", .createdAt = reportAt(kToday, 9), .branch = "br-2"});
    storeItem("bord", "main", "Widget", 10);
    storeOrder({.id = "ret", .number = "RET-1", .createdAt = reportAt(kToday, 9), .isReturn = true, .branch = "br-2"});
    storeItem("ret", "copy", "Widget", 3);
    storeOrder({.id = "named", .number = "RET-2", .createdAt = reportAt(kToday, 9), .isReturn = true,
                .branch = "br-2"});
    storeItem("named", "x", " WIDGET", 5);  // a row of that name alone: counts nowhere
    storeReceipt("si1", reportAt(kToday, 8), "main", 20, 0);

    const StockRow admin = rowOf("main");
    EXPECT_EQ(admin.stockIn, 20);
    EXPECT_EQ(admin.branchDeliveries, 10);
    EXPECT_EQ(admin.returned, 3);
    EXPECT_EQ(admin.stockOut, 0);
    EXPECT_EQ(admin.closing - admin.opening, 20 - 10 + 3);
    EXPECT_EQ(admin.closing, 100);

    const AppSession clerk = test::anEmployee().branch(QStringLiteral("br-2"));
    const StockRow branch = rowOf("copy", StockPeriodMode::Day, kToday, clerk);
    EXPECT_EQ(branch.stockIn, 10);
    EXPECT_EQ(branch.returned, 3);
    EXPECT_EQ(branch.stockOut, 0);
    EXPECT_EQ(branch.branchDeliveries, 0);
    EXPECT_EQ(branch.closing - branch.opening, 10 - 3);
    EXPECT_EQ(dayRecord(stock::stockDayId("b1", QStringLiteral("br-2"), "copy", "2026-03-11"))->closingStock, 100);
}

TEST_P(StockPeriodTest, MovementsBeyondTheStockStopAtZeroAndAreNeverCutAtTheCeiling) {
    // A delivery of 5 that the stock of 2 never received (written by a
    // program that did not raise it): the day would open at -3, shown as 0.
    storeProduct({.id = "p1", .name = "Widget", .quantity = 2});
    storeReceipt("si0", reportAt(kToday, 8), "p1", 5, 1);
    const StockRow widget = rowOf("p1");
    EXPECT_EQ(widget.opening, 0);
    EXPECT_EQ(widget.stockIn, 5);
    EXPECT_EQ(widget.closing, 2);
    // A stock set past the ceiling (the setting adjustment has none).
    storeProduct({.id = "p2", .name = "Bolt", .quantity = 1000040});
    storeReceipt("si1", reportAt(kToday, 8), "p2", 50, 1);
    const StockRow bolt = rowOf("p2");
    EXPECT_EQ(bolt.opening, 999990);
    EXPECT_EQ(bolt.closing, 1000040);
}

TEST_P(StockPeriodTest, InvoiceSalesCountWithTillSalesOnTheRowTheyLowered) {
    // Left after today's sales: 20 of the main row, 8 of the branch copy.
    storeProduct({.id = "p1", .name = "Widget", .quantity = 20});
    storeProduct({.id = "copy", .name = "Widget", .quantity = 8, .branch = "br-2"});
    sale("o1", "p1", "Widget", 3);
    invoiceItem("inv-1", reportAt(kToday, 11), QStringLiteral("p1"), 4);
    invoiceItem("inv-copy", reportAt(kToday, 11), QStringLiteral("copy"), 2);
    // None of these count: deleted, yesterday's, another business's, no product.
    invoiceItem("inv-deleted", reportAt(kToday, 12), QStringLiteral("p1"), 5, true);
    invoiceItem("inv-yesterday", reportAt(kToday.addDays(-1), 12), QStringLiteral("p1"), 6);
    invoiceItem("inv-other", reportAt(kToday, 12), QStringLiteral("p1"), 7, false, QStringLiteral("b2"));
    invoiceItem("inv-service", reportAt(kToday, 12), std::nullopt, 9);

    // 20 left = 32 at the start - 3 at the till - 4 on the invoice - 5 of
    // the deleted invoice, first seen deleted: its goods stay out on its
    // day, as an adjustment.
    const StockRow admin = rowOf("p1");
    EXPECT_EQ(admin.stockOut, 7);
    EXPECT_EQ(admin.adjusted, -5);
    EXPECT_EQ(admin.opening, 32);
    EXPECT_EQ(admin.closing, 20);
    EXPECT_EQ(dayRecord(mainId("p1", kToday))->openingStock, 32);

    const AppSession clerk = test::anEmployee().branch(QStringLiteral("br-2"));
    const StockRow branch = rowOf("copy", StockPeriodMode::Day, kToday, clerk);
    EXPECT_EQ(branch.stockOut, 2);
    EXPECT_EQ(branch.opening, 10);
    EXPECT_EQ(branch.closing, 8);

    // Yesterday's invoice counts on its own day; a month holds both.
    EXPECT_EQ(rowOf("p1", StockPeriodMode::Day, kToday.addDays(-1)).stockOut, 6);
    EXPECT_EQ(rowOf("p1", StockPeriodMode::Month).stockOut, 13);
}

TEST_P(StockPeriodTest, BuyingPriceFallsBackInItsOrder) {
    storeProduct({.id = "own", .name = "Own", .quantity = 2, .cost = 5, .base = 9});
    storeProduct({.id = "received", .name = "Received", .quantity = 2, .base = 9});
    storeReceipt("si-old", reportAt(kToday.addDays(-9), 8), "received", 1, 6);
    storeReceipt("si-new", reportAt(kToday.addDays(-2), 8), "received", 1, 7);
    storeReceipt("si-zero", reportAt(kToday.addDays(-1), 8), "received", 1, 0);
    // Two main rows named alike: the later one lends its prices to the branch copies.
    storeProduct({.id = "m1", .name = "Shared", .cost = 1, .base = 2});
    storeProduct({.id = "m2", .name = " shared ", .cost = 3, .base = 4});
    storeProduct({.id = "m3", .name = "Based"});
    storeProduct({.id = "m4", .name = "based ", .base = 8});
    storeProduct({.id = "c1", .name = "Shared", .quantity = 2, .branch = "br-2", .base = 9});
    storeProduct({.id = "c2", .name = "Own base", .quantity = 2, .branch = "br-2", .base = 6});
    storeProduct({.id = "c3", .name = "Based", .quantity = 2, .branch = "br-2"});
    storeProduct({.id = "c4", .name = "Nothing", .quantity = 2, .branch = "br-2"});

    const StockRow own = rowOf("own");
    EXPECT_EQ(own.buyingPrice, Money::fromWhole(5));
    EXPECT_EQ(own.stockRevenue, Money::fromWhole(10));
    EXPECT_EQ(rowOf("received").buyingPrice, Money::fromWhole(7));

    const AppSession clerk = test::anEmployee().branch(QStringLiteral("br-2"));
    const struct {
        const char* id;
        qint64 price;
    } cases[] = {{"c1", 3}, {"c2", 6}, {"c3", 8}, {"c4", 0}};
    for (const auto& c : cases) {
        const StockRow row = rowOf(c.id, StockPeriodMode::Day, kToday, clerk);
        EXPECT_EQ(row.buyingPrice, Money::fromWhole(c.price)) << c.id;
        EXPECT_EQ(row.stockRevenue, Money::fromWhole(c.price * 2)) << c.id;
    }
}

TEST_P(StockPeriodTest, TheReportListsTheRowsEachRoleMaySee) {
    runTask(db->insert(db->suppliers(), db::SuppliersCompanion::insert("s1", "b1", "Kampala Supplies")));
    storeProduct({.id = "b", .name = "Bolt", .supplier = "s1"});
    storeProduct({.id = "a", .name = "Anchor", .category = "tools", .supplier = "gone"});
    storeProduct({.id = "raw", .name = "Resin", .category = "__raw_material__"});
    storeProduct({.id = "copy", .name = "Bolt", .branch = "br-2"});
    storeProduct({.id = "foreign", .name = "Axe", .business = "b2"});

    const auto admin = report();
    ASSERT_EQ(admin.size(), 2u);
    EXPECT_EQ(admin[0].product.id, "a");
    EXPECT_EQ(admin[0].supplierName, "-");
    EXPECT_EQ(admin[1].supplierName, "Kampala Supplies");
    EXPECT_EQ(admin[1].createdBy, "Ann Okello");

    const auto branch = report(StockPeriodMode::Day, kToday, test::anEmployee().branch(QStringLiteral("br-2")));
    ASSERT_EQ(branch.size(), 1u);
    EXPECT_EQ(branch[0].product.id, "copy");
    EXPECT_TRUE(report(StockPeriodMode::Day, kToday, test::anEmployee()).empty());
}

// A search keeps the rows whose name or code holds the text in any letter
// case, each with the figures it has without the search; the summary counts
// every row, however the report is read.
TEST_P(StockPeriodTest, ASearchKeepsItsRowsFiguresAndTheSummaryCountsEveryRow) {
    storeProduct({.id = "w", .name = "Widget", .quantity = 7, .minStock = 10, .sku = QStringLiteral("WG-1")});
    storeProduct({.id = "e", .name = "Écrou", .quantity = 0});
    storeProduct({.id = "g", .name = "Gadget", .quantity = 50, .minStock = 5});
    storeProduct({.id = "s", .name = "Spanner", .quantity = 1, .minStock = 1});
    sale("o1", "w", "Widget", 3);
    sale("o2", "g", " gadget ", 50);

    const std::vector<StockRow> every = report();
    ASSERT_EQ(every.size(), 4u);
    auto idsOf = [](const std::vector<StockRow>& rows) {
        std::vector<QString> ids;
        for (const StockRow& row : rows) ids.push_back(row.product.id);
        return ids;
    };
    EXPECT_EQ(idsOf(every), (std::vector<QString>{"g", "s", "w", "e"}));
    EXPECT_EQ(every[0].stockOut, 50);

    const std::vector<StockRow> found = report(StockPeriodMode::Day, kToday, test::anAdmin(), QStringLiteral("wG"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], every[2]);
    EXPECT_EQ(idsOf(report(StockPeriodMode::Day, kToday, test::anAdmin(), QStringLiteral("ÉC"))),
              std::vector<QString>{"e"});
    EXPECT_TRUE(report(StockPeriodMode::Day, kToday, test::anAdmin(), QStringLiteral(" wg")).empty());

    // Out of stock: the écrou; low: the widget (7 of 10) and the spanner (1 of 1).
    EXPECT_EQ(summary(), (stock::StockSummary{.rows = 4, .lowStock = 2, .outOfStock = 1}));
    EXPECT_EQ(summary(StockPeriodMode::Day, kToday, test::anEmployee()), stock::StockSummary{});
}

// Rows of one name stay apart in windows of two, in the order stored, and a
// window finds its rows' records through their ids, not through every record
// of the period's days: its movements of a month, and today's records of its
// rows (by the end of a day's summary, every row has one).
TEST_P(StockPeriodTest, AWindowReadsItsOwnRowsRecordsAndKeepsRowsOfOneNameApart) {
    for (int i = 0; i < 5; ++i) {
        storeProduct({.id = QStringLiteral("bolt-%1").arg(i), .name = "Bolt", .quantity = 10 + i});
    }
    storeProduct({.id = "nut", .name = "Nut", .quantity = 3});
    sale("o1", "bolt-3", "Bolt", 2, reportAt(kToday.addDays(-5), 10));
    sale("o2", "nut", "Nut", 1, reportAt(kToday.addDays(-3), 10));

    const struct {
        const char* period;
        StockPeriodMode mode;
        qint64 boltSold, nutSold;
    } cases[] = {{"this month", StockPeriodMode::Month, 2, 1}, {"today", StockPeriodMode::Day, 0, 0}};
    test::LinkedRowPlans linkedRows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        test::takePreparedStatements();
        const std::vector<StockRow> rows = report(c.mode);
        const QStringList statements = test::takePreparedStatements();
        std::vector<QString> ids;
        for (const StockRow& row : rows) ids.push_back(row.product.id);
        EXPECT_EQ(ids, (std::vector<QString>{"bolt-0", "bolt-1", "bolt-2", "bolt-3", "bolt-4", "nut"}));
        EXPECT_EQ(rows[3].stockOut, c.boltSold);
        EXPECT_EQ(rows[5].stockOut, c.nutSold);

        // The windows read their rows' records through the records' ids, from
        // the period's first day on: never every record of the business's days.
        int byRecords = 0;
        for (const QString& sql : statements) {
            // What every test checks at its end, for the statements taken here.
            EXPECT_TRUE(linkedRows.faultsOf(sql).isEmpty()) << sql.toStdString();
            if (!sql.startsWith(QStringLiteral("SELECT")) || !sql.contains(QStringLiteral("product_stock_days")))
                continue;
            ++byRecords;
            const QStringList plan = runTask(db->run([sql](db::Executor& ex) {
                QStringList steps;
                for (const db::ResultRow& r : ex.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
                    steps << db::readText(r.at(3));
                return steps;
            }));
            const QString steps = plan.join(QStringLiteral("; "));
            EXPECT_TRUE(steps.contains(QStringLiteral("sqlite_autoindex_product_stock_days_1"))) << steps.toStdString();
            EXPECT_FALSE(steps.contains(QStringLiteral("product_stock_days_business_date"))) << steps.toStdString();
        }
        EXPECT_GT(byRecords, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, StockPeriodTest, ::testing::ValuesIn(test::kStockZones), test::CaseName());

}  // namespace
}  // namespace vx
