// The tier form's checks and save, the removal of a tier and the reads of the
// tiers, over a real database file and a real synchronisation engine.
#include "services/products/price_tier_service.h"

#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"

#include "price_tier_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::payloadKeys;
using test::queuedPayload;
using test::runTask;
using json = nlohmann::ordered_json;
using Keys = std::vector<std::string>;

// A fixed time handed to save, so the stored times can be compared exactly instead of against the
// clock.
const QDateTime kSavedAt = QDateTime::fromSecsSinceEpoch(1'765'000'000);
const char* const kNotWhole = "Enter a whole number, such as 12";
// The full set of payload keys, in order, shared by creates and updates. The times and the synced
// flag are not sent.
const Keys kTierKeys{"id", "business_id", "product_id", "branch_id", "name",
                     "min_qty", "max_qty", "price", "is_active"};

// A draft that passes the checks, with no maximum set. Quantities and price are text, as typed,
// because reading them is part of what is tested. A test then changes just the fields it is about.
TierDraft aDraft(const QString& name = QStringLiteral("Wholesale")) {
    TierDraft draft;
    draft.productId = QStringLiteral("p1");
    draft.name = name;
    draft.minQty = QStringLiteral("10");
    draft.price = QStringLiteral("1500");
    return draft;
}

class PriceTierServiceTest : public test::PriceTierFixture {
protected:
    db::PriceTier save(TierDraft draft, const QDateTime& at = kSavedAt) {
        return runTask(PriceTierService(container).save(std::move(draft), at));
    }
    // Gives the message with which the save was refused, or nothing when it went through, in which
    // case the tier is stored. Other kinds of exception are not caught here and fail the test.
    std::optional<QString> refusalOf(TierDraft draft) {
        try {
            save(std::move(draft));
        } catch (const Exception& e) {
            return e.message();
        }
        return std::nullopt;
    }
    void remove(const QString& id) { runTask(PriceTierService(container).remove(id)); }
};

TEST_F(PriceTierServiceTest, AddingStoresTheTrimmedTierForEveryBranchAndQueuesItsCreate) {
    // The blanks around the name must go, and a maximum made of blanks must read as no upper bound
    // instead of being refused as an unreadable number.
    TierDraft draft = aDraft(QStringLiteral("  Wholesale "));
    draft.maxQty = QStringLiteral("  ");
    const db::PriceTier saved = save(draft);

    const std::optional<db::PriceTier> stored = tier(saved.id);
    // Stops here if the row is missing, since the checks below dereference it.
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, saved);
    EXPECT_EQ(stored->name, "Wholesale");
    EXPECT_EQ(stored->businessId, "b1");
    EXPECT_EQ(stored->branchId, std::nullopt);  // the session's branch is never filled in
    EXPECT_EQ(stored->minQty, 10);
    EXPECT_EQ(stored->maxQty, std::nullopt);
    EXPECT_EQ(stored->price, Money::fromWhole(1500));
    EXPECT_TRUE(stored->isActive);
    // The new row is unsynced while its create waits in the queue, unlike the rows stored by the
    // fixture.
    EXPECT_FALSE(stored->isSynced);
    EXPECT_EQ(stored->createdAt, kSavedAt);
    EXPECT_EQ(stored->updatedAt, kSavedAt);

    const auto queue = queueRows();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].actionType, "create");
    EXPECT_EQ(queue[0].tableRef, "price_tiers");
    EXPECT_EQ(queue[0].recordId, saved.id);
    EXPECT_EQ(queue[0].userId, "u1");
    const json payload = queuedPayload(queue[0]);
    EXPECT_EQ(payloadKeys(payload), kTierKeys);
    // An unset branch or maximum is sent as an explicit null, not left out, so the payload has the
    // same keys for every tier.
    EXPECT_TRUE(payload["branch_id"].is_null());
    EXPECT_TRUE(payload["max_qty"].is_null());
    // Compares the type, not just the value: a quantity must travel as 10 and not as 10.0.
    EXPECT_TRUE(payload["min_qty"].is_number_integer());
    EXPECT_EQ(payload["price"], 1500.0);
    EXPECT_EQ(payload["is_active"], true);
}

TEST_F(PriceTierServiceTest, EditingKeepsIdAndCreationTimeAndQueuesAnUpdateWithEveryKey) {
    const db::PriceTier first = save(aDraft());
    TierDraft edit = aDraft(QStringLiteral("Gold"));
    // Setting the tier being edited is what turns the save into an update. Without it the same
    // draft would add a second tier.
    edit.editing = first;
    edit.branchId = QStringLiteral("br-2");
    edit.minQty = QStringLiteral("5");
    edit.maxQty = QStringLiteral("9");
    edit.price = QStringLiteral("12.5");
    // An hour after the first save, so a creation time that was wrongly renewed would differ from
    // kSavedAt.
    const QDateTime later = kSavedAt.addSecs(3600);
    save(edit, later);

    const auto rows = allTiers();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, first.id);
    EXPECT_EQ(rows[0].createdAt, kSavedAt);
    EXPECT_EQ(rows[0].updatedAt, later);
    EXPECT_EQ(rows[0].branchId, "br-2");
    EXPECT_EQ(rows[0].maxQty, 9);
    EXPECT_EQ(rows[0].price, Money::fromCents(1250));
    // The first entry is the create from the save above and is still in the queue, so the update
    // is the second.
    const auto queue = queueRows();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[1].actionType, "update");
    const json payload = queuedPayload(queue[1]);
    EXPECT_EQ(payloadKeys(payload), kTierKeys);
    EXPECT_EQ(payload["branch_id"], "br-2");
    EXPECT_EQ(payload["max_qty"], 9);
    EXPECT_EQ(payload["price"], 12.5);
}

TEST_F(PriceTierServiceTest, AMaximumThatIsNoWholeNumberIsRefusedNotTakenForNoUpperBound) {
    TierDraft draft = aDraft();
    // A blank maximum means no upper bound, so text that cannot be read must be refused. Treating
    // it as absent would turn a typing mistake into a tier without a limit.
    draft.maxQty = QStringLiteral("lots");
    EXPECT_EQ(refusalOf(draft), QStringLiteral("Enter a whole number, such as 12"));
    EXPECT_TRUE(allTiers().empty());
}

TEST_F(PriceTierServiceTest, QuantitiesAndPriceAreReadByTheSharedReadersAndTheMaximumNotBelowTheMinimum) {
    // Each case is wrong in one field and names only that field's message, so the comparisons also
    // prove that the other two stay without an error. The first case shows the rule between
    // fields: 10 and 5 are both valid quantities, yet the maximum is refused and its message
    // quotes the minimum of 10. The 13 digits of the barcode are too many for a quantity and for a
    // price, each with its own message.
    const struct {
        const char* what;
        const char* minQty;
        const char* maxQty;
        const char* price;
        TierFieldErrors expected;
    } cases[] = {
        {"a minimum above its maximum", "10", "5", "100",
         {.maxQty = "The maximum cannot be less than the minimum (10)"}},
        {"a minimum of 0", "0", "", "100", {.minQty = "The quantity must be at least 1"}},
        {"a negative maximum", "1", "-9", "100", {.maxQty = "The quantity must be at least 1"}},
        {"a barcode as the minimum", "4006381333931", "", "100", {.minQty = quantityTooLargeMessage()}},
        {"a price with an exponent", "1", "", "1e309", {.price = amountNotANumberMessage()}},
        {"a negative price", "1", "", "-1", {.price = "The amount cannot be negative"}},
        {"a barcode as the price", "1", "", "4006381333931", {.price = amountTooLargeMessage()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TierDraft draft = aDraft();
        draft.minQty = QString::fromUtf8(c.minQty);
        draft.maxQty = QString::fromUtf8(c.maxQty);
        draft.price = QString::fromUtf8(c.price);
        const TierFieldErrors errors = PriceTierService::check(draft);
        EXPECT_EQ(errors.minQty, c.expected.minQty);
        EXPECT_EQ(errors.maxQty, c.expected.maxQty);
        EXPECT_EQ(errors.price, c.expected.price);
        // The same draft goes through save as well, which must refuse it with the first of the
        // errors that check reports. A form can therefore show the errors beforehand and still
        // count on save to stop a bad draft.
        EXPECT_EQ(refusalOf(draft), c.expected.first());
    }
    EXPECT_TRUE(allTiers().empty());
    // A refused draft must leave no trace in the queue either, or a tier that does not exist here
    // would be sent.
    EXPECT_TRUE(queueRows().empty());

    // A maximum equal to the minimum holds one quantity; grouped digits read.
    TierDraft one = aDraft();
    // "1,000" and " 1000 " both read as 1000, so the maximum is not below the minimum. This would
    // fail if the two texts were compared, or if the comma ended the number at 1.
    one.minQty = QStringLiteral("1,000");
    one.maxQty = QStringLiteral(" 1000 ");
    one.price = QStringLiteral("1,250.50");
    const db::PriceTier saved = save(one);
    EXPECT_EQ(saved.minQty, 1000);
    EXPECT_EQ(saved.maxQty, std::optional<qint64>(1000));
    EXPECT_EQ(saved.price, Money::fromText(u"1250.5"));
}

// The cases fill these fields by position, so a new field has to go where the existing lists still
// match. There is no maximum here; the test before this one covers it.
struct CheckCase {
    const char* what;
    TierFormKind kind;
    const char* name;
    const char* minQty;
    const char* price;
    const char* productId;
    bool specificBranch;
    const char* branchId;
    TierFieldErrors expected;
};

TEST_F(PriceTierServiceTest, ChecksRefuseWhatNoTierMayHoldAndSaveNothing) {
    using K = TierFormKind;
    const QString notAnAmount = amountNotANumberMessage();
    // The kind of form changes the wording: a blank name is "Required" in the product form and
    // "Enter a tier name" in the dialog. A price of 0 is accepted, as the cases for the product
    // and the branch expect no price error. "1e300" gets the message for text that is no number,
    // not the one for an amount that is too large.
    const CheckCase cases[] = {
        {"a name of blanks", K::ProductForm, "   ", "1", "10", "p1", false, nullptr, {.name = "Required"}},
        {"a name of blanks in the dialog", K::ManagementDialog, " ", "1", "10", "p1", false, nullptr,
         {.name = "Enter a tier name"}},
        {"a minimum of letters", K::ProductForm, "A", "one", "10", "p1", false, nullptr, {.minQty = kNotWhole}},
        {"a fractional minimum", K::ProductForm, "A", "1.5", "10", "p1", false, nullptr, {.minQty = kNotWhole}},
        {"a price of letters", K::ProductForm, "A", "1", "ten", "p1", false, nullptr, {.price = notAnAmount}},
        {"an infinite price", K::ProductForm, "A", "1", "inf", "p1", false, nullptr, {.price = notAnAmount}},
        {"an undefined price", K::ProductForm, "A", "1", "nan", "p1", false, nullptr, {.price = notAnAmount}},
        {"a price beyond any amount", K::ProductForm, "A", "1", "1e300", "p1", false, nullptr,
         {.price = notAnAmount}},
        {"no product chosen", K::ManagementDialog, "A", "1", "0", "", false, nullptr,
         {.product = "Select a product"}},
        {"the branch switch on without a branch", K::ManagementDialog, "A", "1", "0", "p1", true, nullptr,
         {.branch = "Select a branch"}},
        {"everything at once", K::ManagementDialog, "", "x", "y", "", true, nullptr,
         {.branch = "Select a branch", .product = "Select a product", .name = "Enter a tier name",
          .minQty = kNotWhole, .price = notAnAmount}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built from nothing instead of from aDraft, so each value under test comes from the case
        // itself.
        TierDraft draft;
        draft.kind = c.kind;
        draft.name = QString::fromUtf8(c.name);
        draft.minQty = QString::fromUtf8(c.minQty);
        draft.price = QString::fromUtf8(c.price);
        draft.productId = QString::fromUtf8(c.productId);
        draft.specificBranch = c.specificBranch;
        draft.branchId = test::optionalText(c.branchId);
        const TierFieldErrors errors = PriceTierService::check(draft);
        EXPECT_EQ(errors.branch, c.expected.branch);
        EXPECT_EQ(errors.product, c.expected.product);
        EXPECT_EQ(errors.name, c.expected.name);
        EXPECT_EQ(errors.minQty, c.expected.minQty);
        EXPECT_EQ(errors.price, c.expected.price);
        // With everything wrong at once, check fills in five errors but save can report just one,
        // so its message is compared with the first.
        EXPECT_EQ(refusalOf(draft), c.expected.first());
    }
    EXPECT_TRUE(allTiers().empty());
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(PriceTierServiceTest, AcceptsWhatTheFormLeavesOpen) {
    // No rule relates the price to the quantities, nor the tier to the product's other tiers.
    TierDraft draft = aDraft();
    // An equal minimum and maximum and a price of 0 are valid. Saving the same draft twice gives
    // two tiers with the same name and range, because neither save names a tier to edit.
    draft.minQty = QStringLiteral("5");
    draft.maxQty = QStringLiteral("5");
    draft.price = QStringLiteral("0");
    save(draft);
    save(draft);
    EXPECT_EQ(allTiers().size(), 2u);
}

TEST_F(PriceTierServiceTest, AFailedQueueRowUndoesTheSave) {
    // The trigger makes the insert into the queue fail while the tier's own table still accepts
    // rows. The tier must then be undone along with it; a tier left behind would exist on this
    // device with nothing queued to send it.
    execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                           "BEGIN SELECT RAISE(ABORT, 'queue refused'); END"));
    EXPECT_ANY_THROW(save(aDraft()));
    EXPECT_TRUE(allTiers().empty());
}

TEST_F(PriceTierServiceTest, RemovingDeactivatesTheTierAloneAndQueuesItsDelete) {
    store(test::StoredTier{.id = "t1", .productId = "p1", .name = "Retail", .price = 100});
    const db::PriceTier before = *tier(QStringLiteral("t1"));
    remove(QStringLiteral("t1"));

    // A copy of the row from before the removal with one field changed. Comparing the whole row
    // catches a change to another column as well.
    db::PriceTier expected = before;
    expected.isActive = false;  // the times and the synced flag keep their values
    EXPECT_EQ(tier(QStringLiteral("t1")), expected);
    const auto queue = queueRows();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].actionType, "delete");
    EXPECT_EQ(queue[0].recordId, "t1");
    // A delete sends the id alone, not the full set of keys that creates and updates carry.
    EXPECT_EQ(queuedPayload(queue[0]), json({{"id", "t1"}}));

    remove(QStringLiteral("t1"));  // removed already: nothing more is queued
    EXPECT_EQ(queueRows().size(), 1u);
}

TEST_F(PriceTierServiceTest, RemovingLeavesTheTiersOfAnotherBusinessAlone) {
    store(test::StoredTier{.id = "t9", .productId = "p9", .name = "Retail", .business = "b2"});
    // Asking for another business's tier does not throw; the call ends with nothing changed and
    // nothing queued.
    remove(QStringLiteral("t9"));
    // The fixture's reader does not filter by business, so it can still see this row.
    EXPECT_TRUE(tier(QStringLiteral("t9"))->isActive);
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(PriceTierServiceTest, AProductsTiersAreItsActiveOnesOfEveryBranchByMinimum) {
    // t1 is stored first but starts at 50, so t2, starting at 1, must come ahead of it: the order
    // follows the minimum, not the storing. t2 belongs to a branch and is still listed. t3, t4 and
    // t5 each fail one condition: active, this product, this business.
    store(test::StoredTier{.id = "t1", .productId = "p1", .name = "Bulk", .minQty = 50});
    store(test::StoredTier{.id = "t2", .productId = "p1", .name = "Retail", .minQty = 1, .branch = "br-2"});
    store(test::StoredTier{.id = "t3", .productId = "p1", .name = "Old", .minQty = 5, .active = false});
    store(test::StoredTier{.id = "t4", .productId = "p2", .name = "Other"});
    store(test::StoredTier{.id = "t5", .productId = "p1", .name = "Foreign", .business = "b2"});
    std::vector<QString> ids;
    for (const db::PriceTier& t : runTask(PriceTierService(container).tiersOf(QStringLiteral("p1")))) {
        ids.push_back(t.id);
    }
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("t2"), QStringLiteral("t1")}));
}

TEST_F(PriceTierServiceTest, TheDialogOffersOneProductPerNameMainRowsFirst) {
    // Names are matched without regard to case or outer blanks, so " soap " and "Soap" are one
    // product. p1 wins because it has no branch, although p2 was stored before it. Bread has no
    // main row, so one of its branch rows, p3, stands for it and p4 is dropped.
    store(test::TierProduct{.id = "p2", .name = " soap ", .branch = "br-2"});
    store(test::TierProduct{.id = "p1", .name = "Soap"});
    store(test::TierProduct{.id = "p3", .name = "Bread", .branch = "br-2"});
    store(test::TierProduct{.id = "p4", .name = "bread", .branch = "br-3"});
    store(test::TierProduct{.id = "p5", .name = "Gone", .deleted = true});
    std::vector<QString> ids;
    for (const TierProductChoice& c : runTask(PriceTierService(container).productChoices())) ids.push_back(c.id);
    // By name: " soap " sorts first but loses to its main row.
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("p3"), QStringLiteral("p1")}));
}

// Shares one set of rows between the tests of the business's tier list. Adding or changing a row
// here shifts the ids and counts that those tests expect.
class BusinessTiersTest : public PriceTierServiceTest {
protected:
    // The inherited set-up must run first, as storing needs the open database. The rows then cover
    // the awkward cases: an inactive branch, a deleted product, a tier whose branch "br-gone" has
    // no row, and a removed tier that should not be listed.
    void SetUp() override {
        PriceTierServiceTest::SetUp();
        storeBranch(QStringLiteral("br-2"), QStringLiteral("Kampala Road"), false);
        store(test::TierProduct{.id = "p1", .name = "Sugar"});
        store(test::TierProduct{.id = "p2", .name = "Salt", .deleted = true});
        store(test::StoredTier{.id = "t1", .productId = "p1", .name = "retail"});
        store(test::StoredTier{.id = "t2", .productId = "p1", .name = "Wholesale", .branch = "br-2"});
        store(test::StoredTier{.id = "t3", .productId = "p2", .name = "Bulk", .branch = "br-gone"});
        store(test::StoredTier{.id = "t4", .productId = "p1", .name = "Removed", .active = false});
    }
    // Returns the first delivery for the given search, or no rows if none arrives in time, with
    // the test then marked as failed. That second outcome matters for searches that expect no
    // rows: the failed wait tells silence from an empty answer.
    std::vector<BusinessTierRow> rows(const QString& search) {
        std::optional<std::vector<BusinessTierRow>> got;
        const db::QueryWatch watch = PriceTierService::watchBusinessTiers(
            *db, test::anAdmin(), search, [&](std::vector<BusinessTierRow> r) { got = std::move(r); }, {});
        EXPECT_TRUE(test::waitUntil([&] { return got.has_value(); }));
        return got.value_or(std::vector<BusinessTierRow>{});
    }
};

TEST_F(BusinessTiersTest, RowsCarryTheirProductAndBranchNamesInNameOrder) {
    const auto all = rows({});
    // Four tiers are stored, and the inactive t4 is the one left out. The assertion also guards
    // the indexed reads below.
    ASSERT_EQ(all.size(), 3u);
    // Capitals sort before small letters.
    EXPECT_EQ(all[0].tier.id, "t3");
    EXPECT_EQ(all[0].productName, "-");  // its product was deleted
    EXPECT_EQ(all[0].branchName, "-");   // its branch row is missing
    EXPECT_EQ(all[1].tier.id, "t2");
    EXPECT_EQ(all[1].productName, "Sugar");
    EXPECT_EQ(all[1].branchName, "Kampala Road");  // an inactive branch still names its tiers
    EXPECT_EQ(all[2].tier.id, "t1");
    // No value means that the tier applies to every branch, whereas "-" above means that it names
    // a branch that could not be found. The two must stay distinct.
    EXPECT_EQ(all[2].branchName, std::nullopt);
}

TEST_F(BusinessTiersTest, SearchMatchesTierProductAndBranchNamesOnly) {
    // "sug" is in neither tier's name but in that of their product, Sugar, so both match, with
    // Wholesale before retail as capitals sort first. "global" finds nothing: t1 applies to every
    // branch and has no branch name to match. The blank in " retail" counts as part of the search.
    const struct {
        const char* search;
        std::vector<QString> ids;
    } cases[] = {
        {"RETAIL", {QStringLiteral("t1")}},
        {"sug", {QStringLiteral("t2"), QStringLiteral("t1")}},
        {"kampala", {QStringLiteral("t2")}},
        {"global", {}},
        {" retail", {}},  // not trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        std::vector<QString> ids;
        for (const BusinessTierRow& r : rows(QString::fromUtf8(c.search))) ids.push_back(r.tier.id);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(BusinessTiersTest, TheRowsFollowARemoval) {
    // Declared before the watch, so that the callback's target is still there when the watch is
    // destroyed.
    std::vector<std::vector<BusinessTierRow>> deliveries;
    const db::QueryWatch watch = PriceTierService::watchBusinessTiers(
        *db, test::anAdmin(), {}, [&](std::vector<BusinessTierRow> r) { deliveries.push_back(std::move(r)); }, {});
    ASSERT_TRUE(test::waitUntil([&] { return deliveries.size() == 1; }));
    remove(QStringLiteral("t1"));
    // The count goes from three rows to two. Further deliveries are allowed for, so the last one
    // is judged.
    ASSERT_TRUE(test::waitUntil([&] { return deliveries.size() >= 2; }));
    EXPECT_EQ(deliveries.back().size(), 2u);
}

// A plain TEST, as formatting needs no database. The text is meant for an input field and differs
// from the price list's: 1500 gives "1500.0" without a comma, where the list shows "1,500", and
// 1250 cents give "12.5" instead of "12.50".
TEST(PriceTierTextTest, APriceShowsInTheFormAsItsShortestDecimalWithAFraction) {
    EXPECT_EQ(PriceTierService::priceText(Money::fromWhole(1500)), "1500.0");
    EXPECT_EQ(PriceTierService::priceText(Money::fromCents(1250)), "12.5");
}

}  // namespace
}  // namespace vx
