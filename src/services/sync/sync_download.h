#pragma once

// Writing a downloaded answer of the sync server into the local tables.
//
// The server's copy wins: each downloaded row replaces the local row with the
// same `id` in every column that its table's mapping writes, through one
// insert-or-update per row, except where the device holds work that the
// server's copy does not (db::DownloadRun). A column that a mapping leaves out takes its
// default in a new row and keeps its local value in an existing one. The
// mappings are generated from the table declarations, where every column names
// its conversion (data/sync/sync_conversions.h); the writers and their order
// are db::downloadTables() of the generated sync_tables.h.
//
// Everything here runs on the database worker, inside the caller's
// transaction; nothing talks to the network.

#include "core/providers/app_session.h"
#include "core/utils/exceptions.h"
#include "data/local/executor.h"
#include "data/local/tables/schema_tables.h"
#include "data/sync/download_run.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <optional>

namespace vx {

// --- The answer ------------------------------------------------------------------

// An answer of the download that does not have the expected shape.
class SyncAnswerError : public Exception {
public:
    using Exception::Exception;
};

// What the download writes: the rows per answer key, and the ids of the
// business's active users (empty when the answer lists none).
struct DownloadContent {
    nlohmann::ordered_json tables = nlohmann::ordered_json::object();
    QSet<QString> activeUserIds;
};

// Reads the decoded answer:
//  - the content is the value of "data", or the answer itself when "data" is
//    missing or null;
//  - the tables object is the content's "tables", or the content itself when
//    "tables" is missing or null;
//  - "active_user_ids" (missing or null: none) gives the text form of each element.
// Throws SyncAnswerError with
//  "The sync server returned an invalid response. Check the API configuration."
//      when the answer is not an object,
//  "The sync response does not contain a valid data object."
//      when the content is not an object,
// and with a message of its own when "tables" is not an object or
// "active_user_ids" is not an array.
DownloadContent parseDownloadAnswer(nlohmann::ordered_json answer);

// --- Writing it --------------------------------------------------------------------

struct DownloadOutcome {
    // The answer keys whose writing stopped at a failure, in the order written,
    // and the failure's text for each (same index).
    QStringList failedTables;
    QStringList messages;
    // The answer held "businesses" (an empty list included) and all of it was
    // written: the caller then compares the session with the stored business
    // (sessionAfterBusinessDownload).
    bool businessesWritten = false;

    bool ok() const { return failedTables.isEmpty(); }
};

// Writes every table of the tables object in the fixed order of
// db::downloadTables(), then, when activeUserIds is not empty, deletes the
// users of `businessId` that it does not list (deleteRemovedUsers).
// "business_expenses" and "expenses" both feed `expenses`, in that order, so
// that a row under both ends with the values under "expenses"; keys outside
// the list are ignored.
//
// A table that fails (its value or a row of the wrong shape, a value that fails
// its conversion, a refused write) stops at that row: the rows written before
// it stay, the failure is logged as "Sync error in table [key]: message" and
// reported in the outcome, and the next table is written. A failure of the
// removal of users, or one after which the database has ended the transaction
// by itself, is thrown, so that the caller rolls everything back.
//
// Every row is written through `run` (DownloadRun::upsert): a run asked to
// stop throws db::DownloadStopped at its next row, whatever the table.
//
// Meant to run inside the caller's transaction; without one it opens its own.
DownloadOutcome applyDownload(db::Executor& ex, const db::SchemaTables& tables, db::DownloadRun& run,
                              const nlohmann::ordered_json& tablesObject, const QSet<QString>& activeUserIds,
                              const QString& businessId);

// Reads the answer as the server sent it (its bytes, from `answer`) and writes
// it as parseDownloadAnswer and applyDownload would write the decoded answer,
// without ever holding it whole: the rows under "data" -> "tables" are
// converted and written one at a time as the parse reaches them, and
// forgotten, so memory stays bounded whatever the answer's size. Whatever
// else the answer holds is kept as decoded and written after the parse, as
// applyDownload writes it (an answer without "data" or without "tables",
// whose rows are then all kept until the end, included).
//
// The streamed tables are written in the answer's order, the others then in
// the fixed order; the failures are reported and logged in the fixed order.
// A row that follows its document (an order's line, a payment: see
// db::DownloadRun::leftWithParent) and comes before its document's table,
// while the device holds that document, waits in a temporary table with the
// rows of its table after it, and is written once the rest of the answer is. A row under both "business_expenses" and "expenses" ends
// with the values under "expenses" in either order, as in the fixed order.
// An answer that is not JSON (empty, cut short, a page of HTML) throws
// SyncAnswerError "The sync server returned an invalid response. Check the
// API configuration.", like every other failure of the answer's shape: the
// caller's transaction then takes back every row written.
//
// `rowsWritten`, when given, is told the number of rows written so far after
// every thousandth row.
DownloadOutcome applyDownloadStream(db::Executor& ex, const db::SchemaTables& tables, db::DownloadRun& run,
                                    std::istream& answer, const QString& businessId,
                                    const std::function<void(qint64 rowsWritten)>& rowsWritten = {});

// Deletes each user of the business whose id is not in activeUserIds, the
// signed-in user included; users of other businesses on the device stay.
// Gives the number deleted.
qint64 deleteRemovedUsers(db::Executor& ex, const db::SchemaTables& tables, const QSet<QString>& activeUserIds,
                          const QString& businessId);

// After the businesses were downloaded: when the stored business of the
// session exists and its name differs from the session's business name (exact
// comparison), the session to save — the current one with that business's
// name and language, the currency unchanged. None otherwise: no such row, or
// the same name (a differing language alone changes nothing).
std::optional<AppSession> sessionAfterBusinessDownload(db::Executor& ex, const db::SchemaTables& tables,
                                                       const AppSession& session);

}  // namespace vx
