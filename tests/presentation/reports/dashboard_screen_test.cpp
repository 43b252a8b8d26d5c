// The dashboard offscreen: the loading state at once and the window's thread
// turning while the figures are read on the database's worker; the cards,
// the chart's points in words and the top products; the grid at 700 and 699
// pixels; a failure with "Retry"; the period chips and picked days; the
// figures kept until a committed write or a refresh, and read again when the
// page shows again after a write; the detail sheets.
#include "presentation/reports/dashboard_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/products_table.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/app_icons.h"

#include "app_test.h"
#include "manual_clock.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace vx {
namespace {

using reports::DashboardPeriod;
using test::runTask;
using test::waitUntil;

// Wednesday 13 May 2026, local time.
const QDateTime kNow(QDate(2026, 5, 13), QTime(15, 30), Qt::LocalTime);

class DashboardScreenTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        clock->setNow(kNow);
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
    }

    void storeSale(const QString& id, const QDateTime& at, qint64 quantity, qint64 price, qint64 discount = 0,
                   const QString& product = QStringLiteral("p1"), const QString& name = QStringLiteral("Soap")) {
        db::OrdersCompanion o;
        o.paymentStatus = QStringLiteral("paid");
        o.status = QStringLiteral("completed");
        o.discount = Money::fromWhole(discount);
        o.createdAt = at;
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(id, QStringLiteral("b1"), QStringLiteral("POS-") + id, o)));
        db::OrderItemsCompanion item;
        item.quantity = quantity;
        item.unitPrice = Money::fromWhole(price);
        runTask(db->insert(db->orderItems(), db::OrderItemsCompanion::insert(id + QStringLiteral("-1"), id, product, name, item)));
    }
    // The same sale written as another program would: committed, never announced.
    void storeSaleUnannounced(const QString& id, const QDateTime& at, qint64 quantity, qint64 price) {
        runTask(db->run([id, at, quantity, price](db::Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, order_number, status, payment_status, "
                                      "discount, created_at) VALUES (?1, 'b1', 'POS-' || ?1, 'completed', 'paid', 0, ?2)"),
                       {id, db::toSql(at)});
            ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, unit_price, "
                                      "quantity, cost_price) VALUES (?1 || '-1', ?1, 'p1', 'Soap', ?2, ?3, 0)"),
                       {id, price, quantity});
        }));
    }
    void storeProduct(const QString& id, const QString& name, qint64 quantity, qint64 minStock, qint64 cost) {
        db::ProductsCompanion p;
        p.quantity = quantity;
        p.minStock = minStock;
        p.costPrice = Money::fromWhole(cost);
        p.basePrice = Money::fromWhole(cost * 2);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, QStringLiteral("b1"), name, p)));
    }
    static QStackedWidget* stackOf(DashboardScreen& screen) { return screen.findChild<QStackedWidget*>(); }
    static bool ready(DashboardScreen& screen) {
        return screen.controller()->phase() == DashboardController::Phase::Ready;
    }
    static QString cardValue(DashboardScreen& screen, const QString& title) {
        for (DashboardCardTile* tile : screen.findChildren<DashboardCardTile*>())
            if (tile->card().title == title) return tile->card().value;
        return QStringLiteral("(no card)");
    }
    static DashboardCardTile* card(DashboardScreen& screen, const QString& title) {
        for (DashboardCardTile* tile : screen.findChildren<DashboardCardTile*>())
            if (tile->card().title == title) return tile;
        return nullptr;
    }

    test::AppThemeScope theme;
};

// The figures are read on the database's worker: between its reads the
// window's event loop turns, and meanwhile the page shows its loading state.
TEST_F(DashboardScreenTest, ThePageShowsAtOnceAndTheWindowsThreadTurnsWhileTheFiguresAreRead) {
    storeSale(QStringLiteral("s1"), kNow.addSecs(-3600), 2, 1500);
    std::mutex mutex;
    std::condition_variable turned;
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    std::atomic<int> loadingShown{0};
    QThread* const windowThread = QThread::currentThread();
    std::atomic<bool> onTheWindowsThread{false};
    std::atomic<int> reads{0};
    std::atomic<int> stalled{0};
    DashboardScreen* shown = nullptr;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (shown && stackOf(*shown)->currentIndex() == 0) ++loadingShown;
        std::lock_guard lock(mutex);
        ++turns;
        turned.notify_all();
    });
    reports::DashboardService::betweenReadsHook = [&] {
        if (QThread::currentThread() == windowThread) onTheWindowsThread = true;
        ++reads;
        std::unique_lock lock(mutex);
        const int seen = turns;
        // Two turns of the window's loop before the next read; the bound only
        // keeps a broken build from hanging.
        if (!turned.wait_for(lock, std::chrono::seconds(30), [&] { return turns >= seen + 2; })) ++stalled;
    };
    ticker.start();

    DashboardScreen screen(container);
    shown = &screen;
    // Before any event is handled, the page is there with its loading state.
    EXPECT_EQ(stackOf(screen)->currentIndex(), 0);
    EXPECT_NE(screen.findChild<QProgressBar*>(QStringLiteral("dashboardLoading")), nullptr);
    screen.resize(1000, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }, std::chrono::seconds(60)));
    reports::DashboardService::betweenReadsHook = nullptr;
    ticker.stop();

    EXPECT_FALSE(onTheWindowsThread);
    EXPECT_GE(reads.load(), 6);
    EXPECT_EQ(stalled.load(), 0);
    EXPECT_GE(loadingShown.load(), 2 * reads.load());
    EXPECT_EQ(stackOf(screen)->currentIndex(), 2);
    EXPECT_EQ(cardValue(screen, QStringLiteral("TOTAL SALES")), QStringLiteral("UGX 3,000"));
}

TEST_F(DashboardScreenTest, CardsChartAndTopProductsShowTheFiguresAndTheirWordsAtBothWidths) {
    storeSale(QStringLiteral("s1"), QDateTime(QDate(2026, 5, 11), QTime(9, 0)), 2, 1500, 500);
    storeSale(QStringLiteral("s2"), QDateTime(QDate(2026, 5, 12), QTime(9, 0)), 1, 400, 0, QStringLiteral("p2"),
              QStringLiteral("Salt"));
    storeProduct(QStringLiteral("p1"), QStringLiteral("Soap"), 40, 5, 1000);
    storeProduct(QStringLiteral("p2"), QStringLiteral("Sugar"), 3, 5, 1500);
    DashboardScreen screen(container);
    screen.resize(1200, 900);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));

    // The goods sold cost 2 x 1,000 + 1,500: a loss, shown with its sign.
    const struct {
        const char* title;
        const char* value;
    } cards[] = {{"TOTAL SALES", "UGX 2,900"},  {"TOTAL EXPENSES", "UGX 0"}, {"TOTAL PROFIT", "UGX -600"},
                 {"TOTAL DISCOUNT", "UGX 500"}, {"PRODUCTS", "2"},           {"SUPPLIER INVOICES", "UGX 0"},
                 {"DEBTORS", "UGX 0"},          {"ORDERS", "2"},             {"INVOICES", "0"},
                 {"STOCK VALUE", "UGX 44,500"}, {"TOP PRODUCTS", "2"},       {"LOW STOCK", "1"}};
    ASSERT_EQ(screen.findChildren<DashboardCardTile*>().size(), 12u);
    for (const auto& c : cards) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        EXPECT_EQ(cardValue(screen, title), QString::fromUtf8(c.value));
        // Every card but the period's orders and top products covers the
        // whole history, and says so.
        const bool ofThePeriod = title == "ORDERS" || title == "TOP PRODUCTS";
        DashboardCardTile* tile = card(screen, title);
        EXPECT_EQ(tile->card().allTime, !ofThePeriod);
        auto* tag = tile->findChild<QLabel*>(QStringLiteral("cardAllTime"));
        EXPECT_EQ(tag != nullptr, !ofThePeriod);
        if (tag) { EXPECT_EQ(tag->text(), QStringLiteral("All time")); }
        EXPECT_EQ(tile->accessibleDescription(),
                  ofThePeriod ? QString::fromUtf8(c.value) : QString::fromUtf8(c.value) + QStringLiteral(", all time"));
    }
    auto* chart = screen.findChild<QChartView*>(QStringLiteral("salesChartView"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->accessibleName(), QStringLiteral("Sales Overview"));
    EXPECT_EQ(chart->accessibleDescription(),
              QStringLiteral("Sales Overview: 11 May 2026, UGX 2,500; 12 May 2026, UGX 400"));
    auto* top = screen.findChild<QTableWidget*>(QStringLiteral("topProductsTable"));
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->rowCount(), 2);
    EXPECT_EQ(top->item(0, 0)->text(), QStringLiteral("Soap"));
    EXPECT_EQ(top->item(0, 1)->text(), QStringLiteral("2"));
    EXPECT_EQ(top->item(0, 2)->text(), QStringLiteral("UGX 3,000"));

    const auto rowWidths = [&] {
        test::processEvents();
        return card(screen, QStringLiteral("TOTAL SALES"))->size();
    };
    screen.resize(DashboardScreen::kWideCards, 900);
    const QSize wide = rowWidths();
    EXPECT_NEAR(double(wide.width()) / wide.height(), 2.2, 0.15);
    EXPECT_LT(chart->mapTo(&screen, QPoint(0, 0)).y(), top->mapTo(&screen, QPoint(0, 0)).y());  // chart above
    test::saveScreenshot(screen, QStringLiteral("dashboard-700"));
    screen.resize(DashboardScreen::kWideCards - 1, 900);
    EXPECT_EQ(rowWidths(), QSize(190, 112));
    test::saveScreenshot(screen, QStringLiteral("dashboard-699"));
    screen.resize(1280, 900);
    test::processEvents();
    EXPECT_LT(chart->mapTo(&screen, QPoint(0, 0)).x(), top->mapTo(&screen, QPoint(0, 0)).x());  // side by side
    test::saveScreenshot(screen, QStringLiteral("dashboard-1280"));
    screen.resize(480, 900);
    test::processEvents();
    test::saveScreenshot(screen, QStringLiteral("dashboard-480"));

    // The low-stock card opens its sheet: Sugar, 3 / 5, its value at cost, in red.
    QTest::keyClick(card(screen, QStringLiteral("LOW STOCK")), Qt::Key_Return);
    auto* sheet = screen.findChild<DashboardSheetDialog*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Low Stock"));
    ASSERT_NE(sheet->table(), nullptr);
    ASSERT_EQ(sheet->table()->rowCount(), 1);
    EXPECT_EQ(sheet->table()->item(0, 1)->text(), QStringLiteral("3 / 5"));
    EXPECT_EQ(sheet->table()->item(0, 2)->text(), QStringLiteral("UGX 4,500"));
    EXPECT_EQ(sheet->table()->item(0, 2)->foreground().color(), QColor(0xEF, 0x44, 0x44));
    QPointer<DashboardSheetDialog> closing(sheet);
    sheet->findChild<QToolButton*>(QStringLiteral("closeSheet"))->click();
    ASSERT_TRUE(waitUntil([&] { return closing.isNull(); }));
    // The discounts' sheet is read when it opens.
    QTest::mouseClick(card(screen, QStringLiteral("TOTAL DISCOUNT")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen.findChild<DashboardSheetDialog*>() != nullptr; }));
    auto* discounts = screen.findChild<DashboardSheetDialog*>();
    EXPECT_EQ(discounts->windowTitle(), QStringLiteral("Discounts: UGX 500"));
    ASSERT_EQ(discounts->table()->rowCount(), 1);
    EXPECT_EQ(discounts->table()->item(0, 0)->text(), QStringLiteral("Walk-in Customer"));
    discounts->reject();

    // A card of another page opens it on top of the dashboard.
    const struct {
        const char* title;
        const char* path;
    } pushes[] = {{"TOTAL SALES", "/transactions"}, {"TOTAL PROFIT", "/analytics/pnl"}, {"STOCK VALUE", "/products/stock"}};
    for (const auto& p : pushes) {
        QTest::keyClick(card(screen, QString::fromUtf8(p.title)), Qt::Key_Return);
        EXPECT_EQ(container.read(appRouterProvider).location(), QString::fromUtf8(p.path));
    }
}

// On a narrow window every card and the "To" button stand in sight: the
// cards fill as many columns of their width as fit, and the date buttons
// take a line of their own under the chips; nothing is left to a sideways
// scroll of its row.
TEST_F(DashboardScreenTest, AtFourHundredAndEightyEveryCardAndTheToButtonAreInSight) {
    storeSale(QStringLiteral("s1"), QDateTime(QDate(2026, 5, 11), QTime(9, 0)), 2, 1500);
    DashboardScreen screen(container);
    screen.resize(480, 900);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));
    test::processEvents();
    auto* figures = screen.findChild<QScrollArea*>(QStringLiteral("dashboardFigures"));
    ASSERT_NE(figures, nullptr);
    const QList<DashboardCardTile*> tiles = screen.findChildren<DashboardCardTile*>();
    ASSERT_EQ(tiles.size(), 12);
    for (DashboardCardTile* tile : tiles) {
        SCOPED_TRACE(tile->card().title.toStdString());
        EXPECT_EQ(tile->size(), QSize(190, 112));
        const QRect inPage(tile->mapTo(figures->viewport(), QPoint(0, 0)), tile->size());
        EXPECT_GE(inPage.left(), 0);
        EXPECT_LE(inPage.right(), figures->viewport()->width());
    }
    // Two columns, the first row's pair side by side.
    EXPECT_EQ(tiles[0]->y(), tiles[1]->y());
    EXPECT_LT(tiles[1]->y(), tiles[2]->y());
    for (const char* name : {"dashboardFrom", "dashboardTo", "dashboardRefresh"}) {
        auto* control = screen.findChild<QWidget*>(QString::fromUtf8(name));
        ASSERT_NE(control, nullptr);
        const QRect inWindow(control->mapTo(&screen, QPoint(0, 0)), control->size());
        EXPECT_TRUE(screen.rect().contains(inWindow)) << name;
    }
    for (QScrollArea* area : screen.findChildren<QScrollArea*>()) {
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << area->objectName().toStdString();
    }
    test::saveScreenshot(screen, QStringLiteral("dashboard-480-reachable"));
}

// A money figure is never cut: on a narrow window, and where four cards
// share a row, a long figure shows whole, smaller where it must, and every
// card stays in sight.
TEST_F(DashboardScreenTest, ALongFigureShowsWholeAtEveryWidth) {
    storeSale(QStringLiteral("s1"), QDateTime(QDate(2026, 5, 11), QTime(9, 0)), 1, 98'765'432'100);
    DashboardScreen screen(container);
    screen.resize(480, 900);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));
    auto* figures = screen.findChild<QScrollArea*>(QStringLiteral("dashboardFigures"));
    ASSERT_NE(figures, nullptr);
    for (const int width : {480, DashboardScreen::kWideCards - 1, DashboardScreen::kWideCards, 1280}) {
        SCOPED_TRACE(width);
        screen.resize(width, 900);
        test::processEvents();
        for (DashboardCardTile* tile : screen.findChildren<DashboardCardTile*>()) {
            SCOPED_TRACE(tile->card().title.toStdString());
            auto* value = tile->findChild<QLabel*>(QStringLiteral("cardValue"));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->text(), tile->card().value);
            EXPECT_LE(value->fontMetrics().horizontalAdvance(value->text()), value->contentsRect().width());
            EXPECT_TRUE(tile->rect().contains(QRect(value->mapTo(tile, QPoint(0, 0)), value->size())));
            const QRect inPage(tile->mapTo(figures->viewport(), QPoint(0, 0)), tile->size());
            EXPECT_GE(inPage.left(), 0);
            EXPECT_LE(inPage.right(), figures->viewport()->width());
        }
    }
    EXPECT_EQ(cardValue(screen, QStringLiteral("TOTAL SALES")), QStringLiteral("UGX 98,765,432,100"));
    screen.resize(480, 900);
    test::processEvents();
    test::saveScreenshot(screen, QStringLiteral("dashboard-480-long-figure"));
}

// The arrow between the period's first and last day points the way the
// page reads: to the left right to left, and it turns with the page.
TEST_F(DashboardScreenTest, TheArrowBetweenTheDatesPointsTheWayThePageReads) {
    DashboardScreen screen(container);
    screen.resize(800, 600);
    screen.show();
    auto* arrow = screen.findChild<QLabel*>(QStringLiteral("dashboardRangeArrow"));
    ASSERT_NE(arrow, nullptr);
    const auto drawn = [](AppIcon icon) { return appIcon(icon, QColor(0xCB, 0xD5, 0xE1), 14).pixmap(14).toImage(); };
    ASSERT_NE(drawn(AppIcon::ArrowForward), drawn(AppIcon::ArrowBack));
    auto* from = screen.findChild<QPushButton*>(QStringLiteral("dashboardFrom"));
    auto* to = screen.findChild<QPushButton*>(QStringLiteral("dashboardTo"));
    const struct {
        Qt::LayoutDirection direction;
        AppIcon icon;
    } cases[] = {{Qt::LeftToRight, AppIcon::ArrowForward},
                 {Qt::RightToLeft, AppIcon::ArrowBack},
                 {Qt::LeftToRight, AppIcon::ArrowForward}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.direction));
        screen.setLayoutDirection(c.direction);
        test::processEvents();
        EXPECT_EQ(arrow->pixmap().toImage(), drawn(c.icon));
        // It stands between the two dates, from the first day to the last.
        const int fromX = from->mapTo(&screen, QPoint(0, 0)).x();
        const int toX = to->mapTo(&screen, QPoint(0, 0)).x();
        const int arrowX = arrow->mapTo(&screen, QPoint(0, 0)).x();
        if (c.direction == Qt::RightToLeft) {
            EXPECT_GT(fromX, arrowX);
            EXPECT_GT(arrowX, toX);
        } else {
            EXPECT_LT(fromX, arrowX);
            EXPECT_LT(arrowX, toX);
        }
    }
}

// Counts the layout work a widget is given: its resizes and layout requests.
class LayoutPasses : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) ++count;
        return QObject::eventFilter(watched, event);
    }
};

// The cards' height follows their width, and the page's scroll bar, which
// comes and goes with the page's height, takes width from them: laid out for
// the width the bar leaves, the rows grew and shrank for ever at the heights
// where the bar shows for one layout and not for the next. At every window
// height around the page's own, the layout comes to rest once the window has
// been laid out, and the event loop then lays nothing out again.
TEST_F(DashboardScreenTest, TheLayoutComesToRestAtEveryHeight) {
    storeSale(QStringLiteral("s1"), QDateTime(QDate(2026, 5, 11), QTime(9, 0)), 2, 1500);
    DashboardScreen screen(container);
    screen.resize(1000, 2000);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));
    test::processEvents();
    auto* figures = screen.findChild<QScrollArea*>(QStringLiteral("dashboardFigures"));
    ASSERT_NE(figures, nullptr);
    QWidget* page = figures->widget();
    const int pageHeight = page->sizeHint().height();
    const int around = screen.height() - figures->height();
    LayoutPasses passes;
    page->installEventFilter(&passes);
    for (DashboardCardTile* tile : screen.findChildren<DashboardCardTile*>()) tile->installEventFilter(&passes);
    for (int height = pageHeight - 12; height <= pageHeight + 12; ++height) {
        screen.resize(1000, around + height);
        test::processEvents();
        passes.count = 0;
        test::processEvents(20);
        EXPECT_EQ(passes.count, 0) << "with " << height << " px for a page of " << pageHeight;
    }
}

TEST_F(DashboardScreenTest, AFailedReadShowsItsWordsWithRetryAndRetryReadsAgain) {
    runTask(container.read(sessionNotifierProvider).save(test::anEmployee().branch(QStringLiteral("br-1"))));
    DashboardScreen screen(container);
    screen.resize(800, 600);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.controller()->phase() == DashboardController::Phase::Failed; }));
    EXPECT_EQ(stackOf(screen)->currentIndex(), 1);
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("dashboardError"))->text(),
              QStringLiteral("You do not have permission to view reports."));
    test::saveScreenshot(screen, QStringLiteral("dashboard-failed"));
    runTask(db->insert(db->permissionGrants(), db::PermissionGrantsCompanion::insert(
                                                   QStringLiteral("g1"), QStringLiteral("b1"), QStringLiteral("user"),
                                                   QStringLiteral("u1"), QStringLiteral("reports.view"))));
    screen.findChild<QPushButton*>(QStringLiteral("dashboardRetry"))->click();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));
    EXPECT_EQ(cardValue(screen, QStringLiteral("TOTAL SALES")), QStringLiteral("UGX 0"));
}

TEST_F(DashboardScreenTest, ChipsAndPickedDaysChooseThePeriodAndFiguresStayUntilARefresh) {
    storeSale(QStringLiteral("s1"), QDateTime(QDate(2026, 5, 11), QTime(9, 0)), 1, 100);
    storeSale(QStringLiteral("s2"), QDateTime(QDate(2026, 4, 30), QTime(9, 0)), 1, 100);
    DashboardScreen screen(container);
    screen.show();
    DashboardController& c = *screen.controller();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));
    // At first this month, its chip highlighted, its days on the buttons.
    EXPECT_EQ(c.filter().period, DashboardPeriod::ThisMonth);
    const auto chip = [&](const char* label) {
        for (QPushButton* b : screen.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(label)) return b;
        return static_cast<QPushButton*>(nullptr);
    };
    EXPECT_TRUE(chip("This Month")->isChecked());
    EXPECT_EQ(screen.findChild<QPushButton*>(QStringLiteral("dashboardFrom"))->text(), QStringLiteral("05/01/26"));
    EXPECT_EQ(screen.findChild<QPushButton*>(QStringLiteral("dashboardTo"))->text(), QStringLiteral("05/13/26"));
    EXPECT_EQ(c.figures()->orderCount, 1);

    chip("This Year")->click();
    ASSERT_TRUE(waitUntil([&] { return ready(screen) && c.filter().period == DashboardPeriod::ThisYear; }));
    EXPECT_TRUE(chip("This Year")->isChecked());
    EXPECT_FALSE(chip("This Month")->isChecked());
    EXPECT_EQ(c.figures()->orderCount, 2);

    // A picked day makes the period custom: no chip is highlighted.
    runTask(c.pickFrom(QDate(2026, 4, 30)));
    runTask(c.pickTo(QDate(2026, 4, 30)));
    EXPECT_EQ(c.filter().period, DashboardPeriod::Custom);
    for (const char* label : {"Today", "This Week", "This Month", "This Year"}) EXPECT_FALSE(chip(label)->isChecked());
    EXPECT_EQ(c.figures()->orderCount, 1);  // the whole of 30 April

    // Kept until a committed write to their rows, or a refresh: a sale the
    // database did not announce (another program's) shows after a refresh.
    storeSaleUnannounced(QStringLiteral("s3"), QDateTime(QDate(2026, 4, 30), QTime(22, 0)), 1, 100);
    runTask(c.pickTo(QDate(2026, 4, 30)));
    EXPECT_EQ(c.figures()->orderCount, 1);
    screen.findChild<QToolButton*>(QStringLiteral("dashboardRefresh"))->click();
    ASSERT_TRUE(waitUntil([&] { return ready(screen) && c.figures()->orderCount == 2; }));
    storeSale(QStringLiteral("s4"), QDateTime(QDate(2026, 4, 30), QTime(23, 0)), 1, 100);
    runTask(c.pickTo(QDate(2026, 4, 30)));
    EXPECT_EQ(c.figures()->orderCount, 3);

    // The filter outlives the page, and so do its figures.
    DashboardScreen again(container);
    EXPECT_EQ(again.controller()->filter().period, DashboardPeriod::Custom);
    EXPECT_TRUE(ready(again));
}

// Back on the dashboard after a sale committed while another page showed:
// the page reads again and shows the sale in its total, its orders and its
// top products. Shown again with nothing written, it reads nothing and
// never shows its loading state.
TEST_F(DashboardScreenTest, BackOnThePageAfterASaleItShowsTheSaleAndWithoutAWriteReadsNothing) {
    storeSale(QStringLiteral("s1"), QDateTime(QDate(2026, 5, 11), QTime(9, 0)), 2, 100);
    DashboardScreen screen(container);
    screen.show();
    DashboardController& c = *screen.controller();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));
    EXPECT_EQ(cardValue(screen, QStringLiteral("TOTAL SALES")), QStringLiteral("UGX 200"));
    const reports::DashboardFigures* first = c.figures();

    int loadings = 0;
    QObject::connect(&c, &DashboardController::changed, &screen, [&] {
        if (c.phase() == DashboardController::Phase::Loading) ++loadings;
    });
    screen.hide();
    screen.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(loadings, 0);
    EXPECT_EQ(c.figures(), first);

    screen.hide();
    storeSale(QStringLiteral("s2"), QDateTime(QDate(2026, 5, 13), QTime(10, 0)), 5, 30, 0, QStringLiteral("p2"),
              QStringLiteral("Salt"));
    EXPECT_FALSE(c.figuresCurrent());
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return ready(screen) && c.figures() != first; }));
    EXPECT_EQ(loadings, 1);
    EXPECT_EQ(cardValue(screen, QStringLiteral("TOTAL SALES")), QStringLiteral("UGX 350"));
    EXPECT_EQ(cardValue(screen, QStringLiteral("ORDERS")), QStringLiteral("2"));
    const std::vector<QStringList> rows = c.topProductsSheet().rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("Salt"), QStringLiteral("5"), QStringLiteral("UGX 150")}));
    EXPECT_EQ(rows[1].at(0), QStringLiteral("Soap"));
}

// Once the figures show, the months of the year before this one are worked
// out on the worker, so that "This Year" finds them ready.
TEST_F(DashboardScreenTest, TheYearsPastMonthsAreWorkedOutWhileTheFiguresAreLookedAt) {
    storeSale(QStringLiteral("s1"), QDateTime(QDate(2026, 3, 11), QTime(9, 0)), 2, 100);
    DashboardScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));
    const auto months = [this] {
        return runTask(db->run([](db::Executor& ex) {
            QStringList kept;
            ex.forEachRow(QStringLiteral("SELECT month FROM sales_product_months WHERE product_id = '' ORDER BY month"),
                          {}, [&](db::ResultRow&& r) { kept << db::readText(r.at(0)); });
            return kept;
        }));
    };
    const auto& state = container.read(reports::dashboardStateProvider);
    ASSERT_TRUE(waitUntil([&] { return !*state.workingAhead(); }));
    // January to April whole, and May, the current month, as its part.
    EXPECT_EQ(months(), QStringList({"2026-01", "2026-02", "2026-03", "2026-04", "2026-05~"}));
}

// "This Year" after a download: its months still to be worked out, the
// other figures show first, the top products' card and table say so, and the
// products follow.
TEST_F(DashboardScreenTest, TheTopProductsFollowTheOtherFiguresWhileTheYearsMonthsAreWorkedOut) {
    storeSale(QStringLiteral("s1"), QDateTime(QDate(2026, 1, 11), QTime(9, 0)), 2, 100);
    storeSale(QStringLiteral("s2"), QDateTime(QDate(2026, 3, 11), QTime(9, 0)), 5, 10, 0, QStringLiteral("p2"),
              QStringLiteral("Salt"));
    DashboardScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));
    ASSERT_TRUE(waitUntil([&] { return !*container.read(reports::dashboardStateProvider).workingAhead(); }));
    // What the month's reading worked out ahead goes, as a download's rows drop it.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DELETE FROM sales_product_months")); }));
    container.read(reports::dashboardStateProvider).dropAll();

    // The top products' card at each change, and whether the page (drawn
    // before this hears of it) says they are being worked out.
    QStringList shown;
    QStringList heard;
    QObject::connect(screen.controller(), &DashboardController::changed, &screen, [&] {
        for (const DashboardCard& c : screen.controller()->cards()) {
            if (c.title != QLatin1String("TOP PRODUCTS")) continue;
            const bool saysSo = screen.findChild<QLabel*>(QStringLiteral("topProductsFollow")) != nullptr;
            shown << c.value + (saysSo ? QStringLiteral(", working out") : QString());
            // A screen reader hears words, not the dots.
            if (DashboardCardTile* tile = card(screen, c.title)) heard << tile->accessibleDescription();
        }
    });
    runTask(screen.controller()->choosePeriod(DashboardPeriod::ThisYear));
    EXPECT_EQ(shown, (QStringList{"…, working out", "2"}));
    EXPECT_EQ(heard, (QStringList{"Being worked out", "2"}));
    ASSERT_NE(screen.findChild<QTableWidget*>(QStringLiteral("topProductsTable")), nullptr);
    const std::vector<QStringList> rows = screen.controller()->topProductsSheet().rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(0), QStringLiteral("Salt"));
    EXPECT_EQ(cardValue(screen, QStringLiteral("ORDERS")), QStringLiteral("2"));
}

// A sale committed while the page reads its figures, its announcement heard
// after the first of the two reads (the figures, then the top products that
// follow them): the page shows what it read, but those figures are not
// current, and once the page shows again it reads them all anew.
TEST_F(DashboardScreenTest, ASaleCommittedWhileTheFiguresAreReadIsShownWhenThePageShowsAgain) {
    storeSale(QStringLiteral("s1"), QDateTime(QDate(2026, 1, 11), QTime(9, 0)), 2, 100);
    storeSale(QStringLiteral("s2"), QDateTime(QDate(2026, 3, 11), QTime(9, 0)), 5, 10, 0, QStringLiteral("p2"),
              QStringLiteral("Salt"));
    DashboardScreen screen(container);
    screen.show();
    DashboardController& c = *screen.controller();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));
    ASSERT_TRUE(waitUntil([&] { return !*container.read(reports::dashboardStateProvider).workingAhead(); }));
    // The year's months to work out again, so that its top products follow.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DELETE FROM sales_product_months")); }));
    container.read(reports::dashboardStateProvider).dropAll();

    // At the first read's first step, the window's thread is asked to sell:
    // the sale reaches the worker after that read and before the products'.
    std::optional<QCoro::Task<void>> selling;
    std::atomic<bool> asked{false};
    reports::DashboardService::betweenReadsHook = [&] {
        if (asked.exchange(true)) return;
        QMetaObject::invokeMethod(
            &screen,
            [&] {
                db::OrdersCompanion o;
                o.paymentStatus = QStringLiteral("paid");
                o.status = QStringLiteral("completed");
                o.createdAt = QDateTime(QDate(2026, 2, 11), QTime(9, 0));
                db::OrderItemsCompanion item;
                item.quantity = 3;
                item.unitPrice = Money::fromWhole(100);
                selling.emplace(db->transaction(
                    [orders = db->orders(), items = db->orderItems(),
                     order = db::OrdersCompanion::insert(QStringLiteral("s3"), QStringLiteral("b1"),
                                                         QStringLiteral("POS-s3"), o),
                     line = db::OrderItemsCompanion::insert(QStringLiteral("s3-1"), QStringLiteral("s3"),
                                                            QStringLiteral("p1"), QStringLiteral("Soap"),
                                                            item)](db::Executor& ex) {
                        ex.insert(orders, order);
                        ex.insert(items, line);
                    }));
            },
            Qt::QueuedConnection);
    };
    runTask(c.choosePeriod(DashboardPeriod::ThisYear));
    reports::DashboardService::betweenReadsHook = nullptr;
    ASSERT_TRUE(selling.has_value());
    runTask(std::move(*selling));
    ASSERT_TRUE(ready(screen));
    EXPECT_EQ(cardValue(screen, QStringLiteral("TOTAL SALES")), QStringLiteral("UGX 250"));  // read before the sale
    EXPECT_FALSE(c.figuresCurrent());

    const reports::DashboardFigures* stale = c.figures();
    screen.hide();
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return ready(screen) && c.figures() != stale && !c.figures()->topProductsFollow; }));
    EXPECT_EQ(cardValue(screen, QStringLiteral("TOTAL SALES")), QStringLiteral("UGX 550"));
    EXPECT_EQ(cardValue(screen, QStringLiteral("ORDERS")), QStringLiteral("3"));
    EXPECT_TRUE(c.figuresCurrent());
}

// The chart's axis is time: every day of the period stands at its date, a
// day without sales at 0, and the bottom labels every k-th day. The amounts'
// labels separate thousands; a year's days are drawn at once, not animated.
TEST_F(DashboardScreenTest, TheChartRunsOnTimeWithEveryDayOfThePeriod) {
    const struct {
        int points;
        int step;
    } steps[] = {{1, 1}, {8, 1}, {9, 2}, {12, 2}, {13, 3}, {30, 5}, {31, 6}};
    for (const auto& s : steps) EXPECT_EQ(DashboardController::chartLabelStep(s.points), s.step) << s.points;

    // Sales on 1, 2 and 4 May, nothing on 3 May nor since; one of 12,345.
    storeSale(QStringLiteral("d1"), QDateTime(QDate(2026, 5, 1), QTime(12, 0)), 1, 10);
    storeSale(QStringLiteral("d2"), QDateTime(QDate(2026, 5, 2), QTime(12, 0)), 3, 4115);
    storeSale(QStringLiteral("d4"), QDateTime(QDate(2026, 5, 4), QTime(12, 0)), 1, 40);
    DashboardScreen screen(container);
    screen.resize(1000, 800);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return ready(screen); }));
    DashboardController& c = *screen.controller();
    // This month: 1 to 13 May, thirteen days, labelled every third day.
    const std::vector<DashboardController::ChartDay> days = c.chartDays();
    ASSERT_EQ(days.size(), 13u);
    EXPECT_EQ(days[0], (DashboardController::ChartDay{QDate(2026, 5, 1), 10}));
    EXPECT_EQ(days[1], (DashboardController::ChartDay{QDate(2026, 5, 2), 12345}));
    EXPECT_EQ(days[2], (DashboardController::ChartDay{QDate(2026, 5, 3), 0}));
    EXPECT_EQ(days[3], (DashboardController::ChartDay{QDate(2026, 5, 4), 40}));
    EXPECT_EQ(days[12], (DashboardController::ChartDay{QDate(2026, 5, 13), 0}));
    EXPECT_EQ(c.chartTickDays(), (QList<QDate>{QDate(2026, 5, 1), QDate(2026, 5, 4), QDate(2026, 5, 7),
                                               QDate(2026, 5, 10), QDate(2026, 5, 13)}));

    auto* view = screen.findChild<QChartView*>(QStringLiteral("salesChartView"));
    ASSERT_NE(view, nullptr);
    auto* time = qobject_cast<QDateTimeAxis*>(view->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->format(), QStringLiteral("MM-dd"));
    EXPECT_EQ(time->tickCount(), 5);
    EXPECT_EQ(time->min().date(), QDate(2026, 5, 1));
    EXPECT_EQ(time->max().date(), QDate(2026, 5, 13));
    auto* area = qobject_cast<QAreaSeries*>(view->chart()->series().value(0));
    ASSERT_NE(area, nullptr);
    const QList<QPointF> points = area->upperSeries()->points();
    ASSERT_EQ(points.size(), 13);
    // Each point at its day, a day apart, 3 May at 0.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(points[2].x())).date(), QDate(2026, 5, 3));
    EXPECT_EQ(points[2].y(), 0.0);
    EXPECT_EQ(qint64(points[3].x() - points[2].x()), qint64(24 * 3600 * 1000));
    auto* amounts = qobject_cast<QCategoryAxis*>(view->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(amounts, nullptr);
    EXPECT_TRUE(amounts->categoriesLabels().contains(QStringLiteral("UGX 10,000"))) << amounts->categoriesLabels().join(u'|').toStdString();
    EXPECT_EQ(view->chart()->animationOptions(), QChart::SeriesAnimations);

    // A year's 133 days (to 13 May) are drawn at once.
    runTask(c.choosePeriod(DashboardPeriod::ThisYear));
    auto* yearView = screen.findChild<QChartView*>(QStringLiteral("salesChartView"));
    ASSERT_NE(yearView, nullptr);
    EXPECT_EQ(c.chartDays().size(), 133u);
    EXPECT_EQ(yearView->chart()->animationOptions(), QChart::NoAnimation);
    test::saveScreenshot(screen, QStringLiteral("dashboard-chart-year"));

    // One day alone: the days either side of it are labelled too.
    runTask(c.pickFrom(QDate(2026, 5, 2)));
    runTask(c.pickTo(QDate(2026, 5, 2)));
    EXPECT_EQ(c.chartDays(), (std::vector<DashboardController::ChartDay>{{QDate(2026, 5, 2), 12345}}));
    EXPECT_EQ(c.chartTickDays(), (QList<QDate>{QDate(2026, 5, 1), QDate(2026, 5, 2), QDate(2026, 5, 3)}));

    runTask(screen.controller()->choosePeriod(DashboardPeriod::Today));
    EXPECT_NE(screen.findChild<QLabel*>(QStringLiteral("noSalesData")), nullptr);
    EXPECT_NE(screen.findChild<QLabel*>(QStringLiteral("noSalesYet")), nullptr);
    EXPECT_EQ(cardValue(screen, QStringLiteral("TOP PRODUCTS")), QStringLiteral("0"));
    EXPECT_EQ(screen.controller()->chartDescription(), QStringLiteral("No sales data"));
    QTest::keyClick(card(screen, QStringLiteral("TOTAL DISCOUNT")), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return screen.findChild<DashboardSheetDialog*>() != nullptr; }));
    auto* sheet = screen.findChild<DashboardSheetDialog*>();
    EXPECT_EQ(sheet->table(), nullptr);
    bool saysNone = false;
    for (QLabel* label : sheet->findChildren<QLabel*>()) saysNone |= label->text() == "No discounts in this period";
    EXPECT_TRUE(saysNone);
    sheet->reject();
}

}  // namespace
}  // namespace vx
