/*
 * Builds the invoice form and keeps its widgets in step with an InvoiceFormController, which holds
 * the form's values. Typing and picking call the controller's setters; its formChanged and
 * savingChanged signals run showForm, which writes dates, messages, payment method and busy state
 * back and ends in showTotals. Edits in the lines table take a shorter path and refresh just the
 * totals. Saving runs as a screen task that stores the invoice, prints it when there is a session
 * and then routes to the invoice list. Widgets must exist before the first showForm, because it
 * uses them without null checks.
 */
#include "presentation/sales/create_invoice_screen.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"
#include "core/utils/formatters.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/kit/widgets/suggestion_field.h"
#include "presentation/kit/widgets/add_customer_dialog.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/sales/invoice_form_controller.h"
#include "presentation/kit/widgets/sales_form_widgets.h"
#include "presentation/sales/sales_lines_table.h"
#include "presentation/sales/sales_printing.h"
#include "presentation/kit/widgets/sync_button.h"
#include "services/print/print_header.h"
#include "services/print/dialog_printing.h"
#include "services/sales/sales_print_data.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {
namespace {

// Shared by the discount and the amount paid, so that the two fields line up in the right-hand
// column.
constexpr int kMoneyFieldWidth = 120;
constexpr int kMethodWidth = 160;

}  // namespace

// Works in a fixed order: controller, widgets, signal connections, first showForm, then the load
// of the form's data. `target` may be null; screenPrintTarget turns it into the target that save()
// uses later.
CreateInvoiceScreen::CreateInvoiceScreen(ProviderContainer& container, PrintTarget* target, QWidget* parent)
    : QWidget(parent), container_(container), printTarget_(screenPrintTarget(target, this)) {
    setObjectName(QStringLiteral("createInvoiceScreen"));
    // Made before the widgets because the customer field, the lines table and the payment methods'
    // first display draw on it.
    controller_ = new InvoiceFormController(container, this);
    // Read once: captions, tooltips and figures use this copy, so a currency changed while the
    // screen is open does not show here.
    currencyCode_ = Fmt::of(container).currency().code;
    // Serves the user card alone; save() reads the session again, since it may have changed by
    // then.
    const std::optional<AppSession> session = container.read(sessionProvider).value();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar: the synchronisation button and the two dates.
    auto* bar = new QWidget(this);
    QHBoxLayout* barRow = salesFormBarRow(tr("New Invoice"), bar);
    barRow->addWidget(new SyncIconButton(container, bar));
    auto* dates = new QGridLayout();
    dates->setHorizontalSpacing(8);
    dates->setVerticalSpacing(0);
    // The buttons start without text; showForm puts the dates on them.
    auto dateButton = [bar](const QString& name, const QString& accessible) {
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setAccessibleName(accessible);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return button;
    };
    issueDate_ = dateButton(QStringLiteral("issueDate"), tr("Issue date"));
    dueDate_ = dateButton(QStringLiteral("dueDate"), tr("Due date"));
    dates->addWidget(themedLabel(tr("Date"), "muted", bar), 0, 0, Qt::AlignRight);
    dates->addWidget(issueDate_, 0, 1, Qt::AlignRight);
    dates->addWidget(themedLabel(tr("Due"), "muted", bar), 1, 0, Qt::AlignRight);
    dates->addWidget(dueDate_, 1, 1, Qt::AlignRight);
    barRow->addLayout(dates);
    connect(issueDate_, &QToolButton::clicked, this, &CreateInvoiceScreen::pickIssueDate);
    connect(dueDate_, &QToolButton::clicked, this, &CreateInvoiceScreen::pickDueDate);
    outer->addWidget(bar);

    auto* scroll = new PageScrollArea(this);
    auto* body = new QWidget(scroll);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);

    // Without a session the card is left out and the rest of the form is built all the same.
    if (session) {
        QFrame* user = salesFormCard(QStringLiteral("invoiceUserCard"), body);
        auto* userColumn = new QVBoxLayout(user);
        userColumn->setContentsMargins(16, 16, 16, 16);
        userColumn->addWidget(themedLabel(session->name.toUpper(), "titleLarge", user));
        userColumn->addWidget(themedLabel(session->email, "muted", user));
        form->addWidget(user);
    }

    auto* toRow = new QHBoxLayout();
    toRow->addWidget(themedLabel(shownCaption(tr("To:")), "body", body));
    toRow->addStretch(1);
    toRow->addWidget(themedLabel(tr("Invoice No: Will be generated after save"), "muted", body));
    form->addLayout(toRow);

    // The customer.
    auto* customerRow = new QHBoxLayout();
    customer_ = salesCustomerField(controller_, QStringLiteral("invoiceCustomer"), body);
    customerRow->addWidget(customer_, 1);
    createCustomer_ = new QPushButton(tr("+ Create Customer"), body);
    createCustomer_->setObjectName(QStringLiteral("createCustomer"));
    createCustomer_->setAccessibleName(tr("Create Customer"));
    createCustomer_->setFlat(true);
    connect(createCustomer_, &QPushButton::clicked, this, [this] {
        // The dialog's save can finish after this screen has gone. A QPointer turns null when its
        // object is destroyed, so the callback then does nothing; a captured `this` would dangle.
        QPointer<CreateInvoiceScreen> self(this);
        auto* dialog = new AddCustomerDialog(
            container_,
            [self](const db::Customer& created) {
                if (!self) return;
                // The controller is given the new row before its name goes into the field, so the
                // name already belongs to a customer it has been told about. Hiding the popup
                // comes last, so that suggestions brought up by the new text do not stay open.
                self->controller_->addCustomer(created);
                self->customer_->setText(created.name);
                self->customer_->hidePopup();
            },
            this);
        // The dialog leaves its deletion to the caller. Without this attribute each click would
        // leave another closed dialog alive until the screen itself is destroyed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once instead of blocking, which is why the stored customer comes back
        // through the callback and not as a result here.
        dialog->open();
    });
    customerRow->addWidget(createCustomer_, 0, Qt::AlignTop);
    form->addLayout(customerRow);

    // The lines.
    lines_ = new SalesLinesTable(container, controller_->lines(), currencyCode_, body);
    // The table was handed the controller's own lines, so this screen has no code that copies
    // lines back; it merely listens for linesEdited.
    form->addWidget(lines_);

    // The totals.
    QFrame* totals = salesFormCard(QStringLiteral("invoiceTotalsCard"), body);
    auto* grid = new QGridLayout(totals);
    grid->setContentsMargins(16, 16, 16, 16);
    // The second column takes the spare width, which keeps the captions narrow and the figures at
    // the right edge.
    grid->setColumnStretch(1, 1);
    auto valueLabel = [totals](const QString& name) {
        QLabel* label = themedLabel(QString(), "titleSmall", totals);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    auto moneyField = [totals, this](const QString& name, const QString& accessible) {
        auto* field = new QLineEdit(totals);
        field->setObjectName(name);
        field->setAccessibleName(accessible);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setFixedWidth(kMoneyFieldWidth);
        // This is the starting text and showForm does not write to these fields later, so an
        // amount being typed keeps its text and cursor. setText does not emit textEdited, so the
        // controller is not told of this 0.
        field->setText(QStringLiteral("0"));
        field->setToolTip(currencyCode_);
        return field;
    };
    // A money field over the message of its refused text, at the right.
    auto moneyCell = [totals](QLineEdit* field, FieldError*& error) {
        auto* cell = new QVBoxLayout();
        cell->setSpacing(2);
        cell->addWidget(field, 0, Qt::AlignRight);
        // `error` is a reference to the member pointer, so the call itself fills discountError_ or
        // amountPaidError_, both of which showForm needs.
        error = new FieldError(field, totals);
        error->setAlignment(Qt::AlignRight);
        error->setWordWrap(true);
        cell->addWidget(error);
        return cell;
    };
    // The caption uses `row` and the cell beside it moves it on, so the caption must be added
    // first. The rows come out as subtotal 0, discount 1, divider 2, total 3, amount paid 4,
    // method 5, divider 6 and balance 7.
    int row = 0;
    // A caption's colon stands beside its figure in either direction.
    auto caption = [totals](const QString& text) { return themedLabel(shownCaption(text), "muted", totals); };
    subtotal_ = valueLabel(QStringLiteral("invoiceSubtotal"));
    grid->addWidget(caption(tr("Subtotal:")), row, 0);
    grid->addWidget(subtotal_, row++, 1);
    discount_ = moneyField(QStringLiteral("invoiceDiscount"), tr("Discount (%1)").arg(currencyCode_));
    // Aligned to the top so that the caption stays beside the field when a message opens beneath
    // it.
    grid->addWidget(caption(tr("Discount (%1):").arg(currencyCode_)), row, 0, Qt::AlignTop);
    grid->addLayout(moneyCell(discount_, discountError_), row++, 1);
    grid->addWidget(salesFormDivider(totals), row++, 0, 1, 2);
    total_ = valueLabel(QStringLiteral("invoiceTotal"));
    grid->addWidget(caption(tr("Total:")), row, 0);
    grid->addWidget(total_, row++, 1);
    amountPaid_ = moneyField(QStringLiteral("invoiceAmountPaid"), tr("Amount paid (%1)").arg(currencyCode_));
    grid->addWidget(caption(tr("Amount Paid (%1):").arg(currencyCode_)), row, 0, Qt::AlignTop);
    grid->addLayout(moneyCell(amountPaid_, amountPaidError_), row++, 1);
    method_ = new QComboBox(totals);
    method_->setObjectName(QStringLiteral("invoicePaymentMethod"));
    method_->setAccessibleName(tr("Payment method"));
    // Filled before currentTextChanged is connected: adding the first item to an empty box emits
    // that signal, which would otherwise set the controller's payment method during construction.
    method_->addItems(InvoiceFormController::paymentMethods());
    method_->setFixedWidth(kMethodWidth);
    grid->addWidget(caption(tr("Payment Method:")), row, 0);
    grid->addWidget(method_, row++, 1, Qt::AlignRight);
    grid->addWidget(salesFormDivider(totals), row++, 0, 1, 2);
    balance_ = valueLabel(QStringLiteral("invoiceBalance"));
    grid->addWidget(caption(tr("Balance:")), row, 0);
    grid->addWidget(balance_, row++, 1);
    form->addWidget(totals);
    // textEdited fires for the user's typing but not for setText, so text set by code does not
    // come back to the controller as an edit.
    connect(discount_, &QLineEdit::textEdited, this, [this](const QString& t) { controller_->setDiscountText(t); });
    connect(amountPaid_, &QLineEdit::textEdited, this, [this](const QString& t) { controller_->setAmountPaidText(t); });
    // Unlike textEdited, this signal also fires when showForm changes the box. The controller then
    // gets the value it already holds.
    connect(method_, &QComboBox::currentTextChanged, this, [this](const QString& m) { controller_->setPaymentMethod(m); });

    // Qt reads a single & in a button's text as the mark of a shortcut letter, so the first text
    // doubles it to show one.
    save_ = salesFormBusySaveButton(tr("Save && Print Invoice"), tr("Save & Print Invoice"), QStringLiteral("saveInvoice"), this, [this] { save(); }, body);
    form->addWidget(save_);
    form->addStretch(1);

    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    connect(controller_, &InvoiceFormController::formChanged, this, &CreateInvoiceScreen::showForm);
    connect(controller_, &InvoiceFormController::savingChanged, this, &CreateInvoiceScreen::showForm);
    // A line edit changes no date, message or payment method, so the totals are refreshed without
    // a full showForm.
    connect(lines_, &SalesLinesTable::linesEdited, this, &CreateInvoiceScreen::showTotals);
    // No signal has arrived yet, so the first fill is made by hand.
    showForm();

    // loaded_ turns true in this callback and nowhere else; until then the form is on screen but
    // loaded() answers false.
    loadSalesForm(this, controller_, [this] { loaded_ = true; });
}

CreateInvoiceScreen::~CreateInvoiceScreen() = default;

// Defined here because turning a BusyButton pointer into a QPushButton pointer needs the full
// class, which the header only declares.
QPushButton* CreateInvoiceScreen::saveButton() const { return save_; }

// Copies the controller's state to the widgets. It answers two signals and may run at any moment,
// so it must stay repeatable and must not write to fields in which the user types.
void CreateInvoiceScreen::showForm() {
    issueDate_->setText(salesFormDateText(controller_->issueDate()));
    dueDate_->setText(salesFormDateText(controller_->dueDate()));
    // Set on a change alone, so a showForm run during a save does not start the busy state a
    // second time.
    if (save_->isBusy() != controller_->saving()) save_->setBusy(controller_->saving());
    showSalesFieldError(discountError_, controller_->discountError());
    showSalesFieldError(amountPaidError_, controller_->amountPaidError());
    // The box is not editable, so setCurrentText ignores a text that is not in its list. The
    // controller's method therefore has to be one of paymentMethods(), or box and controller would
    // differ.
    if (method_->currentText() != controller_->paymentMethod()) method_->setCurrentText(controller_->paymentMethod());
    showTotals();
}

void CreateInvoiceScreen::showTotals() {
    auto amount = [this](Money value) { return shownFigure(currencyCode_ + QLatin1Char(' ') + Fmt::num(value.toReal())); };
    subtotal_->setText(amount(controller_->subtotal()));
    total_->setText(amount(controller_->total()));
    const Money balance = controller_->balance();
    balance_->setText(amount(balance));
    // Above zero counts as owing: a balance of 300 is red, while 0 and -50 are green. The property
    // and the colour repeat the same test and must be changed together.
    balance_->setProperty("owing", balance > Money());
    balance_->setStyleSheet(balance > Money() ? QStringLiteral("color: #d32f2f;") : QStringLiteral("color: #2e7d32;"));
}

void CreateInvoiceScreen::pickIssueDate() {
    // The controller supplies the first and last day offered. A picker closed without a choice
    // gives none, and the date then stays as it was.
    const std::optional<QDate> day = pickDate(this, controller_->issueDate().date(), controller_->firstIssueDay(),
                                              controller_->lastIssueDay());
    if (day) controller_->pickIssueDay(*day);
}

void CreateInvoiceScreen::pickDueDate() {
    // The due date has limits of its own, asked for at each click, so they can follow an issue
    // date changed in the meantime.
    const std::optional<QDate> day =
        pickDate(this, controller_->dueDate().date(), controller_->firstDueDay(), controller_->lastDueDay());
    if (day) controller_->pickDueDay(*day);
}

QCoro::Task<void> CreateInvoiceScreen::save() {
    // A second press during a save ends here, before it can start another one.
    if (controller_->saving()) co_return;
    // A marked field refuses the save (the controller says so): the focus
    // goes to the first one.
    if (controller_->hasFieldErrors() && !lines_->focusFirstFieldError())
        FieldError::focusFirst({discountError_, amountPaidError_});
    // The task may outlive the screen, so it gets guarded pointers, the container itself and a
    // shared copy of the print target instead of reaching through `this`.
    QPointer<InvoiceFormController> c(controller_);
    QPointer<CreateInvoiceScreen> self(this);
    ProviderContainer& container = container_;
    std::shared_ptr<PrintTarget> target = printTarget_;
    QCoro::Task<void> screenTask = runScreenTask(this, [c, self, &container, target](ScreenScope& scope) -> QCoro::Task<void> {
        if (!c) co_return;
        // Taken before the save starts, so that the print shows what was entered at this moment
        // and not what the form holds after the wait.
        const sales::InvoiceRequest request = c->request();
        QCoro::Task<sales::SavedInvoice> saving = scope.attempt(c->save(), [self] {
            if (self) self->showForm();
        });
        const sales::SavedInvoice saved = co_await std::move(saving);
        scope.ensureShown();
        WindowMessages& messages = container.read(windowMessagesProvider);
        messages.show(MessageKind::success, QObject::tr("Invoice %1 created").arg(saved.invoiceNumber));
        // Without a session there is no header or document data to load, so printing is skipped
        // and the move to the list still follows.
        if (const std::optional<AppSession> session = container.read(sessionProvider).value()) {
            // The invoice is stored whatever becomes of its print: a failed
            // print is told and the form still moves on, so that pressing
            // the button again cannot store the invoice twice.
            try {
                db::AppDatabase& database = container.read(db::dbProvider);
                const PrintableHeader header = co_await scope.step(loadPrintableHeader(database, *session));
                const sales::InvoiceDocumentData data =
                    co_await scope.step(sales::invoiceAtSaveData(database, *session, request, saved));
                printWithDialog(*target, sales::buildInvoiceDocument(header, data),
                                sales::invoiceJobName(saved.invoiceNumber));
            } catch (const ScreenClosed&) {
                // Must stand before the catch-all: handlers are tried in order, and a closed
                // screen would otherwise be reported as a failed print and the task would go on.
                throw;
            } catch (...) {
                const ScreenTaskOptions options{.failurePrefix = QObject::tr("The invoice was saved but not printed: ")};
                // std::current_exception() gives the failure only while it is being handled, so
                // the message is built inside the handler.
                messages.show(MessageKind::error, screenFailureText(std::current_exception(), options));
            }
            // The screen can close while the document is loaded or printed, so this is checked
            // once more before the window is sent elsewhere.
            scope.ensureShown();
        }
        container.read(appRouterProvider).go(QStringLiteral("/invoices/list"));
    }, kSalesFormSaveFailure);
    // Waiting here lets a caller of save() know when the whole sequence has ended. No member is
    // used after it, as the screen may be gone.
    co_await std::move(screenTask);
}

}  // namespace vx
