#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>

namespace vx {

// The synchronisation that follows each change of the session: a while after
// every change (the load of the stored session at start, a sign-in, each
// save), one synchronisation starts. When the session's business name is a
// placeholder (or the user's own name), the name is first repaired from the
// local businesses row.
//
// Scheduled synchronisations are never cancelled: one scheduled before a
// session change still starts, and the engine decides what it does then.
class StartupSync : public QObject {
    Q_OBJECT
public:
    // How long after a session change the synchronisation starts, on the
    // application's clock.
    static constexpr std::chrono::milliseconds kDelay{3000};

    explicit StartupSync(ProviderContainer& container);

    // Follows the session from now on, and reacts to the current one at once.
    // Calling it again does nothing.
    void start();

    // Whether the session's business name can be shown as it is: the trimmed
    // name is not empty, differs from the user's trimmed name (exactly, case
    // counts) and is no placeholder.
    static bool hasUsableBusinessName(const QString& businessName, const QString& userName);

    // Replaces a placeholder business name of `session` with the name and the
    // language of its businesses row, when that row's name is usable. Nothing
    // is saved otherwise. Failures are logged, never thrown.
    static QCoro::Task<void> repairBusinessName(ProviderContainer& container, AppSession session);

signals:
    // After each synchronisation this object started.
    void syncStarted();

private:
    void onSessionChanged();

    ProviderContainer& container_;
    bool started_ = false;
};

extern const Provider<StartupSync> startupSyncProvider;

// Keeps the money formatter's currency at the session's (at "UGX" without a
// session), from now on.
void bindCurrencyToSession(ProviderContainer& container);

}  // namespace vx
