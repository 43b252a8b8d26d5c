/*
 * Shows the orders of one operation type in a table with search, filters and paging, and turns
 * clicks into controller calls. A control calls a setter on the controller, whose changed signal
 * leads to showState(); that picks one of four views and, for the table, resets the model, sets
 * the column widths and puts fresh buttons into the rows, in this order. The model keeps just a
 * row count and reads the orders from the controller. Stock runs and priority changes are screen
 * tasks, and a busy change switches the action buttons without rebuilding the rows.
 */
#include "presentation/manufacturing/operations_page.h"

#include "core/utils/formatters.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/manufacturing/operations_controller.h"
#include "presentation/manufacturing/order_dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace vx {

namespace {

constexpr int kOperationsMessageMs = 4000;

// The relative widths of the columns; the table is at least 1650 wide.
constexpr int kColumnWeights[OperationsTableModel::ColumnCount] = {1, 2, 2, 3, 2, 2, 2, 1, 1, 2, 3};
// In a narrower window the table keeps this width and scrolls sideways instead of squeezing its
// eleven columns.
constexpr int kMinimumTableWidth = 1650;

// The switch has no default, so a compiler can warn when a tone is added without a case. The
// return after it covers a value outside the three.
MessageKind kindOfTone(manufacturing::Tone tone) {
    switch (tone) {
    case manufacturing::Tone::Refusal: return MessageKind::error;
    case manufacturing::Tone::Success: return MessageKind::success;
    case manufacturing::Tone::Plain: return MessageKind::info;
    }
    return MessageKind::info;
}

}  // namespace

// --- The model -------------------------------------------------------------------

OperationsTableModel::OperationsTableModel(OperationsController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {}

// The reset makes the view discard the buttons set on its cells, so placeRowWidgets() has to
// follow whenever the table is shown. rows_ changes just between begin and end, as the view must
// not see another count in between.
void OperationsTableModel::reload() {
    beginResetModel();
    rows_ = int(controller_.lines().size());
    endResetModel();
}

// A flat table: a valid parent is a cell, and cells have no children.
int OperationsTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int OperationsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString OperationsTableModel::statusText(const QString& status) {
    if (status == QLatin1String("draft")) return tr("Not started");
    if (status == QLatin1String("in_progress")) return tr("In progress");
    if (status == QLatin1String("done")) return tr("Done");
    // A status without a text of its own is shown as stored rather than hidden.
    return status;
}

QString OperationsTableModel::componentStatusText(const QString& status) {
    // An empty text has no first letter to capitalise below. Otherwise "partly_ready" would become
    // "Partly ready".
    if (status.isEmpty()) return status;
    QString text = status;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text[0] = text[0].toUpper();
    return text;
}

QVariant OperationsTableModel::data(const QModelIndex& index, int role) const {
    // rows_ is the count at the last reset, while the controller's lines may have been replaced
    // since, for example by a shorter page. Both limits are needed to keep the access below in
    // range.
    if (!index.isValid() || index.row() >= rows_ || index.row() >= int(controller_.lines().size())) return {};
    const manufacturing::OrderLine& line = controller_.lines()[std::size_t(index.row())];
    const db::ManufacturingOrder& o = line.order;
    if (role == Qt::FontRole && (index.column() == Reference || index.column() == Product)) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::ToolTipRole && index.column() == Source) return o.source;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    // The buttons of these cells show them; a screen reader still reads the text.
    const bool buttonCell =
        index.column() == Priority || index.column() == NextActivity || index.column() == Actions;
    // The display text is left empty so that it is not painted behind the button lying over the
    // cell.
    if (role == Qt::DisplayRole && buttonCell) return QString();
    switch (index.column()) {
    case Priority: return o.isPriority ? tr("Priority") : QString();
    case Reference: return o.reference;
    case Start: return figureForRole(Fmt::dateTime(o.scheduledAt), role);
    // An order whose product has no name is still listed; canView() turns off the View action for
    // it.
    case Product: return line.productName.value_or(tr("Unknown product"));
    case NextActivity: return OperationsController::nextActivityTip(o);
    case Source: return o.source;
    case Components: return componentStatusText(o.componentStatus);
    case Quantity: return figureForRole(Fmt::num(o.quantity), role);
    case Unit: return o.unit;
    case State: return statusText(o.status);
    case Actions: return tr("Actions");
    default: return {};
    }
}

QVariant OperationsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers get no text; the page hides them anyway.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Priority: return tr("Priority");
    case Reference: return tr("Reference");
    case Start: return tr("Start");
    case Product: return tr("Product");
    case NextActivity: return tr("Next Activity");
    case Source: return tr("Source");
    case Components: return tr("Component Status");
    case Quantity: return tr("Quantity");
    case Unit: return tr("Unit");
    case State: return tr("State");
    case Actions: return tr("Actions");
    default: return {};
    }
}

// --- The page --------------------------------------------------------------------

OperationsPage::OperationsPage(ProviderContainer& container, const QString& operationType, const QString& search,
                               QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("OperationsPage"));
    controller_ = new OperationsController(container_, operationType, this);
    // The controller began reading when it was created, and a search text here replaces that read.
    // The changed signal is connected further down, so showState() cannot run before the widgets
    // exist.
    controller_->setSearch(search);
    model_ = new OperationsTableModel(*controller_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    // The header: title, subtitle, the new-order button and the search field.
    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    auto* title = new QLabel(controller_->title(), this);
    title->setObjectName(QStringLiteral("operationsTitle"));
    title->setProperty("vxRole", QStringLiteral("pageTitle"));
    auto* subtitle = new QLabel(controller_->subtitle(), this);
    subtitle->setProperty("textStyle", QStringLiteral("muted"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    // The field gets its text before textChanged is connected, so the starting search is not
    // reported back through searchChanged.
    searchField_ = new QLineEdit(search, this);
    searchField_->setObjectName(QStringLiteral("operationsSearch"));
    searchField_->setPlaceholderText(tr("Search"));
    searchField_->setAccessibleName(tr("Search by reference"));
    searchField_->setClearButtonEnabled(true);
    header->addWidget(searchField_);
    headerButton_ = new QPushButton(controller_->headerButtonText(), this);
    headerButton_->setObjectName(QStringLiteral("newOrderButton"));
    headerButton_->setAccessibleName(controller_->headerButtonText());
    headerButton_->setAutoDefault(false);
    header->addWidget(headerButton_);
    layout->addLayout(header);

    // The two filters.
    auto* filters = new QHBoxLayout();
    stateChoice_ = new ChoiceBox(this);
    stateChoice_->setObjectName(QStringLiteral("stateFilter"));
    stateChoice_->setAccessibleName(tr("State"));
    stateChoice_->setFixedWidth(190);
    // The item data holds the value the controller filters by, so the labels can be translated
    // without touching the filter.
    for (const auto& [label, value] :
         {std::pair{tr("All states"), "all"}, {tr("Not started"), "draft"}, {tr("In progress"), "in_progress"},
          {tr("Done"), "done"}})
        stateChoice_->addItem(label, QString::fromLatin1(value));
    stateChoice_->setCurrentIndex(0);
    componentChoice_ = new ChoiceBox(this);
    componentChoice_->setObjectName(QStringLiteral("componentFilter"));
    componentChoice_->setAccessibleName(tr("Components"));
    componentChoice_->setFixedWidth(210);
    for (const auto& [label, value] : {std::pair{tr("All components"), "all"}, {tr("Ready"), "ready"},
                                       {tr("Pending"), "pending"}, {tr("Missing"), "missing"}})
        componentChoice_->addItem(label, QString::fromLatin1(value));
    componentChoice_->setCurrentIndex(0);
    filters->addWidget(stateChoice_);
    filters->addWidget(componentChoice_);
    filters->addStretch(1);
    layout->addLayout(filters);

    // The table area: loading, failure, empty state or the table with its paging.
    area_ = new QStackedWidget(this);
    loadingLabel_ = new QLabel(tr("Loading…"), area_);
    loadingLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_ = new QLabel(area_);
    errorLabel_->setObjectName(QStringLiteral("operationsError"));
    // The error text is not the page's own, and plain text keeps characters such as < from being
    // read as markup.
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setProperty("textStyle", QStringLiteral("error"));
    errorLabel_->setWordWrap(true);

    emptyState_ = new QWidget(area_);
    {
        auto* empty = new QVBoxLayout(emptyState_);
        empty->addStretch(1);
        auto* icon = new QLabel(emptyState_);
        const AppIcon kind = operationType == QLatin1String(manufacturing::kScrap) ? AppIcon::DeleteSweep : AppIcon::Factory;
        icon->setPixmap(appIcon(kind, palette().color(QPalette::PlaceholderText), 48).pixmap(48, 48));
        icon->setAlignment(Qt::AlignCenter);
        emptyTitle_ = new QLabel(controller_->emptyTitle(), emptyState_);
        emptyTitle_->setObjectName(QStringLiteral("emptyTitle"));
        emptyTitle_->setAlignment(Qt::AlignCenter);
        emptyTitle_->setProperty("vxRole", QStringLiteral("sectionTitle"));
        auto* text = new QLabel(OperationsController::emptyText(), emptyState_);
        text->setAlignment(Qt::AlignCenter);
        text->setProperty("textStyle", QStringLiteral("muted"));
        empty->addWidget(icon);
        empty->addWidget(emptyTitle_);
        empty->addWidget(text);
        empty->addStretch(1);
    }

    tableArea_ = new QWidget(area_);
    {
        auto* tableLayout = new QVBoxLayout(tableArea_);
        tableLayout->setContentsMargins(0, 0, 0, 0);
        table_ = new QTableView(tableArea_);
        table_->setObjectName(QStringLiteral("operationsTable"));
        table_->setAccessibleName(controller_->title());
        table_->setModel(model_);
        // Nothing is selected because the actions hang on each row's buttons, not on a current
        // row.
        table_->setSelectionMode(QAbstractItemView::NoSelection);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->verticalHeader()->hide();
        // Scrolling by whole columns would jump far, as the columns are wide.
        table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        table_->setWordWrap(true);
        tableLayout->addWidget(table_, 1);

        auto* paging = new QHBoxLayout();
        paging->addStretch(1);
        auto* sizeCaption = new QLabel(tr("Rows per page"), tableArea_);
        pageSizeChoice_ = new ChoiceBox(tableArea_);
        pageSizeChoice_->setObjectName(QStringLiteral("pageSize"));
        pageSizeChoice_->setAccessibleName(tr("Rows per page"));
        for (const int size : {10, 50, 100}) pageSizeChoice_->addItem(QString::number(size), size);
        // The first entry, 10, matches the controller's default page size.
        pageSizeChoice_->setCurrentIndex(0);
        sizeCaption->setBuddy(pageSizeChoice_);
        rangeLabel_ = new QLabel(tableArea_);
        rangeLabel_->setObjectName(QStringLiteral("pageRange"));
        previous_ = new QToolButton(tableArea_);
        previous_->setObjectName(QStringLiteral("previousPage"));
        previous_->setIcon(appIcon(readingArrow(true, layoutDirection()), palette().color(QPalette::ButtonText), 18));
        previous_->setAccessibleName(tr("Previous page"));
        previous_->setToolTip(tr("Previous page"));
        next_ = new QToolButton(tableArea_);
        next_->setObjectName(QStringLiteral("nextPage"));
        next_->setIcon(appIcon(readingArrow(false, layoutDirection()), palette().color(QPalette::ButtonText), 18));
        next_->setAccessibleName(tr("Next page"));
        next_->setToolTip(tr("Next page"));
        paging->addWidget(sizeCaption);
        paging->addWidget(pageSizeChoice_);
        paging->addWidget(rangeLabel_);
        paging->addWidget(previous_);
        paging->addWidget(next_);
        tableLayout->addLayout(paging);
    }
    area_->addWidget(loadingLabel_);
    area_->addWidget(errorLabel_);
    area_->addWidget(emptyState_);
    area_->addWidget(tableArea_);
    layout->addWidget(area_, 1);

    // Each keystroke sets a new filter and so starts a new read. The controller is set first, so a
    // host that answers searchChanged by calling setSearch() with the same text causes no second
    // read.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        controller_->setSearch(text);
        emit searchChanged(text);
    });
    // activated is sent for a choice by the user and not for setCurrentIndex(). showState() can
    // therefore set the page size box without calling setPageSize(), which would go back to the
    // first page.
    connect(stateChoice_, &QComboBox::activated, this,
            [this](int index) { controller_->setStateFilter(stateChoice_->itemData(index).toString()); });
    connect(componentChoice_, &QComboBox::activated, this,
            [this](int index) { controller_->setComponentFilter(componentChoice_->itemData(index).toString()); });
    connect(pageSizeChoice_, &QComboBox::activated, this,
            [this](int index) { controller_->setPageSize(pageSizeChoice_->itemData(index).toInt()); });
    // Counts from the shown page, not the stored one. If page 4 is stored but page 2 is the last,
    // this goes to page 1; from the stored number it would ask for page 3 and show page 2 again.
    connect(previous_, &QToolButton::clicked, this,
            [this] { controller_->setPage(std::max(0, controller_->shownPage() - 1)); });
    // No limit is needed here, as showState() disables the button on the last page.
    connect(next_, &QToolButton::clicked, this, [this] { controller_->setPage(controller_->shownPage() + 1); });
    connect(headerButton_, &QPushButton::clicked, this, [this] { openOrderDialog(); });
    connect(controller_, &OperationsController::changed, this, &OperationsPage::showState);
    connect(controller_, &OperationsController::busyChanged, this, &OperationsPage::offerActions);

    // The keyboard order follows the layout from top to bottom; each pair starts where the one
    // before it ended.
    setTabOrder(searchField_, headerButton_);
    setTabOrder(headerButton_, stateChoice_);
    setTabOrder(stateChoice_, componentChoice_);
    setTabOrder(componentChoice_, table_);
    setTabOrder(table_, pageSizeChoice_);
    setTabOrder(pageSizeChoice_, previous_);
    setTabOrder(previous_, next_);
    // Changes sent before the connection above went unheard, so the current state is drawn once by
    // hand.
    showState();
}

OperationsPage::~OperationsPage() = default;

void OperationsPage::setSearch(const QString& text) {
    // Setting an equal text would needlessly move the cursor of someone typing.
    if (searchField_->text() != text) {
        // The text comes from outside, so textChanged is held back to keep searchChanged from
        // echoing it. The controller is told directly below instead.
        const QSignalBlocker blocker(searchField_);
        searchField_->setText(text);
    }
    controller_->setSearch(text);
}

void OperationsPage::showState() {
    // The error comes first because a failed read also ends loading and may leave a total of 0,
    // which would otherwise look like an empty list. The model is not reset in this case or while
    // loading; data() checks its rows for that reason.
    if (!controller_->error().isEmpty()) {
        errorLabel_->setText(controller_->error());
        area_->setCurrentWidget(errorLabel_);
        return;
    }
    if (controller_->loading()) {
        area_->setCurrentWidget(loadingLabel_);
        return;
    }
    // Asks for the total and not the lines: a page past the end has no lines although there are
    // orders, and that must not look like an empty list.
    if (controller_->total() == 0) {
        area_->setCurrentWidget(emptyState_);
        // Also drops the rows and buttons of the orders shown before.
        model_->reload();
        return;
    }
    model_->reload();
    area_->setCurrentWidget(tableArea_);
    // Page 2 at 10 a page with 5 lines gives first 20 and last 25, shown as "21–25" of the total.
    // The last number comes from the lines delivered, so a short last page is right.
    const qint64 first = qint64(controller_->shownPage()) * controller_->pageSize();
    const qint64 last = first + qint64(controller_->lines().size());
    rangeLabel_->setText(tr("%1–%2 of %3").arg(first + 1).arg(last).arg(controller_->total()));
    previous_->setEnabled(controller_->shownPage() > 0);
    next_->setEnabled(controller_->shownPage() + 1 < controller_->pageCount());
    // The controller accepts sizes that the box does not offer; then nothing is found and the box
    // keeps its choice.
    const int index = pageSizeChoice_->findData(controller_->pageSize());
    if (index >= 0) pageSizeChoice_->setCurrentIndex(index);

    // The columns share the width by their weights, at least 1650 in all.
    const int width = std::max(kMinimumTableWidth, table_->viewport()->width());
    // The weights add up to 21. At 1650 px a weight of 1 gives 1650 / 21 = 78 px, 2 gives 157 and
    // 3 gives 235. Rounding down leaves 4 px over at the right, so the columns do not exceed the
    // width.
    int weights = 0;
    for (const int w : kColumnWeights) weights += w;
    for (int c = 0; c < OperationsTableModel::ColumnCount; ++c)
        table_->setColumnWidth(c, width * kColumnWeights[c] / weights);
    // Last, because the buttons need the rows of the reset model and the row heights depend on the
    // column widths.
    placeRowWidgets();
}

// Gives each row its three buttons. setIndexWidget() hands a button to the view, which removes it
// at the next reset, so none has to be kept or deleted here.
void OperationsPage::placeRowWidgets() {
    const auto& lines = controller_->lines();
    for (int row = 0; row < int(lines.size()); ++row) {
        const manufacturing::OrderLine& line = lines[std::size_t(row)];
        const db::ManufacturingOrder& o = line.order;

        auto* star = new QToolButton(table_);
        star->setObjectName(QStringLiteral("priorityButton"));
        star->setText(o.isPriority ? QStringLiteral("★") : QStringLiteral("☆"));
        star->setProperty("textStyle", o.isPriority ? QStringLiteral("warning") : QStringLiteral("muted"));
        const QString starTip = o.isPriority ? tr("Remove priority") : tr("Mark as priority");
        star->setToolTip(starTip);
        // The reference is added because every row has the same button, and a screen reader could
        // not tell them apart by the tip alone.
        star->setAccessibleName(starTip + QStringLiteral(" ") + o.reference);
        // The row number holds as long as the button does, until the next reset; togglePriority()
        // still checks it against the current lines.
        connect(star, &QToolButton::clicked, this, [this, row] { togglePriority(row); });
        table_->setIndexWidget(model_->index(row, OperationsTableModel::Priority), star);

        auto* activity = new QToolButton(table_);
        activity->setObjectName(QStringLiteral("nextActivityButton"));
        // One test decides both icon and tip: a clipboard for a planned activity, a plus sign for
        // none.
        const bool has = OperationsController::hasNextActivity(o);
        activity->setIcon(has ? appIcon(AppIcon::ClipboardCheck, QColor(0x3F, 0x51, 0xB5), 20)
                              : appIcon(AppIcon::Add, palette().color(QPalette::PlaceholderText), 20));
        activity->setToolTip(OperationsController::nextActivityTip(o));
        activity->setAccessibleName(OperationsController::nextActivityTip(o));
        connect(activity, &QToolButton::clicked, this, [this, row] { editNextActivity(row); });
        table_->setIndexWidget(model_->index(row, OperationsTableModel::NextActivity), activity);

        auto* actions = new QToolButton(table_);
        actions->setObjectName(QStringLiteral("orderActions"));
        actions->setText(tr("Actions"));
        actions->setToolTip(tr("Order actions"));
        actions->setAccessibleName(tr("Order actions") + QStringLiteral(" ") + o.reference);
        // The button has no action of its own, so a press opens the menu at once.
        actions->setPopupMode(QToolButton::InstantPopup);
        actions->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // setMenu() does not take ownership, so the button is made the parent and the menu goes
        // away with it.
        auto* menu = new QMenu(actions);
        QAction* view = menu->addAction(tr("View"));
        // The data names the action independently of its translated text.
        view->setData(QStringLiteral("view"));
        view->setEnabled(OperationsController::canView(line));
        // Copied, since line and o refer into the controller's lines, which the next delivery
        // replaces. The menu actions work with the ids and so do not depend on the row.
        const QString orderId = o.id;
        const QString productId = o.productId;
        connect(view, &QAction::triggered, this, [this, productId, orderId] { emit viewRequested(productId, orderId); });
        // Offered for a manufacture order that is not done and whose components are pending; other
        // orders have no such entry.
        if (OperationsController::canApprove(o)) {
            QAction* approveAction = menu->addAction(tr("Approve components"));
            approveAction->setData(QStringLiteral("approve"));
            connect(approveAction, &QAction::triggered, this, [this, orderId] { approve(orderId); });
        }
        const QString completion = OperationsController::completionLabel(o);
        if (!completion.isEmpty()) {
            QAction* completeAction = menu->addAction(completion);
            completeAction->setData(QStringLiteral("complete"));
            connect(completeAction, &QAction::triggered, this, [this, orderId] { complete(orderId); });
        }
        actions->setMenu(menu);
        // offerActions() runs when a run starts or ends, so a button created during a run must
        // take its state here.
        actions->setEnabled(!controller_->busy(orderId));
        table_->setIndexWidget(model_->index(row, OperationsTableModel::Actions), actions);
    }
    // Word wrap makes the heights depend on the widths, which showState() has set before this.
    table_->resizeRowsToContents();
}

// Switches the existing buttons instead of rebuilding the rows, so scroll position and focus are
// not disturbed. A row without a button, as when the lines are newer than the model, is passed
// over.
void OperationsPage::offerActions() {
    const auto& lines = controller_->lines();
    for (int row = 0; row < int(lines.size()); ++row) {
        if (QWidget* actions = table_->indexWidget(model_->index(row, OperationsTableModel::Actions)))
            actions->setEnabled(!controller_->busy(lines[std::size_t(row)].order.id));
    }
}

void OperationsPage::approve(const QString& orderId) {
    OperationsController* c = controller_;
    // The page may be closed while the approval runs. After the wait the task therefore uses this
    // pointer, which is null once the page is gone, and shows no message then.
    QPointer<QWidget> self(this);
    runScreenTask(this, [c, orderId, self](ScreenScope&) -> QCoro::Task<void> {
        QCoro::Task<manufacturing::StockOutcome> approving = c->approve(orderId);
        const manufacturing::StockOutcome outcome = co_await std::move(approving);
        // An outcome without a message is not announced; otherwise its tone picks the kind of
        // message.
        if (self && !outcome.message.isEmpty())
            showMessage(self, kindOfTone(outcome.tone), outcome.message, kOperationsMessageMs);
    });
}

// Serves "Complete", "Unbuild" and "Apply scrap" alike: the menu label differs, but just the
// order's id is passed on. The wait and the message work as in approve().
void OperationsPage::complete(const QString& orderId) {
    OperationsController* c = controller_;
    QPointer<QWidget> self(this);
    runScreenTask(this, [c, orderId, self](ScreenScope&) -> QCoro::Task<void> {
        QCoro::Task<manufacturing::StockOutcome> completing = c->complete(orderId);
        const manufacturing::StockOutcome outcome = co_await std::move(completing);
        if (self && !outcome.message.isEmpty())
            showMessage(self, kindOfTone(outcome.tone), outcome.message, kOperationsMessageMs);
    });
}

void OperationsPage::togglePriority(int row) {
    if (row < 0 || row >= int(controller_->lines().size())) return;
    // A copy, because the lines can be replaced while the write is running.
    const db::ManufacturingOrder order = controller_->lines()[std::size_t(row)].order;
    OperationsController* c = controller_;
    // The write returns no outcome to announce, unlike approve(), so the options deal with a
    // failure: the prefix says what did not succeed.
    const ScreenTaskOptions options{.failurePrefix = tr("Failed to save: "), .messageMs = kOperationsMessageMs};
    runScreenTask(
        this,
        [c, order](ScreenScope&) -> QCoro::Task<void> {
            QCoro::Task<void> writing = c->togglePriority(order);
            co_await std::move(writing);
        },
        options);
}

void OperationsPage::editNextActivity(int row) {
    if (row < 0 || row >= int(controller_->lines().size())) return;
    const db::ManufacturingOrder order = controller_->lines()[std::size_t(row)].order;
    // The dialog calls the save function at some later moment, so the controller is held by a
    // pointer that turns null with it; the function then ends without writing.
    QPointer<OperationsController> c(controller_);
    // The id is fixed when the dialog opens, so the text goes to this order even if the rows have
    // moved by the time it is saved.
    const QString orderId = order.id;
    auto* dialog = new NextActivityDialog(
        order.reference, order.nextActivity.value_or(QString()),
        [c, orderId](QString text) -> QCoro::Task<void> {
            if (!c) co_return;
            QCoro::Task<void> writing = c->saveNextActivity(orderId, text);
            co_await std::move(writing);
        },
        this);
    // open() returns at once and leaves the dialog on screen, so nobody here can delete it
    // afterwards; it does so itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void OperationsPage::openOrderDialog() {
    // The vx:: is needed: the member of the same name hides the free function. The products are
    // those read so far, so the list is empty if the first delivery has not come yet.
    vx::openOrderDialog(container_, this, controller_->operationType(), controller_->finishedProducts());
}

}  // namespace vx
