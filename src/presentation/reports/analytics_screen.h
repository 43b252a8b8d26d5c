#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "presentation/kit/menu/menu_state.h"
#include "services/auth/permissions.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace vx {

class AppMenuGrid;

namespace analytics_hub {

// The eight reports of the hub, in menu order.
const std::vector<MenuEntry>& allEntries();
// The key that guards a report's path: "reports.sales" for the sales report,
// "reports.expenses" for the expense report, "reports.pnl" for the profit and
// loss, the balance sheet and the cash flow, "reports.ledger" for any other.
QString keyFor(const QString& path);
// The entries whose key the session passes, in menu order; none without a
// session, and none but for an administrator while the keys are not known.
std::vector<MenuEntry> visibleEntries(const std::optional<AppSession>& session, const PermissionKeys& keys);

}  // namespace analytics_hub

// The reports hub: "Reports" and a tile for each report the user may open.
// The tiles follow the session and the user's permission keys; a tile
// replaces the current page with its report.
class AnalyticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    AppMenuGrid* grid() const { return grid_; }
    bool isNarrow() const { return narrow_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    int windowWidth() const;

    ProviderContainer& container_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> header_;
    AppMenuGrid* grid_ = nullptr;
    bool narrow_ = false;
};

}  // namespace vx
