/*
 * Reacts to session changes: each one that leaves a session schedules a delayed synchronisation
 * and, if the business name is unusable, an earlier repair from the local database. The repair
 * saves the session, which counts as a change itself and so comes back through the same handler. A
 * separate binding keeps the app currency in step with the same session value.
 */
#include "services/sync/startup_sync.h"

#include "core/utils/detached_task.h"
#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/business_name.h"
#include "core/utils/exceptions.h"
#include "core/providers/app_currency.h"
#include "data/local/app_database.h"
#include "data/local/tables/businesses_table.h"
#include "services/sync/sync_notifier.h"

#include "core/utils/logging.h"
#include <QPointer>
#include <QTimer>

namespace vx {

StartupSync::StartupSync(ProviderContainer& container) : container_(container) {}

void StartupSync::start() {
    if (started_) return;
    // Set before connecting, so a second call cannot connect the handler twice and double every
    // synchronisation.
    started_ = true;
    auto& session = container_.read(sessionProvider);
    connect(&session, &ValueNotifierBase::changed, this, &StartupSync::onSessionChanged);
    onSessionChanged();
}

bool StartupSync::hasUsableBusinessName(const QString& businessName, const QString& userName) {
    const QString trimmed = businessName.trimmed();
    // Both names are trimmed before comparing: " Ann " for the user "Ann" is not usable.
    return !trimmed.isEmpty() && trimmed != userName.trimmed() && isUsableBusinessName(trimmed);
}

void StartupSync::onSessionChanged() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) return;
    if (!hasUsableBusinessName(session->businessName, session->name)) {
        // Runs as soon as this change has been handled, well before the timer below.
        ProviderContainer* container = &container_;
        // The session is copied into the timer's callback, so the repair works on the one that was
        // checked even if another replaces it meanwhile.
        QTimer::singleShot(0, this, [container, repaired = *session] {
            runDetached(repairBusinessName(*container, repaired), QStringLiteral("The repair of the business name"));
        });
    }
    // Changes at 0 s and 1 s give two synchronisations, at 3 s and 4 s.
    container_.read(clockProvider).callLater(kDelay, this, [this] {
        runDetached(container_.read(syncProvider).sync(), QStringLiteral("The synchronisation after a session change"));
        emit syncStarted();
    });
}

QCoro::Task<void> StartupSync::repairBusinessName(ProviderContainer& container, AppSession session) {
    try {
        db::AppDatabase& database = container.read(db::dbProvider);
        const auto businesses = database.businesses();
        db::Query byId{.where = businesses.id().equals(session.businessId)};
        const std::optional<db::BusinessesData> row = co_await database.getSingleOrNull(businesses, byId);
        const QString name = row ? row->name.trimmed() : QString();
        // A missing row gives an empty name, which fails here too. This check also ends the cycle:
        // the saved name passes it, so the change that follows schedules no further repair.
        if (!hasUsableBusinessName(name, session.name)) co_return;
        AppSession repaired = session;
        repaired.businessName = name;
        repaired.language = row->language;
        co_await container.read(sessionNotifierProvider).save(repaired);
    } catch (...) {
        qCWarning(lcSync).noquote() << "Could not repair the business name:" << logTextOf(std::current_exception());
    }
}

const Provider<StartupSync> startupSyncProvider{
    "startupSyncProvider", [](ProviderContainer& c) { return std::make_shared<StartupSync>(c); }};

void bindCurrencyToSession(ProviderContainer& container) {
    auto& session = container.read(sessionProvider);
    auto& currency = container.read(appCurrencyProvider);
    auto apply = [&session, &currency] { currency.set(AppCurrency::forSession(session.value())); };
    QObject::connect(&session, &ValueNotifierBase::changed, &currency, apply);
    // The signal only reports later changes, so the current session is applied by hand.
    apply();
}

}  // namespace vx
