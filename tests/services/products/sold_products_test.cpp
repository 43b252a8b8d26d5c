// The sold products ledger on a real database file: which orders count, the
// range's ends, the sums and the order of the rows, the search, the amounts'
// text, and the delivery again after a sale.
#include "services/products/sold_products.h"

#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"

#include "database_test.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vx {

// GoogleTest finds this through the namespace of SoldProduct, so it has to stay in vx itself;
// inside the unnamed namespace below, the lookup by argument type would miss it and failures would
// print raw bytes.
void PrintTo(const SoldProduct& p, std::ostream* os) {
    *os << "{" << p.productId.toStdString() << " " << p.name.toStdString() << " x" << p.quantity << " = "
        << p.totalPrice << "}";
}

namespace {

using test::runTask;

// The day of sales that name no other. In the middle of a month, so that the day after and the
// month before are plain dates: 16 March and 15 February.
const QDate kSoldDay(2026, 3, 15);

// Local time, so that a sale and the ends of a range fall on the same calendar day whatever zone
// the machine is set to.
QDateTime at(QDate date, int hour, int minute = 0, int second = 0) {
    return QDateTime(date, QTime(hour, minute, second), Qt::LocalTime);
}

// As it stands a sale counts: paid, not deleted, in b1, on kSoldDay. Tests name just the fields
// they change, in the order declared here, as designated initialisers require. The id has no
// default and must be set before the sale is stored.
struct StoredSale {
    QString id;
    QDateTime createdAt = at(kSoldDay, 10);
    QString paymentStatus = QStringLiteral("paid");
    bool deleted = false;
    QString business = QStringLiteral("b1");
    QString status = QStringLiteral("completed");
    std::optional<QString> branch;
};

class SoldProductsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }

    // The business matches StoredSale's default, so a plain sale is visible to this session.
    static AppSession session() {
        AppSession s;
        s.userId = QStringLiteral("u1");
        s.businessId = QStringLiteral("b1");
        s.role = QStringLiteral("admin");
        return s;
    }

    // Stores the order row alone; its products come from item(), called with the same order id.
    void sale(const StoredSale& order) {
        db::OrdersCompanion optional;
        optional.paymentStatus = order.paymentStatus;
        optional.isDeleted = order.deleted;
        optional.status = order.status;
        optional.branchId = order.branch;
        optional.createdAt = order.createdAt;
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(order.id, order.business,
                                                                     QStringLiteral("POS-") + order.id, optional)));
    }
    // Every item carries a discount of 1, so a total that took it off would show at once: 5 of
    // Rice at 1200.5 must give 6002.5 in full. The running number in the row's id lets one order
    // hold the same product twice.
    void item(const QString& orderId, const QString& productId, const QString& name, qint64 quantity, double price) {
        db::OrderItemsCompanion optional;
        optional.quantity = quantity;
        optional.unitPrice = Money::fromReal(price);
        optional.discount = Money::fromWhole(1);  // never applied
        runTask(db->insert(db->orderItems(),
                           db::OrderItemsCompanion::insert(QStringLiteral("%1-%2").arg(orderId).arg(++items_), orderId,
                                                           productId, name, optional)));
    }

    // The range and the session are captured by value, so the work handed to the database holds
    // its own copies.
    std::vector<SoldProduct> read(SoldProductsRange range, std::optional<AppSession> who = session()) {
        return runTask(db->run([range, who](db::Executor& ex) { return soldProductsOf(ex, who, range); }));
    }
    // Both ends are midnight of the same day, yet the whole day is read, because the range runs to
    // the end of the day that `to` falls on.
    std::vector<SoldProduct> readDay(QDate day = kSoldDay) { return read({.from = at(day, 0), .to = at(day, 0)}); }

private:
    // GoogleTest builds a new fixture for each test, so the count starts at 0 every time.
    int items_ = 0;
};

// Sugar adds up over both orders: 2 x 3500 + 1 x 3000 + 1 x 0.1 = 10000.1 for 4 sold. Rice still
// comes first with 5 sold, as the rows go by quantity and not by amount.
TEST_F(SoldProductsTest, AddsUpEachProductsItemsMostSoldFirst) {
    sale({.id = QStringLiteral("o1")});
    item(QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("Sugar"), 2, 3500);
    item(QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("Sugar"), 1, 3000);  // same order, adds up
    item(QStringLiteral("o1"), QStringLiteral("p2"), QStringLiteral("Rice"), 5, 1200.5);
    // Two hours after o1, which makes the name on its items the later one for p1.
    sale({.id = QStringLiteral("o2"), .createdAt = at(kSoldDay, 12)});
    item(QStringLiteral("o2"), QStringLiteral("p1"), QStringLiteral("Brown Sugar"), 1, 0.1);  // the later name wins
    item(QStringLiteral("o2"), QStringLiteral("p3"), QStringLiteral("Salt"), 1, 0.2);

    const std::vector<SoldProduct> expected = {
        {QStringLiteral("p2"), QStringLiteral("Rice"), 5, Money::fromText(u"6002.5")},
        {QStringLiteral("p1"), QStringLiteral("Brown Sugar"), 4, Money::fromText(u"10000.1")},
        {QStringLiteral("p3"), QStringLiteral("Salt"), 1, Money::fromText(u"0.2")},
    };
    EXPECT_EQ(readDay(), expected);

    const SoldProductsLedger ledger = soldProductsLedger(readDay(), QString());
    EXPECT_EQ(ledger.revenue, Money::fromText(u"16002.8"));  // exact: no 0.1 + 0.2 drift
    EXPECT_EQ(ledger.quantity, 10);
    EXPECT_EQ(ledger.productCount(), 3);
}

// Downloaded sales may hold any amount Money holds: a product's total past
// its range is beyond range, and so is a revenue whose rows' sum is; every
// other row and the quantities stand.
TEST_F(SoldProductsTest, ATotalBeyondRangeLeavesTheOtherRows) {
    sale({.id = QStringLiteral("o1")});
    // The quantity times the price is about 9e20, far past what Money holds, while the price alone
    // still fits.
    item(QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("Gold"), 999'999, 900e12);
    item(QStringLiteral("o1"), QStringLiteral("p2"), QStringLiteral("Silver"), 1, 900e12);
    item(QStringLiteral("o1"), QStringLiteral("p3"), QStringLiteral("Bronze"), 1, 900e12);
    item(QStringLiteral("o1"), QStringLiteral("p4"), QStringLiteral("Tin"), 2, 0.1);

    const std::vector<SoldProduct> rows = readDay();
    // Bronze and Silver tie at 1 sold and come out by name, not in the order they were stored or
    // by product id.
    const std::vector<SoldProduct> expected = {
        {QStringLiteral("p1"), QStringLiteral("Gold"), 999'999, kit::MoneyFigure::beyondRange()},
        {QStringLiteral("p4"), QStringLiteral("Tin"), 2, Money::fromText(u"0.2")},
        {QStringLiteral("p3"), QStringLiteral("Bronze"), 1, Money::fromWhole(900'000'000'000'000)},
        {QStringLiteral("p2"), QStringLiteral("Silver"), 1, Money::fromWhole(900'000'000'000'000)},
    };
    EXPECT_EQ(rows, expected);
    const SoldProductsLedger all = soldProductsLedger(rows, QString());
    // One row beyond range is enough to put the sum there, while the quantities still add up to
    // 1,000,003.
    EXPECT_EQ(all.revenue, kit::MoneyFigure::beyondRange());
    EXPECT_EQ(all.quantity, 999'999 + 2 + 1 + 1);
    EXPECT_TRUE(all.anyBeyondRange());
    // Each metal alone is in range; two of them together are not.
    EXPECT_EQ(soldProductsLedger(rows, QStringLiteral("silver")).revenue, Money::fromWhole(900'000'000'000'000));
    EXPECT_FALSE(soldProductsLedger(rows, QStringLiteral("tin")).anyBeyondRange());
    // "r" matches Bronze and Silver but not Tin. Gold is left out of the rows passed in, so the
    // result can only come from adding 900e12 twice.
    EXPECT_EQ(soldProductsLedger({rows[1], rows[2], rows[3]}, QStringLiteral("r")).revenue,
              kit::MoneyFigure::beyondRange());
}

// The payment status decides, not the order's status: a cancelled order that was paid counts, and
// so does a pending one of a branch.
TEST_F(SoldProductsTest, CountsOnlyTheBusinesssPaidOrdersThatAreNotDeleted) {
    struct Case {
        const char* what;
        StoredSale order;
        bool counted;
    };
    const std::vector<Case> cases = {
        {"paid", {}, true},
        {"pending payment", {.paymentStatus = QStringLiteral("unpaid")}, false},
        {"partly paid", {.paymentStatus = QStringLiteral("partial")}, false},
        {"deleted", {.deleted = true}, false},
        {"another business", {.business = QStringLiteral("b2")}, false},
        {"cancelled but paid", {.status = QStringLiteral("cancelled")}, true},
        {"pending, a branch's", {.status = QStringLiteral("pending"), .branch = QStringLiteral("br-3")}, true},
    };
    int n = 0;
    // Copied, because each case is given its own id before it is stored.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        c.order.id = QStringLiteral("o%1").arg(++n);
        sale(c.order);
        // The order's id serves as product id too. Sales of earlier cases stay in the file, so the
        // check looks for this case's product instead of counting rows.
        item(c.order.id, c.order.id, QStringLiteral("Item"), 1, 100);
        const std::vector<SoldProduct> rows = readDay();
        const bool found = std::any_of(rows.begin(), rows.end(), [&](const SoldProduct& r) { return r.productId == c.order.id; });
        EXPECT_EQ(found, c.counted);
    }
}

// The two ends are treated differently: the time of `from` is kept, so 07:59:59 is out when the
// range starts at 08:00, while that of `to` is ignored, so 23:59:59 is in although `to` says
// 09:00.
TEST_F(SoldProductsTest, TheRangeRunsFromItsStartToTheEndOfItsLastDay) {
    struct Case {
        const char* what;
        QDateTime sold;
        SoldProductsRange range;
        bool counted;
    };
    const QDate next = kSoldDay.addDays(1);
    const std::vector<Case> cases = {
        {"at the start", at(kSoldDay, 8), {at(kSoldDay, 8), at(kSoldDay, 8)}, true},
        {"a second before the start", at(kSoldDay, 7, 59, 59), {at(kSoldDay, 8), at(kSoldDay, 9)}, false},
        {"late on the last day, whatever time `to` holds", at(kSoldDay, 23, 59, 59), {at(kSoldDay, 0), at(kSoldDay, 9)}, true},
        {"the next day", at(next, 0), {at(kSoldDay, 0), at(kSoldDay, 23, 59, 59)}, false},
        {"from after to", at(kSoldDay, 12), {at(next, 0), at(kSoldDay, 0)}, false},
        {"a month back", at(kSoldDay.addMonths(-1), 12), {at(QDate(2026, 3, 1), 0), at(kSoldDay, 9)}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases sell p1, so a counted sale left from an earlier case would give a row where
        // none is expected. Its items stay behind, but each case has a new order id and they never
        // join the next order.
        runTask(db->deleteAllRows(db->orders()));
        const QString id = QStringLiteral("o%1").arg(++n);
        sale({.id = id, .createdAt = c.sold});
        item(id, QStringLiteral("p1"), QStringLiteral("Tea"), 1, 10);
        EXPECT_EQ(read(c.range).size(), c.counted ? 1u : 0u);
    }
}

// The sale is paid and inside the range, so only the absent session can make the result empty.
TEST_F(SoldProductsTest, WithoutASessionTheLedgerIsEmpty) {
    sale({.id = QStringLiteral("o1")});
    item(QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("Tea"), 1, 10);
    EXPECT_TRUE(read({at(kSoldDay, 0), at(kSoldDay, 0)}, std::nullopt).empty());
}

TEST_F(SoldProductsTest, TheSearchNarrowsTheRowsAndTheirTotals) {
    // 14 products, p1 sold once .. p14 sold 14 times.
    sale({.id = QStringLiteral("o1")});
    // Product i is sold i times at 1000, so the totals can be worked out: 1 + 2 + ... + 14 = 105
    // items and 105,000 in revenue.
    for (int i = 1; i <= 14; ++i) {
        item(QStringLiteral("o1"), QStringLiteral("p%1").arg(i), i % 2 ? QStringLiteral("Odd %1").arg(i)
                                                                       : QStringLiteral("Even %1").arg(i),
             i, 1000);
    }
    const std::vector<SoldProduct> rows = readDay();
    // A search of blanks only counts as no search and keeps every row.
    const SoldProductsLedger all = soldProductsLedger(rows, QStringLiteral("  "));
    ASSERT_EQ(all.productCount(), 14);
    EXPECT_EQ(all.rows.front().productId, QStringLiteral("p14"));
    EXPECT_EQ(all.quantity, 105);
    EXPECT_EQ(all.revenue, Money::fromWhole(105'000));

    // Letter case is ignored. The seven even products add up to 56 items, hence 56,000: the totals
    // cover the rows found, not all that were read.
    const SoldProductsLedger even = soldProductsLedger(rows, QStringLiteral("eVEN"));
    EXPECT_EQ(even.productCount(), 7);
    EXPECT_EQ(even.quantity, 2 + 4 + 6 + 8 + 10 + 12 + 14);
    EXPECT_EQ(even.revenue, Money::fromWhole(56'000));
    EXPECT_EQ(soldProductsLedger(rows, QStringLiteral("flour")).productCount(), 0);
}

TEST_F(SoldProductsTest, AWatchedLedgerDeliversAgainAfterASale) {
    // Declared before the watch and so destroyed after it, since the callback writes to it by
    // reference.
    std::vector<std::vector<SoldProduct>> deliveries;
    db::QueryWatch watch = watchSoldProducts(
        *db, session(), {at(kSoldDay, 0), at(kSoldDay, 0)}, [&](std::vector<SoldProduct> rows) { deliveries.push_back(rows); },
        [](std::exception_ptr) { ADD_FAILURE() << "the ledger failed"; });
    // The first delivery has to arrive before the sale is stored; otherwise it might already hold
    // the sale and the repeat would go untested.
    ASSERT_TRUE(test::waitUntil([&] { return deliveries.size() == 1; }));
    EXPECT_TRUE(deliveries.back().empty());

    sale({.id = QStringLiteral("o1")});
    item(QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("Tea"), 3, 10);
    // The order and its item are two separate writes, and a delivery may come between them while
    // the ledger is still empty. So this waits for rows and not for a second delivery.
    ASSERT_TRUE(test::waitUntil([&] { return !deliveries.back().empty(); }));
    EXPECT_EQ(deliveries.back().front().quantity, 3);
}

// Cents appear as two digits or not at all: 12345.6 becomes 12,345.60 and 1000 stays 1,000. Half a
// cent rounds up, 0.005 to 0.01, and the minus sign stands before the grouped digits.
TEST(LedgerAmount, GroupsThousandsAndShowsCentsOnlyWhenThereAreAny) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"0", "0"},           {"1000", "1,000"},         {"999.99", "999.99"},
        {"12345.6", "12,345.60"}, {"1000000", "1,000,000"}, {"12345.5", "12,345.50"},
        {"0.005", "0.01"},    {"-1500.25", "-1,500.25"},
    };
    for (const auto& [amount, text] : cases) {
        EXPECT_EQ(ledgerAmount(Money::fromText(QString::fromLatin1(amount))), QString::fromLatin1(text)) << amount;
    }
}

}  // namespace
}  // namespace vx
