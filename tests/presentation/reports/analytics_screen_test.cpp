// The reports hub: which reports each set of keys shows, in menu order.
#include "presentation/reports/analytics_screen.h"

#include "presentation/kit/router/app_pages.h"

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
    EXPECT_EQ(labelsFor(test::anAdmin().build(), {}).size(), 9);
    EXPECT_EQ(labelsFor(employee, {"reports.pnl"}), (QStringList{"Profit & Loss", "Balance Sheet", "Cash Flow"}));
    EXPECT_EQ(labelsFor(employee, {"reports.ledger"}),
              (QStringList{"Bank Ledger", "Cash Ledger", "Mobile Money Ledger"}));
    EXPECT_EQ(labelsFor(employee, {"reports.sales", "reports.expenses"}),
              (QStringList{"Sales Report", "Expense Reports"}));
    // The deposit ledgers, behind the key of their page.
    EXPECT_EQ(labelsFor(employee, {"reports.view"}), QStringList{"Deposits"});
    EXPECT_TRUE(labelsFor(std::nullopt, {"reports.pnl"}).isEmpty());
    EXPECT_EQ(analytics_hub::keyFor("/analytics/balance"), "reports.pnl");
    EXPECT_EQ(analytics_hub::keyFor("/analytics/anything"), "reports.ledger");
}

// Every entry of the hub opens a page, behind the very key the hub checks:
// an entry is offered exactly when its page would open.
TEST(AnalyticsHub, EveryEntryLeadsToAPageGuardedByItsKey) {
    for (const MenuEntry& entry : analytics_hub::allEntries()) {
        SCOPED_TRACE(entry.path.toStdString());
        const PageDefinition* page = appPages().find(entry.path);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->permissionKey, nullptr);
        EXPECT_EQ(QString::fromLatin1(page->permissionKey), analytics_hub::keyFor(entry.path));
    }
    // The deposit ledgers are among them, and lead back to the hub.
    const PageDefinition* deposits = appPages().find(QStringLiteral("/reports"));
    ASSERT_NE(deposits, nullptr);
    EXPECT_EQ(QString::fromLatin1(deposits->parent), QStringLiteral("/analytics"));
}

}  // namespace
}  // namespace vx
