#pragma once

// What the benchmark programs share: waiting for a task while the event loop
// turns, outside of any test support.

#include <QCoreApplication>
#include <QCoroTask>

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

}  // namespace vx::bench
