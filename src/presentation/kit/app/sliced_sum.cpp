#include "presentation/kit/app/sliced_sum.h"

// The signals' class is made by moc from this file's header.
