/*
 * Checks how a CartNotifier builds and prices a sale's lines from products, price tiers and
 * supplier items that each test stores in the database first. The fixture's add() and setQty() run
 * the cart's coroutines to their end, while the start functions hand back the running task so that
 * a test can overlap several requests or change the session in between. Results are read back from
 * the published list, through cart.lines() or line(), and from the totals. Two tables of cases
 * cover quantities and prices, and the single tests cover order, batches, turns, failures and
 * sessions.
 */
#include "services/pos/cart.h"

#include "core/utils/exceptions.h"
#include "data/local/tables/supplier_invoices_table.h"

#include "database_test.h"
#include "pos_rows.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::storePosProduct;
using test::storePosTier;
using test::storeSupplierItem;

// Both bounds are inclusive: with {1, 9, 1000} and {10, nullopt, 800} the ninth unit still costs
// 1000 and the tenth moves the line to 800. A maxQty of nullopt leaves the tier open upwards.
struct CartTier {
    qint64 minQty;
    std::optional<qint64> maxQty;
    double price;
};

class CartTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }

    // Tier ids are the product id plus a running number, so product "p" with two tiers gets "p1"
    // and "p2". Without a tiers argument one open tier at 100 applies from the first unit; an
    // empty list stores no tier, which leaves the product without a price.
    db::Product product(const QString& id, qint64 stock, const std::vector<CartTier>& tiers = {{1, std::nullopt, 100}}) {
        db::Product row = storePosProduct(*db, id, QStringLiteral("Product ") + id, stock);
        int n = 0;
        for (const CartTier& t : tiers) storePosTier(*db, id + QString::number(++n), id, t.minQty, t.maxQty, t.price);
        return row;
    }

    // Returns the task without waiting for it, so a test can start further requests before this
    // one has finished. Passing the database lets the cart look up batch and expiry.
    QCoro::Task<void> startAdd(const db::Product& row) {
        return cart.add(row, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get());
    }
    QCoro::Task<void> startSetQty(const QString& productId, qint64 quantity) {
        return cart.setQty(productId, quantity, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt);
    }
    // Waits for each add before starting the next, so the units arrive strictly one by one and
    // each add sees the quantity left by the one before.
    void add(const db::Product& row, int times = 1) {
        for (int i = 0; i < times; ++i) runTask(startAdd(row));
    }
    void setQty(const QString& productId, qint64 quantity) { runTask(startSetQty(productId, quantity)); }

    // The pointer leads into the list that is current at the call. Changes publish a new list, so
    // look the line up again after each one instead of keeping the pointer.
    const CartLine* line(const QString& productId) const {
        for (const CartLine& l : *cart.lines()) {
            if (l.product.id == productId) return &l;
        }
        return nullptr;
    }

    // GoogleTest builds a new fixture object for each test and each parameter case, so they all
    // begin with a cart of their own.
    CartNotifier cart;
};

// --- Adds --------------------------------------------------------------------

struct AddCase {
    // Doubles as the GoogleTest case name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* label;
    qint64 stock;
    std::vector<CartTier> tiers;
    int adds;
    qint64 quantity;  // 0: no line
    double unitPrice;
    double lineTotal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AddCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.label; }

// CartTest already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would inherit that base a second time.
class CartAddTest : public CartTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(CartAddTest, GrowsTheLineWithinTheStockAndTheTiers) {
    const AddCase& c = GetParam();
    const db::Product row = product(QStringLiteral("p"), c.stock, c.tiers);
    add(row, c.adds);

    // With no line expected, the price columns of the case are not looked at.
    if (c.quantity == 0) {
        EXPECT_TRUE(cart.isEmpty());
        return;
    }
    // Has to be fatal, because front() on an empty list is undefined.
    ASSERT_EQ(cart.lines()->size(), 1u);
    const CartLine& l = cart.lines()->front();
    EXPECT_EQ(l.quantity, c.quantity);
    EXPECT_EQ(l.price.price, Money::fromReal(c.unitPrice));
    EXPECT_TRUE(l.price.priceTierId.has_value());
    EXPECT_EQ(l.lineTotal(), Money::fromReal(c.lineTotal));
}

// Refused adds leave the line as it was. With the single tier {1, 5, 70} the sixth add finds no
// tier for six units, so five remain at 5 × 70 = 350; with a stock of 2 the third add has no
// effect and the total is 2 × 100 = 200. Where tiers begin at five units, adding one by one cannot
// get started, since the first unit has no price.
INSTANTIATE_TEST_SUITE_P(
    Cases, CartAddTest,
    ::testing::Values(AddCase{"NoStockNoLine", 0, {{1, std::nullopt, 100}}, 1, 0, 0, 0},
                      AddCase{"TiersFromFiveUnitsNoLine", 50, {{5, std::nullopt, 90}}, 3, 0, 0, 0},
                      AddCase{"NoTierAtAllNoLine", 50, {}, 1, 0, 0, 0},
                      AddCase{"NineUnitsAtTheFirstTier", 50, {{1, 9, 1000}, {10, std::nullopt, 800}}, 9, 9, 1000, 9000},
                      AddCase{"TenthUnitRepricesTheWholeLine", 50, {{1, 9, 1000}, {10, std::nullopt, 800}}, 10, 10,
                              800, 8000},
                      AddCase{"NoTierBeyondFiveStaysAtFive", 50, {{1, 5, 70}}, 6, 5, 70, 350},
                      AddCase{"WholeStockIsTheLimit", 2, {{1, std::nullopt, 100}}, 3, 2, 100, 200}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CartTest, KeepsTheOrderOfFirstAddsAndTakesTheNewerRowWhenGrowing) {
    const db::Product a = product(QStringLiteral("a"), 5);
    const db::Product b = product(QStringLiteral("b"), 5);
    add(a);
    add(b);
    // The changed copy is not written to the database, so the new name can reach the line only
    // through the argument of add(). Its quantity of 9 is stock, while the line's own quantity
    // goes from 1 to 2.
    db::Product newer = a;
    newer.name = QStringLiteral("Renamed");
    newer.quantity = 9;
    add(newer);

    ASSERT_EQ(cart.lines()->size(), 2u);
    EXPECT_EQ(cart.lines()->at(0).product, newer);
    EXPECT_EQ(cart.lines()->at(0).quantity, 2);
    EXPECT_EQ(cart.lines()->at(1).product.id, QStringLiteral("b"));
}

TEST_F(CartTest, APublishedListIsNeverAltered) {
    const db::Product a = product(QStringLiteral("a"), 5);
    int published = 0;
    QObject::connect(&cart, &CartNotifier::changed, [&] { ++published; });
    // The lists are held across the later changes: the first must stay empty and the second must
    // keep its one unit, though the cart itself goes on to two units and then to none.
    const auto empty = cart.lines();
    add(a);
    const auto one = cart.lines();
    add(a);
    cart.remove(QStringLiteral("a"));

    EXPECT_TRUE(empty->empty());
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ(one->front().quantity, 1);
    EXPECT_TRUE(cart.isEmpty());
    // One signal for each of the two adds and one for the removal.
    EXPECT_EQ(published, 3);
}

TEST_F(CartTest, BatchAndExpiryComeFromTheLatestSupplierItemAndAMissingOneKeepsTheLinesOwn) {
    const db::Product a = product(QStringLiteral("a"), 10);
    // Ordered by the invoice id's text, not by when it was stored.
    storeSupplierItem(*db, "i2", "inv-2", "a", QStringLiteral("2027-03-01"), QStringLiteral("B-2"));
    storeSupplierItem(*db, "i1", "inv-1", "a", QStringLiteral("2027-01-01"), QStringLiteral("B-1"));
    add(a);
    ASSERT_NE(line("a"), nullptr);
    EXPECT_EQ(line("a")->batchNumber, QStringLiteral("B-2"));
    EXPECT_EQ(line("a")->expiryDate, QStringLiteral("2027-03-01"));

    // "inv-3" sorts after "inv-2", so this item is now the latest, and it has neither batch nor
    // expiry. The quantity of 2 below shows that the add itself went through.
    storeSupplierItem(*db, "i3", "inv-3", "a", std::nullopt, std::nullopt);
    add(a);
    EXPECT_EQ(line("a")->quantity, 2);
    EXPECT_EQ(line("a")->batchNumber, QStringLiteral("B-2"));
    EXPECT_EQ(line("a")->expiryDate, QStringLiteral("2027-03-01"));

    // A new line from an item without them has none; nor has one added without the database.
    const db::Product b = product(QStringLiteral("b"), 10);
    storeSupplierItem(*db, "i4", "inv-4", "b", std::nullopt, std::nullopt);
    add(b);
    EXPECT_EQ(line("b")->batchNumber, std::nullopt);
    EXPECT_EQ(line("b")->expiryDate, std::nullopt);
    const db::Product c = product(QStringLiteral("c"), 10);
    storeSupplierItem(*db, "i5", "inv-5", "c", QStringLiteral("2027-05-01"), QStringLiteral("B-5"));
    // Leaves out the database argument, so the stored "B-5" is not picked up.
    runTask(cart.add(c, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt));
    EXPECT_EQ(line("c")->batchNumber, std::nullopt);
}

TEST_F(CartTest, ItemsOfADeletedSupplierInvoiceGiveNoBatch) {
    const db::Product a = product(QStringLiteral("a"), 10);
    storeSupplierItem(*db, "i1", "inv-1", "a", QStringLiteral("2027-01-01"), QStringLiteral("B-1"));
    storeSupplierItem(*db, "i2", "inv-2", "a", QStringLiteral("2027-03-01"), QStringLiteral("B-2"));
    // Holds the optional columns for the insert below, which marks "inv-2" as deleted. Its item
    // would otherwise win by invoice id, so the batch falls back to "B-1".
    db::SupplierInvoicesCompanion deleted;
    deleted.isDeleted = true;
    runTask(db->insert(db->supplierInvoices(),
                       db::SupplierInvoicesCompanion::insert(QStringLiteral("inv-2"), QStringLiteral("b1"),
                                                             QStringLiteral("s1"), QStringLiteral("SI-2"),
                                                             QStringLiteral("2027-01-01"), deleted)));
    add(a);
    ASSERT_NE(line("a"), nullptr);
    EXPECT_EQ(line("a")->batchNumber, QStringLiteral("B-1"));
    EXPECT_EQ(line("a")->expiryDate, QStringLiteral("2027-01-01"));

    // Only a deleted invoice delivered it: no batch at all.
    const db::Product b = product(QStringLiteral("b"), 10);
    // Uses the same "inv-2", which is already marked deleted, so no further invoice row is needed.
    storeSupplierItem(*db, "i3", "inv-2", "b", QStringLiteral("2027-03-01"), QStringLiteral("B-3"));
    add(b);
    ASSERT_NE(line("b"), nullptr);
    EXPECT_EQ(line("b")->batchNumber, std::nullopt);
}

// --- Quantity changes ----------------------------------------------------------

struct SetQtyCase {
    const char* label;
    qint64 stock;
    std::vector<CartTier> tiers;
    int adds;        // units in the line before the change
    // May lie above the stock or below one; zero and negative requests remove the line.
    qint64 request;
    qint64 quantity;  // 0: no line
    double unitPrice;
};

void PrintTo(const SetQtyCase& c, std::ostream* os) { *os << c.label; }

class CartSetQtyTest : public CartTest, public ::testing::WithParamInterface<SetQtyCase> {};

TEST_P(CartSetQtyTest, ClampsToTheLinesStockAndRepricesTheWholeLine) {
    const SetQtyCase& c = GetParam();
    const db::Product row = product(QStringLiteral("p"), c.stock, c.tiers);
    add(row, c.adds);
    setQty(QStringLiteral("p"), c.request);

    if (c.quantity == 0) {
        EXPECT_TRUE(cart.isEmpty());
        return;
    }
    ASSERT_NE(line("p"), nullptr);
    EXPECT_EQ(line("p")->quantity, c.quantity);
    EXPECT_EQ(line("p")->price.price, Money::fromReal(c.unitPrice));
}

// The price boundary lies between 9 and 10 units, so a case crosses it by going from 1 to 12 or
// from 10 back to 3.
const std::vector<CartTier> kTwoTiers{{1, 9, 1000}, {10, std::nullopt, 800}};

// The stock limit is applied before the price is chosen: a request for 20 with 7 in stock becomes
// 7, which is still in the first tier at 1000. A quantity that is in stock but has no tier, such
// as 6 with {1, 5, 70}, leaves the line at 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, CartSetQtyTest,
    ::testing::Values(SetQtyCase{"IntoTheNextTier", 50, kTwoTiers, 1, 12, 12, 800},
                      SetQtyCase{"BackIntoTheFirstTier", 50, kTwoTiers, 10, 3, 3, 1000},
                      SetQtyCase{"AboveTheStockSetsTheStock", 7, kTwoTiers, 1, 20, 7, 1000},
                      SetQtyCase{"NoTierThereLeavesTheLine", 50, {{1, 5, 70}}, 5, 6, 5, 70},
                      SetQtyCase{"MinusOnOneUnitRemoves", 50, kTwoTiers, 1, 0, 0, 0},
                      SetQtyCase{"NegativeRemoves", 50, kTwoTiers, 3, -2, 0, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CartTest, SetQtyWithoutALineChangesNothing) {
    const db::Product a = product(QStringLiteral("a"), 5);
    add(a);
    const auto before = cart.lines();
    setQty(QStringLiteral("missing"), 3);
    EXPECT_EQ(cart.lines(), before);
}

// --- Turns ---------------------------------------------------------------------

TEST_F(CartTest, OverlappingRequestsRunOneAfterTheOther) {
    const db::Product a = product(QStringLiteral("a"), 10, kTwoTiers);
    // A double click: the second add starts before the first has published.
    QCoro::Task<void> first = startAdd(a);
    QCoro::Task<void> second = startAdd(a);
    // Depends on the adds before it having published: without a line, setQty() changes nothing. In
    // order, the line goes 1, 2, 10, and the last add meets the stock of 10.
    QCoro::Task<void> third = startSetQty(QStringLiteral("a"), 10);
    QCoro::Task<void> fourth = startAdd(a);
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    runTask(std::move(fourth));
    ASSERT_NE(line("a"), nullptr);
    EXPECT_EQ(line("a")->quantity, 10);  // the add after the stock is reached changes nothing
    EXPECT_EQ(line("a")->price.price, Money::fromWhole(800));
}

TEST_F(CartTest, AFailedReadReachesTheCallerChangesNothingAndHandsTheTurnOn) {
    const db::Product a = product(QStringLiteral("a"), 10);
    add(a);
    const auto before = cart.lines();
    // Done after the first add, so there is a priced line to compare with. From here on each price
    // lookup fails.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DROP TABLE \"price_tiers\"")); }));

    QCoro::Task<void> first = startAdd(a);
    QCoro::Task<void> second = startSetQty(QStringLiteral("a"), 4);
    EXPECT_ANY_THROW(runTask(std::move(first)));
    // The second request can only end, even with an error, if the failed first one gave up its
    // turn; otherwise it would go on waiting.
    EXPECT_ANY_THROW(runTask(std::move(second)));
    EXPECT_EQ(cart.lines(), before);
}

// --- The session ----------------------------------------------------------------

TEST_F(CartTest, EmptiesWhenTheSessionMovesOnAndKeepsItsLinesForTheSameOne) {
    const AppSession cashier = test::anEmployee().branch(QStringLiteral("br-1"));
    ValueNotifier<std::optional<AppSession>> sessions{std::optional<AppSession>(cashier)};
    cart.followSessions(sessions);
    const db::Product a = product(QStringLiteral("a"), 10);
    struct Case {
        const char* what;
        std::optional<AppSession> next;
        bool kept;
    };
    // Order matters, as each session is judged against the one set before it. "back to the first
    // branch" empties the cart because br-2 came just before, and "another business" keeps user u2
    // and branch br-1 so that the business alone differs.
    const std::vector<Case> cases{
        {"the same session saved again", cashier, true},
        {"another branch", test::anEmployee().branch(QStringLiteral("br-2")).build(), false},
        {"back to the first branch", cashier, false},
        {"another user", test::anEmployee().user(QStringLiteral("u2")).branch(QStringLiteral("br-1")).build(), false},
        {"another business", test::anEmployee().user(QStringLiteral("u2")).branch(QStringLiteral("br-1")).ofBusiness(
                                 QStringLiteral("b2"), QStringLiteral("Other")).build(),
         false},
        {"a sign-out", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refills only after a case that emptied the cart; the line kept by the first case is
        // carried into the second.
        if (cart.isEmpty()) add(a);
        ASSERT_FALSE(cart.isEmpty());
        sessions.set(c.next);
        EXPECT_EQ(cart.isEmpty(), !c.kept);
    }

    // An add still reading when the session moves on is dropped, not added to the next one's cart.
    sessions.set(cashier);
    // Must still be unfinished when the session changes. Waiting for it first would publish the
    // line under br-1 and merely test the emptying again.
    QCoro::Task<void> pending = startAdd(a);
    sessions.set(test::anEmployee().branch(QStringLiteral("br-2")).build());
    runTask(std::move(pending));
    EXPECT_TRUE(cart.isEmpty());
}

// --- Totals --------------------------------------------------------------------

TEST_F(CartTest, SubtotalAndSaleTotal) {
    EXPECT_EQ(cart.subtotal(), Money());
    // The amount taken off cannot push the total below zero: 0 less 50 gives 0, as does 25.3 less
    // 30 further down.
    EXPECT_EQ(CartNotifier::saleTotal(cart.subtotal(), Money::fromWhole(50)), Money());

    add(product(QStringLiteral("a"), 10, {{1, std::nullopt, 12.5}}), 2);
    add(product(QStringLiteral("b"), 10, {{1, std::nullopt, 0.1}}), 3);
    // 2 × 12.5 + 3 × 0.1 = 25.3. In plain doubles three times 0.1 is not exactly 0.3, so this
    // exact comparison relies on Money's own arithmetic.
    EXPECT_EQ(cart.subtotal(), Money::fromReal(25.3));
    EXPECT_EQ(CartNotifier::saleTotal(cart.subtotal(), Money::fromReal(5.3)), Money::fromWhole(20));
    EXPECT_EQ(CartNotifier::saleTotal(cart.subtotal(), Money::fromWhole(30)), Money());

    cart.clear();
    EXPECT_TRUE(cart.isEmpty());
}

}  // namespace
}  // namespace vx
