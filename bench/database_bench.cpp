// The cost of the database layer: upserts through the generated companions
// against one hand-written prepared statement, the delivery of a watched query
// after a committed write, and the creation of a new file with every table.
//
// Run: scripts/bench database_bench (Release build; see the README).
#include "data/local/app_database.h"
#include "data/local/sql_functions.h"

#include "data/local/tables/products_table.h"
#include "data/local/tables/users_table.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace vx::db;

// Both the rows built and the items reported come from this one count, so a smaller scale changes
// them together.
const int kRows = vx::bench::scaled(100'000);

// One row's values, prepared ahead so that both upsert benchmarks write the same data.
// makeProducts() fills it by position, and the first five members are all QString, so swapping two
// of them still compiles but puts values in the wrong columns.
struct ProductValues {
    QString id, businessId, branchId, name, sku;
    vx::Money basePrice, costPrice;
    qint64 quantity;
};

std::vector<ProductValues> makeProducts() {
    std::vector<ProductValues> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Ids differ in every row, so on a fresh file each upsert takes the insert path and not
        // the conflict one. Row 503, for example, is "prod-503" in "branch-3" (503 % 4), priced
        // 603 with a cost of 563, and has a quantity of 3 (503 % 500).
        rows.push_back({QStringLiteral("prod-%1").arg(i), QStringLiteral("biz-1"), QStringLiteral("branch-%1").arg(i % 4),
                        QStringLiteral("Product %1").arg(i), QStringLiteral("SKU%1").arg(i),
                        vx::Money::fromWhole(100 + i), vx::Money::fromWhole(60 + i),
                        qint64(i % 500)});
    }
    return rows;
}

const std::vector<ProductValues>& products() {
    // Built on the first call and kept for the whole run. The benchmarks call this before their
    // loops, so building the rows is not timed.
    static const auto rows = makeProducts();
    return rows;
}

// A fresh file with the schema, opened on this thread with the
// application's SQL functions, as every connection of the application is
// (an index of the products is built on one of them).
struct ScratchFile {
    // Declared first and so destroyed last: the folder is removed only after the destructor's body
    // has closed the file in it.
    QTemporaryDir dir;
    sqlite3* handle = nullptr;
    std::unique_ptr<Executor> ex;
    SchemaTables tables;

    ScratchFile() {
        sqlite3_open((dir.path() + QStringLiteral("/bench.sqlite")).toUtf8().constData(), &handle);
        // Must come before openSchema(), which creates the index that needs one of these
        // functions.
        addSqlFunctions(handle);
        ex = std::make_unique<Executor>(handle);
        openSchema(*ex, tables);
    }
    ~ScratchFile() {
        // Members are destroyed after this body, so without the reset the executor would outlive
        // the connection it was given.
        ex.reset();
        sqlite3_close(handle);
    }
};

void BM_UpsertProductsGenerated(benchmark::State& state) {
    const auto& rows = products();
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFile file;
        const ProductsTable& t = file.tables.products();
        state.ResumeTiming();
        // One transaction for all the rows: otherwise SQLite would commit after every statement,
        // and the commits would outweigh the upserts being compared.
        file.ex->transaction([&] {
            for (const auto& r : rows) {
                file.ex->insertOnConflictUpdate(
                    t, ProductsCompanion{.id = r.id, .businessId = r.businessId, .branchId = r.branchId,
                                         .name = r.name, .sku = r.sku, .basePrice = r.basePrice,
                                         .costPrice = r.costPrice, .quantity = r.quantity, .isSynced = true});
            }
        });
    }
    // Gives a rate per row: three passes of 100,000 rows count as 300,000 items.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_UpsertProductsGenerated)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

void BM_UpsertProductsRawStatement(benchmark::State& state) {
    const auto& rows = products();
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFile file;
        state.ResumeTiming();
        sqlite3_stmt* stmt = nullptr;
        sqlite3_exec(file.handle, "BEGIN", nullptr, nullptr, nullptr);
        // Prepared once for each file, inside the timing, and reused for every row. Its nine
        // columns are those the companion sets above; a column added to one side only would make
        // the comparison uneven.
        sqlite3_prepare_v2(file.handle,
                           "INSERT INTO \"products\" (\"id\", \"business_id\", \"branch_id\", \"name\", \"sku\", "
                           "\"base_price\", \"cost_price\", \"quantity\", \"is_synced\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                           "ON CONFLICT(\"id\") DO UPDATE SET \"id\" = \"excluded\".\"id\", \"business_id\" = "
                           "\"excluded\".\"business_id\", \"branch_id\" = \"excluded\".\"branch_id\", \"name\" = "
                           "\"excluded\".\"name\", \"sku\" = \"excluded\".\"sku\", \"base_price\" = "
                           "\"excluded\".\"base_price\", \"cost_price\" = \"excluded\".\"cost_price\", \"quantity\" = "
                           "\"excluded\".\"quantity\", \"is_synced\" = \"excluded\".\"is_synced\"",
                           -1, &stmt, nullptr);
        for (const auto& r : rows) {
            // The length is in bytes, two for each UTF-16 unit: "prod-7" has 6 units and is bound
            // as 12 bytes.
            sqlite3_bind_text16(stmt, 1, r.id.utf16(), int(r.id.size() * 2), SQLITE_TRANSIENT);
            sqlite3_bind_text16(stmt, 2, r.businessId.utf16(), int(r.businessId.size() * 2), SQLITE_TRANSIENT);
            sqlite3_bind_text16(stmt, 3, r.branchId.utf16(), int(r.branchId.size() * 2), SQLITE_TRANSIENT);
            sqlite3_bind_text16(stmt, 4, r.name.utf16(), int(r.name.size() * 2), SQLITE_TRANSIENT);
            sqlite3_bind_text16(stmt, 5, r.sku.utf16(), int(r.sku.size() * 2), SQLITE_TRANSIENT);
            // Amounts are bound as the REAL they are stored as, as the generated path does.
            sqlite3_bind_double(stmt, 6, r.basePrice.toReal());
            sqlite3_bind_double(stmt, 7, r.costPrice.toReal());
            sqlite3_bind_int64(stmt, 8, r.quantity);
            sqlite3_bind_int64(stmt, 9, 1);
            if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(file.handle));
            // Makes the statement ready to run again. The old bindings stay until replaced, which
            // is harmless as each row binds all nine.
            sqlite3_reset(stmt);
        }
        // Has to happen before the file goes: sqlite3_close() refuses to close a connection that
        // still has an unfinalized statement.
        sqlite3_finalize(stmt);
        sqlite3_exec(file.handle, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_UpsertProductsRawStatement)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

// From the start of a one-row write until the watched query has delivered the
// new result on this thread.
void BM_WatchDeliveryAfterWrite(benchmark::State& state) {
    QTemporaryDir dir;
    AppDatabase db(DatabaseConnection::forFile(dir.path() + QStringLiteral("/watch.sqlite")));
    // Declared before the watch, and so destroyed after it, because the callback counts through a
    // reference.
    int deliveries = 0;
    auto watch = db.watchRows(db.users(), {}, [&](std::vector<User>) { ++deliveries; });
    auto waitFor = [&](int n) {
        // A delivery that never comes ends the wait after ten seconds instead of hanging the run.
        QDeadlineTimer deadline(10'000);
        while (deliveries < n && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    };
    // The watch's first delivery is taken before timing; left pending, it could be mistaken for
    // the answer to the first write.
    waitFor(1);
    int i = 0;
    for (auto _ : state) {
        // Read before the write, so the delivery counts however early it arrives: after the first
        // result the count is 1, and the first pass waits for 2.
        const int expected = deliveries + 1;
        const QString id = QStringLiteral("u%1").arg(i++);
        db.insert(db.users(), UsersCompanion::insert(id, "b1", "User", id + "@x", "h"));
        waitFor(expected);
    }
}
// No fixed number of passes here: the benchmark library chooses it from the time a pass takes.
BENCHMARK(BM_WatchDeliveryAfterWrite)->Unit(benchmark::kMicrosecond);

// Opening a new file: the 42 creation statements and the version stamp.
void BM_OpenNewFile(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        // The constructor runs with the timer on, and so does the destructor at the end of the
        // pass, so closing the file is part of the figure.
        ScratchFile file;
        benchmark::DoNotOptimize(file.handle);
    }
}
BENCHMARK(BM_OpenNewFile)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(20));

}  // namespace

int main(int argc, char** argv) {
    // Created before the benchmarks run, since the watch benchmark receives its deliveries through
    // this thread's event loop.
    QCoreApplication app(argc, argv);
    return vx::bench::runSelectedBenchmarks(argc, argv);
}
