#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace vx {

// Ends a screen's run quietly: its screen is no longer shown.
class ScreenClosed : public std::exception {
public:
    const char* what() const noexcept override { return "the screen is no longer shown"; }
};

// What a screen's run knows of its screen. A screen is shown while it exists
// and, when it is a window of its own (a dialog), while it is open; a page
// that the router has just replaced counts as shown until it is deleted.
class ScreenScope {
public:
    explicit ScreenScope(QObject* screen) : screen_(screen) {}

    bool shown() const;
    // The screen while it exists; none after.
    QObject* screen() const { return screen_.data(); }
    // Ends the run (ScreenClosed) when the screen is no longer shown.
    void ensureShown() const {
        if (!shown()) throw ScreenClosed();
    }

    // Awaits the task, then ends the run when the screen is no longer shown:
    // the code after a step may use the screen.
    template <class T>
    QCoro::Task<T> step(QCoro::Task<T> task) {
        T value = co_await std::move(task);
        ensureShown();
        co_return value;
    }
    QCoro::Task<void> step(QCoro::Task<void> task);

    // Awaits the task; when it fails, runs `undo` while the screen is still
    // shown (a form leaves its busy state) and passes the failure on. Like
    // runScreenTask below, it is named before it is awaited, so that the
    // lambda given as `undo` is not a temporary of the co_await:
    //
    //     QCoro::Task<Saved> saving = scope.attempt(c->save(), [self] { ... });
    //     const Saved saved = co_await std::move(saving);
    template <class T>
    QCoro::Task<T> attempt(QCoro::Task<T> task, std::function<void()> undo) {
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            value = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) undoAndRethrow(failure, undo);
        T result = std::move(*value);
        co_return result;
    }
    QCoro::Task<void> attempt(QCoro::Task<void> task, std::function<void()> undo);

private:
    [[noreturn]] void undoAndRethrow(const std::exception_ptr& failure, const std::function<void()>& undo) const;

    QPointer<QObject> screen_;
};

// How a screen shows the failure of its run.
struct ScreenTaskOptions {
    QString failurePrefix;  // before the failure's text, such as "Failed to save: "
    int messageMs = 4000;
};

// A screen's run: it gets the scope of its screen.
using ScreenRun = std::function<QCoro::Task<void>(ScreenScope&)>;

namespace detail {
// Moves the run and the options into a state on the heap, owned by the
// coroutine that drives the run: nothing of the run is a parameter of a
// coroutine or a temporary that lives across a suspension.
QCoro::Task<void> startScreenTask(QObject* screen, ScreenRun run, ScreenTaskOptions options);
}  // namespace detail

// Runs a screen's task. The run, with all it captured (a controller, the
// form's values), is moved at once into a state on the heap that lives until
// the run ends, even when the screen goes first; only what follows a step,
// or a check of the scope, may touch the screen. A failure is written to the
// log and, while the screen is still shown, shown in red in the message bar
// of the screen's window; a run ended by ScreenClosed shows nothing. The
// returned task never fails: callers may drop it, tests may await it.
//
// The run is taken as it is given (a lambda, a ScreenRun) and moved from, so
// that whatever a caller's expression keeps of it afterwards is empty. A
// coroutine awaits the run by name, never with the lambda inside the co_await:
//
//     QCoro::Task<void> screenTask = runScreenTask(this, [c, name](ScreenScope& scope) -> QCoro::Task<void> {...});
//     co_await std::move(screenTask);
//
// g++ 12 destroys the captures of a lambda that is a temporary of a co_await
// expression a second time after the coroutine resumes (a copied capture,
// such as a const QString or a shared_ptr, then frees what the run still
// uses); a named task leaves the temporary to its own statement.
template <class Run>
    requires std::is_invocable_r_v<QCoro::Task<void>, Run&, ScreenScope&>
QCoro::Task<void> runScreenTask(QObject* screen, Run&& run, ScreenTaskOptions options = {}) {
    return detail::startScreenTask(screen, ScreenRun(std::forward<Run>(run)), std::move(options));
}

// The text a screen shows for a failure: the prefix, then the failure in the
// words userMessageOf gives for it.
QString screenFailureText(const std::exception_ptr& error, const ScreenTaskOptions& options);

}  // namespace vx
