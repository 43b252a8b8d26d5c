// The shell's own pages: the main menu, and the tour guide.
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/tour/tour_guide_screen.h"

namespace vx::pages {

std::vector<PageDefinition> kitPages() {
    return {
        {.path = "/dashboard", .screen = "DashboardMenuScreen", .title = "Dashboard", .parent = "/dashboard",
         .build = screenOf<DashboardMenuScreen>()},
        {.path = "/tour-guide", .screen = "TourGuideScreen", .title = "Dashboard", .parent = "/dashboard",
         .build = screenOf<TourGuideScreen>()},
    };
}

}  // namespace vx::pages
