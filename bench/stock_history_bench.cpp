// The stock report at a large shop's size (stock_history_fixture.h: 100,000
// main and 100,000 branch rows), on two years of till orders (1,000,000)
// against one.
//
// Measured for the head office (an administrator: the main rows) and for an
// employee of the branch (its rows), on each history (the benchmark's first
// argument, its years), for today, a day two weeks ago, this month, last
// month and this year, as the screen reads them:
// - the first window: the keys of the report's first 50 rows
//   (StockReport::rowList) and their figures (StockReport::rowsOf);
// - the summary of every row (StockReport::summarize: how many, how many low
//   or out of stock).
// Counters: median_ms, first_ms (the first run's), and on the two-year run
// vs_one_year, its median over the one-year run's (the aims: 1 s a view at
// most on two cores, and 1.2 at most against the one-year history).
//
// Checked as each run ends (not timed), on both files, the program stopping
// on a difference: every view's summary equals the one worked out here from
// the generated orders (each row's stock now plus what it sold after the
// view), and its first window's rows have the sales, the opening and the
// closing stock worked out the same way; before a view's first window, so
// have the rows of the five products that sold most in it.
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "services/products/stock_period.h"

#include "bench_support.h"
#include "stock_history_fixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vx;
using bench::await;

using namespace bench::history;

constexpr int kWindow = 50;

const AppSession* const kWho[] = {&kAdmin, &kClerk};
const char* const kWhoLabel[] = {"head office", "branch"};

// --- The views --------------------------------------------------------------------------

struct View {
    const char* label;
    stock::StockPeriodMode mode;
    QDate date;
};
const View kViews[] = {
    {"today", stock::StockPeriodMode::Day, kToday},
    {"a day two weeks ago", stock::StockPeriodMode::Day, kToday.addDays(-14)},
    {"this month", stock::StockPeriodMode::Month, kToday},
    {"last month", stock::StockPeriodMode::Month, kToday.addMonths(-1)},
    {"this year", stock::StockPeriodMode::Year, kToday},
};
constexpr int kViewCount = int(std::size(kViews));

stock::StockPeriod periodOf(int view) { return stock::StockPeriod::of(kViews[view].mode, kViews[view].date); }

// --- The files ----------------------------------------------------------------------------

std::map<int, std::shared_ptr<db::AppDatabase>>& files() {
    static std::map<int, std::shared_ptr<db::AppDatabase>> opened;
    return opened;
}

db::AppDatabase& history(int years) {
    std::shared_ptr<db::AppDatabase>& db = files()[years];
    if (db) return *db;
    const QString path = filePath(years);
    // (No ANALYZE: the application runs none, and its plans are those of a file without statistics.)
    db = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(path));
    return *db;
}

// --- The reads, as the screen makes them ----------------------------------------------

std::vector<stock::StockRow> firstWindow(db::AppDatabase& db, const AppSession& who, const stock::StockPeriod& p) {
    return await(db.run([products = db.products(), who, p](db::Executor& ex) {
        const std::vector<kit::RowKey> keys =
            stock::StockReport::rowList(who, QString()).keysAfter(ex, {}, {}, kWindow);
        return stock::StockReport::rowsOf(ex, products, who, p, kNow, keys);
    }));
}

stock::StockSummary summaryOf(db::AppDatabase& db, const AppSession& who, const stock::StockPeriod& p) {
    return await(db.run([products = db.products(), who, p](db::Executor& ex) {
        return stock::StockReport::summarize(ex, products, who, p, kNow);
    }));
}

// The rows of some ids, read as the screen reads a window of their keys.
std::vector<stock::StockRow> rowsOfIds(db::AppDatabase& db, const AppSession& who, const stock::StockPeriod& p,
                                       const QStringList& ids) {
    return await(db.run([products = db.products(), who, p, ids](db::Executor& ex) {
        std::vector<kit::RowKey> keys;
        for (const QString& id : ids) {
            for (const db::ResultRow& r :
                 ex.query(QStringLiteral("SELECT name, rowid FROM products WHERE id = ?1"), {id}))
                keys.push_back({db::readText(r.at(0)), db::readInteger(r.at(1))});
        }
        return stock::StockReport::rowsOf(ex, products, who, p, kNow, keys);
    }));
}

// --- The checks ---------------------------------------------------------------------------

// Worked out from the generated orders: each row's pieces sold in a view and
// after it, for each side and view.
struct HandFigures {
    std::vector<qint64> sold, later;
};
using Hand = std::array<std::array<HandFigures, kViewCount>, 2>;

const Hand& hand() {
    static const Hand figures = [] {
        Hand h;
        std::array<qint64, kViewCount> start{}, end{};
        for (int v = 0; v < kViewCount; ++v) {
            start[v] = periodOf(v).start.toSecsSinceEpoch();
            end[v] = periodOf(v).end.toSecsSinceEpoch();
            for (int side = 0; side < 2; ++side) {
                h[side][v].sold.assign(kProducts, 0);
                h[side][v].later.assign(kProducts, 0);
            }
        }
        // The orders older than a year fall before every view, in either file.
        for (qint64 k = 0; k < ordersOf(1); ++k) {
            const qint64 t = orderTime(k);
            for (int l = 0; l < linesOf(k); ++l) {
                for (int v = 0; v < kViewCount; ++v) {
                    HandFigures& f = h[sideOf(k)][v];
                    if (t >= end[v]) f.later[rowOf(k, l)] += piecesOf(k, l);
                    else if (t >= start[v]) f.sold[rowOf(k, l)] += piecesOf(k, l);
                }
            }
        }
        return h;
    }();
    return figures;
}

void mustMatchByHand(const stock::StockRow& row, int side, int view, const char* what) {
    const int i = row.product.id.mid(1).toInt();
    bench::mustAgree(row.product.id == rowId(side, i), what);
    const HandFigures& f = hand()[side][view];
    const qint64 closing = stockNow(side, i) + f.later[i];
    bench::mustAgree(row.stockOut == f.sold[i], what);
    bench::mustAgree(row.closing == closing, what);
    bench::mustAgree(row.opening == closing + f.sold[i], what);
    bench::mustAgree(row.stockIn == 0 && row.adjusted == 0 && row.branchDeliveries == 0 && row.returned == 0, what);
}

// The summary of every row of a side for a view, worked out here.
stock::StockSummary handSummary(int side, int view) {
    stock::StockSummary expected;
    const HandFigures& f = hand()[side][view];
    for (int i = 0; i < kProducts; ++i) {
        const qint64 closing = stockNow(side, i) + f.later[i];
        ++expected.rows;
        expected.outOfStock += closing == 0;
        expected.lowStock += closing >= 1 && closing <= kMinStock;
    }
    return expected;
}

// The first window: rows 0 .. 49 by name, their figures by hand.
void checkWindow(const std::vector<stock::StockRow>& window, int side, int view) {
    bench::mustAgree(window.size() == std::size_t(std::min(kWindow, kProducts)), "first window's rows");
    for (std::size_t r = 0; r < window.size(); ++r) {
        bench::mustAgree(window[r].product.id == rowId(side, int(r)), "first window's rows");
        mustMatchByHand(window[r], side, view, "first window's figures");
    }
}

// The five rows that sold most in the view (a product's sales of the view:
// the pieces generated for it then), read as a window of their keys.
void checkBestSellers(db::AppDatabase& db, int side, int view) {
    const HandFigures& f = hand()[side][view];
    std::vector<int> order(kProducts);
    for (int i = 0; i < kProducts; ++i) order[i] = i;
    const int most = std::min(5, kProducts);
    std::partial_sort(order.begin(), order.begin() + most, order.end(),
                      [&](int a, int b) { return f.sold[a] > f.sold[b]; });
    QStringList ids;
    for (int r = 0; r < most; ++r) ids << rowId(side, order[r]);
    bench::mustAgree(f.sold[order[0]] > 0, "sales of the view");
    const std::vector<stock::StockRow> rows = rowsOfIds(db, *kWho[side], periodOf(view), ids);
    bench::mustAgree(rows.size() == std::size_t(most), "best sellers' rows");
    for (const stock::StockRow& row : rows) mustMatchByHand(row, side, view, "best sellers' figures");
}

// --- Timing -----------------------------------------------------------------------------

// Each benchmark's median on the one-year file, by name.
std::map<std::string, double>& oneYearMedians() {
    static std::map<std::string, double> m;
    return m;
}

// Runs the read of the benchmark's history, viewer and view; each run's
// figures are checked (not timed) as it ends, the program stopping on a
// difference.
template <class Run, class Check>
void timed(benchmark::State& state, const char* what, Run&& run, Check&& check) {
    const int years = int(state.range(0));
    const int who = int(state.range(1));
    const int view = int(state.range(2));
    db::AppDatabase& db = history(years);
    const stock::StockPeriod p = periodOf(view);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        auto figures = run(db, *kWho[who], p);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        state.PauseTiming();
        check(figures, who, view);
        state.ResumeTiming();
    }
    if (ms.empty()) return;
    state.counters["first_ms"] = ms.front();
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    const std::string name = std::string(what) + '/' + kWhoLabel[who] + '/' + kViews[view].label;
    if (years == 1) oneYearMedians()[name] = median;
    if (years != 1 && oneYearMedians().count(name)) state.counters["vs_one_year"] = median / oneYearMedians()[name];
    state.SetLabel(std::string(years == 1 ? "one year, " : "two years, ") + kWhoLabel[who] + ", " +
                   kViews[view].label);
}

// The one-year runs first, so that the two-year runs can be set against them.
void everyView(benchmark::internal::Benchmark* b) {
    for (int years : {1, 2})
        for (int who = 0; who < 2; ++who)
            for (int view = 0; view < kViewCount; ++view) b->Args({years, who, view});
}

void BM_StockHistoryWindow(benchmark::State& state) {
    checkBestSellers(history(int(state.range(0))), int(state.range(1)), int(state.range(2)));
    timed(
        state, "window",
        [](db::AppDatabase& db, const AppSession& who, const stock::StockPeriod& p) { return firstWindow(db, who, p); },
        [](const std::vector<stock::StockRow>& window, int who, int view) { checkWindow(window, who, view); });
}
BENCHMARK(BM_StockHistoryWindow)->Apply(everyView)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(20));

void BM_StockHistorySummary(benchmark::State& state) {
    timed(
        state, "summary",
        [](db::AppDatabase& db, const AppSession& who, const stock::StockPeriod& p) { return summaryOf(db, who, p); },
        [](const stock::StockSummary& summary, int who, int view) {
            bench::mustAgree(summary == handSummary(who, view), "summaries of the stock report");
        });
}
BENCHMARK(BM_StockHistorySummary)->Apply(everyView)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(5));

}  // namespace

// The files closed before the application object goes.
int main(int argc, char** argv) {
    return vx::bench::runBenchmarks(argc, argv, [] { files().clear(); });
}
