#pragma once

// The printed payment receipt (A5 portrait), printed after a payment receipt
// has been saved. The receipt screen fills the data below from what it saved
// (the receipt number, date, amount, method and narration), the paid invoice's
// id and its invoice_items rows, the customer's name and the signed-in user's
// name; the business header comes from loadPrintableHeader
// (services/print/print_header.h).

#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "services/print/print_header.h"
#include "services/print/print_document.h"
#include "services/sales/invoice_document.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace vx::sales {

struct PaymentReceiptDocumentData {
    QString receiptNumber;  // "RCP-" and digits
    QDateTime receivedAt;   // printed as its local date, "dd/MM/yyyy"
    QString customerName;
    QString paymentMethod;
    // The paid invoice's record id (not its number), printed as "Invoice Ref:";
    // empty for a general payment on the customer's account.
    QString invoiceId;
    // The paid invoice's items; empty for a general payment (no item table).
    std::vector<SalesDocumentLine> items;
    QString narration;  // trimmed when printed; blank: no "Narration:" line
    Money amount;       // the recorded amount
    QString servedBy;   // the signed-in user's name
};

// The receipt as a document of A5 portrait pages with margins of 24 points.
// The amount paid is in the session's currency (fmt.money), the items in the
// plain number format. An item table too long for the page continues on
// further pages with its titles repeated.
print::Document buildPaymentReceiptDocument(const PrintableHeader& header, const PaymentReceiptDocumentData& receipt,
                                            const Fmt& fmt);

// The print job's name: "Payment receipt " and the number.
QString paymentReceiptJobName(const QString& receiptNumber);

}  // namespace vx::sales
