#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace vx {

// The base of every failure the system raises with a message of its own.
// what() gives the message as UTF-8; message() gives it as QString. The
// message is written for the person at the screen: it is shown as it stands.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// A provider or feature read without the implementation it needs.
class UnimplementedError : public Exception {
public:
    using Exception::Exception;
};

// What a person is told when a failure carries no words meant for them.
inline constexpr const char* kGenericFailureText = "Something went wrong. Please try again.";
// What a person is told when the machine ran out of memory.
inline constexpr const char* kOutOfMemoryText = "There is not enough memory to finish this. Close other programs and try again.";

// The words a person is shown for a failure: the message of a failure the
// system raises (an Exception) as it stands, but for the wording of the
// local database and its reads, written for the developer ("database is
// locked", "Expected exactly one result, but found 0", "Invalid amount:
// ..."), which is told in plain words (the database busy, a record that is
// no longer there, a stored amount or value that cannot be read, the
// database's own failure); for a failure of the machine
// the standard library names in plain words (no memory left, a full disk, a
// refused file) its plain text; for anything else, a programming slip or a
// library's own wording, the fixed kGenericFailureText. Empty for no failure.
QString userMessageOf(const std::exception_ptr& error);

// The failure as a developer reads it in the log: the message of the
// system's own failures, the standard library's what() of the others, with
// the kind of failure where it is not one of ours. Never shown to a person.
QString logTextOf(const std::exception_ptr& error);

}  // namespace vx
