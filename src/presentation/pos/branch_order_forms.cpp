/*
 * Builds the widgets of the stock request and stock return forms and of the dialog that adds one
 * item to them. The forms keep no order data of their own: the controller holds the lines, the
 * note and the busy flag, the table model reads the lines straight from it, and its signals lead
 * to a refresh that recomputes what is shown and enabled. Adding an item goes from the form's
 * button to a dialog with its own picker, which checks the input and passes the line to the
 * controller. Submitting runs as a screen task that may outlast the form, so it holds guarded
 * pointers. The kind, request or return, is fixed at construction and selects the texts, the tone
 * and the notices.
 */
#include "presentation/pos/branch_order_forms.h"

#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/pos/product_search_field.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

#include <algorithm>

namespace vx {

namespace {

// Blue marks a request and red a return. Red also marks the remove cross and a product without
// stock, while green (request) and indigo (return) mark a product in stock.
const QColor kFormBlue(0x1e, 0x63, 0xc9);
const QColor kFormRed(0xc6, 0x28, 0x28);
const QColor kFormGreen(0x2e, 0x7d, 0x32);
const QColor kFormIndigo(0x3f, 0x51, 0xb5);

// Wrapping lets a long or translated text grow downwards instead of asking for more width, which
// the item dialog, fixed at 360 pixels, could not give.
QLabel* branchFormLabel(const QString& text, const char* style, QWidget* parent) {
    QLabel* label = themedLabel(text, style, parent);
    label->setWordWrap(true);
    return label;
}

QLabel* branchFormCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("vxRole", QStringLiteral("fieldLabel"));
    return label;
}

// The texts that tell a request form from a return form.
struct BranchFormTexts {
    // Both returns of branchFormTexts fill these members by position. They are all strings, so a
    // changed order still compiles and silently puts texts in the wrong places; keep the
    // declaration and both lists in step.
    QString title, subtitle, section, quantityHeader, addItem, notesLabel, notesHint, submit;
    QString dialogTitle, searchLabel, stockLabel, quantityLabel;
};

// Anything but Request gets the return texts. Free functions have no tr() of their own, so these
// strings are translated under the QObject context, unlike the tr() calls in the classes below.
BranchFormTexts branchFormTexts(BranchOrderFormKind kind) {
    if (kind == BranchOrderFormKind::Request) {
        return {QObject::tr("New Stock Order"),
                QObject::tr("Request stock from Main Branch"),
                QObject::tr("Order Items"),
                QObject::tr("Qty Req."),
                QObject::tr("Add Item"),
                QObject::tr("Notes (optional)"),
                QObject::tr("Any special instructions..."),
                QObject::tr("Submit Order to Main Branch"),
                QObject::tr("Add Item"),
                QObject::tr("Search Product"),
                QObject::tr("Main"),
                QObject::tr("Quantity Requested")};
    }
    return {QObject::tr("Return Stock to Main Branch"),
            QObject::tr("Items returned will increase Main Branch stock"),
            QObject::tr("Return Items"),
            QObject::tr("Qty"),
            QObject::tr("Add Item to Return"),
            QObject::tr("Reason (optional)"),
            QObject::tr("Reason for return..."),
            QObject::tr("Submit Return to Main Branch"),
            QObject::tr("Add Return Item"),
            QObject::tr("Search Product to Return"),
            QObject::tr("Stock"),
            QObject::tr("Quantity to Return")};
}

// The disabled rule is needed because a style sheet background would otherwise stay coloured on a
// disabled button. The colour goes in as its hex name: kFormBlue becomes "#1e63c9".
QString branchFormButtonStyle(const QColor& color) {
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; "
                          "padding: 10px 16px; font-weight: 600; } QPushButton:disabled { background: #bdbdbd; }")
        .arg(color.name());
}

}  // namespace

// --- Lines ------------------------------------------------------------------------

BranchOrderLinesModel::BranchOrderLinesModel(BranchOrderFormController& form, QObject* parent)
    : QAbstractTableModel(parent), form_(form) {
    // The signal does not say which line changed, so the whole model is reset. A reset also clears
    // the view's current cell, so after one removal the Delete key has no line to act on until a
    // cell is chosen again.
    connect(&form_, &BranchOrderFormController::linesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

// Qt asks for children of cells too. A table has none, so a valid parent must give 0 here and in
// columnCount.
int BranchOrderLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(form_.lines().size());
}

int BranchOrderLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BranchOrderLinesModel::data(const QModelIndex& index, int role) const {
    // An index made before a removal can point past the end of the controller's lines; it gets an
    // empty value instead of a read outside the vector.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const BranchOrderLine& line = form_.lines()[size_t(index.row())];
    switch (index.column()) {
        case ProductColumn:
            // The tooltip repeats the name because the view neither wraps nor widens for it: a
            // long name is cut with an ellipsis.
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return line.name;
            break;
        case QuantityColumn:
            if (role == Qt::DisplayRole) return QString::number(line.qty);
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
            break;
        case RemoveColumn:
            if (role == Qt::DecorationRole) return appIcon(AppIcon::Close, kFormRed, 18);
            // The cell shows only an icon, so this text tells a screen reader what it does and to
            // which line, for example "Remove Sugar" for a line named Sugar.
            if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) return tr("Remove %1").arg(line.name);
            break;
        default:
            break;
    }
    return {};
}

QVariant BranchOrderLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == ProductColumn) return tr("Product");
    if (section == QuantityColumn) {
        return form_.isReturn() ? branchFormTexts(BranchOrderFormKind::Return).quantityHeader
                                : branchFormTexts(BranchOrderFormKind::Request).quantityHeader;
    }
    // The remove column has a blank heading.
    return QString();
}

// --- The item dialog ----------------------------------------------------------------

BranchOrderItemDialog::BranchOrderItemDialog(BranchOrderFormController& form, QWidget* parent)
    : QDialog(parent), form_(form) {
    const BranchFormTexts texts = branchFormTexts(form.kind());
    setObjectName(QStringLiteral("branchOrderItemDialog"));
    setWindowTitle(texts.dialogTitle);
    setFixedWidth(360);
    // The picker must exist before the fields: the quantity field takes its first text, "1", from
    // it, and the connections below need it. As a child of the dialog it starts afresh, without a
    // selection, at each opening.
    picker_ = new BranchOrderItemPicker(form, this);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    auto* title = branchFormLabel(texts.dialogTitle, "titleMedium", this);
    column->addWidget(title);

    productArea_ = new QStackedWidget(this);
    auto* loading = new QProgressBar(productArea_);
    // Equal limits of 0 make the bar an endless animation, as the length of the load is unknown.
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setMaximumHeight(6);
    loading->setAccessibleName(tr("Loading products"));
    emptyText_ = branchFormLabel(tr("No products available. Please sync and try again."), "muted", productArea_);
    search_ = new ProductSearchField(texts.searchLabel, texts.stockLabel, productArea_);
    // One of these three pages shows at a time. A request starts on the bar and moves to the empty
    // text or the search field in refreshProducts.
    productArea_->addWidget(loading);
    productArea_->addWidget(emptyText_);
    productArea_->addWidget(search_);
    // A return offers an empty picker while it loads.
    productArea_->setCurrentWidget(form.isReturn() ? static_cast<QWidget*>(search_) : loading);
    column->addWidget(productArea_);

    selectionBox_ = new QWidget(this);
    // The style sheet set in refreshSelection selects the box by this name, so the two must change
    // together or the tint is lost.
    selectionBox_->setObjectName(QStringLiteral("branchOrderSelection"));
    selectionBox_->setAttribute(Qt::WA_StyledBackground);
    auto* selectionRow = new QHBoxLayout(selectionBox_);
    selectionRow->setContentsMargins(10, 8, 10, 8);
    selectionIcon_ = new QLabel(selectionBox_);
    selectionIcon_->setFixedSize(18, 18);
    selectionText_ = new QLabel(selectionBox_);
    selectionText_->setWordWrap(true);
    selectionRow->addWidget(selectionIcon_);
    selectionRow->addWidget(selectionText_, 1);
    selectionBox_->hide();
    column->addWidget(selectionBox_);

    auto* quantityCaption = branchFormCaption(texts.quantityLabel, this);
    quantity_ = new QLineEdit(picker_->quantityText(), this);
    // The hint only picks the on-screen keyboard and does not stop letters or a scanned barcode.
    // The real check is made by the picker's add().
    quantity_->setInputMethodHints(Qt::ImhDigitsOnly);
    nameByCaption(quantity_, quantityCaption);
    column->addWidget(quantityCaption);
    column->addWidget(quantity_);
    quantityError_ = new FieldError(quantity_, this);
    column->addWidget(quantityError_);
    connect(quantity_, &QLineEdit::textChanged, picker_, &BranchOrderItemPicker::setQuantityText);
    connect(picker_, &BranchOrderItemPicker::quantityMessageChanged, this, [this] {
        const QString& message = picker_->quantityMessage();
        // The picker uses an empty string for "no message", the field error an empty optional, so
        // one is turned into the other here.
        quantityError_->setMessage(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    });

    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    // With the accept role, the button box would make this the default button when shown, and
    // Enter in another field could press it. The action role avoids that; the dialog closes as
    // accepted only through addLine.
    add_ = buttons->addButton(tr("Add"), QDialogButtonBox::ActionRole);
    cancel->setAccessibleName(tr("Cancel"));
    add_->setAccessibleName(tr("Add"));
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter in a field would
    // press one of them. With both off, Enter adds the line only through the handler on the
    // quantity field, and cannot cancel from the search field.
    cancel->setAutoDefault(false);
    add_->setAutoDefault(false);
    column->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, &BranchOrderItemDialog::addLine);
    submitOnEnter(quantity_, [this] { addLine(); });

    connect(picker_, &BranchOrderItemPicker::productsChanged, this, &BranchOrderItemDialog::refreshProducts);
    connect(picker_, &BranchOrderItemPicker::selectionChanged, this, &BranchOrderItemDialog::refreshSelection);
    connect(search_, &ProductSearchField::productChosen, picker_, &BranchOrderItemPicker::select);
    takeInitialFocus(this, search_);
}

// The task captures a guarded pointer instead of the dialog, so a picker destroyed before the task
// body runs is skipped rather than called.
void BranchOrderItemDialog::startLoading() {
    QPointer<BranchOrderItemPicker> picker(picker_);
    runScreenTask(this, [picker](ScreenScope&) -> QCoro::Task<void> {
        if (picker) co_await picker->load();
    });
}

void BranchOrderItemDialog::refreshProducts() {
    search_->setProducts(picker_->products());
    // The page changes only once loading has ended, so a request whose load failed stays on the
    // bar, as the picker leaves its flag set. An empty list gives the sync hint only for a
    // request; a return keeps its search field with nothing to offer.
    if (!picker_->loading() && picker_->products().empty() && !form_.isReturn()) {
        productArea_->setCurrentWidget(emptyText_);
    } else if (!picker_->loading()) {
        productArea_->setCurrentWidget(search_);
    }
}

void BranchOrderItemDialog::refreshSelection() {
    const auto& selected = picker_->selected();
    selectionBox_->setVisible(selected.has_value());
    if (!selected) return;
    // Stock of 0 or less only changes the text, icon and tone here. The product stays selected and
    // the Add button enabled; the picker's add() decides whether the line is taken.
    const bool inStock = selected->quantity > 0;
    QColor tone;
    QString text;
    if (form_.isReturn()) {
        tone = inStock ? kFormIndigo : kFormRed;
        text = inStock ? tr("Branch stock balance: ") + QString::number(selected->quantity) + tr(" units")
                       : tr("No stock available at this branch");
    } else {
        tone = inStock ? kFormGreen : kFormRed;
        text = inStock ? tr("Available at Main Branch: ") + QString::number(selected->quantity) + tr(" units")
                       : tr("Out of stock at Main Branch");
    }
    selectionIcon_->setPixmap(appIcon(inStock ? AppIcon::InventoryBox : AppIcon::Close, tone, 18).pixmap(18, 18));
    selectionIcon_->setVisible(true);
    selectionText_->setText(text);
    selectionText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(tone.name()));
    QColor fill = tone;
    // An alpha of 24 out of 255 is a tint of about 9 percent, so the text in the full tone stays
    // readable on it. For kFormGreen the sheet gets rgba(46,125,50,24).
    fill.setAlpha(24);
    selectionBox_->setStyleSheet(QStringLiteral("#branchOrderSelection { background: rgba(%1,%2,%3,%4); "
                                                "border-radius: 8px; }")
                                     .arg(fill.red())
                                     .arg(fill.green())
                                     .arg(fill.blue())
                                     .arg(fill.alpha()));
    selectionBox_->setAccessibleName(text);
}

void BranchOrderItemDialog::addLine() {
    // Ignored and Refused both leave the dialog open with the selection and the typed quantity
    // kept, so the user can correct them.
    if (picker_->add() == BranchOrderItemPicker::AddOutcome::Added) {
        accept();
        return;
    }
    // A refused quantity keeps the dialog open on its field.
    FieldError::focusFirst({quantityError_});
}

// --- The forms ------------------------------------------------------------------------

BranchOrderFormBase::BranchOrderFormBase(ProviderContainer& container, BranchOrderFormKind kind, QWidget* parent)
    : QWidget(parent) {
    const BranchFormTexts texts = branchFormTexts(kind);
    const QColor tone = kind == BranchOrderFormKind::Request ? kFormBlue : kFormRed;
    // The controller comes first, as the model holds a reference to it and the widgets below
    // connect to it. Both are children of the form.
    controller_ = new BranchOrderFormController(container, kind, this);
    model_ = new BranchOrderLinesModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    root->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    if (kind == BranchOrderFormKind::Return) {
        auto* badge = new QLabel(tr("RETURN"), page);
        badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 4px; padding: 2px 6px; "
                                            "font-size: 11px; font-weight: bold;")
                                 .arg(tone.name()));
        titleRow->addWidget(badge);
    }
    titleRow->addWidget(branchFormLabel(texts.title, "titleLarge", page), 1);
    column->addLayout(titleRow);
    column->addWidget(branchFormLabel(texts.subtitle, "muted", page));

    permissionNotice_ = branchFormLabel(branchOrderPermissionMessage(), "error", page);
    column->addWidget(permissionNotice_);

    auto* section = branchFormLabel(texts.section, "titleMedium", page);
    column->addWidget(section);
    lines_ = new QTableView(page);
    lines_->setModel(model_);
    lines_->setObjectName(QStringLiteral("branchOrderLines"));
    nameByCaption(lines_, section);
    lines_->verticalHeader()->hide();
    lines_->setShowGrid(false);
    lines_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines_->setSelectionMode(QAbstractItemView::SingleSelection);
    lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lines_->horizontalHeader()->setSectionResizeMode(BranchOrderLinesModel::ProductColumn, QHeaderView::Stretch);
    lines_->horizontalHeader()->setSectionResizeMode(BranchOrderLinesModel::QuantityColumn,
                                                     QHeaderView::ResizeToContents);
    lines_->horizontalHeader()->setSectionResizeMode(BranchOrderLinesModel::RemoveColumn, QHeaderView::Fixed);
    lines_->horizontalHeader()->resizeSection(BranchOrderLinesModel::RemoveColumn, 40);
    lines_->horizontalHeader()->setHighlightSections(false);
    lines_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    lines_->setWordWrap(false);
    lines_->setTextElideMode(Qt::ElideRight);
    // No sorting or filtering model sits between the view and the lines, so the clicked row is the
    // line's index in the controller. Adding one would require mapping the index here and in
    // eventFilter.
    connect(lines_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == BranchOrderLinesModel::RemoveColumn) controller_->removeLine(index.row());
    });
    // Delete removes the focused line, as its cross does.
    lines_->installEventFilter(this);
    column->addWidget(lines_);

    addItem_ = new QPushButton(appIcon(AppIcon::Add, tone, 18), texts.addItem, page);
    addItem_->setProperty("variant", QStringLiteral("outlined"));
    addItem_->setAccessibleName(texts.addItem);
    addItem_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(addItem_, &QPushButton::clicked, this, &BranchOrderFormBase::openItemDialog);
    column->addWidget(addItem_);

    auto* notesCaption = branchFormCaption(texts.notesLabel, page);
    notes_ = new QPlainTextEdit(page);
    notes_->setPlaceholderText(texts.notesHint);
    // Tab moves on to the next widget instead of typing a tab, so the submit button can be reached
    // by keyboard.
    notes_->setTabChangesFocus(true);
    const QFontMetrics fm(notes_->font());
    // Room for two lines of text plus 20 pixels for frame and margins: a line spacing of 16 gives
    // 52 pixels.
    notes_->setFixedHeight(fm.lineSpacing() * 2 + 20);
    nameByCaption(notes_, notesCaption);
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] { controller_->setNotes(notes_->toPlainText()); });
    connect(controller_, &BranchOrderFormController::notesChanged, this, [this] {
        // The comparison ends the loop between field and controller: typing sets the note, and the
        // signal that comes back finds equal texts. Without it each keystroke would reset the text
        // and send the cursor to the start. When a submission empties the note, the texts differ
        // and the field is cleared.
        if (notes_->toPlainText() != controller_->notes()) notes_->setPlainText(controller_->notes());
    });
    column->addWidget(notesCaption);
    column->addWidget(notes_);

    submit_ = new BusyButton(texts.submit, page);
    submit_->setStyleSheet(branchFormButtonStyle(tone));
    submit_->setAccessibleName(texts.submit);
    connect(submit_, &QPushButton::clicked, this, &BranchOrderFormBase::submit);
    column->addWidget(submit_);
    busy_ = new QProgressBar(page);
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumHeight(4);
    busy_->setAccessibleName(tr("Submitting"));
    column->addWidget(busy_);
    column->addStretch(1);

    connect(controller_, &BranchOrderFormController::linesChanged, this, &BranchOrderFormBase::refresh);
    connect(controller_, &BranchOrderFormController::stateChanged, this, &BranchOrderFormBase::refresh);
    connect(controller_, &BranchOrderFormController::submitted, this, &BranchOrderFormBase::submitted);
    // No signal has fired yet, so this first call sets the initial visibility and enabled states.
    refresh();
}

// Derives everything from the controller's current state and keeps nothing between calls, so it
// may be called at any time and in any order with the signals.
void BranchOrderFormBase::refresh() {
    const bool hasLines = !controller_->lines().empty();
    lines_->setVisible(hasLines);
    if (hasLines) {
        const int rows = model_->rowCount();
        const int rowHeight = lines_->verticalHeader()->defaultSectionSize();
        // The table grows with its lines up to 320 pixels and scrolls beyond that. With a header
        // and rows of 30 and a frame of 1, three lines need 30 + 90 + 2 = 122; ten would need 332
        // and are held at 320.
        const int wanted = lines_->horizontalHeader()->sizeHint().height() + rows * rowHeight + 2 * lines_->frameWidth();
        lines_->setFixedHeight(std::min(wanted, 320));
    }
    const bool allowed = controller_->mayCreate();
    const bool needsBranch = controller_->needsBranch();
    // A missing branch takes precedence over a missing permission, as one label serves both
    // notices. Without a session neither is shown.
    permissionNotice_->setText(needsBranch ? branchReturnNeedsBranchMessage() : branchOrderPermissionMessage());
    permissionNotice_->setVisible(controller_->session().has_value() && (!allowed || needsBranch));
    addItem_->setVisible(controller_->session().has_value() && !needsBranch);
    // A user without the permission still sees the button, but disabled, next to the notice.
    // Without a session or a needed branch it is hidden altogether.
    addItem_->setEnabled(controller_->canAddItems());
    // While a submission runs, the button's state is left to its busy mode, as a state change
    // arriving meanwhile must not enable it again.
    if (!submit_->isBusy()) submit_->setEnabled(controller_->canSubmit());
    busy_->setVisible(controller_->submitting());
}

// Defined here because the header only declares BusyButton, and the conversion to QPushButton
// needs the full class.
QPushButton* BranchOrderFormBase::submitButton() const { return submit_; }

bool BranchOrderFormBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lines_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Backspace counts as Delete. Without a current cell the key is passed on; once a line is
        // removed, the event is consumed so that the table does not handle the key as well.
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && lines_->currentIndex().isValid()) {
            controller_->removeLine(lines_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BranchOrderFormBase::openItemDialog() {
    // The guarded pointer turns null when the dialog is deleted, so a second click while one is
    // open does nothing and a later click opens a new one. This relies on the delete-on-close
    // attribute set below.
    if (!controller_->canAddItems() || dialog_) return;
    auto* dialog = new BranchOrderItemDialog(*controller_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    // open() shows the dialog modally and returns at once, so loading starts while it is already
    // visible. exec() would hold the load back until the dialog closed.
    dialog->open();
    dialog->startLoading();
}

void BranchOrderFormBase::submit() {
    if (!controller_->canSubmit() || submit_->isBusy()) return;
    // Set before the task starts, so a second click or call is turned away by the check above from
    // this moment on.
    submit_->setBusy(true);
    QPointer<BranchOrderFormController> c(controller_);
    QPointer<BranchOrderFormBase> self(this);
    // Runs at the end of the task and is also handed to attempt, possibly after the form is gone,
    // hence the check. Busy must be cleared before refresh, which leaves the enabled state alone
    // while the button is busy.
    auto done = [self] {
        if (!self) return;
        self->submit_->setBusy(false);
        self->refresh();
    };
    runScreenTask(this, [c, done](ScreenScope& scope) -> QCoro::Task<void> {
        // The controller is a child of the form, so if it is gone there is no button left to
        // reset.
        if (!c) co_return;
        // The stored-or-not result is not used here: the controller itself shows a refusal, and
        // success arrives through its submitted signal, which the form passes on.
        co_await scope.attempt(c->submit(), done);
        scope.ensureShown();
        done();
    });
}

// The subclasses add only the kind and an object name; layout and behaviour come from the base.
NewBranchOrderForm::NewBranchOrderForm(ProviderContainer& container, QWidget* parent)
    : BranchOrderFormBase(container, BranchOrderFormKind::Request, parent) {
    setObjectName(QStringLiteral("NewBranchOrderForm"));
}

// The return kind brings the red tone, the RETURN badge and the notice for a session without a
// branch.
BranchReturnForm::BranchReturnForm(ProviderContainer& container, QWidget* parent)
    : BranchOrderFormBase(container, BranchOrderFormKind::Return, parent) {
    setObjectName(QStringLiteral("BranchReturnForm"));
}

}  // namespace vx
