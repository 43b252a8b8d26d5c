#pragma once

// What is still owed, once for the whole application: to the business by its
// customers (the debtors' rule) and by the business to its suppliers. The
// debtors list, the balance sheet and the dashboard's amounts owed count by
// these conditions and amounts, in Money's units, to be summed with
// exact_sum() and read with kit::figureOfUnits().
//
// - A customer owes on each invoice of the business that is neither deleted
//   nor cancelled, made out to a customer of the business that is not
//   deleted: its grand total less the income linked to it, never below 0
//   per invoice (an invoice paid beyond its total owes 0, and pays nothing
//   off another).
// - The business owes on each supplier invoice that is not deleted: its total
//   less what was paid on it, never below 0 per invoice.

#include <QString>

namespace vx::kit {

// The condition that the invoices row of the alias is one a customer may owe on.
QString owedInvoiceSql(const QString& alias);
// Its part on the invoices row alone: neither deleted nor cancelled, made out
// to a customer. A read that joins that customer among the business's live
// customers needs no more (owedInvoiceSql() looks the customer up per row).
QString owedInvoiceRowSql(const QString& alias);
// What the invoices row of the alias still lacks, in units (0 or more).
QString invoiceOutstandingUnitsSql(const QString& alias);

// The condition that the supplier_invoices row of the alias counts.
QString owedSupplierInvoiceSql(const QString& alias);
// What the supplier_invoices row of the alias still lacks, in units (0 or more).
QString supplierInvoiceOutstandingUnitsSql(const QString& alias);

}  // namespace vx::kit
