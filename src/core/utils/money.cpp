#include "core/utils/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <limits>
#include <ostream>

namespace vx {

namespace {

using Wide = __int128;

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

[[noreturn]] void outOfRange() { throw MoneyError(QStringLiteral("The amount is out of range")); }

[[noreturn]] void notAnAmount(const QString& text) {
    throw MoneyError(QStringLiteral("Not an amount: \"") + text + QStringLiteral("\""));
}

qint64 narrowed(Wide value) {
    if (value > Wide(kMax) || value < Wide(kMin)) outOfRange();
    return qint64(value);
}

qint64 stepOf(RoundingPoint point) {
    switch (point) {
    case RoundingPoint::Unit: return 1;
    case RoundingPoint::Cent: return Money::kUnitsPerWhole / 100;
    case RoundingPoint::Whole: return Money::kUnitsPerWhole;
    }
    return 1;
}

// numerator / denominator (denominator > 0) rounded half away from zero.
Wide divideRounded(Wide numerator, Wide denominator) {
    Wide quotient = numerator / denominator;
    const Wide remainder = numerator % denominator;
    const Wide twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twice >= denominator) quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

// The decimal digits of an amount, as read from a text, turned into units.
// `fraction` holds the decimals as written; a fifth decimal and beyond round
// the fourth, half away from zero.
qint64 unitsOf(bool negative, std::string_view whole, std::string_view fraction) {
    Wide units = 0;
    for (char c : whole) {
        units = units * 10 + (c - '0');
        if (units > Wide(kMax)) outOfRange();
    }
    for (size_t i = 0; i < 4; ++i) units = units * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    if (fraction.size() > 4 && fraction[4] >= '5') units += 1;
    return narrowed(negative ? -units : units);
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// units × numerator / denominator, rounded half away from zero at the point.
// Computed in 128 bits: the product of two 64-bit numbers fits, and so does
// the divisor (a 64-bit denominator, times 100 for a percentage, times the step).
qint64 scaledUnits(qint64 units, qint64 numerator, Wide denominator, RoundingPoint point) {
    if (denominator == 0) throw MoneyError(QStringLiteral("An amount cannot be divided by zero"));
    const qint64 step = stepOf(point);
    Wide product = Wide(units) * numerator;
    Wide divisor = denominator * step;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    return narrowed(divideRounded(product, divisor) * step);
}

}  // namespace

Money Money::fromWhole(qint64 whole) { return Money(narrowed(Wide(whole) * kUnitsPerWhole)); }

Money Money::fromCents(qint64 cents) { return Money(narrowed(Wide(cents) * (kUnitsPerWhole / 100))); }

Money Money::fromReal(double value) {
    if (!std::isfinite(value)) notAnAmount(QString::number(value));
    // Beyond the range for certain; also keeps the fixed form below short.
    if (std::fabs(value) >= 1e16) outOfRange();
    // Most doubles are the nearest double of an amount with at most four
    // decimals. Below 1e11 no two such amounts share a double, so when the
    // nearest count of units gives the value back it is the one its digits say.
    if (std::fabs(value) < 1e11) {
        const auto nearest = qint64(std::round(value * double(kUnitsPerWhole)));
        if (Money(nearest).toReal() == value) return Money(nearest);
    }
    // The shortest fixed form that reads back to the same double: the digits
    // the value was written from.
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) notAnAmount(QString::number(value, 'g', 17));
    std::string_view text(buffer, size_t(end - buffer));
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    return Money(unitsOf(negative, whole, fraction));
}

double Money::toReal() const {
    // Up to 2^53 the count is exact as a double and one division rounds correctly.
    constexpr qint64 kExact = qint64(1) << 53;
    if (units_ >= -kExact && units_ <= kExact) return double(units_) / double(kUnitsPerWhole);
    return double(static_cast<long double>(units_) / static_cast<long double>(kUnitsPerWhole));
}

Money Money::fromJson(const nlohmann::ordered_json& value) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<quint64>();
        if (n > quint64(kMax)) outOfRange();
        return fromWhole(qint64(n));
    }
    if (value.is_number_integer()) return fromWhole(value.get<qint64>());
    if (value.is_number_float()) return fromReal(value.get<double>());
    notAnAmount(QString::fromStdString(value.dump()));
}

nlohmann::ordered_json Money::toJson() const { return toReal(); }

Money Money::fromText(QStringView text) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    const bool negative = i < n && t[i] == QLatin1Char('-');
    if (negative) ++i;

    // The whole part: plain digits, or groups of three after a first group of one to three.
    std::string whole;
    qsizetype groupLength = 0;
    bool grouped = false;
    for (; i < n && (isDigit(t[i]) || t[i] == QLatin1Char(',')); ++i) {
        if (t[i] == QLatin1Char(',')) {
            const bool firstGroupFits = !grouped && groupLength >= 1 && groupLength <= 3;
            const bool laterGroupFits = grouped && groupLength == 3;
            if (!firstGroupFits && !laterGroupFits) notAnAmount(text.toString());
            grouped = true;
            groupLength = 0;
            continue;
        }
        whole += char(t[i].unicode());
        ++groupLength;
    }
    if (grouped && groupLength != 3) notAnAmount(text.toString());

    std::string fraction;
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        for (; i < n && isDigit(t[i]); ++i) fraction += char(t[i].unicode());
        if (fraction.empty() || fraction.size() > 4) notAnAmount(text.toString());
    }
    if (i != n || (whole.empty() && fraction.empty())) notAnAmount(text.toString());
    return Money(unitsOf(negative, whole, fraction));
}

QString Money::toText() const {
    // The magnitude as unsigned, so that the lowest count has one too.
    const quint64 magnitude = units_ < 0 ? quint64(0) - quint64(units_) : quint64(units_);
    QString text = units_ < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / quint64(kUnitsPerWhole));
    QString decimals = QStringLiteral("%1").arg(magnitude % quint64(kUnitsPerWhole), 4, 10, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
    if (!decimals.isEmpty()) text += QLatin1Char('.') + decimals;
    return text;
}

Money Money::rounded(RoundingPoint point) const {
    const qint64 step = stepOf(point);
    return Money(narrowed(divideRounded(units_, step) * step));
}

Money Money::scaled(qint64 numerator, qint64 denominator, RoundingPoint point) const {
    return Money(scaledUnits(units_, numerator, denominator, point));
}

Money Money::percent(qint64 numerator, qint64 denominator, RoundingPoint point) const {
    return Money(scaledUnits(units_, numerator, Wide(denominator) * 100, point));
}

std::vector<Money> Money::split(std::span<const Money> weights, RoundingPoint point) const {
    if (weights.empty()) return {};
    Wide sum = 0;
    for (Money weight : weights) sum += weight.units_;
    if (sum == 0) throw MoneyError(QStringLiteral("An amount cannot be divided by zero"));
    // Each part is units x weight / sum; with a positive divisor, the floor of
    // a part at the point and what it lost are those of one division.
    const Wide step = stepOf(point);
    const Wide sign = sum < 0 ? -1 : 1;
    const Wide divisor = sum * sign * step;
    std::vector<Wide> floors(weights.size());
    std::vector<Wide> lost(weights.size());
    Wide given = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        const Wide numerator = Wide(units_) * weights[i].units_ * sign;
        Wide quotient = numerator / divisor;
        if (numerator % divisor < 0) quotient -= 1;
        lost[i] = numerator - quotient * divisor;
        floors[i] = quotient * step;
        given += floors[i];
    }
    // What the floors leave, less than a step per share: a step each to the
    // shares that lost most (an amount off the point leaves less than a step
    // for the last of them).
    std::vector<size_t> order(weights.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&lost](size_t a, size_t b) {
        return lost[a] != lost[b] ? lost[a] > lost[b] : a > b;
    });
    Wide left = Wide(units_) - given;
    for (size_t i : order) {
        if (left <= 0) break;
        const Wide taken = std::min(step, left);
        floors[i] += taken;
        left -= taken;
    }
    std::vector<Money> shares;
    shares.reserve(weights.size());
    for (Wide units : floors) shares.push_back(Money(narrowed(units)));
    return shares;
}

Money Money::operator-() const {
    if (units_ == kMin) outOfRange();
    return Money(-units_);
}

// Each operation leaves the amount as it was when it throws.
Money& Money::operator+=(Money other) {
    qint64 sum;
    if (__builtin_add_overflow(units_, other.units_, &sum)) outOfRange();
    units_ = sum;
    return *this;
}

Money& Money::operator-=(Money other) {
    qint64 difference;
    if (__builtin_sub_overflow(units_, other.units_, &difference)) outOfRange();
    units_ = difference;
    return *this;
}

Money& Money::operator*=(qint64 quantity) {
    qint64 product;
    if (__builtin_mul_overflow(units_, quantity, &product)) outOfRange();
    units_ = product;
    return *this;
}

std::ostream& operator<<(std::ostream& out, Money amount) { return out << amount.toText().toStdString(); }

}  // namespace vx
