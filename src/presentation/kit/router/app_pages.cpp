/*
 * Joins the page lists of the areas into one table and derives the router's routes from it. Pages
 * and routes share their positions, which is how a matched route leads back to its page
 * definition. The table is made on first use and then serves the router and page lookups alike.
 */
#include "presentation/kit/router/app_pages.h"

namespace vx {

namespace {

// Keeps one route per page in the same order; pageOf relies on this.
std::vector<RouteDef> routesOf(const std::vector<PageDefinition>& pages) {
    std::vector<RouteDef> routes;
    routes.reserve(pages.size());
    for (const PageDefinition& page : pages) routes.push_back(page.route());
    return routes;
}

}  // namespace

// pages_ is declared before routes_, so it is already filled when routesOf reads it.
PageTable::PageTable(std::vector<PageDefinition> pages)
    : pages_(std::move(pages)), routes_(std::make_shared<const RouteTable>(routesOf(pages_))) {}

// The pointer refers into pages_ and is valid as long as this table lives.
const PageDefinition* PageTable::pageOf(const RouteMatch& match) const {
    const std::optional<std::size_t> index = routes_->indexOf(match.route);
    return index ? &pages_[*index] : nullptr;
}

const PageDefinition* PageTable::find(const QString& path) const { return pageOf(routes_->match(path)); }

const PageTable& appPages() {
    static const PageTable table = [] {
        std::vector<PageDefinition> all;
        // This order becomes the order of the routes, so moving an area can change which pattern
        // is reached first.
        for (auto area : {pages::entryPages, pages::kitPages, pages::posPages, pages::salesPages,
                          pages::productsPages, pages::purchasingPages, pages::financePages, pages::reportsPages,
                          pages::manufacturingPages, pages::adminPages}) {
            std::vector<PageDefinition> defined = area();
            all.insert(all.end(), std::make_move_iterator(defined.begin()), std::make_move_iterator(defined.end()));
        }
        return PageTable(std::move(all));
    }();
    return table;
}

const Provider<AppRouter> appRouterProvider{
    "appRouterProvider", [](ProviderContainer& c) { return AppRouter::followingSession(c, appPages().routes()); }};

}  // namespace vx
