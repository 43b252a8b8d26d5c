/*
 * Corrects entries already in the books: it edits or deletes a payment, and deletes an invoice or
 * a point-of-sale sale together with its payments while returning the goods to stock. Each public
 * coroutine takes the session and hands a body to kit::writeAndAnnounce; the body calls the
 * matching write function. That function checks the permission, finds the record within the
 * session's business, makes its changes and collects the affected customers and invoices in a
 * PaymentsTouched. Settling comes last, because invoice statuses and customer balances have to be
 * worked out from the rows as they stand after the change.
 */
#include "services/finance/ledger_corrections.h"

#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/transactions_table.h"
#include "services/auth/permission_keys.h"
#include "services/kit/customer_balance.h"
#include "services/kit/payment_methods.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <vector>

namespace vx::finance {

namespace {

struct CorrectionsText {
    Q_DECLARE_TR_FUNCTIONS(LedgerCorrections)
};

// The transaction of the session's business with that id.
db::Transaction businessTransaction(db::Executor& ex, const AppSession& session, const QString& transactionId) {
    const db::TransactionsTable transactions;
    db::Query q;
    // A transaction of another business is treated like one that does not exist: the caller gets
    // the same message for both.
    q.where = transactions.id().equals(transactionId) && transactions.businessId().equals(session.businessId);
    std::optional<db::Transaction> row = ex.getSingleOrNull(transactions, q);
    if (!row) throw Exception(entryNotFound());
    return std::move(*row);
}

// Drops the transaction's unsent changes, deletes it and queues its deletion.
void removeTransaction(db::Executor& ex, const AppSession& session, const db::Transaction& row,
                       PaymentsTouched& touched) {
    const db::TransactionsTable transactions;
    // The order matters. dropPendingChanges marks every unsent change of this id as sent, so run
    // after deleteQueued it would also silence the deletion just queued.
    dropPendingChanges(ex, session, row.id);
    kit::deleteQueued(ex, session, transactions, row.id);
    // The ids come from the row in memory, which outlives the deleted one. Settling is left to the
    // caller, so that several payments of one invoice lead to one recomputation.
    touched.add(row.customerId, row.invoiceId);
}

// Drops the record's unsent changes, marks it deleted and queues its
// deletion as an "update" of "is_deleted".
template <class Table, class Row>
void markDeleted(db::Executor& ex, const AppSession& session, const Table& table, const Row& row,
                 const QDateTime& now) {
    // Old changes go first here too, or the queued "is_deleted" update would be marked as sent
    // along with them.
    dropPendingChanges(ex, session, row.id);
    typename Table::Companion changed;
    // Only this column is set. The row itself stays in the table, which is why the lookups of
    // invoices and orders below ask for rows that are not deleted.
    changed.isDeleted = true;
    kit::updateQueued(ex, session, table, row.id, changed, now);
}

void writePaymentEdit(db::Executor& ex, const AppSession& session, const QString& transactionId,
                      const PaymentChange& change, const QDateTime& now) {
    kit::requirePermission(ex, session, permission_keys::kSalesEdit, noPermissionToChange());
    // The amount is checked before the payment is looked up, so an unacceptable amount is reported
    // even when the entry is gone.
    kit::checkEnteredAmount(change.amount);
    const db::Transaction row = businessTransaction(ex, session, transactionId);

    const db::TransactionsTable transactions;
    // Only amount, method and description change. The links to customer and invoice stay, so the
    // row read before the edit still names the right ones for settling.
    db::TransactionsCompanion changed;
    changed.amount = change.amount;
    changed.paymentMethod = kit::paymentMethodForm(change.paymentMethod);
    // A narration made only of blanks is stored as an empty text.
    changed.description = change.narration.trimmed();
    // The server takes a payment's edit by its id alone, without a time: the table keeps none.
    kit::updateQueued(ex, session, transactions, row.id, changed, now,
                      {transactions.id(), transactions.amount(), transactions.paymentMethod(),
                       transactions.description()},
                      kit::UpdateTime::NotSent);

    PaymentsTouched touched;
    touched.add(row.customerId, row.invoiceId);
    touched.settle(ex, session, now);
}

void writePaymentDeletion(db::Executor& ex, const AppSession& session, const QString& transactionId,
                          const QDateTime& now) {
    // Deleting asks for its own right, kSalesDelete; the right to edit a payment is not enough.
    kit::requirePermission(ex, session, permission_keys::kSalesDelete, noPermissionToChange());
    const db::Transaction row = businessTransaction(ex, session, transactionId);
    PaymentsTouched touched;
    removeTransaction(ex, session, row, touched);
    touched.settle(ex, session, now);
}

void writeInvoiceDeletion(db::Executor& ex, const AppSession& session, const QString& invoiceId, const QDateTime& now) {
    kit::requirePermission(ex, session, permission_keys::kSalesDelete, noPermissionToChange());
    const db::InvoicesTable invoices;
    db::Query q;
    // Leaving out deleted invoices keeps a second deletion from returning the goods twice: it
    // finds no row and stops with entryNotFound.
    q.where = invoices.id().equals(invoiceId) && invoices.businessId().equals(session.businessId) &&
              invoices.isDeleted().equals(false);
    const std::optional<db::Invoice> invoice = ex.getSingleOrNull(invoices, q);
    if (!invoice) throw Exception(entryNotFound());

    // The goods come back, whatever the invoice's status: today, while the
    // report no longer counts them on the invoice's day.
    const db::InvoiceItemsTable items;
    db::Query itemsOf;
    itemsOf.where = items.invoiceId().equals(invoice->id);
    const std::vector<db::InvoiceItem> lines = ex.select(items, itemsOf);
    for (const db::InvoiceItem& item : lines) {
        // A line without a product, such as a free-text one, has no stock to return.
        if (!item.productId || item.productId->isEmpty()) continue;
        // The quantity is passed as it stands, so a line of 3 takes a stock of 5 to 8. The result
        // is ignored on purpose of the loop: a product that is no longer found is passed over and
        // the remaining lines still go back.
        moveStock(ex, session, *item.productId, item.quantity, item.description, now);
    }

    PaymentsTouched touched;
    // linkedTransactions returns a finished list, so deleting the payments inside the loop does
    // not disturb the reading of them.
    for (const db::Transaction& payment : linkedTransactions(ex, session, "invoice_id", invoice->id))
        removeTransaction(ex, session, payment, touched);

    markDeleted(ex, session, invoices, *invoice, now);
    // The deleted invoice no longer counts in its customer's balance.
    touched.add(invoice->customerId, std::nullopt);
    // Its own payments have put this invoice into the set. Without this line settle would
    // recompute the status of an invoice that has just been deleted. Other invoices and all
    // customers in the set remain.
    touched.invoiceIds.remove(invoice->id);
    touched.settle(ex, session, now);
}

// The kind of an order is read from its number and its return flag. "BORD-12" and "RET-3" are
// refused, "ORD-7" is accepted unless isReturn is set. The prefixes are compared with their letter
// case.
bool isPointOfSaleSale(const db::Order& order) {
    return !order.orderNumber.startsWith(QLatin1String("BORD")) && !order.orderNumber.startsWith(QLatin1String("RET")) &&
           !order.isReturn;
}

void writeOrderDeletion(db::Executor& ex, const AppSession& session, const QString& orderId, const QDateTime& now) {
    kit::requirePermission(ex, session, permission_keys::kSalesDelete, noPermissionToChange());
    const db::OrdersTable orders;
    db::Query q;
    q.where = orders.id().equals(orderId) && orders.businessId().equals(session.businessId) &&
              orders.isDeleted().equals(false);
    const std::optional<db::Order> order = ex.getSingleOrNull(orders, q);
    if (!order) throw Exception(entryNotFound());
    // Refused before anything is written, so an order of another kind keeps its stock and
    // payments.
    if (!isPointOfSaleSale(*order)) throw Exception(notAPointOfSaleSale());

    const db::OrderItemsTable items;
    db::Query itemsOf;
    itemsOf.where = items.orderId().equals(order->id);
    const std::vector<db::OrderItem> lines = ex.select(items, itemsOf);
    for (const db::OrderItem& item : lines)
        moveStock(ex, session, item.productId, item.quantity, item.productName, now);

    PaymentsTouched touched;
    for (const db::Transaction& payment : linkedTransactions(ex, session, "order_id", order->id))
        removeTransaction(ex, session, payment, touched);

    // Stock and payments are dealt with while the order is still live; it is marked deleted before
    // settle, so the recomputation meets the final state.
    markDeleted(ex, session, orders, *order, now);
    touched.settle(ex, session, now);
}

}  // namespace

QString noPermissionToChange() { return CorrectionsText::tr("You do not have permission to change this entry."); }

QString entryNotFound() { return CorrectionsText::tr("This entry no longer exists."); }

QString notAPointOfSaleSale() { return CorrectionsText::tr("Only a point-of-sale sale can be corrected here."); }

QString shortStockMessage(const QString& name, qint64 stock) {
    // Both values are filled in by one arg call, so a product name that happens to contain "%2" is
    // not replaced by the stock figure. For "Cola" and 2 the text is "Cola has only 2 in stock."
    return CorrectionsText::tr("%1 has only %2 in stock.").arg(name, QString::number(stock));
}

const QStringList& correctionPaymentMethods() { return kit::paymentMethods(); }

// Missing and empty ids are passed over, as a payment need not have a customer or an invoice.
// Since these are sets, three payments of one invoice leave a single id.
void PaymentsTouched::add(const std::optional<QString>& customerId, const std::optional<QString>& invoiceId) {
    if (customerId && !customerId->isEmpty()) customerIds.insert(*customerId);
    if (invoiceId && !invoiceId->isEmpty()) invoiceIds.insert(*invoiceId);
}

// Call this after the last change of a correction. It does not empty the sets, so a second call
// would do the work again.
void PaymentsTouched::settle(db::Executor& ex, const AppSession& session, const QDateTime& now) const {
    // In a fixed order, so that the queue rows come in the same order every time.
    QStringList invoices(invoiceIds.begin(), invoiceIds.end());
    invoices.sort();
    for (const QString& id : invoices) kit::recomputeInvoiceStatus(ex, session, id, now);
    QStringList customers(customerIds.begin(), customerIds.end());
    customers.sort();
    for (const QString& id : customers) kit::recomputeCustomerBalance(ex, session, id, now);
}

std::vector<db::Transaction> linkedTransactions(db::Executor& ex, const AppSession& session, const char* column,
                                                const QString& recordId) {
    const db::TransactionsTable transactions;
    std::vector<db::Transaction> linked;
    // A column name cannot be bound as a parameter, so it is written into the SQL text; pass only
    // fixed names from the code, as "invoice_id" and "order_id" are here. The plus before
    // business_id keeps SQLite from using an index on that column, leaving the link column to
    // drive the search. Ordering by time and then id gives the payments, and the deletions queued
    // from them, a stable order.
    ex.forEachRow(QStringLiteral("SELECT * FROM transactions WHERE %1 = ?1 AND +business_id = ?2 "
                                 "ORDER BY created_at, id")
                      .arg(QLatin1String(column)),
                  {recordId, session.businessId},
                  [&](db::ResultRow&& r) { linked.push_back(transactions.map(r)); });
    return linked;
}

void dropPendingChanges(db::Executor& ex, const AppSession& session, const QString& recordId) {
    const db::SyncQueueTable queue;
    db::SyncQueueCompanion sent;
    // The queue rows are kept and only marked as synced, so they no longer count as unsent. They
    // are matched by record id without regard to the table, and whatever the caller wants sent
    // must be queued after this call.
    sent.synced = true;
    ex.update(queue,
              queue.recordId().equals(recordId) && SyncNotifier::unsentIn(queue) &&
                  queue.businessId().equals(session.businessId),
              sent);
}

// The quantity is signed: positive returns goods, negative takes them. The result tells whether
// the product exists in the session's business, not whether its stock changed; a quantity of 0
// gives true and queues nothing.
bool moveStock(db::Executor& ex, const AppSession& session, const QString& productId, qint64 quantity,
               const QString& shortName, const QDateTime& now) {
    const db::ProductsTable products;
    db::Query q;
    q.where = products.id().equals(productId) && products.businessId().equals(session.businessId);
    std::optional<db::Product> product = ex.getSingleOrNull(products, q);
    if (!product) return false;
    if (quantity == 0) return true;

    const qint64 wouldBe = product->quantity + quantity;
    // With 4 in stock and a quantity of -6 the result would be -2, so the move is refused and the
    // message names the 4 that are there.
    if (wouldBe < 0) throw Exception(shortStockMessage(shortName, product->quantity));
    db::ProductsCompanion changed;
    // The resulting total is stored and queued, not the difference.
    changed.quantity = kit::checkedStock(product->name, wouldBe);
    kit::updateQueued(ex, session, products, product->id, changed, now);
    return true;
}

// The parameters are taken by value because a coroutine may go on after the caller's own variables
// are gone. The session is read once, before the write, so the permission check and every row of
// the correction use the same one.
QCoro::Task<void> LedgerCorrections::editPayment(QString transactionId, PaymentChange change, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    // The body holds its own copies and does not depend on this function's variables.
    auto body = [session, transactionId, change, now](db::Executor& ex) {
        writePaymentEdit(ex, session, transactionId, change, now);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body), kit::Announcement::sync(QStringLiteral("The synchronisation after a payment's edit")));
    co_await std::move(writing);
}

// The caller's `now` is used for every change of the correction, so they all carry one time.
QCoro::Task<void> LedgerCorrections::deletePayment(QString transactionId, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    auto body = [session, transactionId, now](db::Executor& ex) {
        writePaymentDeletion(ex, session, transactionId, now);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a payment's deletion")));
    co_await std::move(writing);
}

QCoro::Task<void> LedgerCorrections::deleteInvoice(QString invoiceId, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    // Stock, payments, invoice and balances are all handled by this single body.
    auto body = [session, invoiceId, now](db::Executor& ex) { writeInvoiceDeletion(ex, session, invoiceId, now); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after an invoice's deletion")));
    co_await std::move(writing);
}

QCoro::Task<void> LedgerCorrections::deleteOrder(QString orderId, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    // Whether the order is a point-of-sale sale is decided inside the body, on the row as it
    // stands at the time of writing.
    auto body = [session, orderId, now](db::Executor& ex) { writeOrderDeletion(ex, session, orderId, now); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body), kit::Announcement::sync(QStringLiteral("The synchronisation after a sale's deletion")));
    co_await std::move(writing);
}

}  // namespace vx::finance
