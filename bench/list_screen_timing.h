#pragma once

// What the list screens' benchmarks share: a screen timed from its creation
// (or a keystroke) to its first painted frame of rows, the longest stretch
// the window's thread spent without waiting meanwhile, and the checks that
// stop a program whose hand-written twin gives other rows.

#include "bench_support.h"
#include "data/local/app_database.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace vx::bench {

// The processor time of the calling thread, in milliseconds.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The longest stretch the window's thread was busy: from each waking of its
// event loop to the next time it waits for events; in wall time (which on a
// loaded machine holds the time the thread waited for a processor) and in
// the thread's own processor time.
class ThreadHold : public QObject {
public:
    ThreadHold() {
        QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
        connect(loop, &QAbstractEventDispatcher::awake, this, [this] {
            if (!busy_) start();
        });
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] { stop(); });
    }
    void reset() {
        longest_ = 0;
        longestCpu_ = 0;
        start();
    }
    // The longest stretch so far, the one under way included, in milliseconds.
    double longestMs() {
        stop();
        start();
        return longest_;
    }
    double longestCpuMs() {
        stop();
        start();
        return longestCpu_;
    }

private:
    void start() {
        busy_ = true;
        since_.start();
        sinceCpu_ = threadCpuMs();
    }
    void stop() {
        if (!busy_) return;
        busy_ = false;
        longest_ = std::max(longest_, double(since_.nsecsElapsed()) / 1e6);
        longestCpu_ = std::max(longestCpu_, threadCpuMs() - sinceCpu_);
    }
    QElapsedTimer since_;
    double sinceCpu_ = 0;
    bool busy_ = false;
    double longest_ = 0;
    double longestCpu_ = 0;
};

// Whether a view has painted what its model holds once `ready` holds: a
// paint of its viewport after the model's last change (a reset, inserted
// rows, new data).
class PaintWatch : public QObject {
public:
    PaintWatch(QAbstractItemView* view, std::function<bool()> ready) : view_(view), ready_(std::move(ready)) {
        view->viewport()->installEventFilter(this);
        QAbstractItemModel* model = view->model();
        auto changed = [this] { dirty_ = true; };
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    }
    // From now on: a paint after the next changes.
    void rearm() {
        painted_ = false;
        dirty_ = true;
    }
    // A view that another page hides has nothing to paint.
    bool painted() const { return ready_() && ((painted_ && !dirty_) || !view_->isVisible()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted_ = true;
            dirty_ = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* view_;
    std::function<bool()> ready_;
    bool painted_ = false;
    bool dirty_ = true;
};

// Turns the event loop until `done` holds, waiting for events between turns
// as the application's loop does (a timer wakes it now and then).
inline void turnUntil(const std::function<bool()>& done) {
    QTimer wake;
    wake.start(20);
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // A screen that never gets there stops the program rather than hang it.
        if (waited.elapsed() > 300'000) {
            std::fprintf(stderr, "Gave up after five minutes of waiting.\n");
            std::abort();
        }
    }
}

// Medians and the slowest of the timed runs of one benchmark, reported as
// counters beside Google Benchmark's own figures.
struct Timings {
    std::vector<double> ms;
    std::vector<double> heldMs;
    std::vector<double> heldCpuMs;
    void add(double run, double held, double heldCpu = 0) {
        ms.push_back(run);
        heldMs.push_back(held);
        heldCpuMs.push_back(heldCpu);
    }
    void add(double run, ThreadHold& hold) { add(run, hold.longestMs(), hold.longestCpuMs()); }
    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    void report(benchmark::State& state) const {
        state.counters["median_ms"] = median(ms);
        state.counters["slowest_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
        state.counters["held_ms"] = heldMs.empty() ? 0 : *std::max_element(heldMs.begin(), heldMs.end());
        state.counters["held_cpu_ms"] = heldCpuMs.empty() ? 0 : *std::max_element(heldCpuMs.begin(), heldCpuMs.end());
    }
};

// Stops the program when the hand-written twin gives other rows, saying which.
inline void compareRows(const char* what, const QStringList& application, const QStringList& handWritten) {
    if (application == handWritten) return;
    std::fprintf(stderr, "%s: application (%d): %s\nhand-written (%d): %s\n", what, int(application.size()),
                 qPrintable(application.mid(0, 12).join(QStringLiteral(", "))), int(handWritten.size()),
                 qPrintable(handWritten.mid(0, 12).join(QStringLiteral(", "))));
    stop("rows");
}

// Times a screen from its creation (`make()`) to the first painted frame of
// `view(screen)` at which `shown(screen)` holds, with the window's longest
// hold meanwhile. What follows is untimed: `after(screen, clock)`, the
// screen's closing, and the database's worker coming to rest.
template <class Make, class View, class Shown, class After>
void timeFirstWindows(benchmark::State& state, db::AppDatabase& db, Make make, View view, Shown shown, After after) {
    ThreadHold hold;
    Timings timings;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        hold.reset();
        auto screen = make();
        screen->resize(1200, 800);
        PaintWatch painted(view(*screen), [&] { return shown(*screen); });
        screen->show();
        turnUntil([&] { return painted.painted(); });
        timings.add(double(clock.nsecsElapsed()) / 1e6, hold);
        state.PauseTiming();
        after(*screen, clock);
        screen.reset();
        await(db.run([](db::Executor&) { return 0; }));
        state.ResumeTiming();
    }
    timings.report(state);
}

template <class Make, class View, class Shown>
void timeFirstWindows(benchmark::State& state, db::AppDatabase& db, Make make, View view, Shown shown) {
    timeFirstWindows(state, db, make, view, shown, [](auto&, const QElapsedTimer&) {});
}

// A program's main with a widgets application (offscreen unless told
// otherwise), the local time zone pinned and the freed memory kept for reuse
// as the application does at its start.
inline int runScreenBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    pinLocalTimeZone();
    keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    return runSelectedBenchmarks(argc, argv);
}

}  // namespace vx::bench
