// The branch orders screen driven as a person would, offscreen: the main
// branch approves a request, a branch cancels its own.
#include "presentation/pos/branch_orders_screen.h"

#include "core/utils/number_parsers.h"
#include "data/local/tables/permission_grants_table.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/pos/branch_order_forms.h"
#include "presentation/pos/branch_order_list_model.h"
#include "presentation/pos/branch_order_review_sheet.h"

#include "branch_orders_support.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Drives the screen with real mouse and key events over the rows that the base fixture stores. A
// test signs in and stores its orders first and only then builds the screen, so that the first
// load already finds them. Loading is asynchronous, so a test waits for the list, the badge or a
// form before it touches them. What was done is then checked twice over: on the screen and in the
// database.
class BranchOrdersScreenTest : public test::BranchOrdersTest {
protected:
    // The review sheet open over the screen, once its items are shown.
    BranchOrderReviewSheet* openSheet(BranchOrdersScreen& screen, BranchOrderListPanel& list, int row) {
        const QModelIndex index = list.model()->index(row);
        // An item view takes its mouse events on the viewport, and visualRect is in the viewport's
        // coordinates, so the click has to be sent there and not to the view itself.
        QTest::mouseClick(list.view()->viewport(), Qt::LeftButton, {}, list.view()->visualRect(index).center());
        BranchOrderReviewSheet* sheet = screen.findChild<BranchOrderReviewSheet*>();
        EXPECT_TRUE(sheet);
        // The sheet exists before its items do. Returning earlier would let a test look for
        // quantity fields or totals that are not built yet.
        if (sheet) { EXPECT_TRUE(waitUntil([&] { return !sheet->controller()->loading(); })); }
        return sheet;
    }

    // A member, so it is in place before the test body builds a screen and goes only after that
    // screen is destroyed.
    test::AppThemeScope theme;
};

TEST_F(BranchOrdersScreenTest, TheMainBranchApprovesARequest) {
    signIn(test::anAdmin());
    // 90 is what is left once the ten of o1 are set aside: storing an order as reserved only sets
    // its flag and takes nothing from the product.
    test::storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Widget"), 90);
    // The item is stored without a price, so the total comes from this tier: 10 at 500 make the
    // 5000 expected on the sheet.
    test::storePosTier(*db, QStringLiteral("t1"), QStringLiteral("p1"), 1, std::nullopt, 500);
    // Three orders from the same branch, of which just this one counts for the badge: o2 is
    // completed and o3, though pending, is a return. Hence the "1" below.
    storeOrder("o1", "BORD-1741000000000", "pending", false, "br-2", "u2", 1, true);
    storeItem("i1", "o1", "p1", "Widget", 10);
    storeOrder("o2", "BORD-1740000000000", "completed", false, "br-2", "u2", 0);
    storeOrder("o3", "RET-1741000500000", "pending", true, "br-2", "u2", 2);

    BranchOrdersScreen screen(container);
    screen.resize(1000, 700);
    screen.show();
    BranchOrderListPanel& list = *screen.requestsList();
    // Page 3 is the one with rows; an empty list is on page 2. The badge is waited for as well,
    // since the list being ready does not promise that the count is.
    ASSERT_TRUE(waitUntil([&] { return list.page() == 3 && !screen.badgeText().isEmpty(); }));
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("Branch Orders"));
    EXPECT_FALSE(screen.homeButton()->isVisibleTo(&screen));
    EXPECT_EQ(screen.badgeText(), QStringLiteral("1"));
    EXPECT_EQ(screen.tabs()->tabText(1), QStringLiteral("New Order"));
    // The branch's name is waited for separately, because a row can be on show before the name for
    // its branch id is known.
    ASSERT_TRUE(waitUntil([&] {
        return list.model()->data(list.model()->index(0), BranchOrderListModel::BranchLabelRole).toString() ==
               QStringLiteral("Kampala Road");
    }));
    test::saveScreenshot(screen, QStringLiteral("branch_orders_wide"));
    screen.resize(420, 700);
    test::saveScreenshot(screen, QStringLiteral("branch_orders_narrow"));
    // The main branch still has the tab for new orders, but finds a sentence in it instead of the
    // form.
    screen.tabs()->setCurrentIndex(1);
    EXPECT_TRUE(screen.tabs()->currentWidget()->findChild<QLabel*>());
    EXPECT_EQ(screen.tabs()->currentWidget()->findChild<QLabel*>()->text(),
              QStringLiteral("Orders are created by branch users."));
    // The list has to be the current tab again before openSheet clicks in it, and the wide size is
    // restored for the sheet's first screenshot.
    screen.tabs()->setCurrentIndex(0);
    screen.resize(1000, 700);

    BranchOrderReviewSheet* sheet = openSheet(screen, list, 0);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->approveButton());
    // A button that does not belong to the user's role is absent, not merely disabled: the
    // accessor gives null. The branch's test below checks the reverse, with cancel there and
    // approve missing.
    EXPECT_FALSE(sheet->cancelButton());
    EXPECT_EQ(sheet->grandTotalLabel()->text(), Fmt::of(container).money(Money::fromWhole(5000)));
    QToolButton* fewer = nullptr;
    // The step buttons have no accessor, so the one wanted is found by its accessible name, which
    // carries the item's name. A change of that wording leaves the pointer null and stops the test
    // at the assertion.
    for (QToolButton* b : sheet->findChildren<QToolButton*>()) {
        if (b->accessibleName() == QStringLiteral("Fewer of Widget")) fewer = b;
    }
    ASSERT_TRUE(fewer);
    // One press takes the quantity from 10 to 9. The stock of 91 and the "Approved: 9" further
    // down both rest on it.
    QTest::mouseClick(fewer, Qt::LeftButton);
    QApplication::processEvents();
    test::saveScreenshot(*sheet, QStringLiteral("branch_order_review_wide"));
    sheet->resize(360, 600);
    test::saveScreenshot(*sheet, QStringLiteral("branch_order_review_narrow"));

    // The sheet may be hidden or deleted when it closes. QPointer turns null on deletion, so the
    // wait can ask either way without reading a freed widget.
    QPointer<BranchOrderReviewSheet> guard(sheet);
    QTest::mouseClick(sheet->approveButton(), Qt::LeftButton);
    clock->advance(std::chrono::seconds(1));  // the refresh's synchronisation, offline
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    EXPECT_EQ(orderRow(QStringLiteral("o1")).status, QStringLiteral("completed"));
    // 10 were reserved and 9 approved, so 10 - 9 = 1 is returned to the 90.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 91) << "one of the ten reserved comes back";
    // Time moves only when the test moves it, so a wait that began after the first advance needs
    // this one to end.
    clock->advance(std::chrono::seconds(1));
    // The badge empties although o3 is still pending, since returns are not counted in it.
    ASSERT_TRUE(waitUntil([&] { return screen.badgeText().isEmpty() && list.page() == 3; }));
    EXPECT_EQ(list.model()->orderAt(0).status, QStringLiteral("completed"));

    // Opened again, the approved order says what was asked and, beside it,
    // what was approved: 9 of the 10, never "Requested: 9".
    int approvedRow = -1;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        if (list.model()->orderAt(row).id == QStringLiteral("o1")) approvedRow = row;
    // The row is looked up by id, not assumed; -1 means that the approved order has left the list,
    // and no sheet could be opened for it.
    ASSERT_GE(approvedRow, 0);
    BranchOrderReviewSheet* again = openSheet(screen, list, approvedRow);
    ASSERT_TRUE(again);
    QStringList lines;
    for (QLabel* label : again->findChildren<QLabel*>())
        if (label->objectName() == QStringLiteral("reviewStoredQuantity")) lines << label->text();
    // Comparing the whole list also proves that there is exactly one such label, so no second line
    // with another wording stands beside it.
    EXPECT_EQ(lines, QStringList{QStringLiteral("Requested: 10  ·  Approved: 9")});
    again->close();
}

// An approval shows in the list and the bell as it commits: neither waits
// for the synchronisation that follows it (offline here, waiting for the
// clock), and the list is not read again from nothing once it is over.
TEST_F(BranchOrdersScreenTest, AnApprovalShowsAtOnceWithoutWaitingForTheSynchronisation) {
    signIn(test::anAdmin());
    test::storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Widget"), 90);
    storeOrder("o1", "BORD-1741000000000", "pending", false, "br-2", "u2", 1, true);
    storeItem("i1", "o1", "p1", "Widget", 10);

    BranchOrdersScreen screen(container);
    screen.resize(1000, 700);
    screen.show();
    BranchOrderListPanel& list = *screen.requestsList();
    // The badge must first read "1": were it still empty from loading, the later check for an
    // empty badge would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return list.page() == 3 && screen.badgeText() == QStringLiteral("1"); }));
    BranchOrderReviewSheet* sheet = openSheet(screen, list, 0);
    ASSERT_TRUE(sheet && sheet->approveButton());
    QPointer<BranchOrderReviewSheet> guard(sheet);
    QTest::mouseClick(sheet->approveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    // The clock has deliberately not been advanced since the press. Advancing it before this wait
    // would let the synchronisation end, and the test could no longer tell an immediate update
    // from a late one.
    EXPECT_TRUE(waitUntil([&] {
        return screen.badgeText().isEmpty() && list.model()->rowCount() == 1 &&
               list.model()->orderAt(0).status == QStringLiteral("completed");
    })) << "the bell still reads " << screen.badgeText().toStdString();

    // The synchronisation ends: the list stays as it is shown.
    bool reloaded = false;
    // Loading can go on and off between two looks at it, so it is sampled at each change signal
    // and the flag, once set, stays set. It is connected only now, so that the first load is not
    // taken for a reload.
    QObject::connect(screen.controller(), &BranchOrdersController::changed, &screen,
                     [&] { reloaded = reloaded || screen.controller()->requests().loading; });
    clock->advance(std::chrono::seconds(1));
    clock->advance(std::chrono::seconds(1));
    // A wait that is meant to run out: it gives a reload 300 ms of running events in which to show
    // itself and stops early if one does. The result is not needed, as the flag is checked next.
    waitUntil([&] { return reloaded; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(reloaded);
    EXPECT_EQ(list.model()->orderAt(0).status, QStringLiteral("completed"));
}

TEST_F(BranchOrdersScreenTest, ABranchCancelsItsOwnRequestAndSeesTheFormsLayout) {
    // An administrator of a branch that is not main works as a branch user.
    signIn(test::anAdmin().branch(QStringLiteral("br-2")));
    test::storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Widget"), 90);
    // Stored under br-2, the branch signed in, with its ten already taken from the stock as in the
    // first test.
    storeOrder("o1", "BORD-1741000000000", "pending", false, "br-2", "u1", 1, true);
    storeItem("i1", "o1", "p1", "Widget", 10);

    BranchOrdersScreen screen(container);
    screen.resize(900, 700);
    screen.show();
    BranchOrderListPanel& list = *screen.requestsList();
    ASSERT_TRUE(waitUntil([&] { return list.page() == 3; }));
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("My Orders"));
    // What the main branch sees is turned round here: the home button is shown and the bell is
    // not.
    EXPECT_TRUE(screen.homeButton()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.bell()->isVisibleTo(&screen));
    // Both forms are looked up while the first tab is current, so they must exist before their own
    // tabs are opened.
    auto* requestForm = screen.findChild<NewBranchOrderForm*>();
    auto* returnForm = screen.findChild<BranchReturnForm*>();
    ASSERT_TRUE(requestForm);
    ASSERT_TRUE(returnForm);
    EXPECT_EQ(screen.returnsList()->height(), 240);

    screen.tabs()->setCurrentIndex(2);
    // The only order stored is a request, so the returns have nothing to show and settle on page
    // 2, the empty state whose texts are checked next.
    ASSERT_TRUE(waitUntil([&] { return screen.returnsList()->page() == 2; }));
    EXPECT_EQ(screen.returnsList()->emptyTitle(), QStringLiteral("No returns yet"));
    EXPECT_EQ(screen.returnsList()->emptySubtitle(), QStringLiteral("Submitted returns will appear here"));
    // The signal is emitted by hand, so only the screen's answer to it is tested: no form is
    // filled in and no order is stored. The return goes first, while tab 2 is current; after the
    // request's signal the screen is on tab 0, and "keeps its tab" could not be seen.
    emit returnForm->submitted();
    EXPECT_EQ(screen.tabs()->currentIndex(), 2) << "a return keeps its tab";
    emit requestForm->submitted();
    EXPECT_EQ(screen.tabs()->currentIndex(), 0) << "a request shows the orders";
    // Waited for again after the submission, so that the row is there for openSheet to click.
    ASSERT_TRUE(waitUntil([&] { return list.page() == 3; }));

    BranchOrderReviewSheet* sheet = openSheet(screen, list, 0);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->approveButton());
    ASSERT_TRUE(sheet->cancelButton());
    QPointer<BranchOrderReviewSheet> guard(sheet);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    EXPECT_EQ(orderRow(QStringLiteral("o1")).status, QStringLiteral("cancelled"));
    // A cancelled request gives back the whole reservation: 90 + 10 = 100. An approval returns
    // only what was not approved.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 100) << "the reservation comes back";
}

TEST_F(BranchOrdersScreenTest, TheReviewReadsATypedQuantityAsEveryQuantityField) {
    signIn(test::anAdmin());
    test::storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Widget"), 90);
    storeOrder("o1", "BORD-1741000000000", "pending", false, "br-2", "u2", 1, true);
    storeItem("i1", "o1", "p1", "Widget", 10);
    BranchOrdersScreen screen(container);
    screen.resize(1000, 700);
    screen.show();
    BranchOrderListPanel& list = *screen.requestsList();
    ASSERT_TRUE(waitUntil([&] { return list.page() == 3; }));
    BranchOrderReviewSheet* sheet = openSheet(screen, list, 0);
    ASSERT_TRUE(sheet);
    test::processEvents();
    // Fields and their errors are looked up by the order item's id, not the product's.
    QLineEdit* field = sheet->quantityField(QStringLiteral("i1"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Quantity of Widget"));
    EXPECT_EQ(field->text(), QStringLiteral("10"));
    FieldError* error = sheet->quantityError(QStringLiteral("i1"));
    ASSERT_TRUE(error);

    // A barcode scanned into the quantity, or a text that is no quantity: the
    // field says why and nothing is approved until it is mended.
    for (const auto& [typed, message] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("5012345678900"), quantityTooLargeMessage()},
                                                  {QStringLiteral("7.5"), QStringLiteral("Enter a whole number, such as 12")},
                                                  {QStringLiteral("-1"), QStringLiteral("The quantity cannot be negative")}}) {
        SCOPED_TRACE(typed.toStdString());
        field->setFocus();
        // The cases share one field, and a refused text stays in it. Without selecting it first,
        // the next text would be added to the old one, as in "107.5".
        field->selectAll();
        // The keys arrive one by one, so the field also passes through texts such as "7" and "7."
        // on the way to "7.5"; only the last state is checked.
        QTest::keyClicks(field, typed);
        EXPECT_EQ(error->text(), message);
        EXPECT_TRUE(error->isVisibleTo(sheet));
        EXPECT_EQ(field->text(), typed) << "what was typed stays to be mended";
        EXPECT_FALSE(sheet->approveButton()->isEnabled());
        // Rejecting needs no quantity, so a bad one must not stand in its way.
        EXPECT_TRUE(sheet->rejectButton()->isEnabled());
        EXPECT_TRUE(sheet->controller()->hasQuantityMessages());
    }
    test::saveScreenshot(*sheet, QStringLiteral("branch_order_review_refused_quantity"));

    field->selectAll();
    // A good quantity typed over the refused "-1" is enough to recover: the message goes, approval
    // is possible again and the controller holds 7.
    QTest::keyClicks(field, QStringLiteral("7"));
    EXPECT_FALSE(error->isVisibleTo(sheet));
    EXPECT_EQ(sheet->controller()->quantityOf(QStringLiteral("i1")), 7);
    ASSERT_TRUE(sheet->approveButton()->isEnabled());
    QPointer<BranchOrderReviewSheet> guard(sheet);
    QTest::mouseClick(sheet->approveButton(), Qt::LeftButton);
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    EXPECT_EQ(orderRow(QStringLiteral("o1")).status, QStringLiteral("completed"));
    // 10 reserved less 7 approved leaves 3, and 90 + 3 = 93.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 93) << "three of the ten reserved come back";
}

TEST_F(BranchOrdersScreenTest, AUserWithoutABranchIsNotOfferedTheReturnForm) {
    // An employee without a branch who may create sales: a request, but no return.
    signIn(test::anEmployee());
    // The grant is given to the user u1 alone and has to be stored before the screen is built, as
    // it is what brings the request form.
    runTask(db->insert(db->permissionGrants(),
                       db::PermissionGrantsCompanion::insert(QStringLiteral("g1"), QStringLiteral("b1"),
                                                             QStringLiteral("user"), QStringLiteral("u1"),
                                                             QStringLiteral("sales.create"))));
    BranchOrdersScreen screen(container);
    screen.resize(900, 700);
    screen.show();
    // The form is the sign that the permissions have been read. Checking for a missing return form
    // any sooner would pass merely because nothing was built yet.
    ASSERT_TRUE(waitUntil([&] { return screen.findChild<NewBranchOrderForm*>() != nullptr; }));
    // One more round of events, so that a return form about to be built would be there for the
    // next check to find.
    test::processEvents();
    EXPECT_EQ(screen.findChild<BranchReturnForm*>(), nullptr);
    bool told = false;
    // Looks for the message while the first tab is current, which finds it only outside the other
    // tabs: a page that is not current is hidden, and so isVisibleTo is false for what it holds.
    for (QLabel* label : screen.findChildren<QLabel*>()) {
        if (label->text() == branchReturnNeedsBranchMessage() && label->isVisibleTo(&screen)) told = true;
    }
    // Opens the returns tab and looks again, now with isVisible, which needs the label and its
    // parents up to the window to be shown. Either place will do for the message.
    screen.tabs()->setCurrentIndex(2);
    for (QLabel* label : screen.findChildren<QLabel*>()) {
        if (label->text() == branchReturnNeedsBranchMessage() && label->isVisible()) told = true;
    }
    EXPECT_TRUE(told);
}

TEST_F(BranchOrdersScreenTest, TheRouteBuildsThisScreen) {
    signIn(test::anAdmin());
    // The match is kept in a local because the page's context is given it along with the page;
    // both must be there while build runs.
    const RouteMatch match = appPages().match(QStringLiteral("/branches/orders"));
    const PageDefinition* page = appPages().find(QStringLiteral("/branches/orders"));
    ASSERT_NE(page, nullptr);
    // The widget is built without a parent, so the test has to own it.
    std::unique_ptr<QWidget> screen(page->build(PageContext{container, match, *page}));
    // The cast gives null for any other kind of widget, which is how a route bound to a different
    // page would show.
    EXPECT_NE(qobject_cast<BranchOrdersScreen*>(screen.get()), nullptr);
}

}  // namespace
}  // namespace vx
