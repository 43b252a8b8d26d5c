#pragma once

#include <QString>

#include <stdexcept>

namespace vx {

// The base of every failure the system raises with a message of its own.
// what() gives the message as UTF-8; message() gives it as QString.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& message() const noexcept { return message_; }

    // The text shown wherever such a failure is displayed: "Exception: " and the message.
    QString displayText() const { return QStringLiteral("Exception: ") + message_; }

private:
    QString message_;
};

// A provider or feature read without the implementation it needs.
class UnimplementedError : public Exception {
public:
    using Exception::Exception;
};

// Returns the message of any exception: ours, the standard ones, or a fixed text.
QString messageOf(const std::exception_ptr& error);

}  // namespace vx
