// The synchronisation after each session change, with the business-name
// repair, over a real database file, the real session holder and a real
// synchronisation engine talking to the loopback server.
#include "services/sync/startup_sync.h"

#include "data/local/tables/businesses_table.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/session_provider.h"
#include "core/providers/app_currency.h"
#include "services/sync/sync_notifier.h"

#include "app_test.h"
#include "row_builders.h"
#include "session_builder.h"
#include "test_server.h"
#include "test_support.h"


namespace vx {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

class StartupSyncTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        connectivity->setOnline(true);
        storeTokens();
        waitForSessionLoaded();
    }

    StartupSync& started() {
        StartupSync& startup = container.read(startupSyncProvider);
        startup.start();
        QObject::connect(&startup, &StartupSync::syncStarted, &counting, [this] { ++syncs; });
        return startup;
    }
    void save(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }
    std::optional<AppSession> session() { return container.read(sessionProvider).value(); }
    // Lets a business-name repair that a session change queued run to its end:
    // it starts on the next turn of the event loop, and its read of the
    // businesses row is answered before a read made after it.
    void letTheRepairFinish() {
        test::processEvents();
        runTask(db->count(db->businesses()));
        test::processEvents();
    }
    // Moves the clock on and lets the synchronisations due by then finish.
    void pass(std::chrono::milliseconds step) {
        clock->advance(step);
        SyncNotifier& engine = container.read(syncProvider);
        ASSERT_TRUE(waitUntil([&] { return !engine.isBusy(); }));
    }

    int syncs = 0;
    QObject counting;  // its connections go before the counter
};

struct RepairCase {
    const char* label;
    QString userName;
    QString sessionBusinessName;
    std::optional<QString> rowName;  // none: no businesses row
    QString expectedBusinessName;
    QString expectedLanguage;
    int expectedSyncs;  // one per session change; a repair saves the session once more
};

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.label; }

class StartupRepairTest : public StartupSyncTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(StartupRepairTest, RepairsOnlyFromAUsableRowAndSynchronisesOncePerSessionChange) {
    const RepairCase& c = GetParam();
    if (c.rowName) test::aBusiness().named(*c.rowName).language(QStringLiteral("sw")).insertInto(*db);
    started();
    int sessionChanges = 0;
    QObject::connect(&container.read(sessionProvider), &ValueNotifierBase::changed, &counting,
                     [&] { ++sessionChanges; });

    save(test::anAdmin().named(c.userName).businessName(c.sessionBusinessName).currency(QStringLiteral("KES")));
    letTheRepairFinish();
    EXPECT_EQ(sessionChanges, c.expectedSyncs);
    ASSERT_TRUE(session().has_value());
    EXPECT_EQ(session()->businessName, c.expectedBusinessName);
    EXPECT_EQ(session()->language, c.expectedLanguage);
    EXPECT_EQ(session()->currency, QStringLiteral("KES"));  // never taken from the row

    // Every synchronisation starts three seconds after its session change; the
    // repair's save came at once, so they all fall due together.
    pass(StartupSync::kDelay - 1ms);
    EXPECT_EQ(syncs, 0);
    EXPECT_TRUE(server.requests().empty());
    pass(1ms);
    EXPECT_EQ(syncs, c.expectedSyncs);
    // The synchronisations were real: the engine asked the server for the business's data.
    EXPECT_FALSE(server.requestsTo(QStringLiteral("/api/sync/download")).empty());
    pass(10s);
    EXPECT_EQ(syncs, c.expectedSyncs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupRepairTest,
    ::testing::Values(
        RepairCase{"PlaceholderTakesTheRowsNameAndLanguage", "Jane Doe", "  Business Name ", QString("  Acme Traders "),
                   "Acme Traders", "sw", 2},
        RepairCase{"UsableNameIsLeftAlone", "Jane Doe", "My Shop", QString("Acme Traders"), "My Shop", "en", 1},
        RepairCase{"UserNameAsBusinessNameWithARowOfTheSameName", "Jane Doe", "Jane Doe", QString("Jane Doe"),
                   "Jane Doe", "en", 1},
        RepairCase{"NoBusinessesRow", "Jane Doe", "COMPANY", std::nullopt, "COMPANY", "en", 1},
        RepairCase{"RowNameIsAPlaceholderToo", "Jane Doe", "", QString("Vor Litrex"), "", "en", 1},
        RepairCase{"RowNameIsEmpty", "Jane Doe", "business", QString("   "), "business", "en", 1}),
    [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.label); });

TEST_F(StartupSyncTest, NothingIsScheduledWithoutASessionAndEachChangeSchedulesOne) {
    started();
    pass(10s);
    EXPECT_EQ(syncs, 0);

    save(test::anAdmin().businessName(QStringLiteral("My Shop")));
    pass(1s);
    save(test::anAdmin().businessName(QStringLiteral("My Shop")));  // an equal session is still a change
    pass(2s);
    EXPECT_EQ(syncs, 1) << "three seconds after the first change";
    pass(1s);
    EXPECT_EQ(syncs, 2) << "three seconds after the second";

    // Signing out schedules nothing more.
    runTask(container.read(sessionNotifierProvider).clear());
    pass(10s);
    EXPECT_EQ(syncs, 2);
}

TEST_F(StartupSyncTest, ASynchronisationScheduledBeforeASignOutStillStarts) {
    started();
    save(test::anAdmin());
    pass(1s);
    runTask(container.read(sessionNotifierProvider).clear());
    pass(2s);
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(container.read(syncProvider).state().status, SyncStatus::done);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/sync/download")).empty()) << "no session: nothing to download";
}

TEST_F(StartupSyncTest, AStoredSessionSynchronisesThreeSecondsAfterItHasLoaded) {
    save(test::anAdmin());
    ProviderContainer second;  // the next start finds the session stored
    wire(second);
    StartupSync& startup = second.read(startupSyncProvider);
    int secondSyncs = 0;
    QObject::connect(&startup, &StartupSync::syncStarted, &counting, [&] { ++secondSyncs; });
    startup.start();
    ASSERT_TRUE(second.read(sessionProvider).value().has_value());
    clock->advance(StartupSync::kDelay - 1ms);
    EXPECT_EQ(secondSyncs, 0);
    clock->advance(1ms);
    EXPECT_EQ(secondSyncs, 1);
    SyncNotifier& engine = second.read(syncProvider);
    ASSERT_TRUE(waitUntil([&] { return !engine.isBusy(); }));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
}

TEST_F(StartupSyncTest, TheFormatterCurrencyFollowsTheSession) {
    bindCurrencyToSession(container);
    ValueNotifier<AppCurrency>& currency = container.read(appCurrencyProvider);
    EXPECT_EQ(currency.value().code, QStringLiteral("UGX"));

    save(test::anAdmin().currency(QStringLiteral("USD")));
    EXPECT_EQ(currency.value(), AppCurrency::of(QStringLiteral("USD")));
    EXPECT_EQ(Fmt::of(container).money(1500), QStringLiteral("$ 1,500"));

    runTask(container.read(sessionNotifierProvider).clear());
    EXPECT_EQ(currency.value().code, QStringLiteral("UGX"));
}

}  // namespace
}  // namespace vx
