/*
 * Shows the debtors in a paged table with their total, a count and a search, opens sheets with one
 * debtor's invoices or transactions, and exports the list. The search field calls the controller,
 * which answers with changed(); refresh() then redraws the figures and picks one of four stacked
 * views, while the table model resets itself. Rows coming from the table are positions in the page
 * and go through entryAt() to reach a debtor. Work that waits for the database runs as a screen
 * task and copies what it needs from a debtor before the wait.
 */
#include "presentation/sales/debtors_screen.h"

#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/print/system_print_target.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/paged_table.h"
#include "presentation/kit/widgets/reading_order.h"
#include "services/print/print_service.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

namespace vx {

namespace {

// Red marks what is owed (the total, the badge, the amount column, the balances in the invoice
// sheet); green marks paid parts and transaction amounts.
const QColor kOwedRed(0xDC, 0x26, 0x26);
const QColor kPaidGreen(0x16, 0xA3, 0x4A);

// The latest invoice's number, with the count of the others on a second line: three invoices give
// the number and "+2 more", a single one just the number. The size is made signed before 1 is
// taken off, so an empty list gives -1 and not a huge count.
QString invoiceNumberCell(const DebtorEntry& entry) {
    const db::Invoice* latest = entry.latestInvoice();
    if (!latest) return QStringLiteral("-");
    const auto more = qsizetype(entry.invoices().size()) - 1;
    return more >= 1 ? QStringLiteral("%1\n+%2 more").arg(latest->invoiceNumber).arg(more) : latest->invoiceNumber;
}

// A sheet's line: a title over a grey subtitle, an amount on the right.
void addSheetLine(QListWidget* list, const QString& title, const QString& subtitle, const QString& amount) {
    // The list is the parent of both the item and the line widget, so it frees them and the caller
    // keeps nothing.
    auto* item = new QListWidgetItem(list);
    auto* line = new QWidget(list);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(8, 6, 8, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(title, line);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(heading);
    auto* below = new QLabel(subtitle, line);
    below->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    below->setWordWrap(true);
    texts->addWidget(below);
    row->addLayout(texts, 1);
    auto* right = new QLabel(amount, line);
    // Because this label reads markup, a caller must escape any plain text it puts into the
    // amount, as both sheets do with toHtmlEscaped().
    right->setTextFormat(Qt::RichText);  // the amounts are composed markup; the names beside them are plain
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(right);
    item->setText(title);  // what a screen reader reads
    item->setData(Qt::AccessibleTextRole, title + QLatin1Char(' ') + subtitle);
    // The item's own text is there for assistive tools; drawn in a visible colour it would show
    // through behind the labels of the line widget.
    item->setForeground(Qt::transparent);
    // Taken after the labels are filled, since a list does not size its rows from the widget set
    // on an item. Without the hint the two text lines would be cut.
    item->setSizeHint(line->sizeHint());
    list->setItemWidget(item, line);
}

}  // namespace

// --- Model -----------------------------------------------------------------------

DebtorsTableModel::DebtorsTableModel(DebtorsController& controller, QObject* parent)
    : WindowedTableModel(parent), controller_(controller) {
    // changed() can mean another count or other debtors, so the whole model resets. Windows that
    // arrive later leave the count alone and need just a repaint of their rows.
    resetOn(&controller_, &DebtorsController::changed);
    // A window of debtors read after the view asked for it.
    repaintArrivals(controller_.lines());
}

int DebtorsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : controller_.shownCount();
}

int DebtorsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant DebtorsTableModel::data(const QModelIndex& index, int role) const {
    // An index may be older than the last search, so its row is checked against the present count
    // before the controller is asked.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Asking is what makes the controller read a missing window, so drawing a row also starts the
    // loading of its data.
    const DebtorEntry* shown = controller_.shownAt(index.row());
    // A debtor whose window is being read is drawn empty until it arrives.
    if (!shown) return {};
    const DebtorEntry& entry = *shown;
    const db::Invoice* latest = entry.latestInvoice();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
            case Name:
                // The phone goes on a second line of the same cell; the screen's row heights
                // follow the contents to make room for it. A missing or empty phone leaves the
                // name alone.
                return entry.customer().phone && !entry.customer().phone->isEmpty()
                           ? entry.customer().name + QLatin1Char('\n') + *entry.customer().phone
                           : entry.customer().name;
            case Invoice: return invoiceNumberCell(entry);
            case Branch: return entry.latestBranch();
            case Cashier: return entry.latestCashier();
            case InvoiceDate: return latest ? latest->issueDate : QStringLiteral("-");
            case AmountDue: return controller_.money(entry.totalDue());
            case DueDate: return latest ? controller_.dueText(*latest) : QStringLiteral("-");
            default: return {};
        }
    }
    if (role == Qt::TextAlignmentRole) {
        // Relies on the order of the Column enum: InvoiceDate and the columns after it are
        // centred, those before it go left. A new column's place in the enum decides its
        // alignment.
        const bool centred = index.column() >= InvoiceDate;
        return centred ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::ForegroundRole && index.column() == AmountDue) return kOwedRed;
    if (role == Qt::FontRole && index.column() == AmountDue) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

QVariant DebtorsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case Name: return tr("NAME");
        case Invoice: return tr("INVOICE NUMBER");
        case Branch: return tr("BRANCH");
        case Cashier: return tr("CASHIER");
        case InvoiceDate: return tr("INVOICE DATE");
        case AmountDue: return tr("AMOUNT DUE");
        case DueDate: return tr("DUE DATE");
        default: return {};
    }
}

// --- Screen ----------------------------------------------------------------------

DebtorsScreen::DebtorsScreen(ProviderContainer& container, PrintTarget* target, QWidget* parent)
    : QWidget(parent), container_(container), target_(target) {
    setObjectName(QStringLiteral("DebtorsScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // target_ is what the exports use in either case. A target passed in stays the caller's and
    // must outlive the screen's use of it; ownTarget_ is filled just when none was given.
    if (!target_) {
        ownTarget_ = std::make_unique<SystemPrintTarget>(this);
        target_ = ownTarget_.get();
    }
    // The controller comes first, because the model keeps a reference to it and connects to its
    // signal. Both are children of the screen.
    controller_ = new DebtorsController(container, this);
    model_ = new DebtorsTableModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(10);

    // Title and actions.
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(themedLabel(tr("Debtors"), "heading", this), 1);
    export_ = new QToolButton(this);
    export_->setText(tr("Export"));
    export_->setToolTip(tr("Export debtors"));
    export_->setAccessibleName(tr("Export debtors"));
    export_->setPopupMode(QToolButton::InstantPopup);
    export_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(export_);
    // The returned task is dropped here. A QCoro task starts when it is called and does not need
    // its handle to go on, so the export still runs.
    connect(menu->addAction(tr("Export to PDF")), &QAction::triggered, this, [this] { exportPdf(); });
    connect(menu->addAction(tr("Export to Excel CSV")), &QAction::triggered, this, [this] { exportCsv(); });
    export_->setMenu(menu);
    titleRow->addWidget(export_);
    auto* invoiceList = new QPushButton(appIcon(AppIcon::Receipt, QColor(0x1e, 0x63, 0xc9), 16), tr("Invoice List"), this);
    invoiceList->setAccessibleName(tr("Invoice List"));
    connect(invoiceList, &QPushButton::clicked, this,
            [this] { container_.read(appRouterProvider).go(QStringLiteral("/invoices/list")); });
    titleRow->addWidget(invoiceList);
    root->addLayout(titleRow);

    // What the search keeps owes.
    auto* summary = new QFrame(this);
    summary->setProperty("vxRole", QStringLiteral("card"));
    auto* summaryRow = new QHBoxLayout(summary);
    auto* totals = new QVBoxLayout;
    totals->addWidget(themedLabel(tr("Total Outstanding"), "bodySmall", summary));
    total_ = new QLabel(summary);
    total_->setAccessibleName(tr("Total Outstanding"));
    total_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px; color: %1;").arg(kOwedRed.name()));
    totals->addWidget(total_);
    summaryRow->addLayout(totals, 1);
    badge_ = new QLabel(summary);
    badge_->setAccessibleName(tr("Debtors count"));
    badge_->setStyleSheet(QStringLiteral("padding: 4px 10px; border-radius: 10px; background: #fee2e2; color: %1;")
                              .arg(kOwedRed.name()));
    summaryRow->addWidget(badge_);
    root->addWidget(summary);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search debtors..."));
    search_->setAccessibleName(tr("Search debtors"));
    search_->setClearButtonEnabled(true);
    addFieldIcon(search_, appIcon(AppIcon::Search, QColor(0x6b, 0x72, 0x80), 16), tr("Search"));
    root->addWidget(search_);

    // Four views share this place, and refresh() chooses between them: loading, an error text, the
    // empty notice and the table.
    stack_ = new QStackedWidget(this);
    loadingView_ = themedLabel(tr("Loading debtors..."), "muted", stack_);
    static_cast<QLabel*>(loadingView_)->setAlignment(Qt::AlignCenter);
    stack_->addWidget(loadingView_);
    stateText_ = new QLabel(stack_);
    stateText_->setAlignment(Qt::AlignCenter);
    stateText_->setWordWrap(true);
    stack_->addWidget(stateText_);
    emptyView_ = new QWidget(stack_);
    {
        auto* column = new QVBoxLayout(emptyView_);
        column->addStretch(1);
        auto* mark = new QLabel(emptyView_);
        mark->setPixmap(appIcon(AppIcon::Bank, QColor(0x9c, 0xa3, 0xaf), 48).pixmap(48, 48));
        mark->setAlignment(Qt::AlignCenter);
        column->addWidget(mark);
        auto* none = themedLabel(tr("No outstanding debts"), "cardTitle", emptyView_);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        auto* upToDate = themedLabel(tr("All customers are up to date"), "muted", emptyView_);
        upToDate->setAlignment(Qt::AlignCenter);
        column->addWidget(upToDate);
        column->addStretch(1);
    }
    stack_->addWidget(emptyView_);
    tableView_ = new QWidget(stack_);
    {
        auto* column = new QVBoxLayout(tableView_);
        column->setContentsMargins(0, 0, 0, 0);
        table_ = new PagedTable({10}, tableView_);
        // The paged table shows one page of the model at a time, so the row numbers its view
        // reports count from the top of the page, not of the whole list.
        table_->setSourceModel(model_);
        QTableView* view = table_->view();
        view->setAccessibleName(tr("Debtors"));
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setWordWrap(true);
        // Names with a phone and invoice cells with "+2 more" take two lines; a fixed row height
        // would hide the second.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        column->addWidget(table_, 1);
        auto* actions = new QHBoxLayout;
        invoices_ = new QPushButton(tr("Invoices"), tableView_);
        invoices_->setAccessibleName(tr("Invoices of the chosen debtor"));
        transactions_ = new QPushButton(tr("Transactions"), tableView_);
        transactions_->setAccessibleName(tr("Transactions of the chosen debtor"));
        actions->addWidget(invoices_);
        actions->addWidget(transactions_);
        actions->addStretch(1);
        column->addLayout(actions);
        // Row of the current cell in the page, or -1 when there is none. The two buttons are
        // enabled by the number of debtors, not by a selection, so a click with nothing chosen has
        // to be caught here.
        const auto currentRow = [view] { return view->currentIndex().isValid() ? view->currentIndex().row() : -1; };
        connect(invoices_, &QPushButton::clicked, this, [this, currentRow] {
            if (currentRow() >= 0) openInvoices(currentRow());
        });
        connect(transactions_, &QPushButton::clicked, this, [this, currentRow] {
            if (currentRow() >= 0) openTransactions(currentRow());
        });
        connect(view, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { openInvoices(index.row()); });
        // Return and Enter do the same as a double click, so the invoices can be reached without a
        // mouse.
        installRowActionKeys(view, {Qt::Key_Return, Qt::Key_Enter}, [this](int row) { openInvoices(row); }, {});
    }
    stack_->addWidget(tableView_);
    root->addWidget(stack_, 1);

    footer_ = themedLabel(QString(), "muted", this);
    footer_->setAccessibleName(tr("Debtors shown"));
    root->addWidget(footer_);

    // The list follows the search; a new search returns to the first page.
    search_->setText(QString());
    // Each edit by the user starts a new read. textEdited is not emitted for setText(), so text
    // set by code does not pass through here.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        controller_->setSearch(text);
        table_->setPage(0);
    });
    connect(controller_, &DebtorsController::changed, this, &DebtorsScreen::refresh);
    // The controller began its first read in its own constructor, before the connection above
    // existed, so the first state has to be drawn by hand.
    refresh();
}

// Defaulted here, where the print target's headers are included, since destroying ownTarget_ needs
// the complete type.
DebtorsScreen::~DebtorsScreen() = default;

QWidget* DebtorsScreen::currentView() const { return stack_->currentWidget(); }

// Runs after each changed() and once from the constructor. It takes everything from the controller
// and keeps no state of its own besides the notice, so it may be called at any time.
void DebtorsScreen::refresh() {
    const qsizetype count = controller_->shownCount();
    // The figures of a read that succeeded: before the first one, and beside
    // the error of a failed first one, none ("—" and no count), never a 0.
    const bool read = controller_->loaded();
    total_->setText(read ? shownFigure(controller_->money(controller_->totalOutstanding())) : kit::beyondRangeText());
    // Followed once there is a real total; the flag is true while that total is beyond range.
    // Before the first read the dash stands for "not known yet" and must not raise the notice.
    if (read) figuresNotice_.follow(this, !controller_->totalOutstanding().inRange());
    const QString counted = read ? QStringLiteral("%1 debtors").arg(count) : QString();
    badge_->setText(counted);
    badge_->setVisible(read);
    footer_->setText(counted);
    export_->setVisible(controller_->loaded());
    invoices_->setEnabled(count > 0);
    transactions_->setEnabled(count > 0);
    // The order matters. Loading and error views appear just until the first successful read;
    // afterwards a new search or a failed read leaves the table or the empty notice in place. The
    // count is looked at last, since a count of 0 before the first read says nothing about the
    // debtors.
    if (controller_->loading() && !controller_->loaded()) {
        stack_->setCurrentWidget(loadingView_);
    } else if (!controller_->error().isEmpty() && !controller_->loaded()) {
        stateText_->setText(controller_->error());
        stack_->setCurrentWidget(stateText_);
    } else if (count == 0) {
        stack_->setCurrentWidget(emptyView_);
    } else {
        stack_->setCurrentWidget(tableView_);
    }
}

const DebtorEntry* DebtorsScreen::entryAt(int row) const {
    // Turns a row of the page into a position in the whole list: with firstRow() at 20, row 4 is
    // position 24, which is null if there are 24 debtors (0 to 23). The row is checked by itself
    // too, as -1 would otherwise give 19, a debtor of the page before. A debtor whose window has
    // not been read is null as well.
    const int source = table_->pages()->firstRow() + row;
    if (row < 0 || source >= controller_->shownCount()) return nullptr;
    return controller_->shownAt(source);
}

QDialog* DebtorsScreen::makeSheet(const QString& title) {
    // One sheet at a time. deleteLater() leaves the former sheet alive until control returns to
    // the event loop, so a handler of that sheet that is still running can finish.
    if (sheet_) sheet_->deleteLater();
    sheet_ = new QDialog(this);
    // The sheet deletes itself when closed, so callers must not use the returned pointer after
    // that.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->setWindowTitle(title);
    sheet_->setMinimumWidth(500);
    // Both sheet builders cast the dialog's layout back to QVBoxLayout to add their content;
    // another layout type here would break those casts.
    auto* column = new QVBoxLayout(sheet_);
    column->addWidget(themedLabel(title, "cardTitle", sheet_));
    return sheet_;
}

QDialog* DebtorsScreen::openInvoices(int row) {
    // The pointer leads into the controller's window. It can be used directly here because the
    // sheet is built in one go, with no wait during which the list could be replaced.
    const DebtorEntry* entry = entryAt(row);
    if (!entry) return nullptr;
    QDialog* sheet = makeSheet(QStringLiteral("Invoices \u2014 ") + entry->customer().name);
    auto* column = static_cast<QVBoxLayout*>(sheet->layout());
    if (entry->invoices().empty()) {
        column->addWidget(themedLabel(tr("No unpaid invoices"), "muted", sheet));
    } else {
        auto* list = new QListWidget(sheet);
        list->setAccessibleName(tr("Unpaid invoices"));
        for (const db::Invoice& invoice : entry->invoices()) {
            // Colour and amount go into one arg() call, which fills both places in a single pass,
            // so a percent sign inside the money text is not taken for a placeholder.
            QString amount = QStringLiteral("<b style='color:%1'>%2</b>")
                                 .arg(kOwedRed.name(), shownFigure(controller_->money(entry->balanceFor(invoice))).toHtmlEscaped());
            const kit::MoneyFigure paid = entry->paidFor(invoice);
            // A figure beyond range has no amount to compare, so the range is tested before
            // amount() is read. Such a figure still gets its "Paid" line; a paid sum of zero
            // leaves the line out.
            if (!paid.inRange() || *paid.amount() > Money())
                amount += QStringLiteral("<br><span style='color:%1'>Paid: %2</span>")
                              .arg(kPaidGreen.name(), shownFigure(controller_->money(entry->paidFor(invoice))).toHtmlEscaped());
            // The dates appear as stored, unlike the table's due column, which puts them in words;
            // a missing due date becomes "-".
            addSheetLine(list, invoice.invoiceNumber,
                         QStringLiteral("Branch: %1  \u2022  Cashier: %2\nIssued: %3  \u2022  Due: %4")
                             .arg(entry->branchFor(invoice), entry->cashierFor(invoice), invoice.issueDate,
                                  invoice.dueDate ? *invoice.dueDate : QStringLiteral("-")),
                         amount);
        }
        column->addWidget(list, 1);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(tr("Close"));
    // The Close button has the reject role, so it emits rejected. QDialog::reject() closes the
    // sheet, which then deletes itself.
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    column->addWidget(buttons);
    // open() makes the sheet modal to its window and returns at once, so the caller gets the sheet
    // while it is still showing.
    sheet->open();
    return sheet;
}

QCoro::Task<void> DebtorsScreen::openTransactions(int row) {
    const DebtorEntry* entry = entryAt(row);
    if (!entry) co_return;
    // Copied before the wait: the entry belongs to the controller's window, and a new search or a
    // committed write may replace it while the transactions are being read.
    const QString customerId = entry->customer().id;
    const QString name = entry->customer().name;
    DebtorsController* controller = controller_;
    QCoro::Task<void> screenTask = runScreenTask(
        this, [this, controller, customerId, name](ScreenScope& scope) -> QCoro::Task<void> {
        std::vector<db::Transaction> rows;
        QString failure;
        try {
            rows = co_await scope.step(controller->transactionsOf(customerId));
        } catch (const ScreenClosed&) {
            // Passed on as it is, so that a closed screen is not mistaken for a failed read and no
            // sheet is built for it.
            throw;
        } catch (...) {
            // The sheet says why in place of the list: never "No transactions found".
            failure = userMessageOf(std::current_exception());
            // A failed read has not confirmed that the screen is still there, and the sheet below
            // is made as a child of the screen, so this comes before makeSheet().
            scope.ensureShown();
        }
        QDialog* sheet = makeSheet(QStringLiteral("Transactions \u2014 ") + name);
        auto* column = static_cast<QVBoxLayout*>(sheet->layout());
        // The failure is tested first because rows is empty after a failed read too, and would
        // otherwise pass for a customer without transactions.
        if (!failure.isEmpty()) {
            QLabel* why = themedLabel(tr("The transactions could not be read: ") + failure, "error", sheet);
            why->setObjectName(QStringLiteral("transactionsReadFailure"));
            why->setWordWrap(true);
            column->addWidget(why);
        } else if (rows.empty()) {
            column->addWidget(themedLabel(tr("No transactions found"), "muted", sheet));
        } else {
            auto* list = new QListWidget(sheet);
            list->setAccessibleName(tr("Transactions"));
            for (const db::Transaction& t : rows) {
                // The subtitle is the type, the payment method and the date of creation; a missing
                // or empty method shows as "-".
                addSheetLine(list, t.transactionNumber,
                             QStringLiteral("%1  \u2022  %2  \u2022  %3")
                                 .arg(t.type, t.paymentMethod && !t.paymentMethod->isEmpty() ? *t.paymentMethod
                                                                                           : QStringLiteral("-"),
                                      ShownFmt::date(t.createdAt)),
                             QStringLiteral("<b style='color:%1'>%2</b>")
                                 .arg(kPaidGreen.name(), shownFigure(controller->money(t.amount)).toHtmlEscaped()));
            }
            column->addWidget(list, 1);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
        buttons->button(QDialogButtonBox::Close)->setAccessibleName(tr("Close"));
        connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
        column->addWidget(buttons);
        sheet->open();
    });
    // The task ends when the sheet has been opened, not when the user closes it.
    co_await std::move(screenTask);
}

QCoro::Task<void> DebtorsScreen::exportPdf() {
    // The lambda takes these in place of the screen itself, so after the wait it reads no member
    // of the screen. The container is held by reference and must outlive the task.
    DebtorsController* controller = controller_;
    ProviderContainer& container = container_;
    PrintTarget* target = target_;
    QCoro::Task<void> screenTask = runScreenTask(
        this, [controller, &container, target](ScreenScope& scope) -> QCoro::Task<void> {
        // Read outside the try block: a failing database read goes on to the screen task, while
        // the handler below deals with the printing.
        const std::vector<sales::DebtorExportRow> rows = co_await scope.step(controller->exportRows());
        try {
            const DebtorsController::ExportOutcome outcome = DebtorsController::exportPdf(rows, *target);
            // A message comes back just for an empty list; after a job was handed to the target
            // there is nothing to show.
            if (!outcome.message.isEmpty())
                container.read(windowMessagesProvider).show(MessageKind::warning, outcome.message, 4000);
        } catch (const std::exception&) {
            // A printing that failed (no printer, a failing dialog) is said in the message bar.
            container.read(windowMessagesProvider).show(MessageKind::error, userMessageOf(std::current_exception()));
        }
    });
    co_await std::move(screenTask);
}

QCoro::Task<void> DebtorsScreen::exportCsv() {
    DebtorsController* controller = controller_;
    ProviderContainer& container = container_;
    QCoro::Task<void> screenTask = runScreenTask(
        this, [controller, &container](ScreenScope& scope) -> QCoro::Task<void> {
        const std::vector<sales::DebtorExportRow> rows = co_await scope.step(controller->exportRows());
        // A copy to the clipboard shows nothing by itself, so the outcome is reported in both
        // cases: as a success, or as a warning when there was no debtor and the clipboard was left
        // as it was.
        const DebtorsController::ExportOutcome outcome = DebtorsController::exportCsv(rows);
        container.read(windowMessagesProvider)
            .show(outcome.warning ? MessageKind::warning : MessageKind::success, outcome.message, 4000);
    });
    co_await std::move(screenTask);
}

}  // namespace vx
