/*
 * Keeps the session across restarts and announces each change of it. At start the stored text is
 * read, parsed and published; saving and clearing touch the storage first and publish afterwards.
 * The file is preferred and the keychain stands in for it, so reading and deleting consider both
 * places. The second provider mirrors the holder's state into a plain value that is set again at
 * each changed() signal.
 */
#include "core/providers/session_provider.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace vx {

QString DeviceStorage::filePath(const QString& key) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty path means there is no documents directory: reads then go to the keychain and
    // writes report false.
    if (documents.isEmpty()) return {};
    return documents + QStringLiteral("/vx_") + key + QStringLiteral(".json");
}

QCoro::Task<std::optional<QString>> DeviceStorage::readFromStorage(QString key) {
    const QString path = filePath(key);
    if (!path.isEmpty() && QFile::exists(path)) {
        QFile file(path);
        // A file that exists but cannot be opened falls through to the keychain; one that opens
        // wins, even when it is empty.
        if (file.open(QIODevice::ReadOnly)) co_return QString::fromUtf8(file.readAll());
    }
    co_return co_await keychain_.read(key);
}

QCoro::Task<bool> DeviceStorage::writeToStorage(QString key, QString value) {
    const QString path = filePath(key);
    if (path.isEmpty()) co_return false;
    // QSaveFile does not create missing directories, so opening would fail without this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written whole to a temporary file, then put in place: a crash leaves the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) co_return false;
    file.write(value.toUtf8());
    // commit() also fails when an earlier write failed, so the result of write() needs no check of
    // its own.
    co_return file.commit();
}

QCoro::Task<void> DeviceStorage::deleteFromStorage(QString key) {
    co_await keychain_.remove(key);
    const QString path = filePath(key);
    if (!path.isEmpty() && QFile::exists(path)) QFile::remove(path);
}

SessionNotifier::SessionNotifier(SecureStore& keychain) : keychain_(keychain), storage_(keychain) {}

std::optional<AppSession> SessionNotifier::session() const {
    // The value is itself optional: "loaded, but signed out" and "still loading" both come out as
    // none here. Code that must tell them apart, such as redirectFor(), reads state() instead.
    return state_.hasValue() ? state_.value() : std::nullopt;
}

void SessionNotifier::publish(AsyncValue<std::optional<AppSession>> state) {
    // The state is stored before the signal, because connected slots read it back through
    // session() or state().
    state_ = std::move(state);
    emit changed();
}

QCoro::Task<void> SessionNotifier::build() {
    std::optional<AppSession> loaded;
    if (auto text = co_await readSession()) {
        try {
            const auto json = nlohmann::ordered_json::parse(text->toStdString());
            loaded = AppSession::fromJson(json);
        } catch (const std::exception&) {
            // A damaged copy: signed out until the next save replaces it.
            loaded.reset();
        }
    }
    // Reached with or without a stored session, since this is what ends the loading state; until
    // then redirectFor() sends nobody anywhere.
    publish(AsyncValue<std::optional<AppSession>>::data(loaded));
}

QCoro::Task<void> SessionNotifier::save(AppSession session) {
    co_await writeSession(QString::fromStdString(session.toJson().dump()));
    publish(AsyncValue<std::optional<AppSession>>::data(std::move(session)));
}

QCoro::Task<void> SessionNotifier::clear() {
    co_await deleteSession();
    publish(AsyncValue<std::optional<AppSession>>::data(std::nullopt));
}

QCoro::Task<std::optional<QString>> SessionNotifier::readSession() {
    co_return co_await storage_.readFromStorage(QString::fromLatin1(kStorageKey));
}

QCoro::Task<void> SessionNotifier::writeSession(QString text) {
    const QString key = QString::fromLatin1(kStorageKey);
    // The keychain is written only when the file could not be.
    if (!co_await storage_.writeToStorage(key, text)) co_await keychain_.write(key, text);
}

QCoro::Task<void> SessionNotifier::deleteSession() {
    co_await storage_.deleteFromStorage(QString::fromLatin1(kStorageKey));
    // The passwords of unsent changes stay with their queue rows: a sign-in
    // again to the same business sends them.
    co_await keychain_.removeAllExcept(QString::fromLatin1(SecureStore::kQueuedPasswordPrefix));
}

const Provider<SessionNotifier> sessionNotifierProvider{
    "sessionNotifierProvider", [](ProviderContainer& c) {
        auto notifier = std::make_shared<SessionNotifier>(c.read(secureStoreProvider));
        // The task is not awaited: it runs until it first has to wait and goes on from the event
        // loop, so the holder may be handed out while still loading.
        notifier->build();
        return notifier;
    }};

const Provider<ValueNotifier<std::optional<AppSession>>> sessionProvider{
    "sessionProvider", [](ProviderContainer& c) {
        SessionNotifier& notifier = c.read(sessionNotifierProvider);
        // Seeded with the current session, because a changed() emitted before the connection below
        // is not repeated.
        auto value = std::make_shared<ValueNotifier<std::optional<AppSession>>>(notifier.session());
        // With the value as context object, the connection ends when the value is destroyed, so
        // `v` is not used after that.
        QObject::connect(&notifier, &SessionNotifier::changed, value.get(),
                         [v = value.get(), &notifier] { v->set(notifier.session()); });
        return value;
    }};

}  // namespace vx
