/*
 * Shows the supplier invoices in a table, with a sum, a search field and buttons for paying,
 * viewing and deleting the chosen row. The controller holds the list, the search and the busy
 * state, and the model and the widgets keep no copy of the rows. When the controller emits
 * changed(), the model resets first and refresh() then picks the page to show and updates the sum
 * and the buttons. Rows are passed around as positions in the controller's shown() list, so each
 * action checks its row against that list before using it. Reading, paying and deleting run as
 * coroutines that hold the controller through a QPointer.
 */
#include "presentation/purchasing/supplier_invoices_screen.h"

#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/sync_button.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableView>

#include <utility>

namespace vx {

namespace {

// fromRgba() reads the value as 0xAARRGGBB, so the leading FF makes the colour opaque.
const QColor kSupplierPaidGreen = QColor::fromRgba(0xFF16A34A);
const QColor kSupplierOwedRed = QColor::fromRgba(0xFFDC2626);

}  // namespace

// --- Model -----------------------------------------------------------------------

SupplierInvoicesModel::SupplierInvoicesModel(SupplierInvoicesController& controller, QString currencyCode,
                                             QObject* parent)
    : QAbstractTableModel(parent), controller_(controller), code_(std::move(currencyCode)) {
    // The reset has an empty body because the rows live in the controller and have already changed
    // when the signal arrives. A reset also drops the view's current row, so the row actions stay
    // disabled until a row is chosen again.
    connect(&controller_, &SupplierInvoicesController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

// The table is flat: a valid parent is a cell, and cells have no children.
int SupplierInvoicesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(controller_.shown().size());
}

int SupplierInvoicesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SupplierInvoicesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The money cells carry no currency, so their headings do: with the code "USD" the total's
    // heading reads "Total (USD)".
    const QString unit = QStringLiteral(" (") + code_ + QStringLiteral(")");
    switch (section) {
        case Position: return QStringLiteral("#");
        case Number: return tr("Invoice Number");
        case Date: return tr("Date");
        case Supplier: return tr("Supplier");
        case Total: return tr("Total") + unit;
        case Paid: return tr("Paid") + unit;
        case Remaining: return tr("Remaining") + unit;
        default: return {};
    }
}

// Answers from the controller's list at the moment of the call. The row check keeps an index from
// before a shorter list from reading past the end of shown().
QVariant SupplierInvoicesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const db::SupplierInvoice& invoice = controller_.shown()[std::size_t(index.row())];
    const kit::MoneyFigure remaining = SupplierInvoicesController::remainingOf(invoice);
    // The id is given for every column, so any cell of a row identifies its invoice.
    if (role == InvoiceIdRole) return invoice.id;
    if (role == Qt::TextAlignmentRole) {
        // Relies on the order of the Column enum: Total, Paid and Remaining come last, so
        // everything from Total on is an amount and is aligned right. A text column added after
        // Total would be aligned right as well.
        return index.column() >= Total ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::ForegroundRole) {
        if (index.column() == Paid) return kSupplierPaidGreen;
        if (index.column() == Remaining) {
            // Green means nothing is left to pay, which includes an overpaid invoice: 500 less 520
            // gives -20. An amount beyond range is red, and inRange() must be tested first because
            // amount() is only read when there is one. The colour follows the exact amount, so
            // 0.50 still owed shows as "0" in red.
            return remaining.inRange() && *remaining.amount() <= Money() ? kSupplierPaidGreen : kSupplierOwedRed;
        }
        return {};
    }
    // The tool tip repeats the cell's text, which lets a text cut short by the column's width be
    // read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        // The position counts the shown rows from 1, so an invoice's number here changes with the
        // search.
        case Position: return index.row() + 1;
        case Number: return invoice.invoiceNumber;
        case Date: return invoice.invoiceDate;
        case Supplier: return controller_.supplierTextOf(invoice);
        // Each amount is truncated on its own, so a row's whole numbers need not add up: a total
        // of 100.50 with 50.60 paid leaves 49.90, shown as 100, 50 and 49.
        case Total: return SupplierInvoicesController::wholeNumber(invoice.totalAmount);
        case Paid: return SupplierInvoicesController::wholeNumber(invoice.paidAmount);
        case Remaining: return SupplierInvoicesController::wholeNumber(remaining);
        default: return {};
    }
}

// --- Screen ----------------------------------------------------------------------

SupplierInvoicesScreen::SupplierInvoicesScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), fmt_(Fmt::of(container)) {
    setObjectName(QStringLiteral("SupplierInvoicesScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // The controller is made before the model, which keeps a reference to it. The model also
    // connects to changed() in its constructor, ahead of refresh() below, and Qt calls slots in
    // the order of connection, so refresh() finds the rows already reset.
    controller_ = new SupplierInvoicesController(container, this);
    model_ = new SupplierInvoicesModel(*controller_, fmt_.currency().code, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 8, 16, 12);
    auto* bar = new QHBoxLayout;
    bar->addWidget(themedLabel(tr("Supplier Invoices"), "heading", this), 1);
    bar->addWidget(new SyncIconButton(container, this));
    newInvoice_ = new QPushButton(tr("+ New Invoice"), this);
    newInvoice_->setObjectName(QStringLiteral("newSupplierInvoice"));
    newInvoice_->setAccessibleName(tr("New Invoice"));
    newInvoice_->setStyleSheet(QStringLiteral("QPushButton { background: #3B82F6; color: white; border-radius: 16px; "
                                              "padding: 6px 14px; font-weight: bold; }"));
    connect(newInvoice_, &QPushButton::clicked, this,
            [this] { container_.read(appRouterProvider).push(QStringLiteral("/suppliers/purchase")); });
    bar->addWidget(newInvoice_);
    root->addLayout(bar);

    // The sum of the shown invoices.
    auto* summary = new QFrame(this);
    summary->setObjectName(QStringLiteral("supplierInvoicesSummary"));
    // The selector names this frame alone; a rule without it would put the border and background
    // on the labels inside too.
    summary->setStyleSheet(QStringLiteral("#supplierInvoicesSummary { background: white; border: 1px solid #e2e8f0; "
                                          "border-radius: 12px; }"));
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(16, 12, 16, 12);
    auto* summaryTexts = new QVBoxLayout;
    QLabel* summaryTitle = themedLabel(tr("Total Supplier Invoices"), "title", summary);
    summaryTexts->addWidget(summaryTitle);
    summaryTexts->addWidget(themedLabel(tr("Sum of all invoice amounts"), "muted", summary));
    summaryRow->addLayout(summaryTexts, 1);
    summaryTotal_ = themedLabel(QString(), "title", summary);
    summaryTotal_->setObjectName(QStringLiteral("supplierInvoicesTotal"));
    summaryTotal_->setAccessibleName(tr("Total Supplier Invoices"));
    // Minimum makes the label's size hint its smallest width, so the layout does not squeeze the
    // sum to make room for the texts beside it.
    summaryTotal_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    summaryRow->addWidget(summaryTotal_);
    root->addWidget(summary);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("supplierInvoiceSearch"));
    search_->setPlaceholderText(tr("Search invoices by number, supplier, or amount..."));
    search_->setAccessibleName(tr("Search invoices"));
    search_->setClearButtonEnabled(true);
    addFieldIcon(search_, appIcon(AppIcon::Search, QColor(0x64, 0x74, 0x8b), 18), tr("Search"));
    // textChanged, unlike textEdited, also fires when code sets the text, so the filter keeps up
    // with the field either way.
    connect(search_, &QLineEdit::textChanged, controller_, &SupplierInvoicesController::setSearchText);
    root->addWidget(search_);

    // The chosen row's actions.
    auto* actions = new QHBoxLayout;
    pay_ = new QPushButton(tr("Pay"), this);
    pay_->setObjectName(QStringLiteral("paySupplierInvoice"));
    pay_->setAccessibleName(tr("Pay"));
    view_ = new QPushButton(tr("View"), this);
    view_->setObjectName(QStringLiteral("viewSupplierInvoice"));
    view_->setAccessibleName(tr("View"));
    delete_ = new QPushButton(appIcon(AppIcon::DeleteSweep, kSupplierOwedRed, 18), tr("Delete"), this);
    delete_->setObjectName(QStringLiteral("deleteSupplierInvoice"));
    delete_->setAccessibleName(tr("Delete"));
    delete_->setToolTip(tr("Delete"));
    actions->addWidget(pay_);
    actions->addWidget(view_);
    actions->addWidget(delete_);
    actions->addStretch(1);
    root->addLayout(actions);
    // The row is looked up at the click rather than captured, since the current row changes while
    // the screen is open.
    connect(pay_, &QPushButton::clicked, this, [this] { openPayDialog(currentRow()); });
    connect(view_, &QPushButton::clicked, this, [this] { openView(currentRow()); });
    connect(delete_, &QPushButton::clicked, this, [this] { confirmDelete(currentRow()); });

    body_ = new QStackedWidget(this);
    auto* loading = new QProgressBar(body_);
    // An empty range turns the bar into a busy indicator without a percentage.
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setMaximumHeight(4);
    loading->setAccessibleName(tr("Loading supplier invoices"));
    auto* loadingPage = new QWidget(body_);
    auto* loadingColumn = new QVBoxLayout(loadingPage);
    loadingColumn->addWidget(loading);
    loadingColumn->addStretch(1);
    // Must stay the first page added: refresh() selects it by index 0, and the other two pages by
    // their widget.
    body_->addWidget(loadingPage);
    table_ = new QTableView(body_);
    table_->setObjectName(QStringLiteral("supplierInvoicesTable"));
    table_->setAccessibleName(tr("Supplier invoices"));
    // The model has to be set before the lines below: the Supplier section does not exist in the
    // header without it, and setModel() gives the table a new selection model, so an earlier
    // connection to selectionModel() would be left on the old one.
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Comes after the call for all sections, which would otherwise overwrite this column's mode.
    table_->horizontalHeader()->setSectionResizeMode(SupplierInvoicesModel::Supplier, QHeaderView::Stretch);
    table_->horizontalHeader()->setMinimumSectionSize(36);
    body_->addWidget(table_);
    message_ = new QLabel(body_);
    message_->setObjectName(QStringLiteral("supplierInvoicesMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setProperty("textStyle", QStringLiteral("muted"));
    body_->addWidget(message_);
    root->addWidget(body_, 1);

    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { openView(index.row()); });
    // Enter opens the invoice and the second callback asks for its deletion. This route does not
    // pass through the Delete button, so hiding or disabling the button does not stop it;
    // confirmDelete() checks the right itself.
    installRowActionKeys(table_, {Qt::Key_Return, Qt::Key_Enter}, [this](int row) { openView(row); },
                         [this](int row) { confirmDelete(row); });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SupplierInvoicesScreen::updateActions);
    // A model reset clears the current row without emitting currentRowChanged, so the buttons need
    // this second connection.
    connect(model_, &QAbstractItemModel::modelReset, this, &SupplierInvoicesScreen::updateActions);
    connect(controller_, &SupplierInvoicesController::changed, this, &SupplierInvoicesScreen::refresh);
    // Called once by hand so that the loading page is up before the first read reports anything.
    refresh();
    reload();
}

SupplierInvoicesScreen::~SupplierInvoicesScreen() = default;

// The first show reads nothing, because the constructor has already started a read. Spontaneous
// events come from the window system, such as restoring a minimized window, and do not mean a
// return from another page.
void SupplierInvoicesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Back from a page this list opened (the purchase entry, an invoice): read again.
    if (shownOnce_ && !event->spontaneous()) reload();
    shownOnce_ = true;
}

void SupplierInvoicesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // On a phone's width the position and the date give their room to the amounts.
    const bool narrow = width() < 600;
    // Below 600 pixels both columns are hidden; at exactly 600 they are shown.
    table_->setColumnHidden(SupplierInvoicesModel::Position, narrow);
    table_->setColumnHidden(SupplierInvoicesModel::Date, narrow);
    QHeaderView* header = table_->horizontalHeader();
    if (narrow) {
        // A stretched section ignores resizeSection(), so the mode is changed first. Each resize
        // while narrow sets the column back to 110, even if the user has dragged it.
        header->setSectionResizeMode(SupplierInvoicesModel::Supplier, QHeaderView::Interactive);
        header->resizeSection(SupplierInvoicesModel::Supplier, 110);
    } else {
        header->setSectionResizeMode(SupplierInvoicesModel::Supplier, QHeaderView::Stretch);
    }
}

void SupplierInvoicesScreen::reload() {
    QPointer<SupplierInvoicesController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->load();
    });
}

int SupplierInvoicesScreen::currentRow() const {
    const QModelIndex current = table_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The order of the checks matters: loading comes before a failure, and a failure before an empty
// list, so that a failed read is not presented as "No invoices found". An empty search result gets
// that same text.
void SupplierInvoicesScreen::refresh() {
    const kit::MoneyFigure total = controller_->shownTotal();
    summaryTotal_->setText(total.inRange() ? SupplierInvoicesController::wholeNumber(total) + QStringLiteral(" ") +
                                                 fmt_.currency().code
                                           : beyondRangeText());
    figuresNotice_.follow(this, controller_->anyFigureBeyondRange());
    if (controller_->loading()) {
        body_->setCurrentIndex(0);
    } else if (!controller_->error().isEmpty()) {
        message_->setText(controller_->error());
        body_->setCurrentWidget(message_);
    } else if (controller_->shown().empty()) {
        message_->setText(tr("No invoices found"));
        body_->setCurrentWidget(message_);
    } else {
        body_->setCurrentWidget(table_);
    }
    updateActions();
}

void SupplierInvoicesScreen::updateActions() {
    const int row = currentRow();
    const bool chosen = row >= 0 && row < int(controller_->shown().size());
    const bool busy = controller_->busy();
    // chosen must come first: it guards the access to shown() when the row is -1 or past the end.
    // Viewing changes nothing, so unlike paying and deleting it stays available while the
    // controller is busy.
    pay_->setEnabled(chosen && !busy &&
                     SupplierInvoicesController::canPay(controller_->shown()[std::size_t(row)]));
    view_->setEnabled(chosen);
    delete_->setVisible(controller_->canDelete());
    delete_->setEnabled(chosen && !busy);
}

void SupplierInvoicesScreen::openView(int row) {
    if (row < 0 || row >= int(controller_->shown().size())) return;
    container_.read(appRouterProvider)
        .push(QStringLiteral("/suppliers/invoices/") + controller_->shown()[std::size_t(row)].id);
}

// Opens the dialog without waiting for its result, and returns null when the row is out of range
// or nothing can be paid. The returned pointer is good only until the dialog closes, as it deletes
// itself then.
QDialog* SupplierInvoicesScreen::openPayDialog(int row) {
    if (row < 0 || row >= int(controller_->shown().size())) return nullptr;
    // A copy, since the list can be replaced while the dialog is being used.
    const db::SupplierInvoice invoice = controller_->shown()[std::size_t(row)];
    if (!SupplierInvoicesController::canPay(invoice)) return nullptr;
    // canPay() has just confirmed that the remaining amount is within range, so there is a value
    // to dereference.
    const Money remaining = *SupplierInvoicesController::remainingOf(invoice).amount();

    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("PaySupplierInvoiceDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(tr("Pay Invoice ") + invoice.invoiceNumber);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(themedLabel(tr("Pay Invoice ") + invoice.invoiceNumber, "title", dialog));
    QLabel* remainingLine = new QLabel(tr("Remaining: ") + shownFigure(fmt_.money(remaining)), dialog);
    remainingLine->setObjectName(QStringLiteral("payRemaining"));
    column->addWidget(remainingLine);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(new QLabel(tr("Amount to Pay"), dialog));
    fieldRow->addWidget(new QLabel(fmt_.currency().code + QStringLiteral(" "), dialog));
    auto* amount = new QLineEdit(remaining.roundedToWhole().toText(), dialog);
    amount->setObjectName(QStringLiteral("payAmount"));
    amount->setAccessibleName(tr("Amount to Pay"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fieldRow->addWidget(amount, 1);
    column->addLayout(fieldRow);
    auto* amountError = new FieldError(amount, dialog);
    amountError->setObjectName(QStringLiteral("payAmountError"));
    column->addWidget(amountError);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), dialog);
    cancel->setAccessibleName(tr("Cancel"));
    auto* pay = new BusyButton(tr("Pay"), dialog);
    pay->setObjectName(QStringLiteral("confirmPay"));
    pay->setAccessibleName(tr("Pay"));
    pay->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(pay);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // A refused amount is marked under the field at once.
    connect(amount, &QLineEdit::textEdited, amountError, [amountError](const QString& text) {
        // Only the user's typing triggers this, so the amount filled in at the start is not
        // marked. The mark goes away as soon as the text reads again.
        const FieldReading<Money> read = SupplierInvoicesController::readPayment(text);
        amountError->setMessage(read.ok() ? std::nullopt : std::optional<QString>(read.message));
    });

    QPointer<SupplierInvoicesController> controller(controller_);
    const QString id = invoice.id;
    auto submit = [dialog, amount, amountError, pay, cancel, controller, id] {
        // A click and the Enter key both lead here, so a second submit during a payment has to be
        // dropped.
        if (!controller || controller->busy() || pay->isBusy()) return;
        // Read again at submit, because the amount filled in at the start has not been through the
        // check above.
        const FieldReading<Money> read = SupplierInvoicesController::readPayment(amount->text());
        if (!read.ok()) {
            amountError->setMessage(read.message);
            amount->setFocus(Qt::OtherFocusReason);
            return;
        }
        amountError->setMessage(std::nullopt);
        const Money value = *read.value;
        // Set before the task starts, so no second submit can slip in between.
        pay->setBusy(true);
        cancel->setEnabled(false);
        const ScreenTaskOptions options{.failurePrefix = tr("Failed to save: ")};
        runScreenTask(
            dialog,
            [dialog, pay, cancel, controller, id, value](ScreenScope& scope) -> QCoro::Task<void> {
                auto ready = [pay, cancel] {
                    pay->setBusy(false);
                    cancel->setEnabled(true);
                };
                // Stays false when the controller is gone or when pay() refuses the amount; the
                // dialog then remains open with its buttons usable again.
                bool paid = false;
                if (controller) paid = co_await scope.attempt(controller->pay(id, value), ready);
                // The dialog may have been closed during the wait, so this comes before its
                // buttons are touched again through plain pointers.
                scope.ensureShown();
                ready();
                if (paid) dialog->accept();
            },
            options);
    };
    connect(pay, &QPushButton::clicked, dialog, submit);
    submitOnEnter(dialog, submit);
    dialog->open();
    amount->setFocus();
    // With the text selected, typing replaces the suggested amount.
    amount->selectAll();
    return dialog;
}

// Checks the right to delete as well as the row, since the table's keys reach it too. Returns null
// when either fails, and otherwise the open dialog.
QDialog* SupplierInvoicesScreen::confirmDelete(int row) {
    if (row < 0 || row >= int(controller_->shown().size()) || !controller_->canDelete()) return nullptr;
    const db::SupplierInvoice invoice = controller_->shown()[std::size_t(row)];
    QPointer<SupplierInvoicesController> controller(controller_);
    // The task keeps the id and not the row, because a new list read before the user confirms
    // could put another invoice at that position.
    const QString id = invoice.id;
    const ConfirmDialogTexts texts{
        .objectName = QStringLiteral("DeleteSupplierInvoiceDialog"),
        .title = tr("Delete Supplier Invoice"),
        .text = tr("Delete invoice ") + QStringLiteral("\"") + invoice.invoiceNumber + QStringLiteral("\"?"),
        .confirm = tr("Delete")};
    return openConfirmDialog(this, texts, [controller, id]() -> QCoro::Task<void> {
        if (controller) co_await controller->deleteInvoice(id);
    });
}

}  // namespace vx
