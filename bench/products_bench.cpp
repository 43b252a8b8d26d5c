// The product list on the shared business fixture (100,000 product rows):
// its load (the business's rows with their supplier names, folded into one
// line per product and sorted) against one hand-written SELECT of the same
// rows; and a search keystroke over the loaded lines against a LIKE query.
#include "core/platform/local_time_zone.h"
#include "core/providers/session_provider.h"
#include "data/local/database_connection.h"
#include "presentation/products/product_list_controller.h"
#include "services/products/product_catalogue.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"

#include "bench_support.h"
#include "business_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace vx;
using bench::await;
using bench::awaitVoid;
using bench::BusinessFixture;

// The fixture's copy behind a container, signed in as an administrator of the
// business (who sees the rows of every branch), offline.
struct Catalogue {
    QTemporaryDir home;
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<MemorySecureStore> keychain = std::make_shared<MemorySecureStore>();
    ProviderContainer container;
    AppSession user{.userId = "u1", .businessId = "b1", .branchId = std::nullopt, .name = "Ann",
                    .businessName = "Acme Traders", .email = "ann@acme.test", .role = "admin"};

    Catalogue() {
        qputenv("HOME", home.path().toUtf8());
        db = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(BusinessFixture::freshCopy()));
        container.overrideWith(db::dbProvider, db);
        container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
        container.overrideWith(apiClientProvider,
                               std::make_shared<ApiClient>(*keychain, QUrl(QStringLiteral("http://127.0.0.1:1"))));
        container.overrideWith(isOnlineProvider, std::make_shared<Connectivity>());
        SessionNotifier& session = container.read(sessionNotifierProvider);
        while (session.isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        awaitVoid(session.save(user));
    }
};

// Reads every row of the statement, every column as text.
std::size_t readAll(sqlite3_stmt* stmt) {
    std::size_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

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
            return readAll(stmt);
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
            return readAll(stmt);
        })));
    }
}
BENCHMARK(BM_RawLikeProductSearch)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace

int main(int argc, char** argv) {
    // As the application does at its start.
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
