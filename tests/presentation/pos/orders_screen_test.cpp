// The orders list and the order detail offscreen: delete a request, open an
// order, change a quantity and save it.
#include "presentation/pos/order_detail_screen.h"
#include "presentation/pos/orders_screen.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/router/screen_factory.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/message_bar.h"

#include "../../services/pos/pos_rows.h"
#include "app_test.h"
#include "card_list_support.h"
#include "orders_test_support.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::StoredOrder;
using test::storeOrderLine;
using test::storeOrderRow;
using test::storePosProduct;
using test::waitUntil;

// Fixture for the list and the detail: SetUp signs an admin in, and messages gathers what the
// window shows, in order. The tests store their rows first and build the screen afterwards, then
// wait with waitUntil, since the rows reach a screen some time after it is shown.
class OrdersScreenTest : public test::AppContainerTest {
protected:
    // The base set-up comes first because container is used right after it. The admin is saved
    // once the session load has ended, so the two do not overlap; a test that needs another role
    // saves its own session over this one.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        // The connection is tied to context, so it ends with the fixture. The int that comes with
        // a message is dropped.
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &context,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }

    // Reads the quantity from the database and not from a screen's model, so a check on it proves
    // what was written. The product must have been stored under this id.
    qint64 stockOf(const QString& id) {
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), byId)).quantity;
    }
    // Walks all descendants of the screen and expects an accessible name on the buttons and item
    // views that can take focus. Other focusable widgets, such as text fields, pass unchecked.
    void expectNamedControls(QWidget& screen) {
        for (QWidget* control : screen.findChildren<QWidget*>()) {
            // isVisibleTo asks whether the control would show whenever the screen does, so parts
            // hidden in the present state are left out, as are controls the keyboard cannot reach.
            if (!control->isVisibleTo(&screen) || control->focusPolicy() == Qt::NoFocus) continue;
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractItemView*>(control)) {
                EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
            }
        }
    }
    // Keeps a picture of the screen for a person to look at.
    static void render(QWidget& screen, const QString& name) { test::saveScreenshot(screen, name); }

    QObject context;
    std::vector<std::pair<MessageKind, QString>> messages;
    test::AppThemeScope theme;
};

// Stores a pending, a completed and a cancelled order out of time order, checks the rows and their
// bins, then deletes the pending one through its dialog. The list runs newest first: o2, o1, o3.
TEST_F(OrdersScreenTest, ListsRequestsAndDeletesAPendingOne) {
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Widget"), 10);
    // The time lies between those of the other two, which puts this order on row 1. stockReserved
    // says that its 4 units are already out of the product's 10, so deleting it has something to
    // give back.
    storeOrderRow(*db, StoredOrder{.id = QStringLiteral("o1"), .number = QStringLiteral("BORD-1767600000000"),
                                   .stockReserved = true, .createdSecs = 1767600000});
    storeOrderLine(*db, QStringLiteral("i1"), QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("Widget"), 4);
    storeOrderRow(*db, StoredOrder{.id = QStringLiteral("o2"), .number = QStringLiteral("BORD-1767700000000"),
                                   .status = QStringLiteral("completed"), .paymentMethod = QStringLiteral("Cash"),
                                   .createdSecs = 1767700000});
    storeOrderRow(*db, StoredOrder{.id = QStringLiteral("o3"), .number = QStringLiteral("BORD-1767500000000"),
                                   .status = QStringLiteral("cancelled"), .createdSecs = 1767500000});

    OrdersScreen screen(container);
    screen.resize(900, 600);
    screen.show();
    QListView* list = screen.listView();
    // Visibility is awaited along with the rows, because the row rectangles used for the clicks
    // below need a list that is laid out.
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 3 && list->isVisible(); }));
    expectNamedControls(screen);
    const QAbstractItemModel& model = *list->model();
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("BORD-1767700000000"));
    EXPECT_EQ(model.index(0, 0).data(OrdersModel::PaymentTextRole).toString(), QStringLiteral("Cash"));
    // An order without a payment method shows a dash instead of an empty text.
    EXPECT_EQ(model.index(1, 0).data(OrdersModel::PaymentTextRole).toString(), QStringLiteral("-"));
    // No bin on the completed request; one on the pending and the cancelled.
    EXPECT_FALSE(model.index(0, 0).data(OrdersModel::CanDeleteRole).toBool());
    EXPECT_TRUE(model.index(1, 0).data(OrdersModel::CanDeleteRole).toBool());
    EXPECT_TRUE(model.index(2, 0).data(OrdersModel::CanDeleteRole).toBool());
    render(screen, QStringLiteral("orders-wide"));
    screen.resize(360, 640);
    QApplication::processEvents();
    render(screen, QStringLiteral("orders-narrow"));
    // Back to the wide size before any click: the events must run so that the rows take their wide
    // geometry again, or the rectangle read next would be out of date.
    screen.resize(900, 600);
    QApplication::processEvents();

    // The bin of the pending request asks first.
    const QRect row = list->visualRect(model.index(1, 0));
    // Kept to show that a click on the bin is not also taken as a click on the card around it.
    const QString before = container.read(appRouterProvider).location();
    // visualRect counts in viewport coordinates, so the click goes to the viewport and not to the
    // list. deleteRectIn finds the bin from the row's rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, OrdersScreen::deleteRectIn(row).center());
    // The click has returned while the dialog is still open, so the dialog does not block and can
    // be looked up by its object name.
    auto* dialog = screen.findChild<QDialog*>(QStringLiteral("DeleteOrderDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Delete Order"));
    EXPECT_EQ(container.read(appRouterProvider).location(), before);  // the tap did not open the order
    bool sawQuestion = false;
    // The question may stand in any of the dialog's labels, so they are all searched for the text
    // with the order's number.
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        sawQuestion = sawQuestion || label->text() == QStringLiteral("Delete \"BORD-1767600000000\"?");
    }
    EXPECT_TRUE(sawQuestion);
    // The dialog may be hidden or destroyed once it is confirmed. The guarded pointer turns null
    // in the second case, so the wait below can accept both.
    QPointer<QDialog> shown(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();

    // Waits for the row to go and the dialog to close, as the deletion ends after the click has
    // returned.
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2 && (!shown || !shown->isVisible()); }));
    // The 4 reserved units come back: 10 + 4 = 14.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 14);
    // A deletion that worked is silent; the missing row is the answer.
    EXPECT_TRUE(messages.empty());

    // A tap on a card opens the order.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(0, 0)).topLeft() + QPoint(30, 20));
    // Row 0 is still o2, since the deleted row was below it. The point 30 by 20 from the corner
    // lies on the card, away from the bin.
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/orders/o2"));
}

// A deletion that fails must leave the order in the list and give the reason in an error bar. The
// order is stored before the writes are refused, so that the refusal meets the deletion and not
// the preparation.
TEST_F(OrdersScreenTest, AFailedDeletionKeepsTheDialogAndSaysWhy) {
    storeOrderRow(*db, StoredOrder{});
    test::refuseQueueWrites(*db);
    OrdersScreen screen(container);
    const MessageBar* found = test::confirmARefusedDeletion(screen);
    // The bar is looked at through the pointer next, so the test has to stop here if there is
    // none.
    ASSERT_NE(found, nullptr);
    const MessageBar& bar = *found;
    EXPECT_EQ(bar.kind(), MessageKind::error);
    EXPECT_TRUE(bar.text().contains(QStringLiteral("disk full"))) << bar.text().toStdString();
    EXPECT_EQ(screen.listView()->model()->rowCount(), 1);
}

// Tries the ways to a deletion a manager could have: the bin's role, a direct call of
// confirmDelete and the Delete key. None may lead to a dialog.
TEST_F(OrdersScreenTest, AManagerSeesTheListWithoutBins) {
    // Replaces the admin of SetUp before the screen is built, so the screen starts with the
    // manager's rights.
    runTask(container.read(sessionNotifierProvider).save(test::anAdmin().role(QStringLiteral("manager"))));
    storeOrderRow(*db, StoredOrder{});
    OrdersScreen screen(container);
    screen.resize(600, 400);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.listView()->model()->rowCount() == 1; }));
    EXPECT_FALSE(screen.listView()->model()->index(0, 0).data(OrdersModel::CanDeleteRole).toBool());
    EXPECT_EQ(screen.confirmDelete(0), nullptr);
    // The key acts on the current row. Without a current row the press would have nothing to
    // delete, and the check after it would prove nothing.
    screen.listView()->setCurrentIndex(screen.listView()->model()->index(0, 0));
    QTest::keyClick(screen.listView(), Qt::Key_Delete);
    // Looks for a dialog of any name, not just the one for deleting.
    EXPECT_EQ(screen.findChild<QDialog*>(), nullptr);
}

// Stores 20 orders more than a page holds, so the list needs a second, shorter read. Reaching the
// end must fetch it without moving the view.
TEST_F(OrdersScreenTest, ScrollingToTheEndReadsTheNextPageWhereTheViewIs) {
    const qint64 count = OrdersController::kPageSize + 20;
    // One transaction writes all the rows, which spares a commit for each. The loop spells out the
    // number again because count is not captured.
    runTask(db->transaction([orders = db->orders()](db::Executor& ex) {
        for (qint64 i = 0; i < OrdersController::kPageSize + 20; ++i) {
            db::OrdersCompanion optional;
            // The orders are one second apart, so no two share a time and their order is settled.
            optional.createdAt = QDateTime::fromSecsSinceEpoch(1767600000 + i);
            ex.insert(orders, db::OrdersCompanion::insert(QStringLiteral("o%1").arg(i), QStringLiteral("b1"),
                                                          QStringLiteral("BORD-%1").arg(i), optional));
        }
    }));
    OrdersScreen screen(container);
    screen.resize(600, 500);
    screen.show();
    QListView* list = screen.listView();
    // Exactly one page must be there at first; a screen that read the whole table at once would
    // not stop at this number.
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == OrdersController::kPageSize; }));
    list->scrollToBottom();
    // The position at the end of the first page, to compare with once the second has been added
    // below it.
    const int before = list->verticalScrollBar()->value();
    // A value above 0 shows that the rows overflow the view. With a list that fits, the comparison
    // at the end would hold as 0 == 0.
    ASSERT_GT(before, 0);
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == count; }));
    // Lets the view lay out the new rows and settle its scroll bar before the position is read
    // again.
    QApplication::processEvents();
    EXPECT_EQ(list->verticalScrollBar()->value(), before);
}

// With no order stored the message takes the place of the rows, and the button for a new sale
// leads to the point of sale.
TEST_F(OrdersScreenTest, AnEmptyListSaysSo) {
    OrdersScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.message()->isVisible(); }));
    EXPECT_EQ(screen.message()->text(), QStringLiteral("No orders yet"));
    screen.newSaleButton()->click();
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/pos"));
}

// Raises the first line of a completed order from 5 to 7, saves, and checks the total, the
// buttons, the stock and the return to an unchanged state.
TEST_F(OrdersScreenTest, ChangesAQuantityOfACompletedOrderAndSavesIt) {
    storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget with a rather long product name"), 50);
    storePosProduct(*db, QStringLiteral("p-bolt"), QStringLiteral("Bolt"), 30);
    // branchId is cleared on purpose, as StoredOrder would otherwise give "br-2". The order then
    // belongs to no branch. Its id and number keep the defaults, "o1" and "BORD-1".
    storeOrderRow(*db, StoredOrder{.status = QStringLiteral("completed"), .branchId = std::nullopt,
                                   .paymentMethod = std::nullopt, .notes = QStringLiteral("Urgent for the weekend")});
    storeOrderLine(*db, QStringLiteral("i1"), QStringLiteral("o1"), QStringLiteral("p-main"),
                   QStringLiteral("Widget with a rather long product name"), 5, 2500, QStringLiteral("Retail"));
    storeOrderLine(*db, QStringLiteral("i2"), QStringLiteral("o1"), QStringLiteral("p-bolt"), QStringLiteral("Bolt"), 2,
                   100);

    OrderDetailScreen screen(container, QStringLiteral("o1"));
    screen.resize(900, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.body()->isVisible(); }));
    expectNamedControls(screen);
    EXPECT_EQ(screen.title()->text(), QStringLiteral("BORD-1"));
    EXPECT_EQ(screen.bottomSaveButton()->text(), QStringLiteral("Save Order Changes"));
    // Nothing has been edited yet, so the bottom button is disabled and the other save button is
    // not shown at all.
    EXPECT_FALSE(screen.bottomSaveButton()->isEnabled());
    EXPECT_FALSE(screen.saveButton()->isVisible());
    // The expected totals go through the container's own formatter, so the checks compare amounts
    // without spelling out a money format.
    const Fmt fmt = Fmt::of(container);
    // 5 × 2500 + 2 × 100 = 12700.
    EXPECT_EQ(screen.totalLabel()->text(), fmt.money(Money::fromReal(12700)));
    QListView* lines = screen.linesView();
    ASSERT_EQ(lines->model()->rowCount(), 2);
    EXPECT_EQ(lines->model()->index(0, 0).data(OrderLinesModel::TierTextRole).toString(), QStringLiteral("Tier: Retail"));

    // Plus on the first line, twice.
    const QRect row = lines->visualRect(lines->model()->index(0, 0));
    // Both clicks use the rectangle read before the first one, so the row has to stay in place
    // while its quantity changes.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, OrderDetailScreen::plusRectIn(row).center());
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, OrderDetailScreen::plusRectIn(row).center());
    // The edit lives in the model until it is saved: the quantity reads 5 + 2 = 7, while the
    // stored 5 shows beside it as the original.
    EXPECT_EQ(lines->model()->index(0, 0).data(OrderLinesModel::QuantityRole).toLongLong(), 7);
    EXPECT_EQ(lines->model()->index(0, 0).data(OrderLinesModel::OriginalTextRole).toString(),
              QStringLiteral("Original: 5"));
    // 7 × 2500 + 2 × 100 = 17700.
    EXPECT_EQ(screen.totalLabel()->text(), fmt.money(Money::fromReal(17700)));
    EXPECT_TRUE(screen.saveButton()->isVisible());
    EXPECT_TRUE(screen.bottomSaveButton()->isEnabled());
    render(screen, QStringLiteral("order-detail-wide"));
    screen.resize(360, 700);
    QApplication::processEvents();
    render(screen, QStringLiteral("order-detail-narrow"));

    screen.bottomSaveButton()->click();
    // The save ends after the click has returned; its message is the sign that it is done.
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages.back(), std::make_pair(MessageKind::success,
                                              QStringLiteral("Order quantities updated and stock adjusted.")));
    // The difference alone leaves the stock: 50 − (7 − 5) = 48. The first 5 units are not taken
    // again.
    EXPECT_EQ(stockOf(QStringLiteral("p-main")), 48);
    // Once saved, 7 is the line's new original, so there is no change left, the button is disabled
    // again and the original text is empty.
    EXPECT_FALSE(screen.controller().hasChanges());
    EXPECT_FALSE(screen.bottomSaveButton()->isEnabled());
    EXPECT_EQ(lines->model()->index(0, 0).data(OrderLinesModel::OriginalTextRole).toString(), QString());
}

// Lowering a return means taking goods back out of stock. Here there are too few, so the save is
// refused and the edit must survive it.
TEST_F(OrdersScreenTest, ARefusedSaveShowsTheRefusalAndKeepsTheQuantities) {
    storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 1);
    storeOrderRow(*db, StoredOrder{.status = QStringLiteral("completed"), .isReturn = true});
    storeOrderLine(*db, QStringLiteral("i1"), QStringLiteral("o1"), QStringLiteral("p-main"), QStringLiteral("Widget"), 5);
    OrderDetailScreen screen(container, QStringLiteral("o1"));
    screen.resize(600, 600);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.body()->isVisible(); }));
    EXPECT_EQ(screen.bottomSaveButton()->text(), QStringLiteral("Save Return Changes"));
    // A return lowered by 3 takes 3 back from a main row that holds 1.
    for (int i = 0; i < 3; ++i) screen.controller().decrement(QStringLiteral("i1"));
    screen.saveButton()->click();
    // There may be no bar until the first message, so the pointer is tested before it is asked
    // whether it shows one.
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(&screen) && MessageBar::find(&screen)->isShowingMessage(); }));
    const MessageBar& bar = *MessageBar::find(&screen);
    EXPECT_EQ(bar.kind(), MessageKind::error);
    EXPECT_EQ(bar.text(), QStringLiteral("Bad state: Widget has only 1 in main stock."));
    // The refusal also ends the saving state, and the lowered quantity, 5 − 3 = 2, is still an
    // unsaved change. That is why the button stays enabled for another try.
    EXPECT_FALSE(screen.controller().saving());
    EXPECT_EQ(screen.controller().quantityOf(QStringLiteral("i1")), 2);
    EXPECT_TRUE(screen.bottomSaveButton()->isEnabled());
}

// A manager may read the order but gets no save button and no editable line. The product is not
// stored here: the line carries its own name, and the screen still shows its body.
TEST_F(OrdersScreenTest, AManagerSeesAnOrderWithoutEditControls) {
    runTask(container.read(sessionNotifierProvider).save(test::anAdmin().role(QStringLiteral("manager"))));
    storeOrderRow(*db, StoredOrder{.status = QStringLiteral("completed"), .isReturn = true});
    storeOrderLine(*db, QStringLiteral("i1"), QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("Widget"), 5);
    OrderDetailScreen screen(container, QStringLiteral("o1"));
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.body()->isVisible(); }));
    EXPECT_FALSE(screen.bottomSaveButton()->isVisible());
    EXPECT_FALSE(screen.saveButton()->isVisible());
    EXPECT_FALSE(screen.linesView()->model()->index(0, 0).data(OrderLinesModel::EditableRole).toBool());
}

// Checks the path from route to screen. The caller owns the widget that buildScreen returns, hence
// the unique_ptr. No order "o-17" is stored, because the id is taken from the path.
TEST_F(OrdersScreenTest, TheRoutesBuildTheScreensWithTheOrderOfThePath) {
    const ScreenFactory factory(container);
    std::unique_ptr<QWidget> list(factory.buildScreen(appPages().match(QStringLiteral("/orders"))));
    EXPECT_NE(qobject_cast<OrdersScreen*>(list.get()), nullptr);
    std::unique_ptr<QWidget> detail(factory.buildScreen(appPages().match(QStringLiteral("/orders/o-17"))));
    auto* screen = qobject_cast<OrderDetailScreen*>(detail.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->controller().orderId(), QStringLiteral("o-17"));
}

// With no such order there is no number for the title, which then reads "Order Detail", and the
// message replaces the body.
TEST_F(OrdersScreenTest, AnUnknownOrderIsNotFound) {
    OrderDetailScreen screen(container, QStringLiteral("missing"));
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.message()->isVisible(); }));
    EXPECT_EQ(screen.message()->text(), QStringLiteral("Order not found"));
    EXPECT_EQ(screen.title()->text(), QStringLiteral("Order Detail"));
}

}  // namespace
}  // namespace vx
