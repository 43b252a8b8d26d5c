/*
 * Builds the text of one SQL query and runs nothing. Four SELECTs, over orders, transactions,
 * expenses and supplier invoices, are joined into one list and share the placeholders ?1 to ?4.
 * They line up by position, and the column names come from the first, so a column added or moved
 * in one has to be changed in all four. The caller's `methodCondition` is spliced into each as SQL
 * text.
 */
#include "services/reports/money_movements.h"

#include "services/kit/money_figure.h"
#include "services/kit/sales_definition.h"
#include "services/reports/profit_rule.h"

namespace vx::reports {

namespace {

// The stored time of the alias's row within the range, and its branch in scope.
QString movementWindow(const QString& a, const QString& at) {
    // With a branch in ?4, a row whose branch_id is NULL is left out, because comparing NULL is
    // not true.
    return QStringLiteral("%1.business_id = ?1 AND %1.%2 >= ?2 AND %1.%2 < ?3 AND (?4 IS NULL OR %1.branch_id = ?4)")
        .arg(a, at);
}

}  // namespace

QString moneyMovementsSql(const std::function<QString(const QString& method)>& methodCondition) {
    const QString orderNet = kit::orderNetUnitsSql(QStringLiteral("o"));
    const QString sale = kit::saleOrderSql(QStringLiteral("o"));
    const QString refund = paidReturnOrderSql(QStringLiteral("o"));
    const QString amount = kit::unitsSql(QStringLiteral("t.amount"));
    // A NULL method, or one of spaces only, becomes 'Cash': trim gives '', NULLIF makes it NULL,
    // COALESCE replaces it. The same expression is shown and filtered on, so such an expense lands
    // in the cash channel.
    const QString expenseMethod = QStringLiteral("COALESCE(NULLIF(trim(e.payment_method), ''), 'Cash')");
    // The sale test comes first in each CASE, so an order meeting both tests counts once, as a
    // sale.
    const QString orders =
        QStringLiteral("SELECT CASE WHEN %1 THEN 0 ELSE 1 END AS kind, o.id AS id, o.created_at AS at, "
                       "CASE WHEN %1 THEN %3 ELSE 0 END AS money_in, CASE WHEN %1 THEN 0 ELSE %3 END AS money_out, "
                       "o.customer_id AS customer_id, o.branch_id AS branch_id, o.user_id AS user_id, "
                       "o.order_number AS number, o.payment_method AS method, o.notes AS text, NULL AS day, "
                       "NULL AS party FROM orders o WHERE %4 AND (%1 OR %2) AND %5")
            .arg(sale, refund, orderNet, movementWindow(QStringLiteral("o"), QStringLiteral("created_at")),
                 methodCondition(QStringLiteral("o.payment_method")));
    // A transaction with a NULL type takes the ELSE branch and is money in. The linked order is
    // looked up without regard to range, branch or method: a June sale paid by a July transaction
    // counts in June only. A transaction with no order_id finds no order and stays.
    const QString transactions =
        QStringLiteral("SELECT 2, t.id, t.created_at, CASE WHEN lower(t.type) = 'expense' THEN 0 ELSE %1 END, "
                       "CASE WHEN lower(t.type) = 'expense' THEN %1 ELSE 0 END, t.customer_id, t.branch_id, "
                       "t.user_id, t.transaction_number, t.payment_method, t.description, t.transaction_date, NULL "
                       "FROM transactions t WHERE %2 AND %3 AND NOT EXISTS (SELECT 1 FROM orders lo WHERE "
                       "lo.id = t.order_id AND lo.business_id = t.business_id AND (%4 OR %5))")
            .arg(amount, movementWindow(QStringLiteral("t"), QStringLiteral("created_at")),
                 methodCondition(QStringLiteral("t.payment_method")), kit::saleOrderSql(QStringLiteral("lo")),
                 paidReturnOrderSql(QStringLiteral("lo")));
    // Placed by created_at, while the expense report goes by expense_date: an expense dated 30
    // June but entered on 1 July is in July here.
    const QString expenses =
        QStringLiteral("SELECT 3, e.id, e.created_at, 0, %1, NULL, e.branch_id, NULL, NULL, %2, e.description, "
                       "e.expense_date, (SELECT et.name FROM expense_types et WHERE et.id = e.expense_type_id AND "
                       "et.business_id = e.business_id LIMIT 1) FROM expenses e WHERE %3 AND %4")
            .arg(kit::unitsSql(QStringLiteral("e.amount")), expenseMethod,
                 movementWindow(QStringLiteral("e"), QStringLiteral("created_at")), methodCondition(expenseMethod));
    // `movementWindow` does not fit, as there is no branch to compare; `?4 IS NULL` drops these
    // rows for a session limited to a branch. The method passed on is the literal 'Cash', so a
    // bank or mobile condition keeps none of them.
    const QString suppliers =
        QStringLiteral("SELECT 4, si.id, si.updated_at, 0, %1, NULL, NULL, NULL, si.invoice_number, 'Cash', NULL, "
                       "NULL, (SELECT s.name FROM suppliers s WHERE s.id = si.supplier_id AND "
                       "s.business_id = si.business_id) FROM supplier_invoices si WHERE si.business_id = ?1 AND "
                       "si.updated_at >= ?2 AND si.updated_at < ?3 AND ?4 IS NULL AND si.is_deleted = 0 AND "
                       "si.paid_amount > 0 AND %2")
            .arg(kit::unitsSql(QStringLiteral("si.paid_amount")), methodCondition(QStringLiteral("'Cash'")));
    // UNION ALL has no duplicates to let through, since the kinds of the four SELECTs do not
    // overlap.
    return orders + QStringLiteral(" UNION ALL ") + transactions + QStringLiteral(" UNION ALL ") + expenses +
           QStringLiteral(" UNION ALL ") + suppliers;
}

}  // namespace vx::reports
