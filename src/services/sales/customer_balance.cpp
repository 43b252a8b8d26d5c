#include "services/sales/customer_balance.h"

#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/transactions_table.h"
#include "services/sync/sync_notifier.h"

namespace vx::sales {

namespace {

const QString kIncome = QStringLiteral("income");

Money invoicedInBusiness(db::Executor& ex, const QString& businessId, const QString& customerId) {
    const db::InvoicesTable invoices;
    db::Query q;
    q.where = invoices.customerId().equals(customerId) && invoices.businessId().equals(businessId) &&
              invoices.isDeleted().equals(false);
    Money sum;
    for (const db::Invoice& invoice : ex.select(invoices, q)) sum += invoice.grandTotal;
    return sum;
}

Money receivedInBusiness(db::Executor& ex, const QString& businessId, const QString& customerId) {
    const db::TransactionsTable transactions;
    db::Query q;
    q.where = transactions.customerId().equals(customerId) && transactions.businessId().equals(businessId) &&
              transactions.type().equals(kIncome);
    Money sum;
    for (const db::Transaction& income : ex.select(transactions, q)) sum += income.amount;
    return sum;
}

}  // namespace

Money owedBalance(Money invoiced, Money received) {
    const Money balance = invoiced - received;
    return balance.isNegative() ? Money() : balance;
}

std::optional<Money> recomputeCustomerBalance(db::Executor& ex, const AppSession& session, const QString& customerId,
                                              const QDateTime& now) {
    const db::CustomersTable customers;
    db::Query byId;
    byId.where = customers.id().equals(customerId);
    std::optional<db::Customer> row = ex.getSingleOrNull(customers, byId);
    if (!row) return std::nullopt;

    const Money balance = owedBalance(invoicedInBusiness(ex, session.businessId, customerId),
                                      receivedInBusiness(ex, session.businessId, customerId));
    db::CustomersCompanion changed;
    changed.balance = balance;
    changed.updatedAt = now;
    ex.update(customers, byId.where.value(), changed);

    // The payload carries the values as the row now holds them, under the
    // session's business.
    row = ex.getSingle(customers, byId);
    db::Customer sent = *row;
    sent.businessId = session.businessId;
    SyncNotifier::queueIn(
        ex, SyncContext::of(session), customers, SyncAction::Update,
        customers.payloadOf(sent, {customers.id(), customers.businessId(), customers.balance(), customers.updatedAt()}),
        customerId);
    return row->balance;
}

}  // namespace vx::sales
