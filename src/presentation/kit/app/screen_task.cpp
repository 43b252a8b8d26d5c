#include "presentation/kit/app/screen_task.h"

#include "core/utils/detached_task.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/widgets/message_bar.h"

#include <QWidget>

#include <memory>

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

namespace {

// What one run keeps while it goes on: the run with all it captured, its
// scope, how it shows a failure and the screen's name for the log.
struct ScreenRunState {
    ScreenRunState(QObject* screen, ScreenRun givenRun, ScreenTaskOptions givenOptions)
        : scope(screen), run(std::move(givenRun)), options(std::move(givenOptions)) {
        name = screen ? (screen->objectName().isEmpty() ? QString::fromLatin1(screen->metaObject()->className())
                                                         : screen->objectName())
                      : QStringLiteral("A screen");
    }

    ScreenScope scope;
    ScreenRun run;
    ScreenTaskOptions options;
    QString name;
};

// Drives one run. Its only parameter is a plain pointer; the state it points
// to belongs to this coroutine's frame from its first statement and is
// destroyed once, when the frame ends, after the run's own frame has ended.
QCoro::Task<void> driveScreenTask(ScreenRunState* given) {
    const std::unique_ptr<ScreenRunState> state(given);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = state->run(state->scope);
        co_await std::move(running);
    } catch (const ScreenClosed&) {
        // The screen went away: the run has nothing more to do.
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    detail::logDetachedFailure(state->name + QStringLiteral("'s task"), failure);
    if (!state->scope.shown()) co_return;
    if (auto* widget = qobject_cast<QWidget*>(state->scope.screen())) {
        showMessage(widget, MessageKind::error, screenFailureText(failure, state->options), state->options.messageMs);
    }
}

}  // namespace

namespace detail {

QCoro::Task<void> startScreenTask(QObject* screen, ScreenRun run, ScreenTaskOptions options) {
    auto state = std::make_unique<ScreenRunState>(screen, std::move(run), std::move(options));
    // The coroutine starts at once and takes the state over in its first statement.
    QCoro::Task<void> task = driveScreenTask(state.get());
    state.release();
    return task;
}

}  // namespace detail

}  // namespace vx
