/*
 * Reads what a session may see of branch orders: two order lists, its own branch, a name lookup
 * and one order's items with a price to show. Both lists go through one query builder, which takes
 * the condition for the kind of order from the caller and the visibility term from the session.
 * The watches hand the plain readers to the database to be run again, so a watched list follows
 * the same rules as a direct read. The two loaders each gather their reads in a single job and
 * await its result.
 */
#include "services/pos/branch_order_lists.h"

#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"
#include "services/kit/branch_scope.h"

#include <map>
#include <utility>

namespace vx {

namespace {

// The term that narrows a list to what the session may see, with its argument.
// A user held to one branch by the kit's branch scope sees that branch's
// orders and an administrator every branch's. Here alone a user without a
// branch who is no administrator sees only the orders they placed, not every
// branch's: the lists are the reviewer's inbox, and only an administrator
// reviews as the main branch (worksAsMainBranch).
QString branchListTerm(const AppSession& session, std::vector<db::SqlValue>& args) {
    // The branch scope is asked before the administrator check, so a branch it returns narrows the
    // list whatever the role. The caller has already put the business id in args, so the value
    // appended here is the second and matches ?2.
    if (const std::optional<QString> branch = kit::scopedBranchId(session)) {
        args.emplace_back(*branch);
        return QStringLiteral(" AND branch_id = ?2");
    }
    if (session.isAdmin()) return QString();
    args.emplace_back(session.userId);
    return QStringLiteral(" AND user_id = ?2");
}

// The condition in kind is joined into the statement as text, not bound, so it must be fixed in
// the code and never be typed input. One that contains OR needs its own parentheses: AND binds
// tighter, and the business and deletion conditions would otherwise cover only part of it.
std::vector<db::Order> branchOrderList(db::Executor& ex, const db::OrdersTable& orders,
                                       const std::optional<AppSession>& session, const QString& kind) {
    if (!session) return {};
    std::vector<db::SqlValue> args{session->businessId};
    // branchListTerm also fills args while the text is built, so the query has to come after this
    // statement. For a user held to branch b1, ?1 is the business id and ?2 is b1.
    const QString sql = QStringLiteral("SELECT * FROM orders WHERE business_id = ?1 AND is_deleted = 0 AND ") + kind +
                        branchListTerm(*session, args) + QStringLiteral(" ORDER BY created_at DESC");
    std::vector<db::Order> out;
    for (const db::ResultRow& row : ex.query(sql, args)) out.push_back(orders.map(row));
    return out;
}

}  // namespace

std::vector<db::Order> branchRequestsOf(db::Executor& ex, const db::OrdersTable& orders,
                                        const std::optional<AppSession>& session) {
    // A BORD- order with is_return set is left out here and listed among the returns, so no order
    // stands in both lists.
    return branchOrderList(ex, orders, session, QStringLiteral("order_number LIKE 'BORD-%' AND is_return = 0"));
}

std::vector<db::Order> branchReturnsOf(db::Executor& ex, const db::OrdersTable& orders,
                                       const std::optional<AppSession>& session) {
    return branchOrderList(ex, orders, session, QStringLiteral("(is_return = 1 OR order_number LIKE 'RET-%')"));
}

db::QueryWatch watchBranchRequests(db::AppDatabase& database, std::optional<AppSession> session,
                                   std::function<void(std::vector<db::Order>)> onData,
                                   std::function<void(std::exception_ptr)> onError) {
    // The reader runs again after this function has returned, so it holds its own copies of the
    // table and the session. The list stays bound to that session: a change of user or branch
    // needs a new watch.
    const db::OrdersTable orders = database.orders();
    return database.watch<std::vector<db::Order>>(
        [orders, session](db::Executor& ex) { return branchRequestsOf(ex, orders, session); }, std::move(onData),
        std::move(onError));
}

db::QueryWatch watchBranchReturns(db::AppDatabase& database, std::optional<AppSession> session,
                                  std::function<void(std::vector<db::Order>)> onData,
                                  std::function<void(std::exception_ptr)> onError) {
    const db::OrdersTable orders = database.orders();
    return database.watch<std::vector<db::Order>>(
        [orders, session](db::Executor& ex) { return branchReturnsOf(ex, orders, session); }, std::move(onData),
        std::move(onError));
}

db::QueryWatch watchSessionBranch(db::AppDatabase& database, std::optional<AppSession> session,
                                  std::function<void(std::optional<db::Branche>)> onData,
                                  std::function<void(std::exception_ptr)> onError) {
    const db::BranchesTable branches = database.branches();
    return database.watch<std::optional<db::Branche>>(
        [branches, session](db::Executor& ex) { return sessionBranchOf(ex, branches, session); }, std::move(onData),
        std::move(onError));
}

QCoro::Task<BranchLookup> loadBranchLookup(db::AppDatabase& database, AppSession session) {
    auto job = [session](db::Executor& ex) {
        BranchLookup lookup;
        // Both name tables are read for the whole business, whatever the session's branch or role.
        const std::vector<db::SqlValue> args{session.businessId};
        for (const db::ResultRow& r :
             ex.query(QStringLiteral("SELECT id, name FROM branches WHERE business_id = ?1 ORDER BY rowid"), args)) {
            lookup.branchNames.insert(db::readColumn<QString>(r, QString(), "id"),
                                      db::readColumn<QString>(r, QString(), "name"));
        }
        for (const db::ResultRow& r :
             ex.query(QStringLiteral("SELECT id, name FROM users WHERE business_id = ?1 ORDER BY rowid"), args)) {
            lookup.userNames.insert(db::readColumn<QString>(r, QString(), "id"),
                                    db::readColumn<QString>(r, QString(), "name"));
        }
        return lookup;
    };
    BranchLookup lookup = co_await database.run(std::move(job));
    co_return lookup;
}

QCoro::Task<std::vector<ReviewItem>> loadReviewItems(db::AppDatabase& database, std::optional<AppSession> session,
                                                    QString orderId) {
    const db::OrderItemsTable items = database.orderItems();
    const db::PriceTiersTable tiers = database.priceTiers();
    auto job = [items, tiers, session, orderId](db::Executor& ex) {
        std::vector<ReviewItem> out;
        for (const db::ResultRow& r :
             ex.query(QStringLiteral("SELECT * FROM order_items WHERE order_id = ?1 ORDER BY rowid"), {orderId})) {
            ReviewItem entry;
            entry.item = items.map(r);
            out.push_back(std::move(entry));
        }
        bool needsLookup = false;
        // One item without a price above 0 is enough: prices 5 and 0 need the lookup, 5 and 3 do
        // not.
        for (const ReviewItem& e : out) needsLookup = needsLookup || e.item.unitPrice <= Money();
        // Without a session there is no business id to look prices up by, so unpriced items keep
        // the default price and no tier name. When every item has its price, the two further reads
        // are saved.
        if (!session || !needsLookup) {
            for (ReviewItem& e : out) {
                if (e.item.unitPrice > Money()) {
                    e.price = e.item.unitPrice;
                    e.tierName = e.item.priceTierName;
                }
            }
            return out;
        }

        // The active tiers of the order's products, highest minimum first, and
        // the base prices of their rows: two reads for the whole order.
        const std::vector<db::SqlValue> args{orderId, session->businessId};
        // Rows arrive highest minimum first and push_back keeps that order, so a product's last
        // tier is its lowest. The choice of a tier below depends on it.
        std::map<QString, std::vector<db::PriceTier>> tiersOf;
        for (const db::ResultRow& r : ex.query(
                 QStringLiteral("SELECT * FROM price_tiers WHERE business_id = ?2 AND is_active = 1 AND product_id IN "
                                "(SELECT product_id FROM order_items WHERE order_id = ?1) ORDER BY min_qty DESC, rowid"),
                 args)) {
            db::PriceTier tier = tiers.map(r);
            tiersOf[tier.productId].push_back(std::move(tier));
        }
        QHash<QString, Money> basePrices;
        for (const db::ResultRow& r : ex.query(
                 QStringLiteral("SELECT id, base_price FROM products WHERE business_id = ?2 AND id IN "
                                "(SELECT product_id FROM order_items WHERE order_id = ?1)"),
                 args)) {
            basePrices.insert(db::readColumn<QString>(r, QString(), "id"),
                              db::readColumn<Money>(r, QString(), "base_price"));
        }

        for (ReviewItem& e : out) {
            if (e.item.unitPrice > Money()) {
                e.price = e.item.unitPrice;
                e.tierName = e.item.priceTierName;
                continue;
            }
            const auto found = tiersOf.find(e.item.productId);
            if (found == tiersOf.end() || found->second.empty()) {
                // A product without a row in the business gives a default Money here, and the tier
                // name stays unset.
                e.price = basePrices.value(e.item.productId);
                continue;
            }
            // The lowest tier is the fallback, and the first tier whose minimum is reached
            // replaces it. With minimums 100, 50 and 10, a quantity of 60 takes the 50 tier, while
            // a quantity of 5 reaches none and keeps the 10 tier.
            const db::PriceTier* chosen = &found->second.back();
            for (const db::PriceTier& t : found->second) {
                if (t.minQty <= e.item.quantity) {
                    chosen = &t;
                    break;
                }
            }
            e.price = chosen->price;
            e.tierName = chosen->name;
        }
        return out;
    };
    std::vector<ReviewItem> loaded = co_await database.run(std::move(job));
    co_return loaded;
}

}  // namespace vx
