#pragma once

#include "core/providers/provider_container.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <functional>

namespace vx {

// The application's time: the current date and time, and its one-shot
// delays. Everything that waits a while waits on a Clock: the splash's two
// seconds, the synchronisation after a session change, the update check, the
// sync button's check mark, the message bar's display times, the second
// connectivity reading of a synchronisation, the wait between the
// no-permission page's synchronisations. The running application uses the
// system's clock; tests put a clock in its place that they move by hand.
class Clock {
public:
    using TimerId = quint64;

    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;

    // Runs `action` once, `delay` from now, unless it is cancelled first or
    // `context` (when one is given) has been destroyed by then. Gives the id
    // that cancel() takes; never 0.
    virtual TimerId callLater(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) = 0;
    // Drops a call that has not run yet; a call that ran, a cancelled one and
    // 0 are ignored.
    virtual void cancel(TimerId id) = 0;

    // An awaitable that resumes the awaiting coroutine `delay` from now. With
    // a context, the coroutine is resumed only if the context still exists
    // then: a member coroutine of an object that was destroyed meanwhile
    // (a synchronisation run of an engine that has gone) is never resumed.
    class Sleep {
    public:
        Sleep(Clock& clock, std::chrono::milliseconds delay, QObject* context = nullptr)
            : clock_(clock), delay_(delay), context_(context) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            clock_.callLater(delay_, context_, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        Clock& clock_;
        std::chrono::milliseconds delay_;
        QObject* context_;
    };
    Sleep sleep(std::chrono::milliseconds delay, QObject* context = nullptr) { return Sleep(*this, delay, context); }

    // The system's clock: QDateTime's current time and QTimer. One per process.
    static Clock& system();
};

// A one-shot timer on a clock that can be restarted and stopped, for an
// object that shows something for a while: start() while it runs starts it
// again from now. The call is bound to `context` and ends with the timer.
class OneShotTimer {
public:
    OneShotTimer(Clock& clock, QObject* context, std::function<void()> onTimeout);
    ~OneShotTimer();
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    void start(std::chrono::milliseconds delay);
    void stop();
    bool isActive() const { return id_ != 0; }

    // Moves the timer to another clock; a running timer stops.
    void setClock(Clock& clock);
    Clock& clock() const { return *clock_; }

private:
    Clock* clock_;
    QObject* context_;
    std::function<void()> onTimeout_;
    Clock::TimerId id_ = 0;
};

// The application's clock: the system's, unless a test overrides it.
extern const Provider<Clock> clockProvider;

}  // namespace vx
