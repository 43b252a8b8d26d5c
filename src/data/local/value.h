#pragma once

#include "data/local/sql_value.h"

#include <QString>

#include <concepts>
#include <optional>
#include <utility>

namespace vx::db {

// One optional value of a companion: absent (the column is left alone) or
// present. For a nullable column T is std::optional<...>, so a present value
// may hold NULL.
template <class T>
class Value {
public:
    Value() = default;

    template <class U>
        requires(std::constructible_from<T, U&&> && !std::same_as<std::remove_cvref_t<U>, Value>)
    Value(U&& value) : value_(std::forward<U>(value)), present_(true) {}  // NOLINT: implicit by design

    static Value absent() { return Value(); }

    bool present() const { return present_; }
    const T& value() const { return value_; }

    bool operator==(const Value& other) const {
        return present_ == other.present_ && (!present_ || value_ == other.value_);
    }

    // "Value(x)" when present, "Value.absent()" otherwise.
    QString text() const {
        if (!present_) return QStringLiteral("Value.absent()");
        return QStringLiteral("Value(") + textOf(value_) + QStringLiteral(")");
    }

private:
    T value_{};
    bool present_ = false;
};

}  // namespace vx::db
