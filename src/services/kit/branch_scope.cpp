/*
 * Turns a session into a branch filter; an empty branch id becomes nullopt, never a filter
 * matching nothing.
 */
#include "services/kit/branch_scope.h"

namespace vx::kit {

bool seesEveryBranch(const AppSession& session) {
    return session.isAdmin() || !session.branchId || session.branchId->isEmpty();
}

std::optional<QString> scopedBranchId(const AppSession& session) {
    if (seesEveryBranch(session)) return std::nullopt;
    return session.branchId;
}

}  // namespace vx::kit
