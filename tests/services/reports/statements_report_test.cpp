// The balance sheet and the cash flow over a real database file: what
// customers owe by the debtors' rule, what is owed to suppliers per invoice,
// and cash in and out from every money movement the device records, each
// counted once.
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
    // The expense transactions, and the 150 + 50 paid to the suppliers.
    EXPECT_EQ(f.cashOut, amountOf(500));
    const Fmt fmt = Fmt::of(container);
    auto m = [&fmt](double v) { return fmt.money(Money::fromReal(v)); };
    EXPECT_EQ(reports::balanceSheetSections(f, fmt),
              (std::vector<StatementSection>{
                  {"Assets",
                   {{"Cash and Bank", m(-410)},
                    {"Inventory", m(360)},
                    {"Accounts Receivable", m(0)},
                    {"Total Assets", m(-50), true}}},
                  {"Liabilities", {{"Accounts Payable", m(150)}, {"Total Liabilities", m(150), true}}},
                  {"Equity", {{"Net Assets / Equity", m(-200), true}}},
              }));
}

// Cash in and out are every movement of money the device records, whichever
// table holds it, each once: a sale at the till and the payment recorded for
// it are one movement; a paid return is the money given back; the expenses
// page and the suppliers' payments are money out. What is no movement (an
// unpaid sale, a branch's stock request, a deleted supplier invoice, another
// business's rows) counts nowhere.
TEST_F(StatementsReportTest, CashInAndOutCountEveryMovementOnce) {
    const QString paid = QStringLiteral("payment_method = 'Cash'");
    order("sale", "POS-1", 50, paid, {{1000, 2, 400}});                                   // in 1,950
    order("linked", "POS-2", 0, paid, {{300, 1, 100}});                                   // in 300, once
    money("t-linked", "income", 300);
    sql({"UPDATE transactions SET order_id = 'linked' WHERE id = 't-linked'"});
    order("refund", "RET-3", 0, paid + ", is_return = 1", {{250, 1, 100}});               // out 250
    order("unpaid", "POS-4", 0, "payment_status = 'unpaid'", {{999, 1, 0}});
    order("request", "BORD-5", 0, paid, {{999, 1, 0}});
    order("other", "POS-6", 0, paid, {{999, 1, 0}}, QStringLiteral("b2"));
    money("receipt", "income", 120);                                                      // in 120
    money("petty", "expense", 30);                                                        // out 30
    sql({"INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
         "VALUES ('e1', 'b1', 'x', 75.5, '2026-05-01')",                                  // out 75.50
         "INSERT INTO expenses (id, business_id, expense_type_id, amount, expense_date) "
         "VALUES ('e2', 'b2', 'x', 999, '2026-05-01')",
         "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, total_amount, "
         "paid_amount) VALUES ('s1', 'b1', 'x', 'S-1', '2026-05-01', 500, 200)",           // out 200
         "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, total_amount, "
         "paid_amount, is_deleted) VALUES ('s2', 'b1', 'x', 'S-2', '2026-05-01', 500, 500, 1)"});
    const StatementFigures f = load();
    EXPECT_EQ(f.cashIn, amountOf(1950 + 300 + 120));
    EXPECT_EQ(f.cashOut, amountOf(250 + 30 + 75.5 + 200));
    EXPECT_EQ(f.cash(), amountOf(2370 - 555.5));
    const Fmt fmt = Fmt::of(container);
    EXPECT_EQ(reports::cashFlowSections(f, fmt)[0].rows[1].value, "- " + fmt.money(Money::fromReal(555.5)));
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
        if (line.contains(QStringLiteral("t_owed"))) {
            EXPECT_FALSE(line.contains(QStringLiteral("business"))) << line.toStdString();
        }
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
