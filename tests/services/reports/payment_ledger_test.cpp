// The payment-channel ledger on a real database file: the channel matched
// before any page is cut, an order and its payment as one line, the money out
// of refunds, expenses and suppliers' payments, the running balance over the
// whole range, one form of date, the branch scope and the exports.
#include "services/reports/payment_ledger.h"

#include "database_test.h"
#include "session_builder.h"

#include <gtest/gtest.h>

namespace vx::reports {
namespace {

using test::runTask;

// Local time matters here: 23:00 on 30 June and 00:00 on 1 July must fall on either side of the
// month's end in whatever zone the tests run.
qint64 ledgerSecs(QDate day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime).toSecsSinceEpoch();
}

kit::MoneyFigure ledgerWhole(int amount) { return kit::MoneyFigure(Money::fromWhole(amount)); }

// Each test starts from the same June, stored by SetUp in a new set of rows. The cash side is
// small enough to work out by hand: 90 in on the 10th, 30 out on the 12th and 50 in on the 30th. A
// row added to SetUp changes the line counts and balances the tests below expect.
class PaymentLedgerTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
        sql("INSERT INTO customers (id, business_id, name) VALUES ('c1', 'b1', 'Cathy')");
        sql("INSERT INTO branches (id, business_id, name) VALUES ('br1', 'b1', 'Town')");
        // Ben makes all the movements stored here. His name stands in as the party when a line has
        // no customer, and his department ends up in the descriptions as "Dept/Role: Stores".
        sql("INSERT INTO users (id, business_id, branch_id, name, email, password_hash, role, department) VALUES "
            "('u2', 'b1', 'br1', 'Ben', 'ben@x.test', 'h', 'employee', 'Stores')");
        // A cash sale of 100 less 10, and the payment recorded for it.
        sql(QStringLiteral("INSERT INTO orders (id, business_id, branch_id, order_number, user_id, payment_method, "
                           "payment_status, discount, notes, created_at) VALUES "
                           "('o1', 'b1', 'br1', 'POS-1', 'u2', 'Cash', 'paid', 10, '  ', %1)")
                .arg(ledgerSecs(QDate(2026, 6, 10), 10)));
        // 2 x 50 less the order's discount of 10 is 90, the same amount as payment t1, so the
        // order and its payment agree.
        sql("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) VALUES "
            "('oi1', 'o1', 'p1', 'Soap', 2, 50)");
        // Linked to o1 by its order id. The cash ledger must show this money once, under POS-1,
        // and not a second time as TX-t1.
        transaction("t1", "income", "'Cash'", 90, QDate(2026, 6, 10), 10, "NULL", "'o1'", "'br1'");
        // "Expense" and "cash" are written in another case than in the other rows, so this line
        // appears as money out only if both are matched without regard to case. The line break in
        // the description separates the account line from the note.
        transaction("t2", "Expense", "'cash'", 30, QDate(2026, 6, 12), 9, "'Bank: Stanbic\nPetty cash'", "NULL", "'br1'");
        transaction("t3", "income", "'Mobile Money'", 70, QDate(2026, 6, 13), 9, "NULL", "NULL", "'br1'");
        // Has neither branch nor description, so it exercises the fallbacks for both. Its method
        // is a longer text that merely contains "cash", and 23:00 on the last day tests the end of
        // the range.
        transaction("t4", "income", "'CASH deposit'", 50, QDate(2026, 6, 30), 23, "NULL", "NULL", "NULL", "'c1'");
        // Midnight of 1 July is the first moment outside the range. If the end were taken as
        // inclusive, the 500 would show in June's cash at once.
        transaction("t5", "income", "'Cash'", 500, QDate(2026, 7, 1), 0, "NULL", "NULL", "NULL");
        // More bank lines than any page, all newer than the cash ones.
        sql(QStringLiteral("INSERT INTO transactions (id, business_id, user_id, transaction_number, type, amount, "
                           "payment_method, transaction_date, created_at) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                           "SELECT i + 1 FROM n WHERE i < 304) SELECT 'b' || i, 'b1', 'u2', 'TX-b' || i, 'income', 1, "
                           "'Bank Transfer', '2026-06-30', %1 FROM n")
                .arg(ledgerSecs(QDate(2026, 6, 30), 23, 50)));
    }

    // The method, description, order, branch and customer go into the statement as raw SQL, so the
    // caller writes the quotes itself ("'Cash'") or a bare NULL. The id, type and day are quoted
    // here and must come without quotes. The day and hour fill both transaction_date and
    // created_at, so the two agree.
    void transaction(const char* id, const char* type, const char* method, int amount, QDate day, int hour,
                     const char* description, const char* orderId, const char* branch, const char* customer = "NULL",
                     int minute = 0) {
        // The chained arg calls fill the lowest numbers still open: the first takes %1 to %5, the
        // amount %6, the next three %7 to %9 and the seconds %10. Changing the order of the calls
        // would shift values into the wrong columns. %1 stands twice, so id t4 also gives the
        // number TX-t4.
        sql(QStringLiteral("INSERT INTO transactions (id, business_id, branch_id, user_id, transaction_number, type, "
                           "order_id, customer_id, amount, payment_method, description, transaction_date, created_at) "
                           "VALUES ('%1', 'b1', %2, 'u2', 'TX-%1', '%3', %4, %5, %6, %7, %8, '%9', %10)")
                .arg(QLatin1String(id), QLatin1String(branch), QLatin1String(type), QLatin1String(orderId),
                     QLatin1String(customer))
                .arg(amount)
                .arg(QLatin1String(method), QLatin1String(description), day.toString(Qt::ISODate))
                .arg(ledgerSecs(day, hour, minute)));
    }
    // Waits for the statement to finish, so rows stored by one call are there for the next.
    void sql(const QString& statement) {
        runTask(db->run([statement](db::Executor& ex) { ex.execute(statement); }));
    }
    void sql(const char* statement) { sql(QString::fromUtf8(statement)); }

    // The session is a reference, but the [=] capture copies the object itself, so the task holds
    // its own copy. The channel is copied too, while june is read through this.
    LedgerSummary summary(PaymentChannel channel, const AppSession& session = admin()) {
        return runTask(db->run([=, this](db::Executor& ex) { return readLedgerSummary(ex, session, channel, june); }));
    }
    // Left at its default, the limit of -1 cuts nothing, and the tests that omit it expect the
    // whole month's lines. Paged tests pass an offset and a limit.
    std::vector<LedgerLine> lines(PaymentChannel channel, qint64 offset = 0, qint64 limit = -1,
                                  const AppSession& session = admin()) {
        return runTask(db->run(
            [=, this](db::Executor& ex) { return readLedgerLines(ex, session, channel, june, offset, limit); }));
    }
    // An administrator of business b1 with no branch set here: the tests see Town's lines and
    // those without a branch together.
    static AppSession admin() { return test::anAdmin().ofBusiness("b1", "Shop"); }

    // Any day of the month will do: the 20th gives the range of the whole of June.
    const LedgerRange june = LedgerRange::monthOf(QDate(2026, 6, 20));
};

TEST_F(PaymentLedgerTest, TheChannelIsMatchedBeforeThePageIsCut) {
    const std::vector<LedgerLine> cash = lines(PaymentChannel::Cash);
    // Three lines remain of the five transactions and one order set up by hand: t4, t2 and the
    // order. t1 is folded into the order, t3 is mobile money and t5 belongs to July.
    ASSERT_EQ(cash.size(), 3u);
    // Lines come newest first.
    EXPECT_EQ(cash[0].documentNumber, QStringLiteral("TX-t4"));  // the last evening of the range
    EXPECT_EQ(cash[1].documentNumber, QStringLiteral("TX-t2"));
    EXPECT_EQ(cash[2].documentNumber, QStringLiteral("POS-1"));  // its payment t1 is the same money
    // The recursive insert counts i from 0 to 304, which makes 305 rows.
    EXPECT_EQ(summary(PaymentChannel::Bank).lines, 305);
    EXPECT_EQ(lines(PaymentChannel::Mobile).size(), 1u);
}

TEST_F(PaymentLedgerTest, TheRunningBalanceCoversTheWholeRangeOnEveryPage) {
    // The 305 bank lines are all newer than the cash lines, so cutting two rows before matching
    // the channel would leave this page empty.
    const std::vector<LedgerLine> first = lines(PaymentChannel::Cash, 0, 2);
    const std::vector<LedgerLine> second = lines(PaymentChannel::Cash, 2, 2);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    // The balance builds up from the oldest line while the list runs from the newest: 90 after the
    // sale, 90 - 30 = 60 after the expense, 60 + 50 = 110 after the deposit.
    EXPECT_EQ(first[0].runningBalance, ledgerWhole(110));
    EXPECT_EQ(first[1].runningBalance, ledgerWhole(60));
    // The second page holds just the oldest line, whose balance is 90. A balance computed over the
    // page's own rows would have given the first page 50 and 20 instead of 110 and 60.
    EXPECT_EQ(second[0].runningBalance, ledgerWhole(90));
    const LedgerSummary s = summary(PaymentChannel::Cash);
    // The total adds the amounts whichever way the money went, 90 + 30 + 50 = 170, while the
    // closing balance takes the expense off: 90 - 30 + 50 = 110.
    EXPECT_EQ(s, (LedgerSummary{.lines = 3, .total = ledgerWhole(170), .closingBalance = ledgerWhole(110)}));
}

TEST_F(PaymentLedgerTest, LinesNameTheirPartyAccountAndDescription) {
    const std::vector<LedgerLine> cash = lines(PaymentChannel::Cash);
    ASSERT_EQ(cash.size(), 3u);
    const LedgerLine& deposit = cash[0];
    // t4 names customer c1, and a customer comes before the user who recorded the payment.
    EXPECT_EQ(deposit.party, QStringLiteral("Cathy"));
    // A line without a branch id is shown under this name, although no such branch is stored.
    EXPECT_EQ(deposit.branch, QStringLiteral("Main Branch"));
    EXPECT_EQ(deposit.debit, ledgerWhole(50));
    const LedgerLine& expense = cash[1];
    // No customer on this transaction, so the party falls back to its user.
    EXPECT_EQ(expense.party, QStringLiteral("Ben"));
    // Taken from the "Bank:" line of the description, although the payment method is cash. That
    // line decides the account shown, not the channel.
    EXPECT_EQ(expense.accountProvider, QStringLiteral("Stanbic"));
    // The account line is taken out of the description, what is left becomes the note, and the
    // user's department is added after a bar.
    EXPECT_EQ(expense.description, QStringLiteral("Petty cash | Dept/Role: Stores"));
    EXPECT_EQ(expense.date, QStringLiteral("12 Jun 2026"));  // stored "2026-06-12": one form for every line
    // An expense fills the credit side and leaves the debit at zero. Money in does the reverse, as
    // the deposit above shows.
    EXPECT_EQ(expense.credit, ledgerWhole(30));
    EXPECT_EQ(expense.debit, ledgerWhole(0));
    const LedgerLine& sale = cash[2];
    EXPECT_TRUE(sale.order);
    // An order without a customer is shown as a walk-in, not under the seller's name as a plain
    // transaction would be.
    EXPECT_EQ(sale.party, QStringLiteral("Walk-in"));
    EXPECT_EQ(sale.branch, QStringLiteral("Town"));
    // The order's notes are two blanks, which count as no notes and leave nothing behind in the
    // text.
    EXPECT_EQ(sale.description, QStringLiteral("POS sale by Ben"));
    EXPECT_EQ(sale.date, QStringLiteral("10 Jun 2026"));
    // Items less the discount: 2 x 50 - 10 = 90.
    EXPECT_EQ(sale.debit, ledgerWhole(90));
}

// The cash ledger closes at what the drawer holds: the refund of a paid
// return, an expense of the expenses page (cash when it names no method) and
// a payment to a supplier (which records no method) are money out of it; a
// sale's payment recorded in another channel is still the sale's one line.
TEST_F(PaymentLedgerTest, RefundsExpensesAndSupplierPaymentsAreMoneyOut) {
    const qint64 at = ledgerSecs(QDate(2026, 6, 15), 11);
    // r1 is a paid return and gives a line. r2 is unpaid, so no money has left the drawer; its
    // items come to 9 x 45 = 405, enough to upset the balance plainly if it were counted.
    sql(QStringLiteral("INSERT INTO orders (id, business_id, order_number, customer_id, payment_method, payment_status, "
                       "is_return, discount, created_at) VALUES ('r1', 'b1', 'RET-1', 'c1', 'Cash', 'paid', 1, 5, %1), "
                       "('r2', 'b1', 'RET-2', NULL, 'Cash', 'unpaid', 1, 0, %1)")
            .arg(at));
    sql("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) VALUES "
        "('ri1', 'r1', 'p1', 'Soap', 1, 45), ('ri2', 'r2', 'p1', 'Soap', 9, 45)");
    sql("INSERT INTO expense_types (id, business_id, name) VALUES ('et1', 'b1', 'Transport')");
    // e1 has no method and counts as cash. e2 is mobile money and points to an expense type that
    // does not exist, to test the name shown then. Both lie a minute after the returns, which
    // fixes their place in the list.
    sql(QStringLiteral("INSERT INTO expenses (id, business_id, expense_type_id, amount, description, payment_method, "
                       "expense_date, created_at) VALUES ('e1', 'b1', 'et1', 12.5, 'Boda', NULL, '2026-06-15', %1), "
                       "('e2', 'b1', 'gone', 7, NULL, 'Mobile Money', '2026-06-15', %1)")
            .arg(at + 60));
    sql("INSERT INTO suppliers (id, business_id, name) VALUES ('sup', 'b1', 'Mukwano')");
    // si1 has 60 of its 80 paid, and that 60 is the movement; si2 has nothing paid and gives no
    // line. The payment is placed by updated_at: by its invoice date of 1 June it would have come
    // last, below the sale of the 10th.
    sql(QStringLiteral("INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, "
                       "total_amount, paid_amount, updated_at) VALUES ('si1', 'b1', 'sup', 'S-77', '2026-06-01', 80, "
                       "60, %1), ('si2', 'b1', 'sup', 'S-78', '2026-06-01', 80, 0, %1)")
            .arg(at + 120));
    // The till sale o1 (cash) also has a mobile-money payment line: one line, the sale's.
    transaction("t6", "income", "'Mobile Money'", 90, QDate(2026, 6, 10), 11, "NULL", "'o1'", "'br1'");

    const std::vector<LedgerLine> cash = lines(PaymentChannel::Cash);
    // Newest first: t4 on the 30th, then the supplier at 11:02, the expense at 11:01 and the
    // refund at 11:00 on the 15th, then t2 and the sale.
    ASSERT_EQ(cash.size(), 6u);
    const LedgerLine& supplier = cash[1];
    EXPECT_EQ(supplier.party, QStringLiteral("Mukwano"));
    EXPECT_EQ(supplier.documentNumber, QStringLiteral("S-77"));
    EXPECT_EQ(supplier.description, QStringLiteral("Supplier payment"));
    EXPECT_EQ(supplier.credit, ledgerWhole(60));
    const LedgerLine& expense = cash[2];
    // For a row of the expenses table the party is the name of its expense type, not a person.
    EXPECT_EQ(expense.party, QStringLiteral("Transport"));
    // With neither a method nor an account to show, the column falls back to "Cash".
    EXPECT_EQ(expense.accountProvider, QStringLiteral("Cash"));
    EXPECT_EQ(expense.description, QStringLiteral("Expense | Boda"));
    EXPECT_EQ(expense.date, QStringLiteral("15 Jun 2026"));
    EXPECT_EQ(expense.credit, kit::MoneyFigure(Money::fromReal(12.5)));
    const LedgerLine& refund = cash[3];
    // The refund is stored in the orders table, yet the flag is false: it marks sales, and a
    // return is not one.
    EXPECT_FALSE(refund.order);
    EXPECT_EQ(refund.party, QStringLiteral("Cathy"));
    EXPECT_EQ(refund.documentNumber, QStringLiteral("RET-1"));
    EXPECT_EQ(refund.description, QStringLiteral("Refund of a return"));
    EXPECT_EQ(refund.debit, ledgerWhole(0));
    // The return's item of 45 less its discount of 5, on the credit side since the money goes back
    // to the customer.
    EXPECT_EQ(refund.credit, ledgerWhole(40));
    // 90 + 50 in; 30 + 40 + 12.50 + 60 out.
    EXPECT_EQ(summary(PaymentChannel::Cash).closingBalance, kit::MoneyFigure(Money::fromReal(-2.5)));
    // Mobile money: t3's 70 in, the expense's 7 out; the sale's payment is the sale's line.
    const std::vector<LedgerLine> mobile = lines(PaymentChannel::Mobile);
    ASSERT_EQ(mobile.size(), 2u);
    // e2, whose expense type has no row. The line is kept under a general name, because dropping
    // it would leave its 7 out of the balance.
    EXPECT_EQ(mobile[0].party, QStringLiteral("Other"));
    // An expense has no document number, so a dash fills the column.
    EXPECT_EQ(mobile[0].documentNumber, QStringLiteral("-"));
    EXPECT_EQ(summary(PaymentChannel::Mobile).closingBalance, ledgerWhole(63));
}

// t2 and the sale belong to br1. The deposit t4 has no branch and is hidden from a branch user,
// though an administrator sees it.
TEST_F(PaymentLedgerTest, ABranchUserSeesItsBranchAlone) {
    const AppSession town = test::anEmployee().ofBusiness("b1", "Shop").branch(QStringLiteral("br1"));
    const std::vector<LedgerLine> cash = lines(PaymentChannel::Cash, 0, -1, town);
    ASSERT_EQ(cash.size(), 2u);
    // The bank rows were stored without a branch, so the scope leaves none of the 305. It applies
    // to the summary as well as to the lines.
    EXPECT_EQ(summary(PaymentChannel::Bank, town).lines, 0);
}

TEST_F(PaymentLedgerTest, AUserWithAnEmptyBranchSeesEveryBranch) {
    const AppSession noBranch = test::anEmployee().ofBusiness("b1", "Shop").branch(QString(""));
    // Whole lines are compared, running balances included, so a scope that dropped or moved a
    // single line would show.
    EXPECT_EQ(lines(PaymentChannel::Cash, 0, -1, noBranch), lines(PaymentChannel::Cash));
    EXPECT_EQ(summary(PaymentChannel::Bank, noBranch).lines, summary(PaymentChannel::Bank).lines);
    // Without this the comparison above could hold with zero on both sides.
    EXPECT_GT(summary(PaymentChannel::Bank).lines, 0);
}

TEST_F(PaymentLedgerTest, ChannelsAndAccountLines) {
    EXPECT_TRUE(matchesPaymentChannel(PaymentChannel::Mobile, QStringLiteral("MTN MoMo")));
    EXPECT_TRUE(matchesPaymentChannel(PaymentChannel::Mobile, QStringLiteral("Airtel")));
    EXPECT_TRUE(matchesPaymentChannel(PaymentChannel::Bank, QStringLiteral("Bank Transfer")));
    EXPECT_FALSE(matchesPaymentChannel(PaymentChannel::Cash, QStringLiteral("Bank Transfer")));
    // A missing method is not cash to this function. The rule that an expense without a method
    // counts as cash belongs to the ledger's reading of expenses.
    EXPECT_FALSE(matchesPaymentChannel(PaymentChannel::Cash, QString()));

    // Each case gives a text, the account expected from it and the notes left over. The second
    // shows that the label's case and the surrounding blanks do not matter. In the third the first
    // label has no value, so the fallback is used and the "Bank:" line after it is not tried; both
    // label lines still drop out of the notes.
    const struct {
        const char* text;
        const char* account;
        std::optional<QString> notes;
    } cases[] = {
        {"Bank: Stanbic\nRent for June", "Stanbic", QStringLiteral("Rent for June")},
        {"  ACCOUNT:  Equity  ", "Equity", std::nullopt},
        {"Provider:\nBank: Later", "fallback", std::nullopt},
        {"Just a note", "fallback", QStringLiteral("Just a note")},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(accountFromText(text, QStringLiteral("fallback")), QString::fromUtf8(c.account)) << c.text;
        // Nothing left after the account lines gives an empty optional, not a blank text.
        EXPECT_EQ(notesWithoutAccount(text), c.notes) << c.text;
    }
    EXPECT_EQ(accountFromText(std::nullopt, QStringLiteral("Cash")), QStringLiteral("Cash"));
}

TEST_F(PaymentLedgerTest, ExportsKeepTheHeaderPlainAndNeutraliseFormulas) {
    std::vector<LedgerLine> rows = lines(PaymentChannel::Cash);
    // Changed in the rows already read, so the check is on the export alone and not on the
    // database.
    rows[0].party = QStringLiteral("=SUM(A1)");
    const QString csv = ledgerCsv(rows);
    const QStringList csvLines = csv.split(QLatin1Char('\n'));
    // The header and three rows. A line break after the last row would make a fifth, empty part
    // here.
    ASSERT_EQ(csvLines.size(), 4);
    EXPECT_EQ(csvLines[0],
              QStringLiteral("Party,Branch,Document Number,Account / Provider,Description,Date,Debit,Credit,Running Balance"));
    // The apostrophe put before the equals sign makes a spreadsheet take the cell as text. The
    // account shows the method "CASH deposit", since t4 has no description to take one from, and
    // the figures carry two decimals and no currency.
    EXPECT_EQ(csvLines[1], QStringLiteral("\"'=SUM(A1)\",\"Main Branch\",\"TX-t4\",\"CASH deposit\",\"Dept/Role: Stores\",\"30 Jun 2026\","
                                          "\"50.00\",\"0.00\",\"110.00\""));

    // The caller passes in how money is written, so the printed ledger can show a currency where
    // the CSV holds bare numbers.
    const print::Document document =
        ledgerDocument(QStringLiteral("Cash Ledger"), rows, [](const kit::MoneyFigure& f) { return kit::figureMoney(Fmt(), f); });
    ASSERT_EQ(document.body.size(), 3u);
    // get_if returns null when the third block is not a table, and the assertion stops the test
    // before the pointer is used.
    const auto* table = std::get_if<print::Table>(&document.body[2].kind);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows.size(), 3u);
    // Column 8, counted from zero, is the running balance, the last of the nine. The headings live
    // in the table's columns, so row 0 is already the newest line.
    EXPECT_EQ(table->rows[0][8], QStringLiteral("UGX 110"));
    EXPECT_EQ(table->columns[3].title, QStringLiteral("Account / Provider"));
}

}  // namespace
}  // namespace vx::reports
