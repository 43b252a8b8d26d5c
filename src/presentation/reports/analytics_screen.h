#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "presentation/kit/menu/keyed_hub_screen.h"
#include "presentation/kit/menu/menu_state.h"
#include "services/auth/permissions.h"

#include <optional>
#include <vector>

namespace vx {

namespace analytics_hub {

// The eight reports of the hub and the deposit ledgers, in menu order.
const std::vector<MenuEntry>& allEntries();
// The key that guards a report's path: "reports.sales" for the sales report,
// "reports.expenses" for the expense report, "reports.pnl" for the profit and
// loss, the balance sheet and the cash flow, "reports.view" for the deposit
// ledgers ("/reports"), "reports.ledger" for any other.
QString keyFor(const QString& path);
// The entries whose key the session passes, in menu order; none without a
// session, and none but for an administrator while the keys are not known.
std::vector<MenuEntry> visibleEntries(const std::optional<AppSession>& session, const PermissionKeys& keys);

}  // namespace analytics_hub

// The reports hub: "Reports" and a tile for each report the user may open.
// The tiles follow the session and the user's permission keys; a tile
// replaces the current page with its report.
class AnalyticsScreen : public KeyedHubScreen {
    Q_OBJECT
public:
    explicit AnalyticsScreen(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace vx
