/*
 * Signs users in and registers new businesses, against the server or against the local database
 * alone. An online sign-in asks the server first: a refusal ends it, while no usable answer hands
 * over to the check against the stored hash. The order afterwards matters: the user's row is
 * looked up and cached, the session saved, the synchronisation run, and only then is a missing
 * hash filled in, because the first step tells the last whether the row was there before the
 * download. Database work is passed on as jobs that capture their values by copy, and password
 * hashing happens inside those jobs.
 */
#include "services/auth/auth_service.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"
#include "services/sync/api_client.h"
#include "services/sync/sync_notifier.h"

#include <QCryptographicHash>
#include "core/utils/logging.h"
#include <QRegularExpression>
#include <QDateTime>
#include <QUuid>

#include <sodium.h>

#include <nlohmann/json.hpp>

namespace vx {

namespace {

// The fixed salt of the earlier hash form, kept only to read such hashes.
constexpr const char* kLegacySalt = "zq_grain_k7";

// Has to give the stored earlier form byte for byte: the salt comes before the password, the
// joined text is hashed as UTF-8, and the digest is written as 64 lower-case hexadecimal digits. A
// change to any of these locks out the users whose rows still hold such a hash.
QString legacyHash(const QString& password) {
    const QByteArray salted = (QString::fromLatin1(kLegacySalt) + password).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(salted, QCryptographicHash::Sha256).toHex());
}

// Called before each use of libsodium here. Repeated calls are harmless, since sodium_init gives 1
// when the library is already initialised and a negative value only on failure.
void ensureSodium() {
    if (sodium_init() < 0) throw Exception(QStringLiteral("The password library could not be started"));
}

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::string utf8(const QString& s) { return s.toStdString(); }

// A missing value becomes an explicit JSON null, so the key stays in the payload instead of
// disappearing from it.
nlohmann::ordered_json textOrNull(const std::optional<QString>& v) {
    return v ? nlohmann::ordered_json(utf8(*v)) : nlohmann::ordered_json(nullptr);
}

// The user whose normalised address matches; both sides are normalised, so a
// row stored with capitals or blanks still matches.
std::optional<db::User> findUser(db::Executor& ex, const db::UsersTable& users, const QString& normalized,
                                 bool activeOnly) {
    // The address is compared in C++ after the select, because normalizeEmail has to run on the
    // stored value as well. The query therefore narrows by the active flag alone and reads all
    // remaining rows.
    db::Query q;
    if (activeOnly) q.where = users.isActive().equals(true);
    // When several rows normalise to the same address, the oldest one wins, so repeated sign-ins
    // reach the same account.
    q.orderBy = {users.createdAt().asc()};
    for (auto& user : ex.select(users, q)) {
        if (normalizeEmail(user.email) == normalized) return std::move(user);
    }
    return std::nullopt;
}

// --- The online sign-in ----------------------------------------------------------

using json = nlohmann::ordered_json;

// The text of a refusal: the server's own message when it sent one.
QString refusalText(const ApiError& error) {
    const json& body = error.body();
    // The type is checked at each step because an error body can have any shape. A body that is no
    // object, or a message that is absent, not a string or empty, falls through to the error's own
    // text.
    if (body.is_object()) {
        auto it = body.find("message");
        if (it != body.end() && it->is_string() && !it->get<std::string>().empty()) {
            return QString::fromStdString(it->get<std::string>());
        }
    }
    return error.message();
}

// A key holding null counts as absent, so that readOnlineAnswer can fill it from the outer object.
// It also guards the reads with [] on constant JSON, which are undefined for a key that does not
// exist.
bool isPresent(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

struct OnlineAnswer {
    QString accessToken;
    QString refreshToken;
    AppSession session;
};

// Reads the sign-in answer; throws when it lacks a key or has a value of another type.
OnlineAnswer readOnlineAnswer(const json& body) {
    // at() throws for a missing key and get<std::string>() for a value that is not a string.
    // loginOnline catches both and treats the answer as unusable.
    const json& data = body.at("data");
    if (!data.is_object()) throw SessionFormatError("the answer has no data object");
    OnlineAnswer answer;
    answer.accessToken = QString::fromStdString(data.at("access_token").get<std::string>());
    answer.refreshToken = QString::fromStdString(data.at("refresh_token").get<std::string>());
    // A copy, since the business fields are merged into it below while the answer itself is
    // constant.
    json user = data.at("user");
    if (!user.is_object()) throw SessionFormatError("the answer's user is not an object");
    if (!isPresent(user, "business") && isPresent(data, "business")) user["business"] = data["business"];
    // The name is taken from the first place that has one: the user object, then data's
    // business_name, then data's businessName. With null in the user and only businessName set in
    // data, the last one is used.
    if (!isPresent(user, "business_name")) {
        if (isPresent(data, "business_name")) {
            user["business_name"] = data["business_name"];
        } else if (isPresent(data, "businessName")) {
            user["business_name"] = data["businessName"];
        }
    }
    answer.session = AppSession::fromJson(user);
    return answer;
}

// A business name worth keeping: not empty, and not the application's own name.
bool isCacheableBusinessName(const QString& name) {
    // Case and all white space, inner blanks included, are dropped for the comparison only. A name
    // of nothing but blanks becomes empty and is rejected; cacheSignIn stores the trimmed
    // original, not this form.
    QString normal = name.trimmed().toLower();
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    normal.remove(spaces);
    return !normal.isEmpty() && normal != QLatin1String("vorlitrex");
}

// Unlike findUser with activeOnly set, this also finds deactivated users, and it asks for no
// particular order. The caching needs the row whatever its state.
std::optional<db::User> userByEmail(db::Executor& ex, const db::UsersTable& users, const QString& email) {
    const QString wanted = normalizeEmail(email);
    for (auto& user : ex.select(users, db::Query{})) {
        if (normalizeEmail(user.email) == wanted) return std::move(user);
    }
    return std::nullopt;
}

// Keeps the business and the password hash on the device so that a later
// sign-in works offline. Gives whether the user's row was there already.
QCoro::Task<bool> cacheSignIn(db::AppDatabase& database, AppSession session, QString password, QDateTime now) {
    const auto businesses = database.businesses();
    const auto users = database.users();
    auto job = [businesses, users, session, password, now](db::Executor& ex) {
        // A name that is not worth keeping skips the whole business row, so a name stored earlier
        // is not overwritten by an empty or generic one.
        if (isCacheableBusinessName(session.businessName)) {
            db::BusinessesCompanion business{.id = session.businessId,
                                             .name = session.businessName.trimmed(),
                                             .currency = session.currency,
                                             .language = session.language,
                                             .createdAt = now,
                                             .updatedAt = now};
            ex.insertOnConflictUpdate(businesses, business);
        }
        const auto user = userByEmail(ex, users, session.email);
        // Without a row there is nowhere to put the hash. The false result makes
        // completePasswordHash write it after the synchronisation has created the row.
        if (!user) return false;
        db::UsersCompanion change{.branchId = session.branchId,
                                  .passwordHash = hashPassword(password),
                                  .updatedAt = now};
        ex.update(users, users.id().equals(user->id), change);
        return true;
    };
    const bool existed = co_await database.transaction(std::move(job));
    co_return existed;
}

// The first download creates the user's row without a password hash; the
// typed password goes into it so that the next sign-in works offline too.
QCoro::Task<void> completePasswordHash(db::AppDatabase& database, QString email, QString password, bool rowExisted,
                                      QDateTime now) {
    const auto users = database.users();
    auto job = [users, email, password, rowExisted, now](db::Executor& ex) {
        const auto user = userByEmail(ex, users, email);
        // A row that was there before and has a hash is left alone, as cacheSignIn has just
        // written that hash. A row that was there with an empty hash gets one, and a row that is
        // new since then gets the typed password's hash whatever it holds.
        if (!user || (rowExisted && !user->passwordHash.isEmpty())) return;
        db::UsersCompanion change{.passwordHash = hashPassword(password), .updatedAt = now};
        ex.update(users, users.id().equals(user->id), change);
    };
    co_await database.run(std::move(job));
}

// Logs and does not rethrow: a failure to cache costs only a later offline sign-in, not the
// present one.
void logCachingFailure(const std::exception_ptr& error) {
    qCWarning(lcAuth).noquote() << "Could not cache the online login locally: " + logTextOf(error);
}

}  // namespace

bool isServerRefusal(int status) {
    // No answer, a time-out, a throttled request or a server fault: the
    // server could not decide, so the device's own check may.
    if (status == 0 || status == 408 || status == 429) return false;
    // So 401 and 422 are refusals and stop the sign-in, while 302 and 503 lie outside the range
    // and leave the decision to the device.
    return status >= 400 && status <= 499;
}

// The random salt makes two calls with the same password give different texts, so hashes must be
// compared through verifyPassword and not with ==. The salt and the cost limits are part of the
// text, which is zero-terminated ASCII and fits the buffer.
QString hashPassword(const QString& password) {
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw Exception(QStringLiteral("Not enough memory to protect the password"));
    }
    return QString::fromLatin1(out);
}

// Matches lower-case digits only, which is what legacyHash produces. An Argon2 text starts with
// "$" and so cannot be taken for this form.
bool isLegacyPasswordHash(const QString& storedHash) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(storedHash).hasMatch();
}

bool verifyPassword(const QString& password, const QString& storedHash) {
    if (isLegacyPasswordHash(storedHash)) {
        const QByteArray a = legacyHash(password).toLatin1();
        const QByteArray b = storedHash.toLatin1();
        ensureSodium();
        // Compares in constant time, so the duration does not tell how many leading digits agree.
        // The length is that of the computed hash, 64, and the pattern above ensures that the
        // stored text has at least as many bytes.
        return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
    }
    // Any other text, including the empty hash of a row that was only downloaded, matches no
    // password.
    if (!storedHash.startsWith(QLatin1String("$argon2"))) return false;
    ensureSodium();
    const QByteArray stored = storedHash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    // The salt and the cost limits are read from the stored text, so hashes made with other limits
    // still verify after hashPassword's limits change.
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

// Every comparison of addresses in this code goes through here on both sides. Blanks inside the
// address are kept; only those at the ends go.
QString normalizeEmail(const QString& email) { return email.toLower().trimmed(); }

// The service keeps plain pointers to what the container hands out, so the container and these
// objects must outlive it. This constructor sets all four members and thereby enables every
// method.
AuthService::AuthService(ProviderContainer& container)
    : db_(&container.read(db::dbProvider)),
      container_(&container),
      passwords_(&container.read(outboxPasswordsProvider)),
      clock_(&container.read(clockProvider)) {}

// The other constructors leave the pointer null. loginOnline and signIn call this before anything
// else, so such a service fails before a request is sent.
ProviderContainer& AuthService::container() const {
    if (!container_) throw UnimplementedError(QStringLiteral("The sign-in needs the provider container"));
    return *container_;
}

QCoro::Task<AppSession> AuthService::loginOffline(QString email, QString password) {
    const QString normalized = normalizeEmail(email);
    const auto users = db_->users();
    const auto businesses = db_->businesses();
    // The hash is checked on the worker: Argon2id takes a noticeable moment.
    const QDateTime now = clock_->now();
    auto job = [users, businesses, normalized, password, now](db::Executor& ex) {
        // Only active users are searched, so a deactivated account gets the same message as an
        // unknown address.
        auto user = findUser(ex, users, normalized, true);
        if (!user) throw Exception(QStringLiteral("No account found for this email"));
        if (!verifyPassword(password, user->passwordHash)) throw Exception(QStringLiteral("Incorrect password"));

        db::UsersCompanion change{.lastLoginAt = now};
        // The only moment at which an earlier hash can be replaced, because the plain password is
        // at hand and has just been verified. It goes out in the same update as the sign-in time.
        if (isLegacyPasswordHash(user->passwordHash)) change.passwordHash = hashPassword(password);
        ex.update(users, users.id().equals(user->id), change);

        db::Query byId{.where = businesses.id().equals(user->businessId)};
        const auto business = ex.getSingleOrNull(businesses, byId);
        AppSession session;
        session.userId = user->id;
        session.businessId = user->businessId;
        session.branchId = AppSession::branchOrNone(user->branchId);
        session.name = user->name;
        // The business row can be missing on this device. The sign-in still succeeds, with an
        // empty business name, USD and English.
        session.businessName = business ? business->name : QString();
        session.email = user->email;
        session.role = user->role;
        session.currency = business ? business->currency : QStringLiteral("USD");
        session.language = business ? business->language : QStringLiteral("en");
        return session;
    };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<AppSession> AuthService::registerOffline(Registration r) {
    if (!passwords_) throw Exception(QStringLiteral("The registration needs the keychain of the outbox"));
    const QString email = normalizeEmail(r.email);
    const QString name = r.name.trimmed();
    const QString businessName = r.businessName.trimmed();
    const auto& tables = static_cast<const db::SchemaTables&>(*db_);
    const auto users = tables.users();

    // Deactivated users count here, unlike in loginOffline: their address stays taken.
    auto exists = [users, email](db::Executor& ex) { return findUser(ex, users, email, false).has_value(); };
    if (co_await db_->run(std::move(exists))) throw Exception(QStringLiteral("Email already registered"));

    // One instant and one set of ids, fixed before anything is written, serve the three rows, the
    // queued payload and the session, so that they all agree.
    const QDateTime registeredAt = clock_->now();
    const QString businessId = newId();
    const QString branchId = newId();
    const QString userId = newId();

    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["offline_id"] = utf8(userId);
    payload["business_id"] = utf8(businessId);
    payload["branch_id"] = utf8(branchId);
    payload["name"] = utf8(name);
    payload["email"] = utf8(email);
    payload["password"] = utf8(r.password);
    payload["business_name"] = utf8(businessName);
    payload["currency"] = utf8(r.currency);
    payload["language"] = utf8(r.language);
    payload["business_type"] = textOrNull(r.businessType);
    payload["phone"] = textOrNull(r.phone);
    payload["address"] = textOrNull(r.address);
    payload["manufacturing_enabled"] = r.manufacturingEnabled;
    payload["registered_at"] = utf8(registeredAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));

    auto write = [businesses = tables.businesses(), branches = tables.branches(), users, r, email, name, businessName,
                  registeredAt, businessId, branchId, userId, payload](db::Executor& ex, const OutboxPasswords::Held& held) {
        // Hashed here, on the worker: Argon2id takes a noticeable moment.
        const QString passwordHash = hashPassword(r.password);
        // The business comes first, then its branch, then the user, because each later row carries
        // the ids of the earlier ones.
        ex.insert(businesses, db::BusinessesCompanion::insert(businessId, businessName,
                                                              {.email = std::optional<QString>(email),
                                                               .phone = r.phone,
                                                               .address = r.address,
                                                               .currency = r.currency,
                                                               .language = r.language,
                                                               .createdAt = registeredAt,
                                                               .updatedAt = registeredAt}));
        ex.insert(branches, db::BranchesCompanion::insert(branchId, businessId, QStringLiteral("Main Branch"),
                                                          {.isMain = true, .createdAt = registeredAt, .updatedAt = registeredAt}));
        ex.insert(users, db::UsersCompanion::insert(userId, businessId, name, email, passwordHash,
                                                    {.branchId = std::optional<QString>(branchId),
                                                     .role = QStringLiteral("admin"),
                                                     .createdAt = registeredAt,
                                                     .updatedAt = registeredAt}));
        // The password is in the keychain already, under the row's id; the
        // payload keeps it only where the keychain would not take it. Queued
        // by the engine's own call, not the kit's: a registration has no
        // session yet and no local table; it is the one change sent to its
        // own path before any other.
        SyncNotifier::queueRegistrationIn(ex, SyncContext{businessId, userId}, payload, registeredAt, held);
    };
    co_await passwords_->writeWithPassword(r.password, std::move(write));

    AppSession session;
    session.userId = userId;
    session.businessId = businessId;
    session.branchId = branchId;
    session.name = name;
    session.businessName = businessName;
    session.email = email;
    session.role = QStringLiteral("admin");
    session.currency = r.currency;
    session.language = r.language;
    co_return session;
}

QCoro::Task<std::optional<AppSession>> AuthService::loginOnline(QString email, QString password) {
    ApiClient& api = container().read(apiClientProvider);
    json body = json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const QString path = QStringLiteral("/api/auth/login");

    std::optional<ApiResponse> response;
    // The two results are told apart by these optionals: a refusal is thrown on, a response is
    // read further, and neither of them set means that the server could not decide.
    std::optional<LoginRefused> refusal;
    try {
        ApiResponse answer = co_await api.post(path, std::move(body));
        response = std::move(answer);
    } catch (const ApiError& e) {
        if (isServerRefusal(e.status())) refusal.emplace(e.status(), refusalText(e));
    } catch (const std::exception&) {
    }
    if (refusal) throw *refusal;
    std::optional<AppSession> none;
    if (!response) co_return none;

    std::optional<OnlineAnswer> answer;
    try {
        answer = readOnlineAnswer(response->body);
    } catch (const std::exception&) {
    }
    if (!answer) co_return none;

    // A session whose tokens could not be stored is dropped, so signIn goes on with the device's
    // own check as if the server had not answered.
    bool stored = false;
    try {
        co_await api.saveTokens(answer->accessToken, answer->refreshToken);
        stored = true;
    } catch (const std::exception&) {
    }
    if (!stored) co_return none;
    std::optional<AppSession> session = answer->session;
    co_return session;
}

QCoro::Task<AppSession> AuthService::signIn(QString email, QString password, bool online) {
    ProviderContainer& c = container();
    db::AppDatabase& database = *db_;
    std::optional<AppSession> session;
    bool signedInOnline = false;
    if (online) {
        // LoginRefused is not caught here, so a refusal leaves signIn before loginOffline could
        // accept an older password that the device still holds.
        std::optional<AppSession> fromServer = co_await loginOnline(email, password);
        signedInOnline = fromServer.has_value();
        session = std::move(fromServer);
    }
    if (!session) {
        AppSession local = co_await loginOffline(email, password);
        session = std::move(local);
    }

    // Stays true when cacheSignIn fails. completePasswordHash then fills only an empty hash and
    // does not replace one already stored.
    bool rowExisted = true;
    if (online) {
        try {
            // Must come before the synchronisation, which may create the user's row; afterwards it
            // could no longer be told whether the row is new.
            const bool existed = co_await cacheSignIn(database, *session, password, clock_->now());
            rowExisted = existed;
        } catch (const std::exception&) {
            logCachingFailure(std::current_exception());
        }
    }

    // From here on the user is signed in: the router leaves the sign-in page.
    co_await c.read(sessionNotifierProvider).save(*session);

    if (online) {
        co_await c.read(syncProvider).sync();
        // The synchronisation may have saved a newer session.
        if (auto current = c.read(sessionProvider).value()) session = std::move(current);
        // After a fallback to the device's check there is nothing to complete, since that check
        // has already matched the password against a stored hash.
        if (signedInOnline) {
            try {
                co_await completePasswordHash(database, session->email, password, rowExisted, clock_->now());
            } catch (const std::exception&) {
                logCachingFailure(std::current_exception());
            }
        }
    }
    AppSession result = *session;
    co_return result;
}

QCoro::Task<void> AuthService::forgetOtherBusinesses(QString businessId) {
    const auto queue = db_->syncQueue();
    auto cleanUp = [queue, businessId](db::Executor& ex) {
        // Both conditions must hold. With sent and unsent rows of businesses A and B, a call for B
        // deletes only the sent rows of A.
        ex.deleteWhere(queue, queue.businessId().notEquals(businessId) && queue.synced().equals(true));
    };
    co_await db_->run(std::move(cleanUp));
}

}  // namespace vx
