// The transactions ledger on the shared business fixture enlarged by
// 1,000,000 transactions (payments of the fixture's sales, expenses and
// receipts on account, over two years): its first page and its totals for
// a month and for the whole of 2025, and a search keystroke, through the
// ledger's own reads, against bare SQL of the same sources: the newest rows
// of each source's index merged (the page) and one aggregate over the
// sources (the totals).
#include "data/local/app_database.h"
#include "services/finance/ledger_query.h"

#include "signed_in_shop.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace vx;
using bench::await;
using bench::SignedInShop;

constexpr int kExtraTransactions = 1'000'000;
const QDateTime kFirstDay(QDate(2024, 7, 1), QTime(8, 0));

// Adds the million transactions to the shop's copy, in one transaction: one
// in four pays a sale of the fixture, one in four is an expense, the rest
// income on account, one every minute or so.
void enlarge(SignedInShop& shop) {
    await(shop.db->run([](db::Executor& ex) {
        ex.transaction([&] {
            const qint64 start = kFirstDay.toSecsSinceEpoch();
            for (int i = 0; i < kExtraTransactions; ++i) {
                const int kind = i % 4;
                ex.execute(QStringLiteral("INSERT INTO transactions (id, business_id, branch_id, transaction_number, "
                                          "type, amount, payment_method, order_id, transaction_date, created_at) "
                                          "VALUES (?1, 'b1', ?2, ?3, ?4, ?5, ?6, ?7, '2025-01-01', ?8)"),
                           {QStringLiteral("xt%1").arg(i), QStringLiteral("br-%1").arg(i % 5),
                            QStringLiteral("TXN-%1").arg(i), kind == 1 ? QStringLiteral("expense") : QStringLiteral("income"),
                            double(10 + i % 500), kind == 2 ? QStringLiteral("Mobile Money") : QStringLiteral("Cash"),
                            kind == 0 ? db::SqlValue(QStringLiteral("o%1").arg(i)) : db::SqlValue(),
                            start + qint64(i) * 63});
            }
        });
        return 0;
    }));
}

finance::LedgerScope adminScope() {
    return finance::ledgerScopeOf(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .role = "admin"});
}

finance::LedgerFilter monthOf2025() { return {.from = QDate(2025, 6, 1), .to = QDate(2025, 6, 30)}; }
finance::LedgerFilter yearOf2025() { return {.from = QDate(2025, 1, 1), .to = QDate(2025, 12, 31)}; }

// The bare page: the newest 100 rows of each source through its index, merged by time.
std::size_t barePage(sqlite3* h) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT * FROM (SELECT id, order_number, created_at FROM orders WHERE business_id = 'b1' "
                       "AND is_deleted = 0 ORDER BY created_at DESC LIMIT 100) UNION ALL SELECT * FROM ("
                       "SELECT id, transaction_number, created_at FROM transactions WHERE business_id = 'b1' "
                       "ORDER BY created_at DESC LIMIT 100) UNION ALL SELECT * FROM (SELECT id, invoice_number, "
                       "created_at FROM invoices WHERE business_id = 'b1' AND is_deleted = 0 "
                       "ORDER BY created_at DESC LIMIT 100) ORDER BY 3 DESC LIMIT 100",
                       -1, &s, nullptr);
    return bench::readAllRows(s);
}

// The bare totals of the range: the orders' nets, the transactions and the invoices summed.
qint64 bareTotals(sqlite3* h, qint64 from, qint64 to) {
    bench::Statement s(h,
                       "SELECT (SELECT SUM(n) FROM (SELECT (SELECT SUM(CAST(ROUND(i.unit_price * 10000) AS INTEGER) "
                       "* i.quantity) FROM order_items i WHERE i.order_id = o.id) AS n FROM orders o "
                       "WHERE o.business_id = 'b1' AND o.created_at BETWEEN ?1 AND ?2)) + "
                       "(SELECT SUM(CAST(ROUND(amount * 10000) AS INTEGER)) FROM transactions WHERE "
                       "business_id = 'b1' AND created_at BETWEEN ?1 AND ?2) + "
                       "(SELECT SUM(CAST(ROUND(grand_total * 10000) AS INTEGER)) FROM invoices WHERE "
                       "business_id = 'b1' AND created_at BETWEEN ?1 AND ?2)");
    return s.number(1, from).number(2, to).step();
}

qint64 startOf(QDate d) { return QDateTime(d, QTime(0, 0)).toSecsSinceEpoch(); }
qint64 endOf(QDate d) { return QDateTime(d, QTime(23, 59, 59)).toSecsSinceEpoch(); }

SignedInShop& shop() {
    static SignedInShop* s = [] {
        auto* made = new SignedInShop;
        enlarge(*made);
        return made;
    }();
    return *s;
}

void BM_LedgerFirstPage(benchmark::State& state) {
    const finance::LedgerScope scope = adminScope();
    shop();
    for (auto _ : state) {
        auto lines = await(shop().db->run([scope](db::Executor& ex) { return finance::ledgerWindow(ex, scope, {}, 0, 100); }));
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_LedgerFirstPage)->Unit(benchmark::kMillisecond);

void BM_BareFirstPage(benchmark::State& state) {
    shop();
    for (auto _ : state)
        benchmark::DoNotOptimize(await(shop().db->run([](db::Executor& ex) { return barePage(ex.handle()); })));
}
BENCHMARK(BM_BareFirstPage)->Unit(benchmark::kMillisecond);

void ledgerTotalsOf(benchmark::State& state, finance::LedgerFilter filter) {
    const finance::LedgerScope scope = adminScope();
    for (auto _ : state) {
        auto totals =
            await(shop().db->run([scope, filter](db::Executor& ex) { return finance::ledgerTotals(ex, scope, filter); }));
        benchmark::DoNotOptimize(totals.lines);
        state.counters["lines"] = double(totals.lines);
    }
}
void bareTotalsOf(benchmark::State& state, finance::LedgerFilter filter) {
    const qint64 from = startOf(*filter.from);
    const qint64 to = endOf(*filter.to);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            await(shop().db->run([from, to](db::Executor& ex) { return bareTotals(ex.handle(), from, to); })));
}
void BM_LedgerTotalsOfAMonth(benchmark::State& state) { ledgerTotalsOf(state, monthOf2025()); }
void BM_BareTotalsOfAMonth(benchmark::State& state) { bareTotalsOf(state, monthOf2025()); }
void BM_LedgerTotalsOfAYear(benchmark::State& state) { ledgerTotalsOf(state, yearOf2025()); }
void BM_BareTotalsOfAYear(benchmark::State& state) { bareTotalsOf(state, yearOf2025()); }
BENCHMARK(BM_LedgerTotalsOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareTotalsOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LedgerTotalsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareTotalsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(3);

// A keystroke in a month: the count with the totals and the first page of the search.
void BM_LedgerSearchKeystrokeInAMonth(benchmark::State& state) {
    const finance::LedgerScope scope = adminScope();
    finance::LedgerFilter filter = monthOf2025();
    filter.search = QStringLiteral("txn-99");
    for (auto _ : state) {
        auto lines = await(shop().db->run([scope, filter](db::Executor& ex) {
            finance::ledgerTotals(ex, scope, filter);
            return finance::ledgerWindow(ex, scope, filter, 0, 100);
        }));
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_LedgerSearchKeystrokeInAMonth)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
