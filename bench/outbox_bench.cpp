// The outbox at the scale of a shop in use.
//
// The database files live in memory (/dev/shm) where the machine has it.
//
// Upload: 20,000 queued changes sent to the loopback server, once with the
// system keychain (KeychainStore, which needs a keychain service: run under
// tests/support/core/with_keyring.sh, as scripts/bench does) and once with
// the in-memory store. Rows without a password must not cost a keychain call.
//
// Queue: one change queued (its insert and the recount of the pending rows)
// and the recount alone, with 1,000,000 sent rows in the outbox against an
// empty one, and, to show what the index of unsent rows is for, the same
// with that index dropped.
#include "core/platform/keychain_store.h"
#include "data/local/tables/products_table.h"
#include "services/sync/sync_notifier.h"

#include "bench_support.h"
#include "test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

#include <unistd.h>

namespace {

using namespace vx;

using bench::await;
using bench::awaitVoid;

// A folder in memory where the machine has one: the figures then show the
// work itself, not the waits of a shared disk for its syncs.
QString scratchTemplate() {
    const QString memory = QStringLiteral("/dev/shm");
    const QString base = QDir(memory).exists() ? memory : QDir::tempPath();
    return base + QStringLiteral("/vx-outbox-bench-XXXXXX");
}

bool realKeychain() { return qEnvironmentVariable("VX_REAL_KEYCHAIN") == QLatin1String("1"); }

// --- Upload ---------------------------------------------------------------------------------

constexpr int kUploadRows = 20'000;

// Arg 0: the in-memory store; arg 1: the system keychain.
void BM_UploadQueuedRows(benchmark::State& state) {
    const bool keychainService = state.range(0) == 1;
    if (keychainService && !realKeychain()) {
        state.SkipWithError("no keychain service of its own: run through tests/support/core/with_keyring.sh");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir(scratchTemplate());
        test::TestServer server;
        db::AppDatabase database(db::DatabaseConnection::forFile(dir.path() + QStringLiteral("/up.sqlite")));
        std::unique_ptr<SecureStore> keychain;
        if (keychainService) {
            keychain = std::make_unique<KeychainStore>();
        } else {
            keychain = std::make_unique<MemorySecureStore>();
        }
        ApiClient api(*keychain, server.baseUrl());
        Connectivity connectivity;
        connectivity.setOnline(true);
        SessionNotifier session(*keychain);
        awaitVoid(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "A", .email = "a@b"}));
        auto tokens = server.issueTokens();
        awaitVoid(api.saveTokens(tokens.first, tokens.second));
        SyncNotifier engine(database, api, connectivity, session, *keychain);
        const auto products = database.products();
        awaitVoid(database.transaction([products](db::Executor& ex) {
            const SyncContext context{QStringLiteral("b1"), QStringLiteral("u1")};
            for (int i = 0; i < kUploadRows; ++i) {
                const QString id = QStringLiteral("r%1").arg(i);
                const db::ProductsCompanion row{.id = id, .businessId = QStringLiteral("b1"), .name = QStringLiteral("Row"),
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
        state.counters["us_per_row"] =
            double(std::chrono::duration_cast<std::chrono::microseconds>(total).count()) / kUploadRows;
        state.counters["server_ms"] =
            double(std::chrono::duration_cast<std::chrono::milliseconds>(server.handlingTime).count());
        if (engine.state().status != SyncStatus::done) state.SkipWithError("the run did not end done");
        if (engine.state().pending != 0) state.SkipWithError("rows were left unsent");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UploadQueuedRows)->ArgName("keychain")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Queue ----------------------------------------------------------------------------------

// An outbox with `sent` rows the server has had and 100 waiting (half of
// them of another business), behind a signed-in engine.
struct Outbox {
    QTemporaryDir dir{scratchTemplate()};
    MemorySecureStore keychain;
    ApiClient api{keychain, QUrl(QStringLiteral("https://127.0.0.1:1"))};
    Connectivity connectivity;
    SessionNotifier session{keychain};
    std::unique_ptr<db::AppDatabase> database;
    std::unique_ptr<SyncNotifier> engine;

    Outbox(qint64 sent, bool withIndex) {
        database = std::make_unique<db::AppDatabase>(
            db::DatabaseConnection::forFile(dir.path() + QStringLiteral("/outbox.sqlite")));
        auto fill = [sent, withIndex](db::Executor& ex) {
            const QString rows = QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, payload, synced, "
                "created_at, synced_at) SELECT %2, 'u1', 'products', 'p' || i, 'update', "
                "'{\"id\":\"p' || i || '\",\"business_id\":\"b1\",\"quantity\":4,\"updated_at\":\"2026-12-01T10:00:00\"}', "
                "%3, 1764583200 + i, %4 FROM n;");
            if (sent > 0) ex.execute(rows.arg(sent).arg(QStringLiteral("'b1'"), QStringLiteral("1"), QStringLiteral("1764583200 + i")));
            ex.execute(rows.arg(100).arg(QStringLiteral("CASE WHEN i % 2 = 0 THEN 'b1' ELSE 'b2' END"), QStringLiteral("0"),
                                         QStringLiteral("NULL")));
            if (!withIndex) ex.execute(QStringLiteral("DROP INDEX sync_queue_unsent;"));
        };
        awaitVoid(database->transaction(std::move(fill)));
        // Rows written to a disk go there before any timing, not during it.
        ::sync();
        awaitVoid(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "A", .email = "a@b"}));
        engine = std::make_unique<SyncNotifier>(*database, api, connectivity, session, keychain);
    }
};

// Args: sent rows, whether the index of unsent rows is there.
void BM_QueueOneChange(benchmark::State& state) {
    Outbox outbox(state.range(0), state.range(1) == 1);
    const auto products = outbox.database->products();
    const SyncContext context{QStringLiteral("b1"), QStringLiteral("u1")};
    int n = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("q%1").arg(n++);
        const db::ProductsCompanion change{.id = id, .businessId = QStringLiteral("b1"), .quantity = qint64(3)};
        awaitVoid(outbox.engine->queue(context, products, SyncAction::Update,
                                       products.payloadOf(change, {products.id(), products.businessId(), products.quantity()}),
                                       id));
    }
    if (outbox.engine->state().pending != 50 + n) state.SkipWithError("wrong pending count");
}
BENCHMARK(BM_QueueOneChange)
    ->ArgNames({"sent", "index"})
    ->Args({0, 1})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);
BENCHMARK(BM_QueueOneChange)
    ->ArgNames({"sent", "index"})
    ->Args({1'000'000, 0})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);

void BM_CountPending(benchmark::State& state) {
    Outbox outbox(state.range(0), state.range(1) == 1);
    for (auto _ : state) awaitVoid(outbox.engine->publishPending());
    if (outbox.engine->state().pending != 50) state.SkipWithError("wrong pending count");
}
BENCHMARK(BM_CountPending)
    ->ArgNames({"sent", "index"})
    ->Args({0, 1})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);
BENCHMARK(BM_CountPending)
    ->ArgNames({"sent", "index"})
    ->Args({1'000'000, 0})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // The session's file goes to a home of the run's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlitrex Bench"));
    QCoreApplication::setApplicationName(QStringLiteral("outbox_bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
