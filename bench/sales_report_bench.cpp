// The sales report on the shared business fixture: the figures of June 2025
// and the thirty days before it (about 41,000 orders with 123,000 items in the
// month, the business's invoices, payments and quotations) read through the
// report's service, against the same figures read by hand-written SQL
// aggregates. Before the first timed run the two are checked to agree.
#include "data/local/app_database.h"
#include "presentation/reports/sales_report_controller.h"
#include "presentation/reports/sales_report_screen.h"
#include "services/reports/sales_report_data.h"
#include "services/reports/sales_report_types.h"

#include "signed_in_shop.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace {

using namespace vx;
using bench::await;
using bench::SignedInShop;

const reports::SalesReportRange kJune2025{QDate(2025, 6, 1), QDate(2025, 6, 30)};
const reports::SalesReportRange kYear2025{QDate(2025, 1, 1), QDate(2025, 12, 31)};

// The process's resident memory in megabytes, as /proc/self/status tells it:
// "VmHWM" its peak since the last reset, "VmRSS" now (0 where there is no
// such file).
double residentMegabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').front().toDouble() / 1024;
    }
    return 0;
}

// Gives the freed memory the allocator keeps back to the system and starts
// the peak again from what the process holds now, so that the next peak is
// that of the work that follows.
void startPeakMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

qint64 unitsOf(const kit::MoneyFigure& figure) {
    return figure.inRange() ? figure.amount()->units() : std::numeric_limits<qint64>::min();
}

// The figures both sides give, as sorted "name=value" texts.
QStringList figuresOf(const reports::SalesReportData& d) {
    QStringList out;
    std::map<QString, qint64> customers;
    for (const reports::SalesDocGroup& g : d.documents) {
        if (!g.previous) customers[g.customerKey] += unitsOf(g.amount);
    }
    for (int previous = 0; previous < 2; ++previous) {
        out << QStringLiteral("revenue%1=%2").arg(previous).arg(unitsOf(d.revenue(previous)))
            << QStringLiteral("discount%1=%2").arg(previous).arg(unitsOf(d.discount(previous)))
            << QStringLiteral("qty%1=%2").arg(previous).arg(d.quantity(previous))
            << QStringLiteral("docs%1=%2").arg(previous).arg(d.documentCount(previous));
    }
    for (const auto& [key, units] : customers) out << QStringLiteral("customer %1=%2").arg(key).arg(units);
    for (const reports::SalesProductGroup& p : d.products) {
        out << QStringLiteral("product %1=%2/%3/%4/%5")
                   .arg(p.key)
                   .arg(unitsOf(p.amount))
                   .arg(unitsOf(p.previousAmount))
                   .arg(p.quantity)
                   .arg(p.categoryId);
    }
    for (auto it = d.topProductByBranch.begin(); it != d.topProductByBranch.end(); ++it)
        out << QStringLiteral("top %1=%2").arg(it.key(), it.value());
    qint64 discounts = 0;
    for (const reports::DiscountedDocument& doc : d.discounted) discounts += unitsOf(doc.discount);
    qint64 owed = 0;
    for (const reports::UnpaidInvoice& u : d.unpaid) owed += unitsOf(u.outstanding);
    out << QStringLiteral("discounted=%1/%2").arg(d.discounted.size()).arg(discounts)
        << QStringLiteral("unpaid=%1/%2").arg(d.unpaid.size()).arg(owed)
        << QStringLiteral("quotations=%1").arg(d.quotations)
        << QStringLiteral("names=%1/%2/%3").arg(d.customerNames.size()).arg(d.branchNames.size()).arg(d.userNames.size());
    out.sort();
    return out;
}

// The sale orders and invoices of both periods, written out by hand: ?1 the
// previous start, ?2 the start, ?3 the end (seconds), ?4 .. ?6 the same days
// as texts. Amounts are integer units summed with SUM().
const char* const kHandDocuments =
    "SELECT o.created_at < ?2 AS prev, COALESCE(o.customer_id, '__walkin__') AS ck, "
    "COALESCE(o.branch_id, '__main__') AS bk, COALESCE(o.user_id, '__unknown__') AS uk, "
    "COALESCE(NULLIF(TRIM(o.payment_method), ''), 'Unspecified') AS pm, "
    "MAX(SUM(CAST(ROUND(i.unit_price * 10000) AS INTEGER) * i.quantity) - CAST(ROUND(o.discount * 10000) AS INTEGER), 0) "
    "AS net, CAST(ROUND(o.discount * 10000) AS INTEGER) AS disc, SUM(i.quantity) AS qty "
    "FROM orders o JOIN order_items i ON i.order_id = o.id WHERE o.business_id = 'b1' AND o.payment_status = 'paid' "
    "AND o.is_deleted = 0 AND o.status <> 'cancelled' AND o.is_return = 0 AND o.order_number NOT LIKE 'RET-%' "
    "AND o.order_number NOT LIKE 'BORD-%' AND o.created_at >= ?1 AND o.created_at < ?3 GROUP BY o.id "
    "HAVING SUM(CAST(ROUND(i.unit_price * 10000) AS INTEGER) * i.quantity) > 0 "
    "UNION ALL "
    "SELECT inv.issue_date < ?5, COALESCE(inv.customer_id, '__walkin__'), COALESCE(pay.branch_id, '__main__'), "
    "COALESCE(pay.user_id, '__invoice__'), COALESCE(NULLIF(TRIM(pay.payment_method), ''), 'Unspecified'), "
    "CAST(ROUND(inv.grand_total * 10000) AS INTEGER), CAST(ROUND(inv.discount_amount * 10000) AS INTEGER), "
    "(SELECT COALESCE(SUM(quantity), 0) FROM invoice_items WHERE invoice_id = inv.id) "
    "FROM invoices inv LEFT JOIN transactions pay ON pay.rowid = (SELECT t.rowid FROM transactions t "
    "WHERE t.invoice_id = inv.id AND t.type = 'income' ORDER BY t.created_at DESC, t.rowid LIMIT 1) "
    "WHERE inv.business_id = 'b1' AND inv.is_deleted = 0 AND inv.status <> 'cancelled' "
    "AND inv.issue_date >= ?4 AND inv.issue_date < ?6";

const char* const kHandLines =
    "SELECT o.created_at < ?2 AS prev, i.product_id AS pk, i.product_name AS name, "
    "CAST(ROUND(i.unit_price * 10000) AS INTEGER) * i.quantity AS amt, i.quantity AS qty, "
    "COALESCE(o.branch_id, '__main__') AS bk FROM orders o JOIN order_items i ON i.order_id = o.id "
    "WHERE o.business_id = 'b1' AND o.payment_status = 'paid' AND o.is_deleted = 0 AND o.status <> 'cancelled' "
    "AND o.is_return = 0 AND o.order_number NOT LIKE 'RET-%' AND o.order_number NOT LIKE 'BORD-%' "
    "AND o.created_at >= ?1 AND o.created_at < ?3 "
    "UNION ALL "
    "SELECT inv.issue_date < ?5, COALESCE(ii.product_id, ii.description), ii.description, "
    "CAST(ROUND(ii.total * 10000) AS INTEGER), ii.quantity, COALESCE(pay.branch_id, '__main__') "
    "FROM invoices inv LEFT JOIN transactions pay ON pay.rowid = (SELECT t.rowid FROM transactions t "
    "WHERE t.invoice_id = inv.id AND t.type = 'income' ORDER BY t.created_at DESC, t.rowid LIMIT 1) "
    "JOIN invoice_items ii ON ii.invoice_id = inv.id WHERE inv.business_id = 'b1' AND inv.is_deleted = 0 "
    "AND inv.status <> 'cancelled' AND inv.issue_date >= ?4 AND inv.issue_date < ?6";

QString columnText(sqlite3_stmt* s, int c) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    return text ? QString::fromUtf8(text) : QString();
}

QStringList handWrittenFigures(sqlite3* h) {
    const reports::SalesReportRange& r = kJune2025;
    const QByteArray days[] = {r.previousStart().date().toString(Qt::ISODate).toUtf8(), r.from.toString(Qt::ISODate).toUtf8(),
                               r.to.addDays(1).toString(Qt::ISODate).toUtf8()};
    auto prepare = [&](const QString& sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &stmt, nullptr);
        if (sqlite3_bind_parameter_count(stmt) >= 6) {
            sqlite3_bind_int64(stmt, 1, r.previousStart().toSecsSinceEpoch());
            sqlite3_bind_int64(stmt, 2, r.start().toSecsSinceEpoch());
            sqlite3_bind_int64(stmt, 3, r.end().toSecsSinceEpoch());
            for (int k = 0; k < 3; ++k) sqlite3_bind_text(stmt, 4 + k, days[k].constData(), -1, SQLITE_STATIC);
        }
        return stmt;
    };
    QStringList out;
    qint64 totals[2][4] = {};
    std::map<QString, qint64> customers;
    sqlite3_stmt* s = prepare(QStringLiteral("SELECT prev, ck, SUM(net), SUM(disc), SUM(qty), COUNT(*) FROM (%1) "
                                             "GROUP BY prev, ck, bk, uk, pm")
                                  .arg(QLatin1String(kHandDocuments)));
    while (sqlite3_step(s) == SQLITE_ROW) {
        const int previous = sqlite3_column_int(s, 0);
        for (int k = 0; k < 4; ++k) totals[previous][k] += sqlite3_column_int64(s, 2 + k);
        if (previous == 0) customers[columnText(s, 1)] += sqlite3_column_int64(s, 2);
    }
    sqlite3_finalize(s);
    const char* names[] = {"revenue", "discount", "qty", "docs"};
    for (int previous = 0; previous < 2; ++previous)
        for (int k = 0; k < 4; ++k) out << QStringLiteral("%1%2=%3").arg(QLatin1String(names[k])).arg(previous).arg(totals[previous][k]);
    for (const auto& [key, units] : customers) out << QStringLiteral("customer %1=%2").arg(key).arg(units);

    s = prepare(QStringLiteral("SELECT pk, SUM(CASE WHEN prev = 0 THEN amt END), COALESCE(SUM(CASE WHEN prev = 1 THEN amt END), 0), "
                               "SUM(CASE WHEN prev = 0 THEN qty ELSE 0 END), "
                               "COALESCE((SELECT p.category_id FROM products p WHERE p.id = pk), '-') "
                               "FROM (%1) GROUP BY pk HAVING SUM(prev = 0) > 0")
                    .arg(QLatin1String(kHandLines)));
    while (sqlite3_step(s) == SQLITE_ROW) {
        out << QStringLiteral("product %1=%2/%3/%4/%5")
                   .arg(columnText(s, 0))
                   .arg(sqlite3_column_int64(s, 1))
                   .arg(sqlite3_column_int64(s, 2))
                   .arg(sqlite3_column_int64(s, 3))
                   .arg(columnText(s, 4));
    }
    sqlite3_finalize(s);

    s = prepare(QStringLiteral("SELECT bk, name FROM (SELECT bk, MAX(name) AS name, ROW_NUMBER() OVER (PARTITION BY bk "
                               "ORDER BY SUM(amt) DESC, MAX(name), pk) AS place FROM (%1) WHERE prev = 0 "
                               "GROUP BY bk, pk) WHERE place = 1")
                    .arg(QLatin1String(kHandLines)));
    while (sqlite3_step(s) == SQLITE_ROW) out << QStringLiteral("top %1=%2").arg(columnText(s, 0), columnText(s, 1));
    sqlite3_finalize(s);

    s = prepare(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(disc), 0) FROM (%1) WHERE prev = 0 AND disc > 0")
                    .arg(QLatin1String(kHandDocuments)));
    if (sqlite3_step(s) == SQLITE_ROW)
        out << QStringLiteral("discounted=%1/%2").arg(sqlite3_column_int64(s, 0)).arg(sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);

    s = prepare(QStringLiteral(
        "SELECT COUNT(*), COALESCE(SUM(owed), 0) FROM (SELECT CAST(ROUND(inv.grand_total * 10000) AS INTEGER) - "
        "COALESCE((SELECT SUM(CAST(ROUND(t.amount * 10000) AS INTEGER)) FROM transactions t WHERE t.invoice_id = inv.id "
        "AND t.type = 'income'), 0) AS owed, inv.due_date, inv.issue_date, inv.created_at FROM invoices inv "
        "WHERE inv.business_id = 'b1' AND inv.is_deleted = 0 AND inv.status NOT IN ('paid', 'cancelled')) WHERE owed > 0"));
    if (sqlite3_step(s) == SQLITE_ROW)
        out << QStringLiteral("unpaid=%1/%2").arg(sqlite3_column_int64(s, 0)).arg(sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);

    s = prepare(QStringLiteral("SELECT COUNT(*) FROM quotations WHERE business_id = 'b1' AND is_deleted = 0 "
                               "AND issue_date >= '%1' AND issue_date < '%2'")
                    .arg(QString::fromUtf8(days[1]), QString::fromUtf8(days[2])));
    if (sqlite3_step(s) == SQLITE_ROW) out << QStringLiteral("quotations=%1").arg(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);

    qint64 counts[3] = {};
    const char* tables[] = {"customers", "branches", "users"};
    for (int k = 0; k < 3; ++k) {
        s = prepare(QStringLiteral("SELECT id, name FROM %1 WHERE business_id = 'b1'").arg(QLatin1String(tables[k])));
        counts[k] = qint64(bench::readAllRows(s));
    }
    // The signed-in user is among the users.
    out << QStringLiteral("names=%1/%2/%3").arg(counts[0]).arg(counts[1]).arg(counts[2]);
    out.sort();
    return out;
}

QStringList handWritten(SignedInShop& shop) {
    return await(shop.db->run([](db::Executor& ex) { return handWrittenFigures(ex.handle()); }));
}

// One copy of the fixture for both sides (each copy takes half a gigabyte).
SignedInShop& sharedShop() {
    static SignedInShop shop;
    return shop;
}

// The processor time the process spent in its other threads than this one
// (the database's worker), in milliseconds: less moved by a loaded machine
// than the wall time (0 where the system does not tell).
double workerProcessorMs() {
#if defined(__linux__)
    const auto ms = [](const rusage& u) {
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    rusage process{};
    rusage thread{};
    getrusage(RUSAGE_SELF, &process);
    getrusage(RUSAGE_THREAD, &thread);
    return ms(process) - ms(thread);
#else
    return 0;
#endif
}

// The peak of the process's memory while the figures of `range` are read and
// kept (the shared fixture's copy and the earlier runs' figures freed), and
// its growth over what it held before: counters "peak_mb" and "grown_mb".
void countPeakMemory(benchmark::State& state, SignedInShop& shop, const reports::SalesReportRange& range) {
    startPeakMemory();
    const double before = residentMegabytes("VmRSS");
    const reports::SalesReportData data = await(reports::loadSalesReport(shop.container, range));
    benchmark::DoNotOptimize(data.documents.size());
    const double peak = residentMegabytes("VmHWM");
    state.counters["peak_mb"] = peak;
    state.counters["grown_mb"] = peak - before;
}

void BM_SalesReportOfAMonth(benchmark::State& state) {
    SignedInShop& shop = sharedShop();
    countPeakMemory(state, shop, kJune2025);
    const reports::SalesReportData first = await(reports::loadSalesReport(shop.container, kJune2025));
    const QStringList ours = figuresOf(first);
    const QStringList theirs = handWritten(shop);
    if (ours != theirs || first.documentCount() == 0) {
        for (qsizetype i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
            if (ours[i] != theirs[i]) {
                qWarning("first difference: %s against %s", qPrintable(ours[i]), qPrintable(theirs[i]));
                break;
            }
        }
        // Nothing is measured of figures that disagree.
        std::fprintf(stderr, "the hand-written figures differ from the service's\n");
        std::abort();
    }
    const double worker = workerProcessorMs();
    for (auto _ : state) {
        const reports::SalesReportData data = await(reports::loadSalesReport(shop.container, kJune2025));
        benchmark::DoNotOptimize(data.documents.size());
    }
    state.counters["worker_cpu_ms"] = (workerProcessorMs() - worker) / double(state.iterations());
    state.counters["documents"] = double(first.documentCount());
    state.counters["products"] = double(first.products.size());
}
BENCHMARK(BM_SalesReportOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(5));

// The year 2025 and the year before it: every order of the fixture, against
// a month and the thirty days before. The time and the memory of the read.
void BM_SalesReportOfAYear(benchmark::State& state) {
    SignedInShop& shop = sharedShop();
    countPeakMemory(state, shop, kYear2025);
    std::size_t products = 0;
    const double worker = workerProcessorMs();
    for (auto _ : state) {
        const reports::SalesReportData data = await(reports::loadSalesReport(shop.container, kYear2025));
        products = data.products.size();
    }
    state.counters["worker_cpu_ms"] = (workerProcessorMs() - worker) / double(state.iterations());
    state.counters["products"] = double(products);
}
BENCHMARK(BM_SalesReportOfAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

void BM_HandWrittenSalesReportOfAMonth(benchmark::State& state) {
    SignedInShop& shop = sharedShop();
    for (auto _ : state) benchmark::DoNotOptimize(handWritten(shop));
}
BENCHMARK(BM_HandWrittenSalesReportOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(5));

// Each report's table (and its chart's bars) built from the figures already
// read, as choosing a report does: the work kept off the window's thread.
void BM_SalesReportTableBuilt(benchmark::State& state) {
    SignedInShop& shop = sharedShop();
    static const reports::SalesReportData data = await(reports::loadSalesReport(shop.container, kJune2025));
    const auto type = reports::kSalesReportTypes[std::size_t(state.range(0))];
    const Fmt fmt = Fmt::of(shop.container);
    std::size_t rows = 0;
    for (auto _ : state) {
        const reports::ReportTable table = reports::buildSalesReport(type, data, fmt, QDate(2025, 7, 1));
        benchmark::DoNotOptimize(reports::salesReportChart(type, data, QDate(2025, 7, 1)));
        rows = table.rows.size();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SalesReportTableBuilt)->DenseRange(0, 12)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

// The window's longest silence while a report is chosen on the screen, from
// the click to its table shown and painted: the longest time between two
// turns of the window's event loop, timed by a timer of 0 ms. Arg: the
// report (3: the products' 72,000 lines; 0: the customers'). Offscreen.
void BM_SalesReportChosenOnScreen(benchmark::State& state) {
    SignedInShop& shop = sharedShop();
    SalesReportScreen screen(shop.container);
    screen.resize(1280, 800);
    screen.show();
    SalesReportController& c = *screen.controller();
    const auto waitUntil = [](const std::function<bool()>& done) {
        while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    waitUntil([&c] { return !c.loading(); });
    c.setRange(kJune2025);
    bench::awaitVoid(c.load());
    const int chosen = int(state.range(0));
    const int other = chosen == 0 ? 4 : 0;
    qint64 longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        screen.reportButtons()[std::size_t(other)]->click();
        waitUntil([&] { return c.shownType() == reports::kSalesReportTypes[std::size_t(other)]; });
        state.ResumeTiming();
        QElapsedTimer since;
        qint64 silence = 0;
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [&] { silence = std::max(silence, since.restart()); });
        since.start();
        turn.start();
        screen.reportButtons()[std::size_t(chosen)]->click();
        waitUntil([&] { return c.shownType() == reports::kSalesReportTypes[std::size_t(chosen)]; });
        screen.repaint();
        QCoreApplication::processEvents();
        silence = std::max(silence, since.elapsed());
        turn.stop();
        longest = std::max(longest, silence);
    }
    state.counters["longest_silence_ms"] = double(longest);
    state.counters["rows"] = double(c.table().rows.size());
}
BENCHMARK(BM_SalesReportChosenOnScreen)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(5));

}  // namespace

// As runBenchmarks(), with a widgets' application for the screen.
int main(int argc, char** argv) {
    vx::pinLocalTimeZone();
    vx::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
