/*
 * Shows one order as a page: a header card, its lines, the total, and Save buttons where
 * quantities may be corrected. The controller holds the order and the quantities on screen; the
 * line model keeps just a row count and reads the rest from the controller on demand. A click on a
 * painted stepper, or a plus or minus key, calls the controller, whose changed signal renews the
 * model's rows first and the screen's labels, list height and buttons second. Loading and saving
 * run as coroutines and hold guarded pointers, in case the screen goes first.
 */
#include "presentation/pos/order_detail_screen.h"

#include "presentation/kit/widgets/detail_page_stack.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/pos/order_status.h"
#include "presentation/pos/orders_screen.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/reading_order.h"
#include <QScrollArea>
#include <QStyledItemDelegate>

#include <utility>

namespace vx {

namespace {

// Marks a corrected line: the stored quantity below the amount and the number between the steppers
// both take this colour.
const QColor kLineOrange(0xef, 0x6c, 0x00);

// The result goes into rich text labels, so both parts are escaped: a note such as "<b>5" shows as
// typed instead of being read as markup.
QString infoRowHtml(const QString& label, const QString& value) {
    return QStringLiteral("<span style='color:#777777'>") + label.toHtmlEscaped() + QStringLiteral(": </span>") +
           value.toHtmlEscaped();
}

// Draws one line: name, tier, amount, the stored quantity when changed, and
// the steppers where the quantities may be corrected.
class OrderLineDelegate : public QStyledItemDelegate {
public:
    explicit OrderLineDelegate(OrderDetailController& controller, QObject* parent)
        : QStyledItemDelegate(parent), controller_(controller) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The height must stay the one refresh() multiplies by the row count, or the list would
        // cut off lines or leave a gap.
        return {0, OrderDetailScreen::kLineHeight};  // as wide as the view
    }

    // Takes all it shows from the model's roles. Text runs down the left with y as a cursor; the
    // steppers sit at the right, placed from the full row and not from the card.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Taking 4 off the top and bottom leaves a gap of 8 between neighbouring cards while the
        // rows themselves touch.
        const QRectF card = QRectF(option.rect).adjusted(0, 4, 0, -4);
        // The view uses one painter for many rows, so pen, brush and font are put back by the
        // restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool focused = option.state & QStyle::State_HasFocus;
        painter->setPen(QPen(focused ? QColor(0x1e, 0x63, 0xc9) : QColor(0xdd, 0xdd, 0xdd), 1));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(card, 8, 8);

        const bool editable = index.data(OrderLinesModel::EditableRole).toBool();
        const bool changed = index.data(OrderLinesModel::ChangedRole).toBool();
        const QRect minus = OrderDetailScreen::minusRectIn(option.rect);
        // Text stops short of the minus button where there is one. In a row 400 wide starting at
        // 0, minus begins at 279, so text runs from 12 to 271; without steppers it runs to 388.
        const qreal right = editable ? minus.left() - 8 : card.right() - 12;
        const qreal left = card.left() + 12;
        // In a very narrow view the right edge can pass the left one; the floor of 0 keeps the
        // text boxes from getting a negative width.
        const qreal width = std::max<qreal>(0, right - left);

        QFont bold = option.font;
        bold.setBold(true);
        const QFontMetricsF bm(bold);
        const QFontMetricsF fm(option.font);
        qreal y = card.top() + 8;
        painter->setFont(bold);
        painter->setPen(QColor(0x22, 0x22, 0x22));
        painter->drawText(QRectF(left, y, width, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          bm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        y += bm.height() + 2;
        painter->setFont(option.font);
        const QString tier = index.data(OrderLinesModel::TierTextRole).toString();
        painter->setPen(QColor(0x66, 0x66, 0x66));
        // Without a tier y stays where it is, so the amount moves up and no blank line is left.
        if (!tier.isEmpty()) {
            painter->drawText(QRectF(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(tier, Qt::ElideRight, width));
            y += fm.height() + 1;
        }
        painter->setPen(QColor(0x33, 0x33, 0x33));
        painter->drawText(QRectF(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(index.data(OrderLinesModel::AmountTextRole).toString(), Qt::ElideRight, width));
        y += fm.height() + 1;
        // With 5 stored and 3 on screen, this line gives the original 5 while the number between
        // the steppers shows 3, both in orange.
        if (changed) {
            painter->setPen(kLineOrange);
            painter->drawText(QRectF(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              index.data(OrderLinesModel::OriginalTextRole).toString());
        }

        if (editable) {
            const qint64 quantity = index.data(OrderLinesModel::QuantityRole).toLongLong();
            const QRect plus = OrderDetailScreen::plusRectIn(option.rect);
            // Draws a ring with a horizontal bar; the plus adds the vertical one. Grey is a matter
            // of looks: editorEvent() does not test the quantity and passes a click on a grey
            // minus on to the controller.
            auto stepper = [&](const QRect& box, bool enabled, bool isPlus) {
                const QColor c = enabled ? QColor(0x1e, 0x63, 0xc9) : QColor(0xbb, 0xbb, 0xbb);
                painter->setPen(QPen(c, 1.5));
                painter->setBrush(Qt::NoBrush);
                painter->drawEllipse(QRectF(box).adjusted(2, 2, -2, -2));
                const QPointF m = QRectF(box).center();
                painter->drawLine(m + QPointF(-5, 0), m + QPointF(5, 0));
                if (isPlus) painter->drawLine(m + QPointF(0, -5), m + QPointF(0, 5));
            };
            stepper(minus, quantity > 0, false);
            stepper(plus, true, true);
            painter->setFont(bold);
            painter->setPen(changed ? kLineOrange : QColor(0x22, 0x22, 0x22));
            // The number is centred in the gap between the two buttons, so it moves with them if
            // minusRectIn() or plusRectIn() changes.
            painter->drawText(QRectF(minus.right(), minus.top(), plus.left() - minus.right(), minus.height()),
                              Qt::AlignCenter, QString::number(quantity));
        }
        painter->restore();
    }

    // The steppers are painted, not widgets, so clicks are matched by position. Returning true
    // marks the event as handled; anything outside the two boxes, or on a line that can't be
    // edited, goes to the base class.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (index.data(OrderLinesModel::EditableRole).toBool() &&
            (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            const QString id = index.data(OrderLinesModel::ItemIdRole).toString();
            // The same functions place the drawn buttons, and both the mouse position and
            // option.rect are in the viewport's coordinates, so what is seen is what is hit.
            if (OrderDetailScreen::minusRectIn(option.rect).contains(at)) {
                controller_.decrement(id);
                return true;
            }
            if (OrderDetailScreen::plusRectIn(option.rect).contains(at)) {
                controller_.increment(id);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    // Needed for clicks alone; held by reference, so it must live as long as the delegate handles
    // events.
    OrderDetailController& controller_;
};

// "+" and "-" on the current line change its quantity from the keyboard.
class OrderLineKeys : public QObject {
public:
    // The view is the parent and so owns the filter.
    OrderLineKeys(QListView* view, OrderDetailController& controller)
        : QObject(view), view_(view), controller_(controller) {}

    // Returning true keeps plus and minus from the view, which would otherwise use typed
    // characters to search its items. Other keys return false, so the arrows still move the
    // current line.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = view_->currentIndex();
        // With no current line, or an order that can't be edited, the key goes on to the view
        // untouched.
        if (!current.isValid() || !current.data(OrderLinesModel::EditableRole).toBool()) return false;
        const QString id = current.data(OrderLinesModel::ItemIdRole).toString();
        if (key->key() == Qt::Key_Plus) {
            controller_.increment(id);
            return true;
        }
        if (key->key() == Qt::Key_Minus) {
            controller_.decrement(id);
            return true;
        }
        return false;
    }

private:
    QListView* view_;
    OrderDetailController& controller_;
};

}  // namespace

// --- Model -----------------------------------------------------------------------

OrderLinesModel::OrderLinesModel(OrderDetailController& controller, Fmt fmt, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), fmt_(std::move(fmt)) {
    connect(&controller_, &OrderDetailController::changed, this, [this] {
        // A stepper changes texts only; a load may change the lines themselves.
        if (shown_ == controller_.items().size() && shown_ > 0) {
            emit dataChanged(index(0), index(rowCount() - 1));
            return;
        }
        beginResetModel();
        // The count changes between the begin and end calls, so views never see a new row count
        // without being told of it.
        shown_ = controller_.items().size();
        endResetModel();
    });
}

int OrderLinesModel::rowCount(const QModelIndex& parent) const {
    // Gives the count last announced to the views, not the controller's current one. A valid
    // parent has no rows, as Qt expects of a flat list.
    return parent.isValid() ? 0 : int(shown_);
}

QVariant OrderLinesModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, which would turn into a huge position in the cast below.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const db::OrderItem& item = controller_.items()[std::size_t(index.row())];
    // The quantity on screen, which may differ from item.quantity, the stored one;
    // OriginalTextRole shows the latter.
    const qint64 quantity = controller_.quantityOf(item.id);
    switch (role) {
        case Qt::DisplayRole: return item.productName;
        case Qt::AccessibleTextRole:
            // The number is otherwise only painted, so a screen reader gets it from here.
            return item.productName + QStringLiteral(", ") + tr("quantity") + QStringLiteral(" ") +
                   QString::number(quantity);
        case ItemIdRole: return item.id;
        case TierTextRole:
            return item.priceTierName ? tr("Tier: ") + *item.priceTierName : QString();
        case AmountTextRole:
            // Painted: the sum reads in its English order right to left.
            return shownFigure(fmt_.money(item.unitPrice) + QStringLiteral(" × ") + QString::number(quantity) +
                               QStringLiteral(" = ") + figureMoney(fmt_, controller_.lineAmount(item)));
        case OriginalTextRole:
            return controller_.isChanged(item.id) ? tr("Original: ") + shownFigure(QString::number(item.quantity)) : QString();
        case QuantityRole: return quantity;
        case ChangedRole: return controller_.isChanged(item.id);
        // The answer is for the whole order, so either all lines have steppers or none do.
        case EditableRole: return controller_.canEdit();
        default: return {};
    }
}

// --- Screen ----------------------------------------------------------------------

OrderDetailScreen::OrderDetailScreen(ProviderContainer& container, QString orderId, QWidget* parent)
    : QWidget(parent), container_(container), fmt_(Fmt::of(container)) {
    setObjectName(QStringLiteral("OrderDetailScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    controller_ = new OrderDetailController(container, std::move(orderId), this);
    // The model connects to changed in its constructor, before the screen does below. Slots run in
    // the order of connection, so refresh() finds the new row count when it sets the list's
    // height.
    model_ = new OrderLinesModel(*controller_, fmt_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 8, 16, 8);
    auto* bar = new QHBoxLayout;
    title_ = new QLabel(tr("Order Detail"), this);
    title_->setProperty("textStyle", QStringLiteral("heading"));
    bar->addWidget(title_, 1);
    save_ = new BusyButton(tr("Save"), this);
    save_->setMinimumHeight(0);
    connect(save_, &QPushButton::clicked, this, [this] { saveEdits(save_); });
    bar->addWidget(save_);
    root->addLayout(bar);

    stack_ = new DetailPageStack(tr("Loading the order"), this);
    QScrollArea* scroll = stack_->scrollArea();
    body_ = new QWidget(scroll);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 8, 0, 8);

    auto* header = new QFrame(body_);
    header->setObjectName(QStringLiteral("orderHeaderCard"));
    header->setStyleSheet(QStringLiteral("#orderHeaderCard { background: white; border: 1px solid #dddddd; "
                                         "border-radius: 12px; }"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 12, 14, 12);
    auto* top = new QHBoxLayout;
    number_ = new QLabel(header);
    QFont numberFont = number_->font();
    numberFont.setBold(true);
    numberFont.setPointSizeF(numberFont.pointSizeF() * 1.3);
    number_->setFont(numberFont);
    number_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(number_, 1);
    status_ = new QLabel(header);
    top->addWidget(status_);
    returnTag_ = new QLabel(tr("RETURN"), header);
    returnTag_->setStyleSheet(QStringLiteral("QLabel { color: #c62828; background: rgba(198,40,40,0.12); "
                                             "border-radius: 4px; padding: 2px 6px; font-weight: bold; }"));
    top->addWidget(returnTag_);
    headerColumn->addLayout(top);
    // Pointers to the members, so that the loop fills in the fields themselves. Rich text is
    // needed for the markup from infoRowHtml().
    for (QLabel** row : {&date_, &payment_, &notes_}) {
        *row = new QLabel(header);
        (*row)->setTextFormat(Qt::RichText);
        (*row)->setWordWrap(true);
        headerColumn->addWidget(*row);
    }
    column->addWidget(header);

    notice_ = new QLabel(
        tr("Admin edit mode: adjust quantities to correct the record. Stock will update automatically by the "
           "difference."),
        body_);
    notice_->setWordWrap(true);
    notice_->setStyleSheet(QStringLiteral("QLabel { color: #8a4b00; background: #fff4e5; border-radius: 8px; "
                                          "padding: 8px; }"));
    column->addWidget(notice_);

    lines_ = new QListView(body_);
    lines_->setAccessibleName(tr("Order lines"));
    lines_->setUniformItemSizes(true);
    lines_->setFrameShape(QFrame::NoFrame);
    // The list never scrolls by itself: refresh() makes it tall enough for all its lines, and the
    // surrounding page scrolls.
    lines_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines_->setSelectionMode(QAbstractItemView::NoSelection);
    lines_->setModel(model_);
    // A view does not take ownership of its delegate; having lines_ as the parent frees it with
    // the list.
    lines_->setItemDelegate(new OrderLineDelegate(*controller_, lines_));
    lines_->installEventFilter(new OrderLineKeys(lines_, *controller_));
    column->addWidget(lines_);

    auto* divider = new QFrame(body_);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* totalRow = new QHBoxLayout;
    auto* totalCaption = new QLabel(tr("Total"), body_);
    totalCaption->setProperty("textStyle", QStringLiteral("heading"));
    totalRow->addWidget(totalCaption, 1);
    total_ = new QLabel(body_);
    total_->setProperty("textStyle", QStringLiteral("heading"));
    totalRow->addWidget(total_);
    column->addLayout(totalRow);
    bottomSave_ = new BusyButton(tr("Save Order Changes"), body_);
    bottomSave_->setObjectName(QStringLiteral("saveOrderChanges"));
    connect(bottomSave_, &QPushButton::clicked, this, [this] { saveEdits(bottomSave_); });
    column->addWidget(bottomSave_);
    column->addStretch(1);
    scroll->setWidget(body_);
    root->addWidget(stack_, 1);

    connect(controller_, &OrderDetailController::changed, this, &OrderDetailScreen::refresh);
    // Puts the page into a defined state before the load starts.
    refresh();
    QPointer<OrderDetailController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        // The controller is a child of this screen and may be gone by the time the task runs,
        // hence the check.
        if (c) co_await c->load();
    });
}

OrderDetailScreen::~OrderDetailScreen() = default;

QLabel* OrderDetailScreen::message() const { return stack_->message(); }

// Counted from the right edge: a margin of 12, then a button of 32. QRect::right() is left + width
// - 1, so a row 400 wide at 0 gives 399 - 44 = 355.
QRect OrderDetailScreen::plusRectIn(const QRect& row) { return {row.right() - 12 - 32, row.center().y() - 16, 32, 32}; }

QRect OrderDetailScreen::minusRectIn(const QRect& row) {
    // A further 44 for the number and 32 for this button: 399 - 120 = 279 in the same row, ending
    // at 310, with 44 pixels free before the plus at 355.
    return {row.right() - 12 - 32 - 44 - 32, row.center().y() - 16, 32, 32};
}

// Renders the controller's whole state and changes none of it, so it can be called at any time and
// more than once. It ends on one of three pages: loading, a message, or the order.
void OrderDetailScreen::refresh() {
    const OrderDetailController& c = *controller_;
    const bool canEdit = c.canEdit();
    const bool hasChanges = c.hasChanges();
    // This button is in the bar above the stack and stays in view on every page, so it is set
    // before the early returns. The bottom one lies in the body and can wait.
    save_->setVisible(canEdit && hasChanges);
    // A busy button shows its spinner until the save ends.
    if (!save_->isBusy()) save_->setEnabled(!c.saving());
    if (c.loading()) {
        title_->setText(tr("Order Detail"));
        stack_->showLoading();
        return;
    }
    if (!c.order()) {
        title_->setText(tr("Order Detail"));
        // No order and no error text means that the order was not found.
        stack_->showMessage(c.error().isEmpty() ? OrdersService::notFound() : c.error());
        return;
    }
    const db::Order& order = *c.order();
    title_->setText(order.orderNumber);
    number_->setText(order.orderNumber);
    // Uses the status as stored, since the colour lookup is case-sensitive; the upper case text
    // above is for display and would come out grey.
    const QColor colour = orderStatusColor(order.status);
    status_->setText(order.status.toUpper());
    status_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.12); border-radius: 4px; "
                                          "padding: 2px 6px; font-weight: bold; }")
                               .arg(colour.name())
                               .arg(colour.red())
                               .arg(colour.green())
                               .arg(colour.blue()));
    returnTag_->setVisible(order.isReturn);
    date_->setText(infoRowHtml(tr("Date"), ShownFmt::dateTime(order.createdAt)));
    payment_->setText(infoRowHtml(tr("Payment"), order.paymentMethod.value_or(QStringLiteral("-")) +
                                                    QStringLiteral("  •  ") + order.paymentStatus));
    const bool hasNotes = order.notes && !order.notes->isEmpty();
    notes_->setVisible(hasNotes);
    notes_->setText(hasNotes ? infoRowHtml(tr("Notes"), *order.notes) : QString());
    notice_->setVisible(canEdit);

    // Three lines give 3 * 84 + 2 = 254; an empty order still gets the height of one line.
    lines_->setFixedHeight(std::max(1, model_->rowCount()) * kLineHeight + 2);
    total_->setText(figureMoney(fmt_, c.total()));
    figuresNotice_.follow(this, !c.total().inRange());
    bottomSave_->setVisible(canEdit);
    // A busy button keeps its caption and state; saveEdits() clears the busy flag first and then
    // calls refresh(), which catches up here.
    if (!bottomSave_->isBusy()) {
        bottomSave_->setText(order.isReturn ? tr("Save Return Changes") : tr("Save Order Changes"));
        bottomSave_->setAccessibleName(bottomSave_->text());
        bottomSave_->setEnabled(c.canSave());
    }
    stack_->showBody();
}

QPushButton* OrderDetailScreen::saveButton() const { return save_; }
QPushButton* OrderDetailScreen::bottomSaveButton() const { return bottomSave_; }

void OrderDetailScreen::saveEdits(BusyButton* button) {
    // Either button blocks both, so a second save can't start from the other one while the first
    // runs.
    if (!controller_->canSave() || save_->isBusy() || bottomSave_->isBusy()) return;
    button->setBusy(true);
    QPointer<OrderDetailController> c(controller_);
    QPointer<OrderDetailScreen> self(this);
    QPointer<BusyButton> busy(button);
    // Works through guarded pointers alone, so it does no harm after the screen is gone, and
    // running it twice gives the same result. The busy flag goes first because refresh() skips
    // busy buttons.
    auto done = [self, busy] {
        if (busy) busy->setBusy(false);
        if (self) self->refresh();
    };
    // Copied to a local so that the task need not reach through the screen; it is not guarded, so
    // the container must outlive the task.
    ProviderContainer* container = &container_;
    runScreenTask(this, [c, container, done](ScreenScope& scope) -> QCoro::Task<void> {
        if (!c) co_return;
        co_await scope.attempt(c->save(), done);
        scope.ensureShown();
        done();
        container->read(windowMessagesProvider)
            .show(MessageKind::success, OrderDetailController::savedMessage(), 4000);
    }, ScreenTaskOptions{});
}

}  // namespace vx
