// The sold products ledger on the shared business fixture (1,000,000 paid
// sales over two years, 3,000,000 items): a month's and a year's ledger
// through the service (its one aggregate, the rows read into values and
// summed), against a hand-written GROUP BY over the same rows on the same
// worker.
#include "data/local/database_connection.h"
#include "services/products/sold_products.h"

#include "bench_support.h"
#include "business_fixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace vx;
using bench::await;
using bench::BusinessFixture;

// The fixture's sales run from 1 January 2024 for about two years.
SoldProductsRange ledgerRange(bool year) {
    const QDate first = year ? QDate(2025, 1, 1) : QDate(2025, 6, 1);
    const QDate last = year ? QDate(2025, 12, 31) : QDate(2025, 6, 30);
    return {.from = QDateTime(first, QTime(0, 0), Qt::LocalTime), .to = QDateTime(last, QTime(0, 0), Qt::LocalTime)};
}

struct Ledger {
    std::shared_ptr<db::AppDatabase> db =
        std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(BusinessFixture::freshCopy()));
};

AppSession ledgerSession() {
    AppSession s;
    s.userId = QStringLiteral("u1");
    s.businessId = QStringLiteral("b1");
    s.role = QStringLiteral("admin");
    return s;
}

void BM_SoldProductsLedger(benchmark::State& state) {
    Ledger ledger;
    const SoldProductsRange range = ledgerRange(state.range(0) == 1);
    const std::optional<AppSession> session = ledgerSession();
    std::size_t rows = 0;
    for (auto _ : state) {
        const SoldProductsLedger result = await(ledger.db->run([session, range](db::Executor& ex) {
            return soldProductsLedger(soldProductsOf(ex, session, range), QString());
        }));
        rows = result.rows.size();
        benchmark::DoNotOptimize(result.revenue);
    }
    state.counters["products"] = double(rows);
}
BENCHMARK(BM_SoldProductsLedger)->ArgName("year")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

// The same figures by hand: one GROUP BY, its rows stepped through and every
// column read.
void BM_HandWrittenLedger(benchmark::State& state) {
    Ledger ledger;
    const SoldProductsRange range = ledgerRange(state.range(0) == 1);
    const qint64 from = range.from.toSecsSinceEpoch();
    const qint64 to = range.end().toSecsSinceEpoch();
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = await(ledger.db->run([from, to](db::Executor& ex) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(ex.handle(),
                               "SELECT i.product_id, MAX(i.product_name), SUM(i.quantity) AS qty, "
                               "SUM(i.unit_price * i.quantity) FROM orders o JOIN order_items i ON i.order_id = o.id "
                               "WHERE o.business_id = 'b1' AND o.payment_status = 'paid' AND o.is_deleted = 0 "
                               "AND o.created_at >= ?1 AND o.created_at <= ?2 GROUP BY i.product_id ORDER BY qty DESC",
                               -1, &stmt, nullptr);
            sqlite3_bind_int64(stmt, 1, from);
            sqlite3_bind_int64(stmt, 2, to);
            std::size_t n = 0;
            double revenue = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 2));
                revenue += sqlite3_column_double(stmt, 3);
                ++n;
            }
            sqlite3_finalize(stmt);
            benchmark::DoNotOptimize(revenue);
            return n;
        }));
    }
    state.counters["products"] = double(rows);
}
BENCHMARK(BM_HandWrittenLedger)->ArgName("year")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
