#pragma once

// The application's own SQL functions, added to every connection it opens to
// a database file. The lists that must not be read whole search, fold and
// order their rows in SQL through them and so keep what they showed when
// they did that work in memory: each lower-cases as the screens do
// (QString::toLower, every script, not ASCII alone, where SQLite's lower()
// and LIKE fold ASCII letters only).
//
// - folded_contains(text, needle): 1 when `text` contains `needle`, both
//   folded by the searches' one rule (searchFolded, core/utils/
//   search_folding.h: lower-cased, and "İ", "ı", "I" and "i" one letter); the
//   needle may come as typed or lower-cased (it is folded once for a
//   statement); a NULL text is the empty text.
// - folded_text(text): the text folded the same way, NULL for NULL. The text
//   indexes of the transactions ledger's search (document_texts.h) hold
//   their texts so folded, so that they name every row the search's own
//   comparison (folded_contains) may keep; every connection that brings
//   those indexes up to date must have it.
// - folded_order(text): the lower-cased text (toLower alone: an index is built
//   on it, and the Turkish I's sort apart as they did) as a blob of UTF-16 code units,
//   most significant byte first, so that blobs compare as QStringView's
//   compare() orders the lower-cased texts; NULL for NULL.
// - product_fold_key(sku, name): what rows of one product share, the key the
//   product list folds a product's rows by: "s" and the lower-cased, trimmed
//   SKU, or "n" and the lower-cased, trimmed name when the SKU is NULL or
//   blank. The index products_business_line is built on it, and
//   order_items_named_product on it with no SKU (the key of the name a till
//   line names); products_business_listed_name on folded_order(name). So
//   every connection that writes products or order items must have them (a
//   program that opens the file without them can read those rows, not write
//   them).
//
// Each is deterministic: the same arguments always give the same result.

struct sqlite3;

namespace vx::db {

void addSqlFunctions(sqlite3* handle);

}  // namespace vx::db
