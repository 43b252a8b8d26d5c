/*
 * Holds the shared service helpers that need no template: checks that throw when they refuse, the
 * making of ids, and the announcement after a write. A check returns normally or throws, so a
 * caller runs it before the step it protects. The only state kept here between calls is the
 * optional seeded generator, which newId and drawIdsFrom share under one mutex.
 */
#include "services/kit/service_kit.h"

#include "core/providers/session_provider.h"
#include "services/auth/permissions.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUuid>
#include <cstring>
#include <mutex>
#include <random>

#include <stdexcept>
#include <string>

namespace vx::kit {

namespace {

struct KitText {
    Q_DECLARE_TR_FUNCTIONS(ServiceKit)
};

}  // namespace

QString notLoggedInMessage() { return KitText::tr("Not logged in. Please log in again."); }

AppSession requireSession(ProviderContainer& container) {
    return requireSession(container.read(sessionProvider).value());
}

AppSession requireSession(const std::optional<AppSession>& session) {
    if (!session) throw Exception(notLoggedInMessage());
    return *session;
}

void requireAdmin(const AppSession& session, const QString& refusal) {
    if (!session.isAdmin()) throw Exception(refusal);
}

void requirePermission(db::Executor& ex, const AppSession& session, const char* key, const QString& refusal) {
    // An admin passes before the grants are read, so this path needs no read through the executor.
    if (session.isAdmin()) return;
    if (!sessionCan(session, readPermissionKeys(ex, session), QString::fromLatin1(key))) throw Exception(refusal);
}

namespace detail {

void checkUpdatePayload(const char* table, size_t keysGiven, size_t keysSent, size_t changedSent) {
    // With id, business_id and two changed columns, keysGiven and keysSent are 4 and changedSent
    // is 2 + 2 = 4, which passes; a third changed column missing from the keys makes changedSent 5
    // and throws.
    if (keysSent != keysGiven || keysSent != changedSent) {
        throw std::logic_error(std::string("The update of ") + table +
                               " names other columns in its payload than it changes.");
    }
}

}  // namespace detail

QCoro::Task<void> announce(ProviderContainer& container, Announcement announcement) {
    SyncNotifier& sync = container.read(syncProvider);
    if (announcement.syncWhat) {
        co_await sync.announceWrite(*announcement.syncWhat);
    } else {
        co_await sync.publishPending();
    }
}

namespace {
std::mutex idDrawsMutex;
std::optional<std::mt19937_64> idDraws;
}  // namespace

QString newId() {
    {
        const std::lock_guard lock(idDrawsMutex);
        if (idDraws) {
            // Two 64-bit draws fill the 16 bytes, so each id moves the generator on by exactly two
            // steps.
            QByteArray bytes(16, '\0');
            for (int at = 0; at < 16; at += 8) {
                const quint64 drawn = (*idDraws)();
                std::memcpy(bytes.data() + at, &drawn, sizeof drawn);
            }
            // (A version 4 UUID, as the random ones are.)
            bytes[6] = char((bytes[6] & 0x0f) | 0x40);
            // The top two bits become 10, the UUID variant: 0xff turns into 0xbf.
            bytes[8] = char((bytes[8] & 0x3f) | 0x80);
            return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
        }
    }
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void drawIdsFrom(std::optional<quint64> seed) {
    const std::lock_guard lock(idDrawsMutex);
    if (seed) {
        // Restarts the sequence even when the same seed is given again.
        idDraws.emplace(*seed);
    } else {
        idDraws.reset();
    }
}

std::optional<QString> trimmedOrNone(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

void checkEnteredAmount(Money amount, AmountRules rules) {
    rules.required = true;
    const FieldReading<Money> reading = readAmountField(amount.toText(), rules);
    if (!reading) throw Exception(reading.message);
}

QString stockCeilingMessage(const QString& productName, qint64 wouldBe) {
    // Fixed to English so that the digits are grouped the same way whatever the system locale, as
    // in 1,000,000.
    const QLocale english(QLocale::English);
    return KitText::tr("%1 would have %2 in stock, more than the %3 a product can hold.")
        .arg(productName, english.toString(wouldBe), english.toString(kStockCeiling));
}

qint64 checkedStock(const QString& productName, qint64 wouldBe) {
    // The ceiling itself is allowed: 999,999 is returned, 1,000,000 throws.
    if (wouldBe > kStockCeiling) throw Exception(stockCeilingMessage(productName, wouldBe));
    return wouldBe;
}

}  // namespace vx::kit
