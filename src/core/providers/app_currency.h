#pragma once

// The currency of the session in use, as the screens format their amounts.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "core/utils/formatters.h"

namespace vx {

// The process's current currency. The root sets it from the session at each
// of its builds, before anything else is built; screens read it when they
// build and format with Fmt::of() of it. Starts at "UGX".
extern const Provider<ValueNotifier<AppCurrency>> appCurrencyProvider;

}  // namespace vx
