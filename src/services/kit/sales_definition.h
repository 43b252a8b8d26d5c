#pragma once

// What "sales" means, once for the whole application: the money received
// for goods sold. The dashboard, the reports, the profit and loss and the
// transactions ledger's totals all count it by these conditions and amounts.
//
// Sales are
// - the point-of-sale orders that are paid ("paid"), not deleted, not
//   cancelled, no return (is_return, or a number starting "RET-") and no
//   branch stock request (a number starting "BORD-"), each at its net: the
//   sum of unit price x quantity over its items, less the order's discount,
//   never below 0 (an order without items is 0);
// - the business's invoices that are not deleted and not cancelled, each at
//   its grand total (after its discount).
// Expenses, supplier invoices and quotations are never sales; a payment
// received for an invoice is the invoice's, not a second sale.
//
// The amounts are SQL expressions in Money's units (whole ten-thousandths),
// to be summed with exact_sum() and read with kit::figureOfUnits(). Their SQL
// is that of data/local/sales_rules.h, by which the sales totals that every
// write keeps (data/local/sales_totals.h) count too.

#include <QString>

namespace vx::kit {

// The condition that the orders row of the alias (for example "o") is a sale.
QString saleOrderSql(const QString& alias);
// The net of the orders row of the alias, in units.
QString orderNetUnitsSql(const QString& alias);
// The same net for a query that has summed the order's items itself (joined
// and grouped by order): `itemsUnits` is that sum of orderItemUnitsSql(), NULL
// for an order without items.
QString orderNetOfItemsUnitsSql(const QString& itemsUnits, const QString& alias);
// What the order_items row of the alias adds to its order, in units: unit
// price x quantity (the item's own discount is not applied).
QString orderItemUnitsSql(const QString& itemAlias);

// The condition that the invoices row of the alias is a sale.
QString saleInvoiceSql(const QString& alias);
// What the invoices row of the alias counts for, in units.
QString invoiceSaleUnitsSql(const QString& alias);

}  // namespace vx::kit
