#pragma once

// A copy of the shared business fixture behind a container as the application
// wires it, signed in to business "b1", offline (a write's synchronisation
// ends at once); and reading a statement's rows the way a hand-written
// yardstick does.

#include "core/providers/session_provider.h"
#include "data/local/database_connection.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"

#include "bench_support.h"
#include "business_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <optional>

namespace vx::bench {

struct SignedInShop {
    QTemporaryDir home;
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<MemorySecureStore> keychain = std::make_shared<MemorySecureStore>();
    ProviderContainer container;
    AppSession user;

    // An administrator by default (the main rows, every branch's rows in lists).
    explicit SignedInShop(std::optional<QString> branch = std::nullopt, QString role = QStringLiteral("admin"))
        : user{.userId = "u1", .businessId = "b1", .branchId = std::move(branch), .name = "Ann",
               .businessName = "Acme Traders", .email = "ann@acme.test", .role = std::move(role)} {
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

// Steps through every row of the statement, reading every column as text, and
// finalizes it; the number of rows.
inline std::size_t readAllRows(sqlite3_stmt* stmt) {
    std::size_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

}  // namespace vx::bench
