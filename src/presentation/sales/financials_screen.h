#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "presentation/kit/menu/keyed_hub_screen.h"
#include "presentation/kit/menu/menu_state.h"
#include "services/auth/permissions.h"

#include <optional>
#include <vector>

namespace vx {

namespace sales_hub {

// The ten entries of the sales hub, in menu order.
const std::vector<MenuEntry>& allEntries();
// The key an entry needs: "sales.create" for the screens that create
// ("/pos", "/receipts", "/invoices/new", "/quotations/new"), else "sales.view".
QString keyFor(const QString& path);
// The entries whose key the session passes, in menu order; none without a
// session, and none but for an administrator while the keys are not known.
std::vector<MenuEntry> visibleEntries(const std::optional<AppSession>& session, const PermissionKeys& keys);

}  // namespace sales_hub

// The sales hub: "Sales" and a tile for each sales screen the user may open.
// The tiles follow the session and the user's permission keys; a tile
// replaces the current page with its screen.
class FinancialsScreen : public KeyedHubScreen {
    Q_OBJECT
public:
    explicit FinancialsScreen(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace vx
