// The sign-in: the online way against the loopback server, the device's own
// check as the fallback when the server cannot answer, what an online
// sign-in keeps on the device, and the clean-up of other businesses' rows.
#include "services/auth/auth_service.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_notifier.h"

#include "device_test.h"

namespace vx {
namespace {

using test::runTask;
using test::TestServer;

// Runs sign-ins through AuthService against a loopback server, a local database and a keychain,
// then checks the session, the stored token, the local rows and the requests the server received.
// A table of cases shows when the server's word is final and when the device's own password check
// takes over. Later tests look at what an online sign-in leaves on the device and whether that is
// enough for an offline one. Connectivity, faults, accounts and local users have to be in place
// before the sign-in, which reads them as it runs.
constexpr const char* kEmail = "ann@acme.test";
constexpr const char* kPassword = "secret-1";

// A device with its own database, keychain and connectivity, talking to the loopback server.
class SignInTestBase : public test::DeviceTest {
protected:
    // The base set-up comes first, and the zero is written before a test body runs, so each
    // sign-in here works with an offline recheck time of 0 ms.
    void SetUp() override {
        DeviceTest::SetUp();
        container.read(syncProvider).offlineRecheckMs = 0;
    }

    // Hides the base's two-argument function of the same name, so the call inside must be
    // qualified. Unqualified lookup would stop at this version and the code would not compile.
    static TestServer::Account serverAccount(const QString& password = QString::fromLatin1(kPassword)) {
        return DeviceTest::serverAccount(QString::fromLatin1(kEmail), password);
    }

    // Signs in as the page does (the address trimmed); gives the failure's message, empty on success.
    QString signIn(const QString& email, const QString& password) {
        try {
            // Connectivity is read at the moment of the call, so setOnline has to come before
            // signIn. runTask runs the sign-in to its end and lets its exception through to the
            // handler below.
            runTask(AuthService(container).signIn(email.trimmed(), password, connectivity->isOnline()));
        } catch (const Exception& e) {
            // Only an Exception becomes text. An error of an unrelated type leaves the helper and
            // fails the test, so it cannot pass for an ordinary refusal.
            return e.message();
        }
        return {};
    }
    std::optional<AppSession> session() { return container.read(sessionNotifierProvider).session(); }
    std::optional<QString> accessToken() { return runTask(keychain->read(QString::fromLatin1(ApiClient::kAccessKey))); }
    std::optional<db::User> localUser(const QString& email) {
        // The name before :: is looked up among namespaces and types only, so db::Query finds the
        // namespace although the fixture has a member called db.
        const db::Query q{.where = db->users().email().equals(email)};
        return runTask(db->getSingleOrNull(db->users(), q));
    }
};

// --- What the server's answer leads to ------------------------------------------

struct OutcomeCase {
    // Becomes part of the GoogleTest name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    bool online;
    // Without a value the server answers by its accounts alone.
    std::optional<TestServer::Fault> fault;
    bool serverKnowsUser;          // the server has the account, with kPassword
    const char* localPassword;     // the device's user has this password; nullptr: no local user
    const char* typedPassword;
    bool signedIn;
    const char* failure;           // "" when the sign-in succeeds
    // True only where the server accepted the sign-in. A sign-in decided by the device opens a
    // session but leaves no access token.
    bool tokensStored;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

const TestServer::Fault kLoginFault500{.path = "/api/auth/login", .status = 500};
const TestServer::Fault kLoginFault503{.path = "/api/auth/login", .status = 503};
// The network layer sends a POST again once after a dropped connection.
const TestServer::Fault kLoginDropped{.path = "/api/auth/login", .drop = true, .times = 2};
// A status of 200 is not enough to count as acceptance: the case that uses this fault expects the
// device's check to decide and no token to be stored.
const TestServer::Fault kLoginWrongShape{.path = "/api/auth/login", .status = 200};  // {"message": ...}, no "data"
// For this status and the 403 below, the device holds the very password that is typed, yet the
// cases expect a failure with the server's message. A fallback after a refusal would show up as a
// sign-in.
const TestServer::Fault kLoginRefused422{.path = "/api/auth/login", .status = 422};
const TestServer::Fault kLoginRefused403{.path = "/api/auth/login", .status = 403};

// The failure text tells which side decided. "Invalid credentials" and "No account for this email"
// come from the server, "Incorrect password" and "No account found for this email" from the
// device. In the second case the server holds secret-1 while the device holds typed-pw, which is
// also what is typed: the device alone would accept it, so the expected "Invalid credentials"
// proves that the server's refusal stands.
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

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one the fixture already has.
class SignInOutcomeTest : public SignInTestBase, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SignInOutcomeTest, SignsInOrSaysWhy) {
    const OutcomeCase& c = GetParam();
    connectivity->setOnline(c.online);
    if (c.fault) server.addFault(*c.fault);
    if (c.serverKnowsUser) server.addAccount(serverAccount());
    if (c.localPassword) addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(c.localPassword));

    // Typed with blanks and capitals: both sides compare the normalised address.
    EXPECT_EQ(signIn(QStringLiteral("  Ann@Acme.test "), QString::fromLatin1(c.typedPassword)),
              QString::fromUtf8(c.failure));

    // A session must exist exactly when the sign-in succeeded, so a failed attempt may not leave
    // one half opened.
    EXPECT_EQ(session().has_value(), c.signedIn);
    EXPECT_EQ(accessToken().has_value(), c.tokensStored);
    // The server sees the address trimmed but not lower-cased, and the password as typed.
    const auto requests = server.requestsTo(QStringLiteral("/api/auth/login"));
    // Offline, not a single login request may go out. Online, at least one must have arrived, even
    // where the device decides in the end.
    ASSERT_EQ(requests.empty(), !c.online);
    // A dropped connection is tried again, so there can be more than one request, and each must
    // carry the same address and password.
    for (const auto& request : requests) {
        EXPECT_EQ(request.body["email"], "Ann@Acme.test");
        EXPECT_EQ(request.body["password"], c.typedPassword);
    }
    // The business name is checked only where the server accepted; a sign-in by the device is not
    // held to it.
    if (c.signedIn && c.tokensStored) {
        EXPECT_EQ(session()->businessName, QStringLiteral("Acme Traders"));
    }
    if (!c.signedIn && c.localPassword) {
        // A failed attempt must not count as a login. The dereference relies on the condition
        // above: a local password means addLocalUser has stored the row.
        EXPECT_FALSE(localUser(QString::fromLatin1(kEmail))->lastLoginAt.has_value());
    }
}

// The generator puts the case's name in the test name; without it GoogleTest would number the
// cases.
INSTANTIATE_TEST_SUITE_P(Cases, SignInOutcomeTest, ::testing::ValuesIn(kOutcomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServerRefusal, OnlyAnAnswerOfTheClientErrorsIsFinal) {
    // Being in the 4xx range is not enough: 408 and 429 are left out, so the device may still
    // decide after them. 499 and 500 pin the upper edge, the first being a refusal and the second
    // not.
    const std::pair<int, bool> cases[] = {{0, false},   {400, true},  {401, true},  {403, true}, {408, false},
                                          {422, true},  {429, false}, {499, true},  {500, false}, {503, false}};
    for (const auto& [status, refused] : cases) {
        SCOPED_TRACE(status);
        EXPECT_EQ(isServerRefusal(status), refused);
    }
}

// A server that nothing answers at: the device's check runs, silently.
class UnreachableServerTest : public SignInTestBase {
protected:
    // Takes the place of the loopback server's address, so the connection never opens at all,
    // whereas kLoginDropped breaks one that was made.
    QUrl apiUrl() const override { return QUrl(QStringLiteral("http://127.0.0.1:1")); }
};

TEST_F(UnreachableServerTest, SignsInFromTheDevice) {
    // The device believes it is online, so the fallback has to come from the failed request and
    // not from the offline path.
    connectivity->setOnline(true);
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    EXPECT_EQ(signIn(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword)), QString());
    ASSERT_TRUE(session().has_value());
    // The id is that of the row addLocalUser stored, which shows that the session was built from
    // the device's own user.
    EXPECT_EQ(session()->userId, QStringLiteral("u-") + kEmail);
}

// --- What an online sign-in keeps on the device ------------------------------------

class SignInTest : public SignInTestBase {
protected:
    // The marker is kept as the row's recordId, which is how queueMarkers tells the rows apart
    // afterwards.
    void addQueueRow(const QString& businessId, bool synced, const QString& marker) {
        runTask(db->insert(db->syncQueue(),
                           db::SyncQueueCompanion::insert(businessId, QStringLiteral("u-x"), QStringLiteral("products"),
                                                          QStringLiteral("update"), QStringLiteral("{}"),
                                                          {.recordId = std::optional<QString>(marker), .synced = synced})));
    }
    QStringList queueMarkers() {
        QStringList markers;
        for (const auto& row : runTask(db->select(db->syncQueue()))) markers << row.recordId.value_or(QString());
        // Sorted, so that the expected lists do not depend on the order in which the database
        // returns the rows.
        markers.sort();
        return markers;
    }
};

TEST_F(SignInTest, OnlineSignInCachesTheBusinessAndThePasswordAndWaitsForTheFirstSynchronisation) {
    connectivity->setOnline(true);
    server.addAccount(serverAccount());
    // The local user starts with a password the server does not accept, so the checks below can
    // tell a replaced hash from one left alone.
    addLocalUser(QString::fromLatin1(kEmail), QStringLiteral("old-password"));

    // The capitals differ from the stored address, yet the existing local row must be the one
    // brought up to date.
    EXPECT_EQ(signIn(QStringLiteral("ANN@acme.test"), QString::fromLatin1(kPassword)), QString());

    ASSERT_TRUE(session().has_value());
    const auto business = runTask(db->getSingleOrNull(db->businesses(), db::Query{.where = db->businesses().id().equals("biz-1")}));
    ASSERT_TRUE(business.has_value());
    EXPECT_EQ(business->name, QStringLiteral("Acme Traders"));
    EXPECT_EQ(business->currency, QStringLiteral("KES"));
    EXPECT_EQ(business->language, QStringLiteral("sw"));
    const auto user = localUser(QString::fromLatin1(kEmail));
    ASSERT_TRUE(user.has_value());
    EXPECT_TRUE(verifyPassword(QString::fromLatin1(kPassword), user->passwordHash));
    // The new password must replace the old one and not merely be accepted beside it, or the old
    // one would still open the device offline.
    EXPECT_FALSE(verifyPassword(QStringLiteral("old-password"), user->passwordHash));
    EXPECT_EQ(user->branchId, QStringLiteral("br-server"));
    // The one synchronisation the sign-in waited for has run to its end.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
    EXPECT_FALSE(container.read(syncProvider).isBusy());
}

TEST_F(SignInTest, BusinessNamesThatSayNothingAreNotKept) {
    connectivity->setOnline(true);
    struct Case {
        const char* name;
        const char* businessName;
        bool kept;
    };
    // The comparison ignores blanks and case: " VOR litrex " without its blanks and in lower case
    // is "vorlitrex", the same as the application's name treated alike, so no business row is
    // stored.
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
        // A name that is not kept does not stop the sign-in: it succeeds in all five cases, and
        // only the business row differs.
        EXPECT_EQ(signIn(a.email, QString::fromLatin1(kPassword)), QString());
        ASSERT_TRUE(session().has_value());
        const db::Query q{.where = db->businesses().id().equals(a.businessId)};
        const auto business = runTask(db->getSingleOrNull(db->businesses(), q));
        EXPECT_EQ(business.has_value(), c.kept);
        if (business) {
            EXPECT_EQ(business->name, QStringLiteral("Acme Traders"));
        }
    }
}

TEST_F(SignInTest, FirstOnlineSignInEnablesALaterOfflineOne) {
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
    // Makes sure the device starts without the user, so the row found after the sign-in was
    // brought by it.
    ASSERT_FALSE(localUser(QString::fromLatin1(kEmail)).has_value());

    EXPECT_EQ(signIn(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword)), QString());
    ASSERT_TRUE(session().has_value());
    const auto user = localUser(QString::fromLatin1(kEmail));
    ASSERT_TRUE(user.has_value());
    // The downloaded row has no hash, so the one verified here can only have been made from the
    // password typed at the sign-in.
    EXPECT_TRUE(verifyPassword(QString::fromLatin1(kPassword), user->passwordHash));

    // The first session is cleared, or the check for a session after the offline sign-in could
    // pass on the old one.
    runTask(container.read(sessionNotifierProvider).clear());
    connectivity->setOnline(false);
    EXPECT_EQ(signIn(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword)), QString());
    ASSERT_TRUE(session().has_value());
    // Offline the id can only come from the device's database, and it is the id of the downloaded
    // row.
    EXPECT_EQ(session()->userId, QStringLiteral("u-server"));
}

TEST_F(SignInTest, ForgettingOtherBusinessesRemovesOnlyTheirSentQueueRows) {
    addQueueRow(QStringLiteral("biz-other"), true, QStringLiteral("other-sent"));
    addQueueRow(QStringLiteral("biz-other"), false, QStringLiteral("other-unsent"));
    addQueueRow(QStringLiteral("biz-1"), true, QStringLiteral("own-sent"));
    // Of the three rows only other-sent may go. The unsent row of the other business is a change
    // still to be sent, and removing it would lose that change; the own row stays although it was
    // sent. The database alone is enough to build the service for this clean-up.
    runTask(AuthService(*db).forgetOtherBusinesses(QStringLiteral("biz-1")));
    EXPECT_EQ(queueMarkers(), (QStringList{QStringLiteral("other-unsent"), QStringLiteral("own-sent")}));
}

TEST_F(SignInTest, TheSignInNeedsTheContainer) {
    addLocalUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    // The address and password match the local user and the sign-in is offline, so the missing
    // container is the only reason for the error.
    EXPECT_THROW(runTask(AuthService(*db).signIn(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), false)),
                 UnimplementedError);
    EXPECT_FALSE(session().has_value());
}

}  // namespace
}  // namespace vx
