#include "core/utils/search_folding.h"

#include <utility>

namespace vx {

namespace {

constexpr char16_t kDotlessI = u'\u0131';
constexpr char16_t kDotAbove = u'\u0307';

}  // namespace

QString searchFolded(const QString& text) {
    QString folded = text.toLower();
    // Most texts hold neither: they are the lower-cased text itself.
    if (!folded.contains(QChar(kDotlessI)) && !folded.contains(QChar(kDotAbove))) return folded;
    QString out;
    out.reserve(folded.size());
    bool afterI = false;  // the last character written is an "i" (from any of the four)
    for (const QChar c : std::as_const(folded)) {
        // The dot of a dotted I goes (every dot of it: an "i" with a dot
        // above is an "i" however many it has).
        if (c == QChar(kDotAbove) && afterI) continue;
        const bool isI = c == QLatin1Char('i') || c == QChar(kDotlessI);
        out += isI ? QChar(u'i') : c;
        afterI = isI;
    }
    return out;
}

bool searchFoldedContains(const QString& text, const QString& foldedNeedle) {
    return searchFolded(text).contains(foldedNeedle);
}

}  // namespace vx
