// The invoice save over a real database file: the invoice, its items, the
// lowered stock and the up-front income with their queue rows in one
// transaction, the figures, every refusal leaving nothing behind; and the
// batch and expiry a line takes from the latest supplier delivery.
#include "services/sales/invoice_service.h"

#include "services/sales/debtors.h"
#include "services/sales/receipt_service.h"

#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/sync/sync_payload.h"

#include "sales_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vx {
namespace {

using sales::InvoiceLineInput;
using sales::InvoiceRequest;
using sales::InvoiceService;
using sales::LineBatch;
using sales::SavedInvoice;
using test::runTask;
using json = nlohmann::ordered_json;

// The numbers carry the milliseconds; the rows keep whole seconds.
const QDateTime kSaveTime(QDate(2026, 3, 11), QTime(9, 30, 15, 250), Qt::UTC);
// The same instant as kSaveTime without its 250 milliseconds. Columns read back from the tables
// are compared with this one, while the numbers and the times in queue payloads are compared with
// kSaveTime, so mixing the two up makes a check fail by a quarter of a second.
const QDateTime kStoredTime(QDate(2026, 3, 11), QTime(9, 30, 15), Qt::UTC);

// Fills the four fields a typical line needs. Expiry date and batch number keep their defaults, so
// a test that wants them sets them on the finished line, as request() does for Gadget.
InvoiceLineInput aLine(const QString& productId, const QString& description, qint64 quantity, Money price) {
    InvoiceLineInput line;
    line.productId = productId;
    line.description = description;
    line.quantity = quantity;
    line.unitPrice = price;
    return line;
}

// Starts from one customer and two products whose stock is matched to request(). Tests change that
// starting state through execute() or the request itself, call save(), and then read the tables
// and the queue directly, so that a wrong return value and a wrong row are caught separately.
class InvoiceSaveTest : public test::SalesFixture {
protected:
    void SetUp() override {
        SalesFixture::SetUp();
        storeCustomer({.id = "c1", .name = "Ann"});
        // Stock 7 is exactly the 3 + 4 that request() sells on its two Widget lines. One save
        // empties it, so a test that saves more than once has to raise the stock first.
        storeProduct("p1", "Widget", 7);
        storeProduct("p2", "Gadget", 10);
    }

    // The January update time is older than kSaveTime, which lets a test see that a sale moved
    // updated_at and not only the quantity.
    void storeProduct(const QString& id, const QString& name, qint64 stock, bool deleted = false,
                      const QString& business = QStringLiteral("b1")) {
        db::ProductsCompanion o;
        o.quantity = stock;
        o.isDeleted = deleted;
        o.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, business, name, o)));
    }
    // Looks the row up by id alone, with no filter on business or deletion mark.
    db::Product product(const QString& id) {
        db::Query q;
        q.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), q));
    }
    // Runs SQL past the service, to put the database in a state the service is then confronted
    // with. The text is copied into the lambda, so the work does not depend on the caller's
    // string.
    void execute(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }

    // Two lines of Widget (3 and 4), one of Gadget, one without a product.
    InvoiceRequest request(qint64 discount, qint64 paid) {
        InvoiceRequest r;
        r.customerId = QStringLiteral("c1");
        r.issueDate = QDate(2026, 3, 11);
        r.dueDate = QDate(2026, 4, 10);
        r.paymentMethod = QStringLiteral("Cash");
        r.discount = Money::fromWhole(discount);
        r.amountPaid = Money::fromWhole(paid);
        // The products give 3000 + 5001 + 4000 = 12001. The third line has no product but does
        // have a quantity and a price, 9 x 99 = 891, so counting it by mistake would show in the
        // subtotal. Widget is split over two lines to make the stock check and the stock update
        // add them up.
        r.lines = {aLine("p1", "Widget", 3, Money::fromWhole(1000)), aLine("p2", "Gadget", 2, Money::fromText(u"2500.5")),
                   InvoiceLineInput{.description = "left empty", .quantity = 9, .unitPrice = Money::fromWhole(99)},
                   aLine("p1", "Widget", 4, Money::fromWhole(1000))};
        // Indexes here count the product-less line too. Gadget is at 1 both in the request and in
        // the saved lines, but the second Widget line moves from 3 to 2 once the line before it is
        // dropped.
        r.lines[1].expiryDate = QStringLiteral("2027-01-31");
        r.lines[1].batchNumber = QStringLiteral("B-7");
        // A fixed time makes the invoice number, the transaction number and the stored dates
        // predictable.
        r.now = kSaveTime;
        return r;
    }
    // Builds a new service for each call, so two saves in one test share only what the container
    // and the database hold.
    SavedInvoice save(InvoiceRequest r) { return runTask(InvoiceService(container).save(std::move(r))); }

    // Checks the starting stock of 7 and 10 as fixed figures, so it fits only tests that have not
    // altered the products themselves. InvoiceRefusalTest compares with a snapshot instead.
    void expectNothingStored() {
        EXPECT_TRUE(runTask(db->select(db->invoices())).empty());
        EXPECT_TRUE(runTask(db->select(db->invoiceItems())).empty());
        EXPECT_TRUE(runTask(db->select(db->transactions())).empty());
        EXPECT_TRUE(queueRows().empty());
        EXPECT_EQ(product("p1").quantity, 7);
        EXPECT_EQ(product("p2").quantity, 10);
    }
};

TEST_F(InvoiceSaveTest, StoresThePartlyPaidInvoiceItsItemsStockAndIncomeWithTheirQueueRows) {
    // A session with a branch is needed here, because the branch id is expected on the invoice, on
    // the income and in their payloads.
    signIn(test::anAdmin().branch(QStringLiteral("br-1")));
    // Subtotal 3*1000 + 2*2500.5 + 4*1000 = 12001; less 1001 is 11000; 5000 paid.
    const SavedInvoice saved = save(request(1001, 5000));

    // The text ends in 250, the milliseconds that the stored times lose, so the numbers cannot
    // have been derived from a rounded time.
    const QString msecs = QString::number(kSaveTime.toMSecsSinceEpoch());
    EXPECT_EQ(saved.invoiceNumber, "INV-" + msecs);
    EXPECT_EQ(saved.transactionNumber, "TXN-" + msecs);
    EXPECT_EQ(saved.subtotal, Money::fromText(u"12001"));
    EXPECT_EQ(saved.grandTotal, Money::fromWhole(11000));
    EXPECT_EQ(saved.paid, Money::fromWhole(5000));
    EXPECT_EQ(saved.balance, Money::fromWhole(6000));
    EXPECT_EQ(saved.status, "sent");
    ASSERT_EQ(saved.lines.size(), 3u);  // the line without a product is dropped
    // Has to stop the test on failure, since the id is dereferenced further down.
    ASSERT_TRUE(saved.transactionId.has_value());

    const auto invoices = runTask(db->select(db->invoices()));
    ASSERT_EQ(invoices.size(), 1u);
    const db::Invoice& invoice = invoices[0];
    EXPECT_EQ(invoice.id, saved.invoiceId);
    EXPECT_EQ(invoice.businessId, "b1");
    EXPECT_EQ(invoice.branchId, QString("br-1"));
    EXPECT_EQ(invoice.userId, QString("u1"));
    EXPECT_EQ(invoice.customerId, QString("c1"));
    EXPECT_EQ(invoice.issueDate, "2026-03-11");
    EXPECT_EQ(invoice.dueDate, QString("2026-04-10"));
    // The row keeps the sum before the discount beside the one after it: 12001 - 1001 = 11000. The
    // difference must stay readable from the row, so neither figure replaces the other.
    EXPECT_EQ(invoice.totalAmount, Money::fromWhole(12001));
    EXPECT_EQ(invoice.discountAmount, Money::fromWhole(1001));
    EXPECT_EQ(invoice.grandTotal, Money::fromWhole(11000));
    EXPECT_EQ(invoice.paymentMethod, QString("Cash"));
    EXPECT_EQ(invoice.status, "sent");
    EXPECT_EQ(invoice.createdAt, kStoredTime);
    EXPECT_EQ(invoice.taxAmount, Money());
    EXPECT_FALSE(invoice.notes.has_value());

    db::Query byId;
    // The item is fetched by the id the save returned, as a plain select here asks for no order
    // and its position would prove nothing.
    byId.where = db->invoiceItems().id().equals(saved.lines[1].itemId);
    const db::InvoiceItem gadget = runTask(db->getSingle(db->invoiceItems(), byId));
    EXPECT_EQ(gadget.invoiceId, saved.invoiceId);
    EXPECT_EQ(gadget.productId, QString("p2"));
    EXPECT_EQ(gadget.quantity, 2);
    EXPECT_EQ(gadget.unitPrice, Money::fromText(u"2500.5"));
    // 2 x 2500.5 = 5001, a whole amount reached from a price with a fraction.
    EXPECT_EQ(gadget.total, Money::fromWhole(5001));
    EXPECT_EQ(gadget.expiryDate, QString("2027-01-31"));
    EXPECT_EQ(gadget.batchNumber, QString("B-7"));
    EXPECT_EQ(runTask(db->select(db->invoiceItems())).size(), 3u);

    // Both Widget lines together take the whole stock.
    EXPECT_EQ(product("p1").quantity, 0);
    // Was the January date from storeProduct(); the sale stamps its own time, in whole seconds.
    EXPECT_EQ(product("p1").updatedAt, kStoredTime);
    EXPECT_EQ(product("p2").quantity, 8);

    const auto money = runTask(db->select(db->transactions()));
    ASSERT_EQ(money.size(), 1u);
    // The income is tied to the invoice both ways: its id is returned with the saved invoice, and
    // its row names the invoice. Its amount is the 5000 paid, not the grand total of 11000.
    EXPECT_EQ(money[0].id, *saved.transactionId);
    EXPECT_EQ(money[0].type, "income");
    EXPECT_EQ(money[0].transactionNumber, "TXN-" + msecs);
    EXPECT_EQ(money[0].invoiceId, QString(saved.invoiceId));
    EXPECT_EQ(money[0].customerId, QString("c1"));
    EXPECT_EQ(money[0].branchId, QString("br-1"));
    EXPECT_EQ(money[0].amount, Money::fromWhole(5000));
    EXPECT_EQ(money[0].transactionDate, "2026-03-11");

    // What the customer owes now counts this invoice less what was paid on it.
    EXPECT_EQ(customer("c1").balance, Money::fromWhole(6000));

    const auto queued = queueRows();
    // One invoice, three items, two products, one income and one customer make 8. The test stops
    // on another count because the loop below uses the same index for the expected entries.
    ASSERT_EQ(queued.size(), 8u);
    // The order is part of the check: the invoice comes before the items that refer to it, then
    // the stock, the income and the customer's balance. An empty key list means the keys are not
    // compared, which is used where an earlier entry of the same table has already shown them.
    const struct {
        const char* action;
        const char* table;
        QString record;
        std::vector<std::string> keys;
    } expected[] = {
        {"create", "invoices", saved.invoiceId,
         {"id", "business_id", "branch_id", "user_id", "invoice_number", "customer_id", "issue_date", "due_date",
          "total_amount", "discount_amount", "grand_total", "payment_method", "status", "created_at"}},
        {"create", "invoice_items", saved.lines[0].itemId,
         {"id", "invoice_id", "product_id", "description", "quantity", "unit_price", "total", "expiry_date",
          "batch_number"}},
        {"create", "invoice_items", saved.lines[1].itemId, {}},
        {"create", "invoice_items", saved.lines[2].itemId, {}},
        {"update", "products", "p1", {"id", "business_id", "quantity", "updated_at"}},
        {"update", "products", "p2", {}},
        {"create", "transactions", *saved.transactionId,
         {"id", "business_id", "branch_id", "user_id", "transaction_number", "type", "invoice_id", "customer_id",
          "amount", "payment_method", "transaction_date", "created_at"}},
        {"update", "customers", "c1", {"id", "business_id", "balance", "updated_at"}},
    };
    for (std::size_t i = 0; i < queued.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queued[i].actionType, expected[i].action);
        EXPECT_EQ(queued[i].tableRef, expected[i].table);
        EXPECT_EQ(queued[i].recordId, QString(expected[i].record));
        EXPECT_EQ(queued[i].businessId, "b1");
        EXPECT_EQ(queued[i].userId, "u1");
        const json payload = json::parse(queued[i].payload.toStdString());
        EXPECT_EQ(payload["id"], expected[i].record.toStdString());  // the id of the stored row
        // The comparison includes the order of the keys, which ordered_json keeps as written.
        // Adding or moving a payload field therefore means changing the list above.
        if (!expected[i].keys.empty()) { EXPECT_EQ(test::payloadKeysOf(payload), expected[i].keys); }
    }
    // Positions 0, 4 and 6 below are the invoice, the Widget stock and the income, as fixed by the
    // expected order above.
    const json invoicePayload = json::parse(queued[0].payload.toStdString());
    EXPECT_EQ(invoicePayload["total_amount"], 12001.0);
    EXPECT_EQ(invoicePayload["discount_amount"], 1001.0);
    EXPECT_EQ(invoicePayload["grand_total"], 11000.0);
    EXPECT_EQ(invoicePayload["branch_id"], "br-1");
    EXPECT_EQ(invoicePayload["due_date"], "2026-04-10");
    // (When it was made, so that every device counts its goods on that day.)
    EXPECT_EQ(invoicePayload["created_at"], db::payloadTimeText(kSaveTime).toStdString());
    // The payload carries the stock that remains, 7 - 3 - 4 = 0, not the quantity sold, and the
    // two Widget lines share this one update.
    const json widgetStock = json::parse(queued[4].payload.toStdString());
    EXPECT_EQ(widgetStock["quantity"], 0);
    EXPECT_EQ(widgetStock["updated_at"], db::payloadTimeText(kSaveTime).toStdString());
    const json income = json::parse(queued[6].payload.toStdString());
    EXPECT_EQ(income["amount"], 5000.0);
    EXPECT_EQ(income["type"], "income");
    EXPECT_EQ(income["created_at"], db::payloadTimeText(kSaveTime).toStdString());
}

// Follows the limits in order. The discount is held to the subtotal first, then the payment is
// held between nothing and the resulting total, and the balance is what remains. With 10000 less
// 12000 the total is 0, so the 500 paid is stored as 0, and the status is still "paid" because
// nothing is owed. "draft" needs a balance with no payment, "sent" a balance with one.
TEST(InvoiceTotals, LimitThePaymentAndSetTheStatus) {
    const struct {
        qint64 subtotal, discount, paid;
        qint64 grandTotal, storedPaid, balance;
        const char* status;
    } cases[] = {
        {10000, 0, 0, 10000, 0, 10000, "draft"},
        {10000, 1000, 4000, 9000, 4000, 5000, "sent"},
        {10000, 0, 15000, 10000, 10000, 0, "paid"},      // more than asked
        {10000, 12000, 500, 0, 0, 0, "paid"},            // a discount beyond the subtotal
        {10000, 0, -300, 10000, 0, 10000, "draft"},      // a negative payment counts as none
    };
    for (const auto& c : cases) {
        const sales::InvoiceTotals t = sales::invoiceTotals(Money::fromWhole(c.subtotal), Money::fromWhole(c.discount),
                                                            Money::fromWhole(c.paid));
        // The payment differs in each case, so it is enough to tell which one failed.
        SCOPED_TRACE(c.paid);
        EXPECT_EQ(t.grandTotal, Money::fromWhole(c.grandTotal));
        EXPECT_EQ(t.paid, Money::fromWhole(c.storedPaid));
        EXPECT_EQ(t.balance, Money::fromWhole(c.balance));
        EXPECT_EQ(t.status, c.status);
    }
}

// The road of an invoice paid in two parts: saved with a part payment it
// makes its customer a debtor for the rest; a receipt for the rest settles it.
// A method is written in its one form (kit/payment_methods.h), on the invoice
// and on its payment, as its queue rows carry it.
TEST_F(InvoiceSaveTest, ThePaymentMethodIsWrittenInItsForm) {
    // Something has to be paid here, otherwise there would be no transaction row whose method
    // could be checked.
    InvoiceRequest r = request(0, 5000);
    // Both a leading space and a small first letter, so the save must trim the text as well as
    // correct its case.
    r.paymentMethod = QStringLiteral(" cheque");
    save(r);
    EXPECT_EQ(runTask(db->select(db->invoices())).front().paymentMethod, QString("Cheque"));
    EXPECT_EQ(runTask(db->select(db->transactions())).front().paymentMethod, QString("Cheque"));
    // The raw payload text is searched, so the match also relies on the JSON being written without
    // a blank after the colon.
    for (const auto& row : queueRows())
        if (row.tableRef == "invoices" || row.tableRef == "transactions")
            EXPECT_TRUE(row.payload.contains(QStringLiteral("\"payment_method\":\"Cheque\""))) << row.payload.toStdString();
}

// The figures are 12001 - 1001 = 11000 for the invoice, 5000 paid with it and 6000 left for the
// receipt. The debt is watched in two places that must agree, the debtors computed by
// loadDebtors() and the balance kept on the customer row.
TEST_F(InvoiceSaveTest, APartPaidInvoiceLeavesTheDebtorsOnceTheRestIsReceived) {
    const SavedInvoice saved = save(request(1001, 5000));
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    std::vector<DebtorEntry> debtors = runTask(loadDebtors(*db, session));
    ASSERT_EQ(debtors.size(), 1u);
    EXPECT_EQ(debtors[0].customer().id, "c1");
    EXPECT_EQ(debtors[0].totalDue(), Money::fromWhole(6000));
    EXPECT_EQ(customer("c1").balance, Money::fromWhole(6000));

    // The invoice id ties the money to this invoice, which is what lets the receipt change its
    // status. The amount is taken from the saved balance, so it settles the invoice exactly.
    sales::ReceiptDraft rest{.customerId = QStringLiteral("c1"), .customerName = QStringLiteral("Ann"),
                             .invoiceId = saved.invoiceId, .amount = saved.balance,
                             .receiptDate = QDate(2026, 3, 20)};
    const sales::SavedReceipt receipt = runTask(sales::ReceiptService(container).save(rest, kSaveTime.addDays(9)));
    EXPECT_EQ(receipt.invoiceStatus, QString("paid"));
    // Loaded anew, as the earlier vector is a result from before the receipt.
    EXPECT_TRUE(runTask(loadDebtors(*db, session)).empty());
    EXPECT_EQ(customer("c1").balance, Money());
}

// With no payment the whole 12001 becomes the customer's debt. The queue has 7 rows rather than 8:
// only the transaction is absent, while the stock and the customer's balance are still changed and
// queued for a draft.
TEST_F(InvoiceSaveTest, NothingPaidStoresADraftWithoutIncome) {
    const SavedInvoice saved = save(request(0, 0));
    EXPECT_EQ(saved.status, "draft");
    EXPECT_FALSE(saved.transactionId.has_value());
    EXPECT_TRUE(runTask(db->select(db->transactions())).empty());
    for (const auto& row : queueRows()) EXPECT_NE(row.tableRef, "transactions");
    EXPECT_EQ(queueRows().size(), 7u);
    EXPECT_EQ(customer("c1").balance, saved.grandTotal);
}

TEST_F(InvoiceSaveTest, ADiscountBeyondTheSubtotalIsStoredAsTypedAndTheInvoiceIsPaidWithoutIncome) {
    // 12001 less 20000 is held at 0, and the payment of 3000 is then held to that total. What is
    // stored as paid is therefore nothing, and no income row is written.
    const SavedInvoice saved = save(request(20000, 3000));
    EXPECT_EQ(saved.grandTotal, Money());
    EXPECT_EQ(saved.status, "paid");
    EXPECT_FALSE(saved.transactionId.has_value());
    const auto invoices = runTask(db->select(db->invoices()));
    ASSERT_EQ(invoices.size(), 1u);
    // The row keeps the 20000 that was typed, so total less discount does not give the grand total
    // in this case.
    EXPECT_EQ(invoices[0].discountAmount, Money::fromWhole(20000));
    EXPECT_EQ(invoices[0].grandTotal, Money());
    EXPECT_TRUE(runTask(db->select(db->transactions())).empty());
}

TEST_F(InvoiceSaveTest, PayingMoreThanTheTotalRecordsTheTotal) {
    // 50000 offered against 12001 owed; the excess appears neither in the balance nor in the
    // income.
    const SavedInvoice saved = save(request(0, 50000));
    EXPECT_EQ(saved.status, "paid");
    EXPECT_EQ(saved.balance, Money());
    const auto money = runTask(db->select(db->transactions()));
    ASSERT_EQ(money.size(), 1u);
    EXPECT_EQ(money[0].amount, Money::fromWhole(12001));
}

// One way of making a valid save fail. The SQL changes the database and the function changes the
// request; either may be null when the other is enough.
struct InvoiceRefusal {
    const char* label;
    const char* before;  // SQL run before the save, or none
    // A plain function pointer, so the lambdas in the list below cannot capture anything.
    void (*change)(InvoiceRequest&);
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would print the parameter as raw bytes.
void PrintTo(const InvoiceRefusal& c, std::ostream* os) { *os << c.label; }

class InvoiceRefusalTest : public InvoiceSaveTest, public ::testing::WithParamInterface<InvoiceRefusal> {};

TEST_P(InvoiceRefusalTest, RefusesAndStoresNothing) {
    const InvoiceRefusal& c = GetParam();
    if (c.before) execute(QString::fromUtf8(c.before));
    // Taken after the case's SQL, which may itself lower the stock or delete a product. Whole rows
    // are compared later, so a changed update time would be noticed as well as a changed quantity.
    const std::vector<db::Product> productsBefore = runTask(db->select(db->products()));
    // The payment of 1000 makes the save go as far as an income, which the case with the queue
    // trigger depends on.
    InvoiceRequest r = request(0, 1000);
    if (c.change) c.change(r);
    try {
        save(std::move(r));
        // Records the failure without leaving the test, so the table checks below still show what
        // was written.
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_TRUE(runTask(db->select(db->invoices())).empty());
    EXPECT_TRUE(runTask(db->select(db->invoiceItems())).empty());
    EXPECT_TRUE(runTask(db->select(db->transactions())).empty());
    EXPECT_TRUE(queueRows().empty());
    EXPECT_EQ(runTask(db->select(db->products())), productsBefore);
}

// One unit (a ten-thousandth) past the largest amount a person may type.
const Money kPastTheLargestAmount = Money::fromUnits(kMaxEnteredAmount.units() + 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceRefusalTest,
    ::testing::Values(
        InvoiceRefusal{"NoCustomer", nullptr, [](InvoiceRequest& r) { r.customerId.reset(); }, "Select a customer"},
        InvoiceRefusal{"EmptyCustomer", nullptr, [](InvoiceRequest& r) { r.customerId = QString(); },
                       "Select a customer"},
        InvoiceRefusal{"NoLineWithAProduct", nullptr, [](InvoiceRequest& r) { r.lines.resize(0); r.lines.push_back({}); },
                       "Add at least one product"},
        InvoiceRefusal{"SummedQuantityAboveTheStock", "UPDATE products SET quantity = 6 WHERE id = 'p1'", nullptr,
                       "Widget has only 6 in stock. You cannot invoice 7."},
        InvoiceRefusal{"ProductRowGone", "DELETE FROM products WHERE id = 'p2'",
                       [](InvoiceRequest& r) { r.lines[1].description = "Old gadget"; },
                       "Old gadget has only 0 in stock. You cannot invoice 2."},
        InvoiceRefusal{"ProductMarkedDeleted", "UPDATE products SET is_deleted = 1 WHERE id = 'p2'", nullptr,
                       "Gadget has only 0 in stock. You cannot invoice 2."},
        InvoiceRefusal{"ProductOfAnotherBusiness", "UPDATE products SET business_id = 'b2' WHERE id = 'p2'", nullptr,
                       "Gadget has only 0 in stock. You cannot invoice 2."},
        InvoiceRefusal{"ZeroQuantity", nullptr, [](InvoiceRequest& r) { r.lines[1].quantity = 0; },
                       "Quantity must be at least 1"},
        InvoiceRefusal{"NegativeQuantity", nullptr, [](InvoiceRequest& r) { r.lines[3].quantity = -2; },
                       "Quantity must be at least 1"},
        InvoiceRefusal{"NegativePrice", nullptr, [](InvoiceRequest& r) { r.lines[1].unitPrice = Money::fromWhole(-1); },
                       "The price of Gadget must be a finite amount of 0 or more"},
        InvoiceRefusal{"PriceAboveTheLargestAmount", nullptr,
                       [](InvoiceRequest& r) { r.lines[1].unitPrice = kPastTheLargestAmount; },
                       "The price of Gadget must be a finite amount of 0 or more"},
        InvoiceRefusal{"NegativeDiscount", nullptr, [](InvoiceRequest& r) { r.discount = Money::fromCents(-1); },
                       "The discount must be a finite amount of 0 or more"},
        InvoiceRefusal{"DiscountAboveTheLargestAmount", nullptr,
                       [](InvoiceRequest& r) { r.discount = kPastTheLargestAmount; },
                       "The discount must be a finite amount of 0 or more"},
        InvoiceRefusal{"PaymentAboveTheLargestAmount", nullptr,
                       [](InvoiceRequest& r) { r.amountPaid = kPastTheLargestAmount; },
                       "The amount paid must be a finite amount"},
        InvoiceRefusal{"LastQueueWriteFails",
                       "CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                       "WHEN NEW.table_name = 'transactions' BEGIN SELECT RAISE(ABORT, 'queue full'); END",
                       nullptr, "queue full"}),
    [](const auto& info) { return std::string(info.param.label); });

// Two invoices saved in the same millisecond (two devices' rows downloaded, a
// clock set back) never share a number within the business: the save takes
// the next free millisecond, read in its own transaction. Another business's
// invoice of the same number does not count.
TEST_F(InvoiceSaveTest, InvoiceNumbersAreUniqueWithinTheBusiness) {
    const qint64 msecs = kSaveTime.toMSecsSinceEpoch();
    auto numbered = [](qint64 at) { return QStringLiteral("INV-") + QString::number(at); };
    // Three saves take 21 Widgets and 6 Gadgets, more Widgets than the 7 stored by SetUp().
    execute(QStringLiteral("UPDATE products SET quantity = 100"));
    db::InvoicesCompanion elsewhere;
    elsewhere.customerId = QStringLiteral("c9");
    // The other business holds the very number the second save should get. If the search for a
    // free number ignored the business, the second invoice would skip to the next one.
    runTask(db->insert(db->invoices(), db::InvoicesCompanion::insert(QStringLiteral("other"), QStringLiteral("b2"),
                                                                     numbered(msecs + 1), QStringLiteral("2026-03-11"),
                                                                     elsewhere)));

    const SavedInvoice first = save(request(0, 1000));
    const SavedInvoice second = save(request(0, 1000));
    const SavedInvoice third = save(request(0, 1000));

    // The requests carry the same time. The first takes that millisecond, the second finds it used
    // and takes one more, and the third finds both used and takes two more.
    EXPECT_EQ(first.invoiceNumber, numbered(msecs));
    EXPECT_EQ(second.invoiceNumber, numbered(msecs + 1));
    EXPECT_EQ(third.invoiceNumber, numbered(msecs + 2));
    // The income of each carries its invoice's milliseconds.
    EXPECT_EQ(second.transactionNumber, QStringLiteral("TXN-") + QString::number(msecs + 1));
    QStringList stored;
    // The other business's row is left out, as it would put the second number in the list twice.
    for (const db::Invoice& invoice : runTask(db->select(db->invoices())))
        if (invoice.businessId == "b1") stored << invoice.invoiceNumber;
    // No order was asked of the select. Sorting as text gives numeric order here because the
    // numbers have the same length.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{numbered(msecs), numbered(msecs + 1), numbered(msecs + 2)}));
}

TEST_F(InvoiceSaveTest, RefusesWithoutASession) {
    // The request below is otherwise valid and pays nothing, so only the absent session can refuse
    // it.
    signOut();
    EXPECT_THROW(save(request(0, 0)), Exception);
    expectNothingStored();
}

// --- The batch and expiry of a line ---------------------------------------------

class LineBatchTest : public test::SalesFixture {
protected:
    // The day sets the creation time, while the invoice date is the same for each delivery. Which
    // one is the latest can therefore be told only from created_at.
    void storeDelivery(const QString& invoiceId, int day, bool deleted = false,
                       const QString& business = QStringLiteral("b1")) {
        db::SupplierInvoicesCompanion o;
        o.createdAt = QDateTime(QDate(2026, 2, day), QTime(10, 0), Qt::UTC);
        o.isDeleted = deleted;
        runTask(db->insert(db->supplierInvoices(),
                           db::SupplierInvoicesCompanion::insert(invoiceId, business, QStringLiteral("s1"),
                                                                 QStringLiteral("SI-") + invoiceId,
                                                                 QStringLiteral("2026-02-01"), o)));
    }
    // The expiry is built from the batch, so "06-30" gives "2027-06-30" and a result shows which
    // line it came from. The invoice id is not checked against a stored delivery, which one test
    // below makes use of.
    void storeDeliveredLine(const QString& id, const QString& invoiceId, const QString& productId,
                            const QString& batch) {
        db::SupplierInvoiceItemsCompanion o;
        o.productId = std::optional<QString>(productId);
        o.batchNumber = std::optional<QString>(batch);
        o.expiryDate = std::optional<QString>(QStringLiteral("2027-") + batch);
        runTask(db->insert(db->supplierInvoiceItems(),
                           db::SupplierInvoiceItemsCompanion::insert(id, invoiceId, QStringLiteral("Delivery"), o)));
    }
    // latestSupplierBatch() works on an executor, so it is called inside db->run(), and always for
    // business b1 here.
    LineBatch batchOf(const QString& productId) {
        return runTask(db->run([productId](db::Executor& ex) {
            return sales::latestSupplierBatch(ex, QStringLiteral("b1"), productId);
        }));
    }
};

TEST_F(LineBatchTest, TakesTheLineOfTheLiveDeliveryCreatedLast) {
    // "z-old" comes last in identifier order but was created first.
    storeDelivery("z-old", 1);
    // Created on day 5, before the deleted and the foreign delivery of day 9. Both of those would
    // win if their filter were missing.
    storeDelivery("a-new", 5);
    storeDelivery("m-deleted", 9, true);
    storeDelivery("other-business", 9, false, "b2");
    storeDeliveredLine("l1", "z-old", "p1", "01-01");
    storeDeliveredLine("l2", "a-new", "p1", "06-30");
    storeDeliveredLine("l3", "m-deleted", "p1", "09-09");
    storeDeliveredLine("l4", "other-business", "p1", "10-10");
    // p2 is only on the older delivery. It must still be found there, so the latest delivery is
    // chosen per product and not once for the business.
    storeDeliveredLine("l5", "z-old", "p2", "03-03");

    EXPECT_EQ(batchOf("p1"), (LineBatch{QString("2027-06-30"), QString("06-30")}));
    EXPECT_EQ(batchOf("p2"), (LineBatch{QString("2027-03-03"), QString("03-03")}));
}

TEST_F(LineBatchTest, AProductNeverDeliveredOnALiveInvoiceHasNone) {
    storeDelivery("gone", 3, true);
    storeDeliveredLine("l1", "gone", "p1", "01-01");
    // A line whose delivery has no row at all, beside the one whose delivery is marked deleted.
    // Neither may supply a batch.
    storeDeliveredLine("l2", "never-stored", "p1", "02-02");
    EXPECT_EQ(batchOf("p1"), LineBatch{});
    // A product without any delivered line gives an empty LineBatch too, not an exception.
    EXPECT_EQ(batchOf("p9"), LineBatch{});
}

}  // namespace
}  // namespace vx
