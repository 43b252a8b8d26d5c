/*
 * Builds the stock report page and its adjustment dialog on top of two controllers that hold the
 * state. The table pulls its rows through the model, which asks the report's controller for one
 * position at a time, so painting a row is what gets it read. A chosen period, date or search goes
 * to the controller, and its signals bring the result back: the model resets itself, then
 * refresh() rereads the controller's state into the labels, cards and body. An admin's click opens
 * a dialog with a controller of its own. A saved adjustment is not handed back to the page: it
 * shows once the report has read its rows again after the write.
 */
#include "presentation/products/product_stock_screen.h"

#include "core/utils/detached_task.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_chip.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/reading_order.h"
#include "services/sync/sync_notifier.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>

#include <algorithm>
#include <array>
#include <utility>

namespace vx {

namespace {

const QColor kStockBlue(0x1e, 0x63, 0xc9);
// Orange and red carry one meaning across the page: low stock and out of stock, on the summary
// cards and in the closing column alike. Red also marks the "Remove" mode of the dialog.
const QColor kStockOrange(0xef, 0x6c, 0x00);
const QColor kStockRed(0xc6, 0x28, 0x28);
const QColor kStockGreen(0x2e, 0x7d, 0x32);
const QColor kStockIndigo(0x39, 0x49, 0xab);
const QColor kStockDark(0x22, 0x22, 0x22);

// The columns' shares of the table's width; the admin's last column is 60 wide.
constexpr std::array<int, 13> kStockColumnShares = {3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kStockActionsWidth = 60;
// From 1200 pixels of room the columns share exactly that room; below it they are laid out over
// 1650 and the table scrolls sideways. A page 1224 wide leaves 1200 after its margins and fits,
// while one 1223 wide leaves 1199 and gets the 1650 layout.
constexpr int kStockWideTable = 1200;
constexpr int kStockScrolledTable = 1650;

// A square of the colour's tint holding the icon.
QLabel* stockIconTile(AppIcon icon, const QColor& colour, int size, QWidget* parent) {
    auto* tile = new QLabel(parent);
    tile->setFixedSize(size, size);
    tile->setAlignment(Qt::AlignCenter);
    // The icon takes three fifths of the tile in whole pixels: a tile of 44 holds an icon of 26.
    tile->setPixmap(appIcon(icon, colour, size * 3 / 5).pixmap(size * 3 / 5));
    QColor tint = colour;
    tint.setAlphaF(0.12);
    // The tint's transparency is written into the colour itself as #AARRGGBB; the plain name()
    // leaves the alpha out and would paint the tile in the full colour.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
    return tile;
}

// A summary card: the icon, the figure large and bold, the title small and grey.
QFrame* stockCard(const QString& title, AppIcon icon, const QColor& colour, QLabel** value, QWidget* parent) {
    // The figure's label is handed back through value so that the screen can rewrite it later; the
    // card stays its parent and owner.
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("stockSummaryCard"));
    // The selector ties the border and background to the card itself. A style without it would
    // pass down to the labels inside and frame each of them too.
    card->setStyleSheet(
        QStringLiteral("#stockSummaryCard { background: white; border: 1px solid #e0e0e0; border-radius: 10px; }"));
    card->setMinimumWidth(210);
    card->setFixedHeight(86);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(stockIconTile(icon, colour, 44, card));
    auto* text = new QVBoxLayout;
    *value = new QLabel(QStringLiteral("0"), card);
    QFont big = (*value)->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    (*value)->setFont(big);
    (*value)->setAccessibleName(title);
    auto* caption = new QLabel(title, card);
    caption->setStyleSheet(QStringLiteral("color: #757575;"));
    text->addWidget(*value);
    text->addWidget(caption);
    row->addLayout(text, 1);
    return card;
}

// A row of widgets that scrolls sideways when the page is narrower than it.
QScrollArea* stockSidewaysRow(QWidget* content, QWidget* parent) {
    // Call this once the content has its layout and its widgets, because the height is fixed here
    // from the content's size hint and not worked out again. The scroll area takes ownership of
    // the content.
    auto* area = new QScrollArea(parent);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setFocusPolicy(Qt::NoFocus);
    // Room for the horizontal bar is kept even while it is hidden, since with vertical scrolling
    // off a bar that appeared later would cover the bottom of the row. Cards 86 high with a bar of
    // 15 give 86 + 15 + 2 = 103.
    area->setFixedHeight(content->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height() + 2);
    return area;
}

}  // namespace

// --- Model -----------------------------------------------------------------------

ProductStockModel::ProductStockModel(ProductStockController& controller, Fmt fmt, QObject* parent)
    : WindowedTableModel(parent), controller_(controller), fmt_(std::move(fmt)), admin_(controller.isAdmin()) {
    // The admin's extra column comes and goes with admin_, so the flag changes between the begin
    // and the end of the reset. Changed outside it, the column count would differ from what the
    // view still believes.
    connect(&controller_, &ProductStockController::rowsChanged, this, [this] {
        beginResetModel();
        admin_ = controller_.isAdmin();
        endResetModel();
    });
    // A window of rows read after the view asked for it; rows counted later.
    repaintArrivals(controller_.rows());
    followGrowth(controller_.rows());
}

// The table is flat: a valid parent is a cell, and cells have no children.
int ProductStockModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : controller_.shownCount();
}

int ProductStockModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Counts from the stored flag and not from the session, so the number of columns holds still
    // between two resets even if the session changes in the meantime.
    return admin_ ? ActionsColumn + 1 : ActionsColumn;
}

QVariant ProductStockModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // The titles stand in the order of the column constants, because the section number is the
    // index into them. A column added or moved has to change here, in data() and in
    // kStockColumnShares together.
    static const char* const titles[] = {"Product Name", "Description", "Opening Stock", "Stock In",
                                         "Buying Price", "Stock Out", "Branch Deliveries", "Returned",
                                         "Adjusted", "Closing Available", "Stock Revenue", "Supplier", "Created By",
                                         "Actions"};
    if (role == Qt::DisplayRole && section >= 0 && section <= ActionsColumn)
        return ProductStockText::tr(titles[section]);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

QVariant ProductStockModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // This runs before the role is looked at, so a question about a font or a tooltip can start
    // the reading of a window just as one about the text can.
    const stock::StockRow* shown = controller_.shownAt(index.row());
    // A row whose window is being read is drawn empty until it arrives.
    if (!shown) return {};
    // Bound here because the block below declares a lambda that is also called shown and hides the
    // pointer.
    const stock::StockRow& row = *shown;
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // Shown right to left, a sign and an amount keep their English order;
        // what a screen reader is given is the plain text.
        const auto shown = [role](const QString& text) {
            return role == Qt::DisplayRole ? shownFigure(text) : text;
        };
        switch (column) {
        case NameColumn: return row.product.name;
        case DescriptionColumn: return row.product.description.value_or(QStringLiteral("-"));
        case OpeningColumn: return shown(QString::number(row.opening));
        case InColumn: return shown(QString::number(row.stockIn));
        case BuyingPriceColumn: return shown(fmt_.money(row.buyingPrice));
        case OutColumn: return shown(QString::number(row.stockOut));
        case DeliveriesColumn: return shown(QString::number(row.branchDeliveries));
        case ReturnedColumn: return shown(QString::number(row.returned));
        // The day's adjustments and manufacturing, signed: "+5", "-50", "0".
        case AdjustedColumn:
            return shown(row.adjusted > 0 ? QStringLiteral("+%1").arg(row.adjusted) : QString::number(row.adjusted));
        case ClosingColumn: return shown(QString::number(row.closing));
        case RevenueColumn: return shown(fmt_.money(row.stockRevenue));
        // The two leading spaces keep the name clear of the revenue, which is aligned to the
        // trailing edge of its own column.
        case SupplierColumn: return QStringLiteral("  ") + row.supplierName;
        case CreatedByColumn: return row.createdBy;
        // The cell shows an icon without text, so the words go to the screen reader alone.
        case ActionsColumn: return role == Qt::AccessibleTextRole ? ProductStockText::tr("Adjust Stock") : QVariant();
        default: return {};
        }
    }
    switch (role) {
    case Qt::TextAlignmentRole:
        switch (column) {
        case NameColumn:
        case DescriptionColumn:
        case SupplierColumn:
        case CreatedByColumn: return int(Qt::AlignLeading | Qt::AlignVCenter);
        case BuyingPriceColumn:
        case RevenueColumn: return int(Qt::AlignTrailing | Qt::AlignVCenter);
        default: return int(Qt::AlignCenter);
        }
    case Qt::FontRole:
        if (column == ClosingColumn || column == RevenueColumn) {
            // Only the weight is set on a default font; the standard delegate takes the family and
            // size from the view's own font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        if (column == ClosingColumn) {
            // Zero is tested first, since it would also pass the test for low stock. With a
            // minimum of 5, a closing stock of 0 is red, 5 is orange and 6 is dark.
            if (row.closing == 0) return kStockRed;
            if (row.closing <= row.product.minStock) return kStockOrange;
            return kStockDark;
        }
        return {};
    case Qt::DecorationRole:
        if (column == ActionsColumn) return appIcon(AppIcon::Settings, kStockIndigo, 20);
        return {};
    case Qt::ToolTipRole:
        if (column == ActionsColumn) return ProductStockText::tr("Adjust Stock");
        if (column == NameColumn) return row.product.name;
        return {};
    default: return {};
    }
}

// --- The adjustment --------------------------------------------------------------

StockAdjustDialog::StockAdjustDialog(ProviderContainer& container, const db::Product& product, QWidget* parent)
    : QDialog(parent) {
    // The controller takes the product by value, so the dialog does not depend on the report's row
    // staying in memory while it is open.
    controller_ = new StockAdjustController(container, product, this);
    setWindowTitle(ProductStockText::tr("Adjust Stock — ") + product.name);
    setAccessibleName(windowTitle());
    setMinimumWidth(360);
    auto* root = new QVBoxLayout(this);

    auto* title = themedLabel(windowTitle(), "titleMedium", this);
    title->setWordWrap(true);
    root->addWidget(title);

    auto* current = new QFrame(this);
    current->setStyleSheet(QStringLiteral("background: #f2f2f2; border-radius: 8px;"));
    auto* currentRow = new QHBoxLayout(current);
    currentRow->addWidget(new QLabel(ProductStockText::tr("Current Stock:"), current));
    currentRow->addStretch(1);
    // This is the quantity from the moment the dialog opened; refresh() leaves it alone. The save
    // works on the stored stock instead: if the label says 10 and a sale has since left 8, adding
    // 5 stores 13.
    auto* quantity = new QLabel(shownFigure(QString::number(product.quantity)), current);
    QFont bold = quantity->font();
    bold.setBold(true);
    quantity->setFont(bold);
    quantity->setAccessibleName(ProductStockText::tr("Current Stock: ") + QString::number(product.quantity));
    currentRow->addWidget(quantity);
    root->addWidget(current);

    modes_ = new QButtonGroup(this);
    auto* modeRow = new QHBoxLayout;
    const struct {
        const char* label;
        stock::AdjustMode mode;
        QColor colour;
    } modes[] = {{"Set", stock::AdjustMode::Set, kStockIndigo},
                 {"Add (+)", stock::AdjustMode::Add, kStockGreen},
                 {"Remove (-)", stock::AdjustMode::Subtract, kStockRed}};
    for (const auto& m : modes) {
        // "Remove (-)" keeps its sign after its word right to left too.
        auto* button = new QPushButton(shownLabel(ProductStockText::tr(m.label)), this);
        button->setCheckable(true);
        button->setAccessibleName(ProductStockText::tr(m.label));
        QColor tint = m.colour;
        tint.setAlphaF(0.15);
        button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #bdbdbd; color: #757575; border-radius: "
                                             "6px; padding: 6px; background: white; }"
                                             "QPushButton:checked { border-color: %1; color: %1; background: %2; }")
                                  .arg(m.colour.name(), tint.name(QColor::HexArgb)));
        // The mode's number serves as the button's id, which lets the toggle handler, modeButton()
        // and refresh() go from one to the other by a cast.
        modes_->addButton(button, int(m.mode));
        modeRow->addWidget(button, 1);
    }
    // Matches the mode the controller starts in, and is done before the connection so that setting
    // up the dialog does not count as a choice.
    modes_->button(int(stock::AdjustMode::Set))->setChecked(true);
    // A switch toggles two buttons, the old one off and the new one on, and only the second is
    // acted on. The comparison with the current mode ends the circle when refresh() checks the
    // button of a mode the controller already has.
    connect(modes_, &QButtonGroup::idToggled, this,
            [this](int id, bool on) { if (on && id != int(controller_->mode())) controller_->setMode(static_cast<stock::AdjustMode>(id)); });
    root->addLayout(modeRow);

    caption_ = new QLabel(this);
    amount_ = new QLineEdit(controller_->amountText(), this);
    amount_->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(amount_, &QLineEdit::textChanged, this, [this](const QString& text) { controller_->setAmountText(text); });
    root->addWidget(caption_);
    root->addWidget(amount_);
    amountError_ = new FieldError(amount_, this);
    amountError_->setWordWrap(true);
    root->addWidget(amountError_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(ProductStockText::tr("Cancel"), this);
    cancel->setAccessibleName(cancel->text());
    save_ = new BusyButton(ProductStockText::tr("Save"), this);
    save_->setProperty("variant", QStringLiteral("primary"));
    actions->addWidget(cancel);
    actions->addWidget(save_);
    root->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &StockAdjustDialog::submit);
    submitOnEnter(this, [this] { submit(); });
    connect(controller_, &StockAdjustController::changed, this, &StockAdjustDialog::refresh);
    // The first call fills the caption, which was created empty. It comes before the selection
    // because it may write the amount, and writing it would drop the selection.
    refresh();
    amount_->setFocus();
    // The field opens with the current stock in it; selected, it is replaced by the first digit
    // typed.
    amount_->selectAll();
}

QPushButton* StockAdjustDialog::saveButton() const { return save_; }

QPushButton* StockAdjustDialog::modeButton(stock::AdjustMode mode) const {
    return qobject_cast<QPushButton*>(modes_->button(int(mode)));
}

void StockAdjustDialog::refresh() {
    caption_->setText(controller_->fieldCaption());
    // Written only when it differs: setting the same text again would move the cursor to the end
    // and clear the selection and undo history in the middle of typing.
    if (amount_->text() != controller_->amountText()) amount_->setText(controller_->amountText());
    amount_->setAccessibleName(controller_->fieldCaption());
    const QString& problem = controller_->amountError();
    amountError_->setMessage(problem.isEmpty() ? std::nullopt : std::optional<QString>(problem));
    save_->setBusy(controller_->saving());
    // Brings the buttons into line when the mode was changed through the controller and not by a
    // click.
    modes_->button(int(controller_->mode()))->setChecked(true);
}

void StockAdjustDialog::submit() {
    // A second request during a save stops here. The controller would answer it with false, which
    // the code below takes for a refused amount, moving the focus while the first save is still
    // running.
    if (controller_->saving()) return;
    // The dialog can be closed and deleted while the save is waiting, and the task belongs to the
    // parent widget when there is one. Hence the task holds guarded pointers, which turn null on
    // deletion, and checks the dialog again after the wait.
    QPointer<StockAdjustController> c(controller_);
    QPointer<StockAdjustDialog> dialog(this);
    // A failure shows in the report's message bar; the dialog stays open with its contents.
    QWidget* host = parentWidget() ? parentWidget() : this;
    // Shows the busy state before the task begins; the later refresh() sets it again from the
    // controller's saving().
    save_->setBusy(true);
    runScreenTask(host, [c, dialog](ScreenScope& scope) -> QCoro::Task<void> {
        if (!c) co_return;
        QCoro::Task<bool> saving = scope.attempt(c->save(), [dialog] {
            if (dialog) dialog->refresh();
        });
        const bool saved = co_await std::move(saving);
        if (!dialog) co_return;
        if (saved) {
            dialog->accept();
        } else {
            // A refused amount keeps the dialog open: refresh() puts the message under the field
            // and frees the button, and the focus returns to where the correction is typed.
            dialog->refresh();
            dialog->amount_->setFocus(Qt::OtherFocusReason);
        }
    });
}

// --- Screen ----------------------------------------------------------------------

ProductStockScreen::ProductStockScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("ProductStockScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // A plain QWidget subclass does not paint a background from a style sheet without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    controller_ = new ProductStockController(container, this);
    // Made after the controller, to which it keeps a reference, and before the screen's own
    // connections. Slots run in the order they were connected, so at rowsChanged the model has
    // reset, with the right number of columns, by the time refresh() lays them out.
    model_ = new ProductStockModel(*controller_, Fmt::of(container), this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(12);

    // Header: icon, title and branch, the period, the search.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(stockIconTile(AppIcon::InventoryBox, kStockBlue, 44, header));
    auto* titleBox = new QWidget(header);
    // A fixed width keeps the period buttons and the search in place when the branch line appears
    // or its name changes length.
    titleBox->setFixedWidth(260);
    auto* titleColumn = new QVBoxLayout(titleBox);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->addWidget(themedLabel(ProductStockText::tr("Product Stock"), "titleLarge", titleBox));
    branchLine_ = new QLabel(titleBox);
    titleColumn->addWidget(branchLine_);
    headerRow->addWidget(titleBox);

    periods_ = new QButtonGroup(this);
    auto* periodRow = new QHBoxLayout;
    periodRow->setSpacing(6);
    const struct {
        const char* label;
        stock::StockPeriodMode mode;
    } periods[] = {{"Day", stock::StockPeriodMode::Day},
                   {"Month", stock::StockPeriodMode::Month},
                   {"Year", stock::StockPeriodMode::Year}};
    for (const auto& p : periods) {
        auto* button = new QPushButton(ProductStockText::tr(p.label), header);
        makeChoiceChip(button);
        button->setAccessibleName(ProductStockText::tr("Period: ") + button->text());
        periods_->addButton(button, int(p.mode));
        periodRow->addWidget(button);
    }
    // The same guard as in the adjustment dialog: the button going off is ignored, and so is the
    // check that refreshPeriod() sets for the mode already in force.
    connect(periods_, &QButtonGroup::idToggled, this,
            [this](int id, bool on) { if (on && id != int(controller_->mode())) controller_->setMode(static_cast<stock::StockPeriodMode>(id)); });
    headerRow->addLayout(periodRow);
    date_ = new QPushButton(header);
    connect(date_, &QPushButton::clicked, this, &ProductStockScreen::pickFilterDate);
    headerRow->addWidget(date_);

    search_ = new QLineEdit(header);
    search_->setFixedWidth(260);
    search_->setPlaceholderText(ProductStockText::tr("Search products..."));
    search_->setAccessibleName(ProductStockText::tr("Search products"));
    search_->setClearButtonEnabled(true);
    addFieldIcon(search_, appIcon(AppIcon::Search, QColor(0x75, 0x75, 0x75), 18), tr("Search"));
    connect(search_, &QLineEdit::textChanged, controller_, &ProductStockController::setSearch);
    headerRow->addWidget(search_);
    headerRow->addStretch(1);
    // Comes after the header has been filled, as its height is measured at this call.
    root->addWidget(stockSidewaysRow(header, this));

    // The summary of every computed row.
    auto* cards = new QWidget(this);
    auto* cardRow = new QHBoxLayout(cards);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(12);
    cardRow->addWidget(
        stockCard(ProductStockText::tr("Total Products"), AppIcon::InventoryBox, kStockBlue, &totalValue_, cards), 1);
    cardRow->addWidget(stockCard(ProductStockText::tr("Low Stock"), AppIcon::Bell, kStockOrange, &lowValue_, cards), 1);
    cardRow->addWidget(stockCard(ProductStockText::tr("Out of Stock"), AppIcon::Close, kStockRed, &outValue_, cards),
                       1);
    root->addWidget(stockSidewaysRow(cards, this));

    // The body: progress until the first rows, then the table or its empty text.
    body_ = new QStackedWidget(this);
    auto* progress = new QProgressBar(body_);
    // A range from 0 to 0 turns the bar into a busy indicator, as the length of the read is not
    // known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setAccessibleName(ProductStockText::tr("Loading"));
    auto* progressPage = new QWidget(body_);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addStretch(1);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    progressLayout->addStretch(1);
    body_->addWidget(progressPage);

    table_ = new QTableView(body_);
    table_->setModel(model_);
    table_->setAccessibleName(ProductStockText::tr("Product stock"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    // The user cannot drag the sections; their widths come from layoutColumns() alone.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background: #f5f5f5; }"));
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == ProductStockModel::ActionsColumn) openAdjust(index.row());
    });
    // Activation, such as Enter on a cell, opens the adjustment from any column, which gives the
    // keyboard a way to it; a single click does so only in the actions column.
    connect(table_, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (controller_->isAdmin()) openAdjust(index.row());
    });
    body_->addWidget(table_);

    empty_ = new QLabel(body_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: #757575;"));
    body_->addWidget(empty_);
    root->addWidget(body_, 1);

    connect(controller_, &ProductStockController::rowsChanged, this, &ProductStockScreen::refresh);
    connect(controller_, &ProductStockController::countChanged, this, &ProductStockScreen::refresh);
    connect(controller_, &ProductStockController::summaryChanged, this, &ProductStockScreen::refresh);
    connect(controller_, &ProductStockController::periodChanged, this, &ProductStockScreen::refreshPeriod);
    connect(controller_, &ProductStockController::branchNameChanged, this, &ProductStockScreen::refresh);
    // The period buttons were created unchecked and the date button without a text; this first
    // call gives them the controller's starting state without waiting for a signal.
    refreshPeriod();
    refresh();
}

ProductStockScreen::~ProductStockScreen() = default;

QPushButton* ProductStockScreen::periodButton(stock::StockPeriodMode mode) const {
    return qobject_cast<QPushButton*>(periods_->button(int(mode)));
}

void ProductStockScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs once in the life of the screen, at its first showing; hiding the page and coming back
    // does not repeat it. The flag is set before the start, so another show event during the
    // synchronisation starts no second one.
    if (synced_) return;
    synced_ = true;
    // It reports its outcome through the synchronisation state.
    runDetached(container_.read(syncProvider).sync(), QStringLiteral("The synchronisation of the stock report"));
}

void ProductStockScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutColumns();
}

void ProductStockScreen::refreshPeriod() {
    periods_->button(int(controller_->mode()))->setChecked(true);
    date_->setText(shownFigure(controller_->dateText()));
    date_->setIcon(appIcon(AppIcon::Receipt, kStockBlue, 18));
    // The screen reader gets the plain date, without the treatment shownFigure() gives the visible
    // text.
    date_->setAccessibleName(ProductStockText::tr("Date: ") + controller_->dateText());
}

// Sets everything from the controller's present state and keeps nothing between calls, so it
// serves several signals and does not depend on the order in which they arrive.
void ProductStockScreen::refresh() {
    if (controller_->lacksBranch()) {
        branchLine_->setText(ProductStockText::tr("No branch assigned - please sync"));
        branchLine_->setStyleSheet(QStringLiteral("color: #ef6c00;"));
    } else {
        branchLine_->setStyleSheet(QString());
        branchLine_->setText(controller_->branchName().isEmpty()
                                 ? QString()
                                 : ProductStockText::tr("Branch: ") + controller_->branchName());
    }
    // An empty line is hidden so that it takes no height under the title, for instance until the
    // branch name has been read.
    branchLine_->setVisible(!branchLine_->text().isEmpty());

    // Until the summary of every row is whole, a dash: a 0 would be a figure.
    const bool summed = controller_->summaryReady();
    const auto figure = [summed](qint64 value) { return summed ? QString::number(value) : QStringLiteral("\u2013"); };
    totalValue_->setText(figure(controller_->totalCount()));
    lowValue_->setText(figure(controller_->lowStockCount()));
    outValue_->setText(figure(controller_->outOfStockCount()));
    // While the figures are dashes the screen reader is told that counting is under way;
    // afterwards the description is the figure itself.
    for (QLabel* value : {totalValue_, lowValue_, outValue_})
        value->setAccessibleDescription(summed ? value->text() : ProductStockText::tr("Counting"));

    // Loading is tested before the count, because a count of 0 before the first read would claim
    // that there are no products. A failed read also counts as loading and brings back the
    // progress page.
    if (controller_->loading()) {
        body_->setCurrentIndex(0);
    } else if (controller_->shownCount() == 0) {
        empty_->setText(controller_->search().isEmpty()
                            ? ProductStockText::tr("No products")
                            : ProductStockText::tr("No products matching ") + u'"' + controller_->search() + u'"');
        empty_->setAccessibleName(empty_->text());
        body_->setCurrentIndex(2);
    } else {
        body_->setCurrentIndex(1);
    }
    layoutColumns();
}

void ProductStockScreen::layoutColumns() {
    if (!table_) return;
    // The 24 are the page's left and right margins of 12 each. A table without any width yet gives
    // 0 and so takes the scrolled layout.
    const int available = table_->viewport()->width() > 0 ? width() - 24 : 0;
    const int total = available >= kStockWideTable ? available : kStockScrolledTable;
    const bool admin = model_->columnCount() > ProductStockModel::ActionsColumn;
    // Each column takes its share of the width, and never less than its
    // header needs in the header's font: the columns whose share is too
    // narrow take what they need and the others share what is left; when
    // the headers need more than the whole width, the table scrolls sideways.
    QHeaderView* header = table_->horizontalHeader();
    constexpr size_t count = kStockColumnShares.size();
    std::array<int, count> widths{};
    std::array<bool, count> atHeader{};
    // The actions column has no share: it takes 60, or more if its header needs it, off the total
    // before the others divide the rest.
    const int actions =
        admin ? std::max(kStockActionsWidth, header->sectionSizeHint(ProductStockModel::ActionsColumn)) : 0;
    int left = total - actions;
    // Each column held at its header's width leaves less for the others, so the division is
    // repeated until a pass holds no further one. Every repeat has fixed at least one column, so
    // the loop ends. Of 1650 with 60 for the actions, 1590 remain over 28 shares, and a share of 2
    // gives 113. If one such header needs 130 and the rest fit, 1460 remain over 26 shares: 112
    // for a share of 2 and 168 for a share of 3.
    for (bool settled = false; !settled;) {
        settled = true;
        int shares = 0;
        for (size_t i = 0; i < count; ++i)
            if (!atHeader[i]) shares += kStockColumnShares[i];
        for (size_t i = 0; i < count; ++i) {
            if (atHeader[i]) continue;
            const int needed = header->sectionSizeHint(int(i));
            // The room left goes below zero when the held headers need more than the total. Taken
            // as 0, it gives the remaining columns no width, and the next lines then hold them at
            // their headers too.
            widths[i] = shares > 0 ? std::max(0, left) * kStockColumnShares[i] / shares : 0;
            if (widths[i] >= needed) continue;
            widths[i] = needed;
            atHeader[i] = true;
            left -= needed;
            settled = false;
        }
    }
    // The widths reach the table after the division has settled, so the values of the passes in
    // between are never shown.
    for (size_t i = 0; i < count; ++i) table_->setColumnWidth(int(i), widths[i]);
    if (admin) table_->setColumnWidth(ProductStockModel::ActionsColumn, actions);
}

void ProductStockScreen::pickFilterDate() {
    const std::optional<QDate> picked = pickDate(this, controller_->selectedDate(),
                                                 ProductStockController::firstPickableDate(),
                                                 controller_->lastPickableDate());
    // No date means that the picker was left without a choice, and the period stays as it is.
    if (picked) controller_->setDate(*picked);
}

void ProductStockScreen::openAdjust(int row) {
    // Both the click and the activation end up here, so the right to adjust and the range of the
    // row are checked in this one place for either way in.
    if (!controller_->isAdmin() || row < 0 || row >= controller_->shownCount()) return;
    const stock::StockRow* shown = controller_->shownAt(row);
    // A row whose window has not been read yet has no product to adjust, so the click does
    // nothing.
    if (!shown) return;
    // One adjustment at a time: a dialog still open is closed, dropping what was typed in it,
    // before the next one is made.
    if (dialog_) dialog_->close();
    dialog_ = new StockAdjustDialog(container_, shown->product, this);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once instead of waiting for the dialog to finish, so no result is taken
    // here.
    dialog_->open();
}

}  // namespace vx
