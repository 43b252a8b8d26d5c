/*
 * Checks the exact text produced for money, plain numbers, compact amounts and dates, the choice
 * of a currency symbol, and which business names count as usable. The amount tests are
 * table-driven: each row goes through a parameterized fixture into one formatter call, and the
 * result is compared with the whole expected string, symbol and spacing included. Where a currency
 * matters, its code is first turned into an AppCurrency, whose symbol the formatter then writes.
 * The date tests depend on process-wide state, the TZ variable, which their fixture sets before
 * each test and puts back afterwards.
 */
#include "core/providers/app_currency.h"
#include "core/utils/business_name.h"
#include "core/utils/formatters.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <vector>

namespace vx {
namespace {

// --- Money and plain numbers ---------------------------------------------------

struct AmountCase {
    const char* name;
    // Null in the plain number cases, whose test does not read it. The money and compact tests
    // pass it to AppCurrency::of().
    const char* code;
    double amount;
    const char* expected;
};

// A failing case prints as its name.
void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

// At most two decimals are written, without trailing zeros and without a zero before the point:
// 2.50 gives "2.5" and 0.5 gives ".5". The minus sign stands between the symbol's space and the
// digits, and it survives rounding to zero, so -0.004 gives "-0" while 0.004 gives "0".
const std::vector<AmountCase> kMoneyCases = {
    {"GroupsAndDropsThirdDecimal", "USD", 1234567.891, "$ 1,234,567.89"},
    {"WholeAmount", "UGX", 1500, "UGX 1,500"},
    {"NegativeSignFollowsSymbol", "UGX", -1500, "UGX -1,500"},
    {"ZeroIsWrittenAsZero", "UGX", 0, "UGX 0"},
    {"NoLeadingZeroBeforeDecimals", "UGX", 0.5, "UGX .5"},
    {"NegativeWithoutLeadingZero", "UGX", -0.5, "UGX -.5"},
    {"TrailingZeroDropped", "UGX", 2.50, "UGX 2.5"},
    // 0.125 is exact in binary: a true half of a cent rounds away from zero.
    {"HalfCentRoundsUp", "UGX", 0.125, "UGX .13"},
    {"NegativeHalfCentRoundsAwayFromZero", "UGX", -0.125, "UGX -.13"},
    // 1.005 is stored as 1.00499999...: below the half, so it rounds down.
    {"StoredBelowHalfRoundsDown", "UGX", 1.005, "UGX 1"},
    {"CarryIntoWholePart", "UGX", 1.996, "UGX 2"},
    {"CarryAddsAGroup", "UGX", 999.999, "UGX 1,000"},
    {"BelowHalfCentIsZero", "UGX", 0.004, "UGX 0"},
    {"NegativeRoundedToZeroKeepsSign", "UGX", -0.004, "UGX -0"},
    {"LargeAmountKeepsCents", "UGX", 123456789012.34, "UGX 123,456,789,012.34"},
    {"BeyondExactIntegers", "UGX", 1e20, "UGX 100,000,000,000,000,000,000"},
    {"ThreeDigitsNeedNoGroup", "UGX", 999, "UGX 999"},
    {"MultiByteSymbol", "GHS", 12.3, "GH₵ 12.3"},
};

// Holds no state. The money, number and compact tests share AmountCase but need a fixture each,
// because a table is bound to a fixture: with one common class every table would run through every
// test body.
class MoneyFormat : public ::testing::TestWithParam<AmountCase> {};

TEST_P(MoneyFormat, WritesSymbolSpaceAndAmount) {
    const AmountCase& c = GetParam();
    // The strings go through fromUtf8() because some symbols take several bytes, such as the one
    // for GHS; reading them as Latin-1 would turn each byte into a character of its own.
    EXPECT_EQ(Fmt(AppCurrency::of(QString::fromUtf8(c.code))).money(c.amount), QString::fromUtf8(c.expected));
}

// The row's name becomes part of the test's name, so within a table names must be unique and hold
// only letters, digits and underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Cases, MoneyFormat, ::testing::ValuesIn(kMoneyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same pattern for Money, whose cents are exact: a typed half cent is a
// true half, and sums carry no binary noise.
struct MoneyAmountCase {
    const char* name;
    const char* code;
    // Built while the table is initialized, before main() runs. A text that Money::fromText()
    // refuses would therefore end the program with an uncaught exception instead of failing one
    // test.
    Money amount;
    const char* expected;
};

void PrintTo(const MoneyAmountCase& c, std::ostream* os) { *os << c.name; }

// The text rules are those of the double table, but the stored value differs: "1.005" is exactly
// 10050 units of a ten-thousandth, a true half cent, and gives 1.01 where the double gave 1. The
// two range rows end in .5807 and .5808 before rounding, so both print .58.
const std::vector<MoneyAmountCase> kMoneyAmountCases = {
    {"GroupsAndRoundsToCents", "USD", Money::fromText(u"1234567.891"), "$ 1,234,567.89"},
    {"WholeAmount", "UGX", Money::fromWhole(1500), "UGX 1,500"},
    {"NegativeSignFollowsSymbol", "UGX", Money::fromWhole(-1500), "UGX -1,500"},
    {"Zero", "UGX", Money(), "UGX 0"},
    {"NoLeadingZeroBeforeDecimals", "UGX", Money::fromText(u".5"), "UGX .5"},
    {"SumOfTenths", "UGX", Money::fromReal(0.1) + Money::fromReal(0.2), "UGX .3"},
    {"TypedHalfCentRoundsUp", "UGX", Money::fromText(u"1.005"), "UGX 1.01"},
    {"NegativeHalfCentAwayFromZero", "UGX", Money::fromText(u"-0.125"), "UGX -.13"},
    {"CarryIntoWholePart", "UGX", Money::fromText(u"999.999"), "UGX 1,000"},
    {"NegativeRoundedToZeroKeepsSign", "UGX", Money::fromText(u"-0.004"), "UGX -0"},
    {"Trillion", "UGX", Money::fromWhole(1'000'000'000'000), "UGX 1,000,000,000,000"},
    {"TopOfTheRangeNeverThrows", "UGX", Money::fromUnits(std::numeric_limits<qint64>::max()),
     "UGX 922,337,203,685,477.58"},
    {"BottomOfTheRangeNeverThrows", "UGX", Money::fromUnits(std::numeric_limits<qint64>::min()),
     "UGX -922,337,203,685,477.58"},
};

class MoneyAmountFormat : public ::testing::TestWithParam<MoneyAmountCase> {};

TEST_P(MoneyAmountFormat, WritesSymbolSpaceAndExactCents) {
    const MoneyAmountCase& c = GetParam();
    // Here the argument is a Money, so the half cents are judged on its exact units and not on a
    // binary approximation.
    EXPECT_EQ(Fmt(AppCurrency::of(QString::fromUtf8(c.code))).money(c.amount), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyAmountFormat, ::testing::ValuesIn(kMoneyAmountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike money, a plain number keeps the zero before the point: 0.5 gives "0.5". The halves used,
// 0.125 and -2.375, are exact in binary, so these rows test the rounding rule itself and not the
// noise of a stored double.
const std::vector<AmountCase> kNumberCases = {
    {"LeadingZeroKept", nullptr, 0.5, "0.5"},
    {"WholeValueHasNoDecimals", nullptr, 2.0, "2"},
    {"Zero", nullptr, 0, "0"},
    {"NegativeFraction", nullptr, -0.5, "-0.5"},
    {"GroupsAndRounds", nullptr, 1234.567, "1,234.57"},
    {"HalfRoundsUp", nullptr, 0.125, "0.13"},
    {"NegativeHalfRoundsAwayFromZero", nullptr, -2.375, "-2.38"},
    {"CarryIntoWholePart", nullptr, 9.999, "10"},
    {"BelowHalfOfLastDigit", nullptr, 0.004, "0"},
    {"Millions", nullptr, -12345678.9, "-12,345,678.9"},
};

class NumberFormat : public ::testing::TestWithParam<AmountCase> {};

TEST_P(NumberFormat, WritesAtMostTwoDecimals) {
    const AmountCase& c = GetParam();
    // Called on the class, without a Fmt object: a plain number has no symbol and needs no
    // currency.
    EXPECT_EQ(Fmt::num(c.amount), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberFormat, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three significant digits are kept, then the suffix follows from the rounded value: 999499
// becomes 999 thousand and stays "$999K", while 999999 becomes 1,000,000 and moves on to "$1M". T
// is the last suffix, so 1.5e15 is written as 1500 of them. No space follows the symbol, unlike
// money().
const std::vector<AmountCase> kCompactCases = {
    {"Millions", "USD", 1234567, "$1.23M"},
    {"ThousandsWithOneDecimal", "USD", 1500, "$1.5K"},
    {"TwoDigitThousands", "USD", 12000, "$12K"},
    {"SymbolWithoutSpace", "UGX", 1234567, "UGX1.23M"},
    {"ThreeDigitThousands", "USD", 123456, "$123K"},
    // Rounded to three significant digits before the suffix is chosen.
    {"RoundsUpIntoNextSuffix", "USD", 999999, "$1M"},
    {"StaysBelowNextSuffix", "USD", 999499, "$999K"},
    {"JustBelowThousandBecomesK", "USD", 999.7, "$1K"},
    {"ExactThousand", "USD", 1000, "$1K"},
    {"Billions", "USD", 2.5e9, "$2.5B"},
    {"Trillions", "USD", 7.25e12, "$7.25T"},
    {"BeyondTrillionsHasNoGrouping", "USD", 1.5e15, "$1500T"},
    {"BelowThousandWholeNumber", "USD", 999, "$999"},
    {"BelowThousandKeepsThreeDigits", "USD", 12.345, "$12.3"},
    {"BelowOneKeepsLeadingZero", "USD", 0.5, "$0.5"},
    {"Zero", "USD", 0, "$0"},
    {"NegativeSignFollowsSymbol", "USD", -1500, "$-1.5K"},
    {"NegativeBelowThousand", "USD", -250, "$-250"},
};

class CompactFormat : public ::testing::TestWithParam<AmountCase> {};

TEST_P(CompactFormat, WritesShortCurrencyForm) {
    const AmountCase& c = GetParam();
    EXPECT_EQ(Fmt(AppCurrency::of(QString::fromUtf8(c.code))).compact(c.amount), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompactFormat, ::testing::ValuesIn(kCompactCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The currency --------------------------------------------------------------

TEST(AppCurrencyTest, SymbolTableMatchesCodesExactly) {
    struct Case {
        const char* code;
        const char* symbol;
    };
    const Case cases[] = {
        {"USD", "$"},   {"EUR", "€"}, {"GBP", "£"}, {"KES", "KSh"}, {"TZS", "TSh"}, {"RWF", "RF"},
        {"ZAR", "R"},   {"NGN", "₦"}, {"GHS", "GH₵"},
        {"UGX", "UGX"},  // the default currency stands for itself
        {"usd", "usd"},  // case-sensitive
        {" USD", " USD"},
        {"", ""},
    };
    // A code that has no symbol of its own is used as the symbol unchanged, so lower case or a
    // leading space is enough to miss the table: "usd" stays "usd".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const AppCurrency currency = AppCurrency::of(QString::fromUtf8(c.code));
        EXPECT_EQ(currency.code, QString::fromUtf8(c.code));
        EXPECT_EQ(currency.symbol, QString::fromUtf8(c.symbol));
    }
}

// A missing session and a session with an empty currency must both end in the default; only a
// filled currency is looked up.
TEST(AppCurrencyTest, SessionWithoutCurrencyGivesUgx) {
    AppSession usd;
    usd.currency = QStringLiteral("USD");
    AppSession blank;
    blank.currency = QString();

    EXPECT_EQ(AppCurrency::forSession(std::nullopt), AppCurrency::of(QStringLiteral("UGX")));
    EXPECT_EQ(AppCurrency::forSession(blank), AppCurrency::of(QStringLiteral("UGX")));
    // The extra parentheses keep the macro from taking the comma inside the braces as a separator
    // between its arguments.
    EXPECT_EQ(AppCurrency::forSession(usd), (AppCurrency{QStringLiteral("USD"), QStringLiteral("$")}));
}

TEST(AppCurrencyTest, FormatterMadeAfterAChangeUsesTheNewSymbol) {
    ProviderContainer container;
    EXPECT_EQ(Fmt::of(container).money(1500), QStringLiteral("UGX 1,500"));

    // A formatter keeps the currency it was made with. This one is created before the change to
    // KES and must go on writing UGX, so code that wants the new symbol has to call Fmt::of()
    // again.
    const Fmt before = Fmt::of(container);
    container.read(appCurrencyProvider).set(AppCurrency::of(QStringLiteral("KES")));

    EXPECT_EQ(Fmt::of(container).money(1500), QStringLiteral("KSh 1,500"));
    EXPECT_EQ(Fmt::of(container).compact(1500), QStringLiteral("KSh1.5K"));
    EXPECT_EQ(before.money(1500), QStringLiteral("UGX 1,500"));
}

// --- Dates -------------------------------------------------------------------------

// Runs the test with the machine's local time zone set to UTC+3.
class DateFormat : public ::testing::Test {
protected:
    void SetUp() override {
        oldTz_ = qgetenv("TZ");
        // Needed next to the saved value, since an unset and an empty TZ both read as empty bytes
        // but must be restored differently.
        hadTz_ = qEnvironmentVariableIsSet("TZ");
        // POSIX counts the offset westwards, so -3 means three hours ahead of UTC; the part in
        // angle brackets is only the zone's abbreviation. The tzset() after it makes the C library
        // take up the new value.
        qputenv("TZ", "<+03>-3");
        tzset();
    }
    void TearDown() override {
        if (hadTz_) qputenv("TZ", oldTz_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray oldTz_;
    bool hadTz_ = false;
};

TEST_F(DateFormat, ConvertsToLocalTimeBeforeFormatting) {
    // 22:30 UTC is 01:30 on the next day at UTC+3, so a formatter that skipped the conversion
    // would get the date wrong too, not just the hour.
    const QDateTime lateUtc(QDate(2024, 3, 4), QTime(22, 30), Qt::UTC);

    EXPECT_EQ(Fmt::date(lateUtc), QStringLiteral("05 Mar 2024"));
    EXPECT_EQ(Fmt::dateTime(lateUtc), QStringLiteral("05 Mar 2024 01:30"));
}

TEST_F(DateFormat, WritesEnglishMonthsWhateverTheInputZone) {
    const QDateTime newYearsEve(QDate(2024, 12, 31), QTime(23, 59), Qt::LocalTime);
    // 11:05 UTC is 14:05 in the test's zone: the input's own offset has to be undone before the
    // local one is applied.
    const QDateTime fromOffset(QDate(2023, 7, 1), QTime(6, 5), QTimeZone(-5 * 3600));  // 11:05 UTC

    EXPECT_EQ(Fmt::dateTime(newYearsEve), QStringLiteral("31 Dec 2024 23:59"));
    EXPECT_EQ(Fmt::dateTime(fromOffset), QStringLiteral("01 Jul 2023 14:05"));
    // Years below 1000 are padded to four digits.
    EXPECT_EQ(Fmt::date(QDateTime(QDate(987, 1, 9), QTime(12, 0), Qt::LocalTime)), QStringLiteral("09 Jan 0987"));
}

TEST_F(DateFormat, InvalidTimeGivesEmptyText) {
    EXPECT_EQ(Fmt::date(QDateTime()), QString());
    EXPECT_EQ(Fmt::dateTime(QDateTime()), QString());
}

// --- Usable business names -------------------------------------------------------

TEST(BusinessNameTest, PlaceholdersAreComparedWithoutCaseAndSpaces) {
    struct Case {
        const char* name;
        bool usable;
    };
    // A name is refused only when the whole of it, lowered and without spaces, equals a
    // placeholder: "Business X" and "b u s i n e s s x" both become "businessx". Containing one is
    // not enough, so "My Company" and "Companyx" stay usable.
    const Case cases[] = {
        {"Acme Traders", true},
        {"My Company", true},
        {"Companyx", true},
        {"", false},
        {"   ", false},
        {"company", false},
        {"  COMPANY  ", false},
        {"Company Name", false},
        {"business", false},
        {"business name", false},
        {"Business X", false},
        {"b u s i n e s s x", false},
        {"Vor Litrex", false},
        {"VORLITREX", false},
        {"Vor\tLitrex", true},  // only the space character is removed inside the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUsableBusinessName(QString::fromUtf8(c.name)), c.usable);
    }
}

// Spaces are removed only for the comparison. The name given back loses those at its ends but
// keeps the two between its words, and a placeholder gives no value rather than an empty string.
TEST(BusinessNameTest, UsableNameIsGivenTrimmed) {
    EXPECT_EQ(usableBusinessName(QStringLiteral("  Acme  Traders ")), QStringLiteral("Acme  Traders"));
    EXPECT_EQ(usableBusinessName(QStringLiteral(" Business Name ")), std::nullopt);
}

}  // namespace
}  // namespace vx
