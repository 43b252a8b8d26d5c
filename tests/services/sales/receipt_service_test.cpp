// The payment receipt's save over a real database file: the income row, the
// invoice's new status and the customer's balance with their queue rows in one
// transaction, the refusals, and a failed save that leaves nothing behind.
#include "services/sales/receipt_service.h"

#include "core/utils/exceptions.h"
#include "data/sync/sync_payload.h"
#include "services/sync/sync_notifier.h"

#include "sales_fixture.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace vx {
namespace {

using sales::PayType;
using sales::ReceiptDraft;
using sales::SavedReceipt;
using test::runTask;
using json = nlohmann::ordered_json;

// One day later than the receipt day below, so a save that mixed up the entry time and the date on
// the receipt would show: createdAt must carry 11 March and transactionDate 10 March.
const QDateTime kPaidAt(QDate(2026, 3, 11), QTime(9, 30), Qt::UTC);
const QDate kReceiptDay(2026, 3, 10);

// ordered_json keeps keys in the order they were written, so comparing this list checks the
// payload's key order as well as which keys it has.
std::vector<std::string> receiptPayloadKeys(const json& payload) {
    std::vector<std::string> keys;
    for (const auto& item : payload.items()) keys.push_back(item.key());
    return keys;
}

// The customer name is fixed because it ends up in the description ("Payment from Ann") when there
// is no narration. An empty invoice string still sets the optional; callers that need no invoice
// at all must reset it.
ReceiptDraft invoicePayment(const QString& customer, const QString& invoice, qint64 amount) {
    ReceiptDraft d;
    d.payType = PayType::Invoice;
    d.customerId = customer;
    d.customerName = QStringLiteral("Ann");
    d.invoiceId = invoice;
    d.amount = Money::fromWhole(amount);
    d.receiptDate = kReceiptDay;
    return d;
}

// Starts from an invoice payment and drops the invoice, so the two kinds of draft share their name
// and date and differ only in type and invoice.
ReceiptDraft generalPayment(const QString& customer, qint64 amount) {
    ReceiptDraft d = invoicePayment(customer, QString(), amount);
    d.payType = PayType::General;
    d.invoiceId.reset();
    return d;
}

class ReceiptServiceTest : public test::SalesFixture {
protected:
    // Passes kPaidAt in as the time of saving, which makes the receipt number, createdAt and
    // updatedAt predictable. An exception from the save comes out of here, and saveRefused depends
    // on that.
    SavedReceipt save(const ReceiptDraft& draft) {
        return runTask(sales::ReceiptService(container).save(draft, kPaidAt));
    }
    // Turns a refusal into its message so that tests can compare it with plain text. A save that
    // goes through returns a marker instead, which matches no expected message and so fails the
    // comparison readably.
    QString saveRefused(const ReceiptDraft& draft) {
        try {
            save(draft);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(saved)");
    }
    // Looks the invoice up by id alone, with no filter on business or customer, so a test sees the
    // stored row itself rather than what the service would accept.
    db::Invoice invoice(const QString& id) {
        db::Query q;
        q.where = db->invoices().id().equals(id);
        return runTask(db->getSingle(db->invoices(), q));
    }
    // Selects the whole table without a condition, so rows put there by storeMoney count too: the
    // expected size is the seeded rows plus the saved ones.
    std::vector<db::Transaction> incomeRows() { return runTask(db->select(db->transactions())); }
    // Read from the sync provider's state rather than counted from the queue table, so a test can
    // check that the two agree after a save.
    qint64 pending() { return container.read(syncProvider).state().pending; }
};

// Worked through: 10,000 invoiced on i1 less 4,000 received before leaves 6,000, which this
// payment covers exactly. The second invoice stays unpaid, so the customer's balance must not fall
// to zero.
TEST_F(ReceiptServiceTest, FullPaymentRecordsTheIncomeMarksTheInvoicePaidAndQueuesAllThreeRows) {
    // The session needs a branch here: the income row takes it, and so does the payload of an
    // invoice that has no branch of its own.
    signIn(test::anAdmin().branch(QStringLiteral("br-1")));
    storeCustomer({.id = "c1", .name = "Ann"});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 10000, .status = "overdue"});
    storeInvoice({.id = "i2", .customer = QString("c1"), .grandTotal = 2500});
    storeMoney({.id = "t0", .customer = QString("c1"), .amount = 4000, .invoice = QString("i1")});
    // Taken before the save, so the whole row can be compared afterwards with only the status and
    // update time replaced.
    const db::Invoice before = invoice("i1");

    ReceiptDraft draft = invoicePayment("c1", "i1", 6000);
    draft.paymentMethod = QStringLiteral("Bank");
    // The blanks around the bank and the narration must be gone from the saved description.
    draft.bankName = QStringLiteral("  Stanbic ");
    draft.narration = QStringLiteral(" March goods ");
    const SavedReceipt saved = save(draft);

    const db::Transaction& row = saved.transaction;
    EXPECT_EQ(row.businessId, "b1");
    EXPECT_EQ(row.branchId, QString("br-1"));
    EXPECT_EQ(row.userId, QString("u1"));
    // The receipt number is built from the time of saving in milliseconds, not from the receipt's
    // date.
    EXPECT_EQ(row.transactionNumber, QStringLiteral("RCP-") + QString::number(kPaidAt.toMSecsSinceEpoch()));
    EXPECT_EQ(row.type, "income");
    EXPECT_EQ(row.invoiceId, QString("i1"));
    EXPECT_EQ(row.orderId, std::nullopt);
    EXPECT_EQ(row.customerId, QString("c1"));
    EXPECT_EQ(row.amount, Money::fromWhole(6000));
    EXPECT_EQ(row.balance, Money());
    EXPECT_EQ(row.paymentMethod, QString("Bank"));
    EXPECT_EQ(row.description, QString("Bank: Stanbic\nMarch goods"));
    EXPECT_EQ(row.transactionDate, "2026-03-10");
    EXPECT_FALSE(row.isSynced);
    EXPECT_EQ(row.createdAt, kPaidAt);
    // The earlier payment t0 and the one just saved.
    EXPECT_EQ(incomeRows().size(), 2u);

    EXPECT_EQ(saved.invoiceStatus, QString("paid"));
    db::Invoice expected = before;
    expected.status = QStringLiteral("paid");
    expected.updatedAt = kPaidAt;
    EXPECT_EQ(invoice("i1"), expected);  // nothing else of the invoice changes
    EXPECT_EQ(invoice("i2").status, "sent");

    // 12,500 invoiced, 10,000 received.
    EXPECT_EQ(saved.customerBalance, Money::fromWhole(2500));
    // Read back from the database, since the returned figure alone would not show that the
    // customer's row was written.
    EXPECT_EQ(customer("c1").balance, Money::fromWhole(2500));
    EXPECT_EQ(customer("c1").updatedAt, kPaidAt);

    const auto queued = queueRows();
    // ASSERT rather than EXPECT, because the checks below index into the list and must not run on
    // a shorter one. Their order is fixed too: income row, then invoice, then customer.
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(pending(), 3);
    for (const auto& q : queued) {
        EXPECT_EQ(q.businessId, "b1");
        EXPECT_EQ(q.userId, "u1");
    }
    EXPECT_EQ(queued[0].actionType, "create");
    EXPECT_EQ(queued[0].tableRef, "transactions");
    EXPECT_EQ(queued[0].recordId, row.id);
    const json money = json::parse(queued[0].payload.toStdString());
    // The payload is narrower than the row: the order, the balance and the synced flag, all fields
    // of the transaction, are not sent.
    EXPECT_EQ(receiptPayloadKeys(money), (std::vector<std::string>{"id", "business_id", "branch_id", "user_id",
                                                       "transaction_number", "type", "customer_id", "invoice_id",
                                                       "amount", "payment_method", "description", "transaction_date",
                                                       "created_at"}));
    EXPECT_EQ(money["branch_id"], "br-1");
    EXPECT_EQ(money["invoice_id"], "i1");
    // The amount is sent as a JSON number, not as text.
    EXPECT_EQ(money["amount"], 6000.0);
    EXPECT_EQ(money["transaction_date"], "2026-03-10");
    EXPECT_EQ(money["created_at"], db::payloadTimeText(kPaidAt).toStdString());

    EXPECT_EQ(queued[1].actionType, "update");
    EXPECT_EQ(queued[1].tableRef, "invoices");
    EXPECT_EQ(queued[1].recordId, QString("i1"));
    const json status = json::parse(queued[1].payload.toStdString());
    // An update sends the identifying keys and what changed, not the whole invoice.
    EXPECT_EQ(receiptPayloadKeys(status), (std::vector<std::string>{"id", "business_id", "branch_id", "status", "updated_at"}));
    EXPECT_EQ(status["branch_id"], "br-1");  // the invoice has none: the session's
    EXPECT_EQ(status["status"], "paid");
    EXPECT_EQ(status["updated_at"], db::payloadTimeText(kPaidAt).toStdString());

    EXPECT_EQ(queued[2].tableRef, "customers");
    EXPECT_EQ(json::parse(queued[2].payload.toStdString())["balance"], 2500.0);
}

// A method chosen in another letter case is written in its form; another
// method as chosen, without the blanks around it.
TEST_F(ReceiptServiceTest, ThePaymentMethodIsWrittenInItsForm) {
    storeCustomer({.id = "c1", .name = "Ann"});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 10000});
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"BANK ", "Bank"}, {"mobile money", "Mobile Money"}, {" M-Pesa ", "M-Pesa"}};
    // All three payments go to the same invoice. Together they come to 300 of 10,000, so none of
    // them finds it already covered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        ReceiptDraft draft = invoicePayment("c1", "i1", 100);
        draft.paymentMethod = QString::fromLatin1(c.chosen);
        EXPECT_EQ(save(draft).transaction.paymentMethod, QString(c.written));
    }
}

// A part payment ends in "sent" whatever the status was before: 4,000 + 5,999 = 9,999 is one
// short, so even an overdue invoice becomes "sent". With 8,000 the receipts reach 12,000, and the
// balance stops at 0 instead of going to -2,000.
TEST_F(ReceiptServiceTest, PartPaymentsLeaveTheInvoiceSentAndOverpaymentsMarkItPaidWithoutACredit) {
    const struct {
        const char* name;
        const char* status;
        qint64 amount;
        const char* statusAfter;
        qint64 balanceAfter;
    } cases[] = {
        // Grand total 10,000 with 4,000 paid before.
        {"part of a sent invoice", "sent", 2000, "sent", 4000},
        {"part of a draft invoice", "draft", 2000, "sent", 4000},
        {"part of an overdue invoice", "overdue", 5999, "sent", 1},
        {"exactly what remains", "sent", 6000, "paid", 0},
        {"more than remains", "sent", 8000, "paid", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own customer and invoice, so the balance expected comes from that
        // case's figures alone. The increment must happen here, before the invoice id below reads
        // n.
        const QString customerId = QStringLiteral("c%1").arg(++n);
        const QString invoiceId = QStringLiteral("i%1").arg(n);
        storeCustomer({.id = customerId});
        storeInvoice({.id = invoiceId, .customer = customerId, .grandTotal = 10000, .status = c.status,
                      .branch = QString("br-2")});
        storeMoney({.id = "t" + invoiceId, .customer = customerId, .amount = 4000, .invoice = invoiceId});

        const SavedReceipt saved = save(invoicePayment(customerId, invoiceId, c.amount));
        // The full amount is recorded even when it is more than what remains: 8,000, not 6,000.
        EXPECT_EQ(saved.transaction.amount, Money::fromWhole(c.amount)) << c.name;
        EXPECT_EQ(invoice(invoiceId).status, c.statusAfter) << c.name;
        EXPECT_EQ(customer(customerId).balance, Money::fromWhole(c.balanceAfter)) << c.name;
        // The queue keeps growing from case to case, so the rows of this save are at its end: the
        // customer's is last and the invoice's is the one before it.
        const json status = json::parse(queueRows().at(queueRows().size() - 2).payload.toStdString());
        EXPECT_EQ(status["status"], c.statusAfter) << c.name;
        EXPECT_EQ(status["branch_id"], "br-2") << c.name;  // the invoice's own branch
    }
}

TEST_F(ReceiptServiceTest, WhatAnInvoiceReceivedIsSummedExactlyAndBeyondRangeAloneIsADash) {
    storeCustomer({.id = "c1", .name = "Ann"});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 10000});
    storeInvoice({.id = "i2", .customer = QString("c1"), .grandTotal = 2500});
    // Two payments Money holds, whose sum it does not (as downloaded rows may be).
    storeMoney({.id = "t1", .customer = QString("c1"), .amount = 5e14, .invoice = QString("i1")});
    // Together with t1 this makes 1e15 for i1, past what Money holds, while each payment alone is
    // within range.
    storeMoney({.id = "t2", .customer = QString("c1"), .amount = 5e14, .invoice = QString("i1")});
    // In binary floating point 0.1 + 0.2 gives 0.30000000000000004. The sum must equal Money's
    // exact 0.3, so it cannot be added up as doubles.
    storeMoney({.id = "t3", .customer = QString("c1"), .amount = 0.1, .invoice = QString("i2")});
    storeMoney({.id = "t4", .customer = QString("c1"), .amount = 0.2, .invoice = QString("i2")});
    const sales::UnpaidInvoices unpaid = runTask(sales::loadUnpaidInvoices(*db, "b1", "c1"));
    ASSERT_EQ(unpaid.invoices.size(), 2u);
    // Only i1's figure is beyond range; i2's, loaded in the same call, keeps its exact value.
    EXPECT_FALSE(unpaid.paid.value("i1").inRange());
    EXPECT_EQ(unpaid.paid.value("i2"), kit::MoneyFigure(Money::fromText(u"0.3")));

    // A payment against it is refused in plain words, and nothing is written.
    EXPECT_EQ(saveRefused(invoicePayment("c1", "i1", 500)), "The amounts of this customer are too large to add up.");
    // Just the four seeded payments.
    EXPECT_EQ(incomeRows().size(), 4u);
    EXPECT_EQ(invoice("i1").status, "sent");
}

// An unpaid invoice whose total Money cannot hold (as the server may send)
// lists with the others, its total beyond range ("—").
TEST_F(ReceiptServiceTest, AnUnpaidInvoiceWhoseTotalMoneyCannotHoldListsBeyondRange) {
    storeCustomer({.id = "c1", .name = "Ann"});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 100});
    storeInvoice({.id = "i2", .customer = QString("c1"), .grandTotal = 200});
    storeMoney({.id = "t1", .customer = QString("c1"), .amount = 30, .invoice = QString("i2")});
    // Writes the oversized figures straight into the stored row by SQL, after the fixture has
    // created an ordinary invoice.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE invoices SET grand_total = 1e16, tax_amount = 1e20 WHERE id = 'i1'"));
    }));
    const sales::UnpaidInvoices unpaid = runTask(sales::loadUnpaidInvoices(*db, "b1", "c1"));
    // Both must be listed: one total out of range neither drops its invoice nor fails the whole
    // load.
    ASSERT_EQ(unpaid.invoices.size(), 2u);
    for (const db::Invoice& invoice : unpaid.invoices) {
        SCOPED_TRACE(invoice.id.toStdString());
        // The total is asked from the loaded totals, which can say "beyond range", a state that a
        // plain Money amount has no value for.
        EXPECT_EQ(unpaid.totals.of(invoice),
                  invoice.id == "i1" ? kit::MoneyFigure::beyondRange() : kit::MoneyFigure(Money::fromWhole(200)));
    }
    EXPECT_EQ(unpaid.paid.value("i2"), kit::MoneyFigure(Money::fromWhole(30)));
}

// The balance is worked out from the rows, not by taking the payment off the stored figure, which
// would give 7,000 - 7,000 = 0. Here i1's 7,000 and i2's 3,000 less the 7,000 paid leave 3,000:
// the cancelled invoice counts, the deleted one does not.
TEST_F(ReceiptServiceTest, AGeneralPaymentTouchesNoInvoiceButStillRecomputesTheBalance) {
    storeCustomer({.id = "c1", .name = "Ann", .balance = 7000});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 7000, .status = "sent"});
    storeInvoice({.id = "i2", .customer = QString("c1"), .grandTotal = 3000, .status = "cancelled"});
    storeInvoice({.id = "i3", .customer = QString("c1"), .grandTotal = 1000, .deleted = true});
    // Never counted: another business's income, another customer's invoice.
    storeMoney({.id = "t9", .customer = QString("c1"), .amount = 900, .business = "b2"});
    storeInvoice({.id = "i9", .customer = QString("c2"), .grandTotal = 900});

    // The form may still hold an invoice chosen before the switch.
    ReceiptDraft draft = generalPayment("c1", 7000);
    draft.invoiceId = QStringLiteral("i1");
    const SavedReceipt saved = save(draft);

    // The payment type decides, not the id left in the draft: the row is saved without an invoice.
    EXPECT_EQ(saved.transaction.invoiceId, std::nullopt);
    EXPECT_EQ(saved.transaction.description, QString("Payment from Ann"));
    EXPECT_EQ(saved.invoiceStatus, std::nullopt);
    EXPECT_EQ(invoice("i1").status, "sent");  // covered, yet not paid
    EXPECT_EQ(saved.customerBalance, Money::fromWhole(3000));
    EXPECT_EQ(customer("c1").balance, Money::fromWhole(3000));

    const auto queued = queueRows();
    // One row fewer than for an invoice payment, since no invoice changed.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].tableRef, "transactions");
    EXPECT_TRUE(json::parse(queued[0].payload.toStdString())["invoice_id"].is_null());
    EXPECT_TRUE(json::parse(queued[0].payload.toStdString())["branch_id"].is_null());
    EXPECT_EQ(queued[1].tableRef, "customers");
}

// Everything but the customer's queue row succeeds first, so this failure comes at the latest
// point of the save and has the most to undo.
TEST_F(ReceiptServiceTest, AFailedQueueWriteLeavesNothingSoARetrySavesThePaymentOnce) {
    storeCustomer({.id = "c1", .balance = 6000});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 10000});
    storeMoney({.id = "t0", .customer = QString("c1"), .amount = 4000, .invoice = QString("i1")});
    const db::Invoice invoiceBefore = invoice("i1");
    const db::Customer customerBefore = customer("c1");

    // The last of the three queue rows fails: the two before it go too.
    runTask(db->run([](db::Executor& ex) {
        // In SQLite, RAISE(ABORT) undoes only the statement that fired the trigger and leaves
        // earlier changes of the transaction in place. Their disappearance therefore shows that
        // the save itself rolls back.
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_customer_queue BEFORE INSERT ON sync_queue "
                                  "WHEN NEW.table_name = 'customers' BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }));
    EXPECT_TRUE(saveRefused(invoicePayment("c1", "i1", 6000)).contains(QStringLiteral("disk full")));
    // Only the seeded t0; the new income row has been rolled back.
    EXPECT_EQ(incomeRows().size(), 1u);
    EXPECT_EQ(invoice("i1"), invoiceBefore);
    EXPECT_EQ(customer("c1"), customerBefore);
    EXPECT_TRUE(queueRows().empty());

    // With the trigger gone the same payment goes through. Two income rows then mean it was stored
    // once, and 10,000 - 4,000 - 6,000 brings the balance to zero.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DROP TRIGGER refuse_customer_queue")); }));
    save(invoicePayment("c1", "i1", 6000));
    EXPECT_EQ(incomeRows().size(), 2u);
    EXPECT_EQ(invoice("i1").status, "paid");
    EXPECT_EQ(customer("c1").balance, Money());
    EXPECT_EQ(queueRows().size(), 3u);
}

// Drafts with two things missing fix the order of the checks: without customer and amount the
// customer is asked for first, and without invoice and amount the invoice. A record that is
// deleted or belongs to someone else gets the same "not found" message, so the user is not told
// which it was.
TEST_F(ReceiptServiceTest, RefusesInOrderAndOutsideTheBusinessWritingNothing) {
    storeCustomer({.id = "c1"});
    storeCustomer({.id = "c2"});
    storeCustomer({.id = "gone", .deleted = true});
    storeCustomer({.id = "cx", .business = "b2"});
    storeInvoice({.id = "i1", .customer = QString("c1"), .grandTotal = 100});
    storeInvoice({.id = "i2", .customer = QString("c2"), .grandTotal = 100});
    storeInvoice({.id = "i3", .customer = QString("c1"), .grandTotal = 100, .deleted = true});
    storeInvoice({.id = "i4", .customer = QString("c1"), .grandTotal = 100, .status = "cancelled"});

    ReceiptDraft noCustomer = generalPayment("", 0);
    // Reset, so that the id is missing altogether rather than present but empty.
    noCustomer.customerId.reset();
    ReceiptDraft noInvoice = invoicePayment("c1", "", 0);
    noInvoice.invoiceId.reset();
    ReceiptDraft negative = generalPayment("c1", 0);
    negative.amount = Money::fromText(u"-300");
    const struct {
        const char* name;
        ReceiptDraft draft;
        const char* message;
    } cases[] = {
        {"no customer, general", noCustomer, "Select a customer"},
        {"no invoice, no amount", noInvoice, "Select an invoice"},
        {"no amount", invoicePayment("c1", "i1", 0), "Enter a valid amount"},
        {"negative amount", negative, "Enter a valid amount"},
        {"deleted customer", generalPayment("gone", 10), "Customer not found"},
        {"another business's customer", generalPayment("cx", 10), "Customer not found"},
        {"another customer's invoice", invoicePayment("c1", "i2", 10), "Invoice not found"},
        {"deleted invoice", invoicePayment("c1", "i3", 10), "Invoice not found"},
        // A payment would make it "paid" (or "sent") again.
        {"cancelled invoice", invoicePayment("c1", "i4", 100),
         "This invoice is cancelled; a payment cannot be recorded against it."},
    };
    // The cases share one database and can run in any order, as a refusal changes nothing that a
    // later one reads.
    for (const auto& c : cases) EXPECT_EQ(saveRefused(c.draft), c.message) << c.name;

    signOut();
    // This draft has a valid customer, invoice and amount, so the missing session is the only
    // reason left to refuse it.
    EXPECT_EQ(saveRefused(invoicePayment("c1", "i1", 10)), "Not logged in. Please log in again.");

    // Checked once at the end for all the refusals above, including the signed-out one.
    EXPECT_TRUE(incomeRows().empty());
    EXPECT_TRUE(queueRows().empty());
    EXPECT_EQ(invoice("i1").status, "sent");
    EXPECT_EQ(invoice("i4").status, "cancelled");
}

// Needs no database: the description is worked out from the draft alone. The bank and the
// narration are trimmed first, so a bank of blanks adds no line, and the payer's name stands in
// only when the narration is empty.
TEST(ReceiptDescription, BankLineThenNarrationOrWhoPaid) {
    const struct {
        const char* bank;
        const char* narration;
        const char* description;
    } cases[] = {
        {"", "", "Payment from Ann"},
        {"  ", " Deposit  ", "Deposit"},
        {" Stanbic ", "", "Bank: Stanbic\nPayment from Ann"},
        {"Stanbic", "Deposit", "Bank: Stanbic\nDeposit"},
    };
    for (const auto& c : cases) {
        ReceiptDraft d;
        d.customerName = QStringLiteral("Ann");
        d.paymentMethod = QStringLiteral("Cash");  // a bank typed before switching to cash still counts
        d.bankName = QString::fromLatin1(c.bank);
        d.narration = QString::fromLatin1(c.narration);
        EXPECT_EQ(sales::receiptDescription(d), c.description) << c.bank << "|" << c.narration;
    }
}

TEST(InvoiceStatusAfterPayment, PaidOnceThePaymentsReachTheGrandTotal) {
    const struct {
        // Amounts are given as text so that fractions such as 0.1 reach Money as written, without
        // passing through a double.
        const char* total;
        const char* before;
        const char* amount;
        const char* status;
    } cases[] = {
        {"10000", "4000", "6000", "paid"},   {"10000", "4000", "5999.99", "sent"}, {"10000", "0", "12000", "paid"},
        {"0.3", "0.1", "0.2", "paid"},       {"10000", "12000", "1", "paid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sales::invoiceStatusAfterPayment(Money::fromText(QString::fromLatin1(c.total)),
                                                   Money::fromText(QString::fromLatin1(c.before)),
                                                   Money::fromText(QString::fromLatin1(c.amount))),
                  c.status)
            << c.total << " " << c.before << " " << c.amount;
}

}  // namespace
}  // namespace vx
