#include "presentation/kit/placeholders/core_screens.h"
