// The correction of a point-of-sale sale over a real database file: stock
// moves by each change of quantity and never below 0 nor past the ceiling,
// the sale's payments share the new total, and a refusal leaves everything
// and the queue as they were.
#include "services/finance/pos_order_correction.h"

#include "core/utils/exceptions.h"
#include "data/sync/sync_payload.h"
#include "services/finance/ledger_corrections.h"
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

const QDateTime kFixedAt(QDate(2026, 3, 12), QTime(11, 0), Qt::UTC);

Money amount(const char* text) { return Money::fromText(QString::fromLatin1(text)); }

TEST(ScaledPayments, ShareTheNewTotalAsTheyHeldTheOldOneTheRemainderOnTheLast) {
    const struct {
        std::vector<const char*> stored;
        const char* total;
        std::vector<const char*> scaled;
    } cases[] = {{{"100", "100"}, "150", {"75", "75"}},
                 {{"1", "2"}, "100", {"33.33", "66.67"}},
                 {{"1", "1", "1"}, "100", {"33.33", "33.33", "33.34"}},
                 {{"400", "600"}, "0", {"0", "0"}},
                 {{"0", "0"}, "10", {"5", "5"}},
                 {{"50"}, "80", {"80"}},
                 {{}, "80", {}}};
    for (const auto& c : cases) {
        std::vector<Money> stored, expected;
        for (const char* s : c.stored) stored.push_back(amount(s));
        for (const char* s : c.scaled) expected.push_back(amount(s));
        EXPECT_EQ(finance::scaledPayments(stored, amount(c.total)), expected) << c.total;
    }
}

class PosOrderCorrectionTest : public test::LedgerCorrectionsFixture {
protected:
    void SetUp() override {
        LedgerCorrectionsFixture::SetUp();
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
    PosOrderCorrection correction() { return PosOrderCorrection(container); }
    static PosOrderChange change(qint64 soap, qint64 salt, const char* discount = "10", const char* method = "Bank") {
        return {{{"x1", "", soap, amount("100")}, {"x2", " Sea salt ", salt, amount("25")}}, amount(discount),
                QString::fromLatin1(method)};
    }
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
    EXPECT_EQ(stockOf("p1"), 0);
    EXPECT_EQ(stockOf("p2"), 22);
    const auto items = itemsOf("o1");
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
    EXPECT_EQ(unsent(), (std::vector<QueuedChange>{{"products", "update", "p1"},
                                                   {"order_items", "update", "x1"},
                                                   {"products", "update", "p2"},
                                                   {"order_items", "update", "x2"},
                                                   {"orders", "update", "o1"},
                                                   {"transactions", "update", "t1"},
                                                   {"transactions", "update", "t2"},
                                                   {"customers", "update", "c1"}}));
    EXPECT_EQ(test::payloadKeysOf(payloadOf("order_items", "x2")),
              (std::vector<std::string>{"id", "order_id", "product_id", "product_name", "quantity", "unit_price",
                                        "cost_price", "price_tier_id", "price_tier_name", "expiry_date",
                                        "batch_number"}));
    EXPECT_EQ(test::payloadKeysOf(payloadOf("orders", "o1")),
              (std::vector<std::string>{"id", "business_id", "discount", "payment_method", "status", "updated_at"}));
    EXPECT_EQ(payloadOf("transactions", "t2"),
              (nlohmann::ordered_json{{"id", "t2"}, {"business_id", "b1"}, {"amount", 560.0}, {"payment_method", "Bank"}}));
}

TEST_F(PosOrderCorrectionTest, CancellingEveryItemDeletesThemAndCancelsTheSale) {
    runTask(correction().correct("o1", change(0, 0, "0"), kFixedAt));

    EXPECT_TRUE(itemsOf("o1").empty());
    EXPECT_EQ(stockOf("p1"), 8);
    EXPECT_EQ(stockOf("p2"), 24);
    EXPECT_EQ(order("o1").status, "cancelled");
    EXPECT_EQ(money("t1")->amount, Money());
    EXPECT_EQ(money("t2")->amount, Money());
    EXPECT_EQ(payloadOf("order_items", "x1"), (nlohmann::ordered_json{{"id", "x1"}, {"order_id", "o1"}}));
}

TEST_F(PosOrderCorrectionTest, ARefusedCorrectionLeavesEverythingAsItWas) {
    storeProduct("p3", "Full", 999999);
    storeOrder("o2", "POS-2");
    storeOrderItem("x3", "o2", "p3", "Full", 5, 10);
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
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(correction().correct(c.order, c.change, kFixedAt)), c.message);
        expectUnchanged();
        EXPECT_EQ(stockOf("p3"), 999999);
    }
}

TEST_F(PosOrderCorrectionTest, NeedsTheEditRightAndTheSaleOfTheBusiness) {
    storeOrder("o9", "POS-9", 0, std::nullopt, "b2");
    storeOrderItem("x9", "o9", "p1", "Soap", 1, 10);
    storeOrder("b1", "BORD-1");
    EXPECT_EQ(refusal(correction().load("o9")), finance::entryNotFound().toStdString());
    EXPECT_EQ(refusal(correction().correct("o9", {{}, Money(), "Cash"}, kFixedAt)), finance::entryNotFound().toStdString());
    EXPECT_EQ(refusal(correction().load("b1")), finance::notAPointOfSaleSale().toStdString());

    const finance::PosOrderToCorrect loaded = runTask(correction().load("o1"));
    EXPECT_EQ(loaded.order.orderNumber, "POS-1");
    EXPECT_EQ(loaded.items.size(), 2u);

    signInManager();
    grant("sales.delete");
    EXPECT_EQ(refusal(correction().correct("o1", change(1, 1), kFixedAt)),
              "You do not have permission to change this entry.");
    expectUnchanged();
    grant("sales.edit");
    EXPECT_EQ(refusal(correction().correct("o1", change(1, 1), kFixedAt)), "(done)");
    EXPECT_EQ(stockOf("p1"), 7);
}

}  // namespace
}  // namespace vx
