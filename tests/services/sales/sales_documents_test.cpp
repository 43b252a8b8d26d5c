// The printed invoice (at save and re-printed), the printed quotation and the
// printed payment receipt, read back from their PDFs, and their printing
// through the print dialog.
#include "services/print/dialog_printing.h"
#include "services/sales/invoice_document.h"
#include "services/sales/payment_receipt_document.h"
#include "services/sales/quotation_document.h"

#include "pdf_pages.h"
#include "recording_print_target.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vx::sales {
namespace {

using print::kPointsPerMm;
using test::PdfPages;

// Builds the business header shared by the documents in these tests. Passing std::nullopt stands
// for a user without a branch. Leaving the argument out gives "Kampala Road", which the checks
// look for as "KampalaRoad" because the text they read has had its white space removed.
PrintableHeader documentHeader(std::optional<QString> branch = QStringLiteral("Kampala Road")) {
    return PrintableHeader{.businessName = QStringLiteral("Acme Traders"),
                           .branchName = std::move(branch),
                           .email = QStringLiteral("till@acme.test"),
                           .address = QStringLiteral("Plot 9 Jinja Lane")};
}

// Works the total out from the unit price and the quantity, so the two cannot disagree: "1500.75"
// times 3 gives 4502.25. The price comes as text and is parsed into Money, which keeps
// floating-point literals out of the tests. An empty batch or expiry stands for a line that has
// none.
SalesDocumentLine documentLine(const QString& description, qint64 quantity, const char* unitPrice,
                               const QString& batch = {}, const QString& expiry = {}) {
    const Money unit = Money::fromText(QString::fromLatin1(unitPrice));
    return SalesDocumentLine{.description = description,
                             .quantity = quantity,
                             .unitPrice = unit,
                             .total = unit * quantity,
                             .batchNumber = batch,
                             .expiryDate = expiry};
}

// The subtotal is written by hand and has to match the two lines: 3 x 1500.75 = 4502.25 plus 2 x
// 0.5 = 1 makes 4503.25. When a line changes, the subtotal here and the figures expected by the
// tests must follow.
InvoiceDocumentData savedInvoice() {
    InvoiceDocumentData invoice;
    invoice.kind = InvoicePrint::AtSave;
    invoice.invoiceNumber = QStringLiteral("INV-0042");
    // An invoice printed at save shows its dates day first, so 5 March 2024 becomes 05/03/2024.
    invoice.issueDate = printedDate(QDate(2024, 3, 5));
    invoice.dueDate = printedDate(QDate(2024, 4, 4));
    // The phone and the address are filled in so that the at-save test can tell that the layout
    // leaves them out; with empty fields their absence would prove nothing.
    invoice.customer = DocumentCustomer{.name = QStringLiteral("Grace Namubiru"),
                                        .phone = QStringLiteral("0772000111"),
                                        .address = QStringLiteral("Ntinda")};
    invoice.lines = {documentLine(QStringLiteral("Amoxicillin 500mg"), 3, "1500.75", QStringLiteral("B-77"),
                                  QStringLiteral("2025-01-31")),
                     documentLine(QStringLiteral("Paracetamol syrup"), 2, "0.5")};
    invoice.subtotal = Money::fromText(u"4503.25");
    invoice.total = invoice.subtotal;
    return invoice;
}

// Starts from the saved invoice, so both kinds share the same lines and money, and then sets what
// a reprint shows in addition.
InvoiceDocumentData storedInvoice() {
    InvoiceDocumentData invoice = savedInvoice();
    invoice.kind = InvoicePrint::Reprint;
    // Year-first text replaces the day-first dates. The reprint test relies on the two forms being
    // different to notice a date that was reformatted on its way to the page.
    invoice.issueDate = QStringLiteral("2024-03-05");
    invoice.dueDate = QStringLiteral("2024-04-04");
    invoice.branchName = QStringLiteral("Wandegeya");
    invoice.cashierName = QStringLiteral("Peter Okello");
    invoice.status = QStringLiteral("overdue");
    invoice.notes = QStringLiteral("Deliver to the back gate");
    return invoice;
}

// The whole text of the document's PDF without white space, and its pages.
struct Printed {
    // Renders the document and opens the resulting PDF at once, so the checks read what is on the
    // pages and not the structure of the Document.
    explicit Printed(const print::Document& document) : pdf(print::renderPdf(document)) {}
    // Joins the pages in order with nothing between them, so positions found by indexOf can be
    // compared across page breaks. Neighbouring table cells run together as well: quantity 2, unit
    // price 0.5 and total 1 read as "20.51".
    QString text() {
        QString all;
        for (int page = 0; page < pdf.pageCount(); ++page) all += pdf.squeezedText(page);
        return all;
    }
    PdfPages pdf;
};

// Compares in points, the unit of PDF pages. At 72 points to the inch, the 210 mm width of A4 is
// about 595.3 points, and half a point either way absorbs rounding. A failure names the page,
// counted from 0.
void expectPageSizeMm(PdfPages& pdf, QSizeF sizeMm) {
    for (int page = 0; page < pdf.pageCount(); ++page) {
        EXPECT_NEAR(pdf.pageSizePoints(page).width(), sizeMm.width() * kPointsPerMm, 0.5) << page;
        EXPECT_NEAR(pdf.pageSizePoints(page).height(), sizeMm.height() * kPointsPerMm, 0.5) << page;
    }
}

// Nothing is painted outside the page's margins (given in points).
void expectInsideMargins(PdfPages& pdf, double margin) {
    for (int page = 0; page < pdf.pageCount(); ++page) {
        // One point of slack is allowed on each side. On A4, about 841.9 points high, a margin of
        // 32 lets the ink start at 31 and end at about 810.9 from the top.
        const QRectF ink = pdf.inkBounds(page);
        const QSizeF size = pdf.pageSizePoints(page);
        EXPECT_GE(ink.top(), margin - 1) << page;
        EXPECT_LE(ink.bottom(), size.height() - margin + 1) << page;
        EXPECT_GE(ink.left(), margin - 1) << page;
        EXPECT_LE(ink.right(), size.width() - margin + 1) << page;
    }
}

TEST(InvoiceDocument, AtSavePrintsTheHeaderTheLinesAndTheTotalsOnOneA4Page) {
    Printed printed(buildInvoiceDocument(documentHeader(), savedInvoice()));
    // Asserted before the rest, since the checks below have nothing to read from a PDF that did
    // not load.
    ASSERT_TRUE(printed.pdf.loaded());
    ASSERT_EQ(printed.pdf.pageCount(), 1);
    expectPageSizeMm(printed.pdf, QSizeF(210, 297));
    expectInsideMargins(printed.pdf, 32);
    const QString text = printed.text();
    // Upper and lower case count in these searches: "Total4,503.25" is not found inside
    // "Subtotal4,503.25", so both rows have to be printed. The run "31,500.754,502.25" is one
    // table row: quantity 3, unit price 1,500.75 and total 4,502.25.
    for (const char* expected :
         {"AcmeTraders", "KampalaRoad", "till@acme.test", "INVOICE", "INV-0042", "Date:05/03/2024", "Due:04/04/2024",
          "BillTo:", "GraceNamubiru", "DescriptionQtyUnitPriceTotal", "Amoxicillin500mg", "31,500.754,502.25",
          "Batch:B-77", "Exp:2025-01-31", "Paracetamolsyrup", "20.51", "Subtotal4,503.25", "Total4,503.25",
          "Goodsoncesoldarenotreturnable."})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
    // Only the customer's name is printed at save, and never the business address.
    for (const char* absent : {"0772000111", "Ntinda", "PlotJinja", "Branch:", "Cashier:", "GrandTotal", "Tax"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
}

// Shows how the rows below the table come and go with the amounts: a zero discount, paid amount or
// balance leaves its row out, while the total is printed even when it is 0.
TEST(InvoiceDocument, AtSavePrintsWhatWasPaidAndWhatIsDue) {
    struct Case {
        const char* name;
        const char* discount;
        const char* total;
        const char* paid;
        const char* balance;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // The amounts of a case have to agree among themselves, as the test sets them directly. In the
    // part-paid case 4503.25 - 3.25 = 4500 and 4500 - 1000 = 3500. Whole amounts are expected
    // without decimals, so 4500 reads 4,500.
    const std::vector<Case> cases = {
        {"paid in full", "0", "4503.25", "4503.25", "0", {"AmountPaid4,503.25"}, {"BalanceDue", "Discount"}},
        {"unpaid", "0", "4503.25", "0", "4503.25", {"BalanceDue4,503.25"}, {"AmountPaid", "Discount"}},
        {"part paid with a discount", "3.25", "4500", "1000", "3500",
         {"Discount-3.25", "Total4,500", "AmountPaid1,000", "BalanceDue3,500"}, {}},
        // The discount as entered, though it exceeds the subtotal; the total stops at 0.
        {"discount above the subtotal", "5000", "0", "0", "0", {"Discount-5,000", "Total0"}, {"AmountPaid", "BalanceDue"}},
    };
    for (const Case& c : cases) {
        // A fresh invoice for each case keeps the amounts of one from carrying over into the next.
        InvoiceDocumentData invoice = savedInvoice();
        invoice.discount = Money::fromText(QString::fromLatin1(c.discount));
        invoice.total = Money::fromText(QString::fromLatin1(c.total));
        invoice.paid = Money::fromText(QString::fromLatin1(c.paid));
        invoice.balance = Money::fromText(QString::fromLatin1(c.balance));
        Printed printed(buildInvoiceDocument(documentHeader(), invoice));
        const QString text = printed.text();
        for (const char* expected : c.present)
            EXPECT_TRUE(text.contains(QLatin1String(expected))) << c.name << ": " << expected;
        for (const char* absent : c.absent) EXPECT_FALSE(text.contains(QLatin1String(absent))) << c.name << ": " << absent;
    }
}

TEST(InvoiceDocument, AtSaveWithoutCustomerOrBranchLeavesThoseLinesOut) {
    // A customer who is present but has an empty name counts as no customer, so the "Bill To:"
    // label goes too, and a header without a branch drops that line. The e-mail address is looked
    // for as well, because an empty page would otherwise satisfy the two absence checks.
    InvoiceDocumentData invoice = savedInvoice();
    invoice.customer = DocumentCustomer{};  // the selected customer has no row: an empty name
    Printed printed(buildInvoiceDocument(documentHeader(std::nullopt), invoice));
    const QString text = printed.text();
    EXPECT_FALSE(text.contains(QLatin1String("BillTo:")));
    EXPECT_FALSE(text.contains(QLatin1String("KampalaRoad")));
    EXPECT_TRUE(text.contains(QLatin1String("till@acme.test")));
}

TEST(InvoiceDocument, ReprintPrintsBranchCashierCustomerTaxStatusAndNotes) {
    InvoiceDocumentData invoice = storedInvoice();
    // The amounts follow from the subtotal: 4503.25 - 1500 + 120.5 = 3123.75, which the reprint
    // labels as the grand total.
    invoice.discount = Money::fromWhole(1500);
    invoice.tax = Money::fromText(u"120.5");
    invoice.total = Money::fromText(u"3123.75");
    Printed printed(buildInvoiceDocument(documentHeader(), invoice));
    ASSERT_EQ(printed.pdf.pageCount(), 1);
    expectPageSizeMm(printed.pdf, QSizeF(210, 297));
    expectInsideMargins(printed.pdf, 32);
    const QString text = printed.text();
    for (const char* expected :
         {"INVOICE", "Date:2024-03-05", "Due:2024-04-04", "Branch:Wandegeya", "Cashier:PeterOkello", "BillTo:",
          "GraceNamubiru", "0772000111", "Ntinda", "Batch:B-77", "Exp:2025-01-31", "Subtotal4,503.25",
          "Discount-1,500", "Tax120.5", "GrandTotal3,123.75", "OVERDUE", "Notes:", "Delivertothebackgate"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
    // The paid and balance rows and the sentence on returned goods belong to the print at save.
    // The day-first date must be missing because a reprint shows the stored date text unchanged.
    for (const char* absent : {"AmountPaid", "BalanceDue", "Goodsoncesold", "PlotJinja", "05/03/2024"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
}

TEST(InvoiceDocument, ReprintFallsBackForTheBranchAndLeavesOutWhatIsNotSet) {
    struct Case {
        const char* name;
        QString invoiceBranch;
        std::optional<QString> headerBranch;
        const char* branchLine;
    };
    // The order of choice for the branch line: the invoice's own branch, then the one in the
    // header, then the fixed text "Main Branch". An empty QString means that the invoice names no
    // branch.
    const std::vector<Case> cases = {
        {"the invoice's branch", QStringLiteral("Wandegeya"), QStringLiteral("Kampala Road"), "Branch:Wandegeya"},
        {"the user's branch", QString(), QStringLiteral("Kampala Road"), "Branch:KampalaRoad"},
        {"no branch at all", QString(), std::nullopt, "Branch:MainBranch"},
    };
    for (const Case& c : cases) {
        InvoiceDocumentData invoice = storedInvoice();
        invoice.branchName = c.invoiceBranch;
        invoice.cashierName.clear();
        invoice.customer.reset();
        invoice.dueDate.clear();
        // Blank rather than empty: three spaces must count as no notes, or the "Notes:" heading
        // would stand over nothing.
        invoice.notes = QStringLiteral("   ");
        invoice.status = QStringLiteral("paid");
        Printed printed(buildInvoiceDocument(documentHeader(c.headerBranch), invoice));
        const QString text = printed.text();
        // The label is part of the searched text, since the branch name alone could also come from
        // the business header.
        EXPECT_TRUE(text.contains(QLatin1String(c.branchLine))) << c.name;
        for (const char* absent : {"Cashier:", "BillTo:", "Due:", "Notes:", "Discount", "Tax"})
            EXPECT_FALSE(text.contains(QLatin1String(absent))) << c.name << ": " << absent;
        // The status is set as "paid" and printed in capitals.
        EXPECT_TRUE(text.contains(QLatin1String("PAID"))) << c.name;
    }
}

// The lines' table flows onto further pages with its title bar repeated; the
// last line and the totals come after every line, on the last page.
TEST(InvoiceDocument, ManyLinesContinueOnFurtherPagesWithTheTitlesRepeated) {
    // Both kinds go through the same checks, as they differ in their header lines and in the label
    // of the total.
    for (const InvoicePrint kind : {InvoicePrint::AtSave, InvoicePrint::Reprint}) {
        InvoiceDocumentData invoice = kind == InvoicePrint::AtSave ? savedInvoice() : storedInvoice();
        invoice.lines.clear();
        constexpr int kLines = 120;
        // The closing "end" fences the number in, so a search for "Item1end" cannot be met by
        // "Item10end". Every third line has a batch, which puts extra text in its row, so the page
        // breaks have to cope with rows of differing content.
        for (int i = 1; i <= kLines; ++i)
            invoice.lines.push_back(documentLine(QStringLiteral("Item %1 end").arg(i), i, "10",
                                                 i % 3 == 0 ? QStringLiteral("B%1").arg(i) : QString()));
        // Line i costs i x 10, so the sum is 10 x (1 + ... + 120) = 10 x 7260 = 72600. Without
        // discount, tax or payment the total and the balance are the same amount.
        invoice.subtotal = Money::fromWhole(72600);
        invoice.total = invoice.subtotal;
        invoice.balance = invoice.subtotal;
        Printed printed(buildInvoiceDocument(documentHeader(), invoice));
        PdfPages& pdf = printed.pdf;
        // Three pages are the least that give a page which is neither first nor last, where the
        // titles have to be repeated as well.
        ASSERT_GE(pdf.pageCount(), 3);
        expectPageSizeMm(pdf, QSizeF(210, 297));
        expectInsideMargins(pdf, 32);
        for (int page = 0; page < pdf.pageCount(); ++page)
            EXPECT_TRUE(pdf.squeezedText(page).contains(QLatin1String("DescriptionQtyUnitPriceTotal"))) << page;
        const QString text = printed.text();
        for (int i = 1; i <= kLines; ++i)
            EXPECT_TRUE(text.contains(QStringLiteral("Item%1end").arg(i))) << i;
        const QString last = pdf.squeezedText(pdf.pageCount() - 1);
        EXPECT_TRUE(last.contains(QStringLiteral("Item%1end").arg(kLines)));
        // The label depends on the kind. A missing total fails here too, since indexOf then gives
        // -1, which is not greater than the position of the last line.
        EXPECT_GT(last.indexOf(kind == InvoicePrint::AtSave ? QLatin1String("Total72,600") : QLatin1String("GrandTotal72,600")),
                  last.indexOf(QStringLiteral("Item%1end").arg(kLines)));
        // The totals have to wait for the last line and may not be placed under the part of the
        // table that fits on the first page.
        EXPECT_FALSE(pdf.squeezedText(0).contains(QLatin1String("Subtotal")));
    }
}

// A line whose description is taller than a page continues on the next
// pages under the title bar, cut between its lines: nothing is cut off or
// scaled down, and the lines and totals after it follow.
TEST(InvoiceDocument, ALineTallerThanAPageContinuesOnTheNextPages) {
    InvoiceDocumentData invoice = storedInvoice();
    QStringList words;
    // The numbers let the check below follow the order of the words, and the closing "x" keeps
    // "w1x" from being found inside "w10x".
    for (int i = 1; i <= 600; ++i) words << QStringLiteral("w%1x").arg(i);
    invoice.lines = {documentLine(words.join(QLatin1Char(' ')), 1, "10", QStringLiteral("B-9")),
                     documentLine(QStringLiteral("Next item"), 2, "5")};
    Printed printed(buildInvoiceDocument(documentHeader(), invoice));
    PdfPages& pdf = printed.pdf;
    ASSERT_GE(pdf.pageCount(), 2);
    expectPageSizeMm(pdf, QSizeF(210, 297));
    expectInsideMargins(pdf, 32);
    // Every page the table runs on starts with its title bar.
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const QString onPage = pdf.squeezedText(page);
        EXPECT_TRUE(onPage.contains(QLatin1String("DescriptionQtyUnitPriceTotal"))) << page;
        // The second line is the last of the table. What follows it is the totals, and a page
        // holding those alone need not have the title bar, so the check stops here.
        if (onPage.contains(QLatin1String("Nextitem"))) break;
    }
    const QString text = printed.text();
    qsizetype at = 0;
    for (const QString& word : words) {
        // The search goes on from where the previous word was found, so a word that was lost,
        // split or moved at a page break is not found. The test then ends at that word, before the
        // failed position could be used as the start of the next search.
        const qsizetype found = text.indexOf(word, at);
        ASSERT_GE(found, 0) << word.toStdString();
        at = found;
    }
    EXPECT_GT(text.indexOf(QLatin1String("Batch:B-9")), at);
    // "Nextitem2510" is the second line's whole row: quantity 2, unit price 5, total 10. Its
    // position after the last word shows that the table resumed below the tall line.
    EXPECT_GT(text.indexOf(QLatin1String("Nextitem2510")), at);
    EXPECT_GT(text.indexOf(QLatin1String("GrandTotal")), text.indexOf(QLatin1String("Nextitem2510")));
}

// The total is the amount after the discount: 4 x 250000 = 1000000, less 50000, leaves 950000. No
// subtotal is set here, although the printed quotation is expected to show one of 1,000,000.
QuotationDocumentData storedQuotation() {
    QuotationDocumentData quotation;
    quotation.quotationNumber = QStringLiteral("QT-0007");
    quotation.issueDate = QStringLiteral("2024-06-01");
    quotation.validUntil = QStringLiteral("2024-06-30");
    quotation.customer = DocumentCustomer{.name = QStringLiteral("Grace Namubiru"),
                                          .phone = QStringLiteral("0772000111"),
                                          .address = QStringLiteral("Ntinda")};
    quotation.lines = {documentLine(QStringLiteral("Solar panel 100W"), 4, "250000", QStringLiteral("B-1"),
                                    QStringLiteral("2030-01-01"))};
    quotation.total = Money::fromWhole(950000);
    quotation.discount = Money::fromWhole(50000);
    quotation.status = QStringLiteral("accepted");
    quotation.notes = QStringLiteral("Installation included");
    return quotation;
}

TEST(QuotationDocument, PrintsTheQuotationLikeTheReprintedInvoiceWithItsDiscount) {
    Printed printed(buildQuotationDocument(documentHeader(), storedQuotation()));
    ASSERT_EQ(printed.pdf.pageCount(), 1);
    expectPageSizeMm(printed.pdf, QSizeF(210, 297));
    expectInsideMargins(printed.pdf, 32);
    const QString text = printed.text();
    // The row "Solarpanel100W4250,0001,000,000" is quantity 4, unit price 250,000 and total
    // 1,000,000. Subtotal, discount and total are searched for as a single string, which also
    // fixes their order and lets nothing stand between them.
    for (const char* expected :
         {"AcmeTraders", "KampalaRoad", "till@acme.test", "QUOTATION", "QT-0007", "Date:2024-06-01",
          "Validuntil:2024-06-30", "To:", "GraceNamubiru", "0772000111", "DescriptionQtyUnitPriceTotal",
          "Solarpanel100W4250,0001,000,000", "Subtotal1,000,000Discount-50,000Total950,000", "ACCEPTED", "Notes:",
          "Installationincluded"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
    // The customer's address, the batch and the expiry date are in the data, yet a quotation does
    // not print them. The last entry would appear if the stored date were turned into the
    // day-first form.
    for (const char* absent : {"Ntinda", "Batch:", "Exp:", "GrandTotal", "Branch:", "INVOICE", "01/06/2024"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
}

TEST(QuotationDocument, WithoutCustomerValidityOrNotesLeavesThoseLinesOut) {
    QuotationDocumentData quotation = storedQuotation();
    quotation.customer.reset();
    quotation.validUntil.clear();
    quotation.notes.clear();
    // With a zero discount the subtotal row goes together with the discount row, and the total is
    // printed alone.
    quotation.discount = Money();
    quotation.status = QStringLiteral("draft");
    Printed printed(buildQuotationDocument(documentHeader(std::nullopt), quotation));
    const QString text = printed.text();
    for (const char* absent : {"To:", "Validuntil", "Notes:", "KampalaRoad", "Subtotal", "Discount"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
    EXPECT_TRUE(text.contains(QLatin1String("DRAFT")));
    EXPECT_TRUE(text.contains(QLatin1String("Total950,000")));
}

// A payment against an invoice, with one item. The spaces around the narration are there on
// purpose: the receipt test expects "Narration:" to be followed by the trimmed text.
PaymentReceiptDocumentData invoicePayment() {
    PaymentReceiptDocumentData receipt;
    receipt.receiptNumber = QStringLiteral("RCP-1718000000");
    receipt.receivedAt = QDateTime(QDate(2024, 3, 5), QTime(10, 30));
    receipt.customerName = QStringLiteral("Grace Namubiru");
    receipt.paymentMethod = QStringLiteral("Mobile Money");
    receipt.invoiceId = QStringLiteral("inv-7f3a");
    receipt.items = {documentLine(QStringLiteral("Amoxicillin 500mg"), 1, "1500.75")};
    receipt.narration = QStringLiteral("  Balance of March  ");
    receipt.amount = Money::fromText(u"1500.75");
    receipt.servedBy = QStringLiteral("Peter Okello");
    return receipt;
}

TEST(PaymentReceiptDocument, PrintsTheReceiptOnOneA5PageInTheSessionsCurrency) {
    // A currency other than the one a default Fmt prints, which is UGX in the tests below. A
    // receipt that ignored the formatter it was given would therefore fail.
    const Fmt fmt(AppCurrency::of(QStringLiteral("KES")));
    Printed printed(buildPaymentReceiptDocument(documentHeader(), invoicePayment(), fmt));
    ASSERT_TRUE(printed.pdf.loaded());
    ASSERT_EQ(printed.pdf.pageCount(), 1);
    expectPageSizeMm(printed.pdf, QSizeF(148, 210));
    expectInsideMargins(printed.pdf, 24);
    const QString text = printed.text();
    // The currency is expected at the amount paid, as "KSh1,500.75", while the item row has bare
    // figures: quantity 1, unit price 1,500.75 and total 1,500.75.
    for (const char* expected :
         {"AcmeTraders", "KampalaRoad", "till@acme.test", "PAYMENTRECEIPT", "ReceiptNo:RCP-1718000000",
          "Date:05/03/2024", "ReceivedFrom:GraceNamubiru", "PaymentMethod:MobileMoney", "InvoiceRef:inv-7f3a",
          "Narration:BalanceofMarch", "ItemQtyUnitTotal", "Amoxicillin500mg11,500.751,500.75",
          "AMOUNTPAIDKSh1,500.75", "Servedby:PeterOkello", "Thankyouforyourpayment!"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("UGX")));
    EXPECT_FALSE(text.contains(QLatin1String("PlotJinja")));
}

TEST(PaymentReceiptDocument, LeavesOutTheInvoiceTheItemsAndTheNarrationWhenThereAreNone) {
    struct Case {
        const char* name;
        QString invoiceId;
        bool items;
        QString narration;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // The invoice reference, the item table and the narration depend on separate fields, so the
    // cases switch them separately. The second case has an invoice but no items and a narration of
    // one space, which must count as none.
    const std::vector<Case> cases = {
        {"a general payment", QString(), false, QString(), {}, {"InvoiceRef:", "ItemQtyUnitTotal", "Narration:"}},
        {"an invoice without items", QStringLiteral("inv-9"), false, QStringLiteral(" "), {"InvoiceRef:inv-9"},
         {"ItemQtyUnitTotal", "Narration:"}},
        {"an invoice with items", QStringLiteral("inv-9"), true, QStringLiteral("x"), {"InvoiceRef:inv-9", "ItemQtyUnitTotal", "Narration:x"},
         {}},
    };
    for (const Case& c : cases) {
        PaymentReceiptDocumentData receipt = invoicePayment();
        receipt.invoiceId = c.invoiceId;
        if (!c.items) receipt.items.clear();
        receipt.narration = c.narration;
        // The header has no branch and the formatter is the default one, so the checks after the
        // case's own ones expect no branch name and an amount in UGX.
        Printed printed(buildPaymentReceiptDocument(documentHeader(std::nullopt), receipt, Fmt()));
        const QString text = printed.text();
        for (const char* expected : c.present) EXPECT_TRUE(text.contains(QLatin1String(expected))) << c.name << ": " << expected;
        for (const char* absent : c.absent) EXPECT_FALSE(text.contains(QLatin1String(absent))) << c.name << ": " << absent;
        EXPECT_FALSE(text.contains(QLatin1String("KampalaRoad"))) << c.name;
        EXPECT_TRUE(text.contains(QLatin1String("AMOUNTPAIDUGX1,500.75"))) << c.name;
    }
}

TEST(PaymentReceiptDocument, ManyItemsContinueOnFurtherA5Pages) {
    PaymentReceiptDocumentData receipt = invoicePayment();
    receipt.items.clear();
    constexpr int kItems = 80;
    // The items come to 80 x 2 = 160 while the receipt's amount stays 1500.75. The check on the
    // last page thus also shows that the amount paid is taken from the receipt and not added up
    // from its items.
    for (int i = 1; i <= kItems; ++i) receipt.items.push_back(documentLine(QStringLiteral("Item %1 end").arg(i), 1, "2"));
    Printed printed(buildPaymentReceiptDocument(documentHeader(), receipt, Fmt()));
    PdfPages& pdf = printed.pdf;
    ASSERT_GE(pdf.pageCount(), 2);
    expectPageSizeMm(pdf, QSizeF(148, 210));
    expectInsideMargins(pdf, 24);
    // The last page is included, so the closing lines may not stand on a page without a part of
    // the table.
    for (int page = 0; page < pdf.pageCount(); ++page)
        EXPECT_TRUE(pdf.squeezedText(page).contains(QLatin1String("ItemQtyUnitTotal"))) << page;
    const QString last = pdf.squeezedText(pdf.pageCount() - 1);
    EXPECT_TRUE(last.contains(QStringLiteral("Item%1end").arg(kItems)));
    EXPECT_TRUE(last.contains(QLatin1String("AMOUNTPAIDUGX1,500.75")));
    EXPECT_TRUE(last.contains(QLatin1String("Thankyouforyourpayment!")));
}

TEST(DialogPrinting, HandsTheRenderedDocumentToTheDialogAtItsOwnPageSize) {
    struct Case {
        const char* name;
        print::Document document;
        QString jobName;
        QSizeF pageMm;
    };
    // Each page size is the document's own: A4 for the invoice and the quotation, A5 for the
    // receipt. The documents are built with the same data as in the tests above, where they fit on
    // one page.
    const std::vector<Case> cases = {
        {"invoice", buildInvoiceDocument(documentHeader(), storedInvoice()), QStringLiteral("Invoice INV-0042"),
         QSizeF(210, 297)},
        {"quotation", buildQuotationDocument(documentHeader(), storedQuotation()), QStringLiteral("Quotation QT-0007"),
         QSizeF(210, 297)},
        {"payment receipt", buildPaymentReceiptDocument(documentHeader(), invoicePayment(), Fmt()),
         QStringLiteral("Payment receipt RCP-1718000000"), QSizeF(148, 210)},
    };
    for (const Case& c : cases) {
        // A new target for each case, so that the count of recorded jobs starts at zero.
        test::RecordingPrintTarget target;
        // The document's title serves as the job name, so the comparison with c.jobName below
        // checks the title that the builder gave it.
        EXPECT_TRUE(printWithDialog(target, c.document, c.document.title)) << c.name;
        ASSERT_EQ(target.dialogJobs.size(), 1u) << c.name;
        EXPECT_TRUE(target.directJobs.empty()) << c.name;
        const auto& job = target.dialogJobs.front();
        EXPECT_EQ(job.jobName, c.jobName) << c.name;
        EXPECT_EQ(job.proposedPageSizeMm, c.pageMm) << c.name;
        // Opens the PDF bytes that reached the dialog, which ties the proposed paper size to the
        // size of the pages really sent.
        PdfPages pages(job.pdf);
        ASSERT_TRUE(pages.loaded()) << c.name;
        EXPECT_EQ(pages.pageCount(), 1) << c.name;
        expectPageSizeMm(pages, c.pageMm);
    }
    EXPECT_EQ(invoiceJobName(QStringLiteral("INV-1")), QStringLiteral("Invoice INV-1"));
    EXPECT_EQ(quotationJobName(QStringLiteral("QT-1")), QStringLiteral("Quotation QT-1"));
    EXPECT_EQ(paymentReceiptJobName(QStringLiteral("RCP-1")), QStringLiteral("Payment receipt RCP-1"));
}

TEST(DialogPrinting, ACancelledDialogIsReportedAndAFailingOneReachesTheCaller) {
    test::RecordingPrintTarget target;
    // Makes the recording target answer as if the user had closed the dialog without printing.
    target.dialogPrints = false;
    const print::Document document = buildQuotationDocument(documentHeader(), storedQuotation());
    EXPECT_FALSE(printWithDialog(target, document, quotationJobName(QStringLiteral("QT-0007"))));
    // The job is recorded although nothing was printed: false means that the dialog was shown and
    // declined, not that it was skipped.
    EXPECT_EQ(target.dialogJobs.size(), 1u);

    // Overrides the dialog call to throw, in order to show that printWithDialog lets a PrintError
    // through. Turning it into false would make a failure look like a cancelled dialog.
    struct FailingTarget : test::RecordingPrintTarget {
        bool printWithDialog(const DialogPrintJob&) override { throw PrintError(QStringLiteral("No printer is installed.")); }
    } failing;
    EXPECT_THROW(printWithDialog(failing, document, QStringLiteral("Quotation QT-0007")), PrintError);
}

}  // namespace
}  // namespace vx::sales
