#pragma once

#include "core/providers/secure_store.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>

namespace vx {

// The system keychain through QtKeychain, under the service "Vorlitrex".
// QtKeychain cannot list entries, so the names of the keys written (never
// their values) are kept in the preferences, to let removeAll() find them.
// mayHold() answers from a copy of that index, read again whenever a store
// of the process has changed it since.
class KeychainStore : public SecureStore {
public:
    static constexpr const char* kService = "Vorlitrex";
    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};
    static constexpr std::chrono::milliseconds kDefaultPromptTimeout{180000};

    // `timeout`: how long a call waits for the keychain's answer before the
    // keychain has answered once; `promptTimeout`: after that.
    explicit KeychainStore(std::chrono::milliseconds timeout = kDefaultTimeout,
                           std::chrono::milliseconds promptTimeout = kDefaultPromptTimeout)
        : timeout_(timeout), promptTimeout_(promptTimeout) {}

    bool mayHold(const QString& key) const override;

protected:
    QCoro::Task<ReadReply> readEntry(QString key, Wait wait) override;
    QCoro::Task<Reply> writeEntry(QString key, QString value, Wait wait) override;
    QCoro::Task<Reply> removeEntry(QString key, Wait wait) override;
    QStringList keysToRemove() const override;

private:
    std::chrono::milliseconds timeoutFor(Wait wait) const { return wait == Wait::brief ? timeout_ : promptTimeout_; }

    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds promptTimeout_;
    // The index of keys as last read, and the count of index changes then.
    mutable QSet<QString> index_;
    mutable quint64 indexReadAt_ = 0;
    mutable bool indexRead_ = false;
};

}  // namespace vx
