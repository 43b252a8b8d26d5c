/*
 * Holds the form that records a deposit and the screen that shows one ledger, each drawing itself
 * from a controller it owns. The controller's changed signal leads to refresh(), which copies its
 * state into the widgets; user actions go the other way, as tasks started through runScreenTask.
 * These tasks can end after their widget has gone, so they hold guarded pointers and copies
 * instead of using the widget directly. The ledger screen opens the form itself and reads its
 * lines again once the form finishes, whether or not anything was saved.
 */
#include "presentation/reports/deposit_screen.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/formatters.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/print/system_print_target.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/reports/statements_widgets.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace vx {

namespace {

// The Transactions figure keeps this colour in every ledger, while the Deposits figure takes the
// ledger's own.
const QColor kTransactionsBlue = QColor::fromRgba(0xFF3B82F6);

// Makes one caption-and-figure box. The description for screen readers gets the value as it came,
// while the visible label gets it through shownFigure(). Both labels are plain text, so a value
// that looks like markup is shown as written.
QWidget* depositSummaryChip(const QString& label, const QString& value, const QColor& colour, QWidget* parent) {
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("depositChip"));
    chip->setAccessibleName(label);
    chip->setAccessibleDescription(value);
    chip->setStyleSheet(QStringLiteral("#depositChip { background: white; border: 1px solid #E0E0E0; border-radius: 10px; }"));
    auto* column = new QVBoxLayout(chip);
    auto* caption = new QLabel(label, chip);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(QStringLiteral("color: #757575;"));
    auto* amount = new QLabel(shownFigure(value), chip);
    amount->setTextFormat(Qt::PlainText);
    amount->setObjectName(QStringLiteral("depositChipValue"));
    amount->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(cssColor(colour)));
    column->addWidget(caption);
    column->addWidget(amount);
    return chip;
}

}  // namespace

// Builds the fields, connects the controller and only then starts reading the customers, so that
// the change signalled by that read reaches refresh(). The form can be filled in before the
// customers arrive.
RecordDepositDialog::RecordDepositDialog(ProviderContainer& container, reports::LedgerType type, QDate today,
                                         QWidget* parent)
    : QDialog(parent), container_(container), controller_(new DepositFormController(container, type, this)),
      today_(today), date_(today) {
    const reports::LedgerTypeInfo& info = reports::ledgerTypeInfo(type);
    const QString title = reports::recordDepositTitle(type);
    setObjectName(QStringLiteral("RecordDepositDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(themedLabel(title, "title", this));
    auto* form = new QFormLayout;
    column->addLayout(form);

    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    // Without a session the field still names a currency, with UGX as the fallback.
    const QString currency = session ? session->currency : QStringLiteral("UGX");
    amount_ = new QLineEdit(this);
    amount_->setObjectName(QStringLiteral("depositAmount"));
    amount_->setAccessibleName(tr("Amount *"));
    amount_->setPlaceholderText(currency + QStringLiteral(" "));
    amountError_ = new FieldError(amount_, this);
    auto* amountBox = new QVBoxLayout;
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(currency + QStringLiteral(" "), this));
    amountRow->addWidget(amount_, 1);
    amountBox->addLayout(amountRow);
    amountBox->addWidget(amountError_);
    form->addRow(tr("Amount *"), amountBox);

    customer_ = new ChoiceBox(this);
    customer_->setObjectName(QStringLiteral("depositCustomer"));
    customer_->setAccessibleName(tr("Customer (optional)"));
    // This entry stays at position 0 and carries no data. fields() reads position 0 as no
    // customer, and refresh() replaces only the entries after it.
    customer_->addItem(tr("\u2014 None \u2014"));
    form->addRow(tr("Customer (optional)"), customer_);

    reference_ = new QLineEdit(this);
    reference_->setAccessibleName(tr("Document Number / Cheque No."));
    form->addRow(tr("Document Number / Cheque No."), reference_);
    bank_ = new QLineEdit(this);
    bank_->setAccessibleName(tr("Bank Name"));
    form->addRow(tr("Bank Name"), bank_);
    dateButton_ = new QPushButton(this);
    dateButton_->setObjectName(QStringLiteral("depositDate"));
    // Enter in a field is no click of the dialog's first button: the picker
    // opens by its own button alone.
    dateButton_->setAutoDefault(false);
    form->addRow(tr("Date"), dateButton_);
    notes_ = new QPlainTextEdit(this);
    notes_->setAccessibleName(tr("Description / Notes"));
    // Tab moves on to the next field instead of typing a tab character into the notes.
    notes_->setTabChangesFocus(true);
    notes_->setMaximumHeight(64);
    form->addRow(tr("Description / Notes"), notes_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAccessibleName(tr("Cancel"));
    cancel->setAutoDefault(false);
    save_ = new BusyButton(tr("Save Deposit"), this);
    save_->setObjectName(QStringLiteral("saveDeposit"));
    save_->setAccessibleName(tr("Save Deposit"));
    save_->setAutoDefault(false);
    save_->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(cssColor(QColor::fromRgba(info.colour))));
    // A button with the action role does not make the box accept the dialog, so a click only runs
    // save(), and the form closes once the deposit has been written.
    buttons->addButton(save_, QDialogButtonBox::ActionRole);
    column->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &RecordDepositDialog::save);
    connect(dateButton_, &QPushButton::clicked, this, [this] {
        // The latest day offered is tomorrow, worked out at each click: on 10 March the picker
        // goes up to 11 March. When no day is picked the date stays as it was.
        const QDate last = container_.read(clockProvider).now().addDays(1).date();
        if (const std::optional<QDate> picked = pickDate(this, date_, QDate(2020, 1, 1), last)) setDate(*picked);
    });
    connect(controller_, &DepositFormController::changed, this, &RecordDepositDialog::refresh);
    // Gives the date button its first text and accessible name; until here it has neither.
    setDate(today);
    amount_->setFocus();
    // The deposit is saved by its button: Enter in a field neither saves it
    // nor clicks any other button; on a focused button it clicks that one.
    ignoreEnterInFields(this);

    // The controller is a child of the dialog and goes with it, so the task checks the guarded
    // pointer before it uses it.
    QPointer<DepositFormController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->loadCustomers();
    });
}

// Keeps the stored date, the button's text and its accessible name in step. A date change has to
// come through here, as fields() sends date_ and not the text on the button.
void RecordDepositDialog::setDate(QDate date) {
    date_ = date;
    dateButton_->setText(date.toString(QStringLiteral("dd/MM/yyyy")));
    dateButton_->setAccessibleName(tr("Date %1").arg(dateButton_->text()));
}

DepositFields RecordDepositDialog::fields() const {
    const int index = customer_->currentIndex();
    std::optional<QString> customer;
    // Position 0 is the None entry and -1 means nothing is selected; both leave the customer
    // unset. Later positions carry the customer's id, so position 2 gives the id of the second
    // customer.
    if (index > 0) customer = customer_->itemData(index).toString();
    return DepositFields{.amount = amount_->text(),
                         .customerId = customer,
                         .reference = reference_->text(),
                         .bankName = bank_->text(),
                         .notes = notes_->toPlainText(),
                         .date = date_};
}

// Runs on each changed signal, which also comes for reasons that have nothing to do with the
// customers, so the typed fields are left alone and the customer list is refilled only when its
// size differs.
void RecordDepositDialog::refresh() {
    const DepositFormController& c = *controller_;
    // The box holds the None entry plus the customers: 3 customers make 4 entries. Before they are
    // read, 0 customers match the single None entry and nothing is refilled.
    if (customer_->count() != qsizetype(c.customers().size()) + 1) {
        // Refilling would lose the selection, so the chosen id is noted first and looked up again
        // afterwards. When it is not found, or is the None entry, the box returns to position 0.
        const QString chosen = customer_->currentData().toString();
        while (customer_->count() > 1) customer_->removeItem(1);
        for (const reports::DepositCustomer& customer : c.customers()) customer_->addItem(customer.name, customer.id);
        const int again = customer_->findData(chosen);
        customer_->setCurrentIndex(again > 0 ? again : 0);
    }
    // An empty message is passed on as no message, which clears the mark a refused amount left on
    // the field.
    amountError_->setMessage(c.amountError().isEmpty() ? std::nullopt : std::optional<QString>(c.amountError()));
    save_->setBusy(c.saving());
}

// Takes what the task needs before it starts: the fields as typed now, so later edits do not
// change what is saved, and the container and type, so that the end of the task need not read them
// from a dialog that may be gone.
void RecordDepositDialog::save() {
    QPointer<DepositFormController> c(controller_);
    QPointer<RecordDepositDialog> self(this);
    ProviderContainer& container = container_;
    const DepositFields typed = fields();
    const reports::LedgerType type = controller_->type();
    runScreenTask(
        this,
        [c, self, &container, typed, type](ScreenScope& scope) -> QCoro::Task<void> {
            if (!c) co_return;
            QCoro::Task<bool> saving = c->save(typed);
            const bool saved = co_await std::move(saving);
            // A false result means the amount was refused. Its message has reached the field
            // through refresh(), so only the focus is moved there, and the form stays open.
            if (!saved) {
                if (self) FieldError::focusFirst({self->amountError()});
                co_return;
            }
            if (!scope.shown()) co_return;
            // The dialog is closed before the message is shown. With delete-on-close set, closing
            // can end its life, which is why the message is built from the captured container and
            // type.
            if (self) self->accept();
            container.read(windowMessagesProvider).show(MessageKind::success, reports::depositRecordedMessage(type), 4000);
        },
        ScreenTaskOptions{.failurePrefix = tr("Failed to save: ")});
}

// Connects the controller, the pages and the buttons before the first read, so that its progress
// and its result are both drawn.
DepositLedgerScreen::DepositLedgerScreen(ProviderContainer& container, reports::LedgerType type, PrintTarget* target,
                                         QWidget* parent)
    : QWidget(parent), container_(container), controller_(new DepositLedgerController(container, type, this)),
      target_(target) {
    setObjectName(QStringLiteral("LedgerDetailScreen"));
    // A print target passed in belongs to the caller and has to outlive the screen. Without one
    // the screen makes its own and keeps it in ownTarget_; target_ is set either way, so
    // exportPdf() can use it without a check.
    if (!target_) {
        ownTarget_ = std::make_unique<SystemPrintTarget>(this);
        target_ = ownTarget_.get();
    }
    const reports::LedgerTypeInfo& info = controller_->info();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(themedLabel(info.label, "heading", this), 1);
    export_ = new ReportExportButton(this);
    top->addWidget(export_);
    record_ = new QPushButton(tr("Record Deposit"), this);
    record_->setObjectName(QStringLiteral("recordDeposit"));
    record_->setAccessibleName(tr("Record Deposit"));
    record_->setAutoDefault(false);
    record_->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(cssColor(QColor::fromRgba(info.colour))));
    top->addWidget(record_);
    root->addLayout(top);
    pages_ = new ReportPages(tr("Loading the ledger"), this);
    root->addWidget(pages_, 1);
    connect(controller_, &ReportController::changed, this, &DepositLedgerScreen::refresh);
    connect(pages_, &ReportPages::retryRequested, this, &DepositLedgerScreen::load);
    connect(record_, &QPushButton::clicked, this, &DepositLedgerScreen::openRecordDeposit);
    connect(export_, &ReportExportButton::pdfChosen, this, &DepositLedgerScreen::exportPdf);
    connect(export_, &ReportExportButton::csvChosen, this, &DepositLedgerScreen::exportCsv);
    // Draws the state before the read begins; later drawings come from the controller's changed
    // signal.
    refresh();
    load();
}

// Defined here and not in the header because the header only declares PrintTarget, and destroying
// the owned target needs the full type.
DepositLedgerScreen::~DepositLedgerScreen() = default;

// Serves the first read, the retry button and the end of each deposit dialog alike.
void DepositLedgerScreen::load() {
    QPointer<DepositLedgerController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->load();
    });
}

RecordDepositDialog* DepositLedgerScreen::openRecordDeposit() {
    const QDate today = container_.read(clockProvider).now().date();
    auto* dialog = new RecordDepositDialog(container_, controller_->info().type, today, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The finished signal comes for a cancelled dialog as well as a saved one, so the ledger is
    // read again in both cases. The returned dialog deletes itself on closing; a caller must not
    // keep the pointer past that.
    connect(dialog, &QDialog::finished, this, &DepositLedgerScreen::load);
    dialog->open();
    return dialog;
}

// The rows come from the controller and not from the table on screen, so they do not carry the
// display changes made for the cells.
void DepositLedgerScreen::exportPdf() {
    printReport(container_, *target_, reports::depositLedgerDocument(controller_->info().label, controller_->exportRows()));
}

void DepositLedgerScreen::exportCsv() { copyReportCsv(container_, controller_->exportCsv()); }

// Picks the page to show. With no ledger read yet it is the loading or the failure page. With one,
// a running reload falls through and draws the lines already held, and only a finished reload with
// an error gives way to the failure page.
void DepositLedgerScreen::refresh() {
    const DepositLedgerController& c = *controller_;
    if (!c.ledger()) {
        if (c.loading()) return pages_->showLoading();
        return pages_->showFailure(c.error());
    }
    if (!c.loading() && !c.error().isEmpty()) return pages_->showFailure(c.error());
    const reports::DepositLedger& ledger = *c.ledger();
    const reports::LedgerTypeInfo& info = c.info();
    const QColor colour = QColor::fromRgba(info.colour);

    // The body is built anew on each drawing and not updated in place, so nothing such as a
    // selected row carries over from the previous one.
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* chips = new QHBoxLayout;
    chips->addWidget(depositSummaryChip(tr("Deposits"), c.money(ledger.totalDeposits), colour, body), 1);
    // Only a ledger type with a transaction method has transactions to total; for the others the
    // Deposits figure stands alone.
    if (info.transactionMethod)
        chips->addWidget(depositSummaryChip(tr("Transactions"), c.money(ledger.totalTransactions), kTransactionsBlue, body), 1);
    column->addLayout(chips);
    if (ledger.lines.empty()) {
        auto* none = new QLabel(tr("No entries found"), body);
        none->setObjectName(QStringLiteral("noEntries"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        // table() then gives null, so callers can tell an empty ledger from one with rows.
        table_ = nullptr;
    } else {
        const QStringList headings{tr("BUYER NAME"), tr("BRANCH"),    tr("DOCUMENT NUMBER"), tr("DESCRIPTION"),
                                   tr("BANK NAME"),  tr("DATE"),      tr("AMOUNT")};
        table_ = new QTableWidget(int(ledger.lines.size()), int(headings.size()), body);
        table_->setObjectName(QStringLiteral("depositLedgerTable"));
        table_->setAccessibleName(info.label);
        table_->setHorizontalHeaderLabels(headings);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->verticalHeader()->hide();
        // The columns share the width evenly, so long text can be cut short; the tooltip set on
        // each cell holds it in full.
        table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table_->setMinimumHeight(320);
        const Fmt fmt = c.fmt();
        int r = 0;
        for (const reports::DepositLedgerLine& line : ledger.lines) {
            // The cells follow the order of the headings above. The date is at position 5 and the
            // amount at position 6, and the loop below picks them by number, so moving a column
            // means changing all three places.
            const QStringList cells{line.buyerName, line.branch,   line.documentNumber,   line.description,
                                    line.bankName,  line.date,     fmt.money(line.amount)};
            for (int k = 0; k < cells.size(); ++k) {
                // The date and the amount read in their English order right to left.
                const bool figure = k == 5 || k == 6;
                auto* item = new QTableWidgetItem(figure ? shownFigure(cells[k]) : cells[k]);
                item->setToolTip(cells[k]);
                // Screen readers get the figure as formatted, without what shownFigure() does to
                // it for display.
                if (figure) item->setData(Qt::AccessibleTextRole, cells[k]);
                if (k == 6) {
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    item->setForeground(colour);
                }
                table_->setItem(r, k, item);
            }
            ++r;
        }
        column->addWidget(table_, 1);
    }
    pages_->showBody(body);
    // Reached only when a body is drawn; the loading and failure pages return earlier and leave
    // the notice as it was.
    figuresNotice_.follow(this, ledger.anyBeyondRange());
}

}  // namespace vx
