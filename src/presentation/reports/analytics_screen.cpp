#include "presentation/reports/analytics_screen.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/shell/shell_paths.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "services/auth/permission_keys.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace vx {

namespace analytics_hub {

const std::vector<MenuEntry>& allEntries() {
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
    };
    return entries;
}

QString keyFor(const QString& path) {
    using namespace permission_keys;
    if (path == QLatin1String("/analytics/sales")) return QString::fromLatin1(kReportsSales);
    if (path == QLatin1String("/analytics/expenses")) return QString::fromLatin1(kReportsExpenses);
    if (path == QLatin1String("/analytics/pnl") || path == QLatin1String("/analytics/balance") ||
        path == QLatin1String("/analytics/cashflow"))
        return QString::fromLatin1(kReportsPnl);
    return QString::fromLatin1(kReportsLedger);
}

std::vector<MenuEntry> visibleEntries(const std::optional<AppSession>& session, const PermissionKeys& keys) {
    std::vector<MenuEntry> shown;
    for (const MenuEntry& entry : allEntries())
        if (sessionCan(session, keys, keyFor(entry.path))) shown.push_back(entry);
    return shown;
}

}  // namespace analytics_hub

AnalyticsScreen::AnalyticsScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("AnalyticsScreen"));
    column_ = fillWithPageColumn(this);

    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &AnalyticsScreen::rebuild);
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &AnalyticsScreen::rebuild);
    narrow_ = shell::isNarrowWidth(windowWidth());
    rebuild();
}

int AnalyticsScreen::windowWidth() const { return window() ? window()->width() : width(); }

void AnalyticsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (shell::isNarrowWidth(windowWidth()) != narrow_) rebuild();
}

void AnalyticsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shell::isNarrowWidth(windowWidth()) != narrow_) rebuild();
}

void AnalyticsScreen::rebuild() {
    narrow_ = shell::isNarrowWidth(windowWidth());
    const int side = narrow_ ? 16 : 24;
    column_->setContentsMargins(side, 8, side, 32);
    for (QWidget* old : {static_cast<QWidget*>(header_.data()), static_cast<QWidget*>(grid_)}) {
        if (!old) continue;
        old->hide();
        old->deleteLater();
    }
    grid_ = nullptr;

    auto* header = new QWidget(column_->parentWidget());
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(0, narrow_ ? 0 : 12, 0, narrow_ ? 16 : 24);
    lines->setSpacing(6);
    QLabel* title = themedLabel(tr("Reports"), narrow_ ? "titleLarge" : "heading", header);
    QFont big = title->font();
    big.setPixelSize(narrow_ ? 22 : 28);
    big.setBold(true);
    title->setFont(big);
    lines->addWidget(title);
    if (!narrow_) lines->addWidget(themedLabel(tr("View business reports and analytics"), "muted", header));
    header_ = header;
    column_->insertWidget(0, header);

    const PermissionKeys keys = currentPermissionKeys(container_);
    std::vector<MenuEntry> entries = analytics_hub::visibleEntries(container_.read(sessionProvider).value(), keys);
    if (entries.empty()) return;
    ProviderContainer* holder = &container_;
    grid_ = new AppMenuGrid(std::move(entries),
                            [holder](const QString& path) { holder->read(appRouterProvider).go(path); },
                            column_->parentWidget());
    grid_->setObjectName(QStringLiteral("analyticsHubEntries"));
    column_->insertWidget(1, grid_);
}

}  // namespace vx
