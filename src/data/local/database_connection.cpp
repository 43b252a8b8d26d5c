#include "data/local/database_connection.h"

#include "data/local/sql_functions.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <sqlite3.h>

#include <mutex>

namespace vx::db {

void setSqliteTempDirectoryOnce(const QString& path) {
    static std::once_flag once;
    std::call_once(once, [&] {
        // No page cache starts with a block of pages of its own: SQLite would
        // otherwise allocate and touch one for every temporary b-tree (each
        // IN list, grouping and union of a query), which costs the report's
        // reads more than their searches. Said before SQLite first starts;
        // refused, harmlessly, if something in the process started it sooner.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        // Nothing here reads SQLite's count of the memory it holds, which it
        // keeps under one lock of the whole process around every allocation.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (!path.isEmpty()) sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(path).toUtf8().constData());
    });
}

// Owns the SQLite handle; lives on the connection's worker thread.
class DatabaseWorker : public QObject {
public:
    DatabaseWorker(QString path, std::exception_ptr prepareError, DatabaseConnection::Opener opener,
                   std::shared_ptr<const std::atomic<int>> waiting)
        : path_(std::move(path)), failure_(prepareError), opener_(std::move(opener)), waiting_(std::move(waiting)) {}

    ~DatabaseWorker() override {
        executor_.reset();
        if (handle_) sqlite3_close_v2(handle_);
    }

    void run(const DatabaseConnection::Job& job, bool inTransaction, QSet<QString>& written, std::exception_ptr& error) {
        try {
            open();
            if (inTransaction) {
                executor_->transaction([&] { job(*executor_); });
            } else {
                job(*executor_);
            }
        } catch (...) {
            error = std::current_exception();
        }
        // A failed plain job may have written before it failed: those writes
        // stand and are announced; a failed transaction has written nothing.
        written = executor_ ? executor_->takeWrittenTables() : QSet<QString>{};
    }

private:
    void open() {
        if (failure_) std::rethrow_exception(failure_);
        if (executor_) return;
        try {
            QDir().mkpath(QFileInfo(path_).absolutePath());
            const QByteArray file = path_.toUtf8();
            // The connection is used on this worker thread alone: SQLite need
            // not lock it around every call (each column of each row read).
            int rc = sqlite3_open_v2(file.constData(), &handle_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc != SQLITE_OK) {
                QString message = handle_ ? QString::fromUtf8(sqlite3_errmsg(handle_)) : QString::fromUtf8(sqlite3_errstr(rc));
                int code = handle_ ? sqlite3_extended_errcode(handle_) : rc;
                if (handle_) sqlite3_close_v2(handle_);
                handle_ = nullptr;
                throw SqliteException(code, message);
            }
            sqlite3_extended_result_codes(handle_, 1);
            sqlite3_busy_timeout(handle_, DatabaseConnection::kBusyTimeoutMs);
            const QByteArray cacheSize =
                "PRAGMA cache_size = -" + QByteArray::number(DatabaseConnection::kPageCacheKib) + ';';
            sqlite3_exec(handle_, cacheSize.constData(), nullptr, nullptr, nullptr);  // refused: SQLite's own size
            addSqlFunctions(handle_);
            executor_ = std::make_unique<Executor>(handle_);
            executor_->setWaitingJobs(waiting_);
            if (opener_) opener_(*executor_);
            executor_->takeWrittenTables();  // creating the schema is no change to announce
        } catch (...) {
            failure_ = std::current_exception();
            executor_.reset();
            if (handle_) sqlite3_close_v2(handle_);
            handle_ = nullptr;
            throw;
        }
    }

    QString path_;
    std::exception_ptr failure_;
    DatabaseConnection::Opener opener_;
    sqlite3* handle_ = nullptr;
    std::unique_ptr<Executor> executor_;
    std::shared_ptr<const std::atomic<int>> waiting_;
};

DatabaseConnection::DatabaseConnection() { thread_.setObjectName(QStringLiteral("database")); }

DatabaseConnection::~DatabaseConnection() {
    // Jobs not yet started are dropped; the one running finishes first.
    thread_.quit();
    thread_.wait();
    delete worker_;
}

std::shared_ptr<DatabaseConnection> DatabaseConnection::deferred() {
    std::shared_ptr<DatabaseConnection> connection(new DatabaseConnection());
    QTimer::singleShot(0, connection.get(), [c = connection.get()] {
        const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        std::exception_ptr error;
        if (temp.isEmpty()) {
            error = std::make_exception_ptr(Exception(QStringLiteral("The platform reports no temporary directory")));
        } else if (documents.isEmpty()) {
            error = std::make_exception_ptr(Exception(QStringLiteral("The platform reports no documents directory")));
        }
        c->prepare(documents.isEmpty() ? QString() : QDir(documents).filePath(QString::fromLatin1(kFileName)), temp,
                   error);
    });
    return connection;
}

std::shared_ptr<DatabaseConnection> DatabaseConnection::forFile(const QString& path) {
    std::shared_ptr<DatabaseConnection> connection(new DatabaseConnection());
    connection->prepare(path, QStandardPaths::writableLocation(QStandardPaths::TempLocation), nullptr);
    return connection;
}

void DatabaseConnection::setOpener(Opener opener) { opener_ = std::move(opener); }

void DatabaseConnection::prepare(const QString& path, const QString& tempDir, std::exception_ptr error) {
    if (!error) setSqliteTempDirectoryOnce(tempDir);
    path_ = path;
    prepareError_ = error;
    prepared_ = true;
    for (auto& p : std::exchange(pending_, {})) dispatch(std::move(p.job), p.inTransaction, std::move(p.done));
}

void DatabaseConnection::submit(Job job, bool inTransaction, Done done) {
    if (!prepared_) {
        pending_.push_back({std::move(job), inTransaction, std::move(done)});
        return;
    }
    dispatch(std::move(job), inTransaction, std::move(done));
}

void DatabaseConnection::dispatch(Job job, bool inTransaction, Done done) {
    if (!worker_) {
        // The first job starts the worker, which opens the file.
        worker_ = new DatabaseWorker(path_, prepareError_, opener_, waiting_);
        worker_->moveToThread(&thread_);
        thread_.start();
    }
    QPointer<DatabaseConnection> home(this);
    DatabaseWorker* worker = worker_;
    waiting_->fetch_add(1, std::memory_order_relaxed);
    QMetaObject::invokeMethod(
        worker,
        [worker, home, waiting = waiting_, job = std::move(job), inTransaction, done = std::move(done)]() mutable {
            waiting->fetch_sub(1, std::memory_order_relaxed);
            QSet<QString> written;
            std::exception_ptr error;
            worker->run(job, inTransaction, written, error);
            if (!home) return;
            QMetaObject::invokeMethod(
                home.data(),
                [done = std::move(done), written = std::move(written), error]() mutable { done(std::move(written), error); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

}  // namespace vx::db
