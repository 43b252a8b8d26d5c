/*
 * Holds the fixed table of the hub's areas and picks those a session may see.
 * visibleInventoryAreas walks the table, gets each path's permission key from inventoryAreaKey,
 * tests it with sessionCan and copies the areas that pass. The path links these steps, so a path
 * changed in the table must also be changed where inventoryAreaKey compares it.
 */
#include "services/products/inventory_hub.h"

#include "services/auth/permission_keys.h"

namespace vx {

const std::vector<InventoryArea>& inventoryAreas() {
    // Built once, on the first call, and shared by every caller through the returned reference.
    static const std::vector<InventoryArea> areas{
        {0xFFEF4444, QStringLiteral("delete_sweep"), QStringLiteral("Scrapped Items"), QStringLiteral("/products/scrap"),
         QStringLiteral("Finished products and batches removed from stock")},
        {0xFF10B981, QStringLiteral("list"), QStringLiteral("Product List"), QStringLiteral("/products/list"),
         QStringLiteral("View and manage all products")},
        {0xFF06B6D4, QStringLiteral("inventory"), QStringLiteral("Product Stock"), QStringLiteral("/products/stock"),
         QStringLiteral("Monitor stock levels and availability")},
        {0xFF8B5CF6, QStringLiteral("receipt"), QStringLiteral("Sold Products Ledger"), QStringLiteral("/products/sold"),
         QStringLiteral("View history of sold products")},
        {0xFFF97316, QStringLiteral("cart"), QStringLiteral("Orders"), QString::fromLatin1(kBranchOrdersPath),
         QStringLiteral("Manage branch orders")},
        {0xFF0EA5E9, QStringLiteral("mosaic"), QStringLiteral("Stock / Inventory"),
         QStringLiteral("/products/new-inventory"), QStringLiteral("Receive stock and manage inventory workflows")},
    };
    return areas;
}

QString inventoryAreaKey(const QString& path) {
    using namespace permission_keys;
    if (path == QLatin1String("/products/stock") || path == QLatin1String("/products/new-inventory") ||
        path == QLatin1String("/products/scrap"))
        return QString::fromLatin1(kProductsStock);
    if (path == QLatin1String(kBranchOrdersPath)) return QString::fromLatin1(kSalesView);
    // A path not named above ends here, so a new area that needs another key must get its own test
    // first.
    return QString::fromLatin1(kProductsView);
}

std::vector<InventoryArea> visibleInventoryAreas(const std::optional<AppSession>& session, const PermissionKeys& keys,
                                                 qint64 pendingRequests) {
    std::vector<InventoryArea> out;
    for (const InventoryArea& area : inventoryAreas()) {
        if (!sessionCan(session, keys, inventoryAreaKey(area.path))) continue;
        // The count goes into a copy, because the shared table is const and must keep the plain
        // label for the next call.
        InventoryArea shown = area;
        if (area.path == QLatin1String(kBranchOrdersPath) && pendingRequests > 0)
            shown.label += QStringLiteral(" (%1)").arg(pendingRequests);
        out.push_back(std::move(shown));
    }
    return out;
}

}  // namespace vx
