// What the sales screens hand to their printed documents.
#include "services/sales/sales_print_data.h"

#include "data/local/tables/invoice_items_table.h"
#include "sales_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace vx::sales {
namespace {

using test::runTask;

class SalesPrintDataTest : public test::SalesFixture {
protected:
    // Dereferences the session without a check, so it needs the sign-in of the fixture to have
    // taken place.
    AppSession session() { return *container.read(sessionProvider).value(); }
    // Quantity, price and total are the same for each item, 2 x 250 = 500, and the receipt test
    // compares against these figures. Items differ in their text and batch.
    void storeItem(const QString& id, const QString& invoice, const QString& description,
                   std::optional<QString> batch = std::nullopt) {
        db::InvoiceItemsCompanion o;
        o.quantity = 2;
        o.unitPrice = Money::fromReal(250);
        o.total = Money::fromReal(500);
        o.batchNumber = std::move(batch);
        runTask(db->insert(db->invoiceItems(), db::InvoiceItemsCompanion::insert(id, invoice, description, o)));
    }
};

TEST_F(SalesPrintDataTest, TheInvoiceAtSaveTakesTheSaveAndTheNameOfTheBusinessCustomer) {
    storeCustomer({.id = "c1", .name = "Acme Ltd"});
    storeCustomer({.id = "c2", .name = ""});
    // A customer with a usable name in another business: if the lookup went by id alone, this name
    // would end up on the invoice.
    storeCustomer({.id = "x1", .name = "Other Business Ltd", .business = "b2"});

    // The lines come to 4500 + 500 = 5000. The discount of 6000 exceeds that, so the grand total
    // is set to 0 and not to -1000. One line has just an expiry date and the other just a batch,
    // which shows that the two fields are not mixed up.
    SavedInvoice saved;
    saved.invoiceNumber = QStringLiteral("INV-1");
    saved.lines = {{.description = "Apple", .quantity = 3, .unitPrice = Money::fromReal(1500),
                    .total = Money::fromReal(4500), .expiryDate = QStringLiteral("2027-01-31")},
                   {.description = "Pear", .quantity = 1, .unitPrice = Money::fromReal(500),
                    .total = Money::fromReal(500), .batchNumber = QStringLiteral("B-7")}};
    saved.subtotal = Money::fromReal(5000);
    saved.discount = Money::fromReal(6000);
    saved.grandTotal = Money();
    saved.paid = Money();
    saved.balance = Money();
    saved.status = QStringLiteral("paid");

    // A case without billedTo expects no customer in the document. An unknown id, an empty name, a
    // foreign customer and no choice at all end the same way and do not raise an error.
    const struct {
        std::optional<QString> customerId;
        std::optional<QString> billedTo;
    } cases[] = {
        {QStringLiteral("c1"), QStringLiteral("Acme Ltd")},
        {QStringLiteral("c2"), std::nullopt},  // an empty name prints no "Bill To:"
        {QStringLiteral("x1"), std::nullopt},  // another business's customer
        {QStringLiteral("gone"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        InvoiceRequest request;
        request.customerId = c.customerId;
        request.issueDate = QDate(2026, 3, 10);
        request.dueDate = QDate(2026, 4, 9);
        request.discount = Money::fromWhole(6000);
        const InvoiceDocumentData data = runTask(invoiceAtSaveData(*db, session(), request, saved));
        const QString label = c.customerId.value_or(QStringLiteral("none"));
        EXPECT_EQ(data.customer.has_value(), c.billedTo.has_value()) << label.toStdString();
        // Guarded because the check above does not stop the test: after a mismatch one of the two
        // optionals is empty and must not be dereferenced.
        if (data.customer && c.billedTo) { EXPECT_EQ(data.customer->name, *c.billedTo); }
        EXPECT_EQ(data.kind, InvoicePrint::AtSave);
        EXPECT_EQ(data.invoiceNumber, "INV-1");
        // The form's dates as the invoice printed at save shows them.
        EXPECT_EQ(data.issueDate, "10/03/2026");
        EXPECT_EQ(data.dueDate, "09/04/2026");
        // Has to stop the test on a wrong count, since the lines are indexed right below.
        ASSERT_EQ(data.lines.size(), 2u);
        EXPECT_EQ(data.lines[0].expiryDate, "2027-01-31");
        EXPECT_TRUE(data.lines[0].batchNumber.isEmpty());
        EXPECT_EQ(data.lines[1].batchNumber, "B-7");
        EXPECT_TRUE(data.lines[1].expiryDate.isEmpty());
        EXPECT_EQ(data.lines[0].total, Money::fromReal(4500));
        // The discount as entered, even above the subtotal; the total not below 0.
        EXPECT_EQ(data.discount, Money::fromReal(6000));
        EXPECT_EQ(data.total, Money());
    }
}

TEST_F(SalesPrintDataTest, TheReprintAndTheQuotationFollowTheLoadedRows) {
    // The detail is filled by hand, without stored rows, because the reprint data is made from the
    // loaded detail alone. The amounts agree: 2 x 6000 = 12000, less 500 discount, plus 100 tax,
    // is 11600. The subtotal is expected from totalAmount and the total from grandTotal.
    InvoiceDetail invoice;
    invoice.invoice.invoiceNumber = QStringLiteral("INV-9");
    invoice.invoice.issueDate = QStringLiteral("2026-03-01");
    invoice.invoice.dueDate = QStringLiteral("2026-03-31");
    invoice.invoice.totalAmount = Money::fromReal(12000);
    invoice.invoice.discountAmount = Money::fromReal(500);
    invoice.invoice.taxAmount = Money::fromReal(100);
    invoice.invoice.grandTotal = Money::fromReal(11600);
    invoice.invoice.status = QStringLiteral("sent");
    invoice.invoice.notes = QStringLiteral("Back door");
    db::InvoiceItem item;
    item.description = QStringLiteral("Rice");
    item.quantity = 2;
    item.unitPrice = Money::fromReal(6000);
    item.total = Money::fromReal(12000);
    // An empty batch that is set, as opposed to one that is missing; it must come out as empty
    // text as well.
    item.batchNumber = QStringLiteral("");
    invoice.items = {item};

    // The first pass has no customer, branch or user loaded, and the missing parts become an
    // absent customer and empty names.
    InvoiceDocumentData bare = invoiceReprintData(invoice);
    EXPECT_EQ(bare.kind, InvoicePrint::Reprint);
    EXPECT_FALSE(bare.customer.has_value());
    EXPECT_TRUE(bare.branchName.isEmpty());  // the header's branch, else "Main Branch"
    EXPECT_TRUE(bare.cashierName.isEmpty());
    // The stored dates as they are.
    EXPECT_EQ(bare.issueDate, "2026-03-01");
    EXPECT_EQ(bare.dueDate, "2026-03-31");
    EXPECT_EQ(bare.subtotal, Money::fromReal(12000));
    EXPECT_EQ(bare.tax, Money::fromReal(100));
    EXPECT_EQ(bare.total, Money::fromReal(11600));
    EXPECT_EQ(bare.status, "sent");
    EXPECT_EQ(bare.notes, "Back door");
    ASSERT_EQ(bare.lines.size(), 1u);
    EXPECT_TRUE(bare.lines[0].batchNumber.isEmpty());

    // The second pass changes the same detail the other way round: the due date goes, and the
    // customer, branch and user arrive. The customer's address stays unset and has to come out as
    // empty text.
    invoice.invoice.dueDate.reset();
    invoice.customer = db::Customer{};
    invoice.customer->name = QStringLiteral("Ann Traders");
    invoice.customer->phone = QStringLiteral("0772 000000");
    invoice.branch = db::Branche{};
    invoice.branch->name = QStringLiteral("Kampala");
    invoice.user = db::User{};
    invoice.user->name = QStringLiteral("Joe");
    const InvoiceDocumentData full = invoiceReprintData(invoice);
    EXPECT_TRUE(full.dueDate.isEmpty());
    ASSERT_TRUE(full.customer.has_value());
    EXPECT_EQ(full.customer->name, "Ann Traders");
    EXPECT_EQ(full.customer->phone, "0772 000000");
    EXPECT_TRUE(full.customer->address.isEmpty());
    EXPECT_EQ(full.branchName, "Kampala");
    EXPECT_EQ(full.cashierName, "Joe");

    QuotationDetail quotation;
    quotation.quotation.quotationNumber = QStringLiteral("QUO-1");
    quotation.quotation.issueDate = QStringLiteral("2026-03-02");
    // Equal to the sum of the lines, 4 x 400 = 1600, so the discount worked out below is zero.
    quotation.quotation.totalAmount = Money::fromReal(1600);
    quotation.quotation.status = QStringLiteral("accepted");
    db::QuotationItem line;
    line.description = QStringLiteral("Salt");
    line.quantity = 4;
    line.unitPrice = Money::fromReal(400);
    line.total = Money::fromReal(1600);
    quotation.items = {line};
    QuotationDocumentData q = quotationPrintData(quotation);
    EXPECT_EQ(q.quotationNumber, "QUO-1");
    EXPECT_EQ(q.issueDate, "2026-03-02");
    EXPECT_TRUE(q.validUntil.isEmpty());
    EXPECT_FALSE(q.customer.has_value());
    EXPECT_EQ(q.total, Money::fromReal(1600));
    EXPECT_EQ(q.discount, Money());
    EXPECT_EQ(q.status, "accepted");
    ASSERT_EQ(q.lines.size(), 1u);
    EXPECT_EQ(q.lines[0].quantity, 4);
    quotation.quotation.validUntil = QStringLiteral("2026-04-02");
    EXPECT_EQ(quotationPrintData(quotation).validUntil, "2026-04-02");
    // A quotation stores its total after the discount: the discount is what the lines exceed it by.
    quotation.quotation.totalAmount = Money::fromReal(1450.5);
    // The line still comes to 1600, and 1600 - 1450.5 = 149.5.
    EXPECT_EQ(quotationPrintData(quotation).discount, Money::fromReal(149.5));
}

TEST_F(SalesPrintDataTest, TheReceiptPrintsTheItemsOfAnInvoiceOfTheBusinessOnly) {
    storeInvoice({.id = "a", .customer = QString("c1"), .grandTotal = 1000});
    // This invoice has an item of its own, so the zero expected for it shows that the business is
    // checked; an invoice without items would give zero in either case.
    storeInvoice({.id = "x", .customer = QString("c9"), .grandTotal = 1000, .business = "b2"});
    storeItem("l1", "a", "Maize flour", QStringLiteral("B-1"));
    storeItem("l2", "a", "Beans");
    storeItem("l3", "x", "Theirs");

    // An invoice of another business, an unknown one and no invoice at all give an empty list,
    // which the receipt prints without an item table.
    const struct {
        std::optional<QString> invoiceId;
        std::size_t items;
    } cases[] = {{QStringLiteral("a"), 2}, {QStringLiteral("x"), 0}, {QStringLiteral("nowhere"), 0}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        const std::vector<SalesDocumentLine> items = runTask(receiptItemsOf(*db, session(), c.invoiceId));
        EXPECT_EQ(items.size(), c.items) << c.invoiceId.value_or(QStringLiteral("none")).toStdString();
        for (const SalesDocumentLine& item : items) {
            EXPECT_EQ(item.quantity, 2);
            EXPECT_EQ(item.unitPrice, Money::fromReal(250));
            EXPECT_EQ(item.total, Money::fromReal(500));
        }
    }
}

TEST_F(SalesPrintDataTest, TheReceiptTakesTheRecordedAmountAndTheTrimmedNarration) {
    SavedReceipt saved;
    saved.transaction.transactionNumber = QStringLiteral("RCP-1773133200000");
    // Differs on purpose from the 1501 in the draft, so the check on the amount shows which of the
    // two is printed: the one recorded in the transaction.
    saved.transaction.amount = Money::fromReal(1500.75);
    ReceiptDraft draft;
    draft.payType = PayType::General;
    draft.invoiceId = QStringLiteral("a");  // left from an earlier choice: a general payment names no invoice
    draft.customerName = QStringLiteral("Mukasa Stores");
    draft.amount = Money::fromReal(1501);
    draft.paymentMethod = QStringLiteral("Mobile Money");
    draft.receiptDate = QDate(2026, 3, 10);
    // The line break at the end has to be trimmed along with the spaces.
    draft.narration = QStringLiteral("  March rent \n");

    const PaymentReceiptDocumentData general = paymentReceiptData(saved, draft, QStringLiteral("Joe"), {});
    EXPECT_EQ(general.receiptNumber, "RCP-1773133200000");
    EXPECT_EQ(general.receivedAt.date(), QDate(2026, 3, 10));
    EXPECT_EQ(general.customerName, "Mukasa Stores");
    EXPECT_EQ(general.paymentMethod, "Mobile Money");
    EXPECT_TRUE(general.invoiceId.isEmpty());
    EXPECT_EQ(general.narration, "March rent");
    EXPECT_EQ(general.amount, Money::fromReal(1500.75));
    EXPECT_EQ(general.servedBy, "Joe");

    // The same draft with just the payment type changed: the invoice id that was ignored for a
    // general payment is now taken over. The type decides, not whether an id is present.
    draft.payType = PayType::Invoice;
    EXPECT_EQ(paymentReceiptData(saved, draft, QStringLiteral("Joe"), {}).invoiceId, "a");
}

}  // namespace
}  // namespace vx::sales
