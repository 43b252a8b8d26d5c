/*
 * Recomputes a customer's balance from all its invoices and incomes instead of adjusting the old
 * value, so repeating the call on unchanged records gives the same balance. Two SQL sums feed
 * owedBalance, its result is written to the row, and the row is read again to fill the queued
 * update. All steps use the caller's executor, so the sums see what the caller has already written
 * through it.
 */
#include "services/sales/customer_balance.h"

#include "data/local/tables/customers_table.h"
#include "data/local/sql_value.h"
#include "services/sync/sync_notifier.h"

namespace vx::sales {

namespace {


// One sum in SQL over whole units of Money: every stored amount is rounded to
// its units first (as Money reads it back), so the sum is exact.
Money summedUnits(db::Executor& ex, const QString& sql, const QString& businessId, const QString& customerId) {
    // The customer is bound as ?1 and the business as ?2, the reverse of the parameter order.
    // COALESCE over an aggregate gives one row holding 0 when nothing matches, so front() has a
    // row.
    const std::vector<db::ResultRow> rows = ex.query(sql, {db::toSql(customerId), db::toSql(businessId)});
    return Money::fromUnits(db::readInteger(rows.front().at(0)));
}

Money invoicedInBusiness(db::Executor& ex, const QString& businessId, const QString& customerId) {
    // Amounts of 0.1 and 0.2 become 1000 and 2000 units and add up to exactly 3000.
    static const QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(CAST(ROUND(grand_total * 10000) AS INTEGER)), 0) FROM invoices "
        "WHERE customer_id = ?1 AND business_id = ?2 AND is_deleted = 0");
    return summedUnits(ex, sql, businessId, customerId);
}

Money receivedInBusiness(db::Executor& ex, const QString& businessId, const QString& customerId) {
    static const QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(CAST(ROUND(amount * 10000) AS INTEGER)), 0) FROM transactions "
        "WHERE customer_id = ?1 AND business_id = ?2 AND type = 'income'");
    return summedUnits(ex, sql, businessId, customerId);
}

}  // namespace

// 100 invoiced and 130 received give 0. The extra 30 is not lost: after another invoice of 50 the
// sums are 150 and 130, and the balance is 20.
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
    // Only this copy takes the session's business; the stored row keeps its own business_id.
    db::Customer sent = *row;
    sent.businessId = session.businessId;
    SyncNotifier::queueIn(
        ex, SyncContext::of(session), customers, SyncAction::Update,
        customers.payloadOf(sent, {customers.id(), customers.businessId(), customers.balance(), customers.updatedAt()}),
        customerId);
    return row->balance;
}

}  // namespace vx::sales
