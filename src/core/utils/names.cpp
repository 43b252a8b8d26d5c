/*
 * Cuts names down to their first visible characters, as for a badge; nameInitials splits the name
 * into words and leaves the cutting to leadingCharacters.
 */
#include "core/utils/names.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace vx {

QString leadingCharacters(const QString& text, int count) {
    if (count <= 0 || text.isEmpty()) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // There is no boundary past the end, so a larger count returns the whole text.
        if (next < 0) break;
        end = next;
    }
    return text.left(end);
}

QString nameInitials(const QString& name, int letters) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty() || letters <= 0) return {};
    if (words.size() == 1 || letters == 1) return leadingCharacters(words.first(), letters).toUpper();
    // Upper-casing comes after the cut and can lengthen the result: "ß" becomes "SS".
    return (leadingCharacters(words.first(), 1) + leadingCharacters(words.last(), 1)).toUpper();
}

}  // namespace vx
