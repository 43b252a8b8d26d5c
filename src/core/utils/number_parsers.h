#pragma once

// How the forms read the numbers typed into their fields. Each field names
// the read it uses; amounts become Money at once, so no form keeps a double.

#include "core/utils/money.h"

#include <QString>

#include <optional>

namespace vx {

// The plain parse: the text as a number ("1.5", " 2 ", "1e3"); 0 when it is
// not one, so "1,000" and "UGX 5" give 0.
double plainNumberOf(const QString& text);

// The money value: every character other than the digits, "." and "-" is
// removed ("UGX 1,500" gives 1500) and the rest is parsed as a decimal number.
// Text that does not parse then ("1.2.3", "", "--5"), or gives a number that
// Money cannot hold, gives 0.
Money moneyValueOf(const QString& text);

// A quantity typed as an amount: the money value rounded to the nearest whole
// number, halves away from zero, and at least 1 ("2.5" gives 3, "0" and "abc"
// give 1).
qint64 quantityValueOf(const QString& text);

// The strict amount: after trimming, an optional sign, digits with an optional
// decimal point and fraction (".5" and "5." included), and an optional
// exponent; no grouping separator, no currency sign, no "NaN" or "Infinity".
// None when the text is not of that form, or when the number is not finite
// or beyond what Money holds. The sign is kept: "-5" gives -5.
std::optional<Money> strictAmountOf(const QString& text);

// --- The fields a person types numbers into ---------------------------------
//
// Every amount and quantity field reads its text through readAmountField or
// readQuantityField: a text that is not a number in range gives the field's
// message instead of a value, and the form shows that message beside the
// field and refuses to go on. Nothing is guessed: "abc", "5O0", "1e400",
// "inf" and "1.250.000" are refused, not read as 0 or another number.

// The largest amount a person may type into any field: 999,999,999,999 of
// the currency, far above any shop's figure and far below what Money holds,
// so that totals of many lines stay in range.
inline constexpr Money kMaxEnteredAmount = Money::fromUnits(999'999'999'999LL * Money::kUnitsPerWhole);

// The stock ceiling: the highest stock a product row holds, and so the
// largest quantity a person may type.
inline constexpr qint64 kMaxQuantity = 999'999;

// What a field's text gave: its value, or the message to show beside it.
template <class T>
struct FieldReading {
    std::optional<T> value;
    QString message;  // empty when the text was read

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
};

struct AmountRules {
    bool required = true;       // blank text: false gives 0, true refuses it
    bool allowZero = true;      // false: 0 is refused (a payment, a price)
    bool allowNegative = false;  // true only where a change may go down (a correction)
};

// An amount as a person types it: digits, optionally grouped by "," in
// threes ("1,500,000"), an optional "." with up to four decimals, a leading
// "-" where the rules allow it; blanks around it are ignored. No exponent,
// currency sign or other grouping. At most kMaxEnteredAmount either way.
FieldReading<Money> readAmountField(const QString& text, AmountRules rules = {});

struct QuantityRules {
    bool required = true;       // blank text: false gives `minimum`, true refuses it
    qint64 minimum = 1;         // 0 where a line may be emptied, 1 for a purchase or sale line
    qint64 maximum = kMaxQuantity;
};

// A whole quantity: digits, optionally grouped by "," in threes; a decimal
// part other than zeros is refused ("2.5"), as is anything outside
// minimum..maximum.
FieldReading<qint64> readQuantityField(const QString& text, QuantityRules rules = {});

// The messages the readers give, for tests and forms that word a refusal the same way.
QString amountNotANumberMessage();
QString amountTooLargeMessage();
QString amountNegativeMessage();    // "The amount cannot be negative"
QString quantityTooLargeMessage();
QString quantityNegativeMessage();  // "The quantity cannot be negative"

}  // namespace vx
