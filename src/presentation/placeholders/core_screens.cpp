#include "presentation/placeholders/core_screens.h"

namespace vx {

TourGuideScreen::TourGuideScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Guided tour"), QStringLiteral("Dashboard"), QStringLiteral("TourGuideScreen"),
                        QStringLiteral("/tour-guide"), {}, parent) {}

}  // namespace vx
