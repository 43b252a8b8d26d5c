// The edit and the deletions of a ledger line, through their controllers and
// dialogs: the amount prefilled in full and read strictly, a refused right
// said in its own words, any other failure as "Failed to save: ...", and the
// busy state gone after every failure.
#include "presentation/finance/ledger_correction_actions.h"
#include "presentation/finance/ledger_corrections_controller.h"
#include "presentation/finance/ledger_corrections_dialogs.h"

#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/message_bar.h"
#include "services/finance/ledger_corrections.h"

#include "../../services/finance/ledger_corrections_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Checks the correction of ledger entries at three levels: the controllers alone, the dialogs on a
// bare parent widget, and the choice of dialog for each kind of line. Each test starts from one
// stored payment, t1, and compares the outcome with the stored row and often with the sync queue.
// Rights are granted in the middle of a test, so the same controller or dialog first fails and
// then succeeds, which shows that a failure leaves it usable.
class LedgerCorrectionsScreenTest : public test::LedgerCorrectionsFixture {
protected:
    void SetUp() override {
        LedgerCorrectionsFixture::SetUp();
        // The amount has cents, so a rounded prefill would show. The method "Credit" is on purpose
        // outside the choices the form offers.
        storeMoney({.id = "t1", .amount = 1234.56, .method = QString("Credit"), .description = QString("Paid")});
    }
    // Reads t1 anew at each call, so a controller made after a save starts from the amount just
    // stored. The row must exist, as the result is dereferenced unchecked.
    PaymentToEdit storedPayment() {
        const db::Transaction t = *money("t1");
        return {t.id, t.transactionNumber, t.amount, t.paymentMethod, t.description};
    }
    // Turns a thrown Exception into its message. The task's bool is ignored, so "(no failure)"
    // means only that nothing was thrown, not that the save returned true.
    std::string failureOf(QCoro::Task<bool> task) {
        try {
            runTask(std::move(task));
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        return "(no failure)";
    }
};

TEST_F(LedgerCorrectionsScreenTest, TheAmountStartsInFullAndAnUntouchedSaveKeepsIt) {
    PaymentEditController c(container, storedPayment());
    EXPECT_EQ(c.title(), "Edit RCP-t1");
    EXPECT_EQ(c.amountText(), "1234.56");
    // "Credit" is none of the four choices: nothing is chosen, and it stays.
    EXPECT_EQ(c.methodIndex(), -1);
    // Saving without a change succeeds and must not replace the unknown method with an empty one
    // or with the first choice.
    EXPECT_TRUE(runTask(c.save()));
    EXPECT_EQ(money("t1")->amount, Money::fromText(u"1234.56"));
    EXPECT_EQ(money("t1")->paymentMethod, QString("Credit"));
}

TEST_F(LedgerCorrectionsScreenTest, AnAmountThatIsNoAmountOfZeroOrMoreIsRefusedNeverMisread) {
    // "1,50" is refused because a comma only groups thousands, while "1,500" below is read as
    // 1500. An empty text is refused too and does not count as zero.
    const char* refused[] = {"-300", "1.250.000", "1e5", "-", "", "UGX 5", "1,50"};
    for (const char* text : refused) {
        PaymentEditController c(container, storedPayment());
        c.setAmountText(QString::fromLatin1(text));
        EXPECT_FALSE(c.amountError().isEmpty()) << text;
        // A refused amount makes the save return false; it does not throw, unlike a missing right.
        EXPECT_FALSE(runTask(c.save())) << text;
    }
    EXPECT_EQ(money("t1")->amount, Money::fromText(u"1234.56"));
    EXPECT_TRUE(queueRows().empty());

    const struct {
        // Surrounding spaces are dropped and zero is allowed. Each round builds a new controller
        // from the row the round before has saved.
        const char* text;
        const char* stored;
    } read[] = {{"1,500", "1500"}, {" 20.5 ", "20.5"}, {"0", "0"}};
    for (const auto& r : read) {
        PaymentEditController c(container, storedPayment());
        c.setAmountText(QString::fromLatin1(r.text));
        EXPECT_TRUE(c.amountError().isEmpty()) << r.text;
        EXPECT_TRUE(runTask(c.save())) << r.text;
        EXPECT_EQ(money("t1")->amount, Money::fromText(QString::fromLatin1(r.stored))) << r.text;
    }
}

TEST_F(LedgerCorrectionsScreenTest, AFailureIsWordedAndLeavesTheFormReadyToTryAgain) {
    signInManager();
    PaymentEditController c(container, storedPayment());
    // A missing right keeps its own wording, without the "Failed to save: " that other failures
    // get.
    EXPECT_EQ(failureOf(c.save()), "You do not have permission to change this entry.");
    EXPECT_FALSE(c.saving());
    grant("sales.edit");
    // The same controller saves once the right is there, so the right is checked at each save and
    // not only when the form opens.
    EXPECT_TRUE(runTask(c.save()));

    // Does for the deletions what failureOf does for the edit, as those tasks return nothing and
    // failureOf takes a task of bool.
    const auto deletionFailure = [&](QCoro::Task<void> task) {
        try {
            runTask(std::move(task));
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        return std::string("(no failure)");
    };
    LedgerDeletions deletions(container);
    // The edit right granted above does not cover deletion, which needs sales.delete.
    EXPECT_EQ(deletionFailure(deletions.deletePayment("t1")), "You do not have permission to change this entry.");
    grant("sales.delete");
    // The right is now there, so the failure comes from the missing entry and carries the prefix.
    EXPECT_EQ(deletionFailure(deletions.deleteInvoice("gone")), "Failed to save: This entry no longer exists.");
    EXPECT_EQ(deletionFailure(deletions.deletePayment("t1")), "(no failure)");
    EXPECT_EQ(money("t1"), std::nullopt);
}

TEST_F(LedgerCorrectionsScreenTest, TheEditDialogMarksARefusedAmountAndShowsAFailureInRedWithoutStayingBusy) {
    QWidget screen;
    screen.show();
    signInManager();
    QDialog* dialog = openPaymentEditDialog(&screen, container, storedPayment());
    auto* amount = dialog->findChild<QLineEdit*>("amount");
    auto* save = dialog->findChild<BusyButton*>("save");
    ASSERT_TRUE(amount && save);
    EXPECT_EQ(amount->text(), "1234.56");
    EXPECT_EQ(amount->accessibleName(), "Amount");

    amount->selectAll();
    // Typed key by key over the selected text, so the field reacts as it does to a user. The error
    // must show before any save is tried.
    QTest::keyClicks(amount, "-300");
    auto* error = dialog->findChild<FieldError*>();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->hasMessage());
    // With a refused amount the click must leave the queue empty.
    save->click();
    EXPECT_TRUE(queueRows().empty());

    amount->selectAll();
    QTest::keyClicks(amount, "99");
    EXPECT_FALSE(error->hasMessage());
    save->click();
    // The bar may not exist until the failure is shown, so it is looked up at each poll and tested
    // for null first.
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(dialog) && MessageBar::find(dialog)->isShowingMessage(); }));
    EXPECT_EQ(MessageBar::find(dialog)->text(), "You do not have permission to change this entry.");
    EXPECT_EQ(MessageBar::find(dialog)->kind(), MessageKind::error);
    EXPECT_FALSE(save->isBusy());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(money("t1")->amount, Money::fromText(u"1234.56"));

    grant("sales.edit");
    // The dialog may be deleted when it closes, so the wait goes through a QPointer, which then
    // turns null instead of dangling.
    QPointer<QDialog> shown(dialog);
    save->click();
    ASSERT_TRUE(waitUntil([&] { return shown.isNull() || !shown->isVisible(); }));
    EXPECT_EQ(money("t1")->amount, Money::fromWhole(99));
}

TEST_F(LedgerCorrectionsScreenTest, AFailedDeletionKeepsItsDialogAndSaysWhyOnTheScreen) {
    QWidget screen;
    screen.show();
    QPointer<QDialog> dialog = confirmOrderDeletion(&screen, container, "missing", "POS-7");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Delete POS Order");
    auto* confirm = dialog->findChild<QPushButton*>("confirmDelete");
    ASSERT_TRUE(confirm);
    confirm->click();
    // The message appears on the screen behind the dialog, not in the dialog as with a failed
    // edit.
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(&screen) && MessageBar::find(&screen)->isShowingMessage(); }));
    EXPECT_EQ(MessageBar::find(&screen)->text(), "Failed to save: This entry no longer exists.");
    // The dialog stays open with its button enabled, so the deletion can be tried again.
    EXPECT_TRUE(dialog && dialog->isVisible());
    EXPECT_TRUE(confirm->isEnabled());

    QPointer<QDialog> deletion = confirmPaymentDeletion(&screen, container, "t1", "RCP-t1");
    deletion->findChild<QPushButton*>("confirmDelete")->click();
    // A successful deletion closes its dialog; closed and already deleted both count.
    ASSERT_TRUE(waitUntil([&] { return deletion.isNull() || !deletion->isVisible(); }));
    EXPECT_EQ(money("t1"), std::nullopt);
}


// The ledger's lines hand their corrections to the right dialog: a receipt
// line edits or deletes its transaction, a point-of-sale line deletes its
// order, an invoice line deletes its invoice; a quotation line has none.
TEST_F(LedgerCorrectionsScreenTest, EachLineKindOpensItsOwnCorrection) {
    LedgerCorrectionActions actions(container);
    finance::LedgerEntry receipt;
    receipt.label = QString::fromLatin1(finance::kReceiptLabel);
    receipt.id = "t1";
    receipt.docNo = "RCP-t1";
    receipt.tx = *money("t1");
    receipt.transactionId = QString("t1");
    finance::LedgerEntry sale;
    sale.label = QString::fromLatin1(finance::kPosLabel);
    sale.id = "o1";
    sale.docNo = "POS-1";
    sale.orderId = QString("o1");
    finance::LedgerEntry invoice;
    // The invoice and the quotation are told apart by their type, whereas the receipt and the sale
    // above carry a label.
    invoice.type = finance::EntryType::Invoice;
    invoice.id = "i1";
    invoice.docNo = "INV-1";
    finance::LedgerEntry quotation;
    quotation.type = finance::EntryType::Quotation;
    quotation.id = "q1";

    const struct {
        const char* what;
        // Holds a reference, so the entries must outlive this table, as the locals above do.
        const finance::LedgerEntry& entry;
        bool edit;
        const char* titlePart;  // none: no dialog opens
    } cases[] = {
        {"receipt edit", receipt, true, "RCP-t1"},
        {"receipt deletion", receipt, false, "RCP-t1"},
        {"sale deletion", sale, false, "POS-1"},
        {"invoice deletion", invoice, false, "INV-1"},
        {"quotation edit", quotation, true, nullptr},
        {"quotation deletion", quotation, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new parent in each round means that findChildren counts only the dialog opened in that
        // round.
        QWidget screen;
        if (c.edit) actions.edit(&screen, c.entry);
        else actions.remove(&screen, c.entry);
        const QList<QDialog*> dialogs = screen.findChildren<QDialog*>();
        if (!c.titlePart) {
            EXPECT_TRUE(dialogs.isEmpty());
            continue;
        }
        ASSERT_EQ(dialogs.size(), 1);
        QStringList texts{dialogs[0]->windowTitle()};
        // The document number may stand in the title or in a label, so all the texts are joined
        // and searched together.
        for (QLabel* label : dialogs[0]->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.join(u'|').contains(QString::fromLatin1(c.titlePart))) << texts.join(u'|').toStdString();
    }
}

}  // namespace
}  // namespace vx
