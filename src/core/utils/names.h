#pragma once

#include <QString>

namespace vx {

// The longest person's or business name the application's fields take.
// Longer names that arrive from the server are still shown, elided.
inline constexpr int kMaxNameLength = 100;

// The first `count` characters of a text as a reader counts them: whole
// grapheme clusters, so an emoji, a letter with its combining accents or a
// surrogate pair is never split. Fewer when the text is shorter.
QString leadingCharacters(const QString& text, int count);

// The badge text of a name, in upper case: for one word its first `letters`
// characters; for two or more words the first character of the first word
// followed by the first character of the last (only the first when
// `letters` is 1). The name is trimmed and split at runs of white space;
// empty for a name of blanks. "Acme" gives "AC", "acme trading co" "AC".
QString nameInitials(const QString& name, int letters = 2);

// A product's name compared loosely, trimmed and lower-cased: a branch copy
// is tied to its main row by this key alone (the price tiers it borrows, the
// stock its daily records count).
inline QString looseNameKey(const QString& name) { return name.trimmed().toLower(); }

}  // namespace vx
