#include "data/local/stock_bases.h"

#include "data/local/sql_value.h"

namespace vx::db {

const QStringList& stockBasesSql() {
    static const QStringList statements{
        // The unsent changes of a row, found by its id: the trigger below and
        // the synchronisation read them row by row.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"sync_queue_unsent_record\" ON \"sync_queue\" (\"table_name\", "
                       "\"record_id\") WHERE \"synced\" = 0;"),
        // (No INSERT OR IGNORE: a writer's own conflict clause would override
        // it.) An entry left by a write that queued nothing (a download's) is
        // stale once no change of the row waits: the stock before this change
        // is the base then.
        QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS \"products_stock_base\" AFTER UPDATE OF \"quantity\" ON \"products\" "
            "WHEN OLD.\"quantity\" IS NOT NEW.\"quantity\" BEGIN DELETE FROM \"sync_stock_bases\" WHERE \"id\" = "
            "OLD.\"id\" AND NOT EXISTS (SELECT 1 FROM \"sync_queue\" WHERE \"synced\" = 0 AND \"table_name\" = "
            "'products' AND \"record_id\" = OLD.\"id\"); INSERT INTO \"sync_stock_bases\" (\"id\", \"base\", "
            "\"base_at\") SELECT OLD.\"id\", OLD.\"quantity\", OLD.\"updated_at\" WHERE NOT EXISTS (SELECT 1 FROM "
            "\"sync_stock_bases\" WHERE \"id\" = OLD.\"id\"); END;")};
    return statements;
}

const QStringList& stockBasesNames() {
    static const QStringList names{QStringLiteral("sync_queue_unsent_record"), QStringLiteral("products_stock_base")};
    return names;
}

void noteStockSet(Executor& ex, const QString& productId, const QDateTime& at) {
    // A count that leaves the stock as it was notes the base too: the stock.
    static const QString sql = QStringLiteral(
        "INSERT INTO \"sync_stock_bases\" (\"id\", \"base\", \"set_at\") SELECT \"id\", \"quantity\", ?2 FROM "
        "\"products\" WHERE \"id\" = ?1 ON CONFLICT (\"id\") DO UPDATE SET \"set_at\" = excluded.\"set_at\";");
    ex.execute(sql, {productId, toSql(at)});
}

}  // namespace vx::db
