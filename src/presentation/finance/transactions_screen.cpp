/*
 * Shows the ledger of finance transactions as a paged table under total chips and a filter row,
 * and opens, prints, edits, deletes or exports its lines. The controller holds the lines, totals
 * and filters: user input goes to its setters, and its changed signal resets the table model and
 * runs refresh(), which redraws everything around the table. The model and the screen keep no
 * lines of their own and ask the controller by row. A row seen in the view must pass through
 * shownRowOf() before it is used with the controller, because the view counts from the start of
 * its page.
 */
#include "presentation/finance/transactions_screen.h"

#include "presentation/finance/ledger_sheet_dialogs.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/print/system_print_target.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/cell_halves.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/paged_table.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/windowed_list_table.h"
#include "presentation/kit/widgets/sync_button.h"
#include "services/kit/payment_methods.h"
#include "services/print/print_service.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

namespace vx {

namespace {

const QColor kLedgerBlue(0x3B, 0x82, 0xF6);
const QColor kLedgerGreen(0x22, 0xC5, 0x5E);
const QColor kLedgerOrange(0xF9, 0x73, 0x16);
const QColor kLedgerGrey(0x94, 0xA3, 0xB8);
constexpr int kLedgerActionsWidth = 56;

// Gives tr() to the code here that is not part of the screen class. The delegate below has no
// Q_OBJECT, so its own tr() would look its texts up under Qt's base delegate instead of
// TransactionsScreen.
struct LedgerText {
    Q_DECLARE_TR_FUNCTIONS(TransactionsScreen)
};

// A missing text and an empty one both show as "-", so a blank cell is not taken for a line still
// to be read.
QString ledgerDash(const std::optional<QString>& text) { return text && !text->isEmpty() ? *text : QStringLiteral("-"); }

// Draws the eye ("View") and the three dots (the line's menu) of an actions
// cell, and takes the taps on them.
class LedgerActionsDelegate : public QStyledItemDelegate {
public:
    LedgerActionsDelegate(std::function<void(const QModelIndex&)> onView,
                          std::function<void(const QModelIndex&, QPoint)> onMenu, QObject* parent)
        : QStyledItemDelegate(parent), onView_(std::move(onView)), onMenu_(std::move(onMenu)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The base class gets an empty index on purpose: it draws the cell's background and
        // selection but finds no text to put under the icons.
        QStyledItemDelegate::paint(painter, option, QModelIndex());
        constexpr int kIcon = 18;
        const QRect view = leftHalfOf(option.rect);
        paintAppIcon(*painter, AppIcon::Eye,
                     QRectF(view.center().x() - kIcon / 2.0, view.center().y() - kIcon / 2.0, kIcon, kIcon), kLedgerBlue);
        const QRect menu = rightHalfOf(option.rect);
        // The painter is shared with the cells drawn after this one, so pen, brush and
        // antialiasing are put back by restore().
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(kLedgerGrey);
        // Three dots of radius 2, five pixels apart around the middle: their centres lie at -5, 0
        // and +5, so the column of dots is 14 pixels high.
        for (int i = -1; i <= 1; ++i) painter->drawEllipse(QPointF(menu.center().x(), menu.center().y() + i * 5), 2, 2);
        painter->restore();
    }

    // Splits the cell with the same halves as paint(), so a tap lands on the icon that is seen
    // there. Only the release of the left button acts; other events go on to the base class.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            if (mouse->button() == Qt::LeftButton && leftHalfOf(option.rect).contains(at)) {
                onView_(index);
                return true;
            }
            if (mouse->button() == Qt::LeftButton && rightHalfOf(option.rect).contains(at)) {
                // The point handed on is the lower left corner of the menu half, in the view's
                // viewport coordinates. The receiver has to map it to the screen before it opens a
                // menu there.
                onMenu_(index, rightHalfOf(option.rect).bottomLeft());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip) {
            view->setToolTip(leftHalfOf(option.rect).contains(event->pos()) ? LedgerText::tr("View")
                                                                            : LedgerText::tr("Actions"));
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    std::function<void(const QModelIndex&)> onView_;
    std::function<void(const QModelIndex&, QPoint)> onMenu_;
};

// Entries that differ only in the kind of record they act on share one word, so the text alone
// does not tell them apart; actionMenu() keeps the entry itself for that. A value outside the list
// gives an empty text.
QString menuText(LedgerMenuEntry entry) {
    switch (entry) {
        case LedgerMenuEntry::Print: return LedgerText::tr("Print");
        case LedgerMenuEntry::Edit:
        case LedgerMenuEntry::EditPos: return LedgerText::tr("Edit");
        case LedgerMenuEntry::Delete:
        case LedgerMenuEntry::DeleteInvoice:
        case LedgerMenuEntry::DeletePos: return LedgerText::tr("Delete");
    }
    return {};
}

}  // namespace

// The tests run in order and the first match decides; a method that matches none of the three is
// grey. These colours are separate from those of the total chips: cash is green here and blue on
// its chip.
QColor paymentMethodColor(const QString& method) {
    if (kit::isPaymentMethod(method, QLatin1String(kit::kCashMethod))) return QColor(0x22, 0xC5, 0x5E);
    if (kit::isPaymentMethod(method, QLatin1String(kit::kMobileMoneyMethod))) return QColor(0x8B, 0x5C, 0xF6);
    if (kit::isPaymentMethod(method, QLatin1String(kit::kBankMethod))) return QColor(0x3B, 0x82, 0xF6);
    return kLedgerGrey;
}

// --- Model -----------------------------------------------------------------------

TransactionsTableModel::TransactionsTableModel(TransactionsController& controller, QObject* parent)
    : WindowedTableModel(parent), controller_(controller) {
    // Cells are read from the controller each time they are drawn, so the model has to follow its
    // changed signal; otherwise the view would go on with an old row count.
    resetOn(&controller_, &TransactionsController::changed);
    repaintArrivals(controller_.rows());
}

int TransactionsTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent has none. The count is that of the lines shown,
    // which can be larger than the number of lines shownAt() can deliver at this moment.
    return parent.isValid() ? 0 : controller_.shownCount();
}

int TransactionsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TransactionsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const finance::LedgerEntry* shown = controller_.shownAt(index.row());
    // A row within the count may still have no line behind it. Its cells stay empty and the row
    // keeps its place.
    if (!shown) return {};
    const finance::LedgerEntry& e = *shown;
    const Fmt& fmt = controller_.fmt();
    // The three roles share one text, so a name cut by a narrow column can be read whole in its
    // tooltip and by a screen reader.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
            case TypeColumn: return e.label;
            case DocColumn: return e.docNo;
            case CustomerColumn: return ledgerDash(e.customerName);
            case BranchColumn: return ledgerDash(e.branchName);
            case CashierColumn: return ledgerDash(e.cashierName);
            case PaymentColumn: return ledgerDash(e.paymentMethod);
            case AmountColumn: return kit::figureMoney(fmt, e.amount);
            case DiscountColumn: return e.hasDiscount() ? kit::figureMoney(fmt, e.discount) : QStringLiteral("-");
            case DateColumn: return Fmt::date(e.date);
            // The delegate draws this cell, so there is no text to display; the other roles still
            // name the two actions, which are otherwise only pictures.
            case ActionsColumn: return role == Qt::DisplayRole ? QVariant() : QVariant(LedgerText::tr("View, Actions"));
            default: return {};
        }
    }
    if (role == Qt::ForegroundRole) {
        // A colour that is not fully opaque is replaced by a slate grey, since it would be faint
        // as text. For example 0x80FF0000 has alpha 128 and becomes grey, while 0xFFFF0000 is used
        // as it is.
        if (index.column() == TypeColumn) return QColor::fromRgba(e.color).alpha() < 255 ? QColor(0x47, 0x55, 0x69)
                                                                                          : QColor::fromRgba(e.color);
        if (index.column() == PaymentColumn)
            return e.paymentMethod ? paymentMethodColor(*e.paymentMethod) : kLedgerGrey;
        // Only quotations are set apart, in orange; the amounts of all other lines are green,
        // whatever their type.
        if (index.column() == AmountColumn) return e.isQuotation() ? kLedgerOrange : kLedgerGreen;
    }
    if (role == Qt::FontRole && (index.column() == TypeColumn || index.column() == AmountColumn ||
                                 index.column() == DocColumn)) {
        // Only the weight is set on this font. The delegate takes family and size from the view,
        // so the cell still follows the theme.
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::TextAlignmentRole && (index.column() == AmountColumn || index.column() == DiscountColumn))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TransactionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Must name the same columns as the alignment in data(), or the titles would no longer stand
    // over their figures.
    if (role == Qt::TextAlignmentRole && (section == AmountColumn || section == DiscountColumn))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    QString title;
    switch (section) {
        case TypeColumn: title = LedgerText::tr("TYPE"); break;
        case DocColumn: title = LedgerText::tr("DOC NO."); break;
        case CustomerColumn: title = LedgerText::tr("CUSTOMER"); break;
        case BranchColumn: title = LedgerText::tr("BRANCH"); break;
        case CashierColumn: title = LedgerText::tr("CASHIER"); break;
        case PaymentColumn: title = LedgerText::tr("PAYMENT MODE"); break;
        case AmountColumn: title = LedgerText::tr("AMOUNT"); break;
        case DiscountColumn: title = LedgerText::tr("DISCOUNT"); break;
        case DateColumn: title = LedgerText::tr("DATE"); break;
        case ActionsColumn:
            // The column has no visible title, but a screen reader is still told "ACTIONS".
            if (role == Qt::DisplayRole) return {};
            title = LedgerText::tr("ACTIONS");
            break;
        default: return {};
    }
    // Drawn in its own direction, so that on a right-to-left page "DOC NO."
    // keeps its period at its end; read as it is.
    return role == Qt::DisplayRole ? shownLabel(title) : title;
}

// --- Screen ----------------------------------------------------------------------

TransactionsScreen::TransactionsScreen(ProviderContainer& container, LedgerEntryActions* actions, PrintTarget* target,
                                       QWidget* parent)
    : QWidget(parent), container_(container), actions_(actions ? actions : &noActions_), target_(target) {
    // The initialiser list has already put noActions_ in place of missing actions, so actions_ can
    // be used without a null check throughout the screen.
    setObjectName(QStringLiteral("TransactionsScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // A target passed in stays the caller's and must outlive the screen. Without one the screen
    // makes the system target and owns it through ownTarget_; target_ is the pointer that is used
    // in both cases.
    if (!target_) {
        ownTarget_ = std::make_unique<SystemPrintTarget>(this);
        target_ = ownTarget_.get();
    }
    // Comes before the widgets: the model, the search field, the clear button and the table below
    // are all bound to this controller while they are built.
    controller_ = new TransactionsController(container, this);
    model_ = new TransactionsTableModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(10);

    // Used for both export buttons, so they offer the same two actions. The menu belongs to its
    // button and goes with it. The tasks returned by the exports are dropped: a QCoro task starts
    // at once and runs on without being awaited.
    auto makeExportMenu = [this](QToolButton* button) {
        button->setToolTip(tr("Export transactions"));
        button->setAccessibleName(tr("Export transactions"));
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        menu->addAction(tr("Export to PDF"), this, [this] { exportPdf(); });
        menu->addAction(tr("Export to Excel CSV"), this, [this] { exportCsv(); });
        button->setMenu(menu);
    };

    // Title, the export in icon form and the synchronisation.
    auto* bar = new QHBoxLayout;
    bar->addWidget(themedLabel(tr("Transactions"), "titleLarge", this), 1);
    auto* exportIcon = new QToolButton(this);
    exportIcon->setIcon(appIcon(AppIcon::ArrowForward, QColor(0x37, 0x41, 0x51), 18));
    makeExportMenu(exportIcon);
    bar->addWidget(exportIcon);
    bar->addWidget(new SyncIconButton(container, this));
    root->addLayout(bar);

    // The totals over every filtered line.
    totalsRow_ = new QWidget(this);
    chipGrid_ = new QGridLayout(totalsRow_);
    chipGrid_->setContentsMargins(0, 0, 0, 0);
    // The order is a contract with refresh(), which fills the chips by position from its own list
    // of figures. A chip added or moved here needs the same change there.
    const std::pair<QString, QColor> chips[] = {{tr("Sales"), QColor(0x22, 0xC5, 0x5E)},
                                                {tr("Expenses"), QColor(0xEF, 0x44, 0x44)},
                                                {tr("Total Discount"), QColor(0xF9, 0x73, 0x16)},
                                                {tr("Cash"), QColor(0x3B, 0x82, 0xF6)},
                                                {tr("Mobile"), QColor(0x8B, 0x5C, 0xF6)},
                                                {tr("Bank"), QColor(0x14, 0xB8, 0xA6)}};
    for (const auto& [label, color] : chips) {
        auto* chip = new QFrame(totalsRow_);
        // The style below selects by this name. A rule for QFrame would also reach the two labels
        // inside, because QLabel is a QFrame, and would draw a border around each of them.
        chip->setObjectName(QStringLiteral("LedgerChip"));
        // Each marker occurs twice and one arg() fills both places, so background and border share
        // a colour. The alphas are out of 255: 26 is about a tenth, 77 about three tenths.
        chip->setStyleSheet(QStringLiteral("#LedgerChip { border-radius: 8px; background: rgba(%1, %2, %3, 26); "
                                           "border: 1px solid rgba(%1, %2, %3, 77); }")
                                .arg(color.red())
                                .arg(color.green())
                                .arg(color.blue()));
        auto* column = new QVBoxLayout(chip);
        auto* value = new QLabel(chip);
        value->setTextFormat(Qt::PlainText);
        value->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 13pt;").arg(color.name()));
        auto* caption = new QLabel(label, chip);
        caption->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 10pt;"));
        column->addWidget(value);
        column->addWidget(caption);
        // The value comes first and the caption second; refresh(), chipTexts() and arrange() rely
        // on that. The chip is not in the grid yet, arrange() gives it its place.
        chips_.emplace_back(value, caption);
    }
    root->addWidget(totalsRow_);
    // In the totals' place when they could not be read; the lines stay.
    totalsMessage_ = new QLabel(this);
    totalsMessage_->setTextFormat(Qt::PlainText);
    totalsMessage_->setWordWrap(true);
    totalsMessage_->setStyleSheet(QStringLiteral("color: #b91c1c;"));
    totalsMessage_->hide();
    root->addWidget(totalsMessage_);

    // Search, dates, export.
    filterGrid_ = new QGridLayout;
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search by doc no, customer, branch..."));
    search_->setAccessibleName(tr("Search transactions"));
    addFieldIcon(search_, appIcon(AppIcon::Search, QColor(0x66, 0x66, 0x66), 16), tr("Search"));
    search_->setMaximumWidth(280);
    // The run keeps its search: the field shows it, so that no filter is hidden.
    search_->setText(controller_->search());
    // Connected after the text is set, so that showing the kept search does not send it back to
    // the controller as a new one.
    connect(search_, &QLineEdit::textChanged, controller_, &TransactionsController::setSearch);
    from_ = new QPushButton(tr("From"), this);
    from_->setAccessibleName(tr("From date"));
    connect(from_, &QPushButton::clicked, this, [this] { chooseDate(true); });
    to_ = new QPushButton(tr("To"), this);
    to_->setAccessibleName(tr("To date"));
    connect(to_, &QPushButton::clicked, this, [this] { chooseDate(false); });
    clearDates_ = new QToolButton(this);
    clearDates_->setIcon(appIcon(AppIcon::Close, QColor(0x66, 0x66, 0x66), 16));
    clearDates_->setToolTip(tr("Clear dates"));
    clearDates_->setAccessibleName(tr("Clear dates"));
    connect(clearDates_, &QToolButton::clicked, controller_, &TransactionsController::clearDates);
    export_ = new QToolButton(this);
    export_->setText(tr("Export"));
    export_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    makeExportMenu(export_);
    root->addLayout(filterGrid_);
    // Has to follow the making of the chips and of all five filter controls, since it places them
    // in their grids. Until this call neither grid holds anything.
    arrange();

    stack_ = new QStackedWidget(this);
    table_ = windowedListTable(model_, controller_, tr("Transactions"), stack_);
    QTableView* view = table_->view();
    QHeaderView* header = view->horizontalHeader();
    // This call sets the mode of every column, so the exceptions for single columns must come
    // after it.
    header->setSectionResizeMode(QHeaderView::Stretch);
    // Amounts and dates as wide as their texts: a narrow window cuts the names first.
    for (int column : {int(TransactionsTableModel::AmountColumn), int(TransactionsTableModel::DiscountColumn),
                       int(TransactionsTableModel::DateColumn)})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(TransactionsTableModel::ActionsColumn, QHeaderView::Fixed);
    header->resizeSection(TransactionsTableModel::ActionsColumn, kLedgerActionsWidth);
    // Wide enough for a document number or a name; a narrower window scrolls
    // the table sideways rather than cutting every cell.
    header->setMinimumSectionSize(104);
    // The local variable view hides the method of the same name, so the method is called through
    // this.
    auto onView = [this](const QModelIndex& index) { this->view(shownRowOf(index.row())); };
    auto onMenu = [this, view](const QModelIndex& index, QPoint at) {
        if (QMenu* menu = actionMenu(shownRowOf(index.row()))) menu->popup(view->viewport()->mapToGlobal(at));
    };
    // The view does not take ownership of a column's delegate; the view passed as parent is what
    // deletes it.
    view->setItemDelegateForColumn(TransactionsTableModel::ActionsColumn, new LedgerActionsDelegate(onView, onMenu, view));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QTableView::customContextMenuRequested, this, [this, view](QPoint at) {
        const QModelIndex index = view->indexAt(at);
        // A click below the last line hits no cell, and no menu opens.
        if (!index.isValid()) return;
        if (QMenu* menu = actionMenu(shownRowOf(index.row()))) menu->popup(view->viewport()->mapToGlobal(at));
    });
    // Enter opens the line; Delete opens its menu, where a deletion is chosen by name.
    installRowActionKeys(
        view, {Qt::Key_Return, Qt::Key_Enter}, [this](int row) { this->view(shownRowOf(row)); },
        [this, view](int row) {
            if (QMenu* menu = actionMenu(shownRowOf(row)))
                menu->popup(view->viewport()->mapToGlobal(view->visualRect(model_->index(0, 0)).center()));
        });

    loadingBox_ = new QWidget(stack_);
    auto* loadingColumn = new QVBoxLayout(loadingBox_);
    auto* loading = new QProgressBar(loadingBox_);
    // An empty range makes the bar show movement without a percentage, as the length of the read
    // is not known.
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading transactions"));
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(loading, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    message_ = new QLabel(stack_);
    // The error text is shown literally, so any angle brackets in it are not taken for markup.
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    none_ = new QLabel(tr("No records found"), stack_);
    none_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(table_);
    stack_->addWidget(loadingBox_);
    stack_->addWidget(message_);
    stack_->addWidget(none_);
    root->addWidget(stack_, 1);

    count_ = themedLabel(QString(), "bodySmall", this);
    count_->setAccessibleName(tr("Records"));
    root->addWidget(count_);

    // Each call links just one pair, so every pair begins where the one before ended. The keyboard
    // then goes through the filters from left to right and on into the table.
    setTabOrder(search_, from_);
    setTabOrder(from_, to_);
    setTabOrder(to_, clearDates_);
    setTabOrder(clearDates_, export_);
    setTabOrder(export_, view);

    connect(controller_, &TransactionsController::changed, this, &TransactionsScreen::refresh);
    // The signal tells only of later changes, so the first state is drawn by hand.
    refresh();
}

TransactionsScreen::~TransactionsScreen() = default;

void TransactionsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// The chips six to a row on a wide window, three or two on narrower ones;
// the search above the dates and the export below 700 pixels.
void TransactionsScreen::arrange() {
    // The limits belong to the wider layout: 900 pixels give six chips to a row, 899 give three
    // and 559 give two.
    const int perRow = width() >= 900 ? 6 : width() >= 560 ? 3 : 2;
    // This runs on every resize, so the grid is rebuilt only when the number per row really
    // changes.
    if (perRow != chipsPerRow_) {
        chipsPerRow_ = perRow;
        for (std::size_t i = 0; i < chips_.size(); ++i) {
            QWidget* chip = chips_[i].first->parentWidget();
            chipGrid_->removeWidget(chip);
            // Integer division gives the row and the remainder the column: with three to a row,
            // chip 4 goes to row 1, column 1.
            chipGrid_->addWidget(chip, int(i) / perRow, int(i) % perRow);
        }
        // Columns no longer in use must lose their stretch. Going from six to three, columns 3 to
        // 5 would otherwise go on taking half of the width while empty.
        for (int c = 0; c < int(chips_.size()); ++c) chipGrid_->setColumnStretch(c, c < perRow ? 1 : 0);
    }
    // Serves as a flag and also as the grid row of the buttons: 0 puts them beside the search, 1
    // below it.
    const int wrapped = width() < 700 ? 1 : 0;
    if (wrapped != filtersWrapped_) {
        filtersWrapped_ = wrapped;
        QWidget* controls[] = {from_, to_, clearDates_, export_};
        filterGrid_->removeWidget(search_);
        for (QWidget* w : controls) filterGrid_->removeWidget(w);
        // When wrapped, the search spans five columns: the four controls under it and the spare
        // one that takes the remaining width.
        filterGrid_->addWidget(search_, 0, 0, 1, wrapped ? 5 : 1);
        int column = wrapped ? 0 : 1;
        for (QWidget* w : controls) filterGrid_->addWidget(w, wrapped, column++);
        // Clears the stretch left by the other layout before the new spare column is chosen.
        for (int c = 0; c < 7; ++c) filterGrid_->setColumnStretch(c, 0);
        // The spare column is the first one after the controls. Wrapped, these fill columns 0 to 3
        // and column 4 stretches; side by side, the search has column 0, the controls 1 to 4, and
        // column 5 stretches.
        filterGrid_->setColumnStretch(wrapped ? 4 : 5, 1);
        search_->setMaximumWidth(wrapped ? QWIDGETSIZE_MAX : 280);
    }
}

QWidget* TransactionsScreen::currentState() const { return stack_->currentWidget(); }

// Turns a row of the visible page into a row of the whole filtered list: on a page that begins at
// row 50, row 3 is row 53.
int TransactionsScreen::shownRowOf(int pageRow) const { return table_->pages()->firstRow() + pageRow; }

std::vector<std::pair<QString, QString>> TransactionsScreen::chipTexts() const {
    std::vector<std::pair<QString, QString>> texts;
    // The pairs come out with the caption first, the reverse of how chips_ holds them.
    for (const auto& [value, caption] : chips_) texts.emplace_back(caption->text(), value->text());
    return texts;
}

// Redraws everything from the controller's present state and keeps nothing from the last run, so
// it may be called at any time once the widgets exist. The list, the totals and the count become
// ready separately, and each is judged by its own state.
void TransactionsScreen::refresh() {
    const bool hasList = !controller_->loading() && controller_->error().isEmpty();
    const finance::LedgerTotals& totals = controller_->totals();
    const Fmt& fmt = controller_->fmt();
    const TransactionsController::TotalsState totalsState = controller_->totalsState();
    const bool figured = totalsState == TransactionsController::TotalsState::Ready;
    // In the order of the chips made in the constructor; the loop below matches the two by index.
    const kit::MoneyFigure figures[] = {totals.sales, totals.expenses, totals.discount,
                                        totals.cash,  totals.mobile,   totals.bank};
    // While the totals are read the chips wait with an ellipsis; the lines do not wait for them.
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        QLabel* value = chips_[i].first;
        value->setText(figured ? figureMoney(fmt, figures[i]) : QStringLiteral("\u2026"));
        // A screen reader hears the caption with the figure, such as "Sales: " and the amount, and
        // words in place of the ellipsis while there is no figure.
        value->setAccessibleName(chips_[i].second->text() + QStringLiteral(": ") +
                                 (figured ? value->text() : tr("being worked out")));
    }
    // The notice is told about the totals only when they are ready and belong to a list that is
    // shown; figures still being read say nothing about the range.
    if (hasList && figured) figuresNotice_.follow(this, totals.anyBeyondRange());
    const bool failed = totalsState == TransactionsController::TotalsState::Failed;
    // The chips and the failure message exclude each other, and both are hidden while the list is
    // loading or has itself failed.
    totalsRow_->setVisible(hasList && !failed);
    totalsMessage_->setText(tr("The totals could not be read: %1").arg(controller_->totalsError()));
    totalsMessage_->setVisible(hasList && failed);
    auto dateText = [](const std::optional<QDate>& date, const QString& none) {
        return date ? date->toString(QStringLiteral("d/M/yyyy")) : none;
    };
    from_->setText(dateText(controller_->from(), tr("From")));
    to_->setText(dateText(controller_->to(), tr("To")));
    clearDates_->setVisible(controller_->from() || controller_->to());
    // Until the count is known the table shows the first page's lines, and no "of ..." beside them;
    // when the count could not be read, those lines are said to be some of more.
    const bool counted = controller_->countKnown();
    const QString shown = QString::number(controller_->shownCount());
    // With 50 lines shown this reads "50 records" when the count is known, "50+ records" when the
    // totals failed before it was known, and the counting text while it is still awaited.
    count_->setText(counted  ? shown + tr(" records")
                    : failed ? tr("%1+ records").arg(shown)
                             : tr("Counting records\u2026"));
    count_->setVisible(hasList);
    table_->rangeLabel()->setVisible(counted);

    // The order of the tests matters. A list being loaded may also be empty, and would be reported
    // as having no records if emptiness were tested first.
    if (controller_->loading()) {
        stack_->setCurrentWidget(loadingBox_);
    } else if (!controller_->error().isEmpty()) {
        message_->setText(controller_->error());
        stack_->setCurrentWidget(message_);
    } else if (controller_->shownCount() == 0) {
        stack_->setCurrentWidget(none_);
    } else {
        stack_->setCurrentWidget(table_);
    }
}

// Serves both buttons; the flag chooses which end of the period is read and set. The picker opens
// on the date already chosen, or on today when there is none.
void TransactionsScreen::chooseDate(bool from) {
    const QDate today = controller_->today();
    const std::optional<QDate>& chosen = from ? controller_->from() : controller_->to();
    // The end of the period may be set one day past today, the start no later than today.
    const QDate last = from ? today : today.addDays(1);
    const std::optional<QDate> picked = pickDate(this, chosen.value_or(today), QDate(2020, 1, 1), last);
    // Closing the picker without a choice leaves the filter as it was; removing a date is the work
    // of the clear button.
    if (!picked) return;
    if (from) {
        controller_->setFrom(*picked);
    } else {
        controller_->setTo(*picked);
    }
}

// Builds the menu but does not show it: the caller opens it at its own place. The result is null
// when the row is out of range or its line is not at hand, so callers must test it.
QMenu* TransactionsScreen::actionMenu(int row) {
    if (row < 0 || row >= controller_->shownCount()) return nullptr;
    const finance::LedgerEntry* shown = controller_->shownAt(row);
    if (!shown) return nullptr;
    // A copy, because the menu stays open while the controller may load other lines, and the
    // pointer is not to be relied on after that.
    const finance::LedgerEntry entry = *shown;
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed, so a caller must not keep the pointer beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(tr("Actions of ") + entry.docNo);
    for (const LedgerMenuItem& item : ledgerMenuFor(entry, controller_->canEdit(), controller_->canDelete())) {
        if (item.dividerBefore) menu->addSeparator();
        QAction* action = menu->addAction(menuText(item.entry));
        action->setData(int(item.entry));
        const bool deletion = item.entry == LedgerMenuEntry::Delete || item.entry == LedgerMenuEntry::DeleteInvoice ||
                              item.entry == LedgerMenuEntry::DeletePos;
        if (deletion) action->setIcon(appIcon(AppIcon::DeleteSweep, QColor(0xEF, 0x44, 0x44), 16));
        QPointer<TransactionsScreen> self(this);
        // The line and the item are captured by value, so that edit and delete act on the line the
        // menu was opened for, even if the list has changed meanwhile.
        connect(action, &QAction::triggered, this, [self, entry, item, row] {
            if (!self) return;
            switch (item.entry) {
                case LedgerMenuEntry::Print: self->print(row); break;
                case LedgerMenuEntry::Edit:
                case LedgerMenuEntry::EditPos: self->actions_->edit(self, entry); break;
                case LedgerMenuEntry::Delete:
                case LedgerMenuEntry::DeleteInvoice:
                case LedgerMenuEntry::DeletePos: self->actions_->remove(self, entry); break;
            }
        });
    }
    // A screen reader reaches the menu from the ledger while it is open.
    placeMenuUnderParent(menu);
    return menu;
}

// Invoices and quotations open as pages, all other lines as a sheet over the ledger. Null
// therefore does not mean failure: it is also the result when a page was opened.
QDialog* TransactionsScreen::view(int row) {
    if (row < 0 || row >= controller_->shownCount()) return nullptr;
    const finance::LedgerEntry* shown = controller_->shownAt(row);
    if (!shown) return nullptr;
    const finance::LedgerEntry entry = *shown;
    const LedgerSheetRights rights{controller_->canEdit(), controller_->canDelete()};
    if (entry.isInvoice() || entry.isQuotation()) {
        // The id becomes part of the route, so one that is not well formed opens nothing.
        if (isWellFormedRecordId(entry.id))
            container_.read(appRouterProvider)
                .push((entry.isInvoice() ? QStringLiteral("/invoices/") : QStringLiteral("/quotations/")) + entry.id);
        return nullptr;
    }
    QDialog* sheet = nullptr;
    if (entry.isPos()) {
        // The sheet may ask for its detail when the controller is already gone. The guarded
        // pointer is then null and the read gives an empty detail instead of touching a deleted
        // object.
        QPointer<TransactionsController> controller(controller_);
        const QString orderId = entry.id;
        auto read = [controller, orderId]() -> QCoro::Task<finance::PosOrderDetail> {
            finance::PosOrderDetail detail;
            if (controller) detail = co_await controller->posDetail(orderId);
            co_return detail;
        };
        auto* pos = new PosSheet(entry, controller_->fmt(), rights, *actions_, read, this);
        // The sheet is built from the line alone; its detail is asked for here, before it is
        // opened.
        pos->load();
        sheet = pos;
    } else if (entry.tx) {
        // The callback holds the container and not the screen, so it works without the screen; the
        // container has to outlive the sheet.
        ProviderContainer& container = container_;
        auto openInvoice = [&container](const QString& id) {
            container.read(appRouterProvider).push(QStringLiteral("/invoices/") + id);
        };
        sheet = new ReceiptSheet(entry, controller_->fmt(), rights, *actions_, openInvoice, this);
    } else {
        // Lines that are none of the kinds above get a sheet without rights or actions, as there
        // is nothing to edit or delete from it.
        sheet = new EntrySheet(entry, controller_->fmt(), this);
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and does not wait for the sheet to close. The returned pointer is
    // valid only until then, since the sheet deletes itself on closing.
    sheet->open();
    return sheet;
}

QCoro::Task<void> TransactionsScreen::print(int row) {
    const finance::LedgerEntry* shown = controller_->shownAt(row);
    if (!shown) co_return;
    // Copied before the first wait: the controller may replace its lines while the printout is
    // being read.
    const finance::LedgerEntry entry = *shown;
    TransactionsController* controller = controller_;
    PrintTarget* target = target_;
    // A failure of the read or of the print dialog ends the run, and says so.
    QCoro::Task<void> screenTask =
        runScreenTask(this, [controller, target, entry](ScreenScope& scope) -> QCoro::Task<void> {
            const std::optional<print::Document> document = co_await scope.step(controller->printout(entry));
            // No document means there is nothing to print, and the run ends without opening the
            // dialog.
            if (!document) co_return;
            target->printWithDialog(DialogPrintJob{.document = *document, .jobName = QStringLiteral("Document")});
        });
    // The task can only be moved, not copied. Awaiting it makes this method finish when the whole
    // run has finished.
    co_await std::move(screenTask);
}

QCoro::Task<void> TransactionsScreen::exportCsv() {
    TransactionsController* controller = controller_;
    ProviderContainer& container = container_;
    QCoro::Task<void> screenTask =
        runScreenTask(this, [controller, &container](ScreenScope& scope) -> QCoro::Task<void> {
            // Takes every entry from the controller rather than the lines on the visible page, so
            // the step may have to wait for a read.
            const std::vector<finance::LedgerEntry> all = co_await scope.step(controller->everyEntry());
            // The CSV goes to the clipboard, not to a file, and replaces what was there. The
            // message follows only when this is done, so a failed read leaves the clipboard
            // untouched and reports no success.
            QGuiApplication::clipboard()->setText(TransactionsController::csv(all));
            container.read(windowMessagesProvider).show(MessageKind::success, tr(finance::kLedgerCsvCopied), 4000);
        });
    co_await std::move(screenTask);
}

// Runs like exportCsv() up to the reading of the entries, then lays them out as one document and
// hands it to the print dialog, through which the PDF is made.
QCoro::Task<void> TransactionsScreen::exportPdf() {
    TransactionsController* controller = controller_;
    PrintTarget* target = target_;
    QCoro::Task<void> screenTask =
        runScreenTask(this, [controller, target](ScreenScope& scope) -> QCoro::Task<void> {
            const std::vector<finance::LedgerEntry> all = co_await scope.step(controller->everyEntry());
            target->printWithDialog(
                DialogPrintJob{.document = controller->document(all), .jobName = QStringLiteral("Document")});
        });
    co_await std::move(screenTask);
}

}  // namespace vx
