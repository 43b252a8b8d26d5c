// The dashboard's figures, the reports and the analytics.
#include "core/platform/clock.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/reports/analytics_screen.h"
#include "presentation/reports/expense_report_screen.h"
#include "presentation/reports/profit_loss_screen.h"
#include "presentation/reports/statements_screen.h"
#include "presentation/reports/dashboard_screen.h"
#include "presentation/reports/deposit_reports_screen.h"
#include "presentation/reports/payment_ledger_screen.h"
#include "presentation/reports/sales_report_screen.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

namespace {

// The balance sheet or the cash flow, by the route's kind.
QWidget* statementsPage(const PageContext& c) {
    // The kind comes from the route's fixed argument, "balance" or "cashflow" in the table below.
    // A route without one passes an empty string to statementKindOf().
    return new StatementsScreen(c.container,
                                reports::statementKindOf(c.match.argument(QStringLiteral("kind")).value_or(QString())));
}

// The ledger of the channel the route names ("bank", "cash" or "mobile").
PageBuilder paymentLedgerPage() {
    // Returns a builder instead of a page, so the kind is looked up when a page is opened and not
    // when the table is made. The lambda captures nothing, which lets the bank, cash and mobile
    // routes share the same code and differ only in their fixed argument.
    return [](const PageContext& c) -> QWidget* {
        const std::optional<reports::PaymentChannel> channel =
            reports::paymentChannelOf(c.match.argument(QStringLiteral("kind")).value_or(QString()));
        // A kind that paymentChannelOf() does not recognise opens the cash ledger instead of
        // failing.
        return new PaymentLedgerScreen(c.container, channel.value_or(reports::PaymentChannel::Cash));
    };
}

}  // namespace

// Routes that share a screen name are told apart by their "kind" argument: the two statements and
// the three ledgers. A new route of either sort needs its own fixed kind as well as its path. The
// statements use the same permission key as the profit and loss, so granting that key opens all
// three.
std::vector<PageDefinition> reportsPages() {
    using namespace permission_keys;
    // The named members must stay in the order PageDefinition declares them, as C++ requires of
    // designated initializers. A member left out, such as .backLabel on "/analytics", keeps its
    // default.
    return {
        {.path = "/dashboard/stats", .screen = "DashboardScreen", .permissionKey = kReportsView, .title = "Dashboard",
         .parent = "/dashboard", .backLabel = "Dashboard", .build = screenOf<DashboardScreen>()},
        {.path = "/reports", .screen = "ReportsScreen", .permissionKey = kReportsView, .title = "Reports",
         .parent = "/analytics", .backLabel = "Reports",
         .build = [](const PageContext& c) -> QWidget* { return new DepositReportsScreen(c.container); }},
        {.path = "/analytics", .screen = "AnalyticsScreen", .permissionKey = kReportsView, .title = "Reports",
         .parent = "/dashboard",
         .build = [](const PageContext& c) -> QWidget* { return new AnalyticsScreen(c.container); }},
        {.path = "/analytics/sales", .screen = "SalesReportScreen", .permissionKey = kReportsSales,
         .title = "Reports", .parent = "/analytics", .backLabel = "Reports", .build = screenOf<SalesReportScreen>()},
        {.path = "/analytics/expenses", .screen = "ExpenseReportScreen", .permissionKey = kReportsExpenses,
         .title = "Reports", .parent = "/analytics", .backLabel = "Reports",
         .build = [](const PageContext& c) -> QWidget* {
             // The clock is read each time the page is built, so the screen receives the day on
             // which it is opened and not the day on which this table was made.
             return new ExpenseReportScreen(c.container, c.container.read(clockProvider).now().date());
         }},
        {.path = "/analytics/pnl", .screen = "PnlReportScreen", .permissionKey = kReportsPnl, .title = "Reports",
         .parent = "/analytics", .backLabel = "Reports",
         .build = [](const PageContext& c) -> QWidget* { return new ProfitLossScreen(c.container); }},
        {.path = "/analytics/balance", .screen = "FinancialStatementScreen", .permissionKey = kReportsPnl,
         .title = "Reports", .parent = "/analytics", .args = {fixed("kind", "balance")},
         .build = statementsPage},
        {.path = "/analytics/cashflow", .screen = "FinancialStatementScreen", .permissionKey = kReportsPnl,
         .title = "Reports", .parent = "/analytics", .args = {fixed("kind", "cashflow")},
         .build = statementsPage},
        {.path = "/analytics/bank", .screen = "LedgerReportScreen", .permissionKey = kReportsLedger,
         .title = "Reports", .parent = "/analytics", .backLabel = "Reports", .args = {fixed("kind", "bank")},
         .build = paymentLedgerPage()},
        {.path = "/analytics/cash", .screen = "LedgerReportScreen", .permissionKey = kReportsLedger,
         .title = "Reports", .parent = "/analytics", .backLabel = "Reports", .args = {fixed("kind", "cash")},
         .build = paymentLedgerPage()},
        {.path = "/analytics/mobile", .screen = "LedgerReportScreen", .permissionKey = kReportsLedger,
         .title = "Reports", .parent = "/analytics", .backLabel = "Reports", .args = {fixed("kind", "mobile")},
         .build = paymentLedgerPage()},
    };
}

}  // namespace vx::pages
