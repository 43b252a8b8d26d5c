#include "presentation/placeholders/core_screens.h"

namespace vx {

SplashScreen::SplashScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Vorlitrex"), {}, QStringLiteral("SplashScreen"), QStringLiteral("/splash"), {},
                        parent) {}

LoginScreen::LoginScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Sign in"), {}, QStringLiteral("LoginScreen"), QStringLiteral("/login"), {},
                        parent) {}

RegisterScreen::RegisterScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Register"), {}, QStringLiteral("RegisterScreen"), QStringLiteral("/register"),
                        {}, parent) {}

DashboardMenuScreen::DashboardMenuScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Main menu"), QStringLiteral("Dashboard"), QStringLiteral("DashboardMenuScreen"),
                        QStringLiteral("/dashboard"), {}, parent) {}

TourGuideScreen::TourGuideScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Guided tour"), QStringLiteral("Dashboard"), QStringLiteral("TourGuideScreen"),
                        QStringLiteral("/tour-guide"), {}, parent) {}

}  // namespace vx
