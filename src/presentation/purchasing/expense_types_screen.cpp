/*
 * Provides the hub with links to the two expense pages, and the page that lists expense types with
 * a dialog to create or edit them. The list page owns a controller, and its table model reads from
 * that controller directly. The dialog hands its input to the controller's save(), whose reload
 * emits changed(); this resets the model and then runs the screen's refresh(). Since the reset
 * drops the table's selection, refresh() has to run after it to set the buttons correctly.
 */
#include "presentation/purchasing/expense_types_screen.h"

#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/page_scroll_area.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

#include <utility>

namespace vx {

// --- Hub -------------------------------------------------------------------------

ExpensesScreen::ExpensesScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExpensesScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    // The lines wrap because the page is held to the width of the view and has no horizontal
    // scroll bar.
    for (QLabel* line : {themedLabel(tr("EXPENSES WORKSPACE"), "muted", page),
                         themedLabel(tr("What would you like to manage?"), "heading", page),
                         themedLabel(tr("Manage expense types and record business expenses."), "muted", page)}) {
        line->setWordWrap(true);
        column->addWidget(line);
    }
    std::vector<MenuEntry> entries{
        {QColor::fromRgba(0xFF3B82F6), QStringLiteral("mosaic"), tr("Expense Types"),
         QStringLiteral("/expenses/types"), tr("Create and manage expense categories")},
        {QColor::fromRgba(0xFFEF4444), QStringLiteral("receipt"), tr("Business Expenses"),
         QStringLiteral("/expenses/business"), tr("Record and view business expenses")},
    };
    // The handler runs long after this constructor has returned, so it keeps a pointer to the
    // container, which must outlive this widget.
    ProviderContainer* holder = &container;
    grid_ = new AppMenuGrid(std::move(entries),
                            [holder](const QString& path) { holder->read(appRouterProvider).push(path); }, page);
    grid_->setObjectName(QStringLiteral("expensesHubEntries"));
    column->addWidget(grid_);
    column->addStretch(1);
    scroll->setWidget(page);
    // The page takes the viewport's width and scrolls only vertically; without this it would keep
    // its own size and the wrapped lines would not follow the window.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
}

// --- Model -----------------------------------------------------------------------

ExpenseTypesModel::ExpenseTypesModel(ExpenseTypesController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    // The controller replaces the whole list on each read, so the model resets instead of
    // reporting single rows. A reset also clears the selection in the table.
    connect(&controller_, &ExpenseTypesController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int ExpenseTypesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(controller_.types().size());
}

int ExpenseTypesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ExpenseTypesModel::data(const QModelIndex& index, int role) const {
    // The row is compared with the current list, as an index may be older than the last read.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) return {};
    const db::ExpenseType& type = controller_.types()[std::size_t(index.row())];
    // Upper case is for display only; the edit dialog receives the stored name unchanged.
    if (index.column() == NameColumn) return type.name.toUpper();
    // A missing description and an empty one both show as "-".
    const QString description = type.description.value_or(QString());
    return description.isEmpty() ? QStringLiteral("-") : description;
}

QVariant ExpenseTypesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // There are two columns, so a section that is not the name is the description.
    return section == NameColumn ? ExpenseTypesScreen::tr("NAME") : ExpenseTypesScreen::tr("DESCRIPTION");
}

// --- Dialog ----------------------------------------------------------------------

ExpenseTypeDialog::ExpenseTypeDialog(ExpenseTypesController& controller, std::optional<db::ExpenseType> type,
                                     QWidget* parent)
    : QDialog(parent), controller_(controller) {
    // Whether a type was passed in decides everything that differs: the title, the button's text
    // and the initial values. For a new type typeId_ stays empty, and that later makes the
    // controller create instead of edit.
    const bool creating = !type;
    if (type) typeId_ = type->id;
    setObjectName(QStringLiteral("ExpenseTypeDialog"));
    setWindowTitle(creating ? tr("Create Expense Type") : tr("Edit Expense Type"));
    // The dialog deletes itself once closed, so pointers to it must not be used after that; save()
    // holds a QPointer for this reason.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(400);
    auto* column = new QVBoxLayout(this);
    column->addWidget(themedLabel(windowTitle(), "titleLarge", this));
    column->addWidget(themedLabel(tr("Name"), "muted", this));
    name_ = new QLineEdit(type ? type->name : QString(), this);
    name_->setObjectName(QStringLiteral("expenseTypeName"));
    name_->setAccessibleName(tr("Name"));
    name_->setPlaceholderText(tr("Enter name"));
    column->addWidget(name_);
    column->addWidget(themedLabel(tr("Description"), "muted", this));
    description_ = new QPlainTextEdit(type ? type->description.value_or(QString()) : QString(), this);
    description_->setObjectName(QStringLiteral("expenseTypeDescription"));
    description_->setAccessibleName(tr("Description"));
    description_->setPlaceholderText(tr("Enter description"));
    // Room for three lines of text plus 16 pixels for the frame and margins: with a line spacing
    // of 17 the height is 3 * 17 + 16 = 67.
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(description_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setAccessibleName(tr("Cancel"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    save_ = new BusyButton(creating ? tr("Create") : tr("Save"), this);
    save_->setObjectName(QStringLiteral("saveExpenseType"));
    save_->setProperty("vxRole", QStringLiteral("primary"));
    // As the default button it is pressed by Enter in the name field. In the description Enter
    // starts a new line instead.
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(save_);
    column->addLayout(buttons);
    name_->setFocus();
}

// Defined here because converting BusyButton to QPushButton needs the full class, which the header
// need not include.
QPushButton* ExpenseTypeDialog::saveButton() const { return save_; }

QCoro::Task<void> ExpenseTypeDialog::save() {
    // A second press during a save is ignored, and so is a name made only of spaces, for which the
    // controller would write nothing. Trimming serves this test only; the name is passed on as
    // typed.
    if (save_->isBusy() || name_->text().trimmed().isEmpty()) co_return;
    save_->setBusy(true);
    // Cancel is disabled while the save runs, so that it cannot suggest that the write was called
    // off.
    cancel_->setEnabled(false);
    QPointer<ExpenseTypesController> controller(&controller_);
    QPointer<ExpenseTypeDialog> self(this);
    // The id and the input are copied into the task, which then needs nothing from the dialog's
    // fields while it waits.
    const std::optional<QString> id = typeId_;
    purchasing::ExpenseTypeInput input{.name = name_->text(), .description = description_->toPlainText()};
    ScreenTaskOptions options{.failurePrefix = tr("Failed to save: ")};
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [controller, id, input, self](ScreenScope& scope) -> QCoro::Task<void> {
            if (!controller) co_return;
            // Gives both buttons back through the QPointer, because the dialog may have been
            // deleted by then.
            QCoro::Task<bool> saving = scope.attempt(controller->save(id, input), [self] {
                if (!self) return;
                self->save_->setBusy(false);
                self->cancel_->setEnabled(true);
            });
            // If the save throws, accept() below is skipped and the dialog stays open with what
            // was typed.
            co_await std::move(saving);
            scope.ensureShown();
            if (self) self->accept();
        },
        options);
    // No member is used after this wait: an accepted dialog is on its way to being deleted.
    co_await std::move(screenTask);
}

// --- Screen ----------------------------------------------------------------------

ExpenseTypesScreen::ExpenseTypesScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("ExpenseTypesScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // The controller must exist first, because the model keeps a reference to it. The model also
    // connects to changed() here, ahead of the screen, so its reset comes before refresh().
    controller_ = new ExpenseTypesController(container, this);
    model_ = new ExpenseTypesModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 8, 12, 8);
    auto* bar = new QHBoxLayout;
    bar->addWidget(themedLabel(tr("EXPENSE TYPES"), "heading", this), 1);
    create_ = new QPushButton(appIcon(AppIcon::Add, Qt::white, 18), tr("Create Expense Type"), this);
    create_->setObjectName(QStringLiteral("createExpenseType"));
    create_->setAccessibleName(tr("Create Expense Type"));
    create_->setProperty("vxRole", QStringLiteral("primary"));
    connect(create_, &QPushButton::clicked, this, [this] { openCreate(); });
    bar->addWidget(create_);
    root->addLayout(bar);

    body_ = new QStackedWidget(this);
    auto* busy = themedLabel(tr("Loading expense types…"), "muted", body_);
    busy->setAlignment(Qt::AlignCenter);
    // Index 0 of the body, selected by number in refresh() during the first read.
    body_->addWidget(busy);
    table_ = new QTableView(body_);
    table_->setObjectName(QStringLiteral("expenseTypesTable"));
    table_->setAccessibleName(tr("Expense types"));
    // The model is set before the section modes and the selection are dealt with below: the
    // sections exist only with a model, and setModel() installs a new selection model.
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    table_->setWordWrap(true);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->horizontalHeader()->setSectionResizeMode(ExpenseTypesModel::NameColumn, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(ExpenseTypesModel::DescriptionColumn, QHeaderView::Stretch);
    // A double click, Enter on a row and the "Edit" button all end in openEdit().
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { openEdit(index.row()); });
    installRowActionKeys(
        table_, {Qt::Key_Return, Qt::Key_Enter}, [this](int row) { openEdit(row); },
        [this](int row) { confirmDelete(row); });
    body_->addWidget(table_);
    // One label serves two cases, the text of a failed read and the hint for an empty list;
    // refresh() fills it.
    message_ = themedLabel(QString(), "muted", body_);
    message_->setObjectName(QStringLiteral("expenseTypesMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    body_->addWidget(message_);
    root->addWidget(body_, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    edit_ = new QPushButton(tr("Edit"), this);
    edit_->setObjectName(QStringLiteral("editExpenseType"));
    edit_->setAccessibleName(tr("Edit the selected expense type"));
    connect(edit_, &QPushButton::clicked, this, [this] { openEdit(selectedRow()); });
    actions->addWidget(edit_);
    delete_ = new QPushButton(tr("Delete"), this);
    delete_->setObjectName(QStringLiteral("deleteExpenseType"));
    delete_->setAccessibleName(tr("Delete the selected expense type"));
    delete_->setStyleSheet(QStringLiteral("QPushButton { color: #dc2626; }"));
    connect(delete_, &QPushButton::clicked, this, [this] { confirmDelete(selectedRow()); });
    actions->addWidget(delete_);
    root->addLayout(actions);

    connect(controller_, &ExpenseTypesController::changed, this, &ExpenseTypesScreen::refresh);
    // This covers selections made by the user. A model reset clears the selection without this
    // signal, and that case is covered by the connection to changed() above.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ExpenseTypesScreen::refresh);
    // Runs once all widgets exist and shows the loading label until the read started below has
    // ended.
    refresh();
    // The controller is deleted with this screen, so the task checks the QPointer before it starts
    // the read.
    QPointer<ExpenseTypesController> controller(controller_);
    runScreenTask(this, [controller](ScreenScope&) -> QCoro::Task<void> {
        if (controller) co_await controller->load();
    });
}

ExpenseTypesScreen::~ExpenseTypesScreen() = default;

int ExpenseTypesScreen::selectedRow() const {
    // The table selects whole single rows, so there is at most one entry. Without a selection the
    // result is -1, which openEdit() and confirmDelete() turn down.
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ExpenseTypesScreen::refresh() {
    // Permissions decide which buttons are visible, the selection decides whether "Edit" and
    // "Delete" are enabled. This runs again on every changed(), which the controller also emits
    // when permissions change.
    create_->setVisible(controller_->canCreate());
    const bool selected = selectedRow() >= 0;
    edit_->setVisible(controller_->canEdit());
    delete_->setVisible(controller_->canDelete());
    edit_->setEnabled(selected);
    delete_->setEnabled(selected);
    // The order of the cases matters: a failed read leaves the list empty, so the error has to be
    // checked before the empty list, or the hint to create a type would hide it. Loading is true
    // only until the first read ends, so later reads leave the table in view.
    if (controller_->loading()) {
        body_->setCurrentIndex(0);
    } else if (!controller_->error().isEmpty()) {
        message_->setText(controller_->error());
        body_->setCurrentWidget(message_);
    } else if (controller_->types().empty()) {
        // The button's own caption is put into the sentence, so the second line reads: Tap "Create
        // Expense Type" to add one.
        message_->setText(tr("No expense types yet.") + QStringLiteral("\n") + tr("Tap ") + QStringLiteral("\"") +
                          tr("Create Expense Type") + QStringLiteral("\"") + tr(" to add one."));
        body_->setCurrentWidget(message_);
    } else {
        body_->setCurrentWidget(table_);
    }
}

ExpenseTypeDialog* ExpenseTypesScreen::openCreate() {
    auto* dialog = new ExpenseTypeDialog(*controller_, std::nullopt, this);
    // open() returns at once and the dialog blocks only its window. The returned pointer is valid
    // until the dialog closes and deletes itself.
    dialog->open();
    return dialog;
}

ExpenseTypeDialog* ExpenseTypesScreen::openEdit(int row) {
    // Turns down -1 for no selection, and a row the current list no longer has.
    if (row < 0 || row >= int(controller_->types().size())) return nullptr;
    // The dialog takes its own copy of the type, so a read that replaces the list does not disturb
    // an edit in progress.
    auto* dialog = new ExpenseTypeDialog(*controller_, controller_->types()[std::size_t(row)], this);
    dialog->open();
    return dialog;
}

QDialog* ExpenseTypesScreen::confirmDelete(int row) {
    if (row < 0 || row >= int(controller_->types().size())) return nullptr;
    // Copied for the same reason, as the question may stay open while the list is replaced. The id
    // is what gets deleted, not the row, whose number could belong to another type by then.
    const db::ExpenseType type = controller_->types()[std::size_t(row)];
    QPointer<ExpenseTypesController> controller(controller_);
    const QString id = type.id;
    // For a type named Fuel the question reads: Delete "Fuel"?
    const ConfirmDialogTexts texts{.objectName = QStringLiteral("DeleteExpenseTypeDialog"),
                                   .title = tr("Delete Expense Type"),
                                   .text = tr("Delete ") + QStringLiteral("\"") + type.name + QStringLiteral("\"?"),
                                   .confirm = tr("Delete")};
    return openConfirmDialog(this, texts, [controller, id]() -> QCoro::Task<void> {
        // The screen and its controller may be gone when the answer comes; then nothing is
        // deleted.
        if (controller) co_await controller->deleteType(id);
    });
}

}  // namespace vx
