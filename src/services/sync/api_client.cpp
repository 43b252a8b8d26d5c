#include "services/sync/api_client.h"

#include "core/providers/session_provider.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#ifndef VX_DEFAULT_API_URL
#define VX_DEFAULT_API_URL "https://api.vorlitrex.com"
#endif

namespace vx {

namespace {

using json = nlohmann::ordered_json;

json decode(const QByteArray& bytes) {
    if (bytes.trimmed().isEmpty()) return nullptr;
    return json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false, false);
}

// "30 seconds", "10 minutes".
QString waitText(std::chrono::milliseconds wait) {
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    if (seconds >= 120 && seconds % 60 == 0) return QStringLiteral("%1 minutes").arg(seconds / 60);
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

// The waits of one request on the client's clock: until the request has
// gone to the server, then each silence of the server, the first one with a
// limit of its own. A wait that lasts too long aborts the reply and leaves
// the reason. Lives while the reply runs.
class RequestWatch {
public:
    RequestWatch(Clock& clock, QNetworkReply* reply, const ApiClient::Timeouts& limits,
                 std::chrono::milliseconds firstAnswer)
        : clock_(clock), reply_(reply), limits_(limits), firstAnswer_(firstAnswer) {
        arm(limits_.connect, QStringLiteral("the server could not be reached within %1.").arg(waitText(limits_.connect)));
        // Connected: the request's body is on its way, a piece at a time.
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this](qint64 sent, qint64) {
            if (sent > 0 && stage_ <= Stage::sending) sending();
        });
        // The request has gone: the server's first silence begins.
        QObject::connect(reply, &QNetworkReply::requestSent, reply, [this] {
            if (stage_ > Stage::sending) return;
            stage_ = Stage::waiting;
            arm(firstAnswer_, QStringLiteral("the server sent nothing for %1.").arg(waitText(firstAnswer_)));
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { heard(); });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { heard(); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this](qint64 received, qint64) {
            if (received > 0) heard();
        });
    }
    ~RequestWatch() {
        clock_.cancel(timer_);
        QObject::disconnect(reply_, nullptr, reply_, nullptr);
    }
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;

    // Why the reply was aborted, when a wait ran out.
    const std::optional<QString>& expired() const { return expired_; }

private:
    enum class Stage { connecting, sending, waiting, answering };

    void sending() {
        stage_ = Stage::sending;
        arm(limits_.send, QStringLiteral("the server took nothing of the request for %1.").arg(waitText(limits_.send)));
    }
    void heard() {
        stage_ = Stage::answering;
        arm(limits_.answer, QStringLiteral("the server sent nothing for %1.").arg(waitText(limits_.answer)));
    }
    void arm(std::chrono::milliseconds wait, QString reason) {
        clock_.cancel(timer_);
        timer_ = clock_.callLater(wait, reply_, [this, reason = std::move(reason)] {
            timer_ = 0;
            if (reply_->isFinished()) return;
            expired_ = reason;
            reply_->abort();
        });
    }

    Clock& clock_;
    QNetworkReply* reply_;
    const ApiClient::Timeouts limits_;
    const std::chrono::milliseconds firstAnswer_;
    Stage stage_ = Stage::connecting;
    Clock::TimerId timer_ = 0;
    std::optional<QString> expired_;
};

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

}  // namespace

ApiClient::ApiClient(SecureStore& keychain, QUrl baseUrl, Clock& clock)
    : keychain_(keychain), clock_(clock), baseUrl_(std::move(baseUrl)) {}

QUrl ApiClient::configuredBaseUrl() {
    const QByteArray fromEnvironment = qgetenv("VORLITREX_API_URL");
    return QUrl(fromEnvironment.isEmpty() ? QStringLiteral(VX_DEFAULT_API_URL) : QString::fromUtf8(fromEnvironment));
}

std::optional<QString> ApiClient::baseUrlProblem(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return QStringLiteral("The server address \"%1\" is not a valid address").arg(url.toString());
    }
    if (url.scheme() == QLatin1String("https")) return std::nullopt;
    if (url.scheme() == QLatin1String("http") && isLoopback(url.host())) return std::nullopt;
    return QStringLiteral("The server address \"%1\" must start with https://").arg(url.toString());
}

QUrl ApiClient::urlFor(const QString& path, const std::map<QString, QString>& query) const {
    QUrl url = baseUrl_;
    QString base = url.path();
    if (base.endsWith(u'/')) base.chop(1);
    url.setPath(base + path);
    if (!query.empty()) {
        QUrlQuery q;
        for (const auto& [key, value] : query) q.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
        url.setQuery(q);
    }
    return url;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, std::map<QString, QString> query) {
    // Named, not a braced temporary inside the co_await: GCC 12 destroys those twice.
    Request request{"GET", urlFor(path, query), {}};
    co_return co_await send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::getInto(QString path, std::map<QString, QString> query, QIODevice& sink) {
    Request request{"GET", urlFor(path, query), {}, &sink};
    co_return co_await send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, json body) {
    Request request{"POST", urlFor(path, {}), QByteArray::fromStdString(body.dump())};
    co_return co_await send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::send(Request request) {
    if (auto problem = baseUrlProblem(baseUrl_)) throw ApiError(0, nullptr, *problem);
    const std::optional<QString> token = co_await bearerToken();
    Outcome first = co_await sendOnce(request, Kind::Normal, token);
    // Plain statements around every co_await and co_return: GCC 12 mishandles
    // temporaries and throwing expressions inside them.
    if (first.status != 401 || first.ok()) {
        ApiResponse response = first.take();
        co_return response;
    }

    // Refused with 401: get a new access token and send once more.
    Outcome refreshed = co_await refreshAccessToken();
    if (!refreshed.ok()) {
        const bool noRefreshToken = refreshed.status == 0 && !refreshed.error;
        ApiResponse never = noRefreshToken ? first.take() : refreshed.take();
        co_return never;
    }
    const std::optional<QString> fresh = QString::fromStdString(refreshed.response.body.get<std::string>());
    Outcome second = co_await sendOnce(request, Kind::Normal, fresh);
    ApiResponse response = second.take();
    co_return response;
}

// Gives the new access token as the response body (a JSON text), or the
// failure to pass on. Without a stored refresh token it gives neither.
QCoro::Task<ApiClient::Outcome> ApiClient::refreshAccessToken() {
    const std::optional<QString> refresh = co_await getRefreshToken();
    if (!refresh) {
        Outcome none;
        co_return none;
    }
    Request request{"POST", urlFor(QStringLiteral("/api/auth/refresh"), {}),
                    QByteArray::fromStdString(json{{"refresh_token", refresh->toStdString()}}.dump())};
    const std::optional<QString> noBearer;
    Outcome answer = co_await sendOnce(request, Kind::Refresh, noBearer);
    if (!answer.ok() && answer.status != 401 && answer.status != 403) {
        // No connection or a server error: pass it on, keep the tokens for the next try.
        co_return answer;
    }
    std::optional<QString> access;
    if (answer.ok() && answer.response.body.is_object()) {
        auto data = answer.response.body.find("data");
        if (data != answer.response.body.end() && data->is_object()) {
            auto token = data->find("access_token");
            if (token != data->end() && token->is_string()) access = QString::fromStdString(token->get<std::string>());
        }
    }
    if (!access) {
        // The refresh itself was refused: the tokens are of no more use.
        co_await clearTokens();
        Outcome refused;
        refused.status = 401;
        refused.error = std::make_exception_ptr(ApiError(401, nullptr, QStringLiteral("The server answered 401 (Unauthorized)")));
        co_return refused;
    }
    co_await saveTokens(*access, *refresh);
    Outcome ok;
    ok.status = 200;
    ok.response.status = 200;
    ok.response.body = access->toStdString();
    co_return ok;
}

QCoro::Task<ApiClient::Outcome> ApiClient::sendOnce(const Request& request, Kind kind, std::optional<QString> bearer) {
    QNetworkRequest req(request.url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (kind == Kind::Refresh) {
        req.setRawHeader("Authorization", "");
    } else if (bearer) {
        req.setRawHeader("Authorization", "Bearer " + bearer->toUtf8());
    }
    QNetworkReply* reply = request.method == "GET" ? network_.get(req) : network_.post(req, request.body);
    // A successful answer's body goes to the sink as it arrives, read from
    // the reply through one buffer of kSinkChunk bytes; the reply's own
    // buffer is bounded as well, so the network is read only as fast as the
    // sink takes the bytes. The bytes of any other answer stay in the reply,
    // to be read at the end.
    QString sinkError;
    std::unique_ptr<char[]> piece;
    if (request.sink) {
        reply->setReadBufferSize(kSinkChunk);
        piece = std::make_unique<char[]>(size_t(kSinkChunk));
    }
    const auto pass = [reply, sink = request.sink, &sinkError, buffer = piece.get()] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299 || !sinkError.isEmpty()) return;
        // What the reply holds now, at most about one buffer's worth.
        for (qint64 left = reply->bytesAvailable(); left > 0 && sinkError.isEmpty();) {
            const qint64 n = reply->read(buffer, std::min(left, kSinkChunk));
            if (n <= 0) break;
            left -= n;
            if (sink->write(buffer, n) != n) {
                sinkError = sink->errorString();
                reply->abort();
            }
        }
    };
    if (request.sink) QObject::connect(reply, &QNetworkReply::readyRead, reply, pass);
    auto watch = std::make_unique<RequestWatch>(clock_, reply, timeouts,
                                                request.sink ? timeouts.downloadAnswer : timeouts.answer);
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    const std::optional<QString> expired = watch->expired();
    watch.reset();  // its connections to the reply go with it, the sink's among them
    if (request.sink && !expired) pass();

    Outcome out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!sinkError.isEmpty()) {
        out.error = std::make_exception_ptr(
            Exception(QStringLiteral("The downloaded data could not be kept: %1").arg(sinkError)));
        co_return out;
    }
    if (out.status == 0 || expired) {
        out.status = 0;
        out.error = std::make_exception_ptr(ApiError(
            0, nullptr, QStringLiteral("No answer from the server: %1").arg(expired.value_or(reply->errorString()))));
        co_return out;
    }
    const QByteArray bytes = reply->readAll();
    json body = decode(bytes);
    if (out.status < 200 || out.status > 299) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        out.error = std::make_exception_ptr(ApiError(
            out.status, std::move(body),
            QStringLiteral("The server answered %1%2")
                .arg(out.status)
                .arg(reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QStringLiteral(")"))));
        co_return out;
    }
    out.response = ApiResponse{out.status, request.sink ? json(nullptr) : std::move(body)};
    co_return out;
}

void ApiClient::abortRequests() {
    for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>()) {
        if (reply->isRunning()) reply->abort();
    }
}

QCoro::Task<void> ApiClient::saveTokens(QString access, QString refresh) {
    const bool accessStored = co_await keychain_.write(QString::fromLatin1(kAccessKey), access);
    bool refreshStored = false;
    if (accessStored) refreshStored = co_await keychain_.write(QString::fromLatin1(kRefreshKey), refresh);
    if (accessStored && refreshStored) {
        memoryTokens_.reset();
        knownAccess_ = access;
        co_return;
    }
    knownAccess_.reset();
    // Without them no synchronisation could run: kept for this run at least.
    memoryTokens_ = Tokens{access, refresh};
    if (!toldInMemory_) {
        toldInMemory_ = true;
        emit tokensKeptInMemory();
    }
}

QCoro::Task<std::optional<QString>> ApiClient::getAccessToken() {
    if (memoryTokens_) {
        std::optional<QString> token = memoryTokens_->access;
        co_return token;
    }
    co_return co_await keychain_.read(QString::fromLatin1(kAccessKey));
}

QCoro::Task<std::optional<QString>> ApiClient::bearerToken() {
    if (memoryTokens_ || !knownAccess_) {
        std::optional<QString> token = co_await getAccessToken();
        if (!memoryTokens_) knownAccess_ = token;
        co_return token;
    }
    std::optional<QString> token = knownAccess_;
    co_return token;
}

QCoro::Task<std::optional<QString>> ApiClient::getRefreshToken() {
    if (memoryTokens_) {
        std::optional<QString> token = memoryTokens_->refresh;
        co_return token;
    }
    co_return co_await keychain_.read(QString::fromLatin1(kRefreshKey));
}

QCoro::Task<void> ApiClient::clearTokens() {
    memoryTokens_.reset();
    knownAccess_.reset();
    co_await keychain_.remove(QString::fromLatin1(kAccessKey));
    co_await keychain_.remove(QString::fromLatin1(kRefreshKey));
}

const Provider<ApiClient> apiClientProvider{"apiClientProvider", [](ProviderContainer& c) {
                                                return std::make_shared<ApiClient>(c.read(secureStoreProvider),
                                                                                   ApiClient::configuredBaseUrl(),
                                                                                   c.read(clockProvider));
                                            }};

}  // namespace vx
