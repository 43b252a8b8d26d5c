#pragma once

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>

namespace vx {

// Secrets kept outside plain files: the system keychain, one service for the
// whole application. No call ever fails towards its caller: a read gives none,
// a write reports false.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // True when the value was stored.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    // Deletes every entry of the application.
    virtual QCoro::Task<void> removeAll() = 0;
    // False when the store surely holds nothing under the key; a cheap check
    // that spares a keychain round trip.
    virtual bool mayHold(const QString& key) const = 0;
};

// The system keychain through QtKeychain, under the service "Vorlitrex".
// QtKeychain cannot list entries, so the names of the keys written (never
// their values) are kept in the preferences, to let removeAll() find them.
class KeychainStore : public SecureStore {
public:
    static constexpr const char* kService = "Vorlitrex";

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> removeAll() override;
    bool mayHold(const QString& key) const override;
};

// A store in memory, for tests and for a machine whose keychain is switched off.
class MemorySecureStore : public SecureStore {
public:
    // When false, every write fails, as on a machine without a keychain service.
    bool available = true;
    std::map<QString, QString> entries;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> removeAll() override;
    bool mayHold(const QString& key) const override { return entries.count(key) != 0; }
};

}  // namespace vx
