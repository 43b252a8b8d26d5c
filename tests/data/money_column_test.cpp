// Money at the SQL edges: bound as REAL, read back from REAL, INTEGER and
// text, sums that match SQLite's own over the same rows to the cent, and the
// aggregate exact_sum() that sums integers exactly without failing.
#include "data/local/errors.h"
#include "data/local/executor.h"
#include "data/local/tables/invoices_table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace vx::db {
namespace {

// A database in memory with an executor over it.
class MemoryDatabase {
public:
    MemoryDatabase() {
        sqlite3_open(":memory:", &handle_);
        executor_ = std::make_unique<Executor>(handle_);
    }
    ~MemoryDatabase() {
        executor_.reset();
        sqlite3_close(handle_);
    }
    Executor& ex() { return *executor_; }
    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_ = nullptr;
    std::unique_ptr<Executor> executor_;
};

TEST(MoneyColumn, IsBoundAsRealAndReadBackUnchanged) {
    MemoryDatabase memory;
    Executor& ex = memory.ex();
    ex.execute(QStringLiteral("CREATE TABLE \"prices\" (\"id\" INTEGER NOT NULL, \"price\" REAL NOT NULL)"));
    const Money amounts[] = {Money::fromReal(0.1) + Money::fromReal(0.2), Money::fromText(u"1.005"),
                             Money::fromWhole(1'000'000'000'000), Money::fromText(u"-2,500.75"), Money()};
    qint64 id = 0;
    for (const Money& m : amounts) {
        const SqlValue bound = toSql(m);
        ASSERT_TRUE(std::holds_alternative<double>(bound));
        ex.execute(QStringLiteral("INSERT INTO \"prices\" VALUES (?, ?)"), {++id, bound});
    }
    const auto rows = ex.query(QStringLiteral("SELECT \"price\", typeof(\"price\") AS kind FROM \"prices\" ORDER BY \"id\""));
    ASSERT_EQ(rows.size(), std::size(amounts));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(amounts[i].toText().toStdString());
        EXPECT_EQ(readText(rows[i].at(QStringLiteral("kind"))), QStringLiteral("real"));
        EXPECT_EQ(readValue<Money>(rows[i].at(QStringLiteral("price"))), amounts[i]);
    }
}

TEST(MoneyColumn, ReadsWholeNumbersAndTextsAndRefusesWhatIsNoAmount) {
    EXPECT_EQ(readMoney(SqlValue(qint64(1500))), Money::fromWhole(1500));
    EXPECT_EQ(readMoney(SqlValue(QStringLiteral("12.50"))), Money::fromCents(1250));
    EXPECT_EQ(readMoney(SqlValue(0.30000000000000004)), Money::fromReal(0.3));
    const SqlValue refused[] = {SqlValue{}, SqlValue(QStringLiteral("twelve")),
                                SqlValue(std::numeric_limits<double>::quiet_NaN()), SqlValue(1e300),
                                SqlValue(std::numeric_limits<qint64>::max())};
    for (const SqlValue& v : refused) {
        SCOPED_TRACE(sqlValueText(v).toStdString());
        EXPECT_THROW(readMoney(v), FormatError);
    }
    EXPECT_EQ(textOf(Money::fromCents(-1050)), QStringLiteral("-10.5"));
}

// An amount past Money's range (as the server may store one) is told apart
// from a value that is no amount; a list's read takes its row all the same,
// that amount as 0 and named, and still fails on what is no amount.
TEST(MoneyColumn, AnAmountPastTheRangeIsToldApartAndAListStillReadsItsRow) {
    const struct {
        SqlValue value;
        bool beyondRange;
    } cases[] = {
        {SqlValue(1e16), true},
        {SqlValue(-1e20), true},
        {SqlValue(922337203685477.6), true},
        {SqlValue(std::numeric_limits<double>::infinity()), true},
        {SqlValue(std::numeric_limits<qint64>::max()), true},
        {SqlValue(QStringLiteral("922337203685478")), true},
        {SqlValue(QStringLiteral("1e20")), true},
        {SqlValue(922337203685477.0), false},
        {SqlValue(1500.25), false},
        {SqlValue(qint64(-15)), false},
        {SqlValue(QStringLiteral("12.50")), false},
        {SqlValue(QStringLiteral("twelve")), false},
        {SqlValue(QStringLiteral("1e5")), false},
        {SqlValue(std::numeric_limits<double>::quiet_NaN()), false},
        {SqlValue{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sqlValueText(c.value).toStdString());
        EXPECT_EQ(isAmountBeyondRange(c.value), c.beyondRange);
    }

    MemoryDatabase memory;
    Executor& ex = memory.ex();
    const InvoicesTable invoices;
    ex.execute(invoices.createTableSql());
    ex.execute(QStringLiteral("INSERT INTO invoices (id, business_id, invoice_number, issue_date, total_amount, "
                              "tax_amount, grand_total) VALUES ('big', 'b1', 'INV-1', '2026-03-01', 5, -1e20, 1e16), "
                              "('small', 'b1', 'INV-2', '2026-03-01', 7, 0, 7.5)"));
    const auto rows = ex.query(QStringLiteral("SELECT * FROM invoices ORDER BY id"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_THROW(invoices.map(rows[0]), FormatError);
    QStringList beyondRange;
    const Invoice big = mapAmountsInRange(invoices, rows[0], beyondRange);
    EXPECT_EQ(beyondRange, QStringList({"tax_amount", "grand_total"}));
    EXPECT_EQ(big.id, "big");
    EXPECT_EQ(big.totalAmount, Money::fromWhole(5));
    EXPECT_EQ(big.taxAmount, Money());
    EXPECT_EQ(big.grandTotal, Money());
    beyondRange.clear();
    EXPECT_EQ(mapAmountsInRange(invoices, rows[1], beyondRange), invoices.map(rows[1]));
    EXPECT_TRUE(beyondRange.isEmpty());

    ex.execute(QStringLiteral("UPDATE invoices SET grand_total = 'twelve' WHERE id = 'big'"));
    const auto again = ex.query(QStringLiteral("SELECT * FROM invoices WHERE id = 'big'"));
    EXPECT_THROW(mapAmountsInRange(invoices, again.front(), beyondRange), FormatError);
}

TEST(MoneyColumn, KindIsRealAndConditionsBindTheReal) {
    static const ColumnInfo price{"price", "price", ColumnKind::Money, false, "0.0", nullptr, false};
    EXPECT_EQ(price.definitionSql(), QStringLiteral("\"price\" REAL NOT NULL DEFAULT 0.0"));
    const Column<Money> column(&price, QStringLiteral("prices"));
    const Expr cheap = column.isSmallerThanValue(Money::fromText(u"0.3"));
    EXPECT_EQ(cheap.sql(), QStringLiteral("\"prices\".\"price\" < ?"));
    ASSERT_EQ(cheap.args().size(), 1u);
    EXPECT_EQ(cheap.args().front(), SqlValue(0.3));
}

// A million small lines, as a ledger or a day of sales has them: summed as
// Money they match SQLite's SUM of the same REAL rows to the cent, and summing
// the rows read back gives the exact total again.
TEST(MoneyColumn, AMillionSmallLinesSumToTheCentAsSqliteSumsThem) {
    MemoryDatabase memory;
    Executor& ex = memory.ex();
    ex.execute(QStringLiteral("CREATE TABLE \"lines\" (\"amount\" REAL NOT NULL)"));

    // One prepared statement of a thousand rows, a thousand times, in one
    // transaction: the system's SQLite has no lookaside memory, and a
    // statement per row would spend its time in the sanitiser's allocator.
    constexpr int kRowsPerInsert = 1'000;
    constexpr int kLines = 1'000 * kRowsPerInsert;
    QByteArray sql = "INSERT INTO \"lines\" VALUES (?)";
    for (int k = 1; k < kRowsPerInsert; ++k) sql += ", (?)";
    Money written;
    qint64 cents = 0;
    ex.transaction([&] {
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(memory.handle(), sql.constData(), -1, &insert, nullptr), SQLITE_OK);
        quint32 seed = 12345;
        for (int i = 0; i < kLines; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Mostly up to 999.99, every tenth line a refund, and the awkward tenths.
            qint64 lineCents = qint64(seed >> 8) % 100'000;
            if (i % 10 == 3) lineCents = -lineCents;
            if (i % 7 == 0) lineCents = 10;
            if (i % 11 == 0) lineCents = 20;
            const Money amount = Money::fromCents(lineCents);
            written += amount;
            cents += lineCents;
            sqlite3_bind_double(insert, i % kRowsPerInsert + 1, std::get<double>(toSql(amount)));
            if (i % kRowsPerInsert == kRowsPerInsert - 1) {
                ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
    });
    ASSERT_EQ(written, Money::fromCents(cents));

    const auto sums = ex.query(QStringLiteral("SELECT SUM(\"amount\") AS total, COUNT(*) AS lines FROM \"lines\""));
    ASSERT_EQ(readInteger(sums.front().at(QStringLiteral("lines"))), kLines);
    EXPECT_EQ(readMoney(sums.front().at(QStringLiteral("total"))).roundedToCents(), written);

    Money read;
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(memory.handle(), "SELECT \"amount\" FROM \"lines\"", -1, &select, nullptr), SQLITE_OK);
    while (sqlite3_step(select) == SQLITE_ROW) read += readMoney(SqlValue(sqlite3_column_double(select, 0)));
    sqlite3_finalize(select);
    EXPECT_EQ(read, written);
}

// exact_sum() over the values of one column: an INTEGER while the sum fits in
// 64 bits (its partial sums may pass them), a REAL once it does not or once a
// value is no integer; NULLs are skipped and no rows give 0.
TEST(ExactSum, GivesAnIntegerOnlyWhenTheSumIsExact) {
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    struct Case {
        const char* what;
        std::vector<SqlValue> values;
        SqlValue expected;
    };
    const std::vector<Case> cases = {
        {"no rows", {}, qint64(0)},
        {"nulls only", {SqlValue{}, SqlValue{}}, qint64(0)},
        {"integers", {qint64(3), SqlValue{}, qint64(-5), qint64(4)}, qint64(2)},
        {"up to the largest integer", {kLargest - 1, qint64(1)}, kLargest},
        {"past it and back", {kLargest, kLargest, -kLargest}, kLargest},
        {"past it", {kLargest, qint64(1)}, 9223372036854775808.0},
        {"below the lowest", {-kLargest, qint64(-2)}, -9223372036854775809.0},
        {"a real among integers", {qint64(1), 2.5}, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDatabase memory;
        Executor& ex = memory.ex();
        ex.execute(QStringLiteral("CREATE TABLE \"v\" (\"x\")"));
        for (const SqlValue& v : c.values) ex.execute(QStringLiteral("INSERT INTO \"v\" VALUES (?)"), {v});
        const auto rows = ex.query(QStringLiteral("SELECT exact_sum(\"x\") FROM \"v\""));
        EXPECT_EQ(rows.front().at(0), c.expected);
        // As a window function over every row, each row sees the same sum;
        // over a sliding frame, values leave the sum as exactly as they came.
        const auto windowed = ex.query(QStringLiteral("SELECT exact_sum(\"x\") OVER () FROM \"v\""));
        for (const auto& row : windowed) EXPECT_EQ(row.at(0), c.expected);
    }
}

TEST(ExactSum, ASlidingFrameTakesValuesOutExactly) {
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    MemoryDatabase memory;
    Executor& ex = memory.ex();
    ex.execute(QStringLiteral("CREATE TABLE \"v\" (\"n\" INTEGER, \"x\")"));
    const std::vector<SqlValue> values = {kLargest, kLargest, qint64(-3), 0.5, qint64(7)};
    for (std::size_t i = 0; i < values.size(); ++i)
        ex.execute(QStringLiteral("INSERT INTO \"v\" VALUES (?, ?)"), {qint64(i), values[i]});
    const auto rows = ex.query(QStringLiteral(
        "SELECT exact_sum(\"x\") OVER (ORDER BY \"n\" ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM \"v\" "
        "ORDER BY \"n\""));
    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[0].at(0), SqlValue(kLargest));
    EXPECT_EQ(rows[1].at(0), SqlValue(18446744073709551614.0));  // past 64 bits
    EXPECT_EQ(rows[2].at(0), SqlValue(kLargest - 3));            // back within them once the first left
    EXPECT_EQ(rows[3].at(0), SqlValue(-2.5));                   // a real in the frame
    EXPECT_EQ(rows[4].at(0), SqlValue(7.5));
}

}  // namespace
}  // namespace vx::db
