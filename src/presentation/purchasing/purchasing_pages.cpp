// Suppliers and the business's expenses.
#include "presentation/kit/placeholders/placeholder_screen.h"
#include "presentation/kit/router/app_pages.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

std::vector<PageDefinition> purchasingPages() {
    using namespace permission_keys;
    return {
        {.path = "/suppliers", .screen = "SuppliersScreen", .permissionKey = kProductsView, .title = "Inventory",
         .parent = "/dashboard", .build = placeholderPage()},
        {.path = "/expenses", .screen = "ExpensesScreen", .permissionKey = kFinanceView, .title = "Finance",
         .parent = "/dashboard", .build = placeholderPage()},
    };
}

}  // namespace vx::pages
