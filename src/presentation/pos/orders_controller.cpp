/*
 * Keeps the state behind the orders list and behind one order's detail, and hands changes on to
 * the order services. The list restarts its paged watch whenever the session notifier signals a
 * change, and reports through ordersChanged. The detail lays edited quantities over the loaded
 * lines: amounts, total and save all read through quantityOf, so an edit shows everywhere until
 * load clears it. Coroutines take a QPointer to their controller before awaiting, since it may be
 * destroyed while a service call is suspended.
 */
#include "presentation/pos/orders_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "services/pos/order_correction.h"
#include "services/pos/order_rows.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace vx {

namespace {

// Lends its tr the OrdersScreen context, so the controller's text is translated alongside the
// screen's own.
struct OrdersScreenText {
    Q_DECLARE_TR_FUNCTIONS(OrdersScreen)
};

std::optional<AppSession> currentSession(ProviderContainer& container) {
    return container.read(sessionProvider).value();
}

}  // namespace

// --- The list --------------------------------------------------------------------

OrdersController::OrdersController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &OrdersController::followSession);
    // The connection reports later changes only, so the session already present is taken up by
    // hand.
    followSession();
}

OrdersController::~OrdersController() = default;

bool OrdersController::isAdmin() const {
    const std::optional<AppSession> session = currentSession(container_);
    // Without a session the answer is false.
    return session && session->isAdmin();
}

bool OrdersController::canDelete(const db::Order& order) const {
    return isAdmin() && order.status != QLatin1String("completed");
}

void OrdersController::followSession() {
    pages_.restart();
    watch();
}

void OrdersController::fetchMore() {
    // A new watch is opened only when grow reports true; otherwise the present one stays.
    if (pages_.grow()) watch();
}

// The session is read afresh at each call, while the offset and limit are handed to the query
// lambda by pages_.
void OrdersController::watch() {
    pages_.watch(
        this, currentSession(container_),
        [this](const AppSession& session, qint64 offset, qint64 limit, auto onPage, auto onError) {
            return OrdersService::watchRequests(container_.read(db::dbProvider), session, offset, limit,
                                                std::move(onPage), std::move(onError));
        },
        [this] { emit ordersChanged(); });
}

// The id is taken by value because a reference could dangle once the coroutine suspends. Different
// orders may be deleted side by side, as deleting_ holds one mark per id.
QCoro::Task<void> OrdersController::deleteOrder(QString orderId) {
    if (deleting_.contains(orderId)) co_return;
    deleting_.insert(orderId);
    emit deletingChanged();
    QPointer<OrdersController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    OrdersService service(container_);
    try {
        co_await service.deleteOrder(orderId, now);
    } catch (...) {
        // The mark goes before the error travels on, so a failed delete can be tried again. If the
        // controller is gone there is no mark to remove, but the caller still gets the error.
        if (self) {
            self->deleting_.remove(orderId);
            emit self->deletingChanged();
        }
        throw;
    }
    if (!self) co_return;
    deleting_.remove(orderId);
    emit deletingChanged();
}

// --- One order -------------------------------------------------------------------

OrderDetailController::OrderDetailController(ProviderContainer& container, QString orderId, QObject* parent)
    : QObject(parent), container_(container), orderId_(std::move(orderId)) {}

OrderDetailController::~OrderDetailController() = default;

QCoro::Task<void> OrderDetailController::load() {
    QPointer<OrderDetailController> self(this);
    OrdersService service(container_);
    std::optional<OrderDetail> detail;
    QString failure;
    try {
        detail = co_await service.load(orderId_);
    } catch (const std::exception&) {
        // The text is taken inside the handler, where current_exception still refers to the
        // failure.
        failure = userMessageOf(std::current_exception());
    }
    if (!self) co_return;
    loading_ = false;
    // Edits are dropped whether the read succeeded or failed, so none can outlast the lines it was
    // made on.
    edited_.clear();
    if (detail) {
        order_ = std::move(detail->order);
        items_ = std::move(detail->items);
        error_.clear();
    } else {
        // A failed read leaves no earlier order behind, which also makes canEdit false.
        order_.reset();
        items_.clear();
        error_ = failure;
    }
    emit changed();
}

bool OrderDetailController::canEdit() const {
    const std::optional<AppSession> session = currentSession(container_);
    // A till's sale is corrected in the transactions' ledger, not here.
    return session && session->isAdmin() && order_ && order_->status == QLatin1String("completed") &&
           pos::isBranchOrder(*order_);
}

// An edit wins over the loaded quantity, and an unknown item counts as 0. With 5 loaded and 3
// edited the result is 3.
qint64 OrderDetailController::quantityOf(const QString& itemId) const {
    const auto found = edited_.find(itemId);
    if (found != edited_.end()) return found->second;
    for (const db::OrderItem& item : items_) {
        if (item.id == itemId) return item.quantity;
    }
    return 0;
}

// Compares values, not the presence of an edit: raising 5 to 6 and lowering it again leaves an
// entry of 5 in edited_, yet the line counts as unchanged.
bool OrderDetailController::isChanged(const QString& itemId) const {
    for (const db::OrderItem& item : items_) {
        if (item.id == itemId) return quantityOf(itemId) != item.quantity;
    }
    return false;
}

bool OrderDetailController::hasChanges() const {
    for (const db::OrderItem& item : items_) {
        if (quantityOf(item.id) != item.quantity) return true;
    }
    return false;
}

kit::MoneyFigure OrderDetailController::lineAmount(const db::OrderItem& item) const {
    return kit::MoneyFigure::product(item.unitPrice, quantityOf(item.id));
}

kit::MoneyFigure OrderDetailController::total() const {
    kit::MoneyFigure sum;
    for (const db::OrderItem& item : items_) sum += lineAmount(item);
    return sum;
}

void OrderDetailController::increment(const QString& itemId) {
    if (!canEdit()) return;
    edited_[itemId] = quantityOf(itemId) + 1;
    emit changed();
}

void OrderDetailController::decrement(const QString& itemId) {
    if (!canEdit()) return;
    const qint64 quantity = quantityOf(itemId);
    if (quantity <= 0) return;
    // From 1 this stores 0, so a line can be corrected down to nothing.
    edited_[itemId] = quantity - 1;
    emit changed();
}

QCoro::Task<void> OrderDetailController::save() {
    if (!order_ || saving_) co_return;
    std::map<QString, qint64> quantities;
    // Only lines that differ are sent, with their new quantities and not the differences. With
    // lines of 5 and 2 and the first set to 3, the map holds just the first, with 3.
    for (const db::OrderItem& item : items_) {
        if (quantityOf(item.id) != item.quantity) quantities[item.id] = quantityOf(item.id);
    }
    // Raised before the first await, so a second save during the correction returns at the guard
    // above.
    saving_ = true;
    emit changed();
    QPointer<OrderDetailController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    OrderCorrectionService service(container_);
    try {
        co_await service.correct(orderId_, std::move(quantities), now);
        // The stored quantities are now those on screen.
        co_await load();
    } catch (...) {
        // A read that fails after the correction does not end up here, because load turns it into
        // error_ text and returns normally.
        if (self) {
            self->saving_ = false;
            emit self->changed();
        }
        throw;
    }
    // load also returns normally when the controller is gone, so the pointer is checked again
    // before members are touched.
    if (!self) co_return;
    saving_ = false;
    emit changed();
}

QString OrderDetailController::savedMessage() {
    return OrdersScreenText::tr("Order quantities updated and stock adjusted.");
}

}  // namespace vx
