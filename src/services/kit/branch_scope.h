#pragma once

// Which branches' rows a session sees, once for the whole application. The
// transactions ledger, the finance registers, the dashboard's sales, the
// sales report, the payment-method ledgers, the expenses list, a branch's
// statistics and the main menu's two lists all keep to it; the branch order
// lists too, but show a user without a branch who is no administrator only
// the orders they placed.
//
// A user with the role "admin", or without a branch (none, or an empty
// branch id as a server or an older session may give), works as the main
// branch and sees every branch of the business; any other user sees the rows
// of their own branch.

#include "core/providers/app_session.h"

#include <QString>

#include <optional>

namespace vx::kit {

// Whether the session sees every branch.
bool seesEveryBranch(const AppSession& session);

// The one branch whose rows the session sees; none when it sees every branch.
std::optional<QString> scopedBranchId(const AppSession& session);

}  // namespace vx::kit
