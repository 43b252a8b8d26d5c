#include "presentation/pos/orders_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/pos/order_status.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QHelpEvent>

#include <utility>

namespace vx {

namespace {

const QColor kOrdersRed(0xc6, 0x28, 0x28);

// Draws one order's card: number and date, status chip above the payment
// method, and the delete mark where the order may be deleted.
class OrderCardDelegate : public QStyledItemDelegate {
public:
    OrderCardDelegate(std::function<void(int)> onDelete, QObject* parent)
        : QStyledItemDelegate(parent), onDelete_(std::move(onDelete)) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, 72};  // as wide as the view
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRectF card = QRectF(option.rect).adjusted(8, 4, -8, -4);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool focused = option.state & QStyle::State_HasFocus;
        painter->setPen(QPen(focused ? QColor(0x1e, 0x63, 0xc9) : QColor(0xdd, 0xdd, 0xdd), 1));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(card, 8, 8);

        const bool canDelete = index.data(OrdersModel::CanDeleteRole).toBool();
        const QRect del = OrdersScreen::deleteRectIn(option.rect);
        const qreal right = canDelete ? del.left() - 8 : card.right() - 12;

        // The status column.
        QFont small = option.font;
        small.setPointSizeF(std::max(7.0, option.font.pointSizeF() * 0.8));
        const QFontMetricsF sm(small);
        const QString status = index.data(OrdersModel::StatusRole).toString();
        const QColor colour = orderStatusColor(status);
        const qreal chipW = sm.horizontalAdvance(status) + 16;
        const QRectF chip(right - chipW, card.top() + 12, chipW, sm.height() + 6);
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

        if (canDelete) {
            // A small red bin.
            const QRectF bin = QRectF(del).adjusted(9, 8, -9, -8);
            painter->setPen(QPen(kOrdersRed, 1.6));
            painter->setBrush(Qt::NoBrush);
            const qreal lid = bin.top() + 3;
            painter->drawLine(QPointF(bin.left(), lid), QPointF(bin.right(), lid));
            painter->drawLine(QPointF(bin.center().x() - 3, bin.top()), QPointF(bin.center().x() + 3, bin.top()));
            painter->drawRoundedRect(QRectF(bin.left() + 2, lid + 2, bin.width() - 4, bin.bottom() - lid - 2), 2, 2);
            painter->drawLine(QPointF(bin.center().x(), lid + 5), QPointF(bin.center().x(), bin.bottom() - 3));
        }
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (index.data(OrdersModel::CanDeleteRole).toBool() &&
                OrdersScreen::deleteRectIn(option.rect).contains(mouse->position().toPoint())) {
                // Taken here, so that the tap does not open the order too.
                if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
                    onDelete_(index.row());
                }
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && index.data(OrdersModel::CanDeleteRole).toBool() &&
            OrdersScreen::deleteRectIn(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QObject::tr("Delete"), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    std::function<void(int)> onDelete_;
};

// The Delete key asks to delete the current order, as its bin does.
class OrderDeleteKey : public QObject {
public:
    OrderDeleteKey(QListView* view, std::function<void(int)> onDelete)
        : QObject(view), view_(view), onDelete_(std::move(onDelete)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
            view_->currentIndex().isValid()) {
            onDelete_(view_->currentIndex().row());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView* view_;
    std::function<void(int)> onDelete_;
};

}  // namespace

// --- Model -----------------------------------------------------------------------

OrdersModel::OrdersModel(OrdersController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {
    connect(&controller_, &OrdersController::ordersChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int OrdersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(controller_.orders().size());
}

QVariant OrdersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const db::Order& order = controller_.orders()[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: return order.orderNumber;
        case Qt::AccessibleTextRole:
            return order.orderNumber + QStringLiteral(", ") + order.status + QStringLiteral(", ") +
                   Fmt::dateTime(order.createdAt);
        case OrderIdRole: return order.id;
        case DateTextRole: return Fmt::dateTime(order.createdAt);
        case StatusRole: return order.status;
        case PaymentTextRole: return order.paymentMethod.value_or(QStringLiteral("-"));
        case CanDeleteRole: return controller_.canDelete(order);
        default: return {};
    }
}

bool OrdersModel::canFetchMore(const QModelIndex& parent) const {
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

    stack_ = new QStackedWidget(this);
    list_ = new QListView(stack_);
    list_->setAccessibleName(tr("Orders"));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->setModel(model_);
    list_->setItemDelegate(new OrderCardDelegate(
        [this](int row) {
            // The view reports the same release as a tap on the card.
            binTapped_ = true;
            confirmDelete(row);
        },
        list_));
    list_->installEventFilter(new OrderDeleteKey(list_, [this](int row) { confirmDelete(row); }));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (std::exchange(binTapped_, false)) return;
        openOrderAt(i.row());
    });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { openOrderAt(i.row()); });
    auto* loading = new QProgressBar(stack_);
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading orders"));
    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    stack_->addWidget(list_);
    stack_->addWidget(loading);
    stack_->addWidget(message_);
    root->addWidget(stack_, 1);

    connect(controller_, &OrdersController::ordersChanged, this, &OrdersScreen::refresh);
    refresh();
}

OrdersScreen::~OrdersScreen() = default;

QRect OrdersScreen::deleteRectIn(const QRect& row) {
    return {row.right() - 8 - 12 - 36, row.center().y() - 18, 36, 36};
}

void OrdersScreen::refresh() {
    if (controller_->loading() && controller_->orders().empty()) {
        stack_->setCurrentIndex(1);
    } else if (!controller_->error().isEmpty()) {
        message_->setText(controller_->error());
        stack_->setCurrentIndex(2);
    } else if (controller_->orders().empty()) {
        message_->setText(tr("No orders yet"));
        stack_->setCurrentIndex(2);
    } else {
        stack_->setCurrentIndex(0);
    }
}

void OrdersScreen::openOrderAt(int row) {
    if (row < 0 || row >= int(controller_->orders().size())) return;
    container_.read(appRouterProvider).go(QStringLiteral("/orders/") + controller_->orders()[std::size_t(row)].id);
}

QDialog* OrdersScreen::confirmDelete(int row) {
    if (row < 0 || row >= int(controller_->orders().size())) return nullptr;
    const db::Order order = controller_->orders()[std::size_t(row)];
    if (!controller_->canDelete(order)) return nullptr;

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
