#pragma once

// The orders list of the business's branch stock requests, their deletion,
// and the load of one order with its lines.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

namespace vx {

// Up to a limit of the listed orders, newest first, and whether more follow.
struct OrderListPage {
    std::vector<db::Order> orders;
    bool more = false;

    // The later page's orders after these, and whether more follow it.
    void append(OrderListPage&& later);
};

// One order with its lines in the order stored.
struct OrderDetail {
    db::Order order;
    std::vector<db::OrderItem> items;
};

class OrdersService {
public:
    explicit OrdersService(ProviderContainer& container) : container_(container) {}

    // The stock requests of the session's business (numbers "BORD-…", not
    // returns, not deleted) of every branch, newest first: `limit` of them
    // from `offset` and whether there are more. Delivered at once and again
    // after every committed write to the orders.
    static db::QueryWatch watchRequests(db::AppDatabase& database, const AppSession& session, qint64 offset,
                                        qint64 limit,
                                        std::function<void(OrderListPage)> onData,
                                        std::function<void(std::exception_ptr)> onError);

    // Soft-deletes the order of the session's business. A request still
    // holding reserved stock gives each line's quantity back to the product
    // row the line names and clears the reservation. The order is read again
    // inside the transaction, so an order already deleted is left as it is and
    // nothing is given back twice; every changed row is queued in the same
    // transaction, with `now` as the time of every change; afterwards a
    // synchronisation starts without being waited for. Throws, storing
    // nothing: without a session; for a user who is not an administrator;
    // notFound() when the business has no such order; for a completed order;
    // the kit's stock ceiling message when a product row would rise past
    // 999,999 with its reservation back; any failure of the database.
    QCoro::Task<void> deleteOrder(QString orderId, QDateTime now);

    // The order of the session's business that is not deleted, with its lines.
    // Throws notFound() when there is none (or no session).
    QCoro::Task<OrderDetail> load(QString orderId);

    // "Order not found"
    static QString notFound();

private:
    ProviderContainer& container_;
};

}  // namespace vx
