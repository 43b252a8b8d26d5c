#include "core/utils/detached_task.h"

#include "core/utils/exceptions.h"

#include <QDebug>

namespace vx {

namespace detail {

void logDetachedFailure(const QString& what, const std::exception_ptr& error) {
    qWarning().noquote() << what + QStringLiteral(" failed: ") + messageOf(error);
}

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
