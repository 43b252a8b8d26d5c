// Manufacturing orders, bills of materials and their records.
#include "presentation/kit/router/app_pages.h"
#include "presentation/manufacturing/manufacturing_workspace_screen.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

// The area has one page. It is tied to kProductsCreate rather than to a permission of its own, and
// names /dashboard as the page above it.
std::vector<PageDefinition> manufacturingPages() {
    using namespace permission_keys;
    return {
        {.path = "/manufacturing", .screen = "ManufacturingScreen", .permissionKey = kProductsCreate,
         .title = "Manufacturing", .parent = "/dashboard", .build = screenOf<mfg::ManufacturingScreen>()},
    };
}

}  // namespace vx::pages
