/*
 * Supplies a reports hub with its tiles and with the rule for which of them a session sees. The
 * screen class adds no behaviour of its own: it hands its texts and visibleEntries() to the
 * KeyedHubScreen base. An entry's path serves twice, as the place the tile leads to and as what
 * keyFor() turns into a permission key, so a path changed in the list must be changed in keyFor()
 * too.
 */
#include "presentation/reports/analytics_screen.h"

#include "services/auth/permission_keys.h"

namespace vx {

namespace analytics_hub {

const std::vector<MenuEntry>& allEntries() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid and the texts stay in the language in force at that first call.
    static const std::vector<MenuEntry> entries{
        {QColor::fromRgba(0xFF3B82F6), QStringLiteral("growth"), AnalyticsScreen::tr("Sales Report"),
         QStringLiteral("/analytics/sales"), AnalyticsScreen::tr("View sales analytics")},
        {QColor::fromRgba(0xFFEF4444), QStringLiteral("receipt"), AnalyticsScreen::tr("Expense Reports"),
         QStringLiteral("/analytics/expenses"), AnalyticsScreen::tr("View expense analytics")},
        {QColor::fromRgba(0xFF10B981), QStringLiteral("bank"), AnalyticsScreen::tr("Profit & Loss"),
         QStringLiteral("/analytics/pnl"), AnalyticsScreen::tr("View profit and loss statement")},
        {QColor::fromRgba(0xFF6366F1), QStringLiteral("calculator"), AnalyticsScreen::tr("Balance Sheet"),
         QStringLiteral("/analytics/balance"), AnalyticsScreen::tr("Assets, liabilities, and equity")},
        {QColor::fromRgba(0xFF14B8A6), QStringLiteral("bar_chart"), AnalyticsScreen::tr("Cash Flow"),
         QStringLiteral("/analytics/cashflow"), AnalyticsScreen::tr("Cash inflows and outflows")},
        {QColor::fromRgba(0xFF8B5CF6), QStringLiteral("briefcase"), AnalyticsScreen::tr("Bank Ledger"),
         QStringLiteral("/analytics/bank"), AnalyticsScreen::tr("View bank transactions")},
        {QColor::fromRgba(0xFFF97316), QStringLiteral("money"), AnalyticsScreen::tr("Cash Ledger"),
         QStringLiteral("/analytics/cash"), AnalyticsScreen::tr("View cash transactions")},
        {QColor::fromRgba(0xFF06B6D4), QStringLiteral("till"), AnalyticsScreen::tr("Mobile Money Ledger"),
         QStringLiteral("/analytics/mobile"), AnalyticsScreen::tr("View mobile money transactions")},
        {QColor::fromRgba(0xFF10B981), QStringLiteral("money"), AnalyticsScreen::tr("Deposits"),
         QStringLiteral("/reports"), AnalyticsScreen::tr("View ledgers and record deposits")},
    };
    return entries;
}

// The path must match whole and in the same case. The bank, cash and mobile money ledgers have no
// line here and get their key from the last return; a new entry without a line of its own would be
// guarded by the ledger key as well.
QString keyFor(const QString& path) {
    using namespace permission_keys;
    if (path == QLatin1String("/analytics/sales")) return QString::fromLatin1(kReportsSales);
    if (path == QLatin1String("/analytics/expenses")) return QString::fromLatin1(kReportsExpenses);
    if (path == QLatin1String("/analytics/pnl") || path == QLatin1String("/analytics/balance") ||
        path == QLatin1String("/analytics/cashflow"))
        return QString::fromLatin1(kReportsPnl);
    if (path == QLatin1String("/reports")) return QString::fromLatin1(kReportsView);
    return QString::fromLatin1(kReportsLedger);
}

// Walks the full list and copies what passes, which keeps the menu order. When kReportsPnl is the
// one key that passes, three tiles are left: profit and loss, balance sheet and cash flow.
std::vector<MenuEntry> visibleEntries(const std::optional<AppSession>& session, const PermissionKeys& keys) {
    std::vector<MenuEntry> shown;
    for (const MenuEntry& entry : allEntries())
        if (sessionCan(session, keys, keyFor(entry.path))) shown.push_back(entry);
    return shown;
}

}  // namespace analytics_hub

AnalyticsScreen::AnalyticsScreen(ProviderContainer& container, QWidget* parent)
    : KeyedHubScreen(container,
                     KeyedHubTexts{.screenName = QStringLiteral("AnalyticsScreen"),
                                   .title = tr("Reports"),
                                   .subtitle = tr("View business reports and analytics"),
                                   .gridName = QStringLiteral("analyticsHubEntries")},
                     &analytics_hub::visibleEntries, parent) {}

}  // namespace vx
