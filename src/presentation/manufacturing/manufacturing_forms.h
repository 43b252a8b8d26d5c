#pragma once

// How the manufacturing forms read what is typed: through the shared
// readers, refused with the forms' own words. Decimal quantities (a bill's
// quantity per unit, a record's quantity) are read as the amount reader reads
// an amount (up to four decimals, exact), whole quantities by the quantity
// reader; nothing negative, nothing guessed.

#include "core/utils/money.h"
#include "core/utils/number_parsers.h"

#include <QString>

namespace vx::mfg {

// "Enter a valid number"
QString validNumberMessage();
// "Enter a number above zero"
QString aboveZeroMessage();

// A price, a cost or a decimal quantity of 0 or more.
FieldReading<Money> readNotNegative(const QString& text);
// A decimal quantity above 0.
FieldReading<Money> readAboveZero(const QString& text);
// A whole quantity of 0 up to the stock ceiling.
FieldReading<qint64> readWholeQuantity(const QString& text);

}  // namespace vx::mfg
