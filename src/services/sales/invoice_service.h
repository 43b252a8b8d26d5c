#pragma once

// The invoice form's save and the batch and expiry that a line of the form
// takes from the product's latest supplier delivery.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/executor.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vx::sales {

// The batch number and expiry date of a supplier invoice line, as stored there.
struct LineBatch {
    std::optional<QString> expiryDate;
    std::optional<QString> batchNumber;
    friend bool operator==(const LineBatch&, const LineBatch&) = default;
};

// Inside the caller's read: the line of `productId` on the supplier invoice of
// the business that is not deleted and was created last (on equal times the
// greater invoice id, then the greater line id). Empty values when the product
// was never delivered on such an invoice.
LineBatch latestSupplierBatch(db::Executor& ex, const QString& businessId, const QString& productId);

// One line of the invoice form.
struct InvoiceLineInput {
    std::optional<QString> productId;  // none (or empty) until a product is picked
    QString description;               // the picked product's name
    qint64 quantity = 1;
    Money unitPrice;
    std::optional<QString> expiryDate;
    std::optional<QString> batchNumber;
};

// What the invoice form holds when "Save & Print Invoice" is pressed.
struct InvoiceRequest {
    std::optional<QString> customerId;  // none (or empty) when nobody is selected
    QDate issueDate;
    QDate dueDate;
    QString paymentMethod;
    Money discount;    // as typed; may exceed the subtotal
    Money amountPaid;  // as typed; limited to 0..grand total
    std::vector<InvoiceLineInput> lines;
    QDateTime now;  // the save's time: the rows' times and both numbers
};

// The first number "INV-<milliseconds>" that the business has no invoice of,
// from the given millisecond on, one millisecond at a time. Read in the
// caller's transaction, so that the invoice written with it keeps it unique
// (over the index of a business's invoices by number).
QString firstFreeInvoiceNumber(db::Executor& ex, const QString& businessId, qint64 msecsSinceEpoch);

// A stored line: the form's line with the id of its row.
struct SavedInvoiceLine {
    QString itemId;
    QString productId;
    QString description;
    qint64 quantity = 0;
    Money unitPrice;
    Money total;
    std::optional<QString> expiryDate;
    std::optional<QString> batchNumber;
};

// A stored invoice, with what its print needs.
struct SavedInvoice {
    QString invoiceId;
    QString invoiceNumber;
    std::vector<SavedInvoiceLine> lines;
    Money subtotal;
    Money discount;  // as entered
    Money grandTotal;
    Money paid;
    Money balance;
    QString status;
    std::optional<QString> transactionId;  // the up-front income, when paid is above 0
    QString transactionNumber;
};

// The figures of an invoice: the grand total is the subtotal less the
// discount, never below 0; paid is limited to 0..grand total; the status is
// "paid" without a balance, else "sent" with a payment, else "draft".
struct InvoiceTotals {
    Money subtotal;
    Money grandTotal;
    Money paid;
    Money balance;
    QString status;
};
InvoiceTotals invoiceTotals(Money subtotal, Money discount, Money amountPaid);

// Saves invoices of the signed-in session.
class InvoiceService {
public:
    explicit InvoiceService(ProviderContainer& container) : container_(container) {}

    // Stores the invoice of the lines that have a product, its items, the
    // lowered stock of each product and, when something was paid, an "income"
    // transaction, with a queue row for each, and the customer's balance
    // recomputed (customer_balance.h), in one transaction; then starts
    // a synchronisation without waiting for it. The invoice's number is
    // "INV-" and the save's milliseconds, or the next millisecond the
    // business has no invoice of (firstFreeInvoiceNumber, in the same
    // transaction); the income's number carries the same milliseconds.
    //
    // Throws, storing and queueing nothing: "Not logged in. Please log in again."; "Select a
    // customer"; "Add at least one product"; "Quantity must be at least 1";
    // priceProblem for a line's price; discountProblem; amountPaidProblem;
    // stockMessage for the first product, in order of first appearance, whose
    // summed quantity exceeds its stock (read in the transaction; a product
    // missing from the business or marked deleted counts as a stock of 0 and a
    // missing one is named by its first line's description); any failure of
    // the database, the queue rows included.
    QCoro::Task<SavedInvoice> save(InvoiceRequest request);

    // "<name> has only <stock> in stock. You cannot invoice <quantity>."
    static QString stockMessage(const QString& name, qint64 stock, qint64 quantity);
    // Why a line's price cannot be taken (below 0 or above the largest
    // entered amount); none when it can.
    static std::optional<QString> priceProblem(const QString& description, Money unitPrice);
    // The same for the discount.
    static std::optional<QString> discountProblem(Money discount);
    // An amount paid above the largest entered amount; a negative one is
    // taken as nothing paid.
    static std::optional<QString> amountPaidProblem(Money amountPaid);

private:
    ProviderContainer& container_;
};

}  // namespace vx::sales
