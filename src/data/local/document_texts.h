#pragma once

// The texts of the orders and the transactions that a search of the
// transactions ledger compares, kept in text indexes of their runs of three
// characters (SQLite's FTS5 with its trigram tokenizer, letter case folded):
// a search finds the few rows whose texts may contain it without reading
// every row of its dates.
//   order_texts        an order's number, payment method and payment status
//   transaction_texts  a transaction's number, payment method and type
// (each row under its table's rowid).
//
// An index holds the texts alone, no copy of the rows (about 27 MB a million
// orders). It is kept by three triggers of plain SQL, so whatever writes the
// rows (a program without the application's SQL functions too) keeps it. It
// answers "may contain": a row it names is then compared as before, and a
// row it does not name cannot contain the text, for a text of at least three
// characters, all ASCII (the folding of other letters by the index and by the
// application's comparison may differ).

#include "data/local/executor.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vx::db {

// The indexes' tables and triggers, each "... IF NOT EXISTS", and their names.
const QStringList& documentTextsSql();
const QStringList& documentTextsNames();

// Makes each index whole, in the caller's transaction: when its table or a
// trigger is missing, the index is dropped and made again from every row (an
// index that missed a change would name wrong rows, and could not take back
// the texts it never had).
void ensureDocumentTexts(Executor& ex);

// An index's query for the rows whose texts may contain the search (as
// typed; its letter case does not matter); none when the index cannot answer
// it: shorter than three characters, or any character beyond ASCII.
std::optional<QString> documentTextsQuery(const QString& search);

}  // namespace vx::db
