// The outbox at the scale of a shop in use.
//
// The database files live in memory (/dev/shm) where the machine has it.
//
// Upload: 20,000 queued changes sent to the loopback server, once with the
// system keychain (KeychainStore, which needs a keychain service: run under
// tests/support/core/with_keyring.sh, as scripts/bench does) and once with
// the in-memory store. Rows without a password must not cost a keychain call.
//
// Queue: one change queued (its insert and the pending count read again)
// and the count alone, with 1,000,000 sent rows in the outbox against an
// empty one and with 1,000,000 unsent rows, against the count over the index
// of unsent rows that it replaced.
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
#include <cstdio>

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

const int kUploadRows = bench::scaled(20'000);

// Arg 0: the in-memory store; arg 1: the system keychain, measured only with
// a keychain service of its own.
void BM_UploadQueuedRows(benchmark::State& state) {
    const bool keychainService = state.range(0) == 1;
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
void keychains(benchmark::internal::Benchmark* b) {
    b->ArgName("keychain");
    b->Arg(0);
    if (realKeychain()) b->Arg(1);
}
BENCHMARK(BM_UploadQueuedRows)->Apply(keychains)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

// --- Queue ----------------------------------------------------------------------------------

// An outbox with `sent` rows the server has had and `unsent` waiting (half of
// them of another business), behind a signed-in engine.
struct Outbox {
    QTemporaryDir dir{scratchTemplate()};
    MemorySecureStore keychain;
    ApiClient api{keychain, QUrl(QStringLiteral("https://127.0.0.1:1"))};
    Connectivity connectivity;
    SessionNotifier session{keychain};
    std::unique_ptr<db::AppDatabase> database;
    std::unique_ptr<SyncNotifier> engine;

    Outbox(qint64 sent, qint64 unsent) {
        database = std::make_unique<db::AppDatabase>(
            db::DatabaseConnection::forFile(dir.path() + QStringLiteral("/outbox.sqlite")));
        auto fill = [sent, unsent](db::Executor& ex) {
            const QString rows = QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, payload, synced, "
                "created_at, synced_at) SELECT %2, 'u1', 'products', 'p' || i, 'update', "
                "'{\"id\":\"p' || i || '\",\"business_id\":\"b1\",\"quantity\":4,\"updated_at\":\"2026-12-01T10:00:00\"}', "
                "%3, 1764583200 + i, %4 FROM n;");
            if (sent > 0) ex.execute(rows.arg(sent).arg(QStringLiteral("'b1'"), QStringLiteral("1"), QStringLiteral("1764583200 + i")));
            if (unsent > 0)
                ex.execute(rows.arg(unsent).arg(QStringLiteral("CASE WHEN i % 2 = 0 THEN 'b1' ELSE 'b2' END"),
                                                QStringLiteral("0"), QStringLiteral("NULL")));
        };
        awaitVoid(database->transaction(std::move(fill)));
        // Rows written to a disk go there before any timing, not during it.
        ::sync();
        awaitVoid(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "A", .email = "a@b"}));
        engine = std::make_unique<SyncNotifier>(*database, api, connectivity, session, keychain);
    }

    // The signed-in business's share of the unsent rows.
    static qint64 waiting(qint64 unsent) { return unsent / 2; }
};

// The outboxes measured: a shop's (no sent row or a million, 100 waiting),
// and one that a device long offline holds (a million waiting).
void outboxes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"sent", "unsent"});
    b->Args({0, 100});
    b->Args({bench::scaled(1'000'000), 100});
    b->Args({0, bench::scaled(1'000'000)});
}

// Args: sent rows, unsent rows.
void BM_QueueOneChange(benchmark::State& state) {
    Outbox outbox(state.range(0), state.range(1));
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
    if (outbox.engine->state().pending != Outbox::waiting(state.range(1)) + n) state.SkipWithError("wrong pending count");
}
BENCHMARK(BM_QueueOneChange)->Apply(outboxes)->Unit(benchmark::kMicrosecond)->Iterations(vx::bench::iterations(300));

void BM_CountPending(benchmark::State& state) {
    Outbox outbox(state.range(0), state.range(1));
    for (auto _ : state) awaitVoid(outbox.engine->publishPending());
    if (outbox.engine->state().pending != Outbox::waiting(state.range(1))) state.SkipWithError("wrong pending count");
}
BENCHMARK(BM_CountPending)->Apply(outboxes)->Unit(benchmark::kMicrosecond)->Iterations(vx::bench::iterations(1000));

// What the count was: the business's unsent rows counted over the index of
// unsent rows, on the same worker.
void BM_CountUnsentRowsOverTheIndex(benchmark::State& state) {
    Outbox outbox(state.range(0), state.range(1));
    qint64 counted = 0;
    for (auto _ : state) {
        counted = await(outbox.database->run([](db::Executor& ex) {
            return db::readInteger(
                ex.query(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE synced = 0 AND business_id = 'b1'"))
                    .front()
                    .at(0));
        }));
    }
    if (counted != Outbox::waiting(state.range(1))) state.SkipWithError("wrong count");
}
BENCHMARK(BM_CountUnsentRowsOverTheIndex)
    ->Apply(outboxes)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(vx::bench::iterations(20));

}  // namespace

int main(int argc, char** argv) {
    // The session's file goes to a home of the run's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlitrex Bench"));
    QCoreApplication::setApplicationName(QStringLiteral("outbox_bench"));
    if (!realKeychain()) {
        std::fprintf(stderr, "The upload with the system keychain is left out: it needs a keychain service of its "
                             "own (run through tests/support/core/with_keyring.sh, as scripts/bench does).\n");
    }
    return vx::bench::runSelectedBenchmarks(argc, argv);
}
