#pragma once

// What the benchmark programs share: the size they run at, waiting for a
// task while the event loop turns, a prepared statement, stopping when a
// hand-written twin disagrees, and the start of a program, outside of any
// test support.

#include "core/platform/local_time_zone.h"
#include "core/platform/memory_reuse.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx::bench {

// --- The size ------------------------------------------------------------------------
//
// The benchmarks run at full size unless VX_BENCH_SCALE names a whole number
// above 1: every fixture's counts (products, orders, rows queued, ...) and
// every benchmark's iterations are then divided by it, each at least 1, and
// the benchmarks that run for a time run for that share of it. The figures at
// such a size mean nothing; the programs still build their fixtures, run
// every benchmark and compare every hand-written twin, which is what the
// tests do with them (VX_BENCH_SCALE=100, once each).

inline int scaleDivisor() {
    static const int divisor = [] {
        bool ok = false;
        const int d = qEnvironmentVariableIntValue("VX_BENCH_SCALE", &ok);
        return ok && d > 1 ? d : 1;
    }();
    return divisor;
}

// A count of the full size at the size run: at least 1.
inline int scaled(int full) { return std::max(1, full / scaleDivisor()); }

// The iterations of a benchmark of `full` iterations at the size run.
inline int iterations(int full) { return scaled(full); }

// The minimum time of a benchmark that runs for `seconds` at full size.
inline double minTime(double seconds) { return seconds / scaleDivisor(); }

// A span between two generated rows (of time, in seconds) that keeps the
// rows over the same period at every size.
inline qint64 spread(qint64 fullSpacing) { return fullSpacing * scaleDivisor(); }

// Where the fixtures are kept between runs: the folder VX_BENCH_DIR names,
// otherwise "vorlitrex-bench" in `base` (the temporary directory unless the
// caller names another).
inline QString fixtureFolder(const QString& base = QDir::tempPath()) {
    QString folder = qEnvironmentVariable("VX_BENCH_DIR");
    if (folder.isEmpty()) folder = base + QStringLiteral("/vorlitrex-bench");
    QDir().mkpath(folder);
    return folder;
}

// The file name of a fixture kept at the size run: "<stem>.sqlite" at full
// size, "<stem>-1in<divisor>.sqlite" at a smaller one.
inline QString fixtureFileName(const QString& stem) {
    return scaleDivisor() == 1 ? stem + QStringLiteral(".sqlite")
                               : stem + QStringLiteral("-1in%1.sqlite").arg(scaleDivisor());
}

// --- Stopping ------------------------------------------------------------------------

// Nothing is measured of figures that disagree: the program stops, with
// `what` differing, and its exit fails whoever ran it.
[[noreturn]] inline void stop(const char* what) {
    std::fprintf(stderr, "The hand-written %s differ from the application's: nothing is measured.\n", what);
    std::fflush(stderr);
    std::abort();
}
inline void mustAgree(bool agree, const char* what) {
    if (!agree) stop(what);
}

// The task's result; its failure is thrown here (a task that fails must not
// leave the caller waiting for good).
template <class T>
T await(QCoro::Task<T> task) {
    std::optional<T> out;
    std::exception_ptr failure;
    bool finished = false;
    [](QCoro::Task<T> t, std::optional<T>& o, std::exception_ptr& e, bool& f) -> QCoro::Task<void> {
        try {
            o.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
        f = true;
    }(std::move(task), out, failure, finished);
    while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (failure) std::rethrow_exception(failure);
    return std::move(*out);
}

inline void awaitVoid(QCoro::Task<void> task) {
    std::exception_ptr failure;
    bool finished = false;
    [](QCoro::Task<void> t, std::exception_ptr& e, bool& f) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        f = true;
    }(std::move(task), failure, finished);
    while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (failure) std::rethrow_exception(failure);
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

// --- Slow statements ---------------------------------------------------------------------
//
// With VX_BENCH_SLOW_MS=<ms>, every statement of the connection that takes at
// least that long is printed with its time (its first 400 characters): how
// a benchmark's slow statements are found.

inline int printSlowStatement(unsigned, void* threshold, void* statement, void* nanoseconds) {
    const double ms = double(*static_cast<sqlite3_int64*>(nanoseconds)) / 1e6;
    if (ms < *static_cast<double*>(threshold)) return 0;
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    std::fprintf(stderr, "[%.1f ms] %.400s\n", ms, sql ? sql : "?");
    return 0;
}

inline void traceSlowStatements(sqlite3* connection) {
    static double threshold = 0;
    bool given = false;
    threshold = qEnvironmentVariable("VX_BENCH_SLOW_MS").toDouble(&given);
    if (given) sqlite3_trace_v2(connection, SQLITE_TRACE_PROFILE, printSlowStatement, &threshold);
}

// The display of the command line's choice (console, JSON or CSV), noting
// whether any run ended in error (a benchmark that gave up with
// SkipWithError).
class ErrorNotingReporter : public benchmark::BenchmarkReporter {
public:
    // Google Benchmark keeps the display it makes for the program's life.
    ErrorNotingReporter() : shown_(benchmark::CreateDefaultDisplayReporter()) {}
    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) failed_ = true;
        }
        shown_->ReportRuns(runs);
    }
    void Finalize() override { shown_->Finalize(); }
    bool failed() const { return failed_; }

private:
    benchmark::BenchmarkReporter* shown_;
    bool failed_ = false;
};

// Runs the benchmarks that the command line selects; 1 when any of them
// ended in error. At a smaller size (scaleDivisor), a benchmark that runs
// for a time runs for that share of Google Benchmark's half a second unless
// the command line names a time.
inline int runSelectedBenchmarks(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string shortRun;
    const bool timeNamed = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::string(a).rfind("--benchmark_min_time", 0) == 0;
    });
    if (scaleDivisor() > 1 && !timeNamed) {
        shortRun = "--benchmark_min_time=" + std::to_string(minTime(0.5));
        args.push_back(shortRun.data());
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    ErrorNotingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

// A program's main: the local time zone pinned and the freed memory kept for
// reuse as the application does at its start, then the benchmarks run that
// the command line selects; `close` runs after them, while the application
// object still stands (what the program kept open: its files, engines).
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& close = {}) {
    pinLocalTimeZone();
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    const int failed = runSelectedBenchmarks(argc, argv);
    if (close) close();
    return failed;
}

}  // namespace vx::bench
