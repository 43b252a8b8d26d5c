/*
 * Draws a product-by-tier price table with a branch choice and a search field above it. User input
 * goes to the PriceListController, which starts a new watch and emits changed when data or an
 * error arrives. That signal first resets PriceListModel, which reads the controller's data
 * directly and keeps no copy, and then runs refresh, which picks the page to show.
 * PriceCellDelegate paints the model's cell texts and depends on their form: the exact text "N/A",
 * or a price with an optional part in brackets.
 */
#include "presentation/products/price_list_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_box.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>

#include <utility>

namespace vx {

namespace {

constexpr int kNameColumnWidth = 200;
constexpr int kPriceColumnWidth = 160;
constexpr int kPriceListNarrowWidth = 680;

// A price stands out in semi-bold; its range follows, smaller and grey.
class PriceCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the cell in two layers: the style draws background and selection with the text
    // emptied, then the text goes on top in up to two fonts. The name column keeps the standard
    // painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);

        const QString text = index.data().toString();
        const QRectF box = QRectF(option.rect).adjusted(8, 0, -8, 0);
        painter->save();
        if (text == QLatin1String("N/A")) {
            painter->setPen(QColor(0x9e, 0x9e, 0x9e));
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
            painter->restore();
            return;
        }
        // The split is at the first bracket: "5.00 (1-9)" has it at index 5, so the price is
        // "5.00" and "(1-9)" is drawn after it. Without a bracket the whole text counts as price.
        const qsizetype bracket = text.indexOf(QLatin1Char('('));
        const QString price = bracket < 0 ? text : text.left(bracket).trimmed();
        QFont strong = option.font;
        strong.setWeight(QFont::DemiBold);
        painter->setFont(strong);
        painter->setPen(QColor(0x22, 0x22, 0x22));
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, price);
        if (bracket >= 0) {
            // Measured in the semi-bold font with one space added, so the range starts just after
            // the price as it was really drawn.
            const qreal used = QFontMetricsF(strong).horizontalAdvance(price + QLatin1Char(' '));
            QFont small = option.font;
            // 85 percent of the cell's font but at least 7 points: 10 gives 8.5, while 8 would
            // give 6.8 and becomes 7. A font sized in pixels reports -1 and also ends at 7.
            small.setPointSizeF(std::max(7.0, option.font.pointSizeF() * 0.85));
            painter->setFont(small);
            painter->setPen(QColor(0x75, 0x75, 0x75));
            // The range gets the width the price left over and is cut with an ellipsis there; the
            // price itself is not shortened.
            painter->drawText(box.adjusted(used, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetricsF(small).elidedText(text.mid(bracket), Qt::ElideRight, box.width() - used));
        }
        painter->restore();
    }
};

}  // namespace

// --- Model -------------------------------------------------------------------------

PriceListModel::PriceListModel(PriceListController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    // A full reset, because a change can alter the tier columns as well as the rows.
    connect(&controller_, &PriceListController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int PriceListModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a valid parent has no rows, as a table model must answer.
    return parent.isValid() ? 0 : int(controller_.data().rows.size());
}

int PriceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1 + int(controller_.data().columns.size());
}

QVariant PriceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    if (section == 0) return tr("PRODUCT NAME");
    const auto& columns = controller_.data().columns;
    // Section 0 is the name, so section 1 shows columns[0]; a section past the tiers gets no text.
    if (section - 1 >= int(columns.size())) return {};
    return columns[std::size_t(section - 1)].toUpper();
}

QVariant PriceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PriceListRow& row = controller_.data().rows[std::size_t(index.row())];
    if (role == Qt::BackgroundRole && index.row() % 2 == 1) return QColor(0xf7, 0xf8, 0xfa);
    // Tooltip and screen reader get the same full text as the display, so a range cut short in the
    // cell can still be read.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) return {};
    if (index.column() == 0) return row.name;
    const std::size_t cell = std::size_t(index.column() - 1);
    // A row with fewer cells than there are columns, or with an empty cell, reads "N/A". The
    // delegate compares with this very text to paint it grey, so change both together.
    if (cell >= row.cells.size() || !row.cells[cell]) return QStringLiteral("N/A");
    return PriceList::cellText(*row.cells[cell]);
}

// --- Screen ------------------------------------------------------------------------

PriceListScreen::PriceListScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(new PriceListController(container, this)) {
    setObjectName(QStringLiteral("PriceListScreen"));
    model_ = new PriceListModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    header_ = new QGridLayout;
    title_ = new QLabel(tr("Price List"), this);
    title_->setProperty("textStyle", QStringLiteral("heading"));
    controls_ = new QWidget(this);
    auto* controlsRow = new QHBoxLayout(controls_);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    branch_ = new ChoiceBox(controls_);
    branch_->setFixedWidth(160);
    branch_->setAccessibleName(tr("Branch"));
    // The empty id stands for no branch filter; the handler below turns it into nullopt. This
    // entry stays at index 0, and fillBranches replaces just what follows it.
    branch_->addItem(tr("All Branches"), QString());
    // activated fires for the user's choice and not for setCurrentIndex, so refilling the box does
    // not start a new watch.
    connect(branch_, &QComboBox::activated, this, [this](int index) {
        const QString id = branch_->itemData(index).toString();
        controller_->setBranch(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    search_ = new QLineEdit(controls_);
    search_->setFixedWidth(200);
    search_->setPlaceholderText(tr("Search products..."));
    search_->setAccessibleName(tr("Search products"));
    addFieldIcon(search_, appIcon(AppIcon::Search, QColor(0x75, 0x75, 0x75), 18), tr("Search"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { controller_->setSearch(text); });
    controlsRow->addWidget(branch_);
    controlsRow->addWidget(search_);
    controlsRow->addStretch(1);
    root->addLayout(header_);
    placeHeader();

    stack_ = new QStackedWidget(this);
    table_ = new QTableView(stack_);
    table_->setAccessibleName(tr("Price list"));
    table_->setModel(model_);
    table_->setItemDelegate(new PriceCellDelegate(table_));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(40);
    table_->horizontalHeader()->setDefaultSectionSize(kPriceColumnWidth);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* loading = new QProgressBar(stack_);
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading the price list"));
    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setProperty("textStyle", QStringLiteral("muted"));
    // The order of adding fixes the page numbers that refresh uses: 0 table, 1 loading, 2 message.
    stack_->addWidget(table_);
    stack_->addWidget(loading);
    stack_->addWidget(message_);
    root->addWidget(stack_, 1);

    connect(controller_, &PriceListController::changed, this, &PriceListScreen::refresh);
    connect(controller_, &PriceListController::branchesLoaded, this, &PriceListScreen::fillBranches);
    // The controller began its watch in its own constructor, before the connections above, so its
    // present state has to be read once here.
    refresh();
    // The task may run on after the screen and its child controller are gone, so it holds a
    // guarded pointer.
    QPointer<PriceListController> list(controller_);
    runScreenTask(this, [list](ScreenScope&) -> QCoro::Task<void> {
        if (list) co_await list->loadBranches();
    });
}

void PriceListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHeader();
}

void PriceListScreen::placeHeader() {
    const bool narrow = width() < kPriceListNarrowWidth;
    // Resizing within the same layout does nothing. The count test lets the first call through,
    // when narrow_ is still false but the header is empty.
    if (narrow == narrow_ && header_->count() > 0) return;
    narrow_ = narrow;
    // Both leave their old cells before being placed again: title above controls below 680 pixels,
    // side by side from 680 on. The widgets remain children of the screen.
    header_->removeWidget(title_);
    header_->removeWidget(controls_);
    if (narrow) {
        header_->addWidget(title_, 0, 0);
        header_->addWidget(controls_, 1, 0);
    } else {
        header_->addWidget(title_, 0, 0);
        header_->addWidget(controls_, 0, 1, Qt::AlignRight);
    }
}

void PriceListScreen::fillBranches() {
    // The selection comes from the controller, since emptying the box loses its own. findData
    // gives -1 for an unknown id, which becomes index 0.
    const std::optional<QString> chosen = controller_->branchId();
    while (branch_->count() > 1) branch_->removeItem(1);
    for (const db::Branche& b : controller_->branches()) branch_->addItem(b.name, b.id);
    branch_->setCurrentIndex(chosen ? std::max(0, branch_->findData(*chosen)) : 0);
}

void PriceListScreen::refresh() {
    // The busy bar shows just while there are no rows, so a table already filled stays visible.
    // The error comes before the empty case because a failed watch leaves both an error and no
    // rows.
    if (controller_->loading() && controller_->data().rows.empty()) {
        stack_->setCurrentIndex(1);
    } else if (!controller_->error().isEmpty()) {
        message_->setText(controller_->error());
        stack_->setCurrentIndex(2);
    } else if (controller_->data().rows.empty()) {
        message_->setText(tr("No products found.") + QLatin1Char('\n') + tr("Add products via Supplier Invoices."));
        stack_->setCurrentIndex(2);
    } else {
        // The model connected to changed before this screen did, so the columns of the new data
        // exist by now.
        table_->setColumnWidth(0, kNameColumnWidth);
        stack_->setCurrentIndex(0);
    }
}

}  // namespace vx
