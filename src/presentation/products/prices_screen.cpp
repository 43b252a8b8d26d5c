/*
 * Builds the entry page of pricing: a scrolled column of headings above a menu grid with two
 * entries, the price list and the price tiers. entries() supplies the paths and texts, the grid
 * reports the path of the chosen entry, and the router read from the container goes there.
 */
#include "presentation/products/prices_screen.h"

#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/page_scroll_area.h"

#include <QBoxLayout>
#include <QLabel>

namespace vx {

std::vector<MenuEntry> PricesScreen::entries() {
    return {
        {QColor::fromRgba(0xFF06B6D4), QStringLiteral("receipt"), tr("Price List"), QStringLiteral("/prices/list"),
         tr("View and manage product prices")},
        {QColor::fromRgba(0xFF8B5CF6), QStringLiteral("bar_chart"), tr("Price Tiers"), QStringLiteral("/prices/tiers"),
         tr("Manage pricing tiers and quantity levels")},
    };
}

PricesScreen::PricesScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PricesScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    auto* kicker = new QLabel(tr("PRICING WORKSPACE"), page);
    kicker->setProperty("textStyle", QStringLiteral("muted"));
    QFont spaced = kicker->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    kicker->setFont(spaced);
    column->addWidget(kicker);
    auto* title = new QLabel(tr("What would you like to manage?"), page);
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    title->setWordWrap(true);
    column->addWidget(title);
    auto* line = new QLabel(tr("Manage product price lists and quantity-based tiers."), page);
    line->setProperty("textStyle", QStringLiteral("muted"));
    line->setWordWrap(true);
    column->addWidget(line);
    // The grid's callback runs long after the constructor has returned, so it keeps the
    // container's address and the container has to outlive the page. The router is read when an
    // entry is chosen, not while the page is built.
    ProviderContainer* holder = &container;
    grid_ = new AppMenuGrid(entries(), [holder](const QString& path) { holder->read(appRouterProvider).go(path); },
                            page);
    column->addWidget(grid_);
    // Takes the height left over, so the headings and the grid stay at the top.
    column->addStretch(1);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
}

}  // namespace vx
