// Money: exact sums, the edges to doubles, JSON and typed text, the rounding
// points and the range.
#include "core/utils/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vx {
namespace {

// The ends of the range: an amount is a signed 64-bit count of ten-thousandths, so they lie at
// about plus and minus 922 trillion whole units.
constexpr qint64 kMaxUnits = std::numeric_limits<qint64>::max();
constexpr qint64 kMinUnits = std::numeric_limits<qint64>::min();

// Shorthand for amounts given in their raw count, 10,000 to the whole: units(3000) is 0.3.
Money units(qint64 n) { return Money::fromUnits(n); }

TEST(Money, TenthsAddUpExactly) {
    const Money sum = Money::fromReal(0.1) + Money::fromReal(0.2);
    EXPECT_EQ(sum, Money::fromReal(0.3));
    EXPECT_EQ(sum.units(), 3000);
    // The double the sum is stored as is the double of 0.3, which 0.1 + 0.2 is not.
    EXPECT_EQ(sum.toReal(), 0.3);
    // Confirms the premise of this test: in plain doubles the same sum misses 0.3.
    EXPECT_NE(0.1 + 0.2, 0.3);
    // Ten cents ten times make a whole unit.
    Money total;
    // Each step adds 1000 units, so ten of them give exactly 10,000, one whole; no error builds up
    // over the loop.
    for (int i = 0; i < 10; ++i) total += Money::fromReal(0.1);
    EXPECT_EQ(total, Money::fromWhole(1));
}

// --- From a double -------------------------------------------------------------

struct RealCase {
    const char* name;
    double value;
    qint64 expectedUnits;
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

// The expected counts are the decimal value times 10,000, with a half rounded away from zero:
// 0.00005 is half a unit and gives 1, 0.0000499 is just below and gives 0. The last row gives 9e18
// units, close under the limit of about 9.22e18.
const std::vector<RealCase> kRealCases = {
    {"Tenth", 0.1, 1000},
    {"SumOfTenthsAsADouble", 0.1 + 0.2, 3000},  // 0.30000000000000004 is the double of 0.3 plus noise
    // 1.005 is stored as 1.00499999999999989...: read by the digits it was written from.
    {"HalfCentStoredBelowTheHalf", 1.005, 10050},
    {"HalfOfAUnitRoundsAwayFromZero", 0.00005, 1},
    {"NegativeHalfOfAUnitRoundsAwayFromZero", -0.00005, -1},
    {"BelowHalfOfAUnit", 0.0000499, 0},
    {"NegativeZero", -0.0, 0},
    {"Tiniest", 5e-324, 0},
    {"Trillion", 1e12, 10'000'000'000'000'000},
    {"NegativeTrillion", -1e12, -10'000'000'000'000'000},
    {"TrillionWithCents", 999'999'999'999.99, 9'999'999'999'999'900},
    {"FourDecimals", -12345.6789, -123'456'789},
    {"NearTheTopOfTheRange", 9e14, 9'000'000'000'000'000'000},
};

class MoneyFromReal : public ::testing::TestWithParam<RealCase> {};

// The double is judged by its short decimal form and not by its exact binary value, so 1.005 has
// to count as 10050 units although it is stored slightly lower.
TEST_P(MoneyFromReal, ReadsTheDigitsTheDoubleWasWrittenFrom) {
    const RealCase& c = GetParam();
    EXPECT_EQ(Money::fromReal(c.value).units(), c.expectedUnits);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyFromReal, ::testing::ValuesIn(kRealCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Money, DoublesThatAreNoAmountAreRefused) {
    // Besides the values that are not finite, 1e15 would need 1e19 units and -9.3e14 would need
    // -9.3e18, both outside 64 bits. They must throw, since converting such a double to an integer
    // directly is undefined behaviour.
    for (double value : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), 1e15, -9.3e14, 1e300}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(Money::fromReal(value), MoneyError);
    }
}

// A double carries any decimal number of 15 significant digits there and back, and fromReal()
// rounds to the unit, so these amounts return unchanged. Amounts near the ends of the range have
// 19 digits and have no such guarantee.
TEST(Money, AmountsOfFifteenDigitsSurviveTheTripThroughADouble) {
    for (const Money m : {Money::fromWhole(1'000'000'000'000), units(9'999'999'999'999'900), units(-123'456'789),
                          units(999'999'999'999'999), units(1), units(-1), Money()}) {
        SCOPED_TRACE(m.toText().toStdString());
        EXPECT_EQ(Money::fromReal(m.toReal()), m);
    }
}

// --- Rounding points -----------------------------------------------------------

struct RoundingCase {
    const char* name;
    qint64 units;
    RoundingPoint point;
    qint64 expectedUnits;
};

void PrintTo(const RoundingCase& c, std::ostream* os) { *os << c.name; }

// The points are steps of 1, 100 and 10,000 units. A half step goes away from zero on both sides:
// 1250 is 12.5 cents and gives 1300, -1250 gives -1300, while 1249 falls back to 1200.
const std::vector<RoundingCase> kRoundingCases = {
    {"HalfCentUp", 1250, RoundingPoint::Cent, 1300},
    {"NegativeHalfCentAwayFromZero", -1250, RoundingPoint::Cent, -1300},
    {"BelowHalfCentDown", 1249, RoundingPoint::Cent, 1200},
    {"NegativeBelowHalfCentTowardZero", -1249, RoundingPoint::Cent, -1200},
    {"HalfUnitUp", 25'000, RoundingPoint::Whole, 30'000},
    {"NegativeHalfUnitAwayFromZero", -25'000, RoundingPoint::Whole, -30'000},
    {"BelowHalfUnitDown", 24'999, RoundingPoint::Whole, 20'000},
    {"UnitChangesNothing", 12'345, RoundingPoint::Unit, 12'345},
    {"ExactCentsStay", 123'400, RoundingPoint::Cent, 123'400},
};

class MoneyRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(MoneyRounding, RoundsHalfAwayFromZero) {
    const RoundingCase& c = GetParam();
    EXPECT_EQ(units(c.units).rounded(c.point).units(), c.expectedUnits);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyRounding, ::testing::ValuesIn(kRoundingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The short forms must agree with rounded() at the matching point: -2.5 is -25,000 units, a half,
// and moves away from zero to -3.
TEST(Money, NamedRoundingsAreThoseOfTheirPoints) {
    EXPECT_EQ(Money::fromReal(0.125).roundedToCents(), Money::fromReal(0.13));
    EXPECT_EQ(Money::fromReal(-2.5).roundedToWhole(), Money::fromWhole(-3));
}

// --- Multiplication ----------------------------------------------------------------

TEST(Money, QuantitiesMultiplyExactly) {
    // 19.99 is 199,900 units, and three times that is 599,700, exactly 59.97. An integer factor
    // needs no rounding, which is why no rounding point is passed.
    EXPECT_EQ(Money::fromReal(19.99) * 3, Money::fromReal(59.97));
    EXPECT_EQ(3 * Money::fromReal(0.1), Money::fromReal(0.3));
    EXPECT_EQ(Money::fromReal(12.5) * -2, Money::fromWhole(-25));
    EXPECT_EQ(-Money::fromReal(0.01), Money::fromCents(-1));
}

// One row of amount times numerator over denominator, rounded at the point. Amount and expected
// are doubles for easy reading and become exact when the test passes them through fromReal().
struct ScaleCase {
    const char* name;
    double amount;
    qint64 numerator;
    qint64 denominator;
    RoundingPoint point;
    double expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

// A row worked through: 0.05 is 500 units, half of it is 250, or 2.5 cents, which rounds away from
// zero to 300 units, 0.03. A negative denominator just turns the sign, so 100 over -3 gives
// -33.33.
const std::vector<ScaleCase> kScaleCases = {
    {"FifteenPercent", 10.0, 15, 100, RoundingPoint::Cent, 1.5},
    {"ThirdRoundsDown", 0.10, 1, 3, RoundingPoint::Cent, 0.03},
    {"TwoThirdsRoundsUp", 100.0, 2, 3, RoundingPoint::Cent, 66.67},
    {"NegativeTwoThirds", -100.0, 2, 3, RoundingPoint::Cent, -66.67},
    {"NegativeDenominator", 100.0, 1, -3, RoundingPoint::Cent, -33.33},
    {"HalfCentOfAHalf", 0.05, 1, 2, RoundingPoint::Cent, 0.03},
    {"NegativeHalfCentOfAHalf", -0.05, 1, 2, RoundingPoint::Cent, -0.03},
    {"ToTheUnit", 1.0, 1, 3, RoundingPoint::Unit, 0.3333},
    {"ToTheWhole", 1000.0, 1, 3, RoundingPoint::Whole, 333.0},
    // 9e15 units times 9999 is beyond 64 bits before the division.
    {"LargeProductDoesNotOverflowInBetween", 900'000'000'000.0, 9999, 10000, RoundingPoint::Cent, 899'910'000'000.0},
};

class MoneyScaled : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(MoneyScaled, RoundsOnceAtThePoint) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(Money::fromReal(c.amount).scaled(c.numerator, c.denominator, c.point), Money::fromReal(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyScaled, ::testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The second argument divides the first, so percentages with decimals stay integers: percent(125,
// 10) is 12.5 %, and 800,000 units times 125 over 1000 gives 100,000, or 10.
TEST(Money, PercentagesAreFractionsOfAHundred) {
    const Money price = Money::fromReal(80.0);
    EXPECT_EQ(price.percent(15, 1, RoundingPoint::Cent), Money::fromWhole(12));
    EXPECT_EQ(price.percent(125, 10, RoundingPoint::Cent), Money::fromWhole(10));  // 12.5 %
    // A 3.3 % discount of 9.99 is 0.32967: to the cent, or to the unit.
    EXPECT_EQ(Money::fromReal(9.99).percent(33, 10, RoundingPoint::Cent), Money::fromReal(0.33));
    // 99,900 units times 33 over 1000 is 3296.7 units. At the unit that is 3297, at the cent 3300,
    // so the point chosen changes the stored amount.
    EXPECT_EQ(Money::fromReal(9.99).percent(33, 10, RoundingPoint::Unit), Money::fromReal(0.3297));
    // A zero denominator is reported as MoneyError, where an integer division by zero would be
    // undefined behaviour.
    EXPECT_THROW(price.scaled(1, 0, RoundingPoint::Cent), MoneyError);
}

// --- Splitting by weights -------------------------------------------------------

// Whole and weights in the typed form; the shares expected, in the weights' order.
struct SplitCase {
    const char* name;
    const char* whole;
    // May be empty; a split over no weights gives no shares and does not throw.
    std::vector<const char*> weights;
    RoundingPoint point;
    std::vector<const char*> shares;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// The expected shares follow from rounding each part down to the step and giving the steps left
// over to the largest remainders, the later share first on a tie. For 100 over three equal
// weights, 33.33 each leaves one cent, and the last share takes it. Down means towards the lower
// number, so -100 starts from -33.34 three times and the two cents left raise the last two shares
// to -33.33.
const std::vector<SplitCase> kSplitCases = {
    {"EvenParts", "100", {"1", "1"}, RoundingPoint::Cent, {"50", "50"}},
    {"ThirdsTheLaterShareTakesTheCent", "100", {"1", "1", "1"}, RoundingPoint::Cent, {"33.33", "33.33", "33.34"}},
    {"TheLargestRemainderTakesTheCent", "100", {"1", "2"}, RoundingPoint::Cent, {"33.33", "66.67"}},
    // Halved: every part is half a cent past a cent; rounded each, 5.01 x 3
    // left -0.01 for the last.
    {"HalfOfThreeLargeAndOneSmall", "15.02", {"10.01", "10.01", "10.01", "0.01"}, RoundingPoint::Cent,
     {"5", "5", "5.01", "0.01"}},
    {"TheWholeOfEachWeight", "30.04", {"10.01", "10.01", "10.01", "0.01"}, RoundingPoint::Cent,
     {"10.01", "10.01", "10.01", "0.01"}},
    {"ACentAmongMany", "0.01", {"1", "1", "1", "1"}, RoundingPoint::Cent, {"0", "0", "0", "0.01"}},
    {"NothingToSplit", "0", {"400", "600"}, RoundingPoint::Cent, {"0", "0"}},
    {"AZeroWeightTakesNothing", "10", {"0", "3", "0", "1"}, RoundingPoint::Cent, {"0", "7.5", "0", "2.5"}},
    {"AboveTheWeights", "100", {"130", "260"}, RoundingPoint::Cent, {"33.33", "66.67"}},
    {"ToTheWhole", "10", {"1", "1", "1"}, RoundingPoint::Whole, {"3", "3", "4"}},
    {"ToTheUnit", "1", {"1", "1", "1"}, RoundingPoint::Unit, {"0.3333", "0.3333", "0.3334"}},
    {"AnAmountOffThePointGivesItsRestToTheNextShare", "1.005", {"1", "1"}, RoundingPoint::Cent, {"0.5", "0.505"}},
    {"ANegativeWhole", "-100", {"1", "1", "1"}, RoundingPoint::Cent, {"-33.34", "-33.33", "-33.33"}},
    {"NegativeWeights", "100", {"-1", "-2"}, RoundingPoint::Cent, {"33.33", "66.67"}},
    {"OneWeight", "12.34", {"7"}, RoundingPoint::Cent, {"12.34"}},
    {"NoWeights", "12.34", {}, RoundingPoint::Cent, {}},
    // Products past 64 bits on the way.
    {"LargeAmounts", "900000000000000", {"900000000000000", "1"}, RoundingPoint::Cent, {"899999999999999", "1"}},
};

class MoneySplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MoneySplit, SharesAddUpToTheWholeEachWithinAStepOfItsPart) {
    const SplitCase& c = GetParam();
    const Money whole = Money::fromText(QString::fromLatin1(c.whole));
    std::vector<Money> weights, expected;
    for (const char* w : c.weights) weights.push_back(Money::fromText(QString::fromLatin1(w)));
    for (const char* s : c.shares) expected.push_back(Money::fromText(QString::fromLatin1(s)));
    const std::vector<Money> shares = whole.split(weights, c.point);
    EXPECT_EQ(shares, expected);
    // With no weights there are no shares to add up, so the sum below would be zero and could not
    // equal a whole such as 12.34.
    if (weights.empty()) return;
    Money sum;
    for (Money share : shares) sum += share;
    // The main rule of split(): nothing is lost or invented by rounding, even when the whole
    // itself is finer than the rounding point, as with 1.005 split to the cent.
    EXPECT_EQ(sum, whole);
    // Decides whether the bounds below apply. Splitting 100 over the weights 1 and 1 gives 50
    // each, rightly above either weight, so such rows and those with a negative sum are left out.
    Money weightSum;
    for (Money w : weights) weightSum += w;
    // Between 0 and its weight whenever the whole lies between 0 and the weights' sum.
    if (whole >= Money() && whole <= weightSum) {
        for (size_t i = 0; i < shares.size(); ++i) {
            // An unclamped remainder would show up here: parts rounded one by one can add up to
            // more than the whole and leave a negative amount for the last share.
            EXPECT_GE(shares[i], Money()) << "share " << i;
            EXPECT_LE(shares[i], weights[i]) << "share " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneySplit, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The weights' sum is the divisor of every share, so zero leaves no proportion to split by. That
// holds for weights that are all zero and also for 3 and -3, which cancel out although neither is
// zero.
TEST(Money, SplittingByWeightsThatAddUpToZeroIsRefused) {
    const std::vector<Money> none{Money(), Money()};
    EXPECT_THROW(Money::fromWhole(5).split(none, RoundingPoint::Cent), MoneyError);
    const std::vector<Money> cancelling{Money::fromWhole(3), Money::fromWhole(-3)};
    EXPECT_THROW(Money::fromWhole(5).split(cancelling, RoundingPoint::Cent), MoneyError);
}

// --- The range -------------------------------------------------------------------

TEST(Money, ResultsBeyondTheRangeThrowInsteadOfWrapping) {
    const Money top = units(kMaxUnits);
    const Money bottom = units(kMinUnits);
    const Money unit = units(1);
    EXPECT_THROW(top + unit, MoneyError);
    EXPECT_THROW(bottom - unit, MoneyError);
    // The negative end reaches one unit further than the positive one, so the lowest amount has no
    // counterpart; negating it and multiplying it by -1 must both throw.
    EXPECT_THROW(-bottom, MoneyError);
    EXPECT_THROW(top * 2, MoneyError);
    EXPECT_THROW(bottom * -1, MoneyError);
    // The top amount ends in .5807, which rounds up to the next whole and so past the range.
    // Rounding can overflow without any addition by the caller.
    EXPECT_THROW(top.roundedToWhole(), MoneyError);
    EXPECT_THROW(top.scaled(3, 2, RoundingPoint::Unit), MoneyError);
    // The given number fits in 64 bits here; it is the conversion to units, times 10,000 for
    // wholes and times 100 for cents, that goes beyond them.
    EXPECT_THROW(Money::fromWhole(1'000'000'000'000'000), MoneyError);
    EXPECT_THROW(Money::fromCents(kMaxUnits), MoneyError);
    // The last amounts that fit.
    EXPECT_EQ((top - unit) + unit, top);
    // Negating the top amount still leaves one unit of room below, and taking that one reaches the
    // bottom exactly.
    EXPECT_EQ(-top - unit, bottom);

    // A failed operation leaves the amount as it was.
    Money m = top;
    EXPECT_THROW(m += unit, MoneyError);
    EXPECT_EQ(m, top);
    EXPECT_THROW(m *= 3, MoneyError);
    EXPECT_EQ(m, top);
}

// --- Text ----------------------------------------------------------------------------

struct TextCase {
    const char* text;
    qint64 expectedUnits;
};

TEST(Money, TypedAmountsAreRead) {
    // Commas are optional but must separate groups of three; spaces around the text, leading zeros
    // and a missing zero before the point are accepted. Up to four decimals are read exactly, so
    // "-1,234,567.8912" is -12,345,678,912 units.
    const TextCase cases[] = {
        {"1500", 15'000'000},
        {"1,500.25", 15'002'500},
        {"-1,234,567.8912", -12'345'678'912},
        {".5", 5'000},
        {"0.5", 5'000},
        {" 12.30 ", 123'000},
        {"-0", 0},
        {"007", 70'000},
        {"-.0001", -1},
        {"999,999,999,999", 9'999'999'999'990'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Money::fromText(QString::fromUtf8(c.text)).units(), c.expectedUnits);
    }
}

TEST(Money, TextThatIsNoAmountIsRefusedByName) {
    // A fifth decimal is refused rather than rounded, and a comma in the wrong place is refused
    // rather than dropped, so that "1,23" is not silently read as 123. The last entry consists of
    // digits outside ASCII.
    const char* const refused[] = {"",      " ",      "-",     ".",     "1.",       "1.23456", "1,23",
                                   "12,34,567", "1,,234", ",123", "123,", "1,234,56", "1e5",    "+5",
                                   "--1",   "1 000",  "12a",   "NaN",   "1.2.3",    "$5",      "١٢"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // Caught by hand because the message is checked as well: it must quote the text just as it
        // was given, with its spaces. If nothing is thrown, ADD_FAILURE() records it and the loop
        // goes on to the next text.
        try {
            Money::fromText(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const MoneyError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Not an amount: \"") + QString::fromUtf8(text) + QStringLiteral("\""));
        }
    }
    // Well-formed as an amount, but its twenty digits are beyond the range, which must throw too.
    EXPECT_THROW(Money::fromText(u"99999999999999999999"), MoneyError);
}

TEST(Money, PlainTextDropsTrailingZeros) {
    EXPECT_EQ(Money::fromReal(1234.5).toText(), QStringLiteral("1234.5"));
    EXPECT_EQ(Money().toText(), QStringLiteral("0"));
    EXPECT_EQ(units(-1).toText(), QStringLiteral("-0.0001"));
    // This amount cannot be written by negating it first and printing the digits, since its
    // negation is out of range.
    EXPECT_EQ(units(kMinUnits).toText(), QStringLiteral("-922337203685477.5808"));
    // The text form is exact at the top of the range as well, where a trip through a double would
    // lose digits.
    EXPECT_EQ(Money::fromText(units(kMaxUnits).toText()), units(kMaxUnits));
}

// --- JSON ------------------------------------------------------------------------------

TEST(Money, JsonNumbersOnly) {
    using Json = nlohmann::ordered_json;
    EXPECT_EQ(Money::fromJson(Json(1500)), Money::fromWhole(1500));
    EXPECT_EQ(Money::fromJson(Json(-3)), Money::fromWhole(-3));
    EXPECT_EQ(Money::fromJson(Json(12.5)), Money::fromReal(12.5));
    // A number that carries the noise of an earlier sum of doubles is read as 0.3, by the same
    // rule as fromReal().
    EXPECT_EQ(Money::fromJson(Json::parse("0.30000000000000004")), Money::fromReal(0.3));
    // Too large for a signed 64-bit integer, so reading it as one would wrap to a negative number.
    // The next value fits as an integer and fails only when scaled to units.
    EXPECT_THROW(Money::fromJson(Json(std::numeric_limits<quint64>::max())), MoneyError);
    EXPECT_THROW(Money::fromJson(Json(1'000'000'000'000'000)), MoneyError);
    // The type decides, not the content: the string "12" would be fine for fromText() but is
    // refused here, and null or true do not count as 0 or 1.
    for (const Json& other : {Json("12"), Json(nullptr), Json(true), Json::object(), Json::array()}) {
        SCOPED_TRACE(other.dump());
        EXPECT_THROW(Money::fromJson(other), MoneyError);
    }
    // Written as the number a REAL column holds.
    const Money sum = Money::fromReal(0.1) + Money::fromReal(0.2);
    EXPECT_EQ(sum.toJson().dump(), "0.3");
    // Whole amounts are written as floating-point numbers too, hence the ".0", so the JSON type
    // does not depend on the value.
    EXPECT_EQ(Money::fromWhole(1500).toJson().dump(), "1500.0");
    EXPECT_EQ(Money::fromJson(sum.toJson()), sum);
}

}  // namespace
}  // namespace vx
