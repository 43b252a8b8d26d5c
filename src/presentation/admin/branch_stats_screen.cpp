/*
 * Shows one branch's figures as a scrolling page of clickable tiles, with a details sheet for
 * each. The screen's constructor starts the controller's load, and each changed() signal leads to
 * refresh(), which picks the loading view, the error text or a newly built page. refresh() only
 * creates the tiles; layOutGrids() places them and sets their heights, and runs again on each
 * resize. The two share the grid and tile lists, which must stay in section order with four tiles
 * to a grid. A tile emits its content when activated, and the screen opens a sheet built from it.
 */
#include "presentation/admin/branch_stats_screen.h"

#include "core/utils/formatters.h"
#include "presentation/admin/admin_widgets.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/detail_page_stack.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/tinted_icon.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

const QColor kStatsIndigo(0x43, 0x38, 0xCA);
const QColor kStatsMuted(0x75, 0x75, 0x75);
// Used both as the grids' spacing and in the tile width sum in layOutGrids(); the two must agree
// or the heights no longer fit the widths.
constexpr int kTileSpacing = 8;

// Replaces the colour's own alpha; the range is 0 to 255, so 24 is a tint of about 9%.
QColor statTint(const QColor& colour, int alpha) { return QColor(colour.red(), colour.green(), colour.blue(), alpha); }

// The style is bare declarations with no selector and ends in a semicolon, which lets the details
// sheet append further declarations to it.
QLabel* statText(const QString& text, int px, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px; color: %2;").arg(px).arg(cssColor(colour)));
    return label;
}

// The banner over the figures: initial, name, address and phone, and the
// main branch's badge.
QFrame* branchHeader(const db::Branche& branch, QWidget* parent) {
    auto* header = new QFrame(parent);
    header->setObjectName(QStringLiteral("branchStatsHeader"));
    // The id selector keeps the background to the frame; a bare declaration would reach the child
    // labels too.
    header->setStyleSheet(QStringLiteral("#branchStatsHeader { border-radius: 14px; background: %1; }")
                              .arg(cssColor(statTint(kStatsIndigo, 24))));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(initialAvatar(branch.name, 48, kStatsIndigo, Qt::white, header), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* name = statText(branch.name, 18, QColor(0x21, 0x21, 0x21), header);
    name->setWordWrap(true);
    lines->addWidget(name);
    for (const std::optional<QString>& line : {branch.address, branch.phone}) {
        // Skips a line that holds no value; a present but empty string would still get its label.
        if (!line) continue;
        auto* label = new QLabel(*line, header);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(kStatsMuted)));
        lines->addWidget(label);
    }
    row->addLayout(lines, 1);
    // This is a free function, so the badge text goes through QObject::tr() and is looked up under
    // the QObject context, not the screen's.
    if (branch.isMain) {
        row->addWidget(textBadge(QObject::tr("Main Branch"), QColor(0xFE, 0xF3, 0xC7), QColor(0xB4, 0x53, 0x09), header),
                       0, Qt::AlignTop);
    }
    return header;
}

QLabel* statSectionTitle(const QString& text, QWidget* parent) {
    QLabel* title = statText(text, 16, QColor(0x21, 0x21, 0x21), parent);
    // The 8 pixels add to the column's spacing of 10, so a heading stands 18 below the section
    // before it and is visibly tied to its own tiles.
    title->setContentsMargins(0, 8, 0, 0);
    return title;
}

QLabel* orderStatusBadge(const QString& status, QWidget* parent) {
    // Chosen from the raw status, since orderStatusColour() compares lower-case words; the
    // upper-cased text would always give grey.
    const QColor colour = orderStatusColour(status);
    return textBadge(status.toUpper(), statTint(colour, 30), colour, parent);
}

// The newest orders: number, creation time and status, one line each.
QFrame* recentOrdersBox(const std::vector<db::Order>& orders, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("recentOrders"));
    box->setAccessibleName(QObject::tr("Recent Orders"));
    box->setStyleSheet(QStringLiteral("#recentOrders { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(12, 6, 12, 6);
    list->setSpacing(0);
    // The orders are shown in the sequence given, without sorting or a limit here.
    for (const db::Order& order : orders) {
        auto* line = new QWidget(box);
        line->setAccessibleName(order.orderNumber);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 6, 0, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* number = new ElidedLabel(line);
        number->setFullText(order.orderNumber);
        number->setStyleSheet(QStringLiteral("font-weight: bold;"));
        texts->addWidget(number);
        auto* time = new QLabel(ShownFmt::dateTime(order.createdAt), line);
        time->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(kStatsMuted)));
        texts->addWidget(time);
        row->addLayout(texts, 1);
        row->addWidget(orderStatusBadge(order.status, line), 0, Qt::AlignVCenter);
        list->addWidget(line);
    }
    return box;
}

}  // namespace

// The content is moved into content_, so the body reads the member and not the emptied parameter.
// The tile keeps its own copy to send with opened().
StatTile::StatTile(StatTileContent content, QWidget* parent) : QFrame(parent), content_(std::move(content)) {
    setObjectName(QStringLiteral("statTile"));
    // Lets the tile take focus by Tab as well as by click; without it the key handler would get no
    // keys and the focus border would not appear.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(content_.label);
    // The shown value can carry direction marks, which are taken out for screen readers. An Out of
    // Stock count of 5 is described as "5. Products with zero quantity".
    setAccessibleDescription(withoutIsolates(content_.value) + QStringLiteral(". ") + content_.description);
    setStyleSheet(QStringLiteral("#statTile { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"
                                 "#statTile:focus { border: 2px solid %1; }")
                      .arg(cssColor(content_.accent)));
    setMinimumHeight(64);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* label = new ElidedLabel(this);
    label->setFullText(content_.label);
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 12px;").arg(cssColor(kStatsMuted)));
    top->addWidget(label, 1);
    top->addWidget(new TintedIcon(content_.icon, content_.accent, 20, 20, false, this));
    layout->addLayout(top);
    // Takes up the spare height, so the value and caption stay at the bottom as the tile grows.
    layout->addStretch(1);
    value_ = statText(content_.value, 20, QColor(0x21, 0x21, 0x21), this);
    layout->addWidget(value_);
    auto* caption = new QLabel(tr("Tap for details"), this);
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(cssColor(kStatsMuted)));
    layout->addWidget(caption);
}

void StatTile::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release inside the tile, so pressing and then dragging off it cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit opened(content_);
    QFrame::mouseReleaseEvent(event);
}

void StatTile::keyPressEvent(QKeyEvent* event) {
    // Key_Return is the main key and Key_Enter the keypad's. A handled key stops here; the others
    // go to the base class, which lets them pass on to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit opened(content_);
        return;
    }
    QFrame::keyPressEvent(event);
}

// The content is read only during construction and copied into labels, so the reference need not
// outlive the call.
StatDetailsSheet::StatDetailsSheet(const StatTileContent& content, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("StatDetailsSheet"));
    setWindowTitle(content.label);
    setAccessibleName(content.label);
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#StatDetailsSheet { background: white; border-top-left-radius: 24px; "
                                 "border-top-right-radius: 24px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new TintedIcon(content.icon, content.accent, 44, 24, true, this), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(statText(content.label, 16, QColor(0x21, 0x21, 0x21), this));
    auto* description = new QLabel(content.description, this);
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(kStatsMuted)));
    titles->addWidget(description);
    top->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeDetails"));
    close->setIcon(appIcon(AppIcon::Close, QColor(0x42, 0x42, 0x42), 18));
    close->setAutoRaise(true);
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    top->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(top);

    auto* value = statText(content.value, 32, content.accent, this);
    value->setObjectName(QStringLiteral("detailsValue"));
    value->setAlignment(Qt::AlignCenter);
    value->setContentsMargins(12, 16, 12, 16);
    // setStyleSheet() replaces the whole sheet, so the old text is put in front; otherwise the
    // bold 32 pixel accent style would be lost.
    value->setStyleSheet(value->styleSheet() + QStringLiteral(" background: %1; border-radius: 12px;")
                                                   .arg(cssColor(statTint(content.accent, 26))));
    layout->addWidget(value);

    // Tiles such as Cash have no breakdown and get neither the divider nor rows.
    if (!content.breakdown.empty()) {
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        layout->addWidget(divider);
        for (const StatBreakdownRow& row : content.breakdown) {
            auto* line = new QHBoxLayout;
            auto* label = new QLabel(row.label, this);
            label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(kStatsMuted)));
            line->addWidget(label, 1);
            auto* amount = statText(row.value, 14, QColor(0x21, 0x21, 0x21), this);
            amount->setAccessibleName(row.label);
            line->addWidget(amount);
            layout->addLayout(line);
        }
    }
    layout->addStretch(1);
    // Rises from the window's bottom edge, as wide as the window allows.
    if (QWidget* window = parent ? parent->window() : nullptr) {
        // Comes after the layout is filled because sizeHint() depends on it. For a window at (100,
        // 50) sized 1000 by 700 and a hint 300 high, the width is 560, x is 100 + 220 = 320 and y
        // is 749 - 300 = 449. A window 400 wide gets a sheet 400 wide. Without a parent the
        // placement is left to Qt.
        const QRect area = window->geometry();
        const int width = std::min(area.width(), 560);
        const int height = sizeHint().height();
        setGeometry(area.x() + (area.width() - width) / 2, area.bottom() - height, width, height);
    }
}

BranchStatsScreen::BranchStatsScreen(ProviderContainer& container, QString branchId, QWidget* parent)
    : QWidget(parent), controller_(new BranchStatsController(container, std::move(branchId), this)) {
    setObjectName(QStringLiteral("BranchStatsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(8);
    auto* title = themedLabel(tr("Branch Statistics"), "heading", this);
    title->setAccessibleName(tr("Branch Statistics"));
    root->addWidget(title);
    stack_ = new DetailPageStack(tr("Loading the branch statistics"), this);
    root->addWidget(stack_, 1);

    // Connected before the load starts, so its result cannot be missed. The direct refresh() shows
    // the loading view, as the controller starts out loading.
    connect(controller_, &BranchStatsController::changed, this, &BranchStatsScreen::refresh);
    refresh();
    QPointer<BranchStatsController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        // The pointer is null if the controller is already gone. A failure leaves load() as an
        // exception too, so it reaches runScreenTask() besides being shown on the page.
        if (c) co_await c->load();
    });
}

BranchStatsScreen::~BranchStatsScreen() = default;

void BranchStatsScreen::refresh() {
    const BranchStatsController& c = *controller_;
    // No figures means either still loading or failed; error() has meaning only in the second
    // case.
    if (!c.stats()) {
        if (c.loading()) {
            stack_->showLoading();
        } else {
            stack_->showMessage(c.error());
        }
        return;
    }
    const admin::BranchStatistics& stats = *c.stats();
    QScrollArea* scroll = stack_->scrollArea();
    // Each refresh builds a whole new page rather than updating the old one.
    body_ = new QWidget(scroll);
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(0, 4, 0, 12);
    column_->setSpacing(10);
    column_->addWidget(branchHeader(stats.branch, body_));
    // The old entries belong to the previous page, which is deleted once the new one is set, so
    // they must not stay in the lists.
    grids_.clear();
    tiles_.clear();
    for (const StatSection& section : branchStatSections(stats)) {
        column_->addWidget(statSectionTitle(section.title, body_));
        auto* grid = new QGridLayout;
        grid->setSpacing(kTileSpacing);
        for (const StatTileContent& content : section.tiles) {
            // Parented but not yet in a grid; layOutGrids() places the tiles by their position in
            // tiles_.
            auto* tile = new StatTile(content, body_);
            connect(tile, &StatTile::opened, this, [this](const StatTileContent& shown) { openDetails(shown); });
            tiles_.push_back(tile);
        }
        grids_.push_back(grid);
        column_->addLayout(grid);
    }
    // Reset so that recentOrders() gives null for a branch without orders instead of a box from
    // the previous page.
    recent_ = nullptr;
    if (!stats.recentOrders.empty()) {
        column_->addWidget(statSectionTitle(tr("Recent Orders"), body_));
        recent_ = recentOrdersBox(stats.recentOrders, body_);
        column_->addWidget(recent_);
    }
    column_->addStretch(1);
    // QScrollArea takes ownership and deletes the widget it held before. The page's layout has to
    // be in place by this call, or the page would not show properly.
    scroll->setWidget(body_);
    // Forces the placement: columns_ starts at 4, so on a wide window layOutGrids() would
    // otherwise see no change and leave the new tiles out of their grids.
    columns_ = 0;
    layOutGrids();
    stack_->showBody();
    figuresNotice_.follow(this, stats.anyBeyondRange());
}

void BranchStatsScreen::layOutGrids() {
    // Resizes also arrive before the figures do, when column_ is still null.
    if (grids_.empty()) return;
    // Exactly 600 still gives two columns. The ratio below is a tile's width over its height.
    const int columns = width() > 600 ? 4 : 2;
    const double ratio = columns == 4 ? 2.0 : 1.6;
    // The page's width less a scroll bar's: the scroll area's viewport has
    // its size only once the body is shown.
    const int available = stack_->contentsRect().width() -
                          stack_->scrollArea()->verticalScrollBar()->sizeHint().width() -
                          column_->contentsMargins().left() - column_->contentsMargins().right();
    // With 824 available and four columns, (824 - 24) / 4 = 200 wide and 200 / 2.0 = 100 high.
    // With 350 and two columns, (350 - 8) / 2 = 171 wide and 171 / 1.6 = 106 high after
    // truncation. The floors of 60 and 64 keep very narrow windows from giving tiny or negative
    // sizes.
    const int tileWidth = std::max(60, (available - (columns - 1) * kTileSpacing) / columns);
    for (StatTile* tile : tiles_) tile->setFixedHeight(std::max(64, int(tileWidth / ratio)));
    // Heights follow every width change and are set above; moving the tiles is needed only when
    // the column count changes.
    if (columns == columns_) return;
    columns_ = columns;
    // Runs on across the grids and is not reset, so the first grid takes tiles 0 to 3, the second
    // 4 to 7, and so on.
    std::size_t next = 0;
    for (QGridLayout* grid : grids_) {
        for (int i = 0; i < 4 && next < tiles_.size(); ++i, ++next) {
            // Taken out of its old cell first so that the grid does not hold it twice; on the
            // first pass there is nothing to remove. The fourth tile (i = 3) goes to row 0, column
            // 3 of four, or row 1, column 1 of two.
            grid->removeWidget(tiles_[next]);
            grid->addWidget(tiles_[next], i / columns, i % columns);
        }
        // Columns no longer used go back to stretch 0; after a change from four to two they would
        // otherwise keep claiming half the width.
        for (int col = 0; col < 4; ++col) grid->setColumnStretch(col, col < columns ? 1 : 0);
    }
}

void BranchStatsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutGrids();
}

StatDetailsSheet* BranchStatsScreen::openDetails(const StatTileContent& content) {
    auto* sheet = new StatDetailsSheet(content, this);
    // Closing or rejecting the sheet deletes it, so the returned pointer is good only until then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once without waiting for the sheet, so the tile's event handler that led
    // here can finish.
    sheet->open();
    return sheet;
}

}  // namespace vx
