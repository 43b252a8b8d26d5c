#pragma once

// What the benchmark programs share: waiting for a task while the event loop
// turns, a prepared statement and the start of a program, outside of any
// test support.

#include "core/platform/local_time_zone.h"
#include "core/platform/memory_reuse.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCoroTask>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <optional>
#include <utility>

namespace vx::bench {

template <class T>
T await(QCoro::Task<T> task) {
    std::optional<T> out;
    bool finished = false;
    [](QCoro::Task<T> t, std::optional<T>& o, bool& f) -> QCoro::Task<void> {
        o.emplace(co_await std::move(t));
        f = true;
    }(std::move(task), out, finished);
    while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return std::move(*out);
}

inline void awaitVoid(QCoro::Task<void> task) {
    bool finished = false;
    [](QCoro::Task<void> t, bool& f) -> QCoro::Task<void> {
        co_await std::move(t);
        f = true;
    }(std::move(task), finished);
    while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// One statement, prepared, run once per call with its texts and numbers.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement& text(int i, const QByteArray& v) {
        sqlite3_bind_text(stmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& number(int i, qint64 v) {
        sqlite3_bind_int64(stmt, i, v);
        return *this;
    }
    Statement& real(int i, double v) {
        sqlite3_bind_double(stmt, i, v);
        return *this;
    }
    qint64 step() {
        qint64 first = 0;
        if (sqlite3_step(stmt) == SQLITE_ROW) first = sqlite3_column_int64(stmt, 0);
        sqlite3_reset(stmt);
        return first;
    }
};

// A program's main: the local time zone pinned and the freed memory kept for
// reuse as the application does at its start, then the benchmarks run that
// the command line selects.
inline int runBenchmarks(int argc, char** argv) {
    pinLocalTimeZone();
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vx::bench
