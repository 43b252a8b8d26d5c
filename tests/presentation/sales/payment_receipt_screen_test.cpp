// The payment receipt screen over a real database file and the receipt
// service; offscreen.
#include "presentation/sales/payment_receipt_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/formatters.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/transactions_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/router/screen_factory.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/message_bar.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "pdf_pages.h"
#include "recording_print_target.h"
#include "session_builder.h"
#include "test_support.h"
#include "widget_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Holds one receipt screen at a time, with a recording printer in place of a real one. The helpers
// act on the widgets as a user would and wait for the reads this starts, so a test can check the
// controller, the widgets and the stored rows in turn.
class PaymentReceiptTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        waitForSessionLoaded();
        // The receipt's date comes from this clock, which is where the expected "10/03/2026" has
        // its origin.
        clock->setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::LocalTime));
        signIn(test::anAdmin());
        storeCustomer("c1", "Mukasa Stores");
        storeCustomer("c2", "Zawadi Ltd");
    }
    void TearDown() override {
        // The screen uses the container, so it must be destroyed before the base class tears the
        // container down.
        screen.reset();
        AppContainerTest::TearDown();
    }
    void signIn(AppSession session) { runTask(container.read(sessionNotifierProvider).save(std::move(session))); }
    void storeCustomer(const QString& id, const QString& name, bool deleted = false) {
        db::CustomersCompanion o;
        o.isDeleted = deleted;
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert(id, "b1", name, o)));
    }
    // The number is the id with "INV-" before it, so "a" becomes "INV-a". The status is stored as
    // given and is not worked out from any payments.
    void storeInvoice(const QString& id, const QString& customer, double total,
                      const QString& status = QStringLiteral("sent"), bool deleted = false) {
        db::InvoicesCompanion o;
        o.customerId = customer;
        o.grandTotal = Money::fromReal(total);
        o.status = status;
        o.isDeleted = deleted;
        o.dueDate = QStringLiteral("2026-03-31");
        runTask(db->insert(db->invoices(), db::InvoicesCompanion::insert(id, "b1", QStringLiteral("INV-") + id,
                                                                         QStringLiteral("2026-03-01"), o)));
    }
    // With an invoice id the income counts as paid towards that invoice; without one it is money
    // on the customer's account. The row is written directly, so the invoice's status does not
    // change.
    void storeIncome(const QString& id, const QString& customer, double amount, std::optional<QString> invoice) {
        db::TransactionsCompanion o;
        o.customerId = customer;
        o.amount = Money::fromReal(amount);
        o.invoiceId = std::move(invoice);
        runTask(db->insert(db->transactions(),
                           db::TransactionsCompanion::insert(id, "b1", QStringLiteral("RCP-") + id,
                                                             QStringLiteral("income"), QStringLiteral("2026-03-02"), o)));
    }
    // Opening again replaces the screen, and pointers returned by earlier calls are then dead. The
    // ready() check is an EXPECT because ASSERT can be used just in functions that return void.
    // The events are processed last so that the widgets have caught up with the controller.
    PaymentReceiptScreen* open(std::optional<QString> invoiceId = std::nullopt, int width = 1200) {
        screen = std::make_unique<PaymentReceiptScreen>(container, std::move(invoiceId), &printer);
        screen->resize(width, 1000);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return screen->controller().ready(); }));
        test::processEvents();
        return screen.get();
    }
    // An ASSERT that fails here ends this helper and not the test that called it.
    void chooseCustomer(const QString& id) {
        const int index = screen->customerBox()->findData(id);
        ASSERT_GE(index, 0);
        screen->customerBox()->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so it is emitted by hand. Without it the screen would not hear of the customer.
        emit screen->customerBox()->activated(index);
        // For an invoice payment the choice starts a read of the customer's invoices; for a
        // general payment nothing is read and the wait ends at once.
        ASSERT_TRUE(waitUntil([&] { return !screen->controller().invoicesLoading(); }));
        test::processEvents();
    }
    void chooseMethod(const QString& method) {
        const int index = screen->methodBox()->findText(method);
        screen->methodBox()->setCurrentIndex(index);
        emit screen->methodBox()->activated(index);
    }
    // setText emits textChanged but not textEdited, so the edit is announced by hand. This also
    // gets past a read-only field, so a test that cares whether typing is possible must check
    // isReadOnly() itself.
    void typeAmount(const QString& text) {
        screen->amountField()->setText(text);
        emit screen->amountField()->textEdited(text);
    }
    // Formats with the app's own formatter, so the expected texts follow its currency and
    // grouping.
    QString money(double amount) { return Fmt::of(container).money(Money::fromReal(amount)); }
    // Reads the whole transactions table, incomes put there by storeIncome() included. The tests
    // that count with it store none beforehand.
    std::vector<db::Transaction> incomes() { return runTask(db->select(db->transactions())); }

    test::AppThemeScope theme;
    // Declared before the screen, which holds a pointer to it, so that it is destroyed after the
    // screen.
    test::RecordingPrintTarget printer;
    std::unique_ptr<PaymentReceiptScreen> screen;
};

TEST_F(PaymentReceiptTest, OpeningWithAnInvoiceChoosesItForWhatItStillLacks) {
    // Invoice "a" lacks 10000 - 4000 = 6000. If the 900 on account were counted as well it would
    // be 5100, so the figure shows which incomes are taken into account.
    storeInvoice("a", "c1", 10000);
    storeInvoice("b", "c1", 300);
    storeIncome("t1", "c1", 4000, QStringLiteral("a"));
    storeIncome("t2", "c1", 900, std::nullopt);  // on account: never lowers an invoice
    PaymentReceiptScreen* s = open(QStringLiteral("a"));
    const PaymentReceiptController& c = s->controller();
    EXPECT_EQ(c.customerId(), QStringLiteral("c1"));
    EXPECT_EQ(s->customerBox()->currentText(), "Mukasa Stores");
    EXPECT_EQ(s->invoiceList()->count(), 2);
    EXPECT_EQ(s->invoicesFound()->text(), "2 found");
    EXPECT_EQ(c.invoiceId(), QStringLiteral("a"));
    EXPECT_EQ(c.remaining(), Money::fromReal(6000));
    EXPECT_TRUE(s->fullButton()->isChecked());
    EXPECT_TRUE(s->fullButton()->text().contains(money(6000)));
    // The field holds the plain number without grouping or currency, unlike the text on the button
    // for the full amount.
    EXPECT_EQ(s->amountField()->text(), "6000");
    // In full payment the amount follows the invoice and cannot be typed over.
    EXPECT_TRUE(s->amountField()->isReadOnly());
    EXPECT_EQ(s->amountWords()->text(), "Six Thousand Shillings Only");
    EXPECT_EQ(s->dateButton()->text(), "10/03/2026");
    EXPECT_TRUE(s->headerCard()->isVisible());
    // The header shows the business name in capitals; the session has it as "Acme Traders".
    EXPECT_EQ(s->headerName()->text(), "ACME TRADERS");
    test::saveScreenshot(*s, QStringLiteral("payment_receipt_wide"));
    screen->resize(400, 1000);
    test::processEvents();
    test::saveScreenshot(*s, QStringLiteral("payment_receipt_narrow"));
}

TEST_F(PaymentReceiptTest, AnInvoiceNoLongerUnpaidChoosesOnlyItsCustomer) {
    // Three invoices that can no longer be paid and one that can. The open one is what makes the
    // count of 1 below meaningful: the list was read and the others were left out.
    storeInvoice("paid", "c1", 100, QStringLiteral("paid"));
    storeInvoice("cancelled", "c1", 100, QStringLiteral("cancelled"));
    storeInvoice("deleted", "c1", 100, QStringLiteral("sent"), true);
    storeInvoice("open", "c1", 100);
    for (const char* id : {"paid", "cancelled", "deleted"}) {
        SCOPED_TRACE(id);
        PaymentReceiptScreen* s = open(QString::fromLatin1(id));
        EXPECT_EQ(s->controller().customerId(), QStringLiteral("c1"));
        EXPECT_EQ(s->invoiceList()->count(), 1);
        // The customer is still taken from the invoice, but the one open invoice is not chosen in
        // its place, so the amount stays 0.
        EXPECT_FALSE(s->controller().invoiceId().has_value());
        EXPECT_EQ(s->amountField()->text(), "0");
    }
    // Unknown invoice: as if opened without one.
    PaymentReceiptScreen* s = open(QStringLiteral("nowhere"));
    EXPECT_FALSE(s->controller().customerId().has_value());
    EXPECT_EQ(s->invoicesInfo()->text(), "Select a customer above to see their unpaid invoices.");
}

// An unpaid invoice whose total Money cannot hold (as the server may send)
// lists with the others, "—" for what it lacks; choosing it fills no amount.
TEST_F(PaymentReceiptTest, AnInvoiceMoneyCannotHoldListsWithADash) {
    // Stored with an ordinary total first and overwritten with SQL below, since storeInvoice() has
    // to build a Money from the figure.
    storeInvoice("big", "c1", 100);
    storeInvoice("odd", "c1", 1500.75);
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE invoices SET grand_total = 1e16 WHERE id = 'big'"));
    }));
    PaymentReceiptScreen* s = open();
    chooseCustomer("c1");
    PaymentReceiptController& c = s->controller();
    ASSERT_EQ(c.invoices().size(), 2u);
    ASSERT_EQ(s->invoiceList()->count(), 2);
    for (const db::Invoice& invoice : c.invoices()) {
        // What remains is beyond range rather than 0, so an unreadable total is not taken for an
        // invoice that is paid up.
        EXPECT_EQ(c.remainingFor(invoice), invoice.id == "big" ? kit::MoneyFigure::beyondRange()
                                                                : kit::MoneyFigure(Money::fromReal(1500.75)));
    }
    QStringList tiles;
    for (int i = 0; i < s->invoiceList()->count(); ++i) tiles << s->invoiceList()->item(i)->text();
    // The tile has two places for amounts after the number, and both show the dash.
    EXPECT_TRUE(tiles.filter(QStringLiteral("INV-big  \u2014  \u2014")).size() == 1) << tiles.join('|').toStdString();
    c.selectInvoice(QStringLiteral("big"));
    test::processEvents();
    // With no figure to fill in, the amount is zero and not some shortened value of the total.
    EXPECT_EQ(c.amount(), Money());
}

TEST_F(PaymentReceiptTest, RemainingAmountsFullAndPartialPayments) {
    // 150 was paid on a total of 100. What remains is 0 and not -50, and the invoice is still
    // listed, because its stored status is "sent".
    storeInvoice("over", "c1", 100);
    storeIncome("t1", "c1", 150, QStringLiteral("over"));
    storeInvoice("odd", "c1", 1500.75);
    PaymentReceiptScreen* s = open();
    chooseCustomer("c1");
    PaymentReceiptController& c = s->controller();
    ASSERT_EQ(c.invoices().size(), 2u);
    for (const db::Invoice& invoice : c.invoices()) {
        EXPECT_EQ(c.remainingFor(invoice), Money::fromReal(invoice.id == "over" ? 0 : 1500.75));
    }
    c.selectInvoice(QStringLiteral("odd"));
    test::processEvents();
    // The amount shows as it is paid: no rounding.
    EXPECT_EQ(s->amountField()->text(), "1500.75");
    EXPECT_EQ(c.amount(), Money::fromReal(1500.75));

    s->partialButton()->click();
    EXPECT_FALSE(s->amountField()->isReadOnly());
    EXPECT_EQ(c.amount(), Money::fromReal(1500.75));  // left as it was
    // The comma is read as grouping and the decimals are kept, so this is 1000.5.
    typeAmount(QStringLiteral("1,000.50"));
    EXPECT_EQ(c.amount(), Money::fromReal(1000.5));
    // The words leave out the fraction, so 1000.5 reads as one thousand.
    EXPECT_EQ(s->amountWords()->text(), "One Thousand Shillings Only");
    s->fullButton()->click();
    EXPECT_TRUE(s->amountField()->isReadOnly());
    // Going back to full payment drops the typed 1000.5 and takes what the invoice lacks again.
    EXPECT_EQ(c.amount(), Money::fromReal(1500.75));
    EXPECT_EQ(s->amountField()->text(), "1500.75");
}

// The amount is read as typed through the shared reader: a refused text
// marks the field, keeps the amount read before it and refuses the save.
TEST_F(PaymentReceiptTest, TheAmountIsReadAsTypedAndARefusedTextMarksItsField) {
    PaymentReceiptScreen* s = open();
    // A general payment needs no invoice and leaves the amount open for typing, so the cases below
    // test the reading of the text alone.
    s->generalButton()->click();
    chooseCustomer("c1");
    // The rows depend on their order, since a refused text keeps the amount of the last accepted
    // one: "UGX 300" leaves 1250.5 from the row before it, and the refusals after "300" leave 300.
    // The last two rows mark the limit: 999,999,999,999 is accepted and one more is refused.
    const struct {
        const char* text;
        Money amount;
        QString error;
    } cases[] = {
        {"1,250.50", Money::fromText(u"1250.5"), ""},
        {"UGX 300", Money::fromText(u"1250.5"), amountNotANumberMessage()},
        {"300", Money::fromWhole(300), ""},
        {"1.2.3", Money::fromWhole(300), amountNotANumberMessage()},
        {"abc", Money::fromWhole(300), amountNotANumberMessage()},
        {"-300", Money::fromWhole(300), QStringLiteral("The amount cannot be negative")},
        {"0", Money::fromWhole(300), QStringLiteral("Enter an amount above 0")},
        {"", Money::fromWhole(300), QStringLiteral("Enter an amount")},
        {"1,000,000,000,000", Money::fromWhole(300), amountTooLargeMessage()},
        {"999,999,999,999", Money::fromWhole(999'999'999'999), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        typeAmount(QString::fromUtf8(c.text));
        EXPECT_EQ(s->controller().amount(), c.amount);
        EXPECT_EQ(s->controller().amountError(), c.error);
        EXPECT_EQ(s->amountError()->hasMessage(), !c.error.isEmpty());
        if (!c.error.isEmpty()) { EXPECT_EQ(s->amountError()->text(), c.error); }
    }
    // The last character is the letter O and not a zero, so the text is refused although it looks
    // like 120.
    typeAmount(QStringLiteral("12O"));
    runTask(s->save());
    EXPECT_EQ(MessageBar::find(s)->text(), amountNotANumberMessage());
    // focusWidget() tells which child would have the focus, so the check also holds when the
    // offscreen window is not active.
    EXPECT_EQ(s->focusWidget(), s->amountField());
    EXPECT_TRUE(incomes().empty());
}

TEST_F(PaymentReceiptTest, TheAmountChoiceActsWhenAScreenReaderTogglesIt) {
    storeInvoice("odd", "c1", 1500.75);
    PaymentReceiptScreen* s = open();
    chooseCustomer("c1");
    PaymentReceiptController& c = s->controller();
    c.selectInvoice(QStringLiteral("odd"));
    test::processEvents();
    // Full payment is the starting state, so the toggle below really changes something.
    ASSERT_TRUE(s->amountField()->isReadOnly());

    // A toggle is no click: the choice must act on the change of its state.
    ASSERT_TRUE(test::doAccessibleAction(s->partialButton(), QAccessibleActionInterface::toggleAction()));
    test::processEvents();
    EXPECT_TRUE(s->partialButton()->isChecked());
    EXPECT_TRUE(c.partial());
    EXPECT_FALSE(s->amountField()->isReadOnly());
    typeAmount(QStringLiteral("200"));
    // The typed amount reaches the controller, which shows that the toggle made the payment
    // partial there and not just on the button.
    EXPECT_EQ(c.amount(), Money::fromWhole(200));

    ASSERT_TRUE(test::doAccessibleAction(s->fullButton(), QAccessibleActionInterface::toggleAction()));
    test::processEvents();
    EXPECT_FALSE(c.partial());
    EXPECT_TRUE(s->amountField()->isReadOnly());
    // The 200 typed for the partial payment is gone; the amount is again what the invoice lacks.
    EXPECT_EQ(c.amount(), Money::fromReal(1500.75));
}

TEST_F(PaymentReceiptTest, PayTypeAndCustomerChangesReadTheInvoicesOnlyForAnInvoicePayment) {
    // One invoice for each customer, with different ids and totals, so the list shows whose
    // invoices were read last.
    storeInvoice("a", "c1", 500);
    storeInvoice("z", "c2", 700);
    PaymentReceiptScreen* s = open(QStringLiteral("a"));
    PaymentReceiptController& c = s->controller();
    ASSERT_EQ(c.amount(), Money::fromReal(500));

    // General: the amount stays and can be typed; the invoices card goes.
    s->generalButton()->click();
    test::processEvents();
    EXPECT_EQ(c.payType(), sales::PayType::General);
    EXPECT_FALSE(c.invoiceId().has_value());
    EXPECT_EQ(c.amount(), Money::fromReal(500));
    EXPECT_FALSE(s->amountField()->isReadOnly());
    EXPECT_FALSE(s->invoicesCard()->isVisible());

    // Another customer in general mode reads no invoices.
    chooseCustomer("c2");
    EXPECT_EQ(c.customerName(), "Zawadi Ltd");
    // The controller still holds the list of "c1", hidden with its card. Finding "a" here shows
    // that nothing was read for "c2"; a read would have brought "z".
    ASSERT_EQ(c.invoices().size(), 1u);
    EXPECT_EQ(c.invoices()[0].id, "a");

    // Back to an invoice payment: the invoices are read again and the amount is 0.
    s->invoiceButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !c.invoicesLoading(); }));
    test::processEvents();
    ASSERT_EQ(c.invoices().size(), 1u);
    EXPECT_EQ(c.invoices()[0].id, "z");
    // The new list has no chosen invoice yet, so there is nothing to pay in full. The field is
    // locked again because the full amount is the choice in force.
    EXPECT_EQ(c.amount(), Money());
    EXPECT_EQ(s->amountField()->text(), "0");
    EXPECT_TRUE(s->amountField()->isReadOnly());
}

TEST_F(PaymentReceiptTest, BankNameOnlyForBankAndChequeKeepingWhatWasTyped) {
    PaymentReceiptScreen* s = open();
    // The screen opens with a payment method that needs no bank.
    EXPECT_FALSE(s->bankField()->isVisible());
    for (const char* method : {"Bank", "Cheque"}) {
        chooseMethod(QString::fromLatin1(method));
        EXPECT_TRUE(s->bankField()->isVisible()) << method;
    }
    s->bankField()->setText(QStringLiteral("Stanbic"));
    emit s->bankField()->textEdited(QStringLiteral("Stanbic"));
    chooseMethod(QStringLiteral("Mobile Money"));
    EXPECT_FALSE(s->bankField()->isVisible());
    // The name is hidden but kept in the field and in the controller, so switching back to a bank
    // method does not make the user type it again.
    EXPECT_EQ(s->bankField()->text(), "Stanbic");
    EXPECT_EQ(s->controller().bankName(), "Stanbic");
}

TEST_F(PaymentReceiptTest, SavingRecordsTheIncomeHandsOverTheReceiptAndReturnsToTheHub) {
    storeInvoice("a", "c1", 800);
    // The line adds up to the invoice's total, 4 x 200 = 800. It is stored because the printed
    // receipt is expected to list the goods.
    db::InvoiceItemsCompanion line;
    line.quantity = 4;
    line.unitPrice = Money::fromReal(200);
    line.total = Money::fromReal(800);
    runTask(db->insert(db->invoiceItems(), db::InvoiceItemsCompanion::insert("l1", "a", "Maize flour", line)));
    PaymentReceiptScreen* s = open(QStringLiteral("a"));
    std::vector<ShownReceipt> shown;
    std::vector<sales::SavedReceipt> saved;
    // Connected before the save, as the signal comes during it. Both arguments are copied, so they
    // can be checked after the save has finished.
    QObject::connect(&s->controller(), &PaymentReceiptController::saved, s,
                     [&](const sales::SavedReceipt& r, const ShownReceipt& what) {
                         saved.push_back(r);
                         shown.push_back(what);
                     });
    QStringList messages;
    QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, s,
                     [&](MessageKind, const QString& text, int) { messages << text; });
    runTask(s->save());
    ASSERT_EQ(saved.size(), 1u);
    // The payment covers the whole 800, which turns the invoice's status from "sent" to "paid".
    EXPECT_EQ(saved[0].invoiceStatus, QStringLiteral("paid"));
    EXPECT_EQ(saved[0].transaction.amount, Money::fromReal(800));
    EXPECT_EQ(shown[0].invoiceNumber, "INV-a");
    // The receipt gets the name as the session has it; the capitals belong to the screen's header.
    EXPECT_EQ(shown[0].businessName, "Acme Traders");
    EXPECT_EQ(shown[0].draft.customerName, "Mukasa Stores");
    EXPECT_EQ(shown[0].amountInWords, "Eight Hundred Shillings Only");
    EXPECT_EQ(incomes().size(), 1u);
    EXPECT_EQ(messages, QStringList{"Payment saved"});
    EXPECT_EQ(container.read(appRouterProvider).location(), "/financials");

    // Then the receipt, A5, through the print dialog.
    ASSERT_EQ(printer.dialogJobs.size(), 1u);
    const auto& job = printer.dialogJobs[0];
    // The transaction number is made during the save, so the expected name is built from the saved
    // row.
    EXPECT_EQ(job.jobName, QStringLiteral("Payment receipt ") + saved[0].transaction.transactionNumber);
    // 148 by 210 mm is A5.
    EXPECT_EQ(job.proposedPageSizeMm.toSize(), QSize(148, 210));
    test::PdfPages pdf(job.pdf);
    ASSERT_TRUE(pdf.loaded());
    const QString text = pdf.squeezedText(0);
    // The page's text is compared without spaces, so the expected strings have none, and the
    // formatted amount is squeezed in the same way.
    for (const QString& expected :
         {QStringLiteral("PAYMENTRECEIPT"), saved[0].transaction.transactionNumber, QStringLiteral("Date:10/03/2026"),
          QStringLiteral("ReceivedFrom:MukasaStores"), QStringLiteral("InvoiceRef:a"), QStringLiteral("Maizeflour"),
          QStringLiteral("AMOUNTPAID"), test::PdfPages::squeezed(money(800))})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in " << text.toStdString();
    // No narration was typed, so the receipt must not print an empty line for it.
    EXPECT_FALSE(text.contains(QStringLiteral("Narration:")));
}

// Enter in a field records no payment and prints no receipt; the save button
// or Ctrl+S does.
TEST_F(PaymentReceiptTest, EnterInAFieldSavesNothingAndCtrlSSaves) {
    storeInvoice("a", "c1", 800);
    PaymentReceiptScreen* s = open(QStringLiteral("a"));
    // Key events and shortcuts depend on the active window, which an offscreen test has to set
    // itself.
    QApplication::setActiveWindow(s);
    // Two boxes and a text field, as each kind of widget handles the Enter key in its own way. The
    // form is ready to be saved, so an Enter that got through would record a payment.
    const std::pair<const char*, QWidget*> fields[] = {
        {"customer", s->customerBox()},
        {"amount", s->amountField()},
        {"payment method", s->methodBox()},
    };
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
        test::processEvents();
        EXPECT_FALSE(s->controller().saving());
        EXPECT_TRUE(incomes().empty());
        EXPECT_TRUE(printer.dialogJobs.empty());
    }
    s->amountField()->setFocus(Qt::OtherFocusReason);
    // The key goes to the amount field, so this also shows that the shortcut works while a field
    // has the focus.
    QTest::keyClick(s->amountField(), Qt::Key_S, Qt::ControlModifier);
    // Exactly one income and one print job: the Enter keys before must not have left a save behind
    // that is carried out now.
    ASSERT_TRUE(waitUntil([&] { return incomes().size() == 1u && printer.dialogJobs.size() == 1u; }));
}

TEST_F(PaymentReceiptTest, RefusalsAndFailuresKeepTheForm) {
    storeInvoice("a", "c1", 800);
    PaymentReceiptScreen* s = open();
    // The steps build on each other in one form, and each gets it past the refusal before: nothing
    // chosen, then a customer without an invoice, then an invoice with an amount below zero.
    const struct {
        std::function<void()> step;
        QString message;
    } cases[] = {
        {[] {}, "Select a customer"},
        {[&] { chooseCustomer("c1"); }, "Select an invoice"},
        {[&] {
             s->controller().selectInvoice(QStringLiteral("a"));
             s->partialButton()->click();
             typeAmount(QStringLiteral("-5"));
         },
         "The amount cannot be negative"},
    };
    for (const auto& c : cases) {
        c.step();
        runTask(s->save());
        MessageBar* bar = MessageBar::find(s);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), c.message);
        EXPECT_EQ(bar->kind(), MessageKind::error);
    }
    EXPECT_TRUE(incomes().empty());

    // The invoice goes away before the save: the service's failure, the form kept.
    typeAmount(QStringLiteral("300"));
    db::InvoicesCompanion gone;
    gone.isDeleted = true;
    // Marked as deleted directly in the database, so the screen still holds the invoice as chosen.
    // The form's own checks pass and the refusal comes from the service.
    runTask(db->update(db->invoices(), db->invoices().id().equals(QStringLiteral("a")), gone));
    runTask(s->save());
    MessageBar* bar = MessageBar::find(s);
    // Failures of the service start with "Error:", while the form's own refusals above are shown
    // without it.
    EXPECT_EQ(bar->text(), "Error: Invoice not found");
    EXPECT_FALSE(s->controller().saving());
    // Nothing typed is lost and the button works again, so the user can correct the form and try
    // once more.
    EXPECT_TRUE(s->saveButton()->isEnabled());
    EXPECT_EQ(s->amountField()->text(), "300");
    EXPECT_TRUE(incomes().empty());

    // Cancelled meanwhile: no payment revives it.
    storeInvoice("b", "c1", 800);
    // Choosing the customer again reads the list anew, which is needed for "b", stored after the
    // first read.
    chooseCustomer("c1");
    s->controller().selectInvoice(QStringLiteral("b"));
    db::InvoicesCompanion cancelled;
    cancelled.status = QStringLiteral("cancelled");
    // Cancelled after it was chosen, as the list leaves cancelled invoices out and it could not be
    // picked otherwise.
    runTask(db->update(db->invoices(), db->invoices().id().equals(QStringLiteral("b")), cancelled));
    runTask(s->save());
    EXPECT_EQ(MessageBar::find(s)->text(),
              "Error: This invoice is cancelled; a payment cannot be recorded against it.");
    EXPECT_TRUE(incomes().empty());
}

TEST_F(PaymentReceiptTest, TheHeaderNamesTheBusiness) {
    // The stored name has a space at either end, and the header is expected to show it trimmed and
    // in capitals.
    runTask(db->insert(db->businesses(), db::BusinessesCompanion::insert(QStringLiteral("b1"), QStringLiteral(" Stored Co "))));
    const struct {
        QString sessionBusiness;
        QString expected;
    } cases[] = {
        {"Acme Traders", "ACME TRADERS"},
        {"Ann Okello", "STORED CO"},  // the user's own name: the stored business row instead
        {"", "STORED CO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sessionBusiness.toStdString());
        // The session is saved before the screen is opened, so the new screen starts with the name
        // of this case.
        signIn(test::anAdmin().businessName(c.sessionBusiness));
        PaymentReceiptScreen* s = open();
        // The stored row may be read after the screen is ready, so the name is awaited and not
        // checked at once.
        ASSERT_TRUE(waitUntil([&] { return s->headerName()->text() == c.expected; }));
    }
    // No row is stored for "b9", so the header falls back to the session's name even though it is
    // the user's own.
    signIn(test::anAdmin().ofBusiness("b9", "Ann Okello"));
    PaymentReceiptScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return s->headerName()->text() == "ANN OKELLO"; }));
}

TEST_F(PaymentReceiptTest, TheRouteHandsTheInvoiceToTheScreen) {
    storeInvoice("a", "c1", 250);
    const ScreenFactory factory(container);
    // The path goes through the real route table and the factory, so this covers the way from the
    // invoice detail's payment button to this form. The test owns the screen it gets back.
    std::unique_ptr<QWidget> built(factory.buildScreen(appPages().match(QStringLiteral("/receipts?invoiceId=a"))));
    auto* receipt = qobject_cast<PaymentReceiptScreen*>(built.get());
    // The cast gives null if the route leads to a different screen.
    ASSERT_NE(receipt, nullptr);
    ASSERT_TRUE(waitUntil([&] { return receipt->controller().ready(); }));
    // The id from the query has chosen the invoice, just as when it is passed to the constructor.
    EXPECT_EQ(receipt->controller().invoiceId(), QStringLiteral("a"));
}

}  // namespace
}  // namespace vx
