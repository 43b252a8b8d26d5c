// The REST client against the loopback server: bearer tokens, the refresh and
// the one resend, and failures by status.
#include "services/sync/api_client.h"

#include "manual_clock.h"
#include "test_server.h"
#include "test_support.h"

#include <QBuffer>
#include <QHostAddress>
#include <QIODevice>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>

namespace vx {
namespace {

using test::runTask;
using test::TestServer;
using json = nlohmann::ordered_json;

class ApiClientTest : public ::testing::Test {
protected:
    TestServer server;
    MemorySecureStore keychain;
    ApiClient client{keychain, server.baseUrl()};

    void storeTokens() {
        auto [access, refresh] = server.issueTokens();
        runTask(client.saveTokens(access, refresh));
    }
    std::optional<QString> stored(const char* key) {
        auto it = keychain.entries.find(QString::fromLatin1(key));
        return it == keychain.entries.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    int statusOf(QCoro::Task<ApiResponse> task) {
        try {
            runTask(std::move(task));
        } catch (const ApiError& e) {
            EXPECT_TRUE(!e.hasAnswer() || e.message().contains(QString::number(e.status())));
            return e.status();
        }
        return 200;
    }
};

// A device that takes every byte and notes the largest piece written at once.
class PieceCounter : public QIODevice {
public:
    PieceCounter() { open(QIODevice::WriteOnly); }
    qint64 total = 0;
    qint64 largest = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 n) override {
        total += n;
        largest = std::max(largest, n);
        return n;
    }
};

// A large answer reaches its sink a bounded piece at a time, never as all
// that the reply had gathered meanwhile.
TEST_F(ApiClientTest, ALargeAnswerReachesItsSinkInBoundedPieces) {
    storeTokens();
    const qint64 size = 8 * 1024 * 1024;
    server.addFault({.path = "/api/sync/download", .body = QByteArray(size, 'x')});
    PieceCounter sink;
    const ApiResponse answer = runTask(client.getInto(QStringLiteral("/api/sync/download"), {}, sink));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(sink.total, size);
    EXPECT_LE(sink.largest, ApiClient::kSinkChunk);
}

TEST(ApiClientAddress, OnlySecureOrLoopbackAddressesAreAccepted) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {{"https://api.example.com", true}, {"http://127.0.0.1:8080", true},
                          {"http://localhost:3000/base", true}, {"http://api.example.com", false},
                          {"ftp://api.example.com", false},    {"not a url", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(!ApiClient::baseUrlProblem(QUrl(QString::fromLatin1(c.url))).has_value(), c.accepted);
    }
    qputenv("VORLITREX_API_URL", "https://shop.example.org/api");
    EXPECT_EQ(ApiClient::configuredBaseUrl(), QUrl(QStringLiteral("https://shop.example.org/api")));
    qunsetenv("VORLITREX_API_URL");
}

TEST_F(ApiClientTest, EveryRequestCarriesTheBearerTokenExceptTheRefresh) {
    // Without a token: no header at all.
    EXPECT_EQ(statusOf(client.get(QStringLiteral("/api/sync/download"))), 401);
    EXPECT_FALSE(server.requests().back().authorization.has_value());

    storeTokens();
    auto answer = runTask(client.get(QStringLiteral("/api/sync/download"), {{QStringLiteral("since"), QStringLiteral("2024-05-01T07:30:12.345Z")}}));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body["data"].contains("tables"));
    EXPECT_EQ(server.requests().back().authorization, QStringLiteral("Bearer ") + *stored("vx_access"));
    EXPECT_EQ(server.requests().back().query.at(QStringLiteral("since")), QStringLiteral("2024-05-01T07:30:12.345Z"));

    server.expireAccessToken();
    runTask(client.get(QStringLiteral("/api/sync/download")));
    const auto refreshes = server.requestsTo(QStringLiteral("/api/auth/refresh"));
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].authorization, QString());
}

TEST_F(ApiClientTest, RefreshAndResendAfterA401) {
    storeTokens();
    const QString oldRefresh = *stored("vx_refresh");
    server.expireAccessToken();
    auto answer = runTask(client.post(QStringLiteral("/api/sync/upload"), json{{"changes", json::array()}}));
    EXPECT_EQ(answer.status, 200);
    const auto uploads = server.requestsTo(QStringLiteral("/api/sync/upload"));
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].authorization, QStringLiteral("Bearer ") + *stored("vx_access"));
    EXPECT_NE(uploads[0].authorization, uploads[1].authorization);
    EXPECT_EQ(stored("vx_refresh"), oldRefresh);
}

TEST_F(ApiClientTest, TokensEndOnlyWhenTheRefreshIsRefused) {
    struct Case {
        const char* name;
        std::function<void(TestServer&)> arrange;
        int status;          // what the caller sees
        bool tokensKept;
        size_t refreshes;
    };
    const Case cases[] = {
        {"refresh refused", [](TestServer& s) { s.expireAccessToken(); s.revokeRefreshToken(); }, 401, false, 1},
        {"refresh hits a server error",
         [](TestServer& s) { s.expireAccessToken(); s.addFault({.path = "/api/auth/refresh", .status = 503}); }, 503, true, 1},
        {"resend refused again",
         [](TestServer& s) { s.expireAccessToken(); s.addFault({.path = "/api/sync/upload", .status = 401, .times = 2}); },
         401, true, 1},
        {"server error is passed on", [](TestServer& s) { s.addFault({.path = "/api/sync/upload", .status = 500}); }, 500, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keychain.entries.clear();
        server.clearRequests();
        storeTokens();
        c.arrange(server);
        EXPECT_EQ(statusOf(client.post(QStringLiteral("/api/sync/upload"), json{{"changes", json::array()}})), c.status);
        EXPECT_EQ(stored("vx_access").has_value(), c.tokensKept);
        EXPECT_EQ(stored("vx_refresh").has_value(), c.tokensKept);
        EXPECT_EQ(server.requestsTo(QStringLiteral("/api/auth/refresh")).size(), c.refreshes);
    }
}

TEST_F(ApiClientTest, A401WithoutRefreshTokenIsPassedOn) {
    keychain.entries[QStringLiteral("vx_access")] = QStringLiteral("stale");
    EXPECT_EQ(statusOf(client.get(QStringLiteral("/api/sync/download"))), 401);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/auth/refresh")).empty());
    EXPECT_EQ(stored("vx_access"), QStringLiteral("stale"));
}

TEST_F(ApiClientTest, NoAnswerIsAFailureWithoutStatus) {
    // The network layer tries a dropped GET once more on a new connection.
    server.addFault({.drop = true, .times = 2});
    EXPECT_EQ(statusOf(client.get(QStringLiteral("/api/sync/download"))), 0);
    EXPECT_FALSE(runTask(client.getAccessToken()).has_value());
    runTask(client.clearTokens());  // nothing stored: no failure
}

TEST_F(ApiClientTest, TokensLiveInMemoryForTheRunWhenTheKeychainDoesNotAnswer) {
    keychain.answers = false;  // every call reports its time-out at once
    int warnings = 0;
    QObject::connect(&client, &ApiClient::tokensKeptInMemory, [&warnings] { ++warnings; });

    storeTokens();
    EXPECT_TRUE(client.tokensInMemoryOnly());
    EXPECT_EQ(warnings, 1);
    // The one unanswered call was the last one the keychain got in this run.
    EXPECT_EQ(keychain.calls, 1);

    // Requests carry the token, and a refresh keeps working in memory.
    runTask(client.get(QStringLiteral("/api/sync/download")));
    const QString first = *server.requests().back().authorization;
    EXPECT_TRUE(first.startsWith(QStringLiteral("Bearer access-")));
    server.expireAccessToken();
    EXPECT_EQ(runTask(client.get(QStringLiteral("/api/sync/download"))).status, 200);
    EXPECT_NE(*server.requests().back().authorization, first);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/auth/refresh")).size(), 1u);

    // A new sign-in in the same run: told once is enough.
    storeTokens();
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(keychain.calls, 1);
    EXPECT_TRUE(keychain.entries.empty());

    runTask(client.clearTokens());
    EXPECT_FALSE(client.tokensInMemoryOnly());
    EXPECT_FALSE(runTask(client.getAccessToken()).has_value());
}

TEST_F(ApiClientTest, AKeychainThatTakesTheTokensLeavesNoneInMemory) {
    int warnings = 0;
    QObject::connect(&client, &ApiClient::tokensKeptInMemory, [&warnings] { ++warnings; });
    storeTokens();
    EXPECT_FALSE(client.tokensInMemoryOnly());
    EXPECT_EQ(warnings, 0);
    EXPECT_TRUE(stored("vx_access").has_value());
    EXPECT_TRUE(stored("vx_refresh").has_value());
}

// --- How long a request waits ------------------------------------------------------------

using namespace std::chrono_literals;

// A client whose waits run on a clock that the test moves. Its connect and
// send limits are shorter than its answer limit, so that the test can tell
// when a request has gone to the server: the clock's next call then falls
// after the send limit.
class ApiClientWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.timeouts.connect = 5s;
        client.timeouts.send = 20s;
        auto [access, refresh] = server.issueTokens();
        runTask(client.saveTokens(access, refresh));
    }

    // A request under way, its outcome once it has ended.
    struct Running {
        std::shared_ptr<std::optional<ApiResponse>> response = std::make_shared<std::optional<ApiResponse>>();
        std::shared_ptr<std::exception_ptr> error = std::make_shared<std::exception_ptr>();
        std::shared_ptr<bool> finished = std::make_shared<bool>(false);

        // The failure's text, or "(no failure)".
        std::string failure() const {
            if (!*error) return "(no failure)";
            try {
                std::rethrow_exception(*error);
            } catch (const ApiError& e) {
                EXPECT_FALSE(e.hasAnswer());
                return e.message().toStdString();
            } catch (const std::exception& e) {
                return e.what();
            }
        }
    };
    Running start(QCoro::Task<ApiResponse> task) {
        Running r;
        test::detail::capture(std::move(task), r.response, r.error, r.finished);
        return r;
    }
    // Until the request has gone to the server and its answer is awaited.
    bool sent() {
        return test::waitUntil([&] {
            const auto due = clock.nextDue();
            return due && *due > client.timeouts.send;
        });
    }

    test::ManualClock clock;
    TestServer server;
    MemorySecureStore keychain;
    ApiClient client{keychain, server.baseUrl(), clock};
    QBuffer sink;
};

// A large shop's download: the server puts the whole answer together before
// its first byte, which takes it minutes. The download waits for it far
// longer than any other request waits for its answer.
TEST_F(ApiClientWaitTest, ADownloadWaitsLongForItsFirstByteAndOtherRequestsDoNot) {
    struct Case {
        const char* name;
        bool download;
        std::chrono::milliseconds silence;
        const char* failure;  // null: the answer arrives
    };
    const Case cases[] = {
        {"a download, 50 seconds", true, 50s, nullptr},
        {"a download, just under 10 minutes", true, 10min - 1s, nullptr},
        {"a download, 10 minutes", true, 10min, "No answer from the server: the server sent nothing for 10 minutes."},
        {"an upload, just under 30 seconds", false, 29s, nullptr},
        {"an upload, 30 seconds", false, 30s, "No answer from the server: the server sent nothing for 30 seconds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromLatin1(c.download ? "/api/sync/download" : "/api/sync/upload");
        server.addFault({.path = path, .hold = true});
        sink.close();
        ASSERT_TRUE(sink.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Running request =
            start(c.download ? client.getInto(path, {}, sink)
                             : client.post(path, json{{"changes", json::array()}}));
        ASSERT_TRUE(sent());
        clock.advance(c.silence);
        test::processEvents();
        if (c.failure) {
            ASSERT_TRUE(test::waitUntil([&] { return *request.finished; }));
            EXPECT_EQ(request.failure(), c.failure);
            server.releaseHeld();  // its client has gone: dropped
            continue;
        }
        EXPECT_FALSE(*request.finished);
        server.releaseHeld();
        ASSERT_TRUE(test::waitUntil([&] { return *request.finished; }));
        EXPECT_EQ(request.failure(), "(no failure)");
        ASSERT_TRUE(request.response->has_value());
        EXPECT_EQ((*request.response)->status, 200);
        if (c.download) EXPECT_GT(sink.size(), 0);
        EXPECT_EQ(clock.pendingCount(), 0) << "no wait outlives its request";
    }
}

// A server that takes no connection (its queue of connections is full) is
// given up once the connect limit has passed.
TEST_F(ApiClientWaitTest, AServerThatTakesNoConnectionIsGivenUpAfterTheConnectLimit) {
    QTcpServer full;
    full.setListenBacklogSize(0);
    ASSERT_TRUE(full.listen(QHostAddress::LocalHost, 0));
    full.pauseAccepting();
    // The one connection that its queue holds, never taken.
    QTcpSocket queued;
    queued.connectToHost(QHostAddress::LocalHost, full.serverPort());
    ASSERT_TRUE(queued.waitForConnected(5000));

    ApiClient unreachable{keychain, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(full.serverPort())), clock};
    unreachable.timeouts.connect = 30s;
    Running request = start(unreachable.getInto(QStringLiteral("/api/sync/download"), {}, sink));
    test::processEvents();
    clock.advance(29s);
    test::processEvents();
    EXPECT_FALSE(*request.finished);
    clock.advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return *request.finished; }));
    EXPECT_EQ(request.failure(), "No answer from the server: the server could not be reached within 30 seconds.");
    EXPECT_EQ(clock.pendingCount(), 0);
}

}  // namespace
}  // namespace vx
