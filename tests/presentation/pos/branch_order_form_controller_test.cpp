// The branch request and return forms' state and actions, without clicking:
// the item dialog's checks, the submission's refusals and success, the
// permission, and a form that goes while its submission runs.
#include "presentation/pos/branch_order_form_controller.h"

#include "core/providers/session_provider.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "presentation/kit/app/window_messages.h"
#include "services/auth/permissions.h"
#include "services/sync/connectivity.h"

#include "../../services/pos/pos_rows.h"
#include "app_test.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <optional>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::storePosProduct;
using test::waitUntil;

// These tests run the branch order form and its item dialog without widgets, for requests to the
// main branch and for returns. The dialog checks one quantity and adds a line, and the form's
// submission then stores an order and, for a request, takes the stock. SetUp fixes the clock and
// records each message shown, so a test can compare the text and kind as well as the stored rows.
// A test signs in first, stores its products, opens the form, adds lines and submits.
class BranchOrderFormControllerTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        // The time has 450 milliseconds on purpose: the order number is built from whole seconds,
        // and the submission test shows that this part is dropped.
        clock->setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 20, 30, 450)));
        // The receiver is the context object, so the connection ends when that object is
        // destroyed.
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &context,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }

    // An employee of branch "br-2"; with the grant "sales.create" unless told otherwise.
    void signInBranchUser(bool mayCreate = true) {
        runTask(container.read(sessionNotifierProvider).save(test::anEmployee().branch(QStringLiteral("br-2"))));
        if (mayCreate) {
            // The grant is for user u1 in business b1 and has to match the signed-in employee, or
            // the form would not let that user create.
            runTask(db->insert(db->permissionGrants(),
                               db::PermissionGrantsCompanion::insert(QStringLiteral("g1"), QStringLiteral("b1"),
                                                                     QStringLiteral("user"), QStringLiteral("u1"),
                                                                     QStringLiteral("sales.create"))));
        }
    }

    std::unique_ptr<BranchOrderFormController> open(BranchOrderFormKind kind, bool expectAllowed = true) {
        auto form = std::make_unique<BranchOrderFormController>(container, kind);
        // The permission is looked up asynchronously, so a new form may not allow anything yet.
        // Tests that expect a refusal skip this wait and do their own.
        if (expectAllowed) { EXPECT_TRUE(waitUntil([&] { return form->mayCreate(); })); }
        return form;
    }

    // The dialog of the form with its products loaded, the named one chosen.
    std::unique_ptr<BranchOrderItemPicker> pick(BranchOrderFormController& form, const QString& name) {
        auto picker = std::make_unique<BranchOrderItemPicker>(form);
        runTask(picker->load());
        // Selection goes by name among the products the dialog offers, so a product that the
        // dialog leaves out is reported by the check below.
        for (const db::Product& p : picker->products()) {
            if (p.name == name) picker->select(p);
        }
        EXPECT_TRUE(picker->selected().has_value()) << name.toStdString();
        return picker;
    }

    // Adds a line through a fresh dialog; `fieldMessage` keeps what its quantity field showed.
    BranchOrderItemPicker::AddOutcome add(BranchOrderFormController& form, const QString& name, const QString& qty) {
        // Each line gets a new dialog, so no text or message carries over from the last one. The
        // field's message is copied out before the dialog is destroyed.
        auto picker = pick(form, name);
        picker->setQuantityText(qty);
        const BranchOrderItemPicker::AddOutcome outcome = picker->add();
        fieldMessage = picker->quantityMessage();
        return outcome;
    }

    std::vector<qint64> quantities(const BranchOrderFormController& form) const {
        std::vector<qint64> out;
        for (const BranchOrderLine& line : form.lines()) out.push_back(line.qty);
        return out;
    }
    qint64 stockOf(const QString& id) {
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), byId)).quantity;
    }
    // With no message the result is empty, which lets a case expect silence in the same way as it
    // expects a text.
    QString lastMessage() const { return messages.empty() ? QString() : messages.back().second; }

    QObject context;
    std::vector<std::pair<MessageKind, QString>> messages;
    QString fieldMessage;
};

using Outcome = BranchOrderItemPicker::AddOutcome;

// The cases share one form and run in order. Adding 3 and then 4 passes although together they
// exceed the stock of 6, because this dialog compares each line alone, while a single line of 7 is
// refused.
TEST_F(BranchOrderFormControllerTest, RequestDialogChecksEachLineAloneAndReadsTheQuantityAsEveryQuantityField) {
    signInBranchUser();
    storePosProduct(*db, "rice", "Rice", 6);
    storePosProduct(*db, "salt", "Salt", 0);
    auto form = open(BranchOrderFormKind::Request);

    // A text that is no valid quantity is answered under the field, and a valid quantity the stock
    // cannot meet is answered in the message bar. Each case therefore names both places.
    struct Case {
        QString product, qty;
        Outcome outcome;
        QString message;  // in the message bar
        QString field;    // under the quantity field
    };
    const std::vector<Case> cases{
        {"Rice", "3", Outcome::Added, {}, {}},
        {"Rice", "4", Outcome::Added, {}, {}},  // the sum is the submission's business
        // Nothing is guessed: a text that is no quantity stays in the dialog with its message.
        {"Rice", "", Outcome::Refused, {}, "Enter a quantity"},
        {"Rice", "a few", Outcome::Refused, {}, "Enter a whole number, such as 12"},
        {"Rice", "0", Outcome::Refused, {}, "The quantity must be at least 1"},
        {"Rice", "-2", Outcome::Refused, {}, "The quantity must be at least 1"},
        {"Rice", "5012345678900", Outcome::Refused, {}, quantityTooLargeMessage()},  // a barcode scanned in
        {"Rice", "7", Outcome::Refused, "Insufficient stock. Available at Main Branch: 6 units.", {}},
        {"Salt", "1", Outcome::Refused, "This product is out of stock at Main Branch.", {}},
    };
    for (const Case& c : cases) {
        // Cleared for every case, so a message from an earlier one cannot satisfy or spoil this
        // comparison.
        messages.clear();
        EXPECT_EQ(add(*form, c.product, c.qty), c.outcome) << c.qty.toStdString();
        EXPECT_EQ(lastMessage(), c.message) << c.qty.toStdString();
        EXPECT_EQ(fieldMessage, c.field) << c.qty.toStdString();
    }
    // Only the two accepted quantities became lines. They stay separate though they are for the
    // same product.
    EXPECT_EQ(quantities(*form), (std::vector<qint64>{3, 4}));
}

TEST_F(BranchOrderFormControllerTest, ARequestOverTheStockIsRefusedWholeAndTheFormStaysAsItWas) {
    signInBranchUser();
    storePosProduct(*db, "rice", "Rice", 6);
    auto form = open(BranchOrderFormKind::Request);
    ASSERT_EQ(add(*form, "Rice", "3"), Outcome::Added);
    ASSERT_EQ(add(*form, "Rice", "4"), Outcome::Added);
    form->setNotes(QStringLiteral("before Friday"));

    // The submission adds up the lines of one product, 3 + 4 = 7, and compares the sum with the 6
    // in stock. That is the check the dialog left open.
    EXPECT_FALSE(runTask(form->submit()));
    EXPECT_EQ(lastMessage(), QStringLiteral("Rice has only 6 in stock. You cannot request 7."));
    EXPECT_EQ(messages.back().first, MessageKind::error);
    // The refusal comes before anything is stored: no order, no stock taken, and the lines and
    // notes are kept so the user can correct them and submit again.
    EXPECT_TRUE(runTask(db->select(db->orders())).empty());
    EXPECT_EQ(stockOf("rice"), 6);
    EXPECT_EQ(quantities(*form), (std::vector<qint64>{3, 4}));
    EXPECT_EQ(form->notes(), QStringLiteral("before Friday"));
    EXPECT_FALSE(form->submitting());
    EXPECT_TRUE(form->canSubmit());
}

TEST_F(BranchOrderFormControllerTest, ASubmittedRequestReservesTheStockAndEmptiesTheForm) {
    signInBranchUser();
    storePosProduct(*db, "rice", "Rice", 10);
    auto form = open(BranchOrderFormKind::Request);
    ASSERT_EQ(add(*form, "Rice", "2"), Outcome::Added);
    ASSERT_EQ(add(*form, "Rice", "3"), Outcome::Added);
    // Notes of spaces only are stored as null, not as an empty text.
    form->setNotes(QStringLiteral("  "));
    QSignalSpy submitted(form.get(), &BranchOrderFormController::submitted);

    EXPECT_TRUE(runTask(form->submit()));
    const auto orders = runTask(db->select(db->orders()));
    ASSERT_EQ(orders.size(), 1u);
    // The number is the time in whole seconds multiplied by 1000, so it always ends in three zeros
    // here whatever the clock's milliseconds are.
    EXPECT_EQ(orders[0].orderNumber, QStringLiteral("BORD-") + QString::number(clock->now().toSecsSinceEpoch() * 1000));
    EXPECT_TRUE(orders[0].stockReserved);
    EXPECT_EQ(orders[0].notes, std::nullopt);
    // The two lines become two order items and are not merged, while the stock falls by their sum,
    // from 10 to 5.
    EXPECT_EQ(runTask(db->select(db->orderItems())).size(), 2u);
    EXPECT_EQ(stockOf("rice"), 5);
    EXPECT_EQ(submitted.size(), 1);
    EXPECT_EQ(messages.back(), std::make_pair(MessageKind::success, QStringLiteral("Order submitted to Main Branch")));
    EXPECT_TRUE(form->lines().empty());
    EXPECT_TRUE(form->notes().isEmpty());
    EXPECT_FALSE(form->submitting());
    // A form without lines cannot be submitted, so the same order cannot be sent a second time by
    // repeating the action.
    EXPECT_FALSE(form->canSubmit());
}

TEST_F(BranchOrderFormControllerTest, AnEmptyRequestListSynchronisesOnceAndLoadsAgain) {
    signInBranchUser();
    connectivity->setOnline(true);
    // The product exists on the server only. The local table is empty, which is what makes the
    // request dialog synchronise and then read its list again.
    server.tables[QStringLiteral("products")] = {
        test::TestServer::json{{"id", "p-server"}, {"business_id", "b1"}, {"name", "Sugar"}, {"quantity", 8}}};
    auto form = open(BranchOrderFormKind::Request);
    BranchOrderItemPicker picker(*form);
    // The dialog counts as loading from its construction on, so an empty list is not taken for a
    // result before load has run.
    EXPECT_TRUE(picker.loading());
    runTask(picker.load());
    EXPECT_FALSE(picker.loading());
    ASSERT_EQ(picker.products().size(), 1u);
    EXPECT_EQ(picker.products()[0].name, QStringLiteral("Sugar"));
}

TEST_F(BranchOrderFormControllerTest, AnEmptyReturnListDoesNotSynchronise) {
    signInBranchUser();
    connectivity->setOnline(true);
    server.tables[QStringLiteral("products")] = {
        test::TestServer::json{{"id", "p-server"}, {"business_id", "b1"}, {"name", "Sugar"}, {"quantity", 8}}};
    // The connection and the server's product are the same as for a request; only the kind of form
    // differs. The load still has to end, with an empty list.
    auto form = open(BranchOrderFormKind::Return);
    BranchOrderItemPicker picker(*form);
    runTask(picker.load());
    EXPECT_FALSE(picker.loading());
    EXPECT_TRUE(picker.products().empty());
}

TEST_F(BranchOrderFormControllerTest, ReturnDialogCountsTheLinesAlreadyListed) {
    signInBranchUser();
    // Rice exists twice, 50 at the main branch and 5 at br-2. A return is limited by the branch's
    // own 5, so the two figures must differ for the cases to tell them apart.
    storePosProduct(*db, "main-rice", "Rice", 50);
    storePosProduct(*db, "own-rice", "Rice", 5, 0.0, QStringLiteral("br-2"));
    storePosProduct(*db, "own-salt", "Salt", 0, 0.0, QStringLiteral("br-2"));
    auto form = open(BranchOrderFormKind::Return);

    auto picker = pick(*form, "Rice");
    EXPECT_EQ(picker->selected()->id, QStringLiteral("own-rice")) << "the branch's own row stands for the product";

    struct Case {
        QString product, qty;
        Outcome outcome;
        QString message;  // in the message bar
        QString field;    // under the quantity field
    };
    // Here the lines already listed count. After 3, another 3 would make 6 of 5 and is refused,
    // while 2 makes exactly 5 and passes. The refused tries in between add nothing to the sum.
    const std::vector<Case> cases{
        {"Rice", "3", Outcome::Added, {}, {}},
        {"Rice", "3", Outcome::Refused, "Rice has only 5 in stock. You cannot return 6.", {}},
        {"Rice", "0", Outcome::Refused, {}, "The quantity must be at least 1"},
        {"Rice", "-1", Outcome::Refused, {}, "The quantity must be at least 1"},
        {"Rice", "x", Outcome::Refused, {}, "Enter a whole number, such as 12"},
        {"Rice", "5012345678900", Outcome::Refused, {}, quantityTooLargeMessage()},
        {"Rice", "2", Outcome::Added, {}, {}},
        {"Salt", "1", Outcome::Refused, "Salt has only 0 in stock. You cannot return 1.", {}},
    };
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(add(*form, c.product, c.qty), c.outcome) << c.qty.toStdString();
        EXPECT_EQ(lastMessage(), c.message) << c.qty.toStdString();
        EXPECT_EQ(fieldMessage, c.field) << c.qty.toStdString();
    }
    EXPECT_EQ(quantities(*form), (std::vector<qint64>{3, 2}));

    // Lines are removed by position, counted from zero, so the 3 goes and the 2 stays.
    form->removeLine(0);
    EXPECT_EQ(quantities(*form), (std::vector<qint64>{2}));
}

TEST_F(BranchOrderFormControllerTest, ASubmittedReturnMovesNoStockAndSaysSoInRed) {
    signInBranchUser();
    storePosProduct(*db, "own-rice", "Rice", 4, 0.0, QStringLiteral("br-2"));
    auto form = open(BranchOrderFormKind::Return);
    ASSERT_EQ(add(*form, "Rice", "2"), Outcome::Added);
    // The two lines together take the whole stock of 4, which is still allowed.
    ASSERT_EQ(add(*form, "Rice", "2"), Outcome::Added);
    // The spaces around the note are trimmed before it is stored.
    form->setNotes(QStringLiteral(" damaged "));

    EXPECT_TRUE(runTask(form->submit()));
    const auto orders = runTask(db->select(db->orders()));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_TRUE(orders[0].isReturn);
    EXPECT_EQ(orders[0].notes, std::optional<QString>(QStringLiteral("damaged")));
    EXPECT_EQ(runTask(db->select(db->orderItems())).size(), 2u);
    // A return is only a request at this point, so the branch keeps its 4 until later, unlike an
    // order, which reserves at once.
    EXPECT_EQ(stockOf("own-rice"), 4);
    // The submission succeeded and returned true, yet its message has the error kind. A check on
    // the kind alone would therefore mistake it for a failure.
    EXPECT_EQ(messages.back(),
              std::make_pair(MessageKind::error, QStringLiteral("Return request submitted to Main Branch")));
    EXPECT_TRUE(form->lines().empty());
}

TEST_F(BranchOrderFormControllerTest, AReturnFormWithoutABranchTakesNoLines) {
    // An administrator working as the main branch may create sales but has no
    // branch stock to send back.
    runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
    // Opening waits until the permission is there, so the refusals below come from the missing
    // branch and not from a missing right.
    auto returns = open(BranchOrderFormKind::Return);
    EXPECT_TRUE(returns->needsBranch());
    EXPECT_FALSE(returns->canAddItems());
    // The line is handed to the form directly, past the dialog, to show that the form itself still
    // does not become ready to submit.
    returns->addLine({QStringLiteral("Rice"), QStringLiteral("rice"), 1});
    EXPECT_FALSE(returns->canSubmit());
    auto requests = open(BranchOrderFormKind::Request);
    EXPECT_FALSE(requests->needsBranch());
    EXPECT_TRUE(requests->canAddItems());
}

TEST_F(BranchOrderFormControllerTest, WithoutSalesCreateTheFormCannotAddOrSubmit) {
    signInBranchUser(false);
    storePosProduct(*db, "rice", "Rice", 6);
    auto form = open(BranchOrderFormKind::Request, false);
    // Before the permissions are loaded the form refuses as well. Waiting for their value makes
    // the refusal below an answer and not just an unfinished lookup.
    ASSERT_TRUE(waitUntil([&] { return container.read(currentPermissionKeysProvider).state().hasValue(); }));
    EXPECT_FALSE(form->mayCreate());
    EXPECT_FALSE(form->canAddItems());
    form->addLine({QStringLiteral("Rice"), QStringLiteral("rice"), 1});
    EXPECT_FALSE(form->canSubmit());
}

TEST_F(BranchOrderFormControllerTest, AFormThatGoesDuringItsSubmissionStoresTheOrderSilently) {
    signInBranchUser();
    storePosProduct(*db, "rice", "Rice", 6);
    auto form = open(BranchOrderFormKind::Request);
    ASSERT_EQ(add(*form, "Rice", "2"), Outcome::Added);
    // Messages from adding the line are dropped, so the list at the end covers the submission
    // alone.
    messages.clear();

    // The task is started and kept but not yet run to its end, so the form can be destroyed while
    // it is under way.
    QCoro::Task<bool> running = form->submit();
    form.reset();
    // The result is false because the form was gone by the end, not because the order failed: it
    // is stored, and the stock falls from 6 to 4. The caller must not read this false as nothing
    // having been saved.
    EXPECT_FALSE(runTask(std::move(running)));
    EXPECT_EQ(runTask(db->select(db->orders())).size(), 1u);
    EXPECT_EQ(stockOf("rice"), 4);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace vx
