// The entry pages: what a user sees before signing in, outside the shell.
#include "presentation/auth/login_screen.h"
#include "presentation/auth/register_screen.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/splash/splash_screen.h"

namespace vx::pages {

std::vector<PageDefinition> entryPages() {
    return {
        {.path = "/splash", .screen = "SplashScreen", .build = screenOf<splash::SplashScreen>(), .inShell = false},
        {.path = "/login", .screen = "LoginScreen", .build = screenOf<auth::LoginScreen>(), .inShell = false},
        {.path = "/register", .screen = "RegisterScreen", .build = screenOf<auth::RegisterScreen>(), .inShell = false},
    };
}

}  // namespace vx::pages
