#pragma once

// The changes that the device sent to the server, kept in the database file
// (the table sync_sent_changes) so that a download after a restart knows
// them as one before it would. A download leaves the device's rows of a
// document as they are, beside an answer no newer than them, while a change
// of the document that the device sent is recent or has not been answered
// by a download yet (data/sync/download_run.h: sentRecently,
// sentSinceLastDownload).
//
// Each change is noted with the time of the application's clock at which it
// was sent, in the transaction that marks its queue row sent; the file keeps
// it for DownloadRun::kRecentSeconds after that time, and longer while no
// download has been written since.

#include "data/local/executor.h"
#include "data/sync/download_run.h"

#include <QDateTime>

#include <vector>

namespace vx::db {

// Notes the changes sent at `at`, and forgets those sent more than
// DownloadRun::kRecentSeconds before it that a download has answered.
void noteSentChanges(Executor& ex, const std::vector<DownloadRun::SentChange>& sent, const QDateTime& at);

// Gives the run, before the download's first row, the changes that the file
// holds: those sent within DownloadRun::kRecentSeconds before the run's time
// (sentRecently), and those that no download has answered since they were
// sent, however old (sentSinceLastDownload). Each is named once.
void giveSentChanges(Executor& ex, DownloadRun& run);

// Once a download has been written whole: the changes noted so far are
// answered (they are no longer sent since the last download).
void noteSentChangesAnswered(Executor& ex);

}  // namespace vx::db
