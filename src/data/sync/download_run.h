#pragma once

// What the writing of one download shares across its rows: the time that
// stands for "now", the request to stop, the local changes still waiting in
// the outbox, and, in a full resynchronisation, the rows of the business that
// the download replaces.
//
// Every downloaded row is written through upsert(), the one place where the
// download writes a row: the generated writers of data/local/tables/sync_tables.h
// end there.
//
// A downloaded row does not always replace the local row of its id. The
// server's copy may be older than the device's: the answer was put together
// before the device's latest changes reached the server (a slow answer, or
// one that crossed a change made meanwhile). So a downloaded row leaves the
// local row as it is
//  - when a change of that row still waits in the outbox (an unsent queue
//    row of its table and record id): the server has not got it yet (a
//    product row's copy is brought into the row's stock and update time and
//    into its unsent changes: leaveWaiting, data/sync/stock_bases.h);
//  - when both carry an update time (`updated_at`) and the local row's is
//    later than the downloaded row's; for a document whose rows follow it
//    (below), also when the two times are the same: the answer's copy is no
//    newer than the device's;
//  - when the row has no update time of its own (an order's line, an
//    invoice's payment, a manufacturing order's stock move) and the download
//    leaves the local row of its parent document as it is for an older copy
//    or a change waiting in the outbox (leftWithParent): such a row cannot
//    tell an earlier copy from a later one, so it follows its parent, and a
//    sale corrected on the device keeps its corrected lines and payments
//    beside its corrected order;
//  - when such a row comes beside a copy of its parent of the same update
//    time, or without its parent, and the device sent a change of the parent
//    (of the document itself or of one of its rows) within the last hour
//    (kRecent, sentRecently): the device's copy of the row stands, and so
//    does its removal of the row, since the server may answer from a copy
//    that lags behind that change, answer after answer, and nothing in the
//    row tells. Otherwise the answer's row is written, so that the device
//    comes to hold the server's rows of a document that it has not changed
//    recently. A row that the device does not have (a payment that the server
//    recorded) is written unless the device sent a change of the document
//    since the download before this one was asked (sentSinceLastDownload):
//    it may be a row that the change removed.
// A full resynchronisation, which makes the device hold what the server
// holds, applies the first rule only (to a row and to its parent).

#include "core/utils/exceptions.h"
#include "data/local/executor.h"
#include "data/local/sql_value.h"
#include "data/local/value.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx::db {

// A download that was asked to stop (the application is closing) before all
// of it was written. The caller's transaction takes back what was written.
class DownloadStopped : public Exception {
public:
    DownloadStopped() : Exception(QStringLiteral("The download was stopped before it was written.")) {}
};

class DownloadRun {
public:
    // `now` is the time that a row takes where its column needs a time and
    // the server names none (a 'time' conversion's fallback).
    explicit DownloadRun(QDateTime now);

    const QDateTime& now() const { return now_; }

    // From now on, each row's write first reads `stop` (from the database
    // worker) and throws DownloadStopped once it is set.
    void stopWhen(std::shared_ptr<const std::atomic<bool>> stop) { stop_ = std::move(stop); }
    bool stopRequested() const { return stop_ && stop_->load(std::memory_order_relaxed); }

    // A full resynchronisation of `businessId`, inside the caller's
    // transaction. Before the download is written: notes the local rows that
    // it replaces, those of every table whose rows belong to the business (the
    // declarations' 'scope business'; an item table's rows through their
    // documents; the permission grants only once synchronised), except a row
    // whose change still waits in the queue: the server has not got it (or
    // refused it), so the download cannot bring it back.
    void startReplacing(Executor& ex, const QString& businessId);
    // Once all of it has been written: deletes the noted rows that the
    // download did not write again. The rows it wrote again were updated in
    // place, so they keep what the download leaves to the device (their
    // creation time when the server names none, the columns a mapping does
    // not write), as in any download. Gives the number of rows deleted.
    qint64 finishReplacing(Executor& ex);

    // Whether the download may write its row of `table` (an SQL name) with
    // this id: not while a change of the local row waits in the outbox. The
    // outbox's unsent rows are read once, at the first row of the download;
    // nothing can queue a change while the download's transaction is open.
    // A writer whose table has a hook asks before the hook's work.
    bool admits(Executor& ex, const char* table, const QString& id);

    // A change that the device sent to the server: its table as the outbox
    // names it (mostly the SQL name, for some an answer key of the table:
    // "business_expenses") and the id of its row.
    struct SentChange {
        QString table;
        QString id;
    };

    // The changes that the device sent since the download before this one
    // was asked (the time this download asks for rows changed since), those
    // of the upload just before it included. Beside a copy of a document that
    // one of them names, itself or through one of its rows (an order's line,
    // a payment), of the same update time, or without the document, a row
    // that the device does not have is left out (leftWithParent). Given
    // before the download's first row, and worked out there from the local
    // rows; a full resynchronisation does not use them. The engine gives
    // these and those below from the file (data/sync/sent_changes.h).
    void sentSinceLastDownload(std::vector<SentChange> sent) { sent_ = std::move(sent); }

    // How long a change that the device sent stays recent: a server may
    // answer from a copy that lags behind what it has received.
    static constexpr qint64 kRecentSeconds = 3600;

    // The changes that the device sent within kRecentSeconds before the
    // download (those since the last download may be given here too, or
    // only above). Beside a copy of a document that one of them names, of
    // the same update time, or without the document, the device's rows of
    // the document stand, and so does its removal of one of them (a row of
    // such a change that the device no longer has). Given and worked out as
    // those above.
    void sentRecently(std::vector<SentChange> sent) { recentlySent_ = std::move(sent); }

    // A parent document of a row without an update time of its own: the SQL
    // name of its table and its id (empty: the row names none).
    struct Parent {
        const char* table;
        QString id;
    };

    // Whether the download leaves the row of `table` (an SQL name) with this
    // id as it is because it leaves the local row of one of its parents:
    //  - the parent's change waits in the outbox, whether or not the answer
    //    holds the parent;
    //  - the answer's copy of the parent, written before the row, left the
    //    local parent as it was for an older copy, or the parent itself
    //    followed a parent that was left;
    //  - the answer's copy of the parent has the same update time as the
    //    local parent, or the answer does not hold the parent while the
    //    device sent a change of it recently (sentRecently), and: the device
    //    holds the row, or sent a change of the row itself that removed it,
    //    and sent a change of the parent or of one of its rows recently; or
    //    the device does not have the row, and sent such a change since the
    //    last download was asked (sentSinceLastDownload).
    // A parent that the answer does not hold otherwise or whose copy was
    // written, an empty id and a parent that the device does not have leave
    // the row to be written as any other. A row left this way is noted as
    // written in a full resynchronisation, so that its local copy is not
    // deleted.
    bool leftWithParent(Executor& ex, const char* table, const QString& id, std::initializer_list<Parent> parents);

    // Whether the download could still leave the local row of a parent table
    // with this id as it is, were the answer's copy of it to come later (the
    // device holds such a row), or leave its rows for a change that the
    // device sent of it recently (sentRecently). A row that follows the
    // parent and comes first waits for it.
    bool mayLeave(Executor& ex, const char* table, const QString& id);

    // The server's copy of a row that the download leaves as it is because
    // its change waits in the outbox (admits). A product row's copy is
    // brought into the row and its unsent changes (data/sync/stock_bases.h:
    // the others' change of its stock, the update time); `stamped`: the
    // server named the copy's update time.
    template <class T>
    void leaveWaiting(Executor& ex, const T& table, const typename T::Companion& row, bool stamped) {
        if constexpr (requires { row.quantity.value(); row.updatedAt.value(); }) {
            if (std::strcmp(table.sqlName(), "products") != 0) return;
            rebaseWaiting(ex, row.id.value(),
                          row.quantity.present() ? std::optional<qint64>(row.quantity.value()) : std::nullopt,
                          stamped && row.updatedAt.present() ? std::optional<QDateTime>(row.updatedAt.value())
                                                             : std::nullopt);
        }
    }

    // The update time of a row whose copy names none: the local row's, so
    // that a time made up here never outranks a change made on another
    // device; for a row new to the device the time the server says it was
    // made (`created`), else the download's time.
    QDateTime unstampedTime(Executor& ex, const char* table, const QString& id,
                            const std::optional<QDateTime>& created);

    // Writes one converted row: an insert, or an update of the present
    // columns of the row with the same id, unless that row is to stay as it
    // is (above). `stamp` names the row's update time column when the server
    // gave the row one (the companion then holds it); null otherwise.
    template <class T>
    void upsert(Executor& ex, const T& table, const typename T::Companion& row, const char* stamp = nullptr) {
        if (stopRequested()) throw DownloadStopped();
        const QString& id = row.id.value();
        if (replacing_) keep(ex, table.sqlName(), id);
        if (!admits(ex, table.sqlName(), id)) {
            leaveWaiting(ex, table, row, stamp != nullptr);
            return;
        }
        if (replacing_) {
            ex.insertOnConflictUpdate(table, row);
            return;
        }
        if (!leadsRows(table.sqlName())) {
            if (stamp) {
                ex.insertOnConflictUpdateUnlessLater(table, row, stamp);
            } else {
                ex.insertOnConflictUpdate(table, row);
            }
            return;
        }
        // A document that rows follow: written only when its copy is newer.
        if (!stamp) {
            ex.insertOnConflictUpdate(table, row);
            noteWritten(table.sqlName(), id);
            return;
        }
        // (A copy the local row holds already is left as one of the same time.)
        if (ex.insertOnConflictUpdateIfLater(table, row, stamp) == Executor::Upserted::written) {
            noteWritten(table.sqlName(), id);
        } else {
            noteLeft(ex, table.sqlName(), id, stamp, stampOf(row, stamp));
        }
    }

private:
    void rebaseWaiting(Executor& ex, const QString& id, std::optional<qint64> stock,
                       const std::optional<QDateTime>& stamp);
    // Whether rows of another table follow the rows of `table` (an SQL name).
    static bool leadsRows(const char* table);
    template <class Companion>
    static SqlValue stampOf(const Companion& row, const char* stamp) {
        for (auto& [name, value] : row.toColumns()) {
            if (std::strcmp(name, stamp) == 0) return value;
        }
        return SqlValue();
    }
    // A document whose copy was written: noted when the device had sent a
    // change of it.
    void noteWritten(const char* table, const QString& id);
    // A document whose copy left the local row as it was: a copy of the same
    // update time as the local row (`stampValue` in its column `stamp`), or
    // an older one.
    void noteLeft(Executor& ex, const char* table, const QString& id, const char* stamp, const SqlValue& stampValue);
    // Whether the answer's copy of a document left the local row as it was
    // for the same update time.
    bool leftForTheSameTime(Executor& ex, const char* table, const QString& id);
    // Whether the device holds the row of `table` with this id.
    static bool holds(Executor& ex, const char* table, const QString& id);
    // Whether the device sent a change of the document, or of one of its
    // rows, since the last download was asked (sentSinceLastDownload).
    bool changedLately(Executor& ex, const char* table, const QString& id);
    // The same within kRecentSeconds (sentRecently), those since the last
    // download included.
    bool changedRecently(Executor& ex, const char* table, const QString& id);
    // Whether the device sent a change of this row of a table that follows a
    // document, recently, and no longer has the row.
    bool removedRecently(const char* table, const QString& id) const;
    // Whether the answer has not brought the local row of a parent table
    // (so far) while the device changed the document recently.
    bool absentAfterChange(Executor& ex, const char* table, const QString& id);
    // Reads the record ids of the outbox's unsent rows, by local table, and
    // works out the documents that the changes sent name: once, before the
    // download writes its first row.
    void readOutbox(Executor& ex);
    // Notes in `documents` the documents that the changes name, and in
    // removed_ the rows of following tables that the device no longer has.
    void readSent(Executor& ex, const std::vector<SentChange>& sent,
                  std::unordered_map<std::string, QSet<QString>>& documents);
    // Whether the local row of a parent table stays as it is in this download.
    bool parentLeft(Executor& ex, const char* table, const QString& id);
    // The row came with the download: it is no longer to be deleted.
    void keep(Executor& ex, const char* table, const QString& id);

    QDateTime now_;
    std::shared_ptr<const std::atomic<bool>> stop_;
    bool replacing_ = false;
    bool outboxRead_ = false;
    // The ids of the rows whose changes wait in the outbox, by the SQL name of their table.
    std::unordered_map<std::string, QSet<QString>> waiting_;
    // The rows of parent tables that the download left as they were for an
    // older copy, or for a parent of their own, by the SQL name of their
    // table. Those left for a copy of the same time, as many as the documents
    // that a whole answer brings again, are in a temporary table instead
    // (their number here).
    std::unordered_map<std::string, QSet<QString>> left_;
    qint64 leftForTheSameTime_ = 0;
    // The changes sent since the last download and those sent recently, as
    // given; the documents they name (by the SQL name of their table), once
    // read, the recent ones including those since the last download; the
    // rows of following tables that they name and the device no longer has;
    // the recently changed documents whose copies the download has written.
    std::vector<SentChange> sent_;
    std::vector<SentChange> recentlySent_;
    std::unordered_map<std::string, QSet<QString>> changed_;
    std::unordered_map<std::string, QSet<QString>> recent_;
    std::unordered_map<std::string, QSet<QString>> removed_;
    std::unordered_map<std::string, QSet<QString>> brought_;
};

// The id that a row's column names of its parent: the column's downloaded
// value, or none.
inline QString parentIdOf(const Value<QString>& column) { return column.present() ? column.value() : QString(); }
inline QString parentIdOf(const Value<std::optional<QString>>& column) {
    return column.present() ? column.value().value_or(QString()) : QString();
}

}  // namespace vx::db
