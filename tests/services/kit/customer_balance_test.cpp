// The customer's stored balance, recomputed inside a caller's transaction over
// a real database file: which invoices and income count, the row, its queued
// change, and that a failure after it leaves neither.
#include "services/kit/customer_balance.h"

#include "core/utils/exceptions.h"
#include "data/sync/sync_payload.h"

#include "../sales/sales_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

using kit::owedBalance;
using kit::recomputeCustomerBalance;
using test::runTask;
using json = nlohmann::ordered_json;

// The time handed to the recomputation; the tests expect it back in the row and in the queued
// change.
const QDateTime kSavedAt(QDate(2026, 3, 11), QTime(9, 30), Qt::UTC);

class CustomerBalanceTest : public test::SalesFixture {
protected:
    // Runs the recomputation as the only step of a transaction, in an admin's session. The session
    // and the id are copied into the job, so it holds no reference to this call's arguments. None
    // comes back when there is no such customer in the session's business.
    std::optional<Money> recompute(const QString& customerId) {
        auto job = [session = test::anAdmin().build(), customerId](db::Executor& ex) {
            return recomputeCustomerBalance(ex, session, customerId, kSavedAt);
        };
        return runTask(db->transaction(std::move(job)));
    }
};

// Receiving 8000 for 5000 invoiced gives 0, not -3000.
TEST(OwedBalance, IsTheDifferenceNeverBelowZero) {
    const struct {
        qint64 invoiced, received, balance;
    } cases[] = {{10000, 4000, 6000}, {10000, 10000, 0}, {5000, 8000, 0}, {0, 0, 0}, {0, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(owedBalance(Money::fromWhole(c.invoiced), Money::fromWhole(c.received)), Money::fromWhole(c.balance))
            << c.invoiced << " - " << c.received;
    // Fractions add up exactly: 0.1 and 0.2 settle 0.3 with nothing left over.
    EXPECT_EQ(owedBalance(Money::fromText(u"0.3"), Money::fromText(u"0.1") + Money::fromText(u"0.2")), Money());
}

// The balance is 7000 + 3000 invoiced less 4000 + 1000 received, so 5000. The rows that must not
// count have amounts that differ from one another, so a single one slipping in shows in the
// result: 5900 would point to i4.
TEST_F(CustomerBalanceTest, CountsEveryInvoiceNotDeletedAndEveryIncomeOfTheBusinessAndQueuesTheRow) {
    // The stored 123 must be replaced by the computed balance, not added to it.
    storeCustomer({.id = "c1", .name = "Ann", .phone = QString("0700"), .balance = 123});
    storeCustomer({.id = "c2", .name = "Other"});
    // Counted: every status, every branch, income with and without an invoice.
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 7000, .status = "sent"});
    storeInvoice({.id = "i2", .customer = QString("c1"), .grandTotal = 3000, .status = "cancelled",
                  .branch = QString("br-2")});
    storeMoney({.id = "t1", .customer = QString("c1"), .amount = 4000, .invoice = QString("i1")});
    storeMoney({.id = "t2", .customer = QString("c1"), .amount = 1000, .branch = QString("br-2")});
    // Not counted: a deleted invoice, another customer's, another business's,
    // money that is not income, income of another business or customer.
    storeInvoice({.id = "i3", .customer = QString("c1"), .grandTotal = 1000, .deleted = true});
    storeInvoice({.id = "i4", .customer = QString("c2"), .grandTotal = 900});
    storeInvoice({.id = "i5", .customer = QString("c1"), .grandTotal = 800, .business = "b2"});
    storeMoney({.id = "t3", .customer = QString("c1"), .amount = 700, .type = "expense"});
    storeMoney({.id = "t4", .customer = QString("c1"), .amount = 600, .business = "b2"});
    storeMoney({.id = "t5", .customer = QString("c2"), .amount = 500});

    EXPECT_EQ(recompute("c1"), Money::fromWhole(5000));

    const db::Customer row = customer("c1");
    EXPECT_EQ(row.balance, Money::fromWhole(5000));
    EXPECT_EQ(row.updatedAt, kSavedAt);
    EXPECT_EQ(row.name, "Ann");  // nothing else changes
    EXPECT_EQ(row.phone, QString("0700"));
    // This customer has 900 invoiced and 500 received, yet keeps a balance of zero: only the
    // customer asked for is recomputed.
    EXPECT_EQ(customer("c2").balance, Money());

    json payload;
    // A fatal failure inside a helper only leaves the helper. This macro ends the test as well, so
    // the lines below do not read a payload that was never filled.
    ASSERT_NO_FATAL_FAILURE(
        expectOneCustomerUpdate(QStringLiteral("c1"), {"id", "business_id", "balance", "updated_at"}, payload));
    EXPECT_EQ(payload["id"], "c1");
    EXPECT_EQ(payload["business_id"], "b1");
    EXPECT_EQ(payload["balance"], 5000.0);
    EXPECT_EQ(payload["updated_at"], db::payloadTimeText(kSavedAt).toStdString());
}

// Once the payments reach the total the status is "paid", also for a total of 0. A part payment
// turns "draft" and "paid" into "sent", while "overdue" stays. With nothing paid, "paid" falls
// back to "draft", and "sent" and "overdue" stay. A cancelled invoice stays cancelled even when
// paid in full.
TEST(SettledInvoiceStatus, FollowsWhatRemainsOfTheGrandTotal) {
    const struct {
        const char* current;
        qint64 total, paid;
        const char* status;
    } cases[] = {{"draft", 1000, 1000, "paid"}, {"sent", 1000, 1200, "paid"},    {"draft", 1000, 1, "sent"},
                 {"paid", 1000, 999, "sent"},   {"overdue", 1000, 500, "overdue"}, {"paid", 1000, 0, "draft"},
                 {"sent", 1000, 0, "sent"},      {"overdue", 1000, 0, "overdue"},  {"cancelled", 1000, 1000, "cancelled"},
                 {"draft", 0, 0, "paid"}};
    for (const auto& c : cases)
        EXPECT_EQ(kit::settledInvoiceStatus(QString::fromLatin1(c.current), Money::fromWhole(c.total),
                                            Money::fromWhole(c.paid)),
                  c.status)
            << c.current << " " << c.total << " " << c.paid;
}

// Only t1 counts, 600 of 1000. The expense and the other business's income are 400 each, so
// counting either one would reach the total and give "paid" instead of "sent".
TEST_F(CustomerBalanceTest, AnInvoicesStatusCountsOnlyItsIncomeOfTheBusinessAndIsQueued) {
    storeInvoice({.id = "i1", .grandTotal = 1000, .status = "sent"});
    storeMoney({.id = "t1", .amount = 600, .invoice = QString("i1")});
    storeMoney({.id = "t2", .amount = 400, .type = "expense", .invoice = QString("i1")});
    storeMoney({.id = "t3", .amount = 400, .invoice = QString("i1"), .business = "b2"});
    storeInvoice({.id = "gone", .grandTotal = 10, .status = "sent", .deleted = true});
    storeInvoice({.id = "theirs", .grandTotal = 10, .status = "sent", .business = "b2"});

    // All three run in one transaction; the deleted invoice and the other business's give no
    // status and must not stop the first from being written.
    auto job = [session = test::anAdmin().build()](db::Executor& ex) {
        return std::vector<std::optional<QString>>{kit::recomputeInvoiceStatus(ex, session, "i1", kSavedAt),
                                                   kit::recomputeInvoiceStatus(ex, session, "gone", kSavedAt),
                                                   kit::recomputeInvoiceStatus(ex, session, "theirs", kSavedAt)};
    };
    EXPECT_EQ(runTask(db->transaction(std::move(job))),
              (std::vector<std::optional<QString>>{QString("sent"), std::nullopt, std::nullopt}));
    const auto queued = queueRows();
    // Fatal, because the queued row is indexed next. One row for three calls also shows that the
    // two without a status queued nothing.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].tableRef, "invoices");
    // The change is queued although the status was "sent" before and still is.
    EXPECT_EQ(json::parse(queued[0].payload.toStdString()),
              (json{{"id", "i1"}, {"business_id", "b1"}, {"status", "sent"},
                    {"updated_at", db::payloadTimeText(kSavedAt).toStdString()}}));
}

// 4000 + 8000 received exceeds the 10000 invoiced by 2000, which is not kept as a negative
// balance.
TEST_F(CustomerBalanceTest, PaymentsBeyondWhatWasInvoicedLeaveZeroNeverACredit) {
    storeCustomer({.id = "c1", .balance = 50});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 10000});
    storeMoney({.id = "t1", .customer = QString("c1"), .amount = 4000, .invoice = QString("i1")});
    storeMoney({.id = "t2", .customer = QString("c1"), .amount = 8000, .invoice = QString("i1")});

    // A zero amount, not none: the customer exists and the row is written.
    EXPECT_EQ(recompute("c1"), Money());
    EXPECT_EQ(customer("c1").balance, Money());
    const auto payload = json::parse(queueRows().at(0).payload.toStdString());
    EXPECT_EQ(payload["balance"], 0.0);
}

TEST_F(CustomerBalanceTest, AnUnknownCustomerWritesAndQueuesNothing) {
    storeCustomer({.id = "c1", .balance = 50});
    storeCustomer({.id = "theirs", .balance = 70, .business = "b2"});
    // An invoice may name a customer who has no row; its 100 must not create one.
    storeInvoice({.id = "i1", .customer = QString("ghost"), .grandTotal = 100});

    EXPECT_EQ(recompute("ghost"), std::nullopt);
    // Another business's customer is not this session's to write.
    EXPECT_EQ(recompute("theirs"), std::nullopt);
    EXPECT_EQ(customer("theirs").balance, Money::fromWhole(70));
    EXPECT_EQ(customer("c1").balance, Money::fromWhole(50));
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(CustomerBalanceTest, CountsTheCallersEarlierWriteAndFallsWithItsLaterFailure) {
    // The whole row is kept, so the comparison after the failure covers its other columns too.
    const db::Customer before = storeCustomer({.id = "c1", .balance = 10000});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 10000});

    // A receipt's save: the income first, then the balance, then a step that fails.
    auto counted = std::make_shared<std::optional<Money>>();
    // The job throws and so returns nothing; the balance it saw leaves through the shared pointer,
    // which outlives the job.
    auto failing = [session = test::anAdmin().build(), counted,
                    receipt = moneyRow({.id = "t1", .customer = QString("c1"), .amount = 6000})](db::Executor& ex) {
        // Inserted before the recomputation, which must see it within the same transaction: 10000
        // - 6000 leaves 4000.
        ex.insert(db::TransactionsTable(), receipt);
        *counted = recomputeCustomerBalance(ex, session, QStringLiteral("c1"), kSavedAt);
        throw Exception(QStringLiteral("a later step failed"));
    };
    EXPECT_THROW(runTask(db->transaction(std::move(failing))), Exception);
    // Shows that the recomputation did run, so the unchanged row and the empty queue below come
    // from the rollback.
    EXPECT_EQ(*counted, Money::fromWhole(4000));
    EXPECT_EQ(customer("c1"), before);
    EXPECT_TRUE(queueRows().empty());
    EXPECT_TRUE(runTask(db->select(db->transactions())).empty());

    // The same steps without the failure. The id t1 can be inserted again because the first
    // attempt left no row.
    auto succeeding = [session = test::anAdmin().build(), receipt = moneyRow({.id = "t1", .customer = QString("c1"),
                                                                              .amount = 6000})](db::Executor& ex) {
        ex.insert(db::TransactionsTable(), receipt);
        return recomputeCustomerBalance(ex, session, QStringLiteral("c1"), kSavedAt);
    };
    EXPECT_EQ(runTask(db->transaction(std::move(succeeding))), Money::fromWhole(4000));
    EXPECT_EQ(customer("c1").balance, Money::fromWhole(4000));
    // Only the customer's change is queued; the plain insert of the receipt adds no row of its
    // own.
    EXPECT_EQ(queueRows().size(), 1u);
}

}  // namespace
}  // namespace vx
