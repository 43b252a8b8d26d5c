/*
 * Awaits a task to its end and turns an exception it throws into a logged warning.
 */
#include "core/utils/detached_task.h"

#include "core/utils/exceptions.h"

#include "core/utils/logging.h"

namespace vx {

namespace detail {

void logDetachedFailure(const QString& what, const std::exception_ptr& error) {
    qCWarning(lcTask).noquote() << what + QStringLiteral(" failed: ") + logTextOf(error);
}

// Both parameters are taken by value, so they live as long as the suspended coroutine.
QCoro::Task<void> watchDetached(QCoro::Task<void> task, QString what) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logDetachedFailure(what, failure);
}

}  // namespace detail

}  // namespace vx
