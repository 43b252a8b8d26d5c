/*
 * Counts the stock requests waiting for the main branch. The session's branch id is resolved to
 * its row, that row decides whether the session acts as the main branch, and the orders are
 * counted only if it does; all three steps run in one database job.
 */
#include "services/kit/branch_requests.h"

#include "data/local/table.h"

namespace vx {

std::optional<db::Branche> sessionBranchOf(db::Executor& ex, const db::BranchesTable& branches,
                                           const std::optional<AppSession>& session) {
    if (!session || !session->branchId) return std::nullopt;
    db::Query byId;
    byId.where = branches.id().equals(*session->branchId);
    return ex.getSingleOrNull(branches, byId);
}

bool worksAsMainBranch(const std::optional<AppSession>& session, const std::optional<db::Branche>& branch) {
    if (!session || !session->isAdmin()) return false;
    // With no branch id the row does not matter; with one, a row that was not found gives false.
    if (!session->branchId) return true;
    return branch && branch->id == *session->branchId && branch->isMain;
}

QCoro::Task<qint64> pendingRequestCount(db::AppDatabase& database, std::optional<AppSession> session) {
    const db::BranchesTable branches = database.branches();
    auto job = [branches, session](db::Executor& ex) -> qint64 {
        if (!session) return 0;
        const std::optional<db::Branche> branch = sessionBranchOf(ex, branches, session);
        if (!worksAsMainBranch(session, branch)) return 0;
        // COUNT(*) without GROUP BY yields one row even when no order matches, so at(0) below has
        // a row to read.
        const auto rows = ex.query(QStringLiteral("SELECT COUNT(*) AS n FROM orders WHERE business_id = ?1 "
                                                  "AND order_number LIKE 'BORD-%' AND is_return = 0 "
                                                  "AND status = 'pending' AND is_deleted = 0"),
                                   {session->businessId});
        return db::readColumn<qint64>(rows.at(0), QString(), "n");
    };
    const qint64 count = co_await database.run(std::move(job));
    co_return count;
}

}  // namespace vx
