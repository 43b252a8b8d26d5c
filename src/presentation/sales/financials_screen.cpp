#include "presentation/sales/financials_screen.h"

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

namespace sales_hub {

const std::vector<MenuEntry>& allEntries() {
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
    static const QStringList creating{QStringLiteral("/pos"), QStringLiteral("/receipts"),
                                      QStringLiteral("/invoices/new"), QStringLiteral("/quotations/new")};
    return QString::fromLatin1(creating.contains(path) ? permission_keys::kSalesCreate : permission_keys::kSalesView);
}

std::vector<MenuEntry> visibleEntries(const std::optional<AppSession>& session, const PermissionKeys& keys) {
    std::vector<MenuEntry> shown;
    for (const MenuEntry& entry : allEntries())
        if (sessionCan(session, keys, keyFor(entry.path))) shown.push_back(entry);
    return shown;
}

}  // namespace sales_hub

FinancialsScreen::FinancialsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("FinancialsScreen"));
    column_ = fillWithPageColumn(this);

    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &FinancialsScreen::rebuild);
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &FinancialsScreen::rebuild);
    narrow_ = shell::isNarrowWidth(windowWidth());
    rebuild();
}

int FinancialsScreen::windowWidth() const { return window() ? window()->width() : width(); }

void FinancialsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (shell::isNarrowWidth(windowWidth()) != narrow_) rebuild();
}

void FinancialsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shell::isNarrowWidth(windowWidth()) != narrow_) rebuild();
}

void FinancialsScreen::rebuild() {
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
    QLabel* title = themedLabel(tr("Sales"), narrow_ ? "titleLarge" : "heading", header);
    QFont big = title->font();
    big.setPixelSize(narrow_ ? 22 : 28);
    big.setBold(true);
    title->setFont(big);
    lines->addWidget(title);
    if (!narrow_) lines->addWidget(themedLabel(tr("Manage your sales operations"), "muted", header));
    header_ = header;
    column_->insertWidget(0, header);

    const PermissionKeys keys = currentPermissionKeys(container_);
    std::vector<MenuEntry> entries = sales_hub::visibleEntries(container_.read(sessionProvider).value(), keys);
    if (entries.empty()) return;
    ProviderContainer* holder = &container_;
    grid_ = new AppMenuGrid(std::move(entries),
                            [holder](const QString& path) { holder->read(appRouterProvider).go(path); },
                            column_->parentWidget());
    grid_->setObjectName(QStringLiteral("salesHubEntries"));
    column_->insertWidget(1, grid_);
}

}  // namespace vx
