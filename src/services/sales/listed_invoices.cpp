/*
 * Reads invoices while remembering the ids of those whose grand total is out of range, so that
 * of() can later give a beyond-range figure for them; an invoice must therefore be read through
 * the same object first.
 */
#include "services/sales/listed_invoices.h"

#include <QStringList>

namespace vx::sales {

kit::MoneyFigure ListedInvoiceTotals::of(const db::Invoice& invoice) const {
    if (beyondRange_.contains(invoice.id)) return kit::MoneyFigure::beyondRange();
    return invoice.grandTotal;
}

db::Invoice ListedInvoiceTotals::read(const db::ResultRow& row) {
    const db::InvoicesTable table;
    QStringList beyondRange;
    db::Invoice invoice = db::mapAmountsInRange(table, row, beyondRange);
    // Other amounts out of range do not mark the invoice.
    if (beyondRange.contains(QString::fromLatin1(table.grandTotal().info().sqlName))) beyondRange_.insert(invoice.id);
    return invoice;
}

std::vector<db::Invoice> ListedInvoiceTotals::select(db::Executor& ex, const db::Query& q) {
    const db::InvoicesTable table;
    return ex.select(table, q, [this](const db::ResultRow& row) { return read(row); });
}

}  // namespace vx::sales
