// The correction of a point-of-sale sale over a real database file: stock
// moves by each change of quantity and never below 0 nor past the ceiling,
// the sale's payments change by the ratio of the new total to the old one
// (a part-paid sale stays part-paid), and a refusal leaves everything and the
// queue as they were.
#include "services/finance/pos_order_correction.h"

#include "core/utils/exceptions.h"
#include "data/sync/sync_payload.h"
#include "services/finance/ledger_corrections.h"
#include "services/finance/ledger_query.h"
#include "services/kit/service_kit.h"

#include "ledger_corrections_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

using finance::PosOrderChange;
using finance::PosOrderCorrection;
using finance::PosOrderLineChange;
using test::QueuedChange;
using test::runTask;

// Passed as the time of every correction below, so no result here depends on the clock.
const QDateTime kFixedAt(QDate(2026, 3, 12), QTime(11, 0), Qt::UTC);

// Reads the amount from text, so decimals such as 120.381 reach the tests as written and not
// through a double.
Money amount(const char* text) { return Money::fromText(QString::fromLatin1(text)); }

// Each payment becomes stored × new total / old total, in cents. With 1, 1 and 1 of 3 and a new
// total of 100, each share is 33.333…; three times 33.33 makes 99.99, and the missing cent goes to
// the last. An old total of 0 gives no ratio, so the payments stay unless they exceed the new
// total: 300 against 200 is cut to 200, against 500 it stays 300.
TEST(ScaledPayments, ChangeByTheRatioOfTheTotalsTheRemainderOnTheLastNeverAboveTheNewTotal) {
    const struct {
        const char* name;
        std::vector<const char*> stored;
        const char* oldTotal;
        const char* newTotal;
        // In the order of the stored payments, because the comparison is by position as well as by
        // amount.
        std::vector<const char*> scaled;
    } cases[] = {
        {"unchanged and part-paid", {"4000"}, "10000", "10000", {"4000"}},
        {"unchanged and fully paid", {"130", "260"}, "390", "390", {"130", "260"}},
        {"unchanged with a payment finer than cents", {"120.38"}, "120.381", "120.381", {"120.38"}},
        {"part-paid, total up", {"4000"}, "10000", "12000", {"4800"}},
        {"part-paid, total down", {"4000"}, "10000", "5000", {"2000"}},
        {"fully paid, total up", {"130", "260"}, "390", "840", {"280", "560"}},
        {"several, the rounding remainder on the last", {"1", "1", "1"}, "3", "100", {"33.33", "33.33", "33.34"}},
        {"two thirds", {"1", "2"}, "3", "100", {"33.33", "66.67"}},
        // Halved, each part is half a cent past a cent: the cents go to the
        // later payments, none below 0 nor above what it was.
        {"three large and one small halved", {"10.01", "10.01", "10.01", "0.01"}, "30.04", "15.02",
         {"5", "5", "5.01", "0.01"}},
        {"every item cancelled", {"400", "600"}, "1000", "0", {"0", "0"}},
        {"overpaid: cut to the new total", {"600", "600"}, "1000", "1000", {"500", "500"}},
        {"part-paid, total up, rounded to cents", {"3333.33"}, "10000", "10001", {"3333.66"}},
        {"old total 0: the payments stay", {"0", "0"}, "0", "10", {"0", "0"}},
        {"old total 0: kept within the new total", {"300"}, "0", "200", {"200"}},
        {"old total 0: kept below it", {"300"}, "0", "500", {"300"}},
        {"no payments", {}, "50", "80", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Money> stored, expected;
        for (const char* s : c.stored) stored.push_back(amount(s));
        for (const char* s : c.scaled) expected.push_back(amount(s));
        const std::vector<Money> scaled = finance::scaledPayments(stored, amount(c.oldTotal), amount(c.newTotal));
        EXPECT_EQ(scaled, expected);
        // Starts at zero, so the case without payments still passes the check against the new
        // total.
        Money sum;
        for (Money m : scaled) {
            EXPECT_GE(m, Money());
            sum += m;
        }
        // Checked apart from the expected list, so a new row whose expected payments add up to
        // more than the new total fails here too.
        EXPECT_LE(sum, amount(c.newTotal));
    }
}

// Holds one sale, o1, that the tests correct in different ways: 3 × 100 + 4 × 25 - 10 = 390. A
// test builds a change, runs it as a task and then reads back stock, items, order, payments and
// queue. Sales a test adds for itself come on top of this one.
class PosOrderCorrectionTest : public test::LedgerCorrectionsFixture {
protected:
    void SetUp() override {
        LedgerCorrectionsFixture::SetUp();
        // Stock is what is left beside the 3 already sold, so a correction can raise Soap to 8 at
        // most.
        storeProduct("p1", "Soap", 5);
        storeProduct("p2", "Salt", 20);
        storeCustomer("c1");
        storeOrder("o1", "POS-1", 10, QString("c1"));
        storeOrderItem("x1", "o1", "p1", "Soap", 3, 100);
        storeOrderItem("x2", "o1", "p2", "Salt", 4, 25);
        // Two payments of the sale of 390: 130 and 260.
        storeMoney({.id = "t1", .amount = 130, .customer = QString("c1"), .order = QString("o1"), .createdAt = 1000});
        storeMoney({.id = "t2", .amount = 260, .customer = QString("c1"), .order = QString("o1"), .createdAt = 2000});
    }
    // Makes a new service for each call. The temporary lives to the end of the full expression, so
    // the task must be finished within that same statement.
    PosOrderCorrection correction() { return PosOrderCorrection(container); }
    // Changes both items of o1 at their stored prices. The blank name and the name with blanks
    // around it are there on purpose: the first must keep the stored name, the second must be
    // trimmed.
    static PosOrderChange change(qint64 soap, qint64 salt, const char* discount = "10", const char* method = "Bank") {
        return {{{"x1", "", soap, amount("100")}, {"x2", " Sea salt ", salt, amount("25")}}, amount(discount),
                QString::fromLatin1(method)};
    }
    // Holds only while nothing has been corrected in the test: it expects the values from SetUp
    // and an empty queue. The store helpers queue nothing, so a row found here comes from the
    // correction.
    void expectUnchanged() {
        EXPECT_EQ(stockOf("p1"), 5);
        EXPECT_EQ(stockOf("p2"), 20);
        EXPECT_EQ(itemsOf("o1").size(), 2u);
        EXPECT_EQ(itemsOf("o1")[0].quantity, 3);
        EXPECT_EQ(order("o1").discount, Money::fromWhole(10));
        EXPECT_EQ(money("t1")->amount, Money::fromWhole(130));
        EXPECT_EQ(money("t2")->amount, Money::fromWhole(260));
        EXPECT_TRUE(queueRows().empty());
    }
};

TEST_F(PosOrderCorrectionTest, QuantitiesMoveStockAndThePaymentsShareTheNewTotal) {
    const finance::PosOrderCorrected corrected = runTask(correction().correct("o1", change(8, 2), kFixedAt));

    EXPECT_EQ(corrected.total, Money::fromWhole(840));  // 800 + 50 - 10
    // Raising 3 to 8 takes 5, exactly the stock there was; reaching 0 is allowed, going below it
    // is not.
    EXPECT_EQ(stockOf("p1"), 0);
    // Lowering 4 to 2 puts 2 back on the 20.
    EXPECT_EQ(stockOf("p2"), 22);
    const auto items = itemsOf("o1");
    // Fatal, because the next lines index both items.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].productName, "Soap");  // a blank name keeps the stored one
    EXPECT_EQ(items[1].productName, "Sea salt");
    EXPECT_EQ(items[1].quantity, 2);
    EXPECT_EQ(order("o1").paymentMethod, QString("Bank"));
    EXPECT_EQ(order("o1").status, "completed");
    // Scaled, not copied: 130 and 260 of 390 become 280 and 560 of 840.
    EXPECT_EQ(money("t1")->amount, Money::fromWhole(280));
    EXPECT_EQ(money("t2")->amount, Money::fromWhole(560));
    EXPECT_EQ(money("t2")->paymentMethod, QString("Bank"));
    // The order counts: for each line the product comes before its item, then the sale, its
    // payments and last the customer.
    EXPECT_EQ(unsent(), (std::vector<QueuedChange>{{"products", "update", "p1"},
                                                   {"order_items", "update", "x1"},
                                                   {"products", "update", "p2"},
                                                   {"order_items", "update", "x2"},
                                                   {"orders", "update", "o1"},
                                                   {"transactions", "update", "t1"},
                                                   {"transactions", "update", "t2"},
                                                   {"customers", "update", "c1"}}));
    // An item is queued with its full set of columns, though only name and quantity differ here;
    // the sale below is queued with a short list.
    EXPECT_EQ(test::payloadKeysOf(payloadOf("order_items", "x2")),
              (std::vector<std::string>{"id", "order_id", "product_id", "product_name", "quantity", "unit_price",
                                        "cost_price", "price_tier_id", "price_tier_name", "expiry_date",
                                        "batch_number"}));
    EXPECT_EQ(test::payloadKeysOf(payloadOf("orders", "o1")),
              (std::vector<std::string>{"id", "business_id", "discount", "payment_method", "status", "updated_at"}));
    EXPECT_EQ(payloadOf("transactions", "t2"),
              (nlohmann::ordered_json{{"id", "t2"}, {"business_id", "b1"}, {"amount", 560.0}, {"payment_method", "Bank"}}));
}

// A sale whose method arrived from the server as "cash", corrected with the
// method it carries: the sale and its payments are written "Cash", and the
// ledger's Cash chip keeps counting them.
TEST_F(PosOrderCorrectionTest, AMethodCarriedOverInAnotherLetterCaseIsWrittenInItsForm) {
    // Writes past the service, so the lower-case method is in the rows without anything being
    // queued.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE orders SET payment_method = 'cash' WHERE id = 'o1'"));
        ex.execute(QStringLiteral("UPDATE transactions SET payment_method = 'cash' WHERE order_id = 'o1'"));
    }));
    // Quantities, prices and discount are as stored; only the method differs, and its leading
    // blank must go as well.
    runTask(correction().correct("o1", change(3, 4, "10", " cash"), kFixedAt));
    EXPECT_EQ(order("o1").paymentMethod, QString("Cash"));
    EXPECT_EQ(money("t1")->paymentMethod, QString("Cash"));
    EXPECT_EQ(money("t2")->paymentMethod, QString("Cash"));
    EXPECT_EQ(payloadOf("transactions", "t2").at("payment_method"), "Cash");
    const finance::LedgerTotals totals = runTask(db->run([](db::Executor& ex) {
        return finance::ledgerTotals(ex, finance::ledgerScopeOf(test::anAdmin().build()), {});
    }));
    // 130 + 260: the total did not change, so the payments keep their amounts and both are counted
    // as cash.
    EXPECT_EQ(totals.cash, Money::fromWhole(390));
}

TEST_F(PosOrderCorrectionTest, APartPaidSaleStaysPartPaid) {
    // A sale of 10,000 of which 4,000 was paid.
    storeOrder("o5", "POS-5", 0, QString("c1"));
    storeOrderItem("x5", "o5", "p2", "Salt", 4, 2500);
    storeMoney({.id = "t5", .amount = 4000, .customer = QString("c1"), .order = QString("o5"), .createdAt = 3000});
    // The discount is 0, so the total is the quantity times 2500: 4 gives 10,000 and 5 gives
    // 12,500.
    const auto salt = [](qint64 quantity) {
        return PosOrderChange{{PosOrderLineChange{"x5", "", quantity, amount("2500")}}, amount("0"), "Bank"};
    };

    // Saved unchanged (but for its method): the payment is what was paid, not the total.
    EXPECT_EQ(runTask(correction().correct("o5", salt(4), kFixedAt)).total, Money::fromWhole(10000));
    EXPECT_EQ(money("t5")->amount, Money::fromWhole(4000));
    EXPECT_EQ(money("t5")->paymentMethod, QString("Bank"));
    // The amount is sent even though only the method changed.
    EXPECT_EQ(payloadOf("transactions", "t5"),
              (nlohmann::ordered_json{{"id", "t5"}, {"business_id", "b1"}, {"amount", 4000.0}, {"payment_method", "Bank"}}));

    // Raised to 12,500: still 40 % paid.
    EXPECT_EQ(runTask(correction().correct("o5", salt(5), kFixedAt)).total, Money::fromWhole(12500));
    // 4000 × 12,500 / 10,000. The ratio starts from what the first correction left stored.
    EXPECT_EQ(money("t5")->amount, Money::fromWhole(5000));
    // Only the step from 4 to 5 takes stock; the first correction kept the quantity and moved
    // none.
    EXPECT_EQ(stockOf("p2"), 19);
    // The other sale's payments are untouched.
    EXPECT_EQ(money("t1")->amount, Money::fromWhole(130));
}

TEST_F(PosOrderCorrectionTest, CancellingEveryItemDeletesThemAndCancelsTheSale) {
    // The discount goes to 0 with the quantities, since a discount above the subtotal is refused
    // and the subtotal is now 0.
    runTask(correction().correct("o1", change(0, 0, "0"), kFixedAt));

    EXPECT_TRUE(itemsOf("o1").empty());
    // The 3 sold come back to the 5 in stock, as the 4 of Salt do to its 20.
    EXPECT_EQ(stockOf("p1"), 8);
    EXPECT_EQ(stockOf("p2"), 24);
    EXPECT_EQ(order("o1").status, "cancelled");
    // The payment rows stay, with an amount of zero; only the items are deleted.
    EXPECT_EQ(money("t1")->amount, Money());
    EXPECT_EQ(money("t2")->amount, Money());
    // A deleted item is queued with no more than its own id and its sale's.
    EXPECT_EQ(payloadOf("order_items", "x1"), (nlohmann::ordered_json{{"id", "x1"}, {"order_id", "o1"}}));
}

TEST_F(PosOrderCorrectionTest, ARefusedCorrectionLeavesEverythingAsItWas) {
    storeProduct("p3", "Full", 999999);
    storeOrder("o2", "POS-2");
    // Giving back 3 of these 5 would bring the product from 999999 to 1000002.
    storeOrderItem("x3", "o2", "p3", "Full", 5, 10);
    // Each row is refused for a different reason. In the first, Salt's return comes before Soap
    // asks for 8 more than the 3 sold with 5 in stock, so a line already handled must be undone
    // too. The discount of 401 is one above the subtotal of 300 + 100.
    const struct {
        const char* order;
        PosOrderChange change;
        std::string message;
    } cases[] = {
        // Salt first gives 2 back, then Soap would need 10 of its 5 + 3.
        {"o1", {{{"x2", "", 2, amount("25")}, {"x1", "", 11, amount("100")}}, amount("0"), "Cash"},
         "Soap has only 5 in stock."},
        {"o1", change(3, 4, "401"), finance::discountAboveSubtotal().toStdString()},
        {"o1", {{{"x1", "", -2, amount("100")}}, amount("0"), "Cash"}, "The quantity cannot be negative"},
        {"o1", {{{"x1", "", 3, amount("-1")}}, amount("0"), "Cash"}, "The amount cannot be negative"},
        {"o1", {{{"x9", "", 3, amount("1")}}, amount("0"), "Cash"}, finance::saleChangedMeanwhile().toStdString()},
        {"o1", {{{"x1", "", 1000000, amount("1")}}, amount("0"), "Cash"}, quantityTooLargeMessage().toStdString()},
        // Reduced by 3, a product at the ceiling would pass it: refused, not cut.
        {"o2", {{{"x3", "", 2, amount("10")}}, amount("0"), "Cash"},
         kit::stockCeilingMessage("Full", 1000002).toStdString()},
    };
    // The cases share one database without a reset, so a refusal that left something behind would
    // also disturb those after it.
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(correction().correct(c.order, c.change, kFixedAt)), c.message);
        expectUnchanged();
        // Product p3 is not part of the shared check, so its stock is compared here.
        EXPECT_EQ(stockOf("p3"), 999999);
    }
}

TEST_F(PosOrderCorrectionTest, NeedsTheEditRightAndTheSaleOfTheBusiness) {
    storeOrder("o9", "POS-9", 0, std::nullopt, "b2");
    storeOrderItem("x9", "o9", "p1", "Soap", 1, 10);
    // Here b1 is the id of an order, not of the business with the same id. Its number starts with
    // BORD- and not with POS-.
    storeOrder("b1", "BORD-1");
    // A sale of another business gets the same answer as one that does not exist.
    EXPECT_EQ(refusal(correction().load("o9")), finance::entryNotFound().toStdString());
    EXPECT_EQ(refusal(correction().correct("o9", {{}, Money(), "Cash"}, kFixedAt)), finance::entryNotFound().toStdString());
    EXPECT_EQ(refusal(correction().load("b1")), finance::notAPointOfSaleSale().toStdString());

    const finance::PosOrderToCorrect loaded = runTask(correction().load("o1"));
    EXPECT_EQ(loaded.order.orderNumber, "POS-1");
    EXPECT_EQ(loaded.items.size(), 2u);

    signInManager();
    // The right to delete does not include the right to correct.
    grant("sales.delete");
    EXPECT_EQ(refusal(correction().correct("o1", change(1, 1), kFixedAt)),
              "You do not have permission to change this entry.");
    expectUnchanged();
    grant("sales.edit");
    // The helper gives "(done)" when the task ends without a refusal.
    EXPECT_EQ(refusal(correction().correct("o1", change(1, 1), kFixedAt)), "(done)");
    // Going from 3 to 1 returns 2 to the 5, which the refused attempt had left alone.
    EXPECT_EQ(stockOf("p1"), 7);
}

}  // namespace
}  // namespace vx
