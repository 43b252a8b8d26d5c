// The point of sale and the orders, the branches' stock requests among them.
#include "presentation/kit/router/app_pages.h"
#include "presentation/pos/branch_orders_screen.h"
#include "presentation/pos/order_detail_screen.h"
#include "presentation/pos/orders_screen.h"
#include "presentation/pos/pos_screen.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

// Each entry ties a path to the permission key, title and parent it is registered with, and to a
// builder that returns a new screen made from the context's container. The three order pages ask
// for the key to view sales, while the till asks for the key to create them.
std::vector<PageDefinition> posPages() {
    using namespace permission_keys;
    return {
        {.path = "/pos", .screen = "PosScreen", .permissionKey = kSalesCreate, .title = "POS",
         .parent = "/financials",
         .build = [](const PageContext& c) -> QWidget* { return new PosScreen(c.container); }},
        {.path = "/orders", .screen = "OrdersScreen", .permissionKey = kSalesView, .title = "Dashboard",
         .parent = "/dashboard",
         .build = [](const PageContext& c) -> QWidget* { return new OrdersScreen(c.container); }},
        {.path = "/orders/:id", .screen = "OrderDetailScreen", .permissionKey = kSalesView, .title = "Dashboard",
         .parent = "/orders", .args = {fromPath("orderId", "id")},
         .build = [](const PageContext& c) -> QWidget* {
             // The path's "id" segment arrives here under the name "orderId", so /orders/42 opens
             // the order "42". Without that argument the screen is built with an empty id rather
             // than failing here.
             return new OrderDetailScreen(c.container, c.match.argument(QStringLiteral("orderId")).value_or(QString()));
         }},
        // A page of the inventory (its back control leads there), titled as its area.
        {.path = "/branches/orders", .screen = "BranchOrdersScreen", .permissionKey = kSalesView,
         .title = "Inventory", .parent = "/products", .backLabel = "Inventory",
         .build = [](const PageContext& c) -> QWidget* { return new BranchOrdersScreen(c.container); }},
    };
}

}  // namespace vx::pages
