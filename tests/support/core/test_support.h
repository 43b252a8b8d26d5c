#pragma once

// Shared pieces of every test: a fresh documents directory per test and
// running a task to its end with a time limit.

#include <QCoroTask>
#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "printers.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vx::test {

// Thrown when a task has not finished in time; fails the test that waited.
class TaskTimedOut : public std::runtime_error {
public:
    TaskTimedOut() : std::runtime_error("the task did not finish in time") {}
};

namespace detail {
template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out,
                          std::shared_ptr<std::exception_ptr> error, std::shared_ptr<bool> finished) {
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *finished = true;
}
QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::shared_ptr<std::exception_ptr> error,
                              std::shared_ptr<bool> finished);
void spin(const std::shared_ptr<bool>& finished, std::chrono::milliseconds limit);

// Waits for the thread's next events and handles them, without polling.
class Wakeups {
public:
    Wakeups();
    void handleNextEvents();

private:
    static constexpr std::chrono::milliseconds kTick{5};
    QTimer tick_;
};
}  // namespace detail

// Runs the task to its end, processing events meanwhile, and gives its result
// or rethrows its failure. A task still running after the limit throws
// TaskTimedOut, so that a hung test fails instead of blocking the run.
template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto out = std::make_shared<std::optional<T>>();
    auto error = std::make_shared<std::exception_ptr>();
    auto finished = std::make_shared<bool>(false);
    detail::capture(std::move(task), out, error, finished);
    detail::spin(finished, limit);
    if (*error) std::rethrow_exception(*error);
    return std::move(**out);
}

void runTask(QCoro::Task<void> task, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Processes events until the condition holds or the limit passes; gives the condition.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Processes the events that are due now, a few rounds.
void processEvents(int rounds = 5);

// Collects what the code under test writes to the debug output (qDebug,
// qWarning and the like) while it lives; the lines still reach the console.
class DebugOutput {
public:
    DebugOutput();
    ~DebugOutput();
    DebugOutput(const DebugOutput&) = delete;
    DebugOutput& operator=(const DebugOutput&) = delete;

    const QStringList& lines() const { return lines_; }
    // Whether a line contains the text.
    bool contains(const QString& text) const;
    // Whether a line of the logging category ("vx.ui") contains the text.
    bool contains(const char* category, const QString& text) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList lines_;
    QStringList categories_;  // the category of each line
    QtMessageHandler previous_ = nullptr;
    DebugOutput* outer_ = nullptr;
};

// Gives each test a fresh, empty documents directory (HOME points into a
// temporary folder), removed afterwards.
class TempDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString documentsPath() const;
    QString tempPath() const { return dir_->path(); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray oldHome_, oldConfig_;
};

}  // namespace vx::test
