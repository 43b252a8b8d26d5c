// The conversions of downloaded server values, one table of cases per conversion.
// Each case is the JSON text of the value (parsed, so 5.0 stays a decimal
// number), or no text at all for a row without the key.
#include "data/sync/sync_conversions.h"

#include "core/utils/exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vx {
namespace {

using json = nlohmann::ordered_json;

// A row holding the value under "v"; without a value, a row that lacks "v".
json rowOf(const char* valueJson) {
    // Starting from an object matters for the missing case: the conversions then get an empty row,
    // {}, and not a JSON null in place of a row.
    json row = json::object();
    // A null pointer adds no key, while the text "null" adds the key with a JSON null, so the
    // tables can test the two apart. Text that is not valid JSON makes parse throw, which fails
    // the test.
    if (valueJson) row["v"] = json::parse(valueJson);
    return row;
}

// Stands in the tables for a row without the key. It is a null pointer, unlike the four-letter
// text "null", which is a value that was sent.
const char* const kMissing = nullptr;

// Fixes the local time zone to three hours ahead of UTC without daylight
// saving, so that local times have known instants.
class SyncConversionsLocalTime : public ::testing::Test {
protected:
    // The old value is copied before the variable is changed, since the pointer getenv returns may
    // not outlive the change. hadTz_ is kept apart from the text because a TZ set to nothing is
    // not the same as no TZ at all.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
        hadTz_ = std::getenv("TZ") != nullptr;
        // In a POSIX zone text the number is what must be added to local time to reach UTC, so -3
        // means three hours ahead: 10:00 local is 07:00 UTC. With no second zone name there is no
        // daylight saving.
        qputenv("TZ", "EAT-3");
        // The C library keeps the zone it last read, so it has to be told to read the changed
        // variable again.
        tzset();
    }
    // The zone belongs to the whole process, so later tests would run three hours ahead if it were
    // not put back. A variable that was not set is removed, not left empty.
    void TearDown() override {
        if (hadTz_) qputenv("TZ", oldTz_); else qunsetenv("TZ");
        tzset();
    }

private:
    // The value of TZ before the test, of use only when hadTz_ is true.
    QByteArray oldTz_;
    bool hadTz_ = false;
};

// Gives the expected instants without going through the conversions under test. The text must end
// in Z, because Qt reads an ISO text without a zone as local time, and the result would then
// depend on the machine.
qint64 utcMs(const char* isoUtc) {
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// A number's text follows its JSON type: 5 and 5.0 are equal in value but give "5" and "5.0". The
// largest unsigned 64-bit number must come through digit by digit, which neither a signed integer
// nor a double could do. QString compares a null and an empty text as equal, so the first three
// cases do not tell those apart.
TEST(SyncConversions, AsText) {
    struct Case {
        const char* name;
        const char* value;
        QString expected;
    };
    const Case cases[] = {
        {"missing", kMissing, QString()},
        {"null", "null", QString()},
        {"empty text stays", R"("")", QString()},
        {"blanks stay", R"("  ")", QStringLiteral("  ")},
        {"whole number", "5", QStringLiteral("5")},
        {"decimal number keeps its point", "5.0", QStringLiteral("5.0")},
        {"fraction", "2.75", QStringLiteral("2.75")},
        {"negative", "-12", QStringLiteral("-12")},
        {"beyond a signed 64-bit number", "18446744073709551615", QStringLiteral("18446744073709551615")},
        {"flag true", "true", QStringLiteral("true")},
        {"flag false", "false", QStringLiteral("false")},
        {"array as compact JSON", "[1, \"a\"]", QStringLiteral("[1,\"a\"]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asText(rowOf(c.value), "v"), c.expected);
    }
}

// A JSON null counts as missing here and takes the fallback. An empty text was sent as a value, so
// it stays empty and does not become "employee".
TEST(SyncConversions, AsTextOrGivesTheFallbackOnlyWhenMissing) {
    struct Case {
        const char* name;
        const char* value;
        QString expected;
    };
    const Case cases[] = {
        {"missing", kMissing, QStringLiteral("employee")},
        {"null", "null", QStringLiteral("employee")},
        {"empty text stays empty", R"("")", QString()},
        {"text", R"("manager")", QStringLiteral("manager")},
        {"number", "7", QStringLiteral("7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asTextOr(rowOf(c.value), "v", QStringLiteral("employee")), c.expected);
    }
}

// Unlike asText, this turns an empty text into none. Nothing is trimmed first, so two blanks are
// still a text. Numbers and flags are given as their JSON text, and a false flag is therefore
// "false", not none.
TEST(SyncConversions, AsOptionalText) {
    struct Case {
        const char* name;
        const char* value;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"missing", kMissing, std::nullopt},
        {"null", "null", std::nullopt},
        {"empty text is none", R"("")", std::nullopt},
        {"two blanks stay blanks", R"("  ")", QStringLiteral("  ")},
        {"text", R"("b1")", QStringLiteral("b1")},
        {"whole number", "12", QStringLiteral("12")},
        {"decimal number", "1.5", QStringLiteral("1.5")},
        {"flag", "false", QStringLiteral("false")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asOptionalText(rowOf(c.value), "v"), c.expected);
    }
}

// Texts are read as decimal numbers with blanks around them allowed, and whatever cannot be read
// gives 0 instead of failing. That covers NaN and "1e400", which is too large for a double, so
// neither a NaN nor an infinity reaches the caller. Hexadecimal text gives 0 here, although
// asInteger reads it.
TEST(SyncConversions, AsNumber) {
    struct Case {
        const char* name;
        const char* value;
        double expected;
    };
    const Case cases[] = {
        {"missing", kMissing, 0.0},
        {"whole number", "7", 7.0},
        {"decimal number", "2.5", 2.5},
        {"text with a trailing zero", R"("12.50")", 12.5},
        {"text between blanks", R"(" 3 ")", 3.0},
        {"signed text with exponent", R"("-1.5e2")", -150.0},
        {"text without leading digit", R"(".5")", 0.5},
        {"text that is no number", R"("abc")", 0.0},
        {"empty text", R"("")", 0.0},
        {"hexadecimal text is no decimal number", R"("0x1A")", 0.0},
        {"text NaN", R"("NaN")", 0.0},
        {"text beyond the range", R"("1e400")", 0.0},
        {"flag", "true", 0.0},
        {"array", "[1]", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(asNumber(rowOf(c.value), "v"), c.expected);
    }
}

// Amounts take what asNumber takes, with its fallbacks, and arrive exactly.
TEST(SyncConversions, AsMoney) {
    struct Case {
        const char* name;
        const char* value;
        // Kept as text so that the expected amount is also built from decimal digits; a double
        // here would bring in the very rounding that the cases look for.
        const char* expected;  // Money::fromText of it
    };
    // Amounts keep four decimals, and a fifth is rounded half away from zero: -0.00005 becomes
    // -0.0001 and "0.12345" becomes 0.1235. The same rounding removes the noise of a double, so
    // 0.30000000000000004 arrives as 0.3. Text with a thousands comma is not read as a number and
    // gives 0.
    const Case cases[] = {
        {"missing", kMissing, "0"},
        {"null", "null", "0"},
        {"whole number", "7", "7"},
        {"decimal number", "2.5", "2.5"},
        {"the double of 0.1 + 0.2", "0.30000000000000004", "0.3"},
        {"1.005, whose double lies just below it", "1.005", "1.005"},
        {"a fifth decimal rounds half away from zero", "-0.00005", "-0.0001"},
        {"a trillion as a decimal number", "1e12", "1000000000000"},
        {"a trillion and a cent", "1000000000000.01", "1000000000000.01"},
        {"whole number beyond a double's exact range", "900000000000001", "900000000000001"},
        {"negative", "-250.75", "-250.75"},
        {"text with a trailing zero", R"("12.50")", "12.5"},
        {"text between blanks", R"(" 3 ")", "3"},
        {"signed text", R"("+4.25")", "4.25"},
        {"text read by its digits, past a double's fifteen", R"("12345678901.2345")", "12345678901.2345"},
        {"text with exponent", R"("-1.5e2")", "-150"},
        {"text with a fifth decimal", R"("0.12345")", "0.1235"},
        {"text with a bare point", R"("5.")", "5"},
        {"text without leading digit", R"(".5")", "0.5"},
        {"text that is no number", R"("abc")", "0"},
        {"grouped text is no number here", R"("1,234")", "0"},
        {"empty text", R"("")", "0"},
        {"hexadecimal text", R"("0x1A")", "0"},
        {"text beyond a double's range", R"("1e400")", "0"},
        {"flag", "true", "0"},
        {"array", "[1]", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asMoney(rowOf(c.value), "v"), Money::fromText(QString::fromUtf8(c.expected)));
    }
}

// An amount that can be read but not held must fail, since a 0 in its place would pass for a real
// amount. This differs from the text "1e400" in the table above, which even a double cannot hold
// and which gives 0. The message shows a decimal number in its printed form, 1e16 as 1e+16, and
// whole numbers and texts digit by digit.
TEST(SyncConversions, AsMoneyRefusesAnAmountBeyondTheRangeNamingKeyAndValue) {
    const struct {
        const char* value;
        const char* message;
    } cases[] = {
        {"1e16", "Amount out of range in \"v\": 1e+16"},
        {"-9223372036854775807", "Amount out of range in \"v\": -9223372036854775807"},
        {R"("99999999999999999999")", "Amount out of range in \"v\": 99999999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        try {
            asMoney(rowOf(c.value), "v");
            // Reached when asMoney returns instead of throwing. An exception of a type that does
            // not match the handler leaves the test body, and the test framework reports that as a
            // failure too.
            ADD_FAILURE() << "no failure";
        } catch (const MoneyError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

// Both conversions read a value the same way and differ in what they give when there is none to
// read: 0 for asInteger, 1 for asQuantity. A zero that was sent stays 0 in both.
TEST(SyncConversions, AsIntegerAndAsQuantity) {
    struct Case {
        const char* name;
        const char* value;
        qint64 integer;
        qint64 quantity;
    };
    // A JSON number is cut towards zero, 7.9 to 7 and -2.9 to -2, but the text "2.5" is not cut:
    // it counts as unreadable and gives 0 and 1. Hexadecimal text needs its prefix and at least
    // one digit, so "0x10" with a minus is -16 while "0x" alone is unreadable. A leading zero does
    // not change the base: "010" is 10.
    const Case cases[] = {
        {"missing", kMissing, 0, 1},
        {"zero", "0", 0, 0},
        {"text zero", R"("0")", 0, 0},
        {"whole number", "3", 3, 3},
        {"decimal cut towards zero", "7.9", 7, 7},
        {"negative decimal cut towards zero", "-2.9", -2, -2},
        {"negative stays", "-2", -2, -2},
        {"text with blanks", R"(" 12 ")", 12, 12},
        {"signed text", R"("+5")", 5, 5},
        {"hexadecimal text", R"("0x1A")", 26, 26},
        {"hexadecimal text, capital letters", R"("0X1F")", 31, 31},
        {"negative hexadecimal text", R"("-0x10")", -16, -16},
        {"leading zero is not octal", R"("010")", 10, 10},
        {"decimal text is no whole number", R"("2.5")", 0, 1},
        {"text that is no number", R"("abc")", 0, 1},
        {"bare prefix", R"("0x")", 0, 1},
        {"text beyond the range", R"("99999999999999999999")", 0, 1},
        {"largest whole number as text", R"("9223372036854775807")", 9223372036854775807LL, 9223372036854775807LL},
        {"flag", "true", 0, 1},
        {"object", R"({"a": 1})", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asInteger(rowOf(c.value), "v"), c.integer);
        EXPECT_EQ(asQuantity(rowOf(c.value), "v"), c.quantity);
    }
}

// None means that the row said nothing, by lacking the key or by a null. An empty text is
// something sent that cannot be read, so it gives 0 as asInteger would.
TEST(SyncConversions, AsOptionalIntegerIsNoneOnlyWhenMissing) {
    EXPECT_EQ(asOptionalInteger(rowOf(kMissing), "v"), std::nullopt);
    EXPECT_EQ(asOptionalInteger(rowOf("null"), "v"), std::nullopt);
    EXPECT_EQ(asOptionalInteger(rowOf(R"("")"), "v"), std::optional<qint64>(0));
    EXPECT_EQ(asOptionalInteger(rowOf("10"), "v"), std::optional<qint64>(10));
}

// The two expected columns differ just where the default decides: for a missing key, a null, an
// array or an object. Any other value in the table decides for itself, even against a default of
// true.
TEST(SyncConversions, AsFlag) {
    struct Case {
        const char* name;
        const char* value;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    };
    // Numbers are true unless they are zero, so 0.5 is true and is not first cut to 0. Texts are
    // compared exactly, without trimming or folding case: "yes" is true, while "Yes" and " yes"
    // are false, and so is an empty text.
    const Case cases[] = {
        {"missing gives the default", kMissing, false, true},
        {"null gives the default", "null", false, true},
        {"array gives the default", "[]", false, true},
        {"object gives the default", "{}", false, true},
        {"true", "true", true, true},
        {"false", "false", false, false},
        {"number two", "2", true, true},
        {"number zero", "0", false, false},
        {"decimal zero", "0.0", false, false},
        {"small decimal", "0.5", true, true},
        {"text yes", R"("yes")", true, true},
        {"text 1", R"("1")", true, true},
        {"text true", R"("true")", true, true},
        {"capitalised Yes", R"("Yes")", false, false},
        {"upper-case TRUE", R"("TRUE")", false, false},
        {"yes after a blank", R"(" yes")", false, false},
        {"text false", R"("false")", false, false},
        {"text no", R"("no")", false, false},
        {"empty text", R"("")", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaving the default out must be the same as giving false.
        EXPECT_EQ(asFlag(rowOf(c.value), "v"), c.whenDefaultFalse);
        EXPECT_EQ(asFlag(rowOf(c.value), "v", true), c.whenDefaultTrue);
    }
}

// Needs the fixed zone of its fixture, since a date or a time without a zone is read as local. The
// table covers the accepted forms, the inclusive limits for milliseconds, and values that cannot
// be read, which give the passed current time.
TEST_F(SyncConversionsLocalTime, AsTimeReadsIsoTextsAndMilliseconds) {
    struct Case {
        const char* name;
        const char* value;
        std::optional<qint64> expectedMs;  // none: the current time
    };
    // With local time three hours ahead, 1 March 2024 alone starts at 21:00 UTC on 29 February,
    // and 10:00 without a zone is 07:00 UTC. A given offset replaces the local zone: 10:00 at
    // +05:30 is 04:30 UTC. A text that departs from the accepted forms is refused as a whole, so
    // "2024-03-01Z" gives the current time and not that day's midnight.
    const Case cases[] = {
        {"date alone is local midnight", R"("2024-03-01")", utcMs("2024-02-29T21:00:00.000Z")},
        {"UTC instant", R"("2024-03-01T10:00:00Z")", utcMs("2024-03-01T10:00:00.000Z")},
        {"local date-time without zone", R"("2024-03-01T10:00:00")", utcMs("2024-03-01T07:00:00.000Z")},
        {"blank separator, no seconds", R"("2024-03-01 10:00")", utcMs("2024-03-01T07:00:00.000Z")},
        {"offset", R"("2024-03-01T10:00:00+05:30")", utcMs("2024-03-01T04:30:00.000Z")},
        {"offset without colon", R"("2024-03-01T10:00:00-0200")", utcMs("2024-03-01T12:00:00.000Z")},
        {"milliseconds kept", R"("2024-03-01T10:00:00.123Z")", utcMs("2024-03-01T10:00:00.123Z")},
        {"microseconds cut to milliseconds", R"("2024-05-01T07:30:12.345678Z")", utcMs("2024-05-01T07:30:12.345Z")},
        {"one fraction digit is tenths", R"("2024-03-01T10:00:00,5z")", utcMs("2024-03-01T10:00:00.500Z")},
        {"hour-only offset after a blank", R"("2024-03-01 10:00 +03")", utcMs("2024-03-01T07:00:00.000Z")},
        {"offset with one minute digit", R"("2024-03-01T10:00:00+05:3")", std::nullopt},
        {"blank without a zone", R"("2024-03-01T10:00:00 ")", std::nullopt},
        {"fraction without seconds", R"("2024-03-01T10:00.5Z")", std::nullopt},
        {"zone after a date alone", R"("2024-03-01Z")", std::nullopt},
        {"offset minutes beyond 59", R"("2024-03-01T10:00:00+01:60")", std::nullopt},
        {"epoch", "0", 0},
        {"milliseconds since the epoch", "1709287200123", utcMs("2024-03-01T10:00:00.123Z")},
        {"decimal milliseconds cut towards zero", "1234.9", 1234},
        {"negative decimal milliseconds cut towards zero", "-1.9", -1},
        {"the furthest instant", "8640000000000000", 8640000000000000LL},
        {"the earliest instant", "-8640000000000000", -8640000000000000LL},
        {"missing", kMissing, std::nullopt},
        {"empty text", R"("")", std::nullopt},
        {"text that is no date", R"("yesterday")", std::nullopt},
        {"day that does not exist", R"("2024-02-30")", std::nullopt},
        {"hour that does not exist", R"("2024-03-01T25:00")", std::nullopt},
        {"flag", "true", std::nullopt},
    };
    // The download's current time, as its clock gave it.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(utcMs("2026-01-05T09:00:00.000Z"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime t = asTime(rowOf(c.value), "v", now);
        // This has to hold before the next check, because the milliseconds of an invalid time say
        // nothing.
        ASSERT_TRUE(t.isValid());
        // The current time passed in is an instant that no case expects by itself, so a fallback
        // cannot be mistaken for a value that was read.
        EXPECT_EQ(t.toMSecsSinceEpoch(), c.expectedMs.value_or(now.toMSecsSinceEpoch()));
    }
}

// The first two values lie one millisecond outside the limits that asTime accepts in the table
// above. A number out of range is an error in all three conversions, not an unreadable value, so
// it must not turn into the current time or into none.
TEST(SyncConversions, TimesBeyondTheRangeFailInEveryTimeConversion) {
    for (const char* value : {"8640000000000001", "-8640000000000001", "1e20", "18446744073709551615"}) {
        SCOPED_TRACE(value);
        const json row = rowOf(value);
        EXPECT_THROW(asTime(row, "v", QDateTime()), Exception);
        EXPECT_THROW(asOptionalTime(row, "v", QDateTime()), Exception);
        EXPECT_THROW(asGivenTime(row, "v"), Exception);
    }
}

// A missing key or a null is none for both. For a value that was sent but cannot be read,
// asOptionalTime still gives a time, while asGivenTime gives none. The number 0 is a real time,
// the epoch, and must not be taken for none.
TEST(SyncConversions, OptionalAndGivenTimesDifferOnUnreadableValues) {
    struct Case {
        const char* name;
        const char* value;
        bool optionalIsNone;  // asOptionalTime; otherwise some time
        bool givenIsNone;     // asGivenTime
    };
    const Case cases[] = {
        {"missing", kMissing, true, true},
        {"null", "null", true, true},
        {"empty text", R"("")", false, true},
        {"text that is no date", R"("soon")", false, true},
        {"flag", "false", false, true},
        {"ISO text", R"("2024-03-01T10:00:00Z")", false, false},
        {"number", "0", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The current time passed in is an invalid one, which does no harm here: the check asks
        // whether there is a time, not which one.
        EXPECT_EQ(!asOptionalTime(rowOf(c.value), "v", QDateTime()).has_value(), c.optionalIsNone);
        EXPECT_EQ(!asGivenTime(rowOf(c.value), "v").has_value(), c.givenIsNone);
    }
    // The table checks only whether a time is there; this also checks that asGivenTime reads the
    // right instant. The arrow needs a time to be present, which the case "ISO text" above expects
    // for the same value.
    EXPECT_EQ(asGivenTime(rowOf(R"("2024-03-01T10:00:00Z")"), "v")->toMSecsSinceEpoch(),
              utcMs("2024-03-01T10:00:00.000Z"));
}

}  // namespace
}  // namespace vx
