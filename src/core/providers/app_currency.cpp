/*
 * Chooses the currency that amounts are formatted in: the session's, or UGX without a session or
 * with an empty code. Fmt::of() reads the provider's current value at each call.
 */
#include "core/providers/app_currency.h"

namespace vx {

AppCurrency AppCurrency::forSession(const std::optional<AppSession>& session) {
    if (!session || session->currency.isEmpty()) return of(QStringLiteral("UGX"));
    return of(session->currency);
}

const Provider<ValueNotifier<AppCurrency>> appCurrencyProvider{
    "appCurrencyProvider", [](ProviderContainer&) {
        return std::make_shared<ValueNotifier<AppCurrency>>(AppCurrency::of(QStringLiteral("UGX")));
    }};

Fmt Fmt::of(ProviderContainer& container) { return Fmt(container.read(appCurrencyProvider).value()); }

}  // namespace vx
