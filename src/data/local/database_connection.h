#pragma once

#include "data/local/executor.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace vx::db {

class DatabaseWorker;

// The one connection to the database file. Its SQLite handle lives on a
// background worker thread that runs every statement; the user-interface thread
// hands it jobs and is told, on its own thread, when each has finished. Jobs run
// one at a time in the order given, so a transaction (one job) is exclusive:
// statements issued while it runs wait until it has committed or rolled back.
//
// The file is opened at the first job, and the opener (the schema creation or
// upgrade) runs then. A failure to prepare or open is kept: every later job
// fails with it until the process ends.
//
// The connection has the application's own SQL functions (sql_functions.h):
// the long lists search, fold and order their rows in SQL through them and so
// keep what they showed when they did that in memory.
class DatabaseConnection : public QObject {
    Q_OBJECT
public:
    // Brings a freshly opened file to the current schema.
    using Opener = std::function<void(Executor&)>;
    using Job = std::function<void(Executor&)>;
    // Told the tables the job wrote (empty after a failure) and its failure, if any.
    using Done = std::function<void(QSet<QString> writtenTables, std::exception_ptr error)>;

    static constexpr const char* kFileName = "vorlitrex_db.sqlite";
    // How long a statement waits for another connection's lock on the file
    // (a backup tool reading it, a second start creating it) before it fails.
    static constexpr int kBusyTimeoutMs = 5000;
    // The pages of the file a connection keeps in memory between its reads,
    // in KiB. SQLite's own 2 MB holds too little of a file with years of
    // daily stock records: each report's or dashboard's look-ups by row would
    // read their pages from the file again every time, and cost more the
    // longer the history. Pages are taken only as they are read.
    static constexpr int kPageCacheKib = 16 * 1024;

    // A connection to kFileName in the user's documents directory. The
    // directories are looked up on the next turn of the event loop; jobs given
    // before then wait for it.
    static std::shared_ptr<DatabaseConnection> deferred();
    // A connection to the given file, ready at once.
    static std::shared_ptr<DatabaseConnection> forFile(const QString& path);

    ~DatabaseConnection() override;

    // Set once, before the first job is given.
    void setOpener(Opener opener);

    // Runs the job on the worker; in a transaction when asked. `done` runs on
    // this object's thread, unless the connection is gone by then.
    void submit(Job job, bool inTransaction, Done done);

    // The file's path; empty until the connection is prepared.
    QString path() const { return path_; }

private:
    DatabaseConnection();
    void prepare(const QString& path, const QString& tempDir, std::exception_ptr error);
    void dispatch(Job job, bool inTransaction, Done done);

    struct Pending {
        Job job;
        bool inTransaction;
        Done done;
    };

    QThread thread_;
    DatabaseWorker* worker_ = nullptr;
    Opener opener_;
    QString path_;
    std::exception_ptr prepareError_;
    bool prepared_ = false;
    std::vector<Pending> pending_;
    // The jobs handed to the worker that have not started yet.
    std::shared_ptr<std::atomic<int>> waiting_ = std::make_shared<std::atomic<int>>(0);
};

// Sets SQLite's directory for temporary files, once per process and before any
// connection is opened; later calls change nothing.
void setSqliteTempDirectoryOnce(const QString& path);

}  // namespace vx::db
