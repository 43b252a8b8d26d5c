#pragma once

#include "core/providers/provider_container.h"
#include "core/router/app_router.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

namespace vx {

// Builds the widgets of the router's pages: the screen that a match names,
// with the arguments the match carries, inside its permission gate when the
// route has a key.
class ScreenFactory {
public:
    using Builder = std::function<QWidget*(ProviderContainer&, const RouteMatch&)>;

    explicit ScreenFactory(ProviderContainer& container) : container_(container) {}

    // The builders by screen name; every screen of the route table has one.
    static const QHash<QString, Builder>& builders();

    // The screen alone (no gate); the page-not-found placeholder when nothing
    // matched or no builder knows the screen.
    QWidget* buildScreen(const RouteMatch& match, QWidget* parent = nullptr) const;
    // The page the router shows: the screen, in a PermissionGate when guarded.
    QWidget* buildPage(const RouteMatch& match, QWidget* parent = nullptr) const;

private:
    ProviderContainer& container_;
};

}  // namespace vx
