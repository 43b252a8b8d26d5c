#include "data/local/sales_totals.h"

#include "data/local/sales_rules.h"
#include "data/local/sql_value.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <ctime>
#include <initializer_list>
#include <mutex>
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
    const char* kind;  // of the document: "order" or "invoice"
    // For an item table: the document table and the item's column naming it.
    const char* document = nullptr;
    const char* documentColumn = nullptr;

    // The columns whose change moves a figure: those the figures read.
    const QStringList& columns() const { return sales::figureColumnsOf(QString::fromLatin1(table)); }
};

const std::vector<Source>& sources() {
    static const std::vector<Source> all{
        {"orders", "order"},
        {"order_items", "order", "orders", "order_id"},
        {"invoices", "invoice"},
        {"invoice_items", "invoice", "invoices", "invoice_id"},
    };
    return all;
}

// The condition that the document of the kind with this id was created by
// the transaction that is open (its totals are added whole at the commit).
QString isNew(const Source& source, const QString& id) {
    return QStringLiteral("EXISTS (SELECT 1 FROM sales_new_documents n WHERE n.id = '%1:' || %2)")
        .arg(QLatin1String(source.kind), id);
}

// The key of the note that an insert replaces a stored document whose
// figures' columns it leaves as they were (INSERT OR REPLACE, or an upsert):
// its figures are counted already, and the insert is no new document.
QString keptKey(const Source& source, const QString& id) {
    return QStringLiteral("'kept:%1:' || %2").arg(QLatin1String(source.kind), id);
}

QString isKept(const Source& source, const QString& id) {
    return QStringLiteral("EXISTS (SELECT 1 FROM sales_new_documents n WHERE n.id = %1)").arg(keptKey(source, id));
}

// The end of a statement that marks the key k (b, br, d) unless it is marked
// already. (Not INSERT OR IGNORE: within an upsert that updates, as every
// download writes, the outer statement's handling of conflicts would take the
// place of IGNORE.)
const QString kUnmarked =
    QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM sales_dirty_days m WHERE m.business_id = k.b AND "
                   "m.branch_id = k.br AND m.day = k.d);");

// The statement that marks the day of the row `row` (NEW or OLD) of a
// document that is not new, unless it is marked already.
QString markSql(const Source& source, const QString& row) {
    if (!source.document) {
        return filled(QStringLiteral("INSERT INTO sales_dirty_days (business_id, branch_id, day) SELECT k.b, k.br, "
                                     "k.d FROM (SELECT {row}.business_id AS b, COALESCE({row}.branch_id, '') AS br, "
                                     "{day} AS d WHERE NOT {new}) k {unmarked}"),
                      {{"row", row},
                       {"day", dayOf(row)},
                       {"new", isNew(source, row + QStringLiteral(".id"))},
                       {"unmarked", kUnmarked}});
    }
    return filled(QStringLiteral("INSERT INTO sales_dirty_days (business_id, branch_id, day) SELECT k.b, k.br, k.d "
                                 "FROM (SELECT d.business_id AS b, COALESCE(d.branch_id, '') AS br, {day} AS d FROM "
                                 "{document} d WHERE d.id = {row}.{column} AND NOT {new}) k {unmarked}"),
                  {{"row", row},
                   {"day", dayOf(QStringLiteral("d"))},
                   {"document", QString::fromLatin1(source.document)},
                   {"column", QString::fromLatin1(source.documentColumn)},
                   {"new", isNew(source, QStringLiteral("d.id"))},
                   {"unmarked", kUnmarked}});
}

// The condition that the stored row s differs from NEW in a column of the figures.
QString differsFromNew(const Source& source) {
    QStringList changed;
    for (const QString& column : source.columns()) changed << QStringLiteral("s.%1 IS NOT NEW.%1").arg(column);
    return QLatin1Char('(') + changed.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// The statements, run before an insert, that see to the stored row of the
// same id which the insert may replace. SQLite deletes a row that INSERT OR
// REPLACE replaces without its delete trigger unless the connection asked
// for recursive triggers, which another program's need not: so whatever the
// connection, the stored row's day is marked when the insert changes a
// figure's column, and a document left as it was is noted as kept (its
// insert then notes no new document). A plain insert that fails on the id
// takes these back with it; an upsert that updates leaves a mark (its update
// marks the same day) or a kept note, both harmless.
QString replacedSql(const Source& source) {
    const QString table = QString::fromLatin1(source.table);
    if (!source.document) {
        return filled(
            QStringLiteral(
                "DELETE FROM sales_new_documents WHERE id = {kept_new}; "
                "INSERT INTO sales_dirty_days (business_id, branch_id, day) SELECT k.b, k.br, k.d FROM (SELECT "
                "s.business_id AS b, COALESCE(s.branch_id, '') AS br, {day} AS d FROM {table} s WHERE s.id = NEW.id "
                "AND {differs} AND NOT {new}) k {unmarked} "
                "INSERT INTO sales_new_documents (id, kind, document_id, business_id) SELECT {kept_s}, 'kept', s.id, "
                "s.business_id FROM {table} s WHERE s.id = NEW.id AND NOT {differs} AND NOT {new};"),
            {{"kept_new", keptKey(source, QStringLiteral("NEW.id"))},
             {"kept_s", keptKey(source, QStringLiteral("s.id"))},
             {"day", dayOf(QStringLiteral("s"))},
             {"table", table},
             {"differs", differsFromNew(source)},
             {"new", isNew(source, QStringLiteral("s.id"))},
             {"unmarked", kUnmarked}});
    }
    // An item left as it was changes nothing; one that is replaced after all
    // marks its document's day by its insert.
    return filled(QStringLiteral("INSERT INTO sales_dirty_days (business_id, branch_id, day) SELECT k.b, k.br, k.d "
                                 "FROM (SELECT d.business_id AS b, COALESCE(d.branch_id, '') AS br, {day} AS d FROM "
                                 "{table} s JOIN {document} d ON d.id = s.{column} WHERE s.id = NEW.id AND {differs} "
                                 "AND NOT {new}) k {unmarked}"),
                  {{"day", dayOf(QStringLiteral("d"))},
                   {"table", table},
                   {"document", QString::fromLatin1(source.document)},
                   {"column", QString::fromLatin1(source.documentColumn)},
                   {"differs", differsFromNew(source)},
                   {"new", isNew(source, QStringLiteral("d.id"))},
                   {"unmarked", kUnmarked}});
}

// The statement that notes a new document (not one that replaced itself as it was).
QString noteNewSql(const Source& source) {
    return filled(QStringLiteral("INSERT INTO sales_new_documents (id, kind, document_id, business_id) SELECT "
                                 "'{kind}:' || NEW.id, '{kind}', NEW.id, NEW.business_id WHERE NOT {new} AND NOT "
                                 "{kept};"),
                  {{"kind", QLatin1String(source.kind)},
                   {"new", isNew(source, QStringLiteral("NEW.id"))},
                   {"kept", isKept(source, QStringLiteral("NEW.id"))}});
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
            for (const QString& column : source.columns()) {
                changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
            }
            const QString prefix = QStringLiteral("sales_totals_") + table;
            t.names << prefix + QStringLiteral("_insert") << prefix + QStringLiteral("_update")
                    << prefix + QStringLiteral("_delete") << prefix + QStringLiteral("_replace");
            // The document a row of the table belongs to, before and after.
            const QString oldDocument =
                QStringLiteral("OLD.") + QLatin1String(source.document ? source.documentColumn : "id");
            const QString newDocument =
                QStringLiteral("NEW.") + QLatin1String(source.document ? source.documentColumn : "id");
            // A new document is noted; an item added to an older one marks its
            // day. (Each WHEN passes over the rows of new documents at once.)
            if (source.document) {
                t.sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_insert\" AFTER INSERT ON \"%2\" WHEN NOT %3 "
                                        "BEGIN %4 END;")
                             .arg(prefix, table, isNew(source, newDocument), markSql(source, QStringLiteral("NEW")));
            } else {
                t.sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_insert\" AFTER INSERT ON \"%2\" BEGIN %3 END;")
                             .arg(prefix, table, noteNewSql(source));
            }
            t.sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_update\" AFTER UPDATE ON \"%2\" WHEN (%3) AND "
                                    "NOT (%4 AND %5) BEGIN %6 %7 END;")
                         .arg(prefix, table, changed.join(QStringLiteral(" OR ")), isNew(source, oldDocument),
                              isNew(source, newDocument), markSql(source, QStringLiteral("OLD")),
                              markSql(source, QStringLiteral("NEW")));
            t.sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_delete\" AFTER DELETE ON \"%2\" WHEN NOT %3 "
                                    "BEGIN %4 END;")
                         .arg(prefix, table, isNew(source, oldDocument), markSql(source, QStringLiteral("OLD")));
            t.sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_replace\" BEFORE INSERT ON \"%2\" BEGIN %3 END;")
                         .arg(prefix, table, replacedSql(source));
        }
        return t;
    }();
    return all;
}

// --- Working the totals out ---------------------------------------------------------

// Which documents a pass works out: those of the marked days, the new ones
// whose days are not marked, those of one business (?1), or all.
enum class Reach { MarkedDays, NewDocuments, Business, All };

// The orders (or invoices) of the reach with the columns the rules read, each
// with its key: bk, its branch ('' for none), and dk, its local day.
QString documentsOf(const char* table, const char* kind, const QString& columns, Reach reach) {
    const QString t = QString::fromLatin1(table);
    const QString day = dayOf(QStringLiteral("d"));
    switch (reach) {
    case Reach::MarkedDays: {
        // A marked day's rows are found by time (a local day lies within two
        // hours of the UTC bounds SQLite gives it), the orders through their
        // branch's index, the invoices through their business's; the rows
        // of the day '' (no readable time) by the business alone. CROSS JOIN
        // keeps the marks the outer loop: without statistics SQLite would
        // rather read every row and look its mark up.
        const QString window =
            QStringLiteral("d.created_at >= CAST(strftime('%s', k.day, 'utc') AS INTEGER) - 7200 AND "
                           "d.created_at < CAST(strftime('%s', k.day, '+1 day', 'utc') AS INTEGER) + 7200");
        const QString byBranch = QStringLiteral(
            "SELECT {columns}, k.branch_id AS bk, k.day AS dk FROM sales_dirty_days k CROSS JOIN {t} d ON "
            "d.branch_id = k.branch_id AND {window} WHERE k.day <> '' AND d.business_id = k.business_id AND "
            "{day} = k.day "
            "UNION ALL "
            "SELECT {columns}, k.branch_id, k.day FROM sales_dirty_days k CROSS JOIN {t} d ON "
            "d.branch_id IS NULL AND {window} WHERE k.branch_id = '' AND k.day <> '' AND "
            "d.business_id = k.business_id AND {day} = k.day ");
        const QString byBusiness = QStringLiteral(
            "SELECT {columns}, k.branch_id AS bk, k.day AS dk FROM sales_dirty_days k CROSS JOIN {t} d ON "
            "d.business_id = k.business_id AND {window} WHERE k.day <> '' AND "
            "COALESCE(d.branch_id, '') = k.branch_id AND {day} = k.day ");
        return filled((t == QLatin1String("orders") ? byBranch : byBusiness) +
                          QStringLiteral("UNION ALL "
                                         "SELECT {columns}, k.branch_id, k.day FROM sales_dirty_days k CROSS JOIN {t} d "
                                         "ON d.business_id = k.business_id WHERE k.day = '' AND "
                                         "COALESCE(d.branch_id, '') = k.branch_id AND {day} = ''"),
                      {{"columns", columns}, {"t", t}, {"window", window}, {"day", day}});
    }
    case Reach::NewDocuments:
        return filled(QStringLiteral(
                          "SELECT {columns}, COALESCE(d.branch_id, '') AS bk, {day} AS dk FROM sales_new_documents n "
                          "CROSS JOIN {t} d ON d.id = n.document_id WHERE n.kind = '{kind}' AND NOT EXISTS (SELECT 1 "
                          "FROM sales_dirty_days m WHERE m.business_id = d.business_id AND m.branch_id = "
                          "COALESCE(d.branch_id, '') AND m.day = {day})"),
                      {{"columns", columns}, {"t", t}, {"kind", QLatin1String(kind)}, {"day", day}});
    case Reach::Business:
    case Reach::All:
        break;
    }
    return filled(QStringLiteral("SELECT {columns}, COALESCE(d.branch_id, '') AS bk, {day} AS dk FROM {t} d{where}"),
                  {{"columns", columns},
                   {"t", t},
                   {"day", day},
                   {"where", reach == Reach::Business ? QStringLiteral(" WHERE d.business_id = ?1") : QString()}});
}

QString ordersOf(Reach reach) {
    return documentsOf("orders", "order",
                       QStringLiteral("d.id, d.business_id, d.payment_status, d.is_deleted, d.status, d.is_return, "
                                      "d.order_number, d.discount"),
                       reach);
}

QString invoicesOf(Reach reach) {
    return documentsOf("invoices", "invoice",
                       QStringLiteral("d.id, d.business_id, d.is_deleted, d.status, d.grand_total, d.discount_amount"),
                       reach);
}

// A sum as a stored figure: NULL when it is no exact integer (beyond range).
QString stored(const QString& column) {
    return QStringLiteral("CASE WHEN typeof(%1) = 'integer' THEN %1 END").arg(column);
}

const QString kDayColumns =
    QStringLiteral("business_id, branch_id, day, sale_orders, order_sales, order_discounts, counted_discounts, "
                   "returns, own_cost, invoices, sale_invoices, invoice_sales, invoice_discounts");

// The figures of the reach's documents, one row per business, branch and
// day, in the order of kDayColumns.
QString daysSelectSql(Reach reach) {
    using namespace sales;
    const QString o = QStringLiteral("o");
    const QString i = QStringLiteral("i");
    return filled(
        QStringLiteral(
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

// The units of each product costed at its product's price, per day of the
// reach's documents: business, branch, day, product, quantity.
QString dayCostsSelectSql(Reach reach) {
    using namespace sales;
    const QString o = QStringLiteral("o");
    return filled(
        QStringLiteral(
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

QString insertDaysSql(Reach reach) {
    return QStringLiteral("INSERT INTO sales_days (%1) %2").arg(kDayColumns, daysSelectSql(reach));
}

QString insertDayCostsSql(Reach reach) {
    return QStringLiteral("INSERT INTO sales_day_costs (business_id, branch_id, day, product_id, quantity) ") +
           dayCostsSelectSql(reach);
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

// The sum of a stored figure and an added one: none when either is none or
// the sum passes 64 bits.
QString addedSql(const QString& column) {
    return QStringLiteral("CASE WHEN typeof(%1 + excluded.%1) = 'integer' THEN %1 + excluded.%1 END").arg(column);
}

// Adds the new documents' figures to their days (those whose days are not
// marked: the marked days were worked out whole with them).
void addNewDocuments(Executor& ex) {
    static const QString days =
        QStringLiteral("INSERT INTO sales_days (%1) SELECT * FROM (%2) WHERE true ON CONFLICT (business_id, day, "
                       "branch_id) DO UPDATE SET sale_orders = sale_orders + excluded.sale_orders, order_sales = %3, "
                       "order_discounts = %4, counted_discounts = %5, returns = %6, own_cost = %7, invoices = invoices + "
                       "excluded.invoices, sale_invoices = sale_invoices + excluded.sale_invoices, invoice_sales = %8, "
                       "invoice_discounts = %9")
            .arg(kDayColumns, daysSelectSql(Reach::NewDocuments), addedSql(QStringLiteral("order_sales")),
                 addedSql(QStringLiteral("order_discounts")), addedSql(QStringLiteral("counted_discounts")),
                 addedSql(QStringLiteral("returns")), addedSql(QStringLiteral("own_cost")),
                 addedSql(QStringLiteral("invoice_sales")), addedSql(QStringLiteral("invoice_discounts")));
    ex.execute(days);
    // Their product costs, worked out once into a table of the connection's own.
    ex.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sales_cost_changes (business_id TEXT, branch_id TEXT, "
                              "day TEXT, product_id TEXT, quantity INTEGER)"));
    ex.execute(QStringLiteral("DELETE FROM temp.sales_cost_changes"));
    static const QString changes =
        QStringLiteral("INSERT INTO temp.sales_cost_changes ") + dayCostsSelectSql(Reach::NewDocuments);
    ex.execute(changes);
    ex.execute(QStringLiteral(
        "INSERT INTO sales_day_costs (business_id, branch_id, day, product_id, quantity) SELECT business_id, "
        "branch_id, day, product_id, quantity FROM temp.sales_cost_changes WHERE true ON CONFLICT (business_id, "
        "branch_id, day, product_id) DO UPDATE SET quantity = quantity + excluded.quantity"));
    ex.execute(QStringLiteral(
        "INSERT INTO sales_product_costs (business_id, branch_id, product_id, quantity) SELECT business_id, branch_id, "
        "product_id, exact_sum(quantity) FROM temp.sales_cost_changes WHERE true GROUP BY business_id, branch_id, "
        "product_id ON CONFLICT (business_id, branch_id, product_id) DO UPDATE SET quantity = quantity + "
        "excluded.quantity"));
    ex.execute(QStringLiteral(
        "DELETE FROM sales_day_costs WHERE quantity = 0 AND (business_id, branch_id, day, product_id) IN (SELECT "
        "business_id, branch_id, day, product_id FROM temp.sales_cost_changes)"));
    ex.execute(QStringLiteral(
        "DELETE FROM sales_product_costs WHERE quantity = 0 AND (business_id, branch_id, product_id) IN (SELECT "
        "business_id, branch_id, product_id FROM temp.sales_cost_changes)"));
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
    for (const char* table :
         {"sales_days", "sales_day_costs", "sales_product_costs", "sales_dirty_days", "sales_product_months"}) {
        ex.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table) + where, args);
    }
    // The new documents that the business's rows hold as they stand now,
    // whatever business they were written for (a new sale moved to another
    // business is that one's): they are counted with it. (Kept notes only
    // serve the statement that wrote them.)
    if (businessId) {
        ex.execute(QStringLiteral(
                       "DELETE FROM sales_new_documents WHERE kind = 'kept' OR (kind = 'order' AND EXISTS (SELECT "
                       "1 FROM orders d WHERE d.id = document_id AND d.business_id = ?1)) OR (kind = 'invoice' AND "
                       "EXISTS (SELECT 1 FROM invoices d WHERE d.id = document_id AND d.business_id = ?1))"),
                   args);
    } else {
        ex.execute(QStringLiteral("DELETE FROM sales_new_documents"));
    }
    ex.execute(insertDaysSql(reach), args);
    ex.execute(insertDayCostsSql(reach), args);
    ex.execute(QStringLiteral("INSERT INTO sales_product_costs (business_id, branch_id, product_id, quantity) "
                              "SELECT business_id, branch_id, product_id, exact_sum(quantity) FROM sales_day_costs%1 "
                              "GROUP BY business_id, branch_id, product_id HAVING exact_sum(quantity) <> 0")
                   .arg(where),
               args);
}

// Drops the products' months that the marked days and the new documents fall
// in, and the months' parts whose days they fall among.
void dropChangedProductMonths(Executor& ex) {
    static const QString sql = filled(
        QStringLiteral("WITH changed(business_id, day) AS (SELECT business_id, day FROM sales_dirty_days WHERE day <> '' "
                       "UNION SELECT d.business_id, {day} FROM sales_new_documents n CROSS JOIN orders d ON d.id = "
                       "n.document_id WHERE n.kind = 'order' UNION SELECT d.business_id, {day} FROM sales_new_documents "
                       "n CROSS JOIN invoices d ON d.id = n.document_id WHERE n.kind = 'invoice') "
                       "DELETE FROM sales_product_months WHERE (business_id, month) IN (SELECT business_id, substr(day, "
                       "1, 7) FROM changed UNION SELECT m.business_id, m.month FROM changed c CROSS JOIN "
                       "sales_product_months m ON m.business_id = c.business_id AND m.month = substr(c.day, 1, 7) || '~' "
                       "AND m.product_id = '' WHERE c.day <= m.name)"),
        {{"day", dayOf(QStringLiteral("d"))}});
    ex.execute(sql);
}

// How the products of some days join what a key holds.
enum class DaysInto {
    Empty,  // the key holds nothing
    // The key holds earlier days of the month: each product's units and
    // takings are added to its row (takings beyond range stay none), and its
    // newest line, which is one of these days', names it.
    Earlier,
};

// Writes the products of the local days firstDay to lastDay, of one month, under the key.
void insertProductDays(Executor& ex, const QString& businessId, const QString& key, QDate firstDay, QDate lastDay,
                       DaysInto into) {
    using namespace sales;
    // The lines of the days (their bounds ?3 and ?4 widened by two hours,
    // the rows kept by their local day between ?5 and ?6), and the invoices'
    // lines that name a product; the name of each product's newest line.
    static const QString daysSql = filled(
        QStringLiteral(
            "INSERT INTO sales_product_months (business_id, month, product_id, quantity, takings, last_at, name) "
            "SELECT ?1, ?2, product, qty, CASE WHEN typeof(t) = 'integer' THEN t END, seen, name FROM ("
            "SELECT product, newest_name(seen, name) AS name, SUM(qty) AS qty, exact_sum(takings) AS t, "
            "MAX(seen) AS seen FROM ("
            "SELECT oi.product_id AS product, oi.product_name AS name, oi.quantity AS qty, {item} AS takings, "
            "o.created_at AS seen FROM orders o JOIN order_items oi ON oi.order_id = o.id WHERE o.business_id = ?1 "
            "AND {sale} AND o.created_at >= ?3 AND o.created_at < ?4 AND "
            "strftime('%Y-%m-%d', o.created_at, 'unixepoch', 'localtime') BETWEEN ?5 AND ?6 "
            "UNION ALL "
            "SELECT ii.product_id, ii.description, ii.quantity, {invoice_item}, i.created_at FROM invoices i JOIN "
            "invoice_items ii ON ii.invoice_id = i.id WHERE i.business_id = ?1 AND {sale_invoice} AND "
            "i.created_at >= ?3 AND i.created_at < ?4 AND strftime('%Y-%m-%d', i.created_at, 'unixepoch', "
            "'localtime') BETWEEN ?5 AND ?6 AND ii.product_id IS NOT NULL"
            ") GROUP BY product)"),
        {{"item", unitsSql(QStringLiteral("oi.unit_price")) + QStringLiteral(" * oi.quantity")},
         {"invoice_item", unitsSql(QStringLiteral("ii.unit_price")) + QStringLiteral(" * ii.quantity")},
         {"sale", saleOrderSql(QStringLiteral("o"))},
         {"sale_invoice", saleInvoiceSql(QStringLiteral("i"))}});
    static const QString boundsSql = QStringLiteral(
        "SELECT CAST(strftime('%s', ?1, 'utc') AS INTEGER) - 7200, "
        "CAST(strftime('%s', ?2, '+1 day', 'utc') AS INTEGER) + 7200");
    // ("WHERE true" tells SQLite's parser that the upsert's ON follows the SELECT.)
    static const QString addedSql =
        daysSql + QStringLiteral(
                      " WHERE true ON CONFLICT (business_id, month, product_id) DO UPDATE SET quantity = quantity + "
                      "excluded.quantity, takings = CASE WHEN typeof(takings + excluded.takings) = 'integer' THEN "
                      "takings + excluded.takings END, last_at = excluded.last_at, name = excluded.name");
    const QString first = firstDay.toString(Qt::ISODate);
    const QString last = lastDay.toString(Qt::ISODate);
    const ResultRow bounds = ex.query(boundsSql, {toSql(first), toSql(last)}).front();
    ex.execute(into == DaysInto::Empty ? daysSql : addedSql,
               {toSql(businessId), toSql(key), bounds.at(0), bounds.at(1), toSql(first), toSql(last)});
}

// Works out the products of the local days firstDay to lastDay, of one month,
// under the key, with its mark (named markName), in place of what the key held.
void workOutProductDays(Executor& ex, const QString& businessId, const QString& key, QDate firstDay, QDate lastDay,
                        const QString& markName) {
    ex.execute(QStringLiteral("DELETE FROM sales_product_months WHERE business_id = ?1 AND month = ?2"),
               {toSql(businessId), toSql(key)});
    insertProductDays(ex, businessId, key, firstDay, lastDay, DaysInto::Empty);
    ex.execute(QStringLiteral("INSERT INTO sales_product_months (business_id, month, product_id, quantity, name) "
                              "VALUES (?1, ?2, '', 0, ?3)"),
               {toSql(businessId), toSql(key), toSql(markName)});
}

// The times SQLite's 'localtime' asks the C library about: it takes a time
// before 1970 or past 18 January 2038 to a year of 2000 to 2003 first.
constexpr qint64 kLocalTimeFirst = 0;
constexpr qint64 kLocalTimeLast = 2147385600;

// What decides every local day: the local time zone's offset, as SQLite's
// 'localtime' gives it, at the first time it asks about and at each change
// ("time=offset", the time the first second of the new offset). The zone's
// transitions (the time zone database's, as Qt reads the same zone) are
// checked second by second; a change between two of them or between the
// weeks sampled besides, which a zone Qt reads otherwise could hold, is
// found to its second by halving. So two zones differ here whenever a time
// falls on another local day under one than under the other, however close
// their changes lie (Asia/Beirut and Europe/Athens change in the same night,
// three hours apart).
QString workOutZoneTransitions(Executor& ex) {
    QStringList candidates;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (zone.isValid()) {
        for (const QTimeZone::OffsetData& change :
             zone.transitions(QDateTime::fromSecsSinceEpoch(kLocalTimeFirst, Qt::UTC),
                              QDateTime::fromSecsSinceEpoch(kLocalTimeLast, Qt::UTC))) {
            const qint64 at = change.atUtc.toSecsSinceEpoch();
            candidates << QString::number(at - 1) << QString::number(at);
        }
    }
    static const QString offsetsSql = QStringLiteral(
        "WITH RECURSIVE w(x) AS (SELECT ?2 UNION ALL SELECT x + 604800 FROM w WHERE x + 604800 < ?3), "
        "p(x) AS (SELECT x FROM w UNION SELECT ?3 UNION SELECT CAST(value AS INTEGER) FROM json_each(?1) WHERE "
        "CAST(value AS INTEGER) BETWEEN ?2 AND ?3) "
        "SELECT x, CAST(strftime('%s', x, 'unixepoch', 'localtime') AS INTEGER) - x FROM p ORDER BY x");
    static const QString offsetSql =
        QStringLiteral("SELECT CAST(strftime('%s', ?1, 'unixepoch', 'localtime') AS INTEGER) - ?1");
    const auto offsetAt = [&ex](qint64 at) { return readInteger(ex.query(offsetSql, {SqlValue(at)}).front().at(0)); };

    QStringList changes;
    std::optional<std::pair<qint64, qint64>> last;  // the time and offset before
    for (const ResultRow& row :
         ex.query(offsetsSql, {toSql(QLatin1Char('[') + candidates.join(QLatin1Char(',')) + QLatin1Char(']')),
                               SqlValue(kLocalTimeFirst), SqlValue(kLocalTimeLast)})) {
        const qint64 at = readInteger(row.at(0));
        const qint64 offset = readInteger(row.at(1));
        if (!last) {
            changes << QStringLiteral("%1=%2").arg(at).arg(offset);
        } else {
            // Each change after the time before, up to this one.
            auto [from, fromOffset] = *last;
            while (fromOffset != offset) {
                qint64 below = from;
                qint64 above = at;
                qint64 aboveOffset = offset;
                while (above - below > 1) {
                    const qint64 middle = below + (above - below) / 2;
                    const qint64 middleOffset = offsetAt(middle);
                    if (middleOffset == fromOffset) {
                        below = middle;
                    } else {
                        above = middle;
                        aboveOffset = middleOffset;
                    }
                }
                changes << QStringLiteral("%1=%2").arg(above).arg(aboveOffset);
                from = above;
                fromOffset = aboveOffset;
            }
        }
        last = std::make_pair(at, offset);
    }
    return changes.join(QLatin1Char(','));
}

// The same, worked out again only when what it depends on differs from the
// last time: the TZ variable (set or not, and its value), the zone Qt takes
// for the system's, and the zone file the C library reads by default (the
// file it leads to, its time of change and size). The C library first reads
// them again too, so that what it answers SQLite is theirs, not those of the
// last time it happened to look. Every read of the kept figures asks; the
// sampling above, 68 years of weeks through SQLite, would otherwise be most
// of a dashboard refresh.
QString zoneTransitions(Executor& ex) {
    tzset();
    const QFileInfo file(QStringLiteral("/etc/localtime"));
    const QString key =
        QStringList{qEnvironmentVariableIsSet("TZ") ? QStringLiteral("TZ=") + qEnvironmentVariable("TZ")
                                                    : QStringLiteral("no TZ"),
                    QString::fromUtf8(QTimeZone::systemTimeZoneId()),
                    file.exists() ? QStringList{file.canonicalFilePath(),
                                                QString::number(file.lastModified().toMSecsSinceEpoch()),
                                                QString::number(file.size())}
                                        .join(QLatin1Char(' '))
                                  : QStringLiteral("no zone file")}
            .join(QLatin1Char('\n'));
    static std::mutex guard;
    static QString lastKey;
    static QString lastTransitions;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (!lastKey.isNull() && lastKey == key) return lastTransitions;
    }
    const QString transitions = workOutZoneTransitions(ex);
    const std::lock_guard<std::mutex> lock(guard);
    lastKey = key;
    lastTransitions = transitions;
    return transitions;
}

// A business whose marks cover this many days, and half of the days it has
// totals for, is worked out whole: one pass over its rows costs less than
// finding each day's.
constexpr qint64 kWholeBusinessDays = 200;

}  // namespace

const QStringList& salesTotalsTriggerSql() { return triggers().sql; }
const QStringList& salesTotalsTriggerNames() { return triggers().names; }

void replaceSalesTotalsTriggers(Executor& ex) {
    for (const QString& name : salesTotalsTriggerNames()) {
        ex.execute(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(name));
    }
    for (const QString& trigger : salesTotalsTriggerSql()) ex.execute(trigger);
}

QSet<QString> tablesBehind(const QSet<QString>& read) {
    static const QSet<QString> totals{QStringLiteral("sales_days"),          QStringLiteral("sales_day_costs"),
                                      QStringLiteral("sales_product_costs"), QStringLiteral("sales_product_months"),
                                      QStringLiteral("sales_dirty_days"),    QStringLiteral("sales_new_documents"),
                                      QStringLiteral("sales_totals_state")};
    QSet<QString> behind = read;
    if (read.intersects(totals)) {
        for (const sales::ReadColumns& rows : sales::figureColumns()) behind.insert(QString::fromLatin1(rows.table));
    }
    return behind;
}

QString salesTotalSql(const QString& column) {
    return QStringLiteral("CASE WHEN COUNT(*) = COUNT(%1) THEN exact_sum(%1) ELSE 1e19 END").arg(column);
}

void flushSalesTotals(Executor& ex) {
    static const QString anyMark = QStringLiteral("SELECT 1 FROM sales_dirty_days LIMIT 1");
    static const QString anyNew = QStringLiteral("SELECT 1 FROM sales_new_documents LIMIT 1");
    bool marked = !ex.query(anyMark).empty();
    bool added = !ex.query(anyNew).empty();
    if (!marked && !added) return;
    if (marked) {
        // The businesses to work out whole: those asked for, and those most
        // of whose days are marked (a download).
        static const QString wholeSql = QStringLiteral(
            "SELECT business_id FROM sales_dirty_days WHERE day IS NULL UNION "
            "SELECT m.business_id FROM (SELECT business_id, COUNT(*) AS marked FROM sales_dirty_days "
            "WHERE day IS NOT NULL GROUP BY business_id) m WHERE m.marked >= ?1 AND m.marked * 2 >= "
            "(SELECT COUNT(*) FROM sales_days t WHERE t.business_id = m.business_id)");
        const std::vector<ResultRow> whole = ex.query(wholeSql, {SqlValue(kWholeBusinessDays)});
        for (const ResultRow& row : whole) workOutWhole(ex, readText(row.at(0)));
        if (!whole.empty()) {
            marked = !ex.query(anyMark).empty();
            added = !ex.query(anyNew).empty();
        }
    }
    dropChangedProductMonths(ex);
    // The marked days first, whole with their new documents; then the new
    // documents of the other days (the marks tell which).
    if (marked) workOutMarkedDays(ex);
    if (added) addNewDocuments(ex);
    if (marked) ex.execute(QStringLiteral("DELETE FROM sales_dirty_days"));
    if (added) ex.execute(QStringLiteral("DELETE FROM sales_new_documents"));
}

void workOutProductMonths(Executor& ex, const QString& businessId, QDate firstMonth, QDate lastMonth) {
    static const QString marked = QStringLiteral(
        "SELECT 1 FROM sales_product_months WHERE business_id = ?1 AND month = ?2 AND product_id = ''");
    for (QDate month(firstMonth.year(), firstMonth.month(), 1); month <= lastMonth; month = month.addMonths(1)) {
        const QString name = month.toString(QStringLiteral("yyyy-MM"));
        if (!ex.query(marked, {toSql(businessId), toSql(name)}).empty()) continue;
        workOutProductDays(ex, businessId, name, month, month.addMonths(1).addDays(-1), QString());
        // (The month's part, if any, is no longer read.)
        ex.execute(QStringLiteral("DELETE FROM sales_product_months WHERE business_id = ?1 AND month = ?2"),
                   {toSql(businessId), toSql(productMonthPartKey(month))});
    }
}

QString productMonthPartKey(QDate day) { return day.toString(QStringLiteral("yyyy-MM")) + QLatin1Char('~'); }

void workOutProductMonthPart(Executor& ex, const QString& businessId, QDate lastDay) {
    static const QString marked = QStringLiteral(
        "SELECT name FROM sales_product_months WHERE business_id = ?1 AND month = ?2 AND product_id = ''");
    const QString key = productMonthPartKey(lastDay);
    const QString last = lastDay.toString(Qt::ISODate);
    const QDate firstDay(lastDay.year(), lastDay.month(), 1);
    const std::vector<ResultRow> mark = ex.query(marked, {toSql(businessId), toSql(key)});
    const QDate kept = mark.empty() ? QDate() : QDate::fromString(readText(mark.front().at(0)), Qt::ISODate);
    if (kept == lastDay) return;
    if (kept.isValid() && kept >= firstDay && kept < lastDay) {
        // The part to an earlier day still holds its days (a write to one
        // would have dropped it): the days after it are added to it, the
        // next day's first reading reads a day's lines, not the month's.
        insertProductDays(ex, businessId, key, kept.addDays(1), lastDay, DaysInto::Earlier);
        ex.execute(QStringLiteral("UPDATE sales_product_months SET name = ?3 WHERE business_id = ?1 AND month = ?2 "
                                  "AND product_id = ''"),
                   {toSql(businessId), toSql(key), toSql(last)});
        return;
    }
    workOutProductDays(ex, businessId, key, firstDay, lastDay, last);
}

void rebuildSalesTotals(Executor& ex) {
    workOutWhole(ex, std::nullopt);
    ex.execute(QStringLiteral("INSERT OR REPLACE INTO sales_totals_state (id, zone) VALUES ('zone', ?1)"),
               {toSql(zoneTransitions(ex))});
}

void markSalesTotalsForRebuild(Executor& ex, const QString& businessId) {
    ex.execute(QStringLiteral("INSERT INTO sales_dirty_days (business_id, branch_id, day) VALUES (?1, NULL, NULL)"),
               {toSql(businessId)});
}

void ensureSalesTotals(Executor& ex) {
    const QString zone = zoneTransitions(ex);
    const std::vector<ResultRow> state =
        ex.query(QStringLiteral("SELECT zone FROM sales_totals_state WHERE id = 'zone'"));
    if (state.empty() || isNull(state.front().at(0)) || readText(state.front().at(0)) != zone) {
        ex.transaction([&] { rebuildSalesTotals(ex); });
        return;
    }
    if (ex.query(QStringLiteral("SELECT 1 FROM sales_dirty_days LIMIT 1")).empty() &&
        ex.query(QStringLiteral("SELECT 1 FROM sales_new_documents LIMIT 1")).empty()) {
        return;
    }
    ex.transaction([&] { flushSalesTotals(ex); });
}

}  // namespace vx::db
