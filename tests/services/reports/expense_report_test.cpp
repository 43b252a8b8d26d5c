// The expense report over a real database file: the days a range takes, the
// categories in the order they first appear, and the exports.
#include "services/reports/expense_report.h"

#include "pdf_pages.h"
#include "reports_fixture.h"
#include "session_builder.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using reports::ExpenseCategoryTotal;
using reports::ExpenseRange;
using reports::ExpenseReport;
using reports::ExpenseReportService;
using test::amountOf;
using test::runTask;


// Range that load() falls back on. A test that passes no range needs its expenses dated in March
// 2025 to see them.
const ExpenseRange kMarch{QDate(2025, 3, 1), QDate(2025, 3, 31)};

class ExpenseReportTest : public test::ReportsFixture {
protected:
    // Builds a new service on each call and waits for its result, so a load sees the rows written
    // and the user signed in up to that moment.
    ExpenseReport load(const ExpenseRange& range = kMarch) { return runTask(ExpenseReportService(container).load(range)); }

    // An expense created `order` seconds into the day (larger is newer).
    void expense(const QString& id, const QString& type, double amount, const QString& date, int order,
                 const QString& more = {}) {
        // The base second is the same whatever the expense_date, so `order` alone ranks
        // created_at: order 3 gives 1740000003. The date goes in as text, which lets a caller
        // append a time of day.
        sql({QStringLiteral("INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date, created_at) "
                            "VALUES ('%1', 'b1', '%2', %3, '%4', %5)")
                 .arg(id, type)
                 .arg(amount)
                 .arg(date)
                 .arg(1'740'000'000 + order)});
        // `more` is raw SQL assignments for columns the insert leaves unset. Both arguments are
        // filled in one arg() call, so a percent sign inside `more` is not taken for a
        // placeholder.
        if (!more.isEmpty()) sql({QStringLiteral("UPDATE expenses SET %1 WHERE id = '%2'").arg(more, id)});
    }
};

TEST_F(ExpenseReportTest, TheRangeIsTheMonthOfTheDayTheScreenOpens) {
    EXPECT_EQ(reports::monthOf(QDate(2025, 3, 15)), kMarch);
    EXPECT_EQ(reports::expenseRangeText(reports::monthOf(QDate(2025, 3, 15))), "01/03/2025 - 31/03/2025");
    // December's last day has to stay in the same year, although the month after it begins the
    // next one.
    EXPECT_EQ(reports::monthOf(QDate(2025, 12, 2)).to, QDate(2025, 12, 31));
}

TEST_F(ExpenseReportTest, ARangeTakesItsLastDayWholeAndNothingAfter) {
    sql({"INSERT INTO expense_types (id, business_id, name) VALUES ('t1', 'b1', 'Rent')"});
    // The amounts are powers of two, so the total shows which rows counted: 2 + 4 + 8 = 14,
    // without the 1 before the range or the 16 after it.
    expense("before", "t1", 1, "2025-02-28", 1);
    expense("first", "t1", 2, "2025-03-01", 2);
    expense("last", "t1", 4, "2025-03-31", 3);
    // As text this date sorts after "2025-03-31", so a plain comparison with the range's last day
    // would drop it.
    expense("lastWithTime", "t1", 8, "2025-03-31 18:30", 4);
    expense("after", "t1", 16, "2025-04-01", 5);
    const ExpenseReport report = load();
    std::vector<QString> ids;
    for (const reports::ExpenseLine& e : report.expenses) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<QString>{"lastWithTime", "last", "first"}));
    EXPECT_EQ(report.total, amountOf(14));
}

TEST_F(ExpenseReportTest, CategoriesShareNamesAndStandWhereTheirNewestExpenseStands) {
    sql({"INSERT INTO expense_types (id, business_id, name) VALUES ('t1', 'b1', 'Rent')",
         "INSERT INTO expense_types (id, business_id, name) VALUES ('t2', 'b1', 'Rent')",
         "INSERT INTO expense_types (id, business_id, name) VALUES ('t3', 'b1', 'Power')",
         "INSERT INTO expense_types (id, business_id, name) VALUES ('t9', 'b2', 'Elsewhere')"});
    expense("a", "t3", 10, "2025-03-02", 1);
    expense("b", "t1", 20, "2025-03-03", 2);
    expense("c", "t2", 30, "2025-03-04", 3);
    // No expense type has the id 'gone', and the next expense names a type of business b2. Both
    // fall under "Other": 5 + 7 = 12.
    expense("d", "gone", 5, "2025-03-05", 4, "payment_method = 'Cash', description = 'Taxi'");
    expense("e", "t9", 7, "2025-03-06", 5);
    // Uses type t1 but belongs to business b2, so its 500 must reach neither "Rent" nor the total.
    sql({"INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
         "VALUES ('x', 'b2', 't1', 500, '2025-03-10')"});
    const ExpenseReport report = load();
    // Newest first, the expenses run e, d, c, b, a, which meets "Other", then "Rent" (30 + 20 from
    // two types of one name), then "Power".
    EXPECT_EQ(report.categories, (std::vector<ExpenseCategoryTotal>{
                                     {"Other", amountOf(12)}, {"Rent", amountOf(50)}, {"Power", amountOf(10)}}));
    EXPECT_EQ(report.total, amountOf(72));

    const Fmt fmt = Fmt::of(container);
    const std::vector<std::vector<QString>> rows = reports::expenseExportRows(report, fmt);
    // One row for each expense and no heading: rows[0] is e, rows[1] is d.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1], (std::vector<QString>{"Other", "Taxi", "2025-03-05", "Cash", fmt.money(Money::fromReal(5))}));
    EXPECT_EQ(rows[2], (std::vector<QString>{"Rent", "-", "2025-03-04", "-", fmt.money(Money::fromReal(30))}));
    const QStringList lines = reports::expenseReportCsv(rows).split(QLatin1Char('\n'));
    // The heading plus five rows; a line break at the end would make a seventh, empty piece.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Category,Description,Date,Payment,Amount");
    EXPECT_EQ(lines[2], QStringLiteral("\"Other\",\"Taxi\",\"2025-03-05\",\"Cash\",\"%1\"").arg(fmt.money(Money::fromReal(5))));
}

TEST_F(ExpenseReportTest, AnEmptyRangeExportsTheHeaderAloneAndALongOneFlowsOntoPages) {
    EXPECT_EQ(reports::expenseReportCsv(reports::expenseExportRows(load(), Fmt::of(container))),
              "Category,Description,Date,Payment,Amount");
    // The leading @ could make a spreadsheet read the name as a formula; the CSV is expected to
    // put an apostrophe before it.
    sql({"INSERT INTO expense_types (id, business_id, name) VALUES ('t1', 'b1', '@Rent')"});
    for (int i = 0; i < 90; ++i) expense(QStringLiteral("e%1").arg(i), "t1", 1, "2025-03-10", i);
    const std::vector<std::vector<QString>> rows = reports::expenseExportRows(load(), Fmt::of(container));
    EXPECT_TRUE(reports::expenseReportCsv(rows).split(QLatin1Char('\n'))[1].startsWith("\"'@Rent\""));
    test::PdfPages pdf(print::renderPdf(reports::expenseReportDocument(rows)));
    ASSERT_TRUE(pdf.loaded());
    ASSERT_GE(pdf.pageCount(), 2);
    EXPECT_TRUE(pdf.squeezedText(0).startsWith("ExpenseReports"));
    // The heading row again at the top of the next page.
    EXPECT_TRUE(pdf.squeezedText(1).startsWith("CategoryDescriptionDatePaymentAmount"));
}

TEST_F(ExpenseReportTest, AUserWithoutTheRightIsRefused) {
    // Must come before load(), which runs inside the lambda so that refusalOf() can catch the
    // refusal.
    signIn(test::anEmployee());
    EXPECT_EQ(test::refusalOf([&] { load(); }), ExpenseReportService::permissionMessage().toStdString());
}

}  // namespace
}  // namespace vx
