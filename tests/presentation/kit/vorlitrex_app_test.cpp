// The root window over the real router and the real session holder.
#include "presentation/kit/app/vorlitrex_app.h"

#include "presentation/kit/app/schema_upgrade_page.h"

#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/network_image.h"
#include "core/providers/session_provider.h"
#include "core/platform/update_notifier.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/shell/app_shell.h"
#include "presentation/kit/tour/tour_controller.h"
#include "presentation/kit/tour/tour_overlay.h"
#include "presentation/kit/splash/splash_screen.h"
#include "services/sync/startup_sync.h"
#include "services/sync/sync_notifier.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "fake_connectivity_feed.h"
#include "session_builder.h"
#include "test_server.h"
#include "test_support.h"
#include "widget_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

class VorlitrexAppTest : public test::AppContainerTest {
protected:
    void TearDown() override {
        app.reset();
        if (restarted && restarted->exists(syncProvider)) {
            SyncNotifier& engine = restarted->read(syncProvider);
            waitUntil([&] { return !engine.isBusy(); });
        }
        restarted.reset();
        AppContainerTest::TearDown();
    }
    QString location() { return container.read(appRouterProvider).location(); }
    // A second start of the application on this device, its connectivity fed
    // by `feed` the way the platform's notifications would feed it.
    ProviderContainer& restartWithFeed() {
        restarted = std::make_unique<ProviderContainer>();
        wire(*restarted, &feed);
        return *restarted;
    }
    // Shows the window and waits for its first frame, after which its services run.
    void showAndPaint(ProviderContainer& target) {
        app = std::make_unique<VorlitrexApp>(target);
        app->show();
        ASSERT_TRUE(waitUntil([&] { return app->servicesStarted(); }));
    }

    test::FakeConnectivityFeed feed;
    std::unique_ptr<ProviderContainer> restarted;
    std::unique_ptr<VorlitrexApp> app;
};

// The window opens at 1200 by 800, or whole on a smaller screen, never below
// its least size. (The test's screen, 800 by 600, is the smaller one.)
TEST_F(VorlitrexAppTest, TheWindowOpensWholeOnItsScreen) {
    app = std::make_unique<VorlitrexApp>(container);
    ASSERT_NE(app->screen(), nullptr);
    const QSize offered = app->screen()->availableGeometry().size();
    const QSize expected = QSize(1200, 800).boundedTo(offered).expandedTo(app->minimumSize());
    EXPECT_EQ(app->size(), expected);
    EXPECT_LE(app->width(), std::max(offered.width(), app->minimumWidth()));
    EXPECT_LE(app->height(), std::max(offered.height(), app->minimumHeight()));
}

TEST_F(VorlitrexAppTest, TheFirstFrameShowsTheSplashAndTheServicesStartAfterIt) {
    app = std::make_unique<VorlitrexApp>(container);
    auto* splash = qobject_cast<splash::SplashScreen*>(app->currentPage());
    ASSERT_NE(splash, nullptr);
    // Before the first frame: nothing but the window and its first page.
    EXPECT_FALSE(app->servicesStarted());
    EXPECT_FALSE(container.exists(sessionNotifierProvider)) << "the stored session, and the keychain behind it";
    EXPECT_FALSE(container.exists(secureStoreProvider));
    EXPECT_FALSE(container.exists(syncProvider));
    EXPECT_FALSE(container.exists(isOnlineProvider));
    EXPECT_FALSE(container.exists(autoSyncProvider));
    EXPECT_FALSE(container.exists(startupSyncProvider));
    EXPECT_FALSE(container.exists(updateCheckProvider));
    EXPECT_FALSE(container.exists(appRouterProvider));

    int frames = 0;
    bool startedAfterTheFrame = false;
    QObject::connect(app.get(), &VorlitrexApp::firstFrameShown, [&] {
        ++frames;
        startedAfterTheFrame = !app->servicesStarted();
    });
    app->show();
    ASSERT_TRUE(waitUntil([&] { return app->servicesStarted(); }));
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(startedAfterTheFrame);
    for (bool made : {container.exists(sessionNotifierProvider), container.exists(syncProvider),
                      container.exists(isOnlineProvider), container.exists(autoSyncProvider),
                      container.exists(startupSyncProvider), container.exists(updateCheckProvider)}) {
        EXPECT_TRUE(made);
    }
    // The router starts where the window did, and keeps the page it showed.
    EXPECT_EQ(location(), QStringLiteral("/splash"));
    EXPECT_EQ(app->currentPage(), splash);

    app->update();
    test::processEvents();
    app->startServices();  // again: nothing more
    EXPECT_EQ(frames, 1);
}

TEST_F(VorlitrexAppTest, SignedOutStartGoesFromTheSplashToTheSignInPageAfterTwoSeconds) {
    showAndPaint(container);
    waitForSessionLoaded();
    clock->advance(splash::SplashScreen::kNavigateDelay - 1ms);
    EXPECT_EQ(location(), QStringLiteral("/splash"));
    clock->advance(1ms);
    EXPECT_EQ(location(), QStringLiteral("/login"));
    test::processEvents();
    ASSERT_NE(app->currentPage(), nullptr);
    EXPECT_EQ(qobject_cast<splash::SplashScreen*>(app->currentPage()), nullptr);
}

TEST_F(VorlitrexAppTest, ASavedSessionLandsOnTheDashboardAndSignOutReturnsToSignIn) {
    showAndPaint(container);
    SessionNotifier& session = container.read(sessionNotifierProvider);
    runTask(session.save(test::anAdmin()));
    ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/dashboard"); }));
    container.read(appRouterProvider).push(QStringLiteral("/settings"));
    EXPECT_EQ(location(), QStringLiteral("/settings"));
    runTask(session.clear());
    ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/login"); }));
}

// While the database upgrades its file the window says so, and how far it
// is, in place of the pages (which cannot read anything meanwhile); the
// router goes on underneath, and its page shows when the upgrade has ended.
TEST_F(VorlitrexAppTest, WhileTheFileIsUpgradedTheWindowSaysSoAndHowFarThenShowsThePageReached) {
    showAndPaint(container);
    waitForSessionLoaded();
    auto* splash = qobject_cast<splash::SplashScreen*>(app->currentPage());
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(app->schemaUpgradePage(), nullptr);
    test::AccessibilityEvents told;
    test::AppThemeScope theme;

    db->noteUpgrade(0);
    SchemaUpgradePage* page = app->schemaUpgradePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(app->currentPage(), page);
    test::processEvents();
    auto* message = page->findChild<QLabel*>(QStringLiteral("schemaUpgradeMessage"));
    auto* bar = page->findChild<QProgressBar*>(QStringLiteral("schemaUpgradeProgress"));
    ASSERT_NE(message, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Updating your data for this version… 0%"));
    // A screen reader is told as it appears, and reads the message and what to do meanwhile.
    EXPECT_EQ(told.alertsOn(message), std::vector<QString>{QStringLiteral("Updating your data for this version… 0%")});
    const QString meanwhile = QStringLiteral(
        "This happens once after an update and may take a minute or two for a large business. Keep Vorlitrex open: "
        "if it closes, the update starts again at the next start, with nothing lost.");
    EXPECT_EQ(test::accessibleView(page).description, meanwhile);
    EXPECT_EQ(test::accessibleView(bar).name, QStringLiteral("Updating your data for this version"));
    EXPECT_EQ(test::accessibleView(bar).description, meanwhile);

    db->noteUpgrade(42);
    EXPECT_EQ(message->text(), QStringLiteral("Updating your data for this version… 42%"));
    EXPECT_EQ(test::accessibleView(message).name, QStringLiteral("Updating your data for this version… 42%"));
    EXPECT_EQ(test::accessibleView(bar).value, QStringLiteral("42"));
    EXPECT_EQ(bar->value(), 42);
    test::saveScreenshot(*app, QStringLiteral("schema-upgrade-42"));
    // The splash's two seconds pass: the router moves on, the window still says what it does.
    clock->advance(splash::SplashScreen::kNavigateDelay);
    EXPECT_EQ(location(), QStringLiteral("/login"));
    test::processEvents();
    EXPECT_EQ(app->currentPage(), page);
    EXPECT_TRUE(message->isVisible());

    db->noteUpgrade(100);
    db->noteUpgrade(std::nullopt);
    EXPECT_EQ(app->schemaUpgradePage(), nullptr);
    test::processEvents();
    ASSERT_NE(app->currentPage(), nullptr);
    EXPECT_EQ(qobject_cast<splash::SplashScreen*>(app->currentPage()), nullptr);
    EXPECT_TRUE(app->currentPage()->isVisible());
    EXPECT_TRUE(app->findChildren<SchemaUpgradePage*>().isEmpty());
}

TEST_F(VorlitrexAppTest, AKeychainThatWillNotKeepTheTokensIsReportedOnce) {
    showAndPaint(container);
    keychain->answers = false;  // each call reports its time-out at once
    storeTokens();
    MessageBar* bar = MessageBar::find(app.get());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isShowingMessage());
    EXPECT_EQ(bar->kind(), MessageKind::warning);
    EXPECT_EQ(bar->text(), QString::fromLatin1(VorlitrexApp::kTokensInMemoryWarning));

    int shown = 0;
    QObject::connect(bar, &MessageBar::messageShown, [&shown] { ++shown; });
    storeTokens();  // a second sign-in in the same run
    test::processEvents();
    EXPECT_EQ(shown, 0);
}

// A start with a stored session on a device that is online: the first
// connectivity reading comes after the automatic synchronisation listens,
// so exactly one synchronisation starts from it, before the start-up
// synchronisation's three seconds are over.
TEST_F(VorlitrexAppTest, AStartOnlineWithAStoredSessionSynchronisesOnceFromTheFirstReading) {
    runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
    storeTokens();
    feed.deliver(true);  // the device is online before the application starts
    ProviderContainer& second = restartWithFeed();
    showAndPaint(second);
    SyncNotifier& engine = second.read(syncProvider);
    ASSERT_TRUE(waitUntil([&] { return engine.state().status == SyncStatus::done; }));
    EXPECT_TRUE(second.read(isOnlineProvider).isOnline());
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);

    feed.deliver(true);  // still online: nothing more
    test::processEvents();
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);

    // The start-up synchronisation follows three seconds after the session loaded.
    clock->advance(StartupSync::kDelay);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(QStringLiteral("/api/sync/download")).size() == 2u; }));
}

TEST_F(VorlitrexAppTest, AStartOfflineSynchronisesWhenTheConnectionComes) {
    runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
    storeTokens();
    feed.deliver(false);
    ProviderContainer& second = restartWithFeed();
    showAndPaint(second);
    test::processEvents();
    EXPECT_FALSE(second.read(isOnlineProvider).isOnline());
    EXPECT_TRUE(server.requests().empty());

    feed.deliver(true);
    SyncNotifier& engine = second.read(syncProvider);
    ASSERT_TRUE(waitUntil([&] { return engine.state().status == SyncStatus::done; }));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
}

// A new user's first day, through the widgets as a person would use them:
// register a business offline, take the tour, open every menu entry, sign
// out, sign in again offline, close the application and start it again.
class FirstRunTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        applyAppTheme(*qApp);
        tour->setAutoStartEnabled(true);
    }
    void TearDown() override {
        app.reset();
        qApp->setStyleSheet(QString());
        AppContainerTest::TearDown();
    }
    QString location() { return container.read(appRouterProvider).location(); }
    template <class T>
    T* field(const char* name) {
        return app->currentPage() ? app->currentPage()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    bool at(const char* path) {
        return waitUntil([&] { return location() == QLatin1String(path) && app->currentPage(); });
    }
    void shot(const char* name) { test::saveScreenshot(*app, QString::fromLatin1(name)); }
    // Every visible control a person can use has a name a screen reader can say.
    void expectNamedControls(const char* where) {
        SCOPED_TRACE(where);
        for (QWidget* w : app->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            auto* button = qobject_cast<QAbstractButton*>(w);
            const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
            if (!button && !input) continue;
            const bool named = !w->accessibleName().isEmpty() || (button && !button->text().isEmpty());
            EXPECT_TRUE(named) << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
    }

    std::unique_ptr<VorlitrexApp> app;
};

TEST_F(FirstRunTest, RegisterOfflineTakeTheTourOpenEveryEntryThenSignInOfflineAndRestart) {
    app = std::make_unique<VorlitrexApp>(container);
    app->resize(1200, 800);
    app->show();
    ASSERT_TRUE(waitUntil([&] { return app->servicesStarted(); }));
    waitForSessionLoaded();
    clock->advance(splash::SplashScreen::kNavigateDelay);
    ASSERT_TRUE(at("/login"));

    // Register a business with the device offline.
    expectNamedControls("sign-in page");
    field<QPushButton>("registerLink")->click();
    ASSERT_TRUE(at("/register"));
    expectNamedControls("registration page");
    field<QLineEdit>("name")->setText(QStringLiteral("Ann Okello"));
    field<QLineEdit>("email")->setText(QStringLiteral("ann@acme.test"));
    field<QLineEdit>("password")->setText(QStringLiteral("secret-1"));
    field<QLineEdit>("confirmPassword")->setText(QStringLiteral("secret-1"));
    field<QComboBox>("businessType")->setCurrentText(QStringLiteral("Retail"));
    field<QLineEdit>("businessName")->setText(QStringLiteral("Acme Traders"));
    field<QPushButton>("createButton")->click();
    ASSERT_TRUE(at("/dashboard"));
    ASSERT_NE(app->shell(), nullptr);
    EXPECT_EQ(app->shell()->businessNameLabel()->fullText(), QStringLiteral("Acme Traders"));

    // The first tour starts by itself over the shell and walks its pages.
    AppTourOverlay* overlay = app->shell()->tourOverlay();
    ASSERT_TRUE(waitUntil([&] { return overlay->isVisible(); }));
    // The owner works at the main branch, so the tour leaves out the team pages.
    EXPECT_EQ(overlay->progressLabel()->text(), QStringLiteral("1 of 9"));
    test::processEvents();
    shot("first_run_tour");
    expectNamedControls("tour card over the menu");
    QStringList visited;
    for (int step = 0; step < 13 && overlay->isVisible(); ++step) {
        visited << container.read(appRouterProvider).current().path;
        ASSERT_TRUE(waitUntil([&] { return app->currentPage() != nullptr; }));
        EXPECT_TRUE(app->currentPage()->isVisible()) << visited.last().toStdString();
        overlay->actionButton()->click();
        test::processEvents();
    }
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(visited.size(), 9);
    EXPECT_EQ(visited.last(), QStringLiteral("/dashboard/stats"));

    // Every entry of the menu opens its page inside the shell, and the back control returns.
    container.read(appRouterProvider).go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(at("/dashboard"));
    auto* menu = qobject_cast<DashboardMenuScreen*>(app->currentPage());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitUntil([&] { return menu->cards().size() == 12; }));
    expectNamedControls("main menu");
    app->resize(420, 800);
    test::processEvents();
    expectNamedControls("narrow shell");
    app->resize(1200, 800);
    test::processEvents();
    menu = qobject_cast<DashboardMenuScreen*>(app->currentPage());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitUntil([&] { return menu->cards().size() == 12; }));
    QStringList labels;
    for (AppMenuCard* card : menu->cards()) labels << card->accessibleName();
    for (const QString& label : labels) {
        SCOPED_TRACE(label.toStdString());
        menu = qobject_cast<DashboardMenuScreen*>(app->currentPage());
        ASSERT_NE(menu, nullptr);
        AppMenuCard* card = nullptr;
        for (AppMenuCard* c : menu->cards())
            if (c->accessibleName() == label) card = c;
        ASSERT_NE(card, nullptr);
        card->click();
        ASSERT_TRUE(waitUntil([&] { return location() != QLatin1String("/dashboard"); }));
        ASSERT_NE(app->currentPage(), nullptr);
        EXPECT_TRUE(app->currentPage()->isVisible());
        if (label == QLatin1String("Tour Guide")) expectNamedControls("guide page");
        EXPECT_EQ(app->currentPage()->parentWidget()->parentWidget(), app->shell());
        ASSERT_TRUE(app->shell()->backButton()->isVisible());
        app->shell()->backButton()->click();
        ASSERT_TRUE(at("/dashboard"));
    }

    // Signed out, the same account signs in again without a connection.
    runTask(container.read(sessionNotifierProvider).clear());
    ASSERT_TRUE(at("/login"));
    field<QLineEdit>("email")->setText(QStringLiteral("Ann@Acme.test"));
    field<QLineEdit>("password")->setText(QStringLiteral("secret-1"));
    field<QPushButton>("loginButton")->click();
    ASSERT_TRUE(at("/dashboard"));
    ASSERT_TRUE(container.read(sessionProvider).value().has_value());
    EXPECT_EQ(container.read(sessionProvider).value()->businessName, QStringLiteral("Acme Traders"));
    test::processEvents();
    EXPECT_FALSE(app->shell()->tourOverlay()->isVisible()) << "the business has taken its tour";

    // Closed and started again: still signed in, on the dashboard.
    app.reset();
    ProviderContainer second;
    wire(second)->setAutoStartEnabled(true);
    app = std::make_unique<VorlitrexApp>(second);
    app->resize(1200, 800);
    app->show();
    ASSERT_TRUE(waitUntil([&] { return second.read(appRouterProvider).location() == QLatin1String("/dashboard"); }));
    ASSERT_TRUE(second.read(sessionProvider).value().has_value());
    EXPECT_EQ(second.read(sessionProvider).value()->email, QStringLiteral("ann@acme.test"));
    test::processEvents();
    EXPECT_FALSE(app->shell()->tourOverlay()->isVisible());
    shot("first_run_restarted");
    app.reset();
}

TEST_F(VorlitrexAppTest, TheUpdateCheckRunsOnceFiveSecondsAfterStartAndShowsNothing) {
    showAndPaint(container);
    int checks = 0;
    QObject::connect(&container.read(updateCheckProvider), &UpdateCheck::checked, [&checks] { ++checks; });
    clock->advance(UpdateCheck::kDelay - 1ms);
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(container.exists(updateProvider)) << "made when the check runs";
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return checks == 1; }));
    EXPECT_EQ(container.read(updateProvider).state(), UpdateState{});
    EXPECT_EQ(toString(container.read(updateProvider).state().status), QStringLiteral("UpdateStatus.idle"));

    runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
    ASSERT_TRUE(waitUntil([&] { return app->shell() != nullptr; }));
    auto* dialog = app->shell()->findChild<QWidget*>(QStringLiteral("updateDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->size().isEmpty()) << "never covers the shell";
    container.read(updateCheckProvider).start();  // a second call schedules nothing
    clock->advance(UpdateCheck::kDelay * 2);
    test::processEvents();
    EXPECT_EQ(checks, 1);
}

}  // namespace
}  // namespace vx
