// The organisation: branches, users, departments and permissions, and the settings.
#include "presentation/admin/branch_list_screen.h"
#include "presentation/admin/branch_stats_screen.h"
#include "presentation/admin/branches_screen.h"
#include "presentation/admin/departments_screen.h"
#include "presentation/admin/permissions_screen.h"
#include "presentation/admin/settings_screen.h"
#include "presentation/admin/users_screen.h"
#include "presentation/kit/router/app_pages.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

// Builds the route table of the administration screens. Paths form a chain through their parents,
// so the statistics of a branch lead back to /branches/list, then /branches, then /dashboard.
// Settings is the entry without a permission key, and the permissions page also sets
// mainBranchOnly.
std::vector<PageDefinition> adminPages() {
    using namespace permission_keys;
    // Designated initialisers must follow the order in which PageDefinition declares its members,
    // so a new field goes in its declared place; those left out keep their defaults. Each build
    // function captures nothing and makes a new screen from the context's container without
    // passing a parent, so the caller has to place and own the widget.
    return {
        {.path = "/settings", .screen = "SettingsScreen", .title = "Settings", .parent = "/dashboard",
         .build = [](const PageContext& c) -> QWidget* { return new SettingsScreen(c.container); }},
        {.path = "/branches", .screen = "BranchesScreen", .permissionKey = kAdminBranches,
         .title = "Business Management", .parent = "/dashboard",
         .build = [](const PageContext& c) -> QWidget* { return new BranchesScreen(c.container); }},
        {.path = "/branches/list", .screen = "BranchListScreen", .permissionKey = kAdminBranches,
         .title = "Business Management", .parent = "/branches", .backLabel = "Business Management",
         .build = [](const PageContext& c) -> QWidget* { return new BranchListScreen(c.container); }},
        {.path = "/branches/:id/stats", .screen = "BranchStatsScreen", .permissionKey = kReportsView,
         .title = "Business Management", .parent = "/branches/list", .args = {fromPath("branchId", "id")},
         .build = [](const PageContext& c) -> QWidget* {
             // The name asked for here must match the one given to fromPath above, which takes it
             // from the :id part: /branches/b7/stats gives "b7". A missing argument becomes an
             // empty id.
             return new BranchStatsScreen(c.container, c.match.argument(QStringLiteral("branchId")).value_or(QString()));
         }},
        {.path = "/users", .screen = "UsersScreen", .permissionKey = kAdminUsers, .title = "Business Management",
         .parent = "/branches", .backLabel = "Business Management",
         .build = [](const PageContext& c) -> QWidget* { return new UsersScreen(c.container); }},
        {.path = "/departments", .screen = "DepartmentsScreen", .permissionKey = kAdminDepartments,
         .title = "Business Management", .parent = "/branches", .backLabel = "Business Management",
         .build = [](const PageContext& c) -> QWidget* { return new DepartmentsScreen(c.container); }},
        {.path = "/permissions", .screen = "PermissionsScreen", .permissionKey = kAdminPermissions,
         .mainBranchOnly = true, .title = "Business Management", .parent = "/dashboard",
         .build = [](const PageContext& c) -> QWidget* { return new PermissionsScreen(c.container); }},
    };
}

}  // namespace vx::pages
