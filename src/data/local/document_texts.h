#pragma once

// The texts of the orders and the transactions that a search of the
// transactions ledger compares, kept in text indexes of their runs of three
// characters (SQLite's FTS5 with its trigram tokenizer; each text folded as
// the screens' comparison folds it, folded_text of sql_functions.h, lower-
// cased with "İ", "ı", "I" and "i" one letter, before FTS5 folds the letter
// case its own way):
// a search finds the few rows whose texts may contain it without reading
// every row of its dates.
//   order_texts        an order's number, payment method and payment status
//   transaction_texts  a transaction's number, payment method and type
// (each row under its table's rowid, with the month of its time).
//
// An index holds the texts alone, no copy of the rows (about 22 MB a million
// orders). Triggers of plain SQL note each row whose texts a write changes,
// with the texts the index holds for it (pending_texts), so whatever writes
// the rows (a program without the application's SQL functions too) leaves
// its changes noted; every transaction brings the indexes up to date with
// its noted rows just before it commits (flushDocumentTexts, with the sales
// totals), in two statements an index however many rows it wrote. (Written
// row by row, an index would store each statement's row apart and merge
// them again and again: a download of a million rows took a third longer.)
//
// An index answers "may contain", with the rows still noted: a row it names
// is then compared as before, and a row it does not name and that is not
// noted cannot contain the text, for a text of at least three characters
// (folded), in any script: the index holds the texts folded as the
// comparison folds them, and FTS5's own folding of the letter case then
// changes a text and a search alike.

#include "data/local/executor.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace vx::db {

// The indexes' tables and triggers and the table of noted rows, each
// "... IF NOT EXISTS", and their names.
const QStringList& documentTextsSql();
const QStringList& documentTextsNames();

// Makes each index whole, in the caller's transaction: when its table or a
// trigger is missing, the index is dropped and made again from every row,
// its noted rows forgotten (an index that missed a change would name wrong
// rows, and could not take back the texts it never had).
void ensureDocumentTexts(Executor& ex);

// Drops the indexes, their triggers and the noted rows, in the caller's
// transaction: the next ensureDocumentTexts() makes them again from every
// row (an upgrade does so to an index that holds its texts otherwise).
void dropDocumentTexts(Executor& ex);

// Brings the indexes up to date with the noted rows and forgets them, in the
// caller's transaction. Nothing is written when no row is noted.
void flushDocumentTexts(Executor& ex);

// The months the indexes tell apart (UTC months) that the seconds from
// `first` to `last` touch, newest first, each as its seconds within them.
std::vector<std::pair<qint64, qint64>> documentTextMonths(qint64 first, qint64 last);

// An index's query for the rows whose texts may contain the search (as
// typed; its letter case does not matter: the folded texts that
// folded_contains() compares), and with `seconds` (the first and the last
// stored second) whose times may lie between them: the index holds each
// row's month too; none when the index cannot answer it: shorter than three
// characters once folded, or holding a NUL or half of a pair of
// surrogates.
std::optional<QString> documentTextsQuery(const QString& search,
                                          std::optional<std::pair<qint64, qint64>> seconds = std::nullopt);

// The condition on a row of the table ("orders" or "transactions") that its
// texts are noted and not yet in its index.
QString notedRowsSql(const char* table);

}  // namespace vx::db
