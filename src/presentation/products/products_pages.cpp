// Products, their stock and their prices.
#include "presentation/kit/placeholders/placeholder_screen.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/products/sold_products_screen.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

std::vector<PageDefinition> productsPages() {
    using namespace permission_keys;
    return {
        {.path = "/products", .screen = "InventoryScreen", .permissionKey = kProductsView, .title = "Inventory",
         .parent = "/dashboard", .build = placeholderPage()},
        {.path = "/products/list", .screen = "ProductListScreen", .permissionKey = kProductsView,
         .title = "Inventory", .parent = "/products", .backLabel = "Inventory", .build = placeholderPage()},
        {.path = "/products/stock", .screen = "ProductStockScreen", .permissionKey = kProductsStock,
         .title = "Inventory", .parent = "/products", .backLabel = "Inventory", .build = placeholderPage()},
        {.path = "/products/sold", .screen = "SoldProductsScreen", .permissionKey = kProductsView,
         .title = "Inventory", .parent = "/products", .backLabel = "Inventory",
         .build = [](const PageContext& c) -> QWidget* { return new SoldProductsScreen(c.container); }},
        {.path = "/products/scrap", .screen = "ScrappedInventoryScreen", .permissionKey = kProductsStock,
         .title = "Inventory", .parent = "/products", .build = placeholderPage()},
        {.path = "/products/new-inventory", .screen = "NewInventoryScreen", .permissionKey = kProductsStock,
         .title = "Inventory", .parent = "/products", .backLabel = "Inventory", .build = placeholderPage()},
        {.path = "/products/new-inventory/:areaId", .screen = "NewInventoryAreaScreen",
         .permissionKey = kProductsStock, .title = "Inventory", .parent = "/products", .backLabel = "Inventory",
         .args = {fromPath("areaId", "areaId")}, .build = placeholderPage()},
        {.path = "/products/new", .screen = "ProductFormScreen", .permissionKey = kProductsCreate,
         .title = "Inventory", .parent = "/products", .backLabel = "Inventory", .build = placeholderPage()},
        {.path = "/products/:id/edit", .screen = "ProductFormScreen", .permissionKey = kProductsEdit,
         .title = "Inventory", .parent = "/products", .args = {fromPath("productId", "id")},
         .build = placeholderPage()},
        {.path = "/products/:id/tiers", .screen = "PriceTiersScreen", .permissionKey = kProductsPrices,
         .title = "Inventory", .parent = "/products", .args = {fromPath("productId", "id")},
         .build = placeholderPage()},
        {.path = "/prices", .screen = "PricesScreen", .permissionKey = kProductsPrices, .title = "Inventory",
         .parent = "/dashboard", .build = placeholderPage()},
        {.path = "/prices/list", .screen = "PriceListScreen", .permissionKey = kProductsPrices, .title = "Inventory",
         .parent = "/prices", .backLabel = "Prices", .build = placeholderPage()},
        {.path = "/prices/tiers", .screen = "PriceTiersManagementScreen", .permissionKey = kProductsPrices,
         .title = "Inventory", .parent = "/prices", .backLabel = "Prices", .build = placeholderPage()},
    };
}

}  // namespace vx::pages
