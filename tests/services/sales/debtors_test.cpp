// The debtors computed from a real database file.
#include "services/sales/debtors.h"

#include "data/local/tables/branches_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/transactions_table.h"
#include "data/local/tables/users_table.h"

#include "database_test.h"
#include "session_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vx {
namespace {

using test::runTask;

// Stores customers, branches, users, invoices and transactions, then checks the debtors computed
// from them. Two ways of reading are covered: loadDebtors, which gives the whole list, and
// firstDebtors, debtorsWindow and countDebtors, which read it in windows with a search. A test
// describes its rows with the field structs, writes them through the store helpers and looks up
// the resulting entries by id. The order of storing matters, because equal totals, equal payment
// times and the invoices of a debtor are expected in read order. Values the helpers cannot write
// are set by SQL afterwards.
struct InvoiceFields {
    QString id;
    // None leaves the invoice without a debtor, so it appears in no entry.
    std::optional<QString> customer;
    // An invoice stored with the defaults and no linked income owes the full 100.
    double total = 100.0;
    // "cancelled" takes an invoice out of the debts, while "paid" does not: only linked income
    // settles it.
    QString status = QStringLiteral("sent");
    // When branch or user is unset, the attribution falls back to other sources, as the
    // attribution test sets out.
    std::optional<QString> branch;
    std::optional<QString> user;
    bool deleted = false;
    // The tests read business b1; rows of b2 are there to be left out.
    QString business = QStringLiteral("b1");
};

// A transaction row. Despite the name it can be an expense too, through `type`, to show that
// expenses settle nothing.
struct IncomeFields {
    QString id;
    // None makes a general payment, which reduces no invoice.
    std::optional<QString> invoice;
    double amount = 0.0;
    std::optional<QString> branch;
    std::optional<QString> user;
    // Keep it from 0 to 59: it is the seconds part of a QTime, which is invalid outside that
    // range.
    int second = 0;  // created at 09:00 plus these seconds
    QString type = QStringLiteral("income");
    QString business = QStringLiteral("b1");
};

// Opens a database for each test and offers helpers that store one row each, with every required
// column filled from the id or a fixed value.
class DebtorsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        // The base class is set up first, then the database is opened, so that the helpers can
        // write through `db` from a test's first line.
        DatabaseTest::SetUp();
        open();
    }

    // The name is derived from the id, "c1" giving "Customer c1"; the search test relies on this
    // when it looks for "customer c".
    void storeCustomer(const QString& id, std::optional<QString> branch = std::nullopt, bool deleted = false,
                       const QString& business = QStringLiteral("b1")) {
        // The companion carries the columns that may be left out, while the required ones go to
        // insert() by position. The other store helpers work the same way.
        db::CustomersCompanion optional;
        optional.branchId = std::move(branch);
        optional.isDeleted = deleted;
        runTask(db->insert(db->customers(),
                           db::CustomersCompanion::insert(id, business, QStringLiteral("Customer ") + id, optional)));
    }
    void storeBranch(const QString& id, const QString& name, const QString& business = QStringLiteral("b1")) {
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, business, name)));
    }
    // The address is made from the id, so users with different ids never share one.
    void storeUser(const QString& id, const QString& name, std::optional<QString> branch,
                   const QString& business = QStringLiteral("b1")) {
        db::UsersCompanion optional;
        optional.branchId = std::move(branch);
        runTask(db->insert(db->users(), db::UsersCompanion::insert(id, business, name, id + QStringLiteral("@x.test"),
                                                                   QStringLiteral("hash"), optional)));
    }
    // All invoices get the same issue date, so no test can lean on that date to order them.
    void storeInvoice(const InvoiceFields& f) {
        db::InvoicesCompanion optional;
        optional.customerId = f.customer;
        optional.grandTotal = Money::fromReal(f.total);
        optional.status = f.status;
        optional.branchId = f.branch;
        optional.userId = f.user;
        optional.isDeleted = f.deleted;
        runTask(db->insert(db->invoices(), db::InvoicesCompanion::insert(f.id, f.business, QStringLiteral("INV-") + f.id,
                                                                         QStringLiteral("2025-03-01"), optional)));
    }
    void storeIncome(const IncomeFields& f) {
        db::TransactionsCompanion optional;
        optional.invoiceId = f.invoice;
        optional.amount = Money::fromReal(f.amount);
        optional.branchId = f.branch;
        optional.userId = f.user;
        // Incomes share one transaction date and differ just in this time, which decides the
        // latest one. Second 5 beats second 1, whatever the order of storing.
        optional.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0, f.second));
        runTask(db->insert(db->transactions(),
                           db::TransactionsCompanion::insert(f.id, f.business, QStringLiteral("TX-") + f.id, f.type,
                                                             QStringLiteral("2025-03-01"), optional)));
    }

    // By default a session is signed in; pass std::nullopt to read without one.
    std::vector<DebtorEntry> debtors(std::optional<AppSession> session = test::SessionBuilder().build()) {
        return runTask(loadDebtors(*db, std::move(session)));
    }

    // The entry of the customer, or none.
    static const DebtorEntry* entryOf(const std::vector<DebtorEntry>& entries, const QString& customerId) {
        // The returned pointer leads into `entries`, so the vector must outlive it and stay
        // unchanged while it is used.
        for (const DebtorEntry& e : entries) {
            if (e.customer().id == customerId) return &e;
        }
        return nullptr;
    }
    // The invoice among all entries' invoices, with its entry; none when no entry holds it.
    static std::pair<const DebtorEntry*, const db::Invoice*> find(const std::vector<DebtorEntry>& entries,
                                                                   const QString& invoiceId) {
        // Walks all entries and stops at the first match. Both pointers lead into `entries`, so do
        // not pass a temporary vector.
        for (const DebtorEntry& e : entries) {
            for (const db::Invoice& i : e.invoices()) {
                if (i.id == invoiceId) return {&e, &i};
            }
        }
        // Both are null together, so checking the invoice is enough before using the entry.
        return {nullptr, nullptr};
    }
};

// Each invoice id names the one condition it tests, and the table of cases further down says
// whether it must be listed and with which figures.
TEST_F(DebtorsTest, OutstandingAmountsFollowTheLinkedIncomeOnly) {
    // c1 gathers the debts, c2 ends up settled, "gone" is deleted and "other" belongs to b2. Just
    // c1 may come out as a debtor.
    storeCustomer(QStringLiteral("c1"));
    storeCustomer(QStringLiteral("c2"));
    storeCustomer(QStringLiteral("gone"), std::nullopt, true);
    storeCustomer(QStringLiteral("other"), std::nullopt, false, QStringLiteral("b2"));

    // Two payments add up: 100 less 30 and 20 leaves 50.
    storeInvoice({.id = QStringLiteral("partial"), .customer = QStringLiteral("c1"), .total = 100.0});
    storeIncome({.id = QStringLiteral("t1"), .invoice = QStringLiteral("partial"), .amount = 30.0});
    storeIncome({.id = QStringLiteral("t2"), .invoice = QStringLiteral("partial"), .amount = 20.0});
    // No income is linked, so the full 80 is still owed in spite of the status.
    storeInvoice({.id = QStringLiteral("paid-status"), .customer = QStringLiteral("c1"), .total = 80.0,
                  .status = QStringLiteral("paid")});
    // 60 paid on 40 leaves a surplus of 20, which must not lower what c1 owes on other invoices.
    storeInvoice({.id = QStringLiteral("overpaid"), .customer = QStringLiteral("c1"), .total = 40.0});
    storeIncome({.id = QStringLiteral("t3"), .invoice = QStringLiteral("overpaid"), .amount = 60.0});
    // Linked to no invoice. At 5000 it would wipe out all of c1's debts if it were counted.
    storeIncome({.id = QStringLiteral("general"), .amount = 5000.0});
    // The linked transaction is an expense of the same amount, so counting it by mistake would
    // settle the invoice.
    storeInvoice({.id = QStringLiteral("expense-linked"), .customer = QStringLiteral("c1"), .total = 10.0});
    storeIncome({.id = QStringLiteral("t4"), .invoice = QStringLiteral("expense-linked"), .amount = 10.0,
                 .type = QStringLiteral("expense")});
    // As doubles, 0.1 + 0.2 is not exactly 0.3. The sum must be exact for this invoice to count as
    // settled rather than leave a tiny debt.
    storeInvoice({.id = QStringLiteral("exact"), .customer = QStringLiteral("c1"), .total = 0.3});
    storeIncome({.id = QStringLiteral("t5"), .invoice = QStringLiteral("exact"), .amount = 0.1});
    storeIncome({.id = QStringLiteral("t6"), .invoice = QStringLiteral("exact"), .amount = 0.2});
    // Total left at the default 100, so a wrongly counted invoice would show in the total due.
    storeInvoice({.id = QStringLiteral("cancelled"), .customer = QStringLiteral("c1"),
                  .status = QStringLiteral("cancelled")});
    storeInvoice({.id = QStringLiteral("deleted"), .customer = QStringLiteral("c1"), .deleted = true});
    // From here each invoice fails in one way: no customer, a deleted one, an unknown one, one of
    // another business, or being itself of another business.
    storeInvoice({.id = QStringLiteral("no-customer")});
    storeInvoice({.id = QStringLiteral("deleted-customer"), .customer = QStringLiteral("gone")});
    storeInvoice({.id = QStringLiteral("unknown-customer"), .customer = QStringLiteral("nobody")});
    storeInvoice({.id = QStringLiteral("foreign-customer"), .customer = QStringLiteral("other")});
    storeInvoice({.id = QStringLiteral("other-business"), .customer = QStringLiteral("c1"),
                  .business = QStringLiteral("b2")});
    // A customer whose only invoice is settled owes nothing.
    storeInvoice({.id = QStringLiteral("settled"), .customer = QStringLiteral("c2"), .total = 25.0});
    storeIncome({.id = QStringLiteral("t7"), .invoice = QStringLiteral("settled"), .amount = 25.0});

    const std::vector<DebtorEntry> entries = debtors();
    // Fatal, because entries.front() below needs an entry to exist.
    ASSERT_EQ(entries.size(), 1u);

    struct Case {
        const char* invoice;
        std::optional<double> balance;  // none: in no entry
        // Read only when a balance is expected; for the unlisted invoices the 0.0 is a filler.
        double paid;
    };
    const Case cases[] = {
        {"partial", 50.0, 50.0},     {"paid-status", 80.0, 0.0},  {"overpaid", std::nullopt, 0.0},
        {"expense-linked", 10.0, 0.0}, {"exact", std::nullopt, 0.0}, {"cancelled", std::nullopt, 0.0},
        {"deleted", std::nullopt, 0.0}, {"no-customer", std::nullopt, 0.0}, {"deleted-customer", std::nullopt, 0.0},
        {"unknown-customer", std::nullopt, 0.0}, {"foreign-customer", std::nullopt, 0.0},
        {"other-business", std::nullopt, 0.0}, {"settled", std::nullopt, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoice);
        const auto [entry, invoice] = find(entries, QString::fromLatin1(c.invoice));
        // An unlisted invoice has no entry to ask for figures, so the case ends here.
        if (!c.balance) {
            EXPECT_EQ(invoice, nullptr);
            continue;
        }
        ASSERT_NE(invoice, nullptr);
        EXPECT_EQ(entry->balanceFor(*invoice), Money::fromReal(*c.balance));
        EXPECT_EQ(entry->paidFor(*invoice), Money::fromReal(c.paid));
    }

    const DebtorEntry& c1 = entries.front();
    EXPECT_EQ(c1.customer().id, QStringLiteral("c1"));
    // The overpaid invoice's surplus and the general payment reduce nothing else.
    EXPECT_EQ(c1.totalDue(), Money::fromReal(140.0));
    // The payments cover every invoice read, outstanding or not; the branch
    // and the cashier only the listed ones.
    EXPECT_EQ(c1.ledger().paidByInvoice.value(QStringLiteral("overpaid")), Money::fromReal(60.0));
    // This invoice belongs to c2, yet its payment is found through c1's entry: the ledger covers
    // the whole computation, not one debtor.
    EXPECT_EQ(c1.ledger().paidByInvoice.value(QStringLiteral("settled")), Money::fromReal(25.0));
    EXPECT_FALSE(c1.ledger().branchByInvoice.contains(QStringLiteral("settled")));
    EXPECT_TRUE(c1.ledger().branchByInvoice.contains(QStringLiteral("partial")));
    // The map is keyed by invoice id, so the id of an unlinked payment must not turn up in it.
    EXPECT_FALSE(c1.ledger().paidByInvoice.contains(QStringLiteral("general")));
}

// Covers the fallbacks. A branch comes from the latest linked income, the invoice, its customer or
// its user, and is "Main Branch" when none gives one. A cashier comes from that income, the
// invoice or the sole user of the branch, and is "-" otherwise.
TEST_F(DebtorsTest, EachInvoiceIsAttributedABranchAndACashier) {
    storeBranch(QStringLiteral("br-a"), QStringLiteral("Kampala"));
    storeBranch(QStringLiteral("br-b"), QStringLiteral("Jinja"));
    storeBranch(QStringLiteral("br-c"), QStringLiteral("Gulu"));
    storeBranch(QStringLiteral("br-x"), QStringLiteral("Elsewhere"), QStringLiteral("b2"));
    // The number of users per branch matters: br-a has one, br-b two and br-c none. A sole user
    // can be taken as cashier, while two leave it undecided.
    storeUser(QStringLiteral("u-a"), QStringLiteral("Amos"), QStringLiteral("br-a"));
    storeUser(QStringLiteral("u-b1"), QStringLiteral("Bea"), QStringLiteral("br-b"));
    storeUser(QStringLiteral("u-b2"), QStringLiteral("Ben"), QStringLiteral("br-b"));
    // Has a name but no branch, to show that cashier and branch are settled separately.
    storeUser(QStringLiteral("u-none"), QStringLiteral("Nora"), std::nullopt);
    storeUser(QStringLiteral("u-foreign"), QStringLiteral("Fred"), std::nullopt, QStringLiteral("b2"));
    storeCustomer(QStringLiteral("c1"));
    // The one customer here with a branch of its own, used where neither the invoice nor a payment
    // names one.
    storeCustomer(QStringLiteral("c-gulu"), QStringLiteral("br-c"));

    const QString c1 = QStringLiteral("c1");
    // The latest linked income decides over the invoice's own branch and user.
    storeInvoice({.id = QStringLiteral("paid-at-b"), .customer = c1, .branch = QStringLiteral("br-a"),
                  .user = QStringLiteral("u-a")});
    storeIncome({.id = QStringLiteral("early"), .invoice = QStringLiteral("paid-at-b"), .amount = 1.0,
                 .branch = QStringLiteral("br-a"), .user = QStringLiteral("u-a"), .second = 1});
    // Both the branch and the user differ from those of the invoice and the earlier income, so
    // Jinja and Bea can come from this row alone.
    storeIncome({.id = QStringLiteral("late"), .invoice = QStringLiteral("paid-at-b"), .amount = 1.0,
                 .branch = QStringLiteral("br-b"), .user = QStringLiteral("u-b1"), .second = 5});
    // Of two incomes of the same time, the one read first.
    storeInvoice({.id = QStringLiteral("same-time"), .customer = c1});
    // Its branch has two users, so the expected Ben must come from this income and not from the
    // sole-user rule.
    storeIncome({.id = QStringLiteral("first"), .invoice = QStringLiteral("same-time"), .amount = 1.0,
                 .branch = QStringLiteral("br-b"), .user = QStringLiteral("u-b2"), .second = 3});
    storeIncome({.id = QStringLiteral("second"), .invoice = QStringLiteral("same-time"), .amount = 1.0,
                 .branch = QStringLiteral("br-a"), .user = QStringLiteral("u-a"), .second = 3});
    // An income without branch or user leaves them to the invoice.
    storeInvoice({.id = QStringLiteral("bare-income"), .customer = c1, .branch = QStringLiteral("br-b"),
                  .user = QStringLiteral("u-b2")});
    // Being the latest income does not blank the attribution: the invoice's Jinja and Ben stay.
    storeIncome({.id = QStringLiteral("bare"), .invoice = QStringLiteral("bare-income"), .amount = 1.0, .second = 9});
    storeInvoice({.id = QStringLiteral("nowhere"), .customer = c1});
    // br-x exists, but in b2, so its name must not show and the branch falls back to "Main
    // Branch".
    storeInvoice({.id = QStringLiteral("foreign-branch"), .customer = c1, .branch = QStringLiteral("br-x")});
    storeInvoice({.id = QStringLiteral("customer-branch"), .customer = QStringLiteral("c-gulu")});
    // No branch on the invoice or its customer, so that of its user is taken: u-a works at br-a,
    // giving Kampala.
    storeInvoice({.id = QStringLiteral("user-branch"), .customer = c1, .user = QStringLiteral("u-a")});
    // No user on the invoice, but br-a has just one, so Amos is taken as the cashier.
    storeInvoice({.id = QStringLiteral("one-user-branch"), .customer = c1, .branch = QStringLiteral("br-a")});
    storeInvoice({.id = QStringLiteral("two-user-branch"), .customer = c1, .branch = QStringLiteral("br-b")});
    storeInvoice({.id = QStringLiteral("unknown-user"), .customer = c1, .user = QStringLiteral("ghost")});
    // The user is stored, but in b2, and is treated like the unknown "ghost": no cashier and no
    // branch from it.
    storeInvoice({.id = QStringLiteral("foreign-user"), .customer = c1, .user = QStringLiteral("u-foreign")});
    storeInvoice({.id = QStringLiteral("branchless-user"), .customer = c1, .user = QStringLiteral("u-none")});

    // The signed-in user's name is never taken for an unknown cashier.
    const std::vector<DebtorEntry> entries = debtors(test::SessionBuilder().named(QStringLiteral("Signed In")).build());
    struct Case {
        const char* invoice;
        const char* branch;
        const char* cashier;
    };
    const Case cases[] = {
        {"paid-at-b", "Jinja", "Bea"},
        {"same-time", "Jinja", "Ben"},
        {"bare-income", "Jinja", "Ben"},
        {"nowhere", "Main Branch", "-"},
        {"foreign-branch", "Main Branch", "-"},
        {"customer-branch", "Gulu", "-"},
        {"user-branch", "Kampala", "Amos"},
        {"one-user-branch", "Kampala", "Amos"},
        {"two-user-branch", "Jinja", "-"},
        {"unknown-user", "Main Branch", "-"},
        {"foreign-user", "Main Branch", "-"},
        {"branchless-user", "Main Branch", "Nora"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoice);
        const auto [entry, invoice] = find(entries, QString::fromLatin1(c.invoice));
        // No income stored here covers its invoice, so each must be listed. Fatal, as the invoice
        // is dereferenced next.
        ASSERT_NE(invoice, nullptr);
        EXPECT_EQ(entry->branchFor(*invoice), QString::fromLatin1(c.branch));
        EXPECT_EQ(entry->cashierFor(*invoice), QString::fromLatin1(c.cashier));
    }
}

// Stores the customers and their invoices out of order and interleaved, so the result can come
// neither from storing order nor from neighbouring invoices being grouped.
TEST_F(DebtorsTest, EntriesComeLargestTotalFirstAndKeepTheirInvoicesInReadOrder) {
    storeBranch(QStringLiteral("br-a"), QStringLiteral("Kampala"));
    storeUser(QStringLiteral("u-a"), QStringLiteral("Amos"), QStringLiteral("br-a"));
    storeCustomer(QStringLiteral("small"));
    storeCustomer(QStringLiteral("large"));
    storeCustomer(QStringLiteral("middle"));
    storeInvoice({.id = QStringLiteral("s1"), .customer = QStringLiteral("small"), .total = 10.0});
    storeInvoice({.id = QStringLiteral("l1"), .customer = QStringLiteral("large"), .total = 300.0,
                  .branch = QStringLiteral("br-a")});
    storeInvoice({.id = QStringLiteral("m1"), .customer = QStringLiteral("middle"), .total = 50.0});
    storeInvoice({.id = QStringLiteral("l2"), .customer = QStringLiteral("large"), .total = 20.0});
    storeInvoice({.id = QStringLiteral("m2"), .customer = QStringLiteral("middle"), .total = 70.0});

    const std::vector<DebtorEntry> entries = debtors();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].customer().id, QStringLiteral("large"));
    EXPECT_EQ(entries[1].customer().id, QStringLiteral("middle"));
    EXPECT_EQ(entries[2].customer().id, QStringLiteral("small"));
    // 300 and 20 of l1 and l2, which were stored apart.
    EXPECT_EQ(entries[0].totalDue(), Money::fromWhole(320));
    // 50 and 70. Neither invoice alone decides the place; it is their sum that ranks above the 10
    // of "small".
    EXPECT_EQ(entries[1].totalDue(), Money::fromWhole(120));

    // The first invoice as read, not the largest nor the newest.
    const DebtorEntry& large = entries[0];
    ASSERT_EQ(large.invoices().size(), 2u);
    EXPECT_EQ(large.invoices()[0].id, QStringLiteral("l1"));
    EXPECT_EQ(large.invoices()[1].id, QStringLiteral("l2"));
    ASSERT_NE(large.latestInvoice(), nullptr);
    EXPECT_EQ(large.latestInvoice()->id, QStringLiteral("l1"));
    // Taken from l1, the first invoice: its own branch br-a, and Amos as that branch's sole user.
    // l2 has neither.
    EXPECT_EQ(large.latestBranch(), QStringLiteral("Kampala"));
    EXPECT_EQ(large.latestCashier(), QStringLiteral("Amos"));
    // m1 owes 50 and m2 owes 70, so the first one read wins over the larger one.
    EXPECT_EQ(entries[1].latestInvoice()->id, QStringLiteral("m1"));
}

// Downloaded invoices may hold any amount Money holds: a total due past its
// range is beyond range and comes first; every invoice's own balance and the
// other debtors stand.
TEST_F(DebtorsTest, ATotalDuePastMoneysRangeIsBeyondRangeAndComesFirst) {
    storeCustomer(QStringLiteral("small"));
    storeCustomer(QStringLiteral("huge"));
    storeInvoice({.id = QStringLiteral("s1"), .customer = QStringLiteral("small"), .total = 10.0});
    // Each 900e12 fits Money by itself, but the sum of 1.8e15 does not. The smaller debtor is
    // stored first, so the order expected below has to come from sorting.
    storeInvoice({.id = QStringLiteral("h1"), .customer = QStringLiteral("huge"), .total = 900e12});
    storeInvoice({.id = QStringLiteral("h2"), .customer = QStringLiteral("huge"), .total = 900e12});

    const std::vector<DebtorEntry> entries = debtors();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].customer().id, QStringLiteral("huge"));
    EXPECT_EQ(entries[0].totalDue(), kit::MoneyFigure::beyondRange());
    // The single balance stays exact; just the sum over both invoices is lost.
    EXPECT_EQ(entries[0].balanceFor(entries[0].invoices()[0]), Money::fromWhole(900'000'000'000'000));
    EXPECT_EQ(entries[1].totalDue(), Money::fromWhole(10));

    // Read a window at a time, the same order; the total of every debtor is
    // beyond range too, and nothing fails.
    const auto [count, first] = runTask(db->run([](db::Executor& ex) { return firstDebtors(ex, "b1", {}, 10); }));
    ASSERT_EQ(count, 2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].entry.customer().id, QStringLiteral("huge"));
    // shownTotal is the total over all debtors found, repeated on each line, not what this debtor
    // owes.
    EXPECT_EQ(first[0].shownTotal, kit::MoneyFigure::beyondRange());
    const DebtorCount counted = runTask(db->run([](db::Executor& ex) { return countDebtors(ex, "b1", {}); }));
    // The count stays exact at 2 even though the total cannot be given.
    EXPECT_EQ(counted, (DebtorCount{2, kit::MoneyFigure::beyondRange()}));
}

// The server may send an invoice or a payment whose own amount Money cannot
// hold (1e16, 1e20): that invoice lists with its figures beyond range ("—"),
// and so do the sums over it; every other debtor and invoice lists as it is.
// A value that is no amount at all still fails the read.
TEST_F(DebtorsTest, AnAmountMoneyCannotHoldListsBeyondRangeAndTheOthersStand) {
    storeCustomer(QStringLiteral("small"));
    storeCustomer(QStringLiteral("huge"));
    storeCustomer(QStringLiteral("paid"));
    storeInvoice({.id = QStringLiteral("s1"), .customer = QStringLiteral("small"), .total = 10.0});
    storeInvoice({.id = QStringLiteral("h1"), .customer = QStringLiteral("huge"), .total = 20.0});
    storeInvoice({.id = QStringLiteral("h2"), .customer = QStringLiteral("huge"), .total = 30.0});
    storeInvoice({.id = QStringLiteral("p1"), .customer = QStringLiteral("paid"), .total = 40.0});
    storeIncome({.id = QStringLiteral("t1"), .invoice = QStringLiteral("p1"), .amount = 15.0});
    storeIncome({.id = QStringLiteral("t2"), .invoice = QStringLiteral("p1"), .amount = 5.0});
    // The store helpers build their amounts through Money, so values it cannot hold have to be
    // written by SQL over rows already stored.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE invoices SET grand_total = 1e16 WHERE id = 'h1'"));
        // A negative amount, so the range is passed at its lower end. The 15 of t1 still fits, but
        // the sum for p1 does not.
        ex.execute(QStringLiteral("UPDATE transactions SET amount = -1e20 WHERE id = 't2'"));
    }));
    const kit::MoneyFigure beyond = kit::MoneyFigure::beyondRange();

    // Both ways of reading must treat such amounts alike, so the same checks run on each.
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "a window at a time" : "every debtor");
        std::vector<DebtorEntry> entries;
        if (windowed) {
            const auto [count, first] =
                runTask(db->run([](db::Executor& ex) { return firstDebtors(ex, "b1", {}, 10); }));
            EXPECT_EQ(count, 3);
            for (const DebtorLine& line : first) {
                // One figure beyond range puts the total over all debtors beyond range, so each
                // line shows it, that of "small" included.
                EXPECT_EQ(line.shownTotal, beyond);
                // Copied out, because `first` ends with this block while the checks below point
                // into `entries`.
                entries.push_back(line.entry);
            }
        } else {
            entries = debtors();
        }
        ASSERT_EQ(entries.size(), 3u);
        const DebtorEntry* huge = entryOf(entries, QStringLiteral("huge"));
        ASSERT_NE(huge, nullptr);
        ASSERT_EQ(huge->invoices().size(), 2u);
        // Picked by id, since the order of the two invoices is not what this test is about. The
        // size check above makes both positions valid.
        const db::Invoice& h1 = huge->invoices()[0].id == QStringLiteral("h1") ? huge->invoices()[0] : huge->invoices()[1];
        const db::Invoice& h2 = huge->invoices()[0].id == QStringLiteral("h1") ? huge->invoices()[1] : huge->invoices()[0];
        EXPECT_EQ(huge->grandTotalFor(h1), beyond);
        EXPECT_EQ(huge->balanceFor(h1), beyond);
        // The neighbour h1 is beyond range, yet h2 keeps its exact 30; only sums over both are
        // affected.
        EXPECT_EQ(huge->grandTotalFor(h2), Money::fromWhole(30));
        EXPECT_EQ(huge->balanceFor(h2), Money::fromWhole(30));
        EXPECT_EQ(huge->totalDue(), beyond);
        const DebtorEntry* paid = entryOf(entries, QStringLiteral("paid"));
        ASSERT_NE(paid, nullptr);
        EXPECT_EQ(paid->paidFor(paid->invoices()[0]), beyond);
        // 40 less an unknown sum is unknown as well, so the balance is beyond range and the
        // invoice stays listed.
        EXPECT_EQ(paid->balanceFor(paid->invoices()[0]), beyond);
        const DebtorEntry* small = entryOf(entries, QStringLiteral("small"));
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(small->totalDue(), Money::fromWhole(10));
    }
    const DebtorCount counted = runTask(db->run([](db::Executor& ex) { return countDebtors(ex, "b1", {}); }));
    // All three debtors are counted, including those whose figures cannot be shown.
    EXPECT_EQ(counted, (DebtorCount{3, beyond}));

    // No amount at all: the read fails, and with it the list.
    runTask(db->run([](db::Executor& ex) {
        // Text that is no number is told apart from a number too large: it is an error, not a
        // figure beyond range.
        ex.execute(QStringLiteral("UPDATE invoices SET grand_total = 'twenty' WHERE id = 'h2'"));
    }));
    // The error of one invoice reaches the caller through the task, and no partial list is
    // returned.
    EXPECT_THROW(debtors(), db::FormatError);
}

TEST_F(DebtorsTest, AnEntryWithoutInvoicesOrOfAnotherComputationShowsDashes) {
    storeCustomer(QStringLiteral("c1"));
    storeInvoice({.id = QStringLiteral("i1"), .customer = QStringLiteral("c1")});
    const std::vector<DebtorEntry> entries = debtors();
    ASSERT_EQ(entries.size(), 1u);

    // Built by hand with a real customer, no invoices and a fresh ledger, so nothing in it comes
    // from the computation above.
    const DebtorEntry empty(entries[0].customer(), {}, std::make_shared<DebtorLedger>());
    EXPECT_EQ(empty.latestInvoice(), nullptr);
    EXPECT_EQ(empty.latestBranch(), QStringLiteral("-"));
    EXPECT_EQ(empty.latestCashier(), QStringLiteral("-"));
    // A sum over no invoices is 0, not beyond range.
    EXPECT_EQ(empty.totalDue(), Money());
    // An invoice the computation never read.
    EXPECT_EQ(empty.branchFor(entries[0].invoices()[0]), QStringLiteral("-"));
    // The invoice is real but missing from this entry's ledger: the lookup answers 0, and the
    // branch above "-", rather than failing. "Main Branch" is given by the computation, not by the
    // lookup.
    EXPECT_EQ(empty.paidFor(entries[0].invoices()[0]), Money());
}

TEST_F(DebtorsTest, WithoutASessionThereAreNoDebtors) {
    storeCustomer(QStringLiteral("c1"));
    storeInvoice({.id = QStringLiteral("i1"), .customer = QStringLiteral("c1")});
    // The invoice stored above is a real debt, as the next check shows with a session, so the
    // empty list is due to the missing session alone.
    EXPECT_TRUE(debtors(std::nullopt).empty());
    EXPECT_EQ(debtors().size(), 1u);
}

TEST_F(DebtorsTest, AFailingReadFailsTheWholeComputation) {
    storeCustomer(QStringLiteral("c1"));
    storeInvoice({.id = QStringLiteral("i1"), .customer = QStringLiteral("c1")});
    // Users supply just names and branches, not amounts. Even so the list must fail as a whole
    // instead of coming without its cashiers.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DROP TABLE users")); }));
    EXPECT_THROW(debtors(), std::exception);
}

// What a debtor shows, to compare two reads.
struct ShownDebtor {
    QString customer;
    // A MoneyFigure rather than Money, so that a total beyond range could be compared too.
    kit::MoneyFigure due;
    std::vector<QString> invoices;
    QString branch;
    QString cashier;

    // Compares field by field, so the order of the invoice ids counts as well.
    bool operator==(const ShownDebtor&) const = default;
};

ShownDebtor shownOf(const DebtorEntry& e) {
    // Fields are given in the order they are declared; the invoice ids start empty and are filled
    // below in the entry's order.
    ShownDebtor shown{e.customer().id, e.totalDue(), {}, e.latestBranch(), e.latestCashier()};
    for (const db::Invoice& i : e.invoices()) shown.invoices.push_back(i.id);
    return shown;
}

// Read a window at a time in SQL (the first window with the count in one
// aggregate, the others on their own), the debtors are those of the whole
// computation in its order, with the same figures and attributions; a search
// keeps those whose name, latest branch or cashier holds it in any case, or
// whose phone holds it as typed.
TEST_F(DebtorsTest, WindowsHoldTheDebtorsOfTheWholeComputationAndTheSearchKeepsItsOwn) {
    storeBranch(QStringLiteral("br-a"), QStringLiteral("Kampala"));
    storeBranch(QStringLiteral("br-b"), QStringLiteral("Jinja"));
    storeUser(QStringLiteral("u-a"), QStringLiteral("Amos"), QStringLiteral("br-a"));
    storeUser(QStringLiteral("u-b1"), QStringLiteral("Bea"), QStringLiteral("br-b"));
    storeUser(QStringLiteral("u-b2"), QStringLiteral("Ben"), QStringLiteral("br-b"));
    // The order of storing settles ties later on: c2 comes before c3, and both will owe 150.
    for (const char* id : {"c1", "c2", "c3", "c4", "c5", "c6"}) storeCustomer(QString::fromLatin1(id));
    storeCustomer(QStringLiteral("c7"), QStringLiteral("br-a"));
    runTask(db->run([](db::Executor& ex) {
        // storeCustomer takes no phone, so it is set by SQL. The capitals in it allow the
        // case-sensitive comparison to be tested.
        ex.execute(QStringLiteral("UPDATE customers SET phone = '0772 ABC' WHERE id = 'c2'"));
    }));
    // c1: paid in part at Jinja by Bea; a second invoice of its own.
    storeInvoice({.id = QStringLiteral("a1"), .customer = QStringLiteral("c1"), .total = 300.0,
                  .branch = QStringLiteral("br-a"), .user = QStringLiteral("u-a")});
    // Stored before p2 but created later, at second 4 against 2, so it gives c1 its Jinja and Bea.
    storeIncome({.id = QStringLiteral("p1"), .invoice = QStringLiteral("a1"), .amount = 100.0,
                 .branch = QStringLiteral("br-b"), .user = QStringLiteral("u-b1"), .second = 4});
    storeIncome({.id = QStringLiteral("p2"), .invoice = QStringLiteral("a1"), .amount = 0.5,
                 .branch = QStringLiteral("br-a"), .user = QStringLiteral("u-a"), .second = 2});
    // With a1 at 300 less 100.5, c1 owes 199.5 and 0.3, which makes 199.8.
    storeInvoice({.id = QStringLiteral("a2"), .customer = QStringLiteral("c1"), .total = 0.3});
    // c2 and c3 owe the same: the one stored first comes first.
    storeInvoice({.id = QStringLiteral("b1"), .customer = QStringLiteral("c2"), .total = 150.0});
    // Jinja has two users and the invoice names none, so c3 has a branch but no cashier.
    storeInvoice({.id = QStringLiteral("c1i"), .customer = QStringLiteral("c3"), .total = 150.0,
                  .branch = QStringLiteral("br-b")});
    // c4: a settled invoice first, then one at the branch of one user.
    storeInvoice({.id = QStringLiteral("d1"), .customer = QStringLiteral("c4"), .total = 40.0});
    // Settles d1 exactly, so the first listed invoice of c4 is d2, and its Kampala and Amos are
    // the ones shown.
    storeIncome({.id = QStringLiteral("p3"), .invoice = QStringLiteral("d1"), .amount = 40.0});
    storeInvoice({.id = QStringLiteral("d2"), .customer = QStringLiteral("c4"), .total = 75.25,
                  .branch = QStringLiteral("br-a")});
    // c5 owes nothing; c6 only on a cancelled invoice; c7 by its own branch.
    storeInvoice({.id = QStringLiteral("e1"), .customer = QStringLiteral("c5"), .total = 10.0});
    // 12 paid on 10: overpaid, so c5 is no debtor.
    storeIncome({.id = QStringLiteral("p4"), .invoice = QStringLiteral("e1"), .amount = 12.0});
    storeInvoice({.id = QStringLiteral("f1"), .customer = QStringLiteral("c6"), .status = QStringLiteral("cancelled")});
    storeInvoice({.id = QStringLiteral("g1"), .customer = QStringLiteral("c7"), .total = 5.0});

    // The whole computation is the reference that each windowed read below is compared with.
    std::vector<ShownDebtor> whole;
    for (const DebtorEntry& e : debtors()) whole.push_back(shownOf(e));
    // c1, c2, c3, c4 and c7; c5 and c6 owe nothing.
    ASSERT_EQ(whole.size(), 5u);
    EXPECT_EQ(whole[0], (ShownDebtor{"c1", Money::fromText(u"199.8"), {"a1", "a2"}, "Jinja", "Bea"}));
    EXPECT_EQ(whole[1].customer, QStringLiteral("c2"));
    EXPECT_EQ(whole[2].customer, QStringLiteral("c3"));
    EXPECT_EQ(whole[3], (ShownDebtor{"c4", Money::fromText(u"75.25"), {"d2"}, "Kampala", "Amos"}));

    const QString business = QStringLiteral("b1");
    // Reads the list as a pager would: first window, the windows after it, then the count by
    // itself. The inner lambda copies its arguments, so the task holds no reference to them.
    auto inWindows = [&](const QString& search, int size) {
        return runTask(db->run([business, search, size](db::Executor& ex) {
            std::vector<ShownDebtor> shown;
            std::vector<kit::MoneyFigure> totals;
            auto [count, first] = firstDebtors(ex, business, search, size);
            for (const DebtorLine& line : first) {
                shown.push_back(shownOf(line.entry));
                totals.push_back(line.shownTotal);
            }
            // The first window already covers the offsets below `size`. With 5 debtors and windows
            // of 2 the offsets are 2 and 4, the last window holding one debtor; with windows of
            // 100 the loop does not run.
            for (qint64 offset = size; offset < count; offset += size) {
                for (const DebtorLine& line : debtorsWindow(ex, business, search, offset, size)) {
                    shown.push_back(shownOf(line.entry));
                    totals.push_back(line.shownTotal);
                }
            }
            const DebtorCount counted = countDebtors(ex, business, search);
            // The count given with the first window and the count read separately must agree for
            // the same search.
            EXPECT_EQ(counted.debtors, count);
            // Each line, whichever window it came from, must carry the total over all debtors
            // found and not that of its window.
            for (const kit::MoneyFigure& t : totals) EXPECT_EQ(t, counted.total);
            return std::pair(shown, counted);
        }));
    };
    // The search works on what is shown, not on stored columns: "main branch" finds c2, which has
    // no branch stored, and "-" finds those shown without a cashier.
    const struct {
        QString search;
        std::vector<QString> kept;
    } cases[] = {
        {QString(), {"c1", "c2", "c3", "c4", "c7"}},
        {QStringLiteral("JINJA"), {"c1", "c3"}},  // the latest invoice's branch
        {QStringLiteral("amos"), {"c4", "c7"}},     // its cashier, the one user of its branch
        {QStringLiteral("main branch"), {"c2"}},
        {QStringLiteral("kampala"), {"c4", "c7"}},
        {QStringLiteral("0772 ABC"), {"c2"}},
        {QStringLiteral("0772 abc"), {}},  // the phone as typed
        {QStringLiteral("customer c"), {"c1", "c2", "c3", "c4", "c7"}},
        {QStringLiteral("-"), {"c2", "c3"}},  // no cashier known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        std::vector<ShownDebtor> expected;
        kit::MoneyFigure total;
        for (const ShownDebtor& d : whole) {
            // `kept` just says who belongs; the expected order is that of the whole computation.
            if (std::find(c.kept.begin(), c.kept.end(), d.customer) == c.kept.end()) continue;
            expected.push_back(d);
            // Sums the debtors kept by the search alone: for "JINJA", 199.8 of c1 and 150 of c3
            // make 349.8.
            total += d.due;
        }
        // Windows of 1 put each debtor in its own read, windows of 2 part the equal debtors c2 and
        // c3, and 100 takes all in the first window. A tie ordered differently between reads would
        // repeat or lose a debtor.
        for (const int size : {1, 2, 100}) {
            const auto [shown, counted] = inWindows(c.search, size);
            EXPECT_EQ(shown, expected) << "windows of " << size;
            // A search that finds nothing must give a count of 0 and a total of 0.
            EXPECT_EQ(counted, (DebtorCount{qint64(expected.size()), total}));
        }
    }
}

}  // namespace
}  // namespace vx
