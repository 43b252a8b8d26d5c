/*
 * Runs the workspace as a stack whose lower entry is a bar with the current page and whose upper
 * entry, when present, is a product detail. A card click asks the controller to navigate; its
 * pageChanged signal leads to showPage, which drops the old page and builds a new one from the
 * controller's state. Pages are therefore built afresh on each change, while opening a detail
 * leaves the page under it alive. The home and area pages share one scrolling layout, and its card
 * grid picks its columns again whenever its width changes.
 */
#include "presentation/manufacturing/manufacturing_workspace_screen.h"

#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/manufacturing/manufacturing_elements.h"
#include "presentation/manufacturing/manufacturing_operations_slot.h"
#include "presentation/manufacturing/manufacturing_overview_table.h"
#include "presentation/manufacturing/manufacturing_product_detail_screen.h"
#include "presentation/manufacturing/manufacturing_products_screen.h"
#include "presentation/manufacturing/manufacturing_records_screen.h"
#include "presentation/manufacturing/manufacturing_reports_screen.h"
#include "presentation/manufacturing/manufacturing_settings_screen.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>

#include <algorithm>
#include <array>

namespace vx::mfg {

namespace {

// Colours go to cards by position and start over after the fifth: card index 5 takes 5 % 5 = 0,
// the first colour again.
const std::array<QColor, 5> kMfgAccents{QColor(0x4F46E5), QColor(0x0891B2), QColor(0x16A34A), QColor(0xD97706),
                                     QColor(0xDB2777)};

// The page layout of the home page and the area pages.
QWidget* mfgCardPage(const QString& eyebrow, const QString& title, const QString& subtitle, std::vector<QWidget*> cards,
                  QWidget* footer, QWidget* parent) {
    auto* scroll = new PageScrollArea(parent);
    // The page has to follow the viewport's width, because that width reaches
    // CardGrid::resizeEvent and decides the number of columns.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(themedLabel(eyebrow.toUpper(), "muted", page));
    column->addWidget(themedLabel(title, "heading", page));
    QLabel* sub = themedLabel(subtitle, "muted", page);
    sub->setWordWrap(true);
    column->addWidget(sub);
    column->addSpacing(12);
    // The cards arrive without a parent, so this gives them an owner. It must come before the move
    // below, which hands the vector to the grid.
    for (QWidget* card : cards) card->setParent(page);
    column->addWidget(new CardGrid(std::move(cards), page));
    // The area pages pass no footer; the home page passes its overview table.
    if (footer) {
        column->addSpacing(34);
        footer->setParent(page);
        column->addWidget(footer);
    }
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

}  // namespace

// --- Card grid --------------------------------------------------------------------------------------

CardGrid::CardGrid(std::vector<QWidget*> cards, QWidget* parent) : QWidget(parent), cards_(std::move(cards)) {
    setObjectName(QStringLiteral("cardGrid"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(18);
    for (QWidget* card : cards_) card->setParent(this);
    // The real width is not known yet, so the cards start in one column and the first resize
    // corrects it. columns_ begins at 0, so this first call is not taken for a repeat.
    arrange(1);
}

// Three cards give 3 columns at 1100 px, 2 at 700 px and 1 at 649 px. An empty grid counts as one
// card, so the result is at least 1 and arrange can divide by it.
int CardGrid::columnsFor(int width, int cards) {
    const int count = std::max(1, cards);
    if (width >= 1050) return std::clamp(count, 1, 4);
    if (width >= 650) return std::clamp(count, 1, 2);
    return 1;
}

void CardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(columnsFor(event->size().width(), int(cards_.size())));
}

void CardGrid::arrange(int columns) {
    // Resizing sends many events with the same column count; leaving here avoids laying out the
    // cards again for each of them.
    if (columns == columns_) return;
    columns_ = columns;
    // This takes the card out of the layout but not out of the widget, so it stays a child of the
    // grid and can be added again.
    for (QWidget* card : cards_) grid_->removeWidget(card);
    // Columns past the new count get stretch 0. Otherwise, going from 4 columns to 2, the empty
    // columns 2 and 3 would still claim half the width.
    for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    // Fills row by row: with 4 columns, card index 5 lands in row 5 / 4 = 1, column 5 % 4 = 1.
    for (std::size_t i = 0; i < cards_.size(); ++i) grid_->addWidget(cards_[i], int(i) / columns, int(i) % columns);
}

// --- Screen -------------------------------------------------------------------------------------------

ManufacturingScreen::ManufacturingScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("ManufacturingScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // A QWidget subclass needs this attribute for a style sheet background to be painted.
    setAttribute(Qt::WA_StyledBackground);
    controller_ = new WorkspaceController(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    // The permanent lower entry of the stack. The pages become its children, and
    // closeProductDetail returns to it.
    workspace_ = new QWidget(stack_);
    auto* column = new QVBoxLayout(workspace_);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    back_ = new QPushButton(appIcon(readingArrow(true, layoutDirection()), QColor(0x334155), 20), QString(), workspace_);
    back_->setObjectName(QStringLiteral("workspaceBack"));
    connect(back_, &QPushButton::clicked, controller_, &WorkspaceController::back);
    bar->addWidget(back_);
    auto* icon = new QLabel(workspace_);
    icon->setPixmap(appIcon(AppIcon::Factory, QColor(0x4F46E5), 22).pixmap(22, 22));
    bar->addWidget(icon);
    title_ = themedLabel(QString(), "titleMedium", workspace_);
    title_->setObjectName(QStringLiteral("workspaceTitle"));
    bar->addWidget(title_, 1);
    column->addLayout(bar);
    holder_ = new QVBoxLayout;
    column->addLayout(holder_, 1);
    stack_->addWidget(workspace_);

    // The first page needs a direct call, since no page change announces it. showPage uses the
    // holder, the title and the back button, so all three must exist by now.
    connect(controller_, &WorkspaceController::pageChanged, this, &ManufacturingScreen::showPage);
    showPage();
}

void ManufacturingScreen::showPage() {
    if (page_) {
        holder_->removeWidget(page_);
        page_->hide();
        // The click that led here may come from a card on this very page, so the page is deleted
        // later, from the event loop. Until then it is still a child of the workspace, hence the
        // hide above.
        page_->deleteLater();
    }
    switch (controller_->page()) {
    case WorkspacePage::Home: page_ = homePage(); break;
    case WorkspacePage::AreaMenu: page_ = areaPage(); break;
    default: page_ = featurePage(); break;
    }
    holder_->addWidget(page_);
    title_->setText(controller_->title());
    // Without a tooltip there is no step back, and the button disappears. The same text serves as
    // the accessible name because the button shows just an icon.
    const std::optional<QString> tooltip = controller_->backTooltip();
    back_->setVisible(tooltip.has_value());
    back_->setToolTip(tooltip.value_or(QString()));
    back_->setAccessibleName(tooltip.value_or(QString()));
}

QWidget* ManufacturingScreen::homePage() {
    std::vector<QWidget*> cards;
    int i = 0;
    for (const AreaCard& area : WorkspaceController::areaCards()) {
        auto* card = new CompositionCard(area.title, area.description, kMfgAccents[std::size_t(i++) % kMfgAccents.size()],
                                         WorkspaceController::toolsBadge(area.tools), nullptr);
        // Copied by value, as the click comes long after the loop's reference has ended.
        const WorkspaceArea target = area.area;
        connect(card, &QPushButton::clicked, controller_, [this, target] { controller_->openArea(target); });
        cards.push_back(card);
    }
    // Created without a parent, like the cards; mfgCardPage takes it over as the footer.
    auto* table = new OverviewTable(
        container_,
        [this](const QString& productId, const std::optional<QString>& orderId) { openProductDetail(productId, orderId); },
        nullptr);
    return mfgCardPage(tr("Manufacturing workspace"), tr("What would you like to manage?"),
                    tr("Choose an area to see its manufacturing tools and records."), std::move(cards), table, workspace_);
}

QWidget* ManufacturingScreen::areaPage() {
    const WorkspaceArea area = controller_->area();
    std::vector<QWidget*> cards;
    int i = 0;
    for (const WorkspaceFeature& feature : WorkspaceController::features(area)) {
        auto* card = new CompositionCard(feature.title, feature.subtitle, kMfgAccents[std::size_t(i++) % kMfgAccents.size()],
                                         QString(), nullptr);
        const QString key = feature.key;
        connect(card, &QPushButton::clicked, controller_, [this, key] { controller_->openFeature(key); });
        cards.push_back(card);
    }
    const QString title = WorkspaceController::areaTitle(area);
    // The eyebrow repeats the title after the workspace's name, and mfgCardPage puts it in
    // capitals.
    return mfgCardPage(tr("Manufacturing / ") + title, title, WorkspaceController::areaDescription(area), std::move(cards),
                    nullptr, workspace_);
}

QWidget* ManufacturingScreen::featurePage() {
    const QString feature = controller_->feature().value_or(QString());
    WorkspaceController* controller = controller_;
    // The search text is kept in the workspace controller rather than in the page, so it outlives
    // the page and can be given to the next operations page as its starting text.
    auto onSearch = [controller](const QString& text) { controller->setSearch(text); };
    auto openDetail = [this](const QString& productId, const std::optional<QString>& orderId) {
        openProductDetail(productId, orderId);
    };
    switch (controller_->page()) {
    case WorkspacePage::Operations:
        return makeOperationsPage(container_,
                                  OperationsPageContext{.operationType = controller_->operationsPageType(),
                                                        .search = controller_->search(),
                                                        .onSearch = onSearch,
                                                        .openProductDetail = openDetail},
                                  workspace_);
    case WorkspacePage::Products: return new ProductsPage(container_, onSearch, openDetail, workspace_);
    case WorkspacePage::Records: return new RecordsScreen(container_, feature, workspace_);
    case WorkspacePage::Reports: return new ReportsScreen(container_, feature, workspace_);
    case WorkspacePage::Settings: return new SettingsScreen(container_, workspace_);
    default: break;
    }
    // An empty widget for a page kind without a case above, so that showPage has something to add
    // to the layout.
    return new QWidget(workspace_);
}

ProductDetailPage* ManufacturingScreen::detail() const { return detail_.data(); }

void ManufacturingScreen::openProductDetail(const QString& productId, const std::optional<QString>& orderId) {
    // Closing first keeps at most one detail in the stack, also when a second product is opened
    // over the first.
    closeProductDetail();
    detail_ = new ProductDetailPage(container_, productId, orderId, stack_);
    connect(detail_, &ProductDetailPage::closeRequested, this, &ManufacturingScreen::closeProductDetail);
    stack_->addWidget(detail_);
    stack_->setCurrentWidget(detail_);
    // The widget that had the focus is now hidden under the detail, so the keyboard is moved to
    // the detail's way out.
    detail_->backButton()->setFocus();
}

void ManufacturingScreen::closeProductDetail() {
    // Makes the call harmless when no detail is open, which openProductDetail relies on.
    if (!detail_) return;
    stack_->setCurrentWidget(workspace_);
    stack_->removeWidget(detail_);
    // closeRequested is sent by the detail itself, so it must survive until its signal has
    // returned. The pointer is cleared right away, so detail() stops reporting a page that is
    // waiting for deletion.
    detail_->deleteLater();
    detail_ = nullptr;
}

}  // namespace vx::mfg
