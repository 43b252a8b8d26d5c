#include "core/providers/value_notifier.h"

// The meta-object code of ValueNotifierBase is generated for this file.
