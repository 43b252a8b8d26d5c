#include "core/utils/formatters.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cmath>

namespace vx {

namespace {

// The digits of a non-negative value with at most `maxFraction` decimals:
// the fraction scaled by 10^maxFraction is rounded half away from zero, a
// carry goes into the whole part, and trailing zeros of the fraction are
// dropped. A whole part of 0 is written only when `leadingZero` is set, or
// when nothing else would be written.
QString fixedDigits(double value, int maxFraction, bool leadingZero, bool grouping) {
    double whole = std::floor(value);
    const double power = std::pow(10.0, maxFraction);
    double scaled = std::round((value - whole) * power);
    if (scaled >= power) {
        whole += 1;
        scaled -= power;
    }

    QString integer;
    if (whole > 0 || leadingZero) {
        integer = QString::number(whole, 'f', 0);
        if (grouping) {
            for (qsizetype i = integer.size() - 3; i > 0; i -= 3) integer.insert(i, QLatin1Char(','));
        }
    }

    QString fraction;
    if (scaled > 0) {
        fraction = QStringLiteral("%1").arg(static_cast<qint64>(scaled), maxFraction, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    }

    if (fraction.isEmpty()) return integer.isEmpty() ? QStringLiteral("0") : integer;
    return integer + QLatin1Char('.') + fraction;
}

// The sign and digits of a value in the patterns "#,###.##" (no leading zero)
// and "#,##0.##" (leading zero).
QString twoDecimals(double value, bool leadingZero) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const double magnitude = std::fabs(value);
    if (std::isinf(magnitude)) return sign + QStringLiteral("∞");
    return sign + fixedDigits(magnitude, 2, leadingZero, true);
}

// The count of digits of the whole part; 1 for a value below 10, 0 included.
int integerDigits(double magnitude) {
    int digits = 1;
    for (double bound = 10; magnitude >= bound; bound *= 10) ++digits;
    return digits;
}

// The value rounded to three significant digits.
double roundToThreeDigits(double magnitude) {
    if (magnitude < 100) return magnitude;  // the rounding cannot reach a thousand
    const double unit = std::pow(10.0, integerDigits(magnitude) - 3);
    return std::round(magnitude / unit) * unit;
}

// The digits of a count of cents in the pattern "#,###.##".
QString centsDigits(quint64 cents) {
    QString integer;
    if (const quint64 whole = cents / 100; whole > 0) {
        integer = QString::number(whole);
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3) integer.insert(i, QLatin1Char(','));
    }
    QString fraction;
    if (const quint64 rest = cents % 100; rest > 0) {
        fraction = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
        if (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    }
    if (fraction.isEmpty()) return integer.isEmpty() ? QStringLiteral("0") : integer;
    return integer + QLatin1Char('.') + fraction;
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString dayMonthYear(const QDate& date) {
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return twoDigits(date.day()) + QLatin1Char(' ') + QLatin1String(kMonths[date.month() - 1]) + QLatin1Char(' ') +
           QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

}  // namespace

AppCurrency AppCurrency::of(const QString& code) { return {code, symbolFor(code)}; }

QString AppCurrency::symbolFor(const QString& code) {
    struct Entry {
        const char* code;
        const char* symbol;
    };
    static constexpr std::array<Entry, 9> kSymbols = {{
        {"USD", "$"},
        {"EUR", "€"},
        {"GBP", "£"},
        {"KES", "KSh"},
        {"TZS", "TSh"},
        {"RWF", "RF"},
        {"ZAR", "R"},
        {"NGN", "₦"},
        {"GHS", "GH₵"},
    }};
    for (const Entry& e : kSymbols) {
        if (code == QLatin1String(e.code)) return QString::fromUtf8(e.symbol);
    }
    return code;
}

QString Fmt::money(double amount) const {
    return currency_.symbol + QLatin1Char(' ') + twoDecimals(amount, false);
}

QString Fmt::money(Money amount) const {
    // Rounded to cents half away from zero, as Money::roundedToCents, without
    // its range check: formatting never fails.
    constexpr qint64 kUnitsPerCent = Money::kUnitsPerWhole / 100;
    qint64 cents = amount.units() / kUnitsPerCent;
    const qint64 rest = amount.units() % kUnitsPerCent;
    if (2 * rest >= kUnitsPerCent) ++cents;
    if (2 * rest <= -kUnitsPerCent) --cents;
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    const QString sign = amount.isNegative() ? QStringLiteral("-") : QString();
    return currency_.symbol + QLatin1Char(' ') + sign + centsDigits(magnitude);
}

QString Fmt::num(double value) { return twoDecimals(value, true); }

QString Fmt::compact(double value) const {
    if (std::isnan(value) || std::isinf(value)) return currency_.symbol + twoDecimals(value, true);

    struct Power {
        double divisor;
        char suffix;
    };
    static constexpr std::array<Power, 4> kPowers = {{{1e12, 'T'}, {1e9, 'B'}, {1e6, 'M'}, {1e3, 'K'}}};

    const double magnitude = std::fabs(value);
    const double rounded = roundToThreeDigits(magnitude);
    double divisor = 1;
    QString suffix;
    for (const Power& p : kPowers) {
        if (rounded >= p.divisor) {
            divisor = p.divisor;
            suffix = QLatin1Char(p.suffix);
            break;
        }
    }

    const double scaled = magnitude / divisor;
    const int fractionDigits = std::max(0, 3 - integerDigits(scaled));
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    return currency_.symbol + sign + fixedDigits(scaled, fractionDigits, true, false) + suffix;
}

QString Fmt::date(const QDateTime& time) {
    if (!time.isValid()) return {};
    return dayMonthYear(time.toLocalTime().date());
}

QString Fmt::dateTime(const QDateTime& time) {
    if (!time.isValid()) return {};
    const QDateTime local = time.toLocalTime();
    return dayMonthYear(local.date()) + QLatin1Char(' ') + twoDigits(local.time().hour()) + QLatin1Char(':') +
           twoDigits(local.time().minute());
}

}  // namespace vx
