/*
 * Builds the quotation form over a QuotationFormController that holds the dates, lines, discount
 * and totals. User input goes to the controller's setters, and its signals bring the screen up to
 * date through showForm, which ends in showTotals; edits in the lines table refresh the totals
 * directly. Saving stores the quotation in a screen task, confirms it with a message and leaves
 * for the quotation list, with no print step. The validity date may be unset, which both its
 * button and its picker have to allow for.
 */
#include "presentation/sales/create_quotation_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/formatters.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/kit/widgets/suggestion_field.h"
#include "presentation/sales/quotation_form_controller.h"
#include "presentation/kit/widgets/sales_form_widgets.h"
#include "presentation/sales/sales_lines_table.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/reading_order.h"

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

constexpr int kQuotationMoneyFieldWidth = 120;

// Gives the issue date in the bar and the validity date in the form the same look and behaviour.
// The caller connects the click, and showForm supplies the text.
QToolButton* quotationDateButton(QWidget* parent, const QString& name, const QString& accessible) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// The controller comes first because the widgets below read from it, and showForm comes after the
// last widget because it touches the date buttons, save button, error label and totals without
// checking them.
CreateQuotationScreen::CreateQuotationScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("createQuotationScreen"));
    controller_ = new QuotationFormController(container, this);
    // Kept for the life of the screen: the discount's label and the totals share this one reading.
    currencyCode_ = Fmt::of(container).currency().code;
    const std::optional<AppSession> session = container.read(sessionProvider).value();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar: the issue date at the right.
    auto* bar = new QWidget(this);
    QHBoxLayout* barRow = salesFormBarRow(tr("New Quotation"), bar);
    auto* issueColumn = new QVBoxLayout();
    issueColumn->setSpacing(0);
    QLabel* issueCaption = themedLabel(tr("Issue Date"), "bodySmall", bar);
    issueCaption->setAlignment(Qt::AlignRight);
    issueColumn->addWidget(issueCaption, 0, Qt::AlignRight);
    issueDate_ = quotationDateButton(bar, QStringLiteral("quotationIssueDate"), tr("Issue date"));
    issueColumn->addWidget(issueDate_, 0, Qt::AlignRight);
    barRow->addLayout(issueColumn);
    connect(issueDate_, &QToolButton::clicked, this, &CreateQuotationScreen::pickIssueDate);
    outer->addWidget(bar);

    auto* scroll = new PageScrollArea(this);
    auto* body = new QWidget(scroll);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);

    // userCard_ is set in this branch alone, so code that uses it must reckon with a screen made
    // without a session.
    if (session) {
        QFrame* user = salesFormCard(QStringLiteral("quotationUserCard"), body);
        auto* userColumn = new QVBoxLayout(user);
        userColumn->setContentsMargins(16, 16, 16, 16);
        userColumn->addWidget(themedLabel(session->name.toUpper(), "heading", user));
        userColumn->addWidget(themedLabel(session->email, "bodySmall", user));
        form->addWidget(user);
        userCard_ = user;
    }

    auto* toRow = new QHBoxLayout();
    toRow->addWidget(themedLabel(shownCaption(tr("To:")), "cardText", body));
    toRow->addStretch(1);
    toRow->addWidget(themedLabel(shownCaption(tr("Valid until:")), "bodySmall", body));
    // Made with no date of its own; showForm decides between the chosen day and the text "Set
    // date".
    validUntil_ = quotationDateButton(body, QStringLiteral("quotationValidUntil"), tr("Valid until"));
    validUntil_->setStyleSheet(QStringLiteral("QToolButton { color: #1976d2; font-size: 12px; }"));
    toRow->addWidget(validUntil_);
    connect(validUntil_, &QToolButton::clicked, this, &CreateQuotationScreen::pickValidUntil);
    form->addLayout(toRow);

    // The customer: chosen among the suggestions only.
    customer_ = salesCustomerField(controller_, QStringLiteral("quotationCustomer"), body);
    form->addWidget(customer_);

    // The lines.
    lines_ = new SalesLinesTable(container, controller_->lines(), std::nullopt, body);
    // The table above received std::nullopt where the invoice form passes its currency code; the
    // totals below carry the code themselves.
    form->addWidget(lines_);

    // The totals.
    QFrame* totals = salesFormCard(QStringLiteral("quotationTotalsCard"), body);
    auto* grid = new QGridLayout(totals);
    grid->setContentsMargins(16, 16, 16, 16);
    // Spare width goes to the figures' column, so the captions do not spread when the window
    // grows.
    grid->setColumnStretch(1, 1);
    auto valueLabel = [totals](const QString& name) {
        QLabel* label = themedLabel(QString(), "cardTitle", totals);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // The grid rows are written out as numbers: subtotal 0, discount 1, divider 2, total 3. A row
    // put in between means renumbering those after it.
    subtotal_ = valueLabel(QStringLiteral("quotationSubtotal"));
    grid->addWidget(themedLabel(shownCaption(tr("Subtotal:")), "cardText", totals), 0, 0);
    grid->addWidget(subtotal_, 0, 1);
    auto* discountRow = new QHBoxLayout();
    discountRow->setSpacing(6);
    discount_ = new QLineEdit(totals);
    discount_->setObjectName(QStringLiteral("quotationDiscount"));
    discount_->setAccessibleName(tr("Discount (%1)").arg(currencyCode_));
    discount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    discount_->setFixedWidth(kQuotationMoneyFieldWidth);
    // Starts from the controller's own text, so field and controller agree before the first edit.
    // showForm does not write the text again, which leaves a half-typed amount alone.
    discount_->setText(controller_->discountText());
    // The stretch pushes the field and the currency code together to the right edge.
    discountRow->addStretch(1);
    discountRow->addWidget(discount_);
    discountRow->addWidget(themedLabel(currencyCode_, "bodySmall", totals));
    auto* discountCell = new QVBoxLayout();
    discountCell->setSpacing(2);
    discountCell->addLayout(discountRow);
    // Tied to the discount field and placed under it; showForm fills it from the controller's
    // discountError().
    discountError_ = new FieldError(discount_, totals);
    discountError_->setAlignment(Qt::AlignRight);
    discountError_->setWordWrap(true);
    discountCell->addWidget(discountError_);
    // Top alignment keeps the caption level with the field even when the message below makes the
    // row taller.
    grid->addWidget(themedLabel(shownCaption(tr("Discount:")), "cardText", totals), 1, 0, Qt::AlignTop);
    grid->addLayout(discountCell, 1, 1);
    // Spans both columns, as the line separates the sum's parts from the total.
    grid->addWidget(salesFormDivider(totals), 2, 0, 1, 2);
    total_ = valueLabel(QStringLiteral("quotationTotal"));
    grid->addWidget(themedLabel(shownCaption(tr("Total:")), "cardText", totals), 3, 0);
    grid->addWidget(total_, 3, 1);
    form->addWidget(totals);
    // Reacts to typing but not to setText, so the starting text set above would not count as an
    // edit even if this were connected earlier.
    connect(discount_, &QLineEdit::textEdited, this, [this](const QString& t) { controller_->setDiscountText(t); });

    // The task that save() returns is dropped here. A QCoro task starts at once and runs on
    // without its handle, so the save still completes.
    save_ = salesFormBusySaveButton(tr("Save Quotation"), tr("Save Quotation"), QStringLiteral("saveQuotation"), this, [this] { save(); }, body);
    form->addWidget(save_);
    form->addStretch(1);

    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Both signals lead to the same slot: showForm reads the whole state afresh and need not know
    // what changed.
    connect(controller_, &QuotationFormController::formChanged, this, &CreateQuotationScreen::showForm);
    connect(controller_, &QuotationFormController::savingChanged, this, &CreateQuotationScreen::showForm);
    connect(lines_, &SalesLinesTable::linesEdited, this, &CreateQuotationScreen::showTotals);
    // Until this call the date buttons and the totals have no text.
    showForm();

    // The load comes after the connections, so a formChanged sent while it runs already reaches
    // showForm.
    loadSalesForm(this, controller_, [this] { loaded_ = true; });
}

CreateQuotationScreen::~CreateQuotationScreen() = default;

// The conversion to QPushButton needs BusyButton's full definition, which this file includes.
QPushButton* CreateQuotationScreen::saveButton() const { return save_; }

// Moves state one way, from controller to widgets. It can run many times during one edit or save,
// so each step must give the same result when repeated.
void CreateQuotationScreen::showForm() {
    issueDate_->setText(salesFormDateText(controller_->issueDate()));
    const std::optional<QDateTime>& validUntil = controller_->validUntil();
    // An empty validity date is a normal state and not an error, so it must be tested before it is
    // read.
    validUntil_->setText(validUntil ? salesFormDateText(*validUntil) : tr("Set date"));
    // The controller's saving() decides the button's state; comparing first avoids setting a busy
    // button busy again.
    if (save_->isBusy() != controller_->saving()) save_->setBusy(controller_->saving());
    showSalesFieldError(discountError_, controller_->discountError());
    showTotals();
}

// Called on its own after line edits and at the end of showForm, so both paths format the figures
// alike: currency code, one space, then the number.
void CreateQuotationScreen::showTotals() {
    auto amount = [this](Money value) { return shownFigure(currencyCode_ + QLatin1Char(' ') + Fmt::num(value.toReal())); };
    subtotal_->setText(amount(controller_->subtotal()));
    total_->setText(amount(controller_->total()));
}

void CreateQuotationScreen::pickIssueDate() {
    // The picker opens on the current issue day within the controller's limits. When it is
    // cancelled `day` is empty and the controller is not called.
    const std::optional<QDate> day = pickDate(this, controller_->issueDate().date(), controller_->firstIssueDay(),
                                              controller_->lastIssueDay());
    if (day) controller_->pickIssueDay(*day);
}

void CreateQuotationScreen::pickValidUntil() {
    // The starting day comes from initialValidDay() and not from validUntil(), which may hold no
    // date to open on.
    const std::optional<QDate> day = pickDate(this, controller_->initialValidDay(), controller_->firstValidDay(),
                                              controller_->lastValidDay());
    if (day) controller_->pickValidUntilDay(*day);
}

// Leaves the checking and storing to the controller and handles what surrounds them: focus,
// message and the way out of the screen.
QCoro::Task<void> CreateQuotationScreen::save() {
    // Stops a repeated call while a save is under way, so one form does not start two.
    if (controller_->saving()) co_return;
    // A marked field refuses the save (the controller says so): the focus
    // goes to the first one.
    if (controller_->hasFieldErrors() && !lines_->focusFirstFieldError()) FieldError::focusFirst({discountError_});
    // The form is not left at a marked field; the task still starts, and the controller's refusal
    // travels the same path as other failures. The guarded pointers let it run on when the screen
    // has been destroyed.
    QPointer<QuotationFormController> c(controller_);
    QPointer<CreateQuotationScreen> self(this);
    ProviderContainer& container = container_;
    QCoro::Task<void> screenTask = runScreenTask(this, [c, self, &container](ScreenScope& scope) -> QCoro::Task<void> {
        // The controller may already be gone when the task's body runs; then there is nothing to
        // save.
        if (!c) co_return;
        QCoro::Task<sales::SavedQuotation> saving = scope.attempt(c->save(), [self] {
            // Redraws the form through the guarded pointer, so nothing happens when the screen no
            // longer exists.
            if (self) self->showForm();
        });
        const sales::SavedQuotation saved = co_await std::move(saving);
        // Checked after the wait and before the message and the routing, which act on the window
        // and not on this screen.
        scope.ensureShown();
        container.read(windowMessagesProvider)
            .show(MessageKind::success, QObject::tr("Quotation %1 created").arg(saved.quotationNumber));
        // Reached after a successful save only, as a failed one leaves the task at the wait above
        // and the form stays open.
        container.read(appRouterProvider).popOrGo(QStringLiteral("/quotations/list"));
    }, kSalesFormSaveFailure);
    // The screen may have been destroyed during this wait, so no member may be used after it.
    co_await std::move(screenTask);
}

}  // namespace vx
