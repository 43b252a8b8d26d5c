/*
 * Checks listing, loading, paying, deleting and editing supplier invoices by calling the real
 * service on the fixture's database and then reading back the stored rows. A test seeds rows
 * through the store helpers, runs one or more service calls to completion, and compares both the
 * changed records and the entries added to the sync queue. Refusals are compared by message text,
 * in most cases with a check that nothing was queued. The session and the permission grants are
 * shared state, so the order of signing in, granting and calling the service matters within a
 * test.
 */
#include "services/purchasing/supplier_invoices.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "signed_in_device_test.h"
#include "row_builders.h"
#include "session_builder.h"
#include "test_support.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx::purchasing {
namespace {

using test::anAdmin;
using test::runTask;

// A fixed UTC instant passed in as the time of the change, so the stored update time can be
// compared exactly. It lies after the March 2026 creation times that storeInvoice writes, so an
// update time equal to it can't be a leftover creation time.
const QDateTime kEditTime(QDate(2026, 4, 2), QTime(9, 30), Qt::UTC);

// The helpers insert rows straight into the tables and bypass the service, so seeding adds nothing
// to the sync queue. Tests can therefore count queue rows from zero. The defaults put rows in
// business b1, the one the session works in; b2 stands for another business.
class SupplierInvoicesTest : public test::SignedInDeviceTest {
protected:
    // Builds a new service for each call. What carries over between calls is the database and the
    // session, so a sign-out or a new grant is seen by the next call.
    SupplierInvoiceService service() { return SupplierInvoiceService(container); }

    void storeSupplier(const QString& id, const QString& name, const QString& business = QStringLiteral("b1"),
                       bool deleted = false) {
        db::SuppliersCompanion o;
        o.isDeleted = deleted;
        runTask(db->insert(db->suppliers(), db::SuppliersCompanion::insert(id, business, name, o)));
    }
    // The status is written as "unpaid" whatever amount is passed as paid, so a stored row can
    // hold 100 paid and still say "unpaid". A test that expects another status thus proves the
    // service worked it out. The day sets the creation date within March 2026, while the invoice
    // date stays 2026-03-01 for each row, so list order can be tested on the creation time alone.
    void storeInvoice(const QString& id, double total, double paid = 0, int day = 1,
                      const QString& business = QStringLiteral("b1"), bool deleted = false,
                      const QString& supplier = QStringLiteral("s1")) {
        db::SupplierInvoicesCompanion o;
        o.totalAmount = Money::fromReal(total);
        o.paidAmount = Money::fromReal(paid);
        o.status = QStringLiteral("unpaid");
        o.isDeleted = deleted;
        o.createdAt = QDateTime(QDate(2026, 3, day), QTime(8, 0), Qt::UTC);
        runTask(db->insert(db->supplierInvoices(),
                           db::SupplierInvoicesCompanion::insert(id, business, supplier, QStringLiteral("SI-") + id,
                                                                 QStringLiteral("2026-03-01"), o)));
    }
    // An empty product makes an item that belongs to no stock record. The item total is derived
    // from cost times quantity, but the invoice total is not updated: the caller must pass
    // storeInvoice a matching total.
    void storeItem(const QString& id, const QString& invoice, std::optional<QString> product, qint64 quantity,
                   double unitCost, const QString& description = QStringLiteral("Rice")) {
        db::SupplierInvoiceItemsCompanion o;
        o.productId = std::move(product);
        o.quantity = quantity;
        o.unitCost = Money::fromReal(unitCost);
        o.total = Money::fromReal(unitCost) * quantity;
        runTask(db->insert(db->supplierInvoiceItems(), db::SupplierInvoiceItemsCompanion::insert(id, invoice,
                                                                                                 description, o)));
    }
    void storeProduct(const QString& id, qint64 stock, double cost = 100, const QString& name = QStringLiteral("Rice")) {
        db::ProductsCompanion o;
        o.quantity = stock;
        o.costPrice = Money::fromReal(cost);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, QStringLiteral("b1"), name, o)));
    }
    // Gives the key to user u1 within business b1. The tests call it after signing in as an
    // employee, so a grant must take effect on the running session without a new sign-in.
    void grant(const QString& key) {
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QStringLiteral("g-") + key, QStringLiteral("b1"),
                                                                 QStringLiteral("user"), QStringLiteral("u1"), key)));
    }
    template <class Table>
    typename Table::Row row(const Table& table, const QString& id) {
        return test::storedRow(*db, table, id);
    }
    db::SupplierInvoice invoice(const QString& id) { return row(db->supplierInvoices(), id); }
    db::SupplierInvoiceItem item(const QString& id) { return row(db->supplierInvoiceItems(), id); }
    db::Product product(const QString& id) { return row(db->products(), id); }
    db::Supplier supplier(const QString& id) { return row(db->suppliers(), id); }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
    // The queued tables, in order.
    std::vector<QString> queuedTables() {
        std::vector<QString> tables;
        for (const db::SyncQueueData& q : queueRows()) tables.push_back(q.tableRef);
        return tables;
    }
    // Parses into ordered_json because it keeps the keys in the order they were written, where the
    // plain json type would sort them. Comparisons with this list therefore check the key order as
    // well as the set of keys.
    static std::vector<std::string> keysOf(const db::SyncQueueData& q) {
        std::vector<std::string> keys;
        const nlohmann::ordered_json payload = nlohmann::ordered_json::parse(q.payload.toStdString());
        for (const auto& entry : payload.items()) {
            keys.push_back(entry.key());
        }
        return keys;
    }
    static nlohmann::ordered_json payloadOf(const db::SyncQueueData& q) {
        return nlohmann::ordered_json::parse(q.payload.toStdString());
    }
    // Turns a refusal into a comparable string. A call that succeeds gives "(no refusal)", so
    // tests can assert success through the same helper. Only the application's Exception is
    // caught; another kind of error escapes and fails the test.
    std::string messageOfCall(const std::function<void()>& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        return "(no refusal)";
    }

    // Invoice "i1" of supplier "s1" (Acme Supplies): item "it1" of 5 x 200 of
    // product "p1" (10 in stock), 1000 in all, nothing paid.
    void storeOnePurchase(qint64 stock = 10, double paid = 0) {
        storeSupplier(QStringLiteral("s1"), QStringLiteral("Acme Supplies"));
        storeInvoice(QStringLiteral("i1"), 1000, paid);
        storeProduct(QStringLiteral("p1"), stock, 200);
        storeItem(QStringLiteral("it1"), QStringLiteral("i1"), QStringLiteral("p1"), 5, 200);
    }
    // An edit that repeats what storeOnePurchase stored, so a test changes just the field it is
    // about. The invoice date is left unset, which means the stored date is kept.
    SupplierInvoiceEdit sameEdit() {
        SupplierInvoiceEdit e;
        e.invoiceId = QStringLiteral("i1");
        e.supplierName = QStringLiteral("Acme Supplies");
        e.invoiceNumber = QStringLiteral("SI-i1");
        e.items = {{.itemId = QStringLiteral("it1"), .description = QStringLiteral("Rice"), .quantity = 5,
                    .unitCost = Money::fromWhole(200), .expiryDate = std::nullopt}};
        e.now = kEditTime;
        return e;
    }
    // Takes the edit by value and moves its own copy into the service, so tests can adjust and
    // send the same edit object again.
    void edit(SupplierInvoiceEdit e) { runTask(service().edit(std::move(e))); }
};

// --- The list and the load --------------------------------------------------------

TEST_F(SupplierInvoicesTest, ListsTheBusinesssLiveInvoicesNewestFirstWithAllItsSupplierNames) {
    storeSupplier(QStringLiteral("s1"), QStringLiteral("Acme Supplies"));
    // A deleted supplier of the same business still has to appear among the names, because older
    // invoices may refer to it. The supplier of b2 must not, which is why two names are expected
    // from three stored.
    storeSupplier(QStringLiteral("s2"), QStringLiteral("Gone Ltd"), QStringLiteral("b1"), true);
    storeSupplier(QStringLiteral("s3"), QStringLiteral("Other's"), QStringLiteral("b2"));
    storeInvoice(QStringLiteral("old"), 100, 0, 1);
    storeInvoice(QStringLiteral("new"), 100, 0, 5);
    // This invoice and the foreign one are dated the 9th, later than both expected rows, so a
    // missing filter would put them at the head of the list.
    storeInvoice(QStringLiteral("deleted"), 100, 0, 9, QStringLiteral("b1"), true);
    storeInvoice(QStringLiteral("foreign"), 100, 0, 9, QStringLiteral("b2"));
    // The stored name differs from the session's "Acme Traders", so the heading assertion shows
    // that the business row takes precedence.
    runTask(db->insert(db->businesses(), db::BusinessesCompanion::insert(QStringLiteral("b1"), QStringLiteral("Acme"))));

    const SupplierInvoiceList list = runTask(service().list());
    std::vector<QString> ids;
    for (const db::SupplierInvoice& i : list.invoices) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("new"), QStringLiteral("old")}));
    EXPECT_EQ(list.supplierNames.size(), 2);
    EXPECT_EQ(list.supplierNames.value(QStringLiteral("s2")), QStringLiteral("Gone Ltd"));
    EXPECT_EQ(list.businessName, QStringLiteral("Acme"));
}

// No business row is stored here, so the list must fall back on the name held by the session.
TEST_F(SupplierInvoicesTest, WithoutABusinessRowTheHeadingIsTheSessionsBusinessAndWithoutASessionTheListIsRefused) {
    // The session's business name, never the user's.
    EXPECT_EQ(runTask(service().list()).businessName, QStringLiteral("Acme Traders"));
    signOut();
    EXPECT_EQ(messageOfCall([&] { runTask(service().list()); }), "Not logged in. Please log in again.");
}

TEST_F(SupplierInvoicesTest, LoadsTheInvoiceWithItsItemsAndSupplierAndNotAnotherBusinesssOrADeletedOne) {
    storeOnePurchase();
    storeItem(QStringLiteral("it2"), QStringLiteral("i1"), std::nullopt, 1, 50, QStringLiteral("Bags"));
    storeItem(QStringLiteral("other"), QStringLiteral("i2"), std::nullopt, 1, 50);
    // Points at a supplier id that has no row. Loading must still succeed and return the invoice
    // with an empty supplier.
    storeInvoice(QStringLiteral("nosupplier"), 0, 0, 1, QStringLiteral("b1"), false, QStringLiteral("missing"));
    storeInvoice(QStringLiteral("gone"), 0, 0, 1, QStringLiteral("b1"), true);
    storeInvoice(QStringLiteral("foreign"), 0, 0, 1, QStringLiteral("b2"));

    const SupplierInvoiceDetail detail = runTask(service().load(QStringLiteral("i1")));
    EXPECT_EQ(detail.invoice.id, QStringLiteral("i1"));
    ASSERT_EQ(detail.items.size(), 2u);
    EXPECT_EQ(detail.items[0].id, QStringLiteral("it1"));
    EXPECT_EQ(detail.items[1].id, QStringLiteral("it2"));
    ASSERT_TRUE(detail.supplier.has_value());
    EXPECT_EQ(detail.supplier->name, QStringLiteral("Acme Supplies"));
    EXPECT_FALSE(runTask(service().load(QStringLiteral("nosupplier"))).supplier.has_value());
    // A deleted invoice, one of another business and an unknown id give the same message, so the
    // answer doesn't reveal that a foreign invoice exists.
    for (const char* id : {"gone", "foreign", "unknown"}) {
        EXPECT_EQ(messageOfCall([&] { runTask(service().load(QString::fromLatin1(id))); }),
                  "Supplier invoice not found")
            << id;
    }
}

// --- The payment ------------------------------------------------------------------

struct PayCase {
    const char* label;
    double total;
    double paidBefore;
    double amount;
    bool written;
    double paid;
    const char* status;
};

// Lets GoogleTest print the label of a failing case instead of the raw bytes of the struct. It
// must stay in the same namespace as the type to be found.
std::ostream& operator<<(std::ostream& out, const PayCase& c) { return out << c.label; }

class SupplierInvoicePayTest : public SupplierInvoicesTest, public ::testing::WithParamInterface<PayCase> {};

TEST_P(SupplierInvoicePayTest, AddsThePaymentUpToTheTotalAndQueuesItInTheSameTransaction) {
    const PayCase& c = GetParam();
    storeInvoice(QStringLiteral("i1"), c.total, c.paidBefore);
    // The return value tells the caller whether anything was written, so zero and negative amounts
    // give false rather than an exception.
    EXPECT_EQ(runTask(service().pay(QStringLiteral("i1"), Money::fromReal(c.amount), kEditTime)), c.written);

    const db::SupplierInvoice after = invoice(QStringLiteral("i1"));
    EXPECT_EQ(after.paidAmount, Money::fromReal(c.paid));
    EXPECT_EQ(after.status, QString::fromLatin1(c.status));
    const auto queued = queueRows();
    // With no write, the status must also stay as stored. The negative case shows it: 100 is
    // already paid, yet the status remains "unpaid" because nothing recomputed it.
    if (!c.written) {
        EXPECT_TRUE(queued.empty());
        return;
    }
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].tableRef, "supplier_invoices");
    EXPECT_EQ(queued[0].actionType, "update");
    EXPECT_EQ(queued[0].recordId, "i1");
    // The payment queues a partial update holding the identifying keys and the fields it changed,
    // so other invoice fields aren't sent along with it.
    EXPECT_EQ(keysOf(queued[0]),
              (std::vector<std::string>{"id", "business_id", "paid_amount", "status", "updated_at"}));
    // Compared as a JSON number; a money value sent as text would not be equal.
    EXPECT_EQ(payloadOf(queued[0])["paid_amount"], c.paid);
    EXPECT_EQ(after.updatedAt, kEditTime);
}

// Paying 5000 on a total of 1500 with 500 paid takes just the remaining 1000 and ends at 1500,
// "paid". Paying 200.5 from nothing ends at 200.5, "partial". The labels double as test names, so
// they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Amounts, SupplierInvoicePayTest,
    ::testing::Values(PayCase{"MoreThanRemainsPaysInFull", 1500, 500, 5000, true, 1500, "paid"},
                      PayCase{"LessFromNothingIsPartial", 1500, 0, 200.5, true, 200.5, "partial"},
                      PayCase{"ExactlyTheRest", 1500, 1000, 500, true, 1500, "paid"},
                      PayCase{"ZeroWritesNothing", 1500, 0, 0, false, 0, "unpaid"},
                      PayCase{"NegativeWritesNothing", 1500, 100, -50, false, 100, "unpaid"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SupplierInvoicesTest, PayingNeedsTheFinancePayKeyASessionAndALiveInvoiceOfTheBusiness) {
    storeInvoice(QStringLiteral("i1"), 1000);
    storeInvoice(QStringLiteral("gone"), 1000, 0, 1, QStringLiteral("b1"), true);
    storeInvoice(QStringLiteral("foreign"), 1000, 0, 1, QStringLiteral("b2"));
    const auto pay = [&](const char* id) {
        return messageOfCall([&] { runTask(service().pay(QString::fromLatin1(id), Money::fromWhole(10), kEditTime)); });
    };
    // These run under the fixture's first session, which may pay, so the refusal comes from the
    // lookup and not from a missing permission.
    EXPECT_EQ(pay("gone"), "Supplier invoice not found");
    EXPECT_EQ(pay("foreign"), "Supplier invoice not found");

    // The employee starts without the key, and i1 is a live invoice of the business, so permission
    // is the one thing left to fail. After the grant the identical call succeeds and 10 is
    // recorded.
    signIn(test::anEmployee());
    EXPECT_EQ(pay("i1"), SupplierInvoiceService::payMessage().toStdString());
    EXPECT_TRUE(queueRows().empty());
    grant(QStringLiteral("finance.pay"));
    EXPECT_EQ(pay("i1"), "(no refusal)");
    EXPECT_EQ(invoice(QStringLiteral("i1")).paidAmount, Money::fromWhole(10));

    signOut();
    EXPECT_EQ(pay("i1"), "Not logged in. Please log in again.");
}

// --- The deletion -----------------------------------------------------------------

TEST_F(SupplierInvoicesTest, DeletingKeepsItemsAndStockAndQueuesTheFourKeysOnce) {
    storeOnePurchase();
    // Deletion sets a flag and the row stays readable. The 5 purchased units are not taken back
    // out of stock, so the product remains at 10.
    runTask(service().deleteInvoice(QStringLiteral("i1"), kEditTime));
    EXPECT_TRUE(invoice(QStringLiteral("i1")).isDeleted);
    EXPECT_EQ(item(QStringLiteral("it1")).quantity, 5);
    EXPECT_EQ(product(QStringLiteral("p1")).quantity, 10);
    EXPECT_TRUE(runTask(service().list()).invoices.empty());
    auto queued = queueRows();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].tableRef, "supplier_invoices");
    EXPECT_EQ(keysOf(queued[0]), (std::vector<std::string>{"id", "business_id", "is_deleted", "updated_at"}));
    EXPECT_EQ(payloadOf(queued[0])["is_deleted"], true);

    // Again: nothing more is written.
    runTask(service().deleteInvoice(QStringLiteral("i1"), kEditTime));
    // The second call is accepted silently and must not queue a duplicate update.
    EXPECT_EQ(queueRows().size(), 1u);
}

TEST_F(SupplierInvoicesTest, OnlyAnAdministratorDeletesAndOnlyTheBusinesssInvoices) {
    storeInvoice(QStringLiteral("i1"), 1000);
    storeInvoice(QStringLiteral("foreign"), 1000, 0, 1, QStringLiteral("b2"));
    EXPECT_EQ(messageOfCall([&] { runTask(service().deleteInvoice(QStringLiteral("foreign"), kEditTime)); }),
              "Supplier invoice not found");
    // The role is matched exactly, including its case: "Admin" is refused just like "manager".
    for (const char* role : {"manager", "Admin"}) {
        signIn(anAdmin().role(QString::fromLatin1(role)));
        EXPECT_EQ(messageOfCall([&] { runTask(service().deleteInvoice(QStringLiteral("i1"), kEditTime)); }),
                  "Only an administrator can delete a supplier invoice.")
            << role;
    }
    EXPECT_FALSE(invoice(QStringLiteral("i1")).isDeleted);
    EXPECT_TRUE(queueRows().empty());
}

// --- The edit ---------------------------------------------------------------------

struct StockShiftCase {
    const char* label;
    qint64 stock;
    qint64 newQuantity;
    qint64 stockAfter;
};

std::ostream& operator<<(std::ostream& out, const StockShiftCase& c) { return out << c.label; }

class SupplierInvoiceStockTest : public SupplierInvoicesTest, public ::testing::WithParamInterface<StockShiftCase> {};

// Stock moves by the difference between the new and the stored item quantity, not by the new
// quantity itself. This is what makes a repeated save harmless: after the first save the stored
// quantity equals the edited one and the difference is 0.
TEST_P(SupplierInvoiceStockTest, TheProductMovesByTheItemsChangeClampedAndOnlyOnce) {
    const StockShiftCase& c = GetParam();
    storeOnePurchase(c.stock);  // item stored with 5
    SupplierInvoiceEdit e = sameEdit();
    e.items[0].quantity = c.newQuantity;
    edit(e);
    EXPECT_EQ(product(QStringLiteral("p1")).quantity, c.stockAfter);
    EXPECT_EQ(item(QStringLiteral("it1")).quantity, c.newQuantity);
    EXPECT_EQ(item(QStringLiteral("it1")).total, Money::fromWhole(200) * c.newQuantity);

    // The same save again finds nothing to change.
    const std::size_t queued = queueRows().size();
    edit(e);
    EXPECT_EQ(product(QStringLiteral("p1")).quantity, c.stockAfter);
    EXPECT_EQ(queueRows().size(), queued);
}

// Lowering 5 to 3 moves the stock by -2, so 10 becomes 8, while 1 would become -1 and stops at 0.
// Raising 5 to 14 adds 9, so 999990 lands exactly on 999999, the highest stock still accepted.
INSTANTIATE_TEST_SUITE_P(Shifts, SupplierInvoiceStockTest,
                         ::testing::Values(StockShiftCase{"Lowered", 10, 3, 8},
                                           StockShiftCase{"LoweredBelowZeroStopsAtZero", 1, 3, 0},
                                           StockShiftCase{"RaisedToTheCeiling", 999990, 14, 999999},
                                           StockShiftCase{"Raised", 10, 8, 13}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SupplierInvoicesTest, AnEditTakingAProductPastTheStockCeilingIsRefusedAndWritesNothing) {
    storeOnePurchase(999990);  // item stored with 5
    SupplierInvoiceEdit e = sameEdit();
    // The change is 100 - 5 = 95, and 999990 + 95 = 1,000,085. Unlike the lower end, where stock
    // stops at 0, exceeding the upper limit refuses the whole edit, so the item must keep its 5 as
    // well.
    e.items[0].quantity = 100;
    EXPECT_EQ(messageOfCall([&] { edit(e); }),
              "Rice would have 1,000,085 in stock, more than the 999,999 a product can hold.");
    EXPECT_EQ(product(QStringLiteral("p1")).quantity, 999990);
    EXPECT_EQ(item(QStringLiteral("it1")).quantity, 5);
    EXPECT_TRUE(queueRows().empty());

    // The edit's own numbers are held to the readers' ranges.
    e.items[0].quantity = 4006381333931;
    EXPECT_EQ(messageOfCall([&] { edit(e); }), "The quantity cannot be more than 999,999");
    // The quantity goes back to the stored value so that the unit cost is the only number out of
    // range and its own message is the one reported.
    e.items[0].quantity = 5;
    e.items[0].unitCost = Money::fromWhole(4006381333931);
    EXPECT_EQ(messageOfCall([&] { edit(e); }), "The amount cannot be more than 999,999,999,999");
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(SupplierInvoicesTest, AnEditWritesAndQueuesOnlyTheRowsThatChange) {
    storeOnePurchase();
    SupplierInvoiceEdit e = sameEdit();
    // The surrounding spaces must be trimmed before storing. Supplier, item and product are
    // unchanged, so the invoice is the only row queued.
    e.invoiceNumber = QStringLiteral("  SI-9  ");
    edit(e);
    EXPECT_EQ(queuedTables(), (std::vector<QString>{QStringLiteral("supplier_invoices")}));
    const auto queued = queueRows();
    // An edit sends the invoice's editable fields together, nine keys in all, where a payment
    // sends five.
    EXPECT_EQ(keysOf(queued[0]), (std::vector<std::string>{"id", "business_id", "supplier_id", "invoice_number",
                                                           "invoice_date", "total_amount", "paid_amount", "status",
                                                           "updated_at"}));
    const db::SupplierInvoice after = invoice(QStringLiteral("i1"));
    EXPECT_EQ(after.invoiceNumber, QStringLiteral("SI-9"));
    EXPECT_EQ(after.invoiceDate, QStringLiteral("2026-03-01"));  // none picked: kept
    EXPECT_EQ(product(QStringLiteral("p1")).name, QStringLiteral("Rice"));

    // Renaming the supplier and an item's cost: the supplier, the item and
    // its product; the stock stays.
    e.supplierName = QStringLiteral("Acme Wholesale");
    // The cost has four decimals and must survive unrounded: 5 x 150.1255 = 750.6275 becomes the
    // new invoice total.
    e.items[0].unitCost = Money::fromReal(150.1255);
    e.items[0].expiryDate = QDate(2026, 3, 31);
    e.invoiceDate = QDate(2026, 2, 14);
    edit(e);
    // The queue keeps growing within a test, so the first entry belongs to the earlier edit. The
    // second edit adds four in a fixed order: supplier, invoice, item, product. The index checks
    // below depend on that order.
    EXPECT_EQ(queuedTables(),
              (std::vector<QString>{QStringLiteral("supplier_invoices"), QStringLiteral("suppliers"),
                                    QStringLiteral("supplier_invoices"), QStringLiteral("supplier_invoice_items"),
                                    QStringLiteral("products")}));
    EXPECT_EQ(supplier(QStringLiteral("s1")).name, QStringLiteral("Acme Wholesale"));
    EXPECT_EQ(invoice(QStringLiteral("i1")).invoiceDate, QStringLiteral("2026-02-14"));
    EXPECT_EQ(invoice(QStringLiteral("i1")).totalAmount, Money::fromReal(750.6275));
    const db::SupplierInvoiceItem stored = item(QStringLiteral("it1"));
    EXPECT_EQ(stored.unitCost, Money::fromReal(150.1255));
    EXPECT_EQ(stored.expiryDate, QStringLiteral("2026-03-31"));
    const db::Product p = product(QStringLiteral("p1"));
    // The item's new cost is carried over to its product. The quantity did not change, so the
    // product row is written for its cost alone and the stock stays at 10.
    EXPECT_EQ(p.costPrice, Money::fromReal(150.1255));
    EXPECT_EQ(p.quantity, 10);
    const auto rows = queueRows();
    EXPECT_EQ(keysOf(rows[1]), (std::vector<std::string>{"id", "business_id", "name", "updated_at"}));
    EXPECT_EQ(keysOf(rows[3]), (std::vector<std::string>{"id", "supplier_invoice_id", "product_id", "description",
                                                         "expiry_date", "quantity", "unit_cost", "total"}));
    EXPECT_EQ(payloadOf(rows[3])["expiry_date"], "2026-03-31");
    EXPECT_EQ(keysOf(rows[4]),
              (std::vector<std::string>{"id", "business_id", "name", "quantity", "cost_price", "updated_at"}));
}

// An edit must not fail because a linked row is absent. The supplier has no row to rename, the
// first item names no product, and the second names one that isn't stored, so its increase from 1
// to 3 moves no stock.
TEST_F(SupplierInvoicesTest, AMissingSupplierOrProductOrAnItemWithoutOneWritesOnlyTheItem) {
    storeInvoice(QStringLiteral("i1"), 300, 0, 1, QStringLiteral("b1"), false, QStringLiteral("missing"));
    storeItem(QStringLiteral("it1"), QStringLiteral("i1"), std::nullopt, 1, 100);
    storeItem(QStringLiteral("it2"), QStringLiteral("i1"), QStringLiteral("nowhere"), 1, 200);
    SupplierInvoiceEdit e = sameEdit();
    // The name has to be non-blank to pass the required-field check, even though there is no
    // supplier row to receive it.
    e.supplierName = QStringLiteral("-");
    e.invoiceNumber = QStringLiteral("SI-i1");
    e.items = {{.itemId = QStringLiteral("it1"), .description = QStringLiteral("Bags"), .quantity = 2,
                .unitCost = Money::fromWhole(100), .expiryDate = std::nullopt},
               {.itemId = QStringLiteral("it2"), .description = QStringLiteral("Salt"), .quantity = 3,
                .unitCost = Money::fromWhole(200), .expiryDate = std::nullopt}};
    edit(e);
    EXPECT_EQ(queuedTables(),
              (std::vector<QString>{QStringLiteral("supplier_invoices"), QStringLiteral("supplier_invoice_items"),
                                    QStringLiteral("supplier_invoice_items")}));
    // The total is recomputed from the edited items: 2 x 100 + 3 x 200 = 800, replacing the stored
    // 300.
    EXPECT_EQ(invoice(QStringLiteral("i1")).totalAmount, Money::fromWhole(800));
}

// The cases cover how an edited total affects money already paid. A quantity of 0 is a marker for
// a zero total and is not sent as it stands.
struct PaidStatusCase {
    const char* label;
    double paidBefore;
    qint64 quantity;  // of 200 each; stored: 5 (1000)
    double paid;
    const char* status;
};

std::ostream& operator<<(std::ostream& out, const PaidStatusCase& c) { return out << c.label; }

class SupplierInvoicePaidTest : public SupplierInvoicesTest, public ::testing::WithParamInterface<PaidStatusCase> {};

TEST_P(SupplierInvoicePaidTest, ThePaidAmountIsClampedToTheNewTotalAndTheStatusFollows) {
    const PaidStatusCase& c = GetParam();
    storeOnePurchase(10, c.paidBefore);
    SupplierInvoiceEdit e = sameEdit();
    e.items[0].quantity = c.quantity;
    // A quantity below 1 is refused, so a total of zero is reached with one unit at no cost.
    if (c.quantity == 0) {
        e.items[0].quantity = 1;
        e.items[0].unitCost = Money();
    }
    edit(e);
    const db::SupplierInvoice after = invoice(QStringLiteral("i1"));
    EXPECT_EQ(after.paidAmount, Money::fromReal(c.paid));
    EXPECT_EQ(after.status, QString::fromLatin1(c.status));
}

// With 1000 paid, 4 x 200 = 800 cuts the paid amount to 800 and the invoice counts as "paid"; 6 x
// 200 = 1200 leaves 1000 and makes it "partial". A zero total cuts the paid amount to 0 and reads
// "unpaid", even though nothing remains due.
INSTANTIATE_TEST_SUITE_P(
    Totals, SupplierInvoicePaidTest,
    ::testing::Values(PaidStatusCase{"LoweredBelowWhatWasPaid", 1000, 4, 800, "paid"},
                      PaidStatusCase{"RaisedAboveWhatWasPaid", 1000, 6, 1000, "partial"},
                      PaidStatusCase{"NothingPaidStaysUnpaid", 0, 6, 0, "unpaid"},
                      PaidStatusCase{"ZeroTotalIsUnpaid", 1000, 0, 0, "unpaid"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SupplierInvoicesTest, RefusedEditsWriteNothing) {
    storeOnePurchase();
    storeInvoice(QStringLiteral("i2"), 100);
    // This item exists but belongs to i2, so an edit of i1 that names it must be refused by
    // ownership, not because the id is unknown.
    storeItem(QStringLiteral("elsewhere"), QStringLiteral("i2"), std::nullopt, 1, 100);
    // Each case spoils one field of an otherwise valid edit and names the message expected for it.
    struct Refusal {
        const char* label;
        std::function<void(SupplierInvoiceEdit&)> change;
        std::string message;
    };
    const std::vector<Refusal> refusals = {
        {"BlankSupplier", [](SupplierInvoiceEdit& e) { e.supplierName = QStringLiteral("  "); },
         SupplierInvoiceService::requiredMessage().toStdString()},
        {"BlankNumber", [](SupplierInvoiceEdit& e) { e.invoiceNumber = QString(); },
         SupplierInvoiceService::requiredMessage().toStdString()},
        {"BlankItem", [](SupplierInvoiceEdit& e) { e.items[0].description = QStringLiteral(" "); },
         SupplierInvoiceService::requiredMessage().toStdString()},
        {"NoQuantity", [](SupplierInvoiceEdit& e) { e.items[0].quantity = 0; }, "Quantity must be at least 1"},
        {"NegativeTotal", [](SupplierInvoiceEdit& e) { e.items[0].unitCost = Money::fromWhole(-1); },
         SupplierInvoiceService::negativeTotalMessage().toStdString()},
        {"AnotherInvoicesItem", [](SupplierInvoiceEdit& e) { e.items[0].itemId = QStringLiteral("elsewhere"); },
         "Supplier invoice not found"},
    };
    for (const Refusal& r : refusals) {
        SupplierInvoiceEdit e = sameEdit();
        // These two valid changes would leave a mark if a refused edit wrote anything before
        // failing: the number would differ and the stock would drop from 10 to 7. The case's own
        // change is applied after them, so "NoQuantity" replaces the 2 with 0.
        e.invoiceNumber = QStringLiteral("SI-changed");
        e.items[0].quantity = 2;
        r.change(e);
        EXPECT_EQ(messageOfCall([&] { edit(e); }), r.message) << r.label;
    }
    // This edit is valid, so the refusal comes from the missing permission alone.
    signIn(test::anEmployee());
    SupplierInvoiceEdit e = sameEdit();
    e.invoiceNumber = QStringLiteral("SI-changed");
    EXPECT_EQ(messageOfCall([&] { edit(e); }), SupplierInvoiceService::editMessage().toStdString());
    // Checked once after the whole series, so a write by any of the refused edits would show here.
    EXPECT_TRUE(queueRows().empty());
    EXPECT_EQ(invoice(QStringLiteral("i1")).invoiceNumber, QStringLiteral("SI-i1"));
    EXPECT_EQ(product(QStringLiteral("p1")).quantity, 10);

    // Editing an invoice is governed by the product editing key. The same edit object then
    // succeeds, which shows the earlier refusal was about permission and not about its content.
    grant(QStringLiteral("products.edit"));
    edit(e);
    EXPECT_EQ(invoice(QStringLiteral("i1")).invoiceNumber, QStringLiteral("SI-changed"));
}

}  // namespace
}  // namespace vx::purchasing
