#include "core/utils/search_folding.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(SearchFolded, LowerCasesWithEveryTurkishIOneLetter) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"POS-1001 Cash", "pos-1001 cash"},
        {"NAKİT", "nakit"},
        {"KREDİ KARTI", "kredi karti"},
        {"kredi kartı", "kredi karti"},
        {"IŞIK", "işik"},
        {"ışık", "işik"},
        {"İSTANBUL", "istanbul"},
        {"i\u0307stanbul", "istanbul"},             // "İ" as lower-casing writes it
        {"I\u0307STANBUL", "istanbul"},             // "İ" written as "I" and a dot above
        {"ı\u0307", "i"},                           // a dotless "ı" given a dot
        {"i\u0307\u0307x", "ix"},                   // every dot of an "i"
        {"a\u0307 \u0307", "a\u0307 \u0307"},       // a dot above anything else stays
        {"ÖŞÜÇĞ Straße ΣΟΦΊΑ", "öşüçğ straße σοφία"},  // other letters as toLower() lowers them
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const QString folded = searchFolded(text);
        EXPECT_EQ(folded, QString::fromUtf8(c.folded));
        EXPECT_EQ(searchFolded(folded), folded);
        EXPECT_TRUE(searchFoldedContains(text, folded));
        EXPECT_TRUE(searchFoldedContains(text, QString()));
    }
    EXPECT_TRUE(searchFoldedContains(QStringLiteral("KREDİ KARTI"), searchFolded(QStringLiteral("dI kartı"))));
    EXPECT_FALSE(searchFoldedContains(QStringLiteral("ışık"), searchFolded(QStringLiteral("ISIK"))));
}

}  // namespace
}  // namespace vx
