#pragma once

// How the manufacturing forms read what is typed: through the shared
// readers, refused with the forms' own words where the readers' would not
// fit ("Enter a valid number", "Enter a number above zero"), and with the
// readers' own words for a number that is negative or too large. Decimal
// quantities (a bill's quantity per unit, a record's quantity, an order's
// bags) are read as the amount reader reads an amount (up to four decimals,
// exact) and held to the stock ceiling, whole quantities by the quantity
// reader; nothing guessed.

#include "core/utils/money.h"
#include "core/utils/number_parsers.h"

#include <QString>

namespace vx::mfg {

// "Enter a valid number"
QString validNumberMessage();
// "Enter a number above zero"
QString aboveZeroMessage();

// A price or a cost of 0 or more, at most kMaxEnteredAmount.
FieldReading<Money> readNotNegative(const QString& text);
// A decimal quantity of 0 or more, at most the stock ceiling.
FieldReading<Money> readQuantityNotNegative(const QString& text);
// A decimal quantity above 0, at most the stock ceiling.
FieldReading<Money> readAboveZero(const QString& text);
// A whole quantity of 0 up to the stock ceiling.
FieldReading<qint64> readWholeQuantity(const QString& text);

}  // namespace vx::mfg
