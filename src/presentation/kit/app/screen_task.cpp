#include "presentation/kit/app/screen_task.h"

#include "core/utils/detached_task.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/widgets/message_bar.h"

#include <QWidget>

namespace vx {

bool ScreenScope::shown() const {
    QObject* object = screen_.data();
    if (!object) return false;
    if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->isWindow()) return widget->isVisible();
    return true;
}

QCoro::Task<void> ScreenScope::step(QCoro::Task<void> task) {
    co_await std::move(task);
    ensureShown();
}

QCoro::Task<void> ScreenScope::attempt(QCoro::Task<void> task, std::function<void()> undo) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) undoAndRethrow(failure, undo);
}

void ScreenScope::undoAndRethrow(const std::exception_ptr& failure, const std::function<void()>& undo) const {
    if (shown() && undo) undo();
    std::rethrow_exception(failure);
}

QString screenFailureText(const std::exception_ptr& error, const ScreenTaskOptions& options) {
    return options.failurePrefix + userMessageOf(error);
}

QCoro::Task<void> runScreenTask(QObject* screen, ScreenRun run, ScreenTaskOptions options) {
    ScreenScope scope(screen);
    const QString name = screen ? (screen->objectName().isEmpty() ? QString::fromLatin1(screen->metaObject()->className())
                                                                   : screen->objectName())
                                : QStringLiteral("A screen");
    std::exception_ptr failure;
    try {
        co_await run(scope);
    } catch (const ScreenClosed&) {
        // The screen went away: the run has nothing more to do.
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    detail::logDetachedFailure(name + QStringLiteral("'s task"), failure);
    if (!scope.shown()) co_return;
    if (auto* widget = qobject_cast<QWidget*>(scope.screen())) {
        showMessage(widget, MessageKind::error, screenFailureText(failure, options), options.messageMs);
    }
}

}  // namespace vx
