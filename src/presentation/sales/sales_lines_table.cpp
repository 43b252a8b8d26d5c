/*
 * Builds the editable rows of a sales document and keeps them in step with the
 * SalesLinesController, which holds the values; a row keeps only its index and widgets. Typing,
 * picking and mode changes reach the controller as screen tasks, adding or removing a line as
 * direct calls. The controller answers with signals: lineChanged refreshes one row in place,
 * linesChanged replaces all the rows, and both then emit linesEdited for the form. The controller
 * is held by reference, so it must outlive the table and its rows.
 */
#include "presentation/sales/sales_lines_table.h"

#include "core/utils/formatters.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/suggestion_field.h"
#include "presentation/kit/widgets/sales_form_widgets.h"
#include "presentation/sales/sales_lines_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace vx {
namespace {

constexpr int kQuantityWidth = 60;
constexpr int kBadgeSize = 24;
constexpr int kRemoveWidth = 32;
constexpr int kMaxProductOptions = 30;

// Runs one edit of the lines as a task of the screen that holds `widget`.
void runLinesEdit(QWidget* widget, SalesLinesController& lines,
                  std::function<QCoro::Task<void>(SalesLinesController&)> edit) {
    // A QPointer turns null when the controller is destroyed, so a task whose body runs after that
    // ends without calling the edit.
    QPointer<SalesLinesController> target(&lines);
    runScreenTask(widget, [target, edit = std::move(edit)](ScreenScope&) -> QCoro::Task<void> {
        if (target) co_await edit(*target);
    });
}

// setText() moves the cursor to the end even for equal text. When the controller hands back what
// was just typed, say 152 after a 5 typed inside 12, skipping it leaves the cursor after the 5.
void setTextIfChanged(QLineEdit* field, const QString& text) {
    if (field->text() != text) field->setText(text);
}

}  // namespace

// Builds the widgets without values and leaves those to refresh() at the end. The index is fixed
// for the row's life, so adding or removing lines calls for new rows.
SalesLineRow::SalesLineRow(SalesLinesController& lines, int index, QWidget* parent)
    : QWidget(parent), lines_(lines), index_(index) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);

    auto* productColumn = new QVBoxLayout();
    productColumn->setSpacing(2);
    product_ = new SuggestionField(this);
    product_->setObjectName(QStringLiteral("lineProduct"));
    product_->setPlaceholderText(tr("Select Product"));
    product_->lineEdit()->setAccessibleName(tr("Product of line %1").arg(index + 1));
    product_->setMaxOptions(kMaxProductOptions);
    product_->setPopupMaximumSize(QSize(360, 150));
    SalesLinesController* owner = &lines_;
    product_->setFilter([owner](const QString& text, int limit) { return owner->matchingProducts(text, limit); });
    // An entry is a position in products(), the same number that chosen() hands on to
    // pickProduct(). Roles other than the display text get an empty QVariant.
    product_->setDescribe([owner](int entry, int role) -> QVariant {
        if (role != Qt::DisplayRole) return {};
        const db::Product& p = owner->products().at(static_cast<std::size_t>(entry));
        return tr("%1  ·  Stock: %2").arg(p.name).arg(p.quantity);
    });
    connect(product_, &SuggestionField::chosen, this, [this](int entry) {
        // The edit captures the index and the entry by value and not the row, since the row may be
        // replaced while the task is still waiting.
        runLinesEdit(this, lines_, [i = index_, entry](SalesLinesController& c) { return c.pickProduct(i, entry); });
    });
    productColumn->addWidget(product_);
    tier_ = themedLabel(QString(), "bodySmall", this);
    tier_->setObjectName(QStringLiteral("lineTier"));
    tier_->setStyleSheet(QStringLiteral("color: #00897b;"));
    productColumn->addWidget(tier_);
    layout->addLayout(productColumn, 3);

    // A field over the message of its refused text.
    auto fieldColumn = [this](QLineEdit* field, FieldError*& error) {
        auto* column = new QVBoxLayout();
        column->setSpacing(2);
        column->addWidget(field);
        error = new FieldError(field, this);
        error->setWordWrap(true);
        column->addWidget(error);
        column->addStretch(1);
        return column;
    };

    quantity_ = new QLineEdit(this);
    quantity_->setObjectName(QStringLiteral("lineQuantity"));
    quantity_->setAccessibleName(tr("Quantity of line %1").arg(index + 1));
    quantity_->setFixedWidth(kQuantityWidth);
    quantity_->setAlignment(Qt::AlignCenter);
    // textEdited fires for the user's typing but not for setText(), so values written by refresh()
    // don't come back to the controller as edits. The text is copied because the edit may outlast
    // this signal.
    connect(quantity_, &QLineEdit::textEdited, this, [this](const QString& text) {
        runLinesEdit(this, lines_, [i = index_, text](SalesLinesController& c) { return c.setQuantityText(i, text); });
    });
    // fieldColumn() sets quantityError_ through its reference parameter, so it has to run before
    // the message's width is set.
    QVBoxLayout* quantityColumn = fieldColumn(quantity_, quantityError_);
    quantityError_->setFixedWidth(kQuantityWidth * 2);
    layout->addLayout(quantityColumn, 0);

    price_ = new QLineEdit(this);
    price_->setObjectName(QStringLiteral("linePrice"));
    price_->setAccessibleName(tr("Unit price of line %1").arg(index + 1));
    price_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    price_->setPlaceholderText(QStringLiteral("0"));
    connect(price_, &QLineEdit::textEdited, this, [this](const QString& text) {
        runLinesEdit(this, lines_, [i = index_, text](SalesLinesController& c) { return c.setPriceText(i, text); });
    });
    layout->addLayout(fieldColumn(price_, priceError_), 2);

    badge_ = new QToolButton(this);
    badge_->setObjectName(QStringLiteral("lineModeBadge"));
    badge_->setText(QStringLiteral("A"));
    badge_->setFixedSize(kBadgeSize, kBadgeSize);
    connect(badge_, &QToolButton::clicked, this, [this] {
        runLinesEdit(this, lines_, [i = index_](SalesLinesController& c) { return c.toggleMode(i); });
    });
    layout->addWidget(badge_, 0, Qt::AlignTop);

    total_ = themedLabel(QString(), "body", this);
    total_->setTextFormat(Qt::RichText);
    total_->setObjectName(QStringLiteral("lineTotal"));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total_->setMinimumWidth(60);
    layout->addWidget(total_, 2, Qt::AlignTop);

    // Read once, when the row is made: the button appears or goes only when the table builds its
    // rows again.
    if (lines_.canRemove()) {
        remove_ = new QToolButton(this);
        remove_->setObjectName(QStringLiteral("lineRemove"));
        remove_->setIcon(appIcon(AppIcon::Close, QColor(0xd3, 0x2f, 0x2f), 16));
        remove_->setAccessibleName(tr("Remove line %1").arg(index + 1));
        remove_->setToolTip(tr("Remove"));
        remove_->setAutoRaise(true);
        remove_->setFixedWidth(kRemoveWidth);
        // The rebuild that follows deletes this row later, not now.
        connect(remove_, &QToolButton::clicked, this, [this] { lines_.removeLine(index_); });
        layout->addWidget(remove_, 0, Qt::AlignTop);
    } else {
        layout->addSpacing(kRemoveWidth);
    }
    refresh();
}

// Reads the line from the controller on each call, so index_ must name a line that exists;
// rebuildRows() makes rows only for indexes below count().
void SalesLineRow::refresh() {
    const SalesLine& line = lines_.line(index_);
    if (product_->text() != line.productText) product_->setText(line.productText);
    tier_->setText(line.tierName ? tr("Tier: %1").arg(*line.tierName) : QString());
    // A hidden label takes no room in the layout, so no gap is left under the product field of a
    // line without a tier.
    tier_->setVisible(line.tierName.has_value());
    setTextIfChanged(quantity_, line.quantityText);
    setTextIfChanged(price_, line.priceText);
    showSalesFieldError(quantityError_, line.quantityError);
    showSalesFieldError(priceError_, line.priceError);
    // The badge shows the same A in both modes; its colour, tooltip and accessible name tell them
    // apart: green while the price follows the tiers, grey once it is typed.
    const bool automatic = !line.manualPrice;
    badge_->setAccessibleName(automatic ? tr("Price of line %1 follows the price tiers; press to fix it").arg(index_ + 1)
                                        : tr("Price of line %1 is typed; press to follow the price tiers").arg(index_ + 1));
    badge_->setToolTip(automatic ? tr("Automatic price") : tr("Typed price"));
    badge_->setStyleSheet(automatic ? QStringLiteral("QToolButton { background: #2e7d32; color: white; font-weight: bold;"
                                                     " border-radius: 4px; }")
                                    : QStringLiteral("QToolButton { background: rgba(0, 0, 0, 0.08); color: rgba(0, 0, 0,"
                                                     " 0.4); font-weight: bold; border-radius: 4px; }"));
    total_->setText(QStringLiteral("<b style=\"color:#1565c0\">%1</b>").arg(ShownFmt::num(line.total().toReal())));
}

SalesLinesTable::SalesLinesTable(ProviderContainer& container, SalesLinesController& lines,
                                 std::optional<QString> currencyCode, QWidget* parent)
    : QWidget(parent), container_(container), lines_(lines) {
    setObjectName(QStringLiteral("salesLinesTable"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("salesLinesCard"));
    card->setStyleSheet(QStringLiteral("#salesLinesCard { background: white; border: 1px solid #e0e0e0;"
                                       " border-radius: 10px; }"));
    outer->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QFrame(card);
    header->setObjectName(QStringLiteral("salesLinesHeader"));
    header->setStyleSheet(QStringLiteral("#salesLinesHeader { background: #f5f5f5; border-top-left-radius: 10px;"
                                         " border-top-right-radius: 10px; }"));
    auto* titles = new QHBoxLayout(header);
    // The side margins of 8 and the spacing of 6 repeat those of SalesLineRow, as do the stretch
    // factors 3, 2 and 2 below; change them in both places or the titles drift off their columns.
    titles->setContentsMargins(8, 6, 8, 6);
    titles->setSpacing(6);
    const QString suffix = currencyCode ? QStringLiteral(" (%1)").arg(*currencyCode) : QString();
    auto title = [header](const QString& text, Qt::Alignment align) {
        QLabel* label = themedLabel(text, "titleSmall", header);
        label->setAlignment(align | Qt::AlignVCenter);
        return label;
    };
    titles->addWidget(title(tr("Product"), Qt::AlignLeft), 3);
    QLabel* qty = title(tr("Qty"), Qt::AlignHCenter);
    qty->setFixedWidth(kQuantityWidth);
    titles->addWidget(qty);
    titles->addWidget(title(tr("Unit Price") + suffix, Qt::AlignRight), 2);
    // Keeps the place of the mode badge, which has no title: 24 pixels of badge plus one gap of 6.
    titles->addSpacing(kBadgeSize + 6);
    titles->addWidget(title(tr("Total") + suffix, Qt::AlignRight), 2);
    titles->addSpacing(kRemoveWidth);
    layout->addWidget(header);

    rowsLayout_ = new QVBoxLayout();
    rowsLayout_->setSpacing(0);
    layout->addLayout(rowsLayout_);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(8, 4, 8, 8);
    add_ = new QPushButton(appIcon(AppIcon::Add, QColor(0x15, 0x65, 0xc0), 18), tr("Add Item"), card);
    add_->setObjectName(QStringLiteral("addLine"));
    add_->setAccessibleName(tr("Add Item"));
    add_->setFlat(true);
    connect(add_, &QPushButton::clicked, this, [this] { lines_.addLine(); });
    footer->addWidget(add_);
    footer->addStretch(1);
    recalculate_ = new QPushButton(tr("Recalculate All"), card);
    recalculate_->setObjectName(QStringLiteral("recalculateLines"));
    recalculate_->setAccessibleName(tr("Recalculate All"));
    recalculate_->setFlat(true);
    recalculate_->setStyleSheet(QStringLiteral("color: #2e7d32;"));
    connect(recalculate_, &QPushButton::clicked, this,
            [this] { runLinesEdit(this, lines_, [](SalesLinesController& c) { return c.recalculateAll(); }); });
    footer->addWidget(recalculate_);
    layout->addLayout(footer);

    // Rebuilds first, so that whoever hears linesEdited already finds the new rows.
    connect(&lines_, &SalesLinesController::linesChanged, this, [this] {
        rebuildRows();
        emit linesEdited();
    });
    connect(&lines_, &SalesLinesController::lineChanged, this, [this](int index) {
        // An index without a row is passed over, yet linesEdited is still emitted, so the form's
        // totals follow in either case.
        if (index >= 0 && index < rowCount()) row(index)->refresh();
        emit linesEdited();
    });
    // Entries are positions in products(), so each product field is refreshed when that list
    // changes; the rows themselves stay.
    connect(&lines_, &SalesLinesController::productsChanged, this, [this] {
        for (SalesLineRow* r : rows_) r->productField()->refresh();
    });
    connect(&lines_, &SalesLinesController::problem, this,
            [this](const QString& text) { container_.read(windowMessagesProvider).show(MessageKind::error, text); });
    rebuildRows();
}

// Goes through the rows from the top, quantity before price in each, and stops at the first error
// that takes the focus.
bool SalesLinesTable::focusFirstFieldError() const {
    for (const SalesLineRow* r : rows_) {
        if (FieldError::focusFirst({r->quantityError(), r->priceError()})) return true;
    }
    return false;
}

// Replaces every row, so focus and cursor inside a row are lost. A change within one line should
// come through lineChanged, which keeps the row.
void SalesLinesTable::rebuildRows() {
    for (SalesLineRow* r : rows_) {
        rowsLayout_->removeWidget(r);
        r->hide();
        // The rebuild can start from a click on this row's own remove button, whose handler is
        // still running, so deletion waits for the event loop. Until then the row is hidden and
        // out of the layout.
        r->deleteLater();
    }
    rows_.clear();
    for (int i = 0; i < lines_.count(); ++i) {
        auto* r = new SalesLineRow(lines_, i, this);
        rowsLayout_->addWidget(r);
        rows_.push_back(r);
    }
}

}  // namespace vx
