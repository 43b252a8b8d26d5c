/*
 * Supplies the sales hub with its menu: a fixed table of entries, a rule that turns an entry's
 * path into a permission key, and a filter that runs the rule over the table for one session. The
 * screen class adds no logic of its own. It hands its texts and the filter function to
 * KeyedHubScreen, so a change to who sees what belongs in the functions here.
 */
#include "presentation/sales/financials_screen.h"

#include "services/auth/permission_keys.h"

namespace vx {

namespace sales_hub {

const std::vector<MenuEntry>& allEntries() {
    // Built on the first call and kept for the rest of the run, so tr() uses the translator
    // installed at that moment and the texts stay in that language.
    static const std::vector<MenuEntry> entries{
        {QColor::fromRgba(0xFF3B82F6), QStringLiteral("till"), FinancialsScreen::tr("Point Of Sale"),
         QStringLiteral("/pos"), FinancialsScreen::tr("Create new sales transactions")},
        {QColor::fromRgba(0xFF10B981), QStringLiteral("receipt"), FinancialsScreen::tr("Payment Receipt"),
         QStringLiteral("/receipts"), FinancialsScreen::tr("Record payment receipts")},
        {QColor::fromRgba(0xFF8B5CF6), QStringLiteral("clipboard"), FinancialsScreen::tr("Invoices"),
         QStringLiteral("/invoices/list"), FinancialsScreen::tr("View and manage invoices")},
        {QColor::fromRgba(0xFF7C3AED), QStringLiteral("add"), FinancialsScreen::tr("New Invoice"),
         QStringLiteral("/invoices/new"), FinancialsScreen::tr("Create a new invoice")},
        {QColor::fromRgba(0xFFF97316), QStringLiteral("calculator"), FinancialsScreen::tr("New Quotation"),
         QStringLiteral("/quotations/new"), FinancialsScreen::tr("Create a new quotation")},
        {QColor::fromRgba(0xFFF59E0B), QStringLiteral("list"), FinancialsScreen::tr("Quotation List"),
         QStringLiteral("/quotations/list"), FinancialsScreen::tr("View and manage quotations")},
        {QColor::fromRgba(0xFF06B6D4), QStringLiteral("money"), FinancialsScreen::tr("Transactions"),
         QStringLiteral("/transactions"), FinancialsScreen::tr("View all transactions")},
        {QColor::fromRgba(0xFF14B8A6), QStringLiteral("cart"), FinancialsScreen::tr("Orders"),
         QStringLiteral("/orders"), FinancialsScreen::tr("View sales orders")},
        {QColor::fromRgba(0xFFEC4899), QStringLiteral("people"), FinancialsScreen::tr("Customers"),
         QStringLiteral("/customers"), FinancialsScreen::tr("Manage customer information")},
        {QColor::fromRgba(0xFFEF4444), QStringLiteral("bank"), FinancialsScreen::tr("Debtors"),
         QStringLiteral("/debtors"), FinancialsScreen::tr("Track outstanding debts")},
    };
    return entries;
}

QString keyFor(const QString& path) {
    // Paths are matched whole: "/invoices/new" gives the create key, while "/invoices/list" falls
    // through to the view key. A new entry that creates something must be listed here too, or the
    // view key is enough to show it.
    static const QStringList creating{QStringLiteral("/pos"), QStringLiteral("/receipts"),
                                      QStringLiteral("/invoices/new"), QStringLiteral("/quotations/new")};
    return QString::fromLatin1(creating.contains(path) ? permission_keys::kSalesCreate : permission_keys::kSalesView);
}

std::vector<MenuEntry> visibleEntries(const std::optional<AppSession>& session, const PermissionKeys& keys) {
    std::vector<MenuEntry> shown;
    // Walking the table in order keeps the menu order, and an entry that fails the check is left
    // out, not greyed. The result holds copies, so callers may change it without touching the
    // shared table.
    for (const MenuEntry& entry : allEntries())
        if (sessionCan(session, keys, keyFor(entry.path))) shown.push_back(entry);
    return shown;
}

}  // namespace sales_hub

FinancialsScreen::FinancialsScreen(ProviderContainer& container, QWidget* parent)
    : KeyedHubScreen(container,
                     KeyedHubTexts{.screenName = QStringLiteral("FinancialsScreen"),
                                   .title = tr("Sales"),
                                   .subtitle = tr("Manage your sales operations"),
                                   .gridName = QStringLiteral("salesHubEntries")},
                     &sales_hub::visibleEntries, parent) {}

}  // namespace vx
