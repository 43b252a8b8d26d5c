// The manufacturing lists of product kinds, the finished products page, the
// product detail's bill of materials and the writes of finished products and
// bill-of-materials lines, on a real database file.
#include "services/manufacturing/manufacturing_catalogue.h"

#include "core/utils/number_parsers.h"

#include "manufacturing_catalogue_fixture.h"
#include "row_builders.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::kMfgCreated;
using test::runTask;
using Keys = std::vector<std::string>;

// No time spec is given, so this is local time. The writes that need a time take this fixed one,
// which keeps the tests independent of the clock.
const QDateTime kCatalogueNow(QDate(2026, 5, 4), QTime(14, 30, 5));

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the selection.
QStringList namesOf(const std::vector<db::Product>& rows) {
    QStringList names;
    for (const db::Product& p : rows) names << p.name;
    return names;
}

// Ten thousand units make one whole: units(15000) is 1.5, and units(1260) used as a quantity is
// 0.126. whole() counts in full ones, so whole(2) equals units(20000).
Money units(qint64 u) { return Money::fromUnits(u); }
Money whole(qint64 w) { return Money::fromWhole(w); }

class MfgCatalogueListsTest : public test::MfgCatalogueTest {
protected:
    mfg::ManufacturingCatalogue catalogue{container};

    // Reads through the same query the lists use, for business b1 only. Tests that write through
    // the catalogue call it afterwards to see whether the new row carries a marker its list
    // recognises.
    std::vector<db::Product> ofKind(kit::ProductKind kind) {
        return onDb([kind](db::Executor& ex) { return mfg::productsOfKind(ex, QStringLiteral("b1"), kind); });
    }
};

// A row belongs to a kind if either its category or its description holds that kind's marker: f2
// has only the category, f5 only the description. Deleted rows (f3), rows of another business (f4)
// and rows with no marker (g1) stay out, while a row of another branch (f5) stays in.
TEST_F(MfgCatalogueListsTest, EachListHoldsTheRowsOfItsKindByEitherMarker) {
    finished("f1", "apple");
    storeProduct({.id = "f2", .name = "Banana", .category = QStringLiteral("__manufactured_product__"),
                  .description = QStringLiteral("from the server")});
    storeProduct({.id = "f3", .name = "Gone", .description = QStringLiteral("MANUFACTURED_PRODUCT"), .deleted = true});
    storeProduct({.id = "f4", .name = "Elsewhere", .description = QStringLiteral("MANUFACTURED_PRODUCT"),
                  .business = QStringLiteral("b2")});
    storeProduct({.id = "f5", .name = "Branch copy", .description = QStringLiteral("MANUFACTURED_PRODUCT"),
                  .branch = QStringLiteral("br-2")});
    rawMaterial("r1", "Flour");
    storeProduct({.id = "r2", .name = "Typed as raw", .description = QStringLiteral("RAW_MATERIAL")});
    storeProduct({.id = "g1", .name = "Goods"});
    miscellaneous("m1", "Labour");
    storeProduct({.id = "m2", .name = "Packaging", .category = QStringLiteral("__manufacturing_miscellaneous__")});

    // Names are compared by character code, so capitals come before small letters: "apple" was
    // stored first, yet it follows "Branch copy" because 'a' sorts after 'B'.
    EXPECT_EQ(namesOf(ofKind(kit::ProductKind::Finished)), QStringList({"Banana", "Branch copy", "apple"}));
    EXPECT_EQ(namesOf(ofKind(kit::ProductKind::RawMaterial)), QStringList({"Flour", "Typed as raw"}));
    EXPECT_EQ(namesOf(ofKind(kit::ProductKind::Miscellaneous)), QStringList({"Labour", "Packaging"}));
}

TEST_F(MfgCatalogueListsTest, ProductLinesSearchNameAndCodeAndCountTheirLines) {
    finished("f1", "Brown Bread", QStringLiteral("BB-1"));
    finished("f2", "Cake", QStringLiteral("xabcx"));
    finished("f3", "Scones");
    rawMaterial("r1", "Flour");
    miscellaneous("m1", "Gas");
    storeLine("l1", "f1", "r1", 2);
    storeLine("l2", "f1", "m1", 1);
    // The search text is captured by value, so the query owns its copy while it runs on the
    // database.
    auto lines = [this](const QString& search) {
        return onDb([search](db::Executor& ex) { return mfg::finishedProductLines(ex, QStringLiteral("b1"), search); });
    };
    // An empty search filters nothing. The lines come back by name, so index 0 is Brown Bread and
    // index 1 is Cake.
    const auto all = lines(QString());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].product.name, "Brown Bread");
    // Both the raw material line and the cost item line count as components. Cake has no lines and
    // must still be listed, with 0, so a product without a bill may not drop out of the result.
    EXPECT_EQ(all[0].components, 2);
    EXPECT_EQ(all[1].components, 0);
    const std::pair<const char*, QStringList> cases[] = {
        {"ABC", {"Cake"}}, {"bread", {"Brown Bread"}}, {"bb-", {"Brown Bread"}}, {" scones", {}}, {"o", {"Brown Bread", "Scones"}},
    };
    // The search ignores case and matches anywhere in the name or the code: "ABC" finds Cake
    // through its code "xabcx". It isn't trimmed, so " scones" with its leading space finds
    // nothing.
    for (const auto& [search, names] : cases) {
        QStringList found;
        for (const auto& line : lines(QString::fromUtf8(search))) found << line.product.name;
        EXPECT_EQ(found, names) << search;
    }
}

// Name and code are trimmed before they are stored. The kind is written to the description alone
// and the category stays null, which is enough for the finished list to find the product at the
// end.
TEST_F(MfgCatalogueListsTest, AddedFinishedProductIsStoredAndQueuedTogether) {
    const QString id = runTask(catalogue.addFinishedProduct(
        {.name = "  Soap bar ", .code = " SB-1 ", .sellingPrice = units(15000), .openingQuantity = 7}, kCatalogueNow));

    const db::Product stored = test::storedRow(*db, db->products(), id);
    EXPECT_EQ(stored.name, "Soap bar");
    EXPECT_EQ(stored.sku, QStringLiteral("SB-1"));
    EXPECT_EQ(stored.categoryId, std::nullopt);
    EXPECT_EQ(stored.description, QStringLiteral("MANUFACTURED_PRODUCT"));
    EXPECT_EQ(stored.basePrice, units(15000));
    EXPECT_EQ(stored.quantity, 7);
    EXPECT_EQ(stored.branchId, std::nullopt);
    // The keys are listed in full: category_id and branch_id are sent even though they are null
    // here, and sku is sent because a code was given. The payload of a new raw material, checked
    // further down, has no sku key.
    const auto payload = onlyChange("create", "products", id,
                                    {"id", "business_id", "branch_id", "category_id", "name", "sku", "description",
                                     "base_price", "cost_price", "quantity", "min_stock", "is_deleted", "created_at",
                                     "updated_at"});
    EXPECT_EQ(payload["quantity"], 7);
    EXPECT_EQ(payload["name"], "Soap bar");
    EXPECT_EQ(namesOf(ofKind(kit::ProductKind::Finished)), QStringList({"Soap bar"}));
}

// The row that clashes is a raw material, so uniqueness holds across product kinds and not just
// among finished products. The refusal quotes the entered text after trimming: " FLOUR " is
// reported as “FLOUR”.
TEST_F(MfgCatalogueListsTest, DuplicateCodeOrNameIsRefusedAndNothingIsWritten) {
    rawMaterial("r1", "Flour");
    // The stored code has spaces around it and is in capitals, so "abc" only clashes if both sides
    // are trimmed and compared without case. The row is updated directly in the table, which adds
    // nothing to the queue.
    runTask(db->update(db->products(), db->products().id().equals("r1"),
                       db::ProductsCompanion{.sku = std::optional<QString>(QStringLiteral(" ABC "))}));
    struct Case {
        const char* name;
        const char* code;
        std::string refusal;
    };
    const Case cases[] = {
        {"Bread", "abc", "Product reference “abc” already exists. References must be unique."},
        {" FLOUR ", "", "A product named “FLOUR” already exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::refusalOf([&] {
                      runTask(catalogue.addFinishedProduct(
                          {.name = QString::fromUtf8(c.name), .code = QString::fromUtf8(c.code)}, kCatalogueNow));
                  }),
                  c.refusal);
    }
    // Checked before the accepted product below, so that the single row counted at the end can
    // only come from that one.
    EXPECT_TRUE(queueRows().empty());
    // A new code is enough, whatever the name.
    runTask(catalogue.addFinishedProduct({.name = "Flour", .code = "F-2"}, kCatalogueNow));
    EXPECT_EQ(queueRows().size(), 1u);
}

// One call makes two rows: a raw material named after the trimmed text, and the bill line that
// points to it. Both must be stored and queued.
TEST_F(MfgCatalogueListsTest, NewComponentCreatesTheRawMaterialAndTheLineInOrder) {
    finished("f1", "Bread");
    runTask(catalogue.addComponent({.finishedProductId = "f1", .newMaterialName = " Yeast ",
                                    .quantity = units(1260), .unit = "Kg", .unitPrice = units(15000)},
                                   kCatalogueNow));
    // The material has to be queued ahead of the line, because the line's component_product_id
    // names a product that a receiver working in queue order would otherwise not know yet.
    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].tableRef, "products");
    EXPECT_EQ(queued[1].tableRef, "manufacturing_components");
    const auto material = ofKind(kit::ProductKind::RawMaterial);
    ASSERT_EQ(material.size(), 1u);
    EXPECT_EQ(material[0].name, "Yeast");
    // Unlike a new finished product, a new raw material also gets the category marker.
    EXPECT_EQ(material[0].categoryId, QStringLiteral("__raw_material__"));
    // The unit price entered for the line also becomes the cost price of the new material.
    EXPECT_EQ(material[0].costPrice, units(15000));
    const auto productPayload = nlohmann::ordered_json::parse(queued[0].payload.toStdString());
    EXPECT_EQ(test::payloadKeysOf(productPayload),
              Keys({"id", "business_id", "branch_id", "category_id", "name", "description", "base_price",
                    "cost_price", "quantity", "min_stock", "is_deleted", "created_at", "updated_at"}));
    const auto linePayload = nlohmann::ordered_json::parse(queued[1].payload.toStdString());
    EXPECT_EQ(test::payloadKeysOf(linePayload),
              Keys({"id", "business_id", "finished_product_id", "component_product_id", "quantity", "unit_price",
                    "unit", "created_at", "updated_at"}));
    // The id in the line must be the one generated for the material in the same call.
    EXPECT_EQ(linePayload["component_product_id"], material[0].id.toStdString());
    // The quantity is entered as Money but stored and sent as a plain number: 1260 units / 10000 =
    // 0.126. All three decimals must survive, so rounding to two, as for an amount, would fail
    // here.
    EXPECT_DOUBLE_EQ(linePayload["quantity"].get<double>(), 0.126);
    const auto lines = onDb([](db::Executor& ex) { return mfg::componentsOf(ex, QStringLiteral("f1")); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].quantity, 0.126);
    EXPECT_EQ(lines[0].unit, "Kg");
}

// With a materialId given, no product is created: the queue gets the line alone and the list still
// holds just the one raw material stored above.
TEST_F(MfgCatalogueListsTest, ExistingMaterialAddsOnlyTheLine) {
    finished("f1", "Bread");
    rawMaterial("r1", "Flour");
    runTask(catalogue.addComponent(
        {.finishedProductId = "f1", .materialId = QStringLiteral("r1"), .quantity = whole(2), .unit = "Kg"}, kCatalogueNow));
    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].tableRef, "manufacturing_components");
    EXPECT_EQ(ofKind(kit::ProductKind::RawMaterial).size(), 1u);
}

TEST_F(MfgCatalogueListsTest, AFailingLineLeavesNoMaterialAndNoQueueRow) {
    finished("f1", "Bread");
    // The trigger aborts the insert of the line, which comes after the insert of the material, so
    // the material must be rolled back with it. A TEMP trigger exists only on the connection that
    // created it, so the write has to run on that same connection to meet it.
    onDb([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TEMP TRIGGER refuse_line BEFORE INSERT ON manufacturing_components "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    });
    // The error comes from the database and isn't one of the catalogue's refusals, so its text is
    // not checked.
    EXPECT_ANY_THROW(runTask(catalogue.addComponent(
        {.finishedProductId = "f1", .newMaterialName = "Yeast", .quantity = whole(1), .unit = "Kg"}, kCatalogueNow)));
    EXPECT_TRUE(ofKind(kit::ProductKind::RawMaterial).empty());
    EXPECT_TRUE(queueRows().empty());
}

// Raw materials can be shared between lines, but a cost item is created anew for each one: two
// calls with the same name give two products with different ids.
TEST_F(MfgCatalogueListsTest, EveryMiscellaneousLineHasAnItemOfItsOwn) {
    finished("f1", "Bread");
    for (int i = 0; i < 2; ++i) {
        runTask(catalogue.addMiscellaneous(
            {.finishedProductId = "f1", .name = "Labour", .quantity = whole(1), .unit = "Hours", .unitCost = whole(500)},
            kCatalogueNow));
    }
    const auto items = ofKind(kit::ProductKind::Miscellaneous);
    ASSERT_EQ(items.size(), 2u);
    // The category is null, so the list finds these items by their description marker.
    EXPECT_EQ(items[0].categoryId, std::nullopt);
    EXPECT_NE(items[0].id, items[1].id);
    // Two calls, each queuing one item and one line, make four rows.
    EXPECT_EQ(queueRows().size(), 4u);
}

TEST_F(MfgCatalogueListsTest, RefusedValuesWriteNothing) {
    finished("f1", "Bread");
    // Each case pairs the expected message with a call that has one bad value. The limits are
    // tested just past the edge: a quantity of 1,000,000 is one over 999,999, and Money() is zero.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"Enter a number above zero",
         [&] { runTask(catalogue.addComponent({.finishedProductId = "f1", .newMaterialName = "Y", .quantity = Money()}, kCatalogueNow)); }},
        // A negative or too large number is told so in the shared readers' words.
        {"The amount cannot be negative",
         [&] {
             runTask(catalogue.addComponent(
                 {.finishedProductId = "f1", .newMaterialName = "Y", .quantity = whole(1), .unitPrice = whole(-5)}, kCatalogueNow));
         }},
        {"The amount cannot be more than 999,999,999,999",
         [&] {
             // One whole above the largest amount that may be entered. The quantity is valid, so
             // the refusal can only come from the price.
             runTask(catalogue.addComponent({.finishedProductId = "f1", .newMaterialName = "Y", .quantity = whole(1),
                                             .unitPrice = kMaxEnteredAmount + Money::fromWhole(1)},
                                            kCatalogueNow));
         }},
        {"The quantity cannot be negative",
         [&] { runTask(catalogue.addComponent({.finishedProductId = "f1", .newMaterialName = "Y", .quantity = whole(-2)}, kCatalogueNow)); }},
        {"The quantity cannot be more than 999,999",
         [&] { runTask(catalogue.addComponent({.finishedProductId = "f1", .newMaterialName = "Y", .quantity = whole(1000000)}, kCatalogueNow)); }},
        {"The quantity cannot be more than 999,999",
         [&] { runTask(catalogue.changeLineQuantity("l1", whole(1000000), kCatalogueNow)); }},
        {"The quantity cannot be negative",
         [&] { runTask(catalogue.addFinishedProduct({.name = "Cake", .openingQuantity = -1}, kCatalogueNow)); }},
        {"Enter the component name",
         [&] { runTask(catalogue.addComponent({.finishedProductId = "f1", .newMaterialName = " ", .quantity = whole(1)}, kCatalogueNow)); }},
        {"The amount cannot be negative",
         [&] {
             runTask(catalogue.addMiscellaneous(
                 {.finishedProductId = "f1", .name = "Gas", .quantity = whole(1), .unitCost = whole(-5)}, kCatalogueNow));
         }},
        {"This product no longer exists.",
         [&] { runTask(catalogue.addComponent({.finishedProductId = "nope", .newMaterialName = "Y", .quantity = whole(1)}, kCatalogueNow)); }},
    };
    // Comparing the texts shows that each call stopped for its own reason and not at an earlier
    // check.
    for (const auto& [refusal, call] : cases) EXPECT_EQ(test::refusalOf(call), refusal);
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(MfgCatalogueListsTest, ALineQuantityChangesAndALineGoes) {
    finished("f1", "Bread");
    rawMaterial("r1", "Flour");
    storeLine("l1", "f1", "r1", 1500);
    // The new quantity replaces the old one and isn't added to it: 1500 becomes 0.126.
    runTask(catalogue.changeLineQuantity("l1", units(1260), kCatalogueNow));
    EXPECT_EQ(test::storedRow(*db, db->manufacturingComponents(), "l1").quantity, 0.126);
    // An update sends the changed column with the ids and the time. The other columns of the line
    // stay out of the payload.
    const auto payload = onlyChange("update", "manufacturing_components", "l1",
                                    {"id", "business_id", "quantity", "updated_at"});
    EXPECT_DOUBLE_EQ(payload["quantity"].get<double>(), 0.126);

    // Empties the queue so that the update above isn't counted when the single delete is checked.
    runTask(db->deleteAllRows(db->syncQueue()));
    runTask(catalogue.removeLine("l1"));
    runTask(catalogue.removeLine("l1"));  // a second press finds it gone
    EXPECT_TRUE(onDb([](db::Executor& ex) { return mfg::componentsOf(ex, QStringLiteral("f1")); }).empty());
    // Two calls leave one delete row, so removing a line that is already gone queues nothing and
    // raises no error.
    onlyChange("delete", "manufacturing_components", "l1", {"id", "business_id"});
    // Removing the line leaves the raw material itself in place, since other bills may use it.
    EXPECT_EQ(ofKind(kit::ProductKind::RawMaterial).size(), 1u);
}

TEST_F(MfgCatalogueListsTest, AnEmployeeWithoutTheRightIsRefused) {
    finished("f1", "Bread");
    signIn(test::anEmployee());
    // The product would be valid for an administrator, so the missing right is the only cause of
    // the refusal.
    EXPECT_EQ(test::refusalOf([&] { runTask(catalogue.addFinishedProduct({.name = "Cake"}, kCatalogueNow)); }),
              mfg::ManufacturingCatalogue::noRightMessage().toStdString());
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(MfgCatalogueListsTest, TheBillFollowsTheOrdersBags) {
    finished("f1", "Bread");
    rawMaterial("r1", "Flour", 30);
    rawMaterial("r2", "Sugar", 29);
    miscellaneous("m1", "Labour");
    // The lines are created one second apart, which fixes their order in the bill: Flour, Sugar,
    // the unknown product and Salt are materials 0 to 3, and Labour goes to the other list.
    storeLine("l1", "f1", "r1", 2, Money(), kMfgCreated);
    storeLine("l2", "f1", "r2", 0.5, whole(100), kMfgCreated.addSecs(1));
    storeLine("l3", "f1", "m1", 1, whole(10), kMfgCreated.addSecs(2));
    // No product "gone" is stored. The line must still be shown, without a name and as not
    // available, instead of vanishing from the bill.
    storeLine("l4", "f1", "gone", 1, Money(), kMfgCreated.addSecs(3));
    rawMaterial("r3", "Salt", 29);
    storeLine("l5", "f1", "r3", 2, Money(), kMfgCreated.addSecs(4));
    storeOrder({.id = "o1", .productId = "f1", .quantity = 12.5});
    storeOrder({.id = "o2", .productId = "f1", .quantity = 15});

    // Works in two steps: the detail is read on the database, then bomViewOf turns it into the
    // figures to show. Only the order changes from call to call.
    auto view = [this](std::optional<QString> order) {
        return mfg::bomViewOf(onDb([order](db::Executor& ex) {
            return mfg::productDetail(ex, QStringLiteral("b1"), QStringLiteral("f1"), order);
        }));
    };
    const mfg::BomView withOrder = view(QStringLiteral("o1"));
    ASSERT_EQ(withOrder.materials.size(), 4u);
    ASSERT_EQ(withOrder.miscellaneous.size(), 1u);
    // The need is the quantity per bag times the bags of the order: 2 x 12.5 = 25, which the 30 in
    // stock cover.
    EXPECT_EQ(withOrder.materials[0].required, 25.0);
    EXPECT_TRUE(withOrder.materials[0].available);
    // 625 of Sugar and 125 of Labour, both tabs counted.
    EXPECT_EQ(withOrder.materialCost, kit::MoneyFigure(whole(750)));
    EXPECT_EQ(withOrder.materials[2].name, std::nullopt);
    EXPECT_FALSE(withOrder.materials[2].available);

    // At 15 bags Flour and Salt both need 2 x 15 = 30. Stock equal to the need is enough; one less
    // is not.
    const mfg::BomView fifteen = view(QStringLiteral("o2"));
    EXPECT_TRUE(fifteen.materials[0].available);   // 30 needed, 30 held
    EXPECT_FALSE(fifteen.materials[3].available);  // 30 needed, 29 held
    // Without an order the bill is shown for a single bag, so Sugar needs just its 0.5.
    const mfg::BomView none = view(std::nullopt);
    EXPECT_EQ(none.materials[1].required, 0.5);
    // An order id that isn't found is treated like no order: Flour needs 2 x 1 = 2.
    EXPECT_EQ(view(QStringLiteral("unknown")).materials[0].required, 2.0);
}

TEST(MfgCatalogueNumbers, FieldsArePrefilledInFull) {
    const std::pair<double, const char*> cases[] = {{0.126, "0.126"}, {1500, "1500"}, {12.5, "12.5"}, {1, "1"}};
    // The text goes into an input field, so it has no thousands separator, no trailing zeros and
    // no rounding to two decimals.
    for (const auto& [value, text] : cases) EXPECT_EQ(mfg::editableNumber(value), text);
}

}  // namespace
}  // namespace vx
