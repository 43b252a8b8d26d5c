#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "core/providers/secure_store.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

namespace vx {

// The device store of keyed texts: a file "vx_<key>.json" in the documents
// directory, with the keychain as the fallback. Nothing here fails towards
// its caller.
class DeviceStorage {
public:
    explicit DeviceStorage(SecureStore& keychain) : keychain_(keychain) {}

    // The file's text when the file exists, else the keychain entry, else none.
    QCoro::Task<std::optional<QString>> readFromStorage(QString key);
    // Writes the file; true when it was written.
    QCoro::Task<bool> writeToStorage(QString key, QString value);
    // Deletes the keychain entry and the file.
    QCoro::Task<void> deleteFromStorage(QString key);

    static QString filePath(const QString& key);

private:
    SecureStore& keychain_;
};

// Holds the current session: loading while the stored one is read at start,
// then a session or none. Each save or clear publishes a new state.
class SessionNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kStorageKey = "vx_session";

    explicit SessionNotifier(SecureStore& keychain);

    const AsyncValue<std::optional<AppSession>>& state() const { return state_; }
    bool isLoading() const { return state_.isLoading(); }
    // The session, or none while loading or signed out.
    std::optional<AppSession> session() const;

    // Reads the stored session; a damaged or missing one gives none.
    QCoro::Task<void> build();
    // Stores the session (file, else keychain), then publishes it, stored or not.
    QCoro::Task<void> save(AppSession session);
    // Deletes the stored copies and every keychain entry but the passwords of
    // unsent changes (the tokens included), then publishes none.
    QCoro::Task<void> clear();

signals:
    void changed();

private:
    QCoro::Task<std::optional<QString>> readSession();
    QCoro::Task<void> writeSession(QString text);
    QCoro::Task<void> deleteSession();
    void publish(AsyncValue<std::optional<AppSession>> state);

    SecureStore& keychain_;
    DeviceStorage storage_;
    AsyncValue<std::optional<AppSession>> state_;
};

// The application's keychain: the system's (KeychainStore, core/platform),
// unless a test overrides it.
extern const Provider<SecureStore> secureStoreProvider;
// The session holder; it starts reading the stored session when first read.
extern const Provider<SessionNotifier> sessionNotifierProvider;
// The current session, or none while loading or signed out.
extern const Provider<ValueNotifier<std::optional<AppSession>>> sessionProvider;

}  // namespace vx
