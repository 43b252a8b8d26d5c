// The inventory hub, the scrapped items and the planning pages, offscreen.
#include "presentation/products/inventory_screen.h"
#include "presentation/products/new_inventory_screen.h"
#include "presentation/products/scrapped_inventory_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/paged_table.h"

#include "app_test.h"
#include "session_builder.h"
#include "test_support.h"
#include "widget_support.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimeZone>

#include <memory>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Each test writes rows and a session into the app container, builds one inventory screen over it
// and reads back what its widgets show. The screens load by themselves after they are shown, so
// the tests wait on visible results before checking them. The fixture owns the current screen and
// the tests hold only a plain pointer to it. Card clicks are judged by the router's location,
// since the shown screen itself stays in place.
class InventoryScreensTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        waitForSessionLoaded();
    }
    void TearDown() override {
        // The screen was built over the container, so it goes before the base class tears down.
        // Left to the member's destructor, it would still be alive during that.
        screen.reset();
        AppContainerTest::TearDown();
    }
    void signIn(AppSession session) { runTask(container.read(sessionNotifierProvider).save(std::move(session))); }
    // The key is both the first and the last value of the row, so different keys give different
    // rows. A hub already on screen picks the new grant up by itself.
    void grant(const char* key) {
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QString::fromLatin1(key), "b1", "user", "u1", key)));
    }
    // No status is given, so the request counts as pending by the table's own default.
    void pendingRequest(const char* id) {
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(id, "b1", QStringLiteral("BORD-") + id)));
    }
    // The plain pointer is taken before ownership moves to the fixture. A second call destroys the
    // screen shown before, and pointers to that one must not be used any more.
    template <class Screen>
    Screen* show(std::unique_ptr<Screen> made, int width) {
        Screen* raw = made.get();
        screen = std::move(made);
        screen->resize(width, 900);
        screen->show();
        test::processEvents();
        return raw;
    }
    // Gives an empty list while the hub has no grid, so it can be polled from the start. The
    // labels keep the order of the cards.
    static QStringList cardLabels(InventoryScreen* hub) {
        QStringList out;
        if (!hub->grid()) return out;
        for (AppMenuCard* card : hub->grid()->cards()) out << card->entry().label;
        return out;
    }
    AppRouter& router() { return container.read(appRouterProvider); }

    test::AppThemeScope theme;
    std::unique_ptr<QWidget> screen;
};

TEST_F(InventoryScreensTest, HubShowsTheAreasTheUserMayOpenAndOpensOne) {
    signIn(test::anEmployee().branch(QStringLiteral("br-1")));
    grant("products.view");
    auto* hub = show(std::make_unique<InventoryScreen>(container), 400);
    ASSERT_TRUE(waitUntil([&] { return cardLabels(hub).size() == 2; }));
    EXPECT_EQ(cardLabels(hub), (QStringList{"Product List", "Sold Products Ledger"}));
    // Granted while the hub is open: it must grow from two cards to five without being built
    // again.
    grant("products.stock");
    ASSERT_TRUE(waitUntil([&] { return cardLabels(hub).size() == 5; }));
    // Neither of the two grants brings the Orders card, which the admin's hub does have.
    EXPECT_FALSE(cardLabels(hub).contains("Orders"));
    test::saveScreenshot(*hub, QStringLiteral("inventory_hub_narrow"));

    // Card 0 is taken after the second grant. It now leads to the scrapped items, though Product
    // List came first while only products.view was granted.
    hub->grid()->cards().at(0)->click();
    EXPECT_EQ(router().location(), QStringLiteral("/products/scrap"));
}

TEST_F(InventoryScreensTest, HubCountsPendingRequestsForTheAdmin) {
    pendingRequest("1");
    pendingRequest("2");
    pendingRequest("3");
    signIn(test::anAdmin());
    auto* hub = show(std::make_unique<InventoryScreen>(container), 1200);
    // The count is part of the label, so waiting for the exact text waits for the three stored
    // requests as well as for the card.
    ASSERT_TRUE(waitUntil([&] { return cardLabels(hub).contains("Orders (3)"); }));
    EXPECT_EQ(cardLabels(hub).size(), 6);
    test::saveScreenshot(*hub, QStringLiteral("inventory_hub_wide"));
}

TEST_F(InventoryScreensTest, HubWithoutASessionShowsOnlyItsHeading) {
    auto* hub = show(std::make_unique<InventoryScreen>(container), 800);
    // There is no card to wait for without a session, so a round of events is enough before
    // checking that none came.
    test::processEvents();
    EXPECT_TRUE(cardLabels(hub).isEmpty());
    auto* title = hub->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "What would you like to manage?");
}

class ScrappedScreenTest : public InventoryScreensTest {
protected:
    // Stores finished scrap orders SCR-0, SCR-1 and so on, all of one product. The number is also
    // the minute of completion, so the last one is the newest and count must stay at 60 or below
    // for the times to be valid. The ids start over on each call, so call it once per test.
    void storeLines(int count) {
        runTask(db->insert(db->products(), db::ProductsCompanion::insert("p1", "b1", "Bread")));
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("o%1").arg(i);
            db::ManufacturingOrdersCompanion optional;
            optional.operationType = QStringLiteral("scrap");
            optional.status = QStringLiteral("done");
            optional.completedAt = std::optional<QDateTime>(QDateTime(QDate(2025, 5, 1), QTime(8, i), Qt::UTC));
            runTask(db->insert(db->manufacturingOrders(),
                               db::ManufacturingOrdersCompanion::insert(id, "b1", QStringLiteral("SCR-%1").arg(i), "p1",
                                                                        optional)));
        }
    }
};

TEST_F(ScrappedScreenTest, PagesOfTenThenFiftyAndTheLinesDialog) {
    storeLines(12);
    signIn(test::anAdmin());
    auto* scrap = show(std::make_unique<ScrappedInventoryScreen>(container), 1200);
    ASSERT_TRUE(waitUntil([&] { return scrap->currentView() != nullptr && !scrap->controller().loading(); }));
    EXPECT_EQ(scrap->header()->text(), "12 scrap movement(s)");
    QTableView* view = scrap->table()->view();
    // The model holds just the page on show: twelve lines at ten a page give ten rows here and two
    // on a second page.
    EXPECT_EQ(view->model()->rowCount(), 10);
    EXPECT_EQ(scrap->table()->pages()->pageCount(), 2);
    EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal).toString(), "LOT / SERIAL");
    // The stored lines have no lot, which the table shows as a dash and the dialog below puts into
    // words.
    EXPECT_EQ(view->model()->index(0, ScrapTableModel::Lot).data().toString(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(view->model()->index(0, ScrapTableModel::Source).data().toString(), "Stock");
    EXPECT_EQ(view->model()->index(0, ScrapTableModel::Status).data().toString(), "Scrapped");
    test::saveScreenshot(*scrap, QStringLiteral("scrapped_items_wide"));
    screen->resize(400, 900);
    test::processEvents();
    test::saveScreenshot(*scrap, QStringLiteral("scrapped_items_narrow"));

    scrap->table()->pageSizeBox()->setCurrentIndex(1);  // 50
    // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the test
    // sends it itself.
    emit scrap->table()->pageSizeBox()->activated(1);
    EXPECT_EQ(scrap->table()->pageSize(), 50);
    // Fifty is more than the twelve lines, so they now all stand on one page.
    EXPECT_EQ(view->model()->rowCount(), 12);

    QDialog* dialog = scrap->openLine(0);
    ASSERT_NE(dialog, nullptr);
    // Row 0 is the line completed last: of SCR-0 at 8:00 to SCR-11 at 8:11, that is SCR-11.
    EXPECT_EQ(dialog->windowTitle(), "SCR-11");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Lot / serial"))->text(), "Not assigned");
    // storeLines sets no quantity, so this is what a line without a given one shows.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Quantity"))->text(), "1 Pieces");
    dialog->reject();
}

TEST_F(ScrappedScreenTest, EmptyList) {
    signIn(test::anAdmin());
    auto* scrap = show(std::make_unique<ScrappedInventoryScreen>(container), 800);
    ASSERT_TRUE(waitUntil([&] { return !scrap->controller().loading(); }));
    // With no lines, the view on show is another one than the page that holds the table.
    EXPECT_NE(scrap->currentView(), scrap->table()->parentWidget());
    EXPECT_TRUE(scrap->findChildren<QLabel*>().size() > 0);
    bool found = false;
    // Only the current view is searched, so the text on a hidden page would not count.
    for (QLabel* l : scrap->currentView()->findChildren<QLabel*>())
        found = found || l->text() == "No scrapped finished products yet";
    EXPECT_TRUE(found);
}

TEST_F(InventoryScreensTest, PlanningHubColumnsAndAreaPages) {
    // Widths on both sides of each step: below 600 the hub has 0 columns, 600 to 900 gives 2, 901
    // to 1200 gives 3, and anything wider 4.
    const std::pair<int, int> widths[] = {{599, 0}, {600, 2}, {900, 2}, {901, 3}, {1200, 3}, {1201, 4}};
    for (const auto& [width, columns] : widths) EXPECT_EQ(planning::hubColumns(width), columns) << width;

    signIn(test::anAdmin());
    auto* hub = show(std::make_unique<NewInventoryScreen>(container), 400);
    EXPECT_EQ(hub->columns(), 0);
    EXPECT_EQ(hub->areaCards().size(), 10);
    test::saveScreenshot(*hub, QStringLiteral("planning_hub_narrow"));
    // The same widget as hub, resized through the fixture: 1250 is past the last step, so the
    // columns go from 0 to 4.
    screen->resize(1250, 900);
    test::processEvents();
    EXPECT_EQ(hub->columns(), 4);
    test::saveScreenshot(*hub, QStringLiteral("planning_hub_wide"));
    qobject_cast<QAbstractButton*>(hub->areaCards().at(3))->click();
    EXPECT_EQ(router().location(), QStringLiteral("/products/new-inventory/warehouse"));
    // The first click changed only the router's location, so the hub is still there for a second
    // button.
    hub->findChild<QPushButton*>(QStringLiteral("receiveStock"))->click();
    EXPECT_EQ(router().location(), QStringLiteral("/suppliers"));

    // An unknown key does not fail but falls back to the Core Master Data area.
    EXPECT_EQ(planning::areaFor(QStringLiteral("nowhere")).title, "Core Master Data");
    EXPECT_EQ(planning::areaFor(QStringLiteral("reporting")).steps.size(), 9);
    EXPECT_EQ(planning::areaFor(QStringLiteral("security")).steps.size(), 4);
}

TEST_F(InventoryScreensTest, PlanningAreaSaveRecordOnlyShowsAMessage) {
    signIn(test::anAdmin());
    QStringList messages;
    // Connected before the click, so that the message is caught when it is sent. The list compared
    // below also shows that there was exactly one.
    QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown,
                     [&](MessageKind, const QString& text, int) { messages << text; });
    auto* page = show(std::make_unique<NewInventoryAreaScreen>(container, QStringLiteral("warehouse")), 1200);
    test::saveScreenshot(*page, QStringLiteral("planning_area_wide"));
    qobject_cast<QPushButton*>(page->saveButton())->click();
    EXPECT_EQ(messages, QStringList{"Warehouse Management record captured"});
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("records"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    for (QLabel* pill : page->findChildren<QLabel*>(QStringLiteral("statusPill")))
        EXPECT_EQ(pill->property("accent").value<QColor>(), QColor::fromRgba(0xFFF97316));
    screen->resize(400, 900);
    test::processEvents();
    test::saveScreenshot(*page, QStringLiteral("planning_area_narrow"));
    // The page confirms the record with a message, yet nothing is queued for sync.
    EXPECT_EQ(runTask(db->count(db->syncQueue())), 0);
}

}  // namespace
}  // namespace vx
