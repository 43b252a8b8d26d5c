#pragma once

// A payment's amount written out in English words, as the payment receipt
// shows it under the amount field: "One Thousand Two Hundred Shillings Only".

#include "core/utils/money.h"

#include <QString>

namespace vx::sales {

// A whole number of 0 or more in words: ones up to "Nineteen", tens from
// "Twenty", then " Hundred", " Thousand" and " Million" (the largest word, so
// a thousand millions are "One Thousand Million"). Words are joined by single
// blanks, without "and", hyphens or commas; 0 gives the empty text.
QString wholeNumberInWords(qint64 n);

// The word that names several units of the currency: the plural of the last
// word of the currency's name in the settings' list ("Shillings" for UGX, KES
// and TZS, "Dollars" for USD, "Euros" for EUR). A code the list does not hold
// takes "Shillings", the unit of the default currency.
QString currencyUnitPlural(const QString& currencyCode);

// The amount's whole part (the fraction cut off, not rounded) in words,
// followed by a blank, the currency's plural and " Only". An amount of 0 or
// below gives the empty text; one below 1 gives the ending alone, with its
// leading blank (" Shillings Only").
QString amountInWords(Money amount, const QString& currencyCode);

}  // namespace vx::sales
