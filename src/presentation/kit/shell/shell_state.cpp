/*
 * Derives what the shell displays on each call from the router's path, the session and the
 * followed name, so no derived text can go stale. Changes in these three sources all raise the
 * same signal, on which a view reads everything again. Navigation requests go to the router, and a
 * regained connection starts a synchronisation.
 */
#include "presentation/kit/shell/shell_state.h"

#include "core/providers/session_provider.h"
#include "core/router/app_router.h"
#include "core/utils/business_name.h"
#include "core/utils/detached_task.h"
#include "core/utils/names.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/shell/shell_paths.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_notifier.h"

namespace vx {

ShellState::ShellState(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container), router_(container.read(appRouterProvider)), name_(container) {
    connect(&router_, &AppRouter::pagesChanged, this, &ShellState::changed);
    // The follower connected to the session in its own constructor, ahead of this line, so it has
    // restarted before listeners hear of a session change.
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &ShellState::changed);
    connect(&name_, &BusinessNameFollower::changed, this, &ShellState::changed);
    connect(&container_.read(isOnlineProvider), &Connectivity::onlineChanged, this, &ShellState::onOnlineChanged);
}

QString ShellState::path() const { return router_.current().path; }
QString ShellState::sceneTitle() const { return shell::sceneTitle(path()); }
QString ShellState::backLabel() const { return shell::backLabel(path()); }
QString ShellState::parentRoute() const { return shell::parentRoute(path()); }
int ShellState::mobileIndex() const { return shell::mobileIndex(path()); }
bool ShellState::showsBack() const { return path() != QLatin1String("/dashboard"); }

QString ShellState::businessName() const {
    // Only a missing value falls through to the session's name. A delivered empty text stays empty
    // and becomes the fallback name below.
    QString name = name_.value().value_or(
        usableSessionBusinessName(container_.read(sessionProvider).value()).value_or(QString()));
    return name.isEmpty() ? kFallbackBusinessName : name;
}

QString ShellState::businessInitials() const { return nameInitials(businessName()); }

void ShellState::goBack() {
    if (router_.canPop()) {
        router_.pop();
    } else {
        // With nothing to pop, an address of no page such as /a/b leads to /a.
        router_.go(parentRoute());
    }
}

void ShellState::selectDestination(int index) {
    // Indexes are positions in the destination array: 2 leads to /financials, while -1 or 5 is
    // ignored.
    if (index < 0 || index >= int(shell::kMobileDestinations.size())) return;
    const QString target = QString::fromLatin1(shell::kMobileDestinations[std::size_t(index)].path);
    // Already there, with nothing above it: a second signal of the same choice.
    if (!router_.canPop() && path() == target) return;
    router_.go(target);
}

void ShellState::onOnlineChanged(bool previous, bool current) {
    // Not awaited: the engine runs it on its own and ignores overlapping calls.
    if (!previous && current) {
        runDetached(container_.read(syncProvider).sync(), QStringLiteral("The synchronisation after reconnecting"));
    }
}

}  // namespace vx
