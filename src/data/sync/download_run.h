#pragma once

// What the writing of one download shares across its rows: the time that
// stands for "now", the request to stop, and, in a full resynchronisation,
// the rows of the business that the download replaces.
//
// Every downloaded row is written through upsert(), the one place where the
// download writes a row: the generated writers of data/local/tables/sync_tables.h
// end there.

#include "core/utils/exceptions.h"
#include "data/local/executor.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>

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

    // Writes one converted row: an insert, or an update of the present
    // columns of the row with the same id.
    template <class T>
    void upsert(Executor& ex, const T& table, const typename T::Companion& row) {
        if (stopRequested()) throw DownloadStopped();
        ex.insertOnConflictUpdate(table, row);
        if (replacing_) keep(ex, table.sqlName(), row.id.value());
    }

private:
    // The row came with the download: it is no longer to be deleted.
    void keep(Executor& ex, const char* table, const QString& id);

    QDateTime now_;
    std::shared_ptr<const std::atomic<bool>> stop_;
    bool replacing_ = false;
};

}  // namespace vx::db
