/*
 * Builds one row of fields for a purchase line and keeps it in step with the form it edits. The
 * row stores the line's key and asks the form for the position each time, so it stays with its
 * line when others come or go. Typing goes into the form's setters; lineChanged and
 * suggestionsChanged come back for the key, and the row redraws what is derived: amount, messages,
 * expiry date, popup. Text fields are written on construction and after a picked suggestion, so a
 * redraw does not disturb typing. The form is held by plain reference and must live as long as the
 * row is used.
 */
#include "presentation/purchasing/purchase_line_row.h"

#include "core/utils/formatters.h"
#include "core/utils/names.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/suggestion_field.h"
#include "presentation/purchasing/purchase_form_controller.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <iterator>

namespace vx {

namespace {

// The share of the table's width each column takes; 0 for a fixed column.
constexpr int kPurchaseColumnShares[] = {3, 3, 2, 2, 0, 2, 2, 0};
// Added by hand between the cells, so a full row of eight cells spends 7 x 8 = 56 pixels on gaps
// before the shares are dealt out.
constexpr int kPurchaseColumnGap = 8;

// A field with the message under it while its text is refused.
QWidget* purchaseFieldCell(QLineEdit* field, FieldError*& error, QWidget* parent) {
    // The field arrives as a child of the row and moves into the cell, so that field and message
    // fill one column together. `error` is an out parameter: the caller's pointer is set to the
    // new message widget.
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    field->setParent(cell);
    column->addWidget(field);
    error = new FieldError(field, cell);
    error->setWordWrap(true);
    column->addWidget(error);
    return cell;
}
// Month first: 5 March 2026 shows as 03/05/2026.
const QString kPurchaseExpiryFormat = QStringLiteral("MM/dd/yyyy");

}  // namespace

// The header and the rows line up because both take their widths from here. In a row 900 wide
// inside its margins, the fixed columns take 74 + 56 and the gaps 56, which leaves 714 for 14
// shares: 51 each, so 153 for a share of 3 and 102 for a share of 2, as far as the cells' own
// minimum sizes allow. Cells past the eighth are not placed.
void PurchaseLineRow::addColumns(QBoxLayout* row, const std::vector<QWidget*>& cells) {
    row->setSpacing(0);
    for (std::size_t i = 0; i < cells.size() && i < std::size(kPurchaseColumnShares); ++i) {
        QWidget* cell = cells[i];
        // Positions 4 and 7 are the quantity and the remove button, the two columns whose share is
        // 0. A change in the column order has to move these numbers along with the shares.
        if (i == 4) cell->setFixedWidth(kQuantityWidth);
        if (i == 7) cell->setFixedWidth(kActionWidth);
        if (kPurchaseColumnShares[i] > 0) cell->setMinimumWidth(0);
        // Aligned to the top, so a message that appears under one field makes the row taller
        // without shifting the other fields off their common line.
        row->addWidget(cell, kPurchaseColumnShares[i], Qt::AlignTop);
        if (i + 1 < std::size(kPurchaseColumnShares)) row->addSpacing(kPurchaseColumnGap);
    }
}

// `key` must belong to a line the form holds: for any other key indexOfKey() gives -1, and line()
// then throws from its bounds check. The widgets are made, placed, filled and connected before
// showLine() runs at the end, because it writes to nearly all of them.
PurchaseLineRow::PurchaseLineRow(PurchaseFormController& form, int key, const QString& currencyCode,
                                 QWidget* parent)
    : QWidget(parent), form_(form), key_(key) {
    setObjectName(QStringLiteral("purchaseLineRow"));
    auto edit = [this](const QString& name, const QString& hint) {
        auto* field = new QLineEdit(this);
        field->setObjectName(name);
        field->setPlaceholderText(hint);
        return field;
    };

    name_ = new SuggestionField(this);
    name_->setObjectName(QStringLiteral("purchaseLineName"));
    name_->setPlaceholderText(tr("Product name"));
    name_->lineEdit()->setMaxLength(kMaxNameLength);
    name_->setPopupMaximumSize(QSize(420, 150));
    // The typed text is ignored, since the form has already matched the products to it. The
    // entries are positions in the line's suggestions: 12 suggestions with a limit of 8 give 0 to
    // 7.
    name_->setFilter([this](const QString&, int limit) {
        std::vector<int> entries;
        const int at = index();
        if (at < 0) return entries;
        const int size = static_cast<int>(form_.line(at).suggestions.size());
        for (int i = 0; i < size && i < limit; ++i) entries.push_back(i);
        return entries;
    });
    const QString currency = currencyCode;
    // Turns a position from the filter back into a product. The list may have been replaced by a
    // shorter one since the position was handed out, hence the check against its present size.
    name_->setDescribe([this](int entry, int role) -> QVariant {
        const int at = index();
        if (at < 0) return {};
        const auto& offered = form_.line(at).suggestions;
        if (entry < 0 || entry >= static_cast<int>(offered.size())) return {};
        const db::Product& product = offered[static_cast<std::size_t>(entry)];
        if (role == Qt::DisplayRole) return product.name;
        // The figures as shown, so that a negative stock keeps its sign in
        // front right to left.
        if (role == Qt::ToolTipRole)
            return tr("Stock: %1  •  Cost: %2")
                .arg(shownFigure(QStringLiteral("%1").arg(product.quantity)),
                     shownFigure(Fmt::num(product.costPrice.toReal())));
        return {};
    });
    description_ = edit(QStringLiteral("purchaseLineDescription"), tr("Description"));
    batch_ = edit(QStringLiteral("purchaseLineBatch"), tr("Batch number"));
    expiry_ = new QToolButton(this);
    expiry_->setObjectName(QStringLiteral("purchaseLineExpiry"));
    expiry_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    expiry_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    quantity_ = edit(QStringLiteral("purchaseLineQuantity"), QString());
    quantity_->setAlignment(Qt::AlignCenter);
    unitCost_ = edit(QStringLiteral("purchaseLineUnitCost"), QString());
    unitCost_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    unitCost_->setToolTip(currency);
    amount_ = themedLabel(QString(), "body", this);
    amount_->setObjectName(QStringLiteral("purchaseLineAmount"));
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label sits at the top of its cell like the fields; with a field's height its centred
    // text stands level with theirs.
    amount_->setMinimumHeight(quantity_->sizeHint().height());
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("purchaseLineRemove"));
    remove_->setToolTip(tr("Remove"));
    remove_->setIcon(appIcon(AppIcon::Close, QColor(0xd3, 0x2f, 0x2f), 18));
    remove_->setAutoRaise(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    QWidget* quantityCell = purchaseFieldCell(quantity_, quantityError_, this);
    QWidget* unitCostCell = purchaseFieldCell(unitCost_, unitCostError_, this);
    addColumns(row, {name_, description_, batch_, expiry_, quantityCell, unitCostCell, amount_, remove_});

    quantity_->setText(form.line(form.indexOfKey(key)).quantityText);
    unitCost_->setText(form.line(form.indexOfKey(key)).unitCostText);
    name_->setText(form.line(form.indexOfKey(key)).name);
    description_->setText(form.line(form.indexOfKey(key)).description);
    batch_->setText(form.line(form.indexOfKey(key)).batch);

    // The position is taken now, while the text belongs to this line. The form is held weakly
    // because the task may get its turn after the form is gone.
    connect(name_, &SuggestionField::textEdited, this, [this](const QString& text) {
        // The read of the suggestions runs on; the form drops a late one.
        QPointer<PurchaseFormController> form(&form_);
        const int at = index();
        runScreenTask(this, [form, at, text](ScreenScope&) -> QCoro::Task<void> {
            if (form) co_await form->setName(at, text);
        });
    });
    // showLine() leaves the text fields alone, so the name and the cost that the pick put into the
    // form have to be written into them here. The position is looked up after the pick, and a line
    // that is gone is left at that.
    connect(name_, &SuggestionField::chosen, this, [this](int entry) {
        form_.pickSuggestion(index(), entry);
        const int at = index();
        if (at < 0) return;
        name_->setText(form_.line(at).name);
        unitCost_->setText(form_.line(at).unitCostText);
    });
    connect(description_, &QLineEdit::textEdited, this, [this](const QString& t) { form_.setDescription(index(), t); });
    connect(batch_, &QLineEdit::textEdited, this, [this](const QString& t) { form_.setBatch(index(), t); });
    connect(quantity_, &QLineEdit::textEdited, this, [this](const QString& t) { form_.setQuantityText(index(), t); });
    connect(unitCost_, &QLineEdit::textEdited, this, [this](const QString& t) { form_.setUnitCostText(index(), t); });
    connect(expiry_, &QToolButton::clicked, this, &PurchaseLineRow::pickExpiry);
    connect(remove_, &QToolButton::clicked, this, [this] { form_.removeLine(index()); });
    // The signal goes to every row of the form; comparing keys, not positions, picks out this
    // row's line even after earlier lines were removed.
    connect(&form_, &PurchaseFormController::lineChanged, this, [this](int changed) {
        if (changed == key_) showLine();
    });
    connect(&form_, &PurchaseFormController::suggestionsChanged, this, [this](int changed) {
        if (changed == key_) showSuggestions();
    });
    showLine();
}

// -1 once the line is removed, so callers that read the line check it first.
int PurchaseLineRow::index() const { return form_.indexOfKey(key_); }

void PurchaseLineRow::showLine() {
    const int at = index();
    if (at < 0) return;
    const PurchaseFormLine& line = form_.line(at);
    const int number = at + 1;
    name_->lineEdit()->setAccessibleName(tr("Product name, line %1").arg(number));
    description_->setAccessibleName(tr("Description, line %1").arg(number));
    batch_->setAccessibleName(tr("Batch number, line %1").arg(number));
    expiry_->setAccessibleName(tr("Expiry date, line %1").arg(number));
    quantity_->setAccessibleName(tr("Quantity, line %1").arg(number));
    unitCost_->setAccessibleName(tr("Unit price, line %1").arg(number));
    remove_->setAccessibleName(tr("Remove line %1").arg(number));
    amount_->setText(shownFigure(PurchaseFormController::amountText(line)));
    // The form marks an accepted field with an empty message, while the message widget expects no
    // value at all for that case.
    auto shown = [](const QString& message) {
        return message.isEmpty() ? std::nullopt : std::optional<QString>(message);
    };
    quantityError_->setMessage(shown(line.quantity.message));
    unitCostError_->setMessage(shown(line.unitCost.message));
    // Without a date the button shows its own caption in grey, the way a placeholder looks.
    const bool dated = line.expiryDate.has_value();
    expiry_->setText(dated ? line.expiryDate->toString(kPurchaseExpiryFormat) : tr("Expiry date"));
    expiry_->setStyleSheet(dated ? QString() : QStringLiteral("color: #9e9e9e;"));
    expiry_->setIcon(appIcon(AppIcon::Receipt, QColor(0x75, 0x75, 0x75), 14));
    const bool removable = form_.canRemove();
    remove_->setEnabled(removable);
    remove_->setVisible(removable);
    // A hidden widget normally gives up its place in the layout. Keeping the size holds the last
    // column open, so a lone line still matches the header.
    QSizePolicy keep = remove_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    remove_->setSizePolicy(keep);
}

// The popup's filter reads the same list that is tested here, so an empty list closes the popup
// instead of leaving a blank one open.
void PurchaseLineRow::showSuggestions() {
    const int at = index();
    if (at < 0) return;
    if (form_.line(at).suggestions.empty()) {
        name_->hidePopup();
    } else {
        name_->showPopup();
    }
}

void PurchaseLineRow::pickExpiry() {
    const int at = index();
    if (at < 0) return;
    const std::optional<QDate> day = pickDate(this, form_.initialExpiryDay(at),
                                              PurchaseFormController::firstPickableDay(), form_.lastExpiryDay());
    // The position is looked up again once the picker has closed, as the one read before it may be
    // out of date by then. A cancelled picker gives no day and the line keeps its date.
    if (day) form_.setExpiryDay(index(), *day);
}

}  // namespace vx
