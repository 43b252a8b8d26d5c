#include "presentation/placeholders/core_screens.h"

namespace vx {

DashboardMenuScreen::DashboardMenuScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Main menu"), QStringLiteral("Dashboard"), QStringLiteral("DashboardMenuScreen"),
                        QStringLiteral("/dashboard"), {}, parent) {}

TourGuideScreen::TourGuideScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Guided tour"), QStringLiteral("Dashboard"), QStringLiteral("TourGuideScreen"),
                        QStringLiteral("/tour-guide"), {}, parent) {}

}  // namespace vx
