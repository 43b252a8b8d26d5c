// The amount in words under the receipt's amount field, and the plural of
// each currency of the settings that ends it.
#include "services/sales/amount_in_words.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using sales::amountInWords;
using sales::currencyUnitPlural;
using sales::wholeNumberInWords;

// Amounts of zero or less give an empty text. An amount between 0 and 1 has no words for its whole
// part but still gets the ending, so 0.5 gives " Shillings Only" with its leading space. The
// fraction is cut, not rounded: 99.99 stays Ninety Nine. Million is the largest scale word, so
// 2000000000 reads as two thousand of them.
TEST(AmountInWords, WritesTheWholePartThenShillingsOnly) {
    const struct {
        const char* amount;
        const char* words;
    } cases[] = {
        {"0", ""},
        {"-5", ""},
        {"0.5", " Shillings Only"},
        {"1", "One Shillings Only"},
        {"99.99", "Ninety Nine Shillings Only"},
        {"20", "Twenty Shillings Only"},
        {"101", "One Hundred One Shillings Only"},
        {"110", "One Hundred Ten Shillings Only"},
        {"1000", "One Thousand Shillings Only"},
        {"1500.75", "One Thousand Five Hundred Shillings Only"},
        {"1234567", "One Million Two Hundred Thirty Four Thousand Five Hundred Sixty Seven Shillings Only"},
        {"2000000000", "Two Thousand Million Shillings Only"},
        {"999999999999", "Nine Hundred Ninety Nine Thousand Nine Hundred Ninety Nine Million Nine Hundred Ninety Nine "
                         "Thousand Nine Hundred Ninety Nine Shillings Only"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(amountInWords(Money::fromText(QString::fromLatin1(c.amount)), QStringLiteral("UGX")),
                  QString::fromLatin1(c.words))
            << c.amount;
}

// The code matches in either case, and an unknown or empty one falls back to Shillings. Rand and
// Naira take no s.
TEST(AmountInWords, EndsWithThePluralOfTheCurrencysLastWord) {
    const struct {
        const char* code;
        const char* plural;
    } cases[] = {
        {"UGX", "Shillings"}, {"KES", "Shillings"}, {"TZS", "Shillings"}, {"USD", "Dollars"}, {"EUR", "Euros"},
        {"RWF", "Francs"},    {"GBP", "Pounds"},    {"ZAR", "Rand"},      {"NGN", "Naira"},   {"GHS", "Cedis"},
        {"usd", "Dollars"},   {"XYZ", "Shillings"}, {"", "Shillings"},
    };
    for (const auto& c : cases) EXPECT_EQ(currencyUnitPlural(QString::fromLatin1(c.code)), c.plural) << c.code;

    // The plural stands even after One, and a zero amount stays empty whatever the currency.
    EXPECT_EQ(amountInWords(Money::fromWhole(25), QStringLiteral("USD")), "Twenty Five Dollars Only");
    EXPECT_EQ(amountInWords(Money::fromWhole(1), QStringLiteral("EUR")), "One Euros Only");
    EXPECT_EQ(amountInWords(Money(), QStringLiteral("USD")), "");
}

// Zero gives an empty text, and a group of zeroes inside a number adds nothing: 1000001 goes from
// its million straight to One, with no Thousand between.
TEST(AmountInWords, WholeNumbersHaveNoZeroWord) {
    EXPECT_EQ(wholeNumberInWords(0), "");
    EXPECT_EQ(wholeNumberInWords(19), "Nineteen");
    EXPECT_EQ(wholeNumberInWords(1000001), "One Million One");
    EXPECT_EQ(wholeNumberInWords(100000), "One Hundred Thousand");
}

}  // namespace
}  // namespace vx
