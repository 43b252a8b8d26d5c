#pragma once

// The application core's own screens; each lives in its folder.
#include "presentation/kit/tour/tour_guide_screen.h"
