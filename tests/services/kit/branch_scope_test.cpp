// The one branch-scope rule: a user with the role "admin", or without a
// branch (none or an empty id), works as the main branch and sees every
// branch; any other user sees their own branch.
#include "services/kit/branch_scope.h"

#include "session_builder.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(BranchScope, AdminsAndUsersWithoutABranchSeeEveryBranchOthersTheirOwn) {
    const struct {
        const char* name;
        AppSession session;
        std::optional<QString> scoped;  // none: every branch
    } cases[] = {
        {"an admin of a branch", test::anAdmin().branch(QString("br1")), std::nullopt},
        {"an admin without a branch", test::anAdmin(), std::nullopt},
        {"a manager without a branch", test::anEmployee().role("manager"), std::nullopt},
        {"an employee with an empty branch", test::anEmployee().branch(QString("")), std::nullopt},
        {"an employee of a branch", test::anEmployee().branch(QString("br1")), QString("br1")},
        {"a business role of a branch", test::anEmployee().role("r-acc").branch(QString("br2")), QString("br2")},
        {"\"Admin\" is no admin", test::anEmployee().role("Admin").branch(QString("br1")), QString("br1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::scopedBranchId(c.session), c.scoped);
        EXPECT_EQ(kit::seesEveryBranch(c.session), !c.scoped.has_value());
    }
}

}  // namespace
}  // namespace vx
