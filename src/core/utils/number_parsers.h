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

}  // namespace vx
