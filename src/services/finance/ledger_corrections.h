#pragma once

// The corrections of what the transactions ledger lists: a payment's amount,
// method and narration edited, a payment (a receipt, an expense or any other
// transaction) deleted, an invoice deleted with its goods back in stock and
// its payments removed, a point-of-sale sale deleted with its goods back in
// stock and its payments removed.
//
// Each correction takes the plain ids of what it acts on and is one
// transaction of the database with every queue row it writes: it lands whole
// or not at all. Each checks its right inside that transaction ("sales.edit"
// to edit, "sales.delete" to delete; the role "admin" passes), reads and
// writes only rows of the session's business, and recomputes, in the same
// transaction, the balance of every customer and the status of every invoice
// whose payments it changed, so that the debtors, the customers' figures and
// the invoices agree after it. After the commit a synchronisation starts
// without being waited for.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/executor.h"
#include "data/local/tables/transactions_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::finance {

// "You do not have permission to change this entry."
QString noPermissionToChange();
// "This entry no longer exists."
QString entryNotFound();
// "Only a point-of-sale sale can be corrected here."
QString notAPointOfSaleSale();

// The payment methods a correction offers, in this order: "Cash", "Mobile
// Money", "Bank", "Cheque".
const QStringList& correctionPaymentMethods();

// A payment as the edit changes it: the new amount (0 or more), the method
// and the narration as typed (stored trimmed; an empty one stores an empty
// description).
struct PaymentChange {
    Money amount;
    QString paymentMethod;
    QString narration;
};

// The customers and invoices whose payments a correction changed: their
// balances and statuses are recomputed before it commits.
struct PaymentsTouched {
    QSet<QString> customerIds;
    QSet<QString> invoiceIds;

    void add(const std::optional<QString>& customerId, const std::optional<QString>& invoiceId);
    // Recomputes and queues each customer's balance and each invoice's status
    // (services/kit/customer_balance.h), in the caller's transaction.
    void settle(db::Executor& ex, const AppSession& session, const QDateTime& now) const;
};

// The transactions of the session's business that a column ("invoice_id" or
// "order_id") links to the record, oldest first (of equal times, by id). They
// are found through the index of that column: with the business as an index
// term SQLite read every transaction of the business in time order instead.
std::vector<db::Transaction> linkedTransactions(db::Executor& ex, const AppSession& session, const char* column,
                                                const QString& recordId);

// Inside the caller's transaction: marks synced every unsent queue row of the
// session's business for the record, so that a creation or change still
// waiting for a record that is now gone is never sent.
void dropPendingChanges(db::Executor& ex, const AppSession& session, const QString& recordId);

// Inside the caller's transaction: the product row of the session's business
// gets `quantity` more in stock (`quantity` may be below 0 to take stock),
// with `updated_at` = now, and its "update" is queued ("id", "business_id",
// "quantity", "updated_at"). A product that the business no longer has is
// passed over (false). Stock past the ceiling is refused with the kit's
// message; stock below 0 with "<shortName> has only <stock> in stock.".
bool moveStock(db::Executor& ex, const AppSession& session, const QString& productId, qint64 quantity,
               const QString& shortName, const QDateTime& now);

// "<name> has only <stock> in stock."
QString shortStockMessage(const QString& name, qint64 stock);

class LedgerCorrections {
public:
    explicit LedgerCorrections(ProviderContainer& container) : container_(container) {}

    // Edits the business's transaction: its amount, payment method and
    // description (the narration trimmed); queues its "update" ("id",
    // "amount", "payment_method", "description"), and recomputes its
    // customer's balance and its invoice's status. Needs "sales.edit".
    QCoro::Task<void> editPayment(QString transactionId, PaymentChange change, QDateTime now);

    // Deletes the business's transaction (a receipt, an expense, any
    // other), marks its unsent queue rows synced, queues its "delete" ("id",
    // "business_id") and recomputes its customer's balance and its invoice's
    // status. Needs "sales.delete".
    QCoro::Task<void> deletePayment(QString transactionId, QDateTime now);

    // Deletes the business's live invoice: each of its items that names a
    // product of the business gives its quantity back to that product's
    // stock; each payment of the business linked to it is deleted as
    // deletePayment() does; the invoice is marked deleted with `updated_at`
    // = now, its unsent queue rows are marked synced and its "update" ("id",
    // "business_id", "is_deleted", "updated_at") queued; its customer's
    // balance is recomputed. Needs "sales.delete". An invoice already
    // deleted is refused with entryNotFound(), so that its stock never comes
    // back twice.
    QCoro::Task<void> deleteInvoice(QString invoiceId, QDateTime now);

    // Deletes the business's live point-of-sale sale: each item gives its
    // quantity back to its product's stock, each payment of the business
    // linked to the order is deleted as deletePayment() does, the order is
    // marked deleted with `updated_at` = now, its unsent queue rows are
    // marked synced and its "update" ("id", "business_id", "is_deleted",
    // "updated_at") queued. Its items stay. Needs "sales.delete". A branch's
    // stock request or return is refused with notAPointOfSaleSale().
    QCoro::Task<void> deleteOrder(QString orderId, QDateTime now);

    // Each of the above throws, writing and queueing nothing: without a
    // session; noPermissionToChange() without the right (read in the
    // transaction); entryNotFound() when the business has no such record;
    // the stock refusals of moveStock(); any failure of the database.

private:
    ProviderContainer& container_;
};

}  // namespace vx::finance
