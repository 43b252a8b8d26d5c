/*
 * Lists a business's branch stock requests page by page, loads one order with its items, and
 * deletes orders that are not completed. Lookups include the session's business, so an order of
 * another business is reported as not found. A deletion only marks the order's row; if the order
 * had stock reserved, its units first go back to the products in the same transaction. The work
 * runs in lambdas that hold copies of their inputs, because the database runs them apart from the
 * calling method.
 */
#include "services/pos/orders_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/products_table.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/pos/order_correction.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <optional>
#include <utility>

namespace vx {

namespace {

struct OrdersText {
    Q_DECLARE_TR_FUNCTIONS(Orders)
};

// Gives the newest requests first. A return is left out even if its number starts with "BORD-",
// and a number such as "bord-17" is found through the second range.
db::Query listedRequests(const db::OrdersTable& orders, const QString& businessId) {
    db::Query q;
    // LIKE ignores case, so it cannot use the index of numbers by itself; the
    // two ranges of numbers starting with "B" or "b" let it read those alone
    // instead of every sale of the business.
    const auto number = orders.orderNumber();
    const db::Expr startsWithB =
        (number.isBiggerOrEqualValue(QStringLiteral("B")) && number.isSmallerThanValue(QStringLiteral("C"))) ||
        (number.isBiggerOrEqualValue(QStringLiteral("b")) && number.isSmallerThanValue(QStringLiteral("c")));
    q.where = orders.businessId().equals(businessId) && startsWithB && number.like(QStringLiteral("BORD-%")) &&
              orders.isReturn().equals(false) && orders.isDeleted().equals(false);
    q.orderBy = {orders.createdAt().desc()};
    return q;
}

struct OrderDeletion {
    AppSession session;
    QString orderId;
    QDateTime now;
};

// Runs inside the caller's transaction: an exception at a later item also takes back the stock
// already returned for earlier ones.
void writeDeletion(db::Executor& ex, const OrderDeletion& w) {
    const db::OrdersTable orders;
    const db::OrderItemsTable items;
    const db::ProductsTable products;

    db::Query byId;
    byId.where = orders.id().equals(w.orderId) && orders.businessId().equals(w.session.businessId);
    const std::optional<db::Order> order = ex.getSingleOrNull(orders, byId);
    if (!order) throw Exception(OrdersService::notFound());
    // Deleted already (by an earlier press, another screen or the server).
    if (order->isDeleted) return;
    if (order->status == QLatin1String("completed")) {
        throw Exception(OrdersText::tr("A completed order cannot be deleted."));
    }

    // A reservation given back is booked on today (a pending order moves nothing else).
    if (order->stockReserved) {
        db::Query itemsOf;
        itemsOf.where = items.orderId().equals(order->id);
        for (const db::OrderItem& item : ex.select(items, itemsOf)) {
            db::Query productById;
            productById.where =
                products.id().equals(item.productId) && products.businessId().equals(w.session.businessId);
            // Read anew for each item, so two items of the same product add up: from a stock of
            // 10, items of 3 and 4 units write 13 and then 17.
            std::optional<db::Product> product = ex.getSingleOrNull(products, productById);
            // A product whose row is gone has nowhere to take the units back; it is passed over
            // and does not stop the deletion.
            if (!product) continue;
            db::ProductsCompanion stock;
            // The sum goes through the kit's stock check, which refuses a stock above the ceiling;
            // the order then stays undeleted with its reservation.
            stock.quantity = kit::checkedStock(product->name, product->quantity + item.quantity);
            kit::updateQueued(ex, w.session, products, product->id, stock, w.now);
        }
    }

    db::OrdersCompanion changed;
    changed.isDeleted = true;
    if (order->stockReserved) {
        // Cleared together with the deletion mark, so the row no longer claims units that have
        // just been given back.
        changed.stockReserved = false;
        kit::updateQueued(ex, w.session, orders, order->id, changed, w.now,
                          {orders.id(), orders.businessId(), orders.isDeleted(), orders.stockReserved()});
    } else {
        kit::updateQueued(ex, w.session, orders, order->id, changed, w.now);
    }
}

}  // namespace

QString OrdersService::notFound() { return OrderCorrectionService::notFound(); }

// Pages must be appended in list order: whether more follow is taken from the later page alone.
// The rows are moved out of `later`, which should not be used afterwards.
void OrderListPage::append(OrderListPage&& later) {
    orders.insert(orders.end(), std::make_move_iterator(later.orders.begin()),
                  std::make_move_iterator(later.orders.end()));
    more = later.more;
}

db::QueryWatch OrdersService::watchRequests(db::AppDatabase& database, const AppSession& session, qint64 offset,
                                            qint64 limit,
                                            std::function<void(OrderListPage)> onData,
                                            std::function<void(std::exception_ptr)> onError) {
    const db::OrdersTable orders = database.orders();
    db::Query q = listedRequests(orders, session.businessId);
    // One more than asked tells whether more follow.
    q.limit = limit + 1;
    q.offset = offset;
    return database.watch<OrderListPage>(
        [orders, q, limit](db::Executor& ex) {
            OrderListPage page;
            page.orders = ex.select(orders, q);
            if (qint64(page.orders.size()) > limit) {
                page.orders.resize(std::size_t(limit));
                page.more = true;
            }
            return page;
        },
        std::move(onData), std::move(onError));
}

QCoro::Task<void> OrdersService::deleteOrder(QString orderId, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    // Checked before anything is read, so a user who is not an administrator gets this refusal
    // even for an order that does not exist.
    kit::requireAdmin(session, OrdersText::tr("Only an administrator can delete an order."));

    OrderDeletion write{.session = session, .orderId = std::move(orderId), .now = std::move(now)};
    auto body = [write](db::Executor& ex) { writeDeletion(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after an order's deletion")));
    co_await std::move(writing);
}

QCoro::Task<OrderDetail> OrdersService::load(QString orderId) {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) throw Exception(notFound());
    db::AppDatabase& database = container.read(db::dbProvider);
    const db::OrdersTable orders = database.orders();
    const db::OrderItemsTable items = database.orderItems();
    const QString businessId = session->businessId;
    // A missing order is handed back as an empty result and turned into the exception after the
    // co_await. No session, an unknown id, another business's order and a deleted one all end in
    // the same message.
    auto job = [orders, items, businessId, orderId](db::Executor& ex) -> std::optional<OrderDetail> {
        db::Query byId;
        byId.where = orders.id().equals(orderId) && orders.businessId().equals(businessId) &&
                     orders.isDeleted().equals(false);
        std::optional<db::Order> order = ex.getSingleOrNull(orders, byId);
        if (!order) return std::nullopt;
        db::Query itemsOf;
        itemsOf.where = items.orderId().equals(orderId);
        // The items are selected by the captured orderId, not through `order`, which has been
        // moved from by then.
        return OrderDetail{std::move(*order), ex.select(items, itemsOf)};
    };
    std::optional<OrderDetail> detail = co_await database.run(std::move(job));
    if (!detail) throw Exception(notFound());
    OrderDetail found = std::move(*detail);
    co_return found;
}

}  // namespace vx
