/*
 * Works out revenue and net profit from figures already read, and passes the paid-return condition
 * on from the shared sales rules.
 */
#include "services/reports/profit_rule.h"

#include "data/local/sales_rules.h"

namespace vx::reports {

QString paidReturnOrderSql(const QString& a) { return db::sales::paidReturnOrderSql(a); }

kit::MoneyFigure revenueOf(const kit::MoneyFigure& sales, const kit::MoneyFigure& returns) {
    const kit::MoneyFigure net = sales - returns;
    if (net.inRange() && net.amount()->units() < 0) return kit::MoneyFigure();
    return net;
}

kit::MoneyFigure netProfitOf(const kit::MoneyFigure& sales, const kit::MoneyFigure& returns,
                             const kit::MoneyFigure& costOfGoods, const kit::MoneyFigure& expenses) {
    // Sales 100, returns 130, cost 20, expenses 10: revenue stops at 0, so the result is -30, not
    // -60.
    return revenueOf(sales, returns) - costOfGoods - expenses;
}

}  // namespace vx::reports
