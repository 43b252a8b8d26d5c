// The stock report on the shared business fixture (100,000 products of which
// 20,000 main rows, 1,000,000 sales with 3,000,000 items, 50,000 invoices), for
// one past day as an administrator sees it: the screen's reads (the count and
// the first window of 100 rows with their figures, and a search keystroke)
// against the bare SELECT of the rows shown; and the summary of every main
// row's figures against one hand-written SQL aggregate giving the same
// figures on the same worker. A past day writes no daily record, so all only read.
#include "core/platform/local_time_zone.h"
#include "core/platform/memory_reuse.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "presentation/kit/app/row_window.h"
#include "services/products/stock_period.h"

#include "bench_support.h"
#include "business_fixture.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace vx;
using bench::await;
using bench::BusinessFixture;

const QDate kStockDay(2025, 6, 15);
const QDateTime kStockNow(QDate(2026, 3, 11), QTime(9, 0), Qt::UTC);

AppSession stockAdmin() {
    return AppSession{.userId = "u1", .businessId = "b1", .branchId = std::nullopt, .name = "Ann",
                      .businessName = "Acme Traders", .email = "ann@acme.test", .role = "admin"};
}

std::shared_ptr<db::AppDatabase> stockDatabase() {
    static std::shared_ptr<db::AppDatabase> database =
        std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(BusinessFixture::freshCopy()));
    return database;
}

// Every movement, receipt, price and record of the day in one statement; the
// net movement and the closing stock are sums of its columns.
const char* const kHandWrittenReport = R"(
WITH m AS (
  SELECT oi.product_id AS pid, oi.product_name AS pname,
    SUM(CASE WHEN o.is_return = 1 THEN oi.quantity ELSE 0 END) AS r,
    SUM(CASE WHEN o.is_return = 0 AND substr(o.order_number, 1, 5) = 'BORD-' THEN oi.quantity ELSE 0 END) AS b,
    SUM(CASE WHEN o.is_return = 0 AND substr(o.order_number, 1, 5) <> 'BORD-' THEN oi.quantity ELSE 0 END) AS s
  FROM orders o JOIN order_items oi ON oi.order_id = o.id
  WHERE o.business_id = ?1 AND o.is_deleted = 0 AND o.status = 'completed'
    AND o.created_at >= ?2 AND o.created_at < ?3
  GROUP BY 1, 2),
byid AS (SELECT pid, SUM(r) AS r, SUM(b) AS b, SUM(s) AS s FROM m GROUP BY pid),
inv AS (SELECT ii.product_id AS pid, SUM(ii.quantity) AS q
  FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id
  WHERE i.business_id = ?1 AND i.is_deleted = 0 AND i.created_at >= ?2 AND i.created_at < ?3
    AND ii.product_id IS NOT NULL GROUP BY 1),
byname AS (SELECT lower(trim(pname)) AS k, pid, SUM(r) AS r, SUM(b) AS b FROM m GROUP BY 1, 2),
rec AS (SELECT sii.product_id AS pid, SUM(sii.quantity) AS q
  FROM supplier_invoices si JOIN supplier_invoice_items sii ON sii.supplier_invoice_id = si.id
  WHERE si.business_id = ?1 AND si.created_at >= ?2 AND si.created_at < ?3 GROUP BY 1),
cost AS (SELECT sii.product_id AS pid, sii.unit_cost AS c, MAX(si.created_at)
  FROM supplier_invoices si JOIN supplier_invoice_items sii ON sii.supplier_invoice_id = si.id
  WHERE si.business_id = ?1 AND sii.unit_cost > 0 GROUP BY 1),
main AS (SELECT lower(trim(name)) AS k, cost_price AS c, base_price AS b, MAX(rowid)
  FROM products WHERE business_id = ?1 AND is_deleted = 0 AND branch_id IS NULL GROUP BY 1)
SELECT p.id, p.quantity,
  COALESCE(rec.q, 0),
  COALESCE(byid.s, 0) + COALESCE(inv.q, 0),
  COALESCE(byid.b, 0) + COALESCE((SELECT SUM(n.b) FROM byname n WHERE n.k = lower(trim(p.name)) AND n.pid IS NOT p.id), 0),
  COALESCE(byid.r, 0) + COALESCE((SELECT SUM(n.r) FROM byname n WHERE n.k = lower(trim(p.name)) AND n.pid IS NOT p.id), 0),
  CASE WHEN p.cost_price > 0 THEN p.cost_price WHEN cost.c > 0 THEN cost.c WHEN main.c > 0 THEN main.c
       WHEN p.base_price > 0 THEN p.base_price WHEN main.b > 0 THEN main.b ELSE 0 END,
  COALESCE(s.name, '-'),
  COALESCE(d.opening_stock, prev.closing_stock, p.quantity)
FROM products p
LEFT JOIN byid ON byid.pid = p.id
LEFT JOIN inv ON inv.pid = p.id
LEFT JOIN rec ON rec.pid = p.id
LEFT JOIN cost ON cost.pid = p.id
LEFT JOIN main ON main.k = lower(trim(p.name))
LEFT JOIN suppliers s ON s.id = p.supplier_id AND s.business_id = ?1
LEFT JOIN product_stock_days d ON d.id = ?1 || ':main:' || p.id || ':' || ?4
LEFT JOIN product_stock_days prev ON prev.id = ?1 || ':main:' || p.id || ':' || ?5
WHERE p.business_id = ?1 AND p.is_deleted = 0 AND (p.category_id IS NULL OR p.category_id <> '__raw_material__')
  AND p.branch_id IS NULL
ORDER BY p.name)";

struct HandRow {
    qint64 closing;
    double value;
};

std::vector<HandRow> handWrittenReport(db::AppDatabase& database) {
    const stock::StockPeriod period = stock::StockPeriod::of(stock::StockPeriodMode::Day, kStockDay);
    return await(database.run([period](db::Executor& ex) {
        std::vector<HandRow> out;
        const auto rows =
            ex.query(QString::fromUtf8(kHandWrittenReport),
                     {QStringLiteral("b1"), db::toSql(period.start), db::toSql(period.end), period.label,
                      period.start.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))});
        out.reserve(rows.size());
        for (const auto& r : rows) {
            const qint64 net = db::readInteger(r.at(2)) + db::readInteger(r.at(5)) - db::readInteger(r.at(4)) -
                               db::readInteger(r.at(3));
            const qint64 closing = std::max<qint64>(db::readInteger(r.at(8)) + net, 0);
            out.push_back({closing, db::readReal(r.at(6)) * double(closing)});
        }
        return out;
    }));
}

std::vector<stock::StockRow> serviceReport(db::AppDatabase& database) {
    return await(stock::StockReport::load(database, stockAdmin(),
                                          stock::StockPeriod::of(stock::StockPeriodMode::Day, kStockDay), kStockNow));
}

// Both ways give the same figures, or the comparison means nothing.
void checkSameFigures() {
    db::AppDatabase& database = *stockDatabase();
    const auto service = serviceReport(database);
    const auto hand = handWrittenReport(database);
    bool same = service.size() == hand.size();
    qint64 moved = 0;
    for (size_t i = 0; same && i < service.size(); ++i) {
        same = service[i].closing == hand[i].closing &&
               std::abs(service[i].stockRevenue.toReal() - hand[i].value) < 0.01;
        moved += service[i].stockOut;
    }
    std::fprintf(stderr, "stock report: %zu rows, %lld units sold on the day, figures %s\n", service.size(),
                 static_cast<long long>(moved), same ? "equal" : "DIFFERENT");
    if (!same) std::abort();
}

// The summary of every main row (how many, how many low or out of stock):
// every row's figures, one row at a time.
void BM_StockSummaryDay(benchmark::State& state) {
    db::AppDatabase& database = *stockDatabase();
    const stock::StockPeriod period = stock::StockPeriod::of(stock::StockPeriodMode::Day, kStockDay);
    for (auto _ : state) {
        benchmark::DoNotOptimize(await(database.run([products = database.products(), period](db::Executor& ex) {
            return stock::StockReport::summarize(ex, products, stockAdmin(), period, kStockNow);
        })));
    }
}
BENCHMARK(BM_StockSummaryDay)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

void BM_HandWrittenStockReportDay(benchmark::State& state) {
    db::AppDatabase& database = *stockDatabase();
    for (auto _ : state) benchmark::DoNotOptimize(handWrittenReport(database));
}
BENCHMARK(BM_HandWrittenStockReportDay)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

// --- The screen's reads: a window at a time -------------------------------------

RowSource<stock::StockRow> stockRows(db::AppDatabase& database, const QString& search) {
    const stock::StockPeriod period = stock::StockPeriod::of(stock::StockPeriodMode::Day, kStockDay);
    return RowSource<stock::StockRow>{
        [search](db::Executor& ex) { return stock::StockReport::countRows(ex, stockAdmin(), search); },
        [products = database.products(), search, period](db::Executor& ex, qint64 offset, qint64 limit) {
            return stock::StockReport::window(ex, products, stockAdmin(), search, period, kStockNow, offset, limit);
        }};
}

// Every row of the statement, each column read as text; the number of rows.
std::size_t readShownRows(db::Executor& ex, const char* sql, const QByteArray& needle = {}) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(ex.handle(), sql, -1, &stmt, nullptr);
    if (!needle.isEmpty()) sqlite3_bind_text(stmt, 1, needle.constData(), int(needle.size()), SQLITE_STATIC);
    std::size_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

void waitForFirstRows(RowWindow<stock::StockRow>& rows) {
    while (rows.loading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// From nothing to what the report paints first: the number of rows and the
// figures of the first window of them.
void BM_StockReportFirstWindow(benchmark::State& state) {
    db::AppDatabase& database = *stockDatabase();
    int rows = 0;
    for (auto _ : state) {
        RowWindow<stock::StockRow> window(database);
        window.setSource(stockRows(database, QString()));
        waitForFirstRows(window);
        rows = window.count();
        benchmark::DoNotOptimize(window.peek(0));
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_StockReportFirstWindow)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(40));

// The bare SELECT of the rows shown first: the first 100 main rows by name.
void BM_HandWrittenStockFirstWindow(benchmark::State& state) {
    db::AppDatabase& database = *stockDatabase();
    for (auto _ : state) {
        benchmark::DoNotOptimize(await(database.run([](db::Executor& ex) {
            return readShownRows(ex, "SELECT * FROM products WHERE business_id = 'b1' AND is_deleted = 0 "
                                     "AND (category_id IS NULL OR category_id <> '__raw_material__') "
                                     "AND branch_id IS NULL ORDER BY name LIMIT 100");
        })));
    }
}
BENCHMARK(BM_HandWrittenStockFirstWindow)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(40));

// Keystrokes of a search, each a longer text: "p", "pr", ... "product 1234"
// (a prefix of every name in another letter case).
const QString kStockTyped = QStringLiteral("product 1234");

void BM_StockSearchKeystroke(benchmark::State& state) {
    db::AppDatabase& database = *stockDatabase();
    RowWindow<stock::StockRow> window(database);
    window.setSource(stockRows(database, QString()));
    waitForFirstRows(window);
    int k = 0;
    for (auto _ : state) {
        window.setSource(stockRows(database, kStockTyped.left(1 + k++ % int(kStockTyped.size()))));
        waitForFirstRows(window);
        benchmark::DoNotOptimize(window.peek(0));
    }
    state.counters["rows kept"] = double(window.keptBlockCount() * window.blockSize());
}
BENCHMARK(BM_StockSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(120));

// The bare SELECT of the rows shown after the same keystrokes: the first 100
// rows of a LIKE query of names and codes (LIKE folds ASCII letters only).
void BM_RawLikeStockSearch(benchmark::State& state) {
    db::AppDatabase& database = *stockDatabase();
    int k = 0;
    for (auto _ : state) {
        const QByteArray needle = "%" + kStockTyped.left(1 + k++ % int(kStockTyped.size())).toUtf8() + "%";
        benchmark::DoNotOptimize(await(database.run([needle](db::Executor& ex) {
            return readShownRows(ex, "SELECT * FROM products WHERE business_id = 'b1' AND is_deleted = 0 "
                                     "AND (category_id IS NULL OR category_id <> '__raw_material__') "
                                     "AND branch_id IS NULL AND (name LIKE ?1 OR sku LIKE ?1) "
                                     "ORDER BY name LIMIT 100",
                                 needle);
        })));
    }
}
BENCHMARK(BM_RawLikeStockSearch)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(120));

}  // namespace

int main(int argc, char** argv) {
    // As the application does at its start.
    pinLocalTimeZone();
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    checkSameFigures();
    return vx::bench::runSelectedBenchmarks(argc, argv);
}
