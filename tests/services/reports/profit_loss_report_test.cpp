// The profit and loss over a real database file: a small business whose
// orders, invoices, products, expenses and supplier invoices include rows
// that must not count (unpaid, deleted, cancelled, branch stock requests,
// other businesses); the figures worked out by hand.
#include "services/reports/profit_loss_report.h"

#include "pdf_pages.h"
#include "reports_fixture.h"
#include "session_builder.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using reports::ExpenseShare;
using reports::ProfitAndLoss;
using reports::ProfitLossService;
using test::amountOf;
using test::runTask;


// Gives the tests one stored day of trade and a way to read the report through the signed-in
// session. Nothing is stored unless a test asks for it, so the empty business can be tested as
// well.
class ProfitLossReportTest : public test::ReportsFixture {
protected:
    // Goes through the service and the container's session, so the user's rights apply: for a user
    // without them the call fails and returns no figures.
    ProfitAndLoss load() { return runTask(ProfitLossService(container).load()); }

    // Next to the rows that count, nearly each kind has a twin that must not, with an amount of
    // its own. A twin counted by mistake then shows in the figure it touches. Of the orders, o1
    // and o7 are sales and o6 is a return; of the invoices only i1 counts.
    void storeDayOfTrade() {
        // The stock of b1 is 30 x 10 + 40 x 5 = 500 in 15 units. The deleted p3 would add 9,900
        // and the other business's p9 1,000.
        sql({
            "INSERT INTO products (id, business_id, name, cost_price, quantity) VALUES ('p1', 'b1', 'Soap', 30, 10)",
            "INSERT INTO products (id, business_id, name, cost_price, quantity) VALUES ('p2', 'b1', 'Salt', 40, 5)",
            "INSERT INTO products (id, business_id, name, cost_price, quantity, is_deleted) "
            "VALUES ('p3', 'b1', 'Old', 99, 100, 1)",
            "INSERT INTO products (id, business_id, name, cost_price, quantity) VALUES ('p9', 'b2', 'Far', 1000, 1)",
        });
        // A sale of two items less 20, one costed by its product.
        order("o1", "POS-1", 20, {}, {{100, 1, 0}, {100, 1, 25}});
        // Items are given as price, quantity and cost, with a product number after them where it
        // is not p1. A cost of 0 means that the item has none of its own and the product's is
        // used.
        order("o2", "POS-2", 0, "payment_status = 'unpaid'", {{500, 1, 10}});
        order("o3", "POS-3", 0, "is_deleted = 1", {{500, 1, 10}});
        order("o4", "POS-4", 0, "status = 'cancelled'", {{500, 1, 10}});
        // Paid and not deleted: the BORD- number alone marks it as a branch's stock request and
        // keeps its 700 out of the sales.
        order("o5", "BORD-5", 0, {}, {{700, 1, 10}});
        // Counts as a return of 50 and takes its cost of 20 back out of the cost of goods sold.
        order("o6", "RET-6", 0, "is_return = 1", {{50, 1, 20}});
        // Costed by a deleted product: nothing.
        order("o7", "POS-7", 0, {}, {{60, 2, 0, 3}});
        // The last argument puts the order in another business.
        order("o8", "POS-8", 0, {}, {{1000, 1, 1}}, QStringLiteral("b2"));
        // i1 sells 2 x 250 = 500 less 50, so its grand total of 450 already has the discount taken
        // off. Two expense types share the name Rent, e4 points to a type that does not exist, and
        // s1 is paid 50 beyond its total; each tests a rule of its own.
        sql({
            "INSERT INTO invoices (id, business_id, invoice_number, issue_date, grand_total, discount_amount, status) "
            "VALUES ('i1', 'b1', 'INV-1', '2026-05-01', 450, 50, 'sent')",
            "INSERT INTO invoice_items (id, invoice_id, product_id, description, quantity, unit_price) "
            "VALUES ('i1-0', 'i1', 'p2', 'Salt', 2, 250)",
            "INSERT INTO invoices (id, business_id, invoice_number, issue_date, grand_total, status) "
            "VALUES ('i2', 'b1', 'INV-2', '2026-05-01', 300, 'cancelled')",
            "INSERT INTO invoice_items (id, invoice_id, product_id, description, quantity, unit_price) "
            "VALUES ('i2-0', 'i2', 'p1', 'Soap', 1, 300)",
            "INSERT INTO invoices (id, business_id, invoice_number, issue_date, grand_total, status, is_deleted) "
            "VALUES ('i3', 'b1', 'INV-3', '2026-05-01', 200, 'sent', 1)",
            "INSERT INTO invoice_items (id, invoice_id, product_id, description, quantity, unit_price) "
            "VALUES ('i3-0', 'i3', 'p1', 'Soap', 5, 40)",
            "INSERT INTO invoices (id, business_id, invoice_number, issue_date, grand_total, status) "
            "VALUES ('i4', 'b2', 'INV-4', '2026-05-01', 900, 'sent')",
            "INSERT INTO expense_types (id, business_id, name) VALUES ('t1', 'b1', 'Rent')",
            "INSERT INTO expense_types (id, business_id, name) VALUES ('t2', 'b1', 'Rent')",
            "INSERT INTO expense_types (id, business_id, name) VALUES ('t3', 'b1', 'Power')",
            "INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
            "VALUES ('e1', 'b1', 't1', 100, '2026-05-01')",
            "INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
            "VALUES ('e2', 'b1', 't2', 50, '2026-05-01')",
            "INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
            "VALUES ('e3', 'b1', 't3', 200, '2026-05-01')",
            "INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
            "VALUES ('e4', 'b1', 'gone', 30, '2026-05-01')",
            "INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
            "VALUES ('e5', 'b2', 't1', 999, '2026-05-01')",
            "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, total_amount, "
            "paid_amount) VALUES ('s1', 'b1', 'x', 'S-1', '2026-05-01', 100, 150)",
            "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, total_amount, "
            "paid_amount) VALUES ('s2', 'b1', 'x', 'S-2', '2026-05-01', 200, 50)",
            "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, total_amount, "
            "paid_amount, is_deleted) VALUES ('s3', 'b1', 'x', 'S-3', '2026-05-01', 500, 0, 1)",
        });
    }
};

TEST_F(ProfitLossReportTest, AnEmptyBusinessShowsZeroEverywhere) {
    const ProfitAndLoss f = load();
    // Compares the whole result with a default one, so a field that is not zero without data fails
    // here.
    EXPECT_EQ(f, ProfitAndLoss{});
    EXPECT_EQ(f.netProfit(), kit::MoneyFigure());
    // Zero is not a loss.
    EXPECT_FALSE(reports::isBelowZero(f.netProfit()));
}

TEST_F(ProfitLossReportTest, ADayOfTradeCountsSalesOnceAndCostsOnlyWhatWasSold) {
    storeDayOfTrade();
    const ProfitAndLoss f = load();
    // Sales after their discounts: 180 + 120 (orders) + 450 (the invoice).
    EXPECT_EQ(f.sales, amountOf(750));
    // 20 on o1 and 50 on i1.
    EXPECT_EQ(f.discounts, amountOf(70));
    EXPECT_EQ(f.returns, amountOf(50));
    // Total sales are shown before discounts: 750 + 70 = 820.
    EXPECT_EQ(f.totalSales(), amountOf(820));
    // Returns of 50 and discounts of 70. Taking these 120 from the 820 gives the revenue of 700.
    EXPECT_EQ(f.returnsAndDiscounts(), amountOf(120));
    // Each discount lowers the revenue once.
    EXPECT_EQ(f.revenue(), amountOf(700));
    // 30 (product's cost) + 25 + 0 (deleted product) - 20 (the return) + 2 x 40 (the invoice).
    EXPECT_EQ(f.cogs, amountOf(115));
    // 700 - 115.
    EXPECT_EQ(f.grossProfit(), amountOf(585));
    // The two types named Rent are joined into one share, 100 + 50, and the expense with no known
    // type goes under Other. The shares run from the largest to the smallest here, although Rent
    // was stored first.
    EXPECT_EQ(f.expenseBreakdown, (std::vector<ExpenseShare>{{"Power", amountOf(200)},
                                                             {"Rent", amountOf(150)},
                                                             {"Other", amountOf(30)}}));
    // 200 + 150 + 30. Supplier invoices are left out and have figures of their own below.
    EXPECT_EQ(f.totalExpenses, amountOf(380));
    // 585 - 380.
    EXPECT_EQ(f.netProfit(), amountOf(205));
    // The totals of s1 and s2, 100 + 200, whether paid or not.
    EXPECT_EQ(f.newStock, amountOf(300));
    // What was really paid, 150 + 50, so the excess on s1 is included. That is why paid and
    // balance together (350) come to more than the new stock (300).
    EXPECT_EQ(f.supplierPaid, amountOf(200));
    // What remains unpaid per invoice: 0 on the one paid beyond its total, 150 on the other.
    EXPECT_EQ(f.supplierBalance, amountOf(150));
    EXPECT_EQ(f.inventoryValue, amountOf(500));
    EXPECT_EQ(f.inventoryUnits, 15);
    EXPECT_FALSE(f.anyBeyondRange());
}

TEST_F(ProfitLossReportTest, ReturnsBeyondTheSalesLeaveNoRevenueAndALoss) {
    sql({"INSERT INTO products (id, business_id, name, cost_price, quantity) VALUES ('p1', 'b1', 'Soap', 5, 1)"});
    order("o1", "POS-1", 0, {}, {{10, 1, 0}});
    // No is_return flag is set on this order; its RET- number alone makes it a return.
    order("o2", "RET-2", 0, {}, {{100, 1, 1}});
    const ProfitAndLoss f = load();
    // 10 of sales less 100 of returns would be -90, but revenue stops at zero.
    EXPECT_EQ(f.revenue(), kit::MoneyFigure());
    // The cost is 5 for the sale, from the product, less 1 for the return, so 4. With the revenue
    // held at zero the result is 0 - 4 = -4, not -94.
    EXPECT_EQ(f.grossProfit(), amountOf(-4));
    EXPECT_TRUE(reports::isBelowZero(f.netProfit()));
}

TEST_F(ProfitLossReportTest, AFigureBeyondRangeLeavesTheOthersStanding) {
    storeDayOfTrade();
    // Price times quantity is about 9 x 10^20, more than a signed 64-bit integer can hold (about
    // 9.2 x 10^18). Both factors are ordinary values on their own; only the product goes beyond
    // the range.
    order("huge", "POS-9", 0, {}, {{900'000'000'000'000.0, 999'999, 0}});
    const ProfitAndLoss f = load();
    // Being beyond range passes on to what is worked out from the figure: from the sales to the
    // revenue and on to the net profit.
    EXPECT_FALSE(f.sales.inRange());
    EXPECT_FALSE(f.revenue().inRange());
    EXPECT_FALSE(f.netProfit().inRange());
    // Stock and expenses do not depend on the sales and keep the values of the ordinary day.
    EXPECT_EQ(f.inventoryValue, amountOf(500));
    EXPECT_EQ(f.totalExpenses, amountOf(380));
    EXPECT_TRUE(f.anyBeyondRange());
    const std::vector<std::vector<QString>> rows = reports::profitLossRows(f, Fmt::of(container));
    // The row stays in its place with a text instead of an amount, so neither a wrong number nor a
    // gap is shown.
    EXPECT_EQ(rows[0][1], kit::beyondRangeText());
}

TEST_F(ProfitLossReportTest, AUserWithoutTheRightIsRefused) {
    signIn(test::anEmployee());
    // The message is compared too, so a failure for another reason does not pass as a refusal.
    EXPECT_EQ(test::refusalOf([&] { load(); }), ProfitLossService::permissionMessage().toStdString());
}

TEST_F(ProfitLossReportTest, TheExportsHoldEveryRowInTheSessionsCurrency) {
    storeDayOfTrade();
    // Renames the Power type, whose share is 200, to a text a spreadsheet would run. Its amount
    // stays the same, which lets the CSV line be checked exactly further down.
    sql({"UPDATE expense_types SET name = '=HYPERLINK(1)' WHERE id = 't3'"});
    const Fmt fmt = Fmt::of(container);
    const std::vector<std::vector<QString>> rows = reports::profitLossRows(load(), fmt);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], (std::vector<QString>{"Total Sales", fmt.money(Money::fromReal(820))}));
    EXPECT_EQ(rows[1], (std::vector<QString>{"Returns & Discounts", fmt.money(Money::fromReal(120))}));
    // The last of the twelve rows, so the report ends on the net profit.
    EXPECT_EQ(rows[11], (std::vector<QString>{"Net Profit", fmt.money(Money::fromReal(205))}));
    const QStringList lines = reports::profitLossCsv(rows).split(QLatin1Char('\n'));
    // The header and twelve rows, with no line break after the last.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "Metric,Amount");
    // The same formatted money as in the rows, in quotes, so a separator inside the amount cannot
    // split the column.
    EXPECT_EQ(lines[1], QStringLiteral("\"Total Sales\",\"%1\"").arg(fmt.money(Money::fromReal(820))));
    // A name a spreadsheet would run as a formula is written as text.
    EXPECT_TRUE(lines.contains(QStringLiteral("\"'=HYPERLINK(1)\",\"%1\"").arg(fmt.money(Money::fromReal(200)))));

    test::PdfPages pdf(print::renderPdf(reports::profitLossDocument(rows)));
    ASSERT_TRUE(pdf.loaded());
    EXPECT_EQ(pdf.pageCount(), 1);
    // 595 points is the width of an A4 page; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(pdf.pageSizePoints(0).width(), 595, 1);
    // The words are looked for without the blanks between them, because the spacing of text read
    // back from a PDF depends on its layout.
    const QString text = test::PdfPages::squeezed(pdf.allText());
    EXPECT_TRUE(text.contains("Profit&Loss"));
    EXPECT_TRUE(text.contains("MetricAmount"));
    EXPECT_TRUE(text.contains("NetProfit"));
}

}  // namespace
}  // namespace vx
