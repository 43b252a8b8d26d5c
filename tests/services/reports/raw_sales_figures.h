/*
 * Rebuilds the sales side of two reports with plain SQL over orders, invoices and their items.
 * Both functions first take the result of the report's own reader and then overwrite the fields
 * that depend on sales, so expenses and stock stay as read and a comparison of whole results
 * differs only where the sales do. Sums stay in units inside the queries and become money through
 * figureOfUnits at the end. SQLite has no exact_sum of its own, so the executor's connection must
 * have it registered. Conditions and amounts come from shared SQL builders, which expect the table
 * aliases used here.
 */
#pragma once

// The yardstick of the sales totals: the dashboard's and the profit and
// loss's sales figures summed straight from the rows (every order, invoice
// and item of the history), by the kit's one definition of sales, as the
// figures were read before the totals kept them. A test compares what the
// services read from the totals with these.

#include "data/local/executor.h"
#include "data/local/sql_value.h"
#include "services/kit/money_figure.h"
#include "services/kit/sales_definition.h"
#include "services/reports/dashboard_figures.h"
#include "services/reports/profit_loss_report.h"
#include "services/reports/profit_rule.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace vx::test {

// The business as ?1, the branch as ?2 (NULL for every branch), the period's
// bounds as ?3 and ?4.
inline QString rawInScope(const QString& alias) {
    // A null branch makes the bracket true for each row of the business, those without a branch
    // included. With a branch given, rows without one drop out, since NULL equals nothing.
    return QStringLiteral("%1.business_id = ?1 AND (?2 IS NULL OR %1.branch_id = ?2)").arg(alias);
}

// The dashboard's figures, those the sales totals stand for summed from the
// rows; the others as `read` holds them (read again when none is given).
inline reports::DashboardFigures rawDashboardFigures(db::Executor& ex, const reports::DashboardScope& scope,
                                                     const reports::DashboardFilter& period,
                                                     std::optional<reports::DashboardFigures> read = std::nullopt) {
    using kit::figureOfUnits;
    const QString o = QStringLiteral("o");
    const QString i = QStringLiteral("i");
    // A caller that already holds the figures saves the second reading, but they must be for the
    // same scope and period: the expenses in them go into the profit below.
    reports::DashboardFigures f = read ? std::move(*read) : reports::readDashboardFigures(ex, scope, period);
    // Two lists are kept because the totals cover the whole history and bind only ?1 and ?2, while
    // the chart also needs the period. The order of the values is the numbering of the
    // placeholders.
    const std::vector<db::SqlValue> scopeArgs{db::toSql(scope.businessId), db::toSql(scope.branchId)};
    std::vector<db::SqlValue> args = scopeArgs;
    args.push_back(db::toSql(period.from));
    args.push_back(db::toSql(period.to));
    // For aggregates without GROUP BY, which give exactly one row even over no data; that is what
    // makes front() valid.
    const auto one = [&](const QString& sql) { return ex.query(sql, scopeArgs).front(); };

    // The inner query works out each order's net and discount once, and the outer one sorts them
    // into sales, discounts and returns. The WHERE lets in just sales and paid returns, so "not a
    // sale" means a return. A sale's discount counts only when something is left to pay: 100 less
    // 10 adds 90 and 10, but a sale whose net is 0 adds no discount.
    const db::ResultRow orders = one(
        QStringLiteral("SELECT exact_sum(CASE WHEN sale THEN net END), exact_sum(CASE WHEN sale AND net > 0 THEN off "
                       "ELSE 0 END), exact_sum(CASE WHEN sale THEN NULL ELSE net END) FROM (SELECT %4 AS sale, %1 AS "
                       "net, %2 AS off FROM orders o WHERE %3 AND (%4 OR %5))")
            .arg(kit::orderNetUnitsSql(o), kit::unitsSql(QStringLiteral("o.discount")), rawInScope(o),
                 kit::saleOrderSql(o), reports::paidReturnOrderSql(o)));
    // The count takes in each invoice that is not deleted, a cancelled one too, while the FILTER
    // limits the two sums to invoices that are sales. Moving that condition into the WHERE would
    // change the count.
    const db::ResultRow invoices =
        one(QStringLiteral("SELECT COUNT(*), exact_sum(%1) FILTER (WHERE %3), exact_sum(%2) FILTER (WHERE %3) FROM "
                           "invoices i WHERE %4 AND i.is_deleted = 0")
                .arg(kit::invoiceSaleUnitsSql(i), kit::unitsSql(QStringLiteral("i.discount_amount")),
                     kit::saleInvoiceSql(i), rawInScope(i)));
    // Column 0 of the invoices is the count, so their sums begin at 1, unlike those of the orders.
    f.sales = figureOfUnits(orders.at(0)) + figureOfUnits(invoices.at(1));
    f.discount = figureOfUnits(orders.at(1)) + figureOfUnits(invoices.at(2));
    f.returns = figureOfUnits(orders.at(2));
    f.invoiceCount = db::readInteger(invoices.at(0));

    // A template filled in twice, for order items and for invoice items. A product that is
    // deleted, missing or of another business gives 0; without the COALESCE the item's cost would
    // be NULL.
    const QString productCost = QStringLiteral(
        "COALESCE((SELECT %1 FROM products p WHERE p.id = %2.product_id AND p.business_id = ?1 AND p.is_deleted = 0), 0)");
    const QString cost = kit::unitsSql(QStringLiteral("p.cost_price"));
    // An order item uses its own cost when that is above zero and otherwise its product's. Sales
    // add and returns subtract: 2 sold at 30 and 1 returned at 30 leave 30. Invoice items go by
    // the product's cost alone.
    f.costOfSales =
        figureOfUnits(one(QStringLiteral("SELECT exact_sum((CASE WHEN %4 THEN 1 ELSE -1 END) * (CASE WHEN "
                                         "oi.cost_price > 0 THEN %1 ELSE %2 END) * oi.quantity) FROM orders o JOIN "
                                         "order_items oi ON oi.order_id = o.id WHERE %3 AND (%4 OR %5)")
                              .arg(kit::unitsSql(QStringLiteral("oi.cost_price")), productCost.arg(cost, QStringLiteral("oi")),
                                   rawInScope(o), kit::saleOrderSql(o), reports::paidReturnOrderSql(o)))
                          .at(0)) +
        figureOfUnits(one(QStringLiteral("SELECT exact_sum(%1 * ii.quantity) FROM invoices i JOIN invoice_items ii ON "
                                         "ii.invoice_id = i.id WHERE %2 AND %3")
                              .arg(productCost.arg(cost, QStringLiteral("ii")), rawInScope(i), kit::saleInvoiceSql(i)))
                          .at(0));
    // Must come after the three sales figures are replaced, or the profit would still rest on the
    // ones read.
    f.profit = reports::netProfitOf(f.sales, f.returns, f.costOfSales, f.expenses);

    // The figures passed in already hold a chart and a count, and the loop below adds to both.
    f.chart.clear();
    f.orderCount = 0;
    // Days are cut in local time, and both ends of the period are included. The till column is 1
    // for an order and 0 for an invoice, so its sum counts orders alone. UNION ALL is needed
    // because a plain UNION would merge two equal sales of one day into one. The % signs of the
    // date format are not followed by digits, so arg leaves them alone.
    const QString chart =
        QStringLiteral("SELECT day, exact_sum(units), SUM(till) FROM (SELECT strftime('%Y-%m-%d', o.created_at, "
                       "'unixepoch', 'localtime') AS day, %1 AS units, 1 AS till FROM orders o WHERE %3 AND %4 AND "
                       "o.created_at >= ?3 AND o.created_at <= ?4 UNION ALL SELECT strftime('%Y-%m-%d', i.created_at, "
                       "'unixepoch', 'localtime'), %2, 0 FROM invoices i WHERE %5 AND %6 AND i.created_at >= ?3 AND "
                       "i.created_at <= ?4) GROUP BY day ORDER BY day")
            .arg(kit::orderNetUnitsSql(o), kit::invoiceSaleUnitsSql(i), rawInScope(o), kit::saleOrderSql(o),
                 rawInScope(i), kit::saleInvoiceSql(i));
    // Days without a sale give no row and no point in the chart. A day with invoices alone gives a
    // point but adds nothing to the order count.
    for (const db::ResultRow& row : ex.query(chart, args)) {
        f.chart.push_back({QDate::fromString(db::readText(row.at(0)), Qt::ISODate), figureOfUnits(row.at(1))});
        f.orderCount += db::readInteger(row.at(2));
    }
    return f;
}

// The profit and loss, its sales, discounts, returns and cost of goods sold
// summed from the rows.
inline reports::ProfitAndLoss rawProfitAndLoss(db::Executor& ex, const AppSession& session) {
    using kit::figureOfUnits;
    const QString o = QStringLiteral("o");
    // Expenses, stock and supplier figures are kept from this reading.
    reports::ProfitAndLoss f = reports::ProfitLossService::read(ex, session);
    // The business is the one value bound: these figures take no branch and no period.
    const std::vector<db::SqlValue> args{db::toSql(session.businessId)};
    // The second slot takes a full column name here, not an alias, and the result is NULL when no
    // product fits; the queries below turn that into 0.
    const QString productCost = QStringLiteral(
        "(SELECT %1 FROM products p WHERE p.id = %2 AND p.business_id = ?1 AND p.is_deleted = 0)");
    const QString cost = kit::unitsSql(QStringLiteral("p.cost_price"));
    // Sums the items inside a subquery for each order. Joining them to the orders instead would
    // repeat an order's net and discount once per item.
    const QString itemCost =
        QStringLiteral("(SELECT exact_sum(CASE WHEN oi.cost_price > 0 THEN %1 ELSE COALESCE(%2, 0) END * oi.quantity) "
                       "FROM order_items oi WHERE oi.order_id = o.id)")
            .arg(kit::unitsSql(QStringLiteral("oi.cost_price")), productCost.arg(cost, QStringLiteral("oi.product_id")));
    // Each order is marked as sale or return in the inner query, and a return's cost is taken off
    // by its minus sign. Unlike the dashboard's query, this one counts a sale's discount even when
    // its net is zero.
    const db::ResultRow orders =
        ex.query(QStringLiteral("SELECT exact_sum(CASE WHEN sale THEN net END), exact_sum(CASE WHEN sale THEN "
                                "discount END), exact_sum(CASE WHEN returned THEN net END), exact_sum(CASE WHEN sale "
                                "THEN cost WHEN returned THEN -cost END) FROM (SELECT %1 AS sale, %2 AS returned, %3 "
                                "AS net, %4 AS discount, %5 AS cost FROM orders o WHERE o.business_id = ?1 AND "
                                "o.payment_status = 'paid' AND o.is_deleted = 0 AND (%1 OR %2))")
                     .arg(kit::saleOrderSql(o), reports::paidReturnOrderSql(o), kit::orderNetUnitsSql(o),
                          kit::unitsSql(QStringLiteral("o.discount")), itemCost),
                 args)
            .front();
    // The cost of the items is summed in a subquery with its own alias i2, because the outer i is
    // already being added up. A join there would count an invoice of three items three times.
    const db::ResultRow invoices =
        ex.query(QStringLiteral("SELECT exact_sum(%1), exact_sum(%2), (SELECT exact_sum(COALESCE(%3, 0) * "
                                "ii.quantity) FROM invoice_items ii JOIN invoices i2 ON i2.id = ii.invoice_id WHERE "
                                "i2.business_id = ?1 AND %4) FROM invoices i WHERE i.business_id = ?1 AND %5")
                     .arg(kit::invoiceSaleUnitsSql(QStringLiteral("i")),
                          kit::unitsSql(QStringLiteral("i.discount_amount")),
                          productCost.arg(cost, QStringLiteral("ii.product_id")),
                          kit::saleInvoiceSql(QStringLiteral("i2")), kit::saleInvoiceSql(QStringLiteral("i"))),
                 args)
            .front();
    f.sales = figureOfUnits(orders.at(0)) + figureOfUnits(invoices.at(0));
    f.discounts = figureOfUnits(orders.at(1)) + figureOfUnits(invoices.at(1));
    f.returns = figureOfUnits(orders.at(2));
    // The orders' cost already has the returns taken off, so the invoices' cost is simply added.
    f.cogs = figureOfUnits(orders.at(3)) + figureOfUnits(invoices.at(2));
    return f;
}

}  // namespace vx::test
