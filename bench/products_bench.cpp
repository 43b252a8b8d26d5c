// The product list on the shared business fixture (100,000 product rows):
// its load (the business's rows with their supplier names, folded into one
// line per product and sorted) against one hand-written SELECT of the same
// rows; and a search keystroke over the loaded lines against a LIKE query.
#include "presentation/products/product_list_controller.h"
#include "services/products/product_catalogue.h"

#include "signed_in_shop.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace vx;
using bench::await;
using bench::readAllRows;

// Signed in as an administrator, who sees the rows of every branch.
using Catalogue = bench::SignedInShop;

// --- The list's load ---------------------------------------------------------------

void BM_ProductListLoad(benchmark::State& state) {
    Catalogue shop;
    const AppSession session = shop.user;
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = await(shop.db->run([session](db::Executor& ex) { return loadProductList(ex, session).size(); }));
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_ProductListLoad)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same rows and supplier names by one hand-written query, unfolded.
void BM_HandWrittenProductSelect(benchmark::State& state) {
    Catalogue shop;
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = await(shop.db->run([](db::Executor& ex) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(ex.handle(),
                               "SELECT p.id, p.branch_id, p.name, p.description, p.sku, s.name, p.quantity, "
                               "p.created_at, p.updated_at FROM products p LEFT JOIN suppliers s "
                               "ON s.id = p.supplier_id AND s.business_id = ?1 WHERE p.business_id = ?1 "
                               "AND p.is_deleted = 0 AND (p.category_id IS NULL OR p.category_id <> '__raw_material__') "
                               "AND (p.description IS NULL OR p.description <> 'RAW_MATERIAL') ORDER BY p.name",
                               -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, "b1", -1, SQLITE_STATIC);
            return readAllRows(stmt);
        }));
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_HandWrittenProductSelect)->Unit(benchmark::kMillisecond)->Iterations(20);

// --- A search keystroke ------------------------------------------------------------

// Keystrokes of a search, each a longer text: "p", "pr", ... "product 1234".
const QString kProductTyped = QStringLiteral("product 1234");

void BM_ProductListSearchKeystroke(benchmark::State& state) {
    Catalogue shop;
    ProductListController list(shop.container);
    while (list.loading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    int k = 0;
    for (auto _ : state) {
        list.setSearch(kProductTyped.left(1 + k++ % kProductTyped.size()));
        benchmark::DoNotOptimize(list.shownCount());
    }
    state.counters["lines"] = double(list.rows().size());
}
BENCHMARK(BM_ProductListSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(120);

// The same keystrokes as a LIKE query over the business's rows and their suppliers.
void BM_RawLikeProductSearch(benchmark::State& state) {
    Catalogue shop;
    int k = 0;
    for (auto _ : state) {
        const QByteArray needle = "%" + kProductTyped.left(1 + k++ % kProductTyped.size()).toUtf8() + "%";
        benchmark::DoNotOptimize(await(shop.db->run([needle](db::Executor& ex) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(ex.handle(),
                               "SELECT p.id, p.name, p.sku, s.name FROM products p LEFT JOIN suppliers s "
                               "ON s.id = p.supplier_id WHERE p.business_id = 'b1' AND p.is_deleted = 0 "
                               "AND (p.name LIKE ?1 OR p.sku LIKE ?1 OR s.name LIKE ?1) ORDER BY p.name",
                               -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, needle.constData(), int(needle.size()), SQLITE_STATIC);
            return readAllRows(stmt);
        })));
    }
}
BENCHMARK(BM_RawLikeProductSearch)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
