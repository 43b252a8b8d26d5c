#pragma once

#include <QObject>

#include <exception>
#include <optional>
#include <utility>
#include <variant>

namespace vx {

// A state holder: keeps one value and announces each new one. Screens and
// services watch it through the changed() signal. Every set() is a change,
// even with an equal value.
class ValueNotifierBase : public QObject {
    Q_OBJECT
signals:
    void changed();
};

template <class T>
class ValueNotifier : public ValueNotifierBase {
public:
    explicit ValueNotifier(T initial = T{}) : value_(std::move(initial)) {}

    const T& value() const { return value_; }

    void set(T value) {
        value_ = std::move(value);
        emit changed();
    }

private:
    T value_;
};

// The state of a value that is computed asynchronously: loading, a value, or
// the failure of the last computation.
template <class T>
class AsyncValue {
public:
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.state_ = std::move(value);
        return v;
    }
    static AsyncValue error(std::exception_ptr e) {
        AsyncValue v;
        v.state_ = std::move(e);
        return v;
    }

    bool isLoading() const { return std::holds_alternative<std::monostate>(state_); }
    bool hasValue() const { return std::holds_alternative<T>(state_); }
    bool hasError() const { return std::holds_alternative<std::exception_ptr>(state_); }

    const T& value() const { return std::get<T>(state_); }
    // The value, or none while loading or after a failure.
    std::optional<T> valueOrNull() const { return hasValue() ? std::optional<T>(value()) : std::nullopt; }
    std::exception_ptr error() const { return hasError() ? std::get<std::exception_ptr>(state_) : nullptr; }

private:
    std::variant<std::monostate, T, std::exception_ptr> state_;
};

}  // namespace vx
