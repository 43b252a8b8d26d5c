#pragma once

#include "core/utils/exceptions.h"

#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <compare>
#include <iosfwd>
#include <span>
#include <vector>

namespace vx {

// An amount that cannot be made into Money: a text that is no amount, a
// number that is not finite, or a result beyond the range of Money.
class MoneyError : public Exception {
public:
    using Exception::Exception;
};

// The point a computation rounds to. Every rounding of Money is half away
// from zero: 0.125 to cents gives 0.13, -0.125 gives -0.13.
enum class RoundingPoint {
    Unit,   // a ten-thousandth, the finest step Money holds
    Cent,   // a hundredth
    Whole,  // a whole currency unit
};

// An amount of money in fixed point: a 64-bit count of ten-thousandths of the
// currency unit, so that sums and differences are exact (0.1 + 0.2 is 0.3)
// and the range is about ±922 trillion. Prices, totals, discounts, balances
// and ledger sums are computed as Money; amounts become doubles only where
// they are stored (a REAL column) or sent (a JSON number), and become Money
// again where they are read.
//
// Addition, subtraction, negation and multiplication by a whole quantity are
// exact; a result beyond the range throws MoneyError instead of wrapping.
// Multiplication by a fraction (a percentage, a share) rounds once, at the
// point the caller names.
class Money {
public:
    static constexpr qint64 kUnitsPerWhole = 10000;

    constexpr Money() = default;

    // The amount of the given count of ten-thousandths.
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    // A whole number of currency units (e.g. a price in UGX); throws beyond the range.
    static Money fromWhole(qint64 whole);
    // A number of cents (hundredths); throws beyond the range.
    static Money fromCents(qint64 cents);

    // The amount a stored or computed double stands for: the double's shortest
    // decimal form (the digits it was written from: 1.005, not
    // 1.00499999999999989...) rounded half away from zero to a ten-thousandth.
    // NaN, infinities and values beyond the range throw MoneyError.
    static Money fromReal(double value);
    // The double nearest to the amount. fromReal() of it gives the amount back
    // whenever the amount has at most 15 significant digits: every amount
    // below 100 billion, and every amount in whole cents below 10 trillion.
    double toReal() const;

    // A JSON number: an integer is taken exactly, a real as fromReal() does.
    // Anything else (text, null, an object) throws MoneyError.
    static Money fromJson(const nlohmann::ordered_json& value);
    // The amount as a JSON number: the real of toReal(), as a REAL column holds it.
    nlohmann::ordered_json toJson() const;

    // An amount as a person types it: an optional "-", digits with or without
    // "," between groups of three ("1,234,567"), and an optional "." followed by
    // one to four decimals. The whole part may be left out before the point
    // (".5"). Blanks around it are ignored; anything else, a fifth decimal
    // included, throws MoneyError naming the text.
    static Money fromText(QStringView text);
    // The plain decimal form: "-" when negative, no grouping, the decimals
    // without trailing zeros ("1234.5", "0", "-0.0001").
    QString toText() const;

    constexpr qint64 units() const { return units_; }
    constexpr bool isZero() const { return units_ == 0; }
    constexpr bool isNegative() const { return units_ < 0; }

    // Rounded half away from zero to the point.
    Money rounded(RoundingPoint point) const;
    Money roundedToCents() const { return rounded(RoundingPoint::Cent); }
    Money roundedToWhole() const { return rounded(RoundingPoint::Whole); }

    // This amount times numerator / denominator, rounded once, half away from
    // zero, at the point. The denominator must not be 0.
    Money scaled(qint64 numerator, qint64 denominator, RoundingPoint point) const;
    // numerator / denominator percent of this amount: (15, 1) is 15 %, (125, 10)
    // is 12.5 %; rounded once at the point, as scaled() rounds.
    Money percent(qint64 numerator, qint64 denominator, RoundingPoint point) const;

    // This amount split into one share per weight, in proportion to the
    // weights, by the largest remainder: each share is its exact part
    // (amount x weight / the weights' sum) rounded down to the point, and the
    // steps still missing go one each to the shares whose parts lost most (of
    // equal losses, the later share), so that the shares add up to this
    // amount exactly and none lies a step or more from its exact part. So, for
    // weights of 0 or more and an amount from 0 up to their sum, no share is
    // negative, and none is above its weight when the weights lie on the
    // point. Weights that add up to 0 throw MoneyError; no weights give none.
    std::vector<Money> split(std::span<const Money> weights, RoundingPoint point) const;

    Money operator-() const;
    Money& operator+=(Money other);
    Money& operator-=(Money other);
    Money& operator*=(qint64 quantity);
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    friend Money operator*(Money a, qint64 quantity) { return a *= quantity; }
    friend Money operator*(qint64 quantity, Money a) { return a *= quantity; }

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr std::strong_ordering operator<=>(Money a, Money b) { return a.units_ <=> b.units_; }

private:
    explicit constexpr Money(qint64 units) : units_(units) {}

    qint64 units_ = 0;
};

// For test output: the plain decimal form.
std::ostream& operator<<(std::ostream& out, Money amount);

}  // namespace vx
