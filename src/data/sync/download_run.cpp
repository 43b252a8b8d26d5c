#include "data/sync/download_run.h"

#include "data/local/sales_totals.h"
#include "data/local/tables/sync_tables.h"
#include "data/sync/stock_bases.h"

#include <cstring>

namespace vx::db {

namespace {

// The rows that a full resynchronisation replaces, by table; a temporary
// table of the connection, so that a million of them never sit in memory.
const QString kReplacedRows = QStringLiteral("temp.\"vx_replaced_rows\"");
// The documents that a download left as they were for a copy of the same
// update time; a temporary table of the connection, for the same reason.
const QString kSameTimeRows = QStringLiteral("temp.\"vx_same_time_rows\"");

// Whether rows of another table follow the rows of `table`.
bool followed(const char* table) {
    for (const FollowingTable& following : followingTables()) {
        if (std::strcmp(following.parent, table) == 0) return true;
    }
    return false;
}

// The local table of a queue row's table name: a queue row names its table as
// the server does, mostly the table's own SQL name, for some an answer key of
// the table ("business_expenses"). Empty for a name that no downloaded table has.
std::string localTableOf(const QString& queued) {
    const std::string name = queued.toStdString();
    for (const DownloadTable& downloaded : downloadTables()) {
        if (name == downloaded.key || name == downloaded.table) return downloaded.table;
    }
    return {};
}

}  // namespace

DownloadRun::DownloadRun(QDateTime now) : now_(std::move(now)) {}

void DownloadRun::startReplacing(Executor& ex, const QString& businessId) {
    ex.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"vx_replaced_rows\" (\"table_name\" TEXT NOT NULL, "
                              "\"id\" TEXT NOT NULL, PRIMARY KEY (\"table_name\", \"id\")) WITHOUT ROWID;"));
    ex.execute(QStringLiteral("DELETE FROM ") + kReplacedRows + QStringLiteral(";"));
    for (const BusinessScopedTable& scoped : businessScopedTables()) {
        const QString table = QString::fromUtf8(scoped.table);
        QString rows;
        if (scoped.document) {
            rows = QStringLiteral("SELECT ?2, \"id\" FROM \"%1\" WHERE \"%2\" IN (SELECT \"id\" FROM \"%3\" WHERE "
                                  "\"business_id\" = ?1)")
                       .arg(table, QString::fromUtf8(scoped.documentColumn), QString::fromUtf8(scoped.document));
        } else if (table == QLatin1String("permission_grants")) {  // the synchronised grants only
            rows = QStringLiteral("SELECT ?2, \"id\" FROM \"permission_grants\" WHERE \"business_id\" = ?1 AND "
                                  "\"is_synced\" = 1");
        } else {
            rows = QStringLiteral("SELECT ?2, \"id\" FROM \"%1\" WHERE \"business_id\" = ?1").arg(table);
        }
        rows += QStringLiteral(" AND \"id\" NOT IN (SELECT \"record_id\" FROM \"sync_queue\" WHERE \"synced\" = 0 "
                               "AND \"table_name\" = ?2 AND \"record_id\" IS NOT NULL)");
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO ") + kReplacedRows + QStringLiteral(" ") + rows +
                       QStringLiteral(";"),
                   {businessId, table});
    }
    // The business's sales totals are worked out whole from what the
    // download leaves, before its transaction commits.
    markSalesTotalsForRebuild(ex, businessId);
    replacing_ = true;
}

bool DownloadRun::admits(Executor& ex, const char* table, const QString& id) {
    if (!outboxRead_) readOutbox(ex);
    if (waiting_.empty()) return true;
    const auto it = waiting_.find(table);
    return it == waiting_.end() || !it->second.contains(id);
}

bool DownloadRun::leadsRows(const char* table) { return followed(table); }

void DownloadRun::rebaseWaiting(Executor& ex, const QString& id, std::optional<qint64> stock,
                                const std::optional<QDateTime>& stamp) {
    rebaseWaitingProduct(ex, id, stock, stamp);
}

QDateTime DownloadRun::unstampedTime(Executor& ex, const char* table, const QString& id,
                                     const std::optional<QDateTime>& created) {
    const std::vector<ResultRow> local = ex.query(
        QStringLiteral("SELECT \"updated_at\" FROM \"%1\" WHERE \"id\" = ?1;").arg(QString::fromUtf8(table)), {id});
    if (!local.empty() && !isNull(local.front().at(0))) return readDateTime(local.front().at(0));
    if (created) return *created;
    return now_;
}

void DownloadRun::noteWritten(const char* table, const QString& id) {
    const auto recent = recent_.find(table);
    if (recent != recent_.end() && recent->second.contains(id)) brought_[table].insert(id);
}

void DownloadRun::noteLeft(Executor& ex, const char* table, const QString& id, const char* stamp,
                           const SqlValue& stampValue) {
    if (!isNull(stampValue)) {
        if (leftForTheSameTime_ == 0) {
            ex.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"vx_same_time_rows\" (\"table_name\" TEXT NOT "
                                      "NULL, \"id\" TEXT NOT NULL, PRIMARY KEY (\"table_name\", \"id\")) WITHOUT ROWID;"));
            ex.execute(QStringLiteral("DELETE FROM ") + kSameTimeRows + QStringLiteral(";"));
        }
        // The local row as the copy left it: of the same time, or a later one.
        const qint64 same = ex.execute(QStringLiteral("INSERT OR IGNORE INTO ") + kSameTimeRows +
                                           QStringLiteral(" SELECT ?1, \"id\" FROM \"%1\" WHERE \"id\" = ?2 AND "
                                                          "\"%2\" = ?3;")
                                               .arg(QString::fromUtf8(table), QString::fromUtf8(stamp)),
                                       {QString::fromUtf8(table), id, stampValue});
        if (same > 0) {
            ++leftForTheSameTime_;
            return;
        }
    }
    left_[table].insert(id);
}

bool DownloadRun::leftForTheSameTime(Executor& ex, const char* table, const QString& id) {
    if (leftForTheSameTime_ == 0) return false;
    static const QString sql = QStringLiteral("SELECT 1 FROM ") + kSameTimeRows +
                               QStringLiteral(" WHERE \"table_name\" = ?1 AND \"id\" = ?2;");
    return !ex.query(sql, {QString::fromUtf8(table), id}).empty();
}

bool DownloadRun::holds(Executor& ex, const char* table, const QString& id) {
    return !ex.query(QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"id\" = ?1 LIMIT 1;").arg(QString::fromUtf8(table)),
                     {id})
                .empty();
}

bool DownloadRun::parentLeft(Executor& ex, const char* table, const QString& id) {
    if (!admits(ex, table, id)) return true;
    const auto it = left_.find(table);
    return it != left_.end() && it->second.contains(id);
}

namespace {

bool holdsId(const std::unordered_map<std::string, QSet<QString>>& ids, const char* table, const QString& id) {
    const auto it = ids.find(table);
    return it != ids.end() && it->second.contains(id);
}

}  // namespace

bool DownloadRun::changedLately(Executor& ex, const char* table, const QString& id) {
    if (!outboxRead_) readOutbox(ex);
    return holdsId(changed_, table, id);
}

bool DownloadRun::changedRecently(Executor& ex, const char* table, const QString& id) {
    if (!outboxRead_) readOutbox(ex);
    return holdsId(recent_, table, id);
}

bool DownloadRun::removedRecently(const char* table, const QString& id) const { return holdsId(removed_, table, id); }

bool DownloadRun::absentAfterChange(Executor& ex, const char* table, const QString& id) {
    return changedRecently(ex, table, id) && !holdsId(brought_, table, id);
}

bool DownloadRun::leftWithParent(Executor& ex, const char* table, const QString& id,
                                 std::initializer_list<Parent> parents) {
    for (const Parent& parent : parents) {
        if (parent.id.isEmpty()) continue;
        if (!parentLeft(ex, parent.table, parent.id)) {
            // Beside a copy of the document of the same update time, or
            // without the document after a recent change of it, nothing tells
            // the answer's row from an earlier one: the device's copy of the
            // row (or its removal of it) stands while the device's change of
            // the document is recent, and the answer's is written otherwise,
            // so that the device comes to hold what the server holds. A row
            // that the device does not have is written unless the device
            // changed the document since the last download was asked: it may
            // be one that the change removed.
            if (!leftForTheSameTime(ex, parent.table, parent.id) &&
                !absentAfterChange(ex, parent.table, parent.id)) {
                continue;
            }
            const bool devicesCopy = holds(ex, table, id) || removedRecently(table, id);
            if (devicesCopy ? !changedRecently(ex, parent.table, parent.id)
                            : !changedLately(ex, parent.table, parent.id)) {
                continue;
            }
        }
        if (stopRequested()) throw DownloadStopped();
        if (replacing_) keep(ex, table, id);
        if (followed(table)) left_[table].insert(id);
        return true;
    }
    return false;
}

bool DownloadRun::mayLeave(Executor& ex, const char* table, const QString& id) {
    if (id.isEmpty()) return false;
    return changedRecently(ex, table, id) || holds(ex, table, id);
}

void DownloadRun::readOutbox(Executor& ex) {
    outboxRead_ = true;
    // A queue row names its table as the server does: mostly the table's own
    // SQL name, for some an answer key of the table ("business_expenses").
    std::unordered_map<std::string, std::string> tableOf;
    for (const DownloadTable& downloaded : downloadTables()) {
        tableOf[downloaded.key] = downloaded.table;
        tableOf[downloaded.table] = downloaded.table;
    }
    static const QString unsent = QStringLiteral(
        "SELECT \"table_name\", \"record_id\" FROM \"sync_queue\" WHERE \"synced\" = 0 AND \"record_id\" IS NOT NULL;");
    ex.forEachRow(unsent, {}, [&](ResultRow&& row) {
        const auto table = tableOf.find(readText(row.at(0)).toStdString());
        if (table != tableOf.end()) waiting_[table->second].insert(readText(row.at(1)));
    });
    // Before the download writes any row, so that the documents are those
    // that the local rows name as the device holds them. A full
    // resynchronisation does not use them.
    if (!replacing_) {
        readSent(ex, sent_, changed_);
        readSent(ex, recentlySent_, recent_);
        // A change sent since the last download is a recent one.
        for (const auto& [table, ids] : changed_) recent_[table].unite(ids);
    }
    sent_.clear();
    recentlySent_.clear();
}

void DownloadRun::readSent(Executor& ex, const std::vector<SentChange>& sent,
                           std::unordered_map<std::string, QSet<QString>>& documents) {
    for (const SentChange& change : sent) {
        if (change.id.isEmpty()) continue;
        const std::string table = localTableOf(change.table);
        if (table.empty()) continue;
        // A document's own change.
        if (followed(table.c_str())) documents[table].insert(change.id);
        // A change of one of a document's rows (a line, a payment): the
        // document that the local row names. A row that the device no longer
        // has was removed, with a change of its document sent with it.
        for (const FollowingTable& following : followingTables()) {
            if (table != following.table) continue;
            const auto rows = ex.query(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"id\" = ?1;")
                                           .arg(QString::fromUtf8(following.column), QString::fromUtf8(following.table)),
                                       {change.id});
            if (rows.empty()) {
                removed_[table].insert(change.id);
                continue;
            }
            if (isNull(rows.front().at(0))) continue;
            const QString document = readText(rows.front().at(0));
            if (!document.isEmpty()) documents[following.parent].insert(document);
        }
    }
}

void DownloadRun::keep(Executor& ex, const char* table, const QString& id) {
    static const QString sql =
        QStringLiteral("DELETE FROM ") + kReplacedRows + QStringLiteral(" WHERE \"table_name\" = ?1 AND \"id\" = ?2;");
    ex.execute(sql, {QString::fromUtf8(table), id});
}

qint64 DownloadRun::finishReplacing(Executor& ex) {
    if (!replacing_) return 0;
    qint64 deleted = 0;
    for (const BusinessScopedTable& scoped : businessScopedTables()) {
        const QString table = QString::fromUtf8(scoped.table);
        const qint64 n = ex.execute(QStringLiteral("DELETE FROM \"%1\" WHERE \"id\" IN (SELECT \"id\" FROM %2 WHERE "
                                                   "\"table_name\" = ?1);")
                                        .arg(table, kReplacedRows),
                                    {table});
        if (n > 0) ex.markWritten(table);
        deleted += n;
    }
    ex.execute(QStringLiteral("DROP TABLE ") + kReplacedRows + QStringLiteral(";"));
    replacing_ = false;
    return deleted;
}

}  // namespace vx::db
