// The correction of a point-of-sale sale through its controller and dialog:
// every text prefilled in full, a refused quantity or price never read as
// another number nor as a cancelled item, a discount above the subtotal
// refused, and a failure worded with the values kept and the busy state gone.
#include "presentation/finance/pos_order_correction_controller.h"
#include "presentation/finance/pos_order_correction_dialog.h"

#include "core/utils/exceptions.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/message_bar.h"
#include "services/finance/ledger_corrections.h"
#include "services/finance/pos_order_correction.h"

#include "../../services/finance/ledger_corrections_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Drives the correction of one stored sale, first through its controller alone and then through
// the dialog's fields and buttons. SetUp stores the same sale for each test: 3 Soap at 10.127 and
// 4 Salt at 25 less a discount of 10, so a subtotal of 130.381 and a total of 120.381. A test
// loads it, changes texts, saves, and reads items, stock and payment back to see what the save
// did. Loading comes before the edits, since these address a line by its index.
class PosOrderCorrectionScreenTest : public test::LedgerCorrectionsFixture {
protected:
    void SetUp() override {
        LedgerCorrectionsFixture::SetUp();
        storeProduct("p1", "Soap", 5);
        storeProduct("p2", "Salt", 20);
        storeOrder("o1", "POS-1", 10);
        storeOrderItem("x1", "o1", "p1", "Soap", 3, 10.127);
        storeOrderItem("x2", "o1", "p2", "Salt", 4, 25);
        // The payment is 0.001 below the sale's total of 120.381, so a save that rewrote it from
        // the total would show.
        storeMoney({.id = "t1", .amount = 120.38, .order = QString("o1")});
    }
    std::unique_ptr<PosOrderCorrectionController> loaded() {
        auto c = std::make_unique<PosOrderCorrectionController>(container, "o1");
        runTask(c->load());
        return c;
    }
    // Runs a save that is expected to throw and gives back its message. A save that merely returns
    // false ends in "(no failure)", which keeps a refused text apart from a save that failed on
    // its way.
    std::string failureOf(QCoro::Task<bool> task) {
        try {
            runTask(std::move(task));
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        return "(no failure)";
    }
};

TEST_F(PosOrderCorrectionScreenTest, EveryTextStartsAsStoredInFullAndAnUntouchedSaveKeepsIt) {
    const auto c = loaded();
    EXPECT_EQ(c->title(), "Edit POS-1");
    ASSERT_EQ(c->lines().size(), 2u);
    EXPECT_EQ(c->lines()[0].priceText, "10.127");
    EXPECT_EQ(c->lines()[0].quantityText, "3");
    EXPECT_EQ(c->discountText(), "10");
    // 3 x 10.127 + 4 x 25 = 130.381. The third decimal has to survive: a price rounded to 10.13
    // would give 130.39.
    EXPECT_EQ(c->subtotal(), kit::MoneyFigure(Money::fromText(u"130.381")));
    EXPECT_EQ(c->total(), kit::MoneyFigure(Money::fromText(u"120.381")));

    EXPECT_TRUE(runTask(c->save()));
    EXPECT_EQ(itemsOf("o1")[0].unitPrice, Money::fromText(u"10.127"));
    // The stored sale has already taken its 3 Soap, so saving the same quantity must not take them
    // again.
    EXPECT_EQ(stockOf("p1"), 5);
    // The total unchanged, the payment is what was paid.
    EXPECT_EQ(money("t1")->amount, Money::fromText(u"120.38"));
}

TEST_F(PosOrderCorrectionScreenTest, WhileAFieldIsRefusedTheTotalIsADashNotATotalWithoutTheLine) {
    QWidget screen;
    screen.show();
    openPosOrderCorrection(&screen, container, "o1");
    QPointer<QDialog> dialog;
    // The dialog may appear some time after the call, so it is looked for until it is there.
    ASSERT_TRUE(waitUntil([&] { return (dialog = screen.findChild<QDialog*>("PosOrderCorrectionDialog")) != nullptr; }));
    QLineEdit* soapPrice = nullptr;
    QLineEdit* discount = nullptr;
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
        // Fields are told apart by accessible name, which frees the test from their order in the
        // dialog.
        if (field->accessibleName() == "Unit price of Soap") soapPrice = field;
        if (field->accessibleName() == "Discount") discount = field;
    }
    ASSERT_TRUE(soapPrice && discount);
    auto* subtotal = dialog->findChild<QLabel*>("subtotal");
    auto* total = dialog->findChild<QLabel*>("total");
    ASSERT_TRUE(subtotal && total);
    const QString dash = QStringLiteral("\u2014");
    EXPECT_NE(total->text(), "Total: " + dash);

    // A price that is no amount: neither the subtotal nor the total is known.
    soapPrice->selectAll();
    // The selection makes the typed keys replace the old price; without it they would be added to
    // 10.127.
    QTest::keyClicks(soapPrice, "abc");
    EXPECT_EQ(subtotal->text(), "Subtotal: " + dash);
    EXPECT_EQ(total->text(), "Total: " + dash);
    soapPrice->selectAll();
    QTest::keyClicks(soapPrice, "10");
    EXPECT_NE(total->text(), "Total: " + dash);

    // A discount that is refused: the subtotal stands, the total is not known.
    discount->selectAll();
    // A parser that accepts exponents would read this as 100000.
    QTest::keyClicks(discount, "1e5");
    EXPECT_NE(subtotal->text(), "Subtotal: " + dash);
    EXPECT_EQ(total->text(), "Total: " + dash);
}

TEST_F(PosOrderCorrectionScreenTest, ARefusedTextIsMarkedNeverMisreadNorACancelledItem) {
    const struct {
        bool quantity;  // the quantity field, else the price
        const char* text;
    } refused[] = {{true, "-2"},       {true, "2.5"}, {true, "abc"}, {true, "1000000"}, {true, ""},
                   {false, "-5"},      {false, "1e5"}, {false, "1.250.000"}, {false, "-"}, {false, ""}};
    // Each text gets a freshly loaded controller, so an error left by one cannot make the next one
    // pass. An empty quantity read as 0 would cancel the item, and "1.250.000" read up to its
    // second point would be a price of 1.25.
    for (const auto& r : refused) {
        const auto c = loaded();
        if (r.quantity) {
            c->setQuantityText(0, QString::fromLatin1(r.text));
            EXPECT_FALSE(c->lines()[0].quantityError.isEmpty()) << r.text;
        } else {
            c->setPriceText(0, QString::fromLatin1(r.text));
            EXPECT_FALSE(c->lines()[0].priceError.isEmpty()) << r.text;
        }
        EXPECT_FALSE(c->lines()[0].cancelled()) << r.text;
        // A refused field makes save return false rather than throw.
        EXPECT_FALSE(runTask(c->save())) << r.text;
    }
    EXPECT_EQ(itemsOf("o1").size(), 2u);
    EXPECT_TRUE(queueRows().empty());

    // "Cancel item" is the one way to a quantity of 0; a discount above the
    // new subtotal is refused until it is lowered.
    const auto c = loaded();
    // Index 1 is the Salt. Without it the subtotal is 30.381, so a discount of 40 is too high
    // although 130.381 would have allowed it.
    c->cancelItem(1);
    EXPECT_TRUE(c->lines()[1].cancelled());
    c->setDiscountText("40");
    EXPECT_EQ(c->discountError(), finance::discountAboveSubtotal());
    EXPECT_FALSE(runTask(c->save()));
    c->setDiscountText("0");
    EXPECT_TRUE(runTask(c->save()));
    EXPECT_EQ(itemsOf("o1").size(), 1u);
    // Cancelling puts the 4 Salt back on the 20 in stock.
    EXPECT_EQ(stockOf("p2"), 24);
}

TEST_F(PosOrderCorrectionScreenTest, AStockRefusalIsWordedAndKeepsEveryValue) {
    const auto c = loaded();
    // Stock has to cover the difference alone: the sale already holds 3, so 10 needs 7 more and is
    // refused with 5 left, while 8 needs exactly those 5.
    c->setQuantityText(0, "10");
    EXPECT_EQ(failureOf(c->save()), "Failed to save: Soap has only 5 in stock.");
    EXPECT_FALSE(c->saving());
    EXPECT_EQ(c->lines()[0].quantityText, "10");
    c->setQuantityText(0, "8");
    EXPECT_TRUE(runTask(c->save()));
    EXPECT_EQ(stockOf("p1"), 0);
}

TEST_F(PosOrderCorrectionScreenTest, TheDialogShowsAFailureInRedAndLeavesItsSaveUsable) {
    QWidget screen;
    screen.show();
    openPosOrderCorrection(&screen, container, "o1");
    QPointer<QDialog> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = screen.findChild<QDialog*>("PosOrderCorrectionDialog")) != nullptr; }));
    auto* quantity = dialog->findChild<QLineEdit*>();
    QLineEdit* soap = nullptr;
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
        if (field->accessibleName() == "Quantity of Soap") soap = field;
    ASSERT_TRUE(quantity && soap);
    EXPECT_EQ(soap->text(), "3");

    soap->selectAll();
    QTest::keyClicks(soap, "10");
    auto* save = dialog->findChild<BusyButton*>("save");
    ASSERT_TRUE(save);
    save->click();
    // The save goes on after the click, so the bar is polled, and looked up afresh each time in
    // case it is not there yet.
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(dialog) && MessageBar::find(dialog)->isShowingMessage(); }));
    EXPECT_EQ(MessageBar::find(dialog)->text(), "Failed to save: Soap has only 5 in stock.");
    EXPECT_EQ(MessageBar::find(dialog)->kind(), MessageKind::error);
    EXPECT_FALSE(save->isBusy());
    EXPECT_EQ(soap->text(), "10");
    // The refused save took nothing, so the retry still has 5 to draw on.
    EXPECT_EQ(stockOf("p1"), 5);

    soap->selectAll();
    QTest::keyClicks(soap, "8");
    save->click();
    // Closing may delete the dialog or just hide it. isNull comes first, because a deleted dialog
    // cannot be asked whether it is visible.
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    EXPECT_EQ(stockOf("p1"), 0);

    // A sale that cannot be corrected opens nothing and says why.
    openPosOrderCorrection(&screen, container, "missing");
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(&screen) && MessageBar::find(&screen)->isShowingMessage(); }));
    EXPECT_EQ(MessageBar::find(&screen)->text(), finance::entryNotFound());
}

}  // namespace
}  // namespace vx
