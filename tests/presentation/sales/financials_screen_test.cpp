// The sales hub: its tiles by the user's permission keys, its two layouts and
// the move a tile makes.
#include "presentation/sales/financials_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/permission_grants_table.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"

#include "app_test.h"
#include "session_builder.h"
#include "test_support.h"
#include "widget_support.h"

#include <QLabel>

#include <memory>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Drives the sales hub over a test container: sign a session in, show the hub at a chosen width,
// then read back its tiles and labels. The entries test needs no widget, as it asks the sales_hub
// functions directly which paths a session and a set of keys open. The widget tests rely on SetUp
// having waited for the session to load, and on signIn coming before show.
class FinancialsScreenTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        waitForSessionLoaded();
    }
    void TearDown() override {
        // The hub was built from the container, so it has to go before the base class tears its
        // own state down.
        hub.reset();
        AppContainerTest::TearDown();
    }
    void signIn(AppSession session) { runTask(container.read(sessionNotifierProvider).save(std::move(session))); }
    void grant(const char* key) {
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QString::fromLatin1(key), "b1", "user", "u1", key)));
    }
    FinancialsScreen* show(int width) {
        // A second call replaces the hub, so a pointer from an earlier call dangles after it.
        hub = std::make_unique<FinancialsScreen>(container);
        hub->resize(width, 900);
        hub->show();
        test::processEvents();
        return hub.get();
    }
    QStringList labels() const {
        QStringList out;
        // No grid gives an empty list, which lets a test poll labels() until the tiles arrive.
        if (!hub->grid()) return out;
        for (AppMenuCard* card : hub->grid()->cards()) out << card->entry().label;
        return out;
    }
    bool shows(const QString& text) const {
        for (QLabel* label : hub->findChildren<QLabel*>())
            if (label->isVisibleTo(hub.get()) && label->text() == text) return true;
        return false;
    }

    test::AppThemeScope theme;
    std::unique_ptr<FinancialsScreen> hub;
};

TEST(SalesHubEntries, KeysFollowThePathsAndTheSessionDecidesWhatShows) {
    struct Case {
        QString path;
        QString key;
    } keyCases[] = {{"/pos", "sales.create"},           {"/receipts", "sales.create"},
                    {"/invoices/new", "sales.create"},  {"/quotations/new", "sales.create"},
                    {"/invoices/list", "sales.view"},   {"/debtors", "sales.view"}};
    for (const Case& c : keyCases) EXPECT_EQ(sales_hub::keyFor(c.path), c.key) << c.path.toStdString();

    auto paths = [](const std::vector<MenuEntry>& entries) {
        QStringList out;
        for (const MenuEntry& e : entries) out << e.path;
        return out;
    };
    const AppSession admin = test::anAdmin();
    const AppSession employee = test::anEmployee();
    EXPECT_EQ(sales_hub::visibleEntries(admin, {}).size(), 10u);
    // The view key alone opens six of the ten entries, in menu order; the other four need more
    // than this key.
    EXPECT_EQ(paths(sales_hub::visibleEntries(employee, {QStringLiteral("sales.view")})),
              (QStringList{"/invoices/list", "/quotations/list", "/transactions", "/orders", "/customers", "/debtors"}));
    EXPECT_TRUE(sales_hub::visibleEntries(employee, {}).empty());
    // A granted key opens nothing when no session is present.
    EXPECT_TRUE(sales_hub::visibleEntries(std::nullopt, {QStringLiteral("sales.view")}).empty());
}

TEST_F(FinancialsScreenTest, AnAdminSeesEveryTileInTheWideLayoutAndATileReplacesThePage) {
    signIn(test::anAdmin());
    show(1200);
    ASSERT_EQ(labels().size(), 10);
    EXPECT_EQ(labels().front(), "Point Of Sale");
    EXPECT_EQ(labels().back(), "Debtors");
    EXPECT_FALSE(hub->isNarrow());
    EXPECT_TRUE(shows("Manage your sales operations"));
    test::saveScreenshot(*hub, QStringLiteral("sales_hub_wide"));

    // Cards count from 0, so this is the third tile, the one for the invoice list.
    hub->grid()->cards().at(2)->click();
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/invoices/list"));
}

TEST_F(FinancialsScreenTest, TilesAppearWhenTheKeysArriveAndTheNarrowLayoutDropsTheSubtitle) {
    signIn(test::anEmployee());
    show(400);
    EXPECT_TRUE(labels().isEmpty());
    EXPECT_TRUE(hub->isNarrow());
    EXPECT_FALSE(shows("Manage your sales operations"));
    grant("sales.view");
    // The same hub stays open while the key is stored, so the tiles must follow the grants without
    // a rebuild; six is the count the view key gives an employee.
    ASSERT_TRUE(waitUntil([&] { return labels().size() == 6; }));
    EXPECT_EQ(labels().front(), "Invoices");
    test::saveScreenshot(*hub, QStringLiteral("sales_hub_narrow"));
}

TEST_F(FinancialsScreenTest, TheLayoutTurnsWideAtSixHundred) {
    signIn(test::anAdmin());
    struct Case {
        // The bound belongs to the wide side: 599 is still narrow, 600 is not.
        int width;
        bool narrow;
    } cases[] = {{599, true}, {600, false}};
    for (const Case& c : cases) {
        show(c.width);
        EXPECT_EQ(hub->isNarrow(), c.narrow) << c.width;
    }
}

}  // namespace
}  // namespace vx
