#pragma once

// The profit, once for the dashboard and the profit and loss: the revenue
// (the sales less the returns, never below 0) less the cost of the goods
// sold (the goods of the sales less those that came back with the returns)
// less the expenses. Both pages count sales by the kit's one definition
// (sales_definition.h) and returns by the condition below, each in its own
// scope (the profit and loss the whole business, the dashboard the session's),
// and compute their profit here, so the dashboard's "TOTAL PROFIT" is the
// profit and loss's "Net Profit" for the same rows.

#include "services/kit/money_figure.h"

#include <QString>

namespace vx::reports {

// The condition that the orders row of the alias is a paid return (is_return,
// or a number starting "RET-"), neither deleted nor cancelled, and no branch
// stock request: money given back to a customer at the return's net.
QString paidReturnOrderSql(const QString& alias);

// The sales less the returns, never below 0.
kit::MoneyFigure revenueOf(const kit::MoneyFigure& sales, const kit::MoneyFigure& returns);
// The revenue less the cost of the goods sold less the expenses; may be
// negative. `costOfGoods` is the sales' goods less the returns' goods.
kit::MoneyFigure netProfitOf(const kit::MoneyFigure& sales, const kit::MoneyFigure& returns,
                             const kit::MoneyFigure& costOfGoods, const kit::MoneyFigure& expenses);

}  // namespace vx::reports
