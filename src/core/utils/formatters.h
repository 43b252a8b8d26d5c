#pragma once

#include "core/utils/money.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vx {

// The session and the provider container sit above the utilities: what reads
// them here (AppCurrency::forSession, Fmt::of) is defined with the currency's
// provider, core/providers/app_currency.h.
struct AppSession;
class ProviderContainer;

// The business's currency: its code as the session gives it (an ISO 4217 code
// such as "UGX") and the symbol shown in front of amounts.
struct AppCurrency {
    QString code;
    QString symbol;

    // The currency of a code; the symbol comes from symbolFor().
    static AppCurrency of(const QString& code);
    // The session's currency, or "UGX" without a session or when the session
    // names none. The root applies this at each of its builds.
    static AppCurrency forSession(const std::optional<AppSession>& session);

    // "$" for "USD", "€", "£", "KSh", "TSh", "RF", "R", "₦", "GH₵" for "EUR",
    // "GBP", "KES", "TZS", "RWF", "ZAR", "NGN", "GHS"; any other code stands for
    // itself. The comparison is exact: "usd" shows as "usd".
    static QString symbolFor(const QString& code);

    bool operator==(const AppCurrency&) const = default;
};

// Formatting of money, numbers and dates, always in the "en_US" form (","
// grouping, "." decimals, "-" sign, English month names) whatever the
// user's language.
//
// Numbers keep at most two decimals: the fraction times 100 is rounded half
// away from zero (0.125 gives "0.13", -0.125 "-0.13") and a carry goes into
// the whole part (1.996 gives "2"); trailing zeros of the fraction are
// dropped. A negative value has "-" in front of its digits, so in money it
// follows the symbol: "UGX -1,500". A value that rounds to nothing keeps its
// sign ("-0" for -0.004).
//
// An Fmt holds the currency it was made with; money() and compact() use its
// symbol. A screen makes its Fmt when it builds, so after a change of the
// currency it shows the new symbol from its next build on.
class Fmt {
public:
    explicit Fmt(AppCurrency currency = AppCurrency::of(QStringLiteral("UGX"))) : currency_(std::move(currency)) {}

    // The formatter of the current currency of the container (appCurrencyProvider).
    static Fmt of(ProviderContainer& container);

    const AppCurrency& currency() const { return currency_; }

    // The symbol, one space and the amount in the pattern "#,###.##": no
    // leading zero before the decimals ("UGX .5"), but 0 itself is "UGX 0".
    QString money(double amount) const;
    // The same for an amount of Money, rounded to cents exactly (half away
    // from zero, Money::roundedToCents): 1.005 gives "1.01", where the double
    // 1.005 (stored as 1.00499999...) gives "1". A negative amount that rounds
    // to nothing keeps its sign, as above.
    QString money(Money amount) const;

    // Short form for chart axes: the symbol, no space, at most three
    // significant digits and a K, M, B or T suffix ("$1.23M", "$1.5K",
    // "$12K"). The value is rounded to three significant digits before its
    // suffix is chosen, so 999,999 gives "$1M". Below a thousand there is no
    // suffix ("$999", "$12.5"); a negative value has its "-" after the symbol
    // ("$-1.5K"). No grouping.
    QString compact(double value) const;

    // The value in the pattern "#,##0.##": "0.5", "2", "1,234.57".
    static QString num(double value);

    // The time converted to local time, as "dd MMM yyyy" ("05 Mar 2024").
    // An invalid time gives the empty text.
    static QString date(const QDateTime& time);

    // The time converted to local time, as "dd MMM yyyy HH:mm" ("05 Mar 2024 01:30").
    // An invalid time gives the empty text.
    static QString dateTime(const QDateTime& time);

private:
    AppCurrency currency_;
};

}  // namespace vx
