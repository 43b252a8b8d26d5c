/*
 * Lists the finished products as a paged table and adds new ones through a dialog. The page keeps
 * no product data of its own beyond the rows on screen: search, page and page size go to the
 * controller, and its changed signal leads back to a redraw that shows the empty state, the
 * no-match state or the table. The dialog checks its fields first and then hands one product to
 * the same controller, closing once the save has come through.
 */
#include "presentation/manufacturing/manufacturing_products_screen.h"

#include "core/utils/formatters.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/manufacturing/manufacturing_forms.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace vx::mfg {

// --- Page -------------------------------------------------------------------------------

ProductsPage::ProductsPage(ProviderContainer& container, std::function<void(const QString&)> onSearch,
                           OpenProductDetail openDetail, QWidget* parent)
    : ManufacturingPage(container, QStringLiteral("manufacturingProductsPage"), parent) {
    // Made before any widget, because the connections below and the first refresh() all use it.
    controller_ = new ProductsPageController(container, this);
    addHeader(tr("Bills of Materials"), tr("Select a product to add or remove its manufacturing components."),
              tr("Add Product to Manufacture"));
    // The callback from outside may be empty, and calling an empty std::function throws, hence the
    // test. The controller gets the text either way.
    connect(header_, &PageHeader::searchChanged, this, [this, onSearch](const QString& text) {
        if (onSearch) onSearch(text);
        controller_->setSearch(text);
    });
    connect(header_->action(), &QPushButton::clicked, this, [this] { openDialog(); });

    // body_ has to exist before the three views, which are created as its children and added to it
    // so that refresh() can switch between them.
    makeBody(this);
    empty_ = emptyState(tr("No finished products yet"), tr("Add a product, then open it to define its components."), body_);
    body_->addWidget(empty_);
    // A search that keeps none of the products is not a business without any.
    noMatch_ = emptyState(tr("No products match your search"), tr("Try another product name or code."), body_);
    noMatch_->setObjectName(QStringLiteral("noMatchState"));
    body_->addWidget(noMatch_);
    list_ = new QWidget(body_);
    auto* listColumn = new QVBoxLayout(list_);
    listColumn->setContentsMargins(20, 0, 20, 20);
    // The order of these five headings is the order in which refresh() fills the cells of a line.
    model_ = new LinesModel({tr("Product"), tr("Code"), tr("On Hand"), tr("Selling Price"), tr("Components")}, this);
    table_ = listTable(tr("Finished products"), list_);
    table_->setObjectName(QStringLiteral("finishedProductsTable"));
    table_->setModel(model_);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    listColumn->addWidget(table_, 1);
    pagination_ = new PaginationBar(list_);
    listColumn->addWidget(pagination_);
    body_->addWidget(list_);
    column_->addWidget(body_, 1);

    connect(pagination_, &PaginationBar::pageChosen, controller_, &ProductsPageController::setPage);
    connect(pagination_, &PaginationBar::pageSizeChosen, controller_, &ProductsPageController::setPageSize);
    // The table row is used as an index into shown_, so the two must keep the same order. A row at
    // or past the end, such as row 3 with three lines shown, is ignored.
    connect(table_, &QTableView::activated, this, [this, openDetail](const QModelIndex& index) {
        if (!openDetail || index.row() >= int(shown_.size())) return;
        openDetail(shown_[std::size_t(index.row())].product.id, std::nullopt);
    });
    // The signal covers later changes only, so the first drawing is asked for directly below.
    connect(controller_, &WatchingController::changed, this, &ProductsPage::refresh);
    refresh();
}

// Redraws from the controller's present state. A status view, when showStatus() reports one, takes
// precedence and leaves the table as it was.
void ProductsPage::refresh() {
    if (showStatus(*controller_)) return;
    // A search of spaces alone counts as no search: with a total of 0, "  " leads to empty_, while
    // "abc" leads to noMatch_.
    if (controller_->total() == 0) {
        body_->setCurrentWidget(controller_->search().trimmed().isEmpty() ? empty_ : noMatch_);
        return;
    }
    const ShownFmt fmt = ShownFmt::of(container_);
    // Kept as a member because opening a row later needs the product id, which the table cells do
    // not hold.
    shown_ = controller_->shownLines();
    std::vector<TableLine> lines;
    for (const FinishedProductLine& line : shown_) {
        lines.push_back({.cells = {line.product.name, line.product.sku.value_or(QStringLiteral("—")),
                                   shownFigure(QString::number(line.product.quantity)), fmt.money(line.product.basePrice),
                                   QString::number(line.components)},
                         .boldFirst = true});
    }
    model_->setLines(std::move(lines));
    pagination_->display(controller_->total(), controller_->paging().size, controller_->shownPage());
    body_->setCurrentWidget(list_);
}

// open() returns at once, and the dialog deletes itself when closed, so the returned pointer must
// not be kept beyond that.
ProductDialog* ProductsPage::openDialog() {
    auto* dialog = new ProductDialog(*controller_, this);
    dialog->open();
    return dialog;
}

// --- Dialog -------------------------------------------------------------------------------

ProductDialog::ProductDialog(ProductsPageController& controller, QWidget* parent)
    : QDialog(parent), controller_(&controller) {
    setObjectName(QStringLiteral("manufacturingProductDialog"));
    setWindowTitle(tr("Add Product to Manufacture"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->addWidget(themedLabel(windowTitle(), "titleMedium", this));
    name_ = dialogField(column, tr("Product name *"), QString(), this, &nameError_);
    // No error label is asked for, since submit() accepts whatever is typed here, including
    // nothing.
    code_ = dialogField(column, tr("Product code"), QString(), this, nullptr);
    auto* numbers = new QHBoxLayout;
    auto* priceColumn = new QVBoxLayout;
    price_ = dialogField(priceColumn, tr("Selling price"), QStringLiteral("0"), this, &priceError_);
    auto* quantityColumn = new QVBoxLayout;
    quantity_ = dialogField(quantityColumn, tr("Opening quantity"), QStringLiteral("0"), this, &quantityError_);
    numbers->addLayout(priceColumn);
    numbers->addLayout(quantityColumn);
    column->addLayout(numbers);
    // The button and the Enter key both lead to submit(). The task it returns is dropped, which
    // does not cancel it: a QCoro task starts running at once and carries on by itself.
    add_ = dialogFoot(column, this, tr("Add Product"), QStringLiteral("addProduct"), &saving_, [this] { submit(); });
    submitOnEnter(this, [this] { submit(); });
    name_->setFocus();
}

// Checks the fields, then saves through the controller while the button is busy. The dialog may be
// closed during the save, so what follows the wait reaches it only through a QPointer.
QCoro::Task<void> ProductDialog::submit() {
    // A second click or Enter during a running save would otherwise add the product twice.
    if (add_->isBusy() || !controller_) co_return;
    const bool named = !name_->text().trimmed().isEmpty();
    nameError_->setMessage(named ? std::nullopt : std::optional<QString>(tr("Required")));
    const FieldReading<Money> price = readNotNegative(price_->text());
    priceError_->setMessage(price.ok() ? std::nullopt : std::optional<QString>(price.message));
    const FieldReading<qint64> quantity = readWholeQuantity(quantity_->text());
    quantityError_->setMessage(quantity.ok() ? std::nullopt : std::optional<QString>(quantity.message));
    // All three messages are set before this point, so the user sees every problem at once.
    // Leaving here also guards the lines below, which dereference both values without a further
    // test.
    if (FieldError::focusFirst({nameError_, priceError_, quantityError_})) co_return;

    // Trimming served the check for an empty name only; name and code are passed on as typed.
    NewFinishedProduct product{.name = name_->text(), .code = code_->text(), .sellingPrice = *price.value,
                               .openingQuantity = *quantity.value};
    // Both changes are undone by the callback handed to attempt() below, so that the dialog can be
    // used again.
    add_->setBusy(true);
    saving_->setText(tr("Saving..."));
    QPointer<ProductsPageController> controller = controller_;
    QPointer<ProductDialog> self(this);
    ScreenTaskOptions options{.failurePrefix = tr("Failed to save: ")};
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [controller, product, self](ScreenScope& scope) -> QCoro::Task<void> {
            if (!controller) co_return;
            QCoro::Task<QString> saving = scope.attempt(controller->addProduct(product), [self] {
                if (!self) return;
                self->add_->setBusy(false);
                self->saving_->clear();
            });
            co_await std::move(saving);
            scope.ensureShown();
            // accept() also deletes the dialog, because of WA_DeleteOnClose, so nothing may touch
            // its members afterwards.
            if (self) self->accept();
        },
        options);
    co_await std::move(screenTask);
}

}  // namespace vx::mfg
