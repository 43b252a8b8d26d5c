// A customer's invoices for its detail and its deletion, over a real
// database file.
#include "services/sales/customer_records.h"

#include "data/sync/sync_payload.h"
#include "services/sales/customer_summaries.h"
#include "services/sales/debtors.h"
#include "sales_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace vx {
namespace {

using json = nlohmann::ordered_json;
using sales::CustomerRecords;
using test::runTask;

// A fixed time handed to each deletion, so that the row and the queued payload can be compared
// with an exact value instead of the clock.
const QDateTime kDeletedAt(QDate(2026, 4, 2), QTime(9, 30), Qt::LocalTime);

class CustomerRecordsTest : public test::SalesFixture {
protected:
    // Keeps the order in which the service lists the invoices, so comparing the result with a
    // vector checks the sorting as well as the filter.
    std::vector<QString> invoiceIdsOf(const QString& customerId) {
        std::vector<QString> ids;
        for (const db::Invoice& invoice : runTask(CustomerRecords(container).invoicesOf(customerId)).invoices)
            ids.push_back(invoice.id);
        return ids;
    }
    void remove(const QString& customerId) { runTask(CustomerRecords(container).remove(customerId, kDeletedAt)); }
    // The failure's message; empty when the deletion went through.
    QString removalFailure(const QString& customerId) {
        // Only Exception is turned into text; anything else thrown leaves the helper and fails the
        // test.
        try {
            remove(customerId);
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    }
    // Changes a stored invoice, so it must come after storeInvoice for the same id. Different days
    // of March give the list a definite order.
    void setCreatedAt(const QString& invoiceId, int day) {
        db::InvoicesCompanion changed;
        changed.createdAt = QDateTime(QDate(2026, 3, day), QTime(12, 0), Qt::UTC);
        runTask(db->update(db->invoices(), db->invoices().id().equals(invoiceId), changed));
    }
};

// An invoice whose total Money cannot hold (as the server may send) lists
// with the customer's others, its total beyond range ("—").
TEST_F(CustomerRecordsTest, AnInvoiceWhoseTotalMoneyCannotHoldListsBeyondRange) {
    storeCustomer({.id = "c1"});
    storeInvoice({.id = "old", .customer = QString("c1"), .grandTotal = 10});
    storeInvoice({.id = "big", .customer = QString("c1"), .grandTotal = 20});
    setCreatedAt("old", 1);
    setCreatedAt("big", 2);
    // The total goes in as raw SQL over the 20 stored before, since a Money could not carry -1e16
    // to the column.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE invoices SET grand_total = -1e16 WHERE id = 'big'"));
    }));
    const sales::ListedInvoices listed = runTask(CustomerRecords(container).invoicesOf("c1"));
    ASSERT_EQ(listed.invoices.size(), 2u);
    EXPECT_EQ(listed.invoices[0].id, "big");
    // The big invoice is the newer one and comes first. Its figure is marked beyond range while
    // the older invoice beside it keeps its exact 10: one bad total must not spoil the list.
    EXPECT_EQ(listed.totals.of(listed.invoices[0]), kit::MoneyFigure::beyondRange());
    EXPECT_EQ(listed.totals.of(listed.invoices[1]), Money::fromWhole(10));
}

// Status plays no part in the filter: paid, cancelled and draft invoices are all listed. What
// drops out is the deleted invoice, the one of business b2 and the one of customer c2.
TEST_F(CustomerRecordsTest, TheDetailListsTheCustomersLiveInvoicesOfTheBusinessNewestFirst) {
    storeCustomer({.id = "c1"});
    storeCustomer({.id = "c2"});
    storeInvoice({.id = "old", .customer = QString("c1"), .grandTotal = 10, .status = "paid"});
    storeInvoice({.id = "new", .customer = QString("c1"), .grandTotal = 20, .status = "cancelled"});
    storeInvoice({.id = "mid", .customer = QString("c1"), .grandTotal = 30, .status = "draft"});
    storeInvoice({.id = "gone", .customer = QString("c1"), .grandTotal = 40, .deleted = true});
    storeInvoice({.id = "elsewhere", .customer = QString("c1"), .grandTotal = 50, .business = "b2"});
    storeInvoice({.id = "other", .customer = QString("c2"), .grandTotal = 60});
    // The invoices were stored as old, new, mid but are dated old, mid, new, so neither the order
    // of storing nor its reverse passes for newest first.
    setCreatedAt("old", 1);
    setCreatedAt("mid", 2);
    setCreatedAt("new", 3);

    EXPECT_EQ(invoiceIdsOf("c1"), (std::vector<QString>{"new", "mid", "old"}));
    EXPECT_TRUE(invoiceIdsOf("nobody").empty());

    // With nobody signed in the list is empty and nothing is thrown, whereas a deletion is then
    // refused with a message.
    signOut();
    EXPECT_TRUE(invoiceIdsOf("c1").empty());
}

// The status is compared exactly, case included: PAID shows Unpaid, and so does a cancelled
// invoice.
TEST_F(CustomerRecordsTest, OnlyThePaidStatusShowsThePaidBadge) {
    const struct {
        const char* status;
        const char* badge;
    } cases[] = {{"paid", "Paid"},       {"draft", "Unpaid"},     {"sent", "Unpaid"},
                 {"overdue", "Unpaid"},  {"cancelled", "Unpaid"}, {"PAID", "Unpaid"}};
    for (const auto& c : cases) {
        EXPECT_EQ(sales::invoicePaymentBadge(QString::fromLatin1(c.status)), QString::fromLatin1(c.badge)) << c.status;
        // The flag and the badge text must agree for each status.
        EXPECT_EQ(sales::invoiceShowsPaid(QString::fromLatin1(c.status)), QString::fromLatin1(c.badge) == "Paid");
    }
}

TEST_F(CustomerRecordsTest, DeletingMarksTheRowAndQueuesItsUpdateLeavingItsInvoicesAlone) {
    const db::Customer before = storeCustomer({.id = "c1", .name = "Ann", .phone = QString("0700"), .balance = 70});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 120.5});
    storeMoney({.id = "t1", .customer = QString("c1"), .amount = 20.5, .invoice = QString("i1")});
    // With 20.5 recorded against an invoice of 120.5 the customer still owes, so it is listed as a
    // debtor here. Without this check the empty list after the deletion would prove nothing.
    ASSERT_EQ(runTask(loadDebtors(*db, container.read(sessionProvider).value())).size(), 1u);

    remove("c1");

    const db::Customer after = customer("c1");
    EXPECT_TRUE(after.isDeleted);
    EXPECT_EQ(after.updatedAt, kDeletedAt);
    // Puts the two changed fields back in a copy and compares the whole row, so a change to any
    // other compared field, such as the balance of 70, fails the test.
    db::Customer unchanged = after;
    unchanged.isDeleted = before.isDeleted;
    unchanged.updatedAt = before.updatedAt;
    EXPECT_EQ(unchanged, before);

    json payload;
    // A fatal failure inside a helper ends only that helper. The macro ends this test too, before
    // it reads a payload that may not have been filled.
    ASSERT_NO_FATAL_FAILURE(
        expectOneCustomerUpdate(QStringLiteral("c1"), {"id", "business_id", "is_deleted", "updated_at"}, payload));
    EXPECT_EQ(payload["id"], "c1");
    EXPECT_EQ(payload["business_id"], "b1");
    EXPECT_EQ(payload["is_deleted"], true);
    EXPECT_EQ(payload["updated_at"], db::payloadTimeText(kDeletedAt).toStdString());

    // Gone from the customers and the debtors; the invoice row stays as it was.
    EXPECT_TRUE(runTask(sales::CustomerSummaries(container).load()).empty());
    EXPECT_TRUE(runTask(loadDebtors(*db, container.read(sessionProvider).value())).empty());
    // Reads the invoice by its id from the table itself, not through the customer's list, so the
    // check does not depend on how a deleted customer's invoices are listed.
    db::Query invoiceById{.where = db->invoices().id().equals(QStringLiteral("i1"))};
    const db::Invoice invoice = runTask(db->getSingle(db->invoices(), invoiceById));
    EXPECT_FALSE(invoice.isDeleted);
    EXPECT_EQ(invoice.grandTotal, Money::fromReal(120.5));
}

TEST_F(CustomerRecordsTest, ARefusedDeletionWritesAndQueuesNothing) {
    storeCustomer({.id = "c1"});
    storeCustomer({.id = "already", .deleted = true});
    storeCustomer({.id = "theirs", .business = "b2"});

    // A customer that was never stored, one already deleted and one of another business all get
    // the same answer, so the message does not tell that the id exists elsewhere.
    const struct {
        const char* customer;
        const char* failure;
    } cases[] = {{"missing", "Customer not found"},
                 {"already", "Customer not found"},
                 {"theirs", "Customer not found"}};
    for (const auto& c : cases) EXPECT_EQ(removalFailure(QString::fromLatin1(c.customer)), c.failure) << c.customer;
    EXPECT_FALSE(customer("theirs").isDeleted);

    // Customer c1 is live and belongs to b1, so these two refusals come from who is signed in and
    // not from the row.
    signIn(test::anEmployee().build());
    EXPECT_EQ(removalFailure("c1"), "Only an administrator can delete customers");
    signOut();
    EXPECT_EQ(removalFailure("c1"), "Not logged in. Please log in again.");

    // Checked after all five refusals, so a row marked or an update queued by any of them would
    // show here.
    EXPECT_FALSE(customer("c1").isDeleted);
    EXPECT_TRUE(queueRows().empty());
}

}  // namespace
}  // namespace vx
