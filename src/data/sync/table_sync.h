#pragma once

// What the synchronisation knows of a table, in the form in which the
// generated sync_tables.h lists it: the download's writer of each answer key,
// and the tables whose rows belong to one business.

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

namespace vx::db {

class DownloadRun;
class Executor;
class SchemaTables;

// Writes one row found under an answer key of the download (an object):
// converts it and writes it through the run's one insert-or-update on its id
// (DownloadRun::upsert). Throws when a value fails its conversion or the write
// is refused.
using DownloadRowWriter = void (*)(Executor& ex, const SchemaTables& tables, const nlohmann::ordered_json& row,
                                   DownloadRun& run);

struct DownloadTable {
    const char* key;    // the answer key
    const char* table;  // the SQL name of the table it feeds
    DownloadRowWriter writeRow;

    // Writes the rows found under the key: nothing for null; throws for a
    // value that is not an array and at the first element that is not an
    // object, the rows before it written.
    void write(Executor& ex, const SchemaTables& tables, const nlohmann::ordered_json& rows, DownloadRun& run) const;
};

// A table whose rows belong to one business: by their own "business_id", or,
// for an item table, by the document that its column `documentColumn` names in
// `document`.
struct BusinessScopedTable {
    const char* table;
    const char* document = nullptr;
    const char* documentColumn = nullptr;
};

// A table whose rows have no update time of their own and follow a parent
// document (an order's lines, an invoice's payments): the download leaves
// such a row as it is where it leaves the local row of the document that the
// row's column `column` names in the table `parent` (DownloadRun::leftWithParent).
// A table with several parents has one entry for each.
struct FollowingTable {
    const char* table;
    const char* column;
    const char* parent;
};

// Whether the device holds the row of `table` (an SQL name) with this id: a
// writer gives a new row the download's time where the server names none
// and the column is to keep an existing row's value.
bool holdsRow(Executor& ex, const char* table, const QString& id);

// The checks of the loop that every writer shares.
void checkServerRows(const nlohmann::ordered_json& rows);
void checkServerRow(const nlohmann::ordered_json& row, qsizetype index);

// Nothing for null; otherwise each element, in order, handed to `write` once
// checked to be an object. Throws for a value that is not an array and for the
// first element that is not an object.
template <class Write>
void forEachServerRow(const nlohmann::ordered_json& rows, Write&& write) {
    if (rows.is_null()) return;
    checkServerRows(rows);
    qsizetype index = 0;
    for (const auto& row : rows) {
        checkServerRow(row, index++);
        write(row);
    }
}

}  // namespace vx::db
