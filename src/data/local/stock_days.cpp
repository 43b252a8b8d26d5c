#include "data/local/stock_days.h"

#include "core/utils/names.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <algorithm>

namespace vx::stock {

namespace {

// Completed orders of the period, live, of the business. An admin counts every
// return and every branch stock order; anyone else only those of the own
// branch, and a branch stock order of another branch leaves as stock out.
// %1: the restriction to some rows' movements, if any.
const QString kCountedOrdersSql = QStringLiteral(
    "SELECT oi.product_id, oi.product_name,"
    " SUM(CASE WHEN o.is_return = 1 AND (?1 OR o.branch_id IS ?2) THEN oi.quantity ELSE 0 END),"
    " SUM(CASE WHEN o.is_return = 0 AND substr(o.order_number, 1, 5) = 'BORD-' AND (?1 OR o.branch_id IS ?2)"
    " THEN oi.quantity ELSE 0 END),"
    " SUM(CASE WHEN o.is_return = 0 AND NOT (substr(o.order_number, 1, 5) = 'BORD-' AND (?1 OR o.branch_id IS ?2))"
    " THEN oi.quantity ELSE 0 END)"
    " FROM %1"
    " WHERE o.business_id = ?3 AND o.is_deleted = 0 AND o.status = 'completed'"
    " AND o.created_at >= ?4 AND o.created_at < ?5%2"
    " GROUP BY oi.product_id, oi.product_name");
// The period's orders, then their lines; or the lines first (CROSS JOIN keeps
// that order), then their orders.
const QString kOrdersThenLines = QStringLiteral("orders o JOIN order_items oi ON oi.order_id = o.id");
const QString kLinesThenOrders = QStringLiteral("order_items oi CROSS JOIN orders o ON o.id = oi.order_id");
// The items of the rows (?6: their ids) and those that name them (?7: their name keys).
const QString kCountedOrdersOfRows = QStringLiteral(
    " AND (oi.product_id IN (SELECT value FROM json_each(?6))"
    " OR product_fold_key(NULL, oi.product_name) IN (SELECT value FROM json_each(?7)))");
// The same found through the items of the rows (the indexes of items by
// product and by the name they name) rather than through the period's
// orders: for a long period, whose orders are many more than those rows'.
const QString kCountedOrdersOfRowsByItem = QStringLiteral(
    " AND oi.rowid IN (SELECT rowid FROM order_items WHERE product_id IN (SELECT value FROM json_each(?6))"
    " UNION SELECT rowid FROM order_items WHERE product_fold_key(NULL, product_name) IN"
    " (SELECT value FROM json_each(?7)))");

// Above this many days a period's movements of some rows are found through
// the rows' items.
constexpr qint64 kDaysReadByOrders = 7;

// Quantities sold on the business's invoices of the period that are not
// deleted, by product: an invoice lowers the stock of the very row it names.
const QString kCountedInvoicesSql = QStringLiteral(
    "SELECT ii.product_id, SUM(ii.quantity)"
    " FROM %1"
    " WHERE i.business_id = ?1 AND i.is_deleted = 0 AND i.created_at >= ?2 AND i.created_at < ?3"
    " AND ii.product_id IS NOT NULL%2"
    " GROUP BY ii.product_id");

// Quantities received from suppliers in the period, by product.
const QString kCountedReceiptsSql = QStringLiteral(
    "SELECT sii.product_id, SUM(sii.quantity)"
    " FROM %1"
    " WHERE si.business_id = ?1 AND si.created_at >= ?2 AND si.created_at < ?3 AND sii.product_id IS NOT NULL%2"
    " GROUP BY sii.product_id");

// Above this many rows of one viewer, the movements of every row are read.
constexpr std::size_t kRowsListed = 1000;

QString stockDaysJsonArray(const QStringList& values) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

// The part of a name key in a fold key ("n" and the key).
QString stockDaysNameFoldKey(const QString& name) { return QLatin1Char('n') + looseNameKey(name); }

QString stockDaysLabel(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

QDateTime businessClock(const QDateTime& now) { return now.toUTC().addSecs(3 * 3600); }

QDate businessDate(const QDateTime& now) { return businessClock(now).date(); }

QDateTime businessDayStart(const QDate& day) { return QDateTime(day, QTime(0, 0), QTimeZone(3 * 3600)); }

QString stockDayId(const QString& businessId, const std::optional<QString>& branchId, const QString& productId,
                   const QString& day) {
    return businessId + u':' + branchId.value_or(QStringLiteral("main")) + u':' + productId + u':' + day;
}

StockViewer ownViewerOf(const db::Product& row) {
    if (row.branchId) return StockViewer{false, row.branchId};
    return StockViewer{true, std::nullopt};
}

StockViewer viewerOf(const AppSession& session) {
    if (session.isAdmin()) return StockViewer{true, std::nullopt};
    if (!session.branchId || session.branchId->isEmpty()) return StockViewer{false, std::nullopt};
    return StockViewer{false, session.branchId};
}

std::optional<QString> listedBranchOf(const StockViewer& viewer) {
    if (viewer.admin) return std::nullopt;
    return viewer.branchId.value_or(QStringLiteral("__no_branch__"));
}

PeriodMovements::PeriodMovements(db::Executor& ex, const QString& businessId, const StockViewer& viewer,
                                 const QDateTime& start, const QDateTime& end, const std::vector<db::Product>* only,
                                 std::optional<qint64> spanDays)
    : viewer_(viewer) {
    // A long period's movements of some rows are found through the rows'
    // own lines; a short one's (or one that reaches into the future, whose
    // documents are those from its start on) through the period's documents.
    const bool byItem = only && spanDays.value_or(start.daysTo(end)) > kDaysReadByOrders;
    Sources sources;
    sources.orders = byItem ? kLinesThenOrders : kOrdersThenLines;
    sources.invoices = byItem ? QStringLiteral("invoice_items ii CROSS JOIN invoices i ON i.id = ii.invoice_id")
                              : QStringLiteral("invoices i JOIN invoice_items ii ON ii.invoice_id = i.id");
    sources.receipts =
        byItem ? QStringLiteral("supplier_invoice_items sii CROSS JOIN supplier_invoices si ON si.id = "
                                "sii.supplier_invoice_id")
               : QStringLiteral("supplier_invoices si JOIN supplier_invoice_items sii ON sii.supplier_invoice_id = "
                                "si.id");
    read(ex, businessId, start, end, only, sources, byItem);
}

PeriodMovements::PeriodMovements(db::Executor& ex, const QString& businessId, const StockViewer& viewer,
                                 const Sources& sources, const std::vector<db::Product>* only)
    : viewer_(viewer) {
    read(ex, businessId, QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()),
         QDateTime(QDate(9999, 1, 1), QTime(0, 0), QTimeZone::utc()), only, sources, false);
}

void PeriodMovements::read(db::Executor& ex, const QString& businessId, const QDateTime& start, const QDateTime& end,
                           const std::vector<db::Product>* only, const Sources& sources, bool byItem) {
    const db::SqlValue from = db::toSql(start);
    const db::SqlValue to = db::toSql(end);
    QStringList ids, keys;
    if (only) {
        for (const db::Product& p : *only) {
            ids << p.id;
            keys << stockDaysNameFoldKey(p.name);
        }
    }
    const QString idList = stockDaysJsonArray(ids);

    std::vector<db::SqlValue> args{db::toSql(viewer_.admin), db::toSql(viewer_.branchId), businessId, from, to};
    if (only) {
        args.emplace_back(idList);
        args.emplace_back(stockDaysJsonArray(keys));
    }
    const QString ofRows = !only ? QString() : byItem ? kCountedOrdersOfRowsByItem : kCountedOrdersOfRows;
    for (const db::ResultRow& r : ex.query(kCountedOrdersSql.arg(sources.orders, ofRows + sources.ordersWhere), args)) {
        const std::optional<QString> productId =
            db::isNull(r.at(0)) ? std::nullopt : std::optional<QString>(db::readText(r.at(0)));
        const QString key = looseNameKey(db::isNull(r.at(1)) ? QString() : db::readText(r.at(1)));
        const Tally moved{db::readInteger(r.at(2)), db::readInteger(r.at(3)), db::readInteger(r.at(4))};
        if (productId) {
            add(byId_[*productId], moved, true);
            add(byIdAndName_[{*productId, key}], moved, false);
        }
        add(byName_[key], moved, false);
    }

    // The rows' former names: the returns and branch orders that named a row
    // by one (and not by its id) before the row left it count on it still.
    {
        std::vector<db::SqlValue> formerArgs{businessId};
        if (only) formerArgs.emplace_back(idList);
        const QString formerSql = QStringLiteral(
            "SELECT product_id, name_key, MAX(until) FROM product_former_names WHERE business_id = ?1%1"
            " GROUP BY product_id, name_key")
            .arg(only ? QStringLiteral(" AND product_id IN (SELECT value FROM json_each(?2))") : QString());
        for (const db::ResultRow& former : ex.query(formerSql, formerArgs)) {
            const QString rowId = db::readText(former.at(0));
            const QString key = db::readText(former.at(1));
            const QString byFormerName = QStringLiteral(
                " AND product_fold_key(NULL, oi.product_name) = ?6 AND oi.product_id IS NOT ?7 AND o.created_at < ?8");
            Tally named;
            for (const db::ResultRow& r :
                 ex.query(kCountedOrdersSql.arg(sources.orders, byFormerName + sources.ordersWhere),
                          {db::toSql(viewer_.admin), db::toSql(viewer_.branchId), businessId, from, to, key, rowId,
                           former.at(2)})) {
                add(named, Tally{db::readInteger(r.at(2)), db::readInteger(r.at(3)), 0}, false);
            }
            if (named.returned != 0 || named.branchOrders != 0) formerNamed_[rowId].push_back({key, named});
        }
    }

    // The rows' lines of the period's documents; for a long period found
    // through the lines of the rows.
    auto linesOfRows = [&](const QString& alias, const QString& table) {
        if (!only) return QString();
        if (!byItem) return QStringLiteral(" AND %1.product_id IN (SELECT value FROM json_each(?4))").arg(alias);
        return QStringLiteral(" AND %1.rowid IN (SELECT rowid FROM %2 WHERE product_id IN (SELECT value FROM "
                              "json_each(?4)))")
            .arg(alias, table);
    };
    std::vector<db::SqlValue> periodArgs{businessId, from, to};
    if (only) periodArgs.emplace_back(idList);
    for (const db::ResultRow& r : ex.query(
             kCountedInvoicesSql.arg(sources.invoices, linesOfRows(QStringLiteral("ii"), QStringLiteral("invoice_items")) +
                                                           sources.invoicesWhere),
             periodArgs)) {
        invoiced_.insert(db::readText(r.at(0)), db::readInteger(r.at(1)));
    }
    if (viewer_.admin) {
        for (const db::ResultRow& r : ex.query(
                 kCountedReceiptsSql.arg(sources.receipts,
                                         linesOfRows(QStringLiteral("sii"), QStringLiteral("supplier_invoice_items")) +
                                             sources.receiptsWhere),
                 periodArgs)) {
            received_.insert(db::readText(r.at(0)), db::readInteger(r.at(1)));
        }
    }
}

void PeriodMovements::add(Tally& into, const Tally& moved, bool withOut) {
    into.returned += moved.returned;
    into.branchOrders += moved.branchOrders;
    if (withOut) into.out += moved.out;  // a sale counts on its product id only
}

CountedMovements PeriodMovements::of(const db::Product& row) const {
    const QString key = looseNameKey(row.name);
    const Tally own = byId_.value(row.id);
    // Returns and branch orders that name the row without being its own.
    const Tally named = byName_.value(key);
    const Tally namedOwn = byIdAndName_.value({row.id, key});

    CountedMovements m;
    m.returned = own.returned + named.returned - namedOwn.returned;
    qint64 branchOrders = own.branchOrders + named.branchOrders - namedOwn.branchOrders;
    const QString foldKey = stockDaysNameFoldKey(row.name);
    for (const auto& [formerKey, former] : formerNamed_.value(row.id)) {
        if (formerKey == foldKey) continue;  // named again as it was: counted by its name
        m.returned += former.returned;
        branchOrders += former.branchOrders;
    }
    m.stockOut = own.out + invoiced_.value(row.id);
    if (viewer_.admin) {
        m.branchDeliveries = branchOrders;
        m.stockIn = received_.value(row.id);
        m.net = m.stockIn + m.returned - m.branchDeliveries - m.stockOut;
    } else {
        m.stockIn = branchOrders;
        m.net = m.stockIn - m.returned - m.stockOut;
    }
    return m;
}

QDateTime endOfCounts() { return QDateTime(QDate(9999, 1, 1), QTime(0, 0), QTimeZone::utc()); }

StockDayChanges::StockDayChanges(QDateTime now, std::optional<QDateTime> since)
    : now_(std::move(now)), day_(businessDate(now_)) {
    const QDateTime dayStart = businessDayStart(day_);
    since_ = since && *since < dayStart ? *since : dayStart;
}

void StockDayChanges::reservedAt(const QDateTime& reservedAt, const QStringList& rowIds) {
    for (const QString& id : rowIds) reservedRows_.insert(id);
    const QDate day = businessDate(reservedAt);
    if (day < day_) reservedDay_ = day;
    if (businessDayStart(day) < since_) since_ = businessDayStart(day);
}

QHash<QString, qint64> StockDayChanges::countedOf(db::Executor& ex, const std::vector<db::Product>& rows,
                                                  const QDateTime& start, const QDateTime& end) const {
    // The rows of one business as one viewer counts them, read together.
    QHash<QString, std::vector<db::Product>> groups;
    for (const db::Product& row : rows)
        groups[row.businessId + u'\n' + row.branchId.value_or(QStringLiteral("\n"))].push_back(row);
    // A period that runs on from a day holds the documents from that day to today.
    const qint64 span = start.daysTo(std::min(end, businessDayStart(day_.addDays(1))));
    QHash<QString, qint64> counted;
    for (const std::vector<db::Product>& group : std::as_const(groups)) {
        const db::Product& first = group.front();
        // Many rows: the period's movements of every row, read once.
        const PeriodMovements moved(ex, first.businessId, ownViewerOf(first), start, end,
                                    group.size() <= kRowsListed ? &group : nullptr, span);
        for (const db::Product& row : group) counted.insert(row.id, moved.of(row).net);
    }
    return counted;
}

void StockDayChanges::noteRows(db::Executor& ex, std::vector<db::Product> rows) {
    std::erase_if(rows, [this](const db::Product& row) { return byId_.contains(row.id); });
    if (rows.empty()) return;
    const QHash<QString, qint64> counted = countedOf(ex, rows, since_, endOfCounts());
    QHash<QString, qint64> reserved;
    if (reservedDay_) {
        reserved = countedOf(ex, rows, businessDayStart(*reservedDay_), businessDayStart(reservedDay_->addDays(1)));
    }
    for (db::Product& row : rows) {
        const QString id = row.id;
        byId_.insert(id, noted_.size());
        noted_.push_back({std::move(row), counted.value(id), reserved.value(id)});
    }
}

void StockDayChanges::note(db::Executor& ex, const QStringList& productIds) {
    QStringList ids;
    for (const QString& id : productIds)
        if (!byId_.contains(id) && !ids.contains(id)) ids << id;
    if (ids.isEmpty()) return;
    const db::ProductsTable products;
    std::vector<db::Product> rows;
    ex.forEachRow(QStringLiteral("SELECT * FROM products WHERE id IN (SELECT value FROM json_each(?1))"),
                  {stockDaysJsonArray(ids)}, [&](db::ResultRow&& r) { rows.push_back(products.map(r)); });
    noteRows(ex, std::move(rows));
}

void StockDayChanges::noteOrderItems(db::Executor& ex, const QString& businessId, const QString& orderId) {
    const db::ProductsTable products;
    std::vector<db::Product> rows;
    ex.forEachRow(QStringLiteral("SELECT * FROM products WHERE business_id = ?1 AND"
                                 " (id IN (SELECT product_id FROM order_items WHERE order_id = ?2) OR"
                                 " product_fold_key(NULL, name) IN"
                                 " (SELECT product_fold_key(NULL, product_name) FROM order_items WHERE order_id = ?2"
                                 " UNION SELECT product_fold_key(NULL, p.name) FROM order_items oi"
                                 " JOIN products p ON p.id = oi.product_id WHERE oi.order_id = ?2) OR"
                                 " id IN (SELECT f.product_id FROM product_former_names f WHERE f.business_id = ?1"
                                 " AND f.name_key IN (SELECT product_fold_key(NULL, product_name) FROM order_items"
                                 " WHERE order_id = ?2)))"),
                  {businessId, orderId}, [&](db::ResultRow&& r) { rows.push_back(products.map(r)); });
    noteRows(ex, std::move(rows));
}

void StockDayChanges::noteCreated(db::Executor& ex, const QString& productId) {
    if (byId_.contains(productId)) return;
    const db::ProductsTable products;
    std::optional<db::Product> row;
    ex.forEachRow(QStringLiteral("SELECT * FROM products WHERE id = ?1"), {productId},
                  [&](db::ResultRow&& r) { row = products.map(r); });
    if (!row) return;
    // Before the write the row held nothing and counted nothing: what the
    // documents before `since` count on it now (the write changes none of
    // them) is set against what record() reads from `since` on.
    const QHash<QString, qint64> earlier = countedOf(ex, {*row}, businessDayStart(QDate(1970, 1, 1)), since_);
    db::Product before = *row;
    before.quantity = 0;
    byId_.insert(productId, noted_.size());
    noted_.push_back({std::move(before), -earlier.value(productId), 0});
}

void StockDayChanges::addToDay(db::Executor& ex, const db::Product& row, const QDate& day, qint64 change,
                               std::optional<qint64> countedOnDay, const QDateTime& now) {
    // With the day's counted movements (today's record): the record closes
    // at the row's stock and opens where the day's movements and recorded
    // changes take it back to. Without (an earlier day's record): a new
    // record opens and closes at the row's stock, an existing one keeps both.
    static const QString sql = QStringLiteral(
        "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, opening_stock,"
        " closing_stock, adjusted_stock, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)"
        " ON CONFLICT(id) DO UPDATE SET"
        " opening_stock = CASE WHEN ?10 THEN MAX(excluded.closing_stock - ?11 - adjusted_stock"
        " - excluded.adjusted_stock, 0) ELSE opening_stock END,"
        " closing_stock = CASE WHEN ?10 THEN excluded.closing_stock ELSE closing_stock END,"
        " adjusted_stock = adjusted_stock + excluded.adjusted_stock, updated_at = excluded.updated_at");
    const QString label = stockDaysLabel(day);
    const qint64 stock = std::max<qint64>(row.quantity, 0);
    const qint64 counted = countedOnDay.value_or(0);
    const qint64 opening = countedOnDay ? std::max<qint64>(stock - counted - change, 0) : stock;
    ex.execute(sql, {stockDayId(row.businessId, row.branchId, row.id, label), row.businessId,
                     db::toSql(row.branchId), row.id, label, opening, stock, change, db::toSql(now),
                     db::toSql(countedOnDay.has_value()), counted});
}

qint64 StockDayChanges::record(db::Executor& ex) {
    if (watchedBusiness_) return recordWatched(ex);
    if (noted_.empty()) return 0;
    QStringList ids;
    for (const Noted& n : noted_) ids << n.before.id;
    const db::ProductsTable products;
    std::vector<db::Product> rows;
    ex.forEachRow(QStringLiteral("SELECT * FROM products WHERE id IN (SELECT value FROM json_each(?1))"),
                  {stockDaysJsonArray(ids)}, [&](db::ResultRow&& r) { rows.push_back(products.map(r)); });
    const QHash<QString, qint64> counted = countedOf(ex, rows, since_, endOfCounts());
    QHash<QString, qint64> reserved;
    if (reservedDay_) {
        reserved = countedOf(ex, rows, businessDayStart(*reservedDay_), businessDayStart(reservedDay_->addDays(1)));
    }
    const QHash<QString, qint64> today = countedOf(ex, rows, businessDayStart(day_), endOfCounts());

    qint64 written = 0;
    for (const db::Product& row : rows) {
        const Noted& n = noted_[byId_.value(row.id)];
        const qint64 stockChange = row.quantity - n.before.quantity;
        const qint64 countedChange = counted.value(row.id) - n.counted;
        // What the write counts on the reservation's day takes the place of
        // the reservation recorded there.
        const qint64 onReservedDay =
            reservedDay_ && reservedRows_.contains(row.id) ? reserved.value(row.id) - n.reserved : 0;
        if (onReservedDay != 0) {
            addToDay(ex, row, *reservedDay_, -onReservedDay, std::nullopt, now_);
            ++written;
        }
        const qint64 change = stockChange - (countedChange - onReservedDay);
        if (change == 0 && stockChange == 0) continue;
        addToDay(ex, row, day_, change, today.value(row.id), now_);
        ++written;
    }
    if (written > 0) ex.markWritten(QStringLiteral("product_stock_days"));
    return written;
}

namespace {

// What a download's first change of a row keeps: the stock of a product,
// and the lines of a document with what its counts read of the document.
const QStringList kWatchTablesSql{
    QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS stock_watch_stock (id TEXT PRIMARY KEY, quantity INTEGER)"),
    QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS stock_watch_orders (id TEXT PRIMARY KEY)"),
    QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS stock_watch_order_lines (business_id, branch_id, is_return,"
                   " order_number, status, is_deleted, created_at, product_id, product_name, quantity)"),
    QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS stock_watch_invoices (id TEXT PRIMARY KEY)"),
    QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS stock_watch_invoice_lines (business_id, is_deleted, created_at,"
                   " product_id, quantity)"),
    QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS stock_watch_receipts (id TEXT PRIMARY KEY)"),
    QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS stock_watch_receipt_lines (business_id, created_at, product_id,"
                   " quantity)"),
};

// Keeps a document's lines as they are, at its first change: %1 the
// document's id (OLD.x or NEW.x).
const QString kKeepOrderSql = QStringLiteral(
    "INSERT INTO stock_watch_order_lines SELECT o.business_id, o.branch_id, o.is_return, o.order_number, o.status,"
    " o.is_deleted, o.created_at, oi.product_id, oi.product_name, oi.quantity FROM orders o"
    " JOIN order_items oi ON oi.order_id = o.id WHERE o.id = %1"
    " AND NOT EXISTS (SELECT 1 FROM stock_watch_orders WHERE id = %1);"
    " INSERT INTO stock_watch_orders SELECT %1 WHERE %1 IS NOT NULL"
    " AND NOT EXISTS (SELECT 1 FROM stock_watch_orders WHERE id = %1);");
const QString kKeepInvoiceSql = QStringLiteral(
    "INSERT INTO stock_watch_invoice_lines SELECT i.business_id, i.is_deleted, i.created_at, ii.product_id,"
    " ii.quantity FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id WHERE i.id = %1"
    " AND NOT EXISTS (SELECT 1 FROM stock_watch_invoices WHERE id = %1);"
    " INSERT INTO stock_watch_invoices SELECT %1 WHERE %1 IS NOT NULL"
    " AND NOT EXISTS (SELECT 1 FROM stock_watch_invoices WHERE id = %1);");
const QString kKeepReceiptSql = QStringLiteral(
    "INSERT INTO stock_watch_receipt_lines SELECT si.business_id, si.created_at, sii.product_id, sii.quantity"
    " FROM supplier_invoices si JOIN supplier_invoice_items sii ON sii.supplier_invoice_id = si.id"
    " WHERE si.id = %1 AND NOT EXISTS (SELECT 1 FROM stock_watch_receipts WHERE id = %1);"
    " INSERT INTO stock_watch_receipts SELECT %1 WHERE %1 IS NOT NULL"
    " AND NOT EXISTS (SELECT 1 FROM stock_watch_receipts WHERE id = %1);");

struct WatchedTable {
    const char* table;
    const char* documentColumn;  // the column naming the document
    const QString* keep;
};

QStringList watchTriggersSql() {
    const WatchedTable tables[] = {
        {"orders", "id", &kKeepOrderSql},
        {"order_items", "order_id", &kKeepOrderSql},
        {"invoices", "id", &kKeepInvoiceSql},
        {"invoice_items", "invoice_id", &kKeepInvoiceSql},
        {"supplier_invoices", "id", &kKeepReceiptSql},
        {"supplier_invoice_items", "supplier_invoice_id", &kKeepReceiptSql},
    };
    QStringList sql;
    sql << QStringLiteral(
        "CREATE TEMP TRIGGER IF NOT EXISTS stock_watch_products BEFORE UPDATE OF quantity ON main.products"
        " WHEN NOT EXISTS (SELECT 1 FROM stock_watch_stock WHERE id = OLD.id)"
        " BEGIN INSERT INTO stock_watch_stock VALUES (OLD.id, OLD.quantity); END")
        // (An upsert fires this one first: a row the device did not have keeps no stock.)
        << QStringLiteral(
               "CREATE TEMP TRIGGER IF NOT EXISTS stock_watch_products_insert BEFORE INSERT ON main.products"
               " WHEN NOT EXISTS (SELECT 1 FROM stock_watch_stock WHERE id = NEW.id)"
               " BEGIN INSERT INTO stock_watch_stock SELECT NEW.id, (SELECT quantity FROM products WHERE id = NEW.id);"
               " END");
    for (const WatchedTable& t : tables) {
        const QString column = QString::fromLatin1(t.documentColumn);
        const QString name = QStringLiteral("stock_watch_%1").arg(QString::fromLatin1(t.table));
        sql << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1_insert BEFORE INSERT ON main.%2 BEGIN %3 END")
                   .arg(name, QString::fromLatin1(t.table), t.keep->arg(QStringLiteral("NEW.") + column))
            << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1_update BEFORE UPDATE ON main.%2 BEGIN %3 %4 END")
                   .arg(name, QString::fromLatin1(t.table), t.keep->arg(QStringLiteral("OLD.") + column),
                        t.keep->arg(QStringLiteral("NEW.") + column))
            << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1_delete BEFORE DELETE ON main.%2 BEGIN %3 END")
                   .arg(name, QString::fromLatin1(t.table), t.keep->arg(QStringLiteral("OLD.") + column));
    }
    return sql;
}

void dropWatch(db::Executor& ex) {
    QStringList drops;
    ex.forEachRow(QStringLiteral("SELECT type, name FROM sqlite_temp_master WHERE name LIKE 'stock\\_watch\\_%' "
                                 "ESCAPE '\\' AND type IN ('trigger', 'table') ORDER BY type = 'table'"),
                  {}, [&](db::ResultRow&& r) {
                      drops << QStringLiteral("DROP %1 IF EXISTS temp.\"%2\"")
                                   .arg(db::readText(r.at(0)).toUpper(), db::readText(r.at(1)));
                  });
    for (const QString& drop : drops) ex.execute(drop);
}

}  // namespace

void StockDayChanges::watchWrites(db::Executor& ex, const QString& businessId) {
    dropWatch(ex);
    for (const QString& sql : kWatchTablesSql) ex.execute(sql);
    for (const QString& sql : watchTriggersSql()) ex.execute(sql);
    watchedBusiness_ = businessId;
}

qint64 StockDayChanges::recordWatched(db::Executor& ex) {
    const QString businessId = *watchedBusiness_;
    watchedBusiness_.reset();
    // The triggers go first: what follows writes nothing they watch, but
    // the records' own writes need not pay for them.
    QStringList triggers;
    ex.forEachRow(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE "
                                 "'stock\\_watch\\_%' ESCAPE '\\'"),
                  {}, [&](db::ResultRow&& r) { triggers << db::readText(r.at(0)); });
    for (const QString& trigger : triggers) ex.execute(QStringLiteral("DROP TRIGGER temp.\"%1\"").arg(trigger));

    // The rows whose stock changed, and those the changed documents count on
    // (before or after): by id, and by the names order lines carry.
    const db::ProductsTable products;
    std::vector<db::Product> rows;
    ex.forEachRow(
        QStringLiteral(
            "SELECT * FROM products WHERE business_id = ?1 AND (id IN (SELECT id FROM temp.stock_watch_stock)"
            " OR id IN (SELECT product_id FROM temp.stock_watch_order_lines)"
            " OR id IN (SELECT oi.product_id FROM order_items oi WHERE oi.order_id IN"
            " (SELECT id FROM temp.stock_watch_orders))"
            " OR id IN (SELECT product_id FROM temp.stock_watch_invoice_lines)"
            " OR id IN (SELECT ii.product_id FROM invoice_items ii WHERE ii.invoice_id IN"
            " (SELECT id FROM temp.stock_watch_invoices))"
            " OR id IN (SELECT product_id FROM temp.stock_watch_receipt_lines)"
            " OR id IN (SELECT sii.product_id FROM supplier_invoice_items sii WHERE sii.supplier_invoice_id IN"
            " (SELECT id FROM temp.stock_watch_receipts))"
            " OR product_fold_key(NULL, name) IN (SELECT product_fold_key(NULL, product_name) FROM"
            " temp.stock_watch_order_lines UNION SELECT product_fold_key(NULL, oi.product_name) FROM order_items oi"
            " WHERE oi.order_id IN (SELECT id FROM temp.stock_watch_orders)))"),
        {businessId}, [&](db::ResultRow&& r) { rows.push_back(products.map(r)); });
    // Each row's stock before (none: a row new to the device, whose stock
    // and documents came together: nothing it held before changed).
    QHash<QString, std::optional<qint64>> stockBefore;
    ex.forEachRow(QStringLiteral("SELECT id, quantity FROM temp.stock_watch_stock"), {}, [&](db::ResultRow&& r) {
        stockBefore.insert(db::readText(r.at(0)),
                           db::isNull(r.at(1)) ? std::nullopt : std::optional<qint64>(db::readInteger(r.at(1))));
    });

    // The documents' lines as they were, each line its own order (o and oi
    // the same row), and as they are now.
    PeriodMovements::Sources before;
    before.orders = QStringLiteral("temp.stock_watch_order_lines o JOIN temp.stock_watch_order_lines oi"
                                   " ON oi.rowid = o.rowid");
    before.invoices = QStringLiteral("temp.stock_watch_invoice_lines i JOIN temp.stock_watch_invoice_lines ii"
                                     " ON ii.rowid = i.rowid");
    before.receipts = QStringLiteral("temp.stock_watch_receipt_lines si JOIN temp.stock_watch_receipt_lines sii"
                                     " ON sii.rowid = si.rowid");
    PeriodMovements::Sources after;
    after.orders = QStringLiteral("orders o JOIN order_items oi ON oi.order_id = o.id");
    after.ordersWhere = QStringLiteral(" AND o.id IN (SELECT id FROM temp.stock_watch_orders)");
    after.invoices = QStringLiteral("invoices i JOIN invoice_items ii ON ii.invoice_id = i.id");
    after.invoicesWhere = QStringLiteral(" AND i.id IN (SELECT id FROM temp.stock_watch_invoices)");
    after.receipts = QStringLiteral("supplier_invoices si JOIN supplier_invoice_items sii"
                                    " ON sii.supplier_invoice_id = si.id");
    after.receiptsWhere = QStringLiteral(" AND si.id IN (SELECT id FROM temp.stock_watch_receipts)");

    const QHash<QString, qint64> today = countedOf(ex, rows, businessDayStart(day_), endOfCounts());
    QHash<QString, std::vector<db::Product>> groups;
    for (const db::Product& row : rows) groups[row.branchId.value_or(QStringLiteral("\n"))].push_back(row);
    qint64 written = 0;
    for (const std::vector<db::Product>& group : std::as_const(groups)) {
        const StockViewer viewer = ownViewerOf(group.front());
        const std::vector<db::Product>* only = group.size() <= kRowsListed ? &group : nullptr;
        const PeriodMovements was(ex, businessId, viewer, before, only);
        const PeriodMovements is(ex, businessId, viewer, after, only);
        for (const db::Product& row : group) {
            const auto held = stockBefore.constFind(row.id);
            if (held != stockBefore.cend() && !held->has_value()) continue;
            const qint64 previous = held != stockBefore.cend() ? **held : row.quantity;
            const qint64 stockChange = row.quantity - previous;
            const qint64 change = stockChange - (is.of(row).net - was.of(row).net);
            if (change == 0 && stockChange == 0) continue;
            addToDay(ex, row, day_, change, today.value(row.id), now_);
            ++written;
        }
    }
    dropWatch(ex);
    if (written > 0) ex.markWritten(QStringLiteral("product_stock_days"));
    return written;
}

}  // namespace vx::stock
