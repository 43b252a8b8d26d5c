/*
 * Shows the business's price tiers in a searchable table and starts creating, editing and deleting
 * them. The controller holds the rows; the model reads them on demand, and the delegate paints the
 * branch badge and action icons and turns clicks on those icons into row numbers. Those rows go to
 * showDialog or confirmDelete, which copy the tier before a dialog opens. Each changed signal
 * resets the model and then lets refresh choose a page of the stack, so the model must be
 * connected before the screen. Nothing here reloads after a save, because the controller follows
 * the writes.
 */
#include "presentation/products/price_tiers_management_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/products/tier_form_dialog.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>

#include <array>
#include <utility>

namespace vx {

namespace {

const QColor kManagementRed(0xc6, 0x28, 0x28);
const QColor kManagementGreen(0x2e, 0x7d, 0x32);
// Entries follow the order of the Column enum, because sizeColumns uses the position as the column
// number. They add up to 86, which leaves about 14 percent for the actions.
constexpr std::array<int, 6> kColumnShares{15, 22, 14, 10, 10, 15};  // percent; the actions take the rest

// Both painting and hit testing use these two rectangles, so a moved icon stays clickable where it
// is drawn. Around the centre x they cover -30 to -3 and +2 to +29, 60 pixels in all, which is why
// sizeColumns never makes the column narrower than 64.
QRect editRectIn(const QRect& cell) { return {cell.center().x() - 30, cell.center().y() - 14, 28, 28}; }
QRect binRectIn(const QRect& cell) { return {cell.center().x() + 2, cell.center().y() - 14, 28, 28}; }

// The branch cell's "Global" badge and the actions' pencil and bin.
class TierCellDelegate : public QStyledItemDelegate {
public:
    // The delegate knows rows only and leaves the meaning of edit and delete to the two callbacks.
    // They are called without a null check, so both must be set.
    TierCellDelegate(std::function<void(int)> onEdit, std::function<void(int)> onDelete, QObject* parent)
        : QStyledItemDelegate(parent), onEdit_(std::move(onEdit)), onDelete_(std::move(onDelete)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A branch cell with a real branch name skips this block and gets the standard painting at
        // the end.
        if (index.column() == BusinessTiersModel::BranchColumn && index.data(BusinessTiersModel::GlobalRole).toBool()) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QFont small = option.font;
            // A 10 point font gives 8.5 points here. The floor of 7 keeps small fonts readable and
            // also covers a font sized in pixels, for which Qt reports a point size of -1.
            small.setPointSizeF(std::max(7.0, option.font.pointSizeF() * 0.85));
            const QFontMetricsF sm(small);
            const QString text = index.data().toString();
            // The badge grows with its translated text: 7 pixels of room on the left and right, 3
            // above and below, centred on the row's height.
            const QRectF badge(option.rect.left() + 6, option.rect.center().y() - sm.height() / 2 - 3,
                               sm.horizontalAdvance(text) + 14, sm.height() + 6);
            QColor fill = kManagementGreen;
            fill.setAlphaF(0.12);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(badge, 10, 10);
            painter->setFont(small);
            painter->setPen(kManagementGreen);
            painter->drawText(badge, Qt::AlignCenter, text);
            painter->restore();
            return;
        }
        if (index.column() == BusinessTiersModel::ActionsColumn) {
            // The style draws the empty cell first so that selection and hover colours still
            // appear beneath the icons. Drawn later, this background would cover them.
            QStyleOptionViewItem plain = option;
            initStyleOption(&plain, index);
            plain.text.clear();
            option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            // A pencil, leaning to the right.
            const QRectF pen = QRectF(editRectIn(option.rect)).adjusted(7, 7, -7, -7);
            painter->setPen(QPen(QColor(0x1e, 0x63, 0xc9), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPolygonF pencil{QPointF(pen.left(), pen.bottom()), QPointF(pen.left() + 1, pen.bottom() - 4),
                                   QPointF(pen.right() - 3, pen.top()), QPointF(pen.right(), pen.top() + 3),
                                   QPointF(pen.left() + 4, pen.bottom() - 1)};
            painter->drawPolygon(pencil);
            painter->drawLine(QPointF(pen.right() - 5, pen.top() + 2), QPointF(pen.right() - 2, pen.top() + 5));
            // The 28 pixel square shrinks to a bin 12 wide and 16 high. The lid line lies 3 below
            // the top, and the body starts 2 below the lid and is 11 high, so it ends exactly on
            // the lower edge.
            const QRectF bin = QRectF(binRectIn(option.rect)).adjusted(8, 6, -8, -6);
            painter->setPen(QPen(kManagementRed, 1.6));
            const qreal lid = bin.top() + 3;
            painter->drawLine(QPointF(bin.left(), lid), QPointF(bin.right(), lid));
            painter->drawLine(QPointF(bin.center().x() - 3, bin.top()), QPointF(bin.center().x() + 3, bin.top()));
            painter->drawRoundedRect(QRectF(bin.left() + 2, lid + 2, bin.width() - 4, bin.bottom() - lid - 2), 2, 2);
            painter->restore();
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Acting on the release rather than the press makes one click call a callback once. The
        // event type is tested before the cast to QMouseEvent, which is valid for mouse events
        // only.
        if (index.column() == BusinessTiersModel::ActionsColumn && event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QPoint at = mouse->position().toPoint();
                if (editRectIn(option.rect).contains(at)) {
                    onEdit_(index.row());
                    // Returning true marks the click as handled. A click between or beside the
                    // icons falls through to the standard handling.
                    return true;
                }
                if (binRectIn(option.rect).contains(at)) {
                    onDelete_(index.row());
                    return true;
                }
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    std::function<void(int)> onEdit_;
    std::function<void(int)> onDelete_;
};


}  // namespace

// --- Model -------------------------------------------------------------------------

BusinessTiersModel::BusinessTiersModel(TierManagementController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    // The model keeps no copy of the rows, so a full reset is enough to make the view read
    // everything again. The reset also clears the table's selection and current cell.
    connect(&controller_, &TierManagementController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int BusinessTiersModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a child level, which a flat table doesn't have, so it reports no rows
    // there; columnCount does the same.
    return parent.isValid() ? 0 : int(controller_.rows().size());
}

// The 7 has to match the number of entries in Column. A new column also needs a header, a data
// case and a share in kColumnShares.
int BusinessTiersModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 7; }

QString BusinessTiersModel::priceText(Money price) {
    // The locale is fixed, so the thousands separator is a comma whatever language the system
    // uses. The tooltip and accessible text take the same string, so they show no fraction either.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(price.units() / Money::kUnitsPerWhole);
}

QVariant BusinessTiersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) {
        if (section == MinColumn || section == MaxColumn || section == ActionsColumn) return int(Qt::AlignCenter);
        if (section == PriceColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case NameColumn: return tr("Tier Name");
        case ProductColumn: return tr("Product");
        case BranchColumn: return tr("Branch");
        case MinColumn: return tr("Min Qty");
        case MaxColumn: return tr("Max Qty");
        case PriceColumn: return tr("Price");
        case ActionsColumn: return tr("Actions");
        default: return {};
    }
}

QVariant BusinessTiersModel::data(const QModelIndex& index, int role) const {
    // Guards the unchecked vector access below against an index that outlived a shrinking list.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const BusinessTierRow& row = controller_.rows()[std::size_t(index.row())];
    // Cells ask the header for their alignment, so a column and its title can't drift apart.
    if (role == Qt::TextAlignmentRole) return headerData(index.column(), Qt::Horizontal, role);
    // A row counts as global when it carries no branch name. This role, the grey text and the
    // actions' accessible text must be answered before the filter below, which returns nothing for
    // other roles.
    if (role == GlobalRole) return !row.branchName.has_value();
    if (role == Qt::ForegroundRole && index.column() == BranchColumn) return QColor(0x75, 0x75, 0x75);
    if (role == Qt::AccessibleTextRole && index.column() == ActionsColumn) return tr("Edit or delete");
    // Tooltips repeat the cell's text, so a value cut off by the elision can still be read in
    // full.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case NameColumn: return row.tier.name;
        case ProductColumn: return row.productName;
        case BranchColumn: return row.branchName.value_or(tr("Global"));
        case MinColumn: return QString::number(row.tier.minQty);
        // A tier without an upper limit shows the infinity sign: a minimum of 10 and no maximum
        // reads "10" and "∞".
        case MaxColumn: return row.tier.maxQty ? QString::number(*row.tier.maxQty) : QStringLiteral("∞");
        case PriceColumn: return priceText(row.tier.price);
        default: return {};
    }
}

// --- Screen ------------------------------------------------------------------------

PriceTiersManagementScreen::PriceTiersManagementScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(new TierManagementController(container, this)) {
    setObjectName(QStringLiteral("PriceTiersManagementScreen"));
    model_ = new BusinessTiersModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(tr("Price Tiers Management"), this);
    title->setProperty("textStyle", QStringLiteral("heading"));
    title->setWordWrap(true);  // a narrow window keeps the button in view
    bar->addWidget(title, 1);
    auto* create = new QPushButton(appIcon(AppIcon::Add, Qt::white, 18), tr("Create Price Tier"), this);
    create->setAccessibleName(tr("Create Price Tier"));
    create->setObjectName(QStringLiteral("createTier"));
    // The lambda drops the button's checked flag. Connected directly, that bool would convert to
    // row 0 and open the first tier for editing instead of a blank form.
    connect(create, &QPushButton::clicked, this, [this] { showDialog(); });
    bar->addWidget(create);
    root->addLayout(bar);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search by name, product, or branch..."));
    search_->setAccessibleName(tr("Search price tiers"));
    addFieldIcon(search_, appIcon(AppIcon::Search, QColor(0x75, 0x75, 0x75), 18), tr("Search"));
    // Every keystroke hands over the whole text. The narrowed rows come back through the changed
    // signal, not from this call.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { controller_->setSearch(text); });
    root->addWidget(search_);

    stack_ = new QStackedWidget(this);
    table_ = new QTableView(stack_);
    table_->setAccessibleName(tr("Price tiers"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(44);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    // Editing happens in the dialog, never in the cell. Mouse events still reach the delegate's
    // editorEvent with this setting.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view doesn't own its delegate, so the table is passed as parent to delete it. The
    // callbacks may hold this because the table is a child of the screen.
    table_->setItemDelegate(new TierCellDelegate([this](int row) { showDialog(row); },
                                                 [this](int row) { confirmDelete(row); }, table_));
    // Gives the keyboard the same two actions as the painted icons, which can't take focus
    // themselves. Return and Enter open the row for editing.
    installRowActionKeys(table_, {Qt::Key_Return, Qt::Key_Enter}, [this](int row) { showDialog(row); },
                         [this](int row) { confirmDelete(row); });

    auto* loading = new QProgressBar(stack_);
    // An empty range turns the bar into a busy indicator without a percentage.
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading price tiers"));

    auto* empty = new QWidget(stack_);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* none = new QLabel(tr("No price tiers yet"), empty);
    none->setProperty("textStyle", QStringLiteral("titleMedium"));
    none->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(none);
    auto* first = new QPushButton(appIcon(AppIcon::Add, Qt::white, 18), tr("Create Price Tier"), empty);
    first->setAccessibleName(tr("Create Price Tier"));
    connect(first, &QPushButton::clicked, this, [this] { showDialog(); });
    emptyColumn->addWidget(first, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);

    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // The order of these four calls fixes the page numbers used in refresh: 0 table, 1 loading, 2
    // empty, 3 message.
    stack_->addWidget(table_);
    stack_->addWidget(loading);
    stack_->addWidget(empty);
    stack_->addWidget(message_);
    root->addWidget(stack_, 1);

    connect(controller_, &TierManagementController::changed, this, &PriceTiersManagementScreen::refresh);
    // Picks the starting page at once, since the connection above reports later changes only.
    refresh();
}

void PriceTiersManagementScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sizeColumns();
}

void PriceTiersManagementScreen::sizeColumns() {
    const int width = table_->viewport()->width();
    int used = 0;
    for (std::size_t i = 0; i < kColumnShares.size(); ++i) {
        // Integer division drops fractions and the actions column absorbs them. At a width of 777
        // the six columns take 116, 170, 108, 77, 77 and 116, in sum 664, and the actions get 113.
        // At 400 they take 344, so the minimum of 64 applies and the table is 8 pixels wider than
        // its viewport.
        const int w = width * kColumnShares[i] / 100;
        table_->setColumnWidth(int(i), w);
        used += w;
    }
    table_->setColumnWidth(BusinessTiersModel::ActionsColumn, std::max(64, width - used));
}

void PriceTiersManagementScreen::refresh() {
    // The order of the tests matters. Loading shows only while there are no rows, so a refresh
    // doesn't hide a filled table; an error comes before the rows and replaces the table even when
    // some are held.
    if (controller_->loading() && controller_->rows().empty()) {
        stack_->setCurrentIndex(1);
    } else if (!controller_->error().isEmpty()) {
        message_->setText(controller_->error());
        stack_->setCurrentIndex(3);
    } else if (controller_->rows().empty()) {
        stack_->setCurrentIndex(2);
    } else {
        stack_->setCurrentIndex(0);
        // Switching pages sends the screen no resize event, so the columns are measured again when
        // the table comes to the front.
        sizeColumns();
    }
}

TierFormDialog* PriceTiersManagementScreen::showDialog(int row) {
    std::optional<db::PriceTier> tier;
    // The default -1 and a row past the end both leave the tier empty, which opens the form for a
    // new one. The tier is copied, so rows arriving while the form is open don't change it.
    if (row >= 0 && row < int(controller_->rows().size())) tier = controller_->rows()[std::size_t(row)].tier;
    // The table follows the write by itself.
    auto* dialog = new TierFormDialog(container_, TierFormKind::ManagementDialog, QString(), std::move(tier), {}, this);
    // open() returns at once, so the caller gets the dialog while it is still showing.
    dialog->open();
    return dialog;
}

QDialog* PriceTiersManagementScreen::confirmDelete(int row) {
    if (row < 0 || row >= int(controller_->rows().size())) return nullptr;
    // A copy, because the controller may replace its rows while the question is on screen. The id
    // then still names the tier that was asked about, whatever its row has become.
    const db::PriceTier tier = controller_->rows()[std::size_t(row)].tier;

    QPointer<TierManagementController> tiers(controller_);
    const QString id = tier.id;
    // For a tier called Wholesale the question reads: Delete "Wholesale" tier?
    const ConfirmDialogTexts texts{.objectName = QStringLiteral("DeleteTierDialog"),
                                   .title = tr("Delete Price Tier"),
                                   .text = tr("Delete ") + QStringLiteral("\"") + tier.name + QStringLiteral("\" ") +
                                           tr("tier?"),
                                   .confirm = tr("Delete")};
    return openConfirmDialog(this, texts, [tiers, id]() -> QCoro::Task<void> {
        // The controller may be gone by the time the user confirms; the guarded pointer then turns
        // the removal into nothing.
        if (tiers) co_await tiers->remove(id);
    });
}

}  // namespace vx
