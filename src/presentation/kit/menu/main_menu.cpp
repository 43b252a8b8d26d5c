/*
 * Draws menu tiles and the two widgets that arrange them, the grid of a hub page and the home
 * page. A tile keeps its own copy of its entry and reports a click through a callback: the hub
 * grid passes the path to its owner, the home page to MainMenuState::open. Both arrangements pick
 * their columns from the width of the whole window, not their own, and make new tiles when that
 * choice changes. The home page also rebuilds on MainMenuState::changed, which is how new names,
 * permissions and the branch name reach the screen.
 */
#include "presentation/kit/menu/main_menu.h"

#include "presentation/kit/shell/shell_paths.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/label_direction.h"
#include "presentation/kit/widgets/network_image.h"
#include "presentation/kit/widgets/tinted_icon.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

namespace vx {

// --- Card --------------------------------------------------------------------------

namespace {

// The entry's icon on a square tinted with its colour.
QWidget* iconBox(const MenuEntry& entry, int size, QWidget* parent) {
    // A name that matches no icon falls back to the dashboard icon, so a tile is never left
    // without one.
    const AppIcon icon = appIconByName(entry.icon).value_or(AppIcon::Dashboard);
    // The glyph takes 11/20 of the box in whole pixels: 22 in a box of 40, 24 in a box of 44.
    return new TintedIcon(icon, entry.color, size, size * 11 / 20, true, parent);
}

// Sets the text only; the callers add the style property and, on a tile, the mouse attribute.
ElidedLabel* elidedLabel(const QString& text, QWidget* parent) {
    auto* label = new ElidedLabel(parent);
    label->setFullText(text);
    return label;
}

// Plain text keeps markup in an entry from being interpreted, and the mouse attribute lets a press
// on the text reach the button beneath it.
QLabel* passiveLabel(const QString& text, const char* textStyle, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", textStyle);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    alignWithLayoutDirection(label);
    return label;
}

}  // namespace

// onTap must hold a function, since calling an empty std::function throws. The parts are children
// of the card and go with it; compact chooses between two arrangements of the same title,
// subtitle, icon box and arrow.
AppMenuCard::AppMenuCard(const MenuEntry& entry, bool compact, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), entry_(entry), compact_(compact) {
    setProperty("vxRole", "card");
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(entry.label);
    setAccessibleDescription(entry.sub);
    setToolTip(entry.sub);
    // The callback moves into the connection, so it lives as long as the card does.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });

    auto* title = passiveLabel(entry.label, "titleMedium", this);
    // The subtitle keeps to one line and ends in an ellipsis in a narrow card.
    auto* sub = elidedLabel(entry.sub, this);
    sub->setProperty("textStyle", "bodySmall");
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* arrow = new TintedIcon(AppIcon::ArrowForward, AppTheme::light().mutedText, 20, 18, false, this);
    if (compact) {
        title->setWordWrap(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        row->addWidget(iconBox(entry, 40, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(title);
        texts->addWidget(sub);
        // The stretch gives the texts all spare width, which keeps the arrow at the far edge.
        row->addLayout(texts, 1);
        row->addWidget(arrow);
    } else {
        title->setWordWrap(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(4);
        auto* top = new QHBoxLayout;
        top->addWidget(iconBox(entry, 44, this));
        top->addStretch(1);
        top->addWidget(arrow, 0, Qt::AlignTop);
        column->addLayout(top);
        // Spare height goes between the icon row and the texts, so the title and subtitle sit at
        // the bottom of the fixed-height tile.
        column->addStretch(1);
        column->addWidget(title);
        column->addWidget(sub);
    }
}

// QAbstractButton leaves painting to its subclasses. Drawing PE_Widget through the style is what
// makes a style sheet's background and border appear; the child labels and icons paint themselves
// on top.
void AppMenuCard::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
}

// --- Hub grid ----------------------------------------------------------------------

AppMenuGrid::AppMenuGrid(std::vector<MenuEntry> items, std::function<void(const QString&)> onTap, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), onTap_(std::move(onTap)) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    // columns_ starts at -1, a value hubGridColumns does not return, so this first call always
    // builds the cards.
    relayout();
}

// Safe to search the whole grid, as relayout deletes old cards at once and leaves no stale ones
// among the children.
QList<AppMenuCard*> AppMenuGrid::cards() const { return findChildren<AppMenuCard*>(); }

void AppMenuGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// The window may have had another width, or been another widget, when the constructor ran, so the
// choice is made again once the grid is shown.
void AppMenuGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayout();
}

// Makes new cards only when the column count changes, so most resize steps cost one comparison.
// Counts 0 and 1 both put one card on a line, but 0 makes compact rows and 1 makes full cards: at
// 599 px the cards are rows, at 600 px tall tiles.
void AppMenuGrid::relayout() {
    const int columns = menu::hubGridColumns(window()->width());
    if (columns == columns_) return;
    columns_ = columns;
    // Deleted directly, not later: the layout drops deleted widgets by itself, and the new cards
    // can take the same cells.
    qDeleteAll(cards());
    const bool rows = columns == 0;
    grid_->setSpacing(rows ? 10 : 14);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const MenuEntry& item = items_[i];
        // The callback and the path are copied into the lambda, so a card does not refer back to
        // items_.
        auto* card = new AppMenuCard(item, rows, [onTap = onTap_, path = item.path] { onTap(path); }, this);
        if (!rows) card->setFixedHeight(180);
        const int n = rows ? 1 : columns;
        // Fills row by row: with four columns, entry 5 lands in row 1, column 1.
        grid_->addWidget(card, int(i) / n, int(i) % n);
    }
}

// --- Main menu ---------------------------------------------------------------------

DashboardMenuScreen::DashboardMenuScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), state_(container) {
    setAccessibleName(QStringLiteral("Main menu"));
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    // Connected before the first build. The page holds no copy of the texts or entries to update,
    // so any change means building it again from the state.
    connect(&state_, &MainMenuState::changed, this, &DashboardMenuScreen::rebuild);
    rebuild();
}

// Searches body_ and not the whole screen: a replaced body remains a child until the event loop
// deletes it, and its old tiles would be found too.
QList<AppMenuCard*> DashboardMenuScreen::cards() const {
    return body_ ? body_->findChildren<AppMenuCard*>() : QList<AppMenuCard*>{};
}

int DashboardMenuScreen::windowWidth() const { return window()->width(); }

// Rebuilds without comparing, because the width seen in the constructor may not be that of the
// real window. The timer has state_ as its context, so it does not fire into a destroyed state;
// repeated shows are harmless because loadBranchName acts on its first call only.
void DashboardMenuScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rebuild();
    QTimer::singleShot(0, &state_, [state = &state_] { state->loadBranchName(); });  // after the first frame
}

void DashboardMenuScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = windowWidth();
    // The narrow layout has a fixed two columns, so the column count is compared in the wide one
    // only. Other resizes are left to the layouts.
    if (shell::isNarrowWidth(w) != narrow_ || (!narrow_ && menu::desktopColumns(w) != columns_)) rebuild();
}

// Returns a widget without a parent; the caller must put it in a layout, which takes it over. The
// texts are read from the state at this moment. The narrow form drops the email, adds the bell and
// asks for the shorter headline.
QWidget* DashboardMenuScreen::buildHeader(bool narrow) {
    // A band in the theme's diagonal gradient, white text on it.
    auto* header = new QWidget;
    header->setProperty("vxRole", "headerGradient");
    header->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* logoBox = new QWidget(header);
    logoBox->setProperty("vxRole", "glassTile");
    logoBox->setFixedSize(44, 44);
    auto* logoLayout = new QVBoxLayout(logoBox);
    logoLayout->setContentsMargins(6, 6, 6, 6);
    const QColor logoInk = AppTheme::light().onGradientText;
    // The callback captures the ink colour by value and so refers to no local of this function.
    auto* logo = new NetworkImage(state_.container().read(productLogoUrlProvider),
                                  [logoInk](QPainter& p, const QRectF& box) { paintAppIcon(p, AppIcon::Calculator, box, logoInk); },
                                  logoBox);
    logo->setAccessibleName(QStringLiteral("Logo"));
    logoLayout->addWidget(logo);
    top->addWidget(logoBox);

    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    // Names of any length keep to one line and end in an ellipsis.
    auto* business = elidedLabel(state_.businessName(), header);
    business->setProperty("vxRole", "title");
    business->setObjectName(QStringLiteral("businessName"));
    names->addWidget(business);
    if (!narrow) {
        auto* email = elidedLabel(state_.email(), header);
        email->setObjectName(QStringLiteral("email"));
        email->setProperty("textStyle", "muted");
        names->addWidget(email);
    }
    // The names take the spare width and are the part that shrinks, so the avatar keeps its place
    // at the edge.
    top->addLayout(names, 1);
    if (narrow) {
        auto* bell = new QLabel(header);
        bell->setPixmap(appIcon(AppIcon::Bell, AppTheme::light().onGradientText, 22).pixmap(22, 22));
        bell->setAccessibleName(QStringLiteral("Notifications"));
        top->addWidget(bell);
    }
    auto* avatar = new QPushButton(state_.avatarLetter(), header);
    avatar->setProperty("vxRole", "avatar");
    avatar->setFixedSize(AppTheme::kAvatarSide, AppTheme::kAvatarSide);
    avatar->setAccessibleName(QStringLiteral("Open settings"));
    avatar->setCursor(Qt::PointingHandCursor);
    // The lambda points at state_, a member of the screen, which outlives each header built here.
    connect(avatar, &QPushButton::clicked, &state_, [state = &state_] { state->open(QStringLiteral("/settings")); });
    top->addWidget(avatar);
    column->addLayout(top);
    column->addSpacing(8);

    auto* greeting = elidedLabel(state_.greeting(), header);
    greeting->setObjectName(QStringLiteral("greeting"));
    greeting->setProperty("textStyle", "muted");
    auto* headline = elidedLabel(state_.headline(narrow), header);
    headline->setProperty("vxRole", "title");
    headline->setObjectName(QStringLiteral("headline"));
    column->addWidget(greeting);
    column->addWidget(headline);
    return header;
}

// Replaces the whole page in a fixed order: measure, note the focused tile, retire the old body,
// build the new one, give the focus back. narrow_ and columns_ are set first because the building
// below reads them and resizeEvent compares against them.
void DashboardMenuScreen::rebuild() {
    const int w = windowWidth();
    narrow_ = shell::isNarrowWidth(w);
    columns_ = narrow_ ? 2 : menu::desktopColumns(w);
    // A tile with the keyboard focus keeps it across the rebuild.
    QString focusedPath;
    // Must run before the old body is hidden, since hiding a focused widget takes its focus away.
    for (AppMenuCard* card : cards())
        if (card->hasFocus()) focusedPath = card->entry().path;
    if (body_) {
        // Out of the layout and out of sight at once; deleted when the event loop gets to it.
        root_->removeWidget(body_);
        // Deferred deletion matters when a click on an old tile leads to this rebuild: the tile
        // still exists when its handler returns.
        body_->hide();
        body_->deleteLater();
    }

    auto* scroll = new QScrollArea(this);
    // The page follows the viewport's width and fills at least its height, so the stretched panel
    // reaches the bottom even with few tiles.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the tiles follow the width
    scroll->setAccessibleName(QStringLiteral("Menu"));
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the tiles; the view follows the focus
    auto* page = new QWidget;
    page->setProperty("vxRole", "page");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(narrow_));

    auto* panel = new QWidget(page);
    panel->setProperty("vxRole", narrow_ ? "bottomSheet" : "");
    panel->setAttribute(Qt::WA_StyledBackground);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(narrow_ ? 14 : 24, 16, narrow_ ? 14 : 24, 16);
    if (narrow_) {
        auto* caption = new QLabel(QStringLiteral("MENU"), panel);
        caption->setProperty("textStyle", "bodySmall");
        alignWithLayoutDirection(caption);
        panelColumn->addWidget(caption);
    }
    auto* grid = new QGridLayout;
    const int gap = narrow_ ? 10 : 16;
    grid->setSpacing(gap);
    const std::vector<MenuEntry> entries = state_.entries();
    // Tile heights follow the width-to-height ratios of the two layouts.
    const int available = w - (narrow_ ? 28 : 48) - gap * (columns_ - 1);
    const double ratio = narrow_ ? 1.35 : 1.75;
    // Narrow at w = 400: 400 - 28 - 10 = 362, 181 per tile, 181 / 1.35 gives 134. Narrow at w =
    // 320 gives 104, which the minimum raises to 110. Wide at w = 1400 with four columns: 1304,
    // 326 per tile, height 186.
    const int tileHeight = std::max(narrow_ ? 110 : 120, int(available / columns_ / ratio));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The path is copied because entries ends with this function while the tile lives on.
        auto* card = new AppMenuCard(
            entries[i], false, [state = &state_, path = entries[i].path] { state->open(path); }, panel);
        card->setFixedHeight(tileHeight);
        grid->addWidget(card, int(i) / columns_, int(i) % columns_);
    }
    panelColumn->addLayout(grid);
    panelColumn->addStretch(1);
    column->addWidget(panel, 1);
    // Called once the page has its layout, as QScrollArea requires; the scroll area then owns the
    // page.
    scroll->setWidget(page);

    // Set before the focus is restored, because cards() looks in body_.
    body_ = scroll;
    root_->addWidget(scroll);
    if (!focusedPath.isEmpty()) {
        // A widget added to a layout is otherwise shown only when the event loop runs; shown now,
        // its tile can take the focus. If the path is no longer on the menu, no tile is given the
        // focus here.
        scroll->show();
        for (AppMenuCard* card : cards())
            if (card->entry().path == focusedPath) card->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace vx
