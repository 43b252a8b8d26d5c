// The product rows of the branch order dialogs: one row per product, the
// preferred branch's row kept, the search over the kept rows.
#include "services/pos/branch_order_products.h"
#include "services/kit/product_kinds.h"

#include "core/providers/session_provider.h"

#include "device_test.h"
#include "pos_rows.h"
#include "session_builder.h"
#include "param_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::runTask;

// Builds a row in memory without a database. The braces zero the fields not set here, so a case
// differs from another just by what it passes in.
db::Product productRow(const QString& id, const QString& name, std::optional<QString> branch, qint64 quantity = 0,
                       std::optional<QString> sku = std::nullopt) {
    db::Product p{};
    p.id = id;
    p.businessId = QStringLiteral("b1");
    p.branchId = std::move(branch);
    p.name = name;
    p.sku = std::move(sku);
    p.quantity = quantity;
    return p;
}

QStringList idsOf(const std::vector<db::Product>& rows) {
    QStringList ids;
    for (const db::Product& p : rows) ids << p.id;
    return ids;
}

// An empty branch marks a row of the main stock, so the same value also reads as "no branch" where
// a session is concerned.
const std::optional<QString> kMain;
const std::optional<QString> kOwn = QStringLiteral("br-own");
const std::optional<QString> kOtherA = QStringLiteral("br-a");
const std::optional<QString> kOtherB = QStringLiteral("br-b");

// One input with two expected results, since requests and returns share the rule but prefer
// different rows. The expected ids are in result order, which is by name and not by input
// position.
struct DedupeCase {
    const char* what;
    std::vector<db::Product> rows;
    std::optional<QString> sessionBranch;
    QStringList requestKeeps;  // preferring the main row
    QStringList returnKeeps;   // preferring the own branch's row
};

// Lets googletest print a failing case by its description instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const DedupeCase& c) { return os << c.what; }

class DedupeOrderProducts : public ::testing::TestWithParam<DedupeCase> {};

// The last argument turns the preference round: false puts the main row first, true the own
// branch's row. Rows of other branches come after both.
TEST_P(DedupeOrderProducts, KeepsThePreferredRowOfEachProduct) {
    const DedupeCase& c = GetParam();
    EXPECT_EQ(idsOf(dedupeOrderProducts(c.rows, c.sessionBranch, false)), c.requestKeeps);
    EXPECT_EQ(idsOf(dedupeOrderProducts(c.rows, c.sessionBranch, true)), c.returnKeeps);
}

// The preferred row may be missing, and the next rank then steps in: with copies at "br-a" and
// "br-own" a request keeps "own", though it would rather have a main row. Within one rank the
// first read stays, so "b" beats "c" for Beans. Products are matched by trimmed, lower-cased SKU,
// or by name when the SKU is blank: " RC-1 " meets "rc-1", while the row with SKU "R1" stays apart
// from the rows named rice without one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DedupeOrderProducts,
    ::testing::Values(
        DedupeCase{"a main row and the own branch's copy",
                   {productRow("own", "Rice", kOwn, 7), productRow("main", "Rice", kMain, 50)},
                   kOwn,
                   {"main"},
                   {"own"}},
        DedupeCase{"copies at two other branches only: the first read",
                   {productRow("a", "Rice", kOtherA, 3), productRow("b", "Rice", kOtherB, 9)},
                   kOwn,
                   {"a"},
                   {"a"}},
        DedupeCase{"the own branch's copy and another branch's copy",
                   {productRow("a", "Rice", kOtherA, 3), productRow("own", "Rice", kOwn, 4)},
                   kOwn,
                   {"own"},
                   {"own"}},
        DedupeCase{"without a branch: the main row wins, else the first read",
                   {productRow("a", "Rice", kOtherA), productRow("main", "Rice", kMain), productRow("b", "Beans", kOtherB),
                    productRow("c", "Beans", kOtherA)},
                   std::nullopt,
                   {"b", "main"},
                   {"b", "main"}},
        DedupeCase{"SKUs equal but for case and blanks make one product",
                   {productRow("a", "Rice 1kg", kOtherA, 0, QStringLiteral(" RC-1 ")),
                    productRow("main", "Rice (1 kg)", kMain, 0, QStringLiteral("rc-1"))},
                   kOwn,
                   {"main"},
                   {"main"}},
        DedupeCase{"a blank SKU falls back to the name (the main row outranks another branch); a SKU never meets a name",
                   {productRow("blank", " rice ", kOtherA, 0, QStringLiteral("  ")),
                    productRow("named", "RICE", kMain, 0, std::nullopt),
                    productRow("sku", "Rice", kMain, 0, QStringLiteral("R1"))},
                   kOwn,
                   {"named", "sku"},
                   {"named", "sku"}},
        DedupeCase{"sorted by lower-cased name",
                   {productRow("z", "zebra", kMain), productRow("a", "Apple", kMain), productRow("m", "mango", kMain)},
                   kOwn,
                   {"a", "m", "z"},
                   {"a", "m", "z"}}), test::CaseName());

// The result holds positions in the given rows, not ids, so it is valid just as long as the rows
// keep their order.
TEST(MatchOrderProducts, FindsByNameSkuOrDescriptionIgnoringCaseAndBlanks) {
    std::vector<db::Product> rows{productRow("1", "Brown sugar", kMain), productRow("2", "Salt", kMain, 0, QStringLiteral("SLT-9")),
                                  productRow("3", "Flour", kMain)};
    // Neither the name "Flour" nor a SKU contains the searched word, so the match on "Wheat" can
    // come from the description alone.
    rows[2].description = QStringLiteral("wheat, fine");
    EXPECT_EQ(matchOrderProducts(rows, QStringLiteral("  SUGAR "), 30), (std::vector<int>{0}));
    EXPECT_EQ(matchOrderProducts(rows, QStringLiteral("slt"), 30), (std::vector<int>{1}));
    EXPECT_EQ(matchOrderProducts(rows, QStringLiteral("Wheat"), 30), (std::vector<int>{2}));
    EXPECT_EQ(matchOrderProducts(rows, QStringLiteral("nothing"), 30), (std::vector<int>{}));
}

// A text of blanks counts as empty. Of 45 rows the first 30 are offered, positions 0 to 29, in
// their given order.
TEST(MatchOrderProducts, AnEmptyTextOffersTheFirstRowsUpToTheLimit) {
    std::vector<db::Product> rows;
    for (int i = 0; i < 45; ++i) rows.push_back(productRow(QString::number(i), QStringLiteral("P%1").arg(i), kMain));
    const std::vector<int> offered = matchOrderProducts(rows, QStringLiteral("  "), 30);
    // Must hold before front and back are read, which are undefined on an empty vector.
    ASSERT_EQ(offered.size(), 30u);
    EXPECT_EQ(offered.front(), 0);
    EXPECT_EQ(offered.back(), 29);
}

// Runs the whole path from stored rows to the dialog's list: the read by business, the raw
// material filter and the choice between copies of a product.
class BranchOrderProductsLoadTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
    }

    void store(const QString& id, const QString& name, std::optional<QString> branch, qint64 qty,
               const QString& business = QStringLiteral("b1"), std::optional<QString> category = std::nullopt,
               bool deleted = false) {
        db::ProductsCompanion optional;
        optional.branchId = std::move(branch);
        optional.quantity = qty;
        optional.categoryId = std::move(category);
        optional.isDeleted = deleted;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, business, name, optional)));
    }

    // The session is built here and handed over directly, so it is always an employee of "br-own",
    // whatever the container's session is.
    QStringList load(BranchOrderProducts forDialog) {
        const AppSession session = test::anEmployee().branch(QStringLiteral("br-own"));
        return idsOf(runTask(loadBranchOrderProducts(*db, session, forDialog)));
    }
};

// Rice is stored twice to tell the dialogs apart: a request keeps the main row, a return the row
// of "br-own".
TEST_F(BranchOrderProductsLoadTest, ReadsTheSessionsBusinessOnlyAndLeavesRawMaterialsOutOfRequests) {
    store(QStringLiteral("main-rice"), QStringLiteral("Rice"), std::nullopt, 50);
    store(QStringLiteral("own-rice"), QStringLiteral("Rice"), QStringLiteral("br-own"), 7);
    // The category marker is what makes this row a raw material; it is offered for a return but
    // not for a request.
    store(QStringLiteral("resin"), QStringLiteral("Resin"), std::nullopt, 5, QStringLiteral("b1"),
          kit::markersOf(kit::ProductKind::RawMaterial).category);
    store(QStringLiteral("gone"), QStringLiteral("Gone"), std::nullopt, 5, QStringLiteral("b1"), std::nullopt, true);
    store(QStringLiteral("foreign"), QStringLiteral("Apples"), std::nullopt, 5, QStringLiteral("b2"));
    // Neither a stock of 0 nor belonging to another branch removes a product, so Beans appears in
    // both lists.
    store(QStringLiteral("empty"), QStringLiteral("Beans"), QStringLiteral("br-a"), 0);

    EXPECT_EQ(load(BranchOrderProducts::Request), (QStringList{"empty", "main-rice"}));
    // Sorted by name, not by id: Beans, Resin, Rice.
    EXPECT_EQ(load(BranchOrderProducts::Return), (QStringList{"empty", "resin", "own-rice"}));
}

}  // namespace
}  // namespace vx
