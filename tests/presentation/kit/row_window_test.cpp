// A long list read a window at a time, over a real database file: the count
// and the first block first, further blocks as they are asked for, only a
// few kept, the newest source alone applied, and a write read again.
#include "presentation/kit/app/row_window.h"

#include "data/local/tables/products_table.h"

#include "device_test.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vx
