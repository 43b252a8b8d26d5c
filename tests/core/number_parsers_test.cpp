// The reads of typed numbers: the plain parse, the money value with the
// quantity made from it, and the strict amount.
#include "core/utils/number_parsers.h"

#include <gtest/gtest.h>

#include <optional>

namespace vx {
namespace {

struct PlainCase {
    const char* text;
    double expected;
};

TEST(NumberParsers, PlainParseTakesNumbersOnly) {
    const PlainCase cases[] = {
        {"1.5", 1.5},     {" 2 ", 2.0},  {"-3", -3.0},  {"1e3", 1000.0}, {"", 0.0},
        {"1,000", 0.0},   {"UGX 5", 0.0}, {"abc", 0.0}, {"inf", 0.0},    {"nan", 0.0},
    };
    for (const PlainCase& c : cases) EXPECT_EQ(plainNumberOf(QString::fromUtf8(c.text)), c.expected) << c.text;
}

struct MoneyValueCase {
    const char* text;
    const char* amount;   // as Money::fromText reads it
    qint64 quantity;
};

TEST(NumberParsers, MoneyValueDropsWhatIsNoNumberAndQuantityRoundsIt) {
    const MoneyValueCase cases[] = {
        {"1500", "1500", 1500},
        {"UGX 1,500.25", "1500.25", 1500},
        {" 12abc ", "12", 12},
        {"2.5", "2.5", 3},          // halves away from zero
        {"2.49", "2.49", 2},
        {"0.4", "0.4", 1},          // at least 1
        {"-7", "-7", 1},
        {"-2.5", "-2.5", 1},
        {"", "0", 1},
        {"abc", "0", 1},
        {"1.2.3", "0", 1},          // the rest does not parse
        {"--5", "0", 1},
        {"1e3", "13", 13},          // the exponent's letter is dropped first
        {"99999999999999999999", "0", 1},  // beyond what Money holds
    };
    for (const MoneyValueCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(moneyValueOf(text), Money::fromText(QString::fromUtf8(c.amount))) << c.text;
        EXPECT_EQ(quantityValueOf(text), c.quantity) << c.text;
    }
}

struct StrictCase {
    const char* text;
    std::optional<const char*> amount;  // none: refused
};

TEST(NumberParsers, StrictAmountTakesPlainDecimalsOnly) {
    const StrictCase cases[] = {
        {"1500", "1500"},
        {"  250.75 ", "250.75"},    // blanks around are trimmed
        {"0.5", "0.5"},
        {".5", "0.5"},
        {"5.", "5"},
        {"+12", "12"},
        {"-5", "-5"},               // the sign is kept; the caller decides
        {"0", "0"},
        {"1.5e3", "1500"},
        {"2E-2", "0.02"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1,000", std::nullopt},    // no grouping separator
        {"UGX 100", std::nullopt},  // no currency
        {"1 000", std::nullopt},
        {"1.2.3", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"NaN", std::nullopt},
        {"Infinity", std::nullopt},
        {"-Infinity", std::nullopt},
        {"inf", std::nullopt},
        {"1e400", std::nullopt},    // not finite
        {"1e300", std::nullopt},    // beyond what Money holds
        {"0x10", std::nullopt},
    };
    for (const StrictCase& c : cases) {
        const std::optional<Money> got = strictAmountOf(QString::fromUtf8(c.text));
        if (c.amount) {
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(*got, Money::fromText(QString::fromUtf8(*c.amount))) << c.text;
        } else {
            EXPECT_FALSE(got.has_value()) << c.text << " gave " << *got;
        }
    }
}


// A field's reading: the value, or the message the field shows.
struct FieldCase {
    const char* text;
    std::optional<const char*> value;  // none: refused with `message`
    const char* message = "";
};

TEST(NumberFields, AmountFieldRefusesWhatIsNoAmountInRange) {
    const QString notANumber = amountNotANumberMessage();
    const QString tooLarge = amountTooLargeMessage();
    const FieldCase cases[] = {
        {"1500", "1500"},
        {" 1,500.25 ", "1500.25"},
        {"0", "0"},
        {"999,999,999,999", "999999999999"},
        {"abc", std::nullopt, "notANumber"},
        {"5O0", std::nullopt, "notANumber"},  // a letter O for a zero
        {"inf", std::nullopt, "notANumber"},
        {"nan", std::nullopt, "notANumber"},
        {"1e400", std::nullopt, "notANumber"},
        {"1e5", std::nullopt, "notANumber"},
        {"1.250.000", std::nullopt, "notANumber"},
        {"UGX 500", std::nullopt, "notANumber"},
        {"-", std::nullopt, "notANumber"},
        {"1000000000000", std::nullopt, "tooLarge"},
        {"1e15", std::nullopt, "notANumber"},
        {"99999999999999999999", std::nullopt, "tooLarge"},  // beyond what Money holds
        {"-300", std::nullopt, "The amount cannot be negative"},
        {"", std::nullopt, "Enter an amount"},
    };
    for (const FieldCase& c : cases) {
        const FieldReading<Money> read = readAmountField(QString::fromUtf8(c.text));
        if (c.value) {
            ASSERT_TRUE(read.ok()) << c.text << ": " << read.message.toStdString();
            EXPECT_EQ(*read.value, Money::fromText(QString::fromUtf8(*c.value))) << c.text;
            EXPECT_TRUE(read.message.isEmpty()) << c.text;
            continue;
        }
        EXPECT_FALSE(read.ok()) << c.text;
        const QString expected = QString::fromUtf8(c.message) == QStringLiteral("notANumber") ? notANumber
                                 : QString::fromUtf8(c.message) == QStringLiteral("tooLarge") ? tooLarge
                                                                                              : QString::fromUtf8(c.message);
        EXPECT_EQ(read.message, expected) << c.text;
    }
}

// Fifteen digits reach past what Money holds (922,337,203,685,477.5807): an
// amount of that form is too large wherever it ends, never "not a number".
TEST(NumberFields, AmountsAtTheEdgeOfMoneysRangeAreTooLarge) {
    const QString wholeNumber = QStringLiteral("Enter a whole number, such as 12");
    // The amount's reading and the quantity's: 'L' too large, 'N' not a
    // number (a quantity: not a whole number), '-' not asked.
    const struct {
        const char* text;
        char amount;
        char quantity;
    } cases[] = {
        {"999999999999999", 'L', 'L'},
        {"922337203685477", 'L', 'L'},
        {"922337203685477.5807", 'L', 'N'},  // the largest amount Money holds, no whole number
        {"922337203685477.5808", 'L', 'L'},  // the next
        {"922337203685478", 'L', 'L'},
        {"922,337,203,685,478", 'L', 'L'},
        {"922337203685478.5", 'L', 'L'},
        {"922337203685478.12345", 'L', 'L'},  // too large before its fifth decimal counts
        {"9223372036854775808", 'L', 'L'},
        {"-922337203685478", 'L', '-'},
        {"-922,337,203,685,478.99", 'L', '-'},
        {"1.23456", 'N', 'N'},  // a fifth decimal
        {"922337203685478e0", 'N', 'N'},
        {"922,33,7203685478", 'N', 'N'},
        {"9223372036854775808x", 'N', 'N'},
    };
    for (const auto& c : cases) {
        const FieldReading<Money> read =
            readAmountField(QString::fromLatin1(c.text), AmountRules{.allowNegative = true});
        EXPECT_FALSE(read.ok()) << c.text;
        EXPECT_EQ(read.message, c.amount == 'L' ? amountTooLargeMessage() : amountNotANumberMessage()) << c.text;
        if (c.quantity == '-') continue;
        EXPECT_EQ(readQuantityField(QString::fromLatin1(c.text)).message,
                  c.quantity == 'L' ? quantityTooLargeMessage() : wholeNumber)
            << c.text;
    }
}

TEST(NumberFields, AmountRulesDecideBlankZeroAndSign) {
    EXPECT_EQ(readAmountField(QStringLiteral("  "), {.required = false}).value, Money());
    EXPECT_EQ(readAmountField(QStringLiteral("0"), {.allowZero = false}).message, QStringLiteral("Enter an amount above 0"));
    EXPECT_EQ(readAmountField(QStringLiteral("-2.5"), {.allowNegative = true}).value, Money::fromText(u"-2.5"));
    EXPECT_EQ(readAmountField(QStringLiteral("-1000000000000"), {.allowNegative = true}).message, amountTooLargeMessage());
}

TEST(NumberFields, QuantityFieldTakesWholeNumbersWithinTheStockCeiling) {
    struct QuantityCase {
        const char* text;
        std::optional<qint64> value;
        QuantityRules rules = {};
    };
    const QuantityCase cases[] = {
        {"12", 12},
        {"1,000", 1000},
        {"2.0", 2},
        {"999999", 999999},
        {"0", 0, {.minimum = 0}},
        {"0", std::nullopt},           // a line of nothing is refused, not made 1
        {"2.5", std::nullopt},         // not rounded
        {"1000000", std::nullopt},     // above the stock ceiling
        {"4006381333931", std::nullopt},  // a barcode scanned into the field
        {"1e309", std::nullopt},       // not read as 1309
        {"-3", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"", 1, {.required = false}},
    };
    for (const QuantityCase& c : cases) {
        const FieldReading<qint64> read = readQuantityField(QString::fromUtf8(c.text), c.rules);
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(read.message.isEmpty(), c.value.has_value()) << c.text;
    }
    EXPECT_EQ(readQuantityField(QStringLiteral("4006381333931")).message, quantityTooLargeMessage());
    EXPECT_EQ(readQuantityField(QStringLiteral("0")).message, QStringLiteral("The quantity must be at least 1"));
}

}  // namespace
}  // namespace vx
