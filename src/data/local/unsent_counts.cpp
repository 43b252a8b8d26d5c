#include "data/local/unsent_counts.h"

#include "data/local/sql_value.h"

namespace vx::db {

// A row is unsent while its `synced` is 0, as the index of unsent rows and
// the synchronisation read it. Statements inside a trigger name their table
// unqualified: the temporary table is found first.
void keepUnsentCounts(Executor& ex) {
    ex.execute(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS \"sync_queue_unsent_counts\" (\"business_id\" TEXT NOT NULL PRIMARY KEY, "
        "\"unsent\" INTEGER NOT NULL) WITHOUT ROWID;"));
    ex.execute(QStringLiteral(
        "CREATE TEMP TRIGGER IF NOT EXISTS \"sync_queue_unsent_insert\" AFTER INSERT ON main.\"sync_queue\" "
        "WHEN NEW.\"synced\" = 0 BEGIN "
        "INSERT INTO \"sync_queue_unsent_counts\" (\"business_id\", \"unsent\") VALUES (NEW.\"business_id\", 1) "
        "ON CONFLICT (\"business_id\") DO UPDATE SET \"unsent\" = \"unsent\" + 1; END;"));
    ex.execute(QStringLiteral(
        "CREATE TEMP TRIGGER IF NOT EXISTS \"sync_queue_unsent_delete\" AFTER DELETE ON main.\"sync_queue\" "
        "WHEN OLD.\"synced\" = 0 BEGIN "
        "UPDATE \"sync_queue_unsent_counts\" SET \"unsent\" = \"unsent\" - 1 WHERE \"business_id\" = OLD.\"business_id\"; "
        "END;"));
    // Only a change that moves a row into or out of a business's unsent rows.
    ex.execute(QStringLiteral(
        "CREATE TEMP TRIGGER IF NOT EXISTS \"sync_queue_unsent_update\" AFTER UPDATE OF \"synced\", \"business_id\" "
        "ON main.\"sync_queue\" WHEN (OLD.\"synced\" = 0) <> (NEW.\"synced\" = 0) OR (NEW.\"synced\" = 0 AND "
        "OLD.\"business_id\" IS NOT NEW.\"business_id\") BEGIN "
        "UPDATE \"sync_queue_unsent_counts\" SET \"unsent\" = \"unsent\" - 1 WHERE OLD.\"synced\" = 0 AND "
        "\"business_id\" = OLD.\"business_id\"; "
        "INSERT INTO \"sync_queue_unsent_counts\" (\"business_id\", \"unsent\") SELECT NEW.\"business_id\", 1 "
        "WHERE NEW.\"synced\" = 0 ON CONFLICT (\"business_id\") DO UPDATE SET \"unsent\" = \"unsent\" + 1; END;"));
    // Counted from the index of unsent rows. No transaction of the file's:
    // these statements write the temporary table alone and only read the file,
    // so that opening a whole file takes no write lock on it (another program
    // may hold one). Nothing else runs on the connection between them.
    ex.execute(QStringLiteral("DELETE FROM temp.\"sync_queue_unsent_counts\";"));
    ex.execute(QStringLiteral(
        "INSERT INTO temp.\"sync_queue_unsent_counts\" (\"business_id\", \"unsent\") SELECT \"business_id\", "
        "COUNT(*) FROM main.\"sync_queue\" WHERE \"synced\" = 0 GROUP BY \"business_id\";"));
}

qint64 unsentCount(Executor& ex, const std::optional<QString>& businessId) {
    const std::vector<ResultRow> rows =
        businessId ? ex.query(QStringLiteral("SELECT \"unsent\" FROM temp.\"sync_queue_unsent_counts\" "
                                             "WHERE \"business_id\" = ?1;"),
                              {toSql(*businessId)})
                   : ex.query(QStringLiteral("SELECT COALESCE(SUM(\"unsent\"), 0) FROM temp.\"sync_queue_unsent_counts\";"));
    return rows.empty() ? 0 : readInteger(rows.front().at(0));
}

}  // namespace vx::db
