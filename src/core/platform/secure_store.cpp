#include "core/platform/secure_store.h"

#include <QCoroSignal>
#include <QSettings>
#include <QStringList>

#include <qt6keychain/keychain.h>

#include <chrono>

namespace vx {

namespace {

using namespace std::chrono_literals;

// A keychain that does not answer (no service on the bus) must not hang the caller.
constexpr auto kKeychainTimeout = 5s;

const QString kIndexKey = QStringLiteral("keychain/keys");

void remember(const QString& key) {
    QSettings settings;
    QStringList keys = settings.value(kIndexKey).toStringList();
    if (!keys.contains(key)) {
        keys << key;
        settings.setValue(kIndexKey, keys);
    }
}

void forget(const QString& key) {
    QSettings settings;
    QStringList keys = settings.value(kIndexKey).toStringList();
    if (keys.removeAll(key) > 0) settings.setValue(kIndexKey, keys);
}

// Runs the job, waiting at most the time-out for it. A job that times out is
// not deleted until it has finished, however late: a keychain that shows a
// prompt (a new or locked keyring) answers only when the person does, and
// the service then calls back into the job, which must still exist.
template <class Job>
QCoro::Task<bool> runJob(Job* job) {
    job->setAutoDelete(false);
    job->start();
    // The awaiter resumes through a queued call on the job, so the job must
    // live until then: a finished job is deleted here, not as it finishes.
    auto finished = co_await qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
    if (!finished.has_value()) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return false;
    }
    job->deleteLater();
    co_return job->error() == QKeychain::NoError;
}

}  // namespace

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
    job->setKey(key);
    const bool ok = co_await runJob(job);
    std::optional<QString> value;
    if (ok) value = job->textData();  // deleted later, not yet
    co_return value;
}

QCoro::Task<bool> KeychainStore::write(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
    job->setKey(key);
    job->setTextData(value);
    // Remembered first: a write that outlives the wait may still land later,
    // and removeAll() must find it then.
    remember(key);
    const bool ok = co_await runJob(job);
    co_return ok;
}

QCoro::Task<void> KeychainStore::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
    job->setKey(key);
    // Kept in the index when the keychain did not answer in time: the entry
    // may still be there, and a later removeAll() tries again.
    const bool ok = co_await runJob(job);
    if (ok) forget(key);
}

QCoro::Task<void> KeychainStore::removeAll() {
    QStringList keys = QSettings().value(kIndexKey).toStringList();
    for (const char* fixed : {"vx_session", "vx_access", "vx_refresh"}) {
        if (!keys.contains(QLatin1String(fixed))) keys << QString::fromLatin1(fixed);
    }
    // Each removal that the keychain confirms leaves the index; the others stay for another try.
    for (const QString& key : keys) co_await remove(key);
}

bool KeychainStore::mayHold(const QString& key) const {
    return QSettings().value(kIndexKey).toStringList().contains(key);
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    auto it = entries.find(key);
    if (it == entries.end()) co_return std::nullopt;
    // A copy first: GCC 12 moves from the operand of co_return, even from a member.
    std::optional<QString> value = it->second;
    co_return value;
}

QCoro::Task<bool> MemorySecureStore::write(QString key, QString value) {
    if (!available) co_return false;
    entries[key] = value;
    co_return true;
}

QCoro::Task<void> MemorySecureStore::remove(QString key) {
    entries.erase(key);
    co_return;
}

QCoro::Task<void> MemorySecureStore::removeAll() {
    entries.clear();
    co_return;
}

}  // namespace vx
