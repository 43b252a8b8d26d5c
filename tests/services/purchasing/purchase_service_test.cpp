// The purchase save over a real database file: the supplier, the invoice, the
// products and the items with their queue rows in one transaction, suppliers
// matched by their exact name and products by name without case or blanks,
// and every refusal or failure leaving nothing behind.
#include "services/purchasing/purchase_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/local/tables/suppliers_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/sync/sync_payload.h"

#include "signed_in_device_test.h"
#include "session_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vx {
namespace {

using purchasing::PurchaseLineInput;
using purchasing::PurchaseRequest;
using purchasing::PurchaseService;
using purchasing::SavedPurchase;
using test::runTask;
using json = nlohmann::ordered_json;

// The 400 milliseconds are there on purpose. A row read back holds whole seconds, so the tests
// compare table columns with kPurchaseStored, while queue payload times are compared with the text
// made from this full value.
const QDateTime kPurchaseTime(QDate(2026, 5, 4), QTime(10, 15, 30, 400), Qt::UTC);
const QDateTime kPurchaseStored(QDate(2026, 5, 4), QTime(10, 15, 30), Qt::UTC);
// The time seeded products carry in createdAt and updatedAt. It must differ from kPurchaseTime,
// because an updatedAt still at this value is how a test knows that a save did not write the
// product.
const QDateTime kEarlier(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);

// Sets only the name, quantity and unit cost; a test that needs a description, batch or expiry
// date assigns it afterwards. Money::fromReal lets a cost keep its decimals, as in 3 at 2.5 making
// 7.5.
PurchaseLineInput aPurchaseLine(const QString& name, qint64 quantity, double unitCost) {
    return PurchaseLineInput{.name = name, .quantity = quantity, .unitCost = Money::fromReal(unitCost)};
}

// The store helpers put rows straight into the tables and add no queue row, so whatever
// queueRows() returns came from the save under test. A test seeds rows, alters the PurchaseRequest
// from request(), passes it to save() or messageOfSave(), then reads the tables back. Seeding
// defaults to business b1, the one the saved rows are expected to carry.
class PurchaseServiceTest : public test::SignedInDeviceTest {
protected:

    // A new supplier "Acme Wholesale" with its contact details and one line.
    static PurchaseRequest request() {
        PurchaseRequest r;
        // The blanks around the supplier name, invoice number and email must be gone from the
        // stored rows. The phone is nothing but blanks and must end as null, not as an empty text.
        r.supplierName = QStringLiteral("  Acme Wholesale ");
        r.invoiceNumber = QStringLiteral(" SI-001 ");
        r.email = QStringLiteral(" sales@acme.test ");
        r.phone = QStringLiteral("   ");
        r.address = QStringLiteral("Plot 4, Kampala");
        r.invoiceDate = QDate(2026, 4, 30);
        // No test seeds a product called Soap, so the first save of this line in a database
        // creates one, and a later save in the same database finds it there.
        r.lines = {aPurchaseLine(QStringLiteral("Soap"), 2, 1500)};
        r.now = kPurchaseTime;
        return r;
    }
    // Each call builds a new PurchaseService over the fixture's container, so a change of session
    // or permission between two saves is seen without signing the device in again. A refusal
    // leaves here as an exception, which messageOfSave() relies on.
    SavedPurchase save(PurchaseRequest r) { return runTask(PurchaseService(container).save(std::move(r))); }
    // Turns a refusal into its text so that a test can compare the whole message. Only Exception
    // is caught; an error of another type passes through and fails the test by itself.
    std::string messageOfSave(PurchaseRequest r) {
        try {
            save(std::move(r));
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        // A save that succeeds gives a text no test expects, so a missing refusal shows up as a
        // failed comparison instead of passing unnoticed.
        return "(no refusal)";
    }

    // The contact fields are left unset. The reuse test needs this: an email or address found on
    // the row after a save could only have come from the request.
    void storeSupplier(const QString& id, const QString& name, bool deleted = false,
                       const QString& business = QStringLiteral("b1")) {
        db::SuppliersCompanion o;
        o.isDeleted = deleted;
        runTask(db->insert(db->suppliers(), db::SuppliersCompanion::insert(id, business, name, o)));
    }
    // The cost of 100, base price of 180 and supplier s-old are fixed starting values that differ
    // from what the restocking lines carry, so a test can tell which columns a restock replaced
    // and which it left. No suppliers row is stored for s-old.
    void storeProduct(const QString& id, const QString& name, qint64 stock, std::optional<QString> branch = {},
                      bool deleted = false, const QString& business = QStringLiteral("b1")) {
        db::ProductsCompanion o;
        o.quantity = stock;
        o.costPrice = Money::fromWhole(100);
        o.basePrice = Money::fromWhole(180);
        o.branchId = std::move(branch);
        o.isDeleted = deleted;
        o.supplierId = std::optional<QString>(QStringLiteral("s-old"));
        o.createdAt = kEarlier;
        o.updatedAt = kEarlier;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, business, name, o)));
    }
    // Reads the row from the database, so the assertions check what was committed and not what the
    // save reported.
    db::Product product(const QString& id) {
        db::Query q;
        q.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), q));
    }
    // Gives the permission to user u1 of business b1 by writing the grant row directly. The row's
    // id is built from the key, so one test should grant a given key once.
    void grant(const QString& key) {
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QStringLiteral("g-") + key, QStringLiteral("b1"),
                                                                 QStringLiteral("user"), QStringLiteral("u1"), key)));
    }
    // Runs raw SQL for what the typed helpers do not offer: emptying a table between cases and
    // installing triggers that make a later insert fail. The lambda holds its own copy of the text
    // for as long as the task needs it.
    void execute(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
    // json is ordered_json here, which keeps the keys in the order they were written. The plain
    // nlohmann type would sort them, and the comparisons of key order would no longer test
    // anything.
    static json payloadOf(const db::SyncQueueData& row) { return json::parse(row.payload.toStdString()); }
};

// --- The save ---------------------------------------------------------------------

TEST_F(PurchaseServiceTest, ANewSupplierNewAndRestockedProductsAndTheirQueueRows) {
    // Chosen to land exactly on the ceiling: 999994 in stock plus the 5 bought below gives 999999,
    // the largest stock a product may hold.
    storeProduct(QStringLiteral("p-rice"), QStringLiteral("Rice"), 999994);
    PurchaseRequest r = request();
    PurchaseLineInput sugar = aPurchaseLine(QStringLiteral("  Sugar "), 3, 2.5);
    sugar.description = QStringLiteral(" White, 1 kg ");
    sugar.batch = QStringLiteral("  B-17 ");
    sugar.expiryDate = QDate(2027, 1, 31);
    // The four lines take different paths: a new product, a line without a name, a restock of a
    // stored product, and a restock of a product this same save has just created. The last one
    // works only if the lookup for a line sees what earlier lines wrote.
    r.lines = {sugar,
               aPurchaseLine(QStringLiteral("   "), 3, 100),     // counts in the total only
               aPurchaseLine(QStringLiteral("RICE "), 5, 1200),  // restocks "Rice"
               aPurchaseLine(QStringLiteral("sugar"), 1, 2.5)};  // the sugar of line 1
    const SavedPurchase saved = save(std::move(r));

    // 7.5 + 300 + 6000 + 2.5
    EXPECT_EQ(saved.total, Money::fromText(u"6310"));
    EXPECT_TRUE(saved.supplierCreated);
    // Four lines went in and three come out, because the nameless one gets no product and no item.
    // From there the positions shift: saved.lines[1] is the RICE line, third in the request.
    ASSERT_EQ(saved.lines.size(), 3u);
    EXPECT_TRUE(saved.lines[0].productCreated);
    EXPECT_EQ(saved.lines[1].productId, "p-rice");
    EXPECT_FALSE(saved.lines[1].productCreated);
    EXPECT_EQ(saved.lines[2].productId, saved.lines[0].productId);
    EXPECT_FALSE(saved.lines[2].productCreated);

    const auto suppliers = runTask(db->select(db->suppliers()));
    ASSERT_EQ(suppliers.size(), 1u);
    EXPECT_EQ(suppliers[0].id, saved.supplierId);
    EXPECT_EQ(suppliers[0].businessId, "b1");
    EXPECT_EQ(suppliers[0].name, "Acme Wholesale");
    EXPECT_EQ(suppliers[0].email, QString("sales@acme.test"));
    EXPECT_FALSE(suppliers[0].phone.has_value());
    EXPECT_EQ(suppliers[0].address, QString("Plot 4, Kampala"));
    EXPECT_EQ(suppliers[0].createdAt, kPurchaseStored);

    const auto invoices = runTask(db->select(db->supplierInvoices()));
    ASSERT_EQ(invoices.size(), 1u);
    EXPECT_EQ(invoices[0].id, saved.invoiceId);
    // The total of 6310 includes the 300 of the nameless line, although the three stored items add
    // up to only 6010. The sum of an invoice's items therefore need not equal its total.
    EXPECT_EQ(invoices[0].supplierId, saved.supplierId);
    EXPECT_EQ(invoices[0].invoiceNumber, "SI-001");
    EXPECT_EQ(invoices[0].invoiceDate, "2026-04-30");
    EXPECT_EQ(invoices[0].totalAmount, Money::fromText(u"6310"));
    EXPECT_EQ(invoices[0].paidAmount, Money());
    EXPECT_EQ(invoices[0].status, "unpaid");
    EXPECT_EQ(invoices[0].updatedAt, kPurchaseStored);

    // The new product took both lines; its cost keeps its decimals.
    const db::Product made = product(saved.lines[0].productId);
    // The name comes from the line that created the product, trimmed; the later "sugar" adds its
    // quantity, 3 + 1 = 4, without renaming it. Having no branch makes it a head-office product,
    // which later purchases can match. The base price starts equal to the unit cost.
    EXPECT_EQ(made.name, "Sugar");
    EXPECT_EQ(made.description, QString("White, 1 kg"));
    EXPECT_EQ(made.supplierId, saved.supplierId);
    EXPECT_FALSE(made.branchId.has_value());
    EXPECT_EQ(made.quantity, 4);
    EXPECT_EQ(made.costPrice, Money::fromText(u"2.5"));
    EXPECT_EQ(made.basePrice, Money::fromText(u"2.5"));
    EXPECT_EQ(made.itemPurpose, "resale");
    // The restock may reach the stock ceiling; it leaves the base price and supplier.
    const db::Product rice = product(QStringLiteral("p-rice"));
    EXPECT_EQ(rice.quantity, 999999);
    // The cost is replaced by the latest one, from 100 to 1200, not averaged over the stock.
    EXPECT_EQ(rice.costPrice, Money::fromWhole(1200));
    EXPECT_EQ(rice.basePrice, Money::fromWhole(180));
    EXPECT_EQ(rice.supplierId, QString("s-old"));
    EXPECT_EQ(rice.name, "Rice");
    EXPECT_EQ(rice.updatedAt, kPurchaseStored);

    // An item is described by the name typed on its line, trimmed but with its case kept: "RICE",
    // not the product's "Rice". The line's own description, "White, 1 kg", goes to the product
    // instead.
    const struct {
        const char* description;
        std::optional<QString> expiry;
        std::optional<QString> batch;
        qint64 quantity;
        const char16_t* total;
    } expectedItems[] = {{"Sugar", QStringLiteral("2027-01-31"), QStringLiteral("B-17"), 3, u"7.5"},
                         {"RICE", std::nullopt, std::nullopt, 5, u"6000"},
                         {"sugar", std::nullopt, std::nullopt, 1, u"2.5"}};
    // Items are fetched by the ids the save returned, so the check does not depend on the order of
    // rows in the table. The index is shared with expectedItems, which works because the line
    // count was asserted to be 3 above.
    for (std::size_t i = 0; i < saved.lines.size(); ++i) {
        SCOPED_TRACE(i);
        db::Query byId;
        byId.where = db->supplierInvoiceItems().id().equals(saved.lines[i].itemId);
        const db::SupplierInvoiceItem item = runTask(db->getSingle(db->supplierInvoiceItems(), byId));
        EXPECT_EQ(item.supplierInvoiceId, saved.invoiceId);
        EXPECT_EQ(item.productId, saved.lines[i].productId);
        EXPECT_EQ(item.description, expectedItems[i].description);
        EXPECT_EQ(item.expiryDate, expectedItems[i].expiry);
        EXPECT_EQ(item.batchNumber, expectedItems[i].batch);
        EXPECT_EQ(item.quantity, expectedItems[i].quantity);
        EXPECT_EQ(item.total, Money::fromText(expectedItems[i].total));
    }

    // Supplier; product and item per line; the invoice last.
    const auto queued = queueRows();
    // An empty keys list means the key order is not compared for that row; the same kind of
    // payload is checked fully higher in the table. The third line queues an update and not a
    // second create, since the first line had already made the sugar product.
    const struct {
        const char* table;
        const char* action;
        QString record;
        std::vector<std::string> keys;
    } expectedQueue[] = {
        {"suppliers", "create", saved.supplierId,
         {"id", "business_id", "name", "email", "phone", "address", "is_deleted"}},
        {"products", "create", saved.lines[0].productId,
         {"id", "business_id", "supplier_id", "name", "description", "cost_price", "base_price", "quantity",
          "min_stock", "created_at", "updated_at"}},
        {"supplier_invoice_items", "create", saved.lines[0].itemId,
         {"id", "supplier_invoice_id", "product_id", "description", "expiry_date", "batch_number", "quantity",
          "unit_cost", "total"}},
        {"products", "update", "p-rice", {"id", "business_id", "quantity", "cost_price", "updated_at"}},
        {"supplier_invoice_items", "create", saved.lines[1].itemId, {}},
        {"products", "update", saved.lines[0].productId, {}},
        {"supplier_invoice_items", "create", saved.lines[2].itemId, {}},
        {"supplier_invoices", "create", saved.invoiceId,
         {"id", "business_id", "supplier_id", "invoice_number", "invoice_date", "total_amount", "status", "created_at"}}};
    // Must be an ASSERT: the loop and the fixed positions used after it, up to queued[7], would
    // read past the end of a shorter list.
    ASSERT_EQ(queued.size(), std::size(expectedQueue));
    for (std::size_t i = 0; i < queued.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queued[i].tableRef, expectedQueue[i].table);
        EXPECT_EQ(queued[i].actionType, expectedQueue[i].action);
        EXPECT_EQ(queued[i].recordId, expectedQueue[i].record);
        EXPECT_EQ(queued[i].businessId, "b1");
        EXPECT_EQ(queued[i].userId, "u1");
        if (!expectedQueue[i].keys.empty()) {
            EXPECT_EQ(test::payloadKeysOf(payloadOf(queued[i])), expectedQueue[i].keys);
        }
    }
    const json supplier = payloadOf(queued[0]);
    EXPECT_EQ(supplier["name"], "Acme Wholesale");
    EXPECT_EQ(supplier["email"], "sales@acme.test");
    // An absent phone is sent as an explicit null under its key, which the key list above also
    // expects.
    EXPECT_TRUE(supplier["phone"].is_null());
    EXPECT_EQ(supplier["is_deleted"], false);
    const json created = payloadOf(queued[1]);
    EXPECT_EQ(created["cost_price"], 2.5);
    EXPECT_EQ(created["base_price"], 2.5);
    // A payload is a snapshot taken at its own step. The create row says 3, the stock after the
    // first line, although the table ends at 4; the later update row, queued[5], carries the 4.
    // Quantities are sent as the resulting stock, not as the amount added.
    EXPECT_EQ(created["quantity"], 3);
    EXPECT_EQ(created["min_stock"], 0);
    EXPECT_EQ(created["description"], "White, 1 kg");
    EXPECT_EQ(created["created_at"], db::payloadTimeText(kPurchaseTime).toStdString());
    const json firstItem = payloadOf(queued[2]);
    EXPECT_EQ(firstItem["expiry_date"], "2027-01-31");
    EXPECT_EQ(firstItem["batch_number"], "B-17");
    EXPECT_EQ(firstItem["unit_cost"], 2.5);
    EXPECT_EQ(firstItem["total"], 7.5);
    // The type is tested separately because nlohmann compares numbers by value: 3 == 3.0 holds, so
    // an equality check alone would let a quantity written as a decimal pass.
    EXPECT_TRUE(firstItem["quantity"].is_number_integer());
    const json restock = payloadOf(queued[3]);
    EXPECT_EQ(restock["quantity"], 999999);
    EXPECT_EQ(restock["cost_price"], 1200.0);
    EXPECT_EQ(restock["updated_at"], db::payloadTimeText(kPurchaseTime).toStdString());
    EXPECT_TRUE(payloadOf(queued[4])["expiry_date"].is_null());
    EXPECT_TRUE(payloadOf(queued[4])["batch_number"].is_null());
    EXPECT_EQ(payloadOf(queued[5])["quantity"], 4);
    const json invoice = payloadOf(queued[7]);
    EXPECT_EQ(invoice["invoice_number"], "SI-001");
    EXPECT_EQ(invoice["invoice_date"], "2026-04-30");
    EXPECT_EQ(invoice["total_amount"], 6310.0);
    EXPECT_EQ(invoice["status"], "unpaid");
    EXPECT_EQ(invoice["created_at"], db::payloadTimeText(kPurchaseTime).toStdString());
}

// Only a live supplier of the business with exactly the trimmed name is reused,
// and then nothing about it is written or queued.
TEST_F(PurchaseServiceTest, ASupplierIsReusedOnlyByItsExactNameWithinTheBusiness) {
    // Each row after the first breaks one condition of the match: case, inner blanks, being live,
    // the business. The request's name has outer blanks, so the first row also shows that trimming
    // comes before the comparison.
    const struct {
        const char* label;
        const char* stored;
        bool deleted;
        const char* business;
        bool reused;
    } cases[] = {{"same name", "Acme Wholesale", false, "b1", true},
                 {"other case", "acme wholesale", false, "b1", false},
                 {"other inner blanks", "Acme  Wholesale", false, "b1", false},
                 {"deleted", "Acme Wholesale", true, "b1", false},
                 {"other business", "Acme Wholesale", false, "b2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one database, so the supplier and queue rows of the previous case are
        // removed first; otherwise the supplier it created would be matched and the row counts
        // would be off. Products and invoices stay, which none of the checks below count.
        execute(QStringLiteral("DELETE FROM suppliers"));
        execute(QStringLiteral("DELETE FROM sync_queue"));
        storeSupplier(QStringLiteral("s-known"), QString::fromUtf8(c.stored), c.deleted, QString::fromUtf8(c.business));
        const SavedPurchase saved = save(request());
        EXPECT_EQ(saved.supplierCreated, !c.reused);
        EXPECT_EQ(saved.supplierId == "s-known", c.reused);
        // The select has no filter, so deleted suppliers and those of other businesses count too:
        // the seeded row alone when it is reused, that row plus the new one otherwise.
        EXPECT_EQ(runTask(db->select(db->suppliers())).size(), c.reused ? 1u : 2u);
        const auto queued = queueRows();
        ASSERT_FALSE(queued.empty());
        EXPECT_EQ(queued[0].tableRef == "suppliers", !c.reused);
        // The request carries an email and an address and the stored supplier has neither. Both
        // must still be missing, so a reused supplier is not completed from the request.
        if (c.reused) {
            const db::Supplier kept = runTask(db->select(db->suppliers()))[0];
            EXPECT_FALSE(kept.email.has_value());
            EXPECT_FALSE(kept.address.has_value());
        }
    }
}

// Branch copies, deleted products and other businesses' products are never
// matched or changed; a head-office product is, whatever its case and blanks.
TEST_F(PurchaseServiceTest, OnlyTheBusinesssLiveHeadOfficeProductIsRestocked) {
    // Three products named Salt, each ruled out for a single reason: it belongs to a branch, it is
    // deleted, or it is another business's. If one of these conditions were dropped from the
    // lookup, that product would be restocked and the checks below would fail.
    storeProduct(QStringLiteral("p-branch"), QStringLiteral("Salt"), 10, QStringLiteral("br1"));
    storeProduct(QStringLiteral("p-deleted"), QStringLiteral("Salt"), 10, std::nullopt, true);
    storeProduct(QStringLiteral("p-other"), QStringLiteral("Salt"), 10, std::nullopt, false, QStringLiteral("b2"));
    // Here the stored name has the blanks, so the comparison has to trim the column as well as the
    // typed text. The stock goes from 7 to 7 + 2 = 9.
    storeProduct(QStringLiteral("p-oil"), QStringLiteral("  Cooking Oil "), 7);
    PurchaseRequest r = request();
    r.lines = {aPurchaseLine(QStringLiteral("salt"), 4, 300), aPurchaseLine(QStringLiteral("cooking oil"), 2, 9000)};
    const SavedPurchase saved = save(std::move(r));

    ASSERT_EQ(saved.lines.size(), 2u);
    EXPECT_TRUE(saved.lines[0].productCreated);
    EXPECT_EQ(product(saved.lines[0].productId).quantity, 4);
    for (const char* untouched : {"p-branch", "p-deleted", "p-other"}) {
        SCOPED_TRACE(untouched);
        const db::Product p = product(QString::fromUtf8(untouched));
        EXPECT_EQ(p.quantity, 10);
        EXPECT_EQ(p.updatedAt, kEarlier);
    }
    EXPECT_EQ(saved.lines[1].productId, "p-oil");
    EXPECT_EQ(product(QStringLiteral("p-oil")).quantity, 9);
}

// The limit applies to the stock after the purchase, not to the line's quantity alone: 999990 + 20
// = 1000010 is refused although 20 is a small amount.
TEST_F(PurchaseServiceTest, AStockPastTheCeilingIsRefusedWithTheKitsWordsAndWritesNothing) {
    storeProduct(QStringLiteral("p-rice"), QStringLiteral("Rice"), 999990);
    PurchaseRequest r = request();
    r.lines = {aPurchaseLine(QStringLiteral("Rice"), 20, 1000)};
    EXPECT_EQ(messageOfSave(std::move(r)),
              "Rice would have 1,000,010 in stock, more than the 999,999 a product can hold.");
    EXPECT_EQ(product(QStringLiteral("p-rice")).quantity, 999990);

    // Two lines of one new product count together.
    r = request();
    // Either line alone would fit, but 600000 + 400000 = 1000000 is one too many. The refusal
    // names the product as the offending line typed it, "beans", and the whole save is dropped, so
    // the first line leaves no product behind: only Rice is counted below.
    r.lines = {aPurchaseLine(QStringLiteral("Beans"), 600000, 1), aPurchaseLine(QStringLiteral("beans "), 400000, 1)};
    EXPECT_EQ(messageOfSave(std::move(r)),
              "beans would have 1,000,000 in stock, more than the 999,999 a product can hold.");
    EXPECT_EQ(runTask(db->select(db->products())).size(), 1u);
    EXPECT_TRUE(runTask(db->select(db->supplierInvoices())).empty());
    EXPECT_TRUE(queueRows().empty());
}

// A plain TEST without the fixture, because purchaseTotal works from the lines alone and needs
// neither database nor session. A nameless line counts, 3 x 100 + 1 = 301, which matches what the
// save stores as the invoice total.
TEST(PurchaseTotal, CountsEveryLineWithItsQuantityAndItsExactCost) {
    const struct {
        const char* label;
        std::vector<PurchaseLineInput> lines;
        const char16_t* total;
    } cases[] = {
        {"no lines", {}, u"0"},
        {"decimals kept", {aPurchaseLine(QStringLiteral("A"), 3, 2.5)}, u"7.5"},
        {"blank name counts", {aPurchaseLine(QStringLiteral(""), 3, 100), aPurchaseLine(QStringLiteral("A"), 1, 1)},
         u"301"},
        {"quantities multiply", {aPurchaseLine(QStringLiteral("A"), 4, 50), aPurchaseLine(QStringLiteral("B"), 1, 15)},
         u"215"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(purchasing::purchaseTotal(c.lines), Money::fromText(c.total));
    }
}

// --- Refusals and failures -----------------------------------------------------------

struct PurchaseRefusal {
    // Becomes the last part of the test's name, so it has to be unique in the list and made only
    // of characters GoogleTest accepts in names.
    const char* label;
    const char* before;  // SQL run before the save, or none
    // A plain function pointer, so the lambdas in the list cannot capture anything. Null leaves
    // the request as it is, for cases where the database causes the failure.
    void (*change)(PurchaseRequest&);
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PurchaseRefusal. Without it a failure would print the parameter as raw bytes.
void PrintTo(const PurchaseRefusal& c, std::ostream* os) { *os << c.label; }

class PurchaseRefusalTest : public PurchaseServiceTest, public ::testing::WithParamInterface<PurchaseRefusal> {};

TEST_P(PurchaseRefusalTest, RefusesAndLeavesNothingBehind) {
    const PurchaseRefusal& c = GetParam();
    storeProduct(QStringLiteral("p-rice"), QStringLiteral("Rice"), 5);
    if (c.before) execute(QString::fromUtf8(c.before));
    PurchaseRequest r = request();
    r.lines.push_back(aPurchaseLine(QStringLiteral("Rice"), 2, 1000));
    if (c.change) c.change(r);
    EXPECT_EQ(messageOfSave(std::move(r)), c.message);
    EXPECT_TRUE(runTask(db->select(db->suppliers())).empty());
    EXPECT_TRUE(runTask(db->select(db->supplierInvoices())).empty());
    EXPECT_TRUE(runTask(db->select(db->supplierInvoiceItems())).empty());
    // Only Rice with its 5 may remain. That covers both kinds of product write at once: the Soap
    // of the first line must not exist, and the restock of 2 must not have stuck.
    const auto products = runTask(db->select(db->products()));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].quantity, 5);
    EXPECT_TRUE(queueRows().empty());
}

// Refusals of the input give their own words; a database error gets "Error saving invoice: " in
// front. The triggers strike at different depths: AnItemInsertFails at the first item,
// AProductsQueueRowFails at the Rice restock, when Soap and its item are already written, and
// TheInvoicesQueueRowFails at the last queue row. RestockPastTheCeiling uses a quantity that is
// allowed by itself, 999995, and fails only on 5 + 999995 = 1000000.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseRefusalTest,
    ::testing::Values(
        PurchaseRefusal{"BlankSupplier", nullptr, [](PurchaseRequest& r) { r.supplierName = QStringLiteral("  "); },
                        "Enter supplier name"},
        PurchaseRefusal{"BlankInvoiceNumber", nullptr, [](PurchaseRequest& r) { r.invoiceNumber = QString(); },
                        "Enter invoice number"},
        PurchaseRefusal{"OnlyBlankNames", nullptr,
                        [](PurchaseRequest& r) { r.lines = {aPurchaseLine(QStringLiteral(" "), 3, 100)}; },
                        "Add at least one product"},
        PurchaseRefusal{"NoLines", nullptr, [](PurchaseRequest& r) { r.lines.clear(); }, "Add at least one product"},
        PurchaseRefusal{"QuantityZero", nullptr, [](PurchaseRequest& r) { r.lines[1].quantity = 0; },
                        "Line 2: Quantity must be at least 1"},
        PurchaseRefusal{"QuantityABarcode", nullptr, [](PurchaseRequest& r) { r.lines[1].quantity = 4006381333931; },
                        "Line 2: The quantity cannot be more than 999,999"},
        PurchaseRefusal{"CostNegative", nullptr,
                        [](PurchaseRequest& r) { r.lines[1].unitCost = Money::fromWhole(-20); },
                        "Line 2: The unit cost cannot be negative"},
        PurchaseRefusal{"CostABarcode", nullptr,
                        [](PurchaseRequest& r) { r.lines[1].unitCost = Money::fromWhole(4006381333931); },
                        "Line 2: The amount cannot be more than 999,999,999,999"},
        PurchaseRefusal{"NameTooLong", nullptr,
                        [](PurchaseRequest& r) { r.lines[1].name = QString(101, QLatin1Char('r')); },
                        "Line 2: A name can be at most 100 characters"},
        PurchaseRefusal{"RestockPastTheCeiling", nullptr, [](PurchaseRequest& r) { r.lines[1].quantity = 999995; },
                        "Rice would have 1,000,000 in stock, more than the 999,999 a product can hold."},
        PurchaseRefusal{"AProductsQueueRowFails",
                        "CREATE TRIGGER refuse_purchase_queue BEFORE INSERT ON sync_queue "
                        "WHEN NEW.table_name = 'products' AND NEW.action_type = 'update' "
                        "BEGIN SELECT RAISE(ABORT, 'queue full'); END",
                        nullptr, "Error saving invoice: queue full"},
        PurchaseRefusal{"TheInvoicesQueueRowFails",
                        "CREATE TRIGGER refuse_purchase_queue BEFORE INSERT ON sync_queue "
                        "WHEN NEW.table_name = 'supplier_invoices' BEGIN SELECT RAISE(ABORT, 'queue full'); END",
                        nullptr, "Error saving invoice: queue full"},
        PurchaseRefusal{"AnItemInsertFails",
                        "CREATE TRIGGER refuse_purchase_item BEFORE INSERT ON supplier_invoice_items "
                        "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END",
                        nullptr, "Error saving invoice: disk trouble"}),
    [](const auto& info) { return std::string(info.param.label); });

// The session is checked first and the permission second. The same request is then accepted once
// products.stock is granted, without a new sign-in, so the earlier refusals can only have come
// from the missing session and permission.
TEST_F(PurchaseServiceTest, RefusesWithoutASessionOrWithoutTheStockPermission) {
    runTask(container.read(sessionNotifierProvider).clear());
    EXPECT_EQ(messageOfSave(request()), "Not logged in. Please log in again.");

    signIn(test::anEmployee());
    EXPECT_EQ(messageOfSave(request()), PurchaseService::permissionMessage().toStdString());
    EXPECT_TRUE(runTask(db->select(db->supplierInvoices())).empty());
    EXPECT_TRUE(queueRows().empty());

    grant(QStringLiteral("products.stock"));
    const SavedPurchase saved = save(request());
    EXPECT_EQ(runTask(db->select(db->supplierInvoices())).size(), 1u);
    // The invoice's row is the last one queued, after the supplier, product and item it refers to.
    EXPECT_EQ(queueRows().back().recordId, saved.invoiceId);
}

}  // namespace
}  // namespace vx
