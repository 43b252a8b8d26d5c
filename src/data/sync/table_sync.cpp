/*
 * Checks downloaded rows and passes them on: write sends an answer key's array through
 * forEachServerRow, which checks each element just before writeRow gets it.
 */
#include "data/sync/table_sync.h"

#include "core/utils/exceptions.h"
#include "data/local/executor.h"

namespace vx::db {

namespace {

QString kindOf(const nlohmann::ordered_json& value) { return QString::fromUtf8(value.type_name()); }

}  // namespace

bool holdsRow(Executor& ex, const char* table, const QString& id) {
    // The id is bound as a value, but SQL cannot bind a table name, so that becomes part of the
    // statement's text.
    return !ex.query(QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"id\" = ?1 LIMIT 1;").arg(QString::fromUtf8(table)),
                     {id})
                .empty();
}

void checkServerRows(const nlohmann::ordered_json& rows) {
    if (!rows.is_array()) throw Exception(QStringLiteral("Expected an array of rows, but found %1").arg(kindOf(rows)));
}

void checkServerRow(const nlohmann::ordered_json& row, qsizetype index) {
    if (!row.is_object()) {
        // The index counts from 0, so the first row is reported as row 0.
        throw Exception(QStringLiteral("Expected row %1 to be an object, but found %2").arg(index).arg(kindOf(row)));
    }
}

void DownloadTable::write(Executor& ex, const SchemaTables& tables, const nlohmann::ordered_json& rows,
                          DownloadRun& run) const {
    forEachServerRow(rows, [&](const nlohmann::ordered_json& row) { writeRow(ex, tables, row, run); });
}

}  // namespace vx::db
