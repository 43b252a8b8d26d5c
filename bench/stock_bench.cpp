// The stock report screen, as an administrator sees it (the main rows), on
// the shared business fixture (100,000 products of which 20,000 main rows,
// 1,000,000 sales with 3,000,000 items, 50,000 invoices) and on a copy
// enlarged by 900,000 main rows (920,000 rows): from the screen's creation to
// its first painted frame of rows with their figures (today's report), from
// the choice of a period (one past day, the year 2025) to its painted first
// rows, and from a search keystroke to the painted first rows of the matches
// (that past day), each with the longest stretch the window's thread was
// held meanwhile; against hand-written SQL that gives the same first 100 rows
// with the same figures (the rows' movements of the period found through
// their own lines, as the hand-writer would), compared before the first timed
// run for every period and keystroke: the program stops when they differ.
// Past periods write no daily record, so the twins read what the screen read.
//
// Counters of the screen's runs: median_ms and slowest_ms, held_ms and
// held_cpu_ms the longest stretch of the window's thread in wall and
// processor time (the screen's construction included).
#include "data/local/app_database.h"
#include "presentation/products/product_stock_controller.h"
#include "presentation/products/product_stock_screen.h"
#include "services/products/stock_period.h"
#include "services/sync/sync_notifier.h"

#include "list_screen_timing.h"
#include "signed_in_shop.h"

#include <QLineEdit>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace vx;
using bench::await;
using bench::BusinessFixture;
using bench::PaintWatch;
using bench::SignedInShop;
using bench::ThreadHold;
using bench::Timings;
using bench::timeFirstWindows;
using bench::turnUntil;

const QDate kStockDay(2025, 6, 15);
const int kAddedRows = bench::scaled(900'000);
const char* const kSizeLabel[] = {"20,000 rows", "920,000 rows"};

// Adds the main rows "Product 100000" .. "Product 999999" (at full size), in
// one transaction.
void enlarge(SignedInShop& shop) {
    await(shop.db->run([](db::Executor& ex) {
        ex.transaction([&] {
            const int first = BusinessFixture::kProducts;
            for (int i = first; i < first + kAddedRows; ++i) {
                ex.execute(QStringLiteral("INSERT INTO products (id, business_id, name, sku, base_price, cost_price, "
                                          "quantity, min_stock, created_at, updated_at) VALUES (?1, 'b1', ?2, ?3, ?4, "
                                          "?5, ?6, 5, 1735689600, 1735689600)"),
                           {QStringLiteral("p%1").arg(i), QStringLiteral("Product %1").arg(i),
                            QStringLiteral("SKU-%1").arg(i), double(1000 + i % 5000), double(600 + i % 3000),
                            qint64(i % 7)});
            }
        });
        return 0;
    }));
}

SignedInShop& shop(int size) {
    // Kept to the end of the run (never destroyed after the application object).
    static auto& shops = *new std::map<int, SignedInShop*>;
    SignedInShop*& made = shops[size];
    if (made) return *made;
    made = new SignedInShop;
    if (size == 1) enlarge(*made);
    return *made;
}

// --- The hand-written twin ----------------------------------------------------------

// The first 100 main rows by name (equal names as stored) that pass the
// search, with what their figures come from: the till's completed orders
// (their own lines, and returns and branch orders naming their name), the
// live invoices and the receipts, of the period [?2, ?3) and of the time
// after it (from ?3 on), the last buying price, the main rows' prices by name,
// the supplier, and the changes recorded on the period's days (its first
// day ?4 to its end ?5) and after. ?6 the lower-cased search.
const char* const kTwinSql = R"(
WITH shown AS (
  SELECT rowid AS r, * FROM products WHERE business_id = 'b1' AND branch_id IS NULL AND is_deleted = 0
    AND (category_id IS NULL OR category_id <> '__raw_material__') AND (description IS NULL OR description <> 'RAW_MATERIAL')
    AND (?6 = '' OR folded_contains(name, ?6) OR folded_contains(sku, ?6))
  ORDER BY name, rowid LIMIT 100),
lines AS (
  SELECT oi.product_id AS pid, lower(trim(oi.product_name)) AS k, o.created_at >= ?3 AS later,
    SUM(CASE WHEN o.is_return = 1 THEN oi.quantity ELSE 0 END) AS ret,
    SUM(CASE WHEN o.is_return = 0 AND substr(o.order_number, 1, 5) = 'BORD-' THEN oi.quantity ELSE 0 END) AS bord,
    SUM(CASE WHEN o.is_return = 0 AND substr(o.order_number, 1, 5) <> 'BORD-' THEN oi.quantity ELSE 0 END) AS sold
  FROM order_items oi CROSS JOIN orders o ON o.id = oi.order_id
  WHERE oi.rowid IN (SELECT rowid FROM order_items WHERE product_id IN (SELECT id FROM shown)
                     UNION SELECT rowid FROM order_items WHERE product_fold_key(NULL, product_name) IN
                       (SELECT product_fold_key(NULL, name) FROM shown))
    AND o.business_id = 'b1' AND o.is_deleted = 0 AND o.status = 'completed' AND o.created_at >= ?2
  GROUP BY 1, 2, 3),
net AS (
  SELECT p.id, l.later,
    COALESCE((SELECT SUM(ret) FROM lines m WHERE m.later = l.later AND (m.pid = p.id OR m.k = lower(trim(p.name)))), 0)
    - COALESCE((SELECT SUM(bord) FROM lines m WHERE m.later = l.later AND (m.pid = p.id OR m.k = lower(trim(p.name)))), 0)
    - COALESCE((SELECT SUM(sold) FROM lines m WHERE m.later = l.later AND m.pid = p.id), 0)
    - COALESCE((SELECT SUM(ii.quantity) FROM invoice_items ii CROSS JOIN invoices i ON i.id = ii.invoice_id
                WHERE ii.product_id = p.id AND i.business_id = 'b1' AND i.is_deleted = 0
                  AND i.created_at >= ?2 AND (i.created_at >= ?3) = l.later), 0)
    + COALESCE((SELECT SUM(sii.quantity) FROM supplier_invoice_items sii CROSS JOIN supplier_invoices si
            ON si.id = sii.supplier_invoice_id WHERE sii.product_id = p.id AND si.business_id = 'b1'
              AND si.created_at >= ?2 AND (si.created_at >= ?3) = l.later), 0)
    + COALESCE((SELECT SUM(d.adjusted_stock) FROM product_stock_days d
                WHERE d.id >= 'b1:main:' || p.id || ':' || CASE WHEN l.later THEN ?5 ELSE ?4 END
                  AND d.id < 'b1:main:' || p.id || ':' || CASE WHEN l.later THEN '~' ELSE ?5 END), 0) AS moved
  FROM shown p, (SELECT 0 AS later UNION ALL SELECT 1) l)
SELECT p.id,
  p.quantity,
  (SELECT moved FROM net WHERE net.id = p.id AND net.later = 0),
  (SELECT moved FROM net WHERE net.id = p.id AND net.later = 1),
  CASE WHEN p.cost_price > 0 THEN p.cost_price ELSE COALESCE(
    (SELECT sii.unit_cost FROM supplier_invoice_items sii CROSS JOIN supplier_invoices si ON si.id = sii.supplier_invoice_id
     WHERE sii.product_id = p.id AND si.business_id = 'b1' AND sii.unit_cost > 0 ORDER BY si.created_at DESC LIMIT 1),
    p.base_price) END,
  COALESCE(s.name, '-')
FROM shown p
LEFT JOIN suppliers s ON s.id = p.supplier_id AND s.business_id = 'b1'
ORDER BY p.name, p.r)";

// A row as both ways give it: its id, closing stock and stock value (in cents).
QStringList handWrittenRows(SignedInShop& s, const stock::StockPeriod& period, const QString& search) {
    return await(s.db->run([period, search](db::Executor& ex) {
        QStringList rows;
        ex.forEachRow(QString::fromUtf8(kTwinSql),
                      {QStringLiteral("b1"), db::toSql(period.start), db::toSql(period.end),
                       period.start.date().toString(QStringLiteral("yyyy-MM-dd")),
                       period.end.date().toString(QStringLiteral("yyyy-MM-dd")), search.toLower()},
                      [&](db::ResultRow&& r) {
                          // The stock at the period's end: the stock now less what moved after it.
                          const qint64 closing =
                              std::max<qint64>(db::readInteger(r.at(1)) - db::readInteger(r.at(3)), 0);
                          const qint64 cents = qint64(std::llround(db::readReal(r.at(4)) * 100)) * closing;
                          rows << QStringLiteral("%1 %2 %3 %4")
                                      .arg(db::readText(r.at(0)))
                                      .arg(closing)
                                      .arg(cents)
                                      .arg(db::readText(r.at(5)));
                      });
        return rows;
    }));
}

QStringList shownRows(ProductStockController& report) {
    QStringList rows;
    for (int row = 0; row < std::min(report.shownCount(), 100); ++row) {
        report.rows().at(row);
        turnUntil([&] { return report.rows().peek(row) != nullptr; });
        const stock::StockRow& r = *report.rows().peek(row);
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(r.product.id)
                    .arg(r.closing)
                    .arg(qint64(std::llround(r.buyingPrice.toReal() * 100)) * r.closing)
                    .arg(r.supplierName);
    }
    return rows;
}

bool firstRowsShown(ProductStockScreen& screen) {
    const ProductStockController& report = screen.controller();
    if (report.loading() || report.rows().loading()) return false;
    return report.shownCount() == 0 || report.rows().peek(0);
}

// The periods compared and measured: the past day, and the year 2025.
stock::StockPeriod periodOf(int kind) {
    return stock::StockPeriod::of(kind == 0 ? stock::StockPeriodMode::Day : stock::StockPeriodMode::Year, kStockDay);
}
const char* const kPeriodLabel[] = {"one past day", "the year 2025"};

void choose(ProductStockController& report, int kind) {
    report.setMode(kind == 0 ? stock::StockPeriodMode::Day : stock::StockPeriodMode::Year);
    report.setDate(kStockDay);
}

// Keystrokes of a search, each a longer text: "p", "pr", ... "product 1234"
// (a prefix of every name in another letter case), or "1", "12", ...
// "12345" (inside the names and codes).
const QString kTyped[] = {QStringLiteral("product 1234"), QStringLiteral("12345")};
const char* kTypedLabel[] = {"prefix in another case", "inside the name"};

QString keystroke(int kind, int k) { return kTyped[kind].left(1 + k % int(kTyped[kind].size())); }

// The screen's first rows against the twin's, for both periods and every keystroke.
void compareOnce(int size) {
    static std::set<int> compared;
    if (!compared.insert(size).second) return;
    SignedInShop& s = shop(size);
    ProductStockController report(s.container);
    for (int period = 0; period < 2; ++period) {
        choose(report, period);
        turnUntil([&] { return !report.loading() && !report.rows().loading(); });
        bench::compareRows(kPeriodLabel[period], shownRows(report), handWrittenRows(s, periodOf(period), QString()));
    }
    choose(report, 0);
    for (int kind = 0; kind < 2; ++kind) {
        for (int k = 0; k < int(kTyped[kind].size()); ++k) {
            report.setSearch(keystroke(kind, k));
            turnUntil([&] { return !report.loading() && !report.rows().loading(); });
            bench::compareRows(qPrintable(keystroke(kind, k)), shownRows(report),
                               handWrittenRows(s, periodOf(0), keystroke(kind, k)));
        }
    }
}

// --- The screen ---------------------------------------------------------------------

// The synchronisation that a shown report starts (offline here, it waits for a
// second reading of the network) ends before the benchmark does: the shops
// stay to the end of the program, and a run left waiting then is not ended.
void waitForTheSync(SignedInShop& s) {
    turnUntil([&] { return s.container.read(syncProvider).tasksGoing() == 0; });
}

// From the screen's creation to its first painted frame of today's rows.
void BM_StockReportFirstWindow(benchmark::State& state) {
    const int size = int(state.range(0));
    compareOnce(size);
    SignedInShop& s = shop(size);
    timeFirstWindows(
        state, *s.db, [&] { return std::make_unique<ProductStockScreen>(s.container); },
        [](ProductStockScreen& screen) { return screen.table(); },
        [](ProductStockScreen& screen) { return firstRowsShown(screen); });
    waitForTheSync(s);
    state.SetLabel(kSizeLabel[size]);
}
BENCHMARK(BM_StockReportFirstWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(12));

// From the choice of a period to the painted first rows of it.
void BM_StockReportPeriod(benchmark::State& state) {
    const int size = int(state.range(0));
    const int period = int(state.range(1));
    compareOnce(size);
    SignedInShop& s = shop(size);
    ProductStockScreen screen(s.container);
    screen.resize(1200, 800);
    screen.show();
    turnUntil([&] { return firstRowsShown(screen); });
    PaintWatch painted(screen.table(), [&] { return firstRowsShown(screen); });
    ThreadHold hold;
    Timings timings;
    int k = 0;
    for (auto _ : state) {
        // Every other run goes back to today, not timed.
        state.PauseTiming();
        screen.controller().setDate(k++ % 2 ? kStockDay.addDays(1) : kStockDay.addDays(-1));
        turnUntil([&] { return firstRowsShown(screen); });
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        hold.reset();
        painted.rearm();
        choose(screen.controller(), period);
        turnUntil([&] { return painted.painted(); });
        timings.add(double(clock.nsecsElapsed()) / 1e6, hold);
    }
    timings.report(state);
    waitForTheSync(s);
    state.SetLabel(std::string(kSizeLabel[size]) + ", " + kPeriodLabel[period]);
}
BENCHMARK(BM_StockReportPeriod)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(12));

void BM_HandWrittenStockPeriod(benchmark::State& state) {
    const int size = int(state.range(0));
    const int period = int(state.range(1));
    compareOnce(size);
    SignedInShop& s = shop(size);
    for (auto _ : state) benchmark::DoNotOptimize(handWrittenRows(s, periodOf(period), QString()));
    state.SetLabel(std::string(kSizeLabel[size]) + ", " + kPeriodLabel[period]);
}
BENCHMARK(BM_HandWrittenStockPeriod)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(12));

// From the keystroke in the search field to the painted first rows of the
// matches, for the past day.
void BM_StockSearchKeystroke(benchmark::State& state) {
    const int size = int(state.range(0));
    const int kind = int(state.range(1));
    compareOnce(size);
    SignedInShop& s = shop(size);
    ProductStockScreen screen(s.container);
    screen.resize(1200, 800);
    screen.show();
    choose(screen.controller(), 0);
    turnUntil([&] { return firstRowsShown(screen); });
    PaintWatch painted(screen.table(), [&] { return firstRowsShown(screen); });
    ThreadHold hold;
    Timings timings;
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        hold.reset();
        painted.rearm();
        screen.searchField()->setText(keystroke(kind, k++));
        turnUntil([&] { return painted.painted(); });
        timings.add(double(clock.nsecsElapsed()) / 1e6, hold);
    }
    timings.report(state);
    waitForTheSync(s);
    state.SetLabel(std::string(kSizeLabel[size]) + ", " + kTypedLabel[kind]);
}
BENCHMARK(BM_StockSearchKeystroke)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(24));

void BM_HandWrittenStockSearch(benchmark::State& state) {
    const int size = int(state.range(0));
    const int kind = int(state.range(1));
    compareOnce(size);
    SignedInShop& s = shop(size);
    Timings timings;
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(handWrittenRows(s, periodOf(0), keystroke(kind, k++)));
        timings.add(double(clock.nsecsElapsed()) / 1e6, 0);
    }
    timings.report(state);
    state.SetLabel(std::string(kSizeLabel[size]) + ", " + kTypedLabel[kind]);
}
BENCHMARK(BM_HandWrittenStockSearch)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(24));

// The summary of every main row of the past day (how many, how many low or
// out of stock), summed a slice of rows at a time in one job.
void BM_StockSummaryDay(benchmark::State& state) {
    const int size = int(state.range(0));
    SignedInShop& s = shop(size);
    const stock::StockPeriod period = periodOf(0);
    stock::StockSummary summary;
    for (auto _ : state) {
        summary = await(s.db->run([products = s.db->products(), user = s.user, period](db::Executor& ex) {
            return stock::StockReport::summarize(ex, products, user, period, QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
        }));
    }
    state.counters["rows"] = double(summary.rows);
    state.SetLabel(kSizeLabel[size]);
}
BENCHMARK(BM_StockSummaryDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runScreenBenchmarks(argc, argv); }
