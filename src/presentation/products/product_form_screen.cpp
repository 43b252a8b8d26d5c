/*
 * Lays out the product form and keeps it in step with its controller. Typed text stays in the
 * widgets until submit() or a choice of purpose collects it into the controller; the purpose, the
 * sale flag, the errors and the busy state live in the controller and come back through refresh().
 * fill() writes the text fields as well, at the start and after an edit's product has been loaded.
 * Saving runs as a screen task, whose outcome decides between a window message and the focus on a
 * refused field.
 */
#include "presentation/products/product_form_screen.h"

#include "core/utils/names.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/length_counter.h"
#include "presentation/kit/widgets/page_scroll_area.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace vx {

namespace {

// A caption above its field, naming it for screen readers; a field that
// takes a name has its character count beside the caption.
QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent, FieldError** error = nullptr,
                   int maxLength = 0) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = new QLabel(caption, box);
    label->setProperty("textStyle", QStringLiteral("caption"));
    // The counter needs both a line edit and a positive length. The name passes kMaxNameLength;
    // the other fields leave the length at 0 and get the plain caption.
    if (auto* line = qobject_cast<QLineEdit*>(field); line && maxLength > 0) {
        auto* captionRow = new QHBoxLayout;
        captionRow->addWidget(label, 1);
        auto* counter = new LengthCounter(line, maxLength, box);
        counter->setProperty("textStyle", QStringLiteral("caption"));
        captionRow->addWidget(counter);
        column->addLayout(captionRow);
    } else {
        column->addWidget(label);
    }
    // The field was made as a child of the form; from here on it lives and goes with its box.
    field->setParent(box);
    column->addWidget(field);
    nameByCaption(field, label);
    // The new error label is handed back through the pointer, so refresh() can set its message
    // later. Fields without this argument, such as the barcode, have no place for a message.
    if (error) {
        *error = new FieldError(field, box);
        column->addWidget(*error);
    }
    return box;
}

QLineEdit* productFormLine(QWidget* parent, const QString& text = {}) {
    auto* edit = new QLineEdit(text, parent);
    edit->setClearButtonEnabled(false);
    return edit;
}

// The controller's errors mark a field without fault by an empty string; the error label is given
// no value at all in that case.
std::optional<QString> shownError(const QString& message) {
    if (message.isEmpty()) return std::nullopt;
    return message;
}

}  // namespace

ProductFormScreen::ProductFormScreen(ProviderContainer& container, std::optional<QString> productId, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("ProductFormScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // A plain QWidget subclass paints a style sheet's background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // A child of the screen, so it is destroyed with it; tasks that may run on longer hold it by a
    // QPointer.
    controller_ = new ProductFormController(container, std::move(productId), this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    auto* form = new QWidget(scroll);
    form->setMaximumWidth(720);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* bar = new QHBoxLayout;
    title_ = new QLabel(controller_->isEdit() ? tr("Edit Product") : tr("New Product"), form);
    title_->setProperty("textStyle", QStringLiteral("heading"));
    bar->addWidget(title_, 1);
    // A new product has no id to build the path from, so tiers_ stays null for it. With the id
    // "p1" the button leads to "/products/p1/tiers".
    if (controller_->isEdit()) {
        tiers_ = new QPushButton(tr("Price Tiers"), form);
        tiers_->setAccessibleName(tr("Price Tiers"));
        tiers_->setProperty("variant", QStringLiteral("text"));
        const QString tiersPath = QStringLiteral("/products/") + *controller_->productId() + QStringLiteral("/tiers");
        connect(tiers_, &QPushButton::clicked, this,
                [this, tiersPath] { container_.read(appRouterProvider).go(tiersPath); });
        bar->addWidget(tiers_);
    }
    column->addLayout(bar);

    const ProductFormTexts& start = controller_->texts();
    name_ = productFormLine(form);
    column->addWidget(captioned(tr("Product Name *"), name_, form, &nameError_, kMaxNameLength));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    sku_ = productFormLine(form);
    barcode_ = productFormLine(form);
    barcode_->setPlaceholderText(tr("Scan or type the number printed below the barcode"));
    barcode_->setToolTip(barcode_->placeholderText());
    grid->addWidget(captioned(tr("SKU"), sku_, form, &skuError_), 0, 0);
    grid->addWidget(captioned(tr("Barcode / GTIN"), barcode_, form), 0, 1);

    purpose_ = new QComboBox(form);
    // The label is what the box shows and the value is its item data. The data is what the
    // controller stores and what refresh() searches for, so a label can be reworded or translated
    // freely.
    for (const ItemPurpose& p : itemPurposes()) purpose_->addItem(p.label, p.value);
    grid->addWidget(captioned(tr("Inventory purpose"), purpose_, form), 1, 0);
    auto* saleBox = new QWidget(form);
    auto* saleColumn = new QVBoxLayout(saleBox);
    saleColumn->setContentsMargins(0, 0, 0, 0);
    saleColumn->setSpacing(2);
    sellable_ = new QCheckBox(tr("Available for sale"), saleBox);
    sellable_->setAccessibleName(tr("Available for sale"));
    sellableNote_ = new QLabel(saleBox);
    sellableNote_->setProperty("textStyle", QStringLiteral("caption"));
    sellableNote_->setWordWrap(true);
    saleColumn->addStretch(1);
    saleColumn->addWidget(sellable_);
    saleColumn->addWidget(sellableNote_);
    grid->addWidget(saleBox, 1, 1);

    basePrice_ = productFormLine(form, start.basePrice);
    basePrice_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    costPrice_ = productFormLine(form, start.costPrice);
    costPrice_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    grid->addWidget(captioned(tr("Base Price *"), basePrice_, form, &basePriceError_), 2, 0);
    grid->addWidget(captioned(tr("Cost Price"), costPrice_, form, &costPriceError_), 2, 1);

    quantity_ = productFormLine(form, start.quantity);
    quantity_->setInputMethodHints(Qt::ImhDigitsOnly);
    minStock_ = productFormLine(form, start.minStock);
    minStock_->setInputMethodHints(Qt::ImhDigitsOnly);
    grid->addWidget(captioned(tr("Quantity"), quantity_, form, &quantityError_), 3, 0);
    grid->addWidget(captioned(tr("Min Stock"), minStock_, form, &minStockError_), 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    description_ = new QPlainTextEdit(form);
    description_->setTabChangesFocus(true);
    // Room for two lines of text and 16 pixels around them: a line spacing of 18 gives 18 * 2 + 16
    // = 52.
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 2 + 16);
    column->addWidget(captioned(tr("Description"), description_, form));

    save_ = new BusyButton(controller_->isEdit() ? tr("Save Changes") : tr("Create Product"), form);
    save_->setMinimumHeight(40);
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without its task object.
    connect(save_, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(save_);
    column->addStretch(1);

    scroll->setWidget(form);
    root->addWidget(scroll);

    // activated comes from the person's choice and not from setCurrentIndex(), so refresh() can
    // move the box without ending up here. The typed texts are collected first, because setTexts()
    // replaces the whole set and would undo a purpose stored before it.
    connect(purpose_, &QComboBox::activated, this, [this](int index) {
        controller_->setTexts(collect());
        controller_->choosePurpose(purpose_->itemData(index).toString());
    });
    connect(sellable_, &QCheckBox::toggled, this, [this](bool on) {
        // refresh() also causes toggled when it changes the box. The controller holds the same
        // value by then, so the comparison ends the round trip there.
        if (on != controller_->texts().isSellable) controller_->setSellable(on);
    });
    connect(controller_, &ProductFormController::loadedChanged, this, &ProductFormScreen::fill);
    connect(controller_, &ProductFormController::changed, this, &ProductFormScreen::refresh);
    submitOnEnter(form, [this] { submit(); });
    takeInitialFocus(this, name_);
    // Shows the controller's starting texts, as the connections above react to later changes
    // alone. An edit shows these too until its product arrives.
    fill();

    if (controller_->isEdit()) {
        // The task may get its turn after the screen and its controller are gone, hence the
        // guarded pointer.
        QPointer<ProductFormController> controller(controller_);
        load_ = runScreenTask(this, [controller](ScreenScope&) -> QCoro::Task<void> {
            if (controller) co_await controller->load();
        });
    }
}

ProductFormScreen::~ProductFormScreen() = default;

// Replaces whatever the text fields hold, so it belongs to the start and to a finished load. The
// purpose, flag and errors follow through refresh().
void ProductFormScreen::fill() {
    const ProductFormTexts& t = controller_->texts();
    name_->setText(t.name);
    sku_->setText(t.sku);
    barcode_->setText(t.barcode);
    basePrice_->setText(t.basePrice);
    costPrice_->setText(t.costPrice);
    quantity_->setText(t.quantity);
    minStock_->setText(t.minStock);
    description_->setPlainText(t.description);
    refresh();
}

// Runs on every change of the controller and leaves the typed fields alone: the controller's copy
// of them can be older than what stands in the widgets.
void ProductFormScreen::refresh() {
    const ProductFormTexts& t = controller_->texts();
    // findData() gives -1 for a value that is not among the items. Such a purpose is added once
    // with itself as label and data, so the next refresh finds it.
    const int at = purpose_->findData(t.itemPurpose);
    if (at >= 0) {
        purpose_->setCurrentIndex(at);
    } else {
        // A purpose of the server's that the choice does not know: shown as it is.
        purpose_->addItem(t.itemPurpose, t.itemPurpose);
        purpose_->setCurrentIndex(purpose_->count() - 1);
    }
    sellable_->setChecked(t.isSellable);
    sellableNote_->setText(t.isSellable ? tr("Shown in POS") : tr("Inventory only; hidden from POS"));
    const ProductFormErrors& errors = controller_->errors();
    nameError_->setMessage(shownError(errors.name));
    skuError_->setMessage(shownError(errors.sku));
    basePriceError_->setMessage(shownError(errors.basePrice));
    costPriceError_->setMessage(shownError(errors.costPrice));
    quantityError_->setMessage(shownError(errors.quantity));
    minStockError_->setMessage(shownError(errors.minStock));
    save_->setBusy(controller_->saving());
}

ProductFormTexts ProductFormScreen::collect() const {
    // Starts from the controller's texts, because the purpose and the sale flag are stored there
    // by their own handlers and are not read from the widgets here.
    ProductFormTexts t = controller_->texts();
    t.name = name_->text();
    t.sku = sku_->text();
    t.barcode = barcode_->text();
    t.basePrice = basePrice_->text();
    t.costPrice = costPrice_->text();
    t.quantity = quantity_->text();
    t.minStock = minStock_->text();
    t.description = description_->toPlainText();
    return t;
}

// Defined here because the header only declares BusyButton; turning it into a QPushButton pointer
// needs the full class.
QPushButton* ProductFormScreen::saveButton() const { return save_; }

QCoro::Task<void> ProductFormScreen::submit() {
    if (controller_->saving()) co_return;
    // save() checks and writes the controller's texts, so the fields have to be collected before
    // it starts.
    controller_->setTexts(collect());
    save_->setBusy(true);
    QPointer<ProductFormController> controller(controller_);
    QPointer<ProductFormScreen> self(this);
    // The message about a taken barcode goes through the container itself, so it is shown even
    // when the screen was left during the save.
    ProviderContainer& container = container_;
    ScreenTaskOptions options;
    options.failurePrefix = tr("Failed to save: ");
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [controller, self, &container](ScreenScope& scope) -> QCoro::Task<void> {
            if (!controller) co_return;
            QCoro::Task<ProductFormController::SaveOutcome> saving = scope.attempt(controller->save(), [self] {
                if (self) self->refresh();
            });
            const ProductFormController::SaveOutcome outcome = co_await std::move(saving);
            // Takes the busy state from the controller. After a refusal by the checks saving() is
            // false, which undoes the setBusy(true) above.
            if (self) self->refresh();
            // The barcode field has no error label, so this conflict is told in a window message
            // for 4000 milliseconds.
            if (outcome == ProductFormController::SaveOutcome::BarcodeTaken) {
                container.read(windowMessagesProvider)
                    .show(MessageKind::error, ProductCatalogue::barcodeTakenMessage(), 4000);
            } else if (outcome == ProductFormController::SaveOutcome::Refused && self) {
                // The labels stand in the order of the fields on the form, from top to bottom and
                // left to right. A taken SKU arrives here too, with its message already set by
                // refresh().
                FieldError::focusFirst({self->nameError_, self->skuError_, self->basePriceError_,
                                        self->costPriceError_, self->quantityError_, self->minStockError_});
            }
        },
        options);
    co_await std::move(screenTask);
}

}  // namespace vx
