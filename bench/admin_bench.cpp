// The administration on the shared business fixture. The statistics of
// branch "br-1" (200,000 orders with 600,000 items, 20,000 products) through
// their service against the same figures read by hand-written SQL; before the
// first timed run the two are checked to agree.
#include "data/local/app_database.h"
#include "services/admin/branch_statistics.h"

#include "signed_in_shop.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <limits>
#include <vector>

namespace {

using namespace vx;
using bench::await;
using bench::SignedInShop;

const QString kStatsBranch = QStringLiteral("br-1");

// An amount's units; the lowest number for a figure beyond range, which the
// fixture has none of.
qint64 unitsOf(const kit::MoneyFigure& figure) {
    return figure.inRange() ? figure.amount()->units() : std::numeric_limits<qint64>::min();
}

// Every figure of the statistics, as one list of numbers (amounts in units).
std::vector<qint64> figuresOf(const admin::BranchStatistics& s) {
    std::vector<qint64> out{unitsOf(s.totalSales), unitsOf(s.cashSales),  unitsOf(s.mobileSales),
                            unitsOf(s.bankSales),  s.totalOrders,         s.pendingOrders,
                            s.completedOrders,     s.cancelledOrders,     s.products,
                            s.lowStock,            s.outOfStock,          unitsOf(s.stockValue),
                            unitsOf(s.expenses),   s.invoices,            s.customers,
                            s.employees};
    for (const db::Order& o : s.recentOrders) out.push_back(o.createdAt.toSecsSinceEpoch());
    return out;
}

// The same figures by hand: the branch's row, then one aggregate per group
// of figures (amounts summed as integer units, as SUM() does until it
// overflows) and the five newest orders, each statement prepared, stepped and
// read column by column.
std::vector<qint64> handWrittenFigures(sqlite3* h) {
    auto prepare = [h](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, "br-1", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, "b1", -1, SQLITE_STATIC);
        return stmt;
    };
    std::vector<qint64> out(16, 0);
    sqlite3_stmt* s = prepare("SELECT * FROM branches WHERE id = ?1 AND business_id = ?2");
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(s); ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    sqlite3_finalize(s);

    s = prepare("SELECT o.payment_method, SUM(CAST(ROUND(i.unit_price * 10000) AS INTEGER) * i.quantity) "
                "FROM orders o JOIN order_items i ON i.order_id = o.id WHERE o.branch_id = ?1 AND o.business_id = ?2 "
                "AND o.is_deleted = 0 AND o.payment_status = 'paid' GROUP BY o.payment_method");
    while (sqlite3_step(s) == SQLITE_ROW) {
        const qint64 amount = sqlite3_column_int64(s, 1);
        out[0] += amount;
        const auto* method = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const QByteArray m = method ? QByteArray(method) : QByteArray();
        if (m == "Cash") out[1] = amount;
        if (m == "Mobile Money") out[2] = amount;
        if (m == "Bank") out[3] = amount;
    }
    sqlite3_finalize(s);

    s = prepare("SELECT COUNT(*), SUM(status = 'pending'), SUM(status = 'completed'), SUM(status = 'cancelled') "
                "FROM orders WHERE branch_id = ?1 AND business_id = ?2 AND is_deleted = 0");
    if (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < 4; ++c) out[std::size_t(4 + c)] = sqlite3_column_int64(s, c);
    sqlite3_finalize(s);

    s = prepare("SELECT COUNT(*), SUM(quantity >= 1 AND quantity <= min_stock), SUM(quantity = 0), "
                "SUM(CAST(ROUND(cost_price * 10000) AS INTEGER) * quantity) FROM products "
                "WHERE branch_id = ?1 AND business_id = ?2 AND is_deleted = 0");
    if (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < 4; ++c) out[std::size_t(8 + c)] = sqlite3_column_int64(s, c);
    sqlite3_finalize(s);

    const char* single[] = {
        "SELECT SUM(CAST(ROUND(amount * 10000) AS INTEGER)) FROM expenses WHERE branch_id = ?1 AND business_id = ?2",
        "SELECT COUNT(*) FROM invoices WHERE business_id = ?2 AND is_deleted = 0 AND ?1 IS NOT NULL",
        "SELECT COUNT(*) FROM customers WHERE business_id = ?2 AND is_deleted = 0 AND ?1 IS NOT NULL",
        "SELECT COUNT(*) FROM users WHERE branch_id = ?1 AND business_id = ?2 AND is_active = 1"};
    for (std::size_t k = 0; k < 4; ++k) {
        s = prepare(single[k]);
        if (sqlite3_step(s) == SQLITE_ROW)
            out[12 + k] = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }

    s = prepare("SELECT * FROM orders WHERE branch_id = ?1 AND business_id = ?2 AND is_deleted = 0 "
                "ORDER BY created_at DESC, id DESC LIMIT 5");
    int created = 0;
    while (created < sqlite3_column_count(s) && QByteArray(sqlite3_column_name(s, created)) != "created_at") ++created;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
        out.push_back(sqlite3_column_int64(s, created));
    }
    sqlite3_finalize(s);
    return out;
}

std::vector<qint64> handWritten(SignedInShop& shop) {
    return await(shop.db->run([](db::Executor& ex) { return handWrittenFigures(ex.handle()); }));
}

void BM_BranchStatisticsOf200kOrders(benchmark::State& state) {
    SignedInShop shop;
    const admin::BranchStatistics first = await(admin::BranchStatisticsService(shop.container).load(kStatsBranch));
    // The branch holds one in five of the fixture's sales.
    const qint64 branchOrders = bench::BusinessFixture::kOrders / bench::BusinessFixture::kBranches;
    bench::mustAgree(first.totalOrders == branchOrders && figuresOf(first) == handWritten(shop), "branch statistics");
    for (auto _ : state) {
        const admin::BranchStatistics stats = await(admin::BranchStatisticsService(shop.container).load(kStatsBranch));
        benchmark::DoNotOptimize(stats.totalSales);
    }
    state.counters["orders"] = double(first.totalOrders);
}
BENCHMARK(BM_BranchStatisticsOf200kOrders)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

void BM_HandWrittenBranchStatisticsOf200kOrders(benchmark::State& state) {
    SignedInShop shop;
    for (auto _ : state) benchmark::DoNotOptimize(handWritten(shop));
}
BENCHMARK(BM_HandWrittenBranchStatisticsOf200kOrders)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
