/*
 * Finds an unused order number for a business and tells branch orders from till sales by the
 * return flag or the number's prefix.
 */
#include "services/pos/order_rows.h"

#include "data/local/tables/orders_table.h"

namespace vx::pos {

QString firstFreeOrderNumber(db::Executor& ex, const QString& businessId, const QString& prefix,
                             qint64 msecsSinceEpoch) {
    const db::OrdersTable orders;
    QString number = orderNumberAt(prefix, msecsSinceEpoch);
    // Orders marked deleted are counted too, so their numbers are not given out again.
    while (ex.count(orders, orders.businessId().equals(businessId) && orders.orderNumber().equals(number)) > 0) {
        number = orderNumberAt(prefix, ++msecsSinceEpoch);
    }
    return number;
}

bool isBranchOrder(const db::Order& order) {
    return order.isReturn || order.orderNumber.startsWith(QLatin1String("BORD-"), Qt::CaseInsensitive) ||
           order.orderNumber.startsWith(QLatin1String("RET-"), Qt::CaseInsensitive);
}

}  // namespace vx::pos
