#include "data/local/executor.h"

#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace vx::db {

namespace {

// Whether the text is ours alone, with room for the bytes as UTF-16 units.
bool canHold(const QString& text, int bytes) { return text.isDetached() && text.capacity() >= bytes; }

// Reads column i of the statement's present row into the slot, which holds
// the same column's value of the row before (or anything). A text whose
// slot already holds a text of no other owner is written into that text's
// buffer, and a column that is a text in some rows and NULL or a number in
// others keeps its buffer aside (`spare`) meanwhile: the rows of a long
// result then convert without allocating. The value is exactly what a fresh
// conversion gives.
void readColumnInto(sqlite3_stmt* stmt, int i, SqlValue& slot, QString& spare) {
    const int type = sqlite3_column_type(stmt, i);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
        if (QString* text = std::get_if<QString>(&slot); text && text->isDetached()) spare.swap(*text);
        switch (type) {
        case SQLITE_INTEGER: slot = qint64(sqlite3_column_int64(stmt, i)); return;
        case SQLITE_FLOAT: slot = sqlite3_column_double(stmt, i); return;
        default: slot = std::monostate{}; return;
        }
    }
    // Stored as UTF-8: read as it is stored, converted once.
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    const int bytes = sqlite3_column_bytes(stmt, i);
    if (text && bytes > 0) {
        bool ascii = true;
        for (int k = 0; k < bytes; ++k) {
            if (static_cast<unsigned char>(text[k]) >= 0x80) {
                ascii = false;
                break;
            }
        }
        QString* into = std::get_if<QString>(&slot);
        if (ascii && !(into && canHold(*into, bytes)) && canHold(spare, bytes)) {
            slot = std::move(spare);
            spare = QString();
            into = std::get_if<QString>(&slot);
        }
        if (ascii && into && canHold(*into, bytes)) {
            // ASCII is its own UTF-16, one unit a byte.
            into->resize(bytes);
            char16_t* out = reinterpret_cast<char16_t*>(into->data());
            for (int k = 0; k < bytes; ++k) out[k] = char16_t(static_cast<unsigned char>(text[k]));
            return;
        }
    }
    slot = QString::fromUtf8(text, bytes);
}

QString quoted(const char* name) { return QStringLiteral("\"") + QString::fromUtf8(name) + QStringLiteral("\""); }

// exact_sum(): the state of one group, handed over zeroed by SQLite.
// The integers' sum is kept in 128 bits (2^64 rows of 64-bit values stay
// within them), as two halves: SQLite aligns the state to 8 bytes only.
struct ExactSumState {
    quint64 low;
    qint64 high;
    double others;  // the arguments that were no integer, as numbers
    qint64 inexact; // how many arguments were no integer
};

__int128 integersOf(const ExactSumState& state) { return (__int128(state.high) << 64) | __int128(state.low); }

// Adds the argument to the state (sign 1), or takes it out again (sign -1,
// as a window's frame moves past it).
void exactSumAdd(sqlite3_context* context, sqlite3_value* arg, int sign) {
    auto* state = static_cast<ExactSumState*>(sqlite3_aggregate_context(context, sizeof(ExactSumState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    switch (sqlite3_value_type(arg)) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER: {
        const __int128 sum = integersOf(*state) + __int128(sign) * sqlite3_value_int64(arg);
        state->low = quint64(sum);
        state->high = qint64(sum >> 64);
        return;
    }
    default:
        state->inexact += sign;
        state->others += sign * sqlite3_value_double(arg);
        return;
    }
}

void exactSumStep(sqlite3_context* context, int, sqlite3_value** args) { exactSumAdd(context, args[0], 1); }
void exactSumInverse(sqlite3_context* context, int, sqlite3_value** args) { exactSumAdd(context, args[0], -1); }

// The sum so far: the aggregate's result, or a window function's value.
void exactSumFinal(sqlite3_context* context) {
    const auto* state = static_cast<const ExactSumState*>(sqlite3_aggregate_context(context, 0));
    if (!state) {
        sqlite3_result_int64(context, 0);
        return;
    }
    constexpr __int128 lowest = std::numeric_limits<sqlite3_int64>::min();
    constexpr __int128 highest = std::numeric_limits<sqlite3_int64>::max();
    const __int128 integers = integersOf(*state);
    if (state->inexact == 0 && integers >= lowest && integers <= highest) {
        sqlite3_result_int64(context, sqlite3_int64(integers));
        return;
    }
    sqlite3_result_double(context, double(integers) + state->others);
}

// The order SQLite's max() and ORDER BY give two values, under the binary
// collation: NULL, then numbers, then texts, then blobs.
int compareValues(sqlite3_value* a, sqlite3_value* b) {
    const auto rank = [](int type) {
        switch (type) {
        case SQLITE_NULL: return 0;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return 1;
        case SQLITE_TEXT: return 2;
        default: return 3;
        }
    };
    const int ta = sqlite3_value_type(a);
    const int tb = sqlite3_value_type(b);
    if (rank(ta) != rank(tb)) return rank(ta) < rank(tb) ? -1 : 1;
    switch (rank(ta)) {
    case 0: return 0;
    case 1: {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
            const sqlite3_int64 x = sqlite3_value_int64(a);
            const sqlite3_int64 y = sqlite3_value_int64(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = sqlite3_value_double(a);
        const double y = sqlite3_value_double(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    default: {
        const void* x = rank(ta) == 2 ? static_cast<const void*>(sqlite3_value_text(a)) : sqlite3_value_blob(a);
        const int xn = sqlite3_value_bytes(a);
        const void* y = rank(tb) == 2 ? static_cast<const void*>(sqlite3_value_text(b)) : sqlite3_value_blob(b);
        const int yn = sqlite3_value_bytes(b);
        const int c = (xn > 0 && yn > 0) ? std::memcmp(x, y, size_t(std::min(xn, yn))) : 0;
        if (c != 0) return c < 0 ? -1 : 1;
        return xn < yn ? -1 : xn > yn ? 1 : 0;
    }
    }
}

// newest_name(): the state of one group, the newest row's time and name so
// far (copies of their own), handed over zeroed by SQLite.
struct NewestNameState {
    sqlite3_value* at;
    sqlite3_value* name;
};

void newestNameStep(sqlite3_context* context, int, sqlite3_value** args) {
    auto* state = static_cast<NewestNameState*>(sqlite3_aggregate_context(context, sizeof(NewestNameState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (state->name) {
        const int byTime = compareValues(args[0], state->at);
        if (byTime < 0 || (byTime == 0 && compareValues(args[1], state->name) <= 0)) return;
    }
    sqlite3_value* at = sqlite3_value_dup(args[0]);
    sqlite3_value* name = sqlite3_value_dup(args[1]);
    if (!at || !name) {
        sqlite3_value_free(at);
        sqlite3_value_free(name);
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_value_free(state->at);
    sqlite3_value_free(state->name);
    state->at = at;
    state->name = name;
}

void newestNameFinal(sqlite3_context* context) {
    auto* state = static_cast<NewestNameState*>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->name) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_value(context, state->name);
    sqlite3_value_free(state->at);
    sqlite3_value_free(state->name);
    state->at = nullptr;
    state->name = nullptr;
}

std::atomic<Executor::PrepareObserver> prepareObserver{nullptr};

}  // namespace

void Executor::observePrepares(PrepareObserver observer) { prepareObserver.store(observer); }

Executor::Executor(sqlite3* handle) : handle_(handle) {
    sqlite3_set_authorizer(handle_, &Executor::authorize, this);
    // An aggregate, and a window function too ("exact_sum(x) OVER (...)").
    sqlite3_create_window_function(handle_, "exact_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, &exactSumStep, &exactSumFinal, &exactSumFinal, &exactSumInverse,
                                   nullptr);
    sqlite3_create_function_v2(handle_, "newest_name", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, nullptr, &newestNameStep, &newestNameFinal, nullptr);
}

Executor::~Executor() {
    sqlite3_set_authorizer(handle_, nullptr, nullptr);
    for (auto& [key, entry] : cache_) sqlite3_finalize(entry.stmt);
}

// Allows everything; while a statement of ours is prepared, notes the tables
// it reads. (SQLite also asks when it prepares a statement again after a
// change of the schema; the tables are the same, and nothing is noted then.)
int Executor::authorize(void* self, int action, const char* first, const char*, const char*, const char*) {
    auto* ex = static_cast<Executor*>(self);
    if (action == SQLITE_READ && ex->preparingReads_ && first && qstrncmp(first, "sqlite_", 7) != 0) {
        ex->preparingReads_->insert(QString::fromUtf8(first));
    }
    return SQLITE_OK;
}

void Executor::startRecordingReads() {
    recordingReads_ = true;
    read_.clear();
}

QSet<QString> Executor::takeReadTables() {
    recordingReads_ = false;
    return std::exchange(read_, {});
}

void Executor::noteReads(const CachedStatement& statement) {
    if (!recordingReads_) return;
    for (const QString& table : statement.readTables) read_.insert(table);
}

void Executor::fail(const QString& sql) const {
    throw SqliteException(sqlite3_extended_errcode(handle_), QString::fromUtf8(sqlite3_errmsg(handle_)), sql);
}

const Executor::CachedStatement* Executor::findCached(const std::string& key) {
    auto it = cache_.find(key);
    if (it == cache_.end()) return nullptr;
    noteReads(it->second);
    return &it->second;
}

const Executor::CachedStatement& Executor::prepareCached(const std::string& key, const QString& sql) {
    if (const CachedStatement* cached = findCached(key)) return *cached;
    if (cache_.size() >= kMaxCachedStatements) {
        // Statements whose text varies (lists of values) must not pile up.
        for (auto& [k, entry] : cache_) sqlite3_finalize(entry.stmt);
        cache_.clear();
    }
    sqlite3_stmt* stmt = nullptr;
    QSet<QString> reads;
    preparingReads_ = &reads;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(handle_, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    preparingReads_ = nullptr;
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(sql);
    }
    const auto& entry = cache_.emplace(key, CachedStatement{stmt, sql, reads.values()}).first->second;
    noteReads(entry);
    if (PrepareObserver observe = prepareObserver.load()) observe(sql);
    return entry;
}

sqlite3_stmt* Executor::prepareCached(const QString& sql) { return prepareCached(sql.toStdString(), sql).stmt; }

static void bindOne(sqlite3_stmt* stmt, int index, const SqlValue& v, int& rc) {
    if (auto i = std::get_if<qint64>(&v)) rc = sqlite3_bind_int64(stmt, index, *i);
    else if (auto d = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt, index, *d);
    else if (auto s = std::get_if<QString>(&v))
        rc = sqlite3_bind_text16(stmt, index, s->utf16(), int(s->size() * 2), SQLITE_TRANSIENT);
    else rc = sqlite3_bind_null(stmt, index);
}

void Executor::bindAll(sqlite3_stmt* stmt, const std::vector<SqlValue>& args, const QString& sql) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    int index = 1;
    for (const auto& v : args) {
        int rc = SQLITE_OK;
        bindOne(stmt, index++, v, rc);
        if (rc != SQLITE_OK) fail(sql);
    }
}

void Executor::bindValues(sqlite3_stmt* stmt, const ColumnValues& values, const QString& sql) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    int index = 1;
    for (const auto& [name, v] : values) {
        int rc = SQLITE_OK;
        bindOne(stmt, index++, v, rc);
        if (rc != SQLITE_OK) fail(sql);
    }
}

qint64 Executor::stepToEnd(sqlite3_stmt* stmt, const QString& sql) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // Keep SQLite's message before the reset clears it.
        SqliteException error(sqlite3_extended_errcode(handle_), QString::fromUtf8(sqlite3_errmsg(handle_)), sql);
        sqlite3_reset(stmt);
        throw error;
    }
    sqlite3_reset(stmt);
    return sqlite3_changes64(handle_);
}

qint64 Executor::execute(const QString& sql, const std::vector<SqlValue>& args) {
    sqlite3_stmt* stmt = prepareCached(sql);
    bindAll(stmt, args, sql);
    return stepToEnd(stmt, sql);
}

std::vector<ResultRow> Executor::query(const QString& sql, const std::vector<SqlValue>& args) {
    std::vector<ResultRow> rows;
    forEachRow(sql, args, [&](ResultRow&& row) { rows.push_back(std::move(row)); });
    return rows;
}

void Executor::forEachRow(const QString& sql, const std::vector<SqlValue>& args,
                          const std::function<void(ResultRow&&)>& each) {
    sqlite3_stmt* stmt = prepareCached(sql);
    bindAll(stmt, args, sql);
    const int n = sqlite3_column_count(stmt);
    auto names = std::make_shared<ResultRow::Names>();
    for (int i = 0; i < n; ++i) {
        // A later column of the same name takes its place, as before.
        (*names)[std::string(sqlite3_column_name(stmt, i))] = i;
    }
    std::shared_ptr<const ResultRow::Names> shared = names;
    // One row for every step: the callee may keep it (move it away), and
    // then the next step starts a new one; otherwise its values' storage,
    // and the buffers of its texts, serve the next row.
    ResultRow row(shared, std::vector<SqlValue>(size_t(n)));
    std::vector<QString> spare(static_cast<size_t>(n));
    int rc;
    try {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (row.names_ != shared) row.names_ = shared;
            if (row.values_.size() != size_t(n)) row.values_.resize(size_t(n));
            for (int i = 0; i < n; ++i) readColumnInto(stmt, i, row.values_[size_t(i)], spare[size_t(i)]);
            each(std::move(row));
        }
    } catch (...) {
        sqlite3_reset(stmt);
        throw;
    }
    if (rc != SQLITE_DONE) {
        SqliteException error(sqlite3_extended_errcode(handle_), QString::fromUtf8(sqlite3_errmsg(handle_)), sql);
        sqlite3_reset(stmt);
        throw error;
    }
    sqlite3_reset(stmt);
}

qint64 Executor::lastInsertRowId() const { return sqlite3_last_insert_rowid(handle_); }

int Executor::userVersion() {
    auto rows = query(QStringLiteral("PRAGMA user_version;"));
    return rows.empty() ? 0 : int(readInteger(rows.front().at(0)));
}

void Executor::setUserVersion(int version) {
    // A pragma takes no bound parameters; the version is a number of ours.
    execute(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

void Executor::markWritten(const QString& table) {
    written_.insert(table);
    lastWritten_ = nullptr;
}

void Executor::markWritten(const TableInfo& table) {
    // Runs of writes to one table are common (a download, a batch): skip the set.
    if (lastWritten_ == table.sqlName()) return;
    written_.insert(table.actualTableName());
    lastWritten_ = table.sqlName();
}

QSet<QString> Executor::takeWrittenTables() {
    lastWritten_ = nullptr;
    return std::exchange(written_, {});
}

// --- Transactions ------------------------------------------------------------

void Executor::begin() {
    if (depth_ == 0) {
        writtenBefore_ = written_;
        execute(QStringLiteral("BEGIN IMMEDIATE;"));
    } else {
        execute(QStringLiteral("SAVEPOINT s%1;").arg(depth_));
    }
    ++depth_;
    if (depth_ == 1 && afterBegin_) {
        try {
            afterBegin_(*this);
        } catch (...) {
            rollback();
            throw;
        }
    }
}

bool Executor::transactionGivingWay(const std::function<void()>& body) {
    if (othersWaiting()) return false;
    // SQLite asks every thousand steps of a statement; a statement stopped
    // fails as interrupted, and the transaction rolls back.
    struct Asking {
        sqlite3* handle;
        explicit Asking(Executor* ex) : handle(ex->handle_) {
            sqlite3_progress_handler(
                handle, 1000, [](void* self) { return static_cast<Executor*>(self)->othersWaiting() ? 1 : 0; }, ex);
        }
        ~Asking() { sqlite3_progress_handler(handle, 0, nullptr, nullptr); }
    } asking(this);
    try {
        transaction(body);
    } catch (const SqliteException& e) {
        if (e.primaryCode() == SQLITE_INTERRUPT && othersWaiting()) return false;
        throw;
    }
    return true;
}

void Executor::endReading() {
    --depth_;
    // Nothing was written, so ending it cannot lose anything; a failure to end
    // it is reported like any other.
    execute(QStringLiteral("COMMIT;"));
}

void Executor::commit() {
    if (depth_ == 1 && beforeCommit_ && !committing_) {
        // Still inside the transaction: a failure here is rolled back with it.
        committing_ = true;
        try {
            beforeCommit_(*this);
        } catch (...) {
            committing_ = false;
            throw;
        }
        committing_ = false;
    }
    --depth_;
    if (depth_ == 0) {
        try {
            execute(QStringLiteral("COMMIT;"));
        } catch (...) {
            ++depth_;
            throw;  // the caller's rollback follows
        }
    } else {
        execute(QStringLiteral("RELEASE SAVEPOINT s%1;").arg(depth_));
    }
}

void Executor::rollback() {
    --depth_;
    if (depth_ == 0) {
        if (!sqlite3_get_autocommit(handle_)) {
            sqlite3_exec(handle_, "ROLLBACK;", nullptr, nullptr, nullptr);
        }
        // Nothing written in the transaction happened.
        written_ = writtenBefore_;
        lastWritten_ = nullptr;
    } else {
        const QByteArray name = QStringLiteral("s%1").arg(depth_).toUtf8();
        sqlite3_exec(handle_, ("ROLLBACK TO SAVEPOINT " + name + "; RELEASE SAVEPOINT " + name + ";").constData(),
                     nullptr, nullptr, nullptr);
    }
}

// --- Table operations ----------------------------------------------------------

QString Executor::fromClause(const TableInfo& table) {
    QString sql = QStringLiteral("\"") + table.actualTableName() + QStringLiteral("\"");
    if (table.aliasedName() != table.actualTableName()) {
        sql += QStringLiteral(" AS \"") + table.aliasedName() + QStringLiteral("\"");
    }
    return sql;
}

QString Executor::selectSql(const TableInfo& table, const Query& q, const QString& what) {
    QString sql = QStringLiteral("SELECT ") + what + QStringLiteral(" FROM ") + fromClause(table);
    if (q.where && !q.where->empty()) sql += QStringLiteral(" WHERE ") + q.where->sql();
    if (!q.orderBy.empty()) {
        QStringList terms;
        for (const auto& t : q.orderBy) terms << t.sql;
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    if (q.limit) sql += QStringLiteral(" LIMIT ? OFFSET ?");
    sql += QStringLiteral(";");
    return sql;
}

std::vector<SqlValue> Executor::queryArgs(const Query& q) {
    std::vector<SqlValue> args;
    if (q.where) args = q.where->args();
    if (q.limit) {
        args.emplace_back(*q.limit);
        args.emplace_back(q.offset);
    }
    return args;
}

bool Executor::holdsAlready(const TableInfo& table, const ColumnValues& values, const std::string& key) {
    const std::string checkKey = key + '=';
    const CachedStatement* cached = findCached(checkKey);
    if (!cached) {
        // The values keep their numbers of the insert (?1 for the first).
        QStringList same;
        QString id;
        int number = 0;
        for (const auto& [name, v] : values) {
            const QString mark = QStringLiteral("?%1").arg(++number);
            if (std::strcmp(name, "id") == 0) {
                id = QStringLiteral("\"id\" = ") + mark;
            } else {
                same << quoted(name) + QStringLiteral(" IS ") + mark;
            }
        }
        same.prepend(id);
        cached = &prepareCached(checkKey, QStringLiteral("SELECT 1 FROM \"") + table.actualTableName() +
                                              QStringLiteral("\" WHERE ") + same.join(QStringLiteral(" AND ")) +
                                              QStringLiteral(";"));
    }
    sqlite3_stmt* stmt = cached->stmt;
    bindValues(stmt, values, cached->sql);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(cached->sql);
    sqlite3_reset(stmt);
    return rc == SQLITE_ROW;
}

qint64 Executor::writeInsert(const TableInfo& table, const ColumnValues& values, bool upsert,
                             const char* keepLater, bool keepSame, Upserted* outcome) {
    // One prepared statement per table, mode and set of present columns.
    std::string key;
    key.reserve(128);
    key += upsert ? "U:" : "I:";
    key += table.sqlName();
    if (keepLater) {
        key += keepSame ? "<<" : "<";
        key += keepLater;
    }
    bool hasId = false;
    for (const auto& [name, v] : values) {
        key += ',';
        key += name;
        if (std::strcmp(name, "id") == 0) hasId = true;
    }
    // A stored row that holds every value already is left unwritten: its
    // update would change nothing, and the insert's attempt would still run
    // the triggers before an insert, which look the stored row up themselves.
    if (upsert && hasId && holdsAlready(table, values, key)) {
        if (outcome) *outcome = Upserted::unchanged;
        return lastInsertRowId();
    }
    sqlite3_stmt* stmt = nullptr;
    QString sql;
    if (const CachedStatement* cached = findCached(key)) {
        stmt = cached->stmt;
        sql = cached->sql;
    } else {
        sql = QStringLiteral("INSERT INTO \"") + table.actualTableName() + QStringLiteral("\" ");
        if (values.empty()) {
            sql += QStringLiteral("DEFAULT VALUES");
        } else {
            QStringList names, marks, sets;
            for (const auto& [name, v] : values) {
                names << quoted(name);
                marks << QStringLiteral("?");
                sets << quoted(name) + QStringLiteral(" = \"excluded\".") + quoted(name);
            }
            sql += QStringLiteral("(") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                   marks.join(QStringLiteral(", ")) + QStringLiteral(")");
            if (upsert) {
                sql += QStringLiteral(" ON CONFLICT(\"id\") DO UPDATE SET ") + sets.join(QStringLiteral(", "));
                if (keepLater) {
                    const QString stored = QStringLiteral("\"") + table.actualTableName() + QStringLiteral("\".") +
                                           quoted(keepLater);
                    sql += QStringLiteral(" WHERE ") + stored + QStringLiteral(" IS NULL OR ") + stored +
                           (keepSame ? QStringLiteral(" < \"excluded\".") : QStringLiteral(" <= \"excluded\".")) +
                           quoted(keepLater);
                }
            }
        }
        sql += QStringLiteral(";");
        stmt = prepareCached(key, sql).stmt;
    }
    bindValues(stmt, values, sql);
    stepToEnd(stmt, sql);
    markWritten(table);
    if (outcome) *outcome = keepLater && sqlite3_changes(handle_) == 0 ? Upserted::later : Upserted::written;
    return lastInsertRowId();
}

void Executor::refuseEmptyCondition(const TableInfo& table, const Expr* where, const char* action,
                                    const char* wholeTableCall) {
    if (!where || !where->empty()) return;
    throw EmptyConditionError(QStringLiteral("Refused to %1 every row of \"%2\": the condition is empty (%3() is the "
                                             "call for every row)")
                                  .arg(QLatin1String(action), table.actualTableName(), QLatin1String(wholeTableCall)));
}

qint64 Executor::writeUpdate(const TableInfo& table, const Expr* where, const ColumnValues& values) {
    refuseEmptyCondition(table, where, "update", "updateAllRows");
    if (values.empty()) return 0;
    QStringList sets;
    std::vector<SqlValue> args;
    args.reserve(values.size());
    for (const auto& [name, v] : values) {
        sets << quoted(name) + QStringLiteral(" = ?");
        args.push_back(v);
    }
    QString sql = QStringLiteral("UPDATE ") + fromClause(table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    if (where) {
        sql += QStringLiteral(" WHERE ") + where->sql();
        args.insert(args.end(), where->args().begin(), where->args().end());
    }
    sql += QStringLiteral(";");
    const qint64 changed = execute(sql, args);
    if (changed > 0) markWritten(table);
    return changed;
}

qint64 Executor::writeDelete(const TableInfo& table, const Expr* where) {
    refuseEmptyCondition(table, where, "delete", "deleteAllRows");
    QString sql = QStringLiteral("DELETE FROM ") + fromClause(table);
    std::vector<SqlValue> args;
    if (where) {
        sql += QStringLiteral(" WHERE ") + where->sql();
        args = where->args();
    }
    sql += QStringLiteral(";");
    const qint64 deleted = execute(sql, args);
    if (deleted > 0) markWritten(table);
    return deleted;
}

}  // namespace vx::db
