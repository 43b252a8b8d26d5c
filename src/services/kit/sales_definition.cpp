#include "services/kit/sales_definition.h"

#include "services/kit/money_figure.h"

namespace vx::kit {

QString saleOrderSql(const QString& a) {
    return QStringLiteral("(%1.payment_status = 'paid' AND %1.is_deleted = 0 AND %1.status <> 'cancelled' AND "
                          "%1.is_return = 0 AND %1.order_number NOT LIKE 'RET-%' AND "
                          "%1.order_number NOT LIKE 'BORD-%')")
        .replace(QStringLiteral("%1"), a);
}

QString orderNetUnitsSql(const QString& a) {
    return QStringLiteral("MAX(COALESCE((SELECT exact_sum(%2 * oi_net.quantity) FROM order_items oi_net "
                          "WHERE oi_net.order_id = %1.id), 0) - %3, 0)")
        .arg(a, unitsSql(QStringLiteral("oi_net.unit_price")), unitsSql(a + QStringLiteral(".discount")));
}

QString saleInvoiceSql(const QString& a) {
    return QStringLiteral("(%1.is_deleted = 0 AND %1.status <> 'cancelled')").replace(QStringLiteral("%1"), a);
}

QString invoiceSaleUnitsSql(const QString& a) { return unitsSql(a + QStringLiteral(".grand_total")); }

}  // namespace vx::kit
