#include "services/reports/dashboard_figures.h"

#include "core/platform/clock.h"
#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/auth/permission_keys.h"
#include "services/kit/branch_scope.h"
#include "services/kit/outstanding_amounts.h"
#include "services/kit/sales_definition.h"
#include "services/kit/service_kit.h"
#include "services/reports/profit_rule.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vx::reports {

namespace {

struct DashText {
    Q_DECLARE_TR_FUNCTIONS(DashboardService)
};

// Every statement takes the business as ?1 and the branch as ?2 (NULL for
// every branch); the period's statements take its bounds, in seconds since
// the epoch, as ?3 and ?4, both inclusive.
QString inScope(const QString& alias) {
    return QStringLiteral("%1.business_id = ?1 AND (?2 IS NULL OR %1.branch_id = ?2)").arg(alias);
}

std::vector<db::SqlValue> scopeArgs(const DashboardScope& scope) {
    return {db::toSql(scope.businessId), db::toSql(scope.branchId)};
}

std::vector<db::SqlValue> periodArgs(const DashboardScope& scope, const DashboardFilter& period) {
    return {db::toSql(scope.businessId), db::toSql(scope.branchId), db::toSql(period.from), db::toSql(period.to)};
}

const QString& unitPriceTimesQuantity(const QString& alias) {
    static const QString orders = kit::unitsSql(QStringLiteral("oi.unit_price")) + QStringLiteral(" * oi.quantity");
    static const QString invoices = kit::unitsSql(QStringLiteral("ii.unit_price")) + QStringLiteral(" * ii.quantity");
    return alias == QLatin1String("oi") ? orders : invoices;
}

db::ResultRow oneRow(db::Executor& ex, const QString& sql, const std::vector<db::SqlValue>& args) {
    return ex.query(sql, args).front();
}

void between() {
    if (DashboardService::betweenReadsHook) DashboardService::betweenReadsHook();
}

// The till's sales of all time at their net, the discounts of those whose
// net is above 0 (a discount past the items' total took the whole order), and
// the paid returns at their net.
void readOrderSales(db::Executor& ex, const DashboardScope& scope, DashboardFigures& out) {
    static const QString sql =
        QStringLiteral("SELECT exact_sum(CASE WHEN sale THEN net END), "
                       "exact_sum(CASE WHEN sale AND net > 0 THEN off ELSE 0 END), "
                       "exact_sum(CASE WHEN sale THEN NULL ELSE net END) FROM "
                       "(SELECT %4 AS sale, %1 AS net, %2 AS off FROM orders o WHERE %3 AND (%4 OR %5))")
            .arg(kit::orderNetUnitsSql(QStringLiteral("o")), kit::unitsSql(QStringLiteral("o.discount")),
                 inScope(QStringLiteral("o")), kit::saleOrderSql(QStringLiteral("o")),
                 paidReturnOrderSql(QStringLiteral("o")));
    const db::ResultRow row = oneRow(ex, sql, scopeArgs(scope));
    out.sales += kit::figureOfUnits(row.at(0));
    out.discount += kit::figureOfUnits(row.at(1));
    out.returns = kit::figureOfUnits(row.at(2));
}

// The invoices: those that are sales at their grand total with their
// discounts, and every one not deleted counted.
void readInvoiceSales(db::Executor& ex, const DashboardScope& scope, DashboardFigures& out) {
    static const QString sql =
        QStringLiteral("SELECT COUNT(*), exact_sum(%1) FILTER (WHERE %3), exact_sum(%2) FILTER (WHERE %3) "
                       "FROM invoices i WHERE %4 AND i.is_deleted = 0")
            .arg(kit::invoiceSaleUnitsSql(QStringLiteral("i")), kit::unitsSql(QStringLiteral("i.discount_amount")),
                 kit::saleInvoiceSql(QStringLiteral("i")), inScope(QStringLiteral("i")));
    const db::ResultRow row = oneRow(ex, sql, scopeArgs(scope));
    out.invoiceCount = db::readInteger(row.at(0));
    out.sales += kit::figureOfUnits(row.at(1));
    out.discount += kit::figureOfUnits(row.at(2));
}

// What the goods sold cost: the items of the sales, less the items that came
// back with the paid returns (as the profit and loss counts them). A till
// item keeps the cost it was sold at; one without (0 or less) and an invoice
// item take their product's cost price, 0 when the product is gone.
void readCostOfSales(db::Executor& ex, const DashboardScope& scope, DashboardFigures& out) {
    static const QString productCost = QStringLiteral(
        "COALESCE((SELECT %1 FROM products p WHERE p.id = %2.product_id AND p.business_id = ?1 AND p.is_deleted = 0), 0)");
    static const QString ordersSql =
        QStringLiteral("SELECT exact_sum((CASE WHEN %4 THEN 1 ELSE -1 END) * "
                       "(CASE WHEN oi.cost_price > 0 THEN %1 ELSE %2 END) * oi.quantity) "
                       "FROM orders o JOIN order_items oi ON oi.order_id = o.id WHERE %3 AND (%4 OR %5)")
            .arg(kit::unitsSql(QStringLiteral("oi.cost_price")),
                 productCost.arg(kit::unitsSql(QStringLiteral("p.cost_price")), QStringLiteral("oi")),
                 inScope(QStringLiteral("o")), kit::saleOrderSql(QStringLiteral("o")),
                 paidReturnOrderSql(QStringLiteral("o")));
    static const QString invoicesSql =
        QStringLiteral("SELECT exact_sum(%1 * ii.quantity) "
                       "FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id WHERE %2 AND %3")
            .arg(productCost.arg(kit::unitsSql(QStringLiteral("p.cost_price")), QStringLiteral("ii")),
                 inScope(QStringLiteral("i")), kit::saleInvoiceSql(QStringLiteral("i")));
    out.costOfSales = kit::figureOfUnits(oneRow(ex, ordersSql, scopeArgs(scope)).at(0));
    between();
    out.costOfSales += kit::figureOfUnits(oneRow(ex, invoicesSql, scopeArgs(scope)).at(0));
}

void readExpensesAndBalances(db::Executor& ex, const DashboardScope& scope, DashboardFigures& out) {
    static const QString expensesSql = QStringLiteral("SELECT %1 FROM expenses e WHERE %2")
                                           .arg(kit::amountSumSql(QStringLiteral("e.amount")), inScope(QStringLiteral("e")));
    static const QString debtorsSql =
        QStringLiteral("SELECT %1 FROM customers c WHERE %2 AND c.is_deleted = 0 AND c.balance > 0")
            .arg(kit::amountSumSql(QStringLiteral("c.balance")), inScope(QStringLiteral("c")));
    // The kit's one rule of supplier debt: what remains unpaid of each
    // supplier invoice, never below 0.
    static const QString suppliersSql =
        QStringLiteral("SELECT exact_sum(%1) FROM supplier_invoices s WHERE s.business_id = ?1 AND %2")
            .arg(kit::supplierInvoiceOutstandingUnitsSql(QStringLiteral("s")),
                 kit::owedSupplierInvoiceSql(QStringLiteral("s")));
    static const QString productsSql =
        QStringLiteral("SELECT COUNT(*), exact_sum(%1 * p.quantity) FROM products p WHERE %2 AND p.is_deleted = 0")
            .arg(kit::unitsSql(QStringLiteral("p.cost_price")), inScope(QStringLiteral("p")));
    const std::vector<db::SqlValue> args = scopeArgs(scope);
    out.expenses = kit::figureOfUnits(oneRow(ex, expensesSql, args).at(0));
    out.debtorTotal = kit::figureOfUnits(oneRow(ex, debtorsSql, args).at(0));
    out.supplierOwed = kit::figureOfUnits(oneRow(ex, suppliersSql, {db::toSql(scope.businessId)}).at(0));
    const db::ResultRow products = oneRow(ex, productsSql, args);
    out.productCount = db::readInteger(products.at(0));
    out.stockValue = kit::figureOfUnits(products.at(1));
}

// The product rows at or below their minimum stock. A row's closing stock is
// that of its latest daily record (of any branch's day, by its date), else
// its stock.
void readLowStock(db::Executor& ex, const DashboardScope& scope, DashboardFigures& out) {
    static const QString sql =
        QStringLiteral("SELECT p.name, COALESCE(d.closing, p.quantity) AS closing, p.min_stock, "
                       "%1 * COALESCE(d.closing, p.quantity) "
                       "FROM products p LEFT JOIN (SELECT product_id, closing_stock AS closing, MAX(stock_date) "
                       "FROM product_stock_days WHERE business_id = ?1 GROUP BY product_id) d ON d.product_id = p.id "
                       "WHERE %2 AND p.is_deleted = 0 AND COALESCE(d.closing, p.quantity) <= p.min_stock "
                       "ORDER BY closing, p.name, p.id")
            .arg(kit::unitsSql(QStringLiteral("p.cost_price")), inScope(QStringLiteral("p")));
    ex.forEachRow(sql, scopeArgs(scope), [&out](db::ResultRow&& row) {
        out.lowStock.push_back({db::readText(row.at(0)), db::readInteger(row.at(1)), db::readInteger(row.at(2)),
                                kit::figureOfUnits(row.at(3))});
    });
}

// The period's sales by local day, and the number of the till's among them.
void readChart(db::Executor& ex, const DashboardScope& scope, const DashboardFilter& period, DashboardFigures& out) {
    static const QString sql =
        QStringLiteral(
            "SELECT day, exact_sum(units), SUM(till) FROM ("
            "SELECT strftime('%Y-%m-%d', o.created_at, 'unixepoch', 'localtime') AS day, %1 AS units, 1 AS till "
            "FROM orders o WHERE %3 AND %4 AND o.created_at >= ?3 AND o.created_at <= ?4 "
            "UNION ALL "
            "SELECT strftime('%Y-%m-%d', i.created_at, 'unixepoch', 'localtime'), %2, 0 "
            "FROM invoices i WHERE %5 AND %6 AND i.created_at >= ?3 AND i.created_at <= ?4"
            ") GROUP BY day ORDER BY day")
            .arg(kit::orderNetUnitsSql(QStringLiteral("o")), kit::invoiceSaleUnitsSql(QStringLiteral("i")),
                 inScope(QStringLiteral("o")), kit::saleOrderSql(QStringLiteral("o")), inScope(QStringLiteral("i")),
                 kit::saleInvoiceSql(QStringLiteral("i")));
    ex.forEachRow(sql, periodArgs(scope, period), [&out](db::ResultRow&& row) {
        out.chart.push_back({QDate::fromString(db::readText(row.at(0)), Qt::ISODate), kit::figureOfUnits(row.at(1))});
        out.orderCount += db::readInteger(row.at(2));
    });
}

// The ten products sold most in the period, by units, over the items of its
// sales (an invoice line without a product is no product). The name is that
// of the newest line.
void readTopProducts(db::Executor& ex, const DashboardScope& scope, const DashboardFilter& period,
                     DashboardFigures& out) {
    static const QString sql =
        QStringLiteral(
            "SELECT name, SUM(qty) AS units_sold, exact_sum(takings), MAX(seen) FROM ("
            "SELECT oi.product_id AS product, oi.product_name AS name, oi.quantity AS qty, %1 AS takings, "
            "o.created_at AS seen "
            "FROM orders o JOIN order_items oi ON oi.order_id = o.id "
            "WHERE %3 AND %4 AND o.created_at >= ?3 AND o.created_at <= ?4 "
            "UNION ALL "
            "SELECT ii.product_id, ii.description, ii.quantity, %2, i.created_at "
            "FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id "
            "WHERE %5 AND %6 AND i.created_at >= ?3 AND i.created_at <= ?4 AND ii.product_id IS NOT NULL"
            ") GROUP BY product ORDER BY units_sold DESC, name, product LIMIT 10")
            .arg(unitPriceTimesQuantity(QStringLiteral("oi")), unitPriceTimesQuantity(QStringLiteral("ii")),
                 inScope(QStringLiteral("o")), kit::saleOrderSql(QStringLiteral("o")), inScope(QStringLiteral("i")),
                 kit::saleInvoiceSql(QStringLiteral("i")));
    ex.forEachRow(sql, periodArgs(scope, period), [&out](db::ResultRow&& row) {
        out.topProducts.push_back({db::readText(row.at(0)), db::readInteger(row.at(1)), kit::figureOfUnits(row.at(2))});
    });
}

}  // namespace

bool DashboardFigures::anyBeyondRange() const {
    if (kit::anyBeyondRange(sales, discount, returns, costOfSales, expenses, profit, stockValue, supplierOwed,
                            debtorTotal)) {
        return true;
    }
    return std::any_of(chart.begin(), chart.end(), [](const auto& p) { return !p.amount.inRange(); }) ||
           std::any_of(topProducts.begin(), topProducts.end(), [](const auto& p) { return !p.revenue.inRange(); }) ||
           std::any_of(lowStock.begin(), lowStock.end(), [](const auto& p) { return !p.value.inRange(); });
}

DashboardScope DashboardScope::of(const AppSession& session) {
    return {session.businessId, kit::scopedBranchId(session)};
}

DashboardFigures readDashboardFigures(db::Executor& ex, const DashboardScope& scope, const DashboardFilter& period) {
    DashboardFigures out;
    readOrderSales(ex, scope, out);
    between();
    readInvoiceSales(ex, scope, out);
    between();
    readCostOfSales(ex, scope, out);
    between();
    readExpensesAndBalances(ex, scope, out);
    between();
    readLowStock(ex, scope, out);
    between();
    readChart(ex, scope, period, out);
    between();
    readTopProducts(ex, scope, period, out);
    out.profit = netProfitOf(out.sales, out.returns, out.costOfSales, out.expenses);
    return out;
}

std::vector<DashboardProductRow> readDashboardProducts(db::Executor& ex, const DashboardScope& scope) {
    static const QString sql =
        QStringLiteral("SELECT p.name, p.base_price, p.quantity FROM products p WHERE %1 AND p.is_deleted = 0 "
                       "ORDER BY p.name, p.id")
            .arg(inScope(QStringLiteral("p")));
    std::vector<DashboardProductRow> rows;
    ex.forEachRow(sql, scopeArgs(scope), [&rows](db::ResultRow&& row) {
        rows.push_back({db::readText(row.at(0)), db::readMoney(row.at(1)), db::readInteger(row.at(2))});
    });
    return rows;
}

std::vector<DashboardDiscountRow> readDashboardDiscounts(db::Executor& ex, const DashboardScope& scope,
                                                         const DashboardFilter& period) {
    static const QString sql =
        QStringLiteral(
            "SELECT name, discount FROM ("
            "SELECT 0 AS kind, o.created_at AS at, o.rowid AS seq, COALESCE(c.name, 'Walk-in Customer') AS name, "
            "o.discount AS discount FROM orders o "
            "LEFT JOIN customers c ON c.id = o.customer_id AND c.business_id = o.business_id AND c.is_deleted = 0 "
            "WHERE %1 AND %2 AND o.created_at >= ?3 AND o.created_at <= ?4 AND o.discount > 0 "
            "UNION ALL "
            "SELECT 1, i.created_at, i.rowid, COALESCE(c.name, 'Customer'), i.discount_amount FROM invoices i "
            "LEFT JOIN customers c ON c.id = i.customer_id AND c.business_id = i.business_id AND c.is_deleted = 0 "
            "WHERE %3 AND %4 AND i.created_at >= ?3 AND i.created_at <= ?4 AND i.discount_amount > 0"
            ") ORDER BY kind, at, seq")
            .arg(inScope(QStringLiteral("o")), kit::saleOrderSql(QStringLiteral("o")), inScope(QStringLiteral("i")),
                 kit::saleInvoiceSql(QStringLiteral("i")));
    std::vector<DashboardDiscountRow> rows;
    ex.forEachRow(sql, periodArgs(scope, period), [&rows](db::ResultRow&& row) {
        rows.push_back({db::readText(row.at(0)), db::readMoney(row.at(1))});
    });
    return rows;
}

const DashboardFilter& DashboardState::filter() {
    if (!filter_) filter_ = dashboardFilterOf(DashboardPeriod::ThisMonth, now_());
    return *filter_;
}

DashboardState::Key DashboardState::keyOf(const DashboardScope& scope, const DashboardFilter& period) {
    return {scope.businessId, scope.branchId.has_value(), scope.branchId.value_or(QString()),
            period.from.toMSecsSinceEpoch(), period.to.toMSecsSinceEpoch()};
}

std::shared_ptr<const DashboardFigures> DashboardState::cached(const DashboardScope& scope,
                                                               const DashboardFilter& period) const {
    const auto it = cache_.find(keyOf(scope, period));
    return it == cache_.end() ? nullptr : it->second;
}

void DashboardState::keep(const DashboardScope& scope, const DashboardFilter& period,
                          std::shared_ptr<const DashboardFigures> figures, int drops) {
    if (drops == drops_) cache_[keyOf(scope, period)] = std::move(figures);
}

const Provider<DashboardState> dashboardStateProvider{"dashboardStateProvider", [](ProviderContainer& c) {
                                                          Clock* clock = &c.read(clockProvider);
                                                          return std::make_shared<DashboardState>(
                                                              [clock] { return clock->now(); });
                                                      }};

QString DashboardService::permissionMessage() { return DashText::tr("You do not have permission to view reports."); }

QCoro::Task<std::shared_ptr<const DashboardFigures>> DashboardService::figures(DashboardFilter period) {
    const AppSession session = kit::requireSession(container_);
    const DashboardScope scope = DashboardScope::of(session);
    if (std::shared_ptr<const DashboardFigures> kept = container_.read(dashboardStateProvider).cached(scope, period)) {
        co_return kept;
    }
    const int drops = container_.read(dashboardStateProvider).drops();
    db::AppDatabase& database = container_.read(db::dbProvider);
    QCoro::Task<DashboardFigures> reading = database.run([session, scope, period](db::Executor& ex) {
        kit::requirePermission(ex, session, permission_keys::kReportsView, permissionMessage());
        return readDashboardFigures(ex, scope, period);
    });
    DashboardFigures read = co_await std::move(reading);
    auto figures = std::make_shared<const DashboardFigures>(std::move(read));
    // The state lives as long as the container, which outlives this run.
    container_.read(dashboardStateProvider).keep(scope, period, figures, drops);
    co_return figures;
}

QCoro::Task<std::vector<DashboardProductRow>> DashboardService::products() {
    const AppSession session = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    QCoro::Task<std::vector<DashboardProductRow>> reading = database.run([session](db::Executor& ex) {
        kit::requirePermission(ex, session, permission_keys::kReportsView, permissionMessage());
        return readDashboardProducts(ex, DashboardScope::of(session));
    });
    std::vector<DashboardProductRow> rows = co_await std::move(reading);
    co_return rows;
}

QCoro::Task<std::vector<DashboardDiscountRow>> DashboardService::discounts(DashboardFilter period) {
    const AppSession session = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    QCoro::Task<std::vector<DashboardDiscountRow>> reading = database.run([session, period](db::Executor& ex) {
        kit::requirePermission(ex, session, permission_keys::kReportsView, permissionMessage());
        return readDashboardDiscounts(ex, DashboardScope::of(session), period);
    });
    std::vector<DashboardDiscountRow> rows = co_await std::move(reading);
    co_return rows;
}

}  // namespace vx::reports
