// The checkout over a real database file and a real synchronisation engine.
#include "services/pos/checkout_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "services/sync/sync_notifier.h"

#include "device_test.h"
#include "pos_rows.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::storePosProduct;
using test::storePosTier;
using json = nlohmann::ordered_json;

// The time of the checkout, at a whole second (the tables keep seconds).
const QDateTime kSaleDate(QDate(2025, 11, 3), QTime(14, 25, 7));

// Runs the checkout service against a real database and then reads back what it left there. A test
// signs in, puts products in the cart, calls the service through checkout() or refusalOf(), and
// compares the orders, order_items, products and sync_queue tables with the expected rows. The
// cart, the session and the clock live in the shared container, so a step changed by one helper is
// seen by the next service built from it. The clock stands still unless a test advances it, which
// makes order numbers and stored times predictable to the millisecond.
class CheckoutTest : public test::DeviceTest {
protected:
    // The base set-up has to run first, because the container, the database and the clock used
    // afterwards come from it. Pinning the clock to kSaleDate here is what lets the tests compute
    // order numbers such as "POS-" plus its milliseconds.
    void SetUp() override {
        DeviceTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        clock->setNow(kSaleDate);
    }

    // Only the branch is set on the builder, so the "u1" expected in stored orders and queue rows
    // is the builder's own user id. Without an argument the session has no branch, and the order's
    // branch_id is then expected to be null.
    void signIn(std::optional<QString> branch = std::nullopt) {
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin().branch(std::move(branch))));
    }

    CartNotifier& cart() { return container.read(cartProvider); }

    // A product of business "b1" with one tier for every quantity, its units put in the cart.
    db::Product inCart(const QString& id, qint64 stock, int units, double price = 1500, double cost = 900) {
        // The row is taken as it was stored now. SQL run later changes the table but not this
        // copy, which is how the refusal cases make the stock fall behind the cart's back.
        db::Product row = storePosProduct(*db, id, QStringLiteral("Product ") + id, stock, cost);
        storePosTier(*db, QStringLiteral("t-") + id, id, 1, std::nullopt, price);
        // Units go in one at a time, so 3 units mean three add() calls that are expected to end as
        // a single line of quantity 3.
        for (int i = 0; i < units; ++i) {
            runTask(cart().add(row, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
        }
        return row;
    }

    // saleDay is left unset, so the sale is stamped with the clock's own day unless a test picks
    // one. The default discount is zero.
    CheckoutRequest request(Money discount = Money()) const {
        return {.customerId = QStringLiteral("c1"),
                .customerName = QStringLiteral("Walk-in Ltd"),
                .paymentMethod = QStringLiteral("Mobile Money"),
                .discount = discount};
    }

    // Two outcomes must be kept apart: nullopt means that there was nothing to do (empty cart or
    // no session), while a refused sale arrives as an exception that passes through runTask.
    std::optional<CompletedSale> checkout(const CheckoutRequest& r) {
        return runTask(CheckoutService(container).checkout(r));
    }
    // The failure's message; none when the sale went through.
    std::optional<QString> refusalOf(const CheckoutRequest& r) {
        // The result of checkout() is dropped, so nullopt here says only that nothing was thrown.
        // A test that needs a completed sale asserts has_value() on checkout() itself. Exceptions
        // of other types are not caught and fail the test.
        try {
            checkout(r);
        } catch (const Exception& e) {
            return e.message();
        }
        return std::nullopt;
    }

    std::vector<db::Order> orders() { return runTask(db->select(db->orders())); }
    std::vector<db::OrderItem> items() { return runTask(db->select(db->orderItems())); }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
    // Reads the products table anew on each call, so it shows the stock after the transaction and
    // not the copy held by the cart. The row must exist, which is why the refusal test asks for
    // "p0" and not for "p1", whose row one case deletes.
    qint64 stockOf(const QString& id) {
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), byId)).quantity;
    }
    void execute(const QString& sql) {
        // The text is captured by value, so the work given to the database keeps its own copy of
        // it.
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }

    // Needs a database where no sale has gone through yet. Products and tiers stored by inCart()
    // leave no queue rows, so an empty queue proves that the checkout queued nothing. Stock is not
    // covered here and is checked with stockOf().
    void expectNothingStored() {
        EXPECT_TRUE(orders().empty());
        EXPECT_TRUE(items().empty());
        EXPECT_TRUE(queueRows().empty());
    }
};

// ordered_json keeps keys in the order they were written, so comparing this list pins the order of
// the keys as well as their names, and an added key fails the test too.
std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Text that is not valid JSON makes parse() throw, which fails the calling test.
json payloadOf(const db::SyncQueueData& row) { return json::parse(row.payload.toStdString()); }

// --- A completed sale ----------------------------------------------------------

class CheckoutBranchTest : public CheckoutTest, public ::testing::WithParamInterface<std::optional<QString>> {};

// Sells 3 of "p1" at 1500 and 4 of "p2" at 250.5: 4500 + 1002 = 5502, less the discount of 1000
// leaves 4502. The same sale runs with and without a branch in the session, and only the branch id
// may differ.
TEST_P(CheckoutBranchTest, StoresTheOrderItemsAndStockAndQueuesThemInOrder) {
    const std::optional<QString> branch = GetParam();
    signIn(branch);
    inCart(QStringLiteral("p1"), 10, 3);
    inCart(QStringLiteral("p2"), 4, 4, 250.5, 100);

    const std::optional<CompletedSale> sale = checkout(request(Money::fromWhole(1000)));
    ASSERT_TRUE(sale.has_value());
    // Built by hand and not with orderNumberAt(), so that a change to the number's form is noticed
    // here.
    const QString number = QStringLiteral("POS-") + QString::number(kSaleDate.toMSecsSinceEpoch());
    EXPECT_EQ(sale->orderNumber, number);
    EXPECT_EQ(sale->lines.size(), 2u);
    EXPECT_EQ(sale->subtotal, Money::fromWhole(5502));
    EXPECT_EQ(sale->discount, Money::fromWhole(1000));
    EXPECT_EQ(sale->total, Money::fromWhole(4502));
    EXPECT_EQ(sale->customerName, QStringLiteral("Walk-in Ltd"));
    // A completed sale empties the cart; a refused one must keep it, as the refusal cases check.
    EXPECT_TRUE(cart().isEmpty());

    const auto stored = orders();
    ASSERT_EQ(stored.size(), 1u);
    const db::Order& order = stored.front();
    EXPECT_EQ(order.id, sale->orderId);
    EXPECT_EQ(order.orderNumber, number);
    EXPECT_EQ(order.businessId, QStringLiteral("b1"));
    EXPECT_EQ(order.branchId, branch);
    EXPECT_EQ(order.customerId, QStringLiteral("c1"));
    EXPECT_EQ(order.userId, QStringLiteral("u1"));
    EXPECT_EQ(order.status, QStringLiteral("completed"));
    EXPECT_EQ(order.paymentMethod, QStringLiteral("Mobile Money"));
    EXPECT_EQ(order.paymentStatus, QStringLiteral("paid"));
    EXPECT_EQ(order.discount, Money::fromWhole(1000));
    // Equality holds because kSaleDate has no milliseconds that the table could drop.
    EXPECT_EQ(order.createdAt, kSaleDate);
    EXPECT_EQ(order.updatedAt, kSaleDate);
    EXPECT_FALSE(order.isReturn);

    const auto lines = items();
    ASSERT_EQ(lines.size(), 2u);
    // The select names no order, so the line of "p1" is found by its product id and not by its
    // position.
    const db::OrderItem& first = lines[0].productId == QStringLiteral("p1") ? lines[0] : lines[1];
    EXPECT_EQ(first.orderId, order.id);
    EXPECT_EQ(first.productName, QStringLiteral("Product p1"));
    EXPECT_EQ(first.quantity, 3);
    EXPECT_EQ(first.unitPrice, Money::fromWhole(1500));
    EXPECT_EQ(first.costPrice, Money::fromWhole(900));
    EXPECT_EQ(first.priceTierId, QStringLiteral("t-p1"));
    EXPECT_EQ(first.priceTierName, QStringLiteral("Tier t-p1"));
    EXPECT_EQ(first.expiryDate, std::nullopt);
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 7);
    EXPECT_EQ(stockOf(QStringLiteral("p2")), 0);  // the whole stock sold

    const auto queued = queueRows();
    // Five rows: one for the order, then an item row and a product row for each of the two cart
    // lines. The assertion stops the test before the fixed indexes below could run past the end.
    ASSERT_EQ(queued.size(), 5u);
    // The order comes before the items that name it by order_id, and each item is followed by the
    // stock change it caused. The other tests here rely on this layout when they read
    // queueRows()[2] as the product row of a one-line sale.
    const std::vector<std::pair<QString, QString>> expected{
        {"orders", "create"}, {"order_items", "create"}, {"products", "update"},
        {"order_items", "create"}, {"products", "update"}};
    for (size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].tableRef, expected[i].first) << i;
        EXPECT_EQ(queued[i].actionType, expected[i].second) << i;
        EXPECT_EQ(queued[i].businessId, QStringLiteral("b1"));
        EXPECT_EQ(queued[i].userId, QStringLiteral("u1"));
    }
    const json orderPayload = payloadOf(queued[0]);
    EXPECT_EQ(queued[0].recordId, order.id);
    EXPECT_EQ(keysOf(orderPayload),
              (std::vector<std::string>{"id", "order_number", "business_id", "branch_id", "user_id", "customer_id",
                                        "status", "payment_method", "payment_status", "discount", "created_at",
                                        "updated_at"}));
    // The key is present in both runs: a missing branch is sent as an explicit null and not left
    // out.
    EXPECT_EQ(orderPayload["branch_id"], branch ? json(branch->toStdString()) : json(nullptr));
    EXPECT_EQ(orderPayload["discount"], json(1000.0));
    // The comparison above would also accept an integer 1000, since the JSON library compares
    // numbers by value across types. This line makes sure that the amount is written as a
    // floating-point number.
    EXPECT_TRUE(orderPayload["discount"].is_number_float());
    // The queued time is text with milliseconds, 2025-11-03T14:25:07.000 here, and carries no zone
    // offset.
    EXPECT_EQ(orderPayload["created_at"], kSaleDate.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString());

    // Unlike the items table, the queue can be read by position: its rows follow the cart, and
    // "p1" was added first.
    const json itemPayload = payloadOf(queued[1]);
    EXPECT_EQ(queued[1].recordId, first.id);
    EXPECT_EQ(keysOf(itemPayload),
              (std::vector<std::string>{"id", "order_id", "product_id", "product_name", "quantity", "unit_price",
                                        "cost_price", "price_tier_id", "price_tier_name", "expiry_date",
                                        "batch_number"}));
    EXPECT_EQ(itemPayload["product_id"], "p1");
    EXPECT_EQ(itemPayload["id"], first.id.toStdString());  // the stored item's own id
    EXPECT_EQ(itemPayload["quantity"], json(3));
    EXPECT_EQ(itemPayload["unit_price"], json(1500.0));
    EXPECT_TRUE(itemPayload["expiry_date"].is_null());

    const json productPayload = payloadOf(queued[2]);
    EXPECT_EQ(queued[2].recordId, QStringLiteral("p1"));
    EXPECT_EQ(keysOf(productPayload), (std::vector<std::string>{"id", "business_id", "quantity", "updated_at"}));
    // The payload carries the stock that is left, 10 - 3 = 7, and not the units sold.
    EXPECT_EQ(productPayload["quantity"], json(7));
    EXPECT_EQ(payloadOf(queued[4])["quantity"], json(0));
}

// The name function is given because GoogleTest would otherwise number the runs; its names may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sessions, CheckoutBranchTest,
                         ::testing::Values(std::optional<QString>(), std::optional<QString>(QStringLiteral("br-1"))),
                         [](const auto& info) { return std::string(info.param ? "Branch" : "MainBranch"); });

// The two conditions are tested apart: first a session with an empty cart, then a filled cart
// without a session. inCart() works signed out because it passes the business id itself. Both
// return nullopt without an exception, and the waiting line stays in the cart.
TEST_F(CheckoutTest, EmptyCartOrNoSessionDoesNothing) {
    signIn();
    EXPECT_EQ(checkout(request()), std::nullopt);
    runTask(container.read(sessionNotifierProvider).clear());
    inCart(QStringLiteral("p1"), 10, 1);
    EXPECT_EQ(checkout(request()), std::nullopt);
    expectNothingStored();
    EXPECT_EQ(cart().lines()->size(), 1u);
}

// --- Refusals: nothing stored, the cart kept -------------------------------------

struct RefusalCase {
    const char* label;
    const char* before;  // SQL run after the product entered the cart; nullptr: none
    // Both forms of "no customer" are covered: an absent value, and a value that is present but
    // holds an empty id.
    std::optional<QString> customerId;
    const char* discount;
    QString message;
};

// GoogleTest calls this to print the parameter in its messages; without it the struct would be
// shown as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class CheckoutRefusalTest : public CheckoutTest, public ::testing::WithParamInterface<RefusalCase> {};

// "p0" has plenty of stock and stands ahead of "p1", where the stock cases fail. A checkout that
// wrote line by line without undoing its work would leave "p0" at 49, so its stock of 50 shows
// that the whole sale was dropped.
TEST_P(CheckoutRefusalTest, StoresNothingAndKeepsTheCart) {
    const RefusalCase& c = GetParam();
    signIn();
    inCart(QStringLiteral("p0"), 50, 1);
    inCart(QStringLiteral("p1"), 10, 3);
    // Runs after the cart is filled, so the checkout must notice the change from the database and
    // cannot rely on what the cart saw.
    if (c.before) execute(QString::fromUtf8(c.before));
    const auto cartBefore = cart().lines();

    CheckoutRequest r = request(Money::fromText(QString::fromLatin1(c.discount)));
    r.customerId = c.customerId;
    EXPECT_EQ(refusalOf(r), c.message);
    expectNothingStored();
    EXPECT_EQ(stockOf(QStringLiteral("p0")), 50);
    EXPECT_EQ(cart().lines(), cartBefore);
}

// The cart of the refusal test holds 1 unit of "p0" and 3 of "p1" at 1500, hence the subtotal of
// 6000.
const QString kSubtotalRange = QStringLiteral("The discount must be an amount from 0 to the subtotal (6000).");

// A deleted row and a row marked deleted both count as a stock of 0. The trigger fires only for a
// queue row about products; the order and the first item are queued before that, so the failure
// comes in the middle of the writes and must undo them. The discount cases lie 0.01 outside each
// end of the range from 0 to 6000, plus one far above it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckoutRefusalTest,
    ::testing::Values(
        RefusalCase{"NoCustomer", nullptr, std::nullopt, "0", "Select a customer"},
        RefusalCase{"EmptyCustomerId", nullptr, QString(), "0", "Select a customer"},
        RefusalCase{"StockFellAfterTheCart", "UPDATE products SET quantity = 2 WHERE id = 'p1'", "c1", "0",
                    "Product p1 has only 2 in stock. You cannot sell 3."},
        RefusalCase{"ProductRowGone", "DELETE FROM products WHERE id = 'p1'", "c1", "0",
                    "Product p1 has only 0 in stock. You cannot sell 3."},
        RefusalCase{"ProductMarkedDeleted", "UPDATE products SET is_deleted = 1 WHERE id = 'p1'", "c1", "0",
                    "Product p1 has only 0 in stock. You cannot sell 3."},
        RefusalCase{"QueueWriteFails",
                    "CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                    "WHEN NEW.table_name = 'products' BEGIN SELECT RAISE(ABORT, 'queue full'); END",
                    "c1", "0", "queue full"},
        // The field refuses what is no amount ("abc", "inf", "1e400"); an amount
        // out of the sale's range is the checkout's own refusal.
        RefusalCase{"NegativeDiscount", nullptr, "c1", "-0.01", kSubtotalRange},
        RefusalCase{"DiscountAboveTheSubtotal", nullptr, "c1", "6000.01", kSubtotalRange},
        RefusalCase{"HugeDiscount", nullptr, "c1", "999999999999", kSubtotalRange}),
    [](const auto& info) { return std::string(info.param.label); });

// A method is written in its one form (kit/payment_methods.h).
TEST_F(CheckoutTest, ThePaymentMethodIsWrittenInItsForm) {
    // Surrounding spaces and letter case are evened out: " mobile MONEY " becomes "Mobile Money",
    // both in the returned sale and in the stored order.
    signIn();
    inCart(QStringLiteral("p1"), 10, 1);
    CheckoutRequest r = request();
    r.paymentMethod = QStringLiteral(" mobile MONEY ");
    const std::optional<CompletedSale> sale = checkout(r);
    ASSERT_TRUE(sale.has_value());
    EXPECT_EQ(sale->paymentMethod, "Mobile Money");
    EXPECT_EQ(orders().front().paymentMethod, QString("Mobile Money"));
}

TEST_F(CheckoutTest, DiscountFromZeroToTheSubtotalIsTaken) {
    // Both ends of the range are allowed, and so are fractions inside it. discountProblem() is
    // static and answers nullopt when the discount is acceptable, so this part needs neither a
    // session nor a cart.
    for (const char* discount : {"0", "0.3", "5999.9999", "6000"}) {
        EXPECT_EQ(CheckoutService::discountProblem(Money::fromText(QString::fromLatin1(discount)), Money::fromWhole(6000)),
                  std::nullopt)
            << discount;
    }
    signIn();
    // 4 units at 1500 make a subtotal of 6000, so a discount of 6000 leaves a total of zero, and
    // the sale must still complete.
    inCart(QStringLiteral("p1"), 10, 4);
    const std::optional<CompletedSale> sale = checkout(request(Money::fromWhole(6000)));
    ASSERT_TRUE(sale.has_value());
    EXPECT_EQ(sale->total, Money());
    EXPECT_EQ(orders().front().discount, Money::fromWhole(6000));
}

// --- The stock is read where it is written ------------------------------------

TEST_F(CheckoutTest, AChangeWaitingBehindTheSaleIsNotLost) {
    signIn();
    inCart(QStringLiteral("p1"), 10, 3);
    // Another writer (a download, another screen) lowers the stock while the
    // sale is under way: it runs after the sale's transaction, never between
    // its check and its write.
    QCoro::Task<std::optional<CompletedSale>> sale = CheckoutService(container).checkout(request());
    // QCoro tasks begin to run when they are called, so the sale is already under way when this
    // update is handed to the database. Neither task has been waited for yet.
    QCoro::Task<void> other = db->run(
        [](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET quantity = quantity - 5 WHERE id = 'p1'")); });
    ASSERT_TRUE(runTask(std::move(sale)).has_value());
    runTask(std::move(other));
    // 10 - 3 = 7 by the sale, then 7 - 5 = 2 by the other writer. A sale that wrote back a stock
    // it had read too early would wipe out the other change. The queued 7 is the stock at the
    // moment of the sale's own write.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 2);
    EXPECT_EQ(payloadOf(queueRows()[2])["quantity"], json(7));
}

// --- The sale's time ---------------------------------------------------------------

TEST_F(CheckoutTest, TheSaleCarriesTheTimeOfItsCheckout) {
    signIn();
    struct Case {
        const char* what;
        std::optional<QDate> day;
        std::chrono::minutes later;  // the clock moves on between the cart and the checkout
        // The day the sale must carry. The time of day comes from the clock in each case, also
        // when an earlier day was picked.
        QDate stampedOn;
    };
    const QDate today = kSaleDate.date();
    for (const Case& c : {Case{"no day picked", std::nullopt, std::chrono::minutes(40), today},
                          Case{"today picked", today, std::chrono::minutes(3), today},
                          Case{"an earlier day picked", QDate(2025, 10, 30), std::chrono::minutes(7),
                               QDate(2025, 10, 30)}}) {
        SCOPED_TRACE(c.what);
        // The first five letters of the label give each round its own product id, since rows of
        // earlier rounds stay in the table.
        inCart(QStringLiteral("p-") + QString::fromLatin1(c.what).left(5), 10, 1);
        // The clock is not set back between rounds, so the advances add up: 15:05:07, then
        // 15:08:07, then 15:15:07.
        clock->advance(c.later);
        const QDateTime expected(c.stampedOn, clock->now().time());
        CheckoutRequest r = request();
        r.saleDay = c.day;
        const std::optional<CompletedSale> sale = checkout(r);
        ASSERT_TRUE(sale.has_value());
        EXPECT_EQ(sale->saleDate, expected);
        // The number follows the stamped date and not the clock: a sale put on 30 October gets a
        // number from that day's milliseconds.
        EXPECT_EQ(sale->orderNumber, CheckoutService::orderNumberAt(expected.toMSecsSinceEpoch()));
        db::Query byId;
        // Orders of earlier rounds are still stored, so the row is looked up by the id that the
        // sale returned.
        byId.where = db->orders().id().equals(sale->orderId);
        const db::Order stored = runTask(db->getSingle(db->orders(), byId));
        EXPECT_EQ(stored.createdAt, expected);
        EXPECT_EQ(stored.updatedAt, expected);
    }
}

// --- The stock ceiling -----------------------------------------------------------

TEST_F(CheckoutTest, ASaleLowersAStockAboveTheCeilingWithoutCuttingIt) {
    // A download may bring a row above what the device lets a person enter; a
    // sale takes its units from it and nothing else.
    signIn();
    inCart(QStringLiteral("p1"), 1'500'000, 3);
    ASSERT_TRUE(checkout(request()).has_value());
    // 1'500'000 - 3 = 1'499'997: the result still lies above the ceiling and must be neither
    // refused nor cut down, in the table or in the queued payload.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 1'499'997);
    EXPECT_EQ(payloadOf(queueRows()[2])["quantity"], json(1'499'997));
}

// --- Order numbers -------------------------------------------------------------

TEST_F(CheckoutTest, OrderNumbersAreUniqueWithinTheBusiness) {
    // The clock does not move, so three sales ask for the same number. A number already taken
    // within the business moves on by one millisecond, giving ms, ms + 1 and ms + 2. The first
    // sale gets plain ms although business "b2" already holds that number.
    signIn();
    const qint64 ms = kSaleDate.toMSecsSinceEpoch();
    // Another business's order of the same number does not count.
    db::OrdersCompanion foreign = db::OrdersCompanion::insert(QStringLiteral("o-x"), QStringLiteral("b2"),
                                                              CheckoutService::orderNumberAt(ms));
    runTask(db->insert(db->orders(), foreign));

    QStringList numbers;
    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        inCart(QStringLiteral("p") + QString::number(i), 10, 1);
        const std::optional<CompletedSale> sale = checkout(request());
        ASSERT_TRUE(sale.has_value());
        numbers << sale->orderNumber;
        ids << sale->orderId;
    }
    EXPECT_EQ(numbers, (QStringList{CheckoutService::orderNumberAt(ms), CheckoutService::orderNumberAt(ms + 1),
                                    CheckoutService::orderNumberAt(ms + 2)}));
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
    for (const db::Order& order : orders()) {
        // The order of "b2" was inserted directly and did not get its time from a checkout, so it
        // is left out.
        if (order.businessId == QStringLiteral("b1")) { EXPECT_EQ(order.createdAt, kSaleDate); }
    }
}

}  // namespace
}  // namespace vx
