#pragma once

// A long list read a window at a time, without widgets: the number of rows
// that match and the blocks of rows a view shows, each read on the database's
// worker when first asked for, while the table itself is never read whole.
// A list model asks `at(row)` for what it paints: a row not yet read comes
// back empty, its block is read, and `rowsArrived` tells when it is there.
// Only a few blocks are kept (the least recently asked for go first), so the
// memory held does not grow with the table.
//
// A new source (a new search, a new session) starts a new generation: the
// reads of the earlier one that finish later are dropped, so only the newest
// read ever applies. After a committed write to a table the source read, the
// count and the blocks kept are read again, in one job.

#include "core/utils/exceptions.h"
#include "data/local/app_database.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vx {

// The signals of every RowWindow (a class template cannot declare them).
class RowWindowSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The count changed, or a new source's first rows arrived: every row
    // may be another.
    void reset();
    // The rows first .. last (inclusive) were read.
    void rowsArrived(int first, int last);
    // A read failed; the rows kept stay as they were.
    void failed(const QString& message);
};

// The reads of one list: how many rows match, and the rows [offset, offset +
// limit) of those, in the list's order. Both run on the database's worker:
// capture by value.
template <class Row>
struct RowSource {
    std::function<qint64(db::Executor&)> count;
    std::function<std::vector<Row>(db::Executor&, qint64 offset, qint64 limit)> rows;
    // When given, the count and the first `limit` rows in one read, taken in
    // place of the two whenever both are read together (for a list whose
    // count costs what a window costs: one aggregate gives both).
    std::function<std::pair<qint64, std::vector<Row>>(db::Executor&, qint64 limit)> countAndFirst = {};
};

template <class Row>
class RowWindow : public RowWindowSignals {
public:
    static constexpr int kDefaultBlockSize = 100;
    static constexpr int kDefaultKeptBlocks = 8;

    explicit RowWindow(db::AppDatabase& database, int blockSize = kDefaultBlockSize,
                       int keptBlocks = kDefaultKeptBlocks, QObject* parent = nullptr)
        : RowWindowSignals(parent), database_(database), blockSize_(std::max(1, blockSize)),
          keptBlocks_(std::max(1, keptBlocks)) {
        connect(&database_, &db::AppDatabase::tablesChanged, this, [this](const QSet<QString>& tables) {
            if (source_ && tables.intersects(read_)) refresh();
        });
    }

    // Reads the count and the first block of the new source; until they
    // arrive, the list is loading and shows the rows it had.
    void setSource(RowSource<Row> source) {
        source_ = std::make_shared<RowSource<Row>>(std::move(source));
        ++generation_;
        loading_ = true;
        error_.clear();
        pending_.clear();
        readCountAndBlocks({0}, true);
    }

    // No rows, and no reads until the next source.
    void clear() {
        source_.reset();
        ++generation_;
        loading_ = false;
        error_.clear();
        pending_.clear();
        blocks_.clear();
        read_.clear();
        count_ = 0;
        emit reset();
    }

    // Reads the count and the blocks kept again (after a write that the
    // window was not told of through the database).
    void refresh() {
        if (!source_) return;
        std::vector<int> kept;
        for (const auto& [block, rows] : blocks_) kept.push_back(block);
        if (kept.empty()) kept.push_back(0);
        ++generation_;
        pending_.clear();
        readCountAndBlocks(std::move(kept), false);
    }

    bool loading() const { return loading_; }
    // The failed read's text; empty when the last read did not fail.
    const QString& error() const { return error_; }
    // The number of rows that match; 0 until the first count arrives.
    int count() const { return count_; }

    // The row, when its block has been read; otherwise none, and its block
    // is read.
    const Row* at(int row) {
        if (row < 0 || row >= count_) return nullptr;
        const int block = row / blockSize_;
        auto found = blocks_.find(block);
        if (found == blocks_.end()) {
            fetch(block);
            return nullptr;
        }
        found->second.lastUse = ++uses_;
        const std::size_t offset = std::size_t(row % blockSize_);
        return offset < found->second.rows.size() ? &found->second.rows[offset] : nullptr;
    }

    // The row when its block is kept, without reading anything.
    const Row* peek(int row) const {
        if (row < 0 || row >= count_) return nullptr;
        auto found = blocks_.find(row / blockSize_);
        if (found == blocks_.end()) return nullptr;
        const std::size_t offset = std::size_t(row % blockSize_);
        return offset < found->second.rows.size() ? &found->second.rows[offset] : nullptr;
    }

    // Every row kept, with its position: what a lookup by key may search.
    template <class F>
    void forEachKept(F&& visit) const {
        for (const auto& [block, kept] : blocks_) {
            for (std::size_t i = 0; i < kept.rows.size(); ++i) visit(block * blockSize_ + int(i), kept.rows[i]);
        }
    }

    int blockSize() const { return blockSize_; }
    int keptBlockCount() const { return int(blocks_.size()); }

private:
    struct Block {
        std::vector<Row> rows;
        quint64 lastUse = 0;
    };
    struct Reading {
        qint64 count = 0;
        std::vector<std::pair<int, std::vector<Row>>> blocks;
    };

    void readCountAndBlocks(std::vector<int> blocks, bool fresh) {
        const int generation = generation_;
        const std::shared_ptr<const RowSource<Row>> source = source_;
        const int size = blockSize_;
        database_.readOnce<Reading>(
            this,
            [source, blocks, size](db::Executor& ex) {
                // The count and the rows see one state of the file.
                return ex.reading([&] {
                    Reading reading;
                    const bool together =
                        source->countAndFirst && std::find(blocks.begin(), blocks.end(), 0) != blocks.end();
                    if (together) {
                        auto [count, first] = source->countAndFirst(ex, size);
                        reading.count = count;
                        reading.blocks.emplace_back(0, std::move(first));
                    } else {
                        reading.count = source->count(ex);
                    }
                    for (const int block : blocks) {
                        if (together && block == 0) continue;
                        if (qint64(block) * size >= reading.count && block != 0) continue;
                        reading.blocks.emplace_back(block, source->rows(ex, qint64(block) * size, size));
                    }
                    return reading;
                });
            },
            [this, generation, fresh](Reading reading, QSet<QString> read) {
                if (generation != generation_) return;
                const int before = count_;
                count_ = int(std::min<qint64>(reading.count, std::numeric_limits<int>::max()));
                read_ = std::move(read);
                blocks_.clear();
                for (auto& [block, rows] : reading.blocks) blocks_[block] = Block{std::move(rows), ++uses_};
                loading_ = false;
                error_.clear();
                if (fresh || before != count_) {
                    emit reset();
                } else if (count_ > 0) {
                    emit rowsArrived(0, count_ - 1);
                }
            },
            [this, generation](std::exception_ptr error) { failedRead(generation, error); });
    }

    void fetch(int block) {
        if (!source_ || pending_.count(block)) return;
        pending_.insert(block);
        const int generation = generation_;
        const std::shared_ptr<const RowSource<Row>> source = source_;
        const qint64 offset = qint64(block) * blockSize_;
        const qint64 limit = blockSize_;
        database_.readOnce<std::vector<Row>>(
            this, [source, offset, limit](db::Executor& ex) { return source->rows(ex, offset, limit); },
            [this, generation, block](std::vector<Row> rows, QSet<QString> read) {
                if (generation != generation_) return;
                pending_.erase(block);
                read_.unite(read);
                blocks_[block] = Block{std::move(rows), ++uses_};
                evictBeyond(block);
                const int first = block * blockSize_;
                const int last = std::min(count_, first + blockSize_) - 1;
                if (last >= first) emit rowsArrived(first, last);
            },
            [this, generation, block](std::exception_ptr error) {
                if (generation == generation_) pending_.erase(block);
                failedRead(generation, error);
            });
    }

    void evictBeyond(int keep) {
        while (int(blocks_.size()) > keptBlocks_) {
            auto oldest = blocks_.end();
            for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
                if (it->first == keep) continue;
                if (oldest == blocks_.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
            }
            if (oldest == blocks_.end()) return;
            blocks_.erase(oldest);
        }
    }

    void failedRead(int generation, std::exception_ptr error) {
        if (generation != generation_) return;
        loading_ = false;
        error_ = userMessageOf(error);
        emit failed(error_);
    }

    db::AppDatabase& database_;
    const int blockSize_;
    const int keptBlocks_;
    std::shared_ptr<const RowSource<Row>> source_;
    int generation_ = 0;
    bool loading_ = false;
    QString error_;
    int count_ = 0;
    std::map<int, Block> blocks_;
    std::set<int> pending_;
    QSet<QString> read_;  // the tables the reads of this source read
    quint64 uses_ = 0;
};

}  // namespace vx
