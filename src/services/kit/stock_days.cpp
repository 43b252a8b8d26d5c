#include "services/kit/stock_days.h"

#include "services/kit/price_tier_resolver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTime>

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

// A day's change is added to its record; nothing changes without one.
const QString kAddToDaySql = QStringLiteral(
    "UPDATE product_stock_days SET adjusted_stock = adjusted_stock + ?2, closing_stock = max(closing_stock + ?2, 0),"
    " updated_at = ?3 WHERE id = ?1");

const QString kNewDaySql = QStringLiteral(
    "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, opening_stock,"
    " closing_stock, adjusted_stock, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)");

QString stockDaysJsonArray(const QStringList& values) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

// The part of a name key in a fold key ("n" and the key).
QString stockDaysNameFoldKey(const QString& name) { return QLatin1Char('n') + PriceTierResolver::nameKey(name); }

QString stockDaysLabel(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

QDateTime businessClock(const QDateTime& now) { return now.toUTC().addSecs(3 * 3600); }

QDate businessDate(const QDateTime& now) { return businessClock(now).date(); }

QString stockDayId(const QString& businessId, const std::optional<QString>& branchId, const QString& productId,
                   const QString& day) {
    return businessId + u':' + branchId.value_or(QStringLiteral("main")) + u':' + productId + u':' + day;
}

StockViewer ownViewerOf(const db::Product& row) {
    if (row.branchId) return StockViewer{false, row.branchId};
    return StockViewer{true, std::nullopt};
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
        const QString key = PriceTierResolver::nameKey(db::isNull(r.at(1)) ? QString() : db::readText(r.at(1)));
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
    const QString key = PriceTierResolver::nameKey(row.name);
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

void recordStockChange(db::Executor& ex, const db::Product& before, qint64 delta, const QDateTime& now) {
    if (delta == 0) return;
    const QDate day = businessDate(now);
    const QString id = stockDayId(before.businessId, before.branchId, before.id, stockDaysLabel(day));
    if (ex.execute(kAddToDaySql, {id, delta, db::toSql(now)}) == 0) {
        // The day's first record, as the report of that day stores it, then the change.
        const auto previous = ex.query(
            QStringLiteral("SELECT closing_stock FROM product_stock_days WHERE id = ?1"),
            {stockDayId(before.businessId, before.branchId, before.id, stockDaysLabel(day.addDays(-1)))});
        const std::vector<db::Product> row{before};
        const PeriodMovements moved(ex, before.businessId, ownViewerOf(before), QDateTime(day, QTime(0, 0)),
                                    QDateTime(day.addDays(1), QTime(0, 0)), &row);
        const qint64 net = moved.of(before).net;
        const qint64 opening = previous.empty() ? std::max<qint64>(before.quantity - net, 0)
                                                : db::readInteger(previous.front().at(0));
        const qint64 closing = std::max<qint64>(opening + net + delta, 0);
        ex.execute(kNewDaySql, {id, before.businessId, db::toSql(before.branchId), before.id, stockDaysLabel(day),
                                opening, closing, delta, db::toSql(now)});
    }
    ex.markWritten(QStringLiteral("product_stock_days"));
}

}  // namespace vx::stock
