// Tasks that nobody awaits: their failures reach the debug output.
#include "core/utils/detached_task.h"

#include "core/providers/value_notifier.h"
#include "core/utils/exceptions.h"
#include "test_support.h"

#include <QCoroSignal>

namespace vx {
namespace {

// A task that waits until the gate is opened (or not at all), then ends as told.
enum class Ending { succeeds, failsWithMessage, failsWithStandardError, failsWithoutMessage };

QCoro::Task<int> work(ValueNotifier<int>* gate, Ending ending) {
    if (gate) co_await qCoro(gate, &ValueNotifierBase::changed);
    switch (ending) {
    case Ending::succeeds: break;
    case Ending::failsWithMessage: throw Exception(QStringLiteral("the disk is full"));
    case Ending::failsWithStandardError: throw std::runtime_error("bad state");
    case Ending::failsWithoutMessage: throw 42;
    }
    co_return 7;
}

TEST(DetachedTask, AFailureReachesTheDebugOutputInsteadOfBeingLost) {
    struct Case {
        const char* name;
        bool waits;  // fails after a pause, or at once
        Ending ending;
        const char* logged;  // "" when nothing is written
    };
    const Case cases[] = {
        {"a failure after a pause", true, Ending::failsWithMessage, "Saving failed: the disk is full"},
        {"a failure at once", false, Ending::failsWithMessage, "Saving failed: the disk is full"},
        {"a standard error", true, Ending::failsWithStandardError, "Saving failed: bad state"},
        {"a failure without a message", true, Ending::failsWithoutMessage, "Saving failed: Unknown error"},
        {"a task that ends well", true, Ending::succeeds, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DebugOutput output;
        ValueNotifier<int> gate;
        runDetached(work(c.waits ? &gate : nullptr, c.ending), QStringLiteral("Saving"));
        if (c.waits) {
            EXPECT_TRUE(output.lines().isEmpty()) << "nothing yet: the task is still waiting";
            gate.set(1);
            test::processEvents();  // the awaited signal resumes the task from the event loop
        }
        if (*c.logged) {
            EXPECT_TRUE(output.contains(QString::fromLatin1(c.logged))) << output.lines().join('\n').toStdString();
        } else {
            EXPECT_TRUE(output.lines().isEmpty()) << output.lines().join('\n').toStdString();
        }
    }
}

}  // namespace
}  // namespace vx
