#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>

namespace vx {

// Secrets kept outside plain files: the system keychain, one service for the
// whole application. No call ever fails towards its caller: a read gives none,
// a write reports false.
//
// A keychain that does not answer in time is asked once: from the first call
// that gets no answer, the store counts as unavailable for the rest of the
// run, and every later call fails at once instead of waiting again.
class SecureStore {
public:
    // The entries that hold the passwords of unsent changes: "vx_pw_" and the
    // id of the queue row. They belong to their queue rows, not to the session.
    static constexpr const char* kQueuedPasswordPrefix = "vx_pw_";

    virtual ~SecureStore() = default;

    QCoro::Task<std::optional<QString>> read(QString key);
    // True when the value was stored.
    QCoro::Task<bool> write(QString key, QString value);
    QCoro::Task<void> remove(QString key);
    // Deletes every entry of the application.
    QCoro::Task<void> removeAll();
    // Deletes every entry of the application but those whose key starts with `keptPrefix`.
    QCoro::Task<void> removeAllExcept(QString keptPrefix);
    // False when the store surely holds nothing under the key; a cheap check
    // that spares a keychain round trip.
    virtual bool mayHold(const QString& key) const = 0;

    // False once a call has gone unanswered: nothing is asked of the keychain
    // again in this run.
    bool isAvailable() const { return available_; }

    // What the keychain made of one call.
    enum class Reply {
        done,      // carried out (a read that found nothing included)
        refused,   // answered with a failure
        noAnswer,  // no answer in time, or no keychain service at all
    };
    struct ReadReply {
        Reply reply = Reply::noAnswer;
        std::optional<QString> value;
    };

protected:
    virtual QCoro::Task<ReadReply> readEntry(QString key) = 0;
    virtual QCoro::Task<Reply> writeEntry(QString key, QString value) = 0;
    virtual QCoro::Task<Reply> removeEntry(QString key) = 0;
    // Every key that the store may hold, for removeAll().
    virtual QStringList keysToRemove() const = 0;

private:
    void note(Reply reply);

    bool available_ = true;
};

// The system keychain through QtKeychain, under the service "Vorlitrex".
// QtKeychain cannot list entries, so the names of the keys written (never
// their values) are kept in the preferences, to let removeAll() find them.
class KeychainStore : public SecureStore {
public:
    static constexpr const char* kService = "Vorlitrex";
    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

    // `timeout`: how long one call waits for the keychain's answer.
    explicit KeychainStore(std::chrono::milliseconds timeout = kDefaultTimeout) : timeout_(timeout) {}

    bool mayHold(const QString& key) const override;

protected:
    QCoro::Task<ReadReply> readEntry(QString key) override;
    QCoro::Task<Reply> writeEntry(QString key, QString value) override;
    QCoro::Task<Reply> removeEntry(QString key) override;
    QStringList keysToRemove() const override;

private:
    std::chrono::milliseconds timeout_;
};

// A store in memory, for tests and for a machine whose keychain is switched off.
class MemorySecureStore : public SecureStore {
public:
    // When false, every write is refused, as by a keychain that will not store.
    bool available = true;
    // When false, no call is answered, as on a machine whose keychain service
    // never replies: each one reports its time-out at once.
    bool answers = true;
    // The calls that reached the store (answered or not).
    int calls = 0;
    std::map<QString, QString> entries;

    bool mayHold(const QString& key) const override { return entries.count(key) != 0; }

protected:
    QCoro::Task<ReadReply> readEntry(QString key) override;
    QCoro::Task<Reply> writeEntry(QString key, QString value) override;
    QCoro::Task<Reply> removeEntry(QString key) override;
    QStringList keysToRemove() const override;
};

}  // namespace vx
