/*
 * Shows the orders as a list of painted cards, with loading, failure and empty states in its
 * place. The model stores no rows: it reads the controller's vector by row index, resets when
 * ordersChanged fires, and passes the view's request for more rows back to the controller. The
 * delegate paints from the model's roles, and the screen turns row numbers into navigation or a
 * delete dialog. The delete mark's place comes from a single function, which the painting uses and
 * the delegate's base class receives.
 */
#include "presentation/pos/orders_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/card_list.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/pos/order_status.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace vx {

namespace {

const QColor kOrdersRed(0xc6, 0x28, 0x28);

// Draws one order's card: number and date, status chip above the payment
// method, and the delete mark where the order may be deleted.
class OrderCardDelegate : public DeletableCardDelegate {
public:
    // The base class gets the role that says whether a row has a delete mark and the function that
    // places it. paint calls the same function, so both work from one rectangle.
    explicit OrderCardDelegate(QObject* parent)
        : DeletableCardDelegate(OrdersModel::CanDeleteRole, &OrdersScreen::deleteRectIn, parent) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, 72};  // as wide as the view
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // In a row of the hinted height of 72, the insets of 4 above and below leave a card 64
        // high.
        const QRectF card = QRectF(option.rect).adjusted(8, 4, -8, -4);
        // The view uses this painter for other rows too, so the state saved here must be restored
        // at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintCardFrame(painter, option, card, QColor(0xdd, 0xdd, 0xdd), 8);

        const bool deletable = canDelete(index);
        const QRect del = deleteRectIn(option.rect);
        // Content ends 8 left of the delete square, or 12 inside the card without one. In a row
        // 400 wide starting at 0 the square begins at 343, so content ends at 335; without it the
        // card ends at 392 and content at 380.
        const qreal right = deletable ? del.left() - 8 : card.right() - 12;

        // The status column.
        QFont small = option.font;
        // A 10 point font gives 8, and an 8 point font gives 6.4, raised to 7. A font sized in
        // pixels reports -1 here, and the floor still yields a usable size.
        small.setPointSizeF(std::max(7.0, option.font.pointSizeF() * 0.8));
        const QFontMetricsF sm(small);
        const QString status = index.data(OrdersModel::StatusRole).toString();
        const QColor colour = orderStatusColor(status);
        // The chip fits its text with 8 to spare on either side. Its right edge is fixed, so a
        // longer status grows to the left.
        const qreal chipW = sm.horizontalAdvance(status) + 16;
        const QRectF chip(right - chipW, card.top() + 12, chipW, sm.height() + 6);
        // One status colour serves three strengths: a tenth for the fill, three tenths for the
        // border and full for the text.
        QColor fill = colour;
        fill.setAlphaF(0.10);
        QColor border = colour;
        border.setAlphaF(0.30);
        painter->setPen(QPen(border, 1));
        painter->setBrush(fill);
        painter->drawRoundedRect(chip, 12, 12);
        painter->setFont(small);
        painter->setPen(colour);
        painter->drawText(chip, Qt::AlignCenter, status);
        const QString payment = index.data(OrdersModel::PaymentTextRole).toString();
        const qreal payW = std::max(chipW, sm.horizontalAdvance(payment));
        painter->setPen(QColor(0x66, 0x66, 0x66));
        painter->drawText(QRectF(right - payW, chip.bottom() + 4, payW, sm.height()), Qt::AlignRight | Qt::AlignVCenter,
                          payment);

        // Number and date.
        const qreal textW = std::max<qreal>(0, right - std::max(chipW, payW) - 8 - (card.left() + 12));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(QColor(0x22, 0x22, 0x22));
        const QFontMetricsF bm(bold);
        painter->drawText(QRectF(card.left() + 12, card.top() + 10, textW, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          bm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textW));
        painter->setFont(option.font);
        painter->setPen(QColor(0x66, 0x66, 0x66));
        const QFontMetricsF fm(option.font);
        painter->drawText(QRectF(card.left() + 12, card.top() + 14 + bm.height(), textW, fm.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(index.data(OrdersModel::DateTextRole).toString(), Qt::ElideRight, textW));

        // A small red bin.
        if (deletable) paintDeleteBin(painter, QRectF(del).adjusted(9, 8, -9, -8), kOrdersRed, true);
        painter->restore();
    }
};

}  // namespace

// --- Model -----------------------------------------------------------------------

OrdersModel::OrdersModel(OrdersController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {
    // The rows live in the controller, so nothing changes between the two calls. The reset makes
    // attached views drop what they hold and ask for everything again.
    connect(&controller_, &OrdersController::ordersChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int OrdersModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(controller_.orders().size());
}

QVariant OrdersModel::data(const QModelIndex& index, int role) const {
    // The row is held against the controller's present size, because the vector is indexed next
    // without a bounds check of its own.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const db::Order& order = controller_.orders()[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: return order.orderNumber;
        // A screen reader gets number, status and date as one sentence, since the painted card
        // offers it no separate labels.
        case Qt::AccessibleTextRole:
            return order.orderNumber + QStringLiteral(", ") + order.status + QStringLiteral(", ") +
                   Fmt::dateTime(order.createdAt);
        case OrderIdRole: return order.id;
        case DateTextRole: return ShownFmt::dateTime(order.createdAt);
        case StatusRole: return order.status;
        case PaymentTextRole: return order.paymentMethod.value_or(QStringLiteral("-"));
        // Worked out at each request, so the answer follows the role of the session at that
        // moment.
        case CanDeleteRole: return controller_.canDelete(order);
        default: return {};
    }
}

bool OrdersModel::canFetchMore(const QModelIndex& parent) const {
    // Refusing during a read keeps a view resting at the end of the list from asking again for
    // rows already on their way.
    return !parent.isValid() && controller_.hasMore() && !controller_.loading();
}

void OrdersModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid()) controller_.fetchMore();
}

// --- Screen ----------------------------------------------------------------------

OrdersScreen::OrdersScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("OrdersScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    controller_ = new OrdersController(container, this);
    model_ = new OrdersModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    auto* bar = new QHBoxLayout;
    bar->addWidget(themedLabel(tr("Orders"), "heading", this), 1);
    newSale_ = new QPushButton(appIcon(AppIcon::Till, Qt::white, 18), tr("New Sale"), this);
    newSale_->setAccessibleName(tr("New Sale"));
    connect(newSale_, &QPushButton::clicked, this,
            [this] { container_.read(appRouterProvider).go(QStringLiteral("/pos")); });
    bar->addWidget(newSale_);
    root->addLayout(bar);

    frame_ = new CardListFrame(tr("Orders"), tr("Loading orders"), this);
    list_ = frame_->list();
    message_ = frame_->message();
    frame_->setCards(
        model_, new OrderCardDelegate(list_), [this](int row) { openOrderAt(row); },
        [this](int row) { confirmDelete(row); });
    root->addWidget(frame_, 1);

    // Qt calls slots in the order they were connected. The model connected in its constructor, so
    // it has already reset when refresh brings the list back into view.
    connect(controller_, &OrdersController::ordersChanged, this, &OrdersScreen::refresh);
    // The controller began its read in its constructor, before this connection existed, so the
    // first state is taken directly.
    refresh();
}

OrdersScreen::~OrdersScreen() = default;

QRect OrdersScreen::deleteRectIn(const QRect& row) {
    // QRect's right is one less than its outer edge. For a row 400 by 72 at 0,0, right is 399 and
    // the centre's y is 35, so the square starts at 343,17. The 8 matches the card's side margin
    // in paint, which leaves 12 between the square and the card's edge.
    return {row.right() - 8 - 12 - 36, row.center().y() - 18, 36, 36};
}

// The order of the tests matters. Reading further rows keeps the list in view, a failure replaces
// the list even when orders are held, and the empty text waits until there is neither a read nor a
// failure.
void OrdersScreen::refresh() {
    if (controller_->loading() && controller_->orders().empty()) {
        frame_->showLoading();
    } else if (!controller_->error().isEmpty()) {
        frame_->showMessage(controller_->error());
    } else if (controller_->orders().empty()) {
        frame_->showMessage(tr("No orders yet"));
    } else {
        frame_->showList();
    }
}

void OrdersScreen::openOrderAt(int row) {
    if (row < 0 || row >= int(controller_->orders().size())) return;
    container_.read(appRouterProvider).go(QStringLiteral("/orders/") + controller_->orders()[std::size_t(row)].id);
}

QDialog* OrdersScreen::confirmDelete(int row) {
    if (row < 0 || row >= int(controller_->orders().size())) return nullptr;
    const db::Order order = controller_->orders()[std::size_t(row)];
    // Asked again here because the method is public and may be called for a row that shows no
    // mark. The caller gets null and no dialog opens.
    if (!controller_->canDelete(order)) return nullptr;

    // The list may change while the dialog is open, so the answer acts on the order's id and not
    // on its row. The QPointer turns a late answer into nothing if the controller has gone.
    QPointer<OrdersController> controller(controller_);
    const QString id = order.id;
    const ConfirmDialogTexts texts{.objectName = QStringLiteral("DeleteOrderDialog"),
                                   .title = tr("Delete Order"),
                                   .text = tr("Delete ") + QStringLiteral("\"") + order.orderNumber + QStringLiteral("\"?"),
                                   .confirm = tr("Delete")};
    return openConfirmDialog(this, texts, [controller, id]() -> QCoro::Task<void> {
        if (controller) co_await controller->deleteOrder(id);
    });
}

}  // namespace vx
