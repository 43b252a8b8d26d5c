/*
 * Turns saved or stored sales records into the plain data that the printed documents are made
 * from. An invoice has two routes: invoiceAtSaveData() works from the form's request and the
 * save's result, invoiceReprintData() from the stored detail. For a payment receipt,
 * receiptItemsOf() reads the invoice's lines and paymentReceiptData() takes such lines ready
 * loaded. Amounts are copied from the records and not added up again here, and missing optional
 * texts become empty strings.
 */
#include "services/sales/sales_print_data.h"

#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"

#include <algorithm>
#include <utility>

namespace vx::sales {

namespace {

DocumentCustomer documentCustomerOf(const db::Customer& customer) {
    return {.name = customer.name,
            .phone = customer.phone.value_or(QString()),
            .address = customer.address.value_or(QString())};
}

}  // namespace

// Shared by the invoice reprint and the payment receipt, so both show a stored item alike. An
// empty batch or expiry makes itemTable() leave out that note.
SalesDocumentLine documentLineOf(const db::InvoiceItem& item) {
    return {.description = item.description,
            .quantity = item.quantity,
            .unitPrice = item.unitPrice,
            .total = item.total,
            .batchNumber = item.batchNumber.value_or(QString()),
            .expiryDate = item.expiryDate.value_or(QString())};
}

// Figures, number and status come from the save's result, dates and customer id from the request.
// Tax, notes, branch and cashier are not filled in and keep the defaults of the data struct.
QCoro::Task<InvoiceDocumentData> invoiceAtSaveData(db::AppDatabase& database, AppSession session,
                                                  InvoiceRequest request, SavedInvoice saved) {
    InvoiceDocumentData data;
    data.kind = InvoicePrint::AtSave;
    data.invoiceNumber = saved.invoiceNumber;
    // The request's dates pass through printedDate() here, whereas a reprint hands on the stored
    // date texts unchanged.
    data.issueDate = printedDate(request.issueDate);
    data.dueDate = printedDate(request.dueDate);
    for (const SavedInvoiceLine& line : saved.lines)
        data.lines.push_back({.description = line.description,
                              .quantity = line.quantity,
                              .unitPrice = line.unitPrice,
                              .total = line.total,
                              .batchNumber = line.batchNumber.value_or(QString()),
                              .expiryDate = line.expiryDate.value_or(QString())});
    data.subtotal = saved.subtotal;
    data.discount = saved.discount;
    data.total = saved.grandTotal;
    data.paid = saved.paid;
    data.balance = saved.balance;
    data.status = saved.status;

    if (request.customerId && !request.customerId->isEmpty()) {
        const db::CustomersTable customers;
        db::Query q;
        // The business is part of the condition, so an id belonging to another business finds no
        // row and the document goes without a customer.
        q.where = customers.id().equals(*request.customerId) && customers.businessId().equals(session.businessId);
        const std::optional<db::Customer> customer = co_await database.getSingleOrNull(customers, q);
        // Only the name is printed at save; an empty one prints no "Bill To:".
        if (customer && !customer->name.isEmpty()) data.customer = DocumentCustomer{.name = customer->name};
    }
    co_return data;
}

// Needs no database, since the detail already carries customer, branch, user and items. Paid and
// balance are not set on this route; only the data made at save has them.
InvoiceDocumentData invoiceReprintData(const InvoiceDetail& detail) {
    const db::Invoice& invoice = detail.invoice;
    InvoiceDocumentData data;
    data.kind = InvoicePrint::Reprint;
    data.invoiceNumber = invoice.invoiceNumber;
    data.issueDate = invoice.issueDate;
    data.dueDate = invoice.dueDate.value_or(QString());
    if (detail.customer) data.customer = documentCustomerOf(*detail.customer);
    if (detail.branch) data.branchName = detail.branch->name;
    if (detail.user) data.cashierName = detail.user->name;
    for (const db::InvoiceItem& item : detail.items) data.lines.push_back(documentLineOf(item));
    // An invoice's totalAmount is printed as the subtotal and its grandTotal as the total. Mixing
    // them up would print a total that leaves out discount and tax.
    data.subtotal = invoice.totalAmount;
    data.discount = invoice.discountAmount;
    data.tax = invoice.taxAmount;
    data.total = invoice.grandTotal;
    data.status = invoice.status;
    data.notes = invoice.notes.value_or(QString());
    return data;
}

QuotationDocumentData quotationPrintData(const QuotationDetail& detail) {
    const db::Quotation& quotation = detail.quotation;
    QuotationDocumentData data;
    data.quotationNumber = quotation.quotationNumber;
    data.issueDate = quotation.issueDate;
    data.validUntil = quotation.validUntil.value_or(QString());
    if (detail.customer) data.customer = documentCustomerOf(*detail.customer);
    for (const db::QuotationItem& item : detail.items) {
        // Quotation lines carry no batch or expiry, so those fields are left unset.
        data.lines.push_back(
            {.description = item.description, .quantity = item.quantity, .unitPrice = item.unitPrice, .total = item.total});
    }
    // Unlike on an invoice, totalAmount is the final total here. The discount is not read from the
    // quotation row but worked out by quotationDiscount() from the whole detail.
    data.total = quotation.totalAmount;
    data.discount = quotationDiscount(detail);
    data.status = quotation.status;
    data.notes = quotation.notes.value_or(QString());
    return data;
}

QCoro::Task<std::vector<SalesDocumentLine>> receiptItemsOf(db::AppDatabase& database, AppSession session,
                                                          std::optional<QString> invoiceId) {
    std::vector<SalesDocumentLine> lines;
    // A payment tied to no invoice has no items to list, so the database is not touched.
    if (!invoiceId || invoiceId->isEmpty()) co_return lines;
    const QString id = *invoiceId;
    const QString businessId = session.businessId;
    // Both queries run inside one read. The items are selected by invoice id alone, so the check
    // that the invoice belongs to the session's business has to come first; when it fails, the
    // result is an empty list and not an error.
    QCoro::Task<std::vector<db::InvoiceItem>> reading = database.run([id, businessId](db::Executor& ex) {
        const db::InvoicesTable invoices;
        db::Query owner;
        owner.where = invoices.id().equals(id) && invoices.businessId().equals(businessId);
        if (!ex.getSingleOrNull(invoices, owner)) return std::vector<db::InvoiceItem>{};
        const db::InvoiceItemsTable items;
        db::Query q;
        q.where = items.invoiceId().equals(id);
        return ex.select(items, q);
    });
    const std::vector<db::InvoiceItem> items = co_await std::move(reading);
    for (const db::InvoiceItem& item : items) lines.push_back(documentLineOf(item));
    co_return lines;
}

// Number and amount come from the transaction as saved, the rest from the form's draft, so this
// can only be called after a save has succeeded.
PaymentReceiptDocumentData paymentReceiptData(const SavedReceipt& saved, const ReceiptDraft& draft,
                                              const QString& servedBy, std::vector<SalesDocumentLine> items) {
    const db::Transaction& income = saved.transaction;
    PaymentReceiptDocumentData data;
    data.receiptNumber = income.transactionNumber;
    // The draft holds a date without a time, so the receipt is stamped with midnight of that day
    // and the time part carries no meaning.
    data.receivedAt = QDateTime(draft.receiptDate, QTime(0, 0));
    data.customerName = draft.customerName;
    data.paymentMethod = draft.paymentMethod;
    // The payment type decides, not the id alone: a general payment whose draft still holds an
    // invoice id prints without it.
    if (draft.payType == PayType::Invoice && draft.invoiceId) data.invoiceId = *draft.invoiceId;
    data.items = std::move(items);
    data.narration = draft.narration.trimmed();
    data.amount = income.amount;
    data.servedBy = servedBy;
    return data;
}

}  // namespace vx::sales
