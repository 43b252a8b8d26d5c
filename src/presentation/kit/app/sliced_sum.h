#pragma once

// A figure over every row of a long list (the totals of the customers, the
// stock report's summary), summed a slice of rows at a time: each slice is a
// job of its own on the database's worker, so that the windows of the list
// asked for meanwhile wait for one slice at most, and the list's first window
// never waits for the figure. The figure is shown once the last slice has
// been added; a committed write to a table the slices read sums it again,
// the figure shown staying until the new one is whole.

#include "core/utils/exceptions.h"
#include "data/local/app_database.h"
#include "services/kit/keyset_list.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace vx {

// The signals of every SlicedSum (a class template cannot declare them).
class SlicedSumSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A whole new figure is there.
    void summed();
    // A slice's read failed; the figure shown stays.
    void failed(const QString& message);
};

// What one slice adds, and where the next starts.
template <class Sum>
struct SumSlice {
    Sum sum;
    kit::RowKey resume;
    bool end = false;
};

template <class Sum>
class SlicedSum : public SlicedSumSignals {
public:
    // One slice: the rows after `after`, run on the database's worker (capture by value).
    using Read = std::function<SumSlice<Sum>(db::Executor&, const kit::RowKey& after)>;

    explicit SlicedSum(db::AppDatabase& database, QObject* parent = nullptr)
        : SlicedSumSignals(parent), database_(database) {
        connect(&database_, &db::AppDatabase::tablesChanged, this, [this](const QSet<QString>& tables) {
            if (read_ && tables.intersects(readTables_)) sumAgain();
        });
    }

    // Sums the figure of a new source; the figure shown is cleared.
    void start(Read read) {
        read_ = std::make_shared<Read>(std::move(read));
        value_ = Sum{};
        ready_ = false;
        error_.clear();
        sumAgain();
    }

    // No figure, and no reads until the next start.
    void stop() {
        read_.reset();
        ++generation_;
        value_ = Sum{};
        ready_ = false;
        error_.clear();
    }

    // The last whole figure; Sum{} until the first.
    const Sum& value() const { return value_; }
    // A whole figure has been summed since the last start.
    bool ready() const { return ready_; }
    // The failed read's text; empty when the last pass did not fail.
    const QString& error() const { return error_; }

private:
    void sumAgain() {
        ++generation_;
        partial_ = Sum{};
        readTables_.clear();
        next({});
    }

    void next(kit::RowKey after) {
        const int generation = generation_;
        const std::shared_ptr<const Read> read = read_;
        database_.readOnce<SumSlice<Sum>>(
            this, [read, after = std::move(after)](db::Executor& ex) { return (*read)(ex, after); },
            [this, generation](SumSlice<Sum> slice, QSet<QString> tables) {
                if (generation != generation_) return;
                readTables_.unite(tables);
                partial_ += slice.sum;
                if (!slice.end) {
                    next(std::move(slice.resume));
                    return;
                }
                value_ = std::move(partial_);
                partial_ = Sum{};
                ready_ = true;
                error_.clear();
                emit summed();
            },
            [this, generation](std::exception_ptr error) {
                if (generation != generation_) return;
                error_ = userMessageOf(error);
                emit failed(error_);
            });
    }

    db::AppDatabase& database_;
    std::shared_ptr<const Read> read_;
    int generation_ = 0;
    Sum value_{};
    Sum partial_{};
    bool ready_ = false;
    QString error_;
    QSet<QString> readTables_;  // the tables the slices of the pass read
};

}  // namespace vx
