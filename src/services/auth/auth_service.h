#pragma once

#include "core/providers/app_session.h"
#include "data/local/app_database.h"
#include "services/sync/outbox_passwords.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vx {

// The password hash that the users table stores: Argon2id with a random salt
// per password, in libsodium's self-describing text form.
QString hashPassword(const QString& password);

// True when the password matches the stored hash: the Argon2id form, or the
// form of files written by earlier versions (64 hexadecimal digits of one
// SHA-256 over a fixed salt and the password).
bool verifyPassword(const QString& password, const QString& storedHash);

// True for a hash of the earlier form, which a successful sign-in replaces.
bool isLegacyPasswordHash(const QString& storedHash);

// An e-mail address as the system stores and compares it: trimmed, lower case.
QString normalizeEmail(const QString& email);

// What the registration form gives.
struct Registration {
    QString name;
    QString email;
    QString password;
    QString businessName;
    QString currency;
    QString language;
    bool manufacturingEnabled = false;
    std::optional<QString> businessType;
    std::optional<QString> phone;    // trimmed, none when empty
    std::optional<QString> address;  // trimmed, none when empty
};

// The device side of authentication: the offline sign-in against the local
// users table, and the offline registration of a new business.
class AuthService {
public:
    // For the sign-in.
    explicit AuthService(db::AppDatabase& db) : db_(&db) {}
    // For the registration too: its password goes to the keychain through the
    // outbox's passwords, never into the database file.
    AuthService(db::AppDatabase& db, OutboxPasswords& passwords) : db_(&db), passwords_(&passwords) {}

    // The session of the active user with this address and password. Fails with
    // "No account found for this email" or "Incorrect password".
    QCoro::Task<AppSession> loginOffline(QString email, QString password);

    // Writes the business, its main branch, its administrator and the queue row
    // of the registration in one transaction, and gives the administrator's
    // session (not saved). The password of the queue row's payload is held by
    // the keychain from the start; where the keychain does not take it, it stays
    // in the payload until the registration is sent. Fails with "Email already
    // registered". Needs the outbox's passwords (the second constructor).
    QCoro::Task<AppSession> registerOffline(Registration registration);

private:
    db::AppDatabase* db_;
    OutboxPasswords* passwords_ = nullptr;
};

}  // namespace vx
