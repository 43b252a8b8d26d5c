#include "data/local/sales_totals.h"

#include "data/local/sales_rules.h"
#include "data/local/sql_value.h"

#include <initializer_list>
#include <optional>
#include <utility>

namespace vx::db {

namespace {

// The text with each {name} replaced.
QString filled(QString sql, std::initializer_list<std::pair<const char*, QString>> values) {
    for (const auto& [name, value] : values) {
        sql.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), value);
    }
    return sql;
}

// The local day of a row's created_at ("yyyy-MM-dd"), '' when it reads as no time.
QString dayOf(const QString& alias) {
    return QStringLiteral("COALESCE(strftime('%Y-%m-%d', %1.created_at, 'unixepoch', 'localtime'), '')").arg(alias);
}

// --- The triggers --------------------------------------------------------------

struct Source {
    const char* table;
    // The columns whose change moves a figure.
    QStringList columns;
    // For an item table: the document table and the item's column naming it.
    const char* document = nullptr;
    const char* documentColumn = nullptr;
};

const std::vector<Source>& sources() {
    static const std::vector<Source> all{
        {"orders",
         {"business_id", "branch_id", "created_at", "payment_status", "is_deleted", "status", "is_return",
          "order_number", "discount"}},
        {"order_items", {"order_id", "product_id", "quantity", "unit_price", "cost_price"}, "orders", "order_id"},
        {"invoices", {"business_id", "branch_id", "created_at", "is_deleted", "status", "grand_total", "discount_amount"}},
        {"invoice_items", {"invoice_id", "product_id", "quantity"}, "invoices", "invoice_id"},
    };
    return all;
}

// The statement that marks the day of the row `row` (NEW or OLD), unless it
// is marked already. (Not INSERT OR IGNORE: within an upsert that updates, as
// every download writes, the outer statement's handling of conflicts would
// take the place of IGNORE.)
QString markSql(const Source& source, const QString& row) {
    const QString unmarked =
        QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM sales_dirty_days m WHERE m.business_id = k.b AND "
                       "m.branch_id = k.br AND m.day = k.d);");
    if (!source.document) {
        return filled(QStringLiteral("INSERT INTO sales_dirty_days (business_id, branch_id, day) SELECT k.b, k.br, "
                                     "k.d FROM (SELECT {row}.business_id AS b, COALESCE({row}.branch_id, '') AS br, "
                                     "{day} AS d) k {unmarked}"),
                      {{"row", row}, {"day", dayOf(row)}, {"unmarked", unmarked}});
    }
    return filled(QStringLiteral("INSERT INTO sales_dirty_days (business_id, branch_id, day) SELECT k.b, k.br, k.d "
                                 "FROM (SELECT d.business_id AS b, COALESCE(d.branch_id, '') AS br, {day} AS d FROM "
                                 "{document} d WHERE d.id = {row}.{column}) k {unmarked}"),
                  {{"row", row},
                   {"day", dayOf(QStringLiteral("d"))},
                   {"document", QString::fromLatin1(source.document)},
                   {"column", QString::fromLatin1(source.documentColumn)},
                   {"unmarked", unmarked}});
}

struct Triggers {
    QStringList names;
    QStringList sql;
};

const Triggers& triggers() {
    static const Triggers all = [] {
        Triggers t;
        for (const Source& source : sources()) {
            const QString table = QString::fromLatin1(source.table);
            QStringList changed;
            for (const QString& column : source.columns) {
                changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
            }
            const QString prefix = QStringLiteral("sales_totals_") + table;
            t.names << prefix + QStringLiteral("_insert") << prefix + QStringLiteral("_update")
                    << prefix + QStringLiteral("_delete");
            t.sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_insert\" AFTER INSERT ON \"%2\" BEGIN %3 END;")
                         .arg(prefix, table, markSql(source, QStringLiteral("NEW")));
            t.sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_update\" AFTER UPDATE ON \"%2\" WHEN %3 "
                                    "BEGIN %4 %5 END;")
                         .arg(prefix, table, changed.join(QStringLiteral(" OR ")),
                              markSql(source, QStringLiteral("OLD")), markSql(source, QStringLiteral("NEW")));
            t.sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_delete\" AFTER DELETE ON \"%2\" BEGIN %3 END;")
                         .arg(prefix, table, markSql(source, QStringLiteral("OLD")));
        }
        return t;
    }();
    return all;
}

// --- Working the totals out ---------------------------------------------------------

// Which documents a pass works out: those of the marked days, those of one
// business (?1), or all.
enum class Reach { MarkedDays, Business, All };

// The orders (or invoices) of the reach with the columns the rules read, each
// with its key: bk, its branch ('' for none), and dk, its local day.
QString documentsOf(const char* table, const QString& columns, Reach reach) {
    const QString t = QString::fromLatin1(table);
    if (reach == Reach::MarkedDays) {
        // A marked day's rows are found through the business's index by time
        // (a local day lies within a day of its UTC bounds), and the rows of
        // the day '' (no readable time) by the business alone.
        return filled(QStringLiteral(
                          "SELECT {columns}, k.branch_id AS bk, k.day AS dk FROM sales_dirty_days k JOIN {t} d ON "
                          "d.business_id = k.business_id AND "
                          "d.created_at >= CAST(strftime('%s', k.day, 'utc') AS INTEGER) - 86400 AND "
                          "d.created_at < CAST(strftime('%s', k.day, 'utc') AS INTEGER) + 172800 "
                          "WHERE k.day IS NOT NULL AND k.day <> '' AND COALESCE(d.branch_id, '') = k.branch_id AND "
                          "{day} = k.day "
                          "UNION ALL "
                          "SELECT {columns}, k.branch_id, k.day FROM sales_dirty_days k JOIN {t} d ON "
                          "d.business_id = k.business_id WHERE k.day = '' AND COALESCE(d.branch_id, '') = k.branch_id "
                          "AND {day} = ''"),
                      {{"columns", columns}, {"t", t}, {"day", dayOf(QStringLiteral("d"))}});
    }
    return filled(QStringLiteral("SELECT {columns}, COALESCE(d.branch_id, '') AS bk, {day} AS dk FROM {t} d{where}"),
                  {{"columns", columns},
                   {"t", t},
                   {"day", dayOf(QStringLiteral("d"))},
                   {"where", reach == Reach::Business ? QStringLiteral(" WHERE d.business_id = ?1") : QString()}});
}

QString ordersOf(Reach reach) {
    return documentsOf("orders",
                       QStringLiteral("d.id, d.business_id, d.payment_status, d.is_deleted, d.status, d.is_return, "
                                      "d.order_number, d.discount"),
                       reach);
}

QString invoicesOf(Reach reach) {
    return documentsOf("invoices",
                       QStringLiteral("d.id, d.business_id, d.is_deleted, d.status, d.grand_total, d.discount_amount"),
                       reach);
}

// A sum as a stored figure: NULL when it is no exact integer (beyond range).
QString stored(const QString& column) {
    return QStringLiteral("CASE WHEN typeof(%1) = 'integer' THEN %1 END").arg(column);
}

// The figures of the reach's days, one row per business, branch and day.
QString insertDaysSql(Reach reach) {
    using namespace sales;
    const QString o = QStringLiteral("o");
    const QString i = QStringLiteral("i");
    return filled(
        QStringLiteral(
            "INSERT INTO sales_days (business_id, branch_id, day, sale_orders, order_sales, order_discounts, "
            "counted_discounts, returns, own_cost, invoices, sale_invoices, invoice_sales, invoice_discounts) "
            "SELECT b, br, d, sale_orders, {s_order_sales}, {s_order_discounts}, {s_counted}, {s_returns}, {s_own}, "
            "invoices, sale_invoices, {s_invoice_sales}, {s_invoice_discounts} FROM ("
            "SELECT b, br, d, SUM(sale) AS sale_orders, exact_sum(order_sales) AS order_sales, "
            "exact_sum(order_discounts) AS order_discounts, exact_sum(counted) AS counted_discounts, "
            "exact_sum(returned) AS returns, exact_sum(own) AS own_cost, SUM(invoice) AS invoices, "
            "SUM(sale_invoice) AS sale_invoices, exact_sum(invoice_sales) AS invoice_sales, "
            "exact_sum(invoice_discounts) AS invoice_discounts FROM ("
            // The orders that are sales or paid returns.
            "SELECT b, br, d, sale, CASE WHEN sale THEN net END AS order_sales, CASE WHEN sale THEN off END AS "
            "order_discounts, CASE WHEN sale AND net > 0 THEN off END AS counted, CASE WHEN sale THEN NULL ELSE net "
            "END AS returned, CASE WHEN sale THEN own ELSE -own END AS own, 0 AS invoice, 0 AS sale_invoice, "
            "NULL AS invoice_sales, NULL AS invoice_discounts FROM ("
            "SELECT o.business_id AS b, o.bk AS br, o.dk AS d, {sale} AS sale, {net} AS net, {off} AS off, "
            "(SELECT exact_sum({item_cost} * oi.quantity) FROM order_items oi WHERE oi.order_id = o.id AND "
            "oi.cost_price > 0) AS own FROM ({orders}) o WHERE {sale} OR {returned}) "
            "UNION ALL "
            // The invoices that are not deleted.
            "SELECT i.business_id, i.bk, i.dk, 0, NULL, NULL, NULL, NULL, NULL, 1, {sale_invoice}, "
            "CASE WHEN {sale_invoice} THEN {grand} END, CASE WHEN {sale_invoice} THEN {invoice_off} END "
            "FROM ({invoices}) i WHERE i.is_deleted = 0"
            ") GROUP BY b, br, d)"),
        {{"s_order_sales", stored(QStringLiteral("order_sales"))},
         {"s_order_discounts", stored(QStringLiteral("order_discounts"))},
         {"s_counted", stored(QStringLiteral("counted_discounts"))},
         {"s_returns", stored(QStringLiteral("returns"))},
         {"s_own", stored(QStringLiteral("own_cost"))},
         {"s_invoice_sales", stored(QStringLiteral("invoice_sales"))},
         {"s_invoice_discounts", stored(QStringLiteral("invoice_discounts"))},
         {"sale", saleOrderSql(o)},
         {"returned", paidReturnOrderSql(o)},
         {"net", orderNetUnitsSql(o)},
         {"off", unitsSql(QStringLiteral("o.discount"))},
         {"item_cost", unitsSql(QStringLiteral("oi.cost_price"))},
         {"orders", ordersOf(reach)},
         {"sale_invoice", saleInvoiceSql(i)},
         {"grand", invoiceSaleUnitsSql(i)},
         {"invoice_off", unitsSql(QStringLiteral("i.discount_amount"))},
         {"invoices", invoicesOf(reach)}});
}

// The units of each product costed at its product's price, per day of the reach.
QString insertDayCostsSql(Reach reach) {
    using namespace sales;
    const QString o = QStringLiteral("o");
    return filled(
        QStringLiteral(
            "INSERT INTO sales_day_costs (business_id, branch_id, day, product_id, quantity) "
            "SELECT b, br, d, p, q FROM (SELECT b, br, d, p, exact_sum(q) AS q FROM ("
            "SELECT o.business_id AS b, o.bk AS br, o.dk AS d, oi.product_id AS p, "
            "CASE WHEN {sale} THEN oi.quantity ELSE -oi.quantity END AS q "
            "FROM ({orders}) o JOIN order_items oi ON oi.order_id = o.id "
            "WHERE ({sale} OR {returned}) AND NOT COALESCE(oi.cost_price > 0, 0) AND oi.product_id IS NOT NULL "
            "UNION ALL "
            "SELECT i.business_id, i.bk, i.dk, ii.product_id, ii.quantity "
            "FROM ({invoices}) i JOIN invoice_items ii ON ii.invoice_id = i.id "
            "WHERE {sale_invoice} AND ii.product_id IS NOT NULL"
            ") GROUP BY b, br, d, p) WHERE q <> 0"),
        {{"sale", saleOrderSql(o)},
         {"returned", paidReturnOrderSql(o)},
         {"orders", ordersOf(reach)},
         {"sale_invoice", saleInvoiceSql(QStringLiteral("i"))},
         {"invoices", invoicesOf(reach)}});
}

const QString kMarkedKeys =
    QStringLiteral("(business_id, branch_id, day) IN (SELECT business_id, branch_id, day FROM sales_dirty_days "
                   "WHERE day IS NOT NULL)");

// Adds (sign 1) or takes off (-1) the day costs of the marked days to the products' totals.
void moveMarkedDayCosts(Executor& ex, int sign) {
    ex.execute(QStringLiteral("INSERT INTO sales_product_costs (business_id, branch_id, product_id, quantity) "
                              "SELECT business_id, branch_id, product_id, %1 exact_sum(quantity) FROM sales_day_costs "
                              "WHERE %2 GROUP BY business_id, branch_id, product_id "
                              "ON CONFLICT (business_id, branch_id, product_id) DO UPDATE SET "
                              "quantity = quantity + excluded.quantity")
                   .arg(sign < 0 ? QStringLiteral("-") : QString(), kMarkedKeys));
}

// Drops the products' totals that came to 0 among those of the marked days' costs.
void dropSpentProductCosts(Executor& ex) {
    ex.execute(QStringLiteral("DELETE FROM sales_product_costs WHERE quantity = 0 AND (business_id, branch_id, "
                              "product_id) IN (SELECT business_id, branch_id, product_id FROM sales_day_costs WHERE "
                              "%1)")
                   .arg(kMarkedKeys));
}

void workOutMarkedDays(Executor& ex) {
    moveMarkedDayCosts(ex, -1);
    dropSpentProductCosts(ex);
    ex.execute(QStringLiteral("DELETE FROM sales_day_costs WHERE ") + kMarkedKeys);
    ex.execute(QStringLiteral("DELETE FROM sales_days WHERE ") + kMarkedKeys);
    static const QString days = insertDaysSql(Reach::MarkedDays);
    static const QString costs = insertDayCostsSql(Reach::MarkedDays);
    ex.execute(days);
    ex.execute(costs);
    moveMarkedDayCosts(ex, 1);
    dropSpentProductCosts(ex);
}

// Works out one business whole, or every business (none).
void workOutWhole(Executor& ex, const std::optional<QString>& businessId) {
    const Reach reach = businessId ? Reach::Business : Reach::All;
    std::vector<SqlValue> args;
    QString where;
    if (businessId) {
        args.push_back(toSql(*businessId));
        where = QStringLiteral(" WHERE business_id = ?1");
    }
    for (const char* table : {"sales_days", "sales_day_costs", "sales_product_costs", "sales_dirty_days"}) {
        ex.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table) + where, args);
    }
    ex.execute(insertDaysSql(reach), args);
    ex.execute(insertDayCostsSql(reach), args);
    ex.execute(QStringLiteral("INSERT INTO sales_product_costs (business_id, branch_id, product_id, quantity) "
                              "SELECT business_id, branch_id, product_id, exact_sum(quantity) FROM sales_day_costs%1 "
                              "GROUP BY business_id, branch_id, product_id HAVING exact_sum(quantity) <> 0")
                   .arg(where),
               args);
}

// The local time zone's offsets from 2000 to 2040, as SQLite's 'localtime'
// gives them week by week: the offset of the first week and each change.
QString zoneOffsets(Executor& ex) {
    static const QString sql = QStringLiteral(
        "WITH RECURSIVE t(x) AS (SELECT 946684800 UNION ALL SELECT x + 604800 FROM t WHERE x < 2240524800), "
        "o(x, off) AS (SELECT x, CAST(strftime('%s', x, 'unixepoch', 'localtime') AS INTEGER) - x FROM t) "
        "SELECT group_concat(x || '=' || off, ',') FROM (SELECT x, off, LAG(off) OVER (ORDER BY x) AS prev FROM o) "
        "WHERE prev IS NULL OR off <> prev");
    const std::vector<ResultRow> rows = ex.query(sql);
    return rows.empty() || isNull(rows.front().at(0)) ? QString() : readText(rows.front().at(0));
}

// A business whose marks cover this many days, and half of the days it has
// totals for, is worked out whole: one pass over its rows costs less than
// finding each day's.
constexpr qint64 kWholeBusinessDays = 200;

}  // namespace

const QStringList& salesTotalsTriggerSql() { return triggers().sql; }
const QStringList& salesTotalsTriggerNames() { return triggers().names; }

QString salesTotalSql(const QString& column) {
    return QStringLiteral("CASE WHEN COUNT(*) = COUNT(%1) THEN exact_sum(%1) ELSE 1e19 END").arg(column);
}

void flushSalesTotals(Executor& ex) {
    static const QString anyMark = QStringLiteral("SELECT 1 FROM sales_dirty_days LIMIT 1");
    if (ex.query(anyMark).empty()) return;
    // The businesses to work out whole: those asked for, and those most of
    // whose days are marked (a download).
    static const QString wholeSql = QStringLiteral(
        "SELECT business_id FROM sales_dirty_days WHERE day IS NULL UNION "
        "SELECT m.business_id FROM (SELECT business_id, COUNT(*) AS marked FROM sales_dirty_days "
        "WHERE day IS NOT NULL GROUP BY business_id) m WHERE m.marked >= ?1 AND m.marked * 2 >= "
        "(SELECT COUNT(*) FROM sales_days t WHERE t.business_id = m.business_id)");
    for (const ResultRow& row : ex.query(wholeSql, {SqlValue(kWholeBusinessDays)})) {
        workOutWhole(ex, readText(row.at(0)));
    }
    if (!ex.query(anyMark).empty()) {
        workOutMarkedDays(ex);
        ex.execute(QStringLiteral("DELETE FROM sales_dirty_days"));
    }
}

void rebuildSalesTotals(Executor& ex) {
    workOutWhole(ex, std::nullopt);
    ex.execute(QStringLiteral("INSERT OR REPLACE INTO sales_totals_state (id, zone) VALUES ('zone', ?1)"),
               {toSql(zoneOffsets(ex))});
}

void markSalesTotalsForRebuild(Executor& ex, const QString& businessId) {
    ex.execute(QStringLiteral("INSERT INTO sales_dirty_days (business_id, branch_id, day) VALUES (?1, NULL, NULL)"),
               {toSql(businessId)});
}

void ensureSalesTotals(Executor& ex) {
    const QString zone = zoneOffsets(ex);
    const std::vector<ResultRow> state =
        ex.query(QStringLiteral("SELECT zone FROM sales_totals_state WHERE id = 'zone'"));
    if (state.empty() || isNull(state.front().at(0)) || readText(state.front().at(0)) != zone) {
        ex.transaction([&] { rebuildSalesTotals(ex); });
        return;
    }
    if (ex.query(QStringLiteral("SELECT 1 FROM sales_dirty_days LIMIT 1")).empty()) return;
    ex.transaction([&] { flushSalesTotals(ex); });
}

}  // namespace vx::db
