#pragma once

// The product rows that a branch order's review or correction reads and
// writes, inside the caller's transaction: a product's main row (no branch)
// and a branch's copy of it are the live rows of the session's business with
// exactly the same name.

#include "core/providers/session_provider.h"
#include "data/local/executor.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/products_table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vx::pos {

class BranchStockRows {
public:
    // `now` is the time of every change written through this object.
    BranchStockRows(db::Executor& ex, const AppSession& session, QDateTime now)
        : ex_(ex), session_(session), now_(std::move(now)) {}

    // The row of the session's business with that id, deleted or not.
    std::optional<db::Product> byId(const QString& id) const;

    // The rows a branch order's line moves (data/local/branch_order_rows.h),
    // `named` the row the line names: the head office's side, the named row
    // or, for a return of a branch row, the main row that the branch row
    // stands for (none when no main row answers: the return cannot move);
    // and the branch's side, its row that receives a request's goods or gives
    // a return's (none: a request makes it). Once approved, an order's other
    // side is the row its approval moved, while that row is live: a
    // correction moves the same two rows.
    std::optional<db::Product> mainSide(const db::Order& order, const db::OrderItem& item,
                                        const db::Product& named) const;
    std::optional<db::Product> branchSide(const db::Order& order, const db::OrderItem& item, const db::Product& named,
                                          const QString& branchId) const;

    // Stores the row's new stock and queues it with "id", "business_id",
    // ("branch_id",) "quantity" and "updated_at". A rise past the ceiling is
    // refused (kit::checkedStock), never cut; the callers refuse a stock
    // below 0 with their own messages before they get here.
    void setStock(db::Product row, qint64 quantity, bool withBranch) const;

    // A copy of `source` for the branch, holding `quantity` (refused past the
    // ceiling), queued as created. Gives its id.
    QString createCopy(const db::Product& source, const QString& branchId, qint64 quantity) const;

private:
    std::optional<db::Product> byIdOrNone(const std::optional<QString>& id) const;

    db::Executor& ex_;
    const AppSession& session_;
    QDateTime now_;
    db::ProductsTable table_;
};

}  // namespace vx::pos
