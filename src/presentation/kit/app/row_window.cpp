#include "presentation/kit/app/row_window.h"

// The signals' class is made by moc from this file's header.
