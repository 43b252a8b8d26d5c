// A long list read a window at a time, over a real database file: the count
// and the first block first, further blocks as they are asked for, only a
// few kept, the newest source alone applied, and a write read again; and a
// list read by the key of its order, its count walked in slices.
#include "presentation/kit/app/row_window.h"

#include "data/local/tables/products_table.h"

#include "device_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

class RowWindowTest : public test::DeviceTest {
protected:
    // `count` products of business "b1" named "<prefix><number, four digits>".
    void storeProducts(const QString& prefix, int count) {
        const db::ProductsTable products = db->products();
        runTask(db->transaction([products, prefix, count](db::Executor& ex) {
            for (int i = 0; i < count; ++i) {
                const QString name = prefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
                ex.insert(products, db::ProductsCompanion::insert(prefix + QString::number(i), "b1", name));
            }
        }));
    }

    // The products whose name starts with the prefix, by name.
    static RowSource<QString> namesStartingWith(const QString& prefix) {
        const QString pattern = prefix + QLatin1Char('%');
        return RowSource<QString>{
            [pattern](db::Executor& ex) {
                const auto rows = ex.query(QStringLiteral("SELECT COUNT(*) FROM products WHERE name LIKE ?1"), {pattern});
                return db::readValue<qint64>(rows.front().at(0));
            },
            [pattern](db::Executor& ex, qint64 offset, qint64 limit) {
                std::vector<QString> names;
                ex.forEachRow(QStringLiteral("SELECT name FROM products WHERE name LIKE ?1 ORDER BY name LIMIT ?2 "
                                             "OFFSET ?3"),
                              {pattern, limit, offset},
                              [&](const db::ResultRow& r) { names.push_back(db::readValue<QString>(r.at(0))); });
                return names;
            }};
    }

    // The same list read by the key of its order (name, then as stored),
    // the rows' names found by their rowids.
    static KeysetSource<QString> keyedNamesStartingWith(const QString& prefix) {
        kit::KeysetList list;
        list.table = QStringLiteral("products");
        list.where = QStringLiteral("business_id = 'b1'");
        list.keyColumns = {QStringLiteral("name"), QStringLiteral("rowid")};
        list.order = {QStringLiteral("name"), QStringLiteral("rowid")};
        list.orderOfKey = {QStringLiteral("%1"), QStringLiteral("%2")};
        list.filter = QStringLiteral("name LIKE ?1");
        list.args = {prefix + QLatin1Char('%')};
        return keysetSource<QString>(std::move(list), [](db::Executor& ex, const std::vector<kit::RowKey>& keys) {
            std::vector<std::pair<qint64, QString>> read;
            ex.forEachRow(QStringLiteral("SELECT rowid, name FROM products WHERE rowid IN (SELECT value FROM "
                                         "json_each(?1))"),
                          {kit::rowidsJson(keys)}, [&](const db::ResultRow& r) {
                              read.emplace_back(db::readInteger(r.at(0)), db::readText(r.at(1)));
                          });
            return kit::inKeyOrder(keys, std::move(read));
        });
    }

    // Every row of the window, each block asked for in turn.
    static std::vector<QString> everyRow(RowWindow<QString>& window) {
        std::vector<QString> names;
        for (int row = 0; row < window.count(); ++row) {
            window.at(row);
            if (!waitUntil([&] { return window.peek(row) != nullptr; })) return {};
            names.push_back(*window.peek(row));
        }
        return names;
    }

    static std::vector<QString> numbered(const QString& prefix, int from, int to) {
        std::vector<QString> names;
        for (int i = from; i < to; ++i) names.push_back(prefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
        return names;
    }

    static QString nameAt(RowWindow<QString>& window, int row) {
        const QString* name = window.peek(row);
        return name ? *name : QString();
    }
};

TEST_F(RowWindowTest, ReadsTheCountAndTheBlocksAskedForKeepingOnlyAFew) {
    storeProducts(QStringLiteral("item "), 95);
    RowWindow<QString> window(*db, 10, 3);
    std::vector<std::pair<int, int>> arrived;
    QObject::connect(&window, &RowWindowSignals::rowsArrived, &window,
                     [&](int first, int last) { arrived.emplace_back(first, last); });
    window.setSource(namesStartingWith(QStringLiteral("item")));
    EXPECT_TRUE(window.loading());
    ASSERT_TRUE(waitUntil([&] { return !window.loading(); }));

    // The count of every match, but the rows of the first block alone.
    EXPECT_EQ(window.count(), 95);
    EXPECT_EQ(nameAt(window, 0), QStringLiteral("item 0000"));
    EXPECT_EQ(nameAt(window, 9), QStringLiteral("item 0009"));
    EXPECT_EQ(window.peek(10), nullptr);
    EXPECT_EQ(window.keptBlockCount(), 1);

    // A row of another block is read when asked for, with its block.
    EXPECT_EQ(window.at(57), nullptr);
    ASSERT_TRUE(waitUntil([&] { return window.peek(57) != nullptr; }));
    EXPECT_EQ(nameAt(window, 57), QStringLiteral("item 0057"));
    EXPECT_EQ(arrived, (std::vector<std::pair<int, int>>{{50, 59}}));
    // The last block is short.
    window.at(94);
    ASSERT_TRUE(waitUntil([&] { return window.peek(94) != nullptr; }));
    EXPECT_EQ(arrived.back(), std::make_pair(90, 94));

    // Scrolling through the whole list keeps three blocks, the latest asked for.
    for (int row = 0; row < window.count(); row += 10) {
        window.at(row);
        ASSERT_TRUE(waitUntil([&] { return window.peek(row) != nullptr; })) << row;
    }
    EXPECT_EQ(window.keptBlockCount(), 3);
    EXPECT_EQ(window.peek(0), nullptr);
    EXPECT_EQ(nameAt(window, 75), QStringLiteral("item 0075"));
}

// A search typed quickly: the reads of the earlier texts may finish after the
// newest was asked for, and none of them may show.
TEST_F(RowWindowTest, OnlyTheNewestSourceApplies) {
    storeProducts(QStringLiteral("apple "), 30);
    storeProducts(QStringLiteral("banana "), 5);
    RowWindow<QString> window(*db, 10, 3);
    std::vector<int> countsShown;
    QObject::connect(&window, &RowWindowSignals::reset, &window, [&] { countsShown.push_back(window.count()); });

    window.setSource(namesStartingWith(QStringLiteral("a")));
    window.setSource(namesStartingWith(QStringLiteral("ap")));
    window.setSource(namesStartingWith(QStringLiteral("b")));
    ASSERT_TRUE(waitUntil([&] { return !window.loading(); }));
    // Let the earlier reads finish too.
    runTask(db->run([](db::Executor&) {}));

    EXPECT_EQ(countsShown, std::vector<int>{5});
    EXPECT_EQ(window.count(), 5);
    EXPECT_EQ(nameAt(window, 0), QStringLiteral("banana 0000"));

    // A block asked for under an earlier source is dropped as well.
    window.setSource(namesStartingWith(QStringLiteral("apple")));
    ASSERT_TRUE(waitUntil([&] { return !window.loading(); }));
    window.at(25);
    window.setSource(namesStartingWith(QStringLiteral("banana")));
    ASSERT_TRUE(waitUntil([&] { return !window.loading(); }));
    runTask(db->run([](db::Executor&) {}));
    EXPECT_EQ(window.count(), 5);
    EXPECT_EQ(window.keptBlockCount(), 1);
}

// A committed write to a table the reads read: the count and the blocks kept
// are read again, not the whole list.
TEST_F(RowWindowTest, AWriteReadsTheCountAndTheKeptBlocksAgain) {
    storeProducts(QStringLiteral("item "), 40);
    RowWindow<QString> window(*db, 10, 2);
    int resets = 0;
    QObject::connect(&window, &RowWindowSignals::reset, &window, [&] { ++resets; });
    window.setSource(namesStartingWith(QStringLiteral("item")));
    ASSERT_TRUE(waitUntil([&] { return !window.loading(); }));
    window.at(31);
    ASSERT_TRUE(waitUntil([&] { return window.peek(31) != nullptr; }));
    ASSERT_EQ(resets, 1);

    // A rename in a kept block: the same count, the new name.
    db::ProductsCompanion renamed;
    renamed.name = QStringLiteral("item 0031 renamed");
    runTask(db->update(db->products(), db->products().id().equals(QStringLiteral("item 31")), renamed));
    ASSERT_TRUE(waitUntil([&] { return nameAt(window, 31) == QStringLiteral("item 0031 renamed"); }));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(window.keptBlockCount(), 2);

    // A new row changes the count: every row may have moved.
    storeProducts(QStringLiteral("item 00"), 1);
    ASSERT_TRUE(waitUntil([&] { return window.count() == 41; }));
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(nameAt(window, 1), QStringLiteral("item 000000"));

    // Without a source nothing is shown nor read.
    window.clear();
    EXPECT_EQ(window.count(), 0);
    storeProducts(QStringLiteral("item x"), 1);
    runTask(db->run([](db::Executor&) {}));
    EXPECT_EQ(window.count(), 0);
}

// A source whose count costs what a window costs gives both in one read: it
// is taken whenever the first block is read with the count, the count alone
// otherwise.
TEST_F(RowWindowTest, ACountWithTheFirstRowsIsOneRead) {
    storeProducts(QStringLiteral("item "), 25);
    RowWindow<QString> window(*db, 10, 1);
    auto counts = std::make_shared<int>(0);
    auto together = std::make_shared<int>(0);
    RowSource<QString> source = namesStartingWith(QStringLiteral("item"));
    source.count = [counts, count = source.count](db::Executor& ex) {
        ++*counts;
        return count(ex);
    };
    source.countAndFirst = [together, count = source.count, rows = source.rows](db::Executor& ex, qint64 limit) {
        ++*together;
        return std::pair(count(ex), rows(ex, 0, limit));
    };
    window.setSource(source);
    ASSERT_TRUE(waitUntil([&] { return !window.loading(); }));
    EXPECT_EQ(window.count(), 25);
    EXPECT_EQ(nameAt(window, 9), QStringLiteral("item 0009"));
    EXPECT_EQ(*together, 1);
    EXPECT_EQ(*counts, 1);  // the count called by the combined read only

    // A write with the first block kept reads them together again; with
    // another block kept, the count alone.
    storeProducts(QStringLiteral("item a"), 1);
    ASSERT_TRUE(waitUntil([&] { return window.count() == 26; }));
    EXPECT_EQ(*together, 2);
    window.at(21);
    ASSERT_TRUE(waitUntil([&] { return window.peek(21) != nullptr; }));
    ASSERT_EQ(window.keptBlockCount(), 1);
    storeProducts(QStringLiteral("item b"), 1);
    ASSERT_TRUE(waitUntil([&] { return window.count() == 27; }));
    EXPECT_EQ(*together, 2);
    EXPECT_EQ(*counts, 3);
}

// --- Read by the key of the order -------------------------------------------------

// The first slice of the walk gives the first block; the count grows slice by
// slice, each growth told before and after, and every block is read after
// the key of the block before it.
TEST_F(RowWindowTest, AKeyedListCountsInSlicesAndReadsEachBlockAfterTheKeyBeforeIt) {
    storeProducts(QStringLiteral("item "), 45);
    storeProducts(QStringLiteral("other "), 5);
    RowWindow<QString> window(*db, 10, 3);
    window.setScanBudget(12);
    std::vector<std::pair<int, int>> growths;
    std::vector<int> grownCounts;
    int resets = 0;
    QObject::connect(&window, &RowWindowSignals::aboutToGrow, &window,
                     [&](int first, int last) { growths.emplace_back(first, last); });
    QObject::connect(&window, &RowWindowSignals::grown, &window, [&] { grownCounts.push_back(window.count()); });
    QObject::connect(&window, &RowWindowSignals::reset, &window, [&] { ++resets; });

    window.setSource(keyedNamesStartingWith(QStringLiteral("item")));
    EXPECT_TRUE(window.loading());
    ASSERT_TRUE(waitUntil([&] { return !window.loading(); }));
    // The first block is whole before the walk has ended.
    EXPECT_EQ(nameAt(window, 0), QStringLiteral("item 0000"));
    EXPECT_EQ(nameAt(window, 9), QStringLiteral("item 0009"));
    ASSERT_TRUE(waitUntil([&] { return !window.counting(); }));
    EXPECT_EQ(window.count(), 45);
    EXPECT_EQ(resets, 1);
    // 12 rows a slice: 12, 24, 36, 45 (the other names are looked at too).
    EXPECT_EQ(growths, (std::vector<std::pair<int, int>>{{12, 23}, {24, 35}, {36, 44}}));
    EXPECT_EQ(grownCounts, (std::vector<int>{24, 36, 45}));
    EXPECT_EQ(everyRow(window), numbered(QStringLiteral("item "), 0, 45));
}

// A search found in few rows: what the slices find shows as it is found, and
// the list is loading until its end.
TEST_F(RowWindowTest, AKeyedListShowsWhatEachSliceFinds) {
    storeProducts(QStringLiteral("a "), 30);
    storeProducts(QStringLiteral("b "), 3);
    storeProducts(QStringLiteral("c "), 30);
    RowWindow<QString> window(*db, 10, 3);
    window.setScanBudget(20);
    std::vector<int> shown;
    QObject::connect(&window, &RowWindowSignals::reset, &window, [&] { shown.push_back(window.count()); });
    QObject::connect(&window, &RowWindowSignals::grown, &window, [&] { shown.push_back(window.count()); });

    window.setSource(keyedNamesStartingWith(QStringLiteral("b")));
    ASSERT_TRUE(waitUntil([&] { return !window.counting(); }));
    EXPECT_FALSE(window.loading());
    // Nothing in the first slice (rows 1..20), three in the second.
    EXPECT_EQ(shown, (std::vector<int>{0, 3}));
    EXPECT_EQ(everyRow(window), numbered(QStringLiteral("b "), 0, 3));
}

// Rows of equal names are told apart by their order as stored: windows read
// by key neither skip nor repeat one of them.
TEST_F(RowWindowTest, AKeyedListKeepsRowsOfEqualKeysApart) {
    const db::ProductsTable products = db->products();
    runTask(db->transaction([products](db::Executor& ex) {
        for (int i = 0; i < 25; ++i) {
            ex.insert(products, db::ProductsCompanion::insert(QStringLiteral("same-%1").arg(i), "b1", "Same"));
        }
    }));
    RowWindow<QString> window(*db, 10, 3);
    window.setScanBudget(7);
    window.setSource(keyedNamesStartingWith(QStringLiteral("Same")));
    ASSERT_TRUE(waitUntil([&] { return !window.counting(); }));
    EXPECT_EQ(window.count(), 25);
    EXPECT_EQ(everyRow(window), std::vector<QString>(25, QStringLiteral("Same")));
    // Every id once, in the order stored.
    const auto ids = runTask(db->run([](db::Executor& ex) {
        kit::KeysetList list;
        list.table = QStringLiteral("products");
        list.where = QStringLiteral("name = 'Same'");
        list.keyColumns = {QStringLiteral("id"), QStringLiteral("rowid")};
        list.order = {QStringLiteral("name"), QStringLiteral("rowid")};
        list.orderOfKey = {QStringLiteral("'Same'"), QStringLiteral("%2")};
        std::vector<QString> seen;
        kit::RowKey after;
        for (;;) {
            const std::vector<kit::RowKey> keys = list.keysAfter(ex, after, {}, 4);
            if (keys.empty()) break;
            for (const kit::RowKey& key : keys) seen.push_back(db::readText(key.front()));
            after = keys.back();
        }
        return seen;
    }));
    std::vector<QString> expected;
    for (int i = 0; i < 25; ++i) expected.push_back(QStringLiteral("same-%1").arg(i));
    EXPECT_EQ(ids, expected);
}

// Rows inserted and deleted between two windows: the next window starts after
// the last row read, and a write reads the kept blocks and the count again.
TEST_F(RowWindowTest, AKeyedListFollowsRowsInsertedAndDeletedBetweenWindows) {
    storeProducts(QStringLiteral("item "), 40);
    RowWindow<QString> window(*db, 10, 4);
    window.setScanBudget(15);
    int resets = 0;
    QObject::connect(&window, &RowWindowSignals::reset, &window, [&] { ++resets; });
    window.setSource(keyedNamesStartingWith(QStringLiteral("item")));
    ASSERT_TRUE(waitUntil([&] { return !window.counting(); }));
    window.at(25);
    ASSERT_TRUE(waitUntil([&] { return window.peek(25) != nullptr; }));
    EXPECT_EQ(nameAt(window, 25), QStringLiteral("item 0025"));

    // Two rows before the kept block and one in it go, one comes before it.
    const db::ProductsTable products = db->products();
    runTask(db->transaction([products](db::Executor& ex) {
        ex.deleteWhere(products, products.id().isIn(std::vector<QString>{
                                     QStringLiteral("item 3"), QStringLiteral("item 4"), QStringLiteral("item 22")}));
        ex.insert(products, db::ProductsCompanion::insert(QStringLiteral("new"), "b1", "item 0010000"));
    }));
    ASSERT_TRUE(waitUntil([&] { return window.count() == 38; }));
    EXPECT_EQ(resets, 2);
    std::vector<QString> expected = numbered(QStringLiteral("item "), 0, 40);
    expected.erase(std::find(expected.begin(), expected.end(), QStringLiteral("item 0022")));
    expected.erase(std::find(expected.begin(), expected.end(), QStringLiteral("item 0004")));
    expected.erase(std::find(expected.begin(), expected.end(), QStringLiteral("item 0003")));
    expected.insert(std::upper_bound(expected.begin(), expected.end(), QStringLiteral("item 0010000")),
                    QStringLiteral("item 0010000"));
    EXPECT_EQ(everyRow(window), expected);

    // A rename: the same count, the kept row read again in place.
    db::ProductsCompanion renamed;
    renamed.name = QStringLiteral("item 0030 renamed");
    runTask(db->update(db->products(), db->products().id().equals(QStringLiteral("item 30")), renamed));
    ASSERT_TRUE(waitUntil([&] { return nameAt(window, 28) == QStringLiteral("item 0030 renamed"); }));
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(window.count(), 38);
}

// Only the newest source's slices apply, whichever finishes last.
TEST_F(RowWindowTest, AKeyedListTakesOnlyTheNewestSourcesSlices) {
    storeProducts(QStringLiteral("apple "), 30);
    storeProducts(QStringLiteral("banana "), 5);
    RowWindow<QString> window(*db, 10, 3);
    window.setScanBudget(4);
    std::vector<int> countsShown;
    QObject::connect(&window, &RowWindowSignals::reset, &window, [&] { countsShown.push_back(window.count()); });
    window.setSource(keyedNamesStartingWith(QStringLiteral("a")));
    window.setSource(keyedNamesStartingWith(QStringLiteral("b")));
    ASSERT_TRUE(waitUntil([&] { return !window.counting(); }));
    runTask(db->run([](db::Executor&) {}));
    EXPECT_EQ(countsShown, std::vector<int>{0});  // the first slice looks at four apples
    EXPECT_EQ(window.count(), 5);
    EXPECT_EQ(everyRow(window), numbered(QStringLiteral("banana "), 0, 5));

    window.clear();
    EXPECT_EQ(window.count(), 0);
    EXPECT_FALSE(window.counting());
}

}  // namespace
}  // namespace vx
