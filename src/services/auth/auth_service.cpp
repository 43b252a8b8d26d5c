#include "services/auth/auth_service.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QDateTime>
#include <QUuid>

#include <sodium.h>

#include <nlohmann/json.hpp>

namespace vx {

namespace {

// The fixed salt of the earlier hash form, kept only to read such hashes.
constexpr const char* kLegacySalt = "zq_grain_k7";

QString legacyHash(const QString& password) {
    const QByteArray salted = (QString::fromLatin1(kLegacySalt) + password).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(salted, QCryptographicHash::Sha256).toHex());
}

void ensureSodium() {
    if (sodium_init() < 0) throw Exception(QStringLiteral("The password library could not be started"));
}

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::string utf8(const QString& s) { return s.toStdString(); }

nlohmann::ordered_json textOrNull(const std::optional<QString>& v) {
    return v ? nlohmann::ordered_json(utf8(*v)) : nlohmann::ordered_json(nullptr);
}

// The user whose normalised address matches; both sides are normalised, so a
// row stored with capitals or blanks still matches.
std::optional<db::User> findUser(db::Executor& ex, const db::UsersTable& users, const QString& normalized,
                                 bool activeOnly) {
    db::Query q;
    if (activeOnly) q.where = users.isActive().equals(true);
    q.orderBy = {users.createdAt().asc()};
    for (auto& user : ex.select(users, q)) {
        if (normalizeEmail(user.email) == normalized) return std::move(user);
    }
    return std::nullopt;
}

}  // namespace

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

bool isLegacyPasswordHash(const QString& storedHash) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(storedHash).hasMatch();
}

bool verifyPassword(const QString& password, const QString& storedHash) {
    if (isLegacyPasswordHash(storedHash)) {
        const QByteArray a = legacyHash(password).toLatin1();
        const QByteArray b = storedHash.toLatin1();
        ensureSodium();
        return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
    }
    if (!storedHash.startsWith(QLatin1String("$argon2"))) return false;
    ensureSodium();
    const QByteArray stored = storedHash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

QString normalizeEmail(const QString& email) { return email.toLower().trimmed(); }

QCoro::Task<AppSession> AuthService::loginOffline(QString email, QString password) {
    const QString normalized = normalizeEmail(email);
    const auto users = db_->users();
    const auto businesses = db_->businesses();
    // The hash is checked on the worker: Argon2id takes a noticeable moment.
    auto job = [users, businesses, normalized, password](db::Executor& ex) {
        auto user = findUser(ex, users, normalized, true);
        if (!user) throw Exception(QStringLiteral("No account found for this email"));
        if (!verifyPassword(password, user->passwordHash)) throw Exception(QStringLiteral("Incorrect password"));

        db::UsersCompanion change{.lastLoginAt = QDateTime::currentDateTime()};
        if (isLegacyPasswordHash(user->passwordHash)) change.passwordHash = hashPassword(password);
        ex.update(users, users.id().equals(user->id), change);

        db::Query byId{.where = businesses.id().equals(user->businessId)};
        const auto business = ex.getSingleOrNull(businesses, byId);
        AppSession session;
        session.userId = user->id;
        session.businessId = user->businessId;
        session.branchId = user->branchId;
        session.name = user->name;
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

    auto exists = [users, email](db::Executor& ex) { return findUser(ex, users, email, false).has_value(); };
    if (co_await db_->run(std::move(exists))) throw Exception(QStringLiteral("Email already registered"));

    const QDateTime registeredAt = QDateTime::currentDateTime();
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

    auto write = [&tables, businesses = tables.businesses(), branches = tables.branches(), users, r, email, name,
                  businessName, registeredAt, businessId, branchId, userId,
                  payload](db::Executor& ex, const OutboxPasswords::Held& held) {
        // Hashed here, on the worker: Argon2id takes a noticeable moment.
        const QString passwordHash = hashPassword(r.password);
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
        // payload keeps it only where the keychain would not take it.
        OutboxPasswords::queueIn(ex, tables, held, QStringLiteral("register"), businessId, payload, userId,
                                 QStringLiteral("registrations"), userId, registeredAt);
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

}  // namespace vx
