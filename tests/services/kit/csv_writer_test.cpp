// The comma-separated text of the exports.
#include "services/kit/csv_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace vx {
namespace {

// One cell and the exact text it must encode to. The name is also used as the last part of the
// test's name, so it must be unique and made of letters, digits or underscores only.
struct CellCase {
    const char* name;
    CsvCell cell;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CellCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class CsvCellTest : public testing::TestWithParam<CellCase> {};

TEST_P(CsvCellTest, EncodesTheCell) { EXPECT_EQ(GetParam().cell.encoded(), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cells, CsvCellTest,
    testing::Values(
        CellCase{"PlainText", CsvCell::text(QStringLiteral("Acme Ltd")), QStringLiteral("\"Acme Ltd\"")},
        CellCase{"Empty", CsvCell::text(QString()), QStringLiteral("\"\"")},
        CellCase{"CommaStaysInOneCell", CsvCell::text(QStringLiteral("Okello, Ann")), QStringLiteral("\"Okello, Ann\"")},
        CellCase{"QuotesDoubled", CsvCell::text(QStringLiteral("The \"Big\" Shop")),
                 QStringLiteral("\"The \"\"Big\"\" Shop\"")},
        CellCase{"LineFeedKeptInside", CsvCell::text(QStringLiteral("a\nb")), QStringLiteral("\"a\nb\"")},
        CellCase{"Equals", CsvCell::text(QStringLiteral("=SUM(A1:A2)")), QStringLiteral("\"'=SUM(A1:A2)\"")},
        CellCase{"Plus", CsvCell::text(QStringLiteral("+256700000000")), QStringLiteral("\"'+256700000000\"")},
        CellCase{"Minus", CsvCell::text(QStringLiteral("-2+3")), QStringLiteral("\"'-2+3\"")},
        CellCase{"At", CsvCell::text(QStringLiteral("@cmd")), QStringLiteral("\"'@cmd\"")},
        CellCase{"Tab", CsvCell::text(QStringLiteral("\t=1")), QStringLiteral("\"'\t=1\"")},
        CellCase{"CarriageReturn", CsvCell::text(QStringLiteral("\r=1")), QStringLiteral("\"'\r=1\"")},
        CellCase{"FormulaWithQuotes", CsvCell::text(QStringLiteral("=\"x\"")), QStringLiteral("\"'=\"\"x\"\"\"")},
        CellCase{"LoneDashIsNothingHere", CsvCell::text(QStringLiteral("-")), QStringLiteral("\"-\"")},
        CellCase{"MarkLaterInTheText", CsvCell::text(QStringLiteral("A=B-C")), QStringLiteral("\"A=B-C\"")},
        CellCase{"LeadingBlankIsText", CsvCell::text(QStringLiteral(" =1")), QStringLiteral("\" =1\"")},
        CellCase{"AmountTwoDecimals", CsvCell::amount(Money::fromReal(120.5)), QStringLiteral("\"120.50\"")},
        CellCase{"AmountWhole", CsvCell::amount(Money::fromWhole(1234567)), QStringLiteral("\"1234567.00\"")},
        CellCase{"AmountZero", CsvCell::amount(Money()), QStringLiteral("\"0.00\"")},
        CellCase{"AmountRoundsHalfAway", CsvCell::amount(Money::fromReal(0.125)), QStringLiteral("\"0.13\"")},
        CellCase{"NegativeAmountIsANumber", CsvCell::amount(Money::fromReal(-12.5)), QStringLiteral("\"-12.50\"")},
        CellCase{"SmallNegativeAmount", CsvCell::amount(Money::fromReal(-0.05)), QStringLiteral("\"-0.05\"")},
        CellCase{"NegativeRoundsToZero", CsvCell::amount(Money::fromReal(-0.004)), QStringLiteral("\"0.00\"")},
        CellCase{"Number", CsvCell::number(12), QStringLiteral("\"12\"")},
        CellCase{"NegativeNumber", CsvCell::number(-3), QStringLiteral("\"-3\"")}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// The same rules across whole rows: the phone's plus sign gets the apostrophe, the negative
// balance does not, and the empty phone still fills its column.
TEST(CsvWriterTest, HeaderUnquotedRowsJoinedByLineFeedsWithoutATrailingOne) {
    CsvWriter writer({QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Balance")});
    writer.addRow({CsvCell::text(QStringLiteral("Ann \"A\" Okello")), CsvCell::text(QString()),
                   CsvCell::amount(Money::fromReal(100))});
    writer.addRow({CsvCell::text(QStringLiteral("Bob, Jr")), CsvCell::text(QStringLiteral("+256 700")),
                   CsvCell::amount(Money::fromReal(-0.5))});
    EXPECT_EQ(writer.text(), QStringLiteral("Name,Phone,Balance\n"
                                            "\"Ann \"\"A\"\" Okello\",\"\",\"100.00\"\n"
                                            "\"Bob, Jr\",\"'+256 700\",\"-0.50\""));
}

// No line feed follows the header when there is no row to separate from it.
TEST(CsvWriterTest, WithoutRowsIsTheHeaderAlone) {
    CsvWriter writer({QStringLiteral("Customer"), QStringLiteral("Invoice")});
    EXPECT_EQ(writer.text(), QStringLiteral("Customer,Invoice"));
}

TEST(CsvWriterTest, TheLargestAmountsKeepEveryDigit) {
    // A unit is a ten-thousandth, so dropping the last two digits of the largest qint64 leaves
    // whole cents and nothing to round. A double could not carry this value: near it, neighbouring
    // doubles are 0.125 apart.
    const Money largest = Money::fromUnits(std::numeric_limits<qint64>::max() / 100 * 100);
    EXPECT_EQ(CsvWriter::amountText(largest), QStringLiteral("922337203685477.58"));
    // The negation cannot overflow, as the qint64 range reaches one further below zero than above
    // it.
    EXPECT_EQ(CsvWriter::amountText(-largest), QStringLiteral("-922337203685477.58"));
}

}  // namespace
}  // namespace vx
