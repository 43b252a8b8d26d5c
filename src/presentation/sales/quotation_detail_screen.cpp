/*
 * Shows one quotation with its customer, lines, totals and notes, and lets the user print it or
 * change its status. The controller holds the loaded quotation; the table model and the labels
 * both read from it and follow its changed() signal. The constructor builds the widgets once,
 * fills them through refresh() and then starts the load, so refresh() has to cope with a quotation
 * that is not there yet. A new status goes from the dialog to the controller's updateStatus().
 * Both print buttons emit printRequested(), which the screen itself answers by building the
 * printed document from the loaded detail.
 */
#include "presentation/sales/quotation_detail_screen.h"

#include "core/providers/session_provider.h"
#include "presentation/sales/sales_printing.h"
#include "services/print/print_header.h"
#include "services/sales/sales_print_data.h"
#include "presentation/kit/widgets/detail_page_stack.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/sales/quotation_status.h"
#include "services/sales/quotation_service.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableView>

#include <utility>

namespace vx {

namespace {

// The values double as column indexes in the model and in the view's header, so their order is the
// order on screen. The last entry is not a column: it follows the four real ones and so equals 4,
// the column count.
enum QuotationItemColumn { kQuotationItemDescription, kQuotationItemQuantity, kQuotationItemUnitPrice, kQuotationItemTotal, kQuotationItemColumnCount };

// The name serves as both object name and style selector: "quotationItems" yields a rule for
// #quotationItems. Selecting by id keeps the border and white background off the labels inside,
// which are QFrames too and would match a rule by type.
QFrame* quotationCard(const char* name, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QString::fromLatin1(name));
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #e2e8f0; border-radius: 12px; }")
                            .arg(QString::fromLatin1(name)));
    return card;
}

// Takes bare declarations such as "font-size: 13px;" and wraps them in a QLabel rule with a
// transparent background, so the card or gradient behind shows through. Weight is set on the font,
// not in the css.
QLabel* quotationText(QWidget* parent, const QString& css, bool bold = false) {
    auto* label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("QLabel { background: transparent; %1 }").arg(css));
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    return label;
}

}  // namespace

// --- Model -----------------------------------------------------------------------

QuotationItemsModel::QuotationItemsModel(QuotationDetailController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    // The model keeps no rows of its own, so a full reset is enough to make views read the
    // controller again. The connection is made when the model is constructed, ahead of the
    // screen's own, and Qt calls slots in connection order: refresh() therefore measures rows that
    // are already up to date.
    connect(&controller_, &QuotationDetailController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

// A table has no child rows, hence 0 under a valid parent. It is also 0 until a detail is loaded,
// and data() relies on that.
int QuotationItemsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !controller_.detail()) return 0;
    return int(controller_.detail()->items.size());
}

// The columns exist even with no quotation loaded, which lets the constructor set a resize mode
// for each of them.
int QuotationItemsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kQuotationItemColumnCount;
}

QVariant QuotationItemsModel::data(const QModelIndex& index, int role) const {
    // Besides stale rows, the row check covers the missing detail: rowCount() is then 0, every row
    // fails the test, and the dereference below is not reached.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const db::QuotationItem& item = controller_.detail()->items[std::size_t(index.row())];
    if (role == Qt::TextAlignmentRole) {
        // The header's quantity column is centred, the two money columns are right-aligned so
        // their digits line up, and the description is left-aligned.
        if (index.column() == kQuotationItemQuantity) return int(Qt::AlignCenter);
        if (index.column() != kQuotationItemDescription) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::FontRole && index.column() == kQuotationItemTotal) {
        QFont font;
        font.setBold(true);
        return font;
    }
    // Text for the screen and text for assistive tools share the switch below. The money columns
    // pass the role on to figureForRole(), so the two may differ there; description and quantity
    // are the same for both.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    switch (index.column()) {
        case kQuotationItemDescription: return item.description;
        case kQuotationItemQuantity: return QString::number(item.quantity);
        // Amounts in the lines go through Fmt::num, while the header and the totals use the
        // controller's money format.
        case kQuotationItemUnitPrice: return figureForRole(Fmt::num(item.unitPrice.toReal()), role);
        case kQuotationItemTotal: return figureForRole(Fmt::num(item.total.toReal()), role);
        default: return {};
    }
}

QVariant QuotationItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and other roles, such as fonts, keep Qt's defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        // Calling tr() through the screen class files the column titles under the screen's
        // translation context, together with its other texts.
        case kQuotationItemDescription: return QuotationDetailScreen::tr("Description");
        case kQuotationItemQuantity: return QuotationDetailScreen::tr("Qty");
        case kQuotationItemUnitPrice: return QuotationDetailScreen::tr("Unit Price");
        case kQuotationItemTotal: return QuotationDetailScreen::tr("Total");
        default: return {};
    }
}

// --- Screen ----------------------------------------------------------------------

QuotationDetailScreen::QuotationDetailScreen(ProviderContainer& container, QString quotationId, PrintTarget* target,
                                             QWidget* parent)
    : QWidget(parent), container_(container), printTarget_(screenPrintTarget(target, this)) {
    setObjectName(QStringLiteral("QuotationDetailScreen"));
    // Printing is routed through the signal, so anything else connected to printRequested()
    // receives the same detail as the screen's own print path.
    connect(this, &QuotationDetailScreen::printRequested, this, [this](const sales::QuotationDetail& detail) { printDocument(detail); });
    setProperty("vxRole", QStringLiteral("page"));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    // The controller has to exist before the model, which stores a reference to it. Both are
    // children of the screen and go with it.
    controller_ = new QuotationDetailController(container, std::move(quotationId), this);
    model_ = new QuotationItemsModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 8, 16, 8);
    auto* bar = new QHBoxLayout;
    title_ = themedLabel(tr("Quotation"), "heading", this);
    bar->addWidget(title_, 1);
    print_ = new QPushButton(tr("Print"), this);
    print_->setAccessibleName(tr("Print"));
    print_->setToolTip(tr("Print"));
    connect(print_, &QPushButton::clicked, this, &QuotationDetailScreen::requestPrint);
    bar->addWidget(print_);
    root->addLayout(bar);

    stack_ = new DetailPageStack(tr("Loading the quotation"), this);
    QScrollArea* scroll = stack_->scrollArea();
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 8, 4, 8);
    column->setSpacing(12);

    // The header panel.
    auto* header = new QFrame(body);
    header->setObjectName(QStringLiteral("quotationHeader"));
    // The id selector confines the gradient to the panel; the labels on it stay transparent.
    header->setStyleSheet(QStringLiteral("#quotationHeader { border-radius: 14px; background: qlineargradient(x1:0, "
                                         "y1:0, x2:1, y2:1, stop:0 #f97316, stop:1 #ea580c); }"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 20, 20, 20);
    auto* headerLeft = new QVBoxLayout;
    number_ = quotationText(header, QStringLiteral("color: white; font-size: 22px;"), true);
    number_->setWordWrap(true);
    // Lets the user select the quotation number with the mouse and copy it.
    number_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    issued_ = quotationText(header, QStringLiteral("color: rgba(255,255,255,0.8); font-size: 13px;"));
    validUntil_ = quotationText(header, QStringLiteral("color: #fde68a; font-size: 13px;"));
    headerLeft->addWidget(number_);
    headerLeft->addWidget(issued_);
    headerLeft->addWidget(validUntil_);
    headerLeft->addStretch(1);
    headerRow->addLayout(headerLeft, 1);
    auto* headerRight = new QVBoxLayout;
    // Made without quotationText() because refresh() replaces the whole style sheet whenever it
    // sets the status colour.
    status_ = new QLabel(header);
    status_->setObjectName(QStringLiteral("quotationStatus"));
    headerRight->addWidget(status_, 0, Qt::AlignRight);
    headerTotal_ = quotationText(header, QStringLiteral("color: white; font-size: 24px;"), true);
    headerRight->addWidget(headerTotal_, 0, Qt::AlignRight);
    headerRight->addStretch(1);
    headerRow->addLayout(headerRight);
    column->addWidget(header);

    // The customer.
    customerCard_ = quotationCard("quotationCustomer", body);
    auto* customerRow = new QHBoxLayout(customerCard_);
    customerRow->setContentsMargins(16, 16, 16, 16);
    avatar_ = new QLabel(customerCard_);
    // The fixed 40 by 40 size and the 20px radius below belong together: the radius is half the
    // side, which makes a circle. Change one and the other must follow.
    avatar_->setFixedSize(40, 40);
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setStyleSheet(QStringLiteral("QLabel { border-radius: 20px; background: rgba(249,115,22,0.15); "
                                          "color: #f97316; font-weight: bold; font-size: 16px; }"));
    customerRow->addWidget(avatar_, 0, Qt::AlignTop);
    auto* customerColumn = new QVBoxLayout;
    auto* customerCaption = quotationText(customerCard_, QStringLiteral("color: #64748b; font-size: 11px;"));
    customerCaption->setText(tr("Customer"));
    customerName_ = quotationText(customerCard_, QStringLiteral("font-size: 15px;"), true);
    customerName_->setWordWrap(true);
    customerPhone_ = quotationText(customerCard_, QStringLiteral("font-size: 12px;"));
    customerColumn->addWidget(customerCaption);
    customerColumn->addWidget(customerName_);
    customerColumn->addWidget(customerPhone_);
    customerRow->addLayout(customerColumn, 1);
    column->addWidget(customerCard_);

    // The items.
    auto* itemsCard = quotationCard("quotationItems", body);
    auto* itemsColumn = new QVBoxLayout(itemsCard);
    itemsColumn->setContentsMargins(16, 16, 16, 16);
    auto* itemsCaption = quotationText(itemsCard, QStringLiteral("font-size: 15px;"), true);
    itemsCaption->setText(tr("Items"));
    itemsColumn->addWidget(itemsCaption);
    items_ = new QTableView(itemsCard);
    items_->setAccessibleName(tr("Quotation lines"));
    // The model must be set before the resize modes below, since a header has no sections to
    // configure until it knows the model's columns.
    items_->setModel(model_);
    items_->setFrameShape(QFrame::NoFrame);
    items_->setShowGrid(false);
    items_->setSelectionMode(QAbstractItemView::NoSelection);
    items_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Neither scroll bar is needed: refresh() fixes the height to fit all lines, and the
    // stretching description column takes up the spare width.
    items_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    items_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    items_->verticalHeader()->hide();
    items_->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: #f1f5f9; color: #64748b; font-weight: bold; border: 0; "
                       "padding: 4px; }"));
    items_->horizontalHeader()->setSectionResizeMode(kQuotationItemDescription, QHeaderView::Stretch);
    items_->horizontalHeader()->setSectionResizeMode(kQuotationItemQuantity, QHeaderView::ResizeToContents);
    items_->horizontalHeader()->setSectionResizeMode(kQuotationItemUnitPrice, QHeaderView::ResizeToContents);
    items_->horizontalHeader()->setSectionResizeMode(kQuotationItemTotal, QHeaderView::ResizeToContents);
    itemsColumn->addWidget(items_);
    noItems_ = quotationText(itemsCard, QStringLiteral("color: #94a3b8;"));
    noItems_->setText(tr("No items"));
    itemsColumn->addWidget(noItems_);
    column->addWidget(itemsCard);

    // The total, under the lines' amounts and the discount when there was one
    // (as the printed quotation shows them).
    auto* totalCard = quotationCard("quotationTotal", body);
    auto* totalGrid = new QGridLayout(totalCard);
    totalGrid->setContentsMargins(16, 16, 16, 16);
    totalGrid->setColumnStretch(0, 1);
    auto* subtotalCaption = quotationText(totalCard, QStringLiteral("color: #64748b; font-size: 13px;"));
    subtotalCaption->setText(tr("Subtotal"));
    subtotal_ = quotationText(totalCard, QStringLiteral("font-size: 13px;"));
    subtotal_->setObjectName(QStringLiteral("quotationSubtotal"));
    auto* discountCaption = quotationText(totalCard, QStringLiteral("color: #64748b; font-size: 13px;"));
    discountCaption->setText(tr("Discount"));
    discount_ = quotationText(totalCard, QStringLiteral("color: #ef4444; font-size: 13px;"));
    discount_->setObjectName(QStringLiteral("quotationDiscount"));
    auto* totalCaption = quotationText(totalCard, QStringLiteral("color: #64748b; font-size: 14px;"));
    totalCaption->setText(tr("Total"));
    total_ = quotationText(totalCard, QStringLiteral("font-size: 18px;"), true);
    totalGrid->addWidget(subtotalCaption, 0, 0);
    totalGrid->addWidget(subtotal_, 0, 1, Qt::AlignRight);
    totalGrid->addWidget(discountCaption, 1, 0);
    totalGrid->addWidget(discount_, 1, 1, Qt::AlignRight);
    totalGrid->addWidget(totalCaption, 2, 0);
    totalGrid->addWidget(total_, 2, 1, Qt::AlignRight);
    // These four labels are shown and hidden as one. Without a discount the subtotal equals the
    // total, so its row would only repeat the figure below.
    discountLines_ = {subtotalCaption, subtotal_, discountCaption, discount_};
    column->addWidget(totalCard);

    // The notes.
    notesCard_ = quotationCard("quotationNotes", body);
    auto* notesColumn = new QVBoxLayout(notesCard_);
    notesColumn->setContentsMargins(16, 16, 16, 16);
    auto* notesCaption = quotationText(notesCard_, QStringLiteral("color: #64748b; font-size: 11px;"), true);
    notesCaption->setText(tr("Notes"));
    notes_ = quotationText(notesCard_, QStringLiteral("font-size: 13px;"));
    notes_->setWordWrap(true);
    notesColumn->addWidget(notesCaption);
    notesColumn->addWidget(notes_);
    column->addWidget(notesCard_);

    // The actions.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    statusButton_ = new QPushButton(tr("Update Status"), body);
    statusButton_->setObjectName(QStringLiteral("updateQuotationStatus"));
    statusButton_->setAccessibleName(tr("Update Status"));
    statusButton_->setStyleSheet(QStringLiteral("QPushButton { color: #f97316; border: 1px solid #f97316; "
                                                "background: white; } QPushButton:disabled { color: #cbd5e1; "
                                                "border-color: #cbd5e1; }"));
    connect(statusButton_, &QPushButton::clicked, this, [this] { openStatusDialog(); });
    bottomPrint_ = new QPushButton(appIcon(AppIcon::Receipt, Qt::white, 18), tr("Print Quotation"), body);
    bottomPrint_->setObjectName(QStringLiteral("printQuotation"));
    bottomPrint_->setAccessibleName(tr("Print Quotation"));
    bottomPrint_->setStyleSheet(QStringLiteral("QPushButton { background: #f97316; color: white; }"));
    connect(bottomPrint_, &QPushButton::clicked, this, &QuotationDetailScreen::requestPrint);
    actions->addWidget(statusButton_, 1);
    actions->addWidget(bottomPrint_, 1);
    column->addLayout(actions);
    column->addStretch(1);
    scroll->setWidget(body);
    root->addWidget(stack_, 1);

    // Connected only after every widget exists, because refresh() touches nearly all of them. The
    // direct call that follows sets the page's first state without waiting for a signal.
    connect(controller_, &QuotationDetailController::changed, this, &QuotationDetailScreen::refresh);
    refresh();
    // The task holds a guarded pointer, so if the controller is gone by the time the body runs,
    // nothing is loaded.
    QPointer<QuotationDetailController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->load();
    });
}

QuotationDetailScreen::~QuotationDetailScreen() = default;

QLabel* QuotationDetailScreen::message() const { return stack_->message(); }

// Shared by the button in the title bar and the one at the foot of the page. Until a quotation is
// loaded it does nothing.
void QuotationDetailScreen::requestPrint() {
    if (controller_->detail()) emit printRequested(*controller_->detail());
}

// Rewrites the page from the controller's current state and keeps nothing between calls, so it can
// run any number of times. It ends in one of three views: loading, a message, or the body.
void QuotationDetailScreen::refresh() {
    const QuotationDetailController& c = *controller_;
    // Without a detail the function returns early, so the code further down can dereference it
    // freely. The title goes back to the generic word and the top Print button is hidden.
    if (!c.detail()) {
        title_->setText(tr("Quotation"));
        print_->setVisible(false);
        if (c.loading()) {
            stack_->showLoading();
        } else {
            // A finished load with neither a quotation nor an error text is reported as not found.
            stack_->showMessage(c.error().isEmpty() ? sales::QuotationService::notFound() : c.error());
        }
        return;
    }
    const db::Quotation& q = c.detail()->quotation;
    const Fmt fmt = c.moneyFormat();
    title_->setText(q.quotationNumber);
    print_->setVisible(true);
    number_->setText(q.quotationNumber);
    issued_->setText(tr("Issued: ") + q.issueDate);
    // The date is optional. The label is hidden when there is none, and value_or() keeps the line
    // below from reading an empty optional.
    validUntil_->setVisible(q.validUntil.has_value());
    validUntil_->setText(tr("Valid until: ") + q.validUntil.value_or(QString()));

    const QColor colour = quotationStatusColor(q.status);
    // The badge's background is always the same translucent white; only the text colour varies.
    // Neutral statuses use white instead of their own colour.
    const QColor text = isNeutralQuotationStatus(q.status) ? QColor(Qt::white) : colour;
    status_->setText(q.status.toUpper());
    status_->setAccessibleName(tr("Status: ") + q.status);
    status_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(255,255,255,0.2); border-radius: 10px; "
                                          "padding: 3px 10px; font-size: 12px; font-weight: bold; }")
                               .arg(text.name()));
    headerTotal_->setText(shownFigure(fmt.money(q.totalAmount)));

    const std::optional<db::Customer>& customer = c.detail()->customer;
    // A quotation may come without a customer. The card is then hidden, and its labels are left as
    // they were.
    customerCard_->setVisible(customer.has_value());
    if (customer) {
        // Trimmed for the initial only: " anna" gives "A", and a blank name gives "?". The name
        // label shows the text as stored.
        const QString name = customer->name.trimmed();
        avatar_->setText(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
        customerName_->setText(customer->name);
        customerPhone_->setVisible(customer->phone.has_value());
        customerPhone_->setText(customer->phone.value_or(QString()));
    }

    const int rows = model_->rowCount();
    items_->setVisible(rows > 0);
    noItems_->setVisible(rows == 0);
    // The table is as tall as its lines: the page scrolls, not the table.
    items_->resizeRowsToContents();
    // Row heights have to be settled by the resize above before they are summed. With a 28px
    // header and three 30px rows the table becomes 28 + 2 + 90 = 120px high.
    int height = items_->horizontalHeader()->sizeHint().height() + 2;
    for (int r = 0; r < rows; ++r) height += items_->rowHeight(r);
    items_->setFixedHeight(height);

    // The subtotal is worked backwards from the stored total: a total of 90 with a discount of 10
    // shows 100, then "- 10", then 90. The lines appear only for a discount above zero.
    const Money discount = sales::quotationDiscount(*c.detail());
    for (QLabel* line : discountLines_) line->setVisible(discount > Money());
    subtotal_->setText(shownFigure(fmt.money(q.totalAmount + discount)));
    // The caption is a separate label, so the accessible name repeats it; otherwise a screen
    // reader would announce a bare figure.
    subtotal_->setAccessibleName(tr("Subtotal: ") + subtotal_->text());
    discount_->setText(shownFigure(QStringLiteral("- ") + fmt.money(discount)));
    discount_->setAccessibleName(tr("Discount: ") + discount_->text());
    total_->setText(shownFigure(fmt.money(q.totalAmount)));
    // Missing and empty notes both hide the card. Notes made only of spaces still show it.
    notesCard_->setVisible(q.notes && !q.notes->isEmpty());
    notes_->setText(q.notes.value_or(QString()));

    // Disabled without permission and also while a save is running. The tooltip explains only the
    // missing permission.
    statusButton_->setEnabled(c.canChangeStatus() && !c.saving());
    statusButton_->setToolTip(c.canChangeStatus() ? QString()
                                                  : sales::QuotationService::permissionMessage());
    // Comes last, so the page appears with its texts and table height already in place.
    stack_->showBody();
}

// Returns null when no quotation is loaded or the user may not change the status. Otherwise the
// dialog is returned already open and deletes itself on closing, so a caller that keeps the
// pointer should guard it.
QDialog* QuotationDetailScreen::openStatusDialog() {
    if (!controller_->detail() || !controller_->canChangeStatus()) return nullptr;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("QuotationStatusDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Update Status"));
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(themedLabel(tr("Update Status"), "heading", dialog));
    // The group makes the choice exclusive and lets Save ask for the checked button without
    // walking the layout.
    auto* group = new QButtonGroup(dialog);
    const QString current = controller_->detail()->quotation.status;
    for (const QString& status : sales::QuotationService::statuses()) {
        // The button's text is the status value itself, untranslated, because Save reads it back
        // and sends it to the controller.
        auto* radio = new QRadioButton(status, dialog);
        radio->setObjectName(QStringLiteral("status_") + status);
        radio->setAccessibleName(status);
        // The comparison is exact, including case, so a status spelled differently from the list
        // starts with nothing checked.
        radio->setChecked(status == current);
        group->addButton(radio);
        column->addWidget(radio);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), dialog);
    cancel->setAccessibleName(cancel->text());
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* save = new BusyButton(tr("Save"), dialog);
    save->setMinimumHeight(0);
    save->setObjectName(QStringLiteral("saveQuotationStatus"));
    save->setAccessibleName(save->text());
    // Enter in the dialog triggers Save.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<QuotationDetailController> controller(controller_);
    connect(save, &QPushButton::clicked, dialog, [this, dialog, group, save, controller] {
        // A status that came from the server and is none of the five leaves no
        // button checked; there is then nothing to save.
        if (!group->checkedButton()) return;
        // The choice is not compared with the current status, so saving without changing it still
        // calls updateStatus().
        const QString status = group->checkedButton()->text();
        save->setBusy(true);
        // The user can close the dialog while the update is under way, which deletes it and its
        // button. Both guarded pointers then turn null and are tested before use.
        QPointer<QDialog> shown(dialog);
        QPointer<BusyButton> button(save);
        // The task is started on the screen, not on the dialog, and captures its values by copy,
        // as the click handler returns before the update is finished.
        runScreenTask(this, [controller, status, shown, button](ScreenScope& scope) -> QCoro::Task<void> {
            if (!controller) co_return;
            QCoro::Task<void> changing = scope.attempt(controller->updateStatus(status), [button] {
                if (button) button->setBusy(false);
            });
            co_await std::move(changing);
            // The dialog closes only after the awaited update; until then it stays open with the
            // chosen status in view.
            if (shown) shown->accept();
        });
    });
    // open() shows the dialog modal to its window and returns at once, unlike exec(), so no nested
    // event loop runs.
    dialog->open();
    return dialog;
}

// Takes its own copy of the detail, so a reload or status change during printing does not alter
// the document.
QCoro::Task<void> QuotationDetailScreen::printDocument(sales::QuotationDetail detail) {
    // The job name must be read before the next statement, which moves the detail into the
    // builder.
    const QString jobName = sales::quotationJobName(detail.quotation.quotationNumber);
    // The document is built only when the builder is called with a header. Until then the closure
    // owns the detail it needs.
    SalesDocumentBuilder build = [detail = std::move(detail)](const PrintableHeader& header) {
        return sales::buildQuotationDocument(header, sales::quotationPrintData(detail));
    };
    return printSalesDocument(this, container_, printTarget_, std::move(build), jobName);
}

}  // namespace vx
