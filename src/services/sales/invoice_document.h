#pragma once

// The printed invoice (A4 portrait), both the one printed right after a save
// and the re-print of a stored invoice from its detail screen. The screens
// fill the data below; the business header comes from loadPrintableHeader
// (services/print/print_header.h), limited to the session's business.

#include "core/utils/money.h"
#include "services/print/print_header.h"
#include "services/print/print_document.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace vx::sales {

// One line of a printed invoice, quotation or payment receipt. At an invoice's
// save: a kept line of the form (total = unit price × quantity); otherwise an
// invoice_items or quotation_items row (description, quantity, unit_price,
// total, batch_number, expiry_date).
struct SalesDocumentLine {
    QString description;
    qint64 quantity = 0;
    Money unitPrice;
    Money total;
    QString batchNumber;  // empty: no "Batch:" line
    QString expiryDate;   // as stored; empty: no "Exp:" line
};

// The customer a document is addressed to: the customers row's name, phone
// and address (empty texts where the row has none).
struct DocumentCustomer {
    QString name;
    QString phone;
    QString address;
};

// Which printed invoice: the one printed at save shows what was paid and what
// is still due with a closing line; the re-print shows the branch, the
// cashier, the tax, the grand total, the status and the notes.
enum class InvoicePrint { AtSave, Reprint };

// What an invoice prints. At save everything comes from the form and its save
// (the kept lines, the dates, the totals, the amount paid and the balance, the
// selected customer's row); at re-print from the stored invoices row, its
// invoice_items, its customers row, its branches row and its cashier's users row.
struct InvoiceDocumentData {
    InvoicePrint kind = InvoicePrint::Reprint;
    QString invoiceNumber;
    // The dates as printed: at save the form's dates as "dd/MM/yyyy"
    // (printedDate), at re-print the invoice's stored texts as they are
    // ("yyyy-MM-dd").
    QString issueDate;
    QString dueDate;  // empty: no "Due:" line
    // None: no "Bill To:" part. At save only the name is printed, and an
    // empty name prints no "Bill To:" part either.
    std::optional<DocumentCustomer> customer;
    // Re-print only: the invoice's branch name (empty: the header's branch,
    // else "Main Branch") and the cashier's name (empty: no "Cashier:" line).
    QString branchName;
    QString cashierName;
    std::vector<SalesDocumentLine> lines;
    Money subtotal;  // at re-print the invoice's total_amount
    Money discount;  // printed only above 0
    Money tax;       // re-print only, printed only above 0
    Money total;     // at save "Total", at re-print "Grand Total" (grand_total)
    Money paid;      // at save only, printed only above 0
    Money balance;   // at save only, printed only above 0
    QString status;  // re-print only
    QString notes;   // re-print only; blank: no notes
};

// The invoice as a document of A4 portrait pages with margins of 32 points.
// Amounts are in the plain number format ("#,##0.##", no currency symbol),
// dates as given. Lines that do not fit the first page continue on further
// pages under the table's title bar, followed by the totals.
print::Document buildInvoiceDocument(const PrintableHeader& header, const InvoiceDocumentData& invoice);

// The print job's name: "Invoice " and the number.
QString invoiceJobName(const QString& invoiceNumber);

// A date as the invoice printed at save and the payment receipt print it: "dd/MM/yyyy".
QString printedDate(const QDate& date);

}  // namespace vx::sales
