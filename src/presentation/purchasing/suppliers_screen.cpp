/*
 * Builds a hub page of fixed content: a heading, a muted subtitle and a grid of two menu tiles, in
 * a centred column inside a scroll area. The constructor puts the whole page together. A pressed
 * tile hands its path to a callback, which pushes it on the router read from the provider
 * container.
 */
#include "presentation/purchasing/suppliers_screen.h"

#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/page_scroll_area.h"

#include <QBoxLayout>
#include <QLabel>

namespace vx {

namespace {

constexpr int kSuppliersHubWidth = 700;

// Built anew at each call, so the texts are translated when a screen is made and not at program
// start.
std::vector<MenuEntry> suppliersHubEntries() {
    return {
        {QColor::fromRgba(0xFF3B82F6), QStringLiteral("cart"), SuppliersScreen::tr("Add Stock"),
         QString::fromLatin1(SuppliersScreen::kPurchasePath), SuppliersScreen::tr("Create new stock order")},
        {QColor::fromRgba(0xFF10B981), QStringLiteral("receipt"), SuppliersScreen::tr("Supplier Invoices"),
         QString::fromLatin1(SuppliersScreen::kInvoicesPath), SuppliersScreen::tr("View supplier invoices")},
    };
}

}  // namespace

SuppliersScreen::SuppliersScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SuppliersScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    auto* page = new QWidget(scroll);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 24, 16, 32);
    auto* column = new QWidget(page);
    column->setMaximumWidth(kSuppliersHubWidth);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    QLabel* title = themedLabel(tr("New Stock & Quotation"), "heading", column);
    title->setWordWrap(true);
    lines->addWidget(title);
    lines->addWidget(themedLabel(tr("Manage suppliers and stock"), "muted", column));
    lines->addSpacing(16);
    // The callback runs long after the constructor has returned, so it keeps a pointer to the
    // container, which must outlive the grid.
    ProviderContainer* holder = &container;
    cards_ = new AppMenuGrid(suppliersHubEntries(),
                             [holder](const QString& path) { holder->read(appRouterProvider).push(path); }, column);
    cards_->setObjectName(QStringLiteral("suppliersHubCards"));
    lines->addWidget(cards_);
    lines->addStretch(1);
    centre->addStretch(1);
    // Stretch 100 against 1 on either side gives the column nearly the full width until its
    // maximum stops it. With 968 px to share it takes 700, and the two sides split the other 268,
    // which centres it.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
}

}  // namespace vx
