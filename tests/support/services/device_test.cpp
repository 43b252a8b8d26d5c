/*
 * Builds and takes down one simulated device for a test. SetUp makes the shared parts first and
 * then hands them to the container through wire(), which can give the same parts to a second
 * container, so both see one database, keychain and clock. TearDown works the other way: it lets
 * running work finish before the base class takes the database away. The remaining helpers put
 * users, tokens and accounts in place.
 */
#include "device_test.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "services/auth/auth_service.h"
#include "services/sync/sync_notifier.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/users_table.h"

namespace vx::test {

void DeviceTest::SetUp() {
    DatabaseTest::SetUp();
    open();
    keychain = std::make_shared<MemorySecureStore>();
    api = std::make_shared<ApiClient>(*keychain, apiUrl());
    connectivity = std::make_shared<Connectivity>();
    clock = std::make_shared<ManualClock>();
    // Comes last, because wire() copies the shared pointers as they are at that moment; a part
    // made later would not reach the container.
    wire(container, connectivityFeed());
}

void DeviceTest::TearDown() {
    // A test that never made the synchronisation engine has nothing to wait for, so it is read
    // only when it exists.
    if (container.exists(syncProvider)) {
        SyncNotifier& engine = container.read(syncProvider);
        waitUntil([&] { return !engine.isBusy(); });
    }
    // The database's jobs still queued finish, and the tasks awaiting them
    // end, while everything those tasks use is alive: a task left waiting
    // would keep its frame for ever.
    if (db) {
        // Each round waits for an empty job on the database, then lets the tasks waiting for
        // results resume. A resumed task may queue another job, which the next round picks up;
        // hence several rounds.
        for (int round = 0; round < 4; ++round) {
            runTask(db->run([](db::Executor&) {}));
            processEvents();
        }
    }
    DatabaseTest::TearDown();
}

void DeviceTest::storeTokens() {
    const auto [access, refresh] = server.issueTokens();
    runTask(api->saveTokens(access, refresh));
}

void DeviceTest::waitForSessionLoaded() {
    SessionNotifier& notifier = container.read(sessionNotifierProvider);
    // ASSERT_TRUE leaves only this helper on a timeout, so the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(waitUntil([&] { return !notifier.isLoading(); }));
}

void DeviceTest::wire(ProviderContainer& target, ConnectivityFeed* feed) {
    target.overrideWith(db::dbProvider, db);
    target.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
    target.overrideWith(apiClientProvider, api);
    if (feed) {
        // The empty deleter leaves the feed with its caller, who must keep it alive as long as the
        // container uses it.
        target.overrideWith(connectivityFeedProvider, std::shared_ptr<ConnectivityFeed>(feed, [](ConnectivityFeed*) {}));
    } else {
        target.overrideWith(isOnlineProvider, connectivity);
    }
    target.overrideWith(clockProvider, std::shared_ptr<Clock>(clock));
}

void DeviceTest::addLocalUser(const QString& email, const QString& password, const QString& role,
                              std::optional<QString> branchId, const QString& businessId) {
    // The business is written before the user that names it, and as an upsert, so a second user of
    // the same business does not collide with it.
    runTask(db->insertOnConflictUpdate(
        db->businesses(),
        db::BusinessesCompanion::insert(businessId, QStringLiteral("Acme Local"), {.currency = QStringLiteral("UGX")})));
    const QString id = QStringLiteral("u-") + email;
    runTask(db->insert(db->users(), db::UsersCompanion::insert(id, businessId, QStringLiteral("Ann"), email,
                                                               hashPassword(password),
                                                               {.branchId = branchId, .role = role})));
}

// Shares the business id "biz-1" with addLocalUser's default but differs in business name,
// currency, branch and role (KES against UGX, for one), so a test can tell the server's data from
// the device's.
TestServer::Account DeviceTest::serverAccount(const QString& email, const QString& password) {
    TestServer::Account a;
    a.userId = QStringLiteral("u-server");
    a.businessId = QStringLiteral("biz-1");
    a.branchId = QStringLiteral("br-server");
    a.name = QStringLiteral("Ann");
    a.email = email;
    a.password = password;
    a.role = QStringLiteral("manager");
    a.businessName = QStringLiteral("Acme Traders");
    a.currency = QStringLiteral("KES");
    a.language = QStringLiteral("sw");
    return a;
}

}  // namespace vx::test
