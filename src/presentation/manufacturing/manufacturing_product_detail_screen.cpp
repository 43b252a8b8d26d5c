/*
 * Shows one finished product with its bill of materials, and the dialogs that add a line or change
 * its quantity. The page builds its widgets once and then redraws them from its
 * ProductDetailController whenever that signals a change. Tabs, paging and writes go to the
 * controller, which holds the state, and come back to the widgets through refresh. Each dialog
 * checks its fields first and then hands the write to the controller through runDialogWrite. The
 * writes hold the controller by QPointer, since it may be gone by the time they run.
 */
#include "presentation/manufacturing/manufacturing_product_detail_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/manufacturing/manufacturing_forms.h"
#include "presentation/manufacturing/manufacturing_operations_slot.h"
#include "services/manufacturing/manufacturing_orders.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace vx::mfg {

namespace {

// The data of the first entry in the material choice. It marks the entry but is not compared
// anywhere here: the dialog knows a new component by its index, 0.
const QString kMfgCreateNewComponent = QStringLiteral("__create_new_component__");

// The label is also kept as a property and the value gets an object name, because metricText finds
// a tile and its figure by these two. The accessible name joins both into one phrase, such as "On
// hand: 12".
QWidget* mfgMetricTile(const QString& label, const QString& value, QWidget* parent) {
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("metric"));
    tile->setProperty("metricLabel", label);
    tile->setMinimumWidth(140);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(8, 4, 8, 4);
    column->addWidget(themedLabel(label, "bodySmall", tile));
    QLabel* shown = themedLabel(value, "cardTitle", tile);
    shown->setObjectName(QStringLiteral("metricValue"));
    column->addWidget(shown);
    tile->setAccessibleName(label + QStringLiteral(": ") + withoutIsolates(value));
    return tile;
}

// Bags are changed on a manufacture order only: a scrap or an unbuild
// order changes its quantity through an order of its own.
bool mfgOffersBags(const ProductDetailData& data) {
    // Without an order the answer is false, so a caller that gets true may read data.order.
    return data.order && data.order->operationType == QLatin1String(manufacturing::kManufacture);
}

}  // namespace

// --- Page -------------------------------------------------------------------------------------

ProductDetailPage::ProductDetailPage(ProviderContainer& container, const QString& productId,
                                     const std::optional<QString>& orderId, QWidget* parent)
    : ManufacturingPage(container, QStringLiteral("manufacturingProductDetail"), parent) {
    setProperty("vxRole", QStringLiteral("page"));
    // A QWidget subclass does not paint a style sheet's background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    // Made before the widgets, because the connections below and the first refresh need it.
    controller_ = new ProductDetailController(container, productId, orderId, this);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    back_ = new QPushButton(appIcon(readingArrow(true, layoutDirection()), QColor(0x334155), 20), QString(), this);
    back_->setObjectName(QStringLiteral("detailBack"));
    back_->setToolTip(tr("Back"));
    back_->setAccessibleName(tr("Back"));
    connect(back_, &QPushButton::clicked, this, &ProductDetailPage::closeRequested);
    bar->addWidget(back_);
    bar->addWidget(themedLabel(tr("Product Components"), "titleMedium", this), 1);
    column_->addLayout(bar);

    auto* scroll = new PageScrollArea(this);
    // Without this the page widget would keep its own preferred size instead of following the
    // width of the scroll area.
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 8, 20, 20);

    name_ = themedLabel(QString(), "heading", page);
    name_->setObjectName(QStringLiteral("detailName"));
    column->addWidget(name_);
    code_ = themedLabel(QString(), "muted", page);
    column->addWidget(code_);
    bags_ = new QPushButton(page);
    bags_->setObjectName(QStringLiteral("editBags"));
    bags_->setVisible(false);  // shown for a manufacture order once it is read
    connect(bags_, &QPushButton::clicked, this, [this] {
        // Asked again at the click: the order is read afresh here, and the dereference needs it to
        // be there.
        if (mfgOffersBags(controller_->data())) openBagQuantityDialog(container_, controller_->data().order->id, this);
    });
    column->addWidget(bags_, 0, Qt::AlignLeft);
    metrics_ = new QWidget(page);
    // The grid belongs to metrics_ and starts empty. refresh fetches it through metrics_->layout()
    // with a static_cast, so it has to stay a QGridLayout.
    new QGridLayout(metrics_);
    column->addWidget(metrics_);

    auto* tabs = new QHBoxLayout;
    materialsTab_ = new QPushButton(tr("Bill of Materials"), page);
    miscellaneousTab_ = new QPushButton(tr("Miscellaneous"), page);
    // A button group is exclusive by default, so checking one tab unchecks the other. The tab that
    // counts is the controller's, and refresh sets both buttons from it.
    auto* group = new QButtonGroup(this);
    for (QPushButton* tab : {materialsTab_, miscellaneousTab_}) {
        tab->setCheckable(true);
        tab->setAccessibleName(tab->text());
        group->addButton(tab);
        tabs->addWidget(tab);
    }
    materialsTab_->setChecked(true);
    tabs->addStretch(1);
    column->addLayout(tabs);
    // setChecked does not emit clicked, as it would toggled, so refresh can set the tabs without
    // calling the controller again.
    connect(materialsTab_, &QPushButton::clicked, this, [this] { controller_->setMiscellaneousTab(false); });
    connect(miscellaneousTab_, &QPushButton::clicked, this, [this] { controller_->setMiscellaneousTab(true); });

    auto* section = new QHBoxLayout;
    auto* sectionTexts = new QVBoxLayout;
    sectionTitle_ = themedLabel(QString(), "titleMedium", page);
    sectionText_ = themedLabel(QString(), "muted", page);
    sectionText_->setWordWrap(true);
    sectionTexts->addWidget(sectionTitle_);
    sectionTexts->addWidget(sectionText_);
    section->addLayout(sectionTexts, 1);
    add_ = new QPushButton(appIcon(AppIcon::Add, Qt::white, 18), QString(), page);
    add_->setObjectName(QStringLiteral("addLine"));
    add_->setProperty("vxRole", QStringLiteral("primary"));
    // One button serves both tabs: the tab is looked up at the click, and refresh changes the
    // button's text to match.
    connect(add_, &QPushButton::clicked, this, [this] {
        if (controller_->miscellaneousTab()) {
            openMiscellaneousDialog();
        } else {
            openComponentDialog();
        }
    });
    section->addWidget(add_, 0, Qt::AlignBottom);
    column->addLayout(section);

    // Has to come before body_ is used. The two empty states and the list become pages of body_,
    // and refresh chooses which of them is current.
    makeBody(page);
    emptyMaterials_ = emptyState(tr("No components added"), tr("Add raw materials with their quantity and unit price."), body_);
    body_->addWidget(emptyMaterials_);
    emptyMiscellaneous_ = emptyState(tr("No miscellaneous items"),
                                     tr("Add packaging, labour, utilities or another product-specific input."), body_);
    body_->addWidget(emptyMiscellaneous_);
    list_ = new QWidget(body_);
    auto* listColumn = new QVBoxLayout(list_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    model_ = new LinesModel({tr("Component"), tr("Per Bag"), tr("Required"), tr("Available"), tr("Status")}, this);
    table_ = listTable(tr("Bill of materials lines"), list_);
    table_->setObjectName(QStringLiteral("bomTable"));
    table_->setModel(model_);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    listColumn->addWidget(table_);
    auto* actions = new QHBoxLayout;
    edit_ = new QPushButton(tr("Change bill quantity"), list_);
    edit_->setObjectName(QStringLiteral("changeQuantity"));
    edit_->setAccessibleName(tr("Change bill quantity"));
    remove_ = new QPushButton(tr("Remove component"), list_);
    remove_->setObjectName(QStringLiteral("removeLine"));
    remove_->setAccessibleName(tr("Remove component"));
    remove_->setProperty("variant", QStringLiteral("danger"));
    actions->addWidget(edit_);
    actions->addWidget(remove_);
    actions->addStretch(1);
    listColumn->addLayout(actions);
    connect(edit_, &QPushButton::clicked, this, [this] { openQuantityDialog(); });
    // The returned task is dropped on purpose of the click: a QCoro task starts at once and runs
    // on without being awaited.
    connect(remove_, &QPushButton::clicked, this, [this] { removeSelected(); });
    pagination_ = new PaginationBar(list_);
    listColumn->addWidget(pagination_);
    body_->addWidget(list_);
    column->addWidget(body_);
    column->addStretch(1);
    // The bar reports a choice and the controller stores it; the figures the bar shows are set by
    // refresh through display.
    connect(pagination_, &PaginationBar::pageChosen, controller_, &ProductDetailController::setPage);
    connect(pagination_, &PaginationBar::pageSizeChosen, controller_, &ProductDetailController::setPageSize);

    // Comes after the page has its layout, as QScrollArea needs; it also makes the scroll area the
    // owner of the page.
    scroll->setWidget(page);
    column_->addWidget(scroll, 1);
    connect(controller_, &WatchingController::changed, this, &ProductDetailPage::refresh);
    // The connection alone draws nothing, so this call shows the controller's present state even
    // before its read delivers. It stands last because refresh touches nearly every widget made
    // above.
    refresh();
}

// Reads a figure back from the tiles as shown, not from the controller. The label must be the
// translated text the tile was made with; an unknown label gives an empty string.
QString ProductDetailPage::metricText(const QString& label) const {
    for (QWidget* tile : metrics_->findChildren<QWidget*>(QStringLiteral("metric"))) {
        if (tile->property("metricLabel").toString() == label) {
            return tile->findChild<QLabel*>(QStringLiteral("metricValue"))->text();
        }
    }
    return {};
}

// Redraws the page from the controller's state. Header, tiles and tabs are set in every state,
// while the table is filled only when showStatus returns false and the tab has lines.
void ProductDetailPage::refresh() {
    const ShownFmt fmt = ShownFmt::of(container_);
    const ProductDetailData& data = controller_->data();
    const bool misc = controller_->miscellaneousTab();
    if (data.product) {
        name_->setText(data.product->name);
        code_->setText(data.product->sku.value_or(tr("No product code")));
    }
    const double bags = bagsOf(data.order);
    bags_->setVisible(mfgOffersBags(data));
    bags_->setText(tr("Edit bags to produce · ") + ShownFmt::num(bags) + tr(" bags"));
    bags_->setAccessibleName(withoutIsolates(bags_->text()));

    auto* grid = static_cast<QGridLayout*>(metrics_->layout());
    // Deleting a layout item does not delete its widget, so both go, the widget first because it
    // is reached through the item. Without this each change would lay a new set of tiles over the
    // old one.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The cost has three forms: "…" while the read runs, a fixed text instead of a figure when it
    // failed, and otherwise the material cost of the controller's view.
    QString cost = tr("…");
    if (!controller_->loading()) {
        cost = controller_->error().isEmpty() ? shownFigure(kit::figureMoney(fmt.plain(), controller_->view().materialCost))
                                              : kit::beyondRangeText();
    }
    // Without a product the tile shows a dash rather than 0, which would read as an empty stock.
    std::vector<QWidget*> tiles{mfgMetricTile(tr("On hand"), data.product ? shownFigure(QString::number(data.product->quantity))
                                                                        : QStringLiteral("—"),
                                           metrics_)};
    // This tile exists only for a page with an order, so the row has three or four tiles; the
    // count below follows from that.
    if (data.order) tiles.push_back(mfgMetricTile(tr("Bags to produce"), ShownFmt::num(bags) + tr(" bags"), metrics_));
    tiles.push_back(mfgMetricTile(tr("Selling price"), data.product ? fmt.money(data.product->basePrice) : QStringLiteral("—"),
                               metrics_));
    tiles.push_back(mfgMetricTile(tr("Material cost"), cost, metrics_));
    // Under 700 pixels the tiles stand two to a row, otherwise all in one. With two to a row, the
    // tile at index 3 goes to row 3 / 2 = 1 and column 3 % 2 = 1. The width is taken anew at each
    // refresh.
    const int perRow = width() < 700 ? 2 : int(tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) grid->addWidget(tiles[i], int(i) / perRow, int(i) % perRow);

    materialsTab_->setChecked(!misc);
    miscellaneousTab_->setChecked(misc);
    sectionTitle_->setText(misc ? tr("Miscellaneous") : tr("Bill of Materials"));
    sectionText_->setText(misc ? tr("Product-specific overheads, consumables and other inputs.")
                               : tr("Components required to produce one finished unit."));
    add_->setText(misc ? tr("Add Miscellaneous Item") : tr("Add Component"));
    add_->setAccessibleName(add_->text());

    // Must come before the test for an empty tab: before the first read arrives there are no lines
    // either, and the page would say that no components were added.
    if (showStatus(*controller_)) return;
    if (controller_->tabLines().empty()) {
        body_->setCurrentWidget(misc ? emptyMiscellaneous_ : emptyMaterials_);
        return;
    }
    // Kept beside the table so that selectedLine can turn a row number back into its line. The
    // rows built below must therefore keep the same order and number.
    shown_ = controller_->shownLines();
    std::vector<TableLine> lines;
    for (const BomLineView& line : shown_) {
        const QString unit = QLatin1Char(' ') + line.line.unit;
        // These two words are ones statusTone knows: "available" gives green and "shortage" red.
        // statusText then raises the first letter for display.
        const QString status = line.available ? QStringLiteral("available") : QStringLiteral("shortage");
        // Cells and colours follow the order of the model's five headings, so a new column needs
        // an entry in both. On a shortage the stock figure turns red along with the status.
        lines.push_back({.cells = {line.name.value_or(tr("Unknown material")), ShownFmt::num(line.line.quantity) + unit,
                                   ShownFmt::num(line.required) + unit, shownFigure(QString::number(line.stock)) + unit, statusText(status)},
                         .colors = {std::nullopt, std::nullopt, std::nullopt,
                                    line.available ? std::nullopt : std::optional<QColor>(toneColor(StatusTone::Red)),
                                    toneColor(statusTone(status))},
                         .boldFirst = true});
    }
    model_->setLines(std::move(lines));
    // Gives the change and remove buttons a line to act on from the start. Each redraw thereby
    // puts the selection back on the first row.
    if (!shown_.empty()) table_->selectRow(0);
    // The bar needs the count of the whole tab, not of shown_, and the limited page, not the
    // stored one. With 12 lines at 10 a page and a stored page of 3, it gets 12, 10 and page 1.
    pagination_->display(qint64(controller_->tabLines().size()), controller_->paging().size, controller_->shownPage());
    body_->setCurrentWidget(list_);
}

// Returns a copy, so a dialog or a write keeps its line even if a refresh replaces shown_
// meanwhile. The result is empty when no row is current or the row lies beyond shown_.
std::optional<BomLineView> ProductDetailPage::selectedLine() const {
    const QModelIndex index = table_->currentIndex();
    if (!index.isValid() || index.row() >= int(shown_.size())) return std::nullopt;
    return shown_[std::size_t(index.row())];
}

// open() returns at once, so the caller gets a dialog that is still on screen. It deletes itself
// on closing, and the pointer must not be used after that.
ComponentDialog* ProductDetailPage::openComponentDialog() {
    auto* dialog = new ComponentDialog(*controller_, Fmt::of(container_), this);
    dialog->open();
    return dialog;
}

MiscellaneousDialog* ProductDetailPage::openMiscellaneousDialog() {
    auto* dialog = new MiscellaneousDialog(*controller_, Fmt::of(container_), this);
    dialog->open();
    return dialog;
}

// Acts on the selected line and returns null without one, in which case no dialog opens.
LineQuantityDialog* ProductDetailPage::openQuantityDialog() {
    const std::optional<BomLineView> line = selectedLine();
    if (!line) return nullptr;
    auto* dialog = new LineQuantityDialog(*controller_, *line, this);
    dialog->open();
    return dialog;
}

QCoro::Task<void> ProductDetailPage::removeSelected() {
    const std::optional<BomLineView> line = selectedLine();
    if (!line) co_return;
    // The controller and the line's id are taken before the task starts, because the selection may
    // change or the page may close while the task is suspended.
    QPointer<ProductDetailController> controller = controller_;
    const QString lineId = line->line.id;
    ScreenTaskOptions options{.failurePrefix = tr("Failed to save: ")};
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [controller, lineId](ScreenScope&) -> QCoro::Task<void> {
            // If the controller is already gone, the removal is dropped without a message.
            if (!controller) co_return;
            QCoro::Task<void> removing = controller->removeLine(lineId);
            co_await std::move(removing);
        },
        options);
    co_await std::move(screenTask);
}

// --- Component dialog ----------------------------------------------------------------------------

ComponentDialog::ComponentDialog(ProductDetailController& controller, const Fmt& fmt, QWidget* parent)
    : QDialog(parent), controller_(&controller), materials_(controller.data().materials) {
    setObjectName(QStringLiteral("componentDialog"));
    setWindowTitle(tr("Add Component"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(440);
    auto* column = new QVBoxLayout(this);
    column->addWidget(themedLabel(windowTitle(), "titleMedium", this));
    column->addWidget(themedLabel(tr("Raw material *"), "muted", this));
    material_ = new ChoiceBox(this);
    material_->setObjectName(QStringLiteral("materialChoice"));
    material_->setAccessibleName(tr("Raw material"));
    // The entry for a new component has to stay first. The materials follow in the order of
    // materials_, so entry i stands for materials_[i - 1], and choiceChanged counts on that.
    material_->addItem(tr("+ Create a new component"), kMfgCreateNewComponent);
    for (const db::Product& m : materials_) material_->addItem(m.name, m.id);
    column->addWidget(material_);
    nameBlock_ = new QWidget(this);
    auto* nameColumn = new QVBoxLayout(nameBlock_);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    name_ = dialogField(nameColumn, tr("Component name *"), QString(), nameBlock_, &nameError_);
    column->addWidget(nameBlock_);
    // Returns the unit's choice box and hands the quantity field and its error label back through
    // the last two arguments.
    unit_ = quantityWithUnit(column, tr("Quantity *"), QStringLiteral("1"), componentUnits(), this, &quantity_,
                             &quantityError_);
    price_ = dialogField(column, tr("Unit price *") + QStringLiteral(" (") + fmt.currency().symbol + QLatin1Char(')'),
                         QStringLiteral("0"), this, &priceError_);
    // The spoken name leaves out the asterisk and the currency symbol of the visible label.
    price_->setAccessibleName(tr("Unit price"));
    add_ = dialogFoot(column, this, tr("Add Component"), QStringLiteral("addComponent"), &saving_,
                      [this] { submit(); });
    submitOnEnter(this, [this] { submit(); });
    // activated is emitted for a choice by the user, not for setCurrentIndex. The selection made
    // next therefore does not reach choiceChanged, and the name block and price are set here by
    // hand.
    connect(material_, &QComboBox::activated, this, [this] { choiceChanged(); });
    // With materials at hand the first is chosen and its cost price filled in; with none, the
    // entry for a new component is chosen and the name field shown.
    material_->setCurrentIndex(materials_.empty() ? 0 : 1);
    nameBlock_->setVisible(materials_.empty());
    if (!materials_.empty()) price_->setText(editableNumber(materials_.front().costPrice.toReal()));
}

void ComponentDialog::choiceChanged() {
    const int index = material_->currentIndex();
    // An index of -1, no entry at all, counts as a new component too, which keeps the index into
    // materials_ from falling below 0.
    const bool creating = index <= 0;
    nameBlock_->setVisible(creating);
    // Entry 3 reads materials_[2]. Its cost price replaces whatever was typed, while a switch to a
    // new component leaves the price as it stands.
    if (!creating) price_->setText(editableNumber(materials_[std::size_t(index - 1)].costPrice.toReal()));
}

QCoro::Task<void> ComponentDialog::submit() {
    if (!controller_) co_return;
    const bool creating = material_->currentIndex() <= 0;
    // A name is required for a new component only, and blanks alone do not count as one.
    const bool named = !creating || !name_->text().trimmed().isEmpty();
    nameError_->setMessage(named ? std::nullopt : std::optional<QString>(tr("Enter the component name")));
    const FieldReading<Money> quantity = readAboveZero(quantity_->text());
    quantityError_->setMessage(quantity.ok() ? std::nullopt : std::optional<QString>(quantity.message));
    const FieldReading<Money> price = readNotNegative(price_->text());
    priceError_->setMessage(price.ok() ? std::nullopt : std::optional<QString>(price.message));
    // All three fields are checked before this point, so their messages appear together. The
    // return also protects the lines below, which read *quantity.value and *price.value and need
    // both readings to be ok.
    if (FieldError::focusFirst({nameError_, quantityError_, priceError_})) co_return;
    // The text of the name field goes along even when it is hidden; an empty materialId is what
    // marks a new component.
    NewComponentLine line{.materialId = creating ? std::nullopt
                                                 : std::optional<QString>(material_->currentData().toString()),
                          .newMaterialName = name_->text(),
                          .quantity = *quantity.value,
                          .unit = unit_->currentText(),
                          .unitPrice = *price.value};
    QPointer<ProductDetailController> controller = controller_;
    // The write captures copies of the line and the guarded controller, so it does not read the
    // dialog's fields again once it has started.
    QCoro::Task<void> writing = runDialogWrite(this, add_, saving_, [controller, line]() -> QCoro::Task<void> {
        if (!controller) co_return;
        QCoro::Task<void> adding = controller->addComponent(line);
        co_await std::move(adding);
    });
    co_await std::move(writing);
}

// --- Miscellaneous dialog ---------------------------------------------------------------------

MiscellaneousDialog::MiscellaneousDialog(ProductDetailController& controller, const Fmt& fmt, QWidget* parent)
    : QDialog(parent), controller_(&controller) {
    setObjectName(QStringLiteral("miscellaneousDialog"));
    setWindowTitle(tr("Add Miscellaneous Item"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(440);
    auto* column = new QVBoxLayout(this);
    column->addWidget(themedLabel(windowTitle(), "titleMedium", this));
    name_ = dialogField(column, tr("Item or cost name *"), QString(), this, &nameError_);
    name_->setPlaceholderText(tr("Packaging, labour, electricity..."));
    unit_ = quantityWithUnit(column, tr("Quantity"), QStringLiteral("1"), miscellaneousUnits(), this, &quantity_,
                             &quantityError_);
    cost_ = dialogField(column, tr("Unit cost") + QStringLiteral(" (") + fmt.currency().symbol + QLatin1Char(')'),
                        QStringLiteral("0"), this, &costError_);
    cost_->setAccessibleName(tr("Unit cost"));
    add_ = dialogFoot(column, this, tr("Add item"), QStringLiteral("addItem"), &saving_, [this] { submit(); });
    submitOnEnter(this, [this] { submit(); });
    // The name is the one field that starts out unfilled: the quantity begins at 1 and the cost at
    // 0, so the focus goes here.
    name_->setFocus();
}

// Follows ComponentDialog::submit, except that a name is required each time because there is no
// existing material to choose.
QCoro::Task<void> MiscellaneousDialog::submit() {
    if (!controller_) co_return;
    const bool named = !name_->text().trimmed().isEmpty();
    nameError_->setMessage(named ? std::nullopt : std::optional<QString>(tr("Required")));
    const FieldReading<Money> quantity = readAboveZero(quantity_->text());
    quantityError_->setMessage(quantity.ok() ? std::nullopt : std::optional<QString>(quantity.message));
    // Zero is a valid cost, whereas the quantity above must be more than zero.
    const FieldReading<Money> cost = readNotNegative(cost_->text());
    costError_->setMessage(cost.ok() ? std::nullopt : std::optional<QString>(cost.message));
    // The labels are listed in the order of the fields on the dialog. Going on needs both readings
    // to be ok, since their values are dereferenced next.
    if (FieldError::focusFirst({nameError_, quantityError_, costError_})) co_return;
    // The name is passed on as typed; trimming was used just for the check.
    NewMiscellaneousLine line{.name = name_->text(), .quantity = *quantity.value, .unit = unit_->currentText(),
                              .unitCost = *cost.value};
    QPointer<ProductDetailController> controller = controller_;
    QCoro::Task<void> writing = runDialogWrite(this, add_, saving_, [controller, line]() -> QCoro::Task<void> {
        if (!controller) co_return;
        QCoro::Task<void> adding = controller->addMiscellaneous(line);
        co_await std::move(adding);
    });
    co_await std::move(writing);
}

// --- Quantity dialog ------------------------------------------------------------------------------

LineQuantityDialog::LineQuantityDialog(ProductDetailController& controller, const BomLineView& line, QWidget* parent)
    : QDialog(parent), controller_(&controller), lineId_(line.line.id) {
    // Of the line, only the id is kept as a member: the reference belongs to a local of
    // openQuantityDialog and ends when that returns.
    setObjectName(QStringLiteral("lineQuantityDialog"));
    setWindowTitle(tr("Change bill quantity"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(360);
    auto* column = new QVBoxLayout(this);
    column->addWidget(themedLabel(windowTitle(), "titleMedium", this));
    // Starts with the bill's own quantity for one unit, not with the required amount that the
    // table shows beside it.
    quantity_ = dialogField(column, tr("Quantity per finished unit") + QStringLiteral(" (") + line.line.unit +
                                        QLatin1Char(')'),
                            editableNumber(line.line.quantity), this, &quantityError_);
    quantity_->setAccessibleName(tr("Quantity per finished unit"));
    update_ = dialogFoot(column, this, tr("Update"), QStringLiteral("updateQuantity"), &saving_, [this] { submit(); });
    submitOnEnter(this, [this] { submit(); });
    quantity_->setFocus();
    // With the old figure selected, the first key typed replaces it.
    quantity_->selectAll();
}

QCoro::Task<void> LineQuantityDialog::submit() {
    if (!controller_) co_return;
    const FieldReading<Money> quantity = readAboveZero(quantity_->text());
    quantityError_->setMessage(quantity.ok() ? std::nullopt : std::optional<QString>(quantity.message));
    // A reading that is not ok ends here, before *quantity.value is read.
    if (FieldError::focusFirst({quantityError_})) co_return;
    QPointer<ProductDetailController> controller = controller_;
    // The id and the value are copied into locals for the lambda, which then needs neither the
    // dialog's members nor its field while the write is under way.
    const QString lineId = lineId_;
    const Money value = *quantity.value;
    QCoro::Task<void> writing = runDialogWrite(this, update_, saving_, [controller, lineId, value]() -> QCoro::Task<void> {
        if (!controller) co_return;
        QCoro::Task<void> changing = controller->changeQuantity(lineId, value);
        co_await std::move(changing);
    });
    co_await std::move(writing);
}

}  // namespace vx::mfg
