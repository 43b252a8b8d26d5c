#pragma once

// What the point of sale's branch orders and the inventory hub share: the
// session's branch row, whether the session works as the main branch, and
// how many stock requests wait for the main branch.

#include "core/providers/app_session.h"
#include "data/local/app_database.h"
#include "data/local/tables/branches_table.h"

#include <QCoroTask>

#include <optional>

namespace vx {

// The `branches` row of the session's branch id; none without a session,
// without a branch id, or when no row has that id.
std::optional<db::Branche> sessionBranchOf(db::Executor& ex, const db::BranchesTable& branches,
                                           const std::optional<AppSession>& session);

// Whether the session works as the main branch on the branch orders screen:
// an administrator without a branch, or whose branch row is known and main.
bool worksAsMainBranch(const std::optional<AppSession>& session, const std::optional<db::Branche>& branch);

// The pending stock requests of every branch of the business, for a session
// that works as the main branch; 0 for everybody else.
QCoro::Task<qint64> pendingRequestCount(db::AppDatabase& database, std::optional<AppSession> session);

}  // namespace vx
