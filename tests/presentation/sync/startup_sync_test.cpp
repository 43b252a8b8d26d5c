// The synchronisation after each session change, with the business-name
// repair, over a real database file, the real session holder and a real
// synchronisation engine talking to the loopback server.
#include "services/sync/startup_sync.h"

#include "data/local/tables/businesses_table.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/session_provider.h"
#include "core/utils/formatters.h"
#include "services/sync/sync_notifier.h"

#include "test_server.h"
#include "app_test.h"
#include "test_support.h"


namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

constexpr int kShortDelayMs = 150;

class StartupSyncTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        connectivity->setOnline(true);
        storeTokens();
        waitForSessionLoaded();
    }

    StartupSync& startedWithShortDelay() {
        StartupSync& startup = container.read(startupSyncProvider);
        startup.delayMs = kShortDelayMs;
        startup.start();
        return startup;
    }
    void save(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }
    std::optional<AppSession> session() { return container.read(sessionProvider).value(); }
    void addBusiness(const QString& id, const QString& name, const QString& language) {
        db::BusinessesCompanion extra{.language = language};
        runTask(db->insert(db->businesses(), db::BusinessesCompanion::insert(id, name, extra)));
    }
    // Processes events long after every scheduled synchronisation was due.
    static void settle() { test::waitUntil([] { return false; }, std::chrono::milliseconds(kShortDelayMs * 4)); }
};

AppSession sessionOf(const QString& userName, const QString& businessName) {
    return AppSession{.userId = "u1", .businessId = "b1", .name = userName, .businessName = businessName,
                      .email = "jane@shop.test", .role = "admin", .currency = "KES", .language = "en"};
}

struct RepairCase {
    const char* label;
    QString userName;
    QString sessionBusinessName;
    std::optional<QString> rowName;  // none: no businesses row
    QString expectedBusinessName;
    QString expectedLanguage;
    int expectedSyncs;  // one per session change; a repair saves the session once more
};

class StartupRepairTest : public StartupSyncTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(StartupRepairTest, RepairsOnlyFromAUsableRowAndSynchronisesOncePerSessionChange) {
    const RepairCase& c = GetParam();
    if (c.rowName) addBusiness(QStringLiteral("b1"), *c.rowName, QStringLiteral("sw"));
    StartupSync& startup = startedWithShortDelay();
    int started = 0, sessionChanges = 0;
    QObject counting;  // goes before the counters
    QObject::connect(&startup, &StartupSync::syncStarted, &counting, [&] { ++started; });
    QObject::connect(&container.read(sessionProvider), &ValueNotifierBase::changed, &counting,
                     [&] { ++sessionChanges; });

    save(sessionOf(c.userName, c.sessionBusinessName));
    ASSERT_TRUE(waitUntil([&] { return started >= c.expectedSyncs; }));
    settle();

    EXPECT_EQ(started, c.expectedSyncs);
    EXPECT_EQ(sessionChanges, c.expectedSyncs);
    ASSERT_TRUE(session().has_value());
    EXPECT_EQ(session()->businessName, c.expectedBusinessName);
    EXPECT_EQ(session()->language, c.expectedLanguage);
    EXPECT_EQ(session()->currency, QStringLiteral("KES"));  // never taken from the row
    // The synchronisations were real: the engine asked the server for the business's data.
    EXPECT_FALSE(server.requestsTo(QStringLiteral("/api/sync/download")).empty());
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
    StartupSync& startup = startedWithShortDelay();
    int started = 0;
    QObject counting;  // goes before the counter
    QObject::connect(&startup, &StartupSync::syncStarted, &counting, [&] { ++started; });
    settle();
    EXPECT_EQ(started, 0);

    save(sessionOf("Jane Doe", "My Shop"));
    save(sessionOf("Jane Doe", "My Shop"));  // an equal session is still a change
    ASSERT_TRUE(waitUntil([&] { return started >= 2; }));
    settle();
    EXPECT_EQ(started, 2);

    // Signing out schedules nothing more.
    runTask(container.read(sessionNotifierProvider).clear());
    settle();
    EXPECT_EQ(started, 2);
}

TEST_F(StartupSyncTest, TheFormatterCurrencyFollowsTheSession) {
    bindCurrencyToSession(container);
    ValueNotifier<AppCurrency>& currency = container.read(appCurrencyProvider);
    EXPECT_EQ(currency.value().code, QStringLiteral("UGX"));

    AppSession dollars = sessionOf("Jane Doe", "My Shop");
    dollars.currency = QStringLiteral("USD");
    save(dollars);
    EXPECT_EQ(currency.value(), AppCurrency::of(QStringLiteral("USD")));
    EXPECT_EQ(Fmt::of(container).money(1500), QStringLiteral("$ 1,500"));

    runTask(container.read(sessionNotifierProvider).clear());
    EXPECT_EQ(currency.value().code, QStringLiteral("UGX"));
}

}  // namespace
}  // namespace vx
