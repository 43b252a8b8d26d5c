// The application's own SQL functions, on every connection it opens.
#include "database_test.h"

#include "data/local/sql_value.h"

#include <variant>

namespace vx::db {
namespace {

using test::runTask;

class SqlFunctionsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }

    // folded_contains(text, needle) as the connection answers it.
    qint64 foldedContains(SqlValue text, const QString& needle) {
        return runTask(db->run([text, needle](Executor& ex) {
            return readValue<qint64>(ex.query(QStringLiteral("SELECT folded_contains(?1, ?2)"), {text, needle})
                                         .front()
                                         .at(0));
        }));
    }
};

// The lists' searches lower-case as the screens do, in every script: SQLite's
// own lower() and LIKE fold ASCII letters alone.
TEST_F(SqlFunctionsTest, FoldedContainsLowersTheTextAsTheScreensDo) {
    struct Case {
        SqlValue text;
        QString needle;  // lower-cased by the caller
        qint64 expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Fresh Milk"), QStringLiteral("milk"), 1},
        {QStringLiteral("Fresh Milk"), QStringLiteral("sh m"), 1},
        {QStringLiteral("Fresh Milk"), QStringLiteral("Milk"), 0},  // the needle is not lowered here
        {QStringLiteral("Fresh Milk"), QStringLiteral("milks"), 0},
        {QStringLiteral("ÉCLAIR AU CAFÉ"), QStringLiteral("éclair"), 1},
        {QStringLiteral("ÉCLAIR AU CAFÉ"), QStringLiteral("café"), 1},
        {QStringLiteral("ΜΈΛΙ"), QStringLiteral("μέλι"), 1},
        {QStringLiteral("Milk"), QStringLiteral("é"), 0},
        {QStringLiteral("Milk"), QString(), 1},
        {SqlValue(), QString(), 1},
        {SqlValue(), QStringLiteral("a"), 0},
        {QString(300, QLatin1Char('A')) + QStringLiteral("B"), QStringLiteral("ab"), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foldedContains(c.text, c.needle), c.expected)
            << sqlValueText(c.text).toStdString() << " / " << c.needle.toStdString();
        if (std::holds_alternative<QString>(c.text)) {
            EXPECT_EQ(std::get<QString>(c.text).toLower().contains(c.needle), c.expected == 1);
        }
    }
}

}  // namespace
}  // namespace vx::db
