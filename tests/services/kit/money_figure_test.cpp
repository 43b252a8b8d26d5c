// Money figures over stored rows: amounts summed exactly in SQL as units of
// Money, a sum or a product beyond 64 bits reported as beyond range without
// failing its statement, and the figures' own arithmetic in C++.
#include "services/kit/money_figure.h"

#include "database_test.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

namespace vx {
namespace {

using kit::MoneyFigure;
using test::runTask;

// The top of the 64-bit range in units. Its negation is one unit above the lowest 64-bit value,
// which matters to the subtraction case further down.
const Money kLargest = Money::fromUnits(std::numeric_limits<qint64>::max());
const Money kLargestTyped = Money::fromText(u"999,999,999,999.99");
// One of these fits in Money, but two add up to 1,800 trillion and do not, so a pair of rows is
// enough to pass the range.
const Money kNineHundredTrillion = Money::fromWhole(900'000'000'000'000);

// A stored row: its group, its amount (NULL when none) and its quantity.
struct StoredLine {
    QString group;
    std::optional<Money> amount;
    qint64 quantity = 1;
};

// Opens a database for each test and gives it a way to run one statement over rows of its own
// choosing.
class MoneyFigureTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }

    // The lines in a table of their own, then the statement run over it.
    std::vector<db::ResultRow> queryLines(const std::vector<StoredLine>& lines, const QString& sql) {
        return runTask(db->run([lines, sql](db::Executor& ex) {
            // The amount column is REAL, so the sums start from floating-point values as stored,
            // and the SQL under test has to turn them into exact units itself.
            ex.execute(QStringLiteral("CREATE TEMP TABLE lines (grp TEXT, amount REAL, quantity INTEGER)"));
            for (const StoredLine& line : lines)
                ex.execute(QStringLiteral("INSERT INTO lines VALUES (?1, ?2, ?3)"),
                           {line.group, db::toSql(line.amount), line.quantity});
            // The rows are collected before the table is dropped, and the drop lets the next case
            // of the same test create the table again under the same name.
            std::vector<db::ResultRow> rows = ex.query(sql);
            ex.execute(QStringLiteral("DROP TABLE lines"));
            return rows;
        }));
    }
};

// Runs the sum of the amounts and the sum of amount times quantity in one statement, so a product
// beyond range must leave the plain sum beside it intact.
TEST_F(MoneyFigureTest, StoredAmountsAreSummedExactlyOrReportedBeyondRange) {
    const Money tenth = Money::fromText(u"0.1");
    const Money fifth = Money::fromText(u"0.2");
    struct Case {
        const char* what;
        std::vector<StoredLine> lines;
        MoneyFigure amounts;   // the amounts summed
        MoneyFigure products;  // the amounts times their quantities summed
    };
    // In the second case the amounts give 0.1 + 0.2 + 0.1 = 0.4 and the products 0.3 + 0.2 + 0.1 =
    // 0.6. A NULL amount adds nothing whatever its quantity, so the fourth case gives 0.2 and 0.2
    // * 5 = 1. Where 900 trillion is added twice and taken off once, the total is in range again:
    // the final sum decides, not a partial sum on the way.
    const std::vector<Case> cases = {
        {"no rows", {}, Money(), Money()},
        {"tenths and fifths", {{"a", tenth, 3}, {"a", fifth, 1}, {"a", tenth, 1}}, Money::fromText(u"0.4"),
         Money::fromText(u"0.6")},
        // 16 significant digits: a sum in floating point is off by cents.
        {"a hundred of the largest typed amounts",
         std::vector<StoredLine>(100, {"a", kLargestTyped, 1}), kLargestTyped * 100, kLargestTyped * 100},
        {"rows without an amount", {{"a", std::nullopt, 5}, {"a", fifth, 5}}, fifth, Money::fromWhole(1)},
        {"a sum past the range", {{"a", kNineHundredTrillion, 1}, {"a", kNineHundredTrillion, 1}},
         MoneyFigure::beyondRange(), MoneyFigure::beyondRange()},
        {"a sum that passes the range and comes back",
         {{"a", kNineHundredTrillion, 1}, {"a", kNineHundredTrillion, 1}, {"a", -kNineHundredTrillion, 1}},
         kNineHundredTrillion, kNineHundredTrillion},
        {"a product past the range", {{"a", kNineHundredTrillion, 999'999}, {"a", tenth, 1}},
         kNineHundredTrillion + tenth, MoneyFigure::beyondRange()},
    };
    // The amount becomes units before it is multiplied, so the product is formed from units and
    // not from the floating-point amount.
    const QString product = kit::unitsSql(QStringLiteral("amount")) + QStringLiteral(" * quantity");
    const QString sql = QStringLiteral("SELECT %1, %2 FROM lines")
                            .arg(kit::amountSumSql(QStringLiteral("amount")), kit::exactSumSql(product));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<db::ResultRow> rows = queryLines(c.lines, sql);
        // An aggregate without GROUP BY returns one row even over an empty table, so the "no rows"
        // case still has two figures to read, both expected to be zero.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(kit::figureOfUnits(rows[0].at(0)), c.amounts);
        EXPECT_EQ(kit::figureOfUnits(rows[0].at(1)), c.products);
    }
}

TEST_F(MoneyFigureTest, AStoredAmountPastTheRangeIsBeyondRangeNeverTheLargestAmount) {
    // Amounts as the server may send them, past the ±922 trillion Money holds;
    // SQLite alone would cast them to the largest (or smallest) integer.
    const struct {
        const char* what;
        // The largest Money is 922337203685477.5807. Doubles of this size lie 0.125 apart, so
        // 922337203685477.6 is held as 922337203685477.625, just above the limit, while
        // 922337203685477.0 is held exactly and fits.
        double stored;
        bool inRange;
    } cases[] = {
        {"1e15", 1e15, false},
        {"-1e15", -1e15, false},
        {"1e20", 1e20, false},
        {"just past the largest", 922337203685477.6, false},
        {"just within", 922337203685477.0, true},
        {"a plain amount", 1250.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The conversion is run on a single bound value first, so a failure here points at
        // unitsSql and not at the summing.
        const db::SqlValue units = runTask(db->run([stored = c.stored](db::Executor& ex) {
            return ex.query(QStringLiteral("SELECT %1").arg(kit::unitsSql(QStringLiteral("?1"))), {stored}).front().at(0);
        }));
        const MoneyFigure figure = kit::figureOfUnits(units);
        EXPECT_EQ(figure.inRange(), c.inRange);
        // Summed, with another amount or alone, it stays beyond range.
        const db::SqlValue sum = runTask(db->run([stored = c.stored](db::Executor& ex) {
            // The second row of -1 would bring 922337203685477.625 back under the limit if the
            // values were simply added. The sum must still be beyond range, because one of its
            // amounts is.
            return ex.query(QStringLiteral("SELECT %1 FROM (SELECT ?1 AS amount UNION ALL SELECT -1)")
                                .arg(kit::amountSumSql(QStringLiteral("amount"))),
                            {stored})
                .front()
                .at(0);
        }));
        EXPECT_EQ(kit::figureOfUnits(sum).inRange(), c.inRange);
    }
    // The same conversion over a literal in the SQL text instead of a bound parameter, this time
    // checking the exact value and not just the range.
    EXPECT_EQ(kit::figureOfUnits(runTask(db->run([](db::Executor& ex) {
                  return ex.query(QStringLiteral("SELECT %1").arg(kit::unitsSql(QStringLiteral("1250.5")))).front().at(0);
              }))),
              Money::fromText(u"1250.5"));
}

// Both groups come from one statement. "big" adds 900 trillion twice and is beyond range, while
// "small" still has to give 0.1 * 2 + 0.2 * 1 = 0.4.
TEST_F(MoneyFigureTest, AGroupBeyondRangeLeavesTheOtherGroupsOfItsStatement) {
    const std::vector<db::ResultRow> rows =
        queryLines({{"big", kNineHundredTrillion, 1}, {"small", Money::fromText(u"0.1"), 2},
                    {"big", kNineHundredTrillion, 1}, {"small", Money::fromText(u"0.2"), 1}},
                   QStringLiteral("SELECT grp, %1 FROM lines GROUP BY grp")
                       .arg(kit::exactSumSql(kit::unitsSql(QStringLiteral("amount")) + QStringLiteral(" * quantity"))));
    // Keyed by group, since the statement has no ORDER BY and the order of its groups must not
    // matter.
    std::map<QString, MoneyFigure> figures;
    for (const db::ResultRow& row : rows) figures[db::readText(row.at(0))] = kit::figureOfUnits(row.at(1));
    EXPECT_EQ(figures, (std::map<QString, MoneyFigure>{{"big", MoneyFigure::beyondRange()},
                                                       {"small", Money::fromText(u"0.4")}}));
}

// Needs no database, hence a plain TEST without the fixture.
TEST(MoneyFigure, ArithmeticGoesBeyondRangeInsteadOfThrowing) {
    const MoneyFigure beyond = MoneyFigure::beyondRange();
    const Money one = Money::fromUnits(1);
    struct Case {
        const char* what;
        MoneyFigure result;
        MoneyFigure expected;
    };
    // -kLargest less one unit is exactly the lowest 64-bit value, so it takes the second unit to
    // leave the range. Once beyond range a figure stays there: adding zero or subtracting another
    // such figure does not bring it back.
    const Case cases[] = {
        {"a sum in range", MoneyFigure(Money::fromText(u"0.1")) + Money::fromText(u"0.2"), Money::fromText(u"0.3")},
        {"the largest amount and one unit", MoneyFigure(kLargest) + one, beyond},
        {"the lowest amount less one unit", MoneyFigure(-kLargest) - one - one, beyond},
        {"a difference in range", MoneyFigure(kLargest) - kLargest, Money()},
        {"beyond range and any amount", beyond + Money() - beyond, beyond},
        {"a product in range", MoneyFigure::product(Money::fromWhole(900), 999'999), Money::fromWhole(899'999'100)},
        {"a product past the range", MoneyFigure::product(kNineHundredTrillion, 999'999), beyond},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // One figure beyond range among the arguments is enough, and the largest amount itself still
    // counts as in range.
    EXPECT_TRUE(kit::anyBeyondRange(MoneyFigure(), beyond));
    EXPECT_FALSE(kit::anyBeyondRange(MoneyFigure(), MoneyFigure(kLargest)));
}

}  // namespace
}  // namespace vx
