#include "services/products/stock_period.h"

#include "data/local/stock_bookings.h"
#include "data/local/tables/product_stock_days_table.h"
#include "services/kit/price_tier_resolver.h"
#include "services/kit/product_kinds.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>
#include <memory>
#include <utility>

namespace vx::stock {

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

QString dayText(const QDate& day) { return day.toString(kDayFormat); }


// Each product's unit cost on its latest supplier invoice that gave one.
const QString kLastCostSql = QStringLiteral(
    "SELECT sii.product_id, sii.unit_cost, MAX(si.created_at)"
    " FROM %1"
    " WHERE si.business_id = ?1 AND sii.unit_cost > 0 AND sii.product_id IS NOT NULL%2"
    " GROUP BY sii.product_id");

const QString kMainRowsSql = QStringLiteral(
    "SELECT name, cost_price, base_price FROM products"
    " WHERE business_id = ?1 AND is_deleted = 0 AND branch_id IS NULL%1 ORDER BY rowid");

const QString kSuppliersSql = QStringLiteral("SELECT id, name FROM suppliers WHERE business_id = ?1%1");

// Today's records (whether each holds the closing stock already): of every
// row of the business (?1), through the records by day (?2); of some rows,
// by their records' ids (?3) alone, which name the business and the day
// (through the records by day, each window would read every record of the
// day: by the end of a day's summary, one of every row).
const QString kRecordsSql = QStringLiteral(
    "SELECT id, opening_stock, closing_stock FROM product_stock_days"
    " WHERE business_id = ?1 AND stock_date = ?2");
const QString kRecordsOfRowsSql = QStringLiteral(
    "SELECT d.id, d.opening_stock, d.closing_stock FROM json_each(?3) AS r"
    " CROSS JOIN product_stock_days d ON d.id = r.value WHERE d.business_id = ?1 AND d.stock_date = ?2");

// Each row's booked movements from a day on (?1, its label), those before
// the period's end (?2) apart from those after it: of some rows, each row's
// records found by their ids alone (?3: each row's key, its id before the
// day, which names the business), one row after another.
const QString kBookedSums = QStringLiteral(
    "SUM(CASE WHEN d.stock_date < ?2 THEN d.stock_in ELSE 0 END), SUM(CASE WHEN d.stock_date < ?2 THEN d.stock_out "
    "ELSE 0 END), SUM(CASE WHEN d.stock_date < ?2 THEN d.branch_deliveries ELSE 0 END), SUM(CASE WHEN d.stock_date < "
    "?2 THEN d.returned ELSE 0 END), SUM(CASE WHEN d.stock_date < ?2 THEN d.adjusted_stock ELSE 0 END), SUM(CASE WHEN "
    "d.stock_date < ?2 THEN %1 ELSE 0 END), SUM(CASE WHEN d.stock_date >= ?2 THEN %1 ELSE 0 END)");
const QString kBookedOfRowsSql = QStringLiteral(
    "SELECT r.value, %1 FROM json_each(?3) AS r JOIN product_stock_days d ON d.id >= r.value || ?1 AND d.id < "
    "r.value || '~' GROUP BY r.value");
// What the records of the days from ?2 on added to each row of the
// business ?1, through the records by day.
const QString kLaterOfBusinessSql = QStringLiteral(
    "SELECT d.product_id, SUM(%1) FROM product_stock_days d WHERE d.business_id = ?1 AND d.stock_date >= ?2 "
    "GROUP BY d.product_id");
// The same of every row of the business, through the records by day.
const QString kBookedSql = QStringLiteral(
    "SELECT d.business_id || ':' || COALESCE(d.branch_id, 'main') || ':' || d.product_id || ':', %1 FROM "
    "product_stock_days d WHERE d.business_id = ?3 AND d.stock_date >= ?1 GROUP BY d.product_id, d.branch_id");

// The restriction of a read to some rows: its column in a JSON array of values.
QString restrictedTo(const QString& column, int parameter) {
    return QStringLiteral(" AND %1 IN (SELECT value FROM json_each(?%2))").arg(column).arg(parameter);
}

QString jsonArray(const QStringList& values) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

// Today's record holds the day's opening and closing stock as last worked out.
const QString kRememberSql = QStringLiteral(
    "INSERT INTO product_stock_days"
    " (id, business_id, branch_id, product_id, stock_date, opening_stock, closing_stock, created_at, updated_at)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)"
    " ON CONFLICT(id) DO UPDATE SET opening_stock = excluded.opening_stock, closing_stock = excluded.closing_stock,"
    " updated_at = excluded.updated_at");

struct DayRecord {
    qint64 opening = 0;
    qint64 closing = 0;
};

// A row's movements booked in the period, and what those after it added.
struct BookedMovements {
    qint64 in = 0, out = 0, deliveries = 0, returned = 0, adjusted = 0;
    qint64 net = 0;    // what the period's movements added to the stock
    qint64 later = 0;  // what those after the period added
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
        p.start = businessDayStart(date);
        p.end = businessDayStart(date.addDays(1));
        p.label = dayText(date);
        break;
    case StockPeriodMode::Month: {
        const QDate first(date.year(), date.month(), 1);
        p.start = businessDayStart(first);
        p.end = businessDayStart(first.addMonths(1));
        p.label = date.toString(QStringLiteral("yyyy-MM"));
        break;
    }
    case StockPeriodMode::Year:
        p.start = businessDayStart(QDate(date.year(), 1, 1));
        p.end = businessDayStart(QDate(date.year() + 1, 1, 1));
        p.label = date.toString(QStringLiteral("yyyy"));
        break;
    }
    return p;
}

db::Query StockReport::productQuery(const db::ProductsTable& products, const AppSession& session) {
    db::Query q;
    db::Expr where = products.businessId().equals(session.businessId) && products.isDeleted().equals(false) &&
                     db::Expr(kit::notKindConditionSql(kit::ProductKind::RawMaterial, QStringLiteral("\"products\"")));
    if (const std::optional<QString> branch = listedBranchOf(viewerOf(session))) {
        where = where && products.branchId().equals(*branch);
    } else {
        where = where && products.branchId().isNull();
    }
    q.where = where;
    // Rows of one name as stored: windows of the report follow one order.
    q.orderBy = {products.name().asc(), db::OrderingTerm{QStringLiteral("rowid ASC")}};
    return q;
}

namespace {

// The part of a name key in a fold key ("n" and the key).
QString nameFoldKey(const QString& name) { return QLatin1Char('n') + PriceTierResolver::nameKey(name); }

// What the figures of product rows read of the period and of the business:
// for some rows only (their ids and name keys), or for every row.
class PeriodReads {
public:
    PeriodReads(db::Executor& ex, const AppSession& session, const StockPeriod& period, const QDateTime& now,
                const std::vector<db::Product>* only)
        : session_(session), period_(period) {
        const QString& business = session.businessId;
        QStringList ids, suppliers, records;
        if (only) {
            for (const db::Product& p : *only) {
                ids << p.id;
                if (p.supplierId) suppliers << *p.supplierId;
                records << stockDayId(business, p.branchId, p.id, firstLabel());
            }
        }
        const QString idList = jsonArray(ids);

        auto restricted = [&](const QString& sql, const QString& column, int parameter) {
            return sql.arg(only ? restrictedTo(column, parameter) : QString());
        };
        std::vector<db::SqlValue> businessArgs{business};
        if (only) businessArgs.emplace_back(idList);
        // The rows' receipt lines, found by their product.
        const QString ownLines =
            only ? QStringLiteral(" AND sii.rowid IN (SELECT rowid FROM supplier_invoice_items WHERE product_id IN "
                                  "(SELECT value FROM json_each(?2)))")
                 : QString();
        // Some rows' lines first (CROSS JOIN keeps that order), then their invoices.
        const QString lines =
            only ? QStringLiteral("supplier_invoice_items sii CROSS JOIN supplier_invoices si ON si.id = "
                                  "sii.supplier_invoice_id")
                 : QStringLiteral("supplier_invoices si JOIN supplier_invoice_items sii ON sii.supplier_invoice_id = "
                                  "si.id");
        for (const db::ResultRow& r : ex.query(kLastCostSql.arg(lines, ownLines), businessArgs)) {
            lastCost_.insert(db::readText(r.at(0)), db::readMoney(r.at(1)));
        }
        // The main rows' prices serve a row without a buying price of its
        // own or from a receipt: only the names of those rows are read.
        QStringList unpriced;
        if (only) {
            for (const db::Product& p : *only) {
                if (p.costPrice <= Money() && lastCost_.value(p.id) <= Money()) unpriced << nameFoldKey(p.name);
            }
            businessArgs.back() = jsonArray(unpriced);
        }
        // Of the main rows of one name, the last stored gives the prices.
        if (!only || !unpriced.isEmpty()) {
            for (const db::ResultRow& r : ex.query(
                     restricted(kMainRowsSql, QStringLiteral("product_fold_key(NULL, name)"), 2), businessArgs)) {
                mainPrices_.insert(PriceTierResolver::nameKey(db::readText(r.at(0))),
                                   {db::readMoney(r.at(1)), db::readMoney(r.at(2))});
            }
        }
        if (only) businessArgs.back() = jsonArray(suppliers);
        for (const db::ResultRow& r : ex.query(restricted(kSuppliersSql, QStringLiteral("id"), 2), businessArgs)) {
            suppliers_.insert(db::readText(r.at(0)), db::readText(r.at(1)));
        }
        // Today's records, when the period is today (only today's are stored).
        if (isToday(now)) {
            std::vector<db::SqlValue> recordArgs{business, firstLabel()};
            if (only) recordArgs.emplace_back(jsonArray(records));
            for (const db::ResultRow& r : ex.query(only ? kRecordsOfRowsSql : kRecordsSql, recordArgs)) {
                records_.insert(db::readText(r.at(0)),
                                {db::readInteger(r.at(1)), db::readInteger(r.at(2))});
            }
        }
        // The movements booked on the period's days, and on every day after it.
        QStringList rowKeys;
        if (only) {
            for (const db::Product& p : *only) rowKeys << stockDayId(business, p.branchId, p.id, QString());
        }
        const QString sums = kBookedSums.arg(db::stockNetSql());
        const std::vector<db::SqlValue> bookedArgs{firstLabel(), dayText(period.end.date()),
                                                   only ? db::SqlValue(jsonArray(rowKeys)) : db::SqlValue(business)};
        for (const db::ResultRow& r : ex.query((only ? kBookedOfRowsSql : kBookedSql).arg(sums), bookedArgs)) {
            BookedMovements m;
            m.in = db::readInteger(r.at(1));
            m.out = db::readInteger(r.at(2));
            m.deliveries = db::readInteger(r.at(3));
            m.returned = db::readInteger(r.at(4));
            m.adjusted = db::readInteger(r.at(5));
            m.net = db::readInteger(r.at(6));
            m.later = db::readInteger(r.at(7));
            booked_.insert(db::readText(r.at(0)), m);
        }
    }

    // The row's figures; when the period is the business day of `now`, its
    // record is stored unless it holds them already (`wrote` then set).
    StockRow figuresOf(db::Executor& ex, const db::Product& p, const QDateTime& now, bool& wrote) const {
        const QString& business = session_.businessId;
        const BookedMovements moved = booked_.value(stockDayId(business, p.branchId, p.id, QString()));

        StockRow row;
        row.product = p;
        row.stockIn = moved.in;
        row.stockOut = moved.out;
        row.branchDeliveries = moved.deliveries;
        row.returned = moved.returned;
        row.adjusted = moved.adjusted;

        const bool today = isToday(now);
        const QString id = stockDayId(business, p.branchId, p.id, firstLabel());
        const auto stored = records_.constFind(id);
        // The stock at a moment is the stock now, less every movement booked
        // after that moment: the period's end, then its start. (Neither is
        // shown below 0.)
        const qint64 closing = p.quantity - moved.later;
        row.opening = std::max<qint64>(closing - moved.net, 0);
        row.closing = std::max<qint64>(closing, 0);

        if (today && (stored == records_.cend() || stored->closing != row.closing || stored->opening != row.opening)) {
            ex.execute(kRememberSql, {id, business, db::toSql(p.branchId), p.id, firstLabel(), row.opening,
                                      row.closing, db::toSql(now)});
            wrote = true;
        }

        const FallbackPrices main = mainPrices_.value(PriceTierResolver::nameKey(p.name));
        row.buyingPrice = firstPositive({p.costPrice, lastCost_.value(p.id), main.cost, p.basePrice, main.base});
        row.stockRevenue = row.buyingPrice * row.closing;
        row.supplierName = p.supplierId ? suppliers_.value(*p.supplierId, QStringLiteral("-")) : QStringLiteral("-");
        row.createdBy = session_.name;
        return row;
    }

private:
    QString firstLabel() const { return dayText(period_.start.date()); }
    bool isToday(const QDateTime& now) const {
        return period_.mode == StockPeriodMode::Day && period_.isDay(businessDate(now));
    }

    const AppSession& session_;
    const StockPeriod& period_;
    QHash<QString, Money> lastCost_;
    QHash<QString, FallbackPrices> mainPrices_;
    QHash<QString, QString> suppliers_;
    QHash<QString, DayRecord> records_;
    QHash<QString, BookedMovements> booked_;
};

// Above this many rows a computation reads the period's movements of every
// row rather than list the rows in its statements.
constexpr std::size_t kRowsReadByList = 1000;

}  // namespace

namespace {

// The figures of the rows, as compute() gives them. The movements that
// writes outside a transaction noted are booked first.
std::vector<StockRow> figuresOfRows(db::Executor& ex, const AppSession& session,
                                    const std::vector<db::Product>& products, const StockPeriod& period,
                                    const QDateTime& now) {
    db::flushStockBookings(ex, false);
    const PeriodReads reads(ex, session, period, now, products.size() <= kRowsReadByList ? &products : nullptr);
    bool wrote = false;
    std::vector<StockRow> rows;
    rows.reserve(products.size());
    for (const db::Product& p : products) rows.push_back(reads.figuresOf(ex, p, now, wrote));
    if (wrote) ex.markWritten(QStringLiteral("product_stock_days"));
    return rows;
}

// The rows of the keys, in their order.
std::vector<db::Product> productsOf(db::Executor& ex, const db::ProductsTable& products,
                                    const std::vector<kit::RowKey>& keys) {
    std::vector<std::pair<qint64, db::Product>> read;
    read.reserve(keys.size());
    ex.forEachRow(QStringLiteral("SELECT rowid AS report_rowid, * FROM products WHERE rowid IN "
                                 "(SELECT value FROM json_each(?1))"),
                  {kit::rowidsJson(keys)},
                  [&](db::ResultRow&& r) { read.emplace_back(db::readInteger(r.at(0)), products.map(r)); });
    return kit::inKeyOrder(keys, std::move(read));
}

}  // namespace

std::vector<StockRow> StockReport::compute(db::Executor& ex, const AppSession& session,
                                           const std::vector<db::Product>& products, const StockPeriod& period,
                                           const QDateTime& now) {
    return figuresOfRows(ex, session, products, period, now);
}

StockSummary& StockSummary::operator+=(const StockSummary& other) {
    rows += other.rows;
    lowStock += other.lowStock;
    outOfStock += other.outOfStock;
    return *this;
}

kit::KeysetList StockReport::rowList(const AppSession& session, const QString& search) {
    kit::KeysetList list;
    list.table = QStringLiteral("products");
    list.index = QStringLiteral("products_business_branch_name");
    list.args = {session.businessId};
    if (const std::optional<QString> branch = listedBranchOf(viewerOf(session))) {
        list.args.emplace_back(*branch);
        list.where = QStringLiteral("business_id = ?1 AND branch_id = ?2");
    } else {
        list.where = QStringLiteral("business_id = ?1 AND branch_id IS NULL");
    }
    list.where += QStringLiteral(" AND is_deleted = 0");
    list.keyColumns = {QStringLiteral("name"), QStringLiteral("rowid")};
    list.order = {QStringLiteral("name"), QStringLiteral("rowid")};
    list.orderOfKey = {QStringLiteral("%1"), QStringLiteral("%2")};
    list.filter = kit::notKindConditionSql(kit::ProductKind::RawMaterial);
    if (!search.isEmpty()) {
        list.args.emplace_back(search.toLower());
        list.filter += QStringLiteral(" AND (folded_contains(name, ?%1) OR folded_contains(sku, ?%1))")
                           .arg(list.args.size());
    }
    return list;
}

std::vector<StockRow> StockReport::rowsOf(db::Executor& ex, const db::ProductsTable& products,
                                          const AppSession& session, const StockPeriod& period, const QDateTime& now,
                                          const std::vector<kit::RowKey>& keys) {
    if (keys.empty()) return {};
    return ex.transaction([&] { return compute(ex, session, productsOf(ex, products, keys), period, now); });
}

StockReport::SummarySlice StockReport::summarizeSlice(db::Executor& ex, const db::ProductsTable& products,
                                                      const AppSession& session, const StockPeriod& period,
                                                      const QDateTime& now, const kit::RowKey& after, qint64 budget,
                                                      SummaryPass* pass) {
    return ex.transaction([&] {
        SummarySlice slice;
        std::vector<kit::RowKey> keys;
        const kit::KeyScanEnd end =
            rowList(session, QString()).scan(ex, after, budget, [&](kit::RowKey&& key) { keys.push_back(std::move(key)); });
        slice.resume = end.resume;
        slice.end = end.end;
        (void)products;
        (void)now;
        if (keys.empty()) return slice;
        // What the days after the period booked, of every row of the
        // business: read once a pass, from the records by day.
        db::flushStockBookings(ex, false);
        std::shared_ptr<const QHash<QString, qint64>> later = pass ? pass->later : nullptr;
        if (!later || after.empty()) {
            auto read = std::make_shared<QHash<QString, qint64>>();
            for (const db::ResultRow& r : ex.query(kLaterOfBusinessSql.arg(db::stockNetSql()),
                                                   {session.businessId, dayText(period.end.date())}))
                read->insert(db::readText(r.at(0)), db::readInteger(r.at(1)));
            later = std::move(read);
            if (pass) pass->later = later;
        }
        // Each row's closing stock: its stock less those (never below 0).
        ex.forEachRow(QStringLiteral("SELECT id, quantity, min_stock FROM products WHERE rowid IN (SELECT value FROM "
                                     "json_each(?1))"),
                      {kit::rowidsJson(keys)}, [&](db::ResultRow&& r) {
                          const qint64 closing =
                              std::max<qint64>(db::readInteger(r.at(1)) - later->value(db::readText(r.at(0))), 0);
                          ++slice.summary.rows;
                          if (closing == 0) ++slice.summary.outOfStock;
                          if (closing >= 1 && closing <= db::readInteger(r.at(2))) ++slice.summary.lowStock;
                      });
        return slice;
    });
}

StockSummary StockReport::summarize(db::Executor& ex, const db::ProductsTable& products, const AppSession& session,
                                    const StockPeriod& period, const QDateTime& now) {
    StockSummary summary;
    SummarySlice slice;
    SummaryPass pass;
    do {
        slice = summarizeSlice(ex, products, session, period, now, slice.resume, kSummarySlice, &pass);
        summary += slice.summary;
    } while (!slice.end);
    return summary;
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
