#include "services/reports/dashboard_figures.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/logging.h"
#include "data/local/app_database.h"
#include "data/local/sales_totals.h"
#include "data/local/sql_value.h"
#include "services/auth/permission_keys.h"
#include "services/kit/branch_scope.h"
#include "services/kit/outstanding_amounts.h"
#include "services/kit/sales_definition.h"
#include "services/kit/service_kit.h"
#include "services/reports/profit_rule.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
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

// The sales of all time from the stored sales totals (data/local/sales_totals.h),
// which count by the kit's one definition: the till's sales at their net, the
// discounts of those whose net is above 0 (a discount past the items' total
// took the whole order), the invoices that are sales at their grand total
// with their discounts, every invoice not deleted counted, the paid returns at
// their net. The cost of the goods sold: the items of the sales less those
// that came back with the paid returns (as the profit and loss counts them),
// a till item at the cost it was sold at, one without (0 or less) and an
// invoice item at its product's cost price, 0 when the product is gone.
void readSalesTotals(db::Executor& ex, const DashboardScope& scope, DashboardFigures& out) {
    static const QString sql =
        QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, COALESCE(SUM(t.invoices), 0) FROM sales_days t WHERE %7")
            .arg(db::salesTotalSql(QStringLiteral("t.order_sales")),
                 db::salesTotalSql(QStringLiteral("t.invoice_sales")),
                 db::salesTotalSql(QStringLiteral("t.counted_discounts")),
                 db::salesTotalSql(QStringLiteral("t.invoice_discounts")), db::salesTotalSql(QStringLiteral("t.returns")),
                 db::salesTotalSql(QStringLiteral("t.own_cost")), inScope(QStringLiteral("t")));
    const db::ResultRow row = oneRow(ex, sql, scopeArgs(scope));
    out.sales = kit::figureOfUnits(row.at(0)) + kit::figureOfUnits(row.at(1));
    out.discount = kit::figureOfUnits(row.at(2)) + kit::figureOfUnits(row.at(3));
    out.returns = kit::figureOfUnits(row.at(4));
    out.costOfSales = kit::figureOfUnits(row.at(5));
    out.invoiceCount = db::readInteger(row.at(6));
    between();
    // The units sold at their product's cost price, at that price now.
    static const QString productCosts =
        QStringLiteral("SELECT exact_sum(c.quantity * %1) FROM sales_product_costs c JOIN products p ON "
                       "p.id = c.product_id AND p.business_id = ?1 AND p.is_deleted = 0 WHERE %2")
            .arg(kit::unitsSql(QStringLiteral("p.cost_price")), inScope(QStringLiteral("c")));
    out.costOfSales += kit::figureOfUnits(oneRow(ex, productCosts, scopeArgs(scope)).at(0));
}

void readExpensesAndBalances(db::Executor& ex, const DashboardScope& scope, DashboardFigures& out) {
    static const QString expensesSql = QStringLiteral("SELECT %1 FROM expenses e WHERE %2")
                                           .arg(kit::amountSumSql(QStringLiteral("e.amount")), inScope(QStringLiteral("e")));
    // The kit's one rule of what customers owe, as the debtors and the
    // balance sheet count it: what each live invoice of a live customer still
    // lacks after its linked income, never below 0. The customers' stored
    // balances are not read: a shop whose balances are kept by its invoices
    // leaves them at 0.
    static const QString debtorsSql =
        QStringLiteral("SELECT exact_sum(%1) FROM invoices i WHERE %2 AND %3")
            .arg(kit::invoiceOutstandingUnitsSql(QStringLiteral("i")), inScope(QStringLiteral("i")),
                 kit::owedInvoiceSql(QStringLiteral("i")));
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
// that of its latest daily record (by its date, found through the records'
// ids, which end in the date), else its stock.
void readLowStock(db::Executor& ex, const DashboardScope& scope, DashboardFigures& out) {
    static const QString sql =
        QStringLiteral("SELECT name, closing, min_stock, %1 * closing FROM (SELECT p.name, p.id, p.min_stock, "
                       "p.cost_price, COALESCE((SELECT d.closing_stock FROM product_stock_days d WHERE "
                       "d.id > p.business_id || ':' || COALESCE(p.branch_id, 'main') || ':' || p.id || ':' AND "
                       "d.id < p.business_id || ':' || COALESCE(p.branch_id, 'main') || ':' || p.id || ':~' "
                       "ORDER BY d.id DESC LIMIT 1), p.quantity) AS closing "
                       "FROM products p WHERE %2 AND p.is_deleted = 0) WHERE closing <= min_stock "
                       "ORDER BY closing, name, id")
            .arg(kit::unitsSql(QStringLiteral("cost_price")), inScope(QStringLiteral("p")));
    ex.forEachRow(sql, scopeArgs(scope), [&out](db::ResultRow&& row) {
        out.lowStock.push_back({db::readText(row.at(0)), db::readInteger(row.at(1)), db::readInteger(row.at(2)),
                                kit::figureOfUnits(row.at(3))});
    });
}

// Whether the period's bounds are those of local days, as the sales totals'
// days are (SQLite's 'localtime'): its first second opens a day and its last
// closes one.
bool coversWholeDays(db::Executor& ex, const DashboardFilter& period) {
    static const QString sql = QStringLiteral(
        "SELECT date(?1 - 1, 'unixepoch', 'localtime') < date(?1, 'unixepoch', 'localtime') AND "
        "date(?2 + 1, 'unixepoch', 'localtime') > date(?2, 'unixepoch', 'localtime')");
    const db::SqlValue answer = oneRow(ex, sql, {db::toSql(period.from), db::toSql(period.to)}).at(0);
    return !db::isNull(answer) && db::readInteger(answer) != 0;
}

// The period's sales by local day, and the number of the till's among them:
// from the sales totals' days when the period is made of whole local days,
// else from the rows.
void readChart(db::Executor& ex, const DashboardScope& scope, const DashboardFilter& period, DashboardFigures& out) {
    static const QString daysSql =
        QStringLiteral("SELECT t.day, CASE WHEN COUNT(*) = COUNT(t.order_sales) AND COUNT(*) = COUNT(t.invoice_sales) "
                       "THEN exact_sum(t.order_sales) + exact_sum(t.invoice_sales) ELSE 1e19 END, SUM(t.sale_orders) "
                       "FROM sales_days t WHERE %1 AND t.day <> '' AND t.day >= date(?3, 'unixepoch', 'localtime') AND "
                       "t.day <= date(?4, 'unixepoch', 'localtime') GROUP BY t.day "
                       "HAVING SUM(t.sale_orders) + SUM(t.sale_invoices) > 0 ORDER BY t.day")
            .arg(inScope(QStringLiteral("t")));
    static const QString rowsSql =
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
    ex.forEachRow(coversWholeDays(ex, period) ? daysSql : rowsSql, periodArgs(scope, period),
                  [&out](db::ResultRow&& row) {
                      out.chart.push_back(
                          {QDate::fromString(db::readText(row.at(0)), Qt::ISODate), kit::figureOfUnits(row.at(1))});
                      out.orderCount += db::readInteger(row.at(2));
                  });
}

// The local days of the period whose products the sales totals keep (none
// when there is none): its whole local months, first to last, and after them
// the first days of the month the period ends in, up to yesterday at most
// (the month's part), when the period holds that month from its first day.
// Today's sales change only today's rows, which are read from the rows.
struct KeptDays {
    QDate firstMonth;  // the first whole month's first day; none: no whole month
    QDate lastMonth;   // the last whole month's first day
    QDate partEnd;     // the part's last day; none: no part
    QDate first;       // the first day kept
    QDate last;        // the last day kept

    bool anyMonth() const { return firstMonth.isValid() && lastMonth.isValid() && firstMonth <= lastMonth; }
    bool any() const { return first.isValid(); }
    // The months' keys, first and last, and the part's ("yyyy-MM~"), as bound.
    db::SqlValue firstKey() const { return anyMonth() ? monthKey(firstMonth) : db::SqlValue(); }
    db::SqlValue lastKey() const { return anyMonth() ? monthKey(lastMonth) : db::SqlValue(); }
    db::SqlValue partKey() const {
        return partEnd.isValid() ? db::toSql(db::productMonthPartKey(partEnd)) : db::SqlValue();
    }
    static db::SqlValue monthKey(QDate month) { return db::toSql(month.toString(QStringLiteral("yyyy-MM"))); }
};

KeptDays keptDaysOf(db::Executor& ex, const DashboardFilter& period) {
    static const QString sql = QStringLiteral(
        "SELECT date(?1, 'unixepoch', 'localtime'), date(?2, 'unixepoch', 'localtime'), date('now', 'localtime')");
    const db::ResultRow row = oneRow(ex, sql, {db::toSql(period.from), db::toSql(period.to)});
    const auto day = [&row](int i) {
        return db::isNull(row.at(i)) ? QDate() : QDate::fromString(db::readText(row.at(i)), Qt::ISODate);
    };
    const QDate from = day(0), today = day(2);
    if (!from.isValid() || !day(1).isValid() || !today.isValid()) return {};
    // The last day that may be kept: the period's, yesterday at most.
    const QDate to = std::min(day(1), today.addDays(-1));
    if (to < from) return {};
    KeptDays kept;
    const QDate firstOfFrom(from.year(), from.month(), 1);
    const QDate firstOfTo(to.year(), to.month(), 1);
    kept.firstMonth = from.day() == 1 ? firstOfFrom : firstOfFrom.addMonths(1);
    const bool toEndsItsMonth = to == firstOfTo.addMonths(1).addDays(-1);
    kept.lastMonth = toEndsItsMonth ? firstOfTo : firstOfTo.addMonths(-1);
    if (!toEndsItsMonth && from <= firstOfTo) kept.partEnd = to;
    if (kept.anyMonth()) {
        kept.first = kept.firstMonth;
        kept.last = kept.lastMonth.addMonths(1).addDays(-1);
    } else {
        kept.firstMonth = kept.lastMonth = QDate();
    }
    if (kept.partEnd.isValid()) {
        if (!kept.first.isValid()) kept.first = firstOfTo;
        kept.last = kept.partEnd;
    }
    return kept;
}

// The ten products sold most in the period, by units, over the items of its
// sales (an invoice line without a product is no product). The name is that
// of the newest line (of lines equally new, the greatest: newest_name). For
// every branch over a period of whole days, the days the sales totals keep
// products for are read from them (keptDaysOf) and the period's other days
// from the rows; otherwise every line of the period is read from the rows.
// With `mayFollow`, when more than one of the period's months is still to be
// worked out (about half a second each at a million orders), nothing is read
// and the figures say the products follow (topProductsFollow).
void readTopProducts(db::Executor& ex, const DashboardScope& scope, const DashboardFilter& period,
                     DashboardFigures& out, bool mayFollow) {
    // The sales' lines and the invoices' lines of a span of time, {range}.
    static const QString lines =
        QStringLiteral("SELECT oi.product_id AS product, oi.product_name AS name, oi.quantity AS qty, %1 AS takings, "
                       "o.created_at AS seen FROM orders o JOIN order_items oi ON oi.order_id = o.id "
                       "WHERE %3 AND %4 AND {orders} "
                       "UNION ALL "
                       "SELECT ii.product_id, ii.description, ii.quantity, %2, i.created_at "
                       "FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id "
                       "WHERE %5 AND %6 AND {invoices} AND ii.product_id IS NOT NULL")
            .arg(unitPriceTimesQuantity(QStringLiteral("oi")), unitPriceTimesQuantity(QStringLiteral("ii")),
                 inScope(QStringLiteral("o")), kit::saleOrderSql(QStringLiteral("o")), inScope(QStringLiteral("i")),
                 kit::saleInvoiceSql(QStringLiteral("i")));
    const auto linesOf = [](const QString& range) {
        return QString(lines)
            .replace(QStringLiteral("{orders}"), QString(range).replace(QStringLiteral("{t}"), QStringLiteral("o")))
            .replace(QStringLiteral("{invoices}"), QString(range).replace(QStringLiteral("{t}"), QStringLiteral("i")));
    };
    static const QString ranked = QStringLiteral(
        "SELECT newest_name(seen, name) AS name, SUM(qty) AS units_sold, CASE WHEN COUNT(*) = COUNT(takings) THEN "
        "exact_sum(takings) ELSE 1e19 END FROM (%1) GROUP BY product ORDER BY units_sold DESC, name, product LIMIT 10");
    static const QString fromRows =
        ranked.arg(linesOf(QStringLiteral("{t}.created_at >= ?3 AND {t}.created_at <= ?4")));
    // The kept rows: the whole months ?5 to ?6 (keys of seven characters:
    // a month's part sorts among them) and the part ?9. Over many months (at
    // least half of those worked out) they are read in the order of the
    // products (the products' index of the months, which holds every
    // figure), summed as they come; over few, by their months ("+" keeps the
    // other index out of the choice).
    static const QString byProduct =
        QStringLiteral("SELECT m.product_id AS product, m.name AS name, m.quantity AS qty, m.takings AS takings, "
                       "m.last_at AS seen FROM sales_product_months m WHERE m.business_id = ?1 AND ((+m.month >= ?5 "
                       "AND +m.month <= ?6 AND length(m.month) = 7) OR +m.month = ?9) AND m.product_id <> ''");
    // (By month, the months and the part are two ranges of the months' key:
    // one condition with an OR would read every month of the business.)
    static const QString byMonth =
        QStringLiteral("SELECT +m.product_id AS product, m.name AS name, m.quantity AS qty, m.takings AS takings, "
                       "m.last_at AS seen FROM sales_product_months m WHERE m.business_id = ?1 AND m.month >= ?5 "
                       "AND m.month <= ?6 AND length(m.month) = 7 AND m.product_id <> '' "
                       "UNION ALL SELECT +m.product_id, m.name, m.quantity, m.takings, m.last_at "
                       "FROM sales_product_months m INDEXED BY sales_product_months_key WHERE m.business_id = ?1 "
                       "AND m.month = ?9 AND m.product_id <> ''");
    // With the days before the kept ones (from ?3) and after them (to ?4):
    // each product's kept rows summed first (its takings NULL when one
    // month's are beyond range), then with the rows of those days, found by
    // time within two hours of the kept days' bounds ?7 and ?8 and kept by
    // their local day against the first and the last kept day, ?10 and ?11.
    static const QString edges =
        QStringLiteral(" UNION ALL ") +
        linesOf(QStringLiteral("{t}.created_at >= ?3 AND {t}.created_at < ?7 + 7200 AND "
                               "strftime('%Y-%m-%d', {t}.created_at, 'unixepoch', 'localtime') < ?10")) +
        QStringLiteral(" UNION ALL ") +
        linesOf(QStringLiteral("{t}.created_at >= ?8 - 7200 AND {t}.created_at <= ?4 AND "
                               "strftime('%Y-%m-%d', {t}.created_at, 'unixepoch', 'localtime') > ?11"));
    const auto withEdges = [](const QString& months) {
        return ranked.arg(QStringLiteral("SELECT product, newest_name(seen, name) AS name, SUM(qty) AS qty, CASE "
                                         "WHEN COUNT(*) = COUNT(takings) THEN exact_sum(takings) END AS takings, "
                                         "MAX(seen) AS seen FROM (%1) GROUP BY product")
                              .arg(months) +
                          edges);
    };
    static const QString monthsByProduct = ranked.arg(byProduct);
    static const QString monthsByMonth = ranked.arg(byMonth);
    static const QString daysByProduct = withEdges(byProduct);
    static const QString daysByMonth = withEdges(byMonth);
    const auto keep = [&out](db::ResultRow&& row) {
        out.topProducts.push_back({db::readText(row.at(0)), db::readInteger(row.at(1)), kit::figureOfUnits(row.at(2))});
    };
    const KeptDays kept = !scope.branchId && coversWholeDays(ex, period) ? keptDaysOf(ex, period) : KeptDays{};
    if (!kept.any()) {
        ex.forEachRow(fromRows, periodArgs(scope, period), keep);
        return;
    }
    if (mayFollow && kept.anyMonth()) {
        static const QString workedOut =
            QStringLiteral("SELECT COUNT(*) FROM sales_product_months WHERE business_id = ?1 AND product_id = '' AND "
                           "month >= ?2 AND month <= ?3 AND length(month) = 7");
        const qint64 months = (kept.lastMonth.year() - kept.firstMonth.year()) * 12 + kept.lastMonth.month() -
                              kept.firstMonth.month() + 1;
        const db::ResultRow done = oneRow(ex, workedOut, {db::toSql(scope.businessId), kept.firstKey(), kept.lastKey()});
        if (months - db::readInteger(done.at(0)) > 1) {
            out.topProductsFollow = true;
            return;
        }
    }
    ex.transaction([&] {
        if (kept.anyMonth()) db::workOutProductMonths(ex, scope.businessId, kept.firstMonth, kept.lastMonth);
        if (kept.partEnd.isValid()) db::workOutProductMonthPart(ex, scope.businessId, kept.partEnd);
    });
    static const QString boundsSql = QStringLiteral(
        "SELECT CAST(strftime('%s', ?1, 'utc') AS INTEGER), CAST(strftime('%s', ?2, '+1 day', 'utc') AS INTEGER), "
        "(SELECT COUNT(*) FROM sales_product_months WHERE business_id = ?3 AND product_id = '')");
    const db::ResultRow bounds = oneRow(ex, boundsSql,
                                        {db::toSql(kept.first.toString(Qt::ISODate)),
                                         db::toSql(kept.last.toString(Qt::ISODate)), db::toSql(scope.businessId)});
    // The months of the period (a part as one) against all of the business's worked out.
    const qint64 spanned = (kept.last.year() - kept.first.year()) * 12 + kept.last.month() - kept.first.month() + 1;
    const bool manyMonths = 2 * spanned >= db::readInteger(bounds.at(2));
    // The kept days alone when the period is theirs, first second to last.
    const bool keptOnly = period.from.toSecsSinceEpoch() >= db::readInteger(bounds.at(0)) &&
                          period.to.toSecsSinceEpoch() < db::readInteger(bounds.at(1));
    std::vector<db::SqlValue> args = periodArgs(scope, period);
    args.push_back(kept.firstKey());
    args.push_back(kept.lastKey());
    args.push_back(bounds.at(0));
    args.push_back(bounds.at(1));
    args.push_back(kept.partKey());
    if (keptOnly) {
        ex.forEachRow(manyMonths ? monthsByProduct : monthsByMonth, args, keep);
        return;
    }
    args.push_back(db::toSql(kept.first.toString(Qt::ISODate)));
    args.push_back(db::toSql(kept.last.toString(Qt::ISODate)));
    ex.forEachRow(manyMonths ? daysByProduct : daysByMonth, args, keep);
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

DashboardFigures readDashboardFigures(db::Executor& ex, const DashboardScope& scope, const DashboardFilter& period,
                                      DashboardRead read) {
    // What writes marked (outside a transaction, or in another program) first.
    db::ensureSalesTotals(ex);
    between();
    DashboardFigures out;
    readSalesTotals(ex, scope, out);
    between();
    readExpensesAndBalances(ex, scope, out);
    between();
    readLowStock(ex, scope, out);
    between();
    readChart(ex, scope, period, out);
    between();
    readTopProducts(ex, scope, period, out, read == DashboardRead::TopProductsMayFollow);
    out.profit = netProfitOf(out.sales, out.returns, out.costOfSales, out.expenses);
    return out;
}

std::vector<DashboardTopProduct> readDashboardTopProducts(db::Executor& ex, const DashboardScope& scope,
                                                         const DashboardFilter& period) {
    db::ensureSalesTotals(ex);
    DashboardFigures out;
    readTopProducts(ex, scope, period, out, false);
    return std::move(out.topProducts);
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

DashboardState::DashboardState(std::function<QDateTime()> now) : now_(std::move(now)) {}

DashboardState::~DashboardState() = default;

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
    const Kept* entry = kept(scope, period);
    return entry ? entry->figures : nullptr;
}

const DashboardState::Kept* DashboardState::kept(const DashboardScope& scope, const DashboardFilter& period) const {
    const auto it = cache_.find(keyOf(scope, period));
    return it == cache_.end() ? nullptr : &it->second;
}

void DashboardState::keep(const DashboardScope& scope, const DashboardFilter& period,
                          std::shared_ptr<const DashboardFigures> figures, const QSet<QString>& read, Mark since) {
    if (since.drops != drops_) return;
    QSet<QString> followed = db::tablesBehind(read);
    // A write committed while they were read may have come after the rows were.
    if (since.writes != writes_) {
        for (const QString& table : followed) {
            if (lastWrite_.value(table) > since.writes) return;
        }
    }
    cache_[keyOf(scope, period)] = Kept{std::move(figures), std::move(followed), since};
}

void DashboardState::written(const QSet<QString>& tables) {
    if (tables.isEmpty()) return;
    ++writes_;
    for (const QString& table : tables) lastWrite_.insert(table, writes_);
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.followed.intersects(tables)) {
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

void DashboardState::follow(db::AppDatabase& database) {
    listener_ = std::make_unique<QObject>();
    QObject::connect(&database, &db::AppDatabase::tablesChanged, listener_.get(),
                     [this](const QSet<QString>& tables) { written(tables); });
}

const Provider<DashboardState> dashboardStateProvider{"dashboardStateProvider", [](ProviderContainer& c) {
                                                          Clock* clock = &c.read(clockProvider);
                                                          auto state = std::make_shared<DashboardState>(
                                                              [clock] { return clock->now(); });
                                                          state->follow(c.read(db::dbProvider));
                                                          return state;
                                                      }};

QString DashboardService::permissionMessage() { return DashText::tr("You do not have permission to view reports."); }

namespace {

// What a read gave, and the tables its statements read.
struct ReadFigures {
    DashboardFigures figures;
    QSet<QString> read;
};

// Figures of the period read for the session, behind "reports.view", and
// kept for its key with the tables they were read from (besides `alsoRead`),
// unless a refresh dropped the figures, or a write to one of those tables was
// committed, since `since` (by default: since this read began).
QCoro::Task<std::shared_ptr<const DashboardFigures>> readAndKeep(
    ProviderContainer& container, DashboardFilter period,
    std::function<DashboardFigures(db::Executor&, const DashboardScope&)> read, QSet<QString> alsoRead = {},
    std::optional<DashboardState::Mark> since = std::nullopt) {
    const AppSession session = kit::requireSession(container);
    const DashboardScope scope = DashboardScope::of(session);
    const DashboardState::Mark began = since.value_or(container.read(dashboardStateProvider).mark());
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<ReadFigures> reading = database.run([session, scope, read](db::Executor& ex) {
        ex.startRecordingReads();
        try {
            kit::requirePermission(ex, session, permission_keys::kReportsView, DashboardService::permissionMessage());
            DashboardFigures figures = read(ex, scope);
            return ReadFigures{std::move(figures), ex.takeReadTables()};
        } catch (...) {
            ex.takeReadTables();
            throw;
        }
    });
    ReadFigures result = co_await std::move(reading);
    auto kept = std::make_shared<const DashboardFigures>(std::move(result.figures));
    result.read.unite(alsoRead);
    // The state lives as long as the container, which outlives this run.
    container.read(dashboardStateProvider).keep(scope, period, kept, result.read, began);
    co_return kept;
}

}  // namespace

QCoro::Task<std::shared_ptr<const DashboardFigures>> DashboardService::figures(DashboardFilter period) {
    const DashboardScope scope = DashboardScope::of(kit::requireSession(container_));
    if (std::shared_ptr<const DashboardFigures> kept = container_.read(dashboardStateProvider).cached(scope, period)) {
        co_return kept;
    }
    QCoro::Task<std::shared_ptr<const DashboardFigures>> reading =
        readAndKeep(container_, period, [period](db::Executor& ex, const DashboardScope& scope) {
            return readDashboardFigures(ex, scope, period, DashboardRead::TopProductsMayFollow);
        });
    co_return co_await std::move(reading);
}

QCoro::Task<std::shared_ptr<const DashboardFigures>> DashboardService::withTopProducts(
    DashboardFilter period, std::shared_ptr<const DashboardFigures> figures) {
    if (!figures || !figures->topProductsFollow) co_return figures;
    const DashboardScope scope = DashboardScope::of(kit::requireSession(container_));
    const DashboardState::Kept* kept = container_.read(dashboardStateProvider).kept(scope, period);
    if (!kept || kept->figures != figures) {
        // A write since (or a refresh) dropped the other figures: all of them anew.
        QCoro::Task<std::shared_ptr<const DashboardFigures>> reading =
            readAndKeep(container_, period, [period](db::Executor& ex, const DashboardScope& scope) {
                return readDashboardFigures(ex, scope, period, DashboardRead::Whole);
            });
        co_return co_await std::move(reading);
    }
    // In their place: they follow the tables of both reads since the first began.
    QCoro::Task<std::shared_ptr<const DashboardFigures>> reading = readAndKeep(
        container_, period,
        [period, figures](db::Executor& ex, const DashboardScope& scope) {
            DashboardFigures whole = *figures;
            whole.topProducts = readDashboardTopProducts(ex, scope, period);
            whole.topProductsFollow = false;
            return whole;
        },
        kept->followed, kept->since);
    co_return co_await std::move(reading);
}

namespace {

// A run of the work ahead: the months still to work out, newest first. It
// lives as long as a job or a pause of it is pending, and clears the flag
// when it goes (the last month done, a failure, the database gone).
struct WorkAhead {
    std::shared_ptr<bool> running;
    db::AppDatabase* database;
    Clock* clock;
    AppSession session;
    QDate month;
    QDate first;

    WorkAhead(std::shared_ptr<bool> flag, db::AppDatabase* db, Clock* time, AppSession who, QDate newest, QDate oldest)
        : running(std::move(flag)), database(db), clock(time), session(std::move(who)), month(newest), first(oldest) {
        *running = true;
    }
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;
    ~WorkAhead() { *running = false; }

    static void next(const std::shared_ptr<WorkAhead>& run) {
        if (run->month < run->first) return;
        const AppSession session = run->session;
        const QString businessId = run->session.businessId;
        const QDate month = run->month;
        run->database->readOnce<bool>(
            run->database,
            [session, businessId, month](db::Executor& ex) {
                kit::requirePermission(ex, session, permission_keys::kReportsView,
                                       DashboardService::permissionMessage());
                // (What writes outside a transaction marked first: it may drop months.)
                db::ensureSalesTotals(ex);
                return ex.transactionGivingWay([&] { db::workOutProductMonths(ex, businessId, month, month); });
            },
            [run](bool done, QSet<QString>) {
                if (done) {
                    run->month = run->month.addMonths(-1);
                    next(run);
                    return;
                }
                // Another job came first: again once it had a while.
                run->clock->callLater(std::chrono::milliseconds(DashboardService::kPauseAfterGivingWayMs), run->database,
                                      [run] { next(run); });
            },
            [](std::exception_ptr error) {
                qCWarning(lcDb) << "The year's products were not worked out ahead:" << logTextOf(error);
            });
    }
};

}  // namespace

void DashboardService::workOutYearAhead(ProviderContainer& container) {
    DashboardState& state = container.read(dashboardStateProvider);
    const std::shared_ptr<bool> running = state.workingAhead();
    if (*running) return;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session || session->businessId.isEmpty()) return;
    if (DashboardScope::of(*session).branchId) return;
    const QDate today = state.now().date();
    if (today.month() == 1) return;
    auto run = std::make_shared<WorkAhead>(running, &container.read(db::dbProvider), &container.read(clockProvider),
                                           *session, QDate(today.year(), today.month(), 1).addMonths(-1),
                                           QDate(today.year(), 1, 1));
    WorkAhead::next(run);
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
