/*
 * Shows one kind of manufacturing record as a paged table, with a dialog that adds a record and a
 * button that deletes the current one. The record type given to the constructor selects a kind in
 * the controller, and that kind supplies the titles, the button label, the first status and
 * whether records carry an expiry date. Changes go to the controller, whose changed signal redraws
 * the table. The dialog opens only after its products, users and settings have been loaded, so it
 * can fill its choices without waiting.
 */
#include "presentation/manufacturing/manufacturing_records_screen.h"

#include "core/platform/clock.h"
#include "core/utils/formatters.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/manufacturing/manufacturing_forms.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace vx::mfg {

// --- Page --------------------------------------------------------------------------------------

RecordsScreen::RecordsScreen(ProviderContainer& container, const QString& recordType, QWidget* parent)
    : ManufacturingPage(container, QStringLiteral("manufacturingRecordsPage"), parent) {
    // The controller comes first because the header, the empty state and the column headings are
    // all worded from its kind.
    controller_ = new RecordsController(container, recordType, this);
    const RecordKind& kind = controller_->kind();
    addHeader(kind.title, kind.subtitle, kind.buttonLabel);
    connect(header_, &PageHeader::searchChanged, controller_, &RecordsController::setSearch);
    connect(header_->action(), &QPushButton::clicked, this, [this] { openDialog(); });

    makeBody(this);
    empty_ = emptyState(tr("No ") + kind.title + tr(" yet"), tr("Use the button above to create the first record."),
                        body_);
    body_->addWidget(empty_);
    list_ = new QWidget(body_);
    auto* listColumn = new QVBoxLayout(list_);
    listColumn->setContentsMargins(20, 0, 20, 20);
    // The fourth heading depends on hasExpiry, and refresh() uses the same flag to choose that
    // column's date. The two must agree, or the dates would stand under the wrong heading.
    model_ = new LinesModel({tr("Reference"), tr("Product"), tr("Quantity"), kind.hasExpiry ? tr("Expiry") : tr("Date"),
                             tr("Assigned"), tr("Status")},
                            this);
    table_ = listTable(kind.title, list_);
    table_->setObjectName(QStringLiteral("recordsTable"));
    table_->setModel(model_);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    listColumn->addWidget(table_, 1);
    auto* actions = new QHBoxLayout;
    // One button serves the whole table: it acts on the current row, and refresh() disables it
    // when there are no rows.
    delete_ = new QPushButton(tr("Delete"), list_);
    delete_->setObjectName(QStringLiteral("deleteRecord"));
    delete_->setToolTip(tr("Record actions"));
    delete_->setAccessibleName(tr("Delete record"));
    delete_->setProperty("variant", QStringLiteral("danger"));
    connect(delete_, &QPushButton::clicked, this, [this] { deleteSelected(); });
    actions->addWidget(delete_);
    actions->addStretch(1);
    listColumn->addLayout(actions);
    pagination_ = new PaginationBar(list_);
    listColumn->addWidget(pagination_);
    body_->addWidget(list_);
    column_->addWidget(body_, 1);
    connect(pagination_, &PaginationBar::pageChosen, controller_, &RecordsController::setPage);
    connect(pagination_, &PaginationBar::pageSizeChosen, controller_, &RecordsController::setPageSize);
    connect(controller_, &WatchingController::changed, this, &RecordsScreen::refresh);
    refresh();
}

// Redraws from the controller's data, unless showStatus() has a status to show instead.
void RecordsScreen::refresh() {
    if (showStatus(*controller_)) return;
    const RecordsPage& data = controller_->data();
    // The empty state needs all three conditions. With a total of 0 and "abc" in the search field
    // the code goes on to the table, which then has no rows, so the user is not told that no
    // record exists.
    if (data.total == 0 && controller_->paging().page == 0 && header_->searchField()->text().trimmed().isEmpty()) {
        body_->setCurrentWidget(empty_);
        return;
    }
    std::vector<TableLine> lines;
    const bool lots = controller_->kind().hasExpiry;
    for (const RecordLine& line : data.lines) {
        const db::ManufacturingRecord& r = line.record;
        // A record of a kind with expiry may have no date, which is shown in words; the other
        // kinds show the record's own date.
        const QString when = lots ? (r.expiryDate ? ShownFmt::date(*r.expiryDate) : tr("No expiry")) : ShownFmt::date(r.recordDate);
        lines.push_back({.cells = {r.reference, line.productName.value_or(QStringLiteral("—")),
                                   ShownFmt::num(r.quantity) + QLatin1Char(' ') + r.unit, when,
                                   line.assignedName.value_or(tr("Unassigned")), statusText(r.status)},
                         .colors = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    toneColor(statusTone(r.status))},
                         .boldFirst = true});
    }
    model_->setLines(std::move(lines));
    // deleteSelected() works on the current row, so the first one is made current. This happens on
    // each redraw with rows, which means an earlier selection is not kept.
    if (!data.lines.empty()) table_->selectRow(0);
    delete_->setEnabled(!data.lines.empty());
    pagination_->display(data.total, controller_->paging().size, data.shownPage);
    body_->setCurrentWidget(list_);
}

// Loads what the dialog needs and only then builds it. The task holds the screen and the
// controller through QPointers, since either may be destroyed during the load.
QCoro::Task<void> RecordsScreen::openDialog() {
    QPointer<RecordsController> controller = controller_;
    QPointer<RecordsScreen> self(this);
    QCoro::Task<void> screenTask = runScreenTask(this, [controller, self](ScreenScope& scope) -> QCoro::Task<void> {
        if (!controller) co_return;
        QCoro::Task<RecordDialogData> loading = scope.step(controller->loadDialog());
        const RecordDialogData data = co_await std::move(loading);
        // Checked again after the wait, because the dialog takes the controller by reference and
        // the screen as its parent.
        if (!self || !controller) co_return;
        auto* dialog = new RecordDialog(*controller, data, self);
        dialog->open();
    });
    co_await std::move(screenTask);
}

// Removes the record in the table's current row through the controller.
QCoro::Task<void> RecordsScreen::deleteSelected() {
    const QModelIndex index = table_->currentIndex();
    const auto& lines = controller_->data().lines;
    // The index is invalid when no row is current. The row is also measured against the
    // controller's present lines, which are what it indexes.
    if (!index.isValid() || index.row() >= int(lines.size())) co_return;
    // The id is copied out before the task starts, so the removal does not depend on the row or on
    // the list staying as they are.
    const QString id = lines[std::size_t(index.row())].record.id;
    QPointer<RecordsController> controller = controller_;
    ScreenTaskOptions options{.failurePrefix = tr("Failed to save: ")};
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [controller, id](ScreenScope&) -> QCoro::Task<void> {
            if (!controller) co_return;
            QCoro::Task<void> removing = controller->remove(id);
            co_await std::move(removing);
        },
        options);
    co_await std::move(screenTask);
}

// --- Dialog -------------------------------------------------------------------------------------

RecordDialog::RecordDialog(RecordsController& controller, const RecordDialogData& data, QWidget* parent)
    : QDialog(parent), controller_(&controller), kind_(controller.kind()) {
    setObjectName(QStringLiteral("recordDialog"));
    setWindowTitle(kind_.dialogTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(500);
    auto* column = new QVBoxLayout(this);
    column->addWidget(themedLabel(windowTitle(), "titleMedium", this));
    // The controller's proposal is only a starting text; the user may change it, but submit()
    // refuses a blank one.
    reference_ = dialogField(column, tr("Reference *"), controller.proposedReference(), this, &referenceError_);
    column->addWidget(themedLabel(tr("Product"), "muted", this));
    product_ = new ChoiceBox(this);
    product_->setObjectName(QStringLiteral("recordProduct"));
    product_->setAccessibleName(tr("Product"));
    // The name is what the user sees; the id stored beside it is what submit() reads.
    for (const db::Product& p : data.products) product_->addItem(p.name, p.id);
    column->addWidget(product_);
    // Only kinds with an expiry get this button. For the others no day is ever picked, and
    // setExpiry() tests for the button before writing on it.
    if (kind_.hasExpiry) {
        column->addWidget(themedLabel(tr("Expiry date"), "muted", this));
        expiryTile_ = new QPushButton(tr("No expiry date"), this);
        expiryTile_->setObjectName(QStringLiteral("expiryDate"));
        expiryTile_->setAccessibleName(tr("Expiry date"));
        connect(expiryTile_, &QPushButton::clicked, this, [this] {
            if (!controller_) return;
            const QDate today = controller_->today();
            // The picker starts at the day already chosen, or 365 days from today when there is
            // none, and is given today and today plus 3650 days as its limits.
            const std::optional<QDate> picked =
                pickDate(this, expiry_.value_or(today.addDays(365)), today, today.addDays(3650));
            // Closing the picker without a choice leaves an earlier date in place.
            if (picked) setExpiry(*picked);
        });
        column->addWidget(expiryTile_);
    }
    // Builds two inputs at once: the unit box is returned, while the quantity field and its error
    // label come back through the pointers.
    unit_ = quantityWithUnit(column, tr("Quantity"), QStringLiteral("1"), recordUnits(), this, &quantity_,
                             &quantityError_);
    unit_->setObjectName(QStringLiteral("recordUnit"));
    // A unit from another device that this one does not offer is shown as it is.
    const QString unit = data.settings.defaultUnit();
    // The unit has to be in the list before it can be made current; findText() gives -1 when it is
    // missing.
    if (unit_->findText(unit) < 0) unit_->addItem(unit);
    unit_->setCurrentText(unit);
    column->addWidget(themedLabel(tr("Assign to"), "muted", this));
    assignee_ = new ChoiceBox(this);
    assignee_->setObjectName(QStringLiteral("recordAssignee"));
    assignee_->setAccessibleName(tr("Assign to"));
    // This entry carries an empty id, which submit() turns into no assigned user.
    assignee_->addItem(tr("Unassigned"), QString());
    for (const db::User& u : data.users) assignee_->addItem(u.name, u.id);
    assignee_->setCurrentIndex(0);
    column->addWidget(assignee_);
    column->addWidget(themedLabel(tr("Status"), "muted", this));
    status_ = new ChoiceBox(this);
    status_->setObjectName(QStringLiteral("recordStatus"));
    status_->setAccessibleName(tr("Status"));
    for (const auto& [label, value] : recordStatuses()) status_->addItem(label, value);
    // The kind's first status is looked up by its stored value, not its label, so it has to be
    // among the values of recordStatuses(); for one that is not, findData() gives -1 and nothing
    // is selected.
    status_->setCurrentIndex(status_->findData(kind_.initialStatus));
    column->addWidget(status_);
    column->addWidget(themedLabel(tr("Notes"), "muted", this));
    notes_ = new QPlainTextEdit(this);
    notes_->setAccessibleName(tr("Notes"));
    // Without this, Tab would type a tab character into the notes and keyboard users could not
    // move on to the button.
    notes_->setTabChangesFocus(true);
    // Room for about three lines of text in the current font: a line spacing of 17 gives 17 * 3 +
    // 16 = 67 pixels.
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(notes_);
    save_ = dialogFoot(column, this, tr("Save record"), QStringLiteral("saveRecord"), &saving_, [this] { submit(); });
    reference_->setFocus();
}

// Keeps the day for submit() and shows it on the button. The formatter is given a date with a
// time, so midnight is added for display only.
void RecordDialog::setExpiry(const QDate& day) {
    expiry_ = day;
    if (expiryTile_) expiryTile_->setText(ShownFmt::date(QDateTime(day, QTime(0, 0))));
}

// Checks the reference and the quantity, gathers the fields into one record and has the controller
// add it.
QCoro::Task<void> RecordDialog::submit() {
    if (!controller_) co_return;
    const bool referenced = !reference_->text().trimmed().isEmpty();
    referenceError_->setMessage(referenced ? std::nullopt : std::optional<QString>(tr("Required")));
    const FieldReading<Money> quantity = readQuantityNotNegative(quantity_->text());
    quantityError_->setMessage(quantity.ok() ? std::nullopt : std::optional<QString>(quantity.message));
    // Both messages are set first so that they appear together. Past this line the quantity is
    // known to have a value, which the record below takes without testing.
    if (FieldError::focusFirst({referenceError_, quantityError_})) co_return;
    const QString assignee = assignee_->currentData().toString();
    // Choices that may be absent become nullopt: the product when the list is empty and its index
    // is -1, the assignee when its id is empty, and the expiry when no day was picked.
    NewRecord record{.reference = reference_->text(),
                     .productId = product_->currentIndex() >= 0
                                      ? std::optional<QString>(product_->currentData().toString())
                                      : std::nullopt,
                     .quantity = *quantity.value,
                     .unit = unit_->currentText(),
                     .status = status_->currentData().toString(),
                     .assignedUserId = assignee.isEmpty() ? std::nullopt : std::optional<QString>(assignee),
                     .expiry = expiry_,
                     .notes = notes_->toPlainText()};
    QPointer<RecordsController> controller = controller_;
    // The writing task carries its own copy of the record and a QPointer to the controller, so it
    // reads none of the dialog's fields once it has started.
    QCoro::Task<void> writing = runDialogWrite(this, save_, saving_, [controller, record]() -> QCoro::Task<void> {
        if (!controller) co_return;
        QCoro::Task<void> adding = controller->add(record);
        co_await std::move(adding);
    });
    co_await std::move(writing);
}

}  // namespace vx::mfg
