#pragma once

#include "presentation/placeholders/placeholder_screen.h"

namespace vx {

// Stand-ins for the entry pages, the main menu and the guided tour until
// their screens exist.

class SplashScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);
};

class LoginScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);
};

class RegisterScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget* parent = nullptr);
};

class DashboardMenuScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit DashboardMenuScreen(QWidget* parent = nullptr);
};

class TourGuideScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit TourGuideScreen(QWidget* parent = nullptr);
};

}  // namespace vx
