#pragma once

#include <QString>

namespace vx {

// A text as every search of the application compares it, the one rule of the
// screens, the services, the SQL functions (data/local/sql_functions.h) and
// the ledger's text indexes (data/local/document_texts.h): lower-cased as
// QString::toLower() lowers it, in every script, with the Turkish I's one
// letter. The capital dotted "İ" (which lowers to "i" and a combining dot
// above), the dotless "ı", "I" and "i" all come out as "i", and an "i"
// followed by combining dots above as "i" alone; every other letter, and
// every other mark, stays as lower-casing leaves it ("ş" is not "s", "ö" not
// "o"). Folding a folded text changes nothing. ASCII texts fold as
// toLower() lowers them.
QString searchFolded(const QString& text);

// Whether `text`, folded, contains `foldedNeedle`, a search folded by
// searchFolded() (the empty one is in every text).
bool searchFoldedContains(const QString& text, const QString& foldedNeedle);

}  // namespace vx
