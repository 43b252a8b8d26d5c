// Sign-in: the online way against the loopback server, the device's own check
// as the fallback when the server cannot answer, and the page over both.
#include "presentation/auth/login_screen.h"

#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/session_provider.h"
#include "core/router/app_router.h"
#include "services/auth/auth_service.h"
#include "services/sync/sync_notifier.h"

#include "test_server.h"
#include "database_test.h"
#include "manual_clock.h"
#include "widget_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

namespace vx::auth {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::TestServer;
using test::waitUntil;

constexpr const char* kEmail = "ann@acme.test";
constexpr const char* kPassword = "secret-1";

// A device with its own database, keychain and connectivity, talking to the loopback server.
class LoginTestBase : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
        keychain = std::make_shared<MemorySecureStore>();
        connectivity = std::make_shared<Connectivity>();
        container.overrideWith(db::dbProvider, db);
        container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
        container.overrideWith(apiClientProvider, std::make_shared<ApiClient>(*keychain, apiUrl()));
        container.overrideWith(isOnlineProvider, connectivity);
        container.overrideWith(clockProvider, std::shared_ptr<Clock>(clock));
        container.read(syncProvider).offlineRecheckMs = 0;
        controller = std::make_shared<LoginController>(container);
    }

    virtual QUrl apiUrl() const { return server.baseUrl(); }

    // A user of the device, as an earlier registration or sign-in left it.
    void addLocalUser(const QString& email, const QString& password, const QString& role = QStringLiteral("admin"),
                      std::optional<QString> branchId = QStringLiteral("br-local"),
                      const QString& businessId = QStringLiteral("biz-1")) {
        runTask(db->insertOnConflictUpdate(db->businesses(),
                                           db::BusinessesCompanion::insert(businessId, QStringLiteral("Acme Local"),
                                                                           {.currency = QStringLiteral("UGX")})));
        const QString id = QStringLiteral("u-") + email;
        runTask(db->insert(db->users(), db::UsersCompanion::insert(id, businessId, QStringLiteral("Ann"), email,
                                                                   hashPassword(password),
                                                                   {.branchId = branchId, .role = role})));
    }

    TestServer::Account serverAccount(const QString& password = QString::fromLatin1(kPassword)) {
        TestServer::Account a;
        a.userId = QStringLiteral("u-server");
        a.businessId = QStringLiteral("biz-1");
        a.branchId = QStringLiteral("br-server");
        a.name = QStringLiteral("Ann");
        a.email = QString::fromLatin1(kEmail);
        a.password = password;
        a.role = QStringLiteral("manager");
        a.businessName = QStringLiteral("Acme Traders");
        a.currency = QStringLiteral("KES");
        a.language = QStringLiteral("sw");
        return a;
    }

    void login(const QString& email, const QString& password) { runTask(controller->login(email, password)); }
    std::optional<AppSession> session() { return container.read(sessionNotifierProvider).session(); }
    QString shownMessage() const { return controller->message() ? controller->message()->text : QString(); }
    std::optional<QString> accessToken() { return runTask(keychain->read(QString::fromLatin1(ApiClient::kAccessKey))); }
    std::optional<db::User> localUser(const QString& email) {
        const db::Query q{.where = db->users().email().equals(email)};
        return runTask(db->getSingleOrNull(db->users(), q));
    }
    void addQueueRow(const QString& businessId, bool synced, const QString& marker) {
        runTask(db->insert(db->syncQueue(),
                           db::SyncQueueCompanion::insert(businessId, QStringLiteral("u-x"), QStringLiteral("products"),
                                                          QStringLiteral("update"), QStringLiteral("{}"),
                                                          {.recordId = std::optional<QString>(marker), .synced = synced})));
    }
    QStringList queueMarkers() {
        QStringList markers;
        for (const auto& row : runTask(db->select(db->syncQueue()))) markers << row.recordId.value_or(QString());
        markers.sort();
        return markers;
    }

    TestServer server;
    std::shared_ptr<MemorySecureStore> keychain;
    std::shared_ptr<Connectivity> connectivity;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    ProviderContainer container;
    std::shared_ptr<LoginController> controller;
};

// --- What the server's answer leads to ------------------------------------------

struct OutcomeCase {
    const char* name;
    bool online;
    std::optional<TestServer::Fault> fault;
    bool serverKnowsUser;          // the server has the account, with kPassword
    const char* localPassword;     // the device's user has this password; nullptr: no local user
    const char* typedPassword;
    bool signedIn;
    const char* message;           // "" when no message shows
    bool tokensStored;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

const TestServer::Fault kLoginFault500{.path = "/api/auth/login", .status = 500};
const TestServer::Fault kLoginFault503{.path = "/api/auth/login", .status = 503};
// The network layer sends a POST again once after a dropped connection.
const TestServer::Fault kLoginDropped{.path = "/api/auth/login", .drop = true, .times = 2};
const TestServer::Fault kLoginWrongShape{.path = "/api/auth/login", .status = 200};  // {"message": ...}, no "data"
const TestServer::Fault kLoginRefused422{.path = "/api/auth/login", .status = 422};
const TestServer::Fault kLoginRefused403{.path = "/api/auth/login", .status = 403};

const OutcomeCase kOutcomeCases[] = {
    {"ServerAccepts", true, std::nullopt, true, nullptr, kPassword, true, "", true},
    {"ServerRefusesWrongPasswordDespiteLocalMatch", true, std::nullopt, true, "typed-pw", "typed-pw", false,
     "Invalid credentials", false},
    {"ServerDoesNotKnowTheAccount", true, std::nullopt, false, kPassword, kPassword, false, "No account for this email",
     false},
    {"ServerRefuses422", true, kLoginRefused422, true, kPassword, kPassword, false, "Injected failure", false},
    {"ServerRefuses403", true, kLoginRefused403, true, kPassword, kPassword, false, "Injected failure", false},
    {"ServerFaultFallsBackToDevice", true, kLoginFault500, true, kPassword, kPassword, true, "", false},
    {"UnavailableServerAndWrongLocalPassword", true, kLoginFault503, true, kPassword, "other-pw", false,
     "Incorrect password", false},
    {"DroppedConnectionFallsBackToDevice", true, kLoginDropped, true, kPassword, kPassword, true, "", false},
    {"AnswerOfAnotherShapeFallsBackToDevice", true, kLoginWrongShape, true, kPassword, kPassword, true, "", false},
    {"FallbackWithoutLocalUser", true, kLoginFault500, true, nullptr, kPassword, false,
     "No account found for this email", false},
    {"OfflineWithLocalUser", false, std::nullopt, true, kPassword, kPassword, true, "", false},
    {"OfflineNeverRegisteredHere", false, std::nullopt, true, nullptr, kPassword, false,
     "No account found for this email", false},
    {"OfflineWrongPassword", false, std::nullopt, true, kPassword, "wrong-pw", false, "Incorrect password", false},
};

class LoginOutcomeTest : public LoginTestBase, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(LoginOutcomeTest, SignsInOrShowsWhy) {
    const OutcomeCase& c = GetParam();
    connectivity->setOnline(c.online);
    if (c.fault) server.addFault(*c.fault);
    if (c.serverKnowsUser) server.addAccount(serverAccount());
    if (c.localPassword) addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(c.localPassword));

    // Typed with blanks and capitals: both sides compare the normalised address.
    login(QStringLiteral("  Ann@Acme.test "), QString::fromLatin1(c.typedPassword));

    EXPECT_EQ(session().has_value(), c.signedIn);
    EXPECT_EQ(shownMessage(), QString::fromUtf8(c.message));
    EXPECT_EQ(accessToken().has_value(), c.tokensStored);
    EXPECT_FALSE(controller->busy());
    // The server sees the address trimmed but not lower-cased, and the password as typed.
    const auto requests = server.requestsTo(QStringLiteral("/api/auth/login"));
    ASSERT_EQ(requests.empty(), !c.online);
    for (const auto& request : requests) {
        EXPECT_EQ(request.body["email"], "Ann@Acme.test");
        EXPECT_EQ(request.body["password"], c.typedPassword);
    }
    if (c.signedIn && c.tokensStored) {
        EXPECT_EQ(session()->businessName, QStringLiteral("Acme Traders"));
    }
    if (!c.signedIn && c.localPassword) {
        EXPECT_FALSE(localUser(QString::fromLatin1(kEmail))->lastLoginAt.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginOutcomeTest, ::testing::ValuesIn(kOutcomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that nothing answers at: the device's check runs, silently.
class UnreachableServerTest : public LoginTestBase {
protected:
    QUrl apiUrl() const override { return QUrl(QStringLiteral("http://127.0.0.1:1")); }
};

TEST_F(UnreachableServerTest, SignsInFromTheDevice) {
    connectivity->setOnline(true);
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    login(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    ASSERT_TRUE(session().has_value());
    EXPECT_EQ(session()->userId, QStringLiteral("u-") + kEmail);
    EXPECT_EQ(shownMessage(), QString());
}

// --- Validation -------------------------------------------------------------------

TEST(LoginValidation, ChecksOnlyTheShapeOfTheFields) {
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        std::optional<QString> emailError;
        std::optional<QString> passwordError;
    };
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
        EXPECT_EQ(errors.email, c.emailError);
        EXPECT_EQ(errors.password, c.passwordError);
    }
}

class LoginTest : public LoginTestBase {};

TEST_F(LoginTest, AnInvalidFormSendsNothing) {
    connectivity->setOnline(true);
    server.addAccount(serverAccount());
    login(QString::fromLatin1(kEmail), QStringLiteral("12345"));
    EXPECT_EQ(controller->fieldErrors().password, QStringLiteral("Too short"));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/auth/login")).empty());
    EXPECT_FALSE(session().has_value());
}

// --- What an online sign-in keeps on the device ------------------------------------

TEST_F(LoginTest, OnlineSignInCachesTheBusinessAndThePasswordAndLandsOnTheDashboard) {
    connectivity->setOnline(true);
    server.addAccount(serverAccount());
    addLocalUser(QString::fromLatin1(kEmail), QStringLiteral("old-password"));
    container.read(appRouterProvider).go(QStringLiteral("/login"));
    controller->setScreenShown(true);

    login(QStringLiteral("ANN@acme.test"), QString::fromLatin1(kPassword));

    ASSERT_TRUE(session().has_value());
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/dashboard"));
    const auto business = runTask(db->getSingleOrNull(db->businesses(), db::Query{.where = db->businesses().id().equals("biz-1")}));
    ASSERT_TRUE(business.has_value());
    EXPECT_EQ(business->name, QStringLiteral("Acme Traders"));
    EXPECT_EQ(business->currency, QStringLiteral("KES"));
    EXPECT_EQ(business->language, QStringLiteral("sw"));
    const auto user = localUser(QString::fromLatin1(kEmail));
    ASSERT_TRUE(user.has_value());
    EXPECT_TRUE(verifyPassword(QString::fromLatin1(kPassword), user->passwordHash));
    EXPECT_FALSE(verifyPassword(QStringLiteral("old-password"), user->passwordHash));
    EXPECT_EQ(user->branchId, QStringLiteral("br-server"));
    // The one synchronisation the sign-in waited for has run.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
}

TEST_F(LoginTest, BusinessNamesThatSayNothingAreNotKept) {
    connectivity->setOnline(true);
    struct Case {
        const char* name;
        const char* businessName;
        bool kept;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"blanks only", "   ", false},
        {"the application's name", "Vorlitrex", false},
        {"the application's name spaced and in capitals", " VOR litrex ", false},
        {"a real name, trimmed", "  Acme Traders ", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer::Account a = serverAccount();
        a.email = QStringLiteral("user%1@acme.test").arg(++n);
        a.businessId = QStringLiteral("biz-case-%1").arg(n);
        a.businessName = QString::fromUtf8(c.businessName);
        server.addAccount(a);
        login(a.email, QString::fromLatin1(kPassword));
        ASSERT_TRUE(session().has_value());
        const db::Query q{.where = db->businesses().id().equals(a.businessId)};
        const auto business = runTask(db->getSingleOrNull(db->businesses(), q));
        EXPECT_EQ(business.has_value(), c.kept);
        if (business) {
            EXPECT_EQ(business->name, QStringLiteral("Acme Traders"));
        }
    }
}

TEST_F(LoginTest, FirstOnlineSignInEnablesALaterOfflineOne) {
    connectivity->setOnline(true);
    server.addAccount(serverAccount());
    // The download brings the user's row, without a password hash.
    server.tables["users"] = {TestServer::json{{"id", "u-server"},
                                               {"business_id", "biz-1"},
                                               {"branch_id", "br-server"},
                                               {"name", "Ann"},
                                               {"email", kEmail},
                                               {"role", "manager"},
                                               {"is_active", true},
                                               {"updated_at", "2026-01-01T10:00:00"}}};
    ASSERT_FALSE(localUser(QString::fromLatin1(kEmail)).has_value());

    login(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    ASSERT_TRUE(session().has_value());
    const auto user = localUser(QString::fromLatin1(kEmail));
    ASSERT_TRUE(user.has_value());
    EXPECT_TRUE(verifyPassword(QString::fromLatin1(kPassword), user->passwordHash));

    runTask(container.read(sessionNotifierProvider).clear());
    connectivity->setOnline(false);
    login(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    ASSERT_TRUE(session().has_value());
    EXPECT_EQ(session()->userId, QStringLiteral("u-server"));
}

TEST_F(LoginTest, SignInRemovesOnlyTheSentQueueRowsOfOtherBusinesses) {
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    server.addAccount(serverAccount());
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        runTask(db->deleteAllRows(db->syncQueue()));
        addQueueRow(QStringLiteral("biz-other"), true, QStringLiteral("other-sent"));
        addQueueRow(QStringLiteral("biz-other"), false, QStringLiteral("other-unsent"));
        addQueueRow(QStringLiteral("biz-1"), true, QStringLiteral("own-sent"));
        connectivity->setOnline(online);
        login(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
        ASSERT_TRUE(session().has_value());
        EXPECT_EQ(queueMarkers(), (QStringList{QStringLiteral("other-unsent"), QStringLiteral("own-sent")}));
    }
}

TEST_F(LoginTest, UsersWithoutABranchAreWarnedUnlessTheyAreAdministrators) {
    struct Case {
        const char* email;
        const char* role;
        std::optional<QString> branch;
        bool warned;
    };
    const Case cases[] = {
        {"manager@acme.test", "manager", std::nullopt, true},
        {"employee@acme.test", "employee", std::nullopt, true},
        {"admin@acme.test", "admin", std::nullopt, false},
        {"placed@acme.test", "manager", QStringLiteral("br-1"), false},
    };
    controller->setScreenShown(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        addLocalUser(QString::fromLatin1(c.email), QString::fromLatin1(kPassword), QString::fromLatin1(c.role), c.branch);
        controller->clearMessage();
        login(QString::fromLatin1(c.email), QString::fromLatin1(kPassword));
        ASSERT_TRUE(session().has_value());
        const bool warned = controller->message() && controller->message()->kind == ScreenMessage::Kind::Warning;
        EXPECT_EQ(warned, c.warned);
        if (warned) {
            EXPECT_EQ(shownMessage(), QStringLiteral("⚠️ You have not been assigned to a branch. Please ask your "
                                                     "administrator to assign you."));
        }
    }
}

TEST_F(LoginTest, TheWarningGoesAfterSixSecondsAndOtherMessagesStay) {
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("manager"), std::nullopt);
    controller->setScreenShown(true);
    login(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    ASSERT_TRUE(controller->message().has_value());
    EXPECT_EQ(controller->message()->kind, ScreenMessage::Kind::Warning);
    clock->advance(LoginController::kWarning - 1ms);
    EXPECT_TRUE(controller->message().has_value());
    clock->advance(1ms);
    EXPECT_FALSE(controller->message().has_value());

    login(QString::fromLatin1(kEmail), QStringLiteral("wrong-pw"));
    ASSERT_TRUE(controller->message().has_value());
    EXPECT_NE(controller->message()->kind, ScreenMessage::Kind::Warning);
    clock->advance(LoginController::kWarning * 2);
    EXPECT_TRUE(controller->message().has_value()) << "only a warning goes by itself";
}

TEST_F(LoginTest, ARunWhosePageClosedNeitherNavigatesNorWarns) {
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("manager"), std::nullopt);
    container.read(appRouterProvider).go(QStringLiteral("/login"));
    controller->setScreenShown(false);
    login(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    ASSERT_TRUE(session().has_value());
    EXPECT_FALSE(controller->message().has_value());
}

// --- The page ------------------------------------------------------------------------

TEST_F(LoginTest, ThePageSignsInWithWhatIsTypedAndShowsFailures) {
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    container.read(appRouterProvider).go(QStringLiteral("/login"));
    LoginScreen screen(container);
    screen.resize(1000, 800);
    screen.show();

    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("email"));
    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("password"));
    auto* button = screen.findChild<QPushButton*>(QStringLiteral("loginButton"));
    auto* message = screen.findChild<QLabel*>(QStringLiteral("messageArea"));
    ASSERT_TRUE(email && password && button && message);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // Offline: the notice shows.
    auto* notice = screen.findChild<OfflineNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    connectivity->setOnline(true);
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
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Incorrect password"));

    password->setText(QString::fromLatin1(kPassword));
    button->click();
    ASSERT_TRUE(waitUntil([&] { return session().has_value() && button->isEnabled(); }));
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/dashboard"));
    EXPECT_FALSE(message->isVisible());
}

TEST_F(LoginTest, ARunFinishesAfterItsPageHasClosed) {
    connectivity->setOnline(true);
    server.addAccount(serverAccount());
    addLocalUser(QStringLiteral("other@acme.test"), QString::fromLatin1(kPassword));
    addQueueRow(QStringLiteral("biz-other"), true, QStringLiteral("other-sent"));
    server.addFault({.path = "/api/sync/download", .delayMs = 300});
    auto screen = std::make_unique<LoginScreen>(container);
    screen->show();
    screen->findChild<QLineEdit*>(QStringLiteral("email"))->setText(QString::fromLatin1(kEmail));
    screen->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QString::fromLatin1(kPassword));
    screen->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
    // The page goes away as the router would replace it, while the run waits for the synchronisation.
    ASSERT_TRUE(waitUntil([&] { return session().has_value(); }));
    screen.reset();
    ASSERT_TRUE(waitUntil([&] { return queueMarkers().isEmpty(); }));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
}

TEST_F(LoginTest, RendersAtPhoneAndDesktopWidths) {
    test::AppThemeScope theme;  // the pictures show the page as the application does
    for (const QSize size : {QSize(400, 800), QSize(1200, 800)}) {
        LoginScreen screen(container);
        screen.resize(size);
        screen.show();
        test::processEvents();
        auto* card = screen.findChild<QWidget*>(QStringLiteral("loginCard"));
        ASSERT_NE(card, nullptr);
        if (size.width() >= 700) {
            EXPECT_EQ(card->width(), 520);
        } else {
            EXPECT_GT(card->width(), size.width() - 60);
        }
        EXPECT_TRUE(test::saveScreenshot(screen, QStringLiteral("login_%1x%2").arg(size.width()).arg(size.height())));
    }
}

}  // namespace
}  // namespace vx::auth
