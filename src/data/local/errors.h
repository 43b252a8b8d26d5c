#pragma once

#include "core/utils/exceptions.h"

namespace vx::db {

// A failure reported by SQLite, with its extended result code.
class SqliteException : public Exception {
public:
    SqliteException(int extendedCode, const QString& message, const QString& sql = {})
        : Exception(message), extendedCode_(extendedCode), sql_(sql) {}

    int extendedCode() const noexcept { return extendedCode_; }
    int primaryCode() const noexcept { return extendedCode_ & 0xff; }
    const QString& sql() const noexcept { return sql_; }

private:
    int extendedCode_;
    QString sql_;
};

// A write refused by a table's integrity check before any SQL ran.
class InvalidDataException : public Exception {
public:
    using Exception::Exception;
};

// An update or delete given an empty condition, which would touch every row;
// the calls that mean every row say so in their names.
class EmptyConditionError : public Exception {
public:
    using Exception::Exception;
};

// A stored value that cannot be read as its column's kind.
class FormatError : public Exception {
public:
    using Exception::Exception;
};

// A single-row read that found no row, or more than one.
class StateError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace vx::db
