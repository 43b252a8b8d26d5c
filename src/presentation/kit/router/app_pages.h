#pragma once

#include "core/providers/provider_container.h"
#include "core/router/app_router.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace vx {

struct PageDefinition;

// What a page's builder is given.
struct PageContext {
    ProviderContainer& container;
    const RouteMatch& match;
    const PageDefinition& page;
};

// Makes a page's screen, without its permission gate.
using PageBuilder = std::function<QWidget*(const PageContext&)>;

// One page of the application, as its area defines it: the route the router
// matches, the key of its gate, the texts and the parent the shell shows for
// it, and how its screen is made. The router, the screen factory, the
// shell's title and back control and the main menu all read these.
struct PageDefinition {
    const char* path;                     // "/orders/:id"
    const char* screen;                   // "OrderDetailScreen"
    const char* permissionKey = nullptr;  // a permission_keys constant; none: not guarded
    bool mainBranchOnly = false;          // the gate also wants a user who may manage permissions
    const char* title = nullptr;          // the shell's area title; none outside the shell
    const char* parent = nullptr;         // where the back control leads when nothing can be popped
    const char* backLabel = nullptr;      // the back control's text; none: taken from the path
    std::vector<RouteArg> args = {};      // the screen's arguments, from the location
    PageBuilder build = {};
    bool inShell = true;                  // false for the pages before sign-in

    RouteDef route() const { return RouteDef{path, screen, args, permissionKey, mainBranchOnly, inShell}; }
};

// The application's pages in matching order, with the route table the
// router reads. Within an area the fixed paths come before the ":id"
// patterns that would otherwise take them for an id.
class PageTable {
public:
    explicit PageTable(std::vector<PageDefinition> pages);

    const std::vector<PageDefinition>& pages() const { return pages_; }
    std::shared_ptr<const RouteTable> routes() const { return routes_; }
    RouteMatch match(const QString& location) const { return routes_->match(location); }

    // The page a match of this table resolved to; none when nothing matched.
    const PageDefinition* pageOf(const RouteMatch& match) const;
    // The page whose pattern matches the path (without a query); none.
    const PageDefinition* find(const QString& path) const;

private:
    std::vector<PageDefinition> pages_;
    std::shared_ptr<const RouteTable> routes_;
};

namespace pages {

// The argument `name` taken from the path parameter `parameter` (":id" is "id").
inline RouteArg fromPath(const char* name, const char* parameter) {
    return RouteArg{name, RouteArgSource::PathParameter, parameter};
}
// The argument `name` taken from the query parameter `parameter`; absent without it.
inline RouteArg fromQuery(const char* name, const char* parameter) {
    return RouteArg{name, RouteArgSource::QueryParameter, parameter};
}
// The argument `name` with a fixed value.
inline RouteArg fixed(const char* name, const char* value) { return RouteArg{name, RouteArgSource::Fixed, value}; }

// A screen that reads what it needs from the provider container.
template <class Screen>
PageBuilder screenOf() {
    return [](const PageContext& c) -> QWidget* { return new Screen(c.container); };
}

// The pages of each area, each list in its area's own file.
std::vector<PageDefinition> entryPages();          // auth: splash, sign-in, registration
std::vector<PageDefinition> kitPages();            // the main menu, the tour guide, settings
std::vector<PageDefinition> posPages();            // point of sale and branch orders
std::vector<PageDefinition> salesPages();          // invoices, quotations, receipts, debtors, customers
std::vector<PageDefinition> productsPages();       // products, stock and prices
std::vector<PageDefinition> purchasingPages();     // suppliers and expenses
std::vector<PageDefinition> financePages();        // registers and the ledger
std::vector<PageDefinition> reportsPages();        // dashboard figures, reports and analytics
std::vector<PageDefinition> manufacturingPages();  // manufacturing orders
std::vector<PageDefinition> adminPages();          // branches, users, departments, permissions

}  // namespace pages

// Every page of the application: the entry pages, then the shell's pages area by area.
const PageTable& appPages();

// The router of the application over appPages(); it refreshes at every
// change of the session holder's state. Created once and never rebuilt.
extern const Provider<AppRouter> appRouterProvider;

}  // namespace vx
