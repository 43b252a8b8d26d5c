// The reports hub: which reports each set of keys shows, in menu order.
#include "presentation/reports/analytics_screen.h"

#include "session_builder.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

QStringList labelsFor(const std::optional<AppSession>& session, const PermissionKeys& keys) {
    QStringList labels;
    for (const MenuEntry& entry : analytics_hub::visibleEntries(session, keys)) labels.push_back(entry.label);
    return labels;
}

TEST(AnalyticsHub, EachReportShowsToWhoMayOpenIt) {
    const AppSession employee = test::anEmployee();
    EXPECT_EQ(labelsFor(test::anAdmin().build(), {}).size(), 8);
    EXPECT_EQ(labelsFor(employee, {"reports.pnl"}), (QStringList{"Profit & Loss", "Balance Sheet", "Cash Flow"}));
    EXPECT_EQ(labelsFor(employee, {"reports.ledger"}),
              (QStringList{"Bank Ledger", "Cash Ledger", "Mobile Money Ledger"}));
    EXPECT_EQ(labelsFor(employee, {"reports.sales", "reports.expenses"}),
              (QStringList{"Sales Report", "Expense Reports"}));
    EXPECT_TRUE(labelsFor(employee, {"reports.view"}).isEmpty());
    EXPECT_TRUE(labelsFor(std::nullopt, {"reports.pnl"}).isEmpty());
    EXPECT_EQ(analytics_hub::keyFor("/analytics/balance"), "reports.pnl");
    EXPECT_EQ(analytics_hub::keyFor("/analytics/anything"), "reports.ledger");
}

}  // namespace
}  // namespace vx
