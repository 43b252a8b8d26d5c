#pragma once

// A clock that tests move by hand: nothing it schedules runs until the test
// advances it, and then in the order of the times the calls fall due.

#include "core/platform/clock.h"

#include <QPointer>

#include <chrono>
#include <map>
#include <optional>
#include <utility>

namespace vx::test {

class ManualClock : public Clock {
public:
    // Starts at a fixed Monday morning, 5 January 2026, 09:00 local time.
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));

    QDateTime now() const override;
    TimerId callLater(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override;
    void cancel(TimerId id) override;

    // Moves time forward by `step`, running on the way every call that falls
    // due, each at its own time (now() tells it), the earliest first and
    // calls due together in the order they were made. A call made meanwhile
    // runs too when it falls due within the step.
    void advance(std::chrono::milliseconds step);
    // Sets the time without running anything, as a clock put right would.
    void setNow(const QDateTime& time);

    // How many calls wait to run.
    int pendingCount() const;
    // How long until the next call falls due; none when nothing waits.
    std::optional<std::chrono::milliseconds> nextDue() const;
    // The time that has passed since the clock started (or was last set).
    std::chrono::milliseconds elapsed() const { return elapsed_; }

private:
    struct Pending {
        QPointer<QObject> context;
        bool bound;
        std::function<void()> action;
    };

    QDateTime start_;
    std::chrono::milliseconds elapsed_{0};
    TimerId lastId_ = 0;
    // By due time, then by the order the calls were made.
    std::map<std::pair<std::chrono::milliseconds, TimerId>, Pending> pending_;
};

}  // namespace vx::test
