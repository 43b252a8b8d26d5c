// The rows that a statement hands over one at a time: each row's values are
// its own, whatever the callee does with the rows before it.
#include "database_test.h"

#include "data/local/sql_value.h"

#include <QByteArray>

#include <limits>
#include <variant>
#include <vector>

namespace vx::db {
namespace {

using test::runTask;

// One column read from rows whose texts grow, shrink, change script and turn
// into other kinds, so that each row's value lands where the previous row's was.
struct ExpectedValue {
    const char* sql;
    SqlValue value;
};

QString utf8(const char* bytes, int size) { return QString::fromUtf8(bytes, size); }

const std::vector<ExpectedValue>& expectedValues() {
    static const std::vector<ExpectedValue> values = {
        {"'branch-long-key'", QStringLiteral("branch-long-key")},
        {"'short'", QStringLiteral("short")},
        {"'Grüße 東京 😀'", QString::fromUtf8("Grüße 東京 😀")},
        {"'abc'", QStringLiteral("abc")},
        {"''", QString::fromUtf8("", 0)},
        {"'x'", QStringLiteral("x")},
        {"NULL", SqlValue{}},
        {"'after null'", QStringLiteral("after null")},
        {"9007199254740993", qint64(9007199254740993LL)},
        {"'after integer'", QStringLiteral("after integer")},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"0.1", 0.1},
        {"X'410042'", utf8("A\0B", 3)},
        {"X'00FF41'", utf8("\0\xff" "A", 3)},
        {"'ascii again, longer than before'", QStringLiteral("ascii again, longer than before")},
        {"'αβγ'", QString::fromUtf8("αβγ")},
        {"'ab'", QStringLiteral("ab")},
    };
    return values;
}

QString valuesSql() {
    QString sql = QStringLiteral("SELECT column1 AS n, column2 AS v, column2 AS w FROM (VALUES ");
    const auto& values = expectedValues();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) sql += QStringLiteral(", ");
        sql += QStringLiteral("(%1, %2)").arg(i).arg(QString::fromUtf8(values[i].sql));
    }
    return sql + QStringLiteral(") ORDER BY n");
}

// A copy of the value that shares no text with it: what a callee that keeps
// nothing saw at the time.
SqlValue ownCopy(const SqlValue& v) {
    const auto* text = std::get_if<QString>(&v);
    if (!text || text->isNull()) return v;
    return QString(text->constData(), text->size());
}

// Same kind, same value, and a text's nullness the same too.
void expectSame(const SqlValue& actual, const SqlValue& expected, std::size_t row) {
    SCOPED_TRACE(testing::Message() << "row " << row << ": " << sqlValueText(expected).toStdString());
    ASSERT_EQ(actual.index(), expected.index());
    EXPECT_EQ(actual, expected);
    if (const auto* text = std::get_if<QString>(&actual)) {
        EXPECT_EQ(text->isNull(), std::get<QString>(expected).isNull());
        EXPECT_EQ(text->size(), std::get<QString>(expected).size());
    }
}

class ExecutorRowsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
};

enum class Callee { readsOnly, keepsValues, keepsRows };

// Whether the callee only reads each row, keeps copies of its values, or
// keeps the rows themselves, every row holds the values of its own step.
TEST_F(ExecutorRowsTest, EachRowHoldsItsOwnValuesWhateverTheCalleeKeeps) {
    for (const Callee callee : {Callee::readsOnly, Callee::keepsValues, Callee::keepsRows}) {
        SCOPED_TRACE(int(callee));
        struct Seen {
            std::vector<SqlValue> atStep;  // as read during the row's own step, copied
            std::vector<SqlValue> kept;    // copies, looked at after the last step
            std::vector<ResultRow> rows;   // the rows themselves, kept
        };
        const Seen seen = runTask(db->run([callee](Executor& ex) {
            Seen s;
            ex.forEachRow(valuesSql(), {}, [&](ResultRow&& row) {
                s.atStep.push_back(ownCopy(row.at(QStringLiteral("v"))));
                EXPECT_EQ(row.at(1), row.at(2));
                if (callee == Callee::keepsValues) s.kept.push_back(row.at(1));
                if (callee == Callee::keepsRows) s.rows.push_back(std::move(row));
            });
            return s;
        }));
        const auto& expected = expectedValues();
        ASSERT_EQ(seen.atStep.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) expectSame(seen.atStep[i], expected[i].value, i);
        if (callee == Callee::keepsValues) {
            ASSERT_EQ(seen.kept.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) expectSame(seen.kept[i], expected[i].value, i);
        }
        if (callee == Callee::keepsRows) {
            ASSERT_EQ(seen.rows.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(readInteger(seen.rows[i].at(QStringLiteral("n"))), qint64(i));
                expectSame(seen.rows[i].at(QStringLiteral("v")), expected[i].value, i);
                expectSame(seen.rows[i].at(2), expected[i].value, i);
            }
        }
    }
}

// A statement run again after a callee kept some of its texts reads the same
// rows afresh; the texts kept stay as they were.
TEST_F(ExecutorRowsTest, TextsKeptFromOneRunStayAsTheyWereThroughTheNext) {
    const auto [first, again] = runTask(db->run([](Executor& ex) {
        std::vector<QString> firstRun;
        std::vector<SqlValue> secondRun;
        ex.forEachRow(valuesSql(), {}, [&](ResultRow&& row) {
            if (const auto* text = std::get_if<QString>(&row.at(1))) firstRun.push_back(*text);
        });
        for (const ResultRow& row : ex.query(valuesSql())) secondRun.push_back(row.at(1));
        return std::pair(firstRun, secondRun);
    }));
    const auto& expected = expectedValues();
    std::vector<QString> texts;
    for (const auto& e : expected) {
        if (const auto* text = std::get_if<QString>(&e.value)) texts.push_back(*text);
    }
    EXPECT_EQ(first, texts);
    ASSERT_EQ(again.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expectSame(again[i], expected[i].value, i);
}

}  // namespace
}  // namespace vx::db
