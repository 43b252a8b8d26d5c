#pragma once

#include "presentation/placeholders/placeholder_screen.h"

namespace vx {

// Stand-in for the guided tour until its screen exists.

class TourGuideScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit TourGuideScreen(QWidget* parent = nullptr);
};

}  // namespace vx
