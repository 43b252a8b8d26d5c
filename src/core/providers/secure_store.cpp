/*
 * Puts one gate in front of every keychain call. Each public call checks available_, awaits the
 * backend's entry method with the patience wait() allows, and passes the reply to note(), which
 * updates the two flags that steer the next call. Bulk removal goes through the same remove(), key
 * by key, so it stops reaching the backend once a reply is missing. The in-memory backend records
 * the calls that get past the gate.
 */
#include "core/providers/secure_store.h"

#include "core/utils/logging.h"

namespace vx {

// --- The common part: a keychain that stops answering is asked no more ---------------

void SecureStore::note(Reply reply) {
    if (reply != Reply::noAnswer) answered_ = true;
    // A refusal leaves the store available; only silence closes it. Testing available_ as well
    // keeps the warning to one when several overlapping calls go unanswered.
    if (reply == Reply::noAnswer && available_) {
        available_ = false;
        qCWarning(lcAuth) << "The system keychain does not answer; it is not asked again until the application restarts";
    }
}

QCoro::Task<std::optional<QString>> SecureStore::read(QString key) {
    if (!available_) co_return std::nullopt;
    ReadReply answer = co_await readEntry(key, wait());
    note(answer.reply);
    std::optional<QString> value;
    // A missing entry is also `done`, with an empty value, so callers get none for both absence
    // and failure.
    if (answer.reply == Reply::done) value = std::move(answer.value);
    co_return value;
}

QCoro::Task<bool> SecureStore::write(QString key, QString value) {
    if (!available_) co_return false;
    const Reply reply = co_await writeEntry(key, value, wait());
    note(reply);
    co_return reply == Reply::done;
}

QCoro::Task<void> SecureStore::remove(QString key) {
    if (!available_) co_return;
    const Reply reply = co_await removeEntry(key, wait());
    note(reply);
}

QCoro::Task<void> SecureStore::removeAll() { co_await removeAllExcept(QString()); }

QCoro::Task<void> SecureStore::removeAllExcept(QString keptPrefix) {
    // The keys are listed before the first removal, because remove() may change the container they
    // come from, as the map in memory does.
    const QStringList keys = keysToRemove();
    for (const QString& key : keys) {
        // Every string starts with the empty string, so without the isEmpty() test removeAll()
        // would keep everything.
        if (!keptPrefix.isEmpty() && key.startsWith(keptPrefix)) continue;
        co_await remove(key);
    }
}

// --- In memory ----------------------------------------------------------------------------

QCoro::Task<SecureStore::ReadReply> MemorySecureStore::readEntry(QString key, Wait wait) {
    ++calls;
    waits.push_back(wait);
    ReadReply answer;
    if (!answers) co_return answer;
    answer.reply = Reply::done;
    if (auto it = entries.find(key); it != entries.end()) answer.value = it->second;
    co_return answer;
}

QCoro::Task<SecureStore::Reply> MemorySecureStore::writeEntry(QString key, QString value, Wait wait) {
    ++calls;
    waits.push_back(wait);
    if (!answers) co_return Reply::noAnswer;
    // Only writes look at `available`; reads and removals still succeed while it is false.
    if (!available) co_return Reply::refused;
    entries[key] = value;
    co_return Reply::done;
}

QCoro::Task<SecureStore::Reply> MemorySecureStore::removeEntry(QString key, Wait wait) {
    ++calls;
    waits.push_back(wait);
    if (!answers) co_return Reply::noAnswer;
    entries.erase(key);
    co_return Reply::done;
}

QStringList MemorySecureStore::keysToRemove() const {
    QStringList keys;
    for (const auto& [key, value] : entries) keys << key;
    return keys;
}

}  // namespace vx
