/*
 * Keeps a log of sent changes in sync_sent_changes and feeds it to a DownloadRun. A row enters the
 * log when its change is sent, is handed to each later run through giveSentChanges, and is marked
 * answered by noteSentChangesAnswered. Only an answered row can be forgotten, so that mark must
 * wait until the download is written.
 */
#include "data/sync/sent_changes.h"

#include "data/local/sql_value.h"

#include <QPair>
#include <QSet>

namespace vx::db {

void noteSentChanges(Executor& ex, const std::vector<DownloadRun::SentChange>& sent, const QDateTime& at) {
    static const QString insert = QStringLiteral(
        "INSERT INTO \"sync_sent_changes\" (\"table_name\", \"record_id\", \"sent_at\") VALUES (?1, ?2, ?3);");
    for (const DownloadRun::SentChange& change : sent) ex.execute(insert, {change.table, change.id, toSql(at)});
    static const QString forget =
        QStringLiteral("DELETE FROM \"sync_sent_changes\" WHERE \"sent_at\" < ?1 AND \"answered\" = 1;");
    // Both conditions must hold: a change sent at 10:00:00 and answered survives a call at
    // 11:00:00 and goes at 11:00:01, while an unanswered one stays at any age.
    ex.execute(forget, {toSql(at.addSecs(-DownloadRun::kRecentSeconds))});
}

void giveSentChanges(Executor& ex, DownloadRun& run) {
    static const QString noted = QStringLiteral(
        "SELECT \"table_name\", \"record_id\", \"sent_at\" >= ?1, \"answered\" FROM \"sync_sent_changes\" ORDER BY "
        "\"id\";");
    std::vector<DownloadRun::SentChange> recent;
    std::vector<DownloadRun::SentChange> unanswered;
    // A row changed several times is named once in each.
    QSet<QPair<QString, QString>> inRecent;
    QSet<QPair<QString, QString>> inUnanswered;
    ex.forEachRow(noted, {toSql(run.now().addSecs(-DownloadRun::kRecentSeconds))}, [&](ResultRow&& row) {
        DownloadRun::SentChange change{readText(row.at(0)), readText(row.at(1))};
        const QPair<QString, QString> key{change.table, change.id};
        // The two tests are independent, so a recent unanswered change lands in both lists.
        if (readInteger(row.at(2)) != 0 && !inRecent.contains(key)) {
            inRecent.insert(key);
            recent.push_back(change);
        }
        if (readInteger(row.at(3)) == 0 && !inUnanswered.contains(key)) {
            inUnanswered.insert(key);
            unanswered.push_back(std::move(change));
        }
    });
    run.sentRecently(std::move(recent));
    run.sentSinceLastDownload(std::move(unanswered));
}

void noteSentChangesAnswered(Executor& ex) {
    ex.execute(QStringLiteral("UPDATE \"sync_sent_changes\" SET \"answered\" = 1 WHERE \"answered\" = 0;"));
}

}  // namespace vx::db
