#pragma once

#include "presentation/placeholders/placeholder_screen.h"

namespace vx {

// Stand-ins for the main menu and the guided tour until their screens exist.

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
