/*
 * Shows the sold products ledger as one scrolling page with breadcrumbs, summary tiles, a filter
 * card and a table. User input goes to the controller's setters, and its changed() signal comes
 * back twice: first to the model, which resets, then to refresh(), which updates the texts and
 * chooses between table, progress bar and message. The table does not scroll by itself, so
 * refresh() and layOutColumns() work out its exact height together and may call each other until
 * the header height settles. The filter lives outside the screen, so the widgets start from its
 * stored values.
 */
#include "presentation/products/sold_products_screen.h"

#include "core/platform/clock.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/captioned_field.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace vx {

namespace {

// An icon, a small grey title over a bold value in the tile's colour.
QLabel* soldSummaryTile(QBoxLayout* row, AppIcon icon, const QString& title, const QColor& colour, QWidget* parent) {
    // Adds the finished tile to the row and returns its value label, still without text, for
    // refresh() to fill.
    auto* tile = new QFrame(parent);
    tile->setProperty("vxRole", QStringLiteral("card"));
    auto* line = new QHBoxLayout(tile);
    line->setContentsMargins(10, 8, 10, 8);
    auto* mark = new QLabel(tile);
    mark->setPixmap(appIcon(icon, colour, 24).pixmap(24, 24));
    // The icon has no text of its own, so the title names it for assistive tools; the value label
    // below gets the same name.
    mark->setAccessibleName(title);
    line->addWidget(mark);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(themedLabel(title, "bodySmall", tile));
    auto* value = new QLabel(tile);
    value->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px; color: %1;").arg(colour.name()));
    value->setAccessibleName(title);
    value->setWordWrap(true);
    text->addWidget(value);
    line->addLayout(text, 1);
    row->addWidget(tile, 1);
    return value;
}

// Turns the stored time into the local calendar day, so that the button shows the same day the
// date picker starts from.
QString pickerText(const QDateTime& at) { return at.toLocalTime().date().toString(QStringLiteral("MM/dd/yyyy")); }

}  // namespace

// --- Model -----------------------------------------------------------------------

SoldProductsModel::SoldProductsModel(SoldProductsController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    // The model keeps no rows and reads them from the controller, so an empty reset is enough to
    // make the views ask again.
    connect(&controller_, &SoldProductsController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int SoldProductsModel::rowCount(const QModelIndex& parent) const {
    // Follows the page size as well as the search, because shownRows() stops at the filter's
    // perPage.
    return parent.isValid() ? 0 : controller_.shownRows();
}

int SoldProductsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SoldProductsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The test above keeps the index below shownRows(), which is at most the ledger's product
    // count.
    const SoldProduct& row = controller_.ledger().rows[std::size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
            case NameColumn: return row.name.toUpper();
            case PriceColumn: return figureForRole(controller_.amountText(row.totalPrice), role);
            // The C locale writes the digits the same way whatever the system's language.
            case QuantityColumn: return QLocale::c().toString(row.quantity) + tr(" Units");
            default: return {};
        }
    }
    if (role == Qt::TextAlignmentRole) {
        return index.column() == QuantityColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant SoldProductsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // The word wrap flag belongs with layOutColumns(), which makes the header tall enough for the
    // wrapped titles.
    if (role == Qt::TextAlignmentRole) {
        // A narrow column wraps its title rather than cutting it.
        return section == QuantityColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap)
                                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
    }
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case NameColumn: return tr("PRODUCT NAME");
        case PriceColumn: return tr("TOTAL PRICE");
        case QuantityColumn: return tr("TOTAL QUANTITY SOLD");
        default: return {};
    }
}

// --- Screen ----------------------------------------------------------------------

SoldProductsScreen::SoldProductsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("SoldProductsScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // A QWidget subclass does not paint a stylesheet background by itself; this attribute makes it
    // do so.
    setAttribute(Qt::WA_StyledBackground);
    controller_ = new SoldProductsController(container, this);
    // The model connects to changed() in its constructor, ahead of the connection to refresh()
    // further down. Slots run in the order of connection, so the table has its new rows before
    // refresh() measures them.
    model_ = new SoldProductsModel(*controller_, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(12);
    scroll->setWidget(page);

    // The way back: home, the inventory hub, this page.
    auto* crumbs = new QHBoxLayout;
    crumbs->setSpacing(4);
    auto* home = new QToolButton(page);
    home->setIcon(appIcon(AppIcon::Home, QColor(0x55, 0x55, 0x55), 18));
    home->setAutoRaise(true);
    home->setAccessibleName(tr("Dashboard"));
    home->setToolTip(tr("Dashboard"));
    connect(home, &QToolButton::clicked, this,
            [this] { container_.read(appRouterProvider).go(QStringLiteral("/dashboard")); });
    crumbs->addWidget(home);
    crumbs->addWidget(themedLabel(QStringLiteral(" \u203a "), "muted", page));
    auto* inventory = new QPushButton(tr("Inventory Management"), page);
    inventory->setProperty("variant", QStringLiteral("text"));
    inventory->setAccessibleName(tr("Inventory Management"));
    inventory->setCursor(Qt::PointingHandCursor);
    inventory->setStyleSheet(QStringLiteral("padding: 2px 2px;"));
    connect(inventory, &QPushButton::clicked, this,
            [this] { container_.read(appRouterProvider).go(QStringLiteral("/products")); });
    crumbs->addWidget(inventory);
    crumbs->addWidget(themedLabel(QStringLiteral(" \u203a "), "muted", page));
    crumbs->addWidget(themedLabel(tr("Sold Products Ledger"), "body", page));
    crumbs->addStretch(1);
    root->addLayout(crumbs);

    // Kept as a member, like the rows of tiles and of filter fields, because resizeEvent() turns
    // them between side by side and stacked.
    titleRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* titleRow = titleRow_;
    auto* title = themedLabel(tr("Most Sold Products Ledger"), "heading", page);
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    // Read once, so the label shows when the page was made and does not run on. The US English
    // locale keeps the month name the same on each system.
    const QDateTime now = container_.read(clockProvider).now().toLocalTime();
    titleRow->addWidget(themedLabel(QLocale(QLocale::English, QLocale::UnitedStates)
                                      .toString(now, QStringLiteral("MMM dd, yyyy hh:mm AP")),
                                  "muted", page));
    root->addLayout(titleRow);

    summary_ = new QWidget(page);
    tiles_ = new QBoxLayout(QBoxLayout::LeftToRight, summary_);
    auto* tiles = tiles_;
    tiles->setContentsMargins(0, 0, 0, 0);
    revenue_ = soldSummaryTile(tiles, AppIcon::Money, tr("Total Revenue"), QColor(0x2e, 0x7d, 0x32), summary_);
    quantity_ = soldSummaryTile(tiles, AppIcon::InventoryBox, tr("Total Quantity Sold"), QColor(0x1e, 0x63, 0xc9),
                                summary_);
    products_ = soldSummaryTile(tiles, AppIcon::BarChart, tr("Unique Products"), QColor(0x6a, 0x1b, 0x9a), summary_);
    root->addWidget(summary_);

    // The filter.
    auto* filterCard = new QFrame(page);
    filterCard->setProperty("vxRole", QStringLiteral("card"));
    auto* filterColumn = new QVBoxLayout(filterCard);
    filterColumn->addWidget(themedLabel(tr("Filter Sold Products"), "cardTitle", filterCard));
    const SoldProductsFilter& filter = controller_->filter();
    search_ = new QLineEdit(filterCard);
    search_->setPlaceholderText(tr("Search by product name..."));
    search_->setAccessibleName(tr("Search Product"));
    search_->setClearButtonEnabled(true);
    // Set before the signal is connected, so that restoring the kept search does not write it back
    // to the filter and start another update.
    search_->setText(filter.search);
    connect(search_, &QLineEdit::textChanged, controller_, &SoldProductsController::setSearch);
    fromButton_ = new QPushButton(filterCard);
    fromButton_->setAccessibleName(tr("From Date"));
    fromButton_->setProperty("variant", QStringLiteral("outlined"));
    connect(fromButton_, &QPushButton::clicked, this, &SoldProductsScreen::pickFrom);
    toButton_ = new QPushButton(filterCard);
    toButton_->setAccessibleName(tr("To Date"));
    toButton_->setProperty("variant", QStringLiteral("outlined"));
    connect(toButton_, &QPushButton::clicked, this, &SoldProductsScreen::pickTo);
    perPage_ = new QComboBox(filterCard);
    perPage_->setAccessibleName(tr("Items Per Page"));
    for (const int size : SoldProductsController::kPageSizes) {
        // The number travels as item data, so the choice is read back from there and not from the
        // translated text.
        perPage_->addItem(QString::number(size) + tr(" per page"), size);
    }
    // findData() gives -1 for a size that is not offered, such as 30; the box then starts on its
    // first entry.
    perPage_->setCurrentIndex(std::max(0, perPage_->findData(filter.perPage)));
    // activated is sent for the user's choices alone, so the setCurrentIndex() call in refresh()
    // does not come back here as a new page size.
    connect(perPage_, &QComboBox::activated, this,
            [this](int index) { controller_->setPerPage(perPage_->itemData(index).toInt()); });
    fields_ = new QBoxLayout(QBoxLayout::LeftToRight);
    fields_->addWidget(captionedField(tr("Search Product"), search_, filterCard), 4);
    fields_->addWidget(captionedField(tr("From Date"), fromButton_, filterCard), 2);
    fields_->addWidget(captionedField(tr("To Date"), toButton_, filterCard), 2);
    fields_->addWidget(captionedField(tr("Items Per Page"), perPage_, filterCard), 2);
    filterColumn->addLayout(fields_);
    root->addWidget(filterCard);

    // The list.
    stack_ = new QStackedWidget(page);
    table_ = new QTableView(stack_);
    table_->setAccessibleName(tr("Sold products"));
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    // Both bars stay off: the columns fill the width exactly, and the stack is made as tall as the
    // rows.
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setStyleSheet(QStringLiteral("QTableView::item { border-bottom: 1px solid #e6e6e6; padding: 0 6px; }"));
    // Fixed sections cannot be dragged; their widths come from layOutColumns().
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setHighlightSections(false);
    // The viewport can get its new width after the screen's own resize event, once the nested
    // layouts have settled, so its resizes are watched too.
    table_->viewport()->installEventFilter(this);
    auto* loading = new QProgressBar(stack_);
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading sold products"));
    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setMinimumHeight(80);
    // refresh() and layOutColumns() select these pages by number, so the order counts: 0 is the
    // table, 1 the progress bar, 2 the message.
    stack_->addWidget(table_);
    stack_->addWidget(loading);
    stack_->addWidget(message_);
    root->addWidget(stack_);
    root->addStretch(1);

    connect(controller_, &SoldProductsController::changed, this, &SoldProductsScreen::refresh);
    // The controller began its first read in its constructor, before this connection, so the
    // current state is fetched here.
    refresh();
}

SoldProductsScreen::~SoldProductsScreen() = default;

void SoldProductsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Below the limit the three rows are stacked; a width equal to it still counts as wide.
    const bool narrow = event->size().width() < kNarrowWidth;
    const QBoxLayout::Direction direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    fields_->setDirection(direction);
    tiles_->setDirection(direction);
    titleRow_->setDirection(direction);
    layOutColumns();
}

bool SoldProductsScreen::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed here and passed on, so the table still handles its own resize.
    if (watched == table_->viewport() && event->type() == QEvent::Resize) layOutColumns();
    return QWidget::eventFilter(watched, event);
}

// Sets the column widths from the viewport and then the header height from the widths. The order
// matters, since a narrower column may wrap its title onto more lines.
void SoldProductsScreen::layOutColumns() {
    // Name, price and quantity share the width 5 : 3 : 2.
    const int width = table_->viewport()->width();
    table_->setColumnWidth(SoldProductsModel::NameColumn, width * 5 / 10);
    table_->setColumnWidth(SoldProductsModel::PriceColumn, width * 3 / 10);
    // Takes what the integer divisions leave over, so the sum is exact: 333 pixels become 166, 99
    // and 68.
    table_->setColumnWidth(SoldProductsModel::QuantityColumn,
                           width - width * 5 / 10 - width * 3 / 10);
    // The header band is as tall as its most wrapped title.
    QHeaderView* header = table_->horizontalHeader();
    const QFontMetrics metrics(header->font());
    int titleHeight = metrics.height();
    for (int c = 0; c < SoldProductsModel::ColumnCount; ++c) {
        const QString text = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Twelve pixels are kept back for the padding beside the title. The lower limit of 1
        // covers a table without a width yet, and the height of 1000 simply leaves room for the
        // wrapped text.
        const QRect box(0, 0, std::max(1, table_->columnWidth(c) - 12), 1000);
        titleHeight = std::max(titleHeight, metrics.boundingRect(box, Qt::TextWordWrap, text).height());
    }
    // This test also ends the mutual calls: refresh() calls back into this method, which then
    // finds the height already right and goes no further.
    if (header->height() != titleHeight + 14) {
        header->setFixedHeight(titleHeight + 14);
        // The stack's fixed height includes the header, so it has to be worked out again, but just
        // while the table is the page on show.
        if (stack_->currentIndex() == 0) refresh();
    }
}

// Brings the widgets in line with the controller. The search field is left out, so an update does
// not disturb the user's typing.
void SoldProductsScreen::refresh() {
    const SoldProductsFilter& filter = controller_->filter();
    fromButton_->setText(shownFigure(pickerText(filter.from)));
    toButton_->setText(shownFigure(pickerText(filter.to)));
    const int sizeIndex = perPage_->findData(filter.perPage);
    // A size that is not offered leaves the box as it is.
    if (sizeIndex >= 0) perPage_->setCurrentIndex(sizeIndex);

    const bool failed = !controller_->error().isEmpty();
    const bool shown = !controller_->loading() && !failed;
    // The controller keeps its old ledger while it reads a new range, so the tiles are hidden
    // until the figures fit the dates shown.
    summary_->setVisible(shown);
    if (shown) {
        const SoldProductsLedger& ledger = controller_->ledger();
        revenue_->setText(shownFigure(controller_->amountText(ledger.revenue)));
        quantity_->setText(QLocale::c().toString(ledger.quantity) + tr(" Units"));
        products_->setText(QString::number(ledger.productCount()));
        figuresNotice_.follow(this, ledger.anyBeyondRange());
    }

    if (controller_->loading()) {
        stack_->setCurrentIndex(1);
        // A stack asks for the height of its tallest page, whichever is on show; a fixed height
        // for each state avoids the empty space.
        stack_->setFixedHeight(40);
    } else if (failed) {
        message_->setText(controller_->error());
        stack_->setCurrentIndex(2);
        // A long error wraps and may need more than the label's minimum of 80.
        stack_->setFixedHeight(std::max(80, message_->sizeHint().height()));
    } else if (controller_->shownRows() == 0) {
        message_->setText(tr("No sold products in this period"));
        stack_->setCurrentIndex(2);
        stack_->setFixedHeight(80);
    } else {
        stack_->setCurrentIndex(0);
        // The page scrolls, not the table: it is as tall as its rows.
        table_->resizeRowsToContents();
        // Called before the header is measured, because it may change the header's height.
        layOutColumns();
        // Header, both frame edges and the rows add up: a header of 30, a frame of 1 and ten rows
        // of 30 make 30 + 2 + 300 = 332.
        int height = table_->horizontalHeader()->height() + 2 * table_->frameWidth();
        for (int r = 0; r < model_->rowCount(); ++r) height += table_->rowHeight(r);
        stack_->setFixedHeight(height);
    }
}

// Offers dates from the start of 2020 to 365 days after today. An empty answer leaves the filter
// alone, so no new read starts.
void SoldProductsScreen::pickFrom() {
    const QDate today = container_.read(clockProvider).now().toLocalTime().date();
    if (const std::optional<QDate> picked =
            pickDate(this, controller_->filter().from.toLocalTime().date(), QDate(2020, 1, 1), today.addDays(365))) {
        // The button text is not set here: the new date goes through the filter and the
        // controller's changed() back to refresh().
        controller_->setFrom(*picked);
    }
}

// Works like pickFrom() with the same limits, but starts from the range's end and changes that.
void SoldProductsScreen::pickTo() {
    const QDate today = container_.read(clockProvider).now().toLocalTime().date();
    if (const std::optional<QDate> picked =
            pickDate(this, controller_->filter().to.toLocalTime().date(), QDate(2020, 1, 1), today.addDays(365))) {
        controller_->setTo(*picked);
    }
}

}  // namespace vx
