/*
 * Shows the product list as a table with a search field, and opens the form, the short edit dialog
 * and the delete confirmation from it. The model asks the controller for a line when the table
 * paints it, which also makes an unread window of lines be read. The delegate draws the two
 * actions and takes their taps. The controller's signals lead to refresh(), which picks one of
 * four stacked pages, and to refreshActions(), which follows the permissions and the current row.
 * The dialogs hand their work back to the controller.
 */
#include "presentation/products/product_list_screen.h"

#include "core/utils/formatters.h"
#include "core/utils/names.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/cell_halves.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/length_counter.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>

#include <array>

namespace vx {

namespace {

const QColor kProductListBlue(0x1e, 0x63, 0xc9);
const QColor kProductListRed(0xc6, 0x28, 0x28);
// The "#" column keeps this width; the other six columns divide what is left.
constexpr int kNumberWidth = 56;
// The shares of the width of the columns after "#".
constexpr std::array<int, 6> kProductListColumnShares{3, 3, 2, 3, 2, 2};

// The delegate and the model take their texts through this struct, so they are looked up in one
// context, ProductListScreen.
struct ProductListText {
    Q_DECLARE_TR_FUNCTIONS(ProductListScreen)
};

// Draws "Edit" and "Delete" in an actions cell, each where it is allowed,
// and takes the taps on them.
class ProductActionsDelegate : public QStyledItemDelegate {
public:
    ProductActionsDelegate(std::function<void(int)> onEdit, std::function<void(int)> onDelete, QObject* parent)
        : QStyledItemDelegate(parent), onEdit_(std::move(onEdit)), onDelete_(std::move(onDelete)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // With an empty index the base class draws the cell's background and selection but no
        // text, leaving the cell free for the two words.
        QStyledItemDelegate::paint(painter, option, QModelIndex());
        // The view uses one painter for many cells; without save and restore the font and the pen
        // set here would carry over to the next ones.
        painter->save();
        painter->setFont(option.font);
        if (index.data(ProductListModel::CanEditRole).toBool()) {
            painter->setPen(kProductListBlue);
            painter->drawText(ProductListScreen::editRectIn(option.rect), Qt::AlignCenter, ProductListText::tr("Edit"));
        }
        if (index.data(ProductListModel::CanDeleteRole).toBool()) {
            painter->setPen(kProductListRed);
            painter->drawText(ProductListScreen::deleteRectIn(option.rect), Qt::AlignCenter,
                              ProductListText::tr("Delete"));
        }
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // A tap counts at the release of the left button. The position and option.rect are both in
        // the viewport's coordinates, so they can be compared directly.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            if (mouse->button() == Qt::LeftButton) {
                // Asks the same role and the same rectangle as paint(), so a word that is not
                // drawn cannot be tapped. A row whose line has not been read gives no value for
                // the role, which counts as false.
                if (index.data(ProductListModel::CanEditRole).toBool() &&
                    ProductListScreen::editRectIn(option.rect).contains(at)) {
                    onEdit_(index.row());
                    return true;
                }
                if (index.data(ProductListModel::CanDeleteRole).toBool() &&
                    ProductListScreen::deleteRectIn(option.rect).contains(at)) {
                    onDelete_(index.row());
                    return true;
                }
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    std::function<void(int)> onEdit_;
    std::function<void(int)> onDelete_;
};


QPushButton* productListButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    return button;
}

}  // namespace

// --- Model -----------------------------------------------------------------------

ProductListModel::ProductListModel(ProductListController& controller, QObject* parent)
    : WindowedTableModel(parent), controller_(controller) {
    resetOn(&controller_, &ProductListController::rowsChanged);
    // A window of lines read after the view asked for it; lines counted later.
    repaintArrivals(controller_.lines());
    followGrowth(controller_.lines());
    // Permissions change nothing but the actions, so the cells of that one column are repainted
    // and the selection and scroll position stay. With 50 rows this covers rows 0 to 49; without
    // rows there would be no valid index to name.
    connect(&controller_, &ProductListController::permissionsChanged, this, [this] {
        if (rowCount() > 0) emit dataChanged(index(0, ActionsColumn), index(rowCount() - 1, ActionsColumn));
    });
}

int ProductListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : controller_.shownCount();
}

// The number column and the six columns of kProductListColumnShares; a new column has to be added
// in both places and in the header.
int ProductListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 7; }

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // This question is what drives the reading: scrolling to a row whose window is absent asks for
    // it, and repaintArrivals() has the row painted again when it comes.
    const ProductListRow* line = controller_.shownAt(index.row());
    // A line whose window is being read is drawn empty until it arrives.
    if (!line) return {};
    const ProductListRow& row = *line;
    const QString none = QStringLiteral("-");
    // The shown text and the text for screen readers differ in two columns: the date is adapted to
    // the role, and the actions have text for screen readers alone.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
            // Rows count from 0 and people from 1: row 0 shows "1".
            case NumberColumn: return QString::number(index.row() + 1);
            case NameColumn: return row.name;
            case DescriptionColumn: return row.description.value_or(none);
            case CodeColumn: return row.sku.value_or(none);
            case SupplierColumn: return row.supplier;
            case DateColumn: return figureForRole(Fmt::date(row.createdAt()), role);
            case ActionsColumn: {
                // The delegate paints these words itself; a display text would name them a second
                // time. With both permissions a screen reader gets "Edit, Delete".
                if (role == Qt::DisplayRole) return {};
                QStringList actions;
                if (controller_.canEdit()) actions << ProductListText::tr("Edit");
                if (controller_.canDelete()) actions << ProductListText::tr("Delete");
                return actions.join(QStringLiteral(", "));
            }
            default: return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == NumberColumn) return int(Qt::AlignCenter);
    // These two columns can be cut short by the table, so the tooltip repeats their full text, or
    // "-" where there is none.
    if (role == Qt::ToolTipRole && (index.column() == DescriptionColumn || index.column() == CodeColumn)) {
        return data(index, Qt::DisplayRole);
    }
    // The permission belongs to the session and not to the product, so rows that have been read
    // all give the same answer.
    if (role == CanEditRole) return controller_.canEdit();
    if (role == CanDeleteRole) return controller_.canDelete();
    return {};
}

QVariant ProductListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case NumberColumn: return QStringLiteral("#");
        case NameColumn: return ProductListText::tr("Name");
        case DescriptionColumn: return ProductListText::tr("Description");
        case CodeColumn: return ProductListText::tr("Product Code");
        case SupplierColumn: return ProductListText::tr("Supplier");
        case DateColumn: return ProductListText::tr("Date Added");
        case ActionsColumn: return ProductListText::tr("Actions");
        default: return {};
    }
}

// --- Screen ----------------------------------------------------------------------

ProductListScreen::ProductListScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("ProductListScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    // The controller comes first because the model keeps a reference to it.
    controller_ = new ProductListController(container, this);
    model_ = new ProductListModel(*controller_, this);
    // The buttons' lambdas below hold this reference, so the router has to outlive the screen.
    AppRouter& router = container_.read(appRouterProvider);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(10);

    // Home › Inventory Management › Product List
    auto* crumbs = new QHBoxLayout;
    crumbs->setSpacing(4);
    auto* home = new QPushButton(appIcon(AppIcon::Home, kProductListBlue, 16), QString(), this);
    home->setAccessibleName(tr("Dashboard"));
    home->setToolTip(tr("Dashboard"));
    home->setProperty("variant", QStringLiteral("text"));
    connect(home, &QPushButton::clicked, this, [&router] { router.go(QStringLiteral("/dashboard")); });
    auto* inventory = productListButton(tr("Inventory Management"), this);
    inventory->setProperty("variant", QStringLiteral("text"));
    connect(inventory, &QPushButton::clicked, this, [&router] { router.go(QStringLiteral("/products")); });
    crumbs->addWidget(home);
    crumbs->addWidget(themedLabel(QStringLiteral(" › "), "caption", this));
    crumbs->addWidget(inventory);
    crumbs->addWidget(themedLabel(QStringLiteral(" › "), "caption", this));
    crumbs->addWidget(themedLabel(tr("Product List"), "caption", this));
    crumbs->addStretch(1);
    root->addLayout(crumbs);

    auto* bar = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(appIcon(AppIcon::InventoryBox, kProductListBlue, 24).pixmap(24, 24));
    bar->addWidget(icon);
    bar->addWidget(themedLabel(tr("Product List"), "heading", this), 1);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search products..."));
    search_->setAccessibleName(tr("Search products"));
    addFieldIcon(search_, appIcon(AppIcon::Search, QColor(0x66, 0x66, 0x66), 16), tr("Search"));
    search_->setMaximumWidth(260);
    search_->setMinimumWidth(120);
    // Each change of the text starts a new read at once; setSearch() drops a text equal to the
    // present one.
    connect(search_, &QLineEdit::textChanged, controller_, &ProductListController::setSearch);
    bar->addWidget(search_, 1);
    // Products are created and priced by hand in the product form.
    editProduct_ = new QPushButton(tr("Edit"), this);
    editProduct_->setObjectName(QStringLiteral("editProduct"));
    editProduct_->setAccessibleName(tr("Edit the selected product"));
    editProduct_->setToolTip(tr("Edit the selected product's details and prices"));
    editProduct_->setProperty("variant", QStringLiteral("outlined"));
    connect(editProduct_, &QPushButton::clicked, this, [this] {
        // Without a current row -1 is passed on, which openForm() refuses. table_ is created
        // further down, but it is read at the click.
        const QModelIndex current = table_->currentIndex();
        openForm(current.isValid() ? current.row() : -1);
    });
    bar->addWidget(editProduct_);
    newProduct_ = productListButton(tr("New Product"), this);
    newProduct_->setObjectName(QStringLiteral("newProduct"));
    newProduct_->setIcon(appIcon(AppIcon::Add, Qt::white, 16));
    connect(newProduct_, &QPushButton::clicked, this, [&router] { router.push(QStringLiteral("/products/new")); });
    bar->addWidget(newProduct_);
    root->addLayout(bar);

    stack_ = new QStackedWidget(this);
    table_ = new QTableView(stack_);
    table_->setAccessibleName(tr("Products"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell opens an editor, yet the delegate's editorEvent() still receives the mouse events
    // that "Edit" and "Delete" depend on.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(false);
    table_->verticalHeader()->hide();
    // A fixed height for all rows lets the table lay itself out and scroll without asking for the
    // contents of lines that have not been read.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(36);
    // The widths come from layoutColumns() and cannot be dragged, so a resize of the window does
    // not overwrite a person's choice.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setStyleSheet(QStringLiteral("QTableView { border: none; } "
                                         "QTableView::item { border-bottom: 1px solid #e6e6e6; padding: 0 6px; }"));
    // The taps in the actions cell and the keys share these two callbacks. Neither source has to
    // check the row or the permission for them: openEdit() and confirmDelete() do so themselves.
    auto onEdit = [this](int row) { openEdit(row); };
    auto onDelete = [this](int row) { confirmDelete(row); };
    table_->setItemDelegateForColumn(ProductListModel::ActionsColumn,
                                     new ProductActionsDelegate(onEdit, onDelete, table_));
    installRowActionKeys(table_, {Qt::Key_F2}, onEdit, onDelete);

    auto* loading = new QProgressBar(stack_);
    // An empty range makes the progress bar a moving busy sign without a percentage.
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading products"));
    auto* loadingBox = new QWidget(stack_);
    auto* loadingColumn = new QVBoxLayout(loadingBox);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(loading, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);

    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);

    empty_ = new QWidget(stack_);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch(1);
    auto* bigIcon = new QLabel(empty_);
    bigIcon->setPixmap(appIcon(AppIcon::InventoryBox, QColor(0x9e, 0x9e, 0x9e), 64).pixmap(64, 64));
    emptyColumn->addWidget(bigIcon, 0, Qt::AlignCenter);
    // Its texts are set by refresh(): an empty catalogue and a search that
    // matches nothing say different things.
    emptyTitle_ = themedLabel(QString(), "heading", empty_);
    emptyColumn->addWidget(emptyTitle_, 0, Qt::AlignCenter);
    emptyHint_ = themedLabel(QString(), "caption", empty_);
    emptyHint_->setWordWrap(true);
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyHint_);
    toStock_ = productListButton(tr("Go to Stock / Inventory"), empty_);
    toStock_->setIcon(appIcon(AppIcon::Store, Qt::white, 18));
    connect(toStock_, &QPushButton::clicked, this, [&router] { router.go(QStringLiteral("/suppliers")); });
    emptyColumn->addWidget(toStock_, 0, Qt::AlignCenter);
    emptyColumn->addStretch(1);

    // refresh() chooses the pages by number, so this order is fixed: 0 the table, 1 loading, 2 the
    // error message, 3 the empty page.
    stack_->addWidget(table_);
    stack_->addWidget(loadingBox);
    stack_->addWidget(message_);
    stack_->addWidget(empty_);
    root->addWidget(stack_, 1);

    // The model was connected to the controller before this, and Qt calls slots in the order of
    // connection, so the model has taken in a change when the screen looks at it.
    connect(controller_, &ProductListController::rowsChanged, this, &ProductListScreen::refresh);
    connect(controller_, &ProductListController::countChanged, this, &ProductListScreen::refresh);
    connect(controller_, &ProductListController::permissionsChanged, this, &ProductListScreen::refreshActions);
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &ProductListScreen::refreshActions);
    // The controller began to read in its constructor, before the connections existed, so the
    // present state is shown by hand.
    refresh();
    layoutColumns();
}

ProductListScreen::~ProductListScreen() = default;

// Painting and tapping both get their rectangles from these two functions, so a word and the area
// that answers for it stay together.
QRect ProductListScreen::editRectIn(const QRect& cell) { return leftHalfOf(cell); }

QRect ProductListScreen::deleteRectIn(const QRect& cell) { return rightHalfOf(cell); }

// A missing permission hides a button, while a missing current row only disables "Edit". That
// keeps the bar steady as the selection moves.
void ProductListScreen::refreshActions() {
    newProduct_->setVisible(controller_->canCreate());
    editProduct_->setVisible(controller_->canEdit());
    const QModelIndex current = table_->currentIndex();
    // The current index is checked against the count too, as openForm() would refuse a row beyond
    // it.
    editProduct_->setEnabled(current.isValid() && current.row() < controller_->shownCount());
}

void ProductListScreen::refresh() {
    refreshActions();
    // The order of the cases matters. Loading takes the page only while there is no line, so a
    // table with lines stays visible; the error comes before the empty page, since a failed read
    // without lines would otherwise be told as "No products yet".
    if (controller_->loading() && controller_->shownCount() == 0) {
        stack_->setCurrentIndex(1);
    } else if (!controller_->error().isEmpty()) {
        message_->setText(controller_->error());
        stack_->setCurrentIndex(2);
    } else if (controller_->shownCount() == 0) {
        // No line: either the business has no product, or the search keeps none of them.
        const bool searching = !controller_->search().trimmed().isEmpty();
        emptyTitle_->setText(searching ? tr("No products match your search") : tr("No products yet"));
        emptyHint_->setText(searching ? tr("Try another name, code or supplier")
                                      : tr("Products are added through Supplier Invoices"));
        // The way to the stock helps an empty catalogue; for a search without matches the remedy
        // is another search text.
        toStock_->setVisible(!searching);
        stack_->setCurrentIndex(3);
    } else {
        stack_->setCurrentIndex(0);
    }
}

void ProductListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutColumns();
}

void ProductListScreen::layoutColumns() {
    // The table takes the width there is; below 700 it keeps 900 and scrolls sideways.
    int width = table_->viewport()->width();
    if (table_->verticalScrollBar()->isVisible()) width = std::max(0, width);
    if (width < 700) width = 900;
    int shares = 0;
    for (int s : kProductListColumnShares) shares += s;
    const int rest = std::max(0, width - kNumberWidth);
    QHeaderView* header = table_->horizontalHeader();
    header->resizeSection(ProductListModel::NumberColumn, kNumberWidth);
    int used = 0;
    for (int i = 0; i < int(kProductListColumnShares.size()); ++i) {
        const bool last = i + 1 == int(kProductListColumnShares.size());
        // The division rounds down, so the last column takes the remainder and the sum is exact.
        // For a width of 1000 the rest is 944 and the shares add up to 15: the columns get 188,
        // 188, 125, 188 and 125, and the last one 944 - 814 = 130.
        const int w = last ? rest - used : rest * kProductListColumnShares[std::size_t(i)] / shares;
        // Section 0 is the number column, so the share at position i belongs to section i + 1.
        header->resizeSection(i + 1, w);
        used += w;
    }
}

// Gives null and opens nothing for a row out of range, without the permission to edit, or while
// the row's line has not been read. Otherwise the dialog is returned already open, and it deletes
// itself when closed.
QDialog* ProductListScreen::openEdit(int row) {
    if (row < 0 || row >= controller_->shownCount() || !controller_->canEdit()) return nullptr;
    const ProductListRow* shown = controller_->shownAt(row);
    if (!shown) return nullptr;
    // shownAt() points into the window of lines, whose contents change with later reads; the copy
    // keeps the dialog's texts and id independent of that.
    const ProductListRow product = *shown;

    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("EditProductDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Edit Product"));
    dialog->setMinimumWidth(320);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(themedLabel(tr("Edit Product"), "heading", dialog));
    auto* nameCaption = themedLabel(tr("Name"), "caption", dialog);
    auto* name = new QLineEdit(product.name, dialog);
    name->setObjectName(QStringLiteral("name"));
    nameByCaption(name, nameCaption);
    auto* nameCaptionRow = new QHBoxLayout;
    nameCaptionRow->addWidget(nameCaption, 1);
    auto* nameCounter = new LengthCounter(name, kMaxNameLength, dialog);
    nameCounter->setProperty("textStyle", QStringLiteral("caption"));
    nameCaptionRow->addWidget(nameCounter);
    column->addLayout(nameCaptionRow);
    column->addWidget(name);
    auto* nameError = new FieldError(name, dialog);
    nameError->setObjectName(QStringLiteral("nameError"));
    column->addWidget(nameError);
    auto* descriptionCaption = themedLabel(tr("Description"), "caption", dialog);
    auto* description = new QPlainTextEdit(product.description.value_or(QString()), dialog);
    description->setObjectName(QStringLiteral("description"));
    description->setTabChangesFocus(true);
    // Two lines of text and 16 pixels around them, as in the product form.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 16);
    nameByCaption(description, descriptionCaption);
    column->addWidget(descriptionCaption);
    column->addWidget(description);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = productListButton(tr("Cancel"), dialog);
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* save = new BusyButton(tr("Save"), dialog);
    save->setObjectName(QStringLiteral("save"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    QPointer<ProductListController> controller(controller_);
    const QString id = product.id;
    // Shared by the button and the Enter key. The plain pointers to the dialog's widgets are good
    // here because the handler runs while the dialog exists; the task started below may outlast it
    // and takes guarded pointers instead.
    auto submit = [this, dialog, name, nameError, description, save, controller, id] {
        // Enter can arrive again while a rename is running, and this keeps it from starting a
        // second one.
        if (save->isBusy()) return;
        const QString newName = name->text();
        // A product keeps a name: a blank one is refused under the field.
        if (newName.trimmed().isEmpty()) {
            nameError->setMessage(productNameRequiredMessage());
            name->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Removes the message of an earlier refused attempt before the new one starts.
        nameError->setMessage(std::nullopt);
        QPointer<QDialog> shown(dialog);
        QPointer<BusyButton> button(save);
        const QString newDescription = description->toPlainText();
        save->setBusy(true);
        // The task is tied to the screen and not to the dialog, so closing the dialog during the
        // rename leaves the screen in charge of it.
        runScreenTask(this, [controller, id, newName, newDescription, shown,
                             button](ScreenScope& scope) -> QCoro::Task<void> {
            if (!controller) co_return;
            QCoro::Task<void> renaming = scope.attempt(controller->rename(id, newName, newDescription), [button] {
                if (button) button->setBusy(false);
            });
            co_await std::move(renaming);
            // Reached when the awaited rename has returned, so the dialog does not close ahead of
            // the write. A person may have closed it meanwhile, hence the check.
            if (shown) shown->accept();
        });
    };
    connect(save, &QPushButton::clicked, dialog, submit);
    submitOnEnter(dialog, submit);
    // open() returns at once, unlike exec(), so the caller receives the dialog while it is still
    // shown.
    dialog->open();
    name->setFocus();
    return dialog;
}

// Opens the full form as a page of its own, where openEdit() changes just the name and the
// description. It returns false, without moving, under the same conditions that make openEdit()
// return null.
bool ProductListScreen::openForm(int row) {
    if (row < 0 || row >= controller_->shownCount() || !controller_->canEdit()) return false;
    const ProductListRow* shown = controller_->shownAt(row);
    if (!shown) return false;
    // The id "p1" gives the path "/products/p1/edit".
    container_.read(appRouterProvider).push(QStringLiteral("/products/") + shown->id + QStringLiteral("/edit"));
    return true;
}

// Follows the same rules as openEdit(), with the permission to delete. Opening the dialog removes
// nothing; the removal stands in the callback given to it.
QDialog* ProductListScreen::confirmDelete(int row) {
    if (row < 0 || row >= controller_->shownCount() || !controller_->canDelete()) return nullptr;
    const ProductListRow* shown = controller_->shownAt(row);
    if (!shown) return nullptr;
    const ProductListRow product = *shown;

    QPointer<ProductListController> controller(controller_);
    const QString id = product.id;
    // The name is set in quotes inside the question: a product named Tea is asked about as: Delete
    // "Tea"? This cannot be undone.
    const ConfirmDialogTexts texts{.objectName = QStringLiteral("DeleteProductDialog"),
                                   .title = tr("Delete Product"),
                                   .text = tr("Delete ") + QStringLiteral("\"") + product.name + QStringLiteral("\"") +
                                           tr("? This cannot be undone."),
                                   .confirm = tr("Delete")};
    // The callback keeps the id and not the row number, because the rows can shift while the
    // question is open. If the controller has gone by then, it does nothing.
    return openConfirmDialog(this, texts, [controller, id]() -> QCoro::Task<void> {
        if (controller) co_await controller->remove(id);
    });
}

}  // namespace vx
