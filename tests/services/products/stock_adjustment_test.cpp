// The stock adjustment over a real database file and a real synchronisation
// engine: the new stock, its queued change and today's record, which keeps the
// change as a movement of the day, in one transaction.
#include "services/products/stock_adjustment.h"

#include "core/utils/exceptions.h"
#include "services/products/stock_period.h"

#include "stock_fixture.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <string>
#include <vector>

namespace vx {
namespace {

using stock::AdjustMode;
using stock::StockAdjustment;
using test::runTask;

// 12:00 in UTC+3 on 11 March 2026.
const QDateTime kAdjustedAt(QDate(2026, 3, 11), QTime(9, 0), Qt::UTC);
// Must be the day of kAdjustedAt, because todayOf() builds the record's id from it; with another
// day the tests would look for a record that was not written.
const QString kDay = QStringLiteral("2026-03-11");

class StockAdjustmentTest : public test::StockFixture {
protected:
    // Runs the adjustment at the fixed time and returns the new stock. A refusal comes out of here
    // as an Exception. The product is the caller's copy and may be older than the stored row,
    // which some tests rely on.
    qint64 adjust(const db::Product& product, AdjustMode mode, qint64 amount) {
        return runTask(StockAdjustment(container).apply(product, mode, amount, kAdjustedAt));
    }
    // Changes rows directly, past the services, so nothing is queued and no day record is touched.
    // Tests use it to prepare a state they could not reach through adjust().
    void execute(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }
    // The id is made of business, branch, product and day, so a product of a branch needs its
    // branch passed here to find its record.
    static QString todayOf(const QString& product, std::optional<QString> branch = std::nullopt) {
        return stock::stockDayId(QStringLiteral("b1"), branch, product, kDay);
    }
};

// The bare arithmetic, without a database. Set ignores the old stock, and Subtract stops at zero:
// 7 less 20 gives 0. Results above the ceiling, such as 1,000,010, pass through here; it is
// apply() that refuses them.
TEST(StockAdjustmentRules, NewQuantity) {
    const struct {
        AdjustMode mode;
        qint64 base;
        qint64 amount;
        qint64 expected;
    } quantities[] = {
        {AdjustMode::Set, 7, 0, 0},           {AdjustMode::Set, 7, 1000005, 1000005},
        {AdjustMode::Add, 999990, 20, 1000010}, {AdjustMode::Add, 7, 3, 10},
        {AdjustMode::Subtract, 7, 20, 0},      {AdjustMode::Subtract, 7, 2, 5},
    };
    for (const auto& c : quantities)
        EXPECT_EQ(StockAdjustment::newQuantity(c.mode, c.base, c.amount), c.expected) << c.base << " " << c.amount;
}

// Nothing was sold or received that day, so the new record opens at the stock before the change: 7
// + 5 = 12.
TEST_F(StockAdjustmentTest, WithoutARecordTodayItIsCreatedAsTheReportMakesItAndKeepsTheChange) {
    const db::Product p = storeProduct({.id = "p1", .name = "Widget", .quantity = 7});
    EXPECT_EQ(adjust(p, AdjustMode::Add, 5), 12);

    EXPECT_EQ(product("p1").quantity, 12);
    EXPECT_EQ(product("p1").updatedAt, kAdjustedAt);
    const auto record = dayRecord(todayOf("p1"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->openingStock, 7);
    EXPECT_EQ(record->adjustedStock, 5);
    EXPECT_EQ(record->closingStock, 12);
    EXPECT_EQ(record->stockDate, kDay);
    EXPECT_FALSE(record->branchId.has_value());

    const auto queued = queueRows();
    // A single entry, for the product: the day's record, though written too, is not queued.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].actionType, "update");
    EXPECT_EQ(queued[0].tableRef, "products");
    // The ordered type keeps the keys as they were written; plain nlohmann::json would sort them
    // by name and the comparison below could not check their order.
    const auto payload = nlohmann::ordered_json::parse(queued[0].payload.toStdString());
    std::vector<std::string> keys;
    for (const auto& item : payload.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "business_id", "quantity", "updated_at"}));
    EXPECT_EQ(payload["quantity"], 12);
}

// The change recorded is the new stock less 4, whatever the mode: Set to 9 keeps 5, Subtract 4
// keeps -4. The last case ends at exactly 999,999, the most a product can hold.
TEST_F(StockAdjustmentTest, TodaysRecordKeepsItsOpeningAndAddsTheChange) {
    // Stock 4; today's record at (storedOpening, 4): sold since it opened
    // what it held above 4, else received what it lacked.
    const struct {
        AdjustMode mode;
        qint64 amount;
        qint64 storedOpening;
        qint64 adjusted;
        qint64 closing;
    } cases[] = {{AdjustMode::Set, 9, 10, 5, 9}, {AdjustMode::Subtract, 4, 10, -4, 0}, {AdjustMode::Set, 0, 2, -4, 0},
                 {AdjustMode::Add, 999995, 10, 999995, 999999}};
    int n = 0;
    for (const auto& c : cases) {
        // A product of its own for each case, since the rows of earlier cases stay in the file.
        const QString id = QStringLiteral("p%1").arg(++n);
        const db::Product p = storeProduct({.id = id, .name = id, .quantity = 4});
        storeDay(todayOf(id), id, kDay, c.storedOpening, 4);
        // Stores the sale or receipt that explains the gap between opening and stock, so the day
        // adds up after the change: 10 - 6 sold + 5 = 9, or 2 + 2 received - 4 = 0.
        if (c.storedOpening > 4) {
            storeOrder({.id = id + QStringLiteral("-sold"), .createdAt = kAdjustedAt.addSecs(-3600)});
            storeItem(id + QStringLiteral("-sold"), id, id, c.storedOpening - 4);
        } else if (c.storedOpening < 4) {
            storeReceipt(id + QStringLiteral("-in"), kAdjustedAt.addSecs(-3600), id, 4 - c.storedOpening, 1);
        }
        adjust(p, c.mode, c.amount);
        const auto record = dayRecord(todayOf(id));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->openingStock, c.storedOpening) << n;
        EXPECT_EQ(record->adjustedStock, c.adjusted) << n;
        EXPECT_EQ(record->closingStock, c.closing) << n;
    }
}

TEST_F(StockAdjustmentTest, ABranchRowWritesItsRecordUnderItsBranch) {
    const db::Product p = storeProduct({.id = "p1", .name = "Widget", .quantity = 3, .branch = "br-2"});
    adjust(p, AdjustMode::Set, 999999);
    EXPECT_EQ(product("p1").quantity, 999999);
    // Looked up with the branch in the id; the record of a product without a branch has a
    // different id.
    const auto record = dayRecord(todayOf("p1", QStringLiteral("br-2")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->branchId, std::optional<QString>(QStringLiteral("br-2")));
    EXPECT_EQ(record->closingStock, 999999);
}

TEST_F(StockAdjustmentTest, TheChangeAppliesToTheStockAsStoredWhenItRuns) {
    // The report showed 4 (6 of the day's 10 sold); a sale of 2 since then
    // left 2 in the file.
    const db::Product shown = storeProduct({.id = "p1", .name = "Widget", .quantity = 4});
    storeDay(todayOf("p1"), "p1", kDay, 10, 4);
    storeOrder({.id = "sold-6", .createdAt = kAdjustedAt.addSecs(-3600)});
    storeItem("sold-6", "p1", "Widget", 6);
    storeOrder({.id = "sold-2", .createdAt = kAdjustedAt.addSecs(-60)});
    storeItem("sold-2", "p1", "Widget", 2);
    // `shown` keeps its 4 from here on while the file holds 2. That is the difference the test is
    // about.
    execute(QStringLiteral("UPDATE products SET quantity = 2 WHERE id = 'p1'"));
    // 2 + 5 = 7; counting from the 4 that was shown would give 9 and bring back the 2 already
    // sold.
    EXPECT_EQ(adjust(shown, AdjustMode::Add, 5), 7);
    EXPECT_EQ(product("p1").quantity, 7);
    EXPECT_EQ(adjust(shown, AdjustMode::Subtract, 3), 4);
    EXPECT_EQ(product("p1").quantity, 4);
    // The day's changes add up in one record: 5 - 3 = 2, and setting 4 to 6 then adds 2 more. The
    // day still balances: 10 opening - 8 sold + 4 adjusted = 6.
    EXPECT_EQ(dayRecord(todayOf("p1"))->adjustedStock, 2);
    EXPECT_EQ(adjust(shown, AdjustMode::Set, 6), 6);
    EXPECT_EQ(dayRecord(todayOf("p1"))->adjustedStock, 4);
    EXPECT_EQ(dayRecord(todayOf("p1"))->openingStock, 10);
}

TEST_F(StockAdjustmentTest, ThePurchaseDayOfANewProductKeepsTheAdjustment) {
    // Bought today: the product's whole stock of 10 came in today.
    const QDateTime bought(QDate(2026, 3, 11), QTime(8, 0));
    const db::Product p = storeProduct({.id = "p1", .name = "Widget", .quantity = 10});
    // The receipt covers the whole stock, so the day's opening works out as 10 - 10 = 0, not as
    // the 10 in stock before the change.
    storeReceipt("si1", bought, "p1", 10, 100);
    adjust(p, AdjustMode::Add, 5);

    const auto record = dayRecord(todayOf("p1"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->openingStock, 0);
    EXPECT_EQ(record->adjustedStock, 5);
    EXPECT_EQ(record->closingStock, 15);
    // The report of the day closes at the product's stock.
    const stock::StockPeriod today = stock::StockPeriod::of(stock::StockPeriodMode::Day, QDate(2026, 3, 11));
    // The report reads the same day back and has to agree with the record: 0 + 10 in + 5 adjusted
    // = 15.
    const auto rows = runTask(stock::StockReport::load(*db, test::anAdmin(), today, kAdjustedAt));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stockIn, 10);
    EXPECT_EQ(rows[0].adjusted, 5);
    EXPECT_EQ(rows[0].closing, product("p1").quantity);
    EXPECT_EQ(rows[0].closing, 15);
}

TEST_F(StockAdjustmentTest, PastTheStockCeilingIsRefusedInEveryModeNeverCut) {
    const struct {
        AdjustMode mode;
        qint64 amount;
        const char* message;
    } cases[] = {
        {AdjustMode::Set, 1000005, "Widget would have 1,000,005 in stock, more than the 999,999 a product can hold."},
        {AdjustMode::Add, 20, "Widget would have 1,000,010 in stock, more than the 999,999 a product can hold."},
    };
    const db::Product p = storeProduct({.id = "p1", .name = "Widget", .quantity = 999990});
    for (const auto& c : cases) {
        try {
            adjust(p, c.mode, c.amount);
            // Reached only when adjust() did not throw, so a missing refusal fails the test.
            ADD_FAILURE() << "not refused: " << c.amount;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // A refusal leaves the stock, the queue and the day's records as they were. These checks come
    // before the last adjustment, which does write.
    EXPECT_EQ(product("p1").quantity, 999990);
    EXPECT_TRUE(queueRows().empty());
    EXPECT_EQ(dayRecordCount(), 0);
    // 999,990 + 9 lands exactly on the ceiling, which is still allowed.
    EXPECT_EQ(adjust(p, AdjustMode::Add, 9), 999999);
}

TEST_F(StockAdjustmentTest, OnlyAnAdministratorAdjustsAndADeletedProductIsRefused) {
    const db::Product p = storeProduct({.id = "p1", .name = "Widget", .quantity = 4});
    signIn(test::anEmployee());
    try {
        adjust(p, AdjustMode::Set, 9);
        ADD_FAILURE() << "an employee adjusted stock";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), StockAdjustment::adminMessage());
    }
    // Back to an administrator, so that the next refusal can only be due to the deletion.
    signIn(test::anAdmin());
    // The row is marked, not removed, so its quantity can still be read at the end of the test.
    execute(QStringLiteral("UPDATE products SET is_deleted = 1 WHERE id = 'p1'"));
    try {
        adjust(p, AdjustMode::Set, 9);
        ADD_FAILURE() << "a deleted product was adjusted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Product not found");
    }
    EXPECT_EQ(product("p1").quantity, 4);
    EXPECT_TRUE(queueRows().empty());
    EXPECT_EQ(dayRecordCount(), 0);
}

TEST_F(StockAdjustmentTest, ARefusedAdjustmentWritesNothing) {
    const db::Product p = storeProduct({.id = "p1", .name = "Widget", .quantity = 4});
    // A negative target is refused and not raised to zero, unlike a Subtract that goes below it.
    EXPECT_THROW(adjust(p, AdjustMode::Set, -3), Exception);
    // Another business's row is not found, and nothing of the change stays.
    const db::Product foreign = storeProduct({.id = "p2", .name = "Widget", .quantity = 4, .business = "b2"});
    // The message is the one a deleted product gets, so it does not tell that the row exists in
    // another business.
    try {
        adjust(foreign, AdjustMode::Set, 1);
        ADD_FAILURE() << "adjusted another business's row";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Product not found");
    }
    // Checked once after both refusals: neither product changed, and neither attempt left a queued
    // change or a day record.
    EXPECT_EQ(product("p1").quantity, 4);
    EXPECT_EQ(product("p2").quantity, 4);
    EXPECT_TRUE(queueRows().empty());
    EXPECT_EQ(dayRecordCount(), 0);
}

}  // namespace
}  // namespace vx
