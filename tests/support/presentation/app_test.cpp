#include "app_test.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/widgets/network_image.h"
#include "services/sync/sync_notifier.h"
#include "presentation/kit/tour/tour_controller.h"

namespace vx::test {

void AppContainerTest::SetUp() {
    DatabaseTest::SetUp();
    open();
    keychain = std::make_shared<MemorySecureStore>();
    api = std::make_shared<ApiClient>(*keychain, server.baseUrl());
    connectivity = std::make_shared<Connectivity>();
    clock = std::make_shared<ManualClock>();
    tour = wire(container);
}

std::shared_ptr<tour::TourController> AppContainerTest::wire(ProviderContainer& target, ConnectivityFeed* feed) {
    target.overrideWith(db::dbProvider, db);
    target.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
    target.overrideWith(apiClientProvider, api);
    if (feed) {
        target.overrideWith(connectivityFeedProvider, std::shared_ptr<ConnectivityFeed>(feed, [](ConnectivityFeed*) {}));
    } else {
        target.overrideWith(isOnlineProvider, connectivity);
    }
    target.overrideWith(clockProvider, std::shared_ptr<Clock>(clock));
    target.overrideWith(productLogoUrlProvider, std::make_shared<QUrl>());
    auto guide = std::make_shared<tour::TourController>(target, tempPath() + QStringLiteral("/preferences.ini"));
    guide->setAutoStartEnabled(false);
    target.overrideWith(tour::tourControllerProvider, guide);
    return guide;
}

void AppContainerTest::TearDown() {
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
    ASSERT_TRUE(waitUntil([&] { return !notifier.isLoading(); }));
}

}  // namespace vx::test
