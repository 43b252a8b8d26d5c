#pragma once

// The figures of one branch: its sales by payment method, its orders by
// status, its stock, its expenses and staff, the business's invoices and
// customers, and its newest orders. Every figure is one SQL aggregate over
// the session's business, read when the statistics open; nothing is written.
// Amounts are summed exactly in units of Money; an amount beyond Money's
// range is beyond range alone, the other figures stand.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/executor.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/orders_table.h"
#include "services/kit/money_figure.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace vx::admin {

struct BranchStatistics {
    db::Branche branch;
    // Paid orders' items (quantity x unit price), in all and by the payment
    // methods "Cash", "Mobile Money" and "Bank" (in any letter case, as
    // kit/payment_methods.h compares them); an order paid otherwise counts
    // in the total only.
    kit::MoneyFigure totalSales;
    kit::MoneyFigure cashSales;
    kit::MoneyFigure mobileSales;
    kit::MoneyFigure bankSales;
    // The branch's orders that are not deleted, in all and by status.
    qint64 totalOrders = 0;
    qint64 pendingOrders = 0;
    qint64 completedOrders = 0;
    qint64 cancelledOrders = 0;
    // The branch's products that are not deleted: low stock is a quantity
    // from 1 up to the minimum stock, out of stock a quantity of 0; the stock
    // value is cost price x quantity.
    qint64 products = 0;
    qint64 lowStock = 0;
    qint64 outOfStock = 0;
    kit::MoneyFigure stockValue;
    kit::MoneyFigure expenses;
    // The whole business's invoices and customers that are not deleted.
    qint64 invoices = 0;
    qint64 customers = 0;
    // The branch's active users.
    qint64 employees = 0;
    // At most five orders of the branch, newest first.
    std::vector<db::Order> recentOrders;

    // Whether an amount above is beyond range.
    bool anyBeyondRange() const;

    bool operator==(const BranchStatistics&) const = default;
};

class BranchStatisticsService {
public:
    explicit BranchStatisticsService(ProviderContainer& container) : container_(container) {}

    // "Branch not found"
    static QString notFound();
    static QString permissionMessage();

    // The statistics of one branch of the session's business, behind
    // "reports.view", within the branch scope of kit/branch_scope.h: a user
    // held to one branch sees only that branch; any other id, and one of
    // another business, gives notFound().
    QCoro::Task<BranchStatistics> load(QString branchId);

    // The same read on an open connection, for the session given.
    static BranchStatistics read(db::Executor& ex, const AppSession& session, const QString& branchId);

private:
    ProviderContainer& container_;
};

}  // namespace vx::admin
