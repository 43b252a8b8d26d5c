// What the daily stock records cost as they pile up: a business of its own
// with 1,000 main products (no shared fixture) and a record of every product
// for every day of its history, some days with a recorded change (an
// adjustment); a history of 30 days against one of 730 (two years: 730,000
// records). The orders are the same in both (20 sales of three lines on each
// of the last 30 days), so that the two files differ by their older records
// alone. Today is 16 December 2025, late in its year, so that the year's
// report spans as many days of records as it can.
//
// Measured on each history (the benchmark's argument, its days):
// - the stock report of the administrator's rows (StockReport::load) for
//   today, for this month and for this year;
// - the dashboard's figures of this month (readDashboardFigures), which
//   reads each row's latest record for the low stock;
// - a small download through the synchronisation engine (five products'
//   stock changed and ten sales of today), served by a thread of this
//   program over loopback: the engine's write watches the stock and the
//   documents it changes and records what it changed in today's records.
// Counters: median_ms, and on the 730-day run vs_30_days, its median over
// the 30-day run's (the aim: 1.5 at most).
//
// Checked before measuring, the program stopping on a difference: today's
// and this month's reports give the same rows on both histories (every
// record they read is of the last 30 days), this year's the same closing
// stocks; each report's recorded changes and sales equal hand-written sums
// over the records and the order lines; the dashboard's figures are the same
// on both histories, its low stock the rows at or below their minimum by
// hand.
#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/local/stock_days.h"
#include "data/local/tables/orders_table.h"
#include "services/products/stock_period.h"
#include "services/reports/dashboard_figures.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_notifier.h"

#include "bench_support.h"
#include "file_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace vx;
using bench::await;
using bench::awaitVoid;

// 10:00 of 16 December 2025 in the business's day (UTC+3).
const QDateTime kNow(QDate(2025, 12, 16), QTime(7, 0), QTimeZone::utc());
const QDate kToday = stock::businessDate(kNow);
const int kProducts = bench::scaled(1'000);
constexpr int kOrderDays = 30;
const int kOrdersPerDay = bench::scaled(20);
constexpr int kLinesPerOrder = 3;

const AppSession kAdmin{.userId = "u1", .businessId = "b1", .name = "Ann", .businessName = "Acme Traders",
                        .email = "ann@acme.test", .role = "admin"};

// --- The fixture ----------------------------------------------------------------------

// Products "p0" .. "p999": stock i % 120, minimum 30 (a quarter of them low).
// Records: every product on every day of the history, each opening and
// closing at the product's stock; a recorded change on about one day in five
// of each product, of -4 .. 4, a function of the product and of how many days
// before today, so that both histories hold the same last 30 days. Sales: on
// each of the last 30 days, in the day's first ten hours (before now
// today), three lines each.
void fill(db::Executor& ex, int days) {
    // The products are as old on both histories (their rows compare equal).
    const qint64 created = kNow.toSecsSinceEpoch() - qint64(800) * 86'400;
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1 - 1) "
                   "INSERT INTO products (id, business_id, name, sku, base_price, cost_price, quantity, min_stock, "
                   "is_synced, created_at, updated_at) SELECT 'p' || i, 'b1', printf('Product %04d', i), 'SKU-' || i, "
                   "150 + i % 50, 100 + i % 40, i % 120, 30, 1, ?2, ?2 FROM n"),
               {qint64(kProducts), created});
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE d(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM d WHERE k < ?1 - 1) "
                   "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, "
                   "opening_stock, closing_stock, adjusted_stock, created_at, updated_at) "
                   "SELECT 'b1:main:' || p.id || ':' || day, 'b1', NULL, p.id, day, p.quantity, p.quantity, "
                   "CASE WHEN (i * 7 + k) % 5 = 0 THEN (i + k) % 9 - 4 ELSE 0 END, ?3, ?3 "
                   "FROM (SELECT id, quantity, CAST(substr(id, 2) AS INTEGER) AS i FROM products) p, "
                   "(SELECT k, date(?2, '-' || k || ' days') AS day FROM d) ORDER BY 1"),
               {qint64(days), kToday.toString(Qt::ISODate), created});
    // The sales: "o<day>-<j>", day 0 today; the lines of products spread over all.
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE d(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM d WHERE k < ?1 - 1), "
                   "n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < ?2 - 1) "
                   "INSERT INTO orders (id, business_id, order_number, user_id, status, payment_method, "
                   "payment_status, is_synced, created_at, updated_at) "
                   "SELECT 'o' || k || '-' || j, 'b1', 'POS-' || k || '-' || j, 'u1', 'completed', 'cash', 'paid', 1, "
                   "?3 - k * 86400 + 60 * (1 + j * 29 % 590), ?3 - k * 86400 + 60 * (1 + j * 29 % 590) FROM d, n"),
               {qint64(kOrderDays), qint64(kOrdersPerDay), stock::businessDayStart(kToday).toSecsSinceEpoch()});
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE m(l) AS (SELECT 0 UNION ALL SELECT l + 1 FROM m WHERE l < ?1 - 1) "
                   "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price, cost_price) "
                   "SELECT oid || '-' || l, oid, 'p' || i, printf('Product %04d', i), 1 + (r + l) % 3, 150 + i % 50, "
                   "100 + i % 40 FROM (SELECT o.id AS oid, o.rowid AS r, m.l AS l, (o.rowid * 31 + m.l * 337) % ?2 AS i "
                   "FROM orders o, m)"),
               {qint64(kLinesPerOrder), qint64(kProducts)});
}

// The file of a history, built on first use and kept for the program's run.
struct History {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> db;
    int days = 0;
};

std::map<int, std::unique_ptr<History>>& histories() {
    static std::map<int, std::unique_ptr<History>> made;
    return made;
}

History& history(int days) {
    std::unique_ptr<History>& h = histories()[days];
    if (h) return *h;
    h = std::make_unique<History>();
    h->days = days;
    h->db = std::make_shared<db::AppDatabase>(
        db::DatabaseConnection::forFile(h->dir.path() + QStringLiteral("/stock-days.sqlite")));
    // (No ANALYZE: the application runs none, and its plans are those of a file without statistics.)
    await(h->db->run([days](db::Executor& ex) {
        ex.transaction([&] { fill(ex, days); });
        return 0;
    }));
    return *h;
}

// --- The checks -----------------------------------------------------------------------

stock::StockPeriod period(stock::StockPeriodMode mode) { return stock::StockPeriod::of(mode, kToday); }

std::vector<stock::StockRow> report(History& h, stock::StockPeriodMode mode) {
    return await(stock::StockReport::load(*h.db, kAdmin, period(mode), kNow));
}

reports::DashboardFilter thisMonth() {
    return reports::withToDay(reports::withFromDay({}, QDate(kToday.year(), kToday.month(), 1)), kToday);
}
const reports::DashboardScope kScope{QStringLiteral("b1"), std::nullopt};

reports::DashboardFigures dashboard(History& h) {
    return await(h.db->run([](db::Executor& ex) { return reports::readDashboardFigures(ex, kScope, thisMonth()); }));
}

// By hand, each product's recorded changes and sales of the period.
struct HandSums {
    QHash<QString, qint64> adjusted, sold;
};
HandSums handSums(History& h, const stock::StockPeriod& p) {
    const QString from = p.start.date().toString(Qt::ISODate);
    const QString to = p.end.date().toString(Qt::ISODate);
    return await(h.db->run([from, to, start = p.start.toSecsSinceEpoch(), end = p.end.toSecsSinceEpoch()](db::Executor& ex) {
        HandSums sums;
        for (const db::ResultRow& r :
             ex.query(QStringLiteral("SELECT product_id, SUM(adjusted_stock) FROM product_stock_days "
                                     "WHERE stock_date >= ?1 AND stock_date < ?2 GROUP BY product_id"),
                      {from, to}))
            sums.adjusted.insert(db::readText(r.at(0)), db::readInteger(r.at(1)));
        for (const db::ResultRow& r :
             ex.query(QStringLiteral("SELECT oi.product_id, SUM(oi.quantity) FROM orders o JOIN order_items oi "
                                     "ON oi.order_id = o.id WHERE o.created_at >= ?1 AND o.created_at < ?2 "
                                     "GROUP BY oi.product_id"),
                      {start, end}))
            sums.sold.insert(db::readText(r.at(0)), db::readInteger(r.at(1)));
        return sums;
    }));
}

void mustMatchByHand(History& h, stock::StockPeriodMode mode, const std::vector<stock::StockRow>& rows,
                     const char* what) {
    const HandSums sums = handSums(h, period(mode));
    bench::mustAgree(rows.size() == std::size_t(kProducts), what);
    for (const stock::StockRow& row : rows) {
        bench::mustAgree(row.adjusted == sums.adjusted.value(row.product.id), what);
        bench::mustAgree(row.stockOut == sums.sold.value(row.product.id), what);
        bench::mustAgree(row.closing == std::max<qint64>(row.product.quantity, 0), what);
    }
}

// Both histories' figures, compared once before anything is measured.
void checkOnce() {
    static bool checked = false;
    if (checked) return;
    checked = true;
    History& shortOne = history(30);
    History& longOne = history(730);
    using Mode = stock::StockPeriodMode;
    for (const auto& [mode, what] : {std::pair{Mode::Day, "figures of today's stock report"},
                                     std::pair{Mode::Month, "figures of this month's stock report"},
                                     std::pair{Mode::Year, "figures of this year's stock report"}}) {
        const std::vector<stock::StockRow> a = report(shortOne, mode);
        const std::vector<stock::StockRow> b = report(longOne, mode);
        mustMatchByHand(shortOne, mode, a, what);
        mustMatchByHand(longOne, mode, b, what);
        if (mode != Mode::Year) {
            bench::mustAgree(a == b, what);
        } else {
            bench::mustAgree(a.size() == b.size(), what);
            for (std::size_t i = 0; i < a.size(); ++i) bench::mustAgree(a[i].closing == b[i].closing, what);
        }
    }
    const reports::DashboardFigures a = dashboard(shortOne);
    bench::mustAgree(a == dashboard(longOne), "dashboard's figures");
    qint64 low = 0;
    for (int i = 0; i < kProducts; ++i) low += i % 120 <= 30;
    bench::mustAgree(a.lowStockCount() == low, "dashboard's low stock rows");
}

// --- Timing ---------------------------------------------------------------------------

// Each benchmark's median on the 30-day history, by name.
std::map<std::string, double>& medians30() {
    static std::map<std::string, double> m;
    return m;
}

template <class Run>
void timed(benchmark::State& state, const char* name, Run&& run) {
    checkOnce();
    const int days = int(state.range(0));
    std::vector<double> ms;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        run(history(days));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    if (days == 30) medians30()[name] = median;
    if (days != 30 && medians30().count(name)) state.counters["vs_30_days"] = median / medians30()[name];
}

void BM_StockReportToday(benchmark::State& state) {
    timed(state, "today", [](History& h) { benchmark::DoNotOptimize(report(h, stock::StockPeriodMode::Day)); });
}
BENCHMARK(BM_StockReportToday)->Arg(30)->Arg(730)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(30));

void BM_StockReportMonth(benchmark::State& state) {
    timed(state, "month", [](History& h) { benchmark::DoNotOptimize(report(h, stock::StockPeriodMode::Month)); });
}
BENCHMARK(BM_StockReportMonth)->Arg(30)->Arg(730)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(30));

void BM_StockReportYear(benchmark::State& state) {
    timed(state, "year", [](History& h) { benchmark::DoNotOptimize(report(h, stock::StockPeriodMode::Year)); });
}
BENCHMARK(BM_StockReportYear)->Arg(30)->Arg(730)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(30));

void BM_DashboardLowStock(benchmark::State& state) {
    timed(state, "dashboard", [](History& h) { benchmark::DoNotOptimize(dashboard(h)); });
}
BENCHMARK(BM_DashboardLowStock)->Arg(30)->Arg(730)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(30));

// --- The download ---------------------------------------------------------------------

// The business's clock stands at kNow; its delays are the system's.
class StoppedClock : public Clock {
public:
    QDateTime now() const override { return kNow; }
    TimerId callLater(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override {
        return Clock::system().callLater(delay, context, std::move(action));
    }
    void cancel(TimerId id) override { Clock::system().cancel(id); }
};

constexpr int kProductsChanged = 5;
constexpr int kSalesDownloaded = 10;

// The answer of the download numbered `n`: five products' stock, newer than
// the device's, and ten sales of today of two lines each, new to it.
std::string answerOf(int n) {
    const QString updated =
        kNow.addSecs(-3600 + n).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z");
    auto product = [&](int k) {
        const int i = (n * kProductsChanged + k) % kProducts;
        return QStringLiteral(R"({"id":"p%1","business_id":"b1","name":"Product %2","sku":"SKU-%1",)"
                              R"("base_price":%3,"cost_price":%4,"quantity":%5,"min_stock":30,)"
                              R"("is_deleted":false,"updated_at":"%6"})")
            .arg(i)
            .arg(i, 4, 10, QLatin1Char('0'))
            .arg(150 + i % 50)
            .arg(100 + i % 40)
            .arg(40 + (n + k) % 17)
            .arg(updated);
    };
    QStringList products, orders, items;
    for (int k = 0; k < kProductsChanged; ++k) products << product(k);
    for (int j = 0; j < kSalesDownloaded; ++j) {
        const QString id = QStringLiteral("dl%1-%2").arg(n).arg(j);
        orders << QStringLiteral(R"({"id":"%1","business_id":"b1","order_number":"POS-%1","status":"completed",)"
                                 R"("payment_status":"paid","discount":0,"tax":0,"is_return":false,)"
                                 R"("is_deleted":false,"created_at":"%2","updated_at":"%2"})")
                      .arg(id, updated);
        for (int l = 0; l < 2; ++l) {
            const int i = (n * 7 + j * 3 + l) % kProducts;
            items << QStringLiteral(R"({"id":"%1-%2","order_id":"%1","product_id":"p%3","product_name":"Product %4",)"
                                    R"("quantity":1,"unit_price":%5,"cost_price":%6})")
                         .arg(id)
                         .arg(l)
                         .arg(i)
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .arg(150 + i % 50)
                         .arg(100 + i % 40);
        }
    }
    return QStringLiteral(R"({"success":true,"data":{"tables":{"products":[%1],"orders":[%2],"order_items":[%3]}}})")
        .arg(products.join(u','), orders.join(u','), items.join(u','))
        .toStdString();
}

// The rows the download numbered `n` changes or sells.
QStringList touchedBy(int n) {
    QStringList ids;
    for (int k = 0; k < kProductsChanged; ++k) ids << QStringLiteral("p%1").arg((n * kProductsChanged + k) % kProducts);
    for (int j = 0; j < kSalesDownloaded; ++j)
        for (int l = 0; l < 2; ++l) ids << QStringLiteral("p%1").arg((n * 7 + j * 3 + l) % kProducts);
    ids.removeDuplicates();
    return ids;
}

// By hand, each row's stock less its sales and its recorded changes of all
// time (its records found by their ids, which begin with the row's).
// Of the rows of those ids.
QCoro::Task<QHash<QString, qint64>> held(History& h, const QStringList& ids) {
    return h.db->run([ids](db::Executor& ex) {
        QHash<QString, qint64> rows;
        for (const db::ResultRow& r : ex.query(QStringLiteral(
                 "SELECT p.id, p.quantity + COALESCE((SELECT SUM(oi.quantity) FROM order_items oi JOIN orders o "
                 "ON o.id = oi.order_id WHERE oi.product_id = p.id AND o.status = 'completed' AND o.is_deleted = 0), 0)"
                 " - COALESCE((SELECT SUM(d.adjusted_stock) FROM product_stock_days d WHERE d.id > 'b1:main:' || p.id "
                 "|| ':' AND d.id < 'b1:main:' || p.id || ':~'), 0) FROM products p WHERE p.id IN "
                 "(SELECT value FROM json_each(?1))"),
                 {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact))}))
            rows.insert(db::readText(r.at(0)), db::readInteger(r.at(1)));
        return rows;
    });
}

// The synchronisation engine of a history's file, signed in, online, on the
// stopped clock; each run downloads the answer the file then holds.
void BM_SmallDownload(benchmark::State& state) {
    checkOnce();
    const int days = int(state.range(0));
    History& h = history(days);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    const QString answerPath = home.path() + QStringLiteral("/answer.json");
    bench::FileServer server(answerPath);
    MemorySecureStore keychain;
    ApiClient api(keychain, server.baseUrl());
    Connectivity connectivity;
    connectivity.setOnline(true);
    SessionNotifier session(keychain);
    awaitVoid(session.save(kAdmin));
    awaitVoid(api.saveTokens(QStringLiteral("access"), QStringLiteral("refresh")));
    StoppedClock clock;
    SyncNotifier engine(*h.db, api, connectivity, session, keychain);
    engine.clock = &clock;

    // Each history's downloads are numbered alike, so that both write the
    // same rows; a repetition goes on from the last number.
    static std::map<int, int> next;
    int& n = next[days];
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream out(QFile::encodeName(answerPath).toStdString(), std::ios::binary | std::ios::trunc);
            out << answerOf(n);
        }
        const qint64 ordersBefore = await(h.db->count(h.db->orders()));
        const QHash<QString, qint64> heldBefore = await(held(h, touchedBy(n)));
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        awaitVoid(engine.sync());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        state.PauseTiming();
        const qint64 ordersAfter = await(h.db->count(h.db->orders()));
        if (engine.state().status != SyncStatus::done || ordersAfter != ordersBefore + kSalesDownloaded) {
            state.SkipWithError("the download did not write its sales");
            break;
        }
        // What the download wrote is recorded as the rule has it: each row's
        // stock less its sales and its recorded changes of all time stays.
        if (await(held(h, touchedBy(n))) != heldBefore) {
            state.SkipWithError("the download's records changed what the rows hold");
            break;
        }
        ++n;
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    const double median = ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    if (days == 30) medians30()["download"] = median;
    if (days != 30 && medians30().count("download")) state.counters["vs_30_days"] = median / medians30()["download"];
}
BENCHMARK(BM_SmallDownload)->Arg(30)->Arg(730)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(30));

}  // namespace

// The histories' files closed and removed before the application object goes.
int main(int argc, char** argv) {
    return vx::bench::runBenchmarks(argc, argv, [] { histories().clear(); });
}
