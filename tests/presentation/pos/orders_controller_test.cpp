// The orders list and the order detail's state and actions, without
// clicking, over a real database file and the real services.
#include "presentation/pos/orders_controller.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/app/window_messages.h"

#include "../../services/pos/pos_rows.h"
#include "app_test.h"
#include "orders_test_support.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::StoredOrder;
using test::storeOrderLine;
using test::storeOrderRow;
using test::storePosProduct;
using test::waitUntil;

// Runs the two controllers without widgets: the list, which loads by itself and follows the
// session, and the detail of one order, which is loaded on request and keeps its changed
// quantities to itself until saved. A test stores its rows, opens a controller and then compares
// its state with what the database holds. An administrator is signed in from the start; the tests
// about roles sign in again.
class OrdersControllerTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        signIn(test::anAdmin());
    }
    void signIn(AppSession session) { runTask(container.read(sessionNotifierProvider).save(std::move(session))); }

    // The list begins to load when it is constructed, so there is only the end of loading to wait
    // for. Rows have to be stored before this call to be in the first page.
    std::unique_ptr<OrdersController> openList() {
        auto c = std::make_unique<OrdersController>(container);
        EXPECT_TRUE(waitUntil([&] { return !c->loading(); }));
        return c;
    }
    // Unlike the list, the detail has its load awaited here. A missing order does not throw: it is
    // left in error() for the test to read.
    std::unique_ptr<OrderDetailController> openDetail(const QString& id = QStringLiteral("o1")) {
        auto c = std::make_unique<OrderDetailController>(container, id);
        runTask(c->load());
        return c;
    }
    qint64 stockOf(const QString& id) {
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), byId)).quantity;
    }
    // For changes that the row helpers do not offer, such as emptying a table. The statement is
    // captured by copy, so the task does not depend on the caller's string.
    void execute(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }
    // The stored quantity, as against quantityOf on the controller, which includes steps not yet
    // saved.
    qint64 lineQuantity(const QString& id) {
        db::Query byId;
        byId.where = db->orderItems().id().equals(id);
        return runTask(db->getSingle(db->orderItems(), byId)).quantity;
    }
};

// --- The list ----------------------------------------------------------------------

TEST_F(OrdersControllerTest, OnlyAnAdministratorMayDeleteAndNeverACompletedOrder) {
    struct Case {
        const char* role;
        const char* status;
        bool canDelete;
    };
    // "Pending" with a capital is there because a status is compared without regard to case. A
    // completed order is refused even to the administrator, and the other roles are refused what
    // an administrator may delete.
    const std::vector<Case> cases = {
        {"admin", "pending", true},     {"admin", "cancelled", true},  {"admin", "completed", false},
        {"admin", "Pending", true},     {"manager", "pending", false}, {"employee", "cancelled", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.status);
        // The role is set before the list is opened, so that each case starts with its own
        // session.
        signIn(test::anAdmin().role(QString::fromLatin1(c.role)));
        auto list = openList();
        // Never stored and without an id: the answer depends on the order's status and on who is
        // signed in, not on a row in the database.
        db::Order order;
        order.status = QString::fromLatin1(c.status);
        EXPECT_EQ(list->canDelete(order), c.canDelete);
    }
}

TEST_F(OrdersControllerTest, ReadsAPageAtATimeAndFollowsTheSession) {
    // Three more than a page, so that the second page is a short one and has to end the list. It
    // must stay a compile-time constant, since the lambda below reads it without capturing it.
    const qint64 count = OrdersController::kPageSize + 3;
    runTask(db->transaction([orders = db->orders()](db::Executor& ex) {
        for (qint64 i = 0; i < count; ++i) {
            db::OrdersCompanion optional;
            // One second apart, so no two orders tie and the newest is the one with the highest
            // number.
            optional.createdAt = QDateTime::fromSecsSinceEpoch(1767600000 + i);
            ex.insert(orders, db::OrdersCompanion::insert(QStringLiteral("o%1").arg(i), QStringLiteral("b1"),
                                                          QStringLiteral("BORD-%1").arg(i), optional));
        }
    }));
    auto list = openList();
    ASSERT_EQ(qint64(list->orders().size()), OrdersController::kPageSize);
    EXPECT_TRUE(list->hasMore());
    // With a page of n, the first page runs from o(n+2) down to o3, and the second brings o2, o1
    // and o0.
    EXPECT_EQ(list->orders().front().id, QStringLiteral("o%1").arg(count - 1));  // newest first

    // Returns before the rows are there, so the size is waited for. The new rows are added after
    // the first page, not put in its place.
    list->fetchMore();
    ASSERT_TRUE(waitUntil([&] { return qint64(list->orders().size()) == count; }));
    EXPECT_FALSE(list->hasMore());
    EXPECT_EQ(list->orders().back().id, QStringLiteral("o0"));

    // Without a session the list is empty.
    runTask(container.read(sessionNotifierProvider).clear());
    EXPECT_TRUE(waitUntil([&] { return list->orders().empty() && !list->loading(); }));
}

TEST_F(OrdersControllerTest, DeletingLeavesTheListAndAFurtherPressWhileItRunsDoesNothing) {
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Widget"), 10);
    StoredOrder reserved;
    reserved.stockReserved = true;
    storeOrderRow(*db, reserved);
    storeOrderLine(*db, QStringLiteral("i1"), QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("Widget"), 4);
    auto list = openList();
    ASSERT_EQ(list->orders().size(), 1u);

    // Started but not yet awaited: the order counts as being deleted from the moment of the call,
    // and that is what holds off the second press.
    auto first = list->deleteOrder(QStringLiteral("o1"));
    EXPECT_TRUE(list->deleting(QStringLiteral("o1")));
    auto second = list->deleteOrder(QStringLiteral("o1"));
    // The second task is run to its end first and must finish quietly, without an error for the
    // repeated press.
    runTask(std::move(second));
    runTask(std::move(first));

    EXPECT_FALSE(list->deleting(QStringLiteral("o1")));
    // The four reserved come back once, 10 + 4 = 14. Had the second press run as well, it could
    // have given 18.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 14);
    // The list is waited for separately, since the end of the deletion does not promise that the
    // list has already followed.
    EXPECT_TRUE(waitUntil([&] { return list->orders().empty(); }));
}

TEST_F(OrdersControllerTest, AFailedDeletionReachesTheCallerAndCanBeTriedAgain) {
    storeOrderRow(*db, StoredOrder{.status = QStringLiteral("completed")});
    auto list = openList();
    // The error comes out of the task itself, so whoever awaits the deletion can show it.
    EXPECT_THROW(runTask(list->deleteOrder(QStringLiteral("o1"))), Exception);
    // The mark must go after a failure too, otherwise later presses on this order would be ignored
    // as repeats.
    EXPECT_FALSE(list->deleting(QStringLiteral("o1")));
    EXPECT_EQ(list->orders().size(), 1u);
}

// --- One order ---------------------------------------------------------------------

TEST_F(OrdersControllerTest, OnlyAnAdministratorCorrectsACompletedBranchOrder) {
    struct Case {
        const char* role;
        const char* status;
        const char* number;
        bool canEdit;
    };
    // A till's sale is corrected in the transactions' ledger, never here.
    const std::vector<Case> cases = {{"admin", "completed", "BORD-1", true},
                                     {"admin", "completed", "RET-1", true},
                                     {"admin", "completed", "POS-1741000000000", false},
                                     {"admin", "pending", "BORD-1", false},
                                     {"admin", "cancelled", "BORD-1", false},
                                     {"manager", "completed", "BORD-1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.status + " " + c.number);
        // The cases use the same ids, o1 and i1, so the rows of the case before have to go first.
        execute(QStringLiteral("DELETE FROM orders"));
        execute(QStringLiteral("DELETE FROM order_items"));
        storeOrderRow(*db, StoredOrder{.number = QString::fromLatin1(c.number), .status = QString::fromLatin1(c.status)});
        storeOrderLine(*db, QStringLiteral("i1"), QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("W"), 5);
        signIn(test::anAdmin().role(QString::fromLatin1(c.role)));
        auto detail = openDetail();
        EXPECT_EQ(detail->canEdit(), c.canEdit);
        // Where editing is not allowed, a step is ignored without an error. hasChanges therefore
        // has to agree with canEdit in each case.
        detail->increment(QStringLiteral("i1"));
        EXPECT_EQ(detail->hasChanges(), c.canEdit);
    }
}

TEST_F(OrdersControllerTest, StepsChangeOnlyTheScreenAndTheTotal) {
    storeOrderRow(*db, StoredOrder{.status = QStringLiteral("completed")});
    storeOrderLine(*db, QStringLiteral("i1"), QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("Widget"), 1,
                   2500);
    storeOrderLine(*db, QStringLiteral("i2"), QStringLiteral("o1"), QStringLiteral("p2"), QStringLiteral("Bolt"), 3, 100);
    auto detail = openDetail();
    // 1 at 2500 and 3 at 100 make 2800.
    EXPECT_EQ(detail->total(), Money::fromReal(2800));

    detail->decrement(QStringLiteral("i1"));
    // The first press reaches 0 and this one must not go below it; at -1 the total would be 300 -
    // 2500 instead of 300.
    detail->decrement(QStringLiteral("i1"));  // stays at 0
    EXPECT_EQ(detail->quantityOf(QStringLiteral("i1")), 0);
    EXPECT_TRUE(detail->isChanged(QStringLiteral("i1")));
    EXPECT_EQ(detail->total(), Money::fromReal(300));
    EXPECT_TRUE(detail->canSave());

    detail->increment(QStringLiteral("i1"));
    // A change is measured against the stored quantity, not by the presses made: 1, then 0, then 1
    // again is no change.
    EXPECT_FALSE(detail->hasChanges());  // back where it was: nothing to save
    EXPECT_FALSE(detail->canSave());
    // None of the steps has been written: the row is as it was stored.
    EXPECT_EQ(lineQuantity(QStringLiteral("i1")), 1);
}

// A downloaded line may hold any price Money holds: a line or a total past
// its range is beyond range, and the other lines stand.
TEST_F(OrdersControllerTest, ALinePastMoneysRangeMakesItAndTheTotalBeyondRange) {
    storeOrderRow(*db, StoredOrder{.status = QStringLiteral("completed")});
    storeOrderLine(*db, QStringLiteral("i1"), QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("Gold"), 2,
                   900e12);
    storeOrderLine(*db, QStringLiteral("i2"), QStringLiteral("o1"), QStringLiteral("p2"), QStringLiteral("Bolt"), 3, 100);
    auto detail = openDetail();
    ASSERT_EQ(detail->items().size(), 2u);
    // One piece at 900e12 is within range, but two are not. The result is a value of its own,
    // neither an error nor a clipped amount.
    EXPECT_EQ(detail->lineAmount(detail->items()[0]), kit::MoneyFigure::beyondRange());
    EXPECT_EQ(detail->lineAmount(detail->items()[1]), Money::fromWhole(300));
    // A total cannot be right when one of its lines is beyond range, so it is beyond range as
    // well.
    EXPECT_EQ(detail->total(), kit::MoneyFigure::beyondRange());
    // Down to one piece, the line fits again and the total recovers: 900e12 + 300.
    detail->decrement(QStringLiteral("i1"));
    EXPECT_EQ(detail->total(), Money::fromWhole(900'000'000'000'300));
}

TEST_F(OrdersControllerTest, SavingCorrectsMainRowAndBranchCopyThenReloads) {
    storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 50);
    // The branch's own row for the same product. The order line names only p-main, so the save has
    // to find this one itself.
    storePosProduct(*db, QStringLiteral("p-copy"), QStringLiteral("Widget"), 20, 0.0, QStringLiteral("br-2"));
    storeOrderRow(*db, StoredOrder{.status = QStringLiteral("completed")});
    storeOrderLine(*db, QStringLiteral("i1"), QStringLiteral("o1"), QStringLiteral("p-main"), QStringLiteral("Widget"), 5);
    auto detail = openDetail();

    detail->increment(QStringLiteral("i1"));
    detail->increment(QStringLiteral("i1"));
    // From 5 to 7 means two more sent out: the main stock falls to 50 - 2 = 48 and the branch's
    // rises to 20 + 2 = 22. Only the difference moves, not the whole 7.
    runTask(detail->save());

    EXPECT_EQ(lineQuantity(QStringLiteral("i1")), 7);
    EXPECT_EQ(stockOf(QStringLiteral("p-main")), 48);
    EXPECT_EQ(stockOf(QStringLiteral("p-copy")), 22);
    // The reload makes 7 the stored quantity, so the steps already saved no longer count as
    // changes.
    EXPECT_FALSE(detail->hasChanges());
    EXPECT_FALSE(detail->saving());
    EXPECT_EQ(detail->items().front().quantity, 7);
}

TEST_F(OrdersControllerTest, ARefusedSaveKeepsTheQuantitiesOnScreen) {
    storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 1);
    storeOrderRow(*db, StoredOrder{.status = QStringLiteral("completed")});
    storeOrderLine(*db, QStringLiteral("i1"), QStringLiteral("o1"), QStringLiteral("p-main"), QStringLiteral("Widget"), 5);
    auto detail = openDetail();
    // From 5 to 8 needs three more from a main stock of 1, so the save must be refused.
    for (int i = 0; i < 3; ++i) detail->increment(QStringLiteral("i1"));

    try {
        runTask(detail->save());
        // Reached only when nothing was thrown; without it, a save that wrongly succeeded would
        // skip the message check unnoticed.
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Bad state: Widget has only 1 in main stock."));
    }
    EXPECT_FALSE(detail->saving());
    // The 8 stays on screen to be lowered and tried again, while the row and the stock below show
    // that nothing was written in part.
    EXPECT_EQ(detail->quantityOf(QStringLiteral("i1")), 8);
    EXPECT_EQ(lineQuantity(QStringLiteral("i1")), 5);
    EXPECT_EQ(stockOf(QStringLiteral("p-main")), 1);
}

TEST_F(OrdersControllerTest, AnOrderThatIsNotThereIsNotFound) {
    StoredOrder deleted;
    storeOrderRow(*db, deleted);
    // The row stays in the table and is only marked, so the first id tests a deleted order and the
    // second one that never was. Both must read the same to the user.
    execute(QStringLiteral("UPDATE orders SET is_deleted = 1"));
    for (const char* id : {"o1", "missing"}) {
        auto detail = openDetail(QString::fromLatin1(id));
        EXPECT_FALSE(detail->loading());
        EXPECT_FALSE(detail->order().has_value());
        EXPECT_EQ(detail->error(), QStringLiteral("Order not found"));
        EXPECT_FALSE(detail->canEdit());
    }
}

}  // namespace
}  // namespace vx
