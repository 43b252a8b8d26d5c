#pragma once

#include "core/platform/clock.h"
#include "core/providers/provider_container.h"
#include "core/providers/secure_store.h"
#include "core/utils/exceptions.h"

#include <QCoroTask>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <optional>

namespace vx {

// One answer of the REST server: its status and its decoded body (null when
// the body was empty or not JSON).
struct ApiResponse {
    int status = 0;
    nlohmann::ordered_json body;
};

// A request that failed: no answer (status 0: no connection, a time-out), or
// an answer outside 200..299. The text names the status code of an answer.
class ApiError : public Exception {
public:
    ApiError(int status, nlohmann::ordered_json body, const QString& message)
        : Exception(message), status_(status), body_(std::move(body)) {}

    // 0 when the server gave no answer.
    int status() const noexcept { return status_; }
    const nlohmann::ordered_json& body() const noexcept { return body_; }
    bool hasAnswer() const noexcept { return status_ != 0; }

private:
    int status_;
    nlohmann::ordered_json body_;
};

// The client of the business's REST server. It sends JSON, puts the stored
// access token on every request as a bearer token, and after a 401 answer
// gets a new access token with the refresh token and sends the request once
// more. The tokens live in the keychain and are never logged; when the
// keychain will not keep them, they are held in memory until the application
// closes (tokensKeptInMemory() tells so, once).
//
// A request waits on the client's clock: at most `timeouts.connect` to reach
// the server, at most `timeouts.send` for each pause while the request's body
// goes to it, then at most `timeouts.answer` for each
// silence of the server, except the first of a download (getInto), which may
// last `timeouts.downloadAnswer`: the server puts a large business's data
// together before it sends the first byte of it. A request that waits longer
// fails as one without an answer, its text naming the wait.
class ApiClient : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kAccessKey = "vx_access";
    static constexpr const char* kRefreshKey = "vx_refresh";

    struct Timeouts {
        // To connect.
        std::chrono::milliseconds connect{30'000};
        // While the request's body goes, between two pieces of it.
        std::chrono::milliseconds send{30'000};
        // For the answer's first byte, and between two pieces of an answer.
        std::chrono::milliseconds answer{30'000};
        // For the first byte of a download's answer.
        std::chrono::milliseconds downloadAnswer{10 * 60'000};
    };

    ApiClient(SecureStore& keychain, QUrl baseUrl, Clock& clock = Clock::system());

    Timeouts timeouts;

    // The server's address: VORLITREX_API_URL when set, else the build's default.
    static QUrl configuredBaseUrl();
    // Why the address cannot be used, or none. Only https, and plain http for
    // loopback addresses, are accepted.
    static std::optional<QString> baseUrlProblem(const QUrl& url);

    const QUrl& baseUrl() const { return baseUrl_; }

    QCoro::Task<ApiResponse> get(QString path, std::map<QString, QString> query = {});
    // A GET whose successful answer can be large: its body is written to
    // `sink` as it arrives, never held whole, and the response's body is null.
    // The reply holds at most kSinkChunk bytes that the sink has not taken:
    // the network is read no faster than the sink takes the bytes, a piece of
    // at most kSinkChunk at a time, so neither the memory nor one turn of the
    // event loop grows with the answer. Any other answer is read and decoded
    // as get() does. Throws when the sink will not take the bytes.
    QCoro::Task<ApiResponse> getInto(QString path, std::map<QString, QString> query, QIODevice& sink);
    static constexpr qint64 kSinkChunk = 64 * 1024;
    QCoro::Task<ApiResponse> post(QString path, nlohmann::ordered_json body);

    // Ends every request in flight at once, as a lost connection would: each
    // fails as one without an answer (status 0).
    void abortRequests();

    QCoro::Task<void> saveTokens(QString access, QString refresh);
    QCoro::Task<std::optional<QString>> getAccessToken();
    QCoro::Task<std::optional<QString>> getRefreshToken();
    QCoro::Task<void> clearTokens();

    // True while the tokens are held in memory only: they end with the run.
    bool tokensInMemoryOnly() const { return memoryTokens_.has_value(); }

signals:
    // The keychain would not keep the tokens: they are held in memory, and a
    // restart will need a new sign-in. Emitted once per run.
    void tokensKeptInMemory();

private:
    enum class Kind { Normal, Refresh };
    struct Request {
        QByteArray method;
        QUrl url;
        QByteArray body;
        // Where a successful answer's body goes; none: into the response.
        QIODevice* sink = nullptr;
    };

    // The result of one sending, kept as a value: failures are thrown only
    // once the client has decided what to pass on.
    struct Outcome {
        int status = 0;
        ApiResponse response;
        std::exception_ptr error;

        bool ok() const { return !error && status >= 200 && status <= 299; }
        ApiResponse take() {
            if (error) std::rethrow_exception(error);
            return std::move(response);
        }
    };

    QCoro::Task<ApiResponse> send(Request request);
    QCoro::Task<Outcome> sendOnce(const Request& request, Kind kind, std::optional<QString> bearer);
    QCoro::Task<Outcome> refreshAccessToken();
    // The access token that a request carries.
    QCoro::Task<std::optional<QString>> bearerToken();
    QUrl urlFor(const QString& path, const std::map<QString, QString>& query) const;

    struct Tokens {
        QString access;
        QString refresh;
    };

    SecureStore& keychain_;
    Clock& clock_;
    std::optional<Tokens> memoryTokens_;
    // The access token as this client last wrote it to the keychain or read
    // it there: the requests of an upload (one per hundred changes) carry it
    // without a keychain call each.
    std::optional<QString> knownAccess_;
    bool toldInMemory_ = false;
    QUrl baseUrl_;
    QNetworkAccessManager network_;
};

extern const Provider<ApiClient> apiClientProvider;

}  // namespace vx
