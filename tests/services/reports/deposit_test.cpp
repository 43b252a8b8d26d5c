// The deposit ledgers and the recording of a deposit over a real database
// file: the lines and totals of each ledger, the notes' bank line, and the
// deposit with its queue row written together for the session's branch.
#include "services/reports/deposit_ledgers.h"
#include "services/reports/deposit_recording.h"

#include "core/utils/number_parsers.h"
#include "data/local/tables/deposits_table.h"
#include "reports_fixture.h"
#include "session_builder.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using reports::DepositLedger;
using reports::DepositLedgerLine;
using reports::DepositLedgerService;
using reports::DepositRecordingService;
using reports::LedgerType;
using reports::NewDeposit;
using test::runTask;

// Each helper builds a service from the fixture's container and runs its task to the end, so a
// test sees finished results and the service carries nothing over from one call to the next. What
// does carry over within a test is the database and the session, so a test must seed rows or sign
// in before it calls a helper.
class DepositTest : public test::ReportsFixture {
protected:
    // The service is a temporary that lives until the end of the return expression, so the task
    // has to be run inside that same expression, not stored and run later.
    DepositLedger ledger(LedgerType type) { return runTask(DepositLedgerService(container).load(type)); }
    db::Deposit record(NewDeposit deposit) { return runTask(DepositRecordingService(container).record(deposit)); }
};

// The bank has no field of its own in the notes text: it travels as a "Bank: " line in front of
// the notes. These cases fix both directions, so text written by the encoder can be split again
// into the same bank and notes.
TEST(DepositNotes, TheBankLineIsReadAndWrittenWithTheNotes) {
    using reports::bankNameFromText;
    using reports::encodedDepositNotes;
    using reports::notesWithoutBank;
    // Both parts are trimmed before they are judged empty, so notes of two spaces add no second
    // line after the bank.
    EXPECT_EQ(encodedDepositNotes(" Stanbic ", "  "), std::optional<QString>("Bank: Stanbic"));
    EXPECT_EQ(encodedDepositNotes("", " for May "), std::optional<QString>("for May"));
    EXPECT_EQ(encodedDepositNotes("Stanbic", "for May"), std::optional<QString>("Bank: Stanbic\nfor May"));
    // With nothing left in either part the result is no value, not an empty string.
    EXPECT_EQ(encodedDepositNotes(" ", ""), std::nullopt);
    EXPECT_EQ(bankNameFromText(QString("Bank: Stanbic\nfor May")), "Stanbic");
    // The bank line need not come first: the prefix is found on a later line, after leading spaces
    // and in any letter case, and the name is trimmed.
    EXPECT_EQ(bankNameFromText(QString("note\n  BANK:  Absa ")), "Absa");
    EXPECT_EQ(bankNameFromText(QString("no bank here")), "-");
    // A prefix with only spaces after it counts as no bank and gives the same "-" as text without
    // the line.
    EXPECT_EQ(bankNameFromText(QString("bank:  ")), "-");
    EXPECT_EQ(bankNameFromText(std::nullopt), "-");
    EXPECT_EQ(notesWithoutBank(QString("Bank: Stanbic\nfor May")), std::optional<QString>("for May"));
    // Removing the bank line from notes that hold nothing else leaves no value, so the ledger can
    // show "-" for the description.
    EXPECT_EQ(notesWithoutBank(QString("Bank: Stanbic")), std::nullopt);
    EXPECT_EQ(notesWithoutBank(std::nullopt), std::nullopt);
}

// A transaction's method is the ledger's in any letter case ("bank" is Bank),
// not when it is another text that holds it ("Bank transfer").
TEST_F(DepositTest, ALedgerListsItsDepositsThenTheTransactionsOfItsMethodInAnyLetterCase) {
    // The rows cover one case each: d1 has no customer or branch, d2 has both, d3 points at ids
    // that match no row, d4 is of another type and d5 belongs to another business. For the
    // transactions, t1 and t2 spell the method "Bank", t3 spells it "bank", and t4 only contains
    // the word.
    sql({"INSERT INTO customers (id, business_id, name) VALUES ('c1', 'b1', 'Ann')",
         "INSERT INTO branches (id, business_id, name) VALUES ('br1', 'b1', 'Town')",
         "INSERT INTO deposits (id, business_id, customer_id, deposit_type, amount, reference, notes, deposit_date, "
         "created_at) VALUES ('d1', 'b1', NULL, 'bank', 100, NULL, 'Bank: Stanbic\nfor May', '2026-05-01', 10)",
         "INSERT INTO deposits (id, business_id, branch_id, customer_id, deposit_type, amount, reference, deposit_date, "
         "created_at) VALUES ('d2', 'b1', 'br1', 'c1', 'bank', 50.5, 'CHQ-9', '2026-05-02', 20)",
         "INSERT INTO deposits (id, business_id, branch_id, customer_id, deposit_type, amount, deposit_date, created_at) "
         "VALUES ('d3', 'b1', 'gone', 'gone', 'bank', 1, '2026-05-03', 5)",
         "INSERT INTO deposits (id, business_id, deposit_type, amount, deposit_date) "
         "VALUES ('d4', 'b1', 'cash', 7, '2026-05-03')",
         "INSERT INTO deposits (id, business_id, deposit_type, amount, deposit_date) "
         "VALUES ('d5', 'b2', 'bank', 9, '2026-05-03')",
         "INSERT INTO transactions (id, business_id, branch_id, customer_id, transaction_number, type, amount, "
         "payment_method, description, transaction_date, created_at) VALUES ('t1', 'b1', 'br1', 'c1', 'TXN-1', "
         "'income', 300, 'Bank', 'Bank: Absa', '2026-05-04', 30)",
         "INSERT INTO transactions (id, business_id, transaction_number, type, amount, payment_method, "
         "transaction_date) VALUES ('t2', 'b1', 'TXN-2', 'expense', -40, 'Bank', '2026-05-05')",
         "INSERT INTO transactions (id, business_id, transaction_number, type, amount, payment_method, "
         "transaction_date) VALUES ('t3', 'b1', 'TXN-3', 'income', 1000, 'bank', '2026-05-05')",
         "INSERT INTO transactions (id, business_id, transaction_number, type, amount, payment_method, "
         "transaction_date) VALUES ('t4', 'b1', 'TXN-4', 'income', 1000, 'Bank transfer', '2026-05-05')"});
    const DepositLedger bank = ledger(LedgerType::Bank);
    const Money m100 = Money::fromReal(100);
    // Deposits come first, newest created_at first: d2 (20), d1 (10), d3 (5), although d3 has the
    // latest deposit date. An absent customer reads "General Deposit" on a deposit but "-" on a
    // transaction. An absent branch reads "Main Branch", while an id that finds no row reads "-".
    // The last field is true for deposits and false for transactions.
    EXPECT_EQ(bank.lines, (std::vector<DepositLedgerLine>{
                              {"Ann", "Town", "CHQ-9", "-", "-", "2026-05-02", Money::fromReal(50.5), true},
                              {"General Deposit", "Main Branch", "-", "for May", "Stanbic", "2026-05-01", m100, true},
                              {"-", "-", "-", "-", "-", "2026-05-03", Money::fromReal(1), true},
                              {"-", "Main Branch", "TXN-3", "-", "-", "2026-05-05", Money::fromReal(1000), false},
                              {"-", "Main Branch", "TXN-2", "-", "-", "2026-05-05", Money::fromReal(-40), false},
                              {"Ann", "Town", "TXN-1", "-", "Absa", "2026-05-04", Money::fromReal(300), false},
                          }));
    // The deposits add up to 100 + 50.5 + 1 = 151.5; d4 and d5 are left out.
    EXPECT_EQ(bank.totalDeposits, kit::MoneyFigure(Money::fromReal(151.5)));
    // Amounts are summed with their sign, so the expense lowers the total: 300 - 40 + 1000 = 1260.
    EXPECT_EQ(bank.totalTransactions, kit::MoneyFigure(Money::fromReal(1260)));

    const QStringList csv = reports::depositLedgerCsv(bank).split(QLatin1Char('\n'));
    // One header and six lines make seven, with no newline after the last. Splitting on newlines
    // works here because d1's two-line notes have become separate bank and description fields. The
    // assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(csv.size(), 7);
    EXPECT_EQ(csv[0], "Buyer Name,Branch,Document Number,Description,Bank Name,Date,Amount");
    EXPECT_EQ(csv[1], "\"Ann\",\"Town\",\"CHQ-9\",\"-\",\"-\",\"2026-05-02\",\"50.50\"");
    // The index counts the header as 0, so 5 is the fifth ledger line, TXN-2. Values are quoted,
    // the header is not, and amounts have two decimals.
    EXPECT_EQ(csv[5], "\"-\",\"Main Branch\",\"TXN-2\",\"-\",\"-\",\"2026-05-05\",\"-40.00\"");

    // The banked ledger has deposits only.
    const DepositLedger banked = ledger(LedgerType::Banked);
    // No seeded deposit has the banked type, so this also covers the empty ledger, whose CSV is
    // the header alone without a trailing newline.
    EXPECT_TRUE(banked.lines.empty());
    EXPECT_EQ(banked.totalTransactions, kit::MoneyFigure());
    EXPECT_EQ(reports::depositLedgerCsv(banked), "Buyer Name,Branch,Document Number,Description,Bank Name,Date,Amount");
}

TEST_F(DepositTest, ARecordedDepositIsQueuedWithItsBranchInOneTransaction) {
    // The deposit passed below names no branch; the stored "br1" comes from this session, so the
    // sign-in must come first.
    signIn(test::anAdmin().branch(QStringLiteral("br1")));
    const db::Deposit stored = record(NewDeposit{.type = LedgerType::Mobile,
                                                 .amount = Money::fromReal(250),
                                                 .customerId = QStringLiteral("c1"),
                                                 .reference = QStringLiteral("   "),
                                                 .bankName = QStringLiteral(" Absa "),
                                                 .notes = QStringLiteral(" May "),
                                                 .date = QDate(2026, 5, 3)});
    EXPECT_EQ(stored.depositType, "mobile_money");
    EXPECT_EQ(stored.branchId, std::optional<QString>("br1"));
    // A reference of spaces is stored as no value, yet the queued payload below carries it as an
    // empty string.
    EXPECT_EQ(stored.reference, std::nullopt);
    EXPECT_EQ(stored.notes, std::optional<QString>("Bank: Absa\nMay"));
    EXPECT_EQ(stored.depositDate, "2026-05-03");
    // The payload is looked up by the stored row's id, which ties the queue row to the deposit
    // just written.
    const nlohmann::ordered_json payload =
        onlyChange("create", "deposits", stored.id,
                   {"id", "business_id", "branch_id", "deposit_type", "amount", "customer_id", "reference", "notes",
                    "deposit_date"});
    EXPECT_EQ(payload["branch_id"], "br1");
    EXPECT_EQ(payload["amount"], 250.0);
    EXPECT_EQ(payload["reference"], "");
    EXPECT_EQ(payload["notes"], "Bank: Absa\nMay");
    EXPECT_EQ(reports::depositRecordedMessage(LedgerType::Mobile), "Mobile Money deposit recorded");
    EXPECT_EQ(reports::recordDepositTitle(LedgerType::Banked), "Record Banked Amounts Deposit");
}

TEST_F(DepositTest, ARefusedDepositWritesNothing) {
    // The zero amount is refused under the fixture's starting session, before the employee signs
    // in. The second call has a valid amount of 5, so its refusal can only come from the
    // permission check.
    EXPECT_EQ(test::refusalOf([&] { record(NewDeposit{.amount = Money(), .date = QDate(2026, 5, 3)}); }),
              DepositRecordingService::amountMessage().toStdString());
    signIn(test::anEmployee());
    EXPECT_EQ(test::refusalOf([&] { record(NewDeposit{.amount = Money::fromReal(5), .date = QDate(2026, 5, 3)}); }),
              DepositRecordingService::permissionMessage().toStdString());
    // Checked after both refusals, so neither the deposit table nor the queue may have gained a
    // row from either attempt.
    EXPECT_TRUE(runTask(db->select(db->deposits())).empty());
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(DepositTest, TheCustomersOfferedAreTheLiveOnesByName) {
    // Ids run against the name order, so a list sorted by id would fail. Bob is marked deleted and
    // Cy belongs to another business, which leaves Ann before Zed.
    sql({"INSERT INTO customers (id, business_id, name) VALUES ('c1', 'b1', 'Zed')",
         "INSERT INTO customers (id, business_id, name) VALUES ('c2', 'b1', 'Ann')",
         "INSERT INTO customers (id, business_id, name, is_deleted) VALUES ('c3', 'b1', 'Bob', 1)",
         "INSERT INTO customers (id, business_id, name) VALUES ('c4', 'b2', 'Cy')"});
    EXPECT_EQ(runTask(DepositRecordingService(container).customers()),
              (std::vector<reports::DepositCustomer>{{"c2", "Ann"}, {"c1", "Zed"}}));
}

}  // namespace
}  // namespace vx
