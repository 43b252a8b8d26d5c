// The application's clock: the system's one over QTimer, and the clock the
// tests move by hand, which every timed test of the application relies on.
#include "core/platform/clock.h"

#include "manual_clock.h"
#include "test_support.h"

#include <QCoroTask>

#include <algorithm>
#include <memory>
#include <vector>

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;

// --- The system's clock ----------------------------------------------------------------
// Only calls due at once: the tests never wait for real time.

TEST(SystemClock, RunsACallOnceUnlessCancelledOrItsObjectIsGone) {
    Clock& clock = Clock::system();
    EXPECT_EQ(&clock, &Clock::system());
    // Both readings are taken one after the other and can fall on either side of a second, so a
    // difference of one is accepted.
    EXPECT_LE(std::abs(clock.now().secsTo(QDateTime::currentDateTime())), 1);

    // The callbacks write here by reference, so the list has to outlive the last call the event
    // loop may run.
    std::vector<QString> ran;
    clock.callLater(0ms, nullptr, [&] { ran.push_back(QStringLiteral("unbound")); });
    const Clock::TimerId cancelled = clock.callLater(0ms, nullptr, [&] { ran.push_back(QStringLiteral("cancelled")); });
    auto owner = std::make_unique<QObject>();
    clock.callLater(0ms, owner.get(), [&] { ran.push_back(QStringLiteral("owner gone")); });
    QObject stays;
    const Clock::TimerId bound = clock.callLater(0ms, &stays, [&] { ran.push_back(QStringLiteral("bound")); });
    // A timer id is never 0, which leaves 0 free to mean "no timer" in the cancel below.
    EXPECT_NE(cancelled, 0u);
    EXPECT_NE(bound, cancelled);

    clock.cancel(cancelled);
    clock.cancel(0);  // nothing to cancel
    // The owner goes before the event loop has turned, so its call is already due and is dropped
    // only because its object is gone.
    owner.reset();
    // Two calls are expected; the further turn of the event loop gives a cancelled or ownerless
    // call the chance to show itself as a third entry.
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() >= 2; }));
    test::processEvents();
    // Sorted because the test says nothing about the order of two calls that are both due at once.
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<QString>{"bound", "unbound"}));
    clock.cancel(bound);  // already ran: ignored
}

TEST(SystemClock, ASleepResumesTheCoroutine) {
    bool resumed = false;
    // The coroutine reaches its captures through the closure, so the lambda is kept in a named
    // variable that lives until the task has ended.
    auto task = [&]() -> QCoro::Task<void> {
        co_await Clock::system().sleep(0ms);
        resumed = true;
    };
    test::runTask(task());
    EXPECT_TRUE(resumed);
}

// --- The manual clock ------------------------------------------------------------------

TEST(ManualClock, NothingRunsUntilTimeIsMovedAndThenInTheOrderOfTheirTimes) {
    ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    std::vector<std::pair<QString, qint64>> ran;  // what ran and how far the clock had moved
    auto record = [&](const char* what) {
        // The name is captured by value, since the parameter is gone once the callback has been
        // returned; the list and the clock are shared by reference.
        return [&ran, &clock, what] { ran.emplace_back(QString::fromLatin1(what), clock.elapsed().count()); };
    };
    clock.callLater(3000ms, nullptr, record("sync"));
    clock.callLater(800ms, nullptr, record("recheck"));
    clock.callLater(2000ms, nullptr, record("splash"));
    clock.callLater(2000ms, nullptr, record("check mark"));  // due with the splash, made after it
    EXPECT_EQ(clock.pendingCount(), 4);
    EXPECT_EQ(clock.nextDue(), 800ms);
    test::processEvents();
    EXPECT_TRUE(ran.empty()) << "the event loop alone runs nothing";

    // One millisecond short of the first call, then exactly on it: a call due at 800 ms runs when
    // the clock reaches 800, not after it.
    clock.advance(799ms);
    EXPECT_TRUE(ran.empty());
    clock.advance(1ms);
    ASSERT_EQ(ran.size(), 1u);
    // A single step from 800 to 10800 ms. Each callback still reads its own due time from the
    // clock, not the end of the step, and equal times keep the order in which the calls were made.
    clock.advance(10s);
    const std::vector<std::pair<QString, qint64>> expected{
        {"recheck", 800}, {"splash", 2000}, {"check mark", 2000}, {"sync", 3000}};
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(clock.elapsed(), 10800ms);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 2), QTime(8, 0, 10, 800)));
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_FALSE(clock.nextDue().has_value());
}

TEST(ManualClock, CallsMadeOnTheWayRunWhenDueWithinTheStep) {
    ManualClock clock;
    std::vector<qint64> ran;
    // The step ends at 2000 ms. The first inner call is due at 1000 + 500 = 1500 and runs within
    // it; the second is due at 1000 + 5000 = 6000 and stays pending, 4000 ms ahead, because
    // nextDue counts from the current time.
    clock.callLater(1000ms, nullptr, [&] {
        ran.push_back(clock.elapsed().count());
        clock.callLater(500ms, nullptr, [&] { ran.push_back(clock.elapsed().count()); });
        clock.callLater(5000ms, nullptr, [&] { ran.push_back(clock.elapsed().count()); });
    });
    clock.advance(2000ms);
    EXPECT_EQ(ran, (std::vector<qint64>{1000, 1500}));
    EXPECT_EQ(clock.nextDue(), 4000ms);
}

TEST(ManualClock, CancelledCallsAndCallsOfDestroyedObjectsDoNotRun) {
    ManualClock clock;
    int runs = 0;
    auto owner = std::make_unique<QObject>();
    clock.callLater(100ms, owner.get(), [&] { ++runs; });
    const Clock::TimerId id = clock.callLater(100ms, nullptr, [&] { ++runs; });
    clock.cancel(id);
    owner.reset();
    clock.advance(1s);
    EXPECT_EQ(runs, 0);
    // Dropped calls also leave the count, so a test can rely on it to show that nothing is
    // waiting.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(ManualClock, SettingTheTimeRunsNothing) {
    ManualClock clock;
    int runs = 0;
    clock.callLater(1s, nullptr, [&] { ++runs; });
    const QDateTime later = clock.now().addSecs(3600);
    // An hour forward is well past the call's one second, yet only the reading changes: calls run
    // through advance alone.
    clock.setNow(later);
    EXPECT_EQ(clock.now(), later);
    EXPECT_EQ(runs, 0);
    clock.setNow(later.addSecs(-7200));  // put back
    EXPECT_EQ(clock.now(), later.addSecs(-7200));
}

TEST(ManualClock, ASleepResumesWhenItsTimeHasPassed) {
    ManualClock clock;
    int step = 0;
    auto task = [&]() -> QCoro::Task<void> {
        step = 1;
        co_await clock.sleep(800ms);
        step = 2;
    };
    // The task starts at once and runs up to its first suspension, so step is 1 before any time
    // has passed.
    QCoro::Task<void> running = task();
    EXPECT_EQ(step, 1);
    clock.advance(799ms);
    EXPECT_EQ(step, 1);
    // The sleep ends inside advance, without a turn of the event loop: the coroutine has gone on
    // to step 2 by the time the call returns.
    clock.advance(1ms);
    EXPECT_EQ(step, 2);
    test::runTask(std::move(running));
}

TEST(OneShotTimer, StartingAgainRestartsItAndStoppingDropsIt) {
    ManualClock clock;
    QObject owner;
    int timeouts = 0;
    OneShotTimer timer(clock, &owner, [&] { ++timeouts; });
    EXPECT_FALSE(timer.isActive());

    timer.start(300ms);
    clock.advance(150ms);
    timer.start(400ms);  // from now: due at 550 ms
    clock.advance(250ms);
    EXPECT_EQ(timeouts, 0) << "the first start's time has passed, the second's has not";
    EXPECT_TRUE(timer.isActive());
    // The clock goes from 400 to 550 ms, exactly the second start's due time; the single timeout
    // shows that the first start left nothing behind.
    clock.advance(150ms);
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(timer.isActive());

    timer.start(100ms);
    timer.stop();
    clock.advance(1s);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(clock.pendingCount(), 0);

    {
        // The owner outlives this block, so it is the timer's own destruction that drops the call.
        OneShotTimer gone(clock, &owner, [&] { ++timeouts; });
        gone.start(100ms);
    }
    clock.advance(1s);
    EXPECT_EQ(timeouts, 1) << "a timer destroyed while running never times out";

    ManualClock other;
    timer.start(100ms);
    // Changing the clock stops a running timer. The next start counts on the new clock, so a
    // second on the old one brings no timeout.
    timer.setClock(other);
    EXPECT_FALSE(timer.isActive());
    timer.start(100ms);
    clock.advance(1s);
    EXPECT_EQ(timeouts, 1);
    other.advance(100ms);
    EXPECT_EQ(timeouts, 2);
}

}  // namespace
}  // namespace vx
