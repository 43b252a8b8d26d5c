#include "services/reports/profit_rule.h"

namespace vx::reports {

QString paidReturnOrderSql(const QString& a) {
    return QStringLiteral("(%1.payment_status = 'paid' AND %1.is_deleted = 0 AND %1.status <> 'cancelled' AND "
                          "(%1.is_return = 1 OR %1.order_number LIKE 'RET-%') AND %1.order_number NOT LIKE 'BORD-%')")
        .replace(QStringLiteral("%1"), a);
}

kit::MoneyFigure revenueOf(const kit::MoneyFigure& sales, const kit::MoneyFigure& returns) {
    const kit::MoneyFigure net = sales - returns;
    if (net.inRange() && net.amount()->units() < 0) return kit::MoneyFigure();
    return net;
}

kit::MoneyFigure netProfitOf(const kit::MoneyFigure& sales, const kit::MoneyFigure& returns,
                             const kit::MoneyFigure& costOfGoods, const kit::MoneyFigure& expenses) {
    return revenueOf(sales, returns) - costOfGoods - expenses;
}

}  // namespace vx::reports
