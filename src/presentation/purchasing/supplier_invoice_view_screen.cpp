/*
 * Shows one stored supplier invoice and lets it be edited in a dialog. The screen's controller
 * loads the invoice and signals each change, upon which the screen rebuilds its whole body from
 * the loaded detail. The dialog works on a controller of its own: typed texts go straight into
 * that controller's fields, and refresh() reads back the totals, messages and saving state. An
 * accepted dialog makes the screen load the invoice again, so saved changes come back through the
 * same path as the first load. Tasks hold controllers and dialog weakly, since either may be gone
 * before a task ends.
 */
#include "presentation/purchasing/supplier_invoice_view_screen.h"

#include "core/platform/clock.h"
#include "core/utils/names.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/detail_page_stack.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/length_counter.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <utility>

namespace vx {

namespace {

// Used for the editor's dates only; the view prints the invoice's dates as they are stored.
const QString kInvoiceViewDateShown = QStringLiteral("MM/dd/yyyy");
// The first day both of the editor's pickers offer, the same as
// PurchaseFormController::firstPickableDay(). The two are separate constants, so a change to one
// does not reach the other.
const QDate kFirstPurchaseDate(2020, 1, 1);

// The style is put together as one sheet: size 11 in "#64748b" and bold gives "font-size: 11px;
// color: #64748b; font-weight: bold;". A later setStyleSheet() on the label replaces all of it, so
// further rules have to be appended to the present sheet.
QLabel* invoiceViewLabel(const QString& text, int pixelSize, QWidget* parent, const QString& colour = QString(),
                         bool bold = false) {
    auto* label = new QLabel(text, parent);
    QString style = QStringLiteral("font-size: %1px;").arg(pixelSize);
    if (!colour.isEmpty()) style += QStringLiteral(" color: %1;").arg(colour);
    if (bold) style += QStringLiteral(" font-weight: bold;");
    label->setStyleSheet(style);
    return label;
}

// A small bold grey title with its lines below it.
QWidget* invoiceInfoBlock(const QString& title, const QStringList& lines, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(invoiceViewLabel(title, 11, block, QStringLiteral("#64748b"), true));
    for (const QString& line : lines) column->addWidget(invoiceViewLabel(line, 13, block));
    // Takes the spare height, so the lines stay under their title when the block beside it is
    // taller.
    column->addStretch(1);
    return block;
}

}  // namespace

// --- The view --------------------------------------------------------------------

SupplierInvoiceViewScreen::SupplierInvoiceViewScreen(ProviderContainer& container, QString invoiceId, QWidget* parent)
    : QWidget(parent), container_(container), fmt_(Fmt::of(container)) {
    setObjectName(QStringLiteral("SupplierInvoiceViewScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // A child of the screen, so it is deleted along with it; that is what empties the weak pointer
    // used by the load task below.
    controller_ = new SupplierInvoiceViewController(container, std::move(invoiceId), this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 8, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 20, 0);
    title_ = themedLabel(tr("Supplier Invoice"), "heading", this);
    bar->addWidget(title_, 1);
    edit_ = new QPushButton(tr("Edit"), this);
    edit_->setObjectName(QStringLiteral("editSupplierInvoice"));
    edit_->setAccessibleName(tr("Edit"));
    connect(edit_, &QPushButton::clicked, this, &SupplierInvoiceViewScreen::openEditor);
    bar->addWidget(edit_);
    root->addLayout(bar);

    stack_ = new DetailPageStack(tr("Loading the supplier invoice"), this);
    stack_->message()->setObjectName(QStringLiteral("supplierInvoiceMessage"));
    stack_->message()->setProperty("textStyle", QStringLiteral("muted"));
    stack_->holdBodies(QMargins(20, 20, 20, 32), true);
    root->addWidget(stack_, 1);

    connect(controller_, &SupplierInvoiceViewController::changed, this, &SupplierInvoiceViewScreen::refresh);
    // Shows the controller's state once before the load begins; from then on the changed signal,
    // connected just above, drives the redraws.
    refresh();
    QPointer<SupplierInvoiceViewController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->load();
    });
}

SupplierInvoiceViewScreen::~SupplierInvoiceViewScreen() = default;

QLabel* SupplierInvoiceViewScreen::message() const { return stack_->message(); }

QWidget* SupplierInvoiceViewScreen::body() const { return stack_->body(); }

// Loading is tested before the detail, so a reload shows the loading page even while the earlier
// invoice is still held; the title and the Edit button go by the detail alone. The controller's
// error is read when there is no detail, and an empty one means that the invoice was not found.
void SupplierInvoiceViewScreen::refresh() {
    const SupplierInvoiceViewController& c = *controller_;
    const bool loaded = c.detail().has_value();
    edit_->setVisible(loaded);
    title_->setText(loaded ? tr("Supplier Invoice ") + c.detail()->invoice.invoiceNumber : tr("Supplier Invoice"));
    if (c.loading()) {
        stack_->showLoading();
        return;
    }
    if (!loaded) {
        stack_->showMessage(c.error().isEmpty() ? tr("Supplier invoice not found") : c.error());
        return;
    }
    // Each refresh builds a new body instead of updating the old one, so nothing from an earlier
    // load lingers in it.
    stack_->showBody(buildBody(*c.detail()));
}

// Needs a loaded detail, and takes the heading, the supplier text and the remaining amount from
// the controller. The frame is made without a parent and gets its place when refresh() hands it to
// the stack.
QWidget* SupplierInvoiceViewScreen::buildBody(const purchasing::SupplierInvoiceDetail& d) {
    const db::SupplierInvoice& invoice = d.invoice;
    auto* body = new QFrame;
    body->setObjectName(QStringLiteral("supplierInvoiceBody"));
    // The selector names this one frame. A bare border rule would pass down to the labels inside,
    // which are frames too, and draw a box around each.
    body->setStyleSheet(QStringLiteral("#supplierInvoiceBody { background: white; border: 1px solid #e2e8f0; "
                                       "border-radius: 12px; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    // The document's heading.
    auto* heading = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    QLabel* business = invoiceViewLabel(controller_->heading(), 22, body, QString(), true);
    business->setObjectName(QStringLiteral("invoiceBusiness"));
    business->setWordWrap(true);
    left->addWidget(business);
    left->addWidget(invoiceViewLabel(tr("Purchase invoice"), 12, body, QStringLiteral("#64748b")));
    heading->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(invoiceViewLabel(tr("INVOICE"), 18, body, QStringLiteral("#3B82F6"), true), 0, Qt::AlignRight);
    right->addWidget(invoiceViewLabel(QStringLiteral("#") + invoice.invoiceNumber, 13, body), 0, Qt::AlignRight);
    heading->addLayout(right);
    column->addLayout(heading);

    // Supplier and details.
    auto* blocks = new QHBoxLayout;
    QWidget* supplier = invoiceInfoBlock(tr("Supplier"), {controller_->supplierText()}, body);
    supplier->setObjectName(QStringLiteral("invoiceSupplier"));
    blocks->addWidget(supplier, 1);
    // The due date is optional: without it the block has two lines, with it three, and the status
    // comes last either way.
    QStringList details{tr("Date: ") + invoice.invoiceDate};
    if (invoice.dueDate) details << tr("Due: ") + *invoice.dueDate;
    details << tr("Status: ") + invoice.status;
    QWidget* detailsBlock = invoiceInfoBlock(tr("Invoice Details"), details, body);
    detailsBlock->setObjectName(QStringLiteral("invoiceDetails"));
    blocks->addWidget(detailsBlock, 1);
    column->addLayout(blocks);

    // The items, as stored.
    if (d.items.empty()) {
        QLabel* none = invoiceViewLabel(tr("No items found for this supplier invoice."), 13, body,
                                        QStringLiteral("#64748b"));
        none->setObjectName(QStringLiteral("noInvoiceItems"));
        // Appended to the label's own sheet, because setting the border alone would drop its size
        // and colour.
        none->setStyleSheet(none->styleSheet() + QStringLiteral(" border: 1px solid #e2e8f0; padding: 12px;"));
        column->addWidget(none);
    } else {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        // One table drives the heading and the cells below it, so both share their alignment. The
        // stretches add up to 11: the item column gets 4 parts, the quantity 1 and the others 2
        // each.
        const struct {
            QString text;
            Qt::Alignment align;
            int stretch;
        } heads[] = {{tr("Item"), Qt::AlignLeft, 4},
                     {tr("Qty"), Qt::AlignHCenter, 1},
                     {tr("Unit Cost"), Qt::AlignRight, 2},
                     {tr("Expiry"), Qt::AlignHCenter, 2},
                     {tr("Total"), Qt::AlignRight, 2}};
        for (int i = 0; i < 5; ++i) {
            QLabel* head = invoiceViewLabel(heads[i].text, 11, body, QStringLiteral("#64748b"), true);
            head->setAlignment(heads[i].align | Qt::AlignVCenter);
            grid->addWidget(head, 0, i);
            grid->setColumnStretch(i, heads[i].stretch);
        }
        // Row 0 holds the headings.
        int row = 1;
        for (const db::SupplierInvoiceItem& item : d.items) {
            // In the order of `heads`: the loop uses the same position for the text and its
            // alignment, and treats position 0 as the wrapping description and position 4 as the
            // bold total. A new column has to be added to both arrays and to the count of 5 in
            // both loops.
            const QString cells[] = {item.description, QString::number(item.quantity), fmt_.money(item.unitCost),
                                     item.expiryDate ? *item.expiryDate : QStringLiteral("-"),
                                     fmt_.money(item.total)};
            for (int i = 0; i < 5; ++i) {
                // The figures and the date read in their English order right to left.
                QLabel* cell = invoiceViewLabel(i == 0 ? cells[i] : shownFigure(cells[i]), 13, body, QString(), i == 4);
                cell->setAlignment(heads[i].align | Qt::AlignVCenter);
                if (i == 0) cell->setWordWrap(true);
                grid->addWidget(cell, row, i);
            }
            ++row;
        }
        column->addLayout(grid);
    }

    // The totals.
    auto* totals = new QGridLayout;
    // Decides the colour of its line: anything above zero is red, while zero or an overpaid
    // invoice is green.
    const Money remaining = controller_->remaining();
    const struct {
        QString label;
        QString value;
        bool bold;
        QString colour;
        const char* name;
    } lines[] = {
        {tr("Total"), fmt_.money(invoice.totalAmount), true, QString(), "invoiceTotal"},
        {tr("Paid"), fmt_.money(invoice.paidAmount), false, QString(), "invoicePaid"},
        {tr("Remaining"), fmt_.money(remaining), true,
         remaining > Money() ? QStringLiteral("#DC2626") : QStringLiteral("#16A34A"), "invoiceRemaining"},
    };
    int row = 0;
    for (const auto& line : lines) {
        totals->addWidget(invoiceViewLabel(line.label, 14, body, QString(), line.bold), row, 0);
        QLabel* value = invoiceViewLabel(shownFigure(line.value), 14, body, line.colour, line.bold);
        value->setObjectName(QString::fromLatin1(line.name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addWidget(value, row, 1);
        ++row;
    }
    // A layout cannot be given a maximum width, so the totals go into a widget that can; it keeps
    // labels and figures close together at the right edge.
    auto* totalsHolder = new QWidget(body);
    totalsHolder->setLayout(totals);
    totalsHolder->setMaximumWidth(280);
    column->addWidget(totalsHolder, 0, Qt::AlignRight);
    return body;
}

// Gives nullptr while no invoice is loaded. open() returns at once, so the caller gets a dialog
// that is still showing; it deletes itself on closing, and the pointer must not be used after
// that.
QDialog* SupplierInvoiceViewScreen::openEditor() {
    if (!controller_->detail()) return nullptr;
    auto* dialog =
        new SupplierInvoiceEditDialog(container_, *controller_->detail(), controller_->supplierText(), this);
    QPointer<SupplierInvoiceViewController> c(controller_);
    // Connected to accepted only: a cancelled edit leaves the view as it was and reads nothing.
    connect(dialog, &QDialog::accepted, this, [this, c] {
        runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
            if (c) co_await c->load();
        });
    });
    dialog->open();
    return dialog;
}

// --- The editor ------------------------------------------------------------------

SupplierInvoiceEditDialog::SupplierInvoiceEditDialog(ProviderContainer& container,
                                                     const purchasing::SupplierInvoiceDetail& detail,
                                                     const QString& supplierText, QWidget* parent)
    : QDialog(parent), container_(container), fmt_(Fmt::of(container)) {
    setObjectName(QStringLiteral("SupplierInvoiceEditDialog"));
    // Closing the dialog deletes it, and its controller and widgets with it. A task that may still
    // be running then must reach them through weak pointers, as submit() does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    controller_ = new SupplierInvoiceEditController(container, detail, supplierText, this);
    const QString title = tr("Edit Supplier Invoice ") + controller_->invoiceNumberAsStored();
    setWindowTitle(title);
    setMaximumSize(900, 720);
    // Read once, in local time, and captured by both pickers, so their ranges count from the day
    // the dialog was opened, even if it stays open past midnight.
    const QDateTime now = container.read(clockProvider).now().toLocalTime();

    auto* root = new QVBoxLayout(this);
    root->addWidget(themedLabel(title, "title", this));

    auto* fields = new QGridLayout;
    supplier_ = new QLineEdit(controller_->supplierName, this);
    supplier_->setObjectName(QStringLiteral("editSupplierName"));
    supplier_->setAccessibleName(tr("Supplier Name"));
    number_ = new QLineEdit(controller_->invoiceNumber, this);
    number_->setObjectName(QStringLiteral("editInvoiceNumber"));
    number_->setAccessibleName(tr("Invoice Number"));
    date_ = new QPushButton(this);
    date_->setObjectName(QStringLiteral("editInvoiceDate"));
    date_->setAccessibleName(tr("Invoice Date"));
    auto* supplierCaption = new QHBoxLayout;
    supplierCaption->addWidget(new QLabel(tr("Supplier Name"), this), 1);
    auto* supplierCounter = new LengthCounter(supplier_, kMaxNameLength, this);
    supplierCounter->setProperty("textStyle", QStringLiteral("caption"));
    supplierCaption->addWidget(supplierCounter);
    fields->addLayout(supplierCaption, 0, 0);
    fields->addWidget(new QLabel(tr("Invoice Number"), this), 0, 1);
    fields->addWidget(new QLabel(tr("Invoice Date"), this), 0, 2);
    fields->addWidget(supplier_, 1, 0);
    fields->addWidget(number_, 1, 1);
    fields->addWidget(date_, 1, 2);
    root->addLayout(fields);
    // Supplier name and invoice number are stored as typed with no refresh, since nothing the
    // dialog shows is worked out from them. The item fields below do refresh, because line totals
    // and messages depend on them.
    connect(supplier_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_->supplierName = text; });
    connect(number_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_->invoiceNumber = text; });
    // The range ends 365 days after the dialog was opened: opened on 10 May 2025, the last day
    // offered is 10 May 2026. The saving check stands beside the disabled button, which changes
    // only when refresh() runs.
    connect(date_, &QPushButton::clicked, this, [this, now] {
        if (controller_->saving()) return;
        const std::optional<QDate> picked =
            pickDate(this, controller_->invoiceDate(), kFirstPurchaseDate, now.date().addDays(365));
        if (picked) controller_->pickInvoiceDate(*picked);
    });

    // The items.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* itemsHolder = new QWidget(scroll);
    auto* grid = new QGridLayout(itemsHolder);
    grid->setContentsMargins(0, 0, 0, 0);
    auto& items = controller_->items();
    // With no items the lists of row widgets stay empty, so refresh() has no rows to visit and
    // itemField() gives nullptr for any item.
    if (items.empty()) {
        auto* none = new QLabel(tr("No editable items were found for this invoice."), itemsHolder);
        none->setStyleSheet(QStringLiteral("border: 1px solid #e2e8f0; padding: 12px;"));
        grid->addWidget(none, 0, 0);
    } else {
        const QString heads[] = {tr("Item"), tr("Qty"), tr("Unit Cost"), tr("Expiry"), tr("Total")};
        const int stretch[] = {4, 1, 2, 2, 2};
        for (int i = 0; i < 5; ++i) {
            grid->addWidget(themedLabel(heads[i], "muted", itemsHolder), 0, i);
            grid->setColumnStretch(i, stretch[i]);
        }
        const QString code = fmt_.currency().code;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Grid row 0 holds the headings, so item 0 stands in row 1. The same number goes into
            // the spoken names: its quantity field is "Quantity 1".
            const int row = int(i) + 1;
            const QString n = QString::number(row);
            auto* description = new QLineEdit(items[i].description, itemsHolder);
            description->setMaxLength(kMaxNameLength);
            description->setPlaceholderText(tr("Item name"));
            description->setAccessibleName(tr("Item name ") + n);
            auto* quantity = new QLineEdit(items[i].quantityText, itemsHolder);
            quantity->setAlignment(Qt::AlignCenter);
            quantity->setAccessibleName(tr("Quantity ") + n);
            // Input hints only choose the layout of an on-screen keyboard; other characters can
            // still be typed or pasted, and the item's own reading of the text is what refuses
            // them.
            quantity->setInputMethodHints(Qt::ImhDigitsOnly);
            auto* cost = new QLineEdit(items[i].unitCostText, itemsHolder);
            cost->setAlignment(Qt::AlignRight);
            cost->setAccessibleName(tr("Unit cost ") + n);
            cost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            // Two levels: currency code and field side by side, and under both the message, which
            // so gets the full width of the cell.
            auto* costCell = new QWidget(itemsHolder);
            auto* costColumn = new QVBoxLayout(costCell);
            costColumn->setContentsMargins(0, 0, 0, 0);
            costColumn->setSpacing(2);
            auto* costRow = new QHBoxLayout;
            costRow->addWidget(new QLabel(code + QStringLiteral(" "), costCell));
            costRow->addWidget(cost, 1);
            costColumn->addLayout(costRow);
            auto* costError = new FieldError(cost, costCell);
            costError->setWordWrap(true);
            costColumn->addWidget(costError);
            auto* quantityCell = new QWidget(itemsHolder);
            auto* quantityColumn = new QVBoxLayout(quantityCell);
            quantityColumn->setContentsMargins(0, 0, 0, 0);
            quantityColumn->setSpacing(2);
            // The field was created under the items' holder, before its cell existed; it moves
            // into the cell to share a column with its message.
            quantity->setParent(quantityCell);
            quantityColumn->addWidget(quantity);
            auto* quantityError = new FieldError(quantity, quantityCell);
            quantityError->setWordWrap(true);
            quantityColumn->addWidget(quantityError);
            auto* expiry = new QPushButton(itemsHolder);
            expiry->setAccessibleName(tr("Expiry ") + n);
            auto* total = new QLabel(itemsHolder);
            total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            total->setMinimumWidth(90);
            grid->addWidget(description, row, 0, Qt::AlignTop);
            grid->addWidget(quantityCell, row, 1, Qt::AlignTop);
            grid->addWidget(costCell, row, 2, Qt::AlignTop);
            grid->addWidget(expiry, row, 3);
            grid->addWidget(total, row, 4);
            // These four lists run parallel to the controller's items, one entry per item in the
            // same order, and refresh() depends on it. A field entry holds description, quantity
            // and cost, an error entry only quantity and cost, so the error positions are one
            // lower.
            itemFields_.push_back({description, quantity, cost});
            itemErrors_.push_back({quantityError, costError});
            expiryButtons_.push_back(expiry);
            itemTotals_.push_back(total);
            // Captures the position and not a reference to the item, and looks the item up at each
            // edit. The position stays right because the dialog neither adds nor removes items.
            // The assignment sends no signal, so refresh() is called by hand here and in the two
            // handlers that follow.
            connect(description, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                controller_->items()[i].description = text;
                refresh();
            });
            connect(quantity, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                controller_->items()[i].quantityText = text;
                refresh();
            });
            connect(cost, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                controller_->items()[i].unitCostText = text;
                refresh();
            });
            connect(expiry, &QPushButton::clicked, this, [this, i, now] {
                if (controller_->saving()) return;
                const auto& item = controller_->items()[i];
                // An item without an expiry date starts the picker a year after the day the dialog
                // was opened. Days up to 3650 ahead, close to ten years, can be picked.
                const QDate initial = item.expiryDate ? *item.expiryDate : now.date().addDays(365);
                const std::optional<QDate> picked =
                    pickDate(this, initial, kFirstPurchaseDate, now.date().addDays(3650));
                if (picked) controller_->pickExpiry(i, *picked);
            });
        }
        // The empty row after the last item takes the spare height: with 3 items in rows 1 to 3,
        // row 4 stretches and the items stay together at the top.
        grid->setRowStretch(int(items.size()) + 1, 1);
    }
    scroll->setWidget(itemsHolder);
    root->addWidget(scroll, 1);

    // The footer.
    auto* footer = new QHBoxLayout;
    total_ = themedLabel(QString(), "title", this);
    total_->setObjectName(QStringLiteral("editInvoiceTotal"));
    footer->addWidget(total_, 1);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setAccessibleName(tr("Cancel"));
    save_ = new BusyButton(tr("Save Changes"), this);
    save_->setObjectName(QStringLiteral("saveInvoiceEdit"));
    save_->setAccessibleName(tr("Save Changes"));
    footer->addWidget(cancel_);
    footer->addWidget(save_);
    root->addLayout(footer);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &SupplierInvoiceEditDialog::submit);
    // The invoice is saved by its button or Ctrl+S; Enter in a field saves nothing.
    ignoreEnterInFields(this);
    saveOnShortcut(this, save_);
    connect(controller_, &SupplierInvoiceEditController::changed, this, &SupplierInvoiceEditDialog::refresh);
    // Has to come after the footer is built, because refresh() writes to the total and to both
    // buttons. It also gives the date button, the expiry buttons and the line totals their first
    // text.
    refresh();
    resize(860, 520);
}

SupplierInvoiceEditDialog::~SupplierInvoiceEditDialog() = default;

// Cancel, Escape and the window's close button all end up here, so this one check holds the dialog
// open for each of them. accept() does not pass through it.
void SupplierInvoiceEditDialog::reject() {
    // A save that runs finishes first: its writes go on whatever the dialog does.
    if (!controller_->saving()) QDialog::reject();
}

// Field 0 is the description, 1 the quantity and 2 the unit cost; anything out of range gives
// nullptr.
QLineEdit* SupplierInvoiceEditDialog::itemField(std::size_t item, int field) const {
    if (item >= itemFields_.size() || field < 0 || field > 2) return nullptr;
    return itemFields_[item][std::size_t(field)];
}

// Uses the field numbers of itemField(), so the quantity's 1 becomes slot 0 and the unit cost's 2
// becomes slot 1. The description, 0, has no message and gives nullptr.
FieldError* SupplierInvoiceEditDialog::itemError(std::size_t item, int field) const {
    if (item >= itemErrors_.size() || field < 1 || field > 2) return nullptr;
    return itemErrors_[item][std::size_t(field - 1)];
}

QLabel* SupplierInvoiceEditDialog::itemTotal(std::size_t item) const {
    return item < itemTotals_.size() ? itemTotals_[item] : nullptr;
}

// Runs on the controller's signal and after each edit of an item. It writes only derived texts and
// states, never the text of an input field, so the cursor and half-typed text stay where they are.
void SupplierInvoiceEditDialog::refresh() {
    const bool saving = controller_->saving();
    date_->setText(controller_->invoiceDate().toString(kInvoiceViewDateShown));
    const auto& items = controller_->items();
    // Turns the empty message of an accepted field into no message.
    auto shown = [](const QString& message) {
        return message.isEmpty() ? std::nullopt : std::optional<QString>(message);
    };
    for (std::size_t i = 0; i < items.size() && i < itemTotals_.size(); ++i) {
        // There is no line total when the item cannot give one; a dash then stands in its place,
        // and likewise for the invoice's total below.
        const std::optional<Money> lineTotal = items[i].total();
        itemTotals_[i]->setText(lineTotal ? shownFigure(fmt_.money(*lineTotal)) : QStringLiteral("-"));
        itemErrors_[i][0]->setMessage(shown(items[i].quantity().message));
        itemErrors_[i][1]->setMessage(shown(items[i].unitCost().message));
        expiryButtons_[i]->setText(items[i].expiryDate ? items[i].expiryDate->toString(kInvoiceViewDateShown)
                                                       : QStringLiteral("-"));
        expiryButtons_[i]->setEnabled(!saving);
        // Read-only instead of disabled: the text stays legible and can still be selected while
        // the save runs.
        for (QLineEdit* field : itemFields_[i]) field->setReadOnly(saving);
    }
    const std::optional<Money> total = controller_->total();
    total_->setText(tr("Total: ") + (total ? shownFigure(fmt_.money(*total)) : QStringLiteral("-")));
    supplier_->setReadOnly(saving);
    number_->setReadOnly(saving);
    date_->setEnabled(!saving);
    cancel_->setEnabled(!saving);
    save_->setBusy(saving);
}

// The checks run in order, and each failure ends the attempt with one message: first whether the
// required entries are there, then whether the quantities and costs can be read. Only a form that
// passes both reaches the controller's save.
void SupplierInvoiceEditDialog::submit() {
    if (controller_->saving()) return;
    if (!controller_->complete()) {
        showMessage(this, MessageKind::error, purchasing::SupplierInvoiceService::requiredMessage(), 4000);
        return;
    }
    if (!controller_->fieldsRead()) {
        // The first refused field takes the focus; its message is under it.
        for (std::size_t i = 0; i < itemErrors_.size(); ++i) {
            // Quantity before cost within an item, and items from the top. If item 0 is fine and
            // both fields of item 1 are refused, the quantity of item 1 gets the focus and the
            // loop stops.
            if (FieldError::focusFirst({itemErrors_[i][0], itemErrors_[i][1]})) break;
        }
        showMessage(this, MessageKind::error, SupplierInvoiceEditController::refusedMessage(), 4000);
        return;
    }
    QPointer<SupplierInvoiceEditController> c(controller_);
    QPointer<SupplierInvoiceEditDialog> self(this);
    const ScreenTaskOptions options{.failurePrefix = tr("Failed to save: ")};
    // Set by hand so the button looks busy from the click on, before the task has begun; later
    // refreshes set it from the controller's saving flag.
    save_->setBusy(true);
    runScreenTask(
        this,
        [c, self](ScreenScope& scope) -> QCoro::Task<void> {
            if (!c) co_return;
            // The callback refreshes the dialog, which brings the busy button and the locked
            // fields back in line with the controller. It checks the weak pointer first, as the
            // dialog may be gone by then.
            QCoro::Task<void> saving = scope.attempt(c->save(), [self] {
                if (self) self->refresh();
            });
            co_await std::move(saving);
            scope.ensureShown();
            // Comes after the awaited save, so the dialog does not close while the writes are
            // still running. accept() also sends the signal on which the screen loads the invoice
            // again.
            if (self) self->accept();
        },
        options);
}

}  // namespace vx
