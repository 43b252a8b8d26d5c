// The product list screen on the shared business fixture (100,000 product
// rows, every line its own product) and on a copy enlarged by 900,000 main
// rows (1,000,000 lines): from the screen's creation to its first painted
// frame of lines, and from a search keystroke to the painted first lines of
// the matches ("p", "pr", ... "product 1234": a prefix of the names in
// another letter case; "1", "12", ... "12345": inside the names and codes),
// each with the longest stretch the window's thread was held meanwhile;
// against a hand-written statement that gives the same first 100 lines
// (folded, searched and ordered alike), read on the same worker. Before the
// first timed run the screen's first lines and the statement's are compared
// for the opening and every keystroke: the program stops when they differ.
//
// Counters: median_ms and slowest_ms of the timed runs (a keystroke's
// slowest among the twelve texts), held_ms the longest stretch of the
// window's thread (the screen's construction included).
#include "presentation/products/product_list_screen.h"

#include "list_screen_timing.h"
#include "signed_in_shop.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>

namespace {

using namespace vx;
using bench::await;
using bench::PaintWatch;
using bench::SignedInShop;
using bench::ThreadHold;
using bench::Timings;
using bench::timeFirstWindows;
using bench::turnUntil;

const int kAddedProducts = bench::scaled(900'000);
const char* const kSizeLabel[] = {"100,000 lines", "1,000,000 lines"};

// Adds the main rows "Product 100000" .. "Product 999999" (at full size),
// each with its own code, in one transaction.
void enlarge(SignedInShop& shop) {
    await(shop.db->run([](db::Executor& ex) {
        ex.transaction([&] {
            const int first = bench::BusinessFixture::kProducts;
            for (int i = first; i < first + kAddedProducts; ++i) {
                ex.execute(QStringLiteral("INSERT INTO products (id, business_id, name, sku, base_price, cost_price, "
                                          "quantity, created_at, updated_at) VALUES (?1, 'b1', ?2, ?3, ?4, ?5, "
                                          "1000000, 1735689600, 1735689600)"),
                           {QStringLiteral("p%1").arg(i), QStringLiteral("Product %1").arg(i),
                            QStringLiteral("SKU-%1").arg(i), double(1000 + i % 5000), double(600 + i % 3000)});
            }
        });
        return 0;
    }));
}

SignedInShop& shop(int size) {
    // Kept to the end of the run (never destroyed after the application object).
    static auto& shops = *new std::map<int, SignedInShop*>;
    auto found = shops.find(size);
    if (found != shops.end()) return *found->second;
    auto* made = new SignedInShop;
    if (size == 1) enlarge(*made);
    shops[size] = made;
    return *made;
}

// --- The screen -------------------------------------------------------------------

bool firstLinesShown(ProductListScreen& screen) {
    const ProductListController& list = screen.controller();
    if (list.loading()) return false;
    return list.shownCount() == 0 || (list.lines().peek(0) && screen.table()->isVisible());
}

QStringList shownIds(ProductListController& list) {
    QStringList ids;
    for (int row = 0; row < std::min(list.shownCount(), 100); ++row) {
        list.lines().at(row);
        turnUntil([&] { return list.lines().peek(row) != nullptr; });
        ids << list.lines().peek(row)->id;
    }
    return ids;
}

// Keystrokes of a search, each a longer text.
const QString kTyped[] = {QStringLiteral("product 1234"), QStringLiteral("12345")};
const char* kTypedLabel[] = {"prefix in another case", "inside the name"};

QString keystroke(int kind, int k) {
    const QString& typed = kTyped[kind];
    return typed.left(1 + k % int(typed.size()));
}

// --- The hand-written twin ----------------------------------------------------------

// The first 100 lines of business "b1" for an administrator: each product's
// winning row (no other live row of its key ranks above it), searched and
// ordered by the lower-cased name, with the supplier's name.
#define VX_LISTED(a)                                                                                      \
    a ".business_id = 'b1' AND " a ".is_deleted = 0 AND (" a ".category_id IS NULL OR " a ".category_id <> " \
      "'__raw_material__') AND (" a ".description IS NULL OR " a ".description <> 'RAW_MATERIAL')"
#define VX_RANK(a) \
    "((CASE WHEN " a ".branch_id IS NULL THEN 2 WHEN " a ".quantity > 0 THEN 1 ELSE 0 END) * 1099511627776 + " a ".updated_at)"
const char* const kTwinSql =
    "SELECT p.id, p.branch_id, p.name, p.description, p.sku, s.name, p.quantity, p.created_at, p.updated_at "
    "FROM products p LEFT JOIN suppliers s ON s.id = p.supplier_id AND s.business_id = 'b1' "
    "WHERE " VX_LISTED("p") " AND (?1 = '' OR folded_contains(p.name, ?1) OR folded_contains(p.sku, ?1) OR "
    "p.supplier_id IN (SELECT id FROM suppliers WHERE business_id = 'b1' AND folded_contains(name, ?1))) "
    "AND NOT EXISTS (SELECT 1 FROM products q WHERE " VX_LISTED("q") " AND product_fold_key(q.sku, q.name) = "
    "product_fold_key(p.sku, p.name) AND (" VX_RANK("q") " > " VX_RANK("p") " OR (" VX_RANK("q") " = " VX_RANK("p")
    " AND (q.name, COALESCE(q.branch_id, ''), q.quantity, q.rowid) < (p.name, COALESCE(p.branch_id, ''), "
    "p.quantity, p.rowid)))) ORDER BY folded_order(p.name), p.name, p.rowid LIMIT 100";

QStringList handWrittenLines(SignedInShop& shop, const QString& search) {
    const QByteArray needle = search.toLower().toUtf8();
    return await(shop.db->run([needle](db::Executor& ex) {
        QStringList ids;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(ex.handle(), kTwinSql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, needle.constData(), int(needle.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ids << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return ids;
    }));
}

// The screen's first lines against the twin's, for the opening and every keystroke.
void compareOnce(int size) {
    static std::map<int, bool> compared;
    if (compared[size]) return;
    compared[size] = true;
    SignedInShop& s = shop(size);
    ProductListController list(s.container);
    turnUntil([&] { return !list.loading(); });
    bench::compareRows("first window", shownIds(list), handWrittenLines(s, QString()));
    for (int kind = 0; kind < 2; ++kind) {
        for (int k = 0; k < int(kTyped[kind].size()); ++k) {
            list.setSearch(keystroke(kind, k));
            turnUntil([&] { return !list.loading(); });
            bench::compareRows(qPrintable(keystroke(kind, k)), shownIds(list), handWrittenLines(s, keystroke(kind, k)));
        }
    }
}

// --- Opening the list ---------------------------------------------------------------

// From the screen's creation to its first painted frame of lines.
void BM_ProductListFirstWindow(benchmark::State& state) {
    const int size = int(state.range(0));
    compareOnce(size);
    SignedInShop& s = shop(size);
    timeFirstWindows(
        state, *s.db, [&] { return std::make_unique<ProductListScreen>(s.container); },
        [](ProductListScreen& screen) { return screen.table(); },
        [](ProductListScreen& screen) { return firstLinesShown(screen); });
    state.SetLabel(kSizeLabel[size]);
}
BENCHMARK(BM_ProductListFirstWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(12));

void BM_HandWrittenProductFirstWindow(benchmark::State& state) {
    const int size = int(state.range(0));
    compareOnce(size);
    SignedInShop& s = shop(size);
    int lines = 0;
    for (auto _ : state) lines = int(handWrittenLines(s, QString()).size());
    state.SetLabel(kSizeLabel[size]);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_HandWrittenProductFirstWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(12));

// --- A search keystroke -------------------------------------------------------------

// From the keystroke in the search field to the painted first lines of the matches.
void BM_ProductListSearchKeystroke(benchmark::State& state) {
    const int size = int(state.range(0));
    const int kind = int(state.range(1));
    compareOnce(size);
    SignedInShop& s = shop(size);
    ProductListScreen screen(s.container);
    screen.resize(1200, 800);
    screen.show();
    turnUntil([&] { return firstLinesShown(screen); });
    PaintWatch painted(screen.table(), [&] { return firstLinesShown(screen); });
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
    state.SetLabel(QStringLiteral("%1, %2").arg(QString::fromLatin1(kSizeLabel[size]), QString::fromLatin1(kTypedLabel[kind])).toStdString());
}
BENCHMARK(BM_ProductListSearchKeystroke)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(24));

void BM_HandWrittenProductSearch(benchmark::State& state) {
    const int size = int(state.range(0));
    const int kind = int(state.range(1));
    compareOnce(size);
    SignedInShop& s = shop(size);
    Timings timings;
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(handWrittenLines(s, keystroke(kind, k++)));
        timings.add(double(clock.nsecsElapsed()) / 1e6, 0);
    }
    timings.report(state);
    state.SetLabel(QStringLiteral("%1, %2").arg(QString::fromLatin1(kSizeLabel[size]), QString::fromLatin1(kTypedLabel[kind])).toStdString());
}
BENCHMARK(BM_HandWrittenProductSearch)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(24));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runScreenBenchmarks(argc, argv); }
