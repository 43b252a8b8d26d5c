/*
 * Checks which price a product gets for a quantity sold in a branch, by storing product and tier
 * rows in a real database and asking PriceTierResolver. Most of the rules sit in one table of
 * scenarios: a parameterised test stores a scenario's products, then its tiers, makes one call and
 * compares the whole result, including the tier's id and name and the fallback flag. The order of
 * storing is part of the input, since it settles ties between tiers and between products of the
 * same name. Separate tests cover what a single call can't show: changed rows between calls, an
 * edited tier, a resolver destroyed before its task is awaited, and a database error.
 */
#include "services/kit/price_tier_resolver.h"

#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"

#include "database_test.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vx {

// Declared in vx and not in the unnamed namespace below, because GoogleTest looks it up through
// the namespace of ResolvedPrice.
void PrintTo(const ResolvedPrice& p, std::ostream* os) {
    *os << "{price " << p.price << ", tier " << (p.priceTierId ? p.priceTierId->toStdString() : "none") << " / "
        << (p.priceTierName ? p.priceTierName->toStdString() : "none")
        << (p.isBasePriceFallback ? ", base-price fallback}" : "}");
}

namespace {

using test::runTask;

// The business that each call asks for and that rows are stored under, unless a TierRow names
// another.
constexpr const char* kTierBusiness = "biz";

// A product to store. A null branch makes it a main row, whose tiers a branch's copy of the same
// name can borrow.
struct ProductRow {
    const char* id;
    const char* name;
    const char* branch = nullptr;  // nullptr: the business's main row
    double basePrice = 0.0;
    bool deleted = false;
};

// A tier to store. The members without a default come first, so that most rows can be written as
// id, product, branch, minimum, maximum and price.
struct TierRow {
    const char* id;
    const char* productId;
    const char* branch;  // nullptr: every branch
    std::optional<qint64> minQty;  // none: the column's default
    std::optional<qint64> maxQty;
    double price;
    bool active = true;
    const char* business = kTierBusiness;
};

// Maps a null pointer to no value, which is stored as NULL or passed as "no branch". An empty
// string would stay a value.
std::optional<QString> tierText(const char* s) {
    if (!s) return std::nullopt;
    return QString::fromUtf8(s);
}

// The name is derived from the id ("t1" gives "Tier t1"), so an expected result can be built from
// the id alone and a name taken from another tier would show up.
QString tierName(const char* id) { return QStringLiteral("Tier ") + QString::fromUtf8(id); }

// The result when a tier sets the price: id and name of that tier, and no fallback flag.
ResolvedPrice byTier(const char* id, double price) {
    return {Money::fromReal(price), QString::fromUtf8(id), tierName(id), false};
}
// The result when no tier applies and the product's own base price is used: no tier id or name,
// with the flag set.
ResolvedPrice basePrice(double price) { return {Money::fromReal(price), std::nullopt, std::nullopt, true}; }
// A ResolvedPrice with nothing filled in, expected when no tier applies and the caller refuses the
// fallback.
ResolvedPrice unpriced() { return {}; }

class PriceTierResolverTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }

    void store(const ProductRow& p) {
        db::ProductsCompanion optional;
        optional.branchId = tierText(p.branch);
        optional.basePrice = Money::fromReal(p.basePrice);
        optional.isDeleted = p.deleted;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(QString::fromUtf8(p.id), kTierBusiness,
                                                                         QString::fromUtf8(p.name), optional)));
    }

    // The overload is chosen by the row's type, so a test that writes a row in place has to spell
    // out TierRow{...}.
    void store(const TierRow& t) {
        db::PriceTiersCompanion optional;
        optional.branchId = tierText(t.branch);
        // Set only when given, so that leaving it out lets the column's default apply. The maximum
        // below is always assigned, because there no value means an explicit NULL, an open end.
        if (t.minQty) optional.minQty = *t.minQty;
        optional.maxQty = t.maxQty;
        optional.price = Money::fromReal(t.price);
        optional.isActive = t.active;
        runTask(db->insert(db->priceTiers(),
                           db::PriceTiersCompanion::insert(QString::fromUtf8(t.id), QString::fromUtf8(t.business),
                                                           QString::fromUtf8(t.productId), tierName(t.id), optional)));
    }

    // Makes a new resolver for each call and waits for its task. An exception from the task comes
    // out of this method, which the database failure test relies on.
    ResolvedPrice resolve(const char* branch, const char* productId, qint64 quantity, bool allowFallback = true) {
        return runTask(PriceTierResolver(*db).resolve(tierText(branch), kTierBusiness, QString::fromUtf8(productId), quantity,
                                                      allowFallback));
    }
};

// --- One call against a set of stored rows -------------------------------------

struct TierScenario {
    // Used as the test's name, so it must be unique in the table and made of letters and digits.
    const char* name;
    std::vector<ProductRow> products;  // stored in this order
    std::vector<TierRow> tiers;        // stored in this order, after the products
    // Tiers of this branch are tried first, then those for all branches. For branch A and a
    // quantity of 20, A's tier from 1 at 80 wins over the all-branch tier from 10 at 70.
    const char* sellingBranch;         // nullptr: selling as the main branch
    const char* productId;
    // Both ends of a tier's range are inclusive: with tiers 1 to 9 and 10 upwards, 9 takes the
    // first and 10 the second.
    qint64 quantity;
    // Decides between basePrice() and unpriced() when no tier fits, as in the two gap scenarios
    // with a quantity of 7 between 1 to 5 and 10 to 20.
    bool allowFallback;
    ResolvedPrice expected;
};

void PrintTo(const TierScenario& s, std::ostream* os) { *os << s.name; }

// A main row, base price 55.
const ProductRow kFlour{"p", "Flour 2kg"};
// kFlour above leaves its base price at 0, so it serves the scenarios where a tier must set the
// price, and this one those where the fallback may be reached.
const ProductRow kFlourPriced{"p", "Flour 2kg", nullptr, 55.0};

// Sugar: a main row (base 40) and branch A's copy of it (base 42), named with
// blanks around it and in other letter case.
const ProductRow kSugar{"main", "Sugar 1kg", nullptr, 40.0};
// The copy's base price differs from the main row's on purpose: a fallback has to give 42, the
// price of the product asked for, even after the main row's tiers were looked at.
const ProductRow kSugarCopy{"copy", " sugar 1KG ", "A", 42.0};

// In the place of a minimum the same constant means "not given", so the column's default of 1
// applies.
constexpr std::nullopt_t kOpen = std::nullopt;  // no maximum quantity

// Among the fitting tiers the highest minimum wins, then the one stored first. A copy borrows only
// if it has no active tier at all: one for another branch is enough to stop it, an inactive one is
// not. The first main row of the same name that has tiers ends the search, so with "main" covering
// 1 to 5, a quantity of 10 stays unpriced although "main2" would fit. The table must stay below
// the product constants it copies, which are initialised in the order they are defined.
const std::vector<TierScenario> kTierScenarios = {
    // Quantity ranges, every tier for all branches.
    {"UpperBoundIsInclusive", {kFlourPriced}, {{"t1", "p", nullptr, 1, 9, 100}, {"t2", "p", nullptr, 10, kOpen, 90}},
     nullptr, "p", 9, true, byTier("t1", 100)},
    {"LowerBoundIsInclusive", {kFlourPriced}, {{"t1", "p", nullptr, 1, 9, 100}, {"t2", "p", nullptr, 10, kOpen, 90}},
     nullptr, "p", 10, true, byTier("t2", 90)},
    {"NoMaximumIsOpenEnded", {kFlourPriced}, {{"t1", "p", nullptr, 1, 9, 100}, {"t2", "p", nullptr, 10, kOpen, 90}},
     nullptr, "p", 1000, true, byTier("t2", 90)},
    {"GapTakesBasePrice", {kFlourPriced}, {{"t1", "p", nullptr, 1, 5, 100}, {"t2", "p", nullptr, 10, 20, 90}}, nullptr,
     "p", 7, true, basePrice(55)},
    {"GapWithoutFallbackIsUnpriced", {kFlourPriced},
     {{"t1", "p", nullptr, 1, 5, 100}, {"t2", "p", nullptr, 10, 20, 90}}, nullptr, "p", 7, false, unpriced()},
    {"DefaultMinimumStartsAtOne", {kFlourPriced}, {{"t1", "p", nullptr, kOpen, kOpen, 100}}, nullptr, "p", 1, false,
     byTier("t1", 100)},
    {"QuantityZeroIsBelowDefaultMinimum", {kFlourPriced}, {{"t1", "p", nullptr, kOpen, kOpen, 100}}, nullptr, "p", 0,
     false, unpriced()},
    {"InvertedRangeNeverMatches", {kFlourPriced}, {{"t1", "p", nullptr, 10, 5, 100}}, nullptr, "p", 7, true,
     basePrice(55)},
    {"HighestMinimumWinsNotFirstStored", {kFlourPriced},
     {{"t1", "p", nullptr, 1, kOpen, 100}, {"t2", "p", nullptr, 5, kOpen, 95}, {"t3", "p", nullptr, 3, kOpen, 97}},
     nullptr, "p", 10, true, byTier("t2", 95)},
    // Ids sort the other way round, so only the stored order picks t9.
    {"EqualMinimumFirstStoredWins", {kFlourPriced},
     {{"t9", "p", nullptr, 1, kOpen, 100}, {"t1", "p", nullptr, 1, 50, 95}}, nullptr, "p", 10, true,
     byTier("t9", 100)},
    {"InactiveTierIsIgnored", {kFlourPriced},
     {{"t1", "p", nullptr, 5, kOpen, 90, false}, {"t2", "p", nullptr, 1, kOpen, 100}}, nullptr, "p", 10, true,
     byTier("t2", 100)},
    {"OtherBusinessTierIsIgnored", {kFlourPriced}, {{"t1", "p", nullptr, 1, kOpen, 90, true, "other"}}, nullptr, "p",
     1, true, basePrice(55)},

    // The selling branch.
    {"BranchTierBeatsAllBranchTier", {kFlour}, {{"tA", "p", "A", 1, kOpen, 80}, {"tAll", "p", nullptr, 1, kOpen, 100}},
     "A", "p", 1, true, byTier("tA", 80)},
    {"OtherBranchGetsAllBranchTier", {kFlour}, {{"tA", "p", "A", 1, kOpen, 80}, {"tAll", "p", nullptr, 1, kOpen, 100}},
     "B", "p", 1, true, byTier("tAll", 100)},
    {"NoBranchGetsAllBranchTier", {kFlour}, {{"tA", "p", "A", 1, kOpen, 80}, {"tAll", "p", nullptr, 1, kOpen, 100}},
     nullptr, "p", 1, true, byTier("tAll", 100)},
    {"BranchTierOutOfRangeFallsToAllBranches", {kFlour},
     {{"tA", "p", "A", 5, kOpen, 80}, {"tAll", "p", nullptr, 1, kOpen, 100}}, "A", "p", 2, true, byTier("tAll", 100)},
    {"BranchPassWinsWhateverAllBranchMinimum", {kFlour},
     {{"tA", "p", "A", 1, kOpen, 80}, {"tAll", "p", nullptr, 10, kOpen, 70}}, "A", "p", 20, true, byTier("tA", 80)},
    {"OnlyOtherBranchTiersTakeBasePrice", {kFlourPriced}, {{"tB", "p", "B", 1, kOpen, 70}}, "A", "p", 1, true,
     basePrice(55)},

    // A branch copy borrowing the tiers of its main row.
    {"CopyBorrowsMainRowTiers", {kSugar, kSugarCopy}, {{"tm", "main", nullptr, 1, kOpen, 38}}, "A", "copy", 1, true,
     byTier("tm", 38)},
    {"BorrowedTiersAreFilteredBySellingBranch", {kSugar, kSugarCopy},
     {{"tmB", "main", "B", 1, kOpen, 36}, {"tmA", "main", "A", 1, kOpen, 35}}, "A", "copy", 1, true,
     byTier("tmA", 35)},
    {"BorrowedTiersMissingTakeCopyBasePrice", {kSugar, kSugarCopy}, {{"tm", "main", nullptr, 10, kOpen, 38}}, "A",
     "copy", 1, true, basePrice(42)},
    {"CopyWithOtherBranchTiersDoesNotBorrow", {kSugar, kSugarCopy},
     {{"tcB", "copy", "B", 1, kOpen, 30}, {"tm", "main", nullptr, 1, kOpen, 38}}, "A", "copy", 1, true, basePrice(42)},
    {"CopyWithOnlyInactiveTiersBorrows", {kSugar, kSugarCopy},
     {{"tc", "copy", nullptr, 1, kOpen, 30, false}, {"tm", "main", nullptr, 1, kOpen, 38}}, "A", "copy", 1, true,
     byTier("tm", 38)},
    {"FirstNamesakeWithTiersEndsTheSearch", {kSugar, {"main2", "SUGAR 1KG", nullptr, 41.0}, kSugarCopy},
     {{"tm", "main", nullptr, 1, 5, 38}, {"tm2", "main2", nullptr, 1, kOpen, 37}}, "A", "copy", 10, false, unpriced()},
    {"NamesakeWithoutTiersIsPassedOver", {{"main0", "Sugar 1kg", nullptr, 39.0}, kSugar, kSugarCopy},
     {{"tm", "main", nullptr, 1, kOpen, 38}}, "A", "copy", 1, true, byTier("tm", 38)},
    {"DeletedMainRowIsNotLookedAt", {{"main", "Sugar 1kg", nullptr, 40.0, true}, kSugarCopy},
     {{"tm", "main", nullptr, 1, kOpen, 38}}, "A", "copy", 1, true, basePrice(42)},
    {"OtherBranchCopyIsNotAMainRow", {{"copyB", "Sugar 1kg", "B", 40.0}, kSugarCopy},
     {{"tb", "copyB", nullptr, 1, kOpen, 38}}, "A", "copy", 1, true, basePrice(42)},
    {"InnerBlankBreaksTheNameMatch", {kSugar, {"copy", "Sugar 1 kg", "A", 42.0}},
     {{"tm", "main", nullptr, 1, kOpen, 38}}, "A", "copy", 1, true, basePrice(42)},
    {"MainRowNeverBorrows", {kSugar, {"main2", "Sugar 1kg", nullptr, 41.0}},
     {{"tm2", "main2", nullptr, 1, kOpen, 37}}, nullptr, "main", 1, true, basePrice(40)},

    {"MissingProductTakesZeroBasePrice", {}, {}, nullptr, "ghost", 1, true, basePrice(0.0)},
};

class PriceTierResolverScenario : public PriceTierResolverTest, public ::testing::WithParamInterface<TierScenario> {};

// Runs one scenario from an empty set of rows to a single call.
TEST_P(PriceTierResolverScenario, ResolvesTheExpectedPrice) {
    const TierScenario& s = GetParam();
    // Products go in first and both lists in the order written, because the scenarios on ties and
    // on several main rows depend on it.
    for (const auto& p : s.products) store(p);
    for (const auto& t : s.tiers) store(t);

    EXPECT_EQ(resolve(s.sellingBranch, s.productId, s.quantity, s.allowFallback), s.expected);
}

// ValuesIn copies the scenarios when this line is initialised, so it has to come after the table
// in the same file.
INSTANTIATE_TEST_SUITE_P(Pricing, PriceTierResolverScenario, ::testing::ValuesIn(kTierScenarios),
                         [](const ::testing::TestParamInfo<TierScenario>& info) { return std::string(info.param.name); });

// --- Across calls ----------------------------------------------------------------

TEST_F(PriceTierResolverTest, EveryCallReadsTheTiersAfresh) {
    store(kFlourPriced);
    store(TierRow{"t1", "p", nullptr, 1, kOpen, 90});
    // One resolver serves both calls. If it kept the tiers from the first, the second would still
    // give 90 instead of the base price of 55.
    PriceTierResolver resolver(*db);
    EXPECT_EQ(runTask(resolver.resolve(std::nullopt, kTierBusiness, "p", 3)), byTier("t1", 90));

    db::PriceTiersCompanion switchOff;
    // Only this field is set, so the update leaves the tier's other columns as they were.
    switchOff.isActive = false;
    runTask(db->update(db->priceTiers(), db->priceTiers().id().equals("t1"), switchOff));

    EXPECT_EQ(runTask(resolver.resolve(std::nullopt, kTierBusiness, "p", 3)), basePrice(55));
}

// A tier screen saves an edit as an insert-or-update of the whole row; the
// edited tier must keep the place it had when first stored.
TEST_F(PriceTierResolverTest, EditedTierKeepsItsPlaceAmongEqualMinimums) {
    // Both tiers start at 1, so the place in the table decides, and "t9" is stored first although
    // "t1" sorts before it by id.
    store(kFlour);
    store(TierRow{"t9", "p", nullptr, 1, kOpen, 100});
    store(TierRow{"t1", "p", nullptr, 1, kOpen, 95});

    db::PriceTiersCompanion edit = db::PriceTiersCompanion::insert("t9", kTierBusiness, "p", tierName("t9"));
    // An empty optional assigned here is a value, NULL, and is written as such. Leaving the field
    // untouched would mean "not given" instead.
    edit.branchId = std::optional<QString>();
    edit.minQty = qint64(1);
    edit.maxQty = std::optional<qint64>();
    edit.price = Money::fromWhole(99);
    edit.isActive = true;
    edit.isSynced = false;
    edit.createdAt = QDateTime::currentDateTime();
    edit.updatedAt = QDateTime::currentDateTime();
    // The id already exists, so the row has to be updated in place. Deleting and inserting it
    // again would put it behind "t1", and the call below would give 95.
    runTask(db->insertOnConflictUpdate(db->priceTiers(), edit));

    // The price of 99 proves two things at once: the edit was stored and the tier kept its place.
    EXPECT_EQ(resolve(nullptr, "p", 1), byTier("t9", 99));
}

// A caller may make the resolver for one call only and await the task later.
TEST_F(PriceTierResolverTest, CallOutlivesTheResolver) {
    store(kFlour);
    store(TierRow{"t1", "p", nullptr, 1, kOpen, 90});

    // The resolver is destroyed when the lambda returns, before the task is awaited. Whatever the
    // task still needs after that must be held by the task itself and not reached through the
    // resolver. The database outlives both.
    QCoro::Task<ResolvedPrice> task = [&] {
        PriceTierResolver resolver(*db);
        return resolver.resolve(std::nullopt, kTierBusiness, "p", 1);
    }();

    // The task is moved in because a QCoro task can't be copied.
    EXPECT_EQ(runTask(std::move(task)), byTier("t1", 90));
}

TEST_F(PriceTierResolverTest, DatabaseFailureReachesTheCaller) {
    // With the table gone, reading the tiers fails inside SQLite, which stands for any failure of
    // the database during a call.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DROP TABLE \"price_tiers\"")); }));

    // The fallback is allowed here by default, yet the error must come through as it is and not be
    // answered with the base price.
    EXPECT_THROW(resolve(nullptr, "p", 1), db::SqliteException);
}

}  // namespace
}  // namespace vx
