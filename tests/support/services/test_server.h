#pragma once

// A REST server on 127.0.0.1 that speaks the protocol of the business's
// server: sign-in, registration, token refresh, upload and download, every
// answer wrapped in "data". It keeps rows in memory, adopts the device's ids
// on registration, records every request, and can be told to fail.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerRequest>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vx::test {

class TestServer : public QAbstractHttpServer {
public:
    using json = nlohmann::ordered_json;

    struct Recorded {
        QString method;
        QString path;
        std::map<QString, QString> query;
        std::optional<QString> authorization;  // none when the header was absent
        json body;
    };

    // What the next request to a path (or to any path, when empty) meets.
    struct Fault {
        QString path;
        int status = 0;        // answer with this status and {"message": ...}
        std::optional<QByteArray> body;  // answer with these bytes instead (status 200 unless given)
        QByteArray contentType = "application/json";  // of that body
        bool drop = false;     // close the connection without an answer
        int delayMs = 0;       // answer normally after this delay
        // Put the answer together when the request arrives, as always, but
        // send it only at releaseHeld(): a server that takes its time.
        bool hold = false;
        int times = 1;         // how many requests it applies to
    };

    struct Account {
        QString userId, businessId;
        std::optional<QString> branchId;
        QString name, email, password, role = QStringLiteral("admin"), businessName, currency = QStringLiteral("UGX"),
                                            language = QStringLiteral("en");
        bool active = true;
    };

    TestServer();

    QUrl baseUrl() const { return baseUrl_; }
    // Stops listening: a connection asked for from now on is refused, as by
    // a server that is down.
    void stop();

    // --- The server's data -------------------------------------------------------
    void addAccount(const Account& account);
    // Rows served by the download, per table key, in order.
    std::map<QString, std::vector<json>> tables;
    // Ids of the rejected changes, with the error text each gets (null: no "error" key).
    std::map<QString, json> rejectIds;
    // Active user ids sent with the download; none: the key is left out.
    std::optional<std::vector<QString>> activeUserIds;
    // What the upload applied, in order.
    std::vector<json> appliedChanges;
    // When set, the upload also applies each change to `tables`, as the
    // business's server does, so that later downloads send it back: a
    // creation adds its payload as a row (or merges it into the row of its
    // id), an update merges its payload's keys, a deletion removes the row.
    bool keepsChanges = false;
    // Tables (by their upload names) whose rows a kept deletion marks removed
    // ("is_deleted": true), as a server that keeps removed rows does, rather
    // than removing them.
    std::set<QString> marksRemoved;

    // --- Tokens ------------------------------------------------------------------
    // Issues a fresh token pair, as a sign-in would.
    std::pair<QString, QString> issueTokens();
    // The current access token stops working; the refresh token still works.
    void expireAccessToken();
    // The refresh token stops working too.
    void revokeRefreshToken();

    // --- Faults and records -------------------------------------------------------
    void addFault(Fault fault) { faults_.push_back(std::move(fault)); }
    // How many held answers wait; sends them, in the order of their requests
    // (an answer whose client has gone is dropped).
    int heldCount() const { return int(held_.size()); }
    void releaseHeld();
    const std::vector<Recorded>& requests() const { return requests_; }
    // Time spent answering requests, to take the server's share out of a measurement.
    std::chrono::nanoseconds handlingTime{0};
    std::vector<Recorded> requestsTo(const QString& path) const;
    void clearRequests() { requests_.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Answer {
        int status;
        json body;
    };
    Answer route(const Recorded& r);
    Answer login(const json& body);
    Answer registerBusiness(const json& body);
    Answer refresh(const json& body);
    Answer upload(const Recorded& r);
    Answer download(const Recorded& r);
    void keep(const json& change);
    bool authorized(const Recorded& r) const;
    std::optional<Fault> takeFault(const QString& path);

    QUrl baseUrl_;
    std::vector<Account> accounts_;
    std::set<QString> validAccess_;
    std::set<QString> validRefresh_;
    int tokenCounter_ = 0;
    std::deque<Fault> faults_;
    std::vector<std::function<void()>> held_;
    std::vector<Recorded> requests_;
};

}  // namespace vx::test
