#pragma once

// The state of a page that shows one record: loading until the first read
// ends, then the record or the read's failure text.

#include "core/utils/exceptions.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

namespace vx {

template <class T>
class LoadedRecord {
public:
    bool loading() const { return loading_; }
    // The record, once read; none while loading or when the read failed.
    const std::optional<T>& value() const { return value_; }
    // The read's failure text; empty otherwise.
    const QString& error() const { return error_; }

    // Awaits `read` (a task giving the record) and keeps what it gave: the
    // record, or its failure text in place of the record shown before.
    // `owner` holds this state: when it is destroyed meanwhile nothing is
    // kept. Returns whether the outcome was kept.
    template <class Read>
    QCoro::Task<bool> load(QObject* owner, Read read) {
        QPointer<QObject> alive(owner);
        std::optional<T> record;
        QString failure;
        try {
            record = co_await std::move(read);
        } catch (...) {
            failure = userMessageOf(std::current_exception());
        }
        if (!alive) co_return false;
        loading_ = false;
        value_ = std::move(record);
        error_ = value_ ? QString() : failure;
        co_return true;
    }

private:
    bool loading_ = true;
    std::optional<T> value_;
    QString error_;
};

}  // namespace vx
