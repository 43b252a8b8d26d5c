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

// A day's record after a change of its row's stock: opening, closing and
// the day's change that no counted movement shows.
const QString kRecordDaySql = QStringLiteral(
    "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, opening_stock,"
    " closing_stock, adjusted_stock, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)"
    " ON CONFLICT(id) DO UPDATE SET opening_stock = excluded.opening_stock,"
    " closing_stock = excluded.closing_stock, adjusted_stock = excluded.adjusted_stock,"
    " updated_at = excluded.updated_at");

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
                                 const QDateTime& start, const QDateTime& end, const std::vector<db::Product>* only)
    : viewer_(viewer) {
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

    std::vector<db::SqlValue> args{db::toSql(viewer.admin), db::toSql(viewer.branchId), businessId, from, to};
    if (only) {
        args.emplace_back(idList);
        args.emplace_back(stockDaysJsonArray(keys));
    }
    const bool byItem = only && start.daysTo(end) > kDaysReadByOrders;
    const QString ofRows = !only ? QString() : byItem ? kCountedOrdersOfRowsByItem : kCountedOrdersOfRows;
    for (const db::ResultRow& r :
         ex.query(kCountedOrdersSql.arg(byItem ? kLinesThenOrders : kOrdersThenLines, ofRows), args)) {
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
    const QString invoiceLines = byItem ? QStringLiteral("invoice_items ii CROSS JOIN invoices i ON i.id = ii.invoice_id")
                                        : QStringLiteral("invoices i JOIN invoice_items ii ON ii.invoice_id = i.id");
    for (const db::ResultRow& r : ex.query(
             kCountedInvoicesSql.arg(invoiceLines, linesOfRows(QStringLiteral("ii"), QStringLiteral("invoice_items"))),
             periodArgs)) {
        invoiced_.insert(db::readText(r.at(0)), db::readInteger(r.at(1)));
    }
    if (viewer.admin) {
        const QString receiptLines =
            byItem ? QStringLiteral("supplier_invoice_items sii CROSS JOIN supplier_invoices si ON si.id = "
                                    "sii.supplier_invoice_id")
                   : QStringLiteral("supplier_invoices si JOIN supplier_invoice_items sii ON sii.supplier_invoice_id = "
                                    "si.id");
        for (const db::ResultRow& r : ex.query(
                 kCountedReceiptsSql.arg(receiptLines,
                                         linesOfRows(QStringLiteral("sii"), QStringLiteral("supplier_invoice_items"))),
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
    const qint64 branchOrders = own.branchOrders + named.branchOrders - namedOwn.branchOrders;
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

StockDayChanges::StockDayChanges(QDateTime now, std::optional<QDateTime> since)
    : now_(std::move(now)), day_(businessDate(now_)), dayStart_(businessDayStart(day_)) {
    since_ = since && *since < dayStart_ ? *since : dayStart_;
}

bool StockDayChanges::countsEarlier() const { return since_ < dayStart_; }

QHash<QString, qint64> StockDayChanges::countedOf(db::Executor& ex, const std::vector<db::Product>& rows,
                                                  const QDateTime& start, const QDateTime& end) {
    // The rows of one business as one viewer counts them, read together.
    QHash<QString, std::vector<db::Product>> groups;
    for (const db::Product& row : rows)
        groups[row.businessId + u'\n' + row.branchId.value_or(QStringLiteral("\n"))].push_back(row);
    QHash<QString, qint64> counted;
    for (const std::vector<db::Product>& group : std::as_const(groups)) {
        const db::Product& first = group.front();
        // Many rows: the period's movements of every row, read once.
        const PeriodMovements moved(ex, first.businessId, ownViewerOf(first), start, end,
                                    group.size() <= kRowsListed ? &group : nullptr);
        for (const db::Product& row : group) counted.insert(row.id, moved.of(row).net);
    }
    return counted;
}

void StockDayChanges::noteRows(db::Executor& ex, std::vector<db::Product> rows) {
    std::erase_if(rows, [this](const db::Product& row) { return byId_.contains(row.id); });
    if (rows.empty()) return;
    const QHash<QString, qint64> today = countedOf(ex, rows, dayStart_, businessDayStart(day_.addDays(1)));
    const QHash<QString, qint64> earlier =
        countsEarlier() ? countedOf(ex, rows, since_, dayStart_) : QHash<QString, qint64>();
    for (db::Product& row : rows) {
        const QString id = row.id;
        byId_.insert(id, noted_.size());
        noted_.push_back({std::move(row), today.value(id), earlier.value(id)});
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
                                 " (SELECT product_fold_key(NULL, product_name) FROM order_items WHERE order_id = ?2))"),
                  {businessId, orderId}, [&](db::ResultRow&& r) { rows.push_back(products.map(r)); });
    noteRows(ex, std::move(rows));
}

void StockDayChanges::noteRecorded(db::Executor& ex, const QString& businessId) {
    const db::ProductsTable products;
    std::vector<db::Product> rows;
    ex.forEachRow(QStringLiteral("SELECT * FROM products WHERE business_id = ?1 AND id IN"
                                 " (SELECT product_id FROM product_stock_days WHERE business_id = ?1)"),
                  {businessId}, [&](db::ResultRow&& r) { rows.push_back(products.map(r)); });
    noteRows(ex, std::move(rows));
}

qint64 StockDayChanges::record(db::Executor& ex) {
    if (noted_.empty()) return 0;
    QStringList ids;
    for (const Noted& n : noted_) ids << n.before.id;
    const db::ProductsTable products;
    std::vector<db::Product> rows;
    ex.forEachRow(QStringLiteral("SELECT * FROM products WHERE id IN (SELECT value FROM json_each(?1))"),
                  {stockDaysJsonArray(ids)}, [&](db::ResultRow&& r) { rows.push_back(products.map(r)); });
    const QHash<QString, qint64> today = countedOf(ex, rows, dayStart_, businessDayStart(day_.addDays(1)));
    const QHash<QString, qint64> earlier =
        countsEarlier() ? countedOf(ex, rows, since_, dayStart_) : QHash<QString, qint64>();

    const QString label = stockDaysLabel(day_);
    const QString previousLabel = stockDaysLabel(day_.addDays(-1));
    QStringList recordIds;
    for (const db::Product& row : rows) {
        recordIds << stockDayId(row.businessId, row.branchId, row.id, label)
                  << stockDayId(row.businessId, row.branchId, row.id, previousLabel);
    }
    QHash<QString, QPair<qint64, qint64>> records;  // id -> opening, closing
    ex.forEachRow(QStringLiteral("SELECT id, opening_stock, closing_stock FROM product_stock_days"
                                 " WHERE id IN (SELECT value FROM json_each(?1))"),
                  {stockDaysJsonArray(recordIds)}, [&](db::ResultRow&& r) {
                      records.insert(db::readText(r.at(0)), {db::readInteger(r.at(1)), db::readInteger(r.at(2))});
                  });

    qint64 written = 0;
    for (const db::Product& row : rows) {
        const Noted& n = noted_[byId_.value(row.id)];
        const qint64 countedToday = today.value(row.id);
        const qint64 movedToday = countedToday - n.today;
        const qint64 movedEarlier = earlier.value(row.id) - n.earlier;
        if (row.quantity == n.before.quantity && movedToday == 0 && movedEarlier == 0) continue;

        const QString id = stockDayId(row.businessId, row.branchId, row.id, label);
        const auto stored = records.constFind(id);
        qint64 opening = 0;
        if (stored != records.cend()) {
            opening = stored->first;
        } else {
            // The day as the report showed it before the write.
            const auto previous = records.constFind(stockDayId(row.businessId, row.branchId, row.id, previousLabel));
            opening = previous != records.cend() ? previous->second
                                                 : std::max<qint64>(n.before.quantity - n.today, 0);
        }
        // What the write moved on earlier days is stock the day opened with.
        opening = std::max<qint64>(opening + movedEarlier, 0);
        const qint64 closing = std::max<qint64>(row.quantity, 0);
        ex.execute(kRecordDaySql, {id, row.businessId, db::toSql(row.branchId), row.id, label, opening, closing,
                                   closing - opening - countedToday, db::toSql(now_)});
        ++written;
    }
    if (written > 0) ex.markWritten(QStringLiteral("product_stock_days"));
    return written;
}

}  // namespace vx::stock
