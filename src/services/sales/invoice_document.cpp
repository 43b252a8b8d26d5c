/*
 * Builds the printed invoice as a list of elements from top to bottom: the business header with
 * the invoice's title, the customer, the lines, the totals and a closing part. One choice, at save
 * or re-print, runs through the steps and decides which lines appear and how large some gaps are.
 * Amounts and dates are printed as given: nothing is summed or checked here, so the caller must
 * supply figures that agree with each other.
 */
#include "services/sales/invoice_document.h"

#include "services/sales/sales_document_layout.h"

namespace vx::sales {

namespace {

using layout::kDarkGrey;
using layout::kGreen;
using layout::kIndigo;
using layout::kMidGrey;
using layout::kRed;
using layout::plainAmount;
using layout::text;
using layout::totalsLine;
using print::Align;
using print::Block;
using print::Divider;
using print::Element;
using print::Gap;

// Text and fill colours of the re-print's status badge: greens for "paid", oranges for every other
// status.
const QColor kInvoicePaidText(0x2E, 0x7D, 0x32);
const QColor kInvoicePaidFill(0xC8, 0xE6, 0xC9);
const QColor kInvoiceOpenText(0xEF, 0x6C, 0x00);
const QColor kInvoiceOpenFill(0xFF, 0xE0, 0xB2);

Block invoiceTitleBlock(const PrintableHeader& header, const InvoiceDocumentData& invoice) {
    const bool atSave = invoice.kind == InvoicePrint::AtSave;
    Block right;
    right.children.emplace_back(text(QStringLiteral("INVOICE"), atSave ? 28 : 26, true, kIndigo, Align::End));
    right.children.emplace_back(text(invoice.invoiceNumber, 13, false, kDarkGrey, Align::End));
    right.children.emplace_back(text(QStringLiteral("Date: ") + invoice.issueDate, 11, false, Qt::black, Align::End));
    if (!invoice.dueDate.isEmpty())
        right.children.emplace_back(text(QStringLiteral("Due: ") + invoice.dueDate, 11, false,
                                         atSave ? QColor(Qt::black) : kRed, Align::End));
    if (!atSave) {
        // The invoice's own branch comes first, then the header's, then the fixed name, so a
        // re-print always has a branch line.
        const QString branch = !invoice.branchName.isEmpty() ? invoice.branchName
                               : header.branchName          ? *header.branchName
                                                            : QStringLiteral("Main Branch");
        right.children.emplace_back(text(QStringLiteral("Branch: ") + branch, 11, false, Qt::black, Align::End));
        if (!invoice.cashierName.isEmpty())
            right.children.emplace_back(
                text(QStringLiteral("Cashier: ") + invoice.cashierName, 11, false, Qt::black, Align::End));
    }
    return right;
}

void appendBillTo(std::vector<Element>& body, const InvoiceDocumentData& invoice) {
    if (!invoice.customer) return;
    const DocumentCustomer& customer = *invoice.customer;
    const bool atSave = invoice.kind == InvoicePrint::AtSave;
    // Only the print at save drops the part for an empty name; a re-print still shows the heading,
    // with the phone and address if there are any.
    if (atSave && customer.name.isEmpty()) return;
    body.emplace_back(text(QStringLiteral("Bill To:"), 11, true, kMidGrey));
    body.emplace_back(text(customer.name, 14, true));
    if (!atSave) {
        if (!customer.phone.isEmpty()) body.emplace_back(text(customer.phone, 11, false, kDarkGrey));
        if (!customer.address.isEmpty()) body.emplace_back(text(customer.address, 11, false, kDarkGrey));
    }
    // Added only with a customer, so an invoice without one leaves no extra space above the table.
    body.emplace_back(Gap{16});
}

Block totalsBlock(const InvoiceDocumentData& invoice) {
    const bool atSave = invoice.kind == InvoicePrint::AtSave;
    Block totals;
    totals.children.emplace_back(totalsLine(QStringLiteral("Subtotal"), plainAmount(invoice.subtotal)));
    // The discount is held as a positive amount and the minus sign is put in the text: 5.5 prints
    // as "- 5.5", and 0 prints no line.
    if (invoice.discount > Money())
        totals.children.emplace_back(
            totalsLine(QStringLiteral("Discount"), QStringLiteral("- ") + plainAmount(invoice.discount)));
    if (!atSave && invoice.tax > Money())
        totals.children.emplace_back(totalsLine(QStringLiteral("Tax"), plainAmount(invoice.tax)));
    totals.children.emplace_back(Divider{.thickness = 0.5, .band = 4});
    totals.children.emplace_back(
        totalsLine(atSave ? QStringLiteral("Total") : QStringLiteral("Grand Total"), plainAmount(invoice.total), true));
    if (atSave && invoice.paid > Money())
        totals.children.emplace_back(
            totalsLine(QStringLiteral("Amount Paid"), plainAmount(invoice.paid), false, kGreen));
    // With 100 invoiced and 40 paid at save, both "Amount Paid" 40 and "Balance Due" 60 appear;
    // paid in full, the balance of 0 leaves only the first.
    if (atSave && invoice.balance > Money())
        totals.children.emplace_back(
            totalsLine(QStringLiteral("Balance Due"), plainAmount(invoice.balance), true, kRed));
    return totals;
}

}  // namespace

print::Document buildInvoiceDocument(const PrintableHeader& header, const InvoiceDocumentData& invoice) {
    const bool atSave = invoice.kind == InvoicePrint::AtSave;
    print::Document document = layout::a4Document(invoiceJobName(invoice.invoiceNumber));
    std::vector<Element>& body = document.body;

    body.emplace_back(layout::topRow(header, invoiceTitleBlock(header, invoice)));
    body.emplace_back(Gap{atSave ? 20.0 : 16.0});
    body.emplace_back(Divider{.thickness = 1, .band = 1});
    body.emplace_back(Gap{10});
    appendBillTo(body, invoice);
    body.emplace_back(layout::itemTable(invoice.lines, kIndigo, atSave ? 60 : 50));
    body.emplace_back(Divider{.thickness = 1, .band = 1});
    body.emplace_back(Gap{8});
    body.emplace_back(layout::atRightEdge(totalsBlock(invoice), atSave ? 200 : 220));

    if (atSave) {
        body.emplace_back(Gap{20});
        body.emplace_back(
            text(QStringLiteral("Goods once sold are not returnable."), 9, false, kMidGrey, Align::Center));
    } else {
        body.emplace_back(Gap{16});
        // The match is exact, letter case included: "Paid" would get the open colours.
        const bool paid = invoice.status == QStringLiteral("paid");
        body.emplace_back(layout::statusBadge(invoice.status, paid ? kInvoicePaidText : kInvoiceOpenText, paid ? kInvoicePaidFill : kInvoiceOpenFill));
        layout::appendNotes(body, invoice.notes);
    }
    return document;
}

QString invoiceJobName(const QString& invoiceNumber) { return QStringLiteral("Invoice ") + invoiceNumber; }

// Day and month always take two digits, so 5 March starts "05/03/". An invalid date gives an empty
// text, which as a due date leaves out the "Due:" line.
QString printedDate(const QDate& date) { return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

}  // namespace vx::sales
