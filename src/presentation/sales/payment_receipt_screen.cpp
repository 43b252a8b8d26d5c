/*
 * Builds the payment receipt form and keeps it in step with its controller. User input goes to the
 * controller, whose changed() signal runs refresh(), and refresh() writes the controller's state
 * back into the widgets; the refreshing_ flag stops that from running inside itself. The bank name
 * and the narration go one way only, from field to controller. save() runs as a screen task: it
 * stores the receipt, shows a message, goes to the financials page and then prints from copies
 * kept beforehand. The widgets must all exist before the first refresh().
 */
#include "presentation/sales/payment_receipt_screen.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/formatters.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/sales/sales_printing.h"
#include "services/print/print_header.h"
#include "services/print/dialog_printing.h"
#include "services/sales/sales_print_data.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/captioned_field.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace vx {

namespace {

// Appends a framed card to the column and returns it. Callers cast card->layout() back to
// QVBoxLayout without a check, so the layout made here must stay of that type.
QFrame* receiptCard(QWidget* parent, QVBoxLayout* column) {
    auto* card = new QFrame(parent);
    card->setProperty("vxRole", QStringLiteral("card"));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(18, 18, 18, 18);
    inner->setSpacing(10);
    column->addWidget(card);
    return card;
}

// Makes a checkable button tinted with one colour. The first placeholder takes the colour's name
// and the other three its channels: #16a34a gives a checked background of rgba(22, 163, 74, 28), a
// light tint under a border and text in the full colour.
QPushButton* receiptChoice(const QString& text, AppIcon icon, const QColor& colour, QWidget* parent) {
    auto* button = new QPushButton(appIcon(icon, colour, 18), text, parent);
    button->setCheckable(true);
    // Set once from the plain caption. refresh() later adds a second line to the text of the full
    // and partial buttons, and the accessible name stays the short one.
    button->setAccessibleName(text);
    button->setMinimumHeight(44);
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #e5e7eb; border-radius: 10px; "
                                         "background: #f9fafb; color: #6b7280; padding: 6px; }"
                                         "QPushButton:checked { border: 2px solid %1; background: rgba(%2, %3, %4, 28); "
                                         "color: %1; font-weight: bold; }")
                              .arg(colour.name())
                              .arg(colour.red())
                              .arg(colour.green())
                              .arg(colour.blue()));
    return button;
}

}  // namespace

// Lays the form out from top to bottom, hooks each input to the controller, and starts the loading
// last. The controller is a child of the screen and is destroyed with it.
PaymentReceiptScreen::PaymentReceiptScreen(ProviderContainer& container, std::optional<QString> invoiceId,
                                           PrintTarget* target, QWidget* parent)
    : QWidget(parent), container_(container), printTarget_(screenPrintTarget(target, this)) {
    setObjectName(QStringLiteral("PaymentReceiptScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    controller_ = new PaymentReceiptController(container, std::move(invoiceId), this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 24, 16, 24);
    auto* body = new QWidget(page);
    // Caps the width of the form, so that its fields do not stretch across a wide window.
    body->setMaximumWidth(680);
    centre->addWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    scroll->setWidget(page);
    column->addWidget(themedLabel(tr("Payment Receipt"), "heading", body));

    // The header: who receives the money.
    header_ = receiptCard(body, column);
    {
        auto* band = new QFrame(header_);
        band->setObjectName(QStringLiteral("receiptBand"));
        // The gradient is tied to the band's object name, so it does not spread to the labels
        // inside, which get a transparent background and white text. The labels' own style sheets
        // below add the fonts, and the e-mail line replaces the white with one at 204 of 255, or
        // 80 percent opacity.
        band->setStyleSheet(QStringLiteral(
            "#receiptBand { border-radius: 10px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
            "stop:0 #4F46E5, stop:1 #7C3AED); } #receiptBand QLabel { color: white; background: transparent; }"));
        auto* lines = new QVBoxLayout(band);
        lines->setContentsMargins(12, 12, 12, 12);
        headerName_ = new QLabel(band);
        headerName_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
        headerName_->setAccessibleName(tr("Business name"));
        lines->addWidget(headerName_);
        headerEmail_ = new QLabel(band);
        headerEmail_->setStyleSheet(QStringLiteral("font-size: 12px; color: rgba(255,255,255,204);"));
        headerEmail_->setAccessibleName(tr("Business e-mail"));
        lines->addWidget(headerEmail_);
        auto* title = new QLabel(tr("PAYMENT RECEIPT"), band);
        title->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 500; letter-spacing: 1.5px;"));
        lines->addWidget(title);
        header_->layout()->addWidget(band);
    }

    // The payment type.
    {
        QFrame* card = receiptCard(body, column);
        auto* inner = static_cast<QVBoxLayout*>(card->layout());
        inner->addWidget(themedLabel(tr("Payment Type"), "bodySmall", card));
        auto* row = new QHBoxLayout;
        general_ = receiptChoice(tr("General Payment"), AppIcon::Money, QColor(0x16, 0xA3, 0x4A), card);
        invoice_ = receiptChoice(tr("Payment for Invoice"), AppIcon::Receipt, QColor(0x25, 0x63, 0xEB), card);
        // A button group is exclusive by default, so checking one payment type unchecks the other.
        auto* group = new QButtonGroup(card);
        group->addButton(general_);
        group->addButton(invoice_);
        row->addWidget(general_, 1);
        row->addWidget(invoice_, 1);
        inner->addLayout(row);
        // clicked() is not emitted by setChecked(), so refresh() can set these buttons without
        // starting another read of the invoices. With toggled() it would.
        connect(general_, &QPushButton::clicked, this, [this] {
            runScreenTask(this, [c = controller_](ScreenScope&) { return c->setPayType(sales::PayType::General); });
        });
        connect(invoice_, &QPushButton::clicked, this, [this] {
            runScreenTask(this, [c = controller_](ScreenScope&) { return c->setPayType(sales::PayType::Invoice); });
        });
    }

    // The customer and the date.
    {
        QFrame* card = receiptCard(body, column);
        auto* inner = static_cast<QVBoxLayout*>(card->layout());
        inner->addWidget(themedLabel(tr("Customer & Date"), "cardTitle", card));
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        customer_ = new QComboBox(card);
        customer_->setAccessibleName(tr("Received From"));
        customer_->setPlaceholderText(tr("Select customer..."));
        // Together with the size policy below, this bases the box's width on 8 characters instead
        // of the longest customer name, which could push the date beside it out of the card.
        customer_->setMinimumContentsLength(8);
        customer_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // activated() comes only from the user's choice, not from the setCurrentIndex() in
        // refresh(). The id is read out at once and carried by value, because the items may be
        // rebuilt while the task runs.
        connect(customer_, &QComboBox::activated, this, [this](int index) {
            const QString id = customer_->itemData(index).toString();
            runScreenTask(this, [c = controller_, id](ScreenScope&) { return c->chooseCustomer(id); });
        });
        row->addWidget(captionedField(tr("Received From"), customer_, card), 1);
        date_ = new QPushButton(card);
        date_->setAccessibleName(tr("Receipt Date"));
        date_->setProperty("variant", QStringLiteral("outlined"));
        connect(date_, &QPushButton::clicked, this, &PaymentReceiptScreen::pickReceiptDate);
        row->addWidget(captionedField(tr("Receipt Date"), date_, card), 1);
        inner->addLayout(row);
    }

    // The customer's unpaid invoices.
    invoicesCard_ = receiptCard(body, column);
    {
        auto* inner = static_cast<QVBoxLayout*>(invoicesCard_->layout());
        auto* heading = new QHBoxLayout;
        heading->addWidget(themedLabel(tr("Unpaid Invoices"), "cardTitle", invoicesCard_), 1);
        found_ = themedLabel(QString(), "muted", invoicesCard_);
        heading->addWidget(found_);
        inner->addLayout(heading);
        info_ = themedLabel(QString(), "muted", invoicesCard_);
        info_->setWordWrap(true);
        inner->addWidget(info_);
        invoices_ = new QListWidget(invoicesCard_);
        invoices_->setAccessibleName(tr("Unpaid Invoices"));
        invoices_->setSelectionMode(QAbstractItemView::SingleSelection);
        invoices_->setSpacing(4);
        invoices_->setWordWrap(true);
        // Long tile texts wrap instead of scrolling sideways, and the Adjust mode lays the tiles
        // out again when the width changes.
        invoices_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        invoices_->setResizeMode(QListView::Adjust);
        invoices_->setStyleSheet(QStringLiteral(
            "QListWidget { border: none; background: transparent; }"
            "QListWidget::item { border: 1px solid #e5e7eb; border-radius: 8px; background: #f9fafb; padding: 6px; "
            "color: #111827; }"
            "QListWidget::item:selected { border: 1px solid #2563eb; background: #eff6ff; color: #111827; }"));
        // The id was stored on the tile by refresh(). The controller makes the choice, and its
        // changed() signal then brings the tiles, the toggles and the amount into line.
        connect(invoices_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            controller_->selectInvoice(item->data(Qt::UserRole).toString());
        });
        inner->addWidget(invoices_);
        payToggles_ = new QWidget(invoicesCard_);
        auto* toggles = new QVBoxLayout(payToggles_);
        toggles->setContentsMargins(0, 0, 0, 0);
        toggles->addWidget(themedLabel(tr("Payment Amount"), "bodySmall", payToggles_));
        auto* row = new QHBoxLayout;
        full_ = receiptChoice(tr("Full Payment"), AppIcon::ClipboardCheck, QColor(0x16, 0xA3, 0x4A), payToggles_);
        partial_ = receiptChoice(tr("Partial Payment"), AppIcon::Money, QColor(0xEA, 0x58, 0x0C), payToggles_);
        auto* group = new QButtonGroup(payToggles_);
        group->addButton(full_);
        group->addButton(partial_);
        row->addWidget(full_, 1);
        row->addWidget(partial_, 1);
        toggles->addLayout(row);
        // toggled() also fires when refresh() checks a button, so the controller is called only if
        // it does not yet agree. Without that test, returning to this state would fill the amount
        // again. The test of `on` skips the button that the group has just unchecked.
        connect(full_, &QPushButton::toggled, this, [this](bool on) { if (on && controller_->partial()) controller_->setPartial(false); });
        connect(partial_, &QPushButton::toggled, this, [this](bool on) { if (on && !controller_->partial()) controller_->setPartial(true); });
        inner->addWidget(payToggles_);
    }

    // The amount, the method and the texts.
    {
        QFrame* card = receiptCard(body, column);
        auto* inner = static_cast<QVBoxLayout*>(card->layout());
        inner->addWidget(themedLabel(tr("Payment Details"), "cardTitle", card));
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        auto* left = new QVBoxLayout;
        amount_ = new QLineEdit(card);
        amount_->setAccessibleName(tr("Amount"));
        amount_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
        amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textEdited() reports typing but not setText(), so an amount filled in by refresh() is
        // not parsed as if the user had entered it.
        connect(amount_, &QLineEdit::textEdited, controller_, &PaymentReceiptController::setAmountText);
        left->addWidget(captionedField(tr("Amount"), amount_, card));
        amountError_ = new FieldError(amount_, card);
        amountError_->setWordWrap(true);
        left->addWidget(amountError_);
        words_ = themedLabel(QString(), "muted", card);
        words_->setAccessibleName(tr("Amount in words"));
        words_->setWordWrap(true);
        left->addWidget(words_);
        row->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        method_ = new QComboBox(card);
        method_->setAccessibleName(tr("Payment Method"));
        // The items are shown untranslated on purpose of comparison: the chosen text itself goes
        // to the controller, where bankNameShown() tests it against "Bank" and "Cheque".
        // Translated items would no longer match.
        method_->addItems(PaymentReceiptController::kMethods);
        connect(method_, &QComboBox::activated, this,
                [this](int index) { controller_->setPaymentMethod(method_->itemText(index)); });
        right->addWidget(captionedField(tr("Payment Method"), method_, card));
        bank_ = new QLineEdit(card);
        bank_->setAccessibleName(tr("Bank Name"));
        connect(bank_, &QLineEdit::textEdited, controller_, &PaymentReceiptController::setBankName);
        // The caption and the field are kept as one box, so refresh() can hide both at once.
        bankBox_ = captionedField(tr("Bank Name"), bank_, card);
        right->addWidget(bankBox_);
        right->addStretch(1);
        row->addLayout(right, 1);
        inner->addLayout(row);
        notes_ = new QPlainTextEdit(card);
        notes_->setAccessibleName(tr("Description / Narration (optional)"));
        notes_->setPlaceholderText(tr("e.g. Payment for goods delivered, deposit details..."));
        // Tab moves on to the next field instead of entering a tab character in the notes.
        notes_->setTabChangesFocus(true);
        // Room for two lines and 16 pixels for the edges: a line spacing of 18 gives a height of
        // 52.
        notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 2 + 16);
        // This signal would also fire for text set by code, but refresh() does not write the
        // notes, so there is no loop.
        connect(notes_, &QPlainTextEdit::textChanged, this,
                [this] { controller_->setNarration(notes_->toPlainText()); });
        inner->addWidget(captionedField(tr("Description / Narration (optional)"), notes_, card));
    }

    save_ = new BusyButton(tr("Save Payment Receipt"), body);
    save_->setAccessibleName(tr("Save Payment Receipt"));
    save_->setMinimumHeight(50);
    save_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(save_);
    column->addSpacing(32);
    column->addStretch(1);
    // Enter in a field saves nothing: the receipt is saved by its button or Ctrl+S.
    saveOnShortcut(this, save_);

    // From here on refresh() may run at any time, so this comes after the last widget has been
    // made. The direct call shows the empty form, and load() starts afterwards because it can emit
    // changed() as it goes.
    connect(controller_, &PaymentReceiptController::changed, this, &PaymentReceiptScreen::refresh);
    refresh();
    runScreenTask(this, [c = controller_](ScreenScope&) { return c->load(); });
}

QPushButton* PaymentReceiptScreen::saveButton() const { return save_; }

// Checks the form, then saves, leaves the page and prints in one screen task. The form's own
// refusals are shown here and start no task.
QCoro::Task<void> PaymentReceiptScreen::save() {
    if (controller_->saving()) co_return;
    if (const std::optional<QString> refusal = controller_->refusal()) {
        showMessage(this, MessageKind::error, *refusal);
        // Focus moves to the amount only when the refusal is that field's own message; a missing
        // customer or invoice leaves the focus where it is.
        if (*refusal == controller_->amountError()) FieldError::focusFirst({amountError_});
        co_return;
    }
    // The task outlives the screen once the route changes, so it captures a guarded pointer, the
    // container and the print target rather than `this`.
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [self = QPointer<PaymentReceiptScreen>(this), c = controller_, &container = container_,
         target = printTarget_](ScreenScope& scope) -> QCoro::Task<void> {
            std::optional<sales::SavedReceipt> receipt;
            std::optional<ShownReceipt> shown;
            // The controller hands over the saved rows and the shown values by signal, emitted
            // before its save() returns true, so both are filled when the wait below ends. The
            // slot writes to locals of this coroutine by reference, and must therefore be
            // disconnected on success and on failure alike before they go out of scope.
            const QMetaObject::Connection hook = QObject::connect(
                c, &PaymentReceiptController::saved, c,
                [&receipt, &shown](const sales::SavedReceipt& r, const ShownReceipt& s) {
                    receipt = r;
                    shown = s;
                });
            bool done = false;
            try {
                // The callback can run after the screen has been destroyed, hence the guarded
                // pointer.
                QCoro::Task<bool> saving = scope.attempt(c->save(), [self] {
                    if (self) self->refresh();
                });
                done = co_await std::move(saving);
            } catch (...) {
                QObject::disconnect(hook);
                throw;
            }
            QObject::disconnect(hook);
            scope.ensureShown();
            // The save yields false when another one was already running, and true without the
            // signal when the controller was destroyed meanwhile. In both cases there is nothing
            // to announce or print.
            if (!done || !receipt || !shown) co_return;
            WindowMessages& messages = container.read(windowMessagesProvider);
            messages.show(MessageKind::success, QStringLiteral("Payment saved"), 4000);
            // Copied before the route changes, so the printing below works with the session under
            // which the payment was made.
            const std::optional<AppSession> session = container.read(sessionProvider).value();
            container.read(appRouterProvider).go(QStringLiteral("/financials"));
            // The screen has been left: what follows uses only what was kept above.
            if (!session) co_return;
            // Printing has its own handler because the payment is stored by now. A failure that
            // reached the task's "Error: " prefix would read as if the payment itself had failed.
            try {
                db::AppDatabase& database = container.read(db::dbProvider);
                const PrintableHeader header = co_await loadPrintableHeader(database, *session);
                // A general payment passes no invoice, so the items are asked for without one.
                const std::optional<QString> paidInvoice =
                    shown->draft.payType == sales::PayType::Invoice ? shown->draft.invoiceId : std::nullopt;
                std::vector<sales::SalesDocumentLine> items =
                    co_await sales::receiptItemsOf(database, *session, paidInvoice);
                // The document is made from the saved rows and the copy taken at the save, not
                // from the form, which may already be gone.
                const sales::PaymentReceiptDocumentData data =
                    sales::paymentReceiptData(*receipt, shown->draft, shown->userName, std::move(items));
                printWithDialog(*target, sales::buildPaymentReceiptDocument(header, data, Fmt::of(container)),
                                sales::paymentReceiptJobName(data.receiptNumber));
            } catch (...) {
                // std::current_exception() holds the failure only inside this handler, so the text
                // is made here.
                const ScreenTaskOptions options{
                    .failurePrefix = QStringLiteral("The payment was saved but its receipt was not printed: ")};
                messages.show(MessageKind::error, screenFailureText(std::current_exception(), options));
            }
        },
        ScreenTaskOptions{.failurePrefix = QStringLiteral("Error: ")});
    // save() finishes together with the task, the printing included.
    co_await std::move(screenTask);
}

// Offers days from 1 January 2020 to 365 days after today: on 10 March 2025 the last one is 10
// March 2026. When nothing is picked, the date stays.
void PaymentReceiptScreen::pickReceiptDate() {
    const QDate today = container_.read(clockProvider).now().toLocalTime().date();
    if (const std::optional<QDate> picked =
            pickDate(this, controller_->receiptDate(), QDate(2020, 1, 1), today.addDays(365)))
        controller_->setReceiptDate(*picked);
}

// Writes the controller's whole visible state into the widgets, whatever has changed. It can be
// called at any moment on the screen's own data and reads nothing from the database.
void PaymentReceiptScreen::refresh() {
    // Checking a button below emits toggled(), which could lead through the controller's changed()
    // back here; the flag ends such a round at once. There must be no return between setting and
    // clearing it, or later refreshes would do nothing.
    if (refreshing_) return;
    refreshing_ = true;
    const PaymentReceiptController& c = *controller_;
    const bool forInvoice = c.payType() == sales::PayType::Invoice;

    header_->setVisible(c.signedIn());
    headerName_->setText(c.headerName().toUpper());
    headerEmail_->setText(c.email());

    // In an exclusive group the checked button ignores setChecked(false); it is checking the other
    // one that releases it. Both calls are needed, as either button may be the one to check.
    general_->setChecked(!forInvoice);
    invoice_->setChecked(forInvoice);

    // The customers, kept when they have not changed.
    if (customer_->count() != int(c.customers().size())) {
        customer_->clear();
        for (const db::Customer& customer : c.customers()) customer_->addItem(customer.name, customer.id);
    }
    // Set after the items, since clearing them loses the current one. An unknown id gives -1 from
    // findData(), as does no customer, and the placeholder is shown.
    customer_->setCurrentIndex(c.customerId() ? customer_->findData(*c.customerId()) : -1);
    date_->setText(c.receiptDate().toString(QStringLiteral("dd/MM/yyyy")));

    invoicesCard_->setVisible(forInvoice);
    found_->setVisible(c.customerId().has_value());
    found_->setText(QStringLiteral("%1 found").arg(qsizetype(c.invoices().size())));
    // The tiles are made again only for a new list: a tap on a tile keeps its list.
    QStringList listed;
    // The ids in their order stand for the list: tiles are rebuilt when an id is added, removed or
    // moved, and listedIds_ remembers what the tiles show.
    for (const db::Invoice& invoice : c.invoices()) listed << invoice.id;
    const bool newList = listed != listedIds_;
    if (newList) {
        invoices_->clear();
        listedIds_ = listed;
    }
    if (!c.customerId()) {
        info_->setText(tr("Select a customer above to see their unpaid invoices."));
    } else if (c.invoices().empty()) {
        info_->setText(QStringLiteral("\u2714 ") + tr("No outstanding invoices for this customer."));
    }
    // With a customer and invoices neither text above is set, and the label is hidden with its old
    // text.
    info_->setVisible(!c.customerId() || c.invoices().empty());
    // Figures and dates through shownFigure(), so that a tile reads them in
    // their English order right to left; a screen reader is read the plain text.
    const auto money = [&c](const kit::MoneyFigure& figure) {
        return shownFigure(kit::figureText(figure, [&c](Money m) { return c.money(m); }));
    };
    for (const db::Invoice& invoice : c.invoices()) {
        if (!newList) break;
        QString text = shownFigure(invoice.invoiceNumber) + QStringLiteral("  \u2014  ") + money(c.remainingFor(invoice));
        text += QStringLiteral("\nIssued: ") + shownFigure(invoice.issueDate);
        if (invoice.dueDate) text += QStringLiteral("  \u2022  Due: ") + shownFigure(*invoice.dueDate);
        const kit::MoneyFigure paid = c.paidFor(invoice);
        // The range is tested first because a figure beyond it has no amount to dereference. The
        // part is left out when nothing was paid: with 400 paid of 1000 the tile shows 600 as
        // remaining and 400 as paid, and an untouched invoice shows just its total.
        if (!paid.inRange() || *paid.amount() > Money()) text += QStringLiteral("  \u2022  Paid: ") + money(paid);
        text += QStringLiteral("  \u2022  ") + invoice.status;
        auto* item = new QListWidgetItem(text, invoices_);
        // The id ties the tile to its invoice for the click handler and for the selection below.
        item->setData(Qt::UserRole, invoice.id);
        item->setData(Qt::AccessibleTextRole, withoutIsolates(text));
    }
    for (int i = 0; i < invoices_->count(); ++i) {
        QListWidgetItem* item = invoices_->item(i);
        // The controller's choice decides the selection on each refresh, even though a click has
        // already marked a tile. With no invoice chosen the empty optional equals no id, so no
        // tile is selected.
        item->setSelected(c.invoiceId() == item->data(Qt::UserRole).toString());
    }
    if (newList) {
        // As tall as its tiles, up to a scrolling height.
        int height = 2 * invoices_->frameWidth();
        for (int i = 0; i < invoices_->count(); ++i) height += invoices_->sizeHintForRow(i) + 2 * invoices_->spacing();
        invoices_->setFixedHeight(std::min(height + 4, 320));
    }
    invoices_->setVisible(!c.invoices().empty() && c.customerId().has_value());
    payToggles_->setVisible(c.invoiceId().has_value());
    // The controller already holds this state, so the toggled() handlers that run here find
    // nothing to change.
    full_->setChecked(!c.partial());
    partial_->setChecked(c.partial());
    full_->setText(tr("Full Payment") + QLatin1Char('\n') + money(c.remaining()));
    partial_->setText(tr("Partial Payment") + QLatin1Char('\n') + tr("Enter amount below"));

    // Written only when it differs, because setText() moves the cursor to the end. While the user
    // types, the controller holds the same text and the field is left alone.
    if (amount_->text() != c.amountText()) amount_->setText(c.amountText());
    // For a full payment the field shows the filled amount and takes no typing, so the two cannot
    // drift apart.
    amount_->setReadOnly(!c.amountEditable());
    amountError_->setMessage(c.amountError().isEmpty() ? std::nullopt : std::optional<QString>(c.amountError()));
    words_->setText(c.amountInWords());
    method_->setCurrentText(c.paymentMethod());
    bankBox_->setVisible(c.bankNameShown());

    // The button is told only about a change of state, not on each refresh during a save.
    if (save_->isBusy() != c.saving()) save_->setBusy(c.saving());
    refreshing_ = false;
}

}  // namespace vx
