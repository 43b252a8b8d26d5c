#pragma once

// Supplier invoices after the purchase: the business's list, a payment to the
// supplier, the deletion, the load of one invoice with its items and supplier,
// and the edit of an invoice with its items, which keeps the stock of the
// linked products in step.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/local/tables/suppliers_table.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace vx::purchasing {

// The business's live supplier invoices, newest first, with the names of its
// suppliers (deleted ones included) and the heading of the invoice view.
struct SupplierInvoiceList {
    std::vector<db::SupplierInvoice> invoices;
    QHash<QString, QString> supplierNames;  // supplier id to name
    // The business's name; the session's business name when the business has no row.
    QString businessName;
};

// One live invoice of the business with its items and its supplier, when found.
struct SupplierInvoiceDetail {
    db::SupplierInvoice invoice;
    std::vector<db::SupplierInvoiceItem> items;
    std::optional<db::Supplier> supplier;
    // The heading of the invoice: the business's name, or the session's
    // business name when the business has no row.
    QString businessName;
};

// The edit of one stored item.
struct SupplierInvoiceItemEdit {
    QString itemId;
    QString description;  // trimmed by the service
    qint64 quantity = 1;
    Money unitCost;
    // None keeps the stored expiry date as it is.
    std::optional<QDate> expiryDate;
};

// What the invoice editor holds when it is saved. Items not named keep their
// stored values (and count with them in the total).
struct SupplierInvoiceEdit {
    QString invoiceId;
    QString supplierName;   // trimmed by the service
    QString invoiceNumber;  // trimmed by the service
    // None keeps the stored date as it is (also a stored text that is no date).
    std::optional<QDate> invoiceDate;
    std::vector<SupplierInvoiceItemEdit> items;
    QDateTime now;
};

// The status of an invoice of `total` of which `paid` has been paid: "paid"
// when the total is above zero and fully paid, "partial" when something is
// paid, otherwise "unpaid".
QString supplierInvoiceStatus(Money total, Money paid);

class SupplierInvoiceService {
public:
    explicit SupplierInvoiceService(ProviderContainer& container) : container_(container) {}

    // Throws "Not logged in. Please log in again." without a session.
    QCoro::Task<SupplierInvoiceList> list();

    // The business's invoice that is not deleted, with its items (in stored
    // order) and its supplier (deleted or not). Throws notFound() when there
    // is none (or no session).
    QCoro::Task<SupplierInvoiceDetail> load(QString invoiceId);

    // Adds `amount` to what was paid on the invoice, up to its total (a larger
    // payment pays it in full), and sets the status "paid" or "partial"; the
    // row and its queue row are written in one transaction, from the stored
    // row, then a synchronisation starts. An amount not above zero writes
    // nothing and gives false. Throws, writing nothing: without a session;
    // payMessage() without "finance.pay"; notFound(); any database failure.
    QCoro::Task<bool> pay(QString invoiceId, Money amount, QDateTime now);

    // Marks the invoice deleted, queued in the same transaction; its items and
    // the stock its purchase added stay. One already deleted is left as it
    // is. Throws, writing nothing: without a session; for a role other than
    // "admin"; notFound() for another business's invoice; any database failure.
    QCoro::Task<void> deleteInvoice(QString invoiceId, QDateTime now);

    // Saves the edit in one transaction, computed from the rows as stored at
    // that moment (so a repeated save shifts no stock twice), and writes and
    // queues only rows whose values change:
    //   - the supplier is renamed when its row exists and the name differs;
    //   - the invoice takes the number, the date when one was picked, the new
    //     total, the paid amount clamped to 0..total and the status of both;
    //   - each named item takes its description, quantity, unit cost (decimals
    //     kept), total and, when given, expiry date;
    //   - a linked product of the business is renamed and re-costed when its
    //     item's description or unit cost changed, and its stock moves by the
    //     item's quantity change, never below 0, when that changed.
    // Starts a synchronisation when anything was written. Throws, writing
    // nothing: without a session; requiredMessage(); a supplier or item name
    // longer than kMaxNameLength; "Quantity must be at least 1"; a quantity
    // above 999,999 or a unit cost beyond kMaxEnteredAmount (the number
    // readers' messages); editMessage() without "products.edit"; notFound()
    // for the invoice or an item not its own; negativeTotalMessage(); the
    // kit's stock ceiling message when a product would hold more than
    // 999,999; any database failure.
    QCoro::Task<void> edit(SupplierInvoiceEdit edit);

    // "Supplier invoice not found"
    static QString notFound();
    static QString payMessage();
    static QString editMessage();
    // "Supplier, invoice number, and item names are required"
    static QString requiredMessage();
    static QString negativeTotalMessage();

private:
    ProviderContainer& container_;
};

}  // namespace vx::purchasing
