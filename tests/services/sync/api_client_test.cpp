// The REST client against the loopback server: bearer tokens, the refresh and
// the one resend, and failures by status.
#include "services/sync/api_client.h"

#include "test_server.h"
#include "test_support.h"

#include <QIODevice>

#include <algorithm>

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

}  // namespace
}  // namespace vx
