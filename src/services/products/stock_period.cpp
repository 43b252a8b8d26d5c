#include "services/products/stock_period.h"

#include "data/local/tables/product_stock_days_table.h"
#include "services/kit/price_tier_resolver.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace vx::stock {

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

QString dayText(const QDate& day) { return day.toString(kDayFormat); }

QDateTime localMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

// The period's movements of one product id and one product name, as the
// session counts them: returns, branch stock orders ("BORD-") and everything else.
struct MovementGroup {
    std::optional<QString> productId;
    QString productName;
    qint64 returned = 0;
    qint64 branchOrders = 0;
    qint64 out = 0;
};

// Completed orders of the period, live, of the business. An admin counts every
// return and every branch stock order; anyone else only those of the own
// branch, and a branch stock order of another branch leaves as stock out.
const QString kMovementsSql = QStringLiteral(
    "SELECT oi.product_id, oi.product_name,"
    " SUM(CASE WHEN o.is_return = 1 AND (?1 OR o.branch_id IS ?2) THEN oi.quantity ELSE 0 END),"
    " SUM(CASE WHEN o.is_return = 0 AND substr(o.order_number, 1, 5) = 'BORD-' AND (?1 OR o.branch_id IS ?2)"
    " THEN oi.quantity ELSE 0 END),"
    " SUM(CASE WHEN o.is_return = 0 AND NOT (substr(o.order_number, 1, 5) = 'BORD-' AND (?1 OR o.branch_id IS ?2))"
    " THEN oi.quantity ELSE 0 END)"
    " FROM orders o JOIN order_items oi ON oi.order_id = o.id"
    " WHERE o.business_id = ?3 AND o.is_deleted = 0 AND o.status = 'completed'"
    " AND o.created_at >= ?4 AND o.created_at < ?5"
    " GROUP BY oi.product_id, oi.product_name");

// Quantities sold on the business's invoices of the period that are not
// deleted, by product: an invoice lowers the stock of the very row it names.
const QString kInvoiceSalesSql = QStringLiteral(
    "SELECT ii.product_id, SUM(ii.quantity)"
    " FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id"
    " WHERE i.business_id = ?1 AND i.is_deleted = 0 AND i.created_at >= ?2 AND i.created_at < ?3"
    " AND ii.product_id IS NOT NULL"
    " GROUP BY ii.product_id");

// Quantities received from suppliers in the period, by product.
const QString kReceiptsSql = QStringLiteral(
    "SELECT sii.product_id, SUM(sii.quantity)"
    " FROM supplier_invoices si JOIN supplier_invoice_items sii ON sii.supplier_invoice_id = si.id"
    " WHERE si.business_id = ?1 AND si.created_at >= ?2 AND si.created_at < ?3 AND sii.product_id IS NOT NULL"
    " GROUP BY sii.product_id");

// Each product's unit cost on its latest supplier invoice that gave one.
const QString kLastCostSql = QStringLiteral(
    "SELECT sii.product_id, sii.unit_cost, MAX(si.created_at)"
    " FROM supplier_invoices si JOIN supplier_invoice_items sii ON sii.supplier_invoice_id = si.id"
    " WHERE si.business_id = ?1 AND sii.unit_cost > 0 AND sii.product_id IS NOT NULL"
    " GROUP BY sii.product_id");

const QString kMainRowsSql = QStringLiteral(
    "SELECT name, cost_price, base_price FROM products"
    " WHERE business_id = ?1 AND is_deleted = 0 AND branch_id IS NULL ORDER BY rowid");

const QString kSuppliersSql = QStringLiteral("SELECT id, name FROM suppliers WHERE business_id = ?1");

const QString kRecordsSql = QStringLiteral(
    "SELECT id, opening_stock, closing_stock FROM product_stock_days"
    " WHERE business_id = ?1 AND stock_date IN (?2, ?3)");

// The first writer of a day's record sets its opening stock; later runs
// refresh the closing stock only.
const QString kRememberSql = QStringLiteral(
    "INSERT INTO product_stock_days"
    " (id, business_id, branch_id, product_id, stock_date, opening_stock, closing_stock, created_at, updated_at)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)"
    " ON CONFLICT(id) DO UPDATE SET closing_stock = excluded.closing_stock, updated_at = excluded.updated_at");

struct DayRecord {
    qint64 opening = 0;
    qint64 closing = 0;
};

struct FallbackPrices {
    Money cost;
    Money base;
};

Money firstPositive(std::initializer_list<Money> candidates) {
    for (const Money m : candidates) {
        if (m > Money()) return m;
    }
    return Money();
}

}  // namespace

StockPeriod StockPeriod::of(StockPeriodMode mode, const QDate& date) {
    StockPeriod p;
    p.mode = mode;
    switch (mode) {
    case StockPeriodMode::Day:
        p.start = localMidnight(date);
        p.end = localMidnight(date.addDays(1));
        p.label = dayText(date);
        break;
    case StockPeriodMode::Month: {
        const QDate first(date.year(), date.month(), 1);
        p.start = localMidnight(first);
        p.end = localMidnight(first.addMonths(1));
        p.label = date.toString(QStringLiteral("yyyy-MM"));
        break;
    }
    case StockPeriodMode::Year:
        p.start = localMidnight(QDate(date.year(), 1, 1));
        p.end = localMidnight(QDate(date.year() + 1, 1, 1));
        p.label = date.toString(QStringLiteral("yyyy"));
        break;
    }
    return p;
}

db::Query StockReport::productQuery(const db::ProductsTable& products, const AppSession& session) {
    db::Query q;
    db::Expr where = products.businessId().equals(session.businessId) && products.isDeleted().equals(false) &&
                     (products.categoryId().isNull() || products.categoryId().notEquals(kRawMaterialCategory));
    if (session.isAdmin()) {
        where = where && products.branchId().isNull();
    } else {
        // A branch nobody has: a person without a branch sees no rows.
        where = where && products.branchId().equals(session.branchId.value_or(QStringLiteral("__no_branch__")));
    }
    q.where = where;
    q.orderBy = {products.name().asc()};
    return q;
}

std::vector<StockRow> StockReport::compute(db::Executor& ex, const AppSession& session,
                                           const std::vector<db::Product>& products, const StockPeriod& period,
                                           const QDateTime& now) {
    const bool admin = session.isAdmin();
    const QString& business = session.businessId;
    const db::SqlValue start = db::toSql(period.start);
    const db::SqlValue end = db::toSql(period.end);

    // Which rows an order item concerns: by its product id, or by its name.
    QHash<QString, size_t> byId;
    QHash<QString, std::vector<size_t>> byName;
    byId.reserve(qsizetype(products.size()));
    for (size_t i = 0; i < products.size(); ++i) {
        byId.insert(products[i].id, i);
        byName[PriceTierResolver::nameKey(products[i].name)].push_back(i);
    }

    struct Tally {
        qint64 returned = 0;
        qint64 branchOrders = 0;
        qint64 out = 0;
    };
    std::vector<Tally> tally(products.size());
    const auto movements =
        ex.query(kMovementsSql, {db::toSql(admin), db::toSql(session.branchId), business, start, end});
    for (const db::ResultRow& r : movements) {
        const std::optional<QString> productId =
            db::isNull(r.at(0)) ? std::nullopt : std::optional<QString>(db::readText(r.at(0)));
        const QString name = db::isNull(r.at(1)) ? QString() : db::readText(r.at(1));
        const qint64 returned = db::readInteger(r.at(2));
        const qint64 branchOrders = db::readInteger(r.at(3));
        const qint64 out = db::readInteger(r.at(4));
        std::optional<size_t> idMatch;
        if (productId) {
            if (auto it = byId.constFind(*productId); it != byId.cend()) {
                idMatch = *it;
                tally[*it].returned += returned;
                tally[*it].branchOrders += branchOrders;
                tally[*it].out += out;  // a sale counts on its product id only
            }
        }
        if (auto it = byName.constFind(PriceTierResolver::nameKey(name)); it != byName.cend()) {
            for (size_t i : *it) {
                if (idMatch == i) continue;
                tally[i].returned += returned;
                tally[i].branchOrders += branchOrders;
            }
        }
    }

    for (const db::ResultRow& r : ex.query(kInvoiceSalesSql, {business, start, end})) {
        if (auto it = byId.constFind(db::readText(r.at(0))); it != byId.cend()) {
            tally[*it].out += db::readInteger(r.at(1));
        }
    }

    QHash<QString, qint64> received;
    if (admin) {
        for (const db::ResultRow& r : ex.query(kReceiptsSql, {business, start, end}))
            received.insert(db::readText(r.at(0)), db::readInteger(r.at(1)));
    }
    QHash<QString, Money> lastCost;
    for (const db::ResultRow& r : ex.query(kLastCostSql, {business}))
        lastCost.insert(db::readText(r.at(0)), db::readMoney(r.at(1)));
    QHash<QString, FallbackPrices> mainPrices;
    for (const db::ResultRow& r : ex.query(kMainRowsSql, {business})) {
        mainPrices.insert(PriceTierResolver::nameKey(db::readText(r.at(0))),
                          {db::readMoney(r.at(1)), db::readMoney(r.at(2))});
    }
    QHash<QString, QString> suppliers;
    for (const db::ResultRow& r : ex.query(kSuppliersSql, {business}))
        suppliers.insert(db::readText(r.at(0)), db::readText(r.at(1)));

    // The records of the period's first day and of the day before it.
    const QDate firstDay = period.start.date();
    const QString firstLabel = dayText(firstDay);
    const QString previousLabel = dayText(firstDay.addDays(-1));
    QHash<QString, DayRecord> records;
    for (const db::ResultRow& r : ex.query(kRecordsSql, {business, firstLabel, previousLabel}))
        records.insert(db::readText(r.at(0)), {db::readInteger(r.at(1)), db::readInteger(r.at(2))});

    const bool isDay = period.mode == StockPeriodMode::Day;
    const bool isToday = isDay && period.isDay(businessDate(now));
    const db::SqlValue nowValue = db::toSql(now);

    bool wrote = false;
    std::vector<StockRow> rows;
    rows.reserve(products.size());
    for (size_t i = 0; i < products.size(); ++i) {
        const db::Product& p = products[i];
        StockRow row;
        row.product = p;
        row.returned = tally[i].returned;
        row.stockOut = tally[i].out;
        qint64 net = 0;
        if (admin) {
            row.branchDeliveries = tally[i].branchOrders;
            row.stockIn = received.value(p.id);
            net = row.stockIn + row.returned - row.branchDeliveries - row.stockOut;
        } else {
            row.stockIn = tally[i].branchOrders;
            net = row.stockIn - row.returned - row.stockOut;
        }

        const QString id = stockDayId(business, p.branchId, p.id, firstLabel);
        const auto own = records.constFind(id);
        const auto before = records.constFind(stockDayId(business, p.branchId, p.id, previousLabel));
        if (own != records.cend()) {
            row.opening = own->opening;
        } else if (before != records.cend()) {
            row.opening = before->closing;
        } else if (!isDay || isToday) {
            row.opening = std::max<qint64>(p.quantity - net, 0);
        } else {
            row.opening = p.quantity;
        }
        // Movements that take out more than the day held (a sale entered
        // before its delivery) end the day at 0, never below.
        row.closing = std::max<qint64>(row.opening + net, 0);

        if (isToday && (own == records.cend() || own->closing != row.closing)) {
            ex.execute(kRememberSql, {id, business, db::toSql(p.branchId), p.id, firstLabel, row.opening,
                                      row.closing, nowValue});
            wrote = true;
        }

        const QString key = PriceTierResolver::nameKey(p.name);
        const FallbackPrices main = mainPrices.value(key);
        row.buyingPrice = firstPositive({p.costPrice, lastCost.value(p.id), main.cost, p.basePrice, main.base});
        row.stockRevenue = row.buyingPrice * row.closing;
        row.supplierName = p.supplierId ? suppliers.value(*p.supplierId, QStringLiteral("-")) : QStringLiteral("-");
        row.createdBy = session.name;
        rows.push_back(std::move(row));
    }
    if (wrote) ex.markWritten(QStringLiteral("product_stock_days"));
    return rows;
}

std::pair<qint64, qint64> StockReport::todaysRecord(db::Executor& ex, const AppSession& session,
                                                   const db::Product& product, const QDateTime& now) {
    const QDate today = businessDate(now);
    const QString id = stockDayId(session.businessId, product.branchId, product.id, dayText(today));
    const auto stored = ex.query(
        QStringLiteral("SELECT opening_stock, closing_stock FROM product_stock_days WHERE id = ?1"), {id});
    if (!stored.empty()) return {db::readInteger(stored.front().at(0)), db::readInteger(stored.front().at(1))};

    AppSession viewer = session;
    if (product.branchId) {
        viewer.role = QStringLiteral("employee");
        viewer.branchId = product.branchId;
    } else {
        viewer.role = QStringLiteral("admin");
    }
    const std::vector<StockRow> rows =
        compute(ex, viewer, {product}, StockPeriod::of(StockPeriodMode::Day, today), now);
    return {rows.front().opening, rows.front().closing};
}

db::QueryWatch StockReport::watch(db::AppDatabase& database, AppSession session, StockPeriod period, QDateTime now,
                                  std::function<void(std::vector<StockRow>)> onRows,
                                  std::function<void(std::exception_ptr)> onError) {
    std::function<std::vector<StockRow>(db::Executor&)> query =
        [products = database.products(), session = std::move(session), period = std::move(period),
         now = std::move(now)](db::Executor& ex) {
            return ex.transaction([&] {
                const db::Query q = productQuery(products, session);
                const std::vector<db::Product> rows = ex.select(products, q);
                return compute(ex, session, rows, period, now);
            });
        };
    return database.watch<std::vector<StockRow>>(std::move(query), std::move(onRows), std::move(onError));
}

QCoro::Task<std::vector<StockRow>> StockReport::load(db::AppDatabase& database, AppSession session,
                                                     StockPeriod period, QDateTime now) {
    auto job = [products = database.products(), session = std::move(session), period = std::move(period),
                now = std::move(now)](db::Executor& ex) {
        const db::Query q = productQuery(products, session);
        const std::vector<db::Product> rows = ex.select(products, q);
        return compute(ex, session, rows, period, now);
    };
    std::vector<StockRow> rows = co_await database.transaction(std::move(job));
    co_return rows;
}

}  // namespace vx::stock
