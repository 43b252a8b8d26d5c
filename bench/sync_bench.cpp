// The synchronisation's own cost.
//
// Download: one answer of 50,000 or 1,000,000 rows (products, orders, order
// items) read as a stream from its file, converted and written in one
// transaction, against the database layer's own upsert of the same rows
// through the companions in the same run; each with its peak memory growth.
//
// Upload: 10,000 queued rows sent to the loopback server in chunks of 100; the
// server's share of the time is taken out, leaving the client's cost per row.
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/products_table.h"
#include "services/sync/sync_download.h"
#include "services/sync/sync_notifier.h"

#include "bench_support.h"
#include "test_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace vx;
using json = nlohmann::ordered_json;

// The rows of one answer at a scale: 1 gives 10,000 products, 20,000 orders
// and 20,000 order items (50,000 rows); 20 gives 1,000,000 rows.
struct Scale {
    int products, orders, items;
    explicit Scale(int factor) : products(10'000 * factor), orders(20'000 * factor), items(20'000 * factor) {}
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

// Peak memory: the kernel's high-water mark of the process's resident memory,
// reset before each measured run (Linux: clear_refs 5).
qint64 statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field)));
    }
    return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
struct PeakGrowth {
    qint64 before = (resetPeak(), statusKb("VmRSS:"));
    double megabytes() const { return double(statusKb("VmHWM:") - before) / 1024.0; }
};

struct ScratchFile {
    QTemporaryDir dir;
    sqlite3* handle = nullptr;
    std::unique_ptr<db::Executor> ex;
    db::SchemaTables tables;
    ScratchFile() {
        sqlite3_open((dir.path() + QStringLiteral("/bench.sqlite")).toUtf8().constData(), &handle);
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
        file.ex->transaction([&] { applyDownloadStream(*file.ex, file.tables, in, "b1"); });
        state.PauseTiming();
        peak = std::max(peak, growth.megabytes());
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.SetItemsProcessed(state.iterations() * scale.rows());
}
BENCHMARK(BM_StreamedDownload)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(2);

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
        file.ex->transaction([&] { applyDownload(*file.ex, file.tables, content.tables, content.activeUserIds, "b1"); });
        state.PauseTiming();
        peak = std::max(peak, growth.megabytes());
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.SetItemsProcessed(state.iterations() * scale.rows());
}
BENCHMARK(BM_DecodedDownload)->Unit(benchmark::kMillisecond)->Iterations(2);

// The share of the JSON reading alone.
void BM_ParseAnswerOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(answer()));
    state.SetItemsProcessed(state.iterations() * Scale(1).rows());
}
BENCHMARK(BM_ParseAnswerOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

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
BENCHMARK(BM_RawUpsertOfTheSameRows)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(2);

using bench::await;
using bench::awaitVoid;

void BM_UploadTenThousandRows(benchmark::State& state) {
    constexpr int kRows = 10'000;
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
        awaitVoid(database.transaction([products](db::Executor& ex) {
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
BENCHMARK(BM_UploadTenThousandRows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    answer();  // built before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
