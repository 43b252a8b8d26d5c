#pragma once

#include "data/local/table.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vx::db {

// The statements of one SQLite connection. It lives on the database worker
// thread: everything here runs there, inside a job that the worker was given
// (see DatabaseConnection). Every value is bound as a parameter; SQL text is
// built only from table and column names.
//
// Besides SQLite's own functions, its statements may use the aggregate
// exact_sum(x). SQLite's SUM() fails its whole statement with "integer
// overflow" once a sum of integers passes 64 bits, and TOTAL() sums in
// floating point; a page that shows several sums needs each to be exact or
// plainly out of range, never a failure that takes the others with it. So
// exact_sum() adds its integer arguments exactly (NULLs skipped, no rows
// giving 0; partial sums may pass 64 bits) and gives the sum as an INTEGER
// when it fits in 64 bits, otherwise a REAL, the sum approximately; a REAL
// also when an argument was no integer (a product of integers beyond 64 bits,
// which SQLite makes a REAL, or a stored real or text). A REAL result thus
// always means "no exact sum"; nothing fails. It serves as a window
// function too ("exact_sum(x) OVER (...)"), with the same results.
//
// And the aggregate newest_name(at, name): the name of the group's newest
// row, the one of the greatest `at` (in the order of max(); a row without
// one is older than any with one); of rows equally new, the greatest name.
// A bare column beside max() would take any one of such rows, as SQLite
// happens to read them, so two reads of the same rows could name a product
// differently. NULL for no rows.
class Executor {
public:
    explicit Executor(sqlite3* handle);
    ~Executor();

    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    sqlite3* handle() const { return handle_; }

    // --- Plain SQL -----------------------------------------------------------

    // Runs one statement and gives the number of rows it changed.
    qint64 execute(const QString& sql, const std::vector<SqlValue>& args = {});
    // Runs a query and gives its rows.
    std::vector<ResultRow> query(const QString& sql, const std::vector<SqlValue>& args = {});
    // The same statement's rows one at a time, each handed to `each` (which may
    // keep it) as it is read: a long result is never held twice.
    void forEachRow(const QString& sql, const std::vector<SqlValue>& args,
                    const std::function<void(ResultRow&&)>& each);
    qint64 lastInsertRowId() const;
    // SQLite's user_version of the file.
    int userVersion();
    void setUserVersion(int version);

    // Records that a statement wrote to a table, for the reactive queries.
    void markWritten(const QString& table);
    void markWritten(const TableInfo& table);
    // The tables written since the last call; the set is emptied.
    QSet<QString> takeWrittenTables();

    // From now on, records the tables that the statements run read, until
    // takeReadTables(). SQLite names them to the connection's authorizer when
    // a statement is prepared (every table a select, a join or a subquery
    // reads, whoever wrote the SQL); each cached statement keeps its list.
    void startRecordingReads();
    // The tables read since startRecordingReads(); the recording stops.
    QSet<QString> takeReadTables();

    // For the tests that check how statements find their rows: from now on
    // (until it is given nullptr) the function is told the SQL of every
    // statement that a connection of the process prepares, on the thread
    // that prepares it. None by default.
    using PrepareObserver = void (*)(const QString& sql);
    static void observePrepares(PrepareObserver observer);

    // --- Transactions --------------------------------------------------------

    // Runs the body in a transaction (a savepoint when one is already open):
    // commits when it returns, rolls back and passes the failure on when it throws.
    template <class F>
    auto transaction(F&& body) -> std::invoke_result_t<F&> {
        begin();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                body();
                commit();
            } else {
                auto result = body();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }
    bool inTransaction() const { return depth_ > 0; }

    // Runs the body in a transaction that gives way to the jobs given after
    // the running one: while another job waits, its statements stop, it rolls
    // back and this returns false (true: it committed). For work done ahead
    // of need, which is tried again later; its other failures pass on.
    bool transactionGivingWay(const std::function<void()>& body);
    // The count of jobs waiting behind the running one, which the
    // connection's worker keeps (none known: no job ever waits).
    void setWaitingJobs(std::shared_ptr<const std::atomic<int>> waiting) { waiting_ = std::move(waiting); }
    bool othersWaiting() const { return waiting_ && waiting_->load(std::memory_order_relaxed) > 0; }

    // Work that every transaction runs just before its commit, inside it:
    // the totals that the schema keeps beside the rows it writes
    // (data/local/sales_totals.h). A failure of it rolls the transaction
    // back. Savepoints run nothing of it; the outermost transaction does.
    void setBeforeCommit(std::function<void(Executor&)> step) { beforeCommit_ = std::move(step); }
    // Work that every outermost transaction runs as it begins, inside it:
    // what writes outside a transaction left noted is worked in as their
    // own, before the transaction's body writes.
    void setAfterBegin(std::function<void(Executor&)> step) { afterBegin_ = std::move(step); }

    // Runs a body that only reads as one read transaction: its statements see
    // one state of the file and take its lock once, not once each. Inside an
    // open transaction the body simply runs in it.
    template <class F>
    auto reading(F&& body) -> std::invoke_result_t<F&> {
        if (depth_ > 0) return body();
        execute(QStringLiteral("BEGIN DEFERRED;"));
        ++depth_;
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                body();
                endReading();
            } else {
                auto result = body();
                endReading();
                return result;
            }
        } catch (...) {
            try {
                endReading();
            } catch (...) {
                // The body's own failure is the one to report.
            }
            throw;
        }
    }

    // --- Table operations ----------------------------------------------------

    template <class T>
    std::vector<typename T::Row> select(const T& table, const Query& q = {}) {
        std::vector<typename T::Row> out;
        forEachRow(selectSql(table, q, QStringLiteral("*")), queryArgs(q),
                   [&](ResultRow&& r) { out.push_back(table.map(r)); });
        return out;
    }

    // As select(), each row mapped by `map` (a ResultRow to the table's row)
    // instead of the table's own mapping.
    template <class T, class Map>
    std::vector<typename T::Row> select(const T& table, const Query& q, Map&& map) {
        std::vector<typename T::Row> out;
        forEachRow(selectSql(table, q, QStringLiteral("*")), queryArgs(q),
                   [&](ResultRow&& r) { out.push_back(map(r)); });
        return out;
    }

    // Exactly one row; no row or several rows is a failure.
    template <class T>
    typename T::Row getSingle(const T& table, const Query& q = {}) {
        auto rows = select(table, q);
        if (rows.size() != 1) throw StateError(QStringLiteral("Expected exactly one result, but found %1").arg(rows.size()));
        return std::move(rows.front());
    }

    // One row or none; several rows is a failure.
    template <class T>
    std::optional<typename T::Row> getSingleOrNull(const T& table, const Query& q = {}) {
        auto rows = select(table, q);
        if (rows.size() > 1) throw StateError(QStringLiteral("Expected at most one result, but found %1").arg(rows.size()));
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }

    template <class T>
    qint64 count(const T& table, const std::optional<Expr>& where = std::nullopt) {
        Query q;
        q.where = where;
        auto rows = query(selectSql(table, q, QStringLiteral("COUNT(*)")), queryArgs(q));
        return readInteger(rows.front().at(0));
    }

    // Inserts one row from the companion's present values; gives its row id.
    template <class T>
    qint64 insert(const T& table, const typename T::Companion& companion) {
        const ColumnValues values = companion.toColumns();
        checkOrThrow(table, companion, values, true);
        return writeInsert(table, values, false);
    }

    // Inserts the row, or updates the present columns of the row with the
    // same id. A stored row that holds every present value already is not
    // written at all: no insert is tried, so no trigger runs for it (not
    // even one before an insert), and no row changes.
    template <class T>
    qint64 insertOnConflictUpdate(const T& table, const typename T::Companion& companion) {
        const ColumnValues values = companion.toColumns();
        checkOrThrow(table, companion, values, true);
        return writeInsert(table, values, true);
    }

    // What an upsert did with its row.
    enum class Upserted {
        written,    // inserted, or the stored row updated
        unchanged,  // the stored row held every present value already: nothing was written
        later,      // the stored row's stamp was the later one: it was left as it is
    };

    // The same, except that a row with the same id whose `stamp` column (a
    // time, which the companion must hold) is later than the companion's is
    // left as it is: an older copy of a row never overwrites a newer one. A
    // row whose stamp is NULL is updated.
    template <class T>
    Upserted insertOnConflictUpdateUnlessLater(const T& table, const typename T::Companion& companion,
                                               const char* stamp) {
        const ColumnValues values = companion.toColumns();
        checkOrThrow(table, companion, values, true);
        Upserted outcome = Upserted::written;
        writeInsert(table, values, true, stamp, false, &outcome);
        return outcome;
    }

    // The same, except that the row with the same id is updated only when the
    // companion's `stamp` is later than its own (or its own is NULL): a row of
    // the same stamp is left as it is too.
    template <class T>
    Upserted insertOnConflictUpdateIfLater(const T& table, const typename T::Companion& companion,
                                           const char* stamp) {
        const ColumnValues values = companion.toColumns();
        checkOrThrow(table, companion, values, true);
        Upserted outcome = Upserted::written;
        writeInsert(table, values, true, stamp, true, &outcome);
        return outcome;
    }

    // Sets the present columns on the rows matching the condition; gives the
    // number of rows changed. A companion without present values writes nothing.
    // An empty condition is refused with EmptyConditionError: updateAllRows()
    // is the call that changes every row.
    template <class T>
    qint64 update(const T& table, const Expr& where, const typename T::Companion& companion) {
        const ColumnValues values = companion.toColumns();
        checkOrThrow(table, companion, values, false);
        return writeUpdate(table, &where, values);
    }

    // The same on every row of the table.
    template <class T>
    qint64 updateAllRows(const T& table, const typename T::Companion& companion) {
        const ColumnValues values = companion.toColumns();
        checkOrThrow(table, companion, values, false);
        return writeUpdate(table, nullptr, values);
    }

    // Deletes the rows matching the condition; gives their number. An empty
    // condition is refused with EmptyConditionError: deleteAllRows() is the
    // call that deletes every row.
    template <class T>
    qint64 deleteWhere(const T& table, const Expr& where) {
        return writeDelete(table, &where);
    }

    template <class T>
    qint64 deleteAllRows(const T& table) {
        return writeDelete(table, nullptr);
    }

private:
    template <class T>
    void checkOrThrow(const T& table, const typename T::Companion& companion, const ColumnValues& values,
                      bool isInserting) {
        auto failures = checkIntegrity(table.columns(), values, isInserting);
        if (!failures.empty()) throwIntegrityFailures(companion.toString(), failures);
    }

    static QString fromClause(const TableInfo& table);
    static QString selectSql(const TableInfo& table, const Query& q, const QString& what);
    static std::vector<SqlValue> queryArgs(const Query& q);

    // `keepLater`: the upsert leaves an existing row whose value of that
    // column is later than the new one's (insertOnConflictUpdateUnlessLater),
    // or, with `keepSame`, not earlier (insertOnConflictUpdateIfLater).
    // `outcome`, when given, receives what an upsert did.
    qint64 writeInsert(const TableInfo& table, const ColumnValues& values, bool upsert,
                       const char* keepLater = nullptr, bool keepSame = false, Upserted* outcome = nullptr);
    // Whether the stored row of the values' id holds each of the values
    // already (`key`: the upsert's key among the cached statements).
    bool holdsAlready(const TableInfo& table, const ColumnValues& values, const std::string& key);
    qint64 writeUpdate(const TableInfo& table, const Expr* where, const ColumnValues& values);
    qint64 writeDelete(const TableInfo& table, const Expr* where);
    // Throws EmptyConditionError for a condition that is given but empty.
    static void refuseEmptyCondition(const TableInfo& table, const Expr* where, const char* action,
                                     const char* wholeTableCall);

    struct CachedStatement {
        sqlite3_stmt* stmt;
        QString sql;
        QStringList readTables;  // as the authorizer named them when it was prepared
    };

    // The cached statement of the key, prepared from the SQL when missing;
    // notes its read tables while reads are recorded.
    const CachedStatement& prepareCached(const std::string& key, const QString& sql);
    sqlite3_stmt* prepareCached(const QString& sql);
    // The cached statement of the key, or nullptr.
    const CachedStatement* findCached(const std::string& key);
    void noteReads(const CachedStatement& statement);
    static int authorize(void* self, int action, const char* first, const char* second, const char* database,
                         const char* trigger);
    void bindAll(sqlite3_stmt* stmt, const std::vector<SqlValue>& args, const QString& sql);
    void bindValues(sqlite3_stmt* stmt, const ColumnValues& values, const QString& sql);
    qint64 stepToEnd(sqlite3_stmt* stmt, const QString& sql);
    [[noreturn]] void fail(const QString& sql) const;

    void endReading();

    void begin();
    void commit();
    void rollback();

    static constexpr size_t kMaxCachedStatements = 256;

    sqlite3* handle_;
    std::unordered_map<std::string, CachedStatement> cache_;
    QSet<QString>* preparingReads_ = nullptr;  // set while a statement is prepared
    bool recordingReads_ = false;
    QSet<QString> read_;
    QSet<QString> written_;
    QSet<QString> writtenBefore_;
    const char* lastWritten_ = nullptr;
    int depth_ = 0;
    std::function<void(Executor&)> beforeCommit_;
    std::function<void(Executor&)> afterBegin_;
    bool committing_ = false;  // while beforeCommit_ runs
    std::shared_ptr<const std::atomic<int>> waiting_;
};

}  // namespace vx::db
