// The entry pages: what a user sees before signing in, outside the shell.
#include "presentation/auth/login_screen.h"
#include "presentation/auth/register_screen.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/splash/splash_screen.h"

namespace vx::pages {

std::vector<PageDefinition> entryPages() {
    return {
        {.path = "/splash", .screen = "SplashScreen", .build = screenOf<splash::SplashScreen>(), .inShell = false},
        // "?email=" fills the address in, for a sign-in again to the same account.
        {.path = "/login",
         .screen = "LoginScreen",
         .args = {fromQuery("email", "email")},
         .build = [](const PageContext& c) -> QWidget* {
             return new auth::LoginScreen(c.container, c.match.argument(QStringLiteral("email")));
         },
         .inShell = false},
        {.path = "/register", .screen = "RegisterScreen", .build = screenOf<auth::RegisterScreen>(), .inShell = false},
    };
}

}  // namespace vx::pages
