#include "core/platform/keychain_store.h"

#include "core/providers/session_provider.h"

#include <QCoroSignal>
#include <QSettings>
#include <QStringList>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <chrono>

namespace vx {

namespace {

const QString kIndexKey = QStringLiteral("keychain/keys");

// Counts the changes that the stores of this process made to the index of
// keys, so that each store knows when the copy it keeps is out of date.
std::atomic<quint64> keyIndexChanges{0};

void remember(const QString& key) {
    QSettings settings;
    QStringList keys = settings.value(kIndexKey).toStringList();
    if (!keys.contains(key)) {
        keys << key;
        settings.setValue(kIndexKey, keys);
    }
    ++keyIndexChanges;
}

void forget(const QString& key) {
    QSettings settings;
    QStringList keys = settings.value(kIndexKey).toStringList();
    if (keys.removeAll(key) > 0) settings.setValue(kIndexKey, keys);
    ++keyIndexChanges;
}

// Runs the job, waiting at most the time-out for it. A job that times out is
// not deleted until it has finished, however late: a keychain that shows a
// prompt (a new or locked keyring) answers only when the person does, and
// the service then calls back into the job, which must still exist.
template <class Job>
QCoro::Task<SecureStore::Reply> runJob(Job* job, std::chrono::milliseconds timeout) {
    using Reply = SecureStore::Reply;
    job->setAutoDelete(false);
    job->start();
    // The awaiter resumes through a queued call on the job, so the job must
    // live until then: a finished job is deleted here, not as it finishes.
    auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    if (!finished.has_value()) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return Reply::noAnswer;
    }
    job->deleteLater();
    switch (job->error()) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound: co_return Reply::done;
    // No keychain service on the machine: as good as one that never answers.
    case QKeychain::NoBackendAvailable: co_return Reply::noAnswer;
    default: co_return Reply::refused;
    }
}

}  // namespace

// --- The system keychain ---------------------------------------------------------------

QCoro::Task<SecureStore::ReadReply> KeychainStore::readEntry(QString key, Wait wait) {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
    job->setKey(key);
    ReadReply answer;
    answer.reply = co_await runJob(job, timeoutFor(wait));
    // Deleted later, not yet; an entry that is not there gives none.
    if (answer.reply == Reply::done && job->error() == QKeychain::NoError) answer.value = job->textData();
    co_return answer;
}

QCoro::Task<SecureStore::Reply> KeychainStore::writeEntry(QString key, QString value, Wait wait) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
    job->setKey(key);
    job->setTextData(value);
    // Remembered first: a write that outlives the wait may still land later,
    // and removeAll() must find it then.
    remember(key);
    const Reply reply = co_await runJob(job, timeoutFor(wait));
    co_return reply;
}

QCoro::Task<SecureStore::Reply> KeychainStore::removeEntry(QString key, Wait wait) {
    auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
    job->setKey(key);
    // Kept in the index when the keychain did not answer: the entry may still
    // be there, and a later removeAll() tries again.
    const Reply reply = co_await runJob(job, timeoutFor(wait));
    if (reply == Reply::done) forget(key);
    co_return reply;
}

QStringList KeychainStore::keysToRemove() const {
    QStringList keys = QSettings().value(kIndexKey).toStringList();
    for (const char* fixed : {"vx_session", "vx_access", "vx_refresh"}) {
        if (!keys.contains(QLatin1String(fixed))) keys << QString::fromLatin1(fixed);
    }
    return keys;
}

bool KeychainStore::mayHold(const QString& key) const {
    // The preferences are read again only after a store of this process has
    // written or removed a key: the upload asks once per queued row.
    const quint64 changes = keyIndexChanges.load();
    if (!indexRead_ || indexReadAt_ != changes) {
        const QStringList keys = QSettings().value(kIndexKey).toStringList();
        index_ = QSet<QString>(keys.begin(), keys.end());
        indexReadAt_ = changes;
        indexRead_ = true;
    }
    return index_.contains(key);
}

const Provider<SecureStore> secureStoreProvider{
    "secureStoreProvider", [](ProviderContainer&) -> std::shared_ptr<SecureStore> { return std::make_shared<KeychainStore>(); }};

}  // namespace vx
