#include "services/kit/outstanding_amounts.h"

#include "services/kit/money_figure.h"

namespace vx::kit {

QString owedInvoiceRowSql(const QString& a) {
    return QStringLiteral("(%1.is_deleted = 0 AND %1.status <> 'cancelled' AND %1.customer_id IS NOT NULL)")
        .replace(QStringLiteral("%1"), a);
}

QString owedInvoiceSql(const QString& a) {
    return QStringLiteral("(%2 AND EXISTS (SELECT 1 FROM customers c_owed WHERE c_owed.id = %1.customer_id AND "
                          "c_owed.business_id = %1.business_id AND c_owed.is_deleted = 0))")
        .replace(QStringLiteral("%2"), owedInvoiceRowSql(a))
        .replace(QStringLiteral("%1"), a);
}

// The payments are found by their invoice alone: the business is compared on
// the rows found ("+" keeps it out of the choice of index). With the
// business's index of transactions by time beside it, SQLite otherwise read
// every payment of the business for each invoice, minutes for a shop with
// tens of thousands of each.
QString invoiceOutstandingUnitsSql(const QString& a) {
    return QStringLiteral("MAX(%2 - COALESCE((SELECT exact_sum(%3) FROM transactions t_owed WHERE t_owed.invoice_id = "
                          "%1.id AND +t_owed.business_id = %1.business_id AND t_owed.type = 'income'), 0), 0)")
        .arg(a, unitsSql(a + QStringLiteral(".grand_total")), unitsSql(QStringLiteral("t_owed.amount")));
}

QString owedSupplierInvoiceSql(const QString& a) { return QStringLiteral("(%1.is_deleted = 0)").arg(a); }

QString supplierInvoiceOutstandingUnitsSql(const QString& a) {
    return QStringLiteral("MAX(%1 - %2, 0)")
        .arg(unitsSql(a + QStringLiteral(".total_amount")), unitsSql(a + QStringLiteral(".paid_amount")));
}

}  // namespace vx::kit
