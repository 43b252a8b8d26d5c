/*
 * Finds the branch name for the stock report's heading with one read, matched on both branch id
 * and business, so a branch id belonging to another business yields an empty name, just like a
 * missing row.
 */
#include "services/products/stock_report_heading.h"

#include "data/local/tables/branches_table.h"
#include "data/local/stock_days.h"

#include <optional>
#include <utility>

namespace vx::stock {

QCoro::Task<QString> stockReportBranchName(db::AppDatabase& database, AppSession session) {
    const StockViewer viewer = viewerOf(session);
    if (viewer.admin || !viewer.branchId) co_return QString();
    db::Query q;
    q.where = database.branches().id().equals(*viewer.branchId) &&
              database.branches().businessId().equals(session.businessId);
    const std::optional<db::Branche> branch = co_await database.getSingleOrNull(database.branches(), std::move(q));
    co_return branch ? branch->name : QString();
}

}  // namespace vx::stock
