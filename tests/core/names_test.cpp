/*
 * Shortens names to initials and cuts texts to their first characters, counting a character as
 * what a reader sees, not as one UTF-16 unit. The first test runs a table of names through
 * nameInitials; the second calls leadingCharacters directly. Both compare whole strings, so half
 * an emoji or a lost accent fails.
 */
#include "core/utils/names.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(NameInitials, WholeCharactersOfTheFirstAndLastWords) {
    struct Case {
        const char* what;
        const char* name;
        int letters;
        const char* initials;
    };
    // One word gives its first characters, several give the first character of the first and last
    // words: "acme trading co" skips "trading" and gives AC.
    const Case cases[] = {
        {"one word", "Acme", 2, "AC"},
        {"several words", "acme trading co", 2, "AC"},
        {"one letter", "Q", 2, "Q"},
        {"runs of blanks around and inside", "  Your   Business ", 2, "YB"},
        {"a tab between", "x\ty", 2, "XY"},
        {"other white space between", "acme\u00A0trading\u2003co", 2, "AC"},
        {"Arabic with an emoji word last", "متجر النور 🌙", 2, "م🌙"},
        {"Arabic one word", "النور", 2, "ال"},
        {"an emoji alone", "🌙", 2, "🌙"},
        {"emoji first in one word", "🌙🌟Shop", 2, "🌙🌟"},
        {"emoji of joined people", "👨‍👩‍👧 Family", 2, "👨‍👩‍👧F"},
        {"a flag", "🇺🇬 traders", 2, "🇺🇬T"},
        {"combining accent kept with its letter", "e\u0301cole", 2, "E\u0301C"},
        {"combining accent on the last word", "grand e\u0301lan", 2, "GE\u0301"},
        {"blanks only", " \t ", 2, ""},
        {"empty", "", 2, ""},
        {"one letter asked of several words", "ann okello", 1, "A"},
        {"one emoji asked", "🌙 Moon", 1, "🌙"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nameInitials(QString::fromUtf8(c.name), c.letters), QString::fromUtf8(c.initials));
    }
}

TEST(NameInitials, LeadingCharactersNeverSplitASurrogatePair) {
    const QString moon = QString::fromUtf8("🌙");
    // One visible character held in two units, so a cut at 1 unit would halve it.
    ASSERT_EQ(moon.size(), 2);
    EXPECT_EQ(leadingCharacters(moon + QStringLiteral("ab"), 1), moon);
    EXPECT_EQ(leadingCharacters(moon + QStringLiteral("ab"), 2), moon + QStringLiteral("a"));
    EXPECT_EQ(leadingCharacters(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(leadingCharacters(QStringLiteral("ab"), 0), QString());
}

}  // namespace
}  // namespace vx
