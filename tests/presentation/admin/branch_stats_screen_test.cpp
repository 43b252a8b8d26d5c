// The branch statistics offscreen: the tiles of a branch's figures, their
// grid at a narrow and a wide width, a tile's details and the newest orders;
// an unknown branch ends the loading with its message.
#include "presentation/admin/branch_stats_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/products_table.h"
#include "presentation/kit/widgets/detail_page_stack.h"
#include "presentation/kit/widgets/message_bar.h"

#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Each test stores its rows first, then builds the screen from the shared container, shows it and
// waits for its controller to stop loading. Tiles are read only after that wait, because the
// figures arrive asynchronously.
class BranchStatsScreenTest : public test::AppContainerTest {
protected:
    // The base set-up comes first, since the container and the database used below come from it.
    // The admin is saved only once the session has loaded, so the save does not run alongside that
    // load.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
    }

    // Business and name are fixed; only the id and the main flag vary.
    void storeBranch(const QString& id, bool main) {
        db::BranchesCompanion extra;
        extra.isMain = main;
        extra.address = std::optional<QString>(QStringLiteral("Plot 4, Jinja Road"));
        extra.phone = std::optional<QString>(QStringLiteral("0772 100 200"));
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, QStringLiteral("b1"),
                                                                         QStringLiteral("kampala central"), extra)));
    }
    // Writes one order of br-1 at 09:minute UTC, so a higher minute means a newer order. Each
    // order is Mobile Money and paid, whatever its status. No total is set here, so amounts can
    // only come from the lines, given as quantity and whole unit price.
    void storeSale(const QString& id, const QString& status, int minute, std::vector<std::pair<qint64, qint64>> lines) {
        db::OrdersCompanion o;
        o.branchId = std::optional<QString>(QStringLiteral("br-1"));
        o.status = status;
        o.paymentMethod = std::optional<QString>(QStringLiteral("Mobile Money"));
        o.paymentStatus = QStringLiteral("paid");
        o.createdAt = QDateTime(QDate(2026, 7, 1), QTime(9, minute), Qt::UTC);
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(id, QStringLiteral("b1"), QStringLiteral("POS-") + id, o)));
        int k = 0;
        for (const auto& [quantity, price] : lines) {
            db::OrderItemsCompanion item;
            item.quantity = quantity;
            item.unitPrice = Money::fromWhole(price);
            // The line's id is the order's id followed by its index: s1 with two lines gives s10
            // and s11. Ids stay distinct while orders are short, but an eleventh line of s1 would
            // get s110, the same as the first line of s11.
            runTask(db->insert(db->orderItems(), db::OrderItemsCompanion::insert(id + QString::number(k++), id,
                                                                                 QStringLiteral("p1"),
                                                                                 QStringLiteral("Soap"), item)));
        }
    }
    // Returns the first tile with exactly this label, or null when there is none or the tiles are
    // not built yet.
    static StatTile* tileNamed(BranchStatsScreen& screen, const QString& label) {
        for (StatTile* tile : screen.tiles())
            if (tile->content().label == label) return tile;
        return nullptr;
    }
    // The first pass may post further layout work, which the second then handles; sizes read
    // before that could be the old ones.
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // A member is built before SetUp and outlives the test body, so the theme outlasts the
    // screens, which are locals of the tests.
    test::AppThemeScope theme;
};

TEST_F(BranchStatsScreenTest, TheFiguresShowAsTilesWithTheirDetailsAndTheNewestOrders) {
    storeBranch("br-1", true);
    // 2 × 1,500 + 1 × 250 = 3,250, the sum expected under both Total Sales and Mobile Money. The
    // other two orders have no lines: they add to the order counts but not to the amounts.
    storeSale("s1", "completed", 0, {{2, 1500}, {1, 250}});
    storeSale("s2", "pending", 5, {});
    storeSale("s3", "cancelled", 9, {});
    BranchStatsScreen screen(container, QStringLiteral("br-1"));
    screen.resize(1200, 800);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading(); }));
    ASSERT_EQ(screen.tiles().size(), 16u);
    const struct {
        const char* label;
        const char* value;
    } shown[] = {{"Total Sales", "3,250"}, {"Mobile Money", "3,250"}, {"Cash", "0"},      {"Bank", "0"},
                 {"Total Orders", "3"},    {"Pending", "1"},          {"Completed", "1"}, {"Cancelled", "1"},
                 {"Products", "0"},        {"Employees", "0"}};
    for (const auto& c : shown) {
        StatTile* tile = tileNamed(screen, QString::fromUtf8(c.label));
        ASSERT_NE(tile, nullptr) << c.label;
        EXPECT_EQ(tile->valueLabel()->text(), QString::fromUtf8(c.value)) << c.label;
        EXPECT_FALSE(tile->accessibleName().isEmpty());
    }
    ASSERT_NE(screen.recentOrders(), nullptr);
    // Each direct child is one order's line. A recursive search would also count the widgets
    // inside the lines.
    const auto lines = screen.recentOrders()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->accessibleName(), QStringLiteral("POS-s3"));  // newest first
    // Tiles twice as wide as high in four columns, 1.6 times in two.
    settle();
    // The same tile is measured again after the resize, so a change of columns has to move the
    // tiles and not rebuild them.
    StatTile* first = screen.tiles().front();
    EXPECT_EQ(screen.gridColumns(), 4);
    // The cast keeps the fraction: 279 / 140 in integers would be 1. The tolerance accepts 1.8 to
    // 2.2 here and 1.4 to 1.8 at the narrow width, so the two shapes stay apart.
    EXPECT_NEAR(double(first->width()) / first->height(), 2.0, 0.2);
    test::saveScreenshot(screen, QStringLiteral("branch-stats-wide"));
    screen.resize(400, 800);
    settle();
    EXPECT_EQ(screen.gridColumns(), 2);
    EXPECT_NEAR(double(first->width()) / first->height(), 1.6, 0.2);
    test::saveScreenshot(screen, QStringLiteral("branch-stats-narrow"));

    // A tile opens its details; its close button closes them.
    StatTile* total = tileNamed(screen, QStringLiteral("Total Sales"));
    QTest::mouseClick(total, Qt::LeftButton);
    auto* sheet = screen.findChild<StatDetailsSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    QStringList breakdown;
    // Only the amount labels carry an accessible name, so captions drop out. The comparison below
    // also fixes the order of the payment methods.
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (!label->accessibleName().isEmpty()) breakdown << label->accessibleName() + "=" + label->text();
    EXPECT_EQ(breakdown, (QStringList{"Cash=0", "Mobile Money=3,250", "Bank=0"}));
    test::saveScreenshot(*sheet, QStringLiteral("branch-stats-details"));
    // The pointer turns null when the sheet is destroyed, not when it is merely hidden. The wait
    // matters for the next step too: a sheet still alive could be the one that findChild returns
    // after the Enter key.
    QPointer<StatDetailsSheet> open(sheet);
    sheet->findChild<QToolButton*>(QStringLiteral("closeDetails"))->click();
    EXPECT_TRUE(waitUntil([&] { return open.isNull(); }));
    // Enter on a focused tile opens it as well.
    QTest::keyClick(tileNamed(screen, QStringLiteral("Products")), Qt::Key_Return);
    auto* products = screen.findChild<StatDetailsSheet*>();
    ASSERT_NE(products, nullptr);
    EXPECT_EQ(products->windowTitle(), QStringLiteral("Products"));
    products->reject();
}

TEST_F(BranchStatsScreenTest, AnUnknownBranchEndsTheLoadingWithItsMessageInRed) {
    BranchStatsScreen screen(container, QStringLiteral("elsewhere"));
    screen.resize(400, 600);
    screen.show();
    // No branch is stored, so this also proves that a failed load resets the loading flag.
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading(); }));
    EXPECT_EQ(screen.pageStack()->currentWidget(), screen.pageStack()->message());
    EXPECT_EQ(screen.pageStack()->message()->text(), QStringLiteral("Branch not found"));
    // The bar is waited for on its own, as it may not exist yet when loading ends; hence the null
    // test before its text is read.
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(&screen) && !MessageBar::find(&screen)->text().isEmpty(); }));
    EXPECT_EQ(MessageBar::find(&screen)->kind(), MessageKind::error);
    EXPECT_TRUE(screen.tiles().empty());
}

TEST_F(BranchStatsScreenTest, ABranchWithoutOrdersShowsNoRecentOrders) {
    storeBranch("br-1", false);
    BranchStatsScreen screen(container, QStringLiteral("br-1"));
    screen.resize(1200, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading(); }));
    EXPECT_EQ(screen.tiles().size(), 16u);
    // Without orders the section is absent altogether, while the tiles are still built and show
    // zero.
    EXPECT_EQ(screen.recentOrders(), nullptr);
    EXPECT_EQ(tileNamed(screen, QStringLiteral("Total Sales"))->valueLabel()->text(), QStringLiteral("0"));
}

TEST_F(BranchStatsScreenTest, AStockValueBeyondRangeShowsADashAndTheRestOfThePage) {
    storeBranch("br-1", false);
    storeSale("s1", "completed", 0, {{2, 1500}});
    db::ProductsCompanion huge;
    huge.branchId = std::optional<QString>(QStringLiteral("br-1"));
    // 999,999 × 900,000,000,000,000 is about 9 × 10^20, past the signed 64-bit limit of about 9.2
    // × 10^18. The price alone still fits, so only the product of the two goes out of range.
    huge.quantity = 999'999;
    huge.costPrice = Money::fromWhole(900'000'000'000'000);
    runTask(db->insert(db->products(), db::ProductsCompanion::insert(QStringLiteral("p1"), QStringLiteral("b1"),
                                                                     QStringLiteral("Gold"), huge)));
    BranchStatsScreen screen(container, QStringLiteral("br-1"));
    screen.resize(1200, 800);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading(); }));
    ASSERT_EQ(screen.tiles().size(), 16u);
    EXPECT_EQ(tileNamed(screen, QStringLiteral("Stock Value"))->valueLabel()->text(), QStringLiteral("\u2014"));
    // The sale's 2 × 1,500 is still added up: one figure out of range must not blank the others.
    EXPECT_EQ(tileNamed(screen, QStringLiteral("Total Sales"))->valueLabel()->text(), QStringLiteral("3,000"));
    EXPECT_EQ(tileNamed(screen, QStringLiteral("Products"))->valueLabel()->text(), QStringLiteral("1"));
    ASSERT_NE(screen.recentOrders(), nullptr);
    MessageBar* bar = MessageBar::find(&screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Some figures are too large to show."));
    // A warning and not an error, because the page itself has loaded.
    EXPECT_EQ(bar->kind(), MessageKind::warning);
    test::saveScreenshot(screen, QStringLiteral("branch-stats-beyond-range"));
}

}  // namespace
}  // namespace vx
