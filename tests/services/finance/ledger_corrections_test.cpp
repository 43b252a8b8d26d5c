// The corrections of the ledger over a real database file: a payment edited
// or deleted, an invoice and a point-of-sale sale deleted. Each lands whole
// with its queue rows or not at all, checks its right in its transaction,
// touches only the session's business, and leaves the customer's balance and
// the invoice's status agreeing with the payments that remain.
#include "services/finance/ledger_corrections.h"

#include "core/utils/exceptions.h"
#include "data/sync/sync_payload.h"
#include "services/kit/service_kit.h"
#include "services/sales/debtors.h"

#include "ledger_corrections_fixture.h"
#include "row_builders.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vx {
namespace {

using finance::LedgerCorrections;
using finance::PaymentChange;
using test::QueuedChange;
using test::runTask;

// Handed to each correction as its time, so a test can compare an invoice's updatedAt with it
// exactly, whenever the test runs.
const QDateTime kCorrectedAt(QDate(2026, 3, 12), QTime(10, 15), Qt::UTC);

// Each test stores its rows directly, runs corrections to their end through runTask() or
// refusal(), then reads back the rows and the sync queue. Storing a row queues nothing by itself,
// so what a test finds in the queue is what the correction wrote plus any QueueRow the test put
// there on purpose.
class LedgerCorrectionsTest : public test::LedgerCorrectionsFixture {
protected:
    // Builds a new object on each call, so a sign-in or a grant made between two calls counts for
    // the next correction.
    LedgerCorrections corrections() { return LedgerCorrections(container); }
    // The amount is given as text so that cents arrive exactly, and the default narration has
    // blanks around it so that an edit also shows its trimming: "  Fixed  " must be stored as
    // "Fixed".
    PaymentChange change(const char* amount, const char* method = "Bank", const char* narration = "  Fixed  ") {
        return {Money::fromText(QString::fromLatin1(amount)), QString::fromLatin1(method), QString::fromLatin1(narration)};
    }
};

TEST_F(LedgerCorrectionsTest, AnEditedPaymentKeepsItsAmountInFullAndSettlesItsInvoiceAndCustomer) {
    // The stored balance starts at 0, which does not agree with the rows below. The edit must
    // therefore work the balance out again from the invoice and its payments, 2000 - 1234.56 =
    // 765.44; shifting the old balance by the payment's difference would give 0 + 500 - 1234.56, a
    // negative sum.
    storeCustomer("c1", 0);
    storeInvoice("i1", QString("c1"), 2000);
    storeMoney({.id = "t1", .amount = 500, .customer = QString("c1"), .invoice = QString("i1")});

    runTask(corrections().editPayment("t1", change("1234.56"), kCorrectedAt));

    const db::Transaction edited = *money("t1");
    EXPECT_EQ(edited.amount, Money::fromText(u"1234.56"));
    EXPECT_EQ(edited.paymentMethod, QString("Bank"));
    EXPECT_EQ(edited.description, QString("Fixed"));
    // 1234.56 of 2000 is paid, so the invoice is not settled and must not turn "paid".
    EXPECT_EQ(invoice("i1").status, "sent");
    EXPECT_EQ(balanceOf("c1"), Money::fromText(u"765.44"));
    // The list is compared in order: the payment comes first, then the invoice whose status
    // depends on it, then the customer whose balance depends on both.
    EXPECT_EQ(unsent(), (std::vector<QueuedChange>{{"transactions", "update", "t1"},
                                                   {"invoices", "update", "i1"},
                                                   {"customers", "update", "c1"}}));
    const auto sent = payloadOf("transactions", "t1");
    // An edit sends the id and the fields it may change, not the whole row. A field added to
    // PaymentChange has to be added here too, in the order the payload writes it.
    EXPECT_EQ(test::payloadKeysOf(sent), (std::vector<std::string>{"id", "amount", "payment_method", "description"}));
    // The amount travels as a JSON number with its cents, not as text or rounded to a whole sum.
    EXPECT_EQ(sent["amount"], 1234.56);
    EXPECT_EQ(sent["description"], "Fixed");
    EXPECT_EQ(test::payloadKeysOf(payloadOf("invoices", "i1")),
              (std::vector<std::string>{"id", "business_id", "status", "updated_at"}));
}

// A method carried over from a row that arrived in another letter case is
// written in its form; another method as chosen, without blanks around it.
TEST_F(LedgerCorrectionsTest, AnEditedPaymentsMethodIsWrittenInItsForm) {
    // A known method is matched without regard to case or outer blanks, so " CHEQUE " becomes
    // "Cheque". "Airtel" is kept as typed once its blanks are gone, so the list of known methods
    // does not limit what can be stored.
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"mobile money", "Mobile Money"}, {" CHEQUE ", "Cheque"}, {" Airtel ", "Airtel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        storeMoney({.id = "t1", .amount = 500, .method = QString("cash")});
        runTask(corrections().editPayment("t1", change("500", c.chosen), kCorrectedAt));
        EXPECT_EQ(money("t1")->paymentMethod, QString(c.written));
        EXPECT_EQ(payloadOf("transactions", "t1")["payment_method"], c.written);
        // Every round reuses the id "t1", so both tables are emptied here. Otherwise the next
        // round would store the same id again, and its payload would be looked up among the queue
        // rows of the round before.
        runTask(db->run([](db::Executor& ex) {
            ex.execute(QStringLiteral("DELETE FROM transactions"));
            ex.execute(QStringLiteral("DELETE FROM sync_queue"));
        }));
    }
}

TEST_F(LedgerCorrectionsTest, ANegativeOrTooLargeAmountIsToldSoAndChangesNothing) {
    storeMoney({.id = "t1", .amount = 250});
    // The second amount lies one unit above the largest that may be entered, so a limit that was
    // off by even that one step would let it through and fail the test.
    const struct {
        Money amount;
        QString message;
    } refused[] = {{Money::fromWhole(-20), QStringLiteral("The amount cannot be negative")},
                   {kMaxEnteredAmount + Money::fromUnits(1), amountTooLargeMessage()}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.message.toStdString());
        // refusal() runs the task and gives back the text of its error, or "(done)" when the
        // correction went through, so an edit that was wrongly accepted shows up here as a
        // differing text.
        EXPECT_EQ(refusal(corrections().editPayment("t1", PaymentChange{r.amount, "Cash", ""}, kCorrectedAt)),
                  r.message.toStdString());
    }
    EXPECT_EQ(money("t1")->amount, Money::fromWhole(250));
    EXPECT_TRUE(queueRows().empty());
}

// A translation that knows each stock message as one sentence, as a
// translator is given it.
class SentenceTranslator : public QTranslator {
public:
    // The key joins context and source text, so a message that was split into pieces, or moved to
    // another context, finds no match and stays in English. The first French sentence puts %2
    // before %1, which works only if the values are filled in by number and not by position.
    QString translate(const char* context, const char* source, const char*, int) const override {
        const QString key = QString::fromLatin1(context) + QLatin1Char('|') + QString::fromUtf8(source);
        if (key == QLatin1String("LedgerCorrections|%1 has only %2 in stock."))
            return QStringLiteral("Il ne reste que %2 de %1.");
        if (key == QLatin1String("ServiceKit|%1 would have %2 in stock, more than the %3 a product can hold."))
            return QStringLiteral("%1 aurait %2 en stock, plus que les %3 possibles.");
        // A null string tells Qt that this translator has no answer, and the source text is then
        // used.
        return {};
    }
    // The base class reports itself empty as long as no message file is loaded, and
    // installTranslator() asks for this.
    bool isEmpty() const override { return false; }
};

TEST(LedgerCorrectionMessages, TheStockMessagesAreEachOneTranslatableSentence) {
    SentenceTranslator french;
    QCoreApplication::installTranslator(&french);
    EXPECT_EQ(finance::shortStockMessage(QStringLiteral("Savon"), 5), QStringLiteral("Il ne reste que 5 de Savon."));
    // The caller passes the name and the quantity that would result; the ceiling of 999,999 is
    // filled in by the message itself, and both numbers are grouped in thousands.
    EXPECT_EQ(kit::stockCeilingMessage(QStringLiteral("Savon"), 1'000'000),
              QStringLiteral("Savon aurait 1,000,000 en stock, plus que les 999,999 possibles."));
    // The application outlives this test, so the translator is taken out before it goes out of
    // scope. The expectations above do not stop the test when they fail, so this line is still
    // reached, and the last one shows the English sentence is back.
    QCoreApplication::removeTranslator(&french);
    EXPECT_EQ(finance::shortStockMessage(QStringLiteral("Soap"), 5), QStringLiteral("Soap has only 5 in stock."));
}

TEST_F(LedgerCorrectionsTest, TheInvoicesStatusFollowsWhatItsPaymentsNowCover) {
    // The new amount plus the other 200 is set against 1000: 800 covers it exactly and 900 exceeds
    // it, so both give "paid", while 500 makes 700 and takes "paid" back to "sent". A part payment
    // leaves "overdue" alone but lifts "draft" to "sent", and "cancelled" stays even when the
    // total is covered.
    const struct {
        const char* stored;  // the invoice's status before
        const char* amount;  // the payment's new amount, of a total of 1000 with another 200 paid
        const char* status;
    } cases[] = {{"sent", "800", "paid"},  {"sent", "900", "paid"},       {"paid", "500", "sent"},
                 {"paid", "0", "sent"},    {"overdue", "100", "overdue"}, {"cancelled", "800", "cancelled"},
                 {"draft", "100", "sent"}};
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own customer, invoice and payments, since the rows of earlier cases
        // stay in the database.
        const QString id = QString::number(++n);
        storeCustomer("c" + id);
        storeInvoice("i" + id, "c" + id, 1000, c.stored);
        storeMoney({.id = "a" + id, .amount = 200, .customer = "c" + id, .invoice = "i" + id});
        storeMoney({.id = "t" + id, .amount = 300, .customer = "c" + id, .invoice = "i" + id});
        runTask(corrections().editPayment("t" + id, change(c.amount), kCorrectedAt));
        EXPECT_EQ(invoice("i" + id).status, c.status) << c.stored << " " << c.amount;
        // What is owed is 1000 - 200 less the new amount. With 900 that makes -100, and the
        // balance is held at 0: an overpaid invoice gives the customer no negative balance.
        const Money owed = Money::fromWhole(800) - Money::fromText(QString::fromLatin1(c.amount));
        EXPECT_EQ(balanceOf("c" + id), owed.isNegative() ? Money() : owed) << c.amount;
    }
    // A payment of an invoice nothing else pays, deleted: nothing paid.
    storeInvoice("i9", std::nullopt, 1000, "paid");
    storeMoney({.id = "t9", .amount = 1000, .invoice = QString("i9")});
    // With no payment left the status falls to "draft", whereas an edit down to 0 above left 200
    // paid and gave "sent". The invoice has no customer either, so the correction must also get
    // through without a balance to update.
    runTask(corrections().deletePayment("t9", kCorrectedAt));
    EXPECT_EQ(invoice("i9").status, "draft");
}

TEST_F(LedgerCorrectionsTest, TheDebtorsAndTheCustomersBalanceAgreeAfterEveryCorrection) {
    storeCustomer("c1", 0);
    storeInvoice("i1", QString("c1"), 1000);
    storeInvoice("i2", QString("c1"), 500);
    storeMoney({.id = "t1", .amount = 300, .customer = QString("c1"), .invoice = QString("i1")});
    storeMoney({.id = "t2", .amount = 200, .customer = QString("c1"), .invoice = QString("i2")});
    const auto owedByDebtors = [&] {
        // The debtors list works out the debt by its own path, which makes it a second opinion on
        // the stored balance. An empty list counts as nothing owed, and the first entry is enough
        // because c1 is the sole customer.
        const std::vector<DebtorEntry> debtors = runTask(loadDebtors(*db, test::anAdmin().build()));
        return debtors.empty() ? Money() : *debtors.front().totalDue().amount();
    };

    // The steps build on one another, so their order matters. 1500 is invoiced: raising t1 to 1000
    // makes 1200 paid and 300 owed; without t2 only 1000 is paid and 500 owed; without i2 the 1000
    // invoiced is covered and 0 is owed.
    const struct {
        const char* step;
        std::function<QCoro::Task<void>()> run;
        qint64 owed;
    } steps[] = {
        {"edit", [&] { return corrections().editPayment("t1", change("1000"), kCorrectedAt); }, 300},
        {"delete payment", [&] { return corrections().deletePayment("t2", kCorrectedAt); }, 500},
        {"delete invoice", [&] { return corrections().deleteInvoice("i2", kCorrectedAt); }, 0},
    };
    for (const auto& s : steps) {
        runTask(s.run());
        EXPECT_EQ(balanceOf("c1"), Money::fromWhole(s.owed)) << s.step;
        EXPECT_EQ(owedByDebtors(), Money::fromWhole(s.owed)) << s.step;
    }
    EXPECT_EQ(invoice("i1").status, "paid");
}

TEST_F(LedgerCorrectionsTest, ADeletedPaymentDropsItsUnsentChangesAndSendsItsIdAndBusiness) {
    storeCustomer("c1", 0);
    storeInvoice("i1", QString("c1"), 1000, "paid");
    storeMoney({.id = "t1", .amount = 1000, .customer = QString("c1"), .invoice = QString("i1")});
    // Two waiting rows name the same payment, one for the session's business and one for b2. The
    // deletion drops the first, so the "create" left in the list below is the one of b2.
    test::QueueRow().table("transactions").record("t1").insertInto(*db);
    test::QueueRow().table("transactions").record("t1").ofBusiness("b2").insertInto(*db);

    runTask(corrections().deletePayment("t1", kCorrectedAt));

    EXPECT_EQ(money("t1"), std::nullopt);
    EXPECT_EQ(invoice("i1").status, "draft");
    EXPECT_EQ(balanceOf("c1"), Money::fromWhole(1000));
    // Another business's row for the same id is not this correction's to drop.
    EXPECT_EQ(unsent(), (std::vector<QueuedChange>{{"transactions", "create", "t1"},
                                                   {"transactions", "delete", "t1"},
                                                   {"invoices", "update", "i1"},
                                                   {"customers", "update", "c1"}}));
    // The operation has to be named because the "create" of b2 is still queued under the same id.
    // The payload is compared whole, so a deletion that sent further fields of the payment would
    // fail.
    const auto sent = payloadOf("transactions", "t1", "delete");
    EXPECT_EQ(sent, (nlohmann::ordered_json{{"id", "t1"}, {"business_id", "b1"}}));
}

TEST_F(LedgerCorrectionsTest, ADeletedInvoiceGivesItsGoodsBackAndRemovesOnlyItsBusinessesPayments) {
    storeProduct("p1", "Soap", 10);
    storeProduct("p2", "Theirs", 10, "b2");
    storeCustomer("c1", 0);
    storeInvoice("i1", QString("c1"), 1000);
    storeInvoice("i2", QString("c1"), 700);
    storeInvoiceItem("l1", "i1", QString("p1"), 4);
    storeInvoiceItem("l2", "i1", std::nullopt, 3);       // no product: nothing to give back
    storeInvoiceItem("l3", "i1", QString("gone"), 3);    // its product is missing
    storeInvoiceItem("l4", "i1", QString("p2"), 3);      // another business's product
    // Three payments tell the rule apart: t1 belongs to the invoice and goes, t2 names the same
    // invoice but belongs to b2 and stays, t3 pays another invoice and still counts in the
    // balance.
    storeMoney({.id = "t1", .amount = 600, .customer = QString("c1"), .invoice = QString("i1")});
    storeMoney({.id = "t2", .amount = 100, .customer = QString("c1"), .invoice = QString("i1"), .business = "b2"});
    storeMoney({.id = "t3", .amount = 200, .customer = QString("c1"), .invoice = QString("i2")});
    // This waiting row must be gone afterwards: the list below holds a single entry for the
    // invoice, the update that marks it deleted.
    test::QueueRow().table("invoices").record("i1").insertInto(*db);

    runTask(corrections().deleteInvoice("i1", kCorrectedAt));

    EXPECT_EQ(stockOf("p1"), 14);
    EXPECT_EQ(stockOf("p2"), 10);
    EXPECT_EQ(money("t1"), std::nullopt);
    EXPECT_NE(money("t2"), std::nullopt);
    // The invoice's row stays and is flagged, with the correction's time as its updatedAt, while
    // its payment is removed outright. That is why the queue holds an "update" for the one and a
    // "delete" for the other.
    EXPECT_TRUE(invoice("i1").isDeleted);
    EXPECT_EQ(invoice("i1").updatedAt, kCorrectedAt);
    EXPECT_EQ(balanceOf("c1"), Money::fromWhole(500));  // 700 invoiced, 200 received
    // Only p1 appears among the products, because the items without a product, with a missing one
    // or with one of b2 change no stock and so have nothing to send.
    EXPECT_EQ(unsent(), (std::vector<QueuedChange>{{"products", "update", "p1"},
                                                   {"transactions", "delete", "t1"},
                                                   {"invoices", "update", "i1"},
                                                   {"customers", "update", "c1"}}));
    EXPECT_EQ(test::payloadKeysOf(payloadOf("invoices", "i1")),
              (std::vector<std::string>{"id", "business_id", "is_deleted", "updated_at"}));
    EXPECT_EQ(payloadOf("products", "p1")["quantity"], 14);

    // A second deletion finds nothing: the goods never come back twice.
    EXPECT_EQ(refusal(corrections().deleteInvoice("i1", kCorrectedAt)), finance::entryNotFound().toStdString());
    EXPECT_EQ(stockOf("p1"), 14);
}

TEST_F(LedgerCorrectionsTest, ADeletedSaleGivesItsGoodsBackAndRemovesItsPaymentsButKeepsItsItems) {
    storeProduct("p1", "Soap", 10);
    storeProduct("p2", "Salt", 0);
    storeCustomer("c1", 0);
    storeOrder("o1", "POS-1", 0, QString("c1"));
    storeOrderItem("x1", "o1", "p1", "Soap", 2, 100);
    storeOrderItem("x2", "o1", "p2", "Salt", 5, 10);
    // 250 is what the two items come to, 2 × 100 + 5 × 10.
    storeMoney({.id = "t1", .amount = 250, .customer = QString("c1"), .order = QString("o1")});
    test::QueueRow().table("orders").record("o1").insertInto(*db);

    runTask(corrections().deleteOrder("o1", kCorrectedAt));

    EXPECT_EQ(stockOf("p1"), 12);
    EXPECT_EQ(stockOf("p2"), 5);
    EXPECT_TRUE(order("o1").isDeleted);
    // The items remain readable under the flagged sale, and none of them is queued, so the list
    // below has no entry for them.
    EXPECT_EQ(itemsOf("o1").size(), 2u);
    EXPECT_EQ(money("t1"), std::nullopt);
    EXPECT_EQ(unsent(), (std::vector<QueuedChange>{{"products", "update", "p1"},
                                                   {"products", "update", "p2"},
                                                   {"transactions", "delete", "t1"},
                                                   {"orders", "update", "o1"},
                                                   {"customers", "update", "c1"}}));
    EXPECT_EQ(test::payloadKeysOf(payloadOf("orders", "o1")),
              (std::vector<std::string>{"id", "business_id", "is_deleted", "updated_at"}));
}

TEST_F(LedgerCorrectionsTest, AFailureHalfWayLeavesEverythingAsItWas) {
    // The second item would take its product past the stock ceiling.
    storeProduct("p1", "Soap", 10);
    // 999998 + 3 = 1000001, past the ceiling of 999999 for the invoice and the sale alike, as both
    // hold 3 of p2. The first item, of p1, would fit, so stock already given back for it has to be
    // undone with the rest.
    storeProduct("p2", "Salt", 999998);
    storeCustomer("c1", 300);
    storeInvoice("i1", QString("c1"), 1000);
    storeInvoiceItem("l1", "i1", QString("p1"), 4);
    storeInvoiceItem("l2", "i1", QString("p2"), 3);
    storeMoney({.id = "t1", .amount = 700, .customer = QString("c1"), .invoice = QString("i1")});
    storeOrder("o1", "POS-1");
    storeOrderItem("x1", "o1", "p1", "Soap", 2, 100);
    storeOrderItem("x2", "o1", "p2", "Salt", 3, 10);

    // Both run on the same rows, so the sale's deletion starts from whatever the invoice's failed
    // one left behind.
    const std::function<QCoro::Task<void>()> failing[] = {
        [&] { return corrections().deleteInvoice("i1", kCorrectedAt); },
        [&] { return corrections().deleteOrder("o1", kCorrectedAt); }};
    for (const auto& run : failing) {
        EXPECT_EQ(refusal(run()), kit::stockCeilingMessage("Salt", 1000001).toStdString());
        EXPECT_EQ(stockOf("p1"), 10);
        EXPECT_EQ(stockOf("p2"), 999998);
        EXPECT_NE(money("t1"), std::nullopt);
        EXPECT_FALSE(invoice("i1").isDeleted);
        EXPECT_FALSE(order("o1").isDeleted);
        // A deletion carried through would have left 0 here, with neither the invoice nor its
        // payment to count.
        EXPECT_EQ(balanceOf("c1"), Money::fromWhole(300));
        EXPECT_TRUE(queueRows().empty());
    }
}

TEST_F(LedgerCorrectionsTest, EachCorrectionNeedsItsRightReadInItsTransaction) {
    storeProduct("p1", "Soap", 10);
    storeInvoice("i1", std::nullopt, 1000);
    storeInvoiceItem("l1", "i1", QString("p1"), 4);
    storeOrder("o1", "POS-1");
    storeOrderItem("x1", "o1", "p1", "Soap", 2, 100);
    storeMoney({.id = "t1", .amount = 700});
    // The edit and the deletion have a payment each, since the cases run more than once and a
    // deleted payment could not be edited later.
    storeMoney({.id = "t2", .amount = 700});
    const struct {
        const char* name;
        const char* key;
        std::function<QCoro::Task<void>(LedgerCorrections)> run;
    } cases[] = {
        {"edit", "sales.edit", [](LedgerCorrections c) { return c.editPayment("t1", {Money::fromWhole(5), "Cash", ""}, kCorrectedAt); }},
        {"delete payment", "sales.delete", [](LedgerCorrections c) { return c.deletePayment("t2", kCorrectedAt); }},
        {"delete invoice", "sales.delete", [](LedgerCorrections c) { return c.deleteInvoice("i1", kCorrectedAt); }},
        {"delete order", "sales.delete", [](LedgerCorrections c) { return c.deleteOrder("o1", kCorrectedAt); }},
    };
    // The rows are stored first, and the manager starts with neither right, so the first round
    // must refuse all four corrections.
    signInManager();
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.run(corrections())), "You do not have permission to change this entry.") << c.name;
    }
    EXPECT_EQ(stockOf("p1"), 10);
    EXPECT_EQ(money("t1")->amount, Money::fromWhole(700));
    EXPECT_NE(money("t2"), std::nullopt);
    EXPECT_FALSE(invoice("i1").isDeleted);
    EXPECT_FALSE(order("o1").isDeleted);
    EXPECT_TRUE(queueRows().empty());

    // The edit's right does not delete, nor the deletion's right edit.
    grant("sales.edit");
    // The edit goes through in this round, while the three deletions are refused again and leave
    // their rows for the next round.
    for (const auto& c : cases) {
        const std::string expected = QString::fromLatin1(c.key) == "sales.edit"
                                         ? "(done)"
                                         : "You do not have permission to change this entry.";
        EXPECT_EQ(refusal(c.run(corrections())), expected) << c.name;
    }
    grant("sales.delete");
    for (const auto& c : cases) {
        // The edit is passed over because it already went through; the deletions now find their
        // rows untouched by the refusals.
        if (QString::fromLatin1(c.key) == "sales.delete") {
            EXPECT_EQ(refusal(c.run(corrections())), "(done)") << c.name;
        }
    }
    // 10 + 4 from the invoice + 2 from the sale. A refused attempt that had given goods back would
    // show up as a larger number.
    EXPECT_EQ(stockOf("p1"), 16);
}

TEST_F(LedgerCorrectionsTest, AnotherBusinesssRecordsAreNotFoundAndStayAsTheyAre) {
    storeProduct("p1", "Soap", 10, "b2");
    storeInvoice("i1", std::nullopt, 1000, "sent", "b2");
    storeInvoiceItem("l1", "i1", QString("p1"), 4);
    storeOrder("o1", "POS-1", 0, std::nullopt, "b2");
    storeOrderItem("x1", "o1", "p1", "Soap", 2, 100);
    storeMoney({.id = "t1", .amount = 700, .business = "b2"});
    // These two belong to the session's own business, so it is their number that sets them apart
    // from a sale numbered "POS-".
    storeOrder("o2", "BORD-1");
    storeOrder("o3", "RET-1");

    // A record of another business gets the same answer as one that does not exist, so the message
    // does not reveal that the id is in use there.
    const std::string notFound = finance::entryNotFound().toStdString();
    EXPECT_EQ(refusal(corrections().editPayment("t1", change("5"), kCorrectedAt)), notFound);
    EXPECT_EQ(refusal(corrections().deletePayment("t1", kCorrectedAt)), notFound);
    EXPECT_EQ(refusal(corrections().deleteInvoice("i1", kCorrectedAt)), notFound);
    EXPECT_EQ(refusal(corrections().deleteOrder("o1", kCorrectedAt)), notFound);
    // A branch's stock request or return is no sale to delete here.
    EXPECT_EQ(refusal(corrections().deleteOrder("o2", kCorrectedAt)), finance::notAPointOfSaleSale().toStdString());
    EXPECT_EQ(refusal(corrections().deleteOrder("o3", kCorrectedAt)), finance::notAPointOfSaleSale().toStdString());
    EXPECT_EQ(stockOf("p1"), 10);
    EXPECT_EQ(money("t1")->amount, Money::fromWhole(700));
    EXPECT_FALSE(invoice("i1").isDeleted);
    EXPECT_FALSE(order("o1").isDeleted);
    EXPECT_TRUE(queueRows().empty());
}

}  // namespace
}  // namespace vx
