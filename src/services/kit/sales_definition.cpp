#include "services/kit/sales_definition.h"

#include "services/kit/money_figure.h"

namespace vx::kit {

QString saleOrderSql(const QString& a) {
    return QStringLiteral("(%1.payment_status = 'paid' AND %1.is_deleted = 0 AND %1.status <> 'cancelled' AND "
                          "%1.is_return = 0 AND %1.order_number NOT LIKE 'RET-%' AND "
                          "%1.order_number NOT LIKE 'BORD-%')")
        .replace(QStringLiteral("%1"), a);
}

QString orderItemUnitsSql(const QString& i) {
    return unitsSql(i + QStringLiteral(".unit_price")) + QStringLiteral(" * ") + i + QStringLiteral(".quantity");
}

QString orderNetOfItemsUnitsSql(const QString& itemsUnits, const QString& a) {
    return QStringLiteral("MAX(COALESCE(%1, 0) - %2, 0)").arg(itemsUnits, unitsSql(a + QStringLiteral(".discount")));
}

QString orderNetUnitsSql(const QString& a) {
    return orderNetOfItemsUnitsSql(
        QStringLiteral("(SELECT exact_sum(%1) FROM order_items oi_net WHERE oi_net.order_id = %2.id)")
            .arg(orderItemUnitsSql(QStringLiteral("oi_net")), a),
        a);
}

QString saleInvoiceSql(const QString& a) {
    return QStringLiteral("(%1.is_deleted = 0 AND %1.status <> 'cancelled')").replace(QStringLiteral("%1"), a);
}

QString invoiceSaleUnitsSql(const QString& a) { return unitsSql(a + QStringLiteral(".grand_total")); }

}  // namespace vx::kit
