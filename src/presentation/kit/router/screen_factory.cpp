/*
 * Turns a route match into a widget through the page table's build functions. A guarded match
 * yields a gate instead, holding a callback that runs the same building step when the gate wants
 * its screen.
 */
#include "presentation/kit/router/screen_factory.h"

#include "presentation/kit/router/permission_gate.h"
#include "presentation/kit/placeholders/placeholder_screen.h"

namespace vx {

QWidget* ScreenFactory::buildScreen(const RouteMatch& match, QWidget* parent) const {
    QWidget* screen = nullptr;
    if (const PageDefinition* page = pages_.pageOf(match); page && page->build) {
        screen = page->build(PageContext{container_, match, *page});
    } else {
        screen = new PageNotFoundScreen(match.location);
    }
    // Build functions are given no parent, so it is set here. setParent() also hides the widget,
    // so it has to be shown afterwards.
    if (parent) screen->setParent(parent);
    return screen;
}

QWidget* ScreenFactory::buildPage(const RouteMatch& match, QWidget* parent) const {
    if (!match.guarded()) return buildScreen(match, parent);
    return new PermissionGate(
        container_, match.permissionKey(),
        // The gate may build the screen long after this factory is gone.
        [&container = container_, &pages = pages_, match]() { return ScreenFactory(container, pages).buildScreen(match); },
        match.mainBranchOnly(), parent);
}

}  // namespace vx
