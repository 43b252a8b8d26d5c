#pragma once

// The SQL of what a sale and a return are, over the stored rows: the one
// definition that the services know as services/kit/sales_definition.h (and
// the returns of services/reports/profit_rule.h), kept here because the
// stored sales totals (sales_totals.h), which every write keeps, count by it
// too. Services read it through the kit; nothing else writes its own.
//
// Amounts are SQL expressions in Money's units (whole ten-thousandths):
// exact integers, or a REAL for a value beyond 64 bits, which the exact sums
// report as beyond range.

#include <QString>
#include <QStringList>

#include <vector>

namespace vx::db::sales {

// The columns of one table that the sales figures read.
struct ReadColumns {
    const char* table;
    QStringList columns;
};

// Every column of the orders, the invoices and their items that a figure
// reads: the rules below, and what the stored sales totals add to them (a
// document's business, branch and time, an item's document and product, the
// names and line prices of the products' months). The totals' triggers watch
// exactly these, so a column read here is one whose change works its days out
// again: a rule or a month that reads another column names it here first.
const std::vector<ReadColumns>& figureColumns();
// The columns of one of those tables (none for another table).
const QStringList& figureColumnsOf(const QString& table);

// The units of a stored amount as an exact integer: ROUND((<amount>) * 10000)
// as an INTEGER, or a REAL when its units lie past 64 bits (never cut to the
// largest integer). The expression is written twice: give a column or a small
// expression.
QString unitsSql(const QString& amountExpression);

// The condition that the orders row of the alias is a sale: paid, neither
// deleted nor cancelled, no return (is_return, or a number starting "RET-")
// and no branch stock request (a number starting "BORD-").
QString saleOrderSql(const QString& alias);
// The condition that the orders row of the alias is a paid return (is_return,
// or a number starting "RET-"), neither deleted nor cancelled, and no branch
// stock request.
QString paidReturnOrderSql(const QString& alias);

// What the order_items row of the alias adds to its order: unit price x
// quantity (the item's own discount is not applied).
QString orderItemUnitsSql(const QString& itemAlias);
// The net of the orders row of the alias from the sum of its items' units
// (`itemsUnits`, NULL for an order without items): that sum less the order's
// discount, never below 0.
QString orderNetOfItemsUnitsSql(const QString& itemsUnits, const QString& alias);
// The same net, its items summed by a subquery.
QString orderNetUnitsSql(const QString& alias);

// The condition that the invoices row of the alias is a sale: neither deleted
// nor cancelled.
QString saleInvoiceSql(const QString& alias);
// What the invoices row of the alias counts for: its grand total.
QString invoiceSaleUnitsSql(const QString& alias);

}  // namespace vx::db::sales
