// Products, their stock and their prices.
#include "presentation/kit/router/app_pages.h"
#include "presentation/products/inventory_screen.h"
#include "presentation/products/new_inventory_screen.h"
#include "presentation/products/price_list_screen.h"
#include "presentation/products/price_tiers_management_screen.h"
#include "presentation/products/price_tiers_screen.h"
#include "presentation/products/prices_screen.h"
#include "presentation/products/product_form_screen.h"
#include "presentation/products/product_list_screen.h"
#include "presentation/products/product_stock_screen.h"
#include "presentation/products/scrapped_inventory_screen.h"
#include "presentation/products/sold_products_screen.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

// Builds the route table for the product and price pages afresh on each call. An entry ties a path
// to the permission key it asks for, the path it goes back to and a function that makes its
// widget. The parents form a chain: "/products/new" goes back to "/products/list", that to
// "/products", and that to "/dashboard", so a renamed path must also be changed in the entries
// that name it as parent.
std::vector<PageDefinition> productsPages() {
    using namespace permission_keys;
    // Designated initializers must follow the order in which PageDefinition declares its fields,
    // so a new field goes in at its declared place; one left out, such as backLabel on
    // "/products", keeps its default. The build functions capture nothing and reach the container
    // through the context. The widgets are made with new and given no parent here, so the caller
    // has to take ownership of what it gets.
    return {
        {.path = "/products", .screen = "InventoryScreen", .permissionKey = kProductsView, .title = "Inventory",
         .parent = "/dashboard",
         .build = [](const PageContext& c) -> QWidget* { return new InventoryScreen(c.container); }},
        {.path = "/products/list", .screen = "ProductListScreen", .permissionKey = kProductsView,
         .title = "Inventory", .parent = "/products", .backLabel = "Inventory",
         .build = [](const PageContext& c) -> QWidget* { return new ProductListScreen(c.container); }},
        {.path = "/products/stock", .screen = "ProductStockScreen", .permissionKey = kProductsStock,
         .title = "Inventory", .parent = "/products", .backLabel = "Inventory",
         .build = [](const PageContext& c) -> QWidget* { return new ProductStockScreen(c.container); }},
        {.path = "/products/sold", .screen = "SoldProductsScreen", .permissionKey = kProductsView,
         .title = "Inventory", .parent = "/products", .backLabel = "Inventory",
         .build = [](const PageContext& c) -> QWidget* { return new SoldProductsScreen(c.container); }},
        {.path = "/products/scrap", .screen = "ScrappedInventoryScreen", .permissionKey = kProductsStock,
         .title = "Inventory", .parent = "/products",
         .build = [](const PageContext& c) -> QWidget* { return new ScrappedInventoryScreen(c.container); }},
        {.path = "/products/new-inventory", .screen = "NewInventoryScreen", .permissionKey = kProductsStock,
         .title = "Inventory", .parent = "/products", .backLabel = "Inventory",
         .build = [](const PageContext& c) -> QWidget* { return new NewInventoryScreen(c.container); }},
        {.path = "/products/new-inventory/:areaId", .screen = "NewInventoryAreaScreen",
         .permissionKey = kProductsStock, .title = "Inventory", .parent = "/products", .backLabel = "Inventory",
         .args = {fromPath("areaId", "areaId")},
         .build = [](const PageContext& c) -> QWidget* {
             // The screen takes a plain string, so a missing areaId reaches it as an empty one.
             // The name looked up here must match the name given to fromPath in args.
             return new NewInventoryAreaScreen(c.container, c.match.argument(QStringLiteral("areaId")).value_or(QString()));
         }},
        // The product form is opened from the product list, and goes back to it.
        {.path = "/products/new", .screen = "ProductFormScreen", .permissionKey = kProductsCreate,
         .title = "Inventory", .parent = "/products/list", .backLabel = "Product List",
         .build = [](const PageContext& c) -> QWidget* { return new ProductFormScreen(c.container, std::nullopt); }},
        {.path = "/products/:id/edit", .screen = "ProductFormScreen", .permissionKey = kProductsEdit,
         .title = "Inventory", .parent = "/products/list", .backLabel = "Product List", .args = {fromPath("productId", "id")},
         .build = [](const PageContext& c) -> QWidget* {
             // The path calls this segment ":id", but fromPath publishes it as "productId", and
             // that is the name to look up. The optional is handed on as it is, because the same
             // form also serves "/products/new", which passes std::nullopt for having no product.
             return new ProductFormScreen(c.container, c.match.argument(QStringLiteral("productId")));
         }},
        {.path = "/products/:id/tiers", .screen = "PriceTiersScreen", .permissionKey = kProductsPrices,
         .title = "Inventory", .parent = "/products", .args = {fromPath("productId", "id")},
         .build = [](const PageContext& c) -> QWidget* {
             // Unlike the edit route, this one flattens a missing id to an empty string, since the
             // screen is given a string and not an optional.
             return new PriceTiersScreen(c.container, c.match.argument(QStringLiteral("productId")).value_or(QString()));
         }},
        {.path = "/prices", .screen = "PricesScreen", .permissionKey = kProductsPrices, .title = "Inventory",
         .parent = "/dashboard",
         .build = [](const PageContext& c) -> QWidget* { return new PricesScreen(c.container); }},
        {.path = "/prices/list", .screen = "PriceListScreen", .permissionKey = kProductsPrices, .title = "Inventory",
         .parent = "/prices", .backLabel = "Prices",
         .build = [](const PageContext& c) -> QWidget* { return new PriceListScreen(c.container); }},
        {.path = "/prices/tiers", .screen = "PriceTiersManagementScreen", .permissionKey = kProductsPrices,
         .title = "Inventory", .parent = "/prices", .backLabel = "Prices",
         .build = [](const PageContext& c) -> QWidget* { return new PriceTiersManagementScreen(c.container); }},
    };
}

}  // namespace vx::pages
