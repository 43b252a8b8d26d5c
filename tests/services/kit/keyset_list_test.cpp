// A list read by keyset paging, window after window and in the count's
// slices, gives every row once and in the list's order, ties of equal sort
// values included: newest first means the highest rowid first within a tie,
// and a window or a slice that ends inside a tie goes on with the rest of it.
#include "services/kit/keyset_list.h"

#include "database_test.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

using kit::KeysetList;
using kit::RowKey;
using test::runTask;

// (sort value, rowid) of a listed row.
using Listed = std::pair<qint64, qint64>;

class KeysetListTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
        // Rows of a shop and of another; long ties (five rows of 7, four of 3)
        // and single rows, in an insertion order that is not the sort order.
        runTask(db->run([](db::Executor& ex) {
            ex.execute(QStringLiteral("CREATE TABLE listed (shop TEXT NOT NULL, score INTEGER NOT NULL)"));
            ex.execute(QStringLiteral("CREATE INDEX listed_by_score ON listed (shop, score)"));
            const qint64 scores[] = {7, 3, 9, 7, 7, 3, 1, 7, 3, 9, 5, 7, 3, 2};
            for (const qint64 score : scores) {
                ex.execute(QStringLiteral("INSERT INTO listed (shop, score) VALUES ('s1', ?1)"), {score});
                ex.execute(QStringLiteral("INSERT INTO listed (shop, score) VALUES ('s2', ?1)"), {score + 1});
            }
            return 0;
        }));
    }

    static KeysetList listOf(bool descending, const QString& filter) {
        KeysetList list;
        list.table = QStringLiteral("listed");
        list.index = QStringLiteral("listed_by_score");
        list.where = QStringLiteral("shop = ?1");
        list.keyColumns = {QStringLiteral("score"), QStringLiteral("rowid")};
        list.order = {QStringLiteral("score"), QStringLiteral("rowid")};
        list.orderOfKey = {QStringLiteral("%1"), QStringLiteral("%2")};
        list.descending = descending;
        list.filter = filter;
        list.args = {QStringLiteral("s1")};
        return list;
    }

    // The list as one plain ORDER BY gives it.
    std::vector<Listed> expected(bool descending, const QString& filter) {
        const QString direction = descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
        const QString sql = QStringLiteral("SELECT score, rowid FROM listed WHERE shop = 's1'%1 ORDER BY score %2, rowid %2")
                                .arg(filter.isEmpty() ? QString() : QStringLiteral(" AND (") + filter + u')', direction);
        return runTask(db->run([sql](db::Executor& ex) {
            std::vector<Listed> rows;
            for (const db::ResultRow& r : ex.query(sql)) rows.emplace_back(db::readInteger(r.at(0)), db::readInteger(r.at(1)));
            return rows;
        }));
    }

    static Listed listedOf(const RowKey& key) { return {db::readInteger(key.at(0)), db::readInteger(key.at(1))}; }
};

struct PagingCase {
    const char* what;
    bool descending;
    QString filter;
    qint64 size;  // of a window, and a slice's budget
};

TEST_F(KeysetListTest, WindowsAndSlicesGiveEveryRowOnceInTheOrderOfTheList) {
    const PagingCase cases[] = {
        {"newest first, windows of two inside the ties", true, QString(), 2},
        {"newest first, windows of three", true, QString(), 3},
        {"newest first, one row at a time", true, QString(), 1},
        {"newest first, filtered", true, QStringLiteral("rowid % 3 <> 0"), 2},
        {"oldest first, windows of two", false, QString(), 2},
        {"oldest first, filtered, windows of three", false, QStringLiteral("rowid % 3 <> 0"), 3},
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KeysetList list = listOf(c.descending, c.filter);
        const std::vector<Listed> all = expected(c.descending, c.filter);
        ASSERT_GT(all.size(), 8u);

        // Window after window, each after the last row shown.
        const std::vector<Listed> windows = runTask(db->run([list, size = c.size](db::Executor& ex) {
            std::vector<Listed> rows;
            RowKey after;
            for (int guard = 0; guard < 100; ++guard) {
                const std::vector<RowKey> keys = list.keysAfter(ex, after, {}, size);
                for (const RowKey& key : keys) rows.push_back(listedOf(key));
                if (qint64(keys.size()) < size) break;
                after = keys.back();
            }
            return rows;
        }));
        EXPECT_EQ(windows, all);

        // The count's walk, slice after slice.
        const std::vector<Listed> walked = runTask(db->run([list, size = c.size](db::Executor& ex) {
            std::vector<Listed> rows;
            RowKey after;
            for (int guard = 0; guard < 100; ++guard) {
                const kit::KeyScanEnd end =
                    list.scan(ex, after, size, [&rows](RowKey&& key) { rows.push_back(listedOf(key)); });
                if (end.end) break;
                after = end.resume;
            }
            return rows;
        }));
        EXPECT_EQ(walked, all);

        // A window bounded by a row inside a tie: the rows up to it, it included.
        const Listed bound = all[4];
        const std::vector<Listed> upTo = runTask(db->run([list, bound](db::Executor& ex) {
            std::vector<Listed> rows;
            for (const RowKey& key : list.keysAfter(ex, {}, {bound.first, bound.second}, 1000)) rows.push_back(listedOf(key));
            return rows;
        }));
        EXPECT_EQ(upTo, std::vector<Listed>(all.begin(), all.begin() + 5));
    }
}

}  // namespace
}  // namespace vx
