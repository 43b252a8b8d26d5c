/*
 * Loads the scrapped lines of the current session in a coroutine and shows them in a paged table,
 * with a dialog for the details of one line. The controller starts a load when it is made and at
 * each session change, and announces both the start and the outcome through changed(). The screen
 * answers that signal in refresh(), which picks one of four stacked views and, after a successful
 * load, copies the lines into the table model. Clicks arrive as indexes of the paged view and must
 * be mapped back to model rows before openLine() can use them.
 */
#include "presentation/products/scrapped_inventory_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/paged_table.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/tinted_icon.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace vx {

namespace {

// Red is for the status chip's text and tint, the darker ink for the "View" button's text and
// icon.
const QColor kScrapRed(0xEF, 0x44, 0x44);
const QColor kScrapInk(0x33, 0x41, 0x55);

// The status chip and the "View" button, drawn in their cells.
class ScrapCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Room for the chip's and the button's padding (and the button's icon).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base hint measures the cell's text. The extra width counts because the header sizes
        // its columns to their contents through this hint; without it the chip and the button
        // would be cut off.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() == ScrapTableModel::Status) size.rwidth() += 24;
        if (index.column() == ScrapTableModel::Actions) size.rwidth() += 44;
        return size;
    }

    // Cells outside the two special columns go to the base class. The column numbers compared here
    // come from the paged view, so they match the enum as long as paging keeps the source's column
    // order.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int column = index.column();
        if (column != ScrapTableModel::Status && column != ScrapTableModel::Actions) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The painter is shared with the cells drawn next, so the pen, brush and antialiasing set
        // below must be undone by restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QString text = index.data().toString();
        const QFontMetricsF fm(option.font);
        const bool button = column == ScrapTableModel::Actions;
        const qreal iconSide = button ? 16 : 0;
        // Ten pixels of padding on both sides, plus the icon and its gap for the button: a text 30
        // wide gives a chip of 50 and a button of 30 + 20 + 20 = 70.
        const qreal width = fm.horizontalAdvance(text) + 20 + (button ? iconSide + 4 : 0);
        // The 24 pixel box is centred in the row: in a row from y 0 with height 40 the centre is
        // 19, so the box runs from 7 to 31.
        const QRectF box(option.rect.left() + 6, option.rect.center().y() - 12, width, 24);
        const QColor tone = button ? kScrapInk : kScrapRed;
        QColor fill = tone;
        // The button has no fill and shows by its grey outline; the chip has no outline and shows
        // by a 12% tint of its text colour.
        fill.setAlphaF(button ? 0.0 : 0.12);
        painter->setPen(QPen(button ? QColor(0xCB, 0xD5, 0xE1) : Qt::transparent, 1));
        painter->setBrush(fill);
        // A radius of 12 is half the box height, which rounds the chip's ends fully; the button
        // gets slightly rounded corners.
        painter->drawRoundedRect(box, button ? 6 : 12, button ? 6 : 12);
        qreal left = box.left() + 10;
        if (button) {
            paintAppIcon(*painter, AppIcon::Eye, QRectF(left, box.center().y() - iconSide / 2, iconSide, iconSide), tone);
            left += iconSide + 4;
        }
        painter->setPen(tone);
        painter->drawText(QRectF(left, box.top(), box.right() - left, box.height()), Qt::AlignVCenter, text);
        painter->restore();
    }
};

// Labels made here wrap, so long names and error texts grow downwards instead of widening the
// window.
QLabel* scrapLabel(const QString& text, const QString& css, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(css);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// --- Controller ----------------------------------------------------------------

ScrappedItemsController::ScrappedItemsController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    // A new session may mean other lines, so its change starts a new load that replaces the one
    // still under way.
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &ScrappedItemsController::reload);
    reload();
}

// Starts a load and returns before its result is in. The previous lines stay in lines_ meanwhile,
// so callers should look at loading() first.
void ScrappedItemsController::reload() {
    // The number marks this load as the latest. If a second reload() raises run_ from 1 to 2 while
    // the first still waits, the first finds 2 instead of its own 1 and drops its result.
    const int run = ++run_;
    loading_ = true;
    error_.clear();
    emit changed();
    // A coroutine keeps its parameters in its frame but not a lambda's captures, so this lambda
    // captures nothing and takes what it needs as arguments.
    auto load = [](QPointer<ScrappedItemsController> self, db::AppDatabase* database,
                   std::optional<AppSession> session, int run) -> QCoro::Task<void> {
        std::vector<ScrapLine> lines;
        QString failure;
        try {
            lines = co_await loadScrappedItems(*database, std::move(session));
        } catch (...) {
            // Any exception becomes a text for the user and ends here. The lines stay empty then,
            // so a failed load also clears what an earlier one had found.
            failure = userMessageOf(std::current_exception());
        }
        // The controller may have been destroyed during the wait, so the pointer is tested before
        // run_ is read through it. An outdated run leaves without touching loading_, which by now
        // belongs to the newer run.
        if (!self || self->run_ != run) co_return;
        self->loading_ = false;
        self->error_ = failure;
        self->lines_ = std::move(lines);
        emit self->changed();
    };
    QPointer<ScrappedItemsController> self(this);
    // The coroutine holds a plain pointer to the database, which therefore has to outlive the
    // load.
    db::AppDatabase* database = &container_.read(db::dbProvider);
    // The session is copied at the start, so the load works with one session to its end even if
    // the provider changes meanwhile.
    std::optional<AppSession> session = container_.read(sessionProvider).value();
    runScreenTask(this, [load, self, database, session, run](ScreenScope&) -> QCoro::Task<void> {
        co_await load(self, database, session, run);
    });
}

// --- Model ---------------------------------------------------------------------

ScrapTableModel::ScrapTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The reset tells the views and the paging to drop their indexes, and any reference obtained from
// line() ends here too.
void ScrapTableModel::setLines(std::vector<ScrapLine> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

// A valid parent means a cell, and cells have no children in a flat table.
int ScrapTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int ScrapTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ScrapTableModel::data(const QModelIndex& index, int role) const {
    // The bound is checked first because line() uses at(), which throws for a row outside the
    // list.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ScrapLine& l = line(index.row());
    // Only the weight is set on this font; the delegate merges it with the view's font, so family
    // and size stay the view's.
    if (role == Qt::FontRole && index.column() == Reference) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    switch (index.column()) {
    case Reference: return l.order.reference;
    case Product: return l.product.name;
    // A line without a lot shows a dash here, while the details dialog spells out "Not assigned".
    case Lot: return l.lotReference().value_or(QString::fromUtf8("\u2014"));
    case Quantity: return Fmt::num(l.quantity());
    case Unit: return l.unit();
    case Source: return l.sourceLocation();
    case Date: return Fmt::dateTime(l.scrappedOn());
    // These two texts are the same for each row; the delegate reads them back to measure and draw
    // the chip and the button.
    case Status: return QStringLiteral("Scrapped");
    case Actions: return QStringLiteral("View");
    default: return {};
    }
}

QVariant ScrapTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The titles are looked up by column number, so they must stand in the order of the Column
    // enum and be as many as ColumnCount.
    static const char* const titles[] = {"REFERENCE", "PRODUCT", "LOT / SERIAL",    "QUANTITY", "UNIT",
                                         "SOURCE LOCATION", "DATE", "STATUS", "ACTIONS"};
    if (section < 0 || section >= ColumnCount) return {};
    return QString::fromLatin1(titles[section]);
}

// --- Screen --------------------------------------------------------------------

ScrappedInventoryScreen::ScrappedInventoryScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), controller_(new ScrappedItemsController(container, this)), model_(new ScrapTableModel(this)) {
    setObjectName(QStringLiteral("scrappedInventoryScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    auto* title = scrapLabel(QStringLiteral("Scrapped Items"), QStringLiteral("font-size: 18pt; font-weight: 700;"), this);
    root->addWidget(title);
    // refresh() selects the views by pointer, so the order in which they are added does not matter
    // to it.
    stack_ = new QStackedWidget(this);
    root->addWidget(stack_, 1);

    loadingView_ = new QWidget(stack_);
    auto* loading = new QVBoxLayout(loadingView_);
    auto* busy = new QProgressBar(loadingView_);
    // An empty range turns the bar into a busy indicator without a percentage.
    busy->setRange(0, 0);
    busy->setMaximumWidth(160);
    busy->setAccessibleName(QStringLiteral("Loading scrapped items"));
    loading->addWidget(busy, 0, Qt::AlignCenter);
    stack_->addWidget(loadingView_);

    stateText_ = scrapLabel(QString(), QStringLiteral("color: #B91C1C;"), stack_);
    stateText_->setAlignment(Qt::AlignCenter);
    stateText_->setObjectName(QStringLiteral("scrapFailure"));
    stack_->addWidget(stateText_);

    emptyView_ = new QWidget(stack_);
    auto* empty = new QVBoxLayout(emptyView_);
    empty->addStretch(1);
    empty->addWidget(new TintedIcon(AppIcon::DeleteSweep, QColor(0x94, 0xA3, 0xB8), 54, 54, false, emptyView_), 0,
                     Qt::AlignHCenter);
    auto* emptyTitle = scrapLabel(QStringLiteral("No scrapped finished products yet"),
                                  QStringLiteral("font-size: 18pt; font-weight: 700;"), emptyView_);
    emptyTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyTitle);
    auto* emptyHint =
        scrapLabel(QStringLiteral("Completed scrap operations will appear here."), QStringLiteral("color: #64748B;"), emptyView_);
    emptyHint->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyHint);
    empty->addStretch(1);
    stack_->addWidget(emptyView_);

    tableView_ = new QWidget(stack_);
    tableView_->setProperty("vxRole", "card");
    tableView_->setAttribute(Qt::WA_StyledBackground);
    auto* card = new QVBoxLayout(tableView_);
    card->setContentsMargins(12, 12, 12, 12);
    header_ = scrapLabel(QString(), QStringLiteral("font-size: 13pt; font-weight: 600;"), tableView_);
    header_->setObjectName(QStringLiteral("scrapCount"));
    card->addWidget(header_);
    table_ = new PagedTable({10, 50, 100}, tableView_);
    table_->setSourceModel(model_);
    table_->view()->setAccessibleName(QStringLiteral("Scrapped items"));
    // A view does not own its delegate; the view is passed as parent so that the delegate is
    // deleted with it.
    table_->view()->setItemDelegate(new ScrapCellDelegate(table_->view()));
    table_->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->view()->horizontalHeader()->setStretchLastSection(true);
    // Leaves room for the 24 pixel chip and button in each row.
    table_->view()->verticalHeader()->setDefaultSectionSize(40);
    // Scrolling by pixel keeps wide columns readable, where the per-item mode would jump a whole
    // column at a time.
    table_->view()->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    card->addWidget(table_, 1);
    stack_->addWidget(tableView_);

    // "View" opens the line's details, as does a double click on the line.
    connect(table_->view(), &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The view counts rows within the page shown. With 10 rows to a page, row 3 of the second
        // page is row 13 of the model, hence the mapping.
        if (index.isValid() && index.column() == ScrapTableModel::Actions)
            openLine(table_->pages()->mapToSource(index).row());
    });
    connect(table_->view(), &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click also sends clicked, which already opens the details from the "View"
        // column; leaving that column out here prevents a second dialog.
        if (index.isValid() && index.column() != ScrapTableModel::Actions)
            openLine(table_->pages()->mapToSource(index).row());
    });

    connect(controller_, &ScrappedItemsController::changed, this, &ScrappedInventoryScreen::refresh);
    // The controller announced its first load from its constructor, before the connection above
    // existed, so the view is brought up to date by hand.
    refresh();
}

QWidget* ScrappedInventoryScreen::currentView() const { return stack_->currentWidget(); }

// The order of the tests decides what is shown: loading hides an earlier result, and an error
// comes before the empty view, since a failed load has no lines either.
void ScrappedInventoryScreen::refresh() {
    if (controller_->loading()) {
        stack_->setCurrentWidget(loadingView_);
        return;
    }
    if (!controller_->error().isEmpty()) {
        stateText_->setText(QStringLiteral("Unable to load scrap: ") + controller_->error());
        stack_->setCurrentWidget(stateText_);
        return;
    }
    // Done before the test for an empty list, so that an empty result also removes the rows of the
    // load before it.
    model_->setLines(controller_->lines());
    if (controller_->lines().empty()) {
        stack_->setCurrentWidget(emptyView_);
        return;
    }
    // Counts the lines of the whole list, not those of the page on show.
    header_->setText(QStringLiteral("%1 scrap movement(s)").arg(qsizetype(controller_->lines().size())));
    stack_->setCurrentWidget(tableView_);
}

// Opens the details without waiting for them to close and returns the dialog, or null for a row
// outside the model. The dialog deletes itself when closed, so a caller must not keep the plain
// pointer beyond that.
QDialog* ScrappedInventoryScreen::openLine(int row) {
    if (row < 0 || row >= model_->rowCount()) return nullptr;
    // This reference points into the model and ends with its next reset. The texts are copied into
    // the widgets below, so an open dialog is not affected by a reload.
    const ScrapLine& l = model_->line(row);
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(l.order.reference);
    dialog->setAccessibleName(l.order.reference);
    auto* column = new QVBoxLayout(dialog);
    auto* title = scrapLabel(l.order.reference, QStringLiteral("font-size: 15pt; font-weight: 700;"), dialog);
    column->addWidget(title);
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("Product"), l.product.name},
        {QStringLiteral("Quantity"), ShownFmt::num(l.quantity()) + QLatin1Char(' ') + l.unit()},
        {QStringLiteral("Lot / serial"), l.lotReference().value_or(QStringLiteral("Not assigned"))},
        {QStringLiteral("Source location"), l.sourceLocation()},
        {QStringLiteral("Scrapped on"), ShownFmt::dateTime(l.scrappedOn())},
    };
    for (const auto& [label, value] : entries) {
        column->addSpacing(6);
        column->addWidget(scrapLabel(label, QStringLiteral("color: #64748B; font-size: 9pt;"), dialog));
        auto* shown = scrapLabel(value, QStringLiteral("font-weight: 600;"), dialog);
        // The caption doubles as object name, so a value can be found by it, for example
        // "Quantity".
        shown->setObjectName(label);
        shown->setAccessibleName(label);
        shown->setAccessibleDescription(withoutIsolates(value));
        column->addWidget(shown);
    }
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setAccessibleName(QStringLiteral("Close"));
    // The reject role makes the button send rejected; reject() then closes the dialog, which also
    // frees it.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    // open() makes the dialog window modal and returns at once, where exec() would block here.
    dialog->open();
    return dialog;
}

}  // namespace vx
