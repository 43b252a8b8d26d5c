// The balance sheet and the cash flow over a real database file: what
// customers owe by the debtors' rule, what is owed to suppliers per invoice,
// and cash in and out by the transactions' types.
#include "services/reports/statements_report.h"

#include "data/local/sql_value.h"

#include "reports_fixture.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vx {
namespace {

using reports::StatementFigures;
using reports::StatementRow;
using reports::StatementSection;
using reports::StatementsService;
using test::amountOf;
using test::runTask;


class StatementsReportTest : public test::ReportsFixture {
protected:
    StatementFigures load() { return runTask(StatementsService(container).load()); }

    void invoice(const QString& id, const QString& customer, double total, const QString& extra = {}) {
        sql({QStringLiteral("INSERT INTO invoices (id, business_id, invoice_number, issue_date, grand_total, status, "
                            "customer_id) VALUES ('%1', 'b1', 'INV-%1', '2026-05-01', %2, 'sent', '%3')")
                 .arg(id)
                 .arg(total)
                 .arg(customer)});
        if (!extra.isEmpty()) sql({QStringLiteral("UPDATE invoices SET %1 WHERE id = '%2'").arg(extra, id)});
    }
    void money(const QString& id, const QString& type, double amount, const QString& invoice = QStringLiteral("NULL"),
               const QString& business = QStringLiteral("b1")) {
        sql({QStringLiteral("INSERT INTO transactions (id, business_id, transaction_number, type, amount, "
                            "transaction_date, invoice_id) VALUES ('%1', '%2', 'TXN-%1', '%3', %4, '2026-05-01', %5)")
                 .arg(id, business, type)
                 .arg(amount)
                 .arg(invoice)});
    }
};

TEST_F(StatementsReportTest, AnEmptyBusinessShowsZeroesAndTheOutflowAsSubtracted) {
    const StatementFigures f = load();
    EXPECT_EQ(f, StatementFigures{});
    const Fmt fmt = Fmt::of(container);
    const std::vector<StatementSection> flow = reports::cashFlowSections(f, fmt);
    ASSERT_EQ(flow.size(), 1u);
    EXPECT_EQ(flow[0].title, "Operating Cash Movement");
    EXPECT_EQ(flow[0].rows, (std::vector<StatementRow>{{"Cash Inflows", fmt.money(Money())},
                                                       {"Cash Outflows", "- " + fmt.money(Money())},
                                                       {"Net Cash Movement", fmt.money(Money()), true}}));
}

TEST_F(StatementsReportTest, ReceivablesArePaymentsShortOfLiveInvoicesOfLiveCustomers) {
    sql({"INSERT INTO customers (id, business_id, name) VALUES ('c1', 'b1', 'Ann')",
         "INSERT INTO customers (id, business_id, name, is_deleted) VALUES ('c2', 'b1', 'Gone', 1)"});
    invoice("part", "c1", 500);
    money("r1", "income", 200, "'part'");
    invoice("full", "c1", 300);
    money("r2", "income", 300, "'full'");
    invoice("over", "c1", 100);
    money("r3", "income", 150, "'over'");
    invoice("cancelled", "c1", 700, "status = 'cancelled'");
    invoice("deleted", "c1", 800, "is_deleted = 1");
    invoice("ofGone", "c2", 900);
    const StatementFigures f = load();
    // 300 still owed on the part-paid invoice; the overpaid one owes 0 and pays off nothing else.
    EXPECT_EQ(f.receivables, amountOf(300));
    // Income in: 200 + 300 + 150.
    EXPECT_EQ(f.cashIn, amountOf(650));
}

TEST_F(StatementsReportTest, TheBalanceSheetAddsUpItsSections) {
    sql({"INSERT INTO products (id, business_id, name, cost_price, quantity) VALUES ('p1', 'b1', 'Soap', 30, 10)",
         "INSERT INTO products (id, business_id, branch_id, name, cost_price, quantity) "
         "VALUES ('p1b', 'b1', 'br1', 'Soap', 30, 2)",
         "INSERT INTO products (id, business_id, name, cost_price, quantity, is_deleted) "
         "VALUES ('p2', 'b1', 'Old', 30, 10, 1)",
         "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, total_amount, "
         "paid_amount) VALUES ('s1', 'b1', 'x', 'S-1', '2026-05-01', 100, 150)",
         "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, total_amount, "
         "paid_amount) VALUES ('s2', 'b1', 'x', 'S-2', '2026-05-01', 200, 50)"});
    money("t1", "income", 100);
    money("t2", "Expense", 250);
    money("t3", "EXPENSE", 50);
    money("t4", "refund", -10);
    money("t5", "income", 999, "NULL", "b2");
    const StatementFigures f = load();
    EXPECT_EQ(f.inventory, amountOf(360));
    EXPECT_EQ(f.payables, amountOf(150));
    EXPECT_EQ(f.cashIn, amountOf(90));
    EXPECT_EQ(f.cashOut, amountOf(300));
    const Fmt fmt = Fmt::of(container);
    auto m = [&fmt](double v) { return fmt.money(Money::fromReal(v)); };
    EXPECT_EQ(reports::balanceSheetSections(f, fmt),
              (std::vector<StatementSection>{
                  {"Assets",
                   {{"Cash and Bank", m(-210)},
                    {"Inventory", m(360)},
                    {"Accounts Receivable", m(0)},
                    {"Total Assets", m(150), true}}},
                  {"Liabilities", {{"Accounts Payable", m(150)}, {"Total Liabilities", m(150), true}}},
                  {"Equity", {{"Net Assets / Equity", m(0), true}}},
              }));
}

// Each invoice's payments are found through the index of payments by
// invoice: searched through the business's index of transactions by time,
// every payment of the business was read again for each invoice (minutes for
// a shop with tens of thousands of invoices and payments).
TEST_F(StatementsReportTest, ReceivablesFindEachInvoicesPaymentsByItsInvoice) {
    const QStringList plan = runTask(db->run([](db::Executor& ex) {
        QStringList lines;
        for (const db::ResultRow& row : ex.query(QStringLiteral("EXPLAIN QUERY PLAN ") + StatementsService::figuresSql(),
                                                 {db::toSql(QStringLiteral("b1"))}))
            lines << db::readText(row.at(3));
        return lines;
    }));
    const QString whole = plan.join(u'\n');
    EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH t_owed USING INDEX transactions_invoice (invoice_id=?)"))) << whole.toStdString();
    for (const QString& line : plan) {
        if (line.contains(QStringLiteral("t_owed"))) EXPECT_FALSE(line.contains(QStringLiteral("business"))) << line.toStdString();
    }
}

TEST_F(StatementsReportTest, KindsAndRights) {
    EXPECT_EQ(reports::statementKindOf("balance"), reports::StatementKind::BalanceSheet);
    EXPECT_EQ(reports::statementKindOf("cashflow"), reports::StatementKind::CashFlow);
    EXPECT_EQ(reports::statementTitle(reports::statementKindOf("other")), "Cash Flow");
    signIn(test::anEmployee());
    EXPECT_EQ(test::refusalOf([&] { load(); }), StatementsService::permissionMessage().toStdString());
}

}  // namespace
}  // namespace vx
