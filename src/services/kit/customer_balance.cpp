/*
 * Recomputes a customer's balance and an invoice's status from the stored rows instead of
 * adjusting the old values, so repeating a call gives the same result. Both recompute functions
 * find the row within the session's business, sum the related amounts in SQL, apply a pure rule
 * (owedBalance or settledInvoiceStatus) and queue the update through the same executor. Callers
 * must write their invoice or payment changes first, since the sums read what the tables hold at
 * that moment.
 */
#include "services/kit/customer_balance.h"

#include "data/local/sql_value.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "services/kit/money_figure.h"
#include "services/kit/service_kit.h"

#include <QCoreApplication>

namespace vx::kit {

namespace {

struct BalanceText {
    Q_DECLARE_TR_FUNCTIONS(CustomerBalance)
};

// One exact sum in SQL over whole units of Money. A sum beyond Money's range
// cannot be stored as a balance: the write is refused rather than stored wrong.
Money summedAmount(db::Executor& ex, const QString& sql, const std::vector<db::SqlValue>& args) {
    // The sum is an aggregate without GROUP BY, so one row comes back even when nothing matches,
    // and front() relies on that.
    const std::vector<db::ResultRow> rows = ex.query(sql, args);
    const MoneyFigure figure = figureOfUnits(rows.front().at(0));
    if (!figure.inRange()) throw MoneyError(BalanceText::tr("The amounts of this customer are too large to add up."));
    return *figure.amount();
}

// Each sum finds its rows by the customer or the invoice; the business is
// compared on the rows found ("+" keeps its index out of the choice, which
// otherwise read every invoice or payment of the business at each write).
Money invoicedInBusiness(db::Executor& ex, const QString& businessId, const QString& customerId) {
    static const QString sql = QStringLiteral("SELECT ") + amountSumSql(QStringLiteral("grand_total")) +
                               QStringLiteral(" FROM invoices WHERE customer_id = ?1 AND +business_id = ?2 AND "
                                              "is_deleted = 0");
    return summedAmount(ex, sql, {db::toSql(customerId), db::toSql(businessId)});
}

Money receivedInBusiness(db::Executor& ex, const QString& businessId, const QString& customerId) {
    static const QString sql = QStringLiteral("SELECT ") + amountSumSql(QStringLiteral("amount")) +
                               QStringLiteral(" FROM transactions WHERE customer_id = ?1 AND +business_id = ?2 AND "
                                              "type = 'income'");
    return summedAmount(ex, sql, {db::toSql(customerId), db::toSql(businessId)});
}

Money incomeOnInvoice(db::Executor& ex, const QString& businessId, const QString& invoiceId) {
    static const QString sql = QStringLiteral("SELECT ") + amountSumSql(QStringLiteral("amount")) +
                               QStringLiteral(" FROM transactions WHERE invoice_id = ?1 AND +business_id = ?2 AND "
                                              "type = 'income'");
    return summedAmount(ex, sql, {db::toSql(invoiceId), db::toSql(businessId)});
}

}  // namespace

Money owedBalance(Money invoiced, Money received) {
    // Invoiced 100 and received 130 gives -30, which is returned as 0; the surplus is not kept in
    // the balance, but it counts again in the next sum once more is invoiced.
    const Money balance = invoiced - received;
    return balance.isNegative() ? Money() : balance;
}

std::optional<Money> recomputeCustomerBalance(db::Executor& ex, const AppSession& session, const QString& customerId,
                                              const QDateTime& now) {
    const db::CustomersTable customers;
    db::Query byId;
    byId.where = customers.id().equals(customerId) && customers.businessId().equals(session.businessId);
    std::optional<db::Customer> row = ex.getSingleOrNull(customers, byId);
    if (!row) return std::nullopt;

    const Money balance = owedBalance(invoicedInBusiness(ex, session.businessId, customerId),
                                      receivedInBusiness(ex, session.businessId, customerId));
    db::CustomersCompanion changed;
    changed.balance = balance;
    // The balance's time goes to the server as the row keeps it, in whole seconds.
    updateQueued(ex, session, customers, customerId, changed, QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch()));
    // Read again with the same query, so the caller gets the balance as the row now holds it.
    row = ex.getSingle(customers, byId);
    return row->balance;
}

// The order of the checks matters: cancelled wins over any payment, and full cover is tested
// before part payment.
QString settledInvoiceStatus(const QString& current, Money grandTotal, Money paid) {
    static const QString cancelled = QStringLiteral("cancelled");
    static const QString overdue = QStringLiteral("overdue");
    static const QString sent = QStringLiteral("sent");
    if (current == cancelled) return current;
    // Overpayment counts as paid, and so does a grand total of 0 with no payment at all.
    if (grandTotal - paid <= Money()) return QStringLiteral("paid");
    // With 40 paid of 100, a draft becomes sent and so does a formerly paid invoice whose income
    // has shrunk; only overdue is kept.
    if (paid > Money()) return current == overdue ? overdue : sent;
    // Reached when nothing is paid. An invoice that was paid and lost all its income matches
    // neither status here and falls back to draft.
    if (current == sent || current == overdue) return current;
    return QStringLiteral("draft");
}

std::optional<QString> recomputeInvoiceStatus(db::Executor& ex, const AppSession& session, const QString& invoiceId,
                                              const QDateTime& now) {
    const db::InvoicesTable invoices;
    db::Query byId;
    byId.where = invoices.id().equals(invoiceId) && invoices.businessId().equals(session.businessId) &&
                 invoices.isDeleted().equals(false);
    std::optional<db::Invoice> row = ex.getSingleOrNull(invoices, byId);
    if (!row) return std::nullopt;

    db::InvoicesCompanion changed;
    // The stored status feeds into the new one, so sent and overdue survive a recompute, while the
    // paid sum is taken afresh from the transactions.
    changed.status = settledInvoiceStatus(row->status, row->grandTotal, incomeOnInvoice(ex, session.businessId, invoiceId));
    // Written and queued even when the status comes out the same, so updated_at moves on each call
    // that finds the invoice.
    updateQueued(ex, session, invoices, invoiceId, changed, now);
    return changed.status.value();
}

}  // namespace vx::kit
