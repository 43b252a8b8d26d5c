#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace vx {

// Secrets kept outside plain files: the system keychain, one service for the
// whole application. No call ever fails towards its caller: a read gives none,
// a write reports false.
//
// A keychain that does not answer in time is asked once: from the first call
// that gets no answer, the store counts as unavailable for the rest of the
// run, and every later call fails at once instead of waiting again.
//
// Until the keychain has answered once in the run, a call waits briefly: on a
// machine whose keychain service hangs, that is all the start costs. Once it
// has answered, the keychain is known to be there, and a call that takes long
// is waiting for the person (a prompt to create or unlock a keyring): it is
// given minutes, so that a password typed into the prompt is not taken for
// silence and the secret is not left in the database file instead.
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
    // True once the keychain has answered a call in this run.
    bool hasAnswered() const { return answered_; }

    // How long a call may wait for the keychain's answer.
    enum class Wait {
        brief,      // the keychain has not answered yet in this run
        forPerson,  // it has: a slow answer is a prompt in front of the person
    };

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
    virtual QCoro::Task<ReadReply> readEntry(QString key, Wait wait) = 0;
    virtual QCoro::Task<Reply> writeEntry(QString key, QString value, Wait wait) = 0;
    virtual QCoro::Task<Reply> removeEntry(QString key, Wait wait) = 0;
    // Every key that the store may hold, for removeAll().
    virtual QStringList keysToRemove() const = 0;

private:
    Wait wait() const { return answered_ ? Wait::forPerson : Wait::brief; }
    void note(Reply reply);

    bool available_ = true;
    bool answered_ = false;
};

// A store in memory, for tests and for a machine whose keychain is switched off.
class MemorySecureStore : public SecureStore {
public:
    // When false, every write is refused, as by a keychain that will not store.
    bool available = true;
    // When false, no call is answered, as on a machine whose keychain service
    // never replies: each one reports its time-out at once.
    bool answers = true;
    // The calls that reached the store (answered or not), and how long each might wait.
    int calls = 0;
    std::vector<Wait> waits;
    std::map<QString, QString> entries;

    bool mayHold(const QString& key) const override { return entries.count(key) != 0; }

protected:
    QCoro::Task<ReadReply> readEntry(QString key, Wait wait) override;
    QCoro::Task<Reply> writeEntry(QString key, QString value, Wait wait) override;
    QCoro::Task<Reply> removeEntry(QString key, Wait wait) override;
    QStringList keysToRemove() const override;
};

}  // namespace vx
