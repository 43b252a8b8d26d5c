/*
 * Builds the page on which business expenses are entered, totalled, listed and deleted. The
 * controller owns the lists and the busy state; the table model keeps no copy and reads them
 * afresh. A press of "Add" travels from the form through add() to the controller's save(), and the
 * results come back as signals: changed() leads to refresh(), recorded() to clearForm(). The model
 * must be connected to changed() before the screen, because refresh() sizes header sections that
 * exist only once the model has been reset. Work that waits holds QPointers, since the screen can
 * be destroyed in the meantime.
 */
#include "presentation/purchasing/business_expenses_screen.h"

#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTableView>

#include <utility>

namespace vx {

namespace {

// Shared by the amounts in the table, the delete icon and the total, so the three stay the same
// red.
const QColor kExpenseRed(0xdc, 0x26, 0x26);
// Width of the page's content, in pixels, up to which the form fields stand one below the other;
// arrangeForm() adds the side margins to it.
constexpr int kExpenseFormBreak = 600;

// A field with its caption above it.
QWidget* captionedExpenseField(const QString& caption, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(themedLabel(caption, "muted", box));
    // The box becomes the field's parent, so the field is shown, hidden and deleted with it. The
    // caller's pointer to the field stays valid for reading and writing the value.
    field->setParent(box);
    column->addWidget(field);
    return box;
}

}  // namespace

// --- Model -----------------------------------------------------------------------

BusinessExpensesModel::BusinessExpensesModel(BusinessExpensesController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    // The controller swaps whole lists, and the number of columns can change with the right to
    // delete, so a full reset is used instead of row signals. The data has already changed when
    // the signal arrives; the reset makes the views ask for everything again.
    connect(&controller_, &BusinessExpensesController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int BusinessExpensesModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell is being asked for children; a flat table must answer 0 there.
    return parent.isValid() ? 0 : int(controller_.expenses().size());
}

int BusinessExpensesModel::columnCount(const QModelIndex& parent) const {
    // DeleteColumn is the last real column, so its value is also the number of columns before it:
    // 4 without the right to delete, 5 with it.
    return parent.isValid() ? 0 : (controller_.canDelete() ? ColumnCount : DeleteColumn);
}

QVariant BusinessExpensesModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the current list, because an index may have been made when the
    // list was longer.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const db::Expense& expense = controller_.expenses()[std::size_t(index.row())];
    // An absent description turns into "-" here; one that is present but empty is caught in the
    // DescriptionColumn case below, so both look the same.
    const QString description = expense.description.value_or(QStringLiteral("-"));
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
            case TypeColumn: return controller_.typeName(expense.expenseTypeId);
            case DescriptionColumn: return description.isEmpty() ? QStringLiteral("-") : description;
            case DateColumn: return figureForRole(expense.expenseDate, role);
            case AmountColumn: return figureForRole(controller_.fmt().money(expense.amount), role);
            case DeleteColumn:
                // The cell paints only the icon from the DecorationRole branch, so it has no
                // display text. The word is still given as the tooltip and to screen readers.
                return role == Qt::DisplayRole ? QVariant() : QVariant(BusinessExpensesScreen::tr("Delete"));
            default: return {};
        }
    }
    if (role == Qt::ForegroundRole && index.column() == AmountColumn) return kExpenseRed;
    if (role == Qt::TextAlignmentRole && index.column() == AmountColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && index.column() == DeleteColumn) return appIcon(AppIcon::DeleteSweep, kExpenseRed, 18);
    return {};
}

QVariant BusinessExpensesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole && section == AmountColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case TypeColumn: return BusinessExpensesScreen::tr("TYPE");
        case DescriptionColumn: return BusinessExpensesScreen::tr("DESCRIPTION");
        case DateColumn: return BusinessExpensesScreen::tr("DATE");
        case AmountColumn: return BusinessExpensesScreen::tr("AMOUNT");
        // The delete column ends up here and gets an empty header.
        default: return {};
    }
}

// --- Screen ----------------------------------------------------------------------

BusinessExpensesScreen::BusinessExpensesScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("BusinessExpensesScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // The controller comes before the model, which stores a reference to it and connects to its
    // signal in its constructor.
    controller_ = new BusinessExpensesController(container, this);
    model_ = new BusinessExpensesModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 8, 12, 8);
    root->addWidget(themedLabel(tr("Business Expenses"), "heading", this));
    body_ = new QStackedWidget(this);
    auto* busy = themedLabel(tr("Loading expenses…"), "muted", body_);
    busy->setAlignment(Qt::AlignCenter);
    busy->setAccessibleName(tr("Loading expenses"));
    // The first widget added gets index 0, which refresh() selects by number while the controller
    // is loading.
    body_->addWidget(busy);

    auto* page = new QWidget(body_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);

    auto* card = new QWidget(page);
    card->setProperty("vxRole", QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->addWidget(themedLabel(tr("ADD BUSINESS EXPENSES"), "muted", card));
    cardColumn->addWidget(themedLabel(tr("Add New Expense"), "titleLarge", card));

    type_ = new ChoiceBox(card);
    type_->setObjectName(QStringLiteral("expenseType"));
    type_->setAccessibleName(tr("Expense Type"));
    type_->setPlaceholderText(tr("Select Expense Type"));
    description_ = new QLineEdit(card);
    description_->setObjectName(QStringLiteral("expenseDescription"));
    description_->setAccessibleName(tr("Description"));
    description_->setPlaceholderText(tr("Enter description"));
    // The amount takes two lines: the currency code and the field side by side, and the error
    // below them. The whole box is later captioned as if it were a single field.
    auto* amountBox = new QWidget(card);
    auto* amountColumn = new QVBoxLayout(amountBox);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->setSpacing(2);
    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(4);
    amountColumn->addLayout(amountRow);
    currency_ = themedLabel(QString(), "muted", amountBox);
    currency_->setObjectName(QStringLiteral("amountCurrency"));
    amountRow->addWidget(currency_);
    amount_ = new QLineEdit(amountBox);
    amount_->setObjectName(QStringLiteral("expenseAmount"));
    amount_->setAccessibleName(tr("Amount"));
    amount_->setPlaceholderText(tr("Amount"));
    // This only suggests a keyboard layout to input methods and refuses no character; the text is
    // judged by the controller when it is saved.
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountRow->addWidget(amount_, 1);
    amountError_ = new FieldError(amount_, amountBox);
    amountError_->setObjectName(QStringLiteral("expenseAmountError"));
    amountError_->setWordWrap(true);
    amountColumn->addWidget(amountError_);
    add_ = new BusyButton(tr("Add"), card);
    add_->setObjectName(QStringLiteral("addExpense"));
    add_->setAccessibleName(tr("Add"));
    add_->setProperty("vxRole", QStringLiteral("primary"));
    connect(add_, &QPushButton::clicked, this, [this] { add(); });

    // The direction set here is provisional, as arrangeForm() chooses it from the width. The
    // stretch factors 2, 3 and 2 give the description the largest share of a row.
    formLayout_ = new QBoxLayout(QBoxLayout::LeftToRight);
    formLayout_->addWidget(captionedExpenseField(tr("Expense Type"), type_, card), 2);
    formLayout_->addWidget(captionedExpenseField(tr("Description"), description_, card), 3);
    formLayout_->addWidget(captionedExpenseField(tr("Amount"), amountBox, card), 2);
    formLayout_->addWidget(add_, 0, Qt::AlignBottom);
    cardColumn->addLayout(formLayout_);
    // With Maximum the card never grows beyond its size hint, so spare height goes to the list,
    // which is added with stretch 1.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Enter in the form takes the same path as a click on the button, including the check in add()
    // that ignores it while a save is running.
    submitOnEnter(card, [this] { add(); });
    column->addWidget(card);

    totalBox_ = new QWidget(page);
    totalBox_->setObjectName(QStringLiteral("expenseTotalBox"));
    auto* totalColumn = new QVBoxLayout(totalBox_);
    total_ = themedLabel(QString(), "titleLarge", totalBox_);
    total_->setObjectName(QStringLiteral("expenseTotal"));
    total_->setStyleSheet(QStringLiteral("color: %1;").arg(kExpenseRed.name()));
    total_->setAlignment(Qt::AlignCenter);
    totalColumn->addWidget(total_);
    auto* totalCaption = themedLabel(tr("Total Expenses"), "muted", totalBox_);
    totalCaption->setAlignment(Qt::AlignCenter);
    totalColumn->addWidget(totalCaption);
    column->addWidget(totalBox_);

    listStack_ = new QStackedWidget(page);
    table_ = new QTableView(listStack_);
    table_->setObjectName(QStringLiteral("expensesTable"));
    table_->setAccessibleName(tr("Business expenses"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Rows stay one line high and long text is cut at the right; the model returns the full text
    // for the tooltip role.
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setShowGrid(false);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Keeps a few rows visible when the stacked form takes up much of the height.
    table_->setMinimumHeight(120);
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == BusinessExpensesModel::DeleteColumn) confirmDelete(index.row());
    });
    // The key list is empty and the first handler is null because a recorded expense has nothing
    // to open; only deletion is wired to the keyboard.
    installRowActionKeys(table_, {}, nullptr, [this](int row) { confirmDelete(row); });
    listStack_->addWidget(table_);
    empty_ = themedLabel(tr("No expenses recorded yet"), "muted", listStack_);
    empty_->setAlignment(Qt::AlignCenter);
    listStack_->addWidget(empty_);
    column->addWidget(listStack_, 1);
    // This is index 1 of the body, the page refresh() shows once the first list has arrived.
    body_->addWidget(page);
    root->addWidget(body_, 1);

    // Qt calls slots in the order they were connected. The model connected itself in its
    // constructor, so its reset is finished when refresh() runs.
    connect(controller_, &BusinessExpensesController::changed, this, &BusinessExpensesScreen::refresh);
    connect(controller_, &BusinessExpensesController::recorded, this, &BusinessExpensesScreen::clearForm);
    // All widgets have to exist by now, as refresh() uses them without null checks. The controller
    // is still loading, so this first call shows the loading label.
    refresh();
    arrangeForm();
    // The controller is a child of this screen and goes away with it, so the task checks a
    // QPointer before using it.
    QPointer<BusinessExpensesController> controller(controller_);
    runScreenTask(this, [controller](ScreenScope&) -> QCoro::Task<void> {
        if (controller) co_await controller->load();
    });
}

BusinessExpensesScreen::~BusinessExpensesScreen() = default;

// Defined here because the header only forward declares BusyButton, and turning it into a
// QPushButton pointer needs the full class.
QPushButton* BusinessExpensesScreen::addButton() const { return add_; }

void BusinessExpensesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeForm();
}

void BusinessExpensesScreen::arrangeForm() {
    // The 24 is the root layout's left and right margins of 12 each, so the content is compared
    // with 600: a screen 624 wide stacks the fields, one 625 wide puts them in a row.
    stacked_ = width() <= kExpenseFormBreak + 24;
    formLayout_->setDirection(stacked_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // In a row the button sits at the bottom, level with the fields and not with their captions.
    // When stacked, the empty alignment lets it fill the width.
    formLayout_->setAlignment(add_, stacked_ ? Qt::Alignment() : Qt::AlignBottom);
    formLayout_->activate();
}

void BusinessExpensesScreen::refresh() {
    body_->setCurrentIndex(controller_->loading() ? 0 : 1);
    currency_->setText(controller_->fmt().currency().code);
    // The button follows the controller's state, which also undoes the busy mark that add() sets
    // ahead of the save.
    add_->setBusy(controller_->saving());
    const QString& problem = controller_->amountError();
    amountError_->setMessage(problem.isEmpty() ? std::nullopt : std::optional<QString>(problem));

    // Rebuilding the choices would lose the selection, so the chosen id is kept and looked up
    // again. If that type is no longer listed, findData() gives -1 and the placeholder returns.
    // Signals are blocked so that clearing and refilling do not look like choices made by the
    // user.
    const QString chosen = type_->currentData().toString();
    type_->blockSignals(true);
    type_->clear();
    for (const db::ExpenseType& type : controller_->types()) type_->addItem(type.name, type.id);
    type_->setCurrentIndex(chosen.isEmpty() ? -1 : type_->findData(chosen));
    type_->blockSignals(false);

    const bool any = !controller_->expenses().empty();
    // With no expenses the total is hidden along with the table, and the message takes their
    // place.
    totalBox_->setVisible(any);
    total_->setText(figureMoney(controller_->fmt(), controller_->total()));
    // Called on every refresh, so the notice also learns when a later list brings the total back
    // into range.
    figuresNotice_.follow(this, !controller_->total().inRange());
    // The cast gives both branches a common type; a QTableView pointer and a QLabel pointer have
    // none of their own.
    listStack_->setCurrentWidget(any ? static_cast<QWidget*>(table_) : empty_);
    QHeaderView* header = table_->horizontalHeader();
    // Stretch is applied to all sections first and the delete section is then fixed at 40 pixels;
    // the other way round, Stretch would override it. The condition matters because a section that
    // does not exist cannot be given a mode.
    header->setSectionResizeMode(QHeaderView::Stretch);
    if (model_->columnCount() > BusinessExpensesModel::DeleteColumn) {
        header->setSectionResizeMode(BusinessExpensesModel::DeleteColumn, QHeaderView::Fixed);
        header->resizeSection(BusinessExpensesModel::DeleteColumn, 40);
    }
}

void BusinessExpensesScreen::clearForm() {
    // Index -1 brings the placeholder back, and a later refresh() keeps it there because it treats
    // an empty choice as -1.
    type_->setCurrentIndex(-1);
    description_->clear();
    amount_->clear();
    amountError_->setMessage(std::nullopt);
}

QCoro::Task<void> BusinessExpensesScreen::add() {
    // Enter and the button both lead here, so a second press during a save must not record the
    // expense twice.
    if (controller_->saving()) co_return;
    QPointer<BusinessExpensesController> controller(controller_);
    // The form is copied before any waiting, so typing during the save does not change what is
    // recorded. The type is left unset here and filled in below only if one is chosen; an unset
    // type is what the controller refuses.
    ExpenseFormValues values{.description = description_->text(), .amountText = amount_->text()};
    const QString chosen = type_->currentData().toString();
    if (type_->currentIndex() >= 0 && !chosen.isEmpty()) values.expenseTypeId = chosen;
    ScreenTaskOptions options{.failurePrefix = tr("Failed to save: ")};
    add_->setBusy(true);
    QPointer<BusinessExpensesScreen> self(this);
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [controller, values, self](ScreenScope& scope) -> QCoro::Task<void> {
            if (!controller) co_return;
            // The callback refreshes through the QPointer, as the screen may be closed before the
            // save ends.
            QCoro::Task<ExpenseSaveOutcome> saving = scope.attempt(controller->save(values), [self] {
                if (self) self->refresh();
            });
            const ExpenseSaveOutcome outcome = co_await std::move(saving);
            // A refusal writes nothing, so the user stays in the form: refresh() releases the
            // button and shows the controller's message before focusFirst() is given the amount's
            // error.
            if (outcome == ExpenseSaveOutcome::Refused && scope.shown() && self) {
                self->refresh();
                FieldError::focusFirst({self->amountError_});
            }
        },
        options);
    // No member is used after this wait, because the screen may be gone when it ends.
    co_await std::move(screenTask);
}

QDialog* BusinessExpensesScreen::confirmDelete(int row) {
    // The row can come from a click or from the keyboard, so both its range and the right to
    // delete are checked here. A null result means no dialog was opened.
    if (row < 0 || row >= int(controller_->expenses().size()) || !controller_->canDelete()) return nullptr;
    // Copied, since the lists may be read again while the dialog is open. The deletion then goes
    // by id, because the same row number could by that time mean another expense.
    const db::Expense expense = controller_->expenses()[std::size_t(row)];
    QPointer<BusinessExpensesController> controller(controller_);
    const QString id = expense.id;
    // For a type named "Fuel" the question reads "Delete this Fuel expense of", then the formatted
    // amount and a question mark.
    const ConfirmDialogTexts texts{.objectName = QStringLiteral("DeleteExpenseDialog"),
                                   .title = tr("Delete Expense"),
                                   .text = tr("Delete this ") + controller_->typeName(expense.expenseTypeId) +
                                           tr(" expense of ") + controller_->fmt().money(expense.amount) +
                                           QStringLiteral("?"),
                                   .confirm = tr("Delete")};
    return openConfirmDialog(this, texts, [controller, id]() -> QCoro::Task<void> {
        if (controller) co_await controller->deleteExpense(id);
    });
}

}  // namespace vx
