// The sign-in page over the sign-in of the authentication service: its run
// (the way to the dashboard, the branch warning, the clean-up), the page's
// fields and button, and its failures in the message bar.
#include "presentation/auth/login_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"
#include "presentation/kit/app/vorlitrex_app.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/message_bar.h"
#include "services/auth/auth_service.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_notifier.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "device_test.h"
#include "manual_clock.h"
#include "test_server.h"
#include "widget_support.h"

#include <QAbstractScrollArea>
#include <QPushButton>

namespace vx::auth {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::TestServer;
using test::waitUntil;

// Character pointers can be constexpr and fit the const char* fields of the case tables below;
// each use turns them into a QString.
constexpr const char* kEmail = "ann@acme.test";
constexpr const char* kPassword = "secret-1";

// A device with its own database, keychain and connectivity, talking to the loopback server.
class LoginTestBase : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        container.read(syncProvider).offlineRecheckMs = 0;
        controller = std::make_shared<LoginController>(container);
        // Connected before the test body runs, so no message of a run can be missed.
        followWindowMessages();
    }

    // Narrows the base's function of the same name to the one e-mail address the tests sign in
    // with.
    static TestServer::Account serverAccount(const QString& password = QString::fromLatin1(kPassword)) {
        return DeviceTest::serverAccount(QString::fromLatin1(kEmail), password);
    }

    // One run of the controller for a page that `page` stands for; gives the
    // failure as the page would show it, empty when the run succeeded.
    QString login(const QString& email, const QString& password) {
        // The scope is made anew for each run from the present page. After page.reset() it gets a
        // null pointer, which stands for a page that has closed.
        ScreenScope scope(page.get());
        try {
            // The call returns only when the whole run has ended, so callers can check its results
            // without waiting.
            runTask(controller->login(scope, email, password));
        } catch (...) {
            return screenFailureText(std::current_exception(), ScreenTaskOptions{});
        }
        // A form refused by validation also ends here with an empty text, because its errors are
        // kept in fieldErrors(). An empty result alone therefore does not prove a sign-in; tests
        // check the session too.
        return {};
    }
    std::optional<AppSession> session() { return container.read(sessionNotifierProvider).session(); }
    // The messages sent to the window's bar since the test began.
    std::vector<std::pair<MessageKind, QString>> windowMessages;
    void followWindowMessages() {
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown,
                         [this](MessageKind kind, const QString& text, int durationMs) {
                             windowMessages.emplace_back(kind, text);
                             lastMessageMs = durationMs;
                         });
    }
    // Holds the duration of the latest message only, and stays 0 until one arrives.
    int lastMessageMs = 0;
    // The marker goes into the record id, which queueMarkers() reads back to tell which rows
    // survived. Of the rest, only the business and the synced flag differ between rows.
    void addQueueRow(const QString& businessId, bool synced, const QString& marker) {
        runTask(db->insert(db->syncQueue(),
                           db::SyncQueueCompanion::insert(businessId, QStringLiteral("u-x"), QStringLiteral("products"),
                                                          QStringLiteral("update"), QStringLiteral("{}"),
                                                          {.recordId = std::optional<QString>(marker), .synced = synced})));
    }
    // Sorted, so the result does not depend on the order in which the database returns the rows.
    // Expected lists must be written in that order too.
    QStringList queueMarkers() {
        QStringList markers;
        for (const auto& row : runTask(db->select(db->syncQueue()))) markers << row.recordId.value_or(QString());
        markers.sort();
        return markers;
    }

    std::shared_ptr<LoginController> controller;
    // What the run's scope follows: the page, shown while it exists.
    std::unique_ptr<QObject> page = std::make_unique<QObject>();
};

// --- Validation -------------------------------------------------------------------

TEST(LoginValidation, ChecksOnlyTheShapeOfTheFields) {
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        std::optional<QString> emailError;
        std::optional<QString> passwordError;
    };
    // The cases pin the limits: "a@" passes because it contains an @, five characters are refused
    // while six are enough, and six spaces pass because the password is not trimmed.
    const Case cases[] = {
        {"an @ is enough", "a@", "123456", std::nullopt, std::nullopt},
        {"five characters are too short", "a@b.c", "12345", std::nullopt, QStringLiteral("Too short")},
        {"no @", "ann.acme.test", "123456", QStringLiteral("Enter a valid email"), std::nullopt},
        {"both empty", "", "", QStringLiteral("Enter a valid email"), QStringLiteral("Too short")},
        {"spaces count as characters", "a@b", "      ", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoginFieldErrors errors = LoginController::validate(QString::fromUtf8(c.email), QString::fromUtf8(c.password));
        // An empty optional stands for a field without an error, so each case also checks that the
        // other field was left alone.
        EXPECT_EQ(errors.email, c.emailError);
        EXPECT_EQ(errors.password, c.passwordError);
    }
}

class LoginTest : public LoginTestBase {};

TEST_F(LoginTest, AnInvalidFormSendsNothing) {
    // The server can be reached and knows the account, so the missing request below can only come
    // from the refused password.
    connectivity->setOnline(true);
    server.addAccount(serverAccount());
    EXPECT_EQ(login(QString::fromLatin1(kEmail), QStringLiteral("12345")), QString());
    EXPECT_EQ(controller->fieldErrors().password, QStringLiteral("Too short"));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/auth/login")).empty());
    EXPECT_FALSE(session().has_value());
    EXPECT_FALSE(controller->busy());
}

// --- The run around the sign-in ----------------------------------------------------

TEST_F(LoginTest, AnOnlineSignInLandsOnTheDashboardAfterTheFirstSynchronisation) {
    connectivity->setOnline(true);
    server.addAccount(serverAccount());
    // Starting on the sign-in page makes the arrival on the dashboard a real change of place.
    container.read(appRouterProvider).go(QStringLiteral("/login"));
    std::vector<bool> busySeen;
    // login() returns only after the run has ended, so the busy state in between can be seen only
    // by recording it at each change.
    QObject::connect(controller.get(), &LoginController::changed, [&] { busySeen.push_back(controller->busy()); });

    // The account is stored in lower case, so this also shows that the case of the e-mail does not
    // matter.
    EXPECT_EQ(login(QStringLiteral("ANN@acme.test"), QString::fromLatin1(kPassword)), QString());

    ASSERT_TRUE(session().has_value());
    EXPECT_EQ(session()->businessName, QStringLiteral("Acme Traders"));
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/dashboard"));
    // Exactly one download: the sign-in synchronises, and does so once.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
    ASSERT_FALSE(busySeen.empty());
    EXPECT_TRUE(std::find(busySeen.begin(), busySeen.end(), true) != busySeen.end());
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(windowMessages.empty());  // a manager with a branch is not warned
}

TEST_F(LoginTest, AFailedSignInEndsIdleWithTheMessageWithoutItsPrefix) {
    // The device is offline here and the user is stored locally, so both failures come from the
    // local check: an unknown e-mail in the first case, a wrong password in the second.
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    struct Case {
        const char* email;
        const char* password;
        const char* failure;
    };
    const Case cases[] = {
        {"nobody@acme.test", kPassword, "No account found for this email"},
        {kEmail, "wrong-pw", "Incorrect password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        EXPECT_EQ(login(QString::fromLatin1(c.email), QString::fromLatin1(c.password)), QString::fromLatin1(c.failure));
        EXPECT_FALSE(controller->busy());
        EXPECT_FALSE(session().has_value());
    }
}

TEST_F(LoginTest, SignInRemovesOnlyTheSentQueueRowsOfOtherBusinesses) {
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    server.addAccount(serverAccount());
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        // The first pass leaves rows behind; emptying the queue gives both passes the same three
        // rows to start from.
        runTask(db->deleteAllRows(db->syncQueue()));
        addQueueRow(QStringLiteral("biz-other"), true, QStringLiteral("other-sent"));
        addQueueRow(QStringLiteral("biz-other"), false, QStringLiteral("other-unsent"));
        addQueueRow(QStringLiteral("biz-1"), true, QStringLiteral("own-sent"));
        connectivity->setOnline(online);
        EXPECT_EQ(login(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword)), QString());
        ASSERT_TRUE(session().has_value());
        // The user belongs to "biz-1". The other business's sent row goes, while its unsent row
        // stays, since deleting that would lose a change the server has not received. The user's
        // own sent row stays as well.
        EXPECT_EQ(queueMarkers(), (QStringList{QStringLiteral("other-unsent"), QStringLiteral("own-sent")}));
    }
}

TEST_F(LoginTest, UsersWithoutABranchAreWarnedInTheWindowsBarUnlessTheyAreAdministrators) {
    struct Case {
        const char* email;
        const char* role;
        std::optional<QString> branch;
        bool warned;
    };
    // A warning needs both a missing branch and a role other than administrator. The third case
    // fails the second condition and the fourth fails the first.
    const Case cases[] = {
        {"manager@acme.test", "manager", std::nullopt, true},
        {"employee@acme.test", "employee", std::nullopt, true},
        {"admin@acme.test", "admin", std::nullopt, false},
        {"placed@acme.test", "manager", QStringLiteral("br-1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        addLocalUser(QString::fromLatin1(c.email), QString::fromLatin1(kPassword), QString::fromLatin1(c.role), c.branch);
        // The list gathers messages over the whole test, so each case must start with an empty one
        // for its count to hold.
        windowMessages.clear();
        EXPECT_EQ(login(QString::fromLatin1(c.email), QString::fromLatin1(kPassword)), QString());
        ASSERT_TRUE(session().has_value());
        // This must stop the test on a mismatch, because front() on an empty vector is undefined.
        ASSERT_EQ(windowMessages.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(windowMessages.front().first, MessageKind::warning);
            EXPECT_EQ(windowMessages.front().second,
                      QStringLiteral("⚠️ You have not been assigned to a branch. Please ask your "
                                     "administrator to assign you."));
            EXPECT_EQ(lastMessageMs, 6000);
        }
    }
}

TEST_F(LoginTest, ARunWhosePageClosedNeitherNavigatesNorWarnsButStillCleansUp) {
    // A manager without a branch is warned when the page is open, so the empty message list below
    // is due to the closed page and not to the user.
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("manager"), std::nullopt);
    addQueueRow(QStringLiteral("biz-other"), true, QStringLiteral("other-sent"));
    container.read(appRouterProvider).go(QStringLiteral("/register"));
    // The page is gone before the run starts, so the run never has one to act for.
    page.reset();
    EXPECT_EQ(login(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword)), QString());
    ASSERT_TRUE(session().has_value());
    // The router moved the signed-in user on by itself; the run did not navigate.
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/dashboard"));
    EXPECT_TRUE(windowMessages.empty());
    // The clean-up concerns the stored data and not the page, so it happens all the same.
    EXPECT_TRUE(queueMarkers().isEmpty());
}

// --- The page ------------------------------------------------------------------------

TEST_F(LoginTest, ThePageSignsInWithWhatIsTypedAndShowsFailuresInTheMessageBar) {
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    container.read(appRouterProvider).go(QStringLiteral("/login"));
    LoginScreen screen(container);
    screen.resize(1000, 800);
    screen.show();

    // The controls are found by their object names; renaming one in the page makes the lookup
    // return null and stops the test at the check below.
    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("email"));
    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("password"));
    auto* button = screen.findChild<QPushButton*>(QStringLiteral("loginButton"));
    ASSERT_TRUE(email && password && button);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // Offline: the notice shows.
    auto* notice = screen.findChild<OfflineNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    connectivity->setOnline(true);
    // No wait is needed: the notice follows the change of connectivity before setOnline returns.
    EXPECT_FALSE(notice->isVisible());
    connectivity->setOnline(false);

    // Every control a person uses has a name.
    for (QWidget* w : screen.findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w)) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        }
    }

    email->setText(QString::fromLatin1(kEmail));
    password->setText(QStringLiteral("wrong-pw"));
    button->click();
    // The button is already off when click() returns, so a second press cannot start another run.
    // Its coming back on is the sign, used throughout these tests, that the run has ended.
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
    MessageBar* bar = MessageBar::find(&screen);
    ASSERT_NE(bar, nullptr);
    // A bar can exist without showing anything, so finding it is not enough.
    EXPECT_TRUE(bar->isShowingMessage());
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_EQ(bar->text(), QStringLiteral("Incorrect password"));

    password->setText(QString::fromLatin1(kPassword));
    button->click();
    // The session is saved before the run is over, so the button is waited for too; the location
    // is checked only after both.
    ASSERT_TRUE(waitUntil([&] { return session().has_value() && button->isEnabled(); }));
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/dashboard"));
}

TEST_F(LoginTest, AScreenReaderHearsTheFieldsTheirErrorsAndTheRefusal) {
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    container.read(appRouterProvider).go(QStringLiteral("/login"));
    test::AppThemeScope theme;  // the pictures show the page as the application does
    // Created before the page, so that it records the alerts from the page's first moment on.
    test::AccessibilityEvents events;
    LoginScreen screen(container);
    screen.resize(1000, 800);
    screen.show();
    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("email"));
    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("password"));
    auto* button = screen.findChild<QPushButton*>(QStringLiteral("loginButton"));
    ASSERT_TRUE(email && password && button);

    // The Tab key goes from control to control, each of them named; the
    // scroll area around the form is no stop of its own.
    const std::vector<QWidget*> stops = test::tabStops(&screen);
    ASSERT_FALSE(stops.empty());
    // The e-mail field comes first, so a person can start typing at the top of the form.
    EXPECT_EQ(stops.front(), email);
    for (QWidget* stop : stops) {
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << stop->metaObject()->className();
        EXPECT_FALSE(test::accessibleView(stop).name.isEmpty()) << stop->metaObject()->className();
    }

    // A refused form: each message belongs to its field, and the focus goes to the first.
    const QString emailAlone = test::accessibleView(email).description;
    const QString passwordAlone = test::accessibleView(password).description;
    struct Case {
        const char* name;
        QString email, password;
        QLineEdit* focused;
        QString emailSays, passwordSays;
    };
    // The order matters: the first case leaves an error on both fields, and the second shows that
    // correcting the e-mail removes its error and moves the focus to the password.
    const Case cases[] = {
        {"both wrong", QStringLiteral("ann"), QStringLiteral("123"), email, QStringLiteral("Enter a valid email"),
         QStringLiteral("Too short")},
        {"the password short", QString::fromLatin1(kEmail), QStringLiteral("123"), password, emailAlone,
         QStringLiteral("Too short")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        email->setText(c.email);
        password->setText(c.password);
        // The focus is put on the button first, so that finding it on a field proves the page
        // moved it there.
        button->setFocus();
        button->click();
        // The screen's focusWidget() names the child that would have the focus even when the
        // window is not active, which hasFocus() would not.
        EXPECT_EQ(screen.focusWidget(), c.focused);
        EXPECT_EQ(test::accessibleView(email).description, c.emailSays);
        EXPECT_EQ(test::accessibleView(password).description, c.passwordSays);
    }
    // Both pictures are taken while the last case's error still shows, since nothing has been
    // submitted since.
    for (int width : {1000, 400}) {
        screen.resize(width, 800);
        test::processEvents();
        EXPECT_TRUE(test::saveScreenshot(screen, QStringLiteral("login_refused_%1").arg(width)));
    }
    screen.resize(1000, 800);

    // The server's refusal is an alert of the message bar, named by its text.
    password->setText(QStringLiteral("wrong-pw"));
    button->click();
    // Checked before the run ends: the field errors go when the form is accepted, not when the
    // server or the local check answers.
    EXPECT_EQ(test::accessibleView(password).description, passwordAlone) << "the form passed: its messages went";
    ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
    MessageBar* bar = MessageBar::find(&screen);
    ASSERT_NE(bar, nullptr);
    // Comparing the whole list shows that the refusal was announced once and not repeated.
    EXPECT_EQ(events.alertsOn(bar), std::vector<QString>{QStringLiteral("Incorrect password")});
    EXPECT_EQ(test::accessibleView(bar).name, QStringLiteral("Incorrect password"));
}

// A run that fails where nothing expected it (here: a device without its
// database) used to leave the page busy for good and say nothing.
TEST_F(LoginTest, AnUnexpectedFailureOfTheRunReachesTheMessageBarAndTheDebugOutput) {
    // The keychain, API client and connectivity are supplied, so the run gets as far as needing
    // the database and fails there with the provider's own text, "Override in main()".
    ProviderContainer bare;  // no database
    bare.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
    bare.overrideWith(apiClientProvider, std::make_shared<ApiClient>(*keychain, apiUrl()));
    bare.overrideWith(isOnlineProvider, connectivity);
    LoginScreen screen(bare);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("email"))->setText(QString::fromLatin1(kEmail));
    screen.findChild<QLineEdit*>(QStringLiteral("password"))->setText(QString::fromLatin1(kPassword));
    auto* button = screen.findChild<QPushButton*>(QStringLiteral("loginButton"));

    // Recording starts just before the click, so the lines come from the run and not from building
    // the page.
    test::DebugOutput output;
    button->click();
    ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
    MessageBar* bar = MessageBar::find(&screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_EQ(bar->text(), QStringLiteral("Override in main()"));
    // The debug line adds which screen's task failed, while the bar shows the person the bare
    // text.
    EXPECT_TRUE(output.contains(QStringLiteral("LoginScreen's task failed: Override in main()")))
        << output.lines().join('\n').toStdString();
}

TEST_F(LoginTest, ARunFinishesAfterItsPageHasClosed) {
    connectivity->setOnline(true);
    server.addAccount(serverAccount());
    // The user stored locally is a different one, so this sign-in has to go through the server.
    addLocalUser(QStringLiteral("other@acme.test"), QString::fromLatin1(kPassword));
    addQueueRow(QStringLiteral("biz-other"), true, QStringLiteral("other-sent"));
    // The delay holds the run in its synchronisation for 300 ms, which leaves time to close the
    // page in the middle of it.
    server.addFault({.path = "/api/sync/download", .delayMs = 300});
    auto screen = std::make_unique<LoginScreen>(container);
    screen->show();
    screen->findChild<QLineEdit*>(QStringLiteral("email"))->setText(QString::fromLatin1(kEmail));
    screen->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QString::fromLatin1(kPassword));
    screen->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
    // The page goes away as the router would replace it, while the run waits for the synchronisation.
    ASSERT_TRUE(waitUntil([&] { return session().has_value(); }));
    screen.reset();
    // With the page gone there is no button to watch. The clean-up follows the synchronisation, so
    // the emptied queue shows that the run went on to its end.
    ASSERT_TRUE(waitUntil([&] { return queueMarkers().isEmpty(); }));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
}

TEST_F(LoginTest, RendersAtPhoneAndDesktopWidths) {
    test::AppThemeScope theme;  // the pictures show the page as the application does
    // Each size gets a page of its own, so nothing is carried over from the layout before.
    for (const QSize size : {QSize(400, 800), QSize(1200, 800)}) {
        LoginScreen screen(container);
        screen.resize(size);
        screen.show();
        test::processEvents();
        auto* card = screen.findChild<QWidget*>(QStringLiteral("loginCard"));
        ASSERT_NE(card, nullptr);
        // On a wide page the card keeps a fixed width of 520. On a narrow one it nearly fills the
        // page: at 400 it must be wider than 400 - 60 = 340.
        if (size.width() >= 700) {
            EXPECT_EQ(card->width(), 520);
        } else {
            EXPECT_GT(card->width(), size.width() - 60);
        }
        EXPECT_TRUE(test::saveScreenshot(screen, QStringLiteral("login_%1x%2").arg(size.width()).arg(size.height())));
    }
}

// The sign-in page inside the application's window: the router replaces the
// page as soon as the session is saved, and the branch warning that comes
// after must still be seen.
class LoginWindowTest : public test::AppContainerTest {
protected:
    // The window is built over the container, so it must be destroyed before the base takes the
    // container down.
    void TearDown() override {
        app.reset();
        AppContainerTest::TearDown();
    }
    std::unique_ptr<VorlitrexApp> app;
};

TEST_F(LoginWindowTest, TheBranchWarningShowsInTheWindowsMessageBarOnceThePageHasBeenReplaced) {
    runTask(db->insert(db->businesses(), db::BusinessesCompanion::insert(QStringLiteral("biz-1"), QStringLiteral("Acme"))));
    // The password is stored as a real hash because the sign-in checks it. The role is manager and
    // no branch is given, which is the combination that brings the warning.
    runTask(db->insert(db->users(), db::UsersCompanion::insert(QStringLiteral("u-1"), QStringLiteral("biz-1"),
                                                               QStringLiteral("Ann"), QString::fromLatin1(kEmail),
                                                               hashPassword(QString::fromLatin1(kPassword)),
                                                               {.role = QStringLiteral("manager")})));
    waitForSessionLoaded();
    app = std::make_unique<VorlitrexApp>(container);
    app->resize(1000, 800);
    app->show();
    AppRouter& router = container.read(appRouterProvider);
    router.go(QStringLiteral("/login"));
    // The window may swap its page some time after the router's location has changed, so the page
    // itself is waited for.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginScreen*>(app->currentPage()) != nullptr; }));
    // This pointer is good only until the sign-in replaces the page, so nothing uses it after the
    // click.
    QWidget* page = app->currentPage();
    page->findChild<QLineEdit*>(QStringLiteral("email"))->setText(QString::fromLatin1(kEmail));
    page->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QString::fromLatin1(kPassword));
    page->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();

    // The location changes once the session is saved, but the warning is sent later in the run;
    // waiting for the location alone could end too early.
    ASSERT_TRUE(waitUntil([&] {
        MessageBar* bar = MessageBar::find(app.get());
        return router.location() == QLatin1String("/dashboard") && bar && bar->isShowingMessage();
    }));
    // Lets work still queued from the page change finish before the current page is checked.
    test::processEvents();
    EXPECT_EQ(qobject_cast<LoginScreen*>(app->currentPage()), nullptr) << "the sign-in page has gone";
    // Looked up again because the pointer inside the wait was local to it. The wait has just found
    // this bar, so it is not null here.
    MessageBar* bar = MessageBar::find(app.get());
    EXPECT_EQ(bar->kind(), MessageKind::warning);
    // The same duration that the controller's own test expects, here read from the bar that shows
    // the message.
    EXPECT_EQ(bar->durationMs(), 6000);
    EXPECT_EQ(bar->text(), QStringLiteral("⚠️ You have not been assigned to a branch. Please ask your "
                                          "administrator to assign you."));
    EXPECT_TRUE(bar->isVisible());
}

}  // namespace
}  // namespace vx::auth
