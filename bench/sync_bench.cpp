// The synchronisation's own cost.
//
// Download: one answer of 50,000 or 1,000,000 rows (products, orders, order
// items) read as a stream from its file, converted and written in one
// transaction, against the database layer's own upsert of the same rows
// through the companions in the same run; each with its peak memory growth.
//
// The whole download through the engine: the answer of 1,000,000 rows sent
// by a server on a thread of its own over loopback, received into the
// engine's file and written, with the process's peak memory growth and the
// longest time that the window's thread (this program's main thread) went
// without turning its event loop.
//
// The download of sales the device holds already, every row as it is there:
// 50,000 or 200,000 orders with their lines downloaded a second time.
//
// Upload: 10,000 queued rows sent to the loopback server in chunks of 100; the
// server's share of the time is taken out, leaving the client's cost per row.
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/sql_functions.h"
#include "data/local/tables/products_table.h"
#include "services/sync/sync_download.h"
#include "services/sync/sync_notifier.h"

#include "bench_support.h"
#include "file_server.h"
#include "test_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

using namespace vx;
using json = nlohmann::ordered_json;

// The rows of one answer at a scale: 1 gives 10,000 products, 20,000 orders
// and 20,000 order items (50,000 rows); 20 gives 1,000,000 rows (at full size:
// VX_BENCH_SCALE divides them).
struct Scale {
    int products, orders, items;
    explicit Scale(int factor)
        : products(bench::scaled(10'000 * factor)), orders(bench::scaled(20'000 * factor)),
          items(bench::scaled(20'000 * factor)) {}
    int rows() const { return products + orders + items; }
};

json productRow(int i) {
    return {{"id", "p" + std::to_string(i)}, {"business_id", "b1"}, {"name", "Product " + std::to_string(i)},
            {"sku", "SKU" + std::to_string(i)}, {"base_price", 100.5 + i}, {"cost_price", 60.0},
            {"quantity", i % 300}, {"is_deleted", false}, {"updated_at", "2026-01-02T10:00:00.000Z"}};
}
json orderRow(int i) {
    return {{"id", "o" + std::to_string(i)}, {"business_id", "b1"}, {"order_number", "POS-" + std::to_string(i)},
            {"status", "completed"}, {"payment_status", "paid"}, {"discount", 0}, {"tax", 0.0},
            {"created_at", "2026-01-02T10:00:00.000Z"}, {"updated_at", "2026-01-02T10:00:00.000Z"}};
}
json itemRow(int i, const Scale& scale) {
    return {{"id", "i" + std::to_string(i)}, {"order_id", "o" + std::to_string(i)},
            {"product_id", "p" + std::to_string(i % scale.products)}, {"product_name", "Product"},
            {"quantity", 2}, {"unit_price", 100.5}, {"cost_price", 60.0}};
}

// The answer's bytes, as the server sends them, written to `out` row by row.
void writeAnswer(std::ostream& out, const Scale& scale) {
    const auto array = [&out](const char* key, int n, auto&& row, bool last) {
        out << '"' << key << "\":[";
        for (int i = 0; i < n; ++i) out << (i ? "," : "") << row(i).dump();
        out << ']' << (last ? "" : ",");
    };
    out << R"({"success":true,"data":{"tables":{)";
    array("products", scale.products, productRow, false);
    array("orders", scale.orders, orderRow, false);
    array("order_items", scale.items, [&scale](int i) { return itemRow(i, scale); }, true);
    out << "}}}";
}

const std::string& answer() {
    static const std::string text = [] {
        std::ostringstream out;
        writeAnswer(out, Scale(1));
        return out.str();
    }();
    return text;
}

// The answer of a scale in a file, as the engine keeps a download.
QString answerFile(int factor) {
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    auto it = files.find(factor);
    if (it != files.end()) return it->second;
    const QString path = dir.path() + QStringLiteral("/answer-%1.json").arg(factor);
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    writeAnswer(out, Scale(factor));
    return files[factor] = path;
}

// Peak memory: the kernel's high-water mark of the process's resident memory
// (VmHWM), reset before each measured run, less the resident memory then.
// The memory that earlier runs freed is handed back to the system first
// (malloc_trim): the allocator keeps freed blocks resident, so that a run
// reusing them would not raise the mark however much it allocates, and the
// growth would read as nothing. Writing "5" to clear_refs sets the mark to
// the resident memory of that moment (Linux).
qint64 statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field)));
    }
    return -1;
}
void resetPeak() {
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    if (!clear) std::fprintf(stderr, "The peak memory could not be reset: the growth reads too high.\n");
}
struct PeakGrowth {
    qint64 before = (resetPeak(), statusKb("VmRSS:"));
    double megabytes() const { return double(statusKb("VmHWM:") - before) / 1024.0; }
};

struct ScratchFile {
    QTemporaryDir dir;
    sqlite3* handle = nullptr;
    std::unique_ptr<db::Executor> ex;
    db::SchemaTables tables;
    // With the application's SQL functions, as every connection of the
    // application has them (an index of the products is built on one).
    ScratchFile() {
        sqlite3_open((dir.path() + QStringLiteral("/bench.sqlite")).toUtf8().constData(), &handle);
        db::addSqlFunctions(handle);
        ex = std::make_unique<db::Executor>(handle);
        db::openSchema(*ex, tables);
    }
    ~ScratchFile() {
        ex.reset();
        sqlite3_close(handle);
    }
};

// The download as the engine runs it: the answer's bytes read from their file
// as a stream, converted and written row by row in one transaction.
void BM_StreamedDownload(benchmark::State& state) {
    const Scale scale(int(state.range(0)));
    const std::string path = QFile::encodeName(answerFile(int(state.range(0)))).toStdString();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFile file;
        const PeakGrowth growth;
        state.ResumeTiming();
        std::ifstream in(path, std::ios::binary);
        db::DownloadRun run(QDateTime::currentDateTime());
        file.ex->transaction([&] { applyDownloadStream(*file.ex, file.tables, run, in, "b1"); });
        state.PauseTiming();
        peak = std::max(peak, growth.megabytes());
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.SetItemsProcessed(state.iterations() * scale.rows());
}
BENCHMARK(BM_StreamedDownload)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(2));

// The same answer once more over the rows it wrote (every row an update),
// while 10,000 changes of its products wait in the outbox: each row is
// looked up in the outbox's ids, read once, and its update time compared with
// the local row's in the upsert's statement; the waiting products stay.
void BM_StreamedDownloadOverHeldRows(benchmark::State& state) {
    const Scale scale(int(state.range(0)));
    const std::string path = QFile::encodeName(answerFile(int(state.range(0)))).toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFile file;
        {
            std::ifstream in(path, std::ios::binary);
            db::DownloadRun first(QDateTime::currentDateTime());
            file.ex->transaction([&] { applyDownloadStream(*file.ex, file.tables, first, in, "b1"); });
        }
        file.ex->transaction([&] {
            for (int i = 0; i < bench::scaled(10'000); ++i) {
                file.ex->execute(QStringLiteral("INSERT INTO sync_queue (business_id, user_id, table_name, record_id, "
                                                "action_type, payload) VALUES ('b1', 'u1', 'products', ?1, 'update', '{}');"),
                                 {QStringLiteral("p%1").arg(i)});
            }
        });
        state.ResumeTiming();
        std::ifstream in(path, std::ios::binary);
        db::DownloadRun run(QDateTime::currentDateTime());
        file.ex->transaction([&] { applyDownloadStream(*file.ex, file.tables, run, in, "b1"); });
    }
    state.SetItemsProcessed(state.iterations() * scale.rows());
}
BENCHMARK(BM_StreamedDownloadOverHeldRows)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(2));

// An answer of held sales: `orders` orders of one business spread over a
// year and three branches, with two lines each, and the 1,000 products the
// lines name.
void writeHeldSales(std::ostream& out, int orders) {
    constexpr int kProducts = 1'000;
    const QDateTime first = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00.000Z"), Qt::ISODateWithMs);
    const auto at = [&](int i) {
        const qint64 step = 365LL * 24 * 3600 / std::max(1, orders);
        return first.addSecs(qint64(i) * std::max<qint64>(1, step)).toString(Qt::ISODateWithMs).toStdString();
    };
    out << R"({"success":true,"data":{"tables":{"products":[)";
    for (int i = 0; i < kProducts; ++i) out << (i ? "," : "") << productRow(i).dump();
    out << R"(],"orders":[)";
    for (int i = 0; i < orders; ++i) {
        const json order = {{"id", "o" + std::to_string(i)}, {"business_id", "b1"},
                            {"branch_id", i % 3 ? json("br" + std::to_string(i % 3)) : json(nullptr)},
                            {"order_number", "POS-" + std::to_string(i)}, {"status", "completed"},
                            {"payment_method", i % 2 ? "cash" : "mobile_money"}, {"payment_status", "paid"},
                            {"discount", i % 7 ? 0.0 : 5.0}, {"tax", 0.0}, {"is_return", false},
                            {"created_at", at(i)}, {"updated_at", at(i)}};
        out << (i ? "," : "") << order.dump();
    }
    out << R"(],"order_items":[)";
    for (int i = 0; i < orders * 2; ++i) {
        const int product = (i * 7) % kProducts;
        const json item = {{"id", "i" + std::to_string(i)}, {"order_id", "o" + std::to_string(i / 2)},
                           {"product_id", "p" + std::to_string(product)},
                           {"product_name", "Product " + std::to_string(product)}, {"quantity", 1 + i % 3},
                           {"unit_price", 100.5 + product}, {"cost_price", 60.0}};
        out << (i ? "," : "") << item.dump();
    }
    out << "]}}}";
}

QString heldSalesFile(int orders) {
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    auto it = files.find(orders);
    if (it != files.end()) return it->second;
    const QString path = dir.path() + QStringLiteral("/held-%1.json").arg(orders);
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    writeHeldSales(out, orders);
    return files[orders] = path;
}

// A download of sales the device already holds, every row as it is there
// (a synchronisation of a device that is up to date): the held orders and
// their lines, written into the file by a first download, downloaded again.
// Each row's write finds its stored copy unchanged, so that the kept sales
// totals have nothing to work out. The processor time of the second
// download, its commit included.
void BM_DownloadOfHeldSales(benchmark::State& state) {
    const int orders = bench::scaled(int(state.range(0)));
    const std::string path = QFile::encodeName(heldSalesFile(orders)).toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFile file;
        {
            std::ifstream in(path, std::ios::binary);
            db::DownloadRun first(QDateTime::currentDateTime());
            file.ex->transaction([&] { applyDownloadStream(*file.ex, file.tables, first, in, "b1"); });
        }
        const auto totals = [&] {
            return file.ex->query(QStringLiteral("SELECT COUNT(*), SUM(sale_orders) FROM sales_days"));
        };
        const std::vector<db::ResultRow> before = totals();
        state.ResumeTiming();
        std::ifstream in(path, std::ios::binary);
        db::DownloadRun run(QDateTime::currentDateTime());
        file.ex->transaction([&] { applyDownloadStream(*file.ex, file.tables, run, in, "b1"); });
        state.PauseTiming();
        const std::vector<db::ResultRow> after = totals();
        if (db::readInteger(after.front().at(1)) != orders || db::readInteger(before.front().at(1)) != orders ||
            db::readInteger(after.front().at(0)) != db::readInteger(before.front().at(0))) {
            state.SkipWithError("the sales totals moved");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (1'000 + 3 * orders));
}
BENCHMARK(BM_DownloadOfHeldSales)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(2));

// The answer decoded whole first, as the download once did (50,000 rows only:
// at a million rows it takes gigabytes).
void BM_DecodedDownload(benchmark::State& state) {
    const Scale scale(1);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFile file;
        const PeakGrowth growth;
        state.ResumeTiming();
        const DownloadContent content = parseDownloadAnswer(json::parse(answer()));
        db::DownloadRun run(QDateTime::currentDateTime());
        file.ex->transaction(
            [&] { applyDownload(*file.ex, file.tables, run, content.tables, content.activeUserIds, "b1"); });
        state.PauseTiming();
        peak = std::max(peak, growth.megabytes());
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.SetItemsProcessed(state.iterations() * scale.rows());
}
BENCHMARK(BM_DecodedDownload)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(2));

// The share of the JSON reading alone.
void BM_ParseAnswerOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(answer()));
    state.SetItemsProcessed(state.iterations() * Scale(1).rows());
}
BENCHMARK(BM_ParseAnswerOnly)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

// The same rows as the download writes them (every column its mappings
// write), through the companions, with no JSON and no conversions.
void BM_RawUpsertOfTheSameRows(benchmark::State& state) {
    const Scale scale(int(state.range(0)));
    const QDateTime updated = QDateTime::fromString(QStringLiteral("2026-01-02T10:00:00.000Z"), Qt::ISODateWithMs);
    const std::optional<QString> none;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFile file;
        const PeakGrowth growth;
        state.ResumeTiming();
        const auto& t = file.tables;
        file.ex->transaction([&] {
            for (int i = 0; i < scale.products; ++i) {
                const QString n = QString::number(i);
                file.ex->insertOnConflictUpdate(
                    t.products(),
                    db::ProductsCompanion{.id = "p" + n, .businessId = "b1", .branchId = none, .categoryId = none,
                                          .supplierId = none, .name = "Product " + n, .description = none,
                                          .sku = std::optional<QString>("SKU" + n), .barcode = none,
                                          .itemPurpose = "resale", .isSellable = true,
                                          .basePrice = Money::fromCents(10050) + Money::fromWhole(i),
                                          .costPrice = Money::fromWhole(60), .quantity = qint64(i % 300),
                                          .minStock = qint64(0),
                                          .isDeleted = false, .isSynced = true, .updatedAt = updated});
            }
            for (int i = 0; i < scale.orders; ++i) {
                const QString n = QString::number(i);
                file.ex->insertOnConflictUpdate(
                    t.orders(), db::OrdersCompanion{.id = "o" + n, .businessId = "b1", .branchId = none,
                                                    .orderNumber = "POS-" + n, .customerId = none, .userId = none,
                                                    .status = "completed", .paymentMethod = none,
                                                    .paymentStatus = "paid", .discount = Money(), .tax = Money(),
                                                    .notes = none, .isReturn = false, .stockReserved = false,
                                                    .isDeleted = false, .isSynced = true, .createdAt = updated,
                                                    .updatedAt = updated});
            }
            for (int i = 0; i < scale.items; ++i) {
                const QString n = QString::number(i);
                file.ex->insertOnConflictUpdate(
                    t.orderItems(), db::OrderItemsCompanion{.id = "i" + n, .orderId = "o" + n,
                                                            .productId = "p" + QString::number(i % scale.products),
                                                            .productName = "Product", .quantity = qint64(2),
                                                            .unitPrice = Money::fromCents(10050),
                                                            .costPrice = Money::fromWhole(60),
                                                            .priceTierId = none, .priceTierName = none,
                                                            .expiryDate = none, .batchNumber = none});
            }
        });
        state.PauseTiming();
        peak = std::max(peak, growth.megabytes());
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.SetItemsProcessed(state.iterations() * scale.rows());
}
BENCHMARK(BM_RawUpsertOfTheSameRows)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(2));

using bench::await;
using bench::awaitVoid;

// The main thread's processor time so far (not the time it waited to be run).
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The whole download as the application runs it: the engine's request, the
// answer read from the network into its file, then written by the database
// worker. The main thread stands for the window's: a timer of 0 ms on it
// records the longest time between two of its turns (the window's longest
// silence), and the most processor time that the main thread spent between
// two turns (the longest that the download's own work held it: on a loaded
// machine the silence also holds the time the thread waited for a processor).
void BM_DownloadThroughTheEngine(benchmark::State& state) {
    const Scale scale(int(state.range(0)));
    const QString path = answerFile(int(state.range(0)));
    double peak = 0;
    double longestSilenceMs = 0;
    double longestHeldMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        qputenv("HOME", dir.path().toUtf8());
        bench::FileServer server(path);
        {
            db::AppDatabase database(db::DatabaseConnection::forFile(dir.path() + QStringLiteral("/down.sqlite")));
            MemorySecureStore keychain;
            ApiClient api(keychain, server.baseUrl());
            Connectivity connectivity;
            connectivity.setOnline(true);
            SessionNotifier session(keychain);
            awaitVoid(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "A", .email = "a@b"}));
            awaitVoid(api.saveTokens(QStringLiteral("access"), QStringLiteral("refresh")));
            SyncNotifier engine(database, api, connectivity, session, keychain);
            await(database.count(database.products()));  // the file opened and created before measuring

            QElapsedTimer sinceLastTurn;
            qint64 longestNs = 0;
            qint64 lastTurnCpuNs = 0;
            qint64 longestHeldNs = 0;
            QTimer turns;
            turns.setInterval(0);
            QObject::connect(&turns, &QTimer::timeout, [&] {
                longestNs = std::max(longestNs, sinceLastTurn.nsecsElapsed());
                sinceLastTurn.start();
                const qint64 cpu = threadCpuNs();
                longestHeldNs = std::max(longestHeldNs, cpu - lastTurnCpuNs);
                lastTurnCpuNs = cpu;
            });
            const PeakGrowth growth;
            state.ResumeTiming();
            sinceLastTurn.start();
            lastTurnCpuNs = threadCpuNs();
            turns.start();
            awaitVoid(engine.sync());
            turns.stop();
            state.PauseTiming();
            peak = std::max(peak, growth.megabytes());
            longestSilenceMs = std::max(longestSilenceMs, double(longestNs) / 1e6);
            longestHeldMs = std::max(longestHeldMs, double(longestHeldNs) / 1e6);
            const qint64 rows = await(database.count(database.products())) + await(database.count(database.orders())) +
                                await(database.count(database.orderItems()));
            if (engine.state().status != SyncStatus::done || rows != scale.rows()) {
                state.SkipWithError("the download did not write every row");
            }
        }
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.counters["longest_silence_ms"] = longestSilenceMs;
    state.counters["longest_held_ms"] = longestHeldMs;
    state.SetItemsProcessed(state.iterations() * scale.rows());
}
BENCHMARK(BM_DownloadThroughTheEngine)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(2));

void BM_UploadTenThousandRows(benchmark::State& state) {
    const int kRows = bench::scaled(10'000);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        qputenv("HOME", dir.path().toUtf8());
        test::TestServer server;
        db::AppDatabase database(db::DatabaseConnection::forFile(dir.path() + QStringLiteral("/up.sqlite")));
        MemorySecureStore keychain;
        ApiClient api(keychain, server.baseUrl());
        Connectivity connectivity;
        connectivity.setOnline(true);
        SessionNotifier session(keychain);
        awaitVoid(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "A", .email = "a@b"}));
        auto tokens = server.issueTokens();
        awaitVoid(api.saveTokens(tokens.first, tokens.second));
        SyncNotifier engine(database, api, connectivity, session, keychain);
        const auto products = database.products();
        awaitVoid(database.transaction([products, kRows](db::Executor& ex) {
            const SyncContext context{QStringLiteral("b1"), QStringLiteral("u1")};
            for (int i = 0; i < kRows; ++i) {
                const QString id = QStringLiteral("r%1").arg(i);
                const db::ProductsCompanion row{
                    .id = id, .businessId = QStringLiteral("b1"), .name = QStringLiteral("Row"),
                    .basePrice = Money::fromCents(1250)};
                const auto payload =
                    products.payloadOf(row, {products.id(), products.businessId(), products.name(), products.basePrice()});
                SyncNotifier::queueIn(ex, context, products, SyncAction::Create, payload, id);
            }
        }));
        server.handlingTime = {};
        const auto started = std::chrono::steady_clock::now();
        state.ResumeTiming();
        awaitVoid(engine.sync());
        state.PauseTiming();
        const auto total = std::chrono::steady_clock::now() - started;
        state.counters["client_us_per_row"] =
            double(std::chrono::duration_cast<std::chrono::microseconds>(total - server.handlingTime).count()) / kRows;
        state.counters["server_ms"] =
            double(std::chrono::duration_cast<std::chrono::milliseconds>(server.handlingTime).count());
        if (engine.state().status != SyncStatus::done) state.SkipWithError("the run did not end done");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UploadTenThousandRows)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(1));

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    answer();  // built before any timing
    return vx::bench::runSelectedBenchmarks(argc, argv);
}
