/*
 * Shows the customers list with its search, totals and exports, and turns clicks, keys and menu
 * choices into calls on a controller that it owns. The table model stores no customers: it asks
 * the controller for a row whenever the view wants one. The view counts rows within a page, so row
 * actions first go through shownRowOf to get the position in the whole list. The controller's
 * changes of list, count and totals all end in refresh, which works out afresh what is visible.
 */
#include "presentation/sales/customers_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/print/system_print_target.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/cell_halves.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/paged_table.h"
#include "presentation/kit/widgets/windowed_list_table.h"
#include "presentation/kit/widgets/add_customer_dialog.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/sales/customer_detail_dialog.h"
#include "presentation/sales/stat_chip.h"
#include "services/print/print_service.h"
#include "services/sales/customers_export.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

namespace vx {

namespace {

const QColor kCustomersBlue(0x1e, 0x63, 0xc9);
const QColor kCustomersGreen(0x2e, 0x7d, 0x32);
const QColor kCustomersRed(0xc6, 0x28, 0x28);
const QColor kCustomersPurple(0x6a, 0x1b, 0x9a);
const QColor kCustomersTeal(0x00, 0x79, 0x6b);
// The two icons share this width, so each gets about 45 pixels for its drawing and its taps.
constexpr int kCustomerActionsWidth = 90;

// Gives the delegate, the model and the helper below the translation context of CustomersScreen,
// so their texts are looked up together with the screen's own.
struct CustomersText {
    Q_DECLARE_TR_FUNCTIONS(CustomersScreen)
};

// Draws the eye ("View") and, for an administrator, the bin ("Delete") of an
// actions cell, and takes the taps on them.
class CustomerActionsDelegate : public QStyledItemDelegate {
public:
    CustomerActionsDelegate(std::function<void(const QModelIndex&)> onView,
                            std::function<void(const QModelIndex&)> onDelete, QObject* parent)
        : QStyledItemDelegate(parent), onView_(std::move(onView)), onDelete_(std::move(onDelete)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The empty index makes the base class draw the cell's background and selection without
        // any text, leaving the space to the icons.
        QStyledItemDelegate::paint(painter, option, QModelIndex());
        constexpr int kIcon = 18;
        // Centres an 18 pixel square in a rectangle. For a half cell 45 wide and 40 high at the
        // origin, the centre is (22, 19) and the box starts at (13, 10).
        auto iconBox = [](const QRect& r) {
            return QRectF(r.center().x() - kIcon / 2.0, r.center().y() - kIcon / 2.0, kIcon, kIcon);
        };
        paintAppIcon(*painter, AppIcon::Eye, iconBox(CustomersScreen::viewRectIn(option.rect)), kCustomersBlue);
        // The permission is asked through the model at each paint, so the delegate needs no access
        // to the controller.
        if (index.data(CustomersTableModel::CanDeleteRole).toBool()) {
            paintAppIcon(*painter, AppIcon::DeleteSweep, iconBox(CustomersScreen::deleteRectIn(option.rect)),
                         kCustomersRed);
        }
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // The action runs when the button is released, as with a push button; presses go on to the
        // base class.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            if (mouse->button() == Qt::LeftButton) {
                // The whole half of the cell takes the tap, not just the icon drawn in it.
                if (CustomersScreen::viewRectIn(option.rect).contains(at)) {
                    onView_(index);
                    return true;
                }
                // The permission is tested here too, so that without the bin its half of the cell
                // does nothing.
                if (index.data(CustomersTableModel::CanDeleteRole).toBool() &&
                    CustomersScreen::deleteRectIn(option.rect).contains(at)) {
                    onDelete_(index);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip) {
            if (CustomersScreen::viewRectIn(option.rect).contains(event->pos())) {
                view->setToolTip(CustomersText::tr("View"));
            } else if (index.data(CustomersTableModel::CanDeleteRole).toBool()) {
                view->setToolTip(CustomersText::tr("Delete"));
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    std::function<void(const QModelIndex&)> onView_;
    std::function<void(const QModelIndex&)> onDelete_;
};

// Zero gives "-", 1 gives "1 invoice" and 3 gives "3 invoices".
QString invoiceCountText(qint64 count) {
    if (count < 1) return QStringLiteral("-");
    return QString::number(count) + CustomersText::tr(" invoice") + (count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

// --- Model -----------------------------------------------------------------------

CustomersTableModel::CustomersTableModel(CustomersController& controller, QObject* parent)
    : WindowedTableModel(parent), controller_(controller) {
    // The model keeps no copy of the rows, so the view has to be told of each way they can alter:
    // a new list, a longer one, and a window that has arrived.
    resetOn(&controller_, &CustomersController::changed);
    followGrowth(controller_.rows());
    // A window of customers read after the view asked for it.
    repaintArrivals(controller_.rows());
}

// Counts every customer found, including those whose window has not been read. A valid parent has
// no rows, as the table is flat.
int CustomersTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : controller_.shownCount();
}

int CustomersTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CustomersTableModel::data(const QModelIndex& index, int role) const {
    // Also turns away an index made before the list became shorter.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const sales::CustomerSummary* shown = controller_.shownAt(index.row());
    // A customer whose window is being read is drawn empty until it arrives.
    if (!shown) return {};
    const sales::CustomerSummary& summary = *shown;
    const db::Customer& customer = summary.customer;
    const Fmt& fmt = controller_.fmt();
    const QString none = QStringLiteral("-");
    // The three roles share one text, so a value cut off by its column can still be read whole in
    // the tooltip.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
            case NameColumn: return customer.name;
            // The dash stands only for a missing value; a phone that is present but empty stays
            // empty.
            case PhoneColumn: return customer.phone.value_or(none);
            case LocationColumn: return customer.address.value_or(none);
            case InvoicedColumn: return figureMoney(fmt, summary.invoiced);
            case PaidColumn: return figureMoney(fmt, summary.paid);
            case BalanceColumn: return figureMoney(fmt, summary.balance);
            case InvoicesColumn: return invoiceCountText(summary.invoiceCount);
            case ActionsColumn: {
                // The delegate draws icons in this column, so there is no text to display. Screen
                // readers and the tooltip get the actions in words: "View, Delete" with the right
                // to delete, otherwise "View".
                if (role == Qt::DisplayRole) return {};
                QStringList actions{CustomersText::tr("View")};
                if (controller_.canDelete()) actions << CustomersText::tr("Delete");
                return actions.join(QStringLiteral(", "));
            }
            default: return {};
        }
    }
    if (role == Qt::ForegroundRole) {
        if (index.column() == PaidColumn) return kCustomersGreen;
        if (index.column() == BalanceColumn) return kCustomersRed;
        // A customer without invoices keeps the normal text colour for the dash.
        if (index.column() == InvoicesColumn && summary.invoiceCount > 0) return kCustomersBlue;
    }
    if (role == Qt::DecorationRole && index.column() == NameColumn) {
        // A small round avatar with the name's first letter.
        QPixmap avatar(24, 24);
        // A new pixmap has undefined contents, so without this fill the corners outside the circle
        // could show stray pixels.
        avatar.fill(Qt::transparent);
        QPainter p(&avatar);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe3, 0xec, 0xfa));
        p.drawEllipse(avatar.rect());
        p.setPen(kCustomersBlue);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(12);
        p.setFont(font);
        p.drawText(avatar.rect(), Qt::AlignCenter, customerInitial(customer.name));
        return avatar;
    }
    // The range test counts on the amount columns standing side by side in the column enum. A
    // column put between them would be aligned right as well.
    if (role == Qt::TextAlignmentRole && index.column() >= InvoicedColumn && index.column() <= BalanceColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // The answer is the same for each row; it is a role so that the delegate can ask for it with
    // the index it already has.
    if (role == CanDeleteRole) return controller_.canDelete();
    if (role == InitialRole) return customerInitial(customer.name);
    return {};
}

QVariant CustomersTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // This is tested before the display role because the next line turns away all other roles.
    if (role == Qt::TextAlignmentRole && section == ActionsColumn) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case NameColumn: return CustomersText::tr("NAME");
        case PhoneColumn: return CustomersText::tr("PHONE");
        case LocationColumn: return CustomersText::tr("LOCATION");
        case InvoicedColumn: return CustomersText::tr("INVOICED");
        case PaidColumn: return CustomersText::tr("PAID");
        case BalanceColumn: return CustomersText::tr("BALANCE");
        case InvoicesColumn: return CustomersText::tr("INVOICES");
        case ActionsColumn: return CustomersText::tr("ACTIONS");
        default: return {};
    }
}

// --- Screen ----------------------------------------------------------------------

CustomersScreen::CustomersScreen(ProviderContainer& container, PrintTarget* target, QWidget* parent)
    : QWidget(parent), container_(container), target_(target) {
    setObjectName(QStringLiteral("CustomersScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // A plain QWidget subclass paints a style sheet's background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // A target passed in stays the caller's and must live as long as the screen may print. Without
    // one the screen makes its own and owns it through ownTarget_.
    if (!target_) {
        ownTarget_ = std::make_unique<SystemPrintTarget>(this);
        target_ = ownTarget_.get();
    }
    // The model holds a reference to the controller, so the controller has to be made first.
    controller_ = new CustomersController(container, this);
    model_ = new CustomersTableModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(10);

    // Title and export.
    auto* bar = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(appIcon(AppIcon::People, kCustomersBlue, 24).pixmap(24, 24));
    bar->addWidget(icon);
    bar->addWidget(themedLabel(tr("Customers"), "titleLarge", this), 1);
    export_ = new QToolButton(this);
    export_->setText(tr("Export"));
    export_->setToolTip(tr("Export customers"));
    export_->setAccessibleName(tr("Export customers"));
    // A click opens the menu at once, as the button has no action of its own.
    export_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(export_);
    // The task that exportPdf returns is dropped here. A QCoro task starts when it is called and
    // runs on without being awaited.
    menu->addAction(tr("Export to PDF"), this, [this] { exportPdf(); });
    menu->addAction(tr("Export to Excel CSV"), this, [this] { exportCsv(); });
    export_->setMenu(menu);
    bar->addWidget(export_);
    root->addLayout(bar);

    // Search and add.
    auto* top = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search customers..."));
    search_->setAccessibleName(tr("Search customers"));
    addFieldIcon(search_, appIcon(AppIcon::Search, QColor(0x66, 0x66, 0x66), 16), tr("Search"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, controller_, &CustomersController::setSearch);
    top->addWidget(search_, 1);
    add_ = new QPushButton(appIcon(AppIcon::GroupAdd, Qt::white, 18), tr("Add Customer"), this);
    add_->setAccessibleName(tr("Add Customer"));
    connect(add_, &QPushButton::clicked, this, [this] { openAddCustomer(); });
    top->addWidget(add_);
    root->addLayout(top);

    // Totals over every customer.
    totalsRow_ = new QWidget(this);
    auto* totals = new QHBoxLayout(totalsRow_);
    totals->setContentsMargins(0, 0, 0, 0);
    // refresh fills the chips by position, 0 to 4, so a change of order here needs the same change
    // there.
    const std::pair<QString, QColor> chips[] = {{tr("Customers"), kCustomersBlue},
                                                {tr("Total Invoiced"), kCustomersPurple},
                                                {tr("Paid Amount"), kCustomersGreen},
                                                {tr("Balance"), kCustomersRed},
                                                {tr("Total Invoices"), kCustomersTeal}};
    for (const auto& [label, color] : chips) {
        auto* chip = new StatChip(label, color, totalsRow_);
        totals->addWidget(chip, 1);
        chips_.push_back(chip);
    }
    root->addWidget(totalsRow_);

    count_ = themedLabel(QString(), "bodySmall", this);
    count_->setAccessibleName(tr("Customers found"));
    root->addWidget(count_);

    stack_ = new QStackedWidget(this);
    table_ = windowedListTable(model_, controller_, tr("Customers"), stack_);
    QTableView* view = table_->view();
    QHeaderView* header = view->horizontalHeader();
    // The figures as wide as their page's texts, the name taking the rest: on a
    // narrow window the table scrolls sideways instead of cutting every column.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The call before this one set the mode of all columns, so the two exceptions must come after
    // it.
    header->setSectionResizeMode(CustomersTableModel::NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(CustomersTableModel::ActionsColumn, QHeaderView::Fixed);
    // A fixed section takes no width from its contents, so it has to be given one.
    header->resizeSection(CustomersTableModel::ActionsColumn, kCustomerActionsWidth);
    header->setMinimumSectionSize(90);
    // The delegate hands over an index within the page; both handlers turn it into a position in
    // the whole list before acting.
    auto onView = [this](const QModelIndex& index) { openDetail(shownRowOf(index.row())); };
    auto onDelete = [this](const QModelIndex& index) { confirmDelete(shownRowOf(index.row())); };
    // The view does not take ownership of a delegate set for a column, so the view is made its
    // parent to have it deleted in time.
    view->setItemDelegateForColumn(CustomersTableModel::ActionsColumn,
                                   new CustomerActionsDelegate(onView, onDelete, view));
    // The view reports clicks in the actions column here as well, though the delegate has already
    // dealt with them. Without the test, a tap on the eye would open two dialogs and a tap on the
    // bin would open the detail too.
    connect(view, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != CustomersTableModel::ActionsColumn) openDetail(shownRowOf(index.row()));
    });
    // Keys do not pass through the delegate, so confirmDelete has to check the right to delete by
    // itself.
    installRowActionKeys(
        view, {Qt::Key_Return, Qt::Key_Enter}, [this](int row) { openDetail(shownRowOf(row)); },
        [this](int row) { confirmDelete(shownRowOf(row)); });

    loadingBox_ = new QWidget(stack_);
    auto* loadingColumn = new QVBoxLayout(loadingBox_);
    auto* loading = new QProgressBar(loadingBox_);
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading customers"));
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(loading, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    none_ = new QLabel(tr("No customers found"), stack_);
    none_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(table_);
    stack_->addWidget(loadingBox_);
    stack_->addWidget(message_);
    stack_->addWidget(none_);
    root->addWidget(stack_, 1);

    connect(controller_, &CustomersController::changed, this, &CustomersScreen::refresh);
    connect(controller_, &CustomersController::countChanged, this, &CustomersScreen::refresh);
    connect(controller_, &CustomersController::totalsChanged, this, &CustomersScreen::refresh);
    // The controller started its reads in its own constructor, before these connections existed.
    // This call shows whatever state it has reached by now.
    refresh();
}

CustomersScreen::~CustomersScreen() = default;

// Painting and taps both take their rectangles from here and from deleteRectIn, so an icon and its
// tap area cannot drift apart.
QRect CustomersScreen::viewRectIn(const QRect& cell) { return leftHalfOf(cell); }

QRect CustomersScreen::deleteRectIn(const QRect& cell) { return rightHalfOf(cell); }

QWidget* CustomersScreen::currentState() const { return stack_->currentWidget(); }

// If the page starts at position 50, row 4 of the view is position 54 in the list.
int CustomersScreen::shownRowOf(int pageRow) const { return table_->pages()->firstRow() + pageRow; }

// Takes everything from the controller at each call and remembers nothing about earlier ones, so
// it does not matter which signal arrives first.
void CustomersScreen::refresh() {
    const bool hasList = !controller_->loading() && controller_->error().isEmpty();
    const sales::CustomerTotals totals = controller_->totals();
    // The totals follow the first customers, read a slice at a time.
    totalsRow_->setVisible(hasList && controller_->totalsReady() && totals.customers > 0);
    const Fmt& fmt = controller_->fmt();
    // The chips are filled even while their row is hidden, so the figures are already right when
    // it appears.
    chips_[0]->setValue(QString::number(totals.customers));
    chips_[1]->setValue(shownFigure(figureMoney(fmt, totals.invoiced)));
    chips_[2]->setValue(shownFigure(figureMoney(fmt, totals.paid)));
    chips_[3]->setValue(shownFigure(figureMoney(fmt, totals.balance)));
    // Left alone while the list is loading or has failed, when the totals do not belong to a list
    // on screen.
    if (hasList) figuresNotice_.follow(this, totals.anyBeyondRange());
    chips_[4]->setValue(QString::number(totals.invoices));
    count_->setVisible(hasList);
    // With 12 customers found the label reads "of 12 customers".
    count_->setText(tr("of ") + QString::number(controller_->shownCount()) + tr(" customers"));

    // The order of the tests matters. The empty notice comes only after loading and failure are
    // ruled out, so neither a pending first read nor a failed one passes for a business without
    // customers.
    if (controller_->loading()) {
        stack_->setCurrentWidget(loadingBox_);
    } else if (!controller_->error().isEmpty()) {
        message_->setText(tr("Error: ") + controller_->error());
        stack_->setCurrentWidget(message_);
    } else if (controller_->shownCount() == 0) {
        stack_->setCurrentWidget(none_);
    } else {
        stack_->setCurrentWidget(table_);
    }
}

CustomerDetailDialog* CustomersScreen::openDetail(int row) {
    // Gives null for a position outside the list and, below, for a row whose window has not
    // arrived; callers must allow for both.
    if (row < 0 || row >= controller_->shownCount()) return nullptr;
    const sales::CustomerSummary* shown = controller_->shownAt(row);
    if (!shown) return nullptr;
    // The summary is copied because the pointer leads into rows that a later read can replace,
    // while the dialog stays open.
    const sales::CustomerSummary summary = *shown;
    // The guarded pointer turns null when the controller is destroyed; the reader then gives an
    // empty list instead of calling it.
    QPointer<CustomersController> controller(controller_);
    const QString id = summary.customer.id;
    // A coroutine lambda uses its captures from the lambda object itself, so whoever calls the
    // reader must keep it alive until its task has ended.
    auto read = [controller, id]() -> QCoro::Task<sales::ListedInvoices> {
        sales::ListedInvoices invoices;
        if (controller) invoices = co_await controller->invoicesOf(id);
        co_return invoices;
    };
    auto* dialog = new CustomerDetailDialog(summary, controller_->fmt(), read, this);
    // The dialog deletes itself when it closes, so the returned pointer is good only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and does not wait for the dialog to close.
    dialog->open();
    return dialog;
}

QDialog* CustomersScreen::confirmDelete(int row) {
    // The right to delete is checked here whichever way the request came, by tap or by key.
    if (row < 0 || row >= controller_->shownCount() || !controller_->canDelete()) return nullptr;
    const sales::CustomerSummary* shown = controller_->shownAt(row);
    if (!shown) return nullptr;
    const db::Customer customer = shown->customer;
    QPointer<CustomersController> controller(controller_);
    const QString id = customer.id;
    const ConfirmDialogTexts texts{.objectName = QStringLiteral("DeleteCustomerDialog"),
                                   .title = tr("Delete Customer"),
                                   .text = tr("Delete ") + QStringLiteral("\"") + customer.name +
                                           QStringLiteral("\"?"),
                                   .confirm = tr("Delete")};
    // The customer's id is captured, not the row. The list can change while the question is open,
    // and the same row could then hold another customer.
    return openConfirmDialog(this, texts, [controller, id]() -> QCoro::Task<void> {
        if (controller) co_await controller->remove(id);
    });
}

AddCustomerDialog* CustomersScreen::openAddCustomer() {
    // The list follows the new customer's write by itself.
    auto* dialog = new AddCustomerDialog(container_, [](const db::Customer&) {}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<void> CustomersScreen::exportCsv() {
    // The members are copied to locals so that the task's lambda captures them and not the screen.
    CustomersController* controller = controller_;
    ProviderContainer& container = container_;
    QCoro::Task<void> screenTask = runScreenTask(
        this, [controller, &container](ScreenScope& scope) -> QCoro::Task<void> {
        // Reads all customers of the business, not just those that pass the search.
        const std::vector<sales::CustomerSummary> all = co_await scope.step(controller->everyCustomer());
        WindowMessages& messages = container.read(windowMessagesProvider);
        // With nothing to export the clipboard keeps its contents.
        if (all.empty()) {
            messages.show(MessageKind::warning, tr(sales::kNoCustomersToExport), 4000);
            co_return;
        }
        // The export writes no file: the CSV text replaces the contents of the clipboard.
        QGuiApplication::clipboard()->setText(CustomersController::csv(all));
        messages.show(MessageKind::success, tr(sales::kCustomerCsvCopied), 4000);
    });
    // Awaiting the screen's task keeps the returned one unfinished until the export is over, so a
    // caller can wait for it. It is moved because a QCoro task cannot be copied.
    co_await std::move(screenTask);
}

QCoro::Task<void> CustomersScreen::exportPdf() {
    CustomersController* controller = controller_;
    ProviderContainer& container = container_;
    PrintTarget* target = target_;
    QCoro::Task<void> screenTask = runScreenTask(
        this, [controller, &container, target](ScreenScope& scope) -> QCoro::Task<void> {
        const std::vector<sales::CustomerSummary> all = co_await scope.step(controller->everyCustomer());
        if (all.empty()) {
            container.read(windowMessagesProvider).show(MessageKind::warning, tr(sales::kNoCustomersToExport), 4000);
            co_return;
        }
        // Uses the controller's formatter, which is why document() needs an instance while csv()
        // is static.
        const DialogPrintJob job{.document = controller->document(all), .jobName = tr("Customers")};
        // Only errors thrown while printing are caught here and shown as a message. One from the
        // read above leaves this lambda and goes to the screen task.
        try {
            target->printWithDialog(job);
        } catch (const std::exception&) {
            container.read(windowMessagesProvider).show(MessageKind::error, userMessageOf(std::current_exception()));
        }
    });
    co_await std::move(screenTask);
}

}  // namespace vx
