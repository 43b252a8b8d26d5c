// The product form's load and save, and the product list's read, folding,
// search, rename and deletion, over a real database file and a real
// synchronisation engine.
#include "services/products/product_catalogue.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/suppliers_table.h"
#include "data/local/tables/sync_queue_table.h"

#include "device_test.h"
#include "session_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using json = nlohmann::ordered_json;
using Keys = std::vector<std::string>;

// Stored rows carry kCreated in both their times, while saves and renames under test are handed
// kNow. A row's updatedAt therefore tells whether a write reached it: still kCreated means
// untouched, kNow means written.
const QDateTime kCreated(QDate(2025, 3, 1), QTime(9, 0));
const QDateTime kNow(QDate(2025, 11, 8), QTime(10, 15, 40));

// A stored product and what a test changes of it.
struct StoredProduct {
    // The tests fill this struct with designated initialisers, which C++ requires in the order of
    // declaration. Moving a field here breaks initialisers such as the one giving sku, quantity
    // and updatedAt, so a new field belongs where the existing lists still follow the order.
    QString id;
    QString name;
    std::optional<QString> branch;
    std::optional<QString> sku;
    qint64 quantity = 0;
    // Equal to the creation time unless a test sets it. The folding tests give kLater to one of
    // two rows, to show when a later update decides which row is shown and when it does not.
    QDateTime updatedAt = kCreated;
    std::optional<QString> barcode;
    // The business of the sessions the tests sign in with. Rows given "b2" stand for another
    // business, which loads, lists, renames and the duplicate checks must pass over.
    QString business = QStringLiteral("b1");
    bool deleted = false;
    // The value "__raw_material__" takes a row off the product list and out of the SKU check, but
    // the form can still load and save such a row.
    std::optional<QString> category;
    std::optional<QString> description;
    // The id of a supplier, which need not exist: one test stores "unknown" to see how the list
    // shows a supplier it cannot find.
    std::optional<QString> supplier;
};

// The json alias is nlohmann's ordered_json, which keeps keys in the order they were written, so
// comparing this result checks the order of the payload's columns as well as which ones are there.
Keys keysOf(const json& object) {
    Keys keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

class ProductCatalogueTest : public test::DeviceTest {
protected:
    // Tests of this fixture start as an admin with no branch chosen. A test that needs an employee
    // or a branch calls signIn again, and the catalogue works under the session saved last.
    void SetUp() override {
        DeviceTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        signIn(test::anAdmin());
    }
    void signIn(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }

    // Inserts straight into the table and not through ProductCatalogue, so nothing is queued and
    // no check runs. That lets a test count only the queue entries of the call under test, and
    // lets it store rows the form would refuse, such as two main rows of one SKU.
    void store(const StoredProduct& p) {
        db::ProductsCompanion o;
        o.branchId = p.branch;
        o.sku = p.sku;
        o.quantity = p.quantity;
        o.barcode = p.barcode;
        o.isDeleted = p.deleted;
        o.categoryId = p.category;
        o.description = p.description;
        o.supplierId = p.supplier;
        o.createdAt = kCreated;
        o.updatedAt = p.updatedAt;
        // Stored as already synchronised, so that a later false can only come from the write under
        // test.
        o.isSynced = true;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(p.id, p.business, p.name, o)));
    }
    void storeSupplier(const QString& id, const QString& name, bool deleted = false) {
        db::SuppliersCompanion o;
        o.isDeleted = deleted;
        runTask(db->insert(db->suppliers(), db::SuppliersCompanion::insert(id, QStringLiteral("b1"), name, o)));
    }
    // Finds the row by id alone, also when it is deleted or belongs to another business. The
    // catalogue's own load leaves those out, so tests that look at a deleted row or at one of "b2"
    // must read it this way.
    std::optional<db::Product> product(const QString& id) {
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingleOrNull(db->products(), byId));
    }
    std::vector<db::SyncQueueData> queue() { return runTask(db->select(db->syncQueue())); }

    // Without a loaded product the save creates a row; with one it edits that row, and the loaded
    // values are what the form's texts are compared with. The result is the row's id in both
    // cases.
    QString save(const ProductFormTexts& texts, std::optional<db::Product> loaded = std::nullopt) {
        return runTask(ProductCatalogue(container).save(std::move(loaded), texts, kNow));
    }
    // Gives the message of a refused save, or nullopt when the save went through. Only the
    // application's Exception counts as a refusal: an error of another type, such as one from the
    // database, passes through and fails the test.
    std::optional<QString> refusalOf(const ProductFormTexts& texts, std::optional<db::Product> loaded = std::nullopt) {
        try {
            save(texts, std::move(loaded));
        } catch (const Exception& e) {
            return e.message();
        }
        return std::nullopt;
    }
    // The session's lines that pass the search, read as one window.
    std::vector<ProductListRow> list(const AppSession& session, const QString& search = QString()) {
        // The limit of 1000 is far above the number of rows a test here stores, so one window
        // holds the whole list.
        return runTask(
            db->run([session, search](db::Executor& ex) { return firstProductLines(ex, session, search, 1000); }));
    }
    // The same lines read as the list reads them: the walk along the list's
    // order, `budget` rows a slice, counting them and keeping every window's
    // last key, then windows of `size` lines, each after the key before it.
    std::vector<ProductListRow> listInWindows(const AppSession& session, const QString& search, int size,
                                              qint64 budget) {
        return runTask(db->run([session, search, size, budget](db::Executor& ex) {
            const kit::KeysetList lines = productLines(session, search);
            qint64 counted = 0;
            std::vector<kit::RowKey> windowEnds;
            kit::KeyScanEnd walked;
            do {
                // A slice may stop before the end of the rows, so each scan starts from the point
                // the one before it returned. The count runs on across slices, which keeps the
                // window ends the same whatever the budget is.
                walked = lines.scan(ex, walked.resume, budget, [&](kit::RowKey&& key) {
                    if (++counted % size == 0) windowEnds.push_back(key);
                });
            } while (!walked.end);
            std::vector<ProductListRow> rows;
            for (qint64 window = 0; window * size < counted; ++window) {
                // An empty key stands for the start of the list. For later windows the index is in
                // range, because window * size below the count means that at least `window` full
                // windows were counted, each of which left a key.
                const kit::RowKey after = window == 0 ? kit::RowKey{} : windowEnds[std::size_t(window - 1)];
                const std::vector<kit::RowKey> keys = lines.keysAfter(ex, after, {}, size);
                for (ProductListRow& row : productLinesOf(ex, session, keys)) rows.push_back(std::move(row));
            }
            return rows;
        }));
    }
    // Keeps the order of the list, so a comparison with a vector of ids checks folding, filtering
    // and sorting at once.
    std::vector<QString> listedIds(const AppSession& session) {
        std::vector<QString> ids;
        for (const ProductListRow& row : list(session)) ids.push_back(row.id);
        return ids;
    }
    // A form with nothing but a name filled in. The other texts keep their defaults, which the
    // checks accept, so a test can change one field and know that this field causes the outcome.
    static ProductFormTexts named(const QString& name) {
        ProductFormTexts texts;
        texts.name = name;
        return texts;
    }
};

// --- The form ------------------------------------------------------------------------

TEST_F(ProductCatalogueTest, ANewProductWithDefaultsIsARowOfTheSessionsBranchQueuedWithEveryColumn) {
    // The form has no text for the branch: a new row takes it from the session. An admin without a
    // branch would make a row of the head office, whose branch is null.
    signIn(test::anEmployee().branch(QStringLiteral("br-1")));
    ProductFormTexts texts = named(QStringLiteral("  Blue Pen "));
    // Text of spaces alone must become null and not an empty string, in the row as well as in the
    // payload.
    texts.sku = QStringLiteral("   ");

    const QString id = save(texts);

    const std::optional<db::Product> row = product(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, QStringLiteral("Blue Pen"));
    EXPECT_EQ(row->branchId, std::optional<QString>(QStringLiteral("br-1")));
    EXPECT_EQ(row->basePrice, Money());
    EXPECT_EQ(row->costPrice, Money());
    EXPECT_EQ(row->quantity, 0);
    EXPECT_EQ(row->minStock, 0);
    EXPECT_EQ(row->itemPurpose, QStringLiteral("resale"));
    EXPECT_TRUE(row->isSellable);
    EXPECT_FALSE(row->sku);
    EXPECT_FALSE(row->barcode);
    EXPECT_FALSE(row->description);
    EXPECT_FALSE(row->isSynced);
    EXPECT_EQ(row->createdAt, kNow);
    EXPECT_EQ(row->updatedAt, kNow);

    const std::vector<db::SyncQueueData> queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].actionType, QStringLiteral("create"));
    EXPECT_EQ(queued[0].tableRef, QStringLiteral("products"));
    EXPECT_EQ(queued[0].recordId, std::optional<QString>(id));
    const json payload = json::parse(queued[0].payload.toStdString());
    // A creation sends the full row, null columns included, and not just what was typed. The list
    // is compared in order, so a column added to the table or moved in it has to be added or moved
    // here too.
    EXPECT_EQ(keysOf(payload), (Keys{"id", "business_id", "branch_id", "category_id", "supplier_id", "name",
                                     "description", "sku", "barcode", "item_purpose", "is_sellable", "base_price",
                                     "cost_price", "quantity", "min_stock", "image", "shelf_location", "is_deleted",
                                     "is_synced", "created_at", "updated_at"}));
    EXPECT_EQ(payload["name"], "Blue Pen");
    EXPECT_EQ(payload["branch_id"], "br-1");
    EXPECT_TRUE(payload["sku"].is_null());
}

TEST_F(ProductCatalogueTest, AnEditKeepsTheRowsBranchCreationAndHiddenColumnsAndQueuesAnUpdate) {
    // A row of the head office, edited below by an employee of br-2. The category and the supplier
    // are not changed by the test, so they show whether the save carries over columns that the
    // form was not asked to change.
    store({.id = QStringLiteral("p1"), .name = QStringLiteral("Flour"), .category = QStringLiteral("__raw_material__"),
           .supplier = QStringLiteral("s1")});
    signIn(test::anEmployee().branch(QStringLiteral("br-2")));
    const std::optional<db::Product> loaded = runTask(ProductCatalogue(container).load(QStringLiteral("p1")));
    ASSERT_TRUE(loaded);
    ProductFormTexts texts = productFormTextsOf(*loaded);
    texts.name = QStringLiteral("Wheat Flour");
    // Spaces around the amount are dropped and the comma is read as a thousands separator, giving
    // 1500.25. The checks further down refuse "12,50", where the comma does not group thousands.
    texts.basePrice = QStringLiteral(" 1,500.25 ");
    // The cost price may be left blank, whereas a blank base price is refused. The stored cost was
    // 0 already, so reading 0 here is no change and cost_price stays out of the queued payload.
    texts.costPrice = QStringLiteral("");  // blank reads 0
    texts.quantity = QStringLiteral("12");
    texts.minStock = QStringLiteral("3");
    texts.description = QStringLiteral(" Sacks ");
    texts.itemPurpose = QStringLiteral("raw_material");
    texts.isSellable = false;

    EXPECT_EQ(save(texts, loaded), QStringLiteral("p1"));

    const db::Product row = *product(QStringLiteral("p1"));
    // The row stays at the head office although the session is at br-2. Taking the branch from the
    // session on an edit would move a shared product into the editor's branch.
    EXPECT_EQ(row.branchId, std::nullopt);
    EXPECT_EQ(row.createdAt, kCreated);
    EXPECT_EQ(row.updatedAt, kNow);
    EXPECT_EQ(row.categoryId, std::optional<QString>(QStringLiteral("__raw_material__")));
    EXPECT_EQ(row.supplierId, std::optional<QString>(QStringLiteral("s1")));
    EXPECT_FALSE(row.isSynced);
    EXPECT_EQ(row.basePrice, Money::fromText(u"1500.25"));
    EXPECT_EQ(row.costPrice, Money());
    EXPECT_EQ(row.quantity, 12);
    EXPECT_EQ(row.minStock, 3);
    EXPECT_EQ(row.description, std::optional<QString>(QStringLiteral("Sacks")));

    const std::vector<db::SyncQueueData> queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].actionType, QStringLiteral("update"));
    const json payload = json::parse(queued[0].payload.toStdString());
    // The columns changed and no other: the row's branch, its SKU and its
    // barcode, left as they were, are not sent.
    EXPECT_EQ(keysOf(payload), (Keys{"id", "business_id", "name", "description", "item_purpose", "is_sellable",
                                     "base_price", "quantity", "min_stock", "updated_at"}));
    EXPECT_EQ(payload["description"], "Sacks");
}

// A form saved as it was loaded changes nothing: the row keeps its update
// time and nothing is queued.
TEST_F(ProductCatalogueTest, AFormSavedUnchangedWritesAndQueuesNothing) {
    // This holds only if productFormTextsOf and the save's readers are exact opposites: a price of
    // 0 is put into the form as "0.0" and must be read back as the same amount. A text that came
    // back as a different value would make opening and saving a form count as an edit.
    store({.id = QStringLiteral("p1"), .name = QStringLiteral("Flour"), .sku = QStringLiteral("FL-1")});
    const std::optional<db::Product> loaded = product(QStringLiteral("p1"));
    ASSERT_TRUE(loaded);

    EXPECT_EQ(save(productFormTextsOf(*loaded), loaded), QStringLiteral("p1"));

    EXPECT_EQ(product(QStringLiteral("p1"))->updatedAt, kCreated);
    EXPECT_TRUE(queue().empty());
}

TEST_F(ProductCatalogueTest, TheLoadSeesOnlyLiveRowsOfTheSessionsBusiness) {
    // The three rows and the missing id cover one condition each: "live" meets all of them, "gone"
    // fails only on the deletion mark, "other" only on the business. Dropping one condition from
    // the load fails exactly one expectation.
    store({.id = QStringLiteral("live"), .name = QStringLiteral("A")});
    store({.id = QStringLiteral("gone"), .name = QStringLiteral("B"), .deleted = true});
    store({.id = QStringLiteral("other"), .name = QStringLiteral("C"), .business = QStringLiteral("b2")});
    ProductCatalogue catalogue(container);
    EXPECT_TRUE(runTask(catalogue.load(QStringLiteral("live"))));
    EXPECT_FALSE(runTask(catalogue.load(QStringLiteral("gone"))));
    EXPECT_FALSE(runTask(catalogue.load(QStringLiteral("other"))));
    EXPECT_FALSE(runTask(catalogue.load(QStringLiteral("missing"))));
}

TEST_F(ProductCatalogueTest, TheChecksRefuseEveryFieldTheReadersRefuseWritingNothing) {
    const QString notAnAmount = amountNotANumberMessage();
    const QString notWhole = QStringLiteral("Enter a whole number, such as 12");
    const struct {
        const char* what;
        // Each case is a small change applied to a valid form, along with a pointer to the member
        // of ProductFormErrors where its message must appear. A lambda without captures converts
        // to this plain function pointer, so the lambdas in the table must not capture.
        void (*change)(ProductFormTexts&);
        QString ProductFormErrors::*field;
        QString message;
    } cases[] = {
        {"a blank name", [](ProductFormTexts& t) { t.name = QStringLiteral("   "); }, &ProductFormErrors::name,
         QStringLiteral("Required")},
        {"a name too long", [](ProductFormTexts& t) { t.name = QString(101, QLatin1Char('x')); },
         &ProductFormErrors::name, QStringLiteral("At most 100 characters")},
        {"a price with a decimal comma", [](ProductFormTexts& t) { t.basePrice = QStringLiteral("12,50"); },
         &ProductFormErrors::basePrice, notAnAmount},
        {"a price with an exponent", [](ProductFormTexts& t) { t.basePrice = QStringLiteral("1e309"); },
         &ProductFormErrors::basePrice, notAnAmount},
        {"a negative price", [](ProductFormTexts& t) { t.basePrice = QStringLiteral("-1.5"); },
         &ProductFormErrors::basePrice, QStringLiteral("The amount cannot be negative")},
        {"a blank base price", [](ProductFormTexts& t) { t.basePrice = QString(); }, &ProductFormErrors::basePrice,
         QStringLiteral("Enter an amount")},
        {"a cost in words", [](ProductFormTexts& t) { t.costPrice = QStringLiteral("cheap"); },
         &ProductFormErrors::costPrice, notAnAmount},
        {"half a unit in stock", [](ProductFormTexts& t) { t.quantity = QStringLiteral("2.5"); },
         &ProductFormErrors::quantity, notWhole},
        {"a barcode in the stock", [](ProductFormTexts& t) { t.quantity = QStringLiteral("4006381333931"); },
         &ProductFormErrors::quantity, quantityTooLargeMessage()},
        {"a negative minimum", [](ProductFormTexts& t) { t.minStock = QStringLiteral("-3"); },
         &ProductFormErrors::minStock, QStringLiteral("The quantity cannot be negative")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting again from a valid form keeps the cases apart: the message can only come from
        // the one field changed. For the quantity "4006381333931", a 13-digit barcode in the wrong
        // field, that is the message for too large a quantity and not the one for a malformed
        // number.
        ProductFormTexts texts = named(QStringLiteral("Pen"));
        c.change(texts);
        EXPECT_EQ(checkProductForm(texts).*c.field, c.message);
        // The same text goes through the save, which must run the checks itself and throw the
        // field's message. A caller that skips checkProductForm is thus still refused.
        EXPECT_EQ(refusalOf(texts), c.message);
    }
    // Nothing was stored by hand in this test, so both tables must be empty after all the refused
    // saves.
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(runTask(db->select(db->products())).empty());
}

// `other` is stored first, then the test's own product with barcode 123, which is edited to have
// the barcode `typed`.
struct BarcodeCase {
    const char* label;
    StoredProduct other;
    const char* typed;
    bool refused;
};

// googletest finds this function by the argument's type, so it must stay in the same namespace as
// BarcodeCase. Without it a failing case would be printed as raw bytes instead of its label.
void PrintTo(const BarcodeCase& c, std::ostream* os) { *os << c.label; }

// The fixture is already a googletest Test, so the parameter comes from WithParamInterface.
// Deriving from TestWithParam as well would bring in a second Test base.
class ProductBarcodeTest : public ProductCatalogueTest, public ::testing::WithParamInterface<BarcodeCase> {};

// The edited product is always "mine", so a refusal must come from the other row. After a refusal
// the row's time and the queue show that nothing was written; after a save the stored barcode is
// the trimmed text, or null when that is empty.
TEST_P(ProductBarcodeTest, ABarcodeOfAnotherLiveProductOfTheBusinessRefusesTheSave) {
    const BarcodeCase& c = GetParam();
    store(c.other);
    store({.id = QStringLiteral("mine"), .name = QStringLiteral("Mine"), .barcode = QStringLiteral("123")});
    const std::optional<db::Product> loaded = runTask(ProductCatalogue(container).load(QStringLiteral("mine")));
    ProductFormTexts texts = productFormTextsOf(*loaded);
    texts.barcode = QString::fromUtf8(c.typed);

    const std::optional<QString> refusal = refusalOf(texts, loaded);

    if (c.refused) {
        EXPECT_EQ(refusal, ProductCatalogue::barcodeTakenMessage());
        EXPECT_TRUE(queue().empty());
        EXPECT_EQ(product(QStringLiteral("mine"))->updatedAt, kCreated);
    } else {
        EXPECT_EQ(refusal, std::nullopt);
        EXPECT_EQ(product(QStringLiteral("mine"))->barcode, texts.barcode.trimmed().isEmpty()
                                                                 ? std::nullopt
                                                                 : std::optional<QString>(texts.barcode.trimmed()));
    }
}

// The typed text is trimmed before it is compared, so " 555 " clashes with "555", and the row
// being edited does not clash with itself. The branch makes no difference, unlike for a SKU.
// Letter case does: "ABC" is saved beside "abc". A blank text becomes null and so clashes with
// nothing, not even an empty barcode.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductBarcodeTest,
    ::testing::Values(
        BarcodeCase{"its own", {.id = "x", .name = "X"}, " 123 ", false},
        BarcodeCase{"another live product", {.id = "x", .name = "X", .barcode = QStringLiteral("555")}, " 555 ", true},
        BarcodeCase{"another branch's product",
                    {.id = "x", .name = "X", .branch = QStringLiteral("br-9"), .barcode = QStringLiteral("555")},
                    "555",
                    true},
        BarcodeCase{"a deleted product", {.id = "x", .name = "X", .barcode = QStringLiteral("555"), .deleted = true},
                    "555", false},
        BarcodeCase{"another business",
                    {.id = "x", .name = "X", .barcode = QStringLiteral("555"), .business = QStringLiteral("b2")},
                    "555",
                    false},
        BarcodeCase{"another letter case", {.id = "x", .name = "X", .barcode = QStringLiteral("abc")}, "ABC", false},
        BarcodeCase{"blank", {.id = "x", .name = "X", .barcode = QStringLiteral("")}, "   ", false}),
    [](const ::testing::TestParamInfo<BarcodeCase>& info) {
        // googletest allows only letters, digits and underscores in these names, so other
        // characters are replaced: "another branch's product" becomes "another_branch_s_product".
        // Two labels must not become equal this way, as test names have to be unique.
        std::string name = info.param.label;
        for (char& ch : name) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char holds for non-ASCII bytes on platforms where it is signed.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// A SKU names one product: the form refuses one that another product of the
// business holds where it would fold into that product's line, and lets a
// product's rows at the head office and at a branch share it.
struct SkuCase {
    const char* label;
    StoredProduct other;
    const char* name;  // the name saved, new at the head office (a branch row where `atBranch`)
    const char* typed;
    // Where this is false the admin of SetUp stays signed in, and the new row has no branch.
    bool atBranch;
    const char* holder;  // the product named in the refusal; nullptr: saved
};

void PrintTo(const SkuCase& c, std::ostream* os) { *os << c.label; }

class ProductSkuTest : public ProductCatalogueTest, public ::testing::WithParamInterface<SkuCase> {};

TEST_P(ProductSkuTest, ASkuOfAnotherProductInTheSamePlaceOrUnderAnotherNameIsRefused) {
    const SkuCase& c = GetParam();
    store(c.other);
    // Signing in after the store makes no difference to `other`, whose branch is written as the
    // case gives it. Only the place of the product saved below depends on the session.
    if (c.atBranch) signIn(test::anEmployee().branch(QStringLiteral("br-1")));
    ProductFormTexts texts = named(QString::fromUtf8(c.name));
    texts.sku = QString::fromUtf8(c.typed);

    const std::optional<QString> refusal = refusalOf(texts);

    if (c.holder) {
        EXPECT_EQ(refusal, skuTakenMessage(QString::fromUtf8(c.holder)));
        // The message is compared with its literal wording too, so that a change of the text in
        // skuTakenMessage is noticed and not just followed.
        EXPECT_EQ(refusal, QStringLiteral("Already the SKU of %1").arg(QString::fromUtf8(c.holder)));
        // One row is `other` alone, and the two rows expected in the other branch are `other` and
        // the new product. The count includes deleted rows and those of other businesses.
        EXPECT_EQ(runTask(db->count(db->products())), 1);
        EXPECT_TRUE(queue().empty());
    } else {
        EXPECT_EQ(refusal, std::nullopt);
        EXPECT_EQ(runTask(db->count(db->products())), 2);
    }
}

// The rule the cases trace: in the same place a SKU is refused whatever the name, so a second main
// "Oil" with OIL-1 is refused. In different places it is refused only if the names differ: a main
// "Oil" beside br-1's "Olive" is refused, but beside br-2's "Oil" it is saved as the same product.
// The SKU is compared trimmed and without regard to case, so " oil-1 " equals "OIL-1", and blank
// SKUs do not clash.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductSkuTest,
    ::testing::Values(
        SkuCase{"another main product", {.id = "x", .name = "Oil", .sku = QStringLiteral("OIL-1")}, "Vinegar",
                " oil-1 ", false, "Oil"},
        SkuCase{"a second main row of the same name", {.id = "x", .name = "Oil", .sku = QStringLiteral("OIL-1")},
                "Oil", "OIL-1", false, "Oil"},
        SkuCase{"the branch's row of another product",
                {.id = "x", .name = "Olive", .branch = QStringLiteral("br-1"), .sku = QStringLiteral("OIL-1")},
                "Oil", "OIL-1", false, "Olive"},
        SkuCase{"another product of the branch",
                {.id = "x", .name = "Oil", .branch = QStringLiteral("br-1"), .sku = QStringLiteral("OIL-1")},
                "Vinegar", "OIL-1", true, "Oil"},
        SkuCase{"the main row of the branch's product",
                {.id = "x", .name = "Oil", .sku = QStringLiteral("OIL-1")}, "Oil", "OIL-1", true, nullptr},
        SkuCase{"a branch's row of the same product",
                {.id = "x", .name = "Oil", .branch = QStringLiteral("br-2"), .sku = QStringLiteral("OIL-1")},
                "Oil", "OIL-1", false, nullptr},
        SkuCase{"a deleted product", {.id = "x", .name = "Oil", .sku = QStringLiteral("OIL-1"), .deleted = true},
                "Vinegar", "OIL-1", false, nullptr},
        SkuCase{"another business",
                {.id = "x", .name = "Oil", .sku = QStringLiteral("OIL-1"), .business = QStringLiteral("b2")},
                "Vinegar", "OIL-1", false, nullptr},
        SkuCase{"a raw material, which the list never shows",
                {.id = "x", .name = "Oil", .sku = QStringLiteral("OIL-1"),
                 .category = QStringLiteral("__raw_material__")},
                "Vinegar", "OIL-1", false, nullptr},
        SkuCase{"another code", {.id = "x", .name = "Oil", .sku = QStringLiteral("OIL-1")}, "Vinegar", "OIL-2",
                false, nullptr},
        SkuCase{"blank", {.id = "x", .name = "Oil", .sku = QStringLiteral(" ")}, "Vinegar", "  ", false, nullptr}),
    [](const ::testing::TestParamInfo<SkuCase>& info) {
        std::string name = info.param.label;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// An edit that keeps the row's SKU is saved, also beside another product of
// it (two devices may each have made one); an edit to another product's SKU
// is refused.
TEST_F(ProductCatalogueTest, AnEditIsRefusedOnlyForASkuNewToTheRow) {
    // Rows a and b already share a SKU in one place, a state the form would not allow but store()
    // can make. Both are named Oil, so the refusal at the end reads the same whichever of them is
    // found.
    store({.id = QStringLiteral("a"), .name = QStringLiteral("Oil"), .sku = QStringLiteral("OIL-1")});
    store({.id = QStringLiteral("b"), .name = QStringLiteral("Oil"), .sku = QStringLiteral("oil-1")});
    store({.id = QStringLiteral("c"), .name = QStringLiteral("Salt"), .sku = QStringLiteral("SALT")});

    const std::optional<db::Product> oil = runTask(ProductCatalogue(container).load(QStringLiteral("b")));
    ProductFormTexts texts = productFormTextsOf(*oil);
    // Spaces and letter case do not make a SKU new: " OIL-1 " and the row's "oil-1" are one code.
    // The check is therefore passed over and the new quantity is saved, where a plain comparison
    // of the texts would have refused the edit.
    texts.sku = QStringLiteral(" OIL-1 ");
    texts.quantity = QStringLiteral("9");
    EXPECT_EQ(refusalOf(texts, oil), std::nullopt);
    EXPECT_EQ(product(QStringLiteral("b"))->quantity, 9);

    const std::optional<db::Product> salt = runTask(ProductCatalogue(container).load(QStringLiteral("c")));
    texts = productFormTextsOf(*salt);
    texts.sku = QStringLiteral("oil-1");
    EXPECT_EQ(refusalOf(texts, salt), skuTakenMessage(QStringLiteral("Oil")));
    EXPECT_EQ(product(QStringLiteral("c"))->sku, std::optional<QString>(QStringLiteral("SALT")));
}

TEST_F(ProductCatalogueTest, AFailingQueueWriteUndoesTheProductsWrite) {
    // The trigger makes each insert into the queue fail. RAISE(ABORT) undoes just the failing
    // statement, so the product's row is gone afterwards only if the save runs both writes in one
    // transaction and rolls it back. Otherwise a product could stay on the device without ever
    // being queued.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                  "BEGIN SELECT RAISE(ABORT, 'queue refused'); END"));
    }));
    // The error comes from the database, so the expectation names std::exception and not a message
    // of the form.
    EXPECT_THROW(save(named(QStringLiteral("Pen"))), std::exception);
    EXPECT_TRUE(runTask(db->select(db->products())).empty());
}

// Whole amounts get ".0" and other amounts keep the digits they need: 1250 cents shows as "12.5",
// and 0.0001 keeps all four decimals. Cutting to two would turn that price into 0 when the form is
// saved.
TEST(ProductFormTexts, PricesShowWithAtLeastOneDecimal) {
    EXPECT_EQ(priceFieldText(Money::fromWhole(1500)), QStringLiteral("1500.0"));
    EXPECT_EQ(priceFieldText(Money::fromCents(1250)), QStringLiteral("12.5"));
    EXPECT_EQ(priceFieldText(Money()), QStringLiteral("0.0"));
    EXPECT_EQ(priceFieldText(Money::fromText(u"0.0001")), QStringLiteral("0.0001"));
}

// --- The list ------------------------------------------------------------------------

struct FoldCase {
    const char* label;
    std::vector<StoredProduct> rows;
    // The id of the row that stands for the whole line.
    QString shown;
};

void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.label; }

class ProductFoldTest : public ProductCatalogueTest, public ::testing::WithParamInterface<FoldCase> {};

// In each of the cases the row expected to be shown is stored second, so taking simply the first
// row of a product would fail.
TEST_P(ProductFoldTest, RowsOfOneProductShowAsOneLine) {
    for (const StoredProduct& p : GetParam().rows) store(p);
    EXPECT_EQ(listedIds(test::anAdmin()), std::vector<QString>{GetParam().shown});
}

// Computed from kCreated, which is initialised first because it stands above in the same file.
const QDateTime kLater = kCreated.addDays(1);

// The cases go down the ranking one step at a time. A main row wins even over a copy that has 5 in
// stock and a later update. Among copies, one in stock beats one without, again despite a later
// update. How much is in stock does not matter: 1 updated later beats 2. At equal times "Pen"
// comes before "pen". A blank SKU counts as none, so the trimmed, lower-cased name joins the rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductFoldTest,
    ::testing::Values(
        FoldCase{"main_row_over_branch_copy",
                 {{.id = "copy", .name = "Pen", .branch = QStringLiteral("br-1"), .sku = QStringLiteral(" ab1 "),
                   .quantity = 5, .updatedAt = kLater},
                  {.id = "main", .name = "Pen", .sku = QStringLiteral("AB1")}},
                 QStringLiteral("main")},
        FoldCase{"copy_in_stock_over_copy_without",
                 {{.id = "empty", .name = "Pen", .branch = QStringLiteral("br-1"), .updatedAt = kLater},
                  {.id = "stocked", .name = "Pen", .branch = QStringLiteral("br-2"), .quantity = 1}},
                 QStringLiteral("stocked")},
        FoldCase{"later_update_on_equal_rank",
                 {{.id = "older", .name = "Pen", .branch = QStringLiteral("br-1"), .quantity = 2},
                  {.id = "newer", .name = "Pen", .branch = QStringLiteral("br-2"), .quantity = 1,
                   .updatedAt = kLater}},
                 QStringLiteral("newer")},
        FoldCase{"first_by_name_on_equal_times",
                 {{.id = "second", .name = "pen", .branch = QStringLiteral("br-2"), .sku = QStringLiteral("S")},
                  {.id = "first", .name = "Pen", .branch = QStringLiteral("br-1"), .sku = QStringLiteral("s")}},
                 QStringLiteral("first")},
        FoldCase{"blank_sku_keyed_by_name",
                 {{.id = "a", .name = "Pen", .branch = QStringLiteral("br-1"), .sku = QStringLiteral("  ")},
                  {.id = "b", .name = " pen "}},
                 QStringLiteral("b")}),
    [](const ::testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.label); });

// Two rows of one key in one place (two main rows of one SKU, made on two
// devices and downloaded, or two of one name) are two products: each shows,
// while the rows of one product at the head office and the branches fold.
TEST_F(ProductCatalogueTest, NoProductHidesBehindAnotherOfItsKeyInTheSamePlace) {
    // "oil" and "oil-2" share a SKU at the head office under different names, so both are lines,
    // while the branch's "oil-br" folds into a main row. The pens and the cups share a name in one
    // place without a SKU. Equal lower-cased names are then ordered as stored, with capitals
    // first: "PEN" before "Pen", "Cup" before "cup".
    store({.id = "oil", .name = "Oil", .sku = QStringLiteral("OIL-1"), .quantity = 20});
    store({.id = "oil-2", .name = "Vinegar", .sku = QStringLiteral(" oil-1"), .quantity = 4, .updatedAt = kLater});
    store({.id = "oil-br", .name = "Oil", .branch = QStringLiteral("br-1"), .sku = QStringLiteral("OIL-1"),
           .quantity = 6, .updatedAt = kLater});
    store({.id = "pen", .name = "Pen"});
    store({.id = "pen-2", .name = "PEN"});
    store({.id = "cup", .name = "Cup", .branch = QStringLiteral("br-1")});
    store({.id = "cup-2", .name = "cup", .branch = QStringLiteral("br-1"), .quantity = 3});

    EXPECT_EQ(listedIds(test::anAdmin()), (std::vector<QString>{"cup", "cup-2", "oil", "pen-2", "pen", "oil-2"}));
    EXPECT_EQ(listedIds(test::anEmployee().branch(QStringLiteral("br-1"))),
              (std::vector<QString>{"cup", "cup-2", "oil", "pen-2", "pen", "oil-2"}));
    // The two are "oil" and "oil-2"; the folded "oil-br" has the same SKU but adds no line of its
    // own.
    EXPECT_EQ(list(test::anAdmin(), QStringLiteral("OIL-1")).size(), 2u);

    // Once "oil" is deleted, "oil-br" does not come up in its place: "oil-2" is still a main row
    // of the same SKU, and the branch's row now folds into that one.
    runTask(ProductCatalogue(container).remove(QStringLiteral("oil")));
    EXPECT_EQ(listedIds(test::anAdmin()), (std::vector<QString>{"cup", "cup-2", "pen-2", "pen", "oil-2"}));
}

TEST_F(ProductCatalogueTest, TheListHidesRawMaterialsDeletedRowsOtherBusinessesAndOtherBranches) {
    store({.id = "main", .name = "Main"});
    store({.id = "mine", .name = "Mine", .branch = QStringLiteral("br-1")});
    store({.id = "theirs", .name = "Theirs", .branch = QStringLiteral("br-2")});
    store({.id = "raw", .name = "Raw", .category = QStringLiteral("__raw_material__")});
    // The second mark of a raw material: the description RAW_MATERIAL hides a row even without the
    // category.
    store({.id = "raw2", .name = "Raw2", .description = QStringLiteral("RAW_MATERIAL")});
    store({.id = "gone", .name = "Gone", .deleted = true});
    store({.id = "other", .name = "Other", .business = QStringLiteral("b2")});

    // The branch limits the list only for an employee who has one. An admin sees every branch also
    // when a branch is chosen, and an employee without a branch sees them all too.
    EXPECT_EQ(listedIds(test::anEmployee().branch(QStringLiteral("br-1"))),
              (std::vector<QString>{"main", "mine"}));
    EXPECT_EQ(listedIds(test::anAdmin().branch(QStringLiteral("br-1"))),
              (std::vector<QString>{"main", "mine", "theirs"}));
    EXPECT_EQ(listedIds(test::anEmployee()), (std::vector<QString>{"main", "mine", "theirs"}));
}

TEST_F(ProductCatalogueTest, TheListSortsByLowerCasedNameAndNamesSuppliersDeletedOrNot) {
    storeSupplier(QStringLiteral("s1"), QStringLiteral("Kampala Wholesale"), true);
    // Ordering by the names as stored would put "Cherry" before "banana", as capitals sort first.
    // The supplier expected in the second line shows that banana stands there.
    store({.id = "b", .name = "banana", .supplier = QStringLiteral("s1")});
    store({.id = "a", .name = "Apple"});
    store({.id = "c", .name = "Cherry", .supplier = QStringLiteral("unknown")});

    const std::vector<ProductListRow> rows = list(test::anAdmin());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, QStringLiteral("a"));
    // A dash stands both for a product without a supplier and for one whose supplier's id is not
    // found. A deleted supplier is still found, so old products keep showing its name.
    EXPECT_EQ(rows[0].supplier, QStringLiteral("-"));
    EXPECT_EQ(rows[1].supplier, QStringLiteral("Kampala Wholesale"));
    EXPECT_EQ(rows[2].supplier, QStringLiteral("-"));
}

TEST_F(ProductCatalogueTest, TheSearchFindsNamesCodesAndSuppliersInAnyCaseButNotDescriptions) {
    storeSupplier(QStringLiteral("s1"), QStringLiteral("Nile Traders"));
    store({.id = "name", .name = "Blue Biro"});
    store({.id = "code", .name = "Zeta", .sku = QStringLiteral("xbirox")});
    store({.id = "supplier", .name = "Yam", .supplier = QStringLiteral("s1")});
    store({.id = "description", .name = "Kettle", .description = QStringLiteral("biro")});
    auto idsFor = [this](const QString& search) {
        std::vector<QString> ids;
        for (const ProductListRow& row : list(test::anAdmin(), search)) ids.push_back(row.id);
        return ids;
    };
    EXPECT_EQ(idsFor(QStringLiteral("BIRO")), (std::vector<QString>{"name", "code"}));
    // The search text is matched anywhere within a field, across the space between words: "ILE TR"
    // lies inside "Nile Traders".
    EXPECT_EQ(idsFor(QStringLiteral("ILE TR")), (std::vector<QString>{"supplier"}));
    EXPECT_EQ(idsFor(QString()).size(), 4u);
    EXPECT_TRUE(idsFor(QStringLiteral(" biro ")).empty());  // not trimmed
}

TEST_F(ProductCatalogueTest, ARenameTrimsAndQueuesTheChangedColumnsForTheBusinessOnly) {
    store({.id = "p1", .name = "Pen", .description = QStringLiteral("Old")});
    store({.id = "p2", .name = "Cup", .business = QStringLiteral("b2")});
    ProductCatalogue catalogue(container);

    // A description of spaces is not "leave as it is": it clears the stored "Old" to null, and the
    // payload sends that null so that the server clears it too.
    runTask(catalogue.rename(QStringLiteral("p1"), QStringLiteral("  Red Pen "), QStringLiteral("   "), kNow));
    // Renaming a product of another business throws nothing and changes nothing. The single queue
    // entry checked below belongs to p1.
    runTask(catalogue.rename(QStringLiteral("p2"), QStringLiteral("Mug"), QString(), kNow));

    const db::Product row = *product(QStringLiteral("p1"));
    EXPECT_EQ(row.name, QStringLiteral("Red Pen"));
    EXPECT_EQ(row.description, std::nullopt);
    EXPECT_EQ(row.updatedAt, kNow);
    EXPECT_EQ(product(QStringLiteral("p2"))->name, QStringLiteral("Cup"));
    const std::vector<db::SyncQueueData> queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].actionType, QStringLiteral("update"));
    const json payload = json::parse(queued[0].payload.toStdString());
    // As with an edit in the form, just the changed columns are sent, together with the ids that
    // find the row and the new update time.
    EXPECT_EQ(keysOf(payload), (Keys{"id", "business_id", "name", "description", "updated_at"}));
    EXPECT_EQ(payload["name"], "Red Pen");
    EXPECT_TRUE(payload["description"].is_null());
}

TEST_F(ProductCatalogueTest, ARenameRefusesABlankOrOverlongNameWritingNothing) {
    store({.id = "p1", .name = "Pen", .description = QStringLiteral("Old")});
    ProductCatalogue catalogue(container);
    const struct {
        QString name;
        QString message;
    } cases[] = {{QStringLiteral("   "), QStringLiteral("Required")},
                 {QString(), QStringLiteral("Required")},
                 {QString(101, QLatin1Char('x')), QStringLiteral("At most 100 characters")}};
    for (const auto& c : cases) {
        // ADD_FAILURE records the failure without throwing, so a rename that wrongly succeeds does
        // not end the loop, and the remaining names are still tried.
        try {
            runTask(catalogue.rename(QStringLiteral("p1"), c.name, QStringLiteral("New"), kNow));
            ADD_FAILURE() << "renamed to \"" << c.name.toStdString() << "\"";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_EQ(product(QStringLiteral("p1"))->name, QStringLiteral("Pen"));
    // The refused call also carried a new description. It must not be stored either: the name is
    // checked before anything is written.
    EXPECT_EQ(product(QStringLiteral("p1"))->description, std::optional<QString>(QStringLiteral("Old")));
    EXPECT_TRUE(queue().empty());
}

TEST_F(ProductCatalogueTest, ADeletionMarksOneRowQueuesItsIdAndLetsABranchCopyTakeTheLine) {
    store({.id = "main", .name = "Pen", .sku = QStringLiteral("P1")});
    // Folds with the main row because SKUs are compared without regard to letter case, so "p1" and
    // "P1" are one product.
    store({.id = "copy", .name = "Pen", .branch = QStringLiteral("br-1"), .sku = QStringLiteral("p1")});
    EXPECT_EQ(listedIds(test::anAdmin()), std::vector<QString>{"main"});

    runTask(ProductCatalogue(container).remove(QStringLiteral("main")));

    EXPECT_EQ(listedIds(test::anAdmin()), std::vector<QString>{"copy"});
    const db::Product gone = *product(QStringLiteral("main"));
    // The row stays in the table with its deletion mark. Only the mark is set: the update time and
    // the synced flag keep their stored values, and the queue entry alone carries the deletion,
    // with nothing but the id.
    EXPECT_TRUE(gone.isDeleted);
    EXPECT_EQ(gone.updatedAt, kCreated);
    EXPECT_TRUE(gone.isSynced);
    EXPECT_FALSE(product(QStringLiteral("copy"))->isDeleted);
    const std::vector<db::SyncQueueData> queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].actionType, QStringLiteral("delete"));
    EXPECT_EQ(queued[0].payload, QStringLiteral("{\"id\":\"main\"}"));
}

// The list read a window at a time holds what one read of every line holds:
// the same lines, folded, filtered and ordered alike, whatever the window.
TEST_F(ProductCatalogueTest, WindowsOfTheListHoldTheLinesOfTheWholeListInOrder) {
    // The rows mix what the list has to sort out: a copy folding by SKU (" p1" into "P1"), two
    // copies folding by name ("cup" and "Cup "), names that match only if É is lower-cased, which
    // SQLite's built-in lower() does not do, and rows hidden for being deleted, raw or another
    // branch's.
    storeSupplier(QStringLiteral("s1"), QStringLiteral("Nile Traders"));
    store({.id = "pen", .name = "Pen", .sku = QStringLiteral("P1"), .supplier = QStringLiteral("s1")});
    store({.id = "pen-copy", .name = "Pen", .branch = QStringLiteral("br-1"), .sku = QStringLiteral(" p1"),
           .quantity = 4, .updatedAt = kLater});
    store({.id = "cup-copy", .name = "cup", .branch = QStringLiteral("br-2"), .quantity = 2});
    store({.id = "cup-empty", .name = "Cup ", .branch = QStringLiteral("br-1"), .updatedAt = kLater});
    store({.id = "eclair", .name = " éclair ", .branch = QStringLiteral("br-1")});
    store({.id = "eclair-main", .name = "ÉCLAIR", .sku = QStringLiteral("  ")});
    store({.id = "zebra", .name = "zebra", .sku = QStringLiteral("Z-9")});
    store({.id = "apple", .name = "Apple", .supplier = QStringLiteral("s1")});
    store({.id = "banana", .name = "banana", .deleted = true});
    store({.id = "raw", .name = "Bolt", .category = QStringLiteral("__raw_material__")});
    store({.id = "theirs", .name = "Mango", .branch = QStringLiteral("br-2"), .sku = QStringLiteral("M1")});

    // The search looks at the row shown for a line, not at the rows folded into it. "-" finds the
    // lines whose supplier shows as a dash, but not the pen: its branch copy has no supplier, yet
    // the main row shown has Nile Traders.
    const struct {
        AppSession session;
        QString search;
        std::vector<QString> ids;
    } cases[] = {
        // Sorted by the lower-cased name: "é" comes after "z".
        {test::anAdmin(), QString(), {"apple", "cup-copy", "theirs", "pen", "zebra", "eclair-main"}},
        {test::anAdmin(), QStringLiteral("NILE"), {"apple", "pen"}},
        {test::anAdmin(), QStringLiteral("-"), {"cup-copy", "theirs", "zebra", "eclair-main"}},
        {test::anAdmin(), QStringLiteral("éc"), {"eclair-main"}},
        // Another branch's rows are not seen: br-1's cup stands alone.
        {test::anEmployee().branch(QStringLiteral("br-1")), QString(), {"apple", "cup-empty", "pen", "zebra",
                                                                        "eclair-main"}},
        {test::anEmployee().branch(QStringLiteral("br-1")), QStringLiteral("p"), {"apple", "cup-empty", "pen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        std::vector<QString> whole;
        for (const ProductListRow& row : list(c.session, c.search)) whole.push_back(row.id);
        EXPECT_EQ(whole, c.ids);
        // Budgets of 1 and 2 stop the walk in the middle of the rows, even within a product's
        // rows, and 100 reads them in one slice. Six lines in windows of 1 and 2 end on a full
        // window, and in windows of 4 on a partial one.
        for (const int size : {1, 2, 4}) {
            for (const qint64 budget : {1, 2, 100}) {
                std::vector<QString> walked;
                for (const ProductListRow& row : listInWindows(c.session, c.search, size, budget)) {
                    walked.push_back(row.id);
                }
                EXPECT_EQ(walked, c.ids) << "windows of " << size << ", slices of " << budget;
            }
        }
    }

    // Each line shows its own row: the main row's supplier, the copy's stock.
    const std::vector<ProductListRow> rows = list(test::anEmployee().branch(QStringLiteral("br-1")));
    ASSERT_EQ(rows.size(), 5u);
    // The name is shown as stored, with its space at the end; trimming applies to the key that
    // joins rows and not to the text of the line.
    EXPECT_EQ(rows[1].name, QStringLiteral("Cup "));
    EXPECT_EQ(rows[1].branchId, std::optional<QString>(QStringLiteral("br-1")));
    EXPECT_EQ(rows[2].supplier, QStringLiteral("Nile Traders"));
    EXPECT_EQ(rows[2].sku, std::optional<QString>(QStringLiteral("P1")));
    EXPECT_EQ(rows[2].createdAt(), kCreated);
}

// Lines of equal names, and rows that come and go between two windows: each
// window is read after the last line shown, so none is skipped or shown
// twice, and a search's windows do the same over the lines it keeps.
TEST_F(ProductCatalogueTest, AWindowAfterTheLastLineShownNeitherSkipsNorRepeatsALine) {
    // Six main rows of one name with different SKUs, so they do not fold. The name alone cannot
    // tell where a window ended among them, so the key must hold more than the name.
    for (int i = 0; i < 6; ++i) {
        store({.id = QStringLiteral("pen-%1").arg(i), .name = "Pen", .sku = QStringLiteral("P%1").arg(i)});
    }
    store({.id = "cup", .name = "Cup"});
    store({.id = "zip", .name = "Zip", .sku = QStringLiteral("pz")});
    const AppSession admin = test::anAdmin();
    // Returns the ids of one window together with the key of its last line, from which the next
    // window is read.
    auto window = [&](const QString& search, const kit::RowKey& after, qint64 limit) {
        return runTask(db->run([admin, search, after, limit](db::Executor& ex) {
            const std::vector<kit::RowKey> keys = productLines(admin, search).keysAfter(ex, after, {}, limit);
            std::pair<std::vector<QString>, kit::RowKey> read;
            for (const ProductListRow& row : productLinesOf(ex, admin, keys)) read.first.push_back(row.id);
            // For an empty window the key stays empty, and an empty key means the start of the
            // list. A caller must stop at an empty window and not go on with its key, or it would
            // read the list again from the top.
            if (!keys.empty()) read.second = keys.back();
            return read;
        }));
    };

    // Equal names as stored: three, then three more.
    const auto [first, firstEnd] = window(QString(), {}, 4);
    EXPECT_EQ(first, (std::vector<QString>{"cup", "pen-0", "pen-1", "pen-2"}));
    // Meanwhile a row before the window's end comes, one after it goes, and
    // one after it comes: the next window follows the last line shown.
    store({.id = "apple", .name = "Apple"});
    // The list now runs apple, cup, pen-0, pen-1, pen-2, pen-3, pen-5, pen-new, zip. Skipping four
    // rows by number would start at pen-2 and show it twice; reading after the key of pen-2 starts
    // at pen-3. Apple came in before that key, so it is not part of this walk.
    runTask(ProductCatalogue(container).remove(QStringLiteral("pen-4")));
    store({.id = "pen-new", .name = "Pen", .sku = QStringLiteral("P9")});
    const auto [second, secondEnd] = window(QString(), firstEnd, 4);
    EXPECT_EQ(second, (std::vector<QString>{"pen-3", "pen-5", "pen-new", "zip"}));
    EXPECT_TRUE(window(QString(), secondEnd, 4).first.empty());

    // A search ("p": "Apple", "Cup" and the pens by name, the zip by its code) in windows of two.
    std::vector<QString> found;
    kit::RowKey after;
    for (;;) {
        auto [ids, end] = window(QStringLiteral("p"), after, 2);
        // The nine lines come as four windows of two and one of a single line, and the sixth is
        // empty and ends the loop. The test stands before `after` is replaced, since the empty
        // window's key would start the search over without end.
        if (ids.empty()) break;
        found.insert(found.end(), ids.begin(), ids.end());
        after = end;
    }
    EXPECT_EQ(found, (std::vector<QString>{"apple", "cup", "pen-0", "pen-1", "pen-2", "pen-3", "pen-5", "pen-new", "zip"}));
}

}  // namespace
}  // namespace vx
