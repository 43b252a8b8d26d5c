/*
 * Each request goes through handleRequest() in one pass: it is recorded, the first matching fault
 * is taken, and the answer comes from that fault or from route(). The finished answer is then
 * written at once, after a delay, or at releaseHeld(). The route handlers share the accounts, the
 * token sets and the tables, so a request sees what earlier ones changed. Upload and download need
 * a token from a sign-in, a registration, a refresh or issueTokens(), because authorized() looks
 * it up in the set of valid ones.
 */
#include "test_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace vx::test {

namespace {

using json = TestServer::json;

std::string s(const QString& v) { return v.toStdString(); }
// A missing field (passed in as null) or one of another type gives a null string instead of
// throwing, so the handlers can read a body without checking each field.
QString q(const json& v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

// The JSON library turns a list of pairs that start with a string into an object, so a content of
// 5 becomes {"data": 5}.
json wrap(json content) { return json{{"data", std::move(content)}}; }

json message(const char* text) { return json{{"message", text}}; }

}  // namespace

TestServer::TestServer() {
    // Port 0 lets the system pick a free port, so test programs can run side by side; the address
    // can only be built once listen() has returned it.
    const quint16 port = listen(QHostAddress::LocalHost, 0);
    baseUrl_ = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

void TestServer::stop() {
    // This closes the listening sockets only; connections already accepted stay open.
    for (QTcpServer* listener : servers()) listener->close();
}

void TestServer::addAccount(const Account& account) { accounts_.push_back(account); }

std::pair<QString, QString> TestServer::issueTokens() {
    // refresh() counts on the same counter, so no access token is issued twice: after a sign-in
    // (access-1, refresh-1) and a refresh (access-2), the next pair is access-3 and refresh-3.
    ++tokenCounter_;
    const QString access = QStringLiteral("access-%1").arg(tokenCounter_);
    const QString refresh = QStringLiteral("refresh-%1").arg(tokenCounter_);
    validAccess_.insert(access);
    validRefresh_.insert(refresh);
    return {access, refresh};
}

// Empties the whole set: every access token issued so far stops working, not just the latest,
// while those issued afterwards are accepted.
void TestServer::expireAccessToken() { validAccess_.clear(); }

void TestServer::revokeRefreshToken() { validRefresh_.clear(); }

std::vector<TestServer::Recorded> TestServer::requestsTo(const QString& path) const {
    std::vector<Recorded> out;
    for (const auto& r : requests_)
        if (r.path == path) out.push_back(r);
    return out;
}

// Faults are tried in the order they were added, and one with an empty path matches any request.
// With times = 2, the first match lowers it to 1 and the second to 0, which removes the fault.
std::optional<TestServer::Fault> TestServer::takeFault(const QString& path) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->path.isEmpty() && it->path != path) continue;
        // Copied first, since erasing the entry would invalidate the iterator.
        Fault f = *it;
        if (--it->times <= 0) faults_.erase(it);
        return f;
    }
    return std::nullopt;
}

bool TestServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const auto started = std::chrono::steady_clock::now();
    // The destructor adds the elapsed time on every way out, the dropped connection included. The
    // wait of a delayed or held answer is not counted, because the function returns before it is
    // sent.
    struct Timer {
        std::chrono::steady_clock::time_point start;
        std::chrono::nanoseconds& total;
        ~Timer() { total += std::chrono::steady_clock::now() - start; }
    } timer{started, handlingTime};
    Recorded r;
    r.method = request.method() == QHttpServerRequest::Method::Get ? QStringLiteral("GET") : QStringLiteral("POST");
    r.path = request.url().path();
    for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded)) r.query[key] = value;
    for (const auto& [key, value] : request.headers()) {
        if (key.compare("Authorization", Qt::CaseInsensitive) == 0) r.authorization = QString::fromUtf8(value);
    }
    const QByteArray body = request.body();
    // An empty body is recorded as null. With exceptions switched off, malformed JSON gives a
    // discarded value, which is not an object, so the handlers refuse it with their own status.
    r.body = body.isEmpty() ? json(nullptr) : json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    // Recorded before any fault applies, so a dropped or failed request still shows in requests().
    requests_.push_back(r);

    Answer answer{0, nullptr};
    const auto fault = takeFault(r.path);
    if (fault && fault->drop) {
        socket->abort();
        return true;
    }
    // A fault with a status or a body keeps route() from running, so the request changes no data
    // and issues no token. A fault that only delays or holds still routes it. With both status 503
    // and a body, the status is kept here and the bytes are replaced below.
    if (fault && fault->status) {
        answer = {fault->status, message("Injected failure")};
    } else if (fault && fault->body) {
        answer = {200, nullptr};
    } else {
        answer = route(r);
    }
    QByteArray bytes = QByteArray::fromStdString(answer.body.dump());
    QByteArray contentType = "application/json";
    if (fault && fault->body) {
        bytes = *fault->body;
        contentType = fault->contentType;
        if (!fault->status) answer.status = 200;
    }
    // The responder can only be moved, but held_ stores std::function, which needs something
    // copyable; the shared pointer makes the closure copyable and keeps the responder alive until
    // the answer is sent.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    auto respond = [responder, status = answer.status, bytes, contentType] {
        responder->write(bytes, contentType, QHttpServerResponder::StatusCode(status));
    };
    if (fault && fault->hold) {
        // The QPointer turns null when the socket is deleted, so an answer held past its client's
        // end is skipped.
        held_.push_back([respond, client = QPointer<QTcpSocket>(socket)] {
            if (client && client->state() == QAbstractSocket::ConnectedState) respond();
        });
    } else if (fault && fault->delayMs > 0) {
        // With the server as context, the timer's call is cancelled if the server is destroyed
        // first.
        QTimer::singleShot(fault->delayMs, this, respond);
    } else {
        respond();
    }
    return true;
}

void TestServer::releaseHeld() {
    // Emptied before sending, so an answer held meanwhile joins the new list instead of changing
    // the one being walked.
    const auto held = std::exchange(held_, {});
    for (const auto& respond : held) respond();
}

void TestServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

bool TestServer::authorized(const Recorded& r) const {
    if (!r.authorization || !r.authorization->startsWith(QLatin1String("Bearer "))) return false;
    // 7 is the length of "Bearer ", so "Bearer access-3" looks up "access-3".
    return validAccess_.count(r.authorization->mid(7)) != 0;
}

TestServer::Answer TestServer::route(const Recorded& r) {
    if (r.path == QLatin1String("/api/auth/login")) return login(r.body);
    if (r.path == QLatin1String("/api/auth/register")) return registerBusiness(r.body);
    if (r.path == QLatin1String("/api/auth/refresh")) return refresh(r.body);
    if (r.path == QLatin1String("/api/sync/upload")) return upload(r);
    if (r.path == QLatin1String("/api/sync/download")) return download(r);
    return {404, message("Not found")};
}

TestServer::Answer TestServer::login(const json& body) {
    if (!body.is_object()) return {422, message("Invalid body")};
    // The given email is trimmed and lowered and the stored one lowered, so " Ann@Shop " finds
    // "ann@shop".
    const QString email = q(body.value("email", json(nullptr))).trimmed().toLower();
    const QString password = q(body.value("password", json(nullptr)));
    for (const auto& a : accounts_) {
        if (a.email.toLower() != email) continue;
        // A wrong password and an inactive account get the same 401; an unknown email falls
        // through to the 404.
        if (a.password != password || !a.active) return {401, message("Invalid credentials")};
        auto [access, refreshToken] = issueTokens();
        json user = {{"user_id", s(a.userId)},   {"business_id", s(a.businessId)},
                     {"branch_id", a.branchId ? json(s(*a.branchId)) : json(nullptr)},
                     {"name", s(a.name)},       {"email", s(a.email)},
                     {"role", s(a.role)},       {"business_name", s(a.businessName)},
                     {"currency", s(a.currency)}, {"language", s(a.language)}};
        return {200, wrap({{"access_token", s(access)}, {"refresh_token", s(refreshToken)}, {"user", user}})};
    }
    return {404, message("No account for this email")};
}

TestServer::Answer TestServer::registerBusiness(const json& body) {
    if (!body.is_object() || !body.contains("offline_id")) return {422, message("Invalid registration")};
    auto field = [&body](const char* key) { return q(body.value(key, json(nullptr))); };
    Account a;
    a.userId = field("offline_id");  // the device's ids are kept
    a.businessId = field("business_id");
    // The optional holds a value even when the key is missing (an empty string), which is why it
    // can be dereferenced below.
    a.branchId = field("branch_id");
    a.name = field("name");
    a.email = field("email");
    a.password = field("password");
    a.businessName = field("business_name");
    a.currency = field("currency");
    a.language = field("language");
    // Checked before anything is stored, so a refused registration leaves neither account nor
    // tokens.
    for (const auto& existing : accounts_)
        if (existing.email == a.email) return {409, message("Email already registered")};
    accounts_.push_back(a);
    auto [access, refreshToken] = issueTokens();
    json user = {{"user_id", s(a.userId)},         {"business_id", s(a.businessId)},
                 {"branch_id", s(*a.branchId)},    {"business_name", s(a.businessName)},
                 {"role", "admin"},                {"currency", s(a.currency)},
                 {"language", s(a.language)}};
    return {201, wrap({{"access_token", s(access)}, {"refresh_token", s(refreshToken)}, {"user", user}})};
}

// The refresh token stays valid and is not replaced; the answer carries a new access token only,
// and earlier access tokens keep working.
TestServer::Answer TestServer::refresh(const json& body) {
    const QString token = body.is_object() ? q(body.value("refresh_token", json(nullptr))) : QString();
    if (!validRefresh_.count(token)) return {401, message("Invalid refresh token")};
    ++tokenCounter_;
    const QString access = QStringLiteral("access-%1").arg(tokenCounter_);
    validAccess_.insert(access);
    return {200, wrap({{"access_token", s(access)}})};
}

// Changes are judged one by one and the answer is 200 even when some are rejected: of three
// changes with one rejected, "applied" is 2 and "errors" has one entry.
TestServer::Answer TestServer::upload(const Recorded& r) {
    if (!authorized(r)) return {401, message("Unauthenticated")};
    if (!r.body.is_object() || !r.body.contains("changes") || !r.body["changes"].is_array())
        return {422, message("Invalid changes")};
    json errors = json::array();
    int applied = 0;
    for (const auto& change : r.body["changes"]) {
        const json& payload = change.value("payload", json::object());
        const json id = payload.value("id", json(nullptr));
        // An id that is not a string is compared by its JSON text: the number 7 matches the key
        // "7" in rejectIds.
        const QString idText = id.is_string() ? q(id) : QString::fromStdString(id.dump());
        if (auto it = rejectIds.find(idText); it != rejectIds.end()) {
            json entry = {{"id", id}};
            if (!it->second.is_null()) entry["error"] = it->second;
            errors.push_back(entry);
            continue;
        }
        appliedChanges.push_back(change);
        if (keepsChanges) keep(change);
        ++applied;
    }
    return {200, wrap({{"applied", applied}, {"errors", errors}})};
}

void TestServer::keep(const json& change) {
    const json& payload = change.value("payload", json::object());
    // Looking the table up creates it when absent, so even a deletion that finds no row leaves an
    // empty table for the download to serve.
    std::vector<json>& rows = tables[q(change.value("table_name", json("")))];
    const json id = payload.value("id", json());
    auto row = std::find_if(rows.begin(), rows.end(), [&](const json& r) { return r.value("id", json()) == id; });
    if (change.value("action_type", json("")) == "delete") {
        if (row != rows.end() && marksRemoved.count(q(change.value("table_name", json(""))))) {
            (*row)["is_deleted"] = true;
        } else if (row != rows.end()) {
            rows.erase(row);
        }
    } else if (row == rows.end()) {
        rows.push_back(payload);
    } else {
        // Keys absent from the payload keep their values; a null in it overwrites.
        for (const auto& item : payload.items()) (*row)[item.key()] = item.value();
    }
}

// Every download sends all rows of all tables; the recorded query does not narrow them.
TestServer::Answer TestServer::download(const Recorded& r) {
    if (!authorized(r)) return {401, message("Unauthenticated")};
    json tablesJson = json::object();
    for (const auto& [key, rows] : tables) tablesJson[s(key)] = rows;
    json content = {{"tables", tablesJson}};
    if (activeUserIds) {
        json ids = json::array();
        for (const auto& id : *activeUserIds) ids.push_back(s(id));
        content["active_user_ids"] = ids;
    }
    return {200, wrap(content)};
}

}  // namespace vx::test
