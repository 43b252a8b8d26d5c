/*
 * Gives payloads their time text and finds a payload column's position in its table.
 */
#include "data/sync/sync_payload.h"

#include "core/utils/exceptions.h"

namespace vx::db {

QString payloadTimeText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

size_t payloadColumnIndex(const TableInfo& table, const PayloadColumn& column) {
    const std::span<const ColumnInfo> columns = table.columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        // Compares addresses, not names, so another table's column of the same name, such as "id",
        // is not taken for this one.
        if (&columns[i] == &column.info()) return i;
    }
    throw Exception(QStringLiteral("A payload of \"%1\" cannot hold the column \"%2\" of another table")
                        .arg(QString::fromUtf8(table.sqlName()), QString::fromUtf8(column.info().sqlName)));
}

}  // namespace vx::db
