#pragma once

#include "core/platform/clock.h"
#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/exceptions.h"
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

// Thrown when the server answered the sign-in with a refusal (a wrong
// password, an unknown or blocked account, a malformed request). Such an
// answer is final: the device's own check is not tried.
class LoginRefused : public Exception {
public:
    LoginRefused(int status, const QString& message) : Exception(message), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

// Whether the server refused (true) or could not give an answer (false) for
// an HTTP status of a failed request; 0 means no answer at all.
bool isServerRefusal(int status);

// Authentication: the offline sign-in against the local users table, the
// offline registration of a new business, and the whole sign-in of the
// sign-in page (online against the server when the device is online, with
// the device's own check as the fallback).
class AuthService {
public:
    // The device-side sign-in only. The times it writes (the last sign-in,
    // the registration) come from `clock`.
    explicit AuthService(db::AppDatabase& db, Clock& clock = Clock::system()) : db_(&db), clock_(&clock) {}
    // The registration too: its password goes to the keychain through the
    // outbox's passwords, never into the database file.
    AuthService(db::AppDatabase& db, OutboxPasswords& passwords, Clock& clock = Clock::system())
        : db_(&db), passwords_(&passwords), clock_(&clock) {}
    // Everything: it reaches the REST client, the session holder, the
    // synchronisation engine, the outbox's passwords and the application's
    // clock through the container.
    explicit AuthService(ProviderContainer& container);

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

    // The session the server gives for the address (trimmed, not lower-cased)
    // and password, with its tokens stored; none when the server could not
    // answer (no connection, a time-out, a server fault, an answer of another
    // shape) or the tokens could not be stored. Throws LoginRefused when the
    // server refused.
    QCoro::Task<std::optional<AppSession>> loginOnline(QString email, QString password);

    // One sign-in, `online` as the device's connectivity decided it when the
    // sign-in began. Online, the server's session (the device's check when
    // the server cannot answer), kept on the device for a later offline
    // sign-in; offline, the device's check. The session is saved; after an
    // online sign-in the first synchronisation runs and is waited for, and
    // the session it may have saved is the one given. Failures of the
    // device's check and of the save are thrown; failures of the caching go
    // to the debug output only. Needs the container.
    QCoro::Task<AppSession> signIn(QString email, QString password, bool online);

    // Removes the sent queue rows of every business but this one; their
    // unsent changes stay until they are sent.
    QCoro::Task<void> forgetOtherBusinesses(QString businessId);

private:
    ProviderContainer& container() const;

    db::AppDatabase* db_;
    ProviderContainer* container_ = nullptr;
    OutboxPasswords* passwords_ = nullptr;
    Clock* clock_;
};

}  // namespace vx
