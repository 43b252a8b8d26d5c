#pragma once

#include "core/providers/provider_container.h"
#include "core/router/app_router.h"
#include "presentation/kit/router/app_pages.h"

#include <QWidget>

namespace vx {

// Builds the widgets of the router's pages: the screen of the page a match
// resolved to, with the arguments the match carries, inside its permission
// gate when the page has a key.
class ScreenFactory {
public:
    explicit ScreenFactory(ProviderContainer& container, const PageTable& pages = appPages())
        : container_(container), pages_(pages) {}

    // The screen alone (no gate); the page-not-found placeholder when nothing
    // matched.
    QWidget* buildScreen(const RouteMatch& match, QWidget* parent = nullptr) const;
    // The page the router shows: the screen, in a PermissionGate when guarded.
    QWidget* buildPage(const RouteMatch& match, QWidget* parent = nullptr) const;

private:
    ProviderContainer& container_;
    const PageTable& pages_;
};

}  // namespace vx
