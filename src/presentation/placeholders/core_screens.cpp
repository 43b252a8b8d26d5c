#include "presentation/placeholders/core_screens.h"
