// The product list on the shared business fixture (100,000 product rows),
// read a window at a time: its opening (the count of the lines, a product's
// rows folded into one, and the first window of them by lower-cased name with
// their supplier names) and a search keystroke (the new count and first
// window of the matches), each against the bare SELECT of the rows shown.
#include "presentation/products/product_list_controller.h"
#include "services/products/product_catalogue.h"

#include "signed_in_shop.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

using namespace vx;
using bench::await;
using bench::readAllRows;
using bench::SignedInShop;

// An administrator sees the rows of every branch (100,000 lines); a branch's
// employee the main rows and that branch's (40,000).
std::unique_ptr<SignedInShop> shopFor(int sessionKind) {
    if (sessionKind == 0) return std::make_unique<SignedInShop>();
    return std::make_unique<SignedInShop>(QStringLiteral("br-1"), QStringLiteral("employee"));
}
const char* kSessionLabel[] = {"administrator", "branch employee"};

void waitForFirstLines(ProductListController& list) {
    while (list.loading() || (list.shownCount() > 0 && !list.lines().peek(0))) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

// --- Opening the list --------------------------------------------------------------

// From nothing to what the screen paints first: the number of lines and the
// first window of them.
void BM_ProductListFirstWindow(benchmark::State& state) {
    const std::unique_ptr<SignedInShop> shop = shopFor(int(state.range(0)));
    int lines = 0;
    for (auto _ : state) {
        auto list = std::make_unique<ProductListController>(shop->container);
        waitForFirstLines(*list);
        lines = list->shownCount();
        benchmark::DoNotOptimize(list->shownAt(0));
        // Closing the screen is not part of opening it.
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kSessionLabel[state.range(0)]);
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_ProductListFirstWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(40));

// The bare SELECT of the shown rows: the first 100 listed rows by name with
// their supplier names, unfolded.
const char* const kBareWindowSql =
    "SELECT p.id, p.branch_id, p.name, p.description, p.sku, s.name, p.quantity, p.created_at, p.updated_at "
    "FROM products p LEFT JOIN suppliers s ON s.id = p.supplier_id AND s.business_id = ?1 "
    "WHERE p.business_id = ?1 AND p.is_deleted = 0 AND (p.category_id IS NULL OR p.category_id <> "
    "'__raw_material__') AND (p.description IS NULL OR p.description <> 'RAW_MATERIAL') %1 "
    "ORDER BY p.name LIMIT 100";

void BM_HandWrittenProductFirstWindow(benchmark::State& state) {
    const std::unique_ptr<SignedInShop> shop = shopFor(int(state.range(0)));
    const bool oneBranch = state.range(0) == 1;
    const QByteArray sql =
        QString::fromLatin1(kBareWindowSql)
            .arg(oneBranch ? QStringLiteral("AND (p.branch_id IS NULL OR p.branch_id = 'br-1')") : QString())
            .toUtf8();
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = await(shop->db->run([sql](db::Executor& ex) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(ex.handle(), sql.constData(), -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, "b1", -1, SQLITE_STATIC);
            return readAllRows(stmt);
        }));
    }
    state.SetLabel(kSessionLabel[state.range(0)]);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_HandWrittenProductFirstWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(40));

// --- A search keystroke ------------------------------------------------------------

// Keystrokes of a search, each a longer text: "p", "pr", ... "product 1234"
// (each a prefix of the names in another letter case), or "1", "12", ...
// "12345" (found inside the names and codes only).
const QString kTyped[] = {QStringLiteral("product 1234"), QStringLiteral("12345")};
const char* kTypedLabel[] = {"prefix in another case", "inside the name"};

QString keystroke(int kind, int k) {
    const QString& typed = kTyped[kind];
    return typed.left(1 + k % int(typed.size()));
}

// From the keystroke to the new count and the first window of the matching lines.
void BM_ProductListSearchKeystroke(benchmark::State& state) {
    SignedInShop shop;
    ProductListController list(shop.container);
    waitForFirstLines(list);
    const int kind = int(state.range(0));
    int k = 0;
    for (auto _ : state) {
        list.setSearch(keystroke(kind, k++));
        waitForFirstLines(list);
        benchmark::DoNotOptimize(list.shownAt(0));
    }
    state.SetLabel(kTypedLabel[kind]);
    state.counters["rows kept"] = double(list.lines().keptBlockCount() * list.lines().blockSize());
}
BENCHMARK(BM_ProductListSearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(120));

// The bare SELECT of the rows shown after the same keystrokes: the first 100
// rows of a LIKE query over names, codes and suppliers (LIKE folds ASCII
// letters only), unfolded.
void BM_RawLikeProductSearch(benchmark::State& state) {
    SignedInShop shop;
    const int kind = int(state.range(0));
    int k = 0;
    for (auto _ : state) {
        const QByteArray needle = "%" + keystroke(kind, k++).toUtf8() + "%";
        benchmark::DoNotOptimize(await(shop.db->run([needle](db::Executor& ex) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(ex.handle(),
                               "SELECT p.id, p.branch_id, p.name, p.description, p.sku, s.name, p.quantity, "
                               "p.created_at, p.updated_at FROM products p LEFT JOIN suppliers s "
                               "ON s.id = p.supplier_id AND s.business_id = 'b1' WHERE p.business_id = 'b1' "
                               "AND p.is_deleted = 0 AND (p.name LIKE ?1 OR p.sku LIKE ?1 OR s.name LIKE ?1) "
                               "ORDER BY p.name LIMIT 100",
                               -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, needle.constData(), int(needle.size()), SQLITE_STATIC);
            return readAllRows(stmt);
        })));
    }
    state.SetLabel(kTypedLabel[kind]);
}
BENCHMARK(BM_RawLikeProductSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(120));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
