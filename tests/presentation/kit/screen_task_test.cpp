// The one way a screen runs its tasks: the run outlives its screen, stops
// after a step once the screen has gone, and shows its failure.
#include "presentation/kit/app/screen_task.h"

#include "core/providers/value_notifier.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/widgets/message_bar.h"

#include "test_support.h"

#include <QCoroSignal>
#include <QDialog>

namespace vx {
namespace {

using test::runTask;

// Opens when set: a task awaiting it is suspended until then.
using Gate = ValueNotifier<int>;

// Waits for the next changed signal. A signal sent before the wait began is not seen, so the tests
// start the run first and set the gate afterwards. The gate is held by reference and must outlive
// the task.
QCoro::Task<void> waitFor(Gate& gate) { co_await qCoro(&gate, &ValueNotifierBase::changed); }

// Each run passes one step with its screen still there and then throws, so the failure has a
// window to appear in.
TEST(ScreenTask, AFailureShowsInTheBarOfTheScreensWindowAndInTheDebugOutput) {
    struct Case {
        const char* name;
        ScreenTaskOptions options;
        std::exception_ptr failure;
        const char* shown;
    };
    // The text of an Exception is shown, after the prefix if there is one: "Failed to save: " and
    // "Not logged in." join into one sentence. The runtime_error's own text, "bad state", must
    // give way to the general one.
    const Case cases[] = {
        {"a failure of the system's own, with a prefix", {.failurePrefix = "Failed to save: "},
         std::make_exception_ptr(Exception("Not logged in.")), "Failed to save: Not logged in."},
        {"a failure of the system's own as it stands", {}, std::make_exception_ptr(Exception("Incorrect password")),
         "Incorrect password"},
        {"a standard error in plain words", {}, std::make_exception_ptr(std::runtime_error("bad state")),
         kGenericFailureText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        // Window and page bear the same name, so the debug line checked below reads the same
        // whichever of the two it is taken from.
        window.setObjectName(QStringLiteral("OrdersScreen"));
        auto* page = new QWidget(&window);
        page->setObjectName(QStringLiteral("OrdersScreen"));
        window.show();
        test::DebugOutput output;
        Gate gate;
        // The task runs at once up to its first suspension, so on return it is already waiting at
        // the gate.
        QCoro::Task<void> run = runScreenTask(
            page,
            [&gate, failure = c.failure](ScreenScope& scope) -> QCoro::Task<void> {
                co_await scope.step(waitFor(gate));
                std::rethrow_exception(failure);
            },
            c.options);
        // Wakes the suspended step; runTask() then sees the run through to its end before the bar
        // is looked at.
        gate.set(1);
        runTask(std::move(run));

        MessageBar* bar = MessageBar::find(&window);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->kind(), MessageKind::error);
        EXPECT_EQ(bar->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(bar->durationMs(), 4000);
        EXPECT_TRUE(output.contains(QStringLiteral("OrdersScreen's task failed: ")))
            << output.lines().join('\n').toStdString();
    }
}

// The screen and the test's own hold on the controller both go while the run is suspended, leaving
// the run as the sole owner.
TEST(ScreenTask, TheRunKeepsWhatItCapturedAndStopsAfterAStepOnceTheScreenHasGone) {
    auto screen = std::make_unique<QWidget>();
    auto controller = std::make_shared<int>(0);  // what a page's run holds on to
    // Watches the controller without keeping it alive.
    std::weak_ptr<int> kept = controller;
    Gate gate;
    bool resumedWithScreen = false;
    test::DebugOutput output;
    // The controller is captured by copy and the rest by reference. With a reference, the reset
    // below would empty the pointer the run relies on.
    QCoro::Task<void> run = runScreenTask(screen.get(), [&, controller](ScreenScope& scope) -> QCoro::Task<void> {
        ++*controller;
        co_await scope.step(waitFor(gate));
        resumedWithScreen = true;  // never reached: the screen went away meanwhile
    });
    controller.reset();
    screen.reset();
    EXPECT_FALSE(kept.expired()) << "the run still holds its controller";
    // The awaited work does finish, but step() finds no screen and ends the run before the next
    // line of its body.
    gate.set(1);
    runTask(std::move(run));
    EXPECT_FALSE(resumedWithScreen);
    // The finished run has let go of its captures, and with them the last hold on the controller.
    EXPECT_TRUE(kept.expired());
    EXPECT_TRUE(output.lines().isEmpty()) << "a screen that went away is no failure";
}

// A plain co_await has no check for the screen, so this body resumes where a step would have ended
// it. Its exception has no window left to show in.
TEST(ScreenTask, AFailureAfterTheScreenHasGoneOnlyReachesTheDebugOutput) {
    auto screen = std::make_unique<QWidget>();
    Gate gate;
    test::DebugOutput output;
    QCoro::Task<void> run = runScreenTask(screen.get(), [&](ScreenScope& scope) -> QCoro::Task<void> {
        // Work that goes on without the screen: no step, a plain wait.
        co_await waitFor(gate);
        // Expectations inside the task: they prove that the body went on, and that the scope
        // reports the lost screen as null.
        EXPECT_FALSE(scope.shown());
        EXPECT_EQ(scope.screen(), nullptr);
        throw Exception(QStringLiteral("the disk is full"));
    });
    screen.reset();
    gate.set(1);
    runTask(std::move(run));
    EXPECT_TRUE(output.contains(QStringLiteral("task failed: the disk is full")))
        << output.lines().join('\n').toStdString();
}

// What counts as shown depends on the object: a dialog while it is open, another widget without
// being visible, a plain QObject too.
TEST(ScreenTask, ADialogIsShownWhileItIsOpen) {
    QDialog dialog;
    QWidget page;  // a child page counts from its making, shown or not
    auto* inside = new QWidget(&page);
    EXPECT_FALSE(ScreenScope(&dialog).shown());
    dialog.show();
    EXPECT_TRUE(ScreenScope(&dialog).shown());
    EXPECT_TRUE(ScreenScope(inside).shown());
    // Closes the dialog without destroying it, so the scope must look at more than whether the
    // object exists.
    dialog.reject();
    EXPECT_FALSE(ScreenScope(&dialog).shown());
    // The throwing form of the same question, asked of the closed dialog.
    EXPECT_THROW(ScreenScope(&dialog).ensureShown(), ScreenClosed);
    QObject plain;
    EXPECT_TRUE(ScreenScope(&plain).shown());
}

TEST(WindowMessages, GoToTheAttachedWindowsBar) {
    WindowMessages messages;
    std::vector<QString> announced;
    QObject::connect(&messages, &WindowMessages::messageShown,
                     [&](MessageKind, const QString& text, int) { announced.push_back(text); });
    // With no window attached there is no bar to fill, yet the signal is still sent.
    messages.show(MessageKind::info, QStringLiteral("before a window"));
    EXPECT_EQ(messages.bar(), nullptr);

    QWidget window;
    auto* page = new QWidget(&window);
    window.show();
    messages.attach(page);  // any widget of the window will do
    messages.show(MessageKind::warning, QStringLiteral("Mind the branch"), 6000);
    MessageBar* bar = MessageBar::find(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(messages.bar(), bar);
    EXPECT_EQ(bar->text(), QStringLiteral("Mind the branch"));
    EXPECT_EQ(bar->kind(), MessageKind::warning);
    EXPECT_EQ(bar->durationMs(), 6000);
    // Both messages were announced, in order, though only the second reached a bar.
    EXPECT_EQ(announced, (std::vector<QString>{QStringLiteral("before a window"), QStringLiteral("Mind the branch")}));
}

}  // namespace
}  // namespace vx
