// Connectivity: the online flag from the readings of its source, the
// automatic synchronisation when the device comes online (at start-up too),
// and the second reading a synchronisation takes while offline.
#include "services/sync/connectivity.h"

#include "services/sync/sync_notifier.h"

#include "device_test.h"
#include "fake_connectivity_feed.h"
#include "manual_clock.h"
#include "session_builder.h"
#include "test_server.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::FakeConnectivityFeed;
using test::runTask;
using test::waitUntil;

TEST(Connectivity, TheFirstReadingIsAnnouncedOnceTheEventLoopTurns) {
    struct Case {
        const char* name;
        std::optional<bool> first;  // none: the source cannot tell yet
        bool online;
        int announcements;
    };
    const Case cases[] = {
        {"online", true, true, 1},
        {"offline", false, false, 0},
        {"nothing to tell", std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConnectivityFeed feed(c.first);
        Connectivity connectivity;
        connectivity.follow(feed);
        EXPECT_FALSE(connectivity.isOnline()) << "offline until the first reading";
        // Whoever comes next in the same turn hears of the first reading.
        std::vector<std::pair<bool, bool>> heard;
        QObject::connect(&connectivity, &Connectivity::onlineChanged,
                         [&heard](bool previous, bool current) { heard.emplace_back(previous, current); });
        test::processEvents();
        EXPECT_EQ(connectivity.isOnline(), c.online);
        ASSERT_EQ(heard.size(), size_t(c.announcements));
        if (c.announcements == 1) {
            EXPECT_EQ(heard.front(), std::pair(false, true));
        }
    }
}

TEST(Connectivity, LaterReadingsAreAnnouncedOnlyWhenTheyChangeTheFlag) {
    FakeConnectivityFeed feed(false);
    Connectivity connectivity;
    connectivity.follow(feed);
    test::processEvents();
    std::vector<std::pair<bool, bool>> heard;
    QObject::connect(&connectivity, &Connectivity::onlineChanged,
                     [&heard](bool previous, bool current) { heard.emplace_back(previous, current); });
    for (bool reading : {false, true, true, false, true}) feed.deliver(reading);
    const std::vector<std::pair<bool, bool>> expected{{false, true}, {true, false}, {false, true}};
    EXPECT_EQ(heard, expected);

    FakeConnectivityFeed other(false);
    connectivity.follow(other);
    feed.deliver(false);  // no longer followed
    EXPECT_TRUE(connectivity.isOnline());
    test::processEvents();
    EXPECT_FALSE(connectivity.isOnline()) << "the new source's first reading";
}

// The application's own connectivity over a test's source and a real engine.
class AutoSyncTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        storeTokens();
    }
    ConnectivityFeed* connectivityFeed() override { return feed.get(); }
    size_t downloads() const { return server.requestsTo(QStringLiteral("/api/sync/download")).size(); }
    void waitForTheEngine() {
        SyncNotifier& engine = container.read(syncProvider);
        ASSERT_TRUE(waitUntil([&] { return !engine.isBusy(); }));
        test::processEvents();
    }

    std::shared_ptr<FakeConnectivityFeed> feed = std::make_shared<FakeConnectivityFeed>();
};

TEST_F(AutoSyncTest, AStartOnlineSynchronisesOnceWhenTheFirstReadingArrives) {
    feed->deliver(true);  // online before anything looks
    container.read(autoSyncProvider);
    EXPECT_FALSE(container.read(isOnlineProvider).isOnline());
    test::processEvents();
    EXPECT_TRUE(container.read(isOnlineProvider).isOnline());
    waitForTheEngine();
    EXPECT_EQ(container.read(syncProvider).state().status, SyncStatus::done);
    EXPECT_EQ(downloads(), 1u);

    feed->deliver(true);  // another connection kind, still online: nothing
    waitForTheEngine();
    EXPECT_EQ(downloads(), 1u);
}

TEST_F(AutoSyncTest, EachReturnOnlineSynchronisesAndGoingOfflineDoesNot) {
    container.read(autoSyncProvider);
    test::processEvents();
    EXPECT_FALSE(container.read(isOnlineProvider).isOnline());
    EXPECT_EQ(downloads(), 0u);
    for (size_t round = 1; round <= 2; ++round) {
        feed->deliver(true);
        waitForTheEngine();
        EXPECT_EQ(downloads(), round);
        feed->deliver(false);
        waitForTheEngine();
        EXPECT_EQ(downloads(), round);
    }
}

// The connectivity test of a synchronisation: offline, it reads once more
// 800 ms later on the application's clock before it gives up.
TEST_F(AutoSyncTest, AnOfflineRunTakesASecondReading800MillisecondsLater) {
    SyncNotifier& engine = container.read(syncProvider);
    EXPECT_EQ(engine.clock, clock.get());
    EXPECT_EQ(engine.offlineRecheckMs, 800);
    test::processEvents();  // the first reading: none, offline

    auto offline = engine.sync();
    clock->advance(799ms);
    test::processEvents();
    EXPECT_EQ(engine.state().status, SyncStatus::idle);
    clock->advance(1ms);
    runTask(std::move(offline));
    EXPECT_EQ(engine.state().status, SyncStatus::error);
    EXPECT_EQ(engine.state().error, QStringLiteral("No internet connection"));
    EXPECT_TRUE(server.requests().empty());

    // Online again within the wait: the run goes ahead.
    auto back = engine.sync();
    clock->advance(400ms);
    feed->deliver(true);  // the automatic synchronisation is not listening here
    clock->advance(400ms);
    runTask(std::move(back));
    EXPECT_EQ(engine.state().status, SyncStatus::done);
    EXPECT_EQ(downloads(), 1u);
}

}  // namespace
}  // namespace vx
