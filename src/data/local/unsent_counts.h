#pragma once

// The outbox's unsent rows counted per business, kept by the connection
// rather than counted again at every write: the pending count that follows
// each write reads one row whatever the outbox holds, sent or unsent.
//
// The counts live in a temporary table of the connection (never in the
// file), counted once when the connection opens the file and then kept by
// temporary triggers on the queue: every insert, deletion and change of
// `synced` or `business_id` of a queue row moves them, by whatever statement
// and in the same transaction, so that a rollback takes them back with the
// rows. The application has one connection to its file (DatabaseConnection);
// a row another program writes into the file meanwhile is counted at the
// next start.

#include "data/local/executor.h"

#include <QString>

#include <optional>

namespace vx::db {

// Counts the unsent queue rows of each business and starts keeping the
// counts; for the opener of a connection, once the schema is whole. Calling
// it again counts afresh.
void keepUnsentCounts(Executor& ex);

// The unsent queue rows of a business, or of every business (none), from the
// kept counts: one row read, or one per business.
qint64 unsentCount(Executor& ex, const std::optional<QString>& businessId);

}  // namespace vx::db
