/*
 * Builds the supplier invoice entry form and keeps its widgets in step with a
 * PurchaseFormController, which holds the values. Typed text goes from the supplier fields to the
 * controller's setters, and the controller's signals come back to refresh the rows, the total, the
 * date and the save button. Rows are matched to lines by key rather than by index, so a row
 * survives when lines around it go. The constructor creates the widgets first and then fills them
 * by calling placeSupplierFields, rebuildRows and showSaving, which rely on them. Saving stops at
 * the first refused figure; otherwise it runs as a screen task that confirms and leaves the page.
 */
#include "presentation/purchasing/new_purchase_screen.h"

#include "core/utils/formatters.h"
#include "core/utils/names.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/captioned_field.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/length_counter.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/purchasing/purchase_form_controller.h"
#include "presentation/purchasing/purchase_line_row.h"
#include "presentation/kit/widgets/sales_form_widgets.h"
#include "presentation/kit/widgets/sync_button.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

namespace {

// Wider than this, the supplier's inputs stand three to a row.
constexpr int kSupplierRowWidth = 500;
// The month comes first, with two digits each for month and day: 5 March 2024 shows as 03/05/2024.
const QString kInvoiceDateFormat = QStringLiteral("MM/dd/yyyy");

// A failure shows as its own text ("Enter supplier name", "Error saving
// invoice: …").
const ScreenTaskOptions kPurchaseSaveFailure{};

// A name field under its caption, with the count of its characters beside
// the caption: it takes at most the shared name length.
QWidget* captionedNameField(const QString& caption, QLineEdit* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* captionRow = new QHBoxLayout();
    QLabel* label = themedLabel(caption, "bodySmall", box);
    label->setBuddy(field);
    // The stretch gives the caption the spare width and so pushes the counter to the right edge.
    captionRow->addWidget(label, 1);
    auto* counter = new LengthCounter(field, kMaxNameLength, box);
    counter->setProperty("textStyle", QStringLiteral("caption"));
    captionRow->addWidget(counter);
    column->addLayout(captionRow);
    // The field arrives with another parent. The box takes it over so that caption, counter and
    // field move through the supplier grid as one cell.
    field->setParent(box);
    column->addWidget(field);
    return box;
}

// The vertical centring is added here, so callers pass only the horizontal side, which should
// match the figures or text under the heading.
QLabel* purchaseHeaderCell(const QString& text, Qt::Alignment align, QWidget* parent) {
    QLabel* label = themedLabel(text, "labelSmall", parent);
    label->setAlignment(align | Qt::AlignVCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

NewPurchaseScreen::NewPurchaseScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("newPurchaseScreen"));
    // The controller is a child of this screen and goes with it. It adds its first line while it
    // is constructed, before linesChanged is connected below, so the rebuildRows call at the end
    // of this constructor is what shows that line.
    controller_ = new PurchaseFormController(container, this);
    const QString currency = Fmt::of(container).currency().code;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar sits in the outer layout, not in the scrolled body, so it stays in view while the
    // form scrolls.
    auto* bar = new QWidget(this);
    QHBoxLayout* barRow = salesFormBarRow(tr("Add Stock"), bar);
    barRow->addWidget(new SyncIconButton(container, bar));
    outer->addWidget(bar);

    auto* scroll = new PageScrollArea(this);
    auto* body = new QWidget(scroll);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);
    QLabel* heading = themedLabel(tr("SUPPLIER INVOICE & PRODUCT CREATION"), "titleSmall", body);
    heading->setWordWrap(true);
    form->addWidget(heading);

    // The supplier and the invoice.
    QFrame* supplier = salesFormCard(QStringLiteral("purchaseSupplierCard"), body);
    supplierCard_ = supplier;
    auto* supplierColumn = new QVBoxLayout(supplier);
    supplierColumn->setContentsMargins(16, 16, 16, 16);
    supplierColumn->setSpacing(12);
    supplierColumn->addWidget(themedLabel(tr("Enter Supplier Invoice"), "titleSmall", supplier));
    supplierGrid_ = new QGridLayout();
    supplierGrid_->setHorizontalSpacing(12);
    supplierGrid_->setVerticalSpacing(12);
    supplierColumn->addLayout(supplierGrid_);
    // Each call also appends the captioned cell to supplierFields_, so the order of the calls is
    // the order of the cells in the grid.
    auto field = [this, supplier](const QString& name, const QString& caption, const QString& accessible) {
        auto* edit = new QLineEdit(supplier);
        edit->setObjectName(name);
        edit->setAccessibleName(accessible);
        supplierFields_.push_back(captionedField(caption, edit, supplier));
        return edit;
    };
    // The name is built without the helper because it needs the caption with the counter. It still
    // has to be pushed first to take the grid's first cell.
    supplierName_ = new QLineEdit(supplier);
    supplierName_->setObjectName(QStringLiteral("purchaseSupplierName"));
    supplierName_->setAccessibleName(tr("Supplier name"));
    supplierFields_.push_back(captionedNameField(tr("Supplier Name *"), supplierName_, supplier));
    invoiceNumber_ = field(QStringLiteral("purchaseInvoiceNumber"), tr("Invoice Number *"), tr("Invoice number"));
    invoiceDate_ = new QToolButton(supplier);
    invoiceDate_->setObjectName(QStringLiteral("purchaseInvoiceDate"));
    invoiceDate_->setAccessibleName(tr("Invoice date"));
    invoiceDate_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button fills its column and is at least as tall as a line edit, so it lines up with the
    // inputs beside it.
    invoiceDate_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    invoiceDate_->setMinimumHeight(supplierName_->sizeHint().height());
    supplierFields_.push_back(captionedField(tr("Invoice Date *"), invoiceDate_, supplier));
    address_ = field(QStringLiteral("purchaseAddress"), tr("Address (optional)"), tr("Address"));
    email_ = field(QStringLiteral("purchaseEmail"), tr("Email (optional)"), tr("Email"));
    phone_ = field(QStringLiteral("purchasePhone"), tr("Phone (optional)"), tr("Phone"));
    form->addWidget(supplier);
    // textEdited fires for typing but not for setText. Code that fills one of these fields must
    // also call the matching setter, or the controller keeps the old value.
    connect(supplierName_, &QLineEdit::textEdited, controller_, &PurchaseFormController::setSupplierName);
    connect(invoiceNumber_, &QLineEdit::textEdited, controller_, &PurchaseFormController::setInvoiceNumber);
    connect(address_, &QLineEdit::textEdited, controller_, &PurchaseFormController::setAddress);
    connect(email_, &QLineEdit::textEdited, controller_, &PurchaseFormController::setEmail);
    connect(phone_, &QLineEdit::textEdited, controller_, &PurchaseFormController::setPhone);
    connect(invoiceDate_, &QToolButton::clicked, this, &NewPurchaseScreen::pickInvoiceDate);

    // The lines: a table never narrower than its columns need, scrolled sideways.
    QFrame* linesCard = salesFormCard(QStringLiteral("purchaseLinesCard"), body);
    auto* linesColumn = new QVBoxLayout(linesCard);
    linesColumn->setContentsMargins(12, 12, 12, 12);
    linesScroll_ = new QScrollArea(linesCard);
    linesScroll_->setObjectName(QStringLiteral("purchaseLinesScroll"));
    linesScroll_->setFrameShape(QFrame::NoFrame);
    // The table widens with the viewport but stops shrinking at its minimum width; below that the
    // horizontal bar appears. The vertical bar can stay off because fitLinesHeight makes the area
    // as tall as its content and the page does the scrolling.
    linesScroll_->setWidgetResizable(true);
    linesScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    linesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    linesTable_ = new QWidget(linesScroll_);
    linesTable_->setObjectName(QStringLiteral("purchaseLinesTable"));
    linesTable_->setMinimumWidth(kLinesMinimumWidth);
    auto* table = new QVBoxLayout(linesTable_);
    table->setContentsMargins(0, 0, 0, 0);
    table->setSpacing(0);
    auto* header = new QWidget(linesTable_);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 4, 0, 8);
    const Qt::Alignment left = Qt::AlignLeft;
    // The headings are laid out by the row class's own addColumns, so no column widths are
    // repeated here. The cells must be given in column order.
    PurchaseLineRow::addColumns(
        headerRow, {purchaseHeaderCell(tr("PRODUCT NAME"), left, header),
                    purchaseHeaderCell(tr("DESCRIPTION"), left, header), purchaseHeaderCell(tr("BATCH"), left, header),
                    purchaseHeaderCell(tr("EXPIRY DATE"), left, header),
                    purchaseHeaderCell(tr("QUANTITY"), Qt::AlignHCenter, header),
                    purchaseHeaderCell(tr("UNIT PRICE (%1)").arg(currency), Qt::AlignRight, header),
                    purchaseHeaderCell(tr("TOTAL (%1)").arg(currency), Qt::AlignRight, header),
                    purchaseHeaderCell(tr("ACTION"), Qt::AlignHCenter, header)});
    table->addWidget(header);
    table->addWidget(salesFormDivider(linesTable_));
    // The rows have a layout of their own, so a line's index is also its position there, with no
    // offset for the header and divider.
    rowsColumn_ = new QVBoxLayout();
    rowsColumn_->setSpacing(0);
    table->addLayout(rowsColumn_);
    addLine_ = new QPushButton(appIcon(AppIcon::Add, QColor(0x19, 0x76, 0xd2), 18), tr("Add Product"), linesTable_);
    addLine_->setObjectName(QStringLiteral("purchaseAddLine"));
    addLine_->setAccessibleName(tr("Add Product"));
    addLine_->setFlat(true);
    table->addWidget(addLine_, 0, Qt::AlignLeft);
    // The scroll area takes ownership of the table here.
    linesScroll_->setWidget(linesTable_);
    linesColumn->addWidget(linesScroll_);
    form->addWidget(linesCard);
    connect(addLine_, &QPushButton::clicked, controller_, &PurchaseFormController::addLine);

    // The total and the save.
    auto* footer = new QHBoxLayout();
    total_ = themedLabel(QString(), "titleMedium", body);
    total_->setObjectName(QStringLiteral("purchaseTotal"));
    footer->addWidget(total_, 1);
    save_ = new BusyButton(tr("Save Invoice"), body);
    save_->setObjectName(QStringLiteral("purchaseSave"));
    save_->setProperty("variant", QStringLiteral("primary"));
    save_->setMinimumHeight(48);
    save_->setMinimumWidth(180);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    // Enter in a field saves nothing: the purchase is saved by its button or Ctrl+S.
    saveOnShortcut(this, save_);
    footer->addWidget(save_);
    form->addLayout(footer);
    form->addStretch(1);

    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    connect(controller_, &PurchaseFormController::linesChanged, this, &NewPurchaseScreen::rebuildRows);
    // The signal carries the line's key, so only the matching row is refreshed, while the total is
    // worked out again for the whole form.
    connect(controller_, &PurchaseFormController::lineChanged, this, [this](int key) {
        showTotal();
        // A field's message takes room under its line: the table grows with it.
        for (PurchaseLineRow* row : rows_) {
            if (row->key() == key) row->showLine();
        }
        fitLinesHeight();
    });
    connect(controller_, &PurchaseFormController::savingChanged, this, &NewPurchaseScreen::showSaving);
    connect(controller_, &PurchaseFormController::invoiceDateChanged, this, [this] {
        invoiceDate_->setText(controller_->invoiceDate().toString(kInvoiceDateFormat));
    });
    // The signal reports later picks only, so the starting date has to be written once by hand.
    invoiceDate_->setText(controller_->invoiceDate().toString(kInvoiceDateFormat));
    // supplierColumns_ starts at 0, which matches neither layout, so this first call does place
    // the cells. The resize events correct the column count once the real width is known.
    placeSupplierFields();
    rebuildRows();
    showSaving();
}

NewPurchaseScreen::~NewPurchaseScreen() = default;

// It is defined here because the header only forward declares BusyButton, and the conversion to
// QPushButton needs the full class.
QPushButton* NewPurchaseScreen::saveButton() const { return save_; }

// Both steps depend on the width: the first picks the number of supplier columns, the second
// decides whether room is needed for the horizontal bar.
void NewPurchaseScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSupplierFields();
    fitLinesHeight();
}

void NewPurchaseScreen::placeSupplierFields() {
    // The card's width follows the screen's, less the page's margins.
    const int cardWidth = width() - 32;
    // The limit itself still gives one column: a screen 532 wide leaves 500 and stacks the inputs,
    // while 533 leaves 501 and puts three to a row.
    const int columns = cardWidth > kSupplierRowWidth ? 3 : 1;
    // Most resizes don't cross the limit, and leaving here spares them the whole layout.
    if (columns == supplierColumns_) return;
    supplierColumns_ = columns;
    // All cells leave the grid before any is put back, so none is added twice. removeWidget does
    // not delete them.
    for (QWidget* cell : supplierFields_) supplierGrid_->removeWidget(cell);
    // Cells fill row by row. The address, at index 3, lands in row 1, column 0 with three columns,
    // and in row 3, column 0 with one.
    for (int i = 0; i < static_cast<int>(supplierFields_.size()); ++i)
        supplierGrid_->addWidget(supplierFields_[static_cast<std::size_t>(i)], i / columns, i % columns);
    // All three stretches are set each time because the grid remembers them. A stretch left on an
    // emptied column would still claim width beside the single one.
    for (int c = 0; c < 3; ++c) supplierGrid_->setColumnStretch(c, c < columns ? 1 : 0);
    supplierGrid_->invalidate();
    supplierCard_->updateGeometry();
}

void NewPurchaseScreen::rebuildRows() {
    // Rows stay with their lines: only the rows of removed lines go, and the
    // rows of new lines come, so what is typed in the others stays.
    std::vector<PurchaseLineRow*> kept;
    for (PurchaseLineRow* row : rows_) {
        if (controller_->indexOfKey(row->key()) >= 0) {
            kept.push_back(row);
        } else {
            // Deletion waits for the event loop, so a row whose own signal led here is not
            // destroyed while it is still handling it. Until then, hiding takes it off the screen
            // and out of the layout's size.
            row->hide();
            row->deleteLater();
        }
    }
    const QString currency = Fmt::of(container_).currency().code;
    std::vector<PurchaseLineRow*> ordered;
    for (int i = 0; i < controller_->count(); ++i) {
        const int key = controller_->line(i).key;
        auto found = std::find_if(kept.begin(), kept.end(), [key](PurchaseLineRow* r) { return r->key() == key; });
        PurchaseLineRow* row = found != kept.end() ? *found : new PurchaseLineRow(*controller_, key, currency, linesTable_);
        // Taking the row out and inserting it at its line's index keeps the layout in line order
        // and pushes hidden rows that await deletion to the end. For a new row the removal does
        // nothing.
        rowsColumn_->removeWidget(row);
        rowsColumn_->insertWidget(i, row);
        // A child created after its parent is already visible stays hidden until it is shown.
        row->show();
        row->showLine();
        ordered.push_back(row);
    }
    rows_ = std::move(ordered);
    showTotal();
    fitLinesHeight();
}

// Fixes the scroll area's height to that of the table. It must run after anything that changes the
// rows or the width, since with the vertical bar off a table taller than the area would be cut.
void NewPurchaseScreen::fitLinesHeight() {
    if (!linesScroll_ || !linesTable_) return;
    linesTable_->adjustSize();
    int height = linesTable_->layout()->sizeHint().height();
    // The 56 is the page's margins of 16 and the card's of 12, on both sides. A screen 935 wide
    // leaves 879, below the minimum of 880, so the bar's height is added. Testing the screen's
    // width as well covers a viewport that has not yet taken its new size.
    if (linesScroll_->viewport()->width() < kLinesMinimumWidth || width() - 56 < kLinesMinimumWidth)
        height += linesScroll_->horizontalScrollBar()->sizeHint().height();
    linesScroll_->setFixedHeight(height);
}

void NewPurchaseScreen::showTotal() { total_->setText(controller_->totalText()); }

// The state is read from the controller rather than passed in, so the constructor, the
// savingChanged signal and the callback in save can all call this.
void NewPurchaseScreen::showSaving() {
    const bool saving = controller_->saving();
    save_->setBusy(saving);
    // The form is locked while it is saved: what was read stays what is stored.
    supplierCard_->setEnabled(!saving);
    linesTable_->setEnabled(!saving);
}

// The button's text is not touched here: it follows from invoiceDateChanged once the controller
// takes the day. Without a day, nothing changes.
void NewPurchaseScreen::pickInvoiceDate() {
    const std::optional<QDate> day = pickDate(this, controller_->invoiceDate().date(),
                                              PurchaseFormController::firstPickableDay(), controller_->lastInvoiceDay());
    if (day) controller_->pickInvoiceDay(*day);
}

QCoro::Task<void> NewPurchaseScreen::save() {
    // A second click or shortcut during a save must not store the invoice twice.
    if (controller_->saving()) co_return;
    // A refused quantity or price is marked on its line: the save waits for it.
    if (const auto refused = controller_->firstRefusedField()) {
        // The line's index can be used on rows_ because rebuildRows keeps both in the same order.
        // A pair of 2 and 1 puts the focus in the third row's price, and 2 and 0 in its quantity.
        PurchaseLineRow* row = rows_.at(std::size_t(refused->first));
        (refused->second == 0 ? row->quantityField() : row->unitCostField())->setFocus(Qt::OtherFocusReason);
        showMessage(this, MessageKind::error, PurchaseFormController::refusedMessage(), 4000);
        co_return;
    }
    // The task can outlive this call, so it holds the controller through a pointer that turns null
    // on destruction and reaches the container without going through the screen.
    QPointer<PurchaseFormController> c(controller_);
    ProviderContainer& container = container_;
    save_->setBusy(true);
    QCoro::Task<void> screenTask = runScreenTask(this, [this, c, &container](ScreenScope& scope) -> QCoro::Task<void> {
        if (!c) co_return;
        // The callback runs showSaving, which sets the button from the controller's flag again.
        // This matters when the controller's save throws before it raises the flag, because
        // savingChanged is then not emitted and the busy state set above would remain.
        QCoro::Task<purchasing::SavedPurchase> saving = scope.attempt(c->save(), [this] { showSaving(); });
        co_await std::move(saving);
        // A save that throws leaves at the await above, so neither the confirmation nor the move
        // back happens and the typed values stay.
        scope.ensureShown();
        container.read(windowMessagesProvider).show(MessageKind::success, QObject::tr("Invoice saved"));
        container.read(appRouterProvider).popOrGo(QStringLiteral("/suppliers"));
    }, kPurchaseSaveFailure);
    co_await std::move(screenTask);
}

}  // namespace vx
