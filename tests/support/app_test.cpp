/*
 * Wires the application's providers to test objects before the test body runs. The fixture keeps
 * shared pointers to the same keychain, client and connectivity it hands to the container, so a
 * change made through a member reaches whatever reads the provider.
 */
#include "app_test.h"

#include "core/providers/session_provider.h"
#include "core/widgets/network_image.h"
#include "data/services/sync_notifier.h"

namespace vx::test {

void AppContainerTest::SetUp() {
    DatabaseTest::SetUp();
    open();
    keychain = std::make_shared<MemorySecureStore>();
    api = std::make_shared<ApiClient>(*keychain, server.baseUrl());
    connectivity = std::make_shared<Connectivity>();
    container.overrideWith(db::dbProvider, db);
    container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
    container.overrideWith(apiClientProvider, api);
    container.overrideWith(isOnlineProvider, connectivity);
    container.overrideWith(productLogoUrlProvider, std::make_shared<QUrl>());
}

void AppContainerTest::TearDown() {
    // Checked first so that a test which never used synchronisation does not create an engine
    // here.
    if (container.exists(syncProvider)) {
        SyncNotifier& engine = container.read(syncProvider);
        waitUntil([&] { return !engine.isBusy(); });
    }
    DatabaseTest::TearDown();
}

void AppContainerTest::storeTokens() {
    const auto [access, refresh] = server.issueTokens();
    runTask(api->saveTokens(access, refresh));
}

void AppContainerTest::waitForSessionLoaded() {
    SessionNotifier& notifier = container.read(sessionNotifierProvider);
    // A failed ASSERT_TRUE returns from this helper only, so the calling test carries on.
    ASSERT_TRUE(waitUntil([&] { return !notifier.isLoading(); }));
}

}  // namespace vx::test
