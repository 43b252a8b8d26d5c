// The price list's matrix of products against tier names, over a real
// database file.
#include "services/products/price_list.h"

#include "services/products/price_tier_service.h"

#include "price_tier_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vx {
namespace {

using test::runTask;

// Adds the two helpers that turn a watched matrix into plain text, so that a test can compare
// names, column order and cells in one go.
class PriceListTest : public test::PriceTierFixture {
protected:
    // Starts a watch, waits for its first delivery and returns that one. The watch is declared
    // after got, so it is destroyed first and its callback does not outlive the variable it writes
    // to. The check is an EXPECT because gtest's ASSERT macros need a function returning void;
    // when nothing arrives, the test is marked as failed and an empty matrix comes back.
    PriceListData matrix(std::optional<QString> branch = std::nullopt, QString search = {}) {
        std::optional<PriceListData> got;
        const db::QueryWatch watch = PriceList::watch(*db, test::anAdmin(), std::move(branch), std::move(search),
                                                      [&](PriceListData d) { got = std::move(d); }, {});
        EXPECT_TRUE(test::waitUntil([&] { return got.has_value(); }));
        return got.value_or(PriceListData{});
    }
    // Each row as its name followed by its cells' texts ("N/A" for none).
    static std::vector<QStringList> texts(const PriceListData& data) {
        std::vector<QStringList> out;
        for (const PriceListRow& row : data.rows) {
            QStringList line{row.name};
            for (const auto& cell : row.cells) {
                // A product without a tier in a column holds an empty cell there, not a zero
                // price, and the text keeps the two apart.
                line << (cell ? PriceList::cellText(*cell) : QStringLiteral("N/A"));
            }
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(PriceListTest, ColumnsPutTheKnownTierNamesFirst) {
    // "vip" lands ahead of "apex", so a known name is recognised whatever its case. The remaining
    // names follow alphabetically without regard to case: a plain comparison of characters would
    // put "Bulk" and "Silver" before "apex".
    std::vector<QString> names{QStringLiteral("Gold"), QStringLiteral("Bulk"), QStringLiteral("Retail"),
                               QStringLiteral("Silver"), QStringLiteral("vip"), QStringLiteral("apex")};
    PriceList::sortColumns(names);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Retail"), QStringLiteral("Gold"), QStringLiteral("vip"),
                                           QStringLiteral("apex"), QStringLiteral("Bulk"), QStringLiteral("Silver")}));
}

TEST_F(PriceListTest, AmountsAreGroupedWholeOrShownWithTwoDecimals) {
    // Thousands are grouped only when the amount is whole: 1500 reads "1,500", but 123456789 cents
    // read "1234567.89" with no commas. Cents take two digits, so 1250 cents give "12.50" and not
    // "12.5".
    const struct {
        Money amount;
        const char* text;
    } cases[] = {
        {Money::fromWhole(1500), "1,500"},       {Money::fromCents(1250), "12.50"},
        {Money::fromWhole(0), "0"},              {Money::fromCents(123456789), "1234567.89"},
        {Money::fromWhole(1234567), "1,234,567"},
    };
    for (const auto& c : cases) EXPECT_EQ(PriceList::amountText(c.amount), c.text);
    // The brackets hold the range of quantities. A minimum of 10 without a maximum reads "(10+)",
    // and a range from 1 to 9 reads "(1 - 9)".
    EXPECT_EQ(PriceList::cellText({Money::fromWhole(2000), 10, std::nullopt}), "2,000 (10+)");
    EXPECT_EQ(PriceList::cellText({Money::fromCents(1250), 1, 9}), "12.50 (1 - 9)");
}

TEST_F(PriceListTest, EachProductShowsTheFirstStoredTierOfEveryName) {
    // Seven products are stored and two rows are expected. p3 is left out by its category, p5
    // because it is deleted and p6 by its business. p4 bears the same name as p1 and adds no
    // second SUGAR row.
    store(test::TierProduct{.id = "p1", .name = "Sugar"});
    store(test::TierProduct{.id = "p2", .name = "Bread"});
    store(test::TierProduct{.id = "p3", .name = "Flour", .category = "__raw_material__"});
    store(test::TierProduct{.id = "p4", .name = "Sugar", .branch = "br-2"});
    store(test::TierProduct{.id = "p5", .name = "Old", .deleted = true});
    store(test::TierProduct{.id = "p6", .name = "Elsewhere", .business = "b2"});
    // A raw material known by its description alone is no product of the price list either.
    store(test::TierProduct{.id = "p7", .name = "Yeast", .description = "RAW_MATERIAL"});
    // t2 and t3 are both Retail tiers of p1; t2 was stored first, so the cell shows 12.50 and not
    // 11. The inactive t4 and the other business's t5 must not even produce a column, which is why
    // "Gone" and "Foreign" are absent below.
    store(test::StoredTier{.id = "t1", .productId = "p1", .name = "Wholesale", .minQty = 10, .price = 2000});
    store(test::StoredTier{.id = "t2", .productId = "p1", .name = "Retail", .minQty = 1, .maxQty = 9, .price = 12.5});
    store(test::StoredTier{.id = "t3", .productId = "p1", .name = "Retail", .minQty = 10, .price = 11});
    store(test::StoredTier{.id = "t4", .productId = "p1", .name = "Gone", .active = false});
    store(test::StoredTier{.id = "t5", .productId = "p6", .name = "Foreign", .business = "b2"});

    const PriceListData data = matrix();
    EXPECT_FALSE(data.basePrices);
    EXPECT_EQ(data.columns, (std::vector<QString>{QStringLiteral("Retail"), QStringLiteral("Wholesale")}));
    // Rows come in name order with the names in capitals. Bread has no tiers and still gets a row,
    // with one "N/A" for each column.
    EXPECT_EQ(texts(data), (std::vector<QStringList>{{QStringLiteral("BREAD"), QStringLiteral("N/A"),
                                                      QStringLiteral("N/A")},
                                                     {QStringLiteral("SUGAR"), QStringLiteral("12.50 (1 - 9)"),
                                                      QStringLiteral("2,000 (10+)")}}));
}

TEST_F(PriceListTest, AChosenBranchIgnoresTiersOfOtherBranchesButKeepsTheirColumns) {
    store(test::TierProduct{.id = "p1", .name = "Sugar"});
    store(test::StoredTier{.id = "t1", .productId = "p1", .name = "VIP", .price = 900, .branch = "br-3"});
    store(test::StoredTier{.id = "t2", .productId = "p1", .name = "Retail", .price = 1000, .branch = "br-2"});
    store(test::StoredTier{.id = "t3", .productId = "p1", .name = "Retail", .price = 1100});

    // For br-2 the Retail cell takes t2, the branch's own tier. VIP belongs to br-3 alone, so its
    // column stays but its cell is empty.
    EXPECT_EQ(texts(matrix(QStringLiteral("br-2"))),
              (std::vector<QStringList>{{QStringLiteral("SUGAR"), QStringLiteral("1,000 (1+)"),
                                         QStringLiteral("N/A")}}));
    // No tier belongs to br-4, so Retail comes from t3, the tier stored without a branch, at
    // 1,100.
    EXPECT_EQ(texts(matrix(QStringLiteral("br-4"))),
              (std::vector<QStringList>{{QStringLiteral("SUGAR"), QStringLiteral("1,100 (1+)"),
                                         QStringLiteral("N/A")}}));
    // With no branch chosen every tier counts: the first stored of each name.
    EXPECT_EQ(texts(matrix()), (std::vector<QStringList>{{QStringLiteral("SUGAR"), QStringLiteral("1,000 (1+)"),
                                                          QStringLiteral("900 (1+)")}}));
}

TEST_F(PriceListTest, WithoutActiveTiersTheOnlyColumnIsTheBasePrice) {
    // Sugar shows its base price of 1500 and ignores its cost. Salt has a base price of 0, so its
    // cost price of 300.5 is shown instead, as "300.50". The inactive Retail tier does not count,
    // otherwise the matrix would have a Retail column and no base prices.
    store(test::TierProduct{.id = "p1", .name = "Sugar", .basePrice = 1500, .costPrice = 1200});
    store(test::TierProduct{.id = "p2", .name = "Salt", .basePrice = 0, .costPrice = 300.5});
    store(test::StoredTier{.id = "t1", .productId = "p1", .name = "Retail", .active = false});
    const PriceListData data = matrix();
    EXPECT_TRUE(data.basePrices);
    EXPECT_EQ(data.columns, (std::vector<QString>{QStringLiteral("Base Price")}));
    // Base price cells carry the bare amount, without the range of quantities that follows a
    // tier's price.
    EXPECT_EQ(texts(data), (std::vector<QStringList>{{QStringLiteral("SALT"), QStringLiteral("300.50")},
                                                     {QStringLiteral("SUGAR"), QStringLiteral("1,500")}}));
}

TEST_F(PriceListTest, TheSearchKeepsProductsWhoseNameHoldsIt) {
    store(test::TierProduct{.id = "p1", .name = "Brown Sugar"});
    store(test::TierProduct{.id = "p2", .name = "Salt"});
    store(test::StoredTier{.id = "t1", .productId = "p2", .name = "Retail", .price = 5});
    // The search ignores case and matches inside the name, so "SUGAR" finds "Brown Sugar". The
    // Retail column remains although its one tier belongs to Salt, which the search drops. The
    // single "N/A" shows this: the columns do not depend on the search, and the matrix does not
    // fall back to base prices.
    const PriceListData data = matrix(std::nullopt, QStringLiteral("SUGAR"));
    EXPECT_EQ(texts(data), (std::vector<QStringList>{{QStringLiteral("BROWN SUGAR"), QStringLiteral("N/A")}}));
}

TEST_F(PriceListTest, RemovingTheLastTierTurnsTheMatrixIntoBasePricesAtOnce) {
    store(test::TierProduct{.id = "p1", .name = "Sugar", .basePrice = 800});
    store(test::StoredTier{.id = "t1", .productId = "p1", .name = "Retail", .price = 700});
    // Collects each delivery instead of the first alone, because this test is about the second. It
    // is declared before the watch so that it outlives the callback that fills it.
    std::vector<PriceListData> deliveries;
    const db::QueryWatch watch = PriceList::watch(*db, test::anAdmin(), std::nullopt, {},
                                                  [&](PriceListData d) { deliveries.push_back(std::move(d)); }, {});
    // The first matrix must have arrived before the tier is removed; otherwise the watch might see
    // the removal alone, and the change from tiers to base prices would go untested.
    ASSERT_TRUE(test::waitUntil([&] { return deliveries.size() == 1; }));
    EXPECT_FALSE(deliveries[0].basePrices);
    runTask(PriceTierService(container).remove(QStringLiteral("t1")));
    // One removal may cause more than one delivery, so the test waits for at least two and judges
    // the latest.
    ASSERT_TRUE(test::waitUntil([&] { return deliveries.size() >= 2; }));
    EXPECT_TRUE(deliveries.back().basePrices);
    EXPECT_EQ(texts(deliveries.back()), (std::vector<QStringList>{{QStringLiteral("SUGAR"), QStringLiteral("800")}}));
}

}  // namespace
}  // namespace vx
