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
//
// A list read by the key of its order (a KeysetSource, see
// services/kit/keyset_list.h) is read in time independent of its length: the
// first block is read with the first slice of a walk along the list's order,
// which goes on in slices of a bounded number of rows, each a job of its own,
// counting the rows and keeping the key of every block's last row; a block is
// then read after the key of the block before it. While that first walk goes
// on the count grows (aboutToGrow, grown), and the list is loading until its
// first block is full or the walk has ended. After a write the kept blocks
// are read again at once, and the count and the keys by a walk of their own,
// whose end replaces them.

#include "core/utils/exceptions.h"
#include "data/local/app_database.h"
#include "services/kit/keyset_list.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>

#include <algorithm>
#include <atomic>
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
    // The count grows from `first` to `last` + 1 rows (the rows first ..
    // last are new, at the end); grown() follows once it has.
    void aboutToGrow(int first, int last);
    void grown();
    // loading() or counting() changed, and no row with them.
    void progressed();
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

// The reads of a list by the key of its order (see KeysetList): a slice of
// the walk along it, the keys after a key, and the rows of keys (one for
// each, in their order). All run on the database's worker: capture by value.
template <class Row>
struct KeysetSource {
    std::function<kit::KeyScanEnd(db::Executor&, const kit::RowKey& after, qint64 budget,
                                  const std::function<void(kit::RowKey&&)>& each)>
        scan;
    std::function<std::vector<kit::RowKey>(db::Executor&, const kit::RowKey& after, const kit::RowKey& through,
                                           qint64 limit)>
        keysAfter;
    std::function<std::vector<Row>(db::Executor&, const std::vector<kit::RowKey>& keys)> rowsOf;
};

// The source of a list whose order and rows a KeysetList gives, with the
// rows of its keys.
template <class Row>
KeysetSource<Row> keysetSource(kit::KeysetList list,
                               std::function<std::vector<Row>(db::Executor&, const std::vector<kit::RowKey>&)> rowsOf) {
    auto shared = std::make_shared<const kit::KeysetList>(std::move(list));
    return KeysetSource<Row>{
        [shared](db::Executor& ex, const kit::RowKey& after, qint64 budget,
                 const std::function<void(kit::RowKey&&)>& each) { return shared->scan(ex, after, budget, each); },
        [shared](db::Executor& ex, const kit::RowKey& after, const kit::RowKey& through, qint64 limit) {
            return shared->keysAfter(ex, after, through, limit);
        },
        std::move(rowsOf)};
}

template <class Row>
class RowWindow : public RowWindowSignals {
public:
    static constexpr int kDefaultBlockSize = 100;
    static constexpr int kDefaultKeptBlocks = 8;
    // The rows one slice of a walk looks at, at most, at first; the first
    // slice of a walk, a few blocks' rows. Each slice's time on the worker
    // sets the next one's budget, so that a slice takes about kSliceTargetMs
    // whatever the rows cost, within the bounds.
    static constexpr qint64 kDefaultScanBudget = 10'000;
    static constexpr int kFirstSliceBlocks = 5;
    static constexpr double kSliceTargetMs = 25;
    static constexpr qint64 kMinScanBudget = 1'000;
    static constexpr qint64 kMaxScanBudget = 250'000;

    explicit RowWindow(db::AppDatabase& database, int blockSize = kDefaultBlockSize,
                       int keptBlocks = kDefaultKeptBlocks, QObject* parent = nullptr)
        : RowWindowSignals(parent), database_(database), blockSize_(std::max(1, blockSize)),
          keptBlocks_(std::max(1, keptBlocks)) {
        connect(&database_, &db::AppDatabase::tablesChanged, this, [this](const QSet<QString>& tables) {
            if ((source_ || keyset_) && tables.intersects(read_)) refresh();
        });
    }

    // A walk under way stops at its next slice.
    ~RowWindow() override {
        if (cursor_) cursor_->stopped = true;
    }

    // Reads the count and the first block of the new source; until they
    // arrive, the list is loading and shows the rows it had.
    void setSource(RowSource<Row> source) {
        source_ = std::make_shared<RowSource<Row>>(std::move(source));
        if (cursor_) cursor_->stopped = true;
        keyset_.reset();
        counting_ = false;
        ++generation_;
        loading_ = true;
        error_.clear();
        pending_.clear();
        readCountAndBlocks({0}, true);
    }

    // Reads the first slice of the walk along the new source's order, with
    // the first block; until they arrive, the list is loading and shows the
    // rows it had.
    void setSource(KeysetSource<Row> source) {
        keyset_ = std::make_shared<KeysetSource<Row>>(std::move(source));
        source_.reset();
        ++generation_;
        loading_ = true;
        error_.clear();
        pending_.clear();
        startWalk(true);
    }

    // The rows every slice of a walk looks at, at most, whatever its time.
    void setScanBudget(qint64 budget) {
        scanBudget_ = std::max<qint64>(1, budget);
        adaptiveBudget_ = false;
    }

    // No rows, and no reads until the next source.
    void clear() {
        if (cursor_) cursor_->stopped = true;
        source_.reset();
        keyset_.reset();
        counting_ = false;
        walk_ = Walk{};
        anchors_.clear();
        lastCounted_.clear();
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
        if (keyset_) {
            ++generation_;
            pending_.clear();
            // A first walk that had not ended starts again as it did.
            startWalk(counting_);
            return;
        }
        if (!source_) return;
        std::vector<int> kept;
        for (const auto& [block, rows] : blocks_) kept.push_back(block);
        if (kept.empty()) kept.push_back(0);
        ++generation_;
        pending_.clear();
        readCountAndBlocks(std::move(kept), false);
    }

    bool loading() const { return loading_; }
    // The count is still growing: the first walk along the order goes on.
    bool counting() const { return counting_; }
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
        kit::RowKey lastKey;  // the key of its last row (lists read by key)
    };
    // A block read by key: its rows and the key of the last.
    struct BlockRead {
        std::vector<Row> rows;
        kit::RowKey lastKey;
    };
    // What one slice of a walk found.
    struct Slice {
        qint64 counted = 0;                                 // the rows counted by the walk so far
        std::vector<std::pair<qint64, kit::RowKey>> anchors;  // block, key of its last row
        kit::RowKey last;                                    // the key of the last row counted
        kit::KeyScanEnd end;
        std::vector<Row> firstRows;  // rows of the first block counted in this slice
        kit::RowKey firstLast;
        std::vector<std::pair<int, BlockRead>> blocks;  // kept blocks read again
        bool blocksAfterNewKeys = false;                // ... after the keys of this walk
        qint64 nextBudget = 0;                          // the rows the next slice looks at
        bool skipped = false;                           // its walk had stopped or ended
    };
    // Where a walk stands, read and moved by its slices alone, one after the
    // other on the worker; stopped from here when a new walk starts.
    struct Cursor {
        std::atomic<bool> stopped{false};
        bool fresh = true;
        bool first = true;
        bool ended = false;
        bool adaptive = true;
        qint64 budget = 0;
        qint64 counted = 0;
        kit::RowKey resume;
    };
    // A walk along a keyed list's order as taken here: the first after a
    // new source (its count shown as it grows), or one after a write (shown
    // at its end).
    struct Walk {
        bool fresh = true;
        qint64 counted = 0;
        std::vector<kit::RowKey> anchors;  // a later walk's, until its end
        kit::RowKey last;
        bool shown = false;  // the first slice has been taken
    };
    struct Reading {
        qint64 count = 0;
        std::vector<std::pair<int, std::vector<Row>>> blocks;
    };


    // --- Lists read by key ---------------------------------------------------

    // The blocks kept, each with the key its read starts after (none for
    // the first), by the keys of `anchors`; a block without its key is left.
    std::vector<std::pair<int, kit::RowKey>> keptReads(const std::vector<kit::RowKey>& anchors) const {
        std::vector<std::pair<int, kit::RowKey>> reads;
        for (const auto& [block, kept] : blocks_) {
            if (block == 0) {
                reads.emplace_back(0, kit::RowKey{});
            } else if (std::size_t(block - 1) < anchors.size()) {
                reads.emplace_back(block, anchors[std::size_t(block - 1)]);
            }
        }
        return reads;
    }

    static BlockRead readBlock(db::Executor& ex, const KeysetSource<Row>& source, const kit::RowKey& after,
                               const kit::RowKey& through, qint64 limit) {
        BlockRead read;
        const std::vector<kit::RowKey> keys = source.keysAfter(ex, after, through, limit);
        if (keys.empty()) return read;
        read.rows = source.rowsOf(ex, keys);
        read.lastKey = keys.back();
        return read;
    }

    void startWalk(bool fresh) {
        if (cursor_) cursor_->stopped = true;
        cursor_ = std::make_shared<Cursor>();
        cursor_->fresh = fresh;
        cursor_->budget = scanBudget_;
        cursor_->adaptive = adaptiveBudget_;
        walk_ = Walk{};
        walk_.fresh = fresh;
        counting_ = fresh;
        // Two slices at once: the next is on the worker's queue before the
        // last one's rows are taken here, so the walk never waits for them.
        submitSlice(true);
        submitSlice(false);
    }

    // Gives the worker the walk's next slice. The first slice of a walk
    // after a write reads the kept blocks again too: after the keys it found
    // when it reaches the end of the list, after the keys shown otherwise.
    void submitSlice(bool first) {
        const int generation = generation_;
        const std::shared_ptr<const KeysetSource<Row>> source = keyset_;
        const std::shared_ptr<Cursor> cursor = cursor_;
        const int size = blockSize_;
        std::vector<int> kept;
        std::vector<std::pair<int, kit::RowKey>> oldReads;
        if (first && !walk_.fresh) {
            for (const auto& [block, rows] : blocks_) kept.push_back(block);
            oldReads = keptReads(anchors_);
        }
        database_.readOnce<Slice>(
            this,
            [source, cursor, size, kept, oldReads](db::Executor& ex) {
                Slice slice;
                if (cursor->stopped || cursor->ended) {
                    slice.skipped = true;
                    return slice;
                }
                try {
                    return ex.reading([&] { return runSlice(ex, *source, *cursor, size, kept, oldReads); });
                } catch (...) {
                    cursor->stopped = true;
                    throw;
                }
            },
            [this, generation](Slice slice, QSet<QString> read) {
                if (generation != generation_ || slice.skipped) return;
                if (adaptiveBudget_) scanBudget_ = slice.nextBudget;
                if (walk_.fresh) {
                    takeFreshSlice(std::move(slice), std::move(read));
                } else {
                    takeLaterSlice(std::move(slice), std::move(read));
                }
            },
            [this, generation](std::exception_ptr error) {
                if (generation == generation_) counting_ = false;
                failedRead(generation, error);
            });
    }

    // One slice of the walk, on the worker: the rows after the cursor, the
    // first block's rows among them, and the kept blocks when asked; the
    // cursor moves on past them.
    static Slice runSlice(db::Executor& ex, const KeysetSource<Row>& source, Cursor& cursor, int size,
                          const std::vector<int>& kept, const std::vector<std::pair<int, kit::RowKey>>& oldReads) {
        Slice slice;
        // The first slice looks at a few blocks' rows only: the first block
        // of a list that most rows pass shows at once.
        const qint64 budget =
            cursor.first ? std::min<qint64>(cursor.budget, qint64(kFirstSliceBlocks) * size) : cursor.budget;
        cursor.first = false;
        const qint64 counted = cursor.counted;
        const bool wantFirst = cursor.fresh && counted < size;
        QElapsedTimer scanning;
        scanning.start();
        qint64 position = counted;
        std::vector<kit::RowKey> firstKeys;
        slice.end = source.scan(ex, cursor.resume, budget, [&](kit::RowKey&& key) {
            if (wantFirst && position < size) firstKeys.push_back(key);
            if ((position + 1) % size == 0) slice.anchors.emplace_back(position / size, key);
            slice.last = std::move(key);
            ++position;
        });
        slice.counted = position;
        cursor.counted = position;
        cursor.resume = slice.end.resume;
        cursor.ended = slice.end.end;
        // The next slices look at as many rows as take about kSliceTargetMs,
        // judged by a slice that looked at its whole budget.
        const double scanMs = double(scanning.nsecsElapsed()) / 1e6;
        if (cursor.adaptive && !slice.end.end && budget >= kMinScanBudget) {
            const double perRow = std::max(scanMs, 0.01) / double(budget);
            cursor.budget = std::clamp<qint64>(qint64(kSliceTargetMs / perRow), kMinScanBudget, kMaxScanBudget);
        }
        slice.nextBudget = cursor.budget;
        if (!firstKeys.empty()) {
            slice.firstRows = source.rowsOf(ex, firstKeys);
            slice.firstLast = firstKeys.back();
        }
        if (kept.empty() && oldReads.empty()) return slice;
        if (slice.end.end && counted == 0) {
            // The whole list in one slice: its own keys are final.
            slice.blocksAfterNewKeys = true;
            for (const int block : kept) {
                if (block == 0) {
                    slice.blocks.emplace_back(0, readBlock(ex, source, {}, {}, size));
                    continue;
                }
                for (const auto& [b, key] : slice.anchors) {
                    if (b == block - 1) slice.blocks.emplace_back(block, readBlock(ex, source, key, {}, size));
                }
            }
        } else {
            for (const auto& [block, key] : oldReads) {
                slice.blocks.emplace_back(block, readBlock(ex, source, key, {}, size));
            }
        }
        return slice;
    }

    void takeFreshSlice(Slice slice, QSet<QString> read) {
        const bool first = !walk_.shown;
        walk_.shown = true;
        walk_.counted = slice.counted;
        const bool ended = slice.end.end;
        const int now = int(std::min<qint64>(slice.counted, std::numeric_limits<int>::max()));
        if (first) {
            // The new source's first rows: every row may be another.
            blocks_.clear();
            anchors_.clear();
            for (auto& [block, key] : slice.anchors) anchors_.push_back(std::move(key));
            count_ = now;
            lastCounted_ = std::move(slice.last);
            if (!slice.firstRows.empty()) {
                blocks_[0] = Block{std::move(slice.firstRows), ++uses_, std::move(slice.firstLast)};
            }
            read_ = std::move(read);
            counting_ = !ended;
            loading_ = !(ended || count_ >= blockSize_);
            error_.clear();
            emit reset();
        } else {
            read_.unite(read);
            const int before = count_;
            const bool wasLoading = loading_;
            const bool wasCounting = counting_;
            if (now > before) {
                emit aboutToGrow(before, now - 1);
                for (auto& [block, key] : slice.anchors) anchors_.push_back(std::move(key));
                count_ = now;
                lastCounted_ = std::move(slice.last);
                if (!slice.firstRows.empty()) {
                    Block& firstBlock = blocks_[0];
                    for (Row& row : slice.firstRows) firstBlock.rows.push_back(std::move(row));
                    firstBlock.lastKey = std::move(slice.firstLast);
                    firstBlock.lastUse = ++uses_;
                }
                // A short last block read earlier is read again when next asked for.
                const int partial = (before - 1) / blockSize_;
                if (partial > 0 && before % blockSize_ != 0) blocks_.erase(partial);
            }
            counting_ = !ended;
            loading_ = !(ended || count_ >= blockSize_);
            if (now > before) emit grown();
            if (wasLoading != loading_ || wasCounting != counting_) emit progressed();
        }
        if (!ended) submitSlice(false);
    }

    void takeLaterSlice(Slice slice, QSet<QString> read) {
        read_.unite(read);
        walk_.counted = slice.counted;
        for (auto& [block, key] : slice.anchors) walk_.anchors.push_back(std::move(key));
        if (!slice.last.empty()) walk_.last = std::move(slice.last);
        if (slice.blocksAfterNewKeys) {
            finishLaterWalk(std::move(slice.blocks));
            return;
        }
        if (!slice.blocks.empty()) {
            for (auto& [block, fresh] : slice.blocks) {
                blocks_[block] = Block{std::move(fresh.rows), ++uses_, std::move(fresh.lastKey)};
            }
            if (count_ > 0) emit rowsArrived(0, count_ - 1);
        }
        if (!slice.end.end) {
            submitSlice(false);
            return;
        }
        // The kept blocks again, after the keys the walk found.
        const int generation = generation_;
        const std::shared_ptr<const KeysetSource<Row>> source = keyset_;
        const int size = blockSize_;
        const std::vector<std::pair<int, kit::RowKey>> reads = keptReads(walk_.anchors);
        using Reads = std::vector<std::pair<int, BlockRead>>;
        database_.readOnce<Reads>(
            this,
            [source, size, reads](db::Executor& ex) {
                return ex.reading([&] {
                    Reads out;
                    for (const auto& [block, key] : reads) out.emplace_back(block, readBlock(ex, *source, key, {}, size));
                    return out;
                });
            },
            [this, generation](Reads blocks, QSet<QString> tables) {
                if (generation != generation_) return;
                read_.unite(tables);
                finishLaterWalk(std::move(blocks));
            },
            [this, generation](std::exception_ptr error) { failedRead(generation, error); });
    }

    void finishLaterWalk(std::vector<std::pair<int, BlockRead>> blocks) {
        const int before = count_;
        count_ = int(std::min<qint64>(walk_.counted, std::numeric_limits<int>::max()));
        anchors_ = std::move(walk_.anchors);
        lastCounted_ = std::move(walk_.last);
        blocks_.clear();
        for (auto& [block, fresh] : blocks) {
            if (!fresh.rows.empty() || block == 0) {
                blocks_[block] = Block{std::move(fresh.rows), ++uses_, std::move(fresh.lastKey)};
            }
        }
        loading_ = false;
        error_.clear();
        if (before != count_) {
            emit reset();
        } else if (count_ > 0) {
            emit rowsArrived(0, count_ - 1);
        }
    }

    void fetchByKey(int block) {
        if (pending_.count(block)) return;
        if (block > 0 && std::size_t(block - 1) >= anchors_.size()) return;
        pending_.insert(block);
        const int generation = generation_;
        const std::shared_ptr<const KeysetSource<Row>> source = keyset_;
        const kit::RowKey after = block == 0 ? kit::RowKey{} : anchors_[std::size_t(block - 1)];
        // The last block, short: up to the last row counted, not beyond.
        const bool last = qint64(count_) < qint64(block + 1) * blockSize_;
        const kit::RowKey through = last ? lastCounted_ : kit::RowKey{};
        const int size = blockSize_;
        const int known = count_;
        database_.readOnce<BlockRead>(
            this,
            [source, after, through, size](db::Executor& ex) {
                return ex.reading([&] { return readBlock(ex, *source, after, through, size); });
            },
            [this, generation, block, known](BlockRead read, QSet<QString> tables) {
                if (generation != generation_) return;
                pending_.erase(block);
                read_.unite(tables);
                const int first = block * blockSize_;
                const int expected = std::clamp(count_ - first, 0, blockSize_);
                // The walk counted more rows into the block meanwhile.
                if (int(read.rows.size()) < expected && count_ != known) {
                    fetchByKey(block);
                    return;
                }
                blocks_[block] = Block{std::move(read.rows), ++uses_, std::move(read.lastKey)};
                evictBeyond(block);
                const int lastRow = std::min(count_, first + blockSize_) - 1;
                if (lastRow >= first) emit rowsArrived(first, lastRow);
            },
            [this, generation, block](std::exception_ptr error) {
                if (generation == generation_) pending_.erase(block);
                failedRead(generation, error);
            });
    }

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
        if (keyset_) {
            fetchByKey(block);
            return;
        }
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
    std::shared_ptr<const KeysetSource<Row>> keyset_;
    qint64 scanBudget_ = kDefaultScanBudget;
    bool adaptiveBudget_ = true;
    Walk walk_;
    std::shared_ptr<Cursor> cursor_;
    bool counting_ = false;
    std::vector<kit::RowKey> anchors_;  // the key of the last row of each whole block shown
    kit::RowKey lastCounted_;           // the key of the last row counted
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
