/*
 * Shows one invoice as a page of cards and offers its status change, payment and printing. The
 * controller holds the data; its changed signal leads to refresh(), which shows the loading view,
 * a message or a newly built body, so a body is replaced and not updated in place. headerRow_ and
 * actions_ point into the current body: buildBody() sets them and fitToWidth() turns them with the
 * window width. Both print buttons pass through print() and the printRequested signal to
 * printDocument(), while the status dialog saves in a screen task.
 */
#include "presentation/sales/invoice_detail_screen.h"

#include "core/providers/session_provider.h"
#include "presentation/sales/sales_printing.h"
#include "services/print/print_header.h"
#include "services/sales/sales_print_data.h"
#include "presentation/kit/widgets/detail_page_stack.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

#include <utility>

namespace vx {

namespace {

// Compared with the status colour in buildBody(), where a match turns the pill's text white. It
// has to stay equal to the grey that invoiceDetailStatusColor() uses for that match to work.
const QColor kDetailGrey = QColor::fromRgba(0xFF94A3B8);

// Builds the style as a run of declarations, leaving out the colour when it is empty so that the
// inherited one applies. Each declaration ends with a semicolon because some callers append more
// to the finished style sheet.
QLabel* detailLabel(const QString& text, int pixelSize, QWidget* parent, const QString& colour = QString(),
                    bool bold = false) {
    auto* label = new QLabel(text, parent);
    QString style = QStringLiteral("font-size: %1px;").arg(pixelSize);
    if (!colour.isEmpty()) style += QStringLiteral(" color: %1;").arg(colour);
    if (bold) style += QStringLiteral(" font-weight: bold;");
    label->setStyleSheet(style);
    return label;
}

// A white panel with a light border, corner radius 12 and an inner margin of 16.
QFrame* detailCard(QWidget* parent, QVBoxLayout** column) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("invoiceCard"));
    // The selector names the object, so the border and background stay on the card itself and do
    // not spread to the frames and labels inside it.
    card->setStyleSheet(QStringLiteral("#invoiceCard { background: white; border: 1px solid #e2e8f0; "
                                       "border-radius: 12px; }"));
    *column = new QVBoxLayout(card);
    (*column)->setContentsMargins(16, 16, 16, 16);
    // The caller gets two things: the card to place in the page, and through the out parameter the
    // layout to fill.
    return card;
}

// An icon, a small grey label and the value below it on one line.
QWidget* metaLine(AppIcon icon, const QString& label, const QString& value, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel(line);
    mark->setPixmap(appIcon(icon, QColor::fromRgba(0xFF3B82F6), 18).pixmap(18, 18));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(detailLabel(label, 11, line, QStringLiteral("#64748b")));
    QLabel* shown = detailLabel(value, 13, line, QString(), true);
    shown->setObjectName(label == QLatin1String("Branch") ? QStringLiteral("branchValue")
                                                          : QStringLiteral("cashierValue"));
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    return line;
}

}  // namespace

InvoiceDetailScreen::InvoiceDetailScreen(ProviderContainer& container, QString invoiceId, PrintTarget* target,
                                         QWidget* parent)
    : QWidget(parent), container_(container), printTarget_(screenPrintTarget(target, this)), fmt_(Fmt::of(container)) {
    setObjectName(QStringLiteral("InvoiceDetailScreen"));
    // Printing runs off the screen's own signal, so print() only announces the request and other
    // listeners can see it too. The returned task is dropped here; a QCoro task goes on running
    // without its handle.
    connect(this, &InvoiceDetailScreen::printRequested, this, [this](const sales::InvoiceDetail& detail) { printDocument(detail); });
    setProperty("vxRole", QStringLiteral("page"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    controller_ = new InvoiceDetailController(container, std::move(invoiceId), this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 8, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 20, 0);
    // The text is a placeholder; refresh() puts the invoice number here once the detail is there.
    title_ = themedLabel(tr("Invoice Detail"), "heading", this);
    bar->addWidget(title_, 1);
    print_ = new QToolButton(this);
    print_->setObjectName(QStringLiteral("printInvoiceAction"));
    print_->setText(tr("Print"));
    print_->setToolTip(tr("Print"));
    print_->setAccessibleName(tr("Print"));
    print_->setIcon(appIcon(AppIcon::Receipt, QColor(0x33, 0x41, 0x55), 20));
    connect(print_, &QToolButton::clicked, this, &InvoiceDetailScreen::print);
    bar->addWidget(print_);
    root->addLayout(bar);

    stack_ = new DetailPageStack(tr("Loading the invoice"), this);
    stack_->message()->setObjectName(QStringLiteral("invoiceMessage"));
    stack_->message()->setProperty("textStyle", QStringLiteral("muted"));
    stack_->holdBodies(QMargins(20, 20, 20, 32), false);
    root->addWidget(stack_, 1);

    // Connected before the load starts, so that no change made by the load is missed. The direct
    // call to refresh() after it gives the page its first state without waiting for a signal.
    connect(controller_, &InvoiceDetailController::changed, this, &InvoiceDetailScreen::refresh);
    refresh();
    // The task holds a guarded pointer and tests it before the call, so a controller that is
    // already gone is skipped instead of being used.
    QPointer<InvoiceDetailController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->load();
    });
}

InvoiceDetailScreen::~InvoiceDetailScreen() = default;

QLabel* InvoiceDetailScreen::message() const { return stack_->message(); }

QWidget* InvoiceDetailScreen::body() const { return stack_->body(); }

// Loading is tested before the detail, so a reload shows the loading view even while an earlier
// detail is still held. A controller that is neither loading nor holding a detail ends at the
// message, whatever the cause.
void InvoiceDetailScreen::refresh() {
    const InvoiceDetailController& c = *controller_;
    const bool loaded = c.detail().has_value();
    // Without a detail print() has nothing to send, so the action is hidden until there is one.
    print_->setVisible(loaded);
    title_->setText(loaded ? c.detail()->invoice.invoiceNumber : tr("Invoice Detail"));
    if (c.loading()) {
        stack_->showLoading();
        return;
    }
    if (!loaded) {
        stack_->showMessage(tr("Invoice not found"));
        return;
    }
    // The old body's rows go with it; the new body sets them again.
    headerRow_ = nullptr;
    actions_ = nullptr;
    stack_->showBody(buildBody(*c.detail()));
}

// Builds the whole page for one detail, top to bottom, and returns it without a parent for
// refresh() to hand to the stack. Permissions and the saving state are read from the controller
// once, at build time, so a change in them shows only after the next rebuild.
QWidget* InvoiceDetailScreen::buildBody(const sales::InvoiceDetail& d) {
    const db::Invoice& invoice = d.invoice;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("invoiceBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header panel.
    auto* header = new QFrame(body);
    header->setObjectName(QStringLiteral("invoiceHeader"));
    header->setStyleSheet(QStringLiteral("#invoiceHeader { border-radius: 14px; background: qlineargradient(x1:0, "
                                         "y1:0, x2:1, y2:1, stop:0 #4F46E5, stop:1 #7C3AED); }"));
    auto* headerRow = new QHBoxLayout(header);
    // Kept as a member so that fitToWidth() can turn the row into a column in a narrow window.
    headerRow_ = headerRow;
    headerRow->setContentsMargins(20, 20, 20, 20);
    auto* left = new QVBoxLayout;
    left->addWidget(detailLabel(invoice.invoiceNumber, 22, header, QStringLiteral("white"), true));
    left->addWidget(detailLabel(tr("Issued: ") + invoice.issueDate, 13, header, QStringLiteral("rgba(255,255,255,0.8)")));
    // The dates are shown as the text the invoice holds, with no reformatting, and the due date
    // takes a line only when the invoice has one.
    if (invoice.dueDate) left->addWidget(detailLabel(tr("Due: ") + *invoice.dueDate, 13, header, QStringLiteral("#FCD34D")));
    headerRow->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    const QColor statusColour = sales::invoiceDetailStatusColor(invoice.status);
    // A status with the grey colour is written in white on the coloured panel; any other status
    // keeps its own colour.
    QLabel* pill = detailLabel(invoice.status.toUpper(), 12, header,
                               statusColour == kDetailGrey ? QStringLiteral("white") : statusColour.name(), true);
    pill->setObjectName(QStringLiteral("statusPill"));
    // setStyleSheet() replaces the whole sheet, so the style set by detailLabel() is put in front;
    // without it the pill would lose its size, colour and weight.
    pill->setStyleSheet(pill->styleSheet() +
                        QStringLiteral(" background: rgba(255,255,255,0.2); border-radius: 10px; padding: 3px 10px;"));
    right->addWidget(pill, 0, Qt::AlignRight);
    QLabel* grand = detailLabel(shownFigure(fmt_.money(invoice.grandTotal)), 24, header, QStringLiteral("white"), true);
    grand->setObjectName(QStringLiteral("headerTotal"));
    right->addWidget(grand, 0, Qt::AlignRight);
    headerRow->addLayout(right);
    column->addWidget(header);
    column->addSpacing(16);

    // Branch and cashier.
    QVBoxLayout* metaColumn = nullptr;
    QFrame* meta = detailCard(body, &metaColumn);
    auto* metaRow = new QHBoxLayout;
    // Both are optional in the detail: a missing branch reads "Main Branch" and a missing user
    // reads "-", so the card keeps its two halves.
    metaRow->addWidget(metaLine(AppIcon::Store, tr("Branch"), d.branch ? d.branch->name : tr("Main Branch"), meta), 1);
    metaRow->addWidget(metaLine(AppIcon::Person, tr("Cashier"), d.user ? d.user->name : QStringLiteral("-"), meta), 1);
    metaColumn->addLayout(metaRow);
    column->addWidget(meta);
    column->addSpacing(12);

    // The customer.
    if (d.customer) {
        QVBoxLayout* customerColumn = nullptr;
        QFrame* card = detailCard(body, &customerColumn);
        card->setAccessibleName(tr("Customer"));
        auto* row = new QHBoxLayout;
        const QString name = d.customer->name;
        // The avatar shows the first character of the trimmed name in upper case: "  anna" gives
        // "A". A name that is empty or all spaces gives "?", so the circle is not left blank.
        QLabel* avatar = detailLabel(name.trimmed().isEmpty() ? QStringLiteral("?") : name.trimmed().left(1).toUpper(),
                                     16, card, QStringLiteral("#3B82F6"), true);
        avatar->setAlignment(Qt::AlignCenter);
        // The radius of 20 set below is half of this size, which makes the square a circle; change
        // the two together.
        avatar->setFixedSize(40, 40);
        avatar->setStyleSheet(avatar->styleSheet() + QStringLiteral(" background: rgba(59,130,246,0.15); "
                                                                    "border-radius: 20px;"));
        row->addWidget(avatar, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(detailLabel(tr("Customer"), 11, card, QStringLiteral("#64748b")));
        QLabel* shownName = detailLabel(name, 15, card, QString(), true);
        shownName->setObjectName(QStringLiteral("customerName"));
        texts->addWidget(shownName);
        if (d.customer->phone) texts->addWidget(detailLabel(*d.customer->phone, 12, card));
        if (d.customer->address) texts->addWidget(detailLabel(*d.customer->address, 12, card));
        row->addLayout(texts, 1);
        customerColumn->addLayout(row);
        column->addWidget(card);
        column->addSpacing(12);
    }

    // The lines.
    QVBoxLayout* itemsColumn = nullptr;
    QFrame* items = detailCard(body, &itemsColumn);
    itemsColumn->addWidget(detailLabel(tr("Items"), 15, items, QString(), true));
    itemsColumn->addSpacing(10);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    // Spare width is shared 4:2:2 between description, unit price and total, so the description
    // gets half of it. The quantity column has no stretch and keeps at least 50 pixels.
    grid->setColumnStretch(0, 4);
    grid->setColumnMinimumWidth(1, 50);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(3, 2);
    const QString grey = QStringLiteral("#64748b");
    const struct {
        QString text;
        Qt::Alignment align;
    } heads[] = {{tr("Description"), Qt::AlignLeft},
                 {tr("Qty"), Qt::AlignHCenter},
                 {tr("Unit Price"), Qt::AlignRight},
                 {tr("Total"), Qt::AlignRight}};
    // The strip shares the header cells with the four labels. Sibling widgets stack in the order
    // they are created, so it must be made before the labels or it would cover them.
    auto* strip = new QFrame(items);
    strip->setStyleSheet(QStringLiteral("background: #F1F5F9;"));
    grid->addWidget(strip, 0, 0, 1, 4);
    for (int i = 0; i < 4; ++i) {
        QLabel* head = detailLabel(heads[i].text, 11, items, grey, true);
        head->setAlignment(heads[i].align | Qt::AlignVCenter);
        head->setContentsMargins(4, 6, 4, 6);
        grid->addWidget(head, 0, i);
    }
    // Row 0 is the header, and each item takes two rows, its cells and the rule below: the first
    // item uses rows 1 and 2, the second 3 and 4.
    int row = 1;
    for (const db::InvoiceItem& item : d.items) {
        QLabel* cells[] = {detailLabel(item.description, 13, items),
                           detailLabel(QString::number(item.quantity), 13, items, grey),
                           detailLabel(ShownFmt::num(item.unitPrice.toReal()), 13, items),
                           detailLabel(ShownFmt::num(item.total.toReal()), 13, items, QString(), true)};
        // A long description grows downwards instead of pushing the number columns out of the
        // card.
        cells[0]->setWordWrap(true);
        cells[1]->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        cells[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cells[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (int i = 0; i < 4; ++i) grid->addWidget(cells[i], row, i);
        auto* line = new QFrame(items);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #e2e8f0;"));
        grid->addWidget(line, row + 1, 0, 1, 4);
        row += 2;
    }
    itemsColumn->addLayout(grid);
    // The header row stays in place for an invoice without items, and this text stands below it.
    if (d.items.empty()) itemsColumn->addWidget(detailLabel(tr("No items"), 13, items, grey));
    column->addWidget(items);
    column->addSpacing(12);

    // The totals.
    QVBoxLayout* totalsColumn = nullptr;
    QFrame* totals = detailCard(body, &totalsColumn);
    totals->setAccessibleName(tr("Totals"));
    // Adds one label and value pair to the totals card. The label also becomes the value's
    // accessible name and object name, so a lookup by name has to use the text as shown. The
    // captures are references to locals, so the lambda must not outlive this function.
    auto totalRow = [&](const QString& label, const QString& value, const QString& colour, bool bold) {
        auto* line = new QHBoxLayout;
        line->addWidget(detailLabel(label, 13, totals, grey), 1);
        QLabel* shown = detailLabel(value, 14, totals, colour, bold);
        shown->setAccessibleName(label);
        shown->setObjectName(label);
        line->addWidget(shown);
        totalsColumn->addLayout(line);
    };
    // The figures are the stored amounts of the invoice; nothing is added up here, so the card
    // shows what was saved even if the lines give another sum.
    totalRow(tr("Subtotal"), shownFigure(fmt_.money(invoice.totalAmount)), QString(), false);
    // The row appears only for an amount above zero. The stored discount is positive, and the
    // minus sign is text put before the formatted amount. The tax row follows the same rule of
    // being left out at zero.
    if (invoice.discountAmount > Money())
        totalRow(tr("Discount"), shownFigure(QStringLiteral("- ") + fmt_.money(invoice.discountAmount)), QStringLiteral("#DC2626"),
                 false);
    if (invoice.taxAmount > Money()) totalRow(tr("Tax"), shownFigure(fmt_.money(invoice.taxAmount)), QString(), false);
    auto* divider = new QFrame(totals);
    divider->setFrameShape(QFrame::HLine);
    totalsColumn->addWidget(divider);
    totalRow(tr("Grand Total"), shownFigure(fmt_.money(invoice.grandTotal)), QString(), true);
    column->addWidget(totals);

    // The notes.
    if (invoice.notes && !invoice.notes->isEmpty()) {
        column->addSpacing(12);
        QVBoxLayout* notesColumn = nullptr;
        QFrame* notes = detailCard(body, &notesColumn);
        notesColumn->addWidget(detailLabel(tr("Notes"), 11, notes, grey, true));
        QLabel* text = detailLabel(*invoice.notes, 13, notes);
        text->setObjectName(QStringLiteral("notesText"));
        text->setWordWrap(true);
        notesColumn->addWidget(text);
        column->addWidget(notes);
    }

    // The actions.
    column->addSpacing(20);
    auto* actions = new QHBoxLayout;
    actions_ = actions;
    actions->setSpacing(12);
    auto* update = new QPushButton(appIcon(AppIcon::ClipboardCheck, QColor(0x33, 0x41, 0x55), 18), tr("Update Status"), body);
    update->setObjectName(QStringLiteral("updateStatus"));
    update->setAccessibleName(tr("Update Status"));
    // The button stays visible but disabled without the permission or while a save runs. The
    // tooltip explains only the missing permission, as the other case passes by itself.
    update->setEnabled(controller_->canChangeStatus() && !controller_->saving());
    if (!controller_->canChangeStatus()) update->setToolTip(tr("You do not have permission to change the status."));
    connect(update, &QPushButton::clicked, this, [this] { openStatusDialog(); });
    actions->addWidget(update, 1);
    // Unlike the status button, this one is left out altogether when no payment can be recorded.
    if (controller_->canRecordPayment()) {
        auto* pay = new QPushButton(appIcon(AppIcon::Money, Qt::white, 18), tr("Record Payment"), body);
        pay->setObjectName(QStringLiteral("recordPayment"));
        pay->setAccessibleName(tr("Record Payment"));
        pay->setStyleSheet(QStringLiteral("QPushButton { background: #16A34A; color: white; border-radius: 8px; "
                                          "padding: 8px; }"));
        connect(pay, &QPushButton::clicked, this, &InvoiceDetailScreen::recordPayment);
        actions->addWidget(pay, 1);
    }
    auto* printButton = new QPushButton(appIcon(AppIcon::Receipt, Qt::white, 18), tr("Print Invoice"), body);
    printButton->setObjectName(QStringLiteral("printInvoice"));
    printButton->setAccessibleName(tr("Print Invoice"));
    printButton->setStyleSheet(QStringLiteral("QPushButton { background: #3B82F6; color: white; border-radius: 8px; "
                                              "padding: 8px; }"));
    connect(printButton, &QPushButton::clicked, this, &InvoiceDetailScreen::print);
    actions->addWidget(printButton, 1);
    column->addLayout(actions);
    column->addStretch(1);
    // New rows start side by side, and a rebuild need not bring a resize event, so the direction
    // is set here for the present width.
    fitToWidth();
    return body;
}

void InvoiceDetailScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitToWidth();
}

// Stacks the header and the buttons below 560 pixels: a width of 559 gives a column, 560 gives a
// row. The null tests matter because resize events can arrive before any body has been built.
void InvoiceDetailScreen::fitToWidth() {
    constexpr int kNarrow = 560;
    const QBoxLayout::Direction direction = width() < kNarrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (headerRow_) headerRow_->setDirection(direction);
    if (actions_) actions_->setDirection(direction);
}

void InvoiceDetailScreen::recordPayment() {
    container_.read(appRouterProvider).go(controller_->paymentPath());
}

// Does nothing without a detail. The signal carries a reference to the controller's own detail,
// and printDocument() takes its copy by value, so a later reload does not alter a print under way.
void InvoiceDetailScreen::print() {
    if (controller_->detail()) emit printRequested(*controller_->detail());
}

// Repeats the button's permission test, so a call from elsewhere gets nullptr instead of a dialog.
// The returned dialog deletes itself when it closes, so a caller that keeps it needs a guarded
// pointer.
QDialog* InvoiceDetailScreen::openStatusDialog() {
    if (!controller_->detail() || !controller_->canChangeStatus()) return nullptr;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("UpdateStatusDialog"));
    dialog->setWindowTitle(tr("Update Status"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(themedLabel(tr("Update Status"), "heading", dialog));
    auto* choices = new QButtonGroup(dialog);
    const QString current = controller_->detail()->invoice.status;
    for (const QString& status : sales::invoiceStatuses()) {
        // The button's text is the status value itself, and the save reads it back from there.
        // Translating or decorating the text would change what is saved.
        auto* choice = new QRadioButton(status, dialog);
        choice->setObjectName(QStringLiteral("status_") + status);
        choice->setAccessibleName(status);
        // A current status that is not in the list leaves all the choices unchecked.
        choice->setChecked(status == current);
        choices->addButton(choice);
        column->addWidget(choice);
    }
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setAccessibleName(tr("Cancel"));
    auto* save = new BusyButton(tr("Save"), dialog);
    save->setMinimumHeight(0);
    // The accept role only emits accepted(), which is connected below to the save and not to
    // QDialog::accept(), so the dialog stays open until the change has gone through.
    buttons->addButton(save, QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveStatus"));
    save->setAccessibleName(tr("Save"));
    save->setDefault(true);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The dialog, controller and screen can each go away while the save is waiting, so they are
    // held by guarded pointers. The container is held by a plain pointer and must outlive the
    // task.
    QPointer<QDialog> shown(dialog);
    QPointer<InvoiceDetailController> c(controller_);
    ProviderContainer* container = &container_;
    QPointer<QWidget> screen(this);
    // The dialog is the context object, so the connection ends with it; that is why its children
    // choices and save can be captured as plain pointers. A second press during a save is turned
    // away by the saving() test.
    connect(buttons, &QDialogButtonBox::accepted, dialog, [screen, shown, c, container, choices, save] {
        if (!c || !shown || !screen || c->saving()) return;
        // Read before the task starts, so a choice changed during the save affects neither the
        // value sent nor the message shown.
        const QString status = choices->checkedButton() ? choices->checkedButton()->text() : QString();
        save->setBusy(true);
        // The task can outlast the dialog and its button, so it gets a guarded pointer in place of
        // the plain one.
        QPointer<BusyButton> button(save);
        // The screen's task: a failure shows in the window's message bar and
        // leaves the dialog open with its choice.
        runScreenTask(screen, [shown, c, container, status, button](ScreenScope& scope) -> QCoro::Task<void> {
            if (!c) co_return;
            QCoro::Task<void> changing = scope.attempt(c->changeStatus(status), [button] {
                if (button) button->setBusy(false);
            });
            co_await std::move(changing);
            scope.ensureShown();
            container->read(windowMessagesProvider)
                .show(MessageKind::success, InvoiceDetailController::statusChangedMessage(status), 4000);
            // Cancel stays usable during the save, so the dialog may already be gone when the
            // change succeeds.
            if (shown) shown->accept();
        });
    });
    // open() returns at once and runs no nested event loop, so the handlers above do the rest of
    // the work.
    dialog->open();
    return dialog;
}

QCoro::Task<void> InvoiceDetailScreen::printDocument(sales::InvoiceDetail detail) {
    // The job name must be taken first: the next statement moves the detail into the builder, and
    // the invoice number could no longer be relied on after that.
    const QString jobName = sales::invoiceJobName(detail.invoice.invoiceNumber);
    // The builder owns the detail, so it stays valid however late the print header arrives and the
    // document is made.
    SalesDocumentBuilder build = [detail = std::move(detail)](const PrintableHeader& header) {
        return sales::buildInvoiceDocument(header, sales::invoiceReprintData(detail));
    };
    return printSalesDocument(this, container_, printTarget_, std::move(build), jobName);
}

}  // namespace vx
