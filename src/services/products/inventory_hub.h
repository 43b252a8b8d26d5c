#pragma once

// The areas of the inventory hub, each behind its permission key, and the
// label of the branch orders' area with the count of waiting requests.

#include "core/providers/app_session.h"
#include "services/auth/permissions.h"

#include <QString>

#include <optional>
#include <vector>

namespace vx {

struct InventoryArea {
    quint32 color;  // ARGB
    QString icon;   // an icon name, e.g. "inventory"
    QString label;
    QString path;
    QString sub;
};

// The path of the branch orders' area, whose label carries the pending count.
inline constexpr const char* kBranchOrdersPath = "/branches/orders";

// The six areas, in hub order.
const std::vector<InventoryArea>& inventoryAreas();

// The key an area's path needs: "products.stock" for the stock, the planning
// pages and the scrapped items, "sales.view" for the branch orders,
// "products.view" for everything else.
QString inventoryAreaKey(const QString& path);

// The areas the session may open, in hub order; the branch orders' label
// reads "Orders (n)" while n requests wait (n above 0). None without a session.
std::vector<InventoryArea> visibleInventoryAreas(const std::optional<AppSession>& session, const PermissionKeys& keys,
                                                 qint64 pendingRequests);

}  // namespace vx
