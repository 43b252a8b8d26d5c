// The dashboard's figures on the shared business fixture (1,000,000 paid
// sales over two years with 3,000,000 items, 50,000 invoices with 200,000
// items, 100,000 products), with 20,000 expenses and 5,000 supplier invoices
// added to the copy: the figures of a month and of a year through the
// service (its sales from the stored sales totals), against hand-written SQL
// aggregates of the same figures over the rows on the same worker, checked
// equal before measuring. Beside them what the totals cost the writes: a
// sale of three items written with its day's totals worked out again, against
// the same rows written without the totals' triggers, and the totals of the
// whole history worked out anew (a full resynchronisation, an upgrade).
#include "core/platform/clock.h"
#include "data/local/database_connection.h"
#include "data/local/app_database.h"
#include "data/local/sales_totals.h"
#include "presentation/reports/dashboard_screen.h"
#include "services/reports/dashboard_figures.h"
#include "services/reports/profit_rule.h"

#include "bench_support.h"
#include "business_fixture.h"
#include "signed_in_shop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <functional>

namespace {

using namespace vx;
using namespace vx::reports;
using bench::await;
using bench::BusinessFixture;

// The fixture's sales run from 1 January 2024 for about two years.
DashboardFilter dashboardPeriod(bool year) {
    const QDate first = year ? QDate(2025, 1, 1) : QDate(2025, 6, 1);
    const QDate last = year ? QDate(2025, 12, 31) : QDate(2025, 6, 30);
    return withToDay(withFromDay({}, first), last);
}

const DashboardScope kScope{QStringLiteral("b1"), std::nullopt};

// The fixture with the expenses and supplier invoices a dashboard also sums.
struct Dashboard {
    std::shared_ptr<db::AppDatabase> db;

    Dashboard() : db(std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(BusinessFixture::freshCopy()))) {
        await(db->run([](db::Executor& ex) {
            bench::traceSlowStatements(ex.handle());
            ex.execute(QStringLiteral("BEGIN"));
            ex.execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO expenses (id, business_id, branch_id, expense_type_id, amount, expense_date) "
                "SELECT 'e' || i, 'b1', 'br-' || (i % 5), 'rent', 1000 + (i % 97) * 12.5, '2025-06-01' FROM n")
                           .arg(bench::scaled(20'000) - 1));
            ex.execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, "
                "total_amount, paid_amount, is_deleted) "
                "SELECT 'si' || i, 'b1', 's', 'SI-' || i, '2025-06-01', 50000 + i, (i % 7) * 10000, i % 101 = 0 FROM n")
                           .arg(bench::scaled(5'000) - 1));
            ex.execute(QStringLiteral("COMMIT"));
            return 0;
        }));
    }
};

// The figures by hand: plain joins and GROUP BYs in SQLite's own SUM over
// the same whole units, the same rows counted.
DashboardFigures handWritten(sqlite3* db, const DashboardFilter& period) {
    const qint64 from = period.from.toSecsSinceEpoch();
    const qint64 to = period.to.toSecsSinceEpoch();
    DashboardFigures f;
    const auto units = [](sqlite3_stmt* s, int i) { return kit::figureOfUnits(db::SqlValue(qint64(sqlite3_column_int64(s, i)))); };
    const auto run = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
            return;
        }
        if (sqlite3_bind_parameter_count(stmt) >= 2) {
            sqlite3_bind_int64(stmt, 1, from);
            sqlite3_bind_int64(stmt, 2, to);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
        sqlite3_finalize(stmt);
    };
#define SALE_ORDER \
    "o.business_id = 'b1' AND o.payment_status = 'paid' AND o.is_deleted = 0 AND o.status <> 'cancelled' " \
    "AND o.is_return = 0 AND o.order_number NOT LIKE 'RET-%' AND o.order_number NOT LIKE 'BORD-%'"
#define SALE_INVOICE "i.business_id = 'b1' AND i.is_deleted = 0 AND i.status <> 'cancelled'"
#define U(x) "CAST(ROUND((" x ") * 10000) AS INTEGER)"
    run("SELECT SUM(net), SUM(CASE WHEN net > 0 THEN d ELSE 0 END) FROM (SELECT MAX(COALESCE(SUM(" U("oi.unit_price")
        " * oi.quantity), 0) - " U("o.discount") ", 0) AS net, " U("o.discount") " AS d "
        "FROM orders o LEFT JOIN order_items oi ON oi.order_id = o.id WHERE " SALE_ORDER " GROUP BY o.id)",
        [&](sqlite3_stmt* s) {
            f.sales += units(s, 0);
            f.discount += units(s, 1);
        });
    run("SELECT COUNT(*), SUM(" U("i.grand_total") ") FILTER (WHERE i.status <> 'cancelled'), SUM(" U("i.discount_amount")
        ") FILTER (WHERE i.status <> 'cancelled') FROM invoices i WHERE i.business_id = 'b1' AND i.is_deleted = 0",
        [&](sqlite3_stmt* s) {
            f.invoiceCount = sqlite3_column_int64(s, 0);
            f.sales += units(s, 1);
            f.discount += units(s, 2);
        });
    run("SELECT SUM((CASE WHEN oi.cost_price > 0 THEN " U("oi.cost_price") " ELSE COALESCE(" U("p.cost_price")
        ", 0) END) * oi.quantity) FROM orders o JOIN order_items oi ON oi.order_id = o.id "
        "LEFT JOIN products p ON p.id = oi.product_id AND p.business_id = 'b1' AND p.is_deleted = 0 WHERE " SALE_ORDER,
        [&](sqlite3_stmt* s) { f.costOfSales += units(s, 0); });
    run("SELECT SUM(COALESCE(" U("p.cost_price") ", 0) * ii.quantity) FROM invoices i "
        "JOIN invoice_items ii ON ii.invoice_id = i.id "
        "LEFT JOIN products p ON p.id = ii.product_id AND p.business_id = 'b1' AND p.is_deleted = 0 WHERE " SALE_INVOICE,
        [&](sqlite3_stmt* s) { f.costOfSales += units(s, 0); });
    // The paid returns: their nets off the sales, their goods' cost off the cost of sales.
#define RETURN_ORDER \
    "o.business_id = 'b1' AND o.payment_status = 'paid' AND o.is_deleted = 0 AND o.status <> 'cancelled' " \
    "AND (o.is_return = 1 OR o.order_number LIKE 'RET-%') AND o.order_number NOT LIKE 'BORD-%'"
    run("SELECT SUM(net) FROM (SELECT MAX(COALESCE(SUM(" U("oi.unit_price") " * oi.quantity), 0) - " U("o.discount")
        ", 0) AS net FROM orders o LEFT JOIN order_items oi ON oi.order_id = o.id WHERE " RETURN_ORDER " GROUP BY o.id)",
        [&](sqlite3_stmt* s) { f.returns = units(s, 0); });
    run("SELECT SUM((CASE WHEN oi.cost_price > 0 THEN " U("oi.cost_price") " ELSE COALESCE(" U("p.cost_price")
        ", 0) END) * oi.quantity) FROM orders o JOIN order_items oi ON oi.order_id = o.id "
        "LEFT JOIN products p ON p.id = oi.product_id AND p.business_id = 'b1' AND p.is_deleted = 0 WHERE " RETURN_ORDER,
        [&](sqlite3_stmt* s) { f.costOfSales -= units(s, 0); });
#undef RETURN_ORDER
    run("SELECT SUM(" U("amount") ") FROM expenses WHERE business_id = 'b1'",
        [&](sqlite3_stmt* s) { f.expenses = units(s, 0); });
    // What customers owe: each live invoice of a live customer less its
    // linked income, never below 0; the payments grouped by invoice once.
    run("SELECT SUM(MAX(" U("i.grand_total") " - COALESCE(p.paid, 0), 0)) FROM invoices i "
        "JOIN customers c ON c.id = i.customer_id AND c.business_id = 'b1' AND c.is_deleted = 0 "
        "LEFT JOIN (SELECT invoice_id, SUM(" U("amount") ") AS paid FROM transactions WHERE business_id = 'b1' "
        "AND type = 'income' AND invoice_id IS NOT NULL GROUP BY invoice_id) p ON p.invoice_id = i.id "
        "WHERE i.business_id = 'b1' AND i.is_deleted = 0 AND i.status <> 'cancelled'",
        [&](sqlite3_stmt* s) { f.debtorTotal = units(s, 0); });
    run("SELECT SUM(MAX(" U("total_amount") " - " U("paid_amount") ", 0)) FROM supplier_invoices "
        "WHERE business_id = 'b1' AND is_deleted = 0",
        [&](sqlite3_stmt* s) { f.supplierOwed = units(s, 0); });
    run("SELECT COUNT(*), SUM(" U("cost_price") " * quantity) FROM products WHERE business_id = 'b1' AND is_deleted = 0",
        [&](sqlite3_stmt* s) {
            f.productCount = sqlite3_column_int64(s, 0);
            f.stockValue = units(s, 1);
        });
    run("SELECT p.name, COALESCE(d.closing, p.quantity) AS c, p.min_stock, " U("p.cost_price")
        " * COALESCE(d.closing, p.quantity) FROM products p LEFT JOIN (SELECT product_id, closing_stock AS closing, "
        "MAX(stock_date) FROM product_stock_days WHERE business_id = 'b1' GROUP BY product_id) d "
        "ON d.product_id = p.id WHERE p.business_id = 'b1' AND p.is_deleted = 0 AND c <= p.min_stock "
        "ORDER BY c, p.name, p.id",
        [&](sqlite3_stmt* s) {
            f.lowStock.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                                  sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2), units(s, 3)});
        });
    run("SELECT day, SUM(u), SUM(t) FROM (SELECT date(o.created_at, 'unixepoch', 'localtime') AS day, net AS u, 1 AS t "
        "FROM (SELECT o.created_at, MAX(COALESCE(SUM(" U("oi.unit_price") " * oi.quantity), 0) - " U("o.discount")
        ", 0) AS net FROM orders o LEFT JOIN order_items oi ON oi.order_id = o.id WHERE " SALE_ORDER
        " AND o.created_at BETWEEN ?1 AND ?2 GROUP BY o.id) o "
        "UNION ALL SELECT date(i.created_at, 'unixepoch', 'localtime'), " U("i.grand_total") ", 0 FROM invoices i "
        "WHERE " SALE_INVOICE " AND i.created_at BETWEEN ?1 AND ?2) GROUP BY day ORDER BY day",
        [&](sqlite3_stmt* s) {
            f.chart.push_back({QDate::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                                                 Qt::ISODate),
                               units(s, 1)});
            f.orderCount += sqlite3_column_int64(s, 2);
        });
    run("SELECT name, SUM(q) AS units_sold, SUM(u), MAX(seen) FROM ("
        "SELECT oi.product_id AS product, oi.product_name AS name, oi.quantity AS q, " U("oi.unit_price")
        " * oi.quantity AS u, o.created_at AS seen FROM orders o JOIN order_items oi ON oi.order_id = o.id WHERE " SALE_ORDER
        " AND o.created_at BETWEEN ?1 AND ?2 UNION ALL "
        "SELECT ii.product_id, ii.description, ii.quantity, " U("ii.unit_price") " * ii.quantity, i.created_at "
        "FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id WHERE " SALE_INVOICE
        " AND i.created_at BETWEEN ?1 AND ?2 AND ii.product_id IS NOT NULL) "
        "GROUP BY product ORDER BY units_sold DESC, name, product LIMIT 10",
        [&](sqlite3_stmt* s) {
            f.topProducts.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                                     sqlite3_column_int64(s, 1), units(s, 2)});
        });
#undef SALE_ORDER
#undef SALE_INVOICE
#undef U
    f.profit = netProfitOf(f.sales, f.returns, f.costOfSales, f.expenses);
    return f;
}

void BM_DashboardFigures(benchmark::State& state) {
    Dashboard dashboard;
    const DashboardFilter period = dashboardPeriod(state.range(0) == 1);
    // The same figures both ways before any measuring.
    const bool same = await(dashboard.db->run([period](db::Executor& ex) {
        return readDashboardFigures(ex, kScope, period) == handWritten(ex.handle(), period);
    }));
    if (!same) {
        // Nothing is measured of figures that disagree.
        std::fprintf(stderr, "the dashboard's figures differ from the hand-written ones\n");
        std::abort();
    }
    // Equal figures of an empty file (a copy that failed) measure nothing.
    const qint64 orders = await(dashboard.db->run([period](db::Executor& ex) {
        return readDashboardFigures(ex, kScope, period).orderCount;
    }));
    if (orders == 0) {
        state.SkipWithError("the period holds no sales: the fixture's copy is empty");
        return;
    }
    std::size_t days = 0;
    bool follow = false;
    // "cold": the products' months the sales totals keep are not worked out
    // yet (the first read of a period of months after a download, or after a
    // write to a past month changed them); 1: read whole, the months worked
    // out by this read; 2: as the screen reads them first, the top products
    // following.
    const int cold = int(state.range(1));
    const DashboardRead read = cold == 2 ? DashboardRead::TopProductsMayFollow : DashboardRead::Whole;
    for (auto _ : state) {
        if (cold != 0) {
            state.PauseTiming();
            await(dashboard.db->run([](db::Executor& ex) { return ex.execute(QStringLiteral("DELETE FROM sales_product_months")); }));
            state.ResumeTiming();
        }
        const DashboardFigures f = await(
            dashboard.db->run([period, read](db::Executor& ex) { return readDashboardFigures(ex, kScope, period, read); }));
        days = f.chart.size();
        follow = f.topProductsFollow;
        benchmark::DoNotOptimize(f.sales);
    }
    state.counters["days"] = double(days);
    state.counters["top_products_follow"] = follow ? 1 : 0;
}
BENCHMARK(BM_DashboardFigures)
    ->ArgNames({"year", "cold"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(vx::bench::iterations(3));

// One month's products worked out, as the dashboard works out the year's
// months ahead of "This Year", a month a job: how long such a job keeps the
// worker from a reading, for each month of 2025 (the median and the slowest).
void BM_ProductMonthWorkedOutAhead(benchmark::State& state) {
    Dashboard dashboard;
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        await(dashboard.db->run([](db::Executor& ex) { return ex.execute(QStringLiteral("DELETE FROM sales_product_months")); }));
        state.ResumeTiming();
        for (int m = 1; m <= 12; ++m) {
            QElapsedTimer timer;
            timer.start();
            await(dashboard.db->run([m](db::Executor& ex) {
                ex.transaction([&] { db::workOutProductMonths(ex, kScope.businessId, QDate(2025, m, 1), QDate(2025, m, 1)); });
                return 0;
            }));
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_month_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
    state.counters["slowest_month_ms"] = ms.empty() ? 0.0 : ms.back();
}
BENCHMARK(BM_ProductMonthWorkedOutAhead)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(2));

// The current month's part as the first reading of a day works it out: June
// 2025 to its 29th extended by the 30th (the part kept from the day before),
// and the same thirty days worked out afresh (no part kept).
void BM_MonthPartToADay(benchmark::State& state) {
    Dashboard dashboard;
    const bool extended = state.range(0) == 1;
    const auto partTo = [&dashboard](int day) {
        await(dashboard.db->run([day](db::Executor& ex) {
            ex.transaction([&] { db::workOutProductMonthPart(ex, kScope.businessId, QDate(2025, 6, day)); });
            return 0;
        }));
    };
    for (auto _ : state) {
        state.PauseTiming();
        await(dashboard.db->run([](db::Executor& ex) { return ex.execute(QStringLiteral("DELETE FROM sales_product_months")); }));
        if (extended) partTo(29);
        state.ResumeTiming();
        partTo(30);
    }
}
BENCHMARK(BM_MonthPartToADay)->ArgName("extended")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

// Until the dashboard's work ahead (started by a reading of its screen) has
// ended, and its pause's timer, deleted later, is gone.
void awaitTheWorkAhead(bench::SignedInShop& shop) {
    const std::shared_ptr<bool> running = shop.container.read(dashboardStateProvider).workingAhead();
    while (*running) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// A clock that stands at one moment and waits as the system's does.
class StandingClock : public Clock {
public:
    explicit StandingClock(QDateTime at) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }
    TimerId callLater(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override {
        return Clock::system().callLater(delay, context, std::move(action));
    }
    void cancel(TimerId id) override { Clock::system().cancel(id); }

private:
    QDateTime at_;
};

// On Monday 15 December 2025, with none of the year's products worked out:
// "This Week" (read from the rows, as on a worker that does nothing else)
// asked for while the year's months are worked out ahead (it waits only for
// the month in hand to give way), how long the work ahead takes to its end
// (the pause after giving way included), and the eleven months before
// December read after it. (SQLite's own clock, by which a reading tells the
// current month, stands in 2026 here: "This Year" would read December 2025
// as a past month, which the work ahead leaves to it.)
void BM_DashboardWhileTheYearIsWorkedOutAhead(benchmark::State& state) {
    bench::SignedInShop shop;
    const QDateTime now(QDate(2025, 12, 15), QTime(12, 0));
    shop.container.overrideWith(clockProvider, std::shared_ptr<Clock>(std::make_shared<StandingClock>(now)));
    const DashboardFilter week = dashboardFilterOf(DashboardPeriod::ThisWeek, now);
    const DashboardFilter year = withToDay(withFromDay({}, QDate(2025, 1, 1)), QDate(2025, 11, 30));
    // "This Week" on a worker that does nothing else, to compare (after a
    // first reading, which works out the copy's totals).
    await(shop.db->run([week](db::Executor& ex) { return readDashboardFigures(ex, kScope, week).orderCount; }));
    QElapsedTimer idle;
    idle.start();
    await(shop.db->run([week](db::Executor& ex) { return readDashboardFigures(ex, kScope, week).orderCount; }));
    state.counters["week_idle_ms"] = double(idle.nsecsElapsed()) / 1e6;
    double weekMs = 0, aheadMs = 0, yearMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        await(shop.db->run([](db::Executor& ex) { return ex.execute(QStringLiteral("DELETE FROM sales_product_months")); }));
        state.ResumeTiming();
        QElapsedTimer ahead;
        ahead.start();
        DashboardService::workOutYearAhead(shop.container);
        QElapsedTimer timer;
        timer.start();
        await(shop.db->run([week](db::Executor& ex) { return readDashboardFigures(ex, kScope, week).orderCount; }));
        weekMs += double(timer.nsecsElapsed()) / 1e6;
        awaitTheWorkAhead(shop);
        aheadMs += double(ahead.nsecsElapsed()) / 1e6;
        timer.restart();
        await(shop.db->run([year](db::Executor& ex) { return readDashboardFigures(ex, kScope, year).orderCount; }));
        yearMs += double(timer.nsecsElapsed()) / 1e6;
    }
    const double runs = double(state.iterations());
    state.counters["week_ms"] = weekMs / runs;
    state.counters["ahead_ms"] = aheadMs / runs;
    state.counters["months_after_ms"] = yearMs / runs;
}
BENCHMARK(BM_DashboardWhileTheYearIsWorkedOutAhead)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(2));

void BM_HandWrittenDashboard(benchmark::State& state) {
    Dashboard dashboard;
    const DashboardFilter period = dashboardPeriod(state.range(0) == 1);
    std::size_t days = 0;
    for (auto _ : state) {
        const DashboardFigures f =
            await(dashboard.db->run([period](db::Executor& ex) { return handWritten(ex.handle(), period); }));
        days = f.chart.size();
        benchmark::DoNotOptimize(f.sales);
    }
    state.counters["days"] = double(days);
}
BENCHMARK(BM_HandWrittenDashboard)->ArgName("year")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

// A paid sale of three items of 15 June 2025 (a day of 1,371 sales), in one
// transaction of the application's.
void writeSale(db::Executor& ex, int n) {
    const QString id = QStringLiteral("bench-sale-%1").arg(n);
    const qint64 at = QDateTime(QDate(2025, 6, 15), QTime(10, 0), Qt::UTC).toSecsSinceEpoch() + n;
    ex.transaction([&] {
        ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, branch_id, order_number, status, "
                                  "payment_status, discount, created_at) VALUES (?1, 'b1', 'br-1', ?2, 'completed', "
                                  "'paid', 5, ?3)"),
                   {db::toSql(id), db::toSql(QStringLiteral("POS-B%1").arg(n)), db::SqlValue(at)});
        for (int k = 0; k < 3; ++k) {
            ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, "
                                      "unit_price, cost_price) VALUES (?1, ?2, ?3, 'Product', ?4, 1500, 900)"),
                       {db::toSql(id + QStringLiteral("-%1").arg(k)), db::toSql(id),
                        db::toSql(BusinessFixture::productId(n * 3 + k)), db::SqlValue(qint64(1 + k))});
        }
    });
}

// Arg 1: with the totals' triggers and their step at the commit; 0: without.
void BM_SaleWritten(benchmark::State& state) {
    Dashboard dashboard;
    const bool totals = state.range(0) == 1;
    if (!totals) {
        await(dashboard.db->run([](db::Executor& ex) {
            for (const QString& name : db::salesTotalsTriggerNames())
                ex.execute(QStringLiteral("DROP TRIGGER \"%1\"").arg(name));
            ex.setBeforeCommit(nullptr);
            return 0;
        }));
    }
    int n = 0;
    for (auto _ : state) {
        const int sale = n++;
        // The processor time the write takes on the database's worker, its
        // commit included (without its wait for the disk, which a loaded
        // machine makes vary by tens of milliseconds).
        const double seconds = await(dashboard.db->run([sale](db::Executor& ex) {
            const auto cpu = [] {
                timespec t{};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
                return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
            };
            const double before = cpu();
            writeSale(ex, sale);
            return cpu() - before;
        }));
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_SaleWritten)
    ->ArgName("totals")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(vx::bench::iterations(200));

void BM_SalesTotalsWorkedOutWhole(benchmark::State& state) {
    Dashboard dashboard;
    for (auto _ : state) {
        await(dashboard.db->run([](db::Executor& ex) {
            ex.transaction([&] { db::rebuildSalesTotals(ex); });
            return 0;
        }));
    }
}
BENCHMARK(BM_SalesTotalsWorkedOutWhole)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(1));

// The size of the fixture's file as built (its rows written through the
// application's connection, whose step before each commit books the daily
// stock records), and what of it the daily records and their bookings take:
// the tables and indexes that came with them (SQLite's dbstat, whole pages).
// Without them the file holds what the version before the bookings held of
// the same rows (it kept no record of rows written so), the "before" figure.
// Nothing is timed; the sizes are of the pages in use.
void BM_FileSize(benchmark::State& state) {
    Dashboard dashboard;
    struct Sizes {
        double file = 0, records = 0, moves = 0;
        std::vector<std::pair<QString, double>> parts;
    };
    const Sizes sizes = await(dashboard.db->run([](db::Executor& ex) {
        Sizes out;
        const auto mb = [](const db::SqlValue& v) { return double(db::readInteger(v)) / 1e6; };
        // (The pages in use: a copy of a file built before an index was
        // given up holds its pages as free ones until a VACUUM.)
        out.file = mb(ex.query(QStringLiteral("SELECT (page_count - freelist_count) * page_size FROM "
                                              "pragma_page_count(), pragma_freelist_count(), pragma_page_size()"))
                          .front()
                          .at(0));
        for (const db::ResultRow& r : ex.query(QStringLiteral(
                 "SELECT s.name, SUM(s.pgsize), m.tbl_name FROM dbstat s JOIN sqlite_master m ON m.name = s.name "
                 "WHERE m.tbl_name IN ('product_stock_days', 'stock_document_moves', 'stock_pending_documents', "
                 "'stock_pending_rows') GROUP BY s.name ORDER BY 2 DESC"))) {
            const double part = mb(r.at(1));
            (db::readText(r.at(2)) == QLatin1String("product_stock_days") ? out.records : out.moves) += part;
            out.parts.emplace_back(db::readText(r.at(0)), part);
        }
        return out;
    }));
    for (auto _ : state) benchmark::DoNotOptimize(sizes.file);
    state.counters["file_mb"] = sizes.file;
    state.counters["records_mb"] = sizes.records;
    state.counters["moves_mb"] = sizes.moves;
    state.counters["before_bookings_mb"] = sizes.file - sizes.records - sizes.moves;
    for (const auto& [name, part] : sizes.parts) std::fprintf(stderr, "  %s: %.1f MB\n", qPrintable(name), part);
}
BENCHMARK(BM_FileSize)->Iterations(1);

// The dashboard's page of the year 2025 (364 days of sales, the ten products
// sold most) rebuilt on the window's thread from figures already read, as a
// change of the period to one read before does, and painted: how long the
// window's thread is held. (Offscreen, 1280 x 800.)
void BM_DashboardYearPageRebuilt(benchmark::State& state) {
    bench::SignedInShop shop;
    DashboardScreen screen(shop.container);
    screen.resize(1280, 800);
    screen.show();
    DashboardController& c = *screen.controller();
    const auto waitReady = [&c] {
        while (c.phase() != DashboardController::Phase::Ready) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    waitReady();
    bench::awaitVoid(c.pickFrom(QDate(2025, 1, 1)));
    waitReady();
    bench::awaitVoid(c.pickTo(QDate(2025, 12, 31)));
    waitReady();
    if (c.chartDays().size() < 360) {
        state.SkipWithError("the year holds no sales: the fixture's copy is empty");
        return;
    }
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer held;
        held.start();
        // Kept figures: the page is rebuilt before load() returns.
        QCoro::Task<void> loading = c.load();
        screen.repaint();
        longest = std::max(longest, held.elapsed());
        bench::awaitVoid(std::move(loading));
    }
    state.counters["longest_ms"] = double(longest);
    awaitTheWorkAhead(shop);
}
BENCHMARK(BM_DashboardYearPageRebuilt)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(20));

}  // namespace

// As runBenchmarks(), with a widgets' application for the page.
int main(int argc, char** argv) {
    vx::pinLocalTimeZone();
    vx::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
