#pragma once

// What the sales screens hand to the printed documents: the data of the
// invoice printed at save, of the re-printed invoice, of the printed quotation
// and of the printed payment receipt, filled from what each screen holds.

#include "core/providers/app_session.h"
#include "data/local/app_database.h"
#include "data/local/tables/invoice_items_table.h"
#include "services/sales/invoice_document.h"
#include "services/sales/invoice_records.h"
#include "services/sales/invoice_service.h"
#include "services/sales/payment_receipt_document.h"
#include "services/sales/quotation_document.h"
#include "services/sales/quotation_service.h"
#include "services/sales/receipt_service.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace vx::sales {

// The invoice printed right after its save: the saved number, kept lines and
// figures with the form's dates ("dd/MM/yyyy") and discount, addressed to the name of the
// selected customer's row in the session's business (no "Bill To:" without
// such a row or with an empty name). The database must outlive the call.
QCoro::Task<InvoiceDocumentData> invoiceAtSaveData(db::AppDatabase& database, AppSession session,
                                                  InvoiceRequest request, SavedInvoice saved);

// The re-print of a loaded invoice with its items, customer, branch and
// cashier; its dates as stored.
InvoiceDocumentData invoiceReprintData(const InvoiceDetail& detail);

// The printed quotation of a loaded quotation with its items and customer;
// its dates as stored, its discount the items' amounts less its total.
QuotationDocumentData quotationPrintData(const QuotationDetail& detail);

// The items of the paid invoice, when it belongs to the session's business;
// none for a general payment (no invoice id). The database must outlive the call.
QCoro::Task<std::vector<SalesDocumentLine>> receiptItemsOf(db::AppDatabase& database, AppSession session,
                                                          std::optional<QString> invoiceId);

// The printed payment receipt of a saved receipt: its number, date, amount and
// method as stored, the customer's name, the paid invoice's id and the
// signed-in user's name as the screen showed them, and the paid invoice's items.
PaymentReceiptDocumentData paymentReceiptData(const SavedReceipt& saved, const ReceiptDraft& draft,
                                              const QString& servedBy, std::vector<SalesDocumentLine> items);

// One stored invoice item as a printed line.
SalesDocumentLine documentLineOf(const db::InvoiceItem& item);

}  // namespace vx::sales
