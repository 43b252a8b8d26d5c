#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>

namespace vx {

namespace detail {
QCoro::Task<void> watchDetached(QCoro::Task<void> task, QString what);
void logDetachedFailure(const QString& what, const std::exception_ptr& error);
}  // namespace detail

// Lets a task run on without anyone waiting for it (a synchronisation after
// a write, for example). A task that nobody awaits would keep its failure to
// itself; this one writes it to the log (vx.task), as
// "<what> failed: <message>". A result the task gives is dropped.
inline void runDetached(QCoro::Task<void> task, QString what) {
    detail::watchDetached(std::move(task), std::move(what));
}

template <class T>
void runDetached(QCoro::Task<T> task, QString what) {
    // The wrapper owns the task; its own task ends with it.
    auto discard = [](QCoro::Task<T> inner) -> QCoro::Task<void> { co_await std::move(inner); };
    detail::watchDetached(discard(std::move(task)), std::move(what));
}

}  // namespace vx
