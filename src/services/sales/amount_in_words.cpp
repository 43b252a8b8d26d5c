#include "services/sales/amount_in_words.h"

#include <array>

namespace vx::sales {

namespace {

struct CurrencyUnit {
    const char16_t* code;
    const char16_t* plural;
};

// The currencies a business can choose in the settings, with the plural of
// the last word of each name ("Ugandan Shilling", "US Dollar", "Euro", ...).
// The rand and the naira keep their form in the plural.
constexpr std::array<CurrencyUnit, 10> kCurrencyUnits = {{
    {u"UGX", u"Shillings"},
    {u"USD", u"Dollars"},
    {u"KES", u"Shillings"},
    {u"TZS", u"Shillings"},
    {u"RWF", u"Francs"},
    {u"EUR", u"Euros"},
    {u"GBP", u"Pounds"},
    {u"ZAR", u"Rand"},
    {u"NGN", u"Naira"},
    {u"GHS", u"Cedis"},
}};

constexpr std::array<const char*, 20> kOnes = {
    "",        "One",     "Two",       "Three",    "Four",     "Five",    "Six",
    "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen",
};

constexpr std::array<const char*, 10> kTens = {
    "", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety",
};

// The words of `head` followed by `scale`, and of the rest after one blank.
QString scaledWords(qint64 n, qint64 unit, const char* scale) {
    QString words = wholeNumberInWords(n / unit) + QLatin1String(scale);
    if (n % unit != 0) words += QLatin1Char(' ') + wholeNumberInWords(n % unit);
    return words;
}

}  // namespace

QString wholeNumberInWords(qint64 n) {
    if (n <= 0) return {};
    if (n < 20) return QLatin1String(kOnes[static_cast<std::size_t>(n)]);
    if (n < 100) {
        QString words = QLatin1String(kTens[static_cast<std::size_t>(n / 10)]);
        if (n % 10 != 0) words += QLatin1Char(' ') + QLatin1String(kOnes[static_cast<std::size_t>(n % 10)]);
        return words;
    }
    if (n < 1000) return scaledWords(n, 100, " Hundred");
    if (n < 1000000) return scaledWords(n, 1000, " Thousand");
    return scaledWords(n, 1000000, " Million");
}

QString currencyUnitPlural(const QString& currencyCode) {
    const QString code = currencyCode.trimmed().toUpper();
    for (const CurrencyUnit& unit : kCurrencyUnits)
        if (code == QStringView(unit.code)) return QString::fromUtf16(unit.plural);
    return QStringLiteral("Shillings");
}

QString amountInWords(Money amount, const QString& currencyCode) {
    if (amount.isNegative() || amount.isZero()) return {};
    const qint64 whole = amount.units() / Money::kUnitsPerWhole;
    return wholeNumberInWords(whole) + QLatin1Char(' ') + currencyUnitPlural(currencyCode) + QStringLiteral(" Only");
}

}  // namespace vx::sales
