#pragma once

// What the branch orders screen reads: the stock requests and the returns a
// session may see, the session's own branch, the count of requests waiting
// for the main branch, the names of branches and users, and the items of one
// order with their reference prices.

#include "core/providers/app_session.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "services/kit/branch_requests.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

// The stock requests ("BORD-", not returns, not deleted) of the session's
// business, newest first: every branch's for an administrator, the session's
// branch's for another user with a branch (kit/branch_scope.h), the user's own
// for another user without one (an empty branch id being none). None without
// a session.
std::vector<db::Order> branchRequestsOf(db::Executor& ex, const db::OrdersTable& orders,
                                        const std::optional<AppSession>& session);

// The returns (`is_return` set or "RET-"), under the same rule, newest first.
std::vector<db::Order> branchReturnsOf(db::Executor& ex, const db::OrdersTable& orders,
                                       const std::optional<AppSession>& session);

// The requests (branchRequestsOf) and the returns (branchReturnsOf) the
// session may see, delivered at once and again after every committed write
// to the orders.
db::QueryWatch watchBranchRequests(db::AppDatabase& database, std::optional<AppSession> session,
                                   std::function<void(std::vector<db::Order>)> onData,
                                   std::function<void(std::exception_ptr)> onError);
db::QueryWatch watchBranchReturns(db::AppDatabase& database, std::optional<AppSession> session,
                                  std::function<void(std::vector<db::Order>)> onData,
                                  std::function<void(std::exception_ptr)> onError);

// The session's branch row (sessionBranchOf), delivered at once and again
// after every committed write to the branches.
db::QueryWatch watchSessionBranch(db::AppDatabase& database, std::optional<AppSession> session,
                                  std::function<void(std::optional<db::Branche>)> onData,
                                  std::function<void(std::exception_ptr)> onError);

// Branch and user names by id, of the session's business.
struct BranchLookup {
    QHash<QString, QString> branchNames;
    QHash<QString, QString> userNames;
};
QCoro::Task<BranchLookup> loadBranchLookup(db::AppDatabase& database, AppSession session);

// One item of an order as the review shows it: the reference price of one
// unit (display only; 0 when none is known) and the tier that gave it.
struct ReviewItem {
    db::OrderItem item;
    Money price;
    std::optional<QString> tierName;
};

// The items of the order, in stored order, each with its reference price:
// the item's own price when above 0; otherwise, with a session, the active
// tier of its product in the session's business with the highest minimum
// quantity at most the stored quantity (the lowest tier when none is), or the
// base price of the product row of the business; none without a session.
QCoro::Task<std::vector<ReviewItem>> loadReviewItems(db::AppDatabase& database, std::optional<AppSession> session,
                                                    QString orderId);

}  // namespace vx
