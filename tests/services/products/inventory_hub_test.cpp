// The inventory hub's areas by permission, and the orders' count in its label.
#include "services/products/inventory_hub.h"

#include "session_builder.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Keeps the areas in the order given, so the comparison below fails on a changed order as well as
// on a missing or extra area.
QStringList hubLabels(const std::vector<InventoryArea>& areas) {
    QStringList out;
    for (const InventoryArea& a : areas) out << a.label;
    return out;
}

TEST(InventoryHub, AreasFollowThePermissionKeys) {
    struct Case {
        const char* name;
        std::optional<AppSession> session;
        PermissionKeys keys;
        qint64 pending;
        QStringList labels;
    };
    // The admin cases pass no keys and still expect all six areas, so the session itself opens
    // them. The last case is the reverse: it holds products.view but has no session, and expects
    // nothing. The pending number shows up in the Orders label alone: 3 gives "Orders (3)", while
    // 0 leaves the plain "Orders" without brackets.
    const Case cases[] = {
        {"admin", test::anAdmin().build(), {}, 0,
         {"Scrapped Items", "Product List", "Product Stock", "Sold Products Ledger", "Orders", "Stock / Inventory"}},
        {"admin with 3 waiting requests", test::anAdmin().build(), {}, 3,
         {"Scrapped Items", "Product List", "Product Stock", "Sold Products Ledger", "Orders (3)", "Stock / Inventory"}},
        {"products.view only", test::anEmployee().build(), {"products.view"}, 0,
         {"Product List", "Sold Products Ledger"}},
        {"products.view and products.stock", test::anEmployee().build(), {"products.view", "products.stock"}, 0,
         {"Scrapped Items", "Product List", "Product Stock", "Sold Products Ledger", "Stock / Inventory"}},
        {"sales.view", test::anEmployee().build(), {"sales.view"}, 2, {"Orders (2)"}},
        {"no session", std::nullopt, {"products.view"}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hubLabels(visibleInventoryAreas(c.session, c.keys, c.pending)), c.labels);
    }
}

TEST(InventoryHub, EachPathNeedsItsKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"/products/stock", "products.stock"}, {"/products/new-inventory", "products.stock"},
        {"/products/scrap", "products.stock"}, {"/branches/orders", "sales.view"},
        {"/products/list", "products.view"},   {"/products/sold", "products.view"},
    };
    for (const auto& [path, key] : cases) EXPECT_EQ(inventoryAreaKey(QString::fromLatin1(path)), key) << path;
    // Asserted, not just expected, because the reads of entries 0 and 5 below would run past the
    // end of a shorter list. Those two entries pin down the first and last places of the hub's
    // order.
    ASSERT_EQ(inventoryAreas().size(), 6u);
    EXPECT_EQ(inventoryAreas()[0].color, 0xFFEF4444u);
    EXPECT_EQ(inventoryAreas()[5].path, "/products/new-inventory");
}

}  // namespace
}  // namespace vx
