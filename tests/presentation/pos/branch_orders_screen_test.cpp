// The branch orders screen driven as a person would, offscreen: the main
// branch approves a request, a branch cancels its own.
#include "presentation/pos/branch_orders_screen.h"

#include "presentation/kit/router/app_pages.h"
#include "presentation/pos/branch_order_forms.h"
#include "presentation/pos/branch_order_list_model.h"
#include "presentation/pos/branch_order_review_sheet.h"

#include "branch_orders_support.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

class BranchOrdersScreenTest : public test::BranchOrdersTest {
protected:
    // The review sheet open over the screen, once its items are shown.
    BranchOrderReviewSheet* openSheet(BranchOrdersScreen& screen, BranchOrderListPanel& list, int row) {
        const QModelIndex index = list.model()->index(row);
        QTest::mouseClick(list.view()->viewport(), Qt::LeftButton, {}, list.view()->visualRect(index).center());
        BranchOrderReviewSheet* sheet = screen.findChild<BranchOrderReviewSheet*>();
        EXPECT_TRUE(sheet);
        if (sheet) EXPECT_TRUE(waitUntil([&] { return !sheet->controller()->loading(); }));
        return sheet;
    }

    test::AppThemeScope theme;
};

TEST_F(BranchOrdersScreenTest, TheMainBranchApprovesARequest) {
    signIn(test::anAdmin());
    test::storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Widget"), 90);
    test::storePosTier(*db, QStringLiteral("t1"), QStringLiteral("p1"), 1, std::nullopt, 500);
    storeOrder("o1", "BORD-1741000000000", "pending", false, "br-2", "u2", 1, true);
    storeItem("i1", "o1", "p1", "Widget", 10);
    storeOrder("o2", "BORD-1740000000000", "completed", false, "br-2", "u2", 0);
    storeOrder("o3", "RET-1741000500000", "pending", true, "br-2", "u2", 2);

    BranchOrdersScreen screen(container);
    screen.resize(1000, 700);
    screen.show();
    BranchOrderListPanel& list = *screen.requestsList();
    ASSERT_TRUE(waitUntil([&] { return list.page() == 3 && !screen.badgeText().isEmpty(); }));
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("Branch Orders"));
    EXPECT_FALSE(screen.homeButton()->isVisibleTo(&screen));
    EXPECT_EQ(screen.badgeText(), QStringLiteral("1"));
    EXPECT_EQ(screen.tabs()->tabText(1), QStringLiteral("New Order"));
    ASSERT_TRUE(waitUntil([&] {
        return list.model()->data(list.model()->index(0), BranchOrderListModel::BranchLabelRole).toString() ==
               QStringLiteral("Kampala Road");
    }));
    test::saveScreenshot(screen, QStringLiteral("branch_orders_wide"));
    screen.resize(420, 700);
    test::saveScreenshot(screen, QStringLiteral("branch_orders_narrow"));
    screen.tabs()->setCurrentIndex(1);
    EXPECT_TRUE(screen.tabs()->currentWidget()->findChild<QLabel*>());
    EXPECT_EQ(screen.tabs()->currentWidget()->findChild<QLabel*>()->text(),
              QStringLiteral("Orders are created by branch users."));
    screen.tabs()->setCurrentIndex(0);
    screen.resize(1000, 700);

    BranchOrderReviewSheet* sheet = openSheet(screen, list, 0);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->approveButton());
    EXPECT_FALSE(sheet->cancelButton());
    EXPECT_EQ(sheet->grandTotalLabel()->text(), Fmt::of(container).money(Money::fromWhole(5000)));
    QToolButton* fewer = nullptr;
    for (QToolButton* b : sheet->findChildren<QToolButton*>()) {
        if (b->accessibleName() == QStringLiteral("Fewer of Widget")) fewer = b;
    }
    ASSERT_TRUE(fewer);
    QTest::mouseClick(fewer, Qt::LeftButton);
    QApplication::processEvents();
    test::saveScreenshot(*sheet, QStringLiteral("branch_order_review_wide"));
    sheet->resize(360, 600);
    test::saveScreenshot(*sheet, QStringLiteral("branch_order_review_narrow"));

    QPointer<BranchOrderReviewSheet> guard(sheet);
    QTest::mouseClick(sheet->approveButton(), Qt::LeftButton);
    clock->advance(std::chrono::seconds(1));  // the refresh's synchronisation, offline
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    EXPECT_EQ(orderRow(QStringLiteral("o1")).status, QStringLiteral("completed"));
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 91) << "one of the ten reserved comes back";
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return screen.badgeText().isEmpty() && list.page() == 3; }));
    EXPECT_EQ(list.model()->orderAt(0).status, QStringLiteral("completed"));
}

TEST_F(BranchOrdersScreenTest, ABranchCancelsItsOwnRequestAndSeesTheFormsLayout) {
    // An administrator of a branch that is not main works as a branch user.
    signIn(test::anAdmin().branch(QStringLiteral("br-2")));
    test::storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Widget"), 90);
    storeOrder("o1", "BORD-1741000000000", "pending", false, "br-2", "u1", 1, true);
    storeItem("i1", "o1", "p1", "Widget", 10);

    BranchOrdersScreen screen(container);
    screen.resize(900, 700);
    screen.show();
    BranchOrderListPanel& list = *screen.requestsList();
    ASSERT_TRUE(waitUntil([&] { return list.page() == 3; }));
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("My Orders"));
    EXPECT_TRUE(screen.homeButton()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.bell()->isVisibleTo(&screen));
    auto* requestForm = screen.findChild<NewBranchOrderForm*>();
    auto* returnForm = screen.findChild<BranchReturnForm*>();
    ASSERT_TRUE(requestForm);
    ASSERT_TRUE(returnForm);
    EXPECT_EQ(screen.returnsList()->height(), 240);

    screen.tabs()->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([&] { return screen.returnsList()->page() == 2; }));
    EXPECT_EQ(screen.returnsList()->emptyTitle(), QStringLiteral("No returns yet"));
    EXPECT_EQ(screen.returnsList()->emptySubtitle(), QStringLiteral("Submitted returns will appear here"));
    emit returnForm->submitted();
    EXPECT_EQ(screen.tabs()->currentIndex(), 2) << "a return keeps its tab";
    emit requestForm->submitted();
    EXPECT_EQ(screen.tabs()->currentIndex(), 0) << "a request shows the orders";
    ASSERT_TRUE(waitUntil([&] { return list.page() == 3; }));

    BranchOrderReviewSheet* sheet = openSheet(screen, list, 0);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->approveButton());
    ASSERT_TRUE(sheet->cancelButton());
    QPointer<BranchOrderReviewSheet> guard(sheet);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    EXPECT_EQ(orderRow(QStringLiteral("o1")).status, QStringLiteral("cancelled"));
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 100) << "the reservation comes back";
}

TEST_F(BranchOrdersScreenTest, TheRouteBuildsThisScreen) {
    signIn(test::anAdmin());
    const RouteMatch match = appPages().match(QStringLiteral("/branches/orders"));
    const PageDefinition* page = appPages().find(QStringLiteral("/branches/orders"));
    ASSERT_NE(page, nullptr);
    std::unique_ptr<QWidget> screen(page->build(PageContext{container, match, *page}));
    EXPECT_NE(qobject_cast<BranchOrdersScreen*>(screen.get()), nullptr);
}

}  // namespace
}  // namespace vx
