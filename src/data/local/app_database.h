#pragma once

#include "core/providers/provider_container.h"
#include "data/local/database_connection.h"
#include "data/local/migrations.h"
#include "data/local/tables/schema_tables.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace vx::db {

namespace detail {

template <class R>
struct JobOutcome {
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
    QSet<QString> written;
    std::exception_ptr error;
};

// Awaits one job of the connection; resumes on the user-interface thread.
template <class R>
class JobAwaiter {
public:
    JobAwaiter(DatabaseConnection* connection, std::function<R(Executor&)> job, bool inTransaction)
        : connection_(connection), job_(std::move(job)), inTransaction_(inTransaction),
          outcome_(std::make_shared<JobOutcome<R>>()) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        auto outcome = outcome_;
        auto job = std::move(job_);
        connection_->submit(
            [outcome, job = std::move(job)](Executor& ex) {
                if constexpr (std::is_void_v<R>) {
                    job(ex);
                    outcome->value = true;
                } else {
                    outcome->value.emplace(job(ex));
                }
            },
            inTransaction_,
            [outcome, handle](QSet<QString> written, std::exception_ptr error) {
                outcome->written = std::move(written);
                outcome->error = error;
                handle.resume();
            });
    }

    JobOutcome<R> await_resume() { return std::move(*outcome_); }

private:
    DatabaseConnection* connection_;
    std::function<R(Executor&)> job_;
    bool inTransaction_;
    std::shared_ptr<JobOutcome<R>> outcome_;
};

struct WatchState {
    QSet<QString> tables;  // those the last run read
    std::function<void()> start;  // runs the query once more
    bool running = false;
    bool dirty = false;
};

}  // namespace detail

// Stops the deliveries of a watched query when destroyed or reset.
class QueryWatch {
public:
    QueryWatch() = default;
    explicit QueryWatch(std::shared_ptr<detail::WatchState> state) : state_(std::move(state)) {}
    void reset() { state_.reset(); }
    bool active() const { return bool(state_); }

private:
    std::shared_ptr<detail::WatchState> state_;
};

// The local database: one per process, on the one connection. Every table has
// an accessor (from SchemaTables); statements run on the connection's worker
// and are awaited as tasks:
//
//     const Query q{.where = db.users().businessId().equals(id)};
//     auto users = co_await db.select(db.users(), q);
//     QCoro::Task<void> writing =
//         db.transaction([users = db.users(), row](Executor& tx) { tx.insert(users, row); ... });
//     co_await std::move(writing);
//
// Jobs run on the worker thread: capture by value. Two faults of GCC 12's
// coroutines shape the code of every coroutine here: name a Query (or any
// braced value) before the co_await instead of passing a braced list in it,
// and name the task of a job given as a lambda before awaiting it, since such
// a temporary of a co_await expression is destroyed twice (its captures
// freed while still in use); and co_return only a local or a temporary, since
// the operand of co_return is moved from even when it is a member or an
// element of a container.
//
// After a job that wrote to tables has finished (a transaction: after its commit),
// tablesChanged() is emitted once with those tables, and the watched queries
// that read any of them deliver again. A watched query learns the tables it
// reads from SQLite itself at each run (see Executor::startRecordingReads).
class AppDatabase : public QObject, public SchemaTables {
    Q_OBJECT
public:
    static constexpr int schemaVersion = kSchemaVersion;

    // Keeps the connection, which is this database's alone; does no input
    // or output.
    explicit AppDatabase(std::shared_ptr<DatabaseConnection> connection);
    ~AppDatabase() override;

    // While the file is brought up to this version's schema (at the first
    // job after the start, when the file is of an earlier version or was
    // left half-made; at a million orders it takes a minute or more): how
    // far, in percent. None otherwise.
    std::optional<int> upgradePercent() const { return upgradePercent_; }
    // Told on this object's thread, by the worker as the upgrade goes (and
    // by a test): the percent done, none once it has ended, done or failed.
    void noteUpgrade(std::optional<int> percent);

    const DatabaseConnection& connection() const { return *connection_; }

    // Runs the job's statements on the worker, in order, without a transaction.
    template <class F>
    auto run(F job) -> QCoro::Task<std::invoke_result_t<F&, Executor&>> {
        return submit<std::invoke_result_t<F&, Executor&>>(std::move(job), false);
    }

    // Runs the job in one transaction: all of it commits, or none of it, and
    // the job's failure reaches the caller.
    template <class F>
    auto transaction(F job) -> QCoro::Task<std::invoke_result_t<F&, Executor&>> {
        return submit<std::invoke_result_t<F&, Executor&>>(std::move(job), true);
    }

    // Several writes sent to the worker together, committed as one.
    template <class F>
    QCoro::Task<void> batch(F job) {
        return transaction(std::function<void(Executor&)>([job = std::move(job)](Executor& ex) mutable { job(ex); }));
    }

    // --- One statement each ----------------------------------------------------

    template <class T>
    QCoro::Task<std::vector<typename T::Row>> select(const T& table, Query q = {}) {
        return run([table, q = std::move(q)](Executor& ex) { return ex.select(table, q); });
    }
    template <class T>
    QCoro::Task<typename T::Row> getSingle(const T& table, Query q = {}) {
        return run([table, q = std::move(q)](Executor& ex) { return ex.getSingle(table, q); });
    }
    template <class T>
    QCoro::Task<std::optional<typename T::Row>> getSingleOrNull(const T& table, Query q = {}) {
        return run([table, q = std::move(q)](Executor& ex) { return ex.getSingleOrNull(table, q); });
    }
    template <class T>
    QCoro::Task<qint64> count(const T& table, std::optional<Expr> where = std::nullopt) {
        return run([table, where = std::move(where)](Executor& ex) { return ex.count(table, where); });
    }
    template <class T>
    QCoro::Task<qint64> insert(const T& table, typename T::Companion companion) {
        return run([table, c = std::move(companion)](Executor& ex) { return ex.insert(table, c); });
    }
    template <class T>
    QCoro::Task<qint64> insertOnConflictUpdate(const T& table, typename T::Companion companion) {
        return run([table, c = std::move(companion)](Executor& ex) { return ex.insertOnConflictUpdate(table, c); });
    }
    template <class T>
    QCoro::Task<qint64> update(const T& table, Expr where, typename T::Companion companion) {
        return run([table, w = std::move(where), c = std::move(companion)](Executor& ex) { return ex.update(table, w, c); });
    }
    template <class T>
    QCoro::Task<qint64> updateAllRows(const T& table, typename T::Companion companion) {
        return run([table, c = std::move(companion)](Executor& ex) { return ex.updateAllRows(table, c); });
    }
    template <class T>
    QCoro::Task<qint64> deleteWhere(const T& table, Expr where) {
        return run([table, w = std::move(where)](Executor& ex) { return ex.deleteWhere(table, w); });
    }
    template <class T>
    QCoro::Task<qint64> deleteAllRows(const T& table) {
        return run([table](Executor& ex) { return ex.deleteAllRows(table); });
    }

    // --- Reactive queries --------------------------------------------------------

    // Runs the query at once and again after every committed write to one of
    // the tables it read, handing each result to onData (on this thread). The
    // tables are those its statements read in its last run, whatever SQL they
    // were (joins and subqueries included), so a query that reads a table only
    // on some runs follows it on those. After a failed run it also keeps
    // following what it followed before. Writes that arrive while the query
    // runs make it run once more after.
    template <class R>
    [[nodiscard]] QueryWatch watch(std::function<R(Executor&)> query, std::function<void(R)> onData,
                                   std::function<void(std::exception_ptr)> onError = {}) {
        auto state = std::make_shared<detail::WatchState>();
        std::weak_ptr<detail::WatchState> weak = state;
        DatabaseConnection* connection = connection_.get();
        state->start = [weak, connection, query = std::move(query), onData = std::move(onData),
                        onError = std::move(onError)] {
            auto st = weak.lock();
            if (!st) return;
            st->running = true;
            auto result = std::make_shared<std::optional<R>>();
            auto read = std::make_shared<QSet<QString>>();
            connection->submit(
                [query, result, read](Executor& ex) {
                    ex.startRecordingReads();
                    try {
                        result->emplace(query(ex));
                    } catch (...) {
                        *read = ex.takeReadTables();
                        throw;
                    }
                    *read = ex.takeReadTables();
                },
                false,
                [weak, result, read, onData, onError](QSet<QString>, std::exception_ptr error) {
                    auto st = weak.lock();
                    if (!st) return;
                    st->running = false;
                    if (error) {
                        st->tables.unite(*read);
                        if (onError) onError(error);
                    } else {
                        st->tables = std::move(*read);
                        onData(std::move(**result));
                    }
                    // The callback may have stopped the watch.
                    if (auto again = weak.lock(); again && again->dirty) {
                        again->dirty = false;
                        again->start();
                    }
                });
        };
        watches_.push_back(state);
        state->start();
        return QueryWatch(state);
    }

    // Runs the query once on the worker and hands its result to onData (on
    // this thread) with the tables its statements read, so that the caller
    // can tell which later writes concern it; a failure goes to onError.
    // Nothing is delivered once `owner` is gone.
    template <class R>
    void readOnce(QObject* owner, std::function<R(Executor&)> query,
                  std::function<void(R, QSet<QString>)> onData, std::function<void(std::exception_ptr)> onError) {
        auto result = std::make_shared<std::optional<R>>();
        auto read = std::make_shared<QSet<QString>>();
        QPointer<QObject> alive(owner);
        connection_->submit(
            [query = std::move(query), result, read](Executor& ex) {
                ex.startRecordingReads();
                try {
                    result->emplace(query(ex));
                } catch (...) {
                    *read = ex.takeReadTables();
                    throw;
                }
                *read = ex.takeReadTables();
            },
            false,
            [alive, result, read, onData = std::move(onData), onError = std::move(onError)](
                QSet<QString>, std::exception_ptr error) {
                if (!alive) return;
                if (error) {
                    if (onError) onError(error);
                } else {
                    onData(std::move(**result), std::move(*read));
                }
            });
    }

    // Watches the rows of one table that match the query.
    template <class T>
    [[nodiscard]] QueryWatch watchRows(const T& table, Query q, std::function<void(std::vector<typename T::Row>)> onData,
                                       std::function<void(std::exception_ptr)> onError = {}) {
        return watch<std::vector<typename T::Row>>(
            [table, q = std::move(q)](Executor& ex) { return ex.select(table, q); }, std::move(onData),
            std::move(onError));
    }

    // Watches one row or none.
    template <class T>
    [[nodiscard]] QueryWatch watchSingleOrNull(const T& table, Query q,
                                               std::function<void(std::optional<typename T::Row>)> onData,
                                               std::function<void(std::exception_ptr)> onError = {}) {
        return watch<std::optional<typename T::Row>>(
            [table, q = std::move(q)](Executor& ex) { return ex.getSingleOrNull(table, q); }, std::move(onData),
            std::move(onError));
    }

signals:
    // After a job that wrote to these tables has finished (after the commit).
    void tablesChanged(const QSet<QString>& tables);
    // An upgrade of the schema began, went on or ended (upgradePercent()).
    void upgradeChanged();

private:
    template <class R>
    QCoro::Task<R> submit(std::function<R(Executor&)> job, bool inTransaction) {
        auto outcome = co_await detail::JobAwaiter<R>(connection_.get(), std::move(job), inTransaction);
        announce(outcome.written);
        if (outcome.error) std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<R>) co_return std::move(*outcome.value);
    }

    void announce(const QSet<QString>& tables);

    std::shared_ptr<DatabaseConnection> connection_;
    std::vector<std::weak_ptr<detail::WatchState>> watches_;
    std::optional<int> upgradePercent_;
};

// The one database of the application. Read without its override, it fails
// with "Override in main()": main() constructs the database and overrides it.
extern const Provider<AppDatabase> dbProvider;

}  // namespace vx::db
