// The branch orders screen's state and the review's rules, without clicking:
// a real database file, the real review and correction services.
#include "presentation/pos/branch_orders_controller.h"

#include "presentation/kit/app/window_messages.h"
#include "presentation/pos/branch_order_list_model.h"
#include "presentation/pos/branch_order_review_controller.h"
#include "services/pos/branch_order_review.h"

#include "branch_orders_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Checks the state behind the branch orders screen, the grouping in its list model and the review
// of a single order, all through objects rather than widgets. The screen tests sign in, open a
// controller on the shared container, then change rows or the session and watch lists, badge and
// texts follow. The review tests that change data store an order with its items and call load()
// before editing quantities. They then approve, reject or correct, and read status and stock back
// from the database.
class BranchOrdersControllerTest : public test::BranchOrdersTest {
protected:
    // Awaits a refresh, whose synchronisation waits offline for the clock.
    void synced(QCoro::Task<void> refresh) {
        // A QCoro::Task starts running as soon as it is called, so the refresh is already under
        // way when it arrives here. Moving the clock on by a second releases its wait; without
        // that step runTask would be left waiting for a time that does not come.
        clock->advance(std::chrono::seconds(1));
        runTask(std::move(refresh));
    }
    std::unique_ptr<BranchOrdersController> open() {
        auto c = std::make_unique<BranchOrdersController>(container);
        // Waits for both lists, so that an empty list seen afterwards means no orders and not a
        // load still under way.
        EXPECT_TRUE(waitUntil([&] { return !c->requests().loading && !c->returns().loading; }));
        return c;
    }
    // Keeps the order of the input, so a comparison checks the sequence as well as the content.
    static QStringList numbers(const std::vector<db::Order>& orders) {
        QStringList out;
        for (const auto& o : orders) out << o.orderNumber;
        return out;
    }
    // Builds a row in memory and stores nothing. The default user u2 matters to the cancellation
    // cases, where the author is recognised by that id.
    db::Order order(const QString& number, const QString& status, bool isReturn = false,
                    std::optional<QString> user = QStringLiteral("u2")) {
        db::Order o;
        o.id = QStringLiteral("o1");
        o.businessId = QStringLiteral("b1");
        o.orderNumber = number;
        o.status = status;
        o.isReturn = isReturn;
        o.userId = std::move(user);
        o.branchId = QStringLiteral("br-2");
        return o;
    }
};

// An administrator counts as the main branch when he has no branch or when his branch row is
// marked main. A branch id without a row does not count, and neither does a manager, even one of
// the main branch.
TEST_F(BranchOrdersControllerTest, WhoWorksAsTheMainBranch) {
    struct Case {
        const char* who;
        AppSession session;
        bool main;
    };
    const std::vector<Case> cases{
        {"administrator without branch", test::anAdmin(), true},
        {"administrator of the main branch", test::anAdmin().branch(QStringLiteral("br-1")), true},
        {"administrator of a branch that is not main", test::anAdmin().branch(QStringLiteral("br-2")), false},
        {"administrator of a missing branch", test::anAdmin().branch(QStringLiteral("br-x")), false},
        {"manager of the main branch", test::anEmployee().role(QStringLiteral("manager")).branch(QStringLiteral("br-1")),
         false},
        {"employee without branch", test::anEmployee(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        signIn(c.session);
        auto controller = open();
        // The branch row arrives with its own query.
        waitUntil([&] { return controller->isMain() == c.main; }, std::chrono::milliseconds(500));
        // The wait above may run out without failing the test; this comparison gives the verdict.
        // Where false is expected the wait can end at once, since the controller may start out
        // that way.
        EXPECT_EQ(controller->isMain(), c.main);
        EXPECT_EQ(controller->title(), c.main ? QStringLiteral("Branch Orders") : QStringLiteral("My Orders"));
        EXPECT_EQ(controller->showsHome(), !c.main);
    }
}

TEST_F(BranchOrdersControllerTest, AMainBranchRowArrivingTurnsTheLayoutToTheMainBranchs) {
    signIn(test::anAdmin().branch(QStringLiteral("br-2")));
    auto controller = open();
    ASSERT_TRUE(waitUntil([&] { return controller->title() == QStringLiteral("My Orders"); }));
    // The companion carries isMain alone, the one value this test means to change.
    db::BranchesCompanion main;
    main.isMain = true;
    runTask(db->update(db->branches(), db->branches().id().equals(QStringLiteral("br-2")), main));
    // The controller was opened before the update and is not refreshed, so it has to be watching
    // the branch row.
    EXPECT_TRUE(waitUntil([&] { return controller->isMain(); }));
    EXPECT_EQ(controller->title(), QStringLiteral("Branch Orders"));
}

TEST_F(BranchOrdersControllerTest, TheBadgeCountsPendingRequestsFromOne) {
    signIn(test::anAdmin());
    auto controller = open();
    ASSERT_TRUE(waitUntil([&] { return controller->requests().orders.empty(); }));
    // The badge is an optional, and zero pending requests give no value rather than a 0.
    EXPECT_FALSE(controller->badgeCount()) << "a count of 0 shows nothing";

    // Of the four rows r1 and r2 count. r3 is a request but completed, and ret is pending but a
    // return, so the badge shows 2 while the request list holds 3.
    storeOrder("r1", "BORD-1", "pending", false, "br-2", "u2", 1);
    storeOrder("r2", "BORD-2", "pending", false, "br-2", "u2", 2);
    storeOrder("r3", "BORD-3", "completed", false, "br-2", "u2", 3);
    storeOrder("ret", "RET-1", "pending", true, "br-2", "u2", 4);
    // The count follows no write by itself; the refresh reads it again.
    synced(controller->refreshAll());
    ASSERT_TRUE(waitUntil([&] { return controller->badgeCount() == std::optional<qint64>(2); }));
    EXPECT_EQ(controller->requests().orders.size(), 3u);

    // The same controller lives on through the change of session. Its badge has to go although r1
    // and r2 are still pending.
    signIn(test::anEmployee().role(QStringLiteral("manager")).branch(QStringLiteral("br-1")));
    ASSERT_TRUE(waitUntil([&] { return !controller->requests().loading; }));
    waitUntil([&] { return !controller->badgeCount(); }, std::chrono::milliseconds(500));
    // Decides the test, since the result of the shortened wait above is not checked.
    EXPECT_FALSE(controller->badgeCount()) << "a branch user gets no bell";
}

TEST_F(BranchOrdersControllerTest, ListsFollowWritesAndFormsSubmissions) {
    signIn(test::anAdmin().branch(QStringLiteral("br-2")));
    auto controller = open();
    EXPECT_TRUE(controller->requests().orders.empty());
    // Written without any refresh: unlike the badge, both lists follow the table by themselves.
    storeOrder("r1", "BORD-1", "pending", false, "br-2", "u1", 1);
    storeOrder("ret", "RET-1", "pending", true, "br-2", "u1", 2);
    EXPECT_TRUE(waitUntil([&] { return controller->requests().orders.size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return controller->returns().orders.size() == 1; }));

    // Called directly, as if the return form had just reported its submission.
    controller->returnSubmitted();
    // Checked without a wait, so the loading state must be set before returnSubmitted() gives
    // control back.
    EXPECT_TRUE(controller->returns().loading);
    // The reload has to end with the same single return, neither lost nor doubled.
    EXPECT_TRUE(waitUntil([&] { return numbers(controller->returns().orders) == QStringList{"RET-1"}; }));
    EXPECT_EQ(controller->lookup().branchNames.value(QStringLiteral("br-2")), QStringLiteral("Kampala Road"));
}

TEST_F(BranchOrdersControllerTest, EmptyTexts) {
    struct Case {
        bool main;
        QString title;
        QString subtitle;
    };
    const std::vector<Case> cases{
        {true, "No branch orders yet", "Orders from sub-branches will appear here"},
        {false, "No orders yet", "Tap \"New Order\" to request stock from Main Branch"},
    };
    for (const Case& c : cases) {
        // A static function of the layout alone, so these texts need neither a session nor a
        // database.
        const EmptyListTexts texts = BranchOrdersController::defaultEmptyTexts(c.main);
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.subtitle, c.subtitle);
    }
    signIn(test::anAdmin());
    auto main = open();
    EXPECT_EQ(main->returnsEmptyTexts().subtitle, QStringLiteral("Returns from sub-branches will appear here"));
    signIn(test::anAdmin().branch(QStringLiteral("br-2")));
    // The controller is kept while the session changes, so its texts must be worked out from the
    // current layout and not fixed at construction.
    EXPECT_TRUE(waitUntil([&] { return !main->isMain(); }));
    EXPECT_EQ(main->returnsEmptyTexts().title, QStringLiteral("No returns yet"));
    EXPECT_EQ(main->returnsEmptyTexts().subtitle, QStringLiteral("Submitted returns will appear here"));
}

TEST_F(BranchOrdersControllerTest, CardsComeInGroupsWithTheirTagsAndNames) {
    std::vector<db::Order> incoming;
    // The number serves as the id too, and its final digit tells the age: 6 is the newest, 1 the
    // oldest.
    auto add = [&](const QString& number, const QString& status, bool isReturn, std::optional<QString> branch,
                   std::optional<QString> user) {
        db::Order o;
        o.id = number;
        o.orderNumber = number;
        o.status = status;
        o.isReturn = isReturn;
        o.branchId = std::move(branch);
        o.userId = std::move(user);
        incoming.push_back(o);
    };
    // Newest first, as the query gives them.
    add("BORD-6", "completed", false, "br-2", "u2");
    add("RET-5", "pending", true, "br-2", "u2");
    // Has an author but no branch, which leads to the fallback label checked below.
    add("BORD-4", "pending", false, std::nullopt, "u1");
    // Has an unknown branch and no author, so neither name can be found.
    add("BORD-3", "cancelled", false, "br-9", std::nullopt);
    add("RET-2", "completed", true, "br-2", "u9");
    add("BORD-1", "pending", false, "br-2", "u2");

    BranchOrderListModel model;
    BranchLookup lookup;
    lookup.branchNames.insert(QStringLiteral("br-2"), QStringLiteral("Kampala Road"));
    lookup.userNames.insert(QStringLiteral("u1"), QStringLiteral("Ann Okello"));
    lookup.userNames.insert(QStringLiteral("u2"), QStringLiteral("Grace Nakato"));
    // The second argument says that the main branch is looking, which the NEW tag depends on.
    model.setOrders(incoming, true, lookup);
    // Three groups come out: pending requests (4, 1), returns whatever their status (5, 2), then
    // the remaining requests (6, 3). Within a group the incoming order stays, so the newest is
    // still first.
    EXPECT_EQ(numbers(model.orders()), (QStringList{"BORD-4", "BORD-1", "RET-5", "RET-2", "BORD-6", "BORD-3"}));

    // Rows count after grouping: row 2 is RET-5, row 3 is RET-2 and row 5 is BORD-3, not the
    // third, fourth and sixth order added.
    auto at = [&](int row, int role) { return model.data(model.index(row), role); };
    EXPECT_TRUE(at(2, BranchOrderListModel::ShowsNewRole).toBool()) << "a pending return seen by the main branch";
    EXPECT_TRUE(at(2, BranchOrderListModel::ShowsReturnRole).toBool());
    EXPECT_FALSE(at(3, BranchOrderListModel::ShowsNewRole).toBool());
    // Without branch: the author's name stands for the branch.
    EXPECT_EQ(at(0, BranchOrderListModel::BranchLabelRole).toString(), QStringLiteral("Ann Okello"));
    EXPECT_EQ(at(0, BranchOrderListModel::OrderedByRole).toString(), QStringLiteral("Ordered by Ann Okello"));
    EXPECT_EQ(at(1, BranchOrderListModel::BranchLabelRole).toString(), QStringLiteral("Kampala Road"));
    // Unknown branch and unknown user: nothing.
    EXPECT_EQ(at(5, BranchOrderListModel::BranchLabelRole).toString(), QString());
    EXPECT_EQ(at(3, BranchOrderListModel::OrderedByRole).toString(), QString());

    model.setOrders(incoming, false, lookup);
    EXPECT_FALSE(at(0, BranchOrderListModel::ShowsNewRole).toBool()) << "NEW is for the main branch";

    EXPECT_EQ(orderStatusTone(QStringLiteral("approved")), OrderStatusTone::Other);
    // Status words are compared exactly, so the capital P is enough to fall through to Other.
    EXPECT_EQ(orderStatusTone(QStringLiteral("Pending")), OrderStatusTone::Other);
    EXPECT_EQ(orderStatusTone(QStringLiteral("cancelled")), OrderStatusTone::Cancelled);
}

TEST_F(BranchOrdersControllerTest, WhoMayApproveCorrectOrCancel) {
    using Action = BranchOrderReviewController::Action;
    const AppSession admin = test::anAdmin();
    const AppSession manager = test::anEmployee().role(QStringLiteral("manager"));
    // Shares the id u2 with the row that order() builds, which makes this session the author of
    // the order.
    const AppSession author = test::anEmployee().user(QStringLiteral("u2")).branch(QStringLiteral("br-2"));
    struct Case {
        const char* what;
        QString status;
        bool main;
        AppSession session;
        bool canCreate;
        Action action;
        bool steppers;
    };
    // The action follows from status, layout, role and authorship together. Pending may be
    // approved or cancelled, completed may be corrected, and cancelled allows nothing. Steppers
    // are narrower than the action: a manager approves the quantities as they stand, and an author
    // cancels without touching them.
    const std::vector<Case> cases{
        {"administrator approves", "pending", true, admin, true, Action::Approve, true},
        {"manager approves without steppers", "pending", true, manager, true, Action::Approve, false},
        {"employee of the main branch may not", "pending", true, test::anEmployee(), true, Action::None, false},
        {"administrator corrects", "completed", true, admin, true, Action::Correct, true},
        {"manager may not correct", "completed", true, manager, true, Action::None, false},
        {"author cancels", "pending", false, author, true, Action::Cancel, false},
        {"author without sales.create", "pending", false, author, false, Action::None, false},
        {"another branch user", "pending", false, test::anEmployee().user(QStringLiteral("u3")), true, Action::None,
         false},
        {"a cancelled order is final", "cancelled", true, admin, true, Action::None, false},
        {"a completed order is not cancelled", "completed", false, author, true, Action::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // load() is not called, since action and steppers must be known from the constructor's
        // arguments alone.
        BranchOrderReviewController review(container, order(QStringLiteral("BORD-1"), c.status), c.main, c.session,
                                           c.canCreate);
        EXPECT_EQ(review.action(), c.action);
        EXPECT_EQ(review.showsSteppers(), c.steppers);
    }
}

TEST_F(BranchOrdersControllerTest, ReviewEditsAndApprovesWithTheEditedQuantities) {
    signIn(test::anAdmin());
    // The 90 is what remains after the order's 10 were reserved; the final true given to
    // storeOrder marks that reservation.
    test::storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Widget"), 90);
    test::storePosTier(*db, QStringLiteral("t1"), QStringLiteral("p1"), 1, std::nullopt, 500);
    storeOrder("o1", "BORD-1", "pending", false, "br-2", "u2", 1, true);
    storeItem("i1", "o1", "p1", "Widget", 10);

    BranchOrderReviewController review(container, orderRow(QStringLiteral("o1")), true, test::anAdmin().build(), true);
    QSignalSpy finished(&review, &BranchOrderReviewController::finished);
    runTask(review.load());
    ASSERT_EQ(review.items().size(), 1u);
    // 10 pieces at 500 each make 5,000.
    EXPECT_EQ(review.grandTotal(), std::optional<Money>(Money::fromWhole(5000)));
    // Four steps take the quantity from 10 to 6, so the total falls to 6 x 500 = 3,000. Up to here
    // the edits live in the review alone.
    for (int i = 0; i < 4; ++i) review.decrement(QStringLiteral("i1"));
    EXPECT_EQ(review.quantityOf(QStringLiteral("i1")), 6);
    EXPECT_TRUE(review.edited(QStringLiteral("i1")));
    EXPECT_EQ(review.grandTotal(), std::optional<Money>(Money::fromWhole(3000)));

    runTask(review.approve());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(orderRow(QStringLiteral("o1")).status, QStringLiteral("completed"));
    // 90 in stock plus the 10 - 6 = 4 pieces no longer needed gives 94. Taking the 6 from stock
    // again would count them twice.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 94) << "4 of the reservation come back";
}

TEST_F(BranchOrdersControllerTest, StepperStopsAtZeroAndAtTheCeiling) {
    signIn(test::anAdmin());
    storeOrder("o1", "BORD-1", "pending", false, "br-2", "u2", 1);
    // No product p-gone is stored, so the line has no price and the review must still load and
    // step.
    storeItem("i1", "o1", "p-gone", "Gone", 1);
    BranchOrderReviewController review(container, orderRow(QStringLiteral("o1")), true, test::anAdmin().build(), true);
    runTask(review.load());
    // Goes from 1 to 0. The second call below finds the floor reached and must change nothing,
    // rather than go to -1.
    review.decrement(QStringLiteral("i1"));
    EXPECT_FALSE(review.canDecrement(QStringLiteral("i1")));
    review.decrement(QStringLiteral("i1"));
    EXPECT_EQ(review.quantityOf(QStringLiteral("i1")), 0);
    EXPECT_FALSE(review.grandTotal()) << "no reference price above 0";

    // Grouping commas are accepted in typed text, and 999,999 is the highest quantity allowed.
    review.setQuantityText(QStringLiteral("i1"), QStringLiteral("999,999"));
    EXPECT_EQ(review.quantityOf(QStringLiteral("i1")), 999'999);
    EXPECT_FALSE(review.canIncrement(QStringLiteral("i1")));
    review.increment(QStringLiteral("i1"));
    EXPECT_EQ(review.quantityOf(QStringLiteral("i1")), 999'999);

    // A refused text keeps the last quantity read, and nothing is approved meanwhile.
    review.setQuantityText(QStringLiteral("i1"), QStringLiteral("1000000"));
    // 1,000,000 is one above the ceiling, so the text is refused with a message instead of being
    // lowered to 999,999.
    EXPECT_EQ(review.quantityMessage(QStringLiteral("i1")), quantityTooLargeMessage());
    EXPECT_EQ(review.quantityOf(QStringLiteral("i1")), 999'999);
    QSignalSpy finished(&review, &BranchOrderReviewController::finished);
    runTask(review.approve());
    // approve() returns without an error, but the pending message stops it: no finished signal,
    // and the row below is still pending.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(orderRow(QStringLiteral("o1")).status, QStringLiteral("pending"));
    // Steps from the kept 999,999 to 999,998. That replaces the refused text, so the message has
    // nothing left to refer to.
    review.decrement(QStringLiteral("i1"));
    EXPECT_EQ(review.quantityMessage(QStringLiteral("i1")), QString()) << "a step mends the field";
    EXPECT_FALSE(review.hasQuantityMessages());
}

TEST_F(BranchOrdersControllerTest, AnOrderChangedElsewhereKeepsTheReviewAndAsksForARefresh) {
    signIn(test::anAdmin());
    storeOrder("o1", "BORD-1", "pending", false, "br-2", "u2", 1);
    storeItem("i1", "o1", "p1", "Widget", 3);
    // The review takes its copy of the row while it is still pending; the update below changes the
    // database behind its back.
    BranchOrderReviewController review(container, orderRow(QStringLiteral("o1")), true, test::anAdmin().build(), true);
    runTask(review.load());
    // Another device approved it meanwhile.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE orders SET status = 'completed'")); }));

    std::vector<QString> messages;
    // Receiver for the connection. Declared after messages, it is destroyed first, which cuts the
    // connection before the vector captured by the lambda is gone.
    QObject context;
    QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &context,
                     [&](MessageKind, const QString& text, int) { messages.push_back(text); });
    // Two separate signals let the caller tell a review that ended from one whose order has to be
    // read again.
    QSignalSpy elsewhere(&review, &BranchOrderReviewController::changedElsewhere);
    QSignalSpy finished(&review, &BranchOrderReviewController::finished);
    // Makes an edit, 3 to 4, that the refused rejection must not throw away.
    review.increment(QStringLiteral("i1"));
    runTask(review.reject());

    EXPECT_EQ(elsewhere.count(), 1);
    EXPECT_EQ(finished.count(), 0);
    // The failed attempt has to release the busy state too, or the review would stay locked.
    EXPECT_FALSE(review.busy());
    EXPECT_EQ(review.quantityOf(QStringLiteral("i1")), 4) << "the edits stay";
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), BranchOrderReviewService::changedElsewhere());
}

TEST_F(BranchOrdersControllerTest, CorrectionOfACompletedRequestMovesTheDifference) {
    signIn(test::anAdmin());
    test::storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 20);
    // The branch's own row for the same named product. The order line refers to p-main, yet the
    // correction has to reach this row as well.
    test::storePosProduct(*db, QStringLiteral("p-copy"), QStringLiteral("Widget"), 6, 0.0, QStringLiteral("br-2"));
    storeOrder("o1", "BORD-1", "completed", false, "br-2", "u2", 1);
    storeItem("i1", "o1", "p-main", "Widget", 6);
    BranchOrderReviewController review(container, orderRow(QStringLiteral("o1")), true, test::anAdmin().build(), true);
    runTask(review.load());
    ASSERT_EQ(review.action(), BranchOrderReviewController::Action::Correct);
    // Two steps bring the completed quantity from 6 to 4, a difference of 2.
    review.decrement(QStringLiteral("i1"));
    review.decrement(QStringLiteral("i1"));
    QSignalSpy finished(&review, &BranchOrderReviewController::finished);
    runTask(review.saveCorrection());
    EXPECT_EQ(finished.count(), 1);
    // The 2 pieces go back to the main stock, 20 + 2 = 22, and leave the branch, 6 - 2 = 4. The
    // other 4 were moved when the order was completed and are not booked again.
    EXPECT_EQ(stockOf(QStringLiteral("p-main")), 22);
    EXPECT_EQ(stockOf(QStringLiteral("p-copy")), 4);
    // A correction changes quantities and stock but leaves the order completed.
    EXPECT_EQ(orderRow(QStringLiteral("o1")).status, QStringLiteral("completed"));
}

}  // namespace
}  // namespace vx
