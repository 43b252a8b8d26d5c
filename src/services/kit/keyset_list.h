#pragma once

// A long list read by the key of its order (keyset paging): a window is the
// rows after a row's key, found through an index on that order, so that a
// window costs what its rows cost whatever its place in the list and however
// long the list is. The count of the list is a walk along the same order in
// slices of a bounded number of rows, each slice a job of its own, so that a
// window asked for meanwhile waits for one slice at most.
//
// A row's key is the values of its sort key as SQL values, the last one
// telling rows of equal sort values apart (a rowid); an empty key stands
// before the first row. Rows inserted or deleted between two reads move the
// rows after them, but never make a read skip or repeat a row: each read
// starts after the last row shown.

#include "data/local/executor.h"
#include "data/local/sql_value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vx::kit {

using RowKey = std::vector<db::SqlValue>;

// Where a slice of a walk ended: the key of the last row it looked at (the
// next slice starts after it), and whether it reached the end of the list.
struct KeyScanEnd {
    RowKey resume;
    bool end = false;
};

// One list's order and rows, as SQL. Every text holds the list's own
// parameters ?1 .. ?N (`args`); those of the reads follow them.
struct KeysetList {
    // The table the rows are read from, and the index of the order (none
    // to leave it to SQLite).
    QString table;
    QString index;
    // The rows of the list before its filter: the terms the index serves.
    QString where;
    // What a row's key is made of, selected ("name", "rowid"): its sort
    // values, then the rowid, which tells rows of equal values apart.
    QStringList keyColumns;
    // The order, as expressions over the row ("folded_order(name)", "name",
    // "rowid"), the last the rowid, and the same expressions over a key's
    // values, where %1 .. %n stand for the key's values ("folded_order(%1)",
    // "%1", "%2"). The terms before the rowid should be the index's first
    // ones, so that a read after a key starts in the index where that key is
    // and a walk sorts nothing; no term may be NULL.
    QStringList order;
    QStringList orderOfKey;
    // Newest first and the like: every term descending.
    bool descending = false;
    // What a row must also meet to be listed (a search, a rule that only one
    // row of several shows); empty for none. Looked at only for rows of
    // `where`, in the list's order.
    QString filter;
    std::vector<db::SqlValue> args;

    // Walks the list after `after` (where an earlier walk's slice ended),
    // looking at about `budget` rows of `where` (more when rows of equal sort
    // values go past it: a slice ends after all of them), and hands the key
    // of each that passes the filter to `each`, in order.
    KeyScanEnd scan(db::Executor& ex, const RowKey& after, qint64 budget,
                    const std::function<void(RowKey&&)>& each) const;
    // The keys of the listed rows after `after`, up to `through` included
    // (no bound when empty), `limit` at most, in order.
    std::vector<RowKey> keysAfter(db::Executor& ex, const RowKey& after, const RowKey& through, qint64 limit) const;

    // The table with its index, for a FROM.
    QString from() const;
    // The condition that a row lies after `after` and at or before `through`
    // (each left out when empty; "1" for neither), its values appended to
    // `values`, which hold the list's own first.
    QString range(const RowKey& after, const RowKey& through, std::vector<db::SqlValue>& values) const;

private:
    // The condition that a row lies after (or, `through`, at or before) the
    // key, its values bound from ?first on.
    QString beyond(const RowKey& key, int first, bool through) const;
    QString orderBy() const;
};

// The keys' last values (their rowids) as a JSON array, for
// "rowid IN (SELECT value FROM json_each(?))".
QString rowidsJson(const std::vector<RowKey>& keys);

// The rows read by rowid, put in the order of the keys; a key whose row was
// not read gives none.
template <class Row>
std::vector<Row> inKeyOrder(const std::vector<RowKey>& keys, std::vector<std::pair<qint64, Row>> read) {
    std::unordered_map<qint64, std::size_t> at;
    at.reserve(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) at.emplace(read[i].first, i);
    std::vector<Row> rows;
    rows.reserve(keys.size());
    for (const RowKey& key : keys) {
        if (key.empty()) continue;
        const auto found = at.find(db::readInteger(key.back()));
        if (found == at.end()) continue;
        rows.push_back(std::move(read[found->second].second));
        at.erase(found);
    }
    return rows;
}

}  // namespace vx::kit
