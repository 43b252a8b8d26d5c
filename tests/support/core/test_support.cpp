#include "test_support.h"

#include "param_names.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <algorithm>

namespace vx::test {

namespace detail {

// The thread sleeps until an event comes (a task's result from the database's
// thread, an answer of the loopback server) and handles it. Qt's
// processEvents with a time limit never sleeps: it returns as soon as nothing
// is pending, so a loop over it kept a core busy polling while the other
// threads worked. The tick wakes the wait now and then, so that a condition
// another thread changes without an event, and the limit, are still seen.
Wakeups::Wakeups() { tick_.start(kTick); }

void Wakeups::handleNextEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::shared_ptr<std::exception_ptr> error,
                              std::shared_ptr<bool> finished) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *finished = true;
}

void spin(const std::shared_ptr<bool>& finished, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    Wakeups wakeups;
    while (!*finished) {
        if (deadline.hasExpired()) throw TaskTimedOut();
        wakeups.handleNextEvents();
    }
}

}  // namespace detail

void runTask(QCoro::Task<void> task, std::chrono::milliseconds limit) {
    auto error = std::make_shared<std::exception_ptr>();
    auto finished = std::make_shared<bool>(false);
    detail::captureVoid(std::move(task), error, finished);
    detail::spin(finished, limit);
    if (*error) std::rethrow_exception(*error);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    detail::Wakeups wakeups;
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        wakeups.handleNextEvents();
    }
    return true;
}

void processEvents(int rounds) {
    // Every event already posted, each round, however long it takes: a
    // loaded machine must not leave a layout or a queued call unhandled.
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

namespace {
DebugOutput* currentOutput = nullptr;
}  // namespace

DebugOutput::DebugOutput() : outer_(currentOutput) {
    currentOutput = this;
    previous_ = qInstallMessageHandler(&DebugOutput::handle);
}

DebugOutput::~DebugOutput() {
    qInstallMessageHandler(previous_);
    currentOutput = outer_;
}

bool DebugOutput::contains(const QString& text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const QString& line) { return line.contains(text); });
}

bool DebugOutput::contains(const char* category, const QString& text) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (categories_[i] == QLatin1String(category) && lines_[i].contains(text)) return true;
    }
    return false;
}

void DebugOutput::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    DebugOutput* output = currentOutput;
    if (!output) return;
    output->lines_ << message;
    output->categories_ << QString::fromLatin1(context.category ? context.category : "default");
    if (output->previous_) output->previous_(type, context, message);
}

void TempDocumentsTest::SetUp() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    oldHome_ = qgetenv("HOME");
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", dir_->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_->path() + QStringLiteral("/.config")).toUtf8());
}

void TempDocumentsTest::TearDown() {
    qputenv("HOME", oldHome_);
    if (oldConfig_.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldConfig_);
    dir_.reset();
}

QString TempDocumentsTest::documentsPath() const { return dir_->path() + QStringLiteral("/Documents"); }

}  // namespace vx::test

namespace vx::test {

std::string testNameOf(std::string_view text) {
    std::string name;
    bool wordStart = true;
    for (const char c : text) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) {
            wordStart = true;
            continue;
        }
        name += wordStart && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        wordStart = false;
    }
    return name.empty() ? std::string("Unnamed") : name;
}

}  // namespace vx::test
