// The frame around the shell pages: its path tables, its brand and its
// layouts, over the real root window and router.
#include "presentation/kit/shell/app_shell.h"

#include "data/local/tables/businesses_table.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/network_image.h"
#include "services/sync/sync_notifier.h"
#include "presentation/kit/app/vorlitrex_app.h"
#include "presentation/kit/shell/shell_paths.h"

#include "test_server.h"
#include "accessibility_support.h"
#include "app_test.h"
#include "test_support.h"
#include "widget_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// A path with the answers the four lookup functions must give for it. mobileIndex counts the
// bottom bar's destinations from 0, and 0 is also the answer for pages that have none of their
// own, such as "/users".
struct PathCase {
    const char* name;
    const char* path;
    const char* title;
    const char* back;
    const char* parent;
    int mobileIndex;
};

// Label and parent are separate answers and may disagree: "/invoices/abc" is labelled "Invoices"
// but leads to "/debtors", while "/invoices/new" leads to "/invoices". A change to one table
// therefore needs both columns checked.
TEST(ShellPaths, TitleBackLabelParentAndDestinationPerPath) {
    const PathCase cases[] = {
        // "/financials" does not start with "/finance" (financi-a-ls): no table key, one segment.
        {"financials is a sales page", "/financials", "Sales", "Back", "/dashboard", 2},
        {"order detail takes its back label from the path", "/orders/abc", "Dashboard", "Orders", "/orders", 0},
        {"invoice detail returns to the debtors", "/invoices/abc", "Sales", "Invoices", "/debtors", 0},
        {"new invoice from the table", "/invoices/new", "Sales", "Invoices", "/invoices", 0},
        {"new quotation returns to the list", "/quotations/new", "Sales", "Quotations", "/quotations/list", 0},
        {"quotation list", "/quotations/list", "Sales", "Quotation List", "/financials", 0},
        // A row's id is never a label: the back control names the parent page.
        {"product edit names the product list, not the id", "/products/p1/edit", "Inventory", "Product List",
         "/products/list", 0},
        {"product edit of an id with a dash, opened from the list", "/products/P-soap/edit", "Inventory",
         "Product List", "/products/list", 0},
        {"new product, opened from the list", "/products/new", "Inventory", "Product List", "/products/list", 0},
        {"product tiers", "/products/p1/tiers", "Inventory", "Inventory", "/products", 0},
        {"branch stats name the branch list", "/branches/b7/stats", "Business Management", "Business Management",
         "/branches/list", 0},
        {"inventory area by table prefix", "/products/new-inventory/a1", "Inventory", "Inventory", "/products", 0},
        {"balance sheet is not in the label table", "/analytics/balance", "Reports", "Analytics", "/analytics", 3},
        {"profit and loss", "/analytics/pnl", "Reports", "Reports", "/analytics", 3},
        {"finance component", "/finance/petty-cash", "Finance", "Finance", "/finance", 0},
        {"pos", "/pos", "POS", "Back", "/financials", 1},
        {"orders", "/orders", "Dashboard", "Back", "/dashboard", 0},
        {"permissions", "/permissions", "Business Management", "Back", "/dashboard", 0},
        {"tour guide", "/tour-guide", "Dashboard", "Back", "/dashboard", 0},
        {"stats", "/dashboard/stats", "Dashboard", "Dashboard", "/dashboard", 0},
        {"settings", "/settings", "Settings", "Back", "/dashboard", 4},
        {"deposit ledgers, reached from the reports", "/reports", "Reports", "Reports", "/analytics", 0},
        {"users", "/users", "Business Management", "Business Management", "/branches", 0},
        // The branches' orders are a page of the inventory, reached from it.
        {"branch orders", "/branches/orders", "Inventory", "Inventory", "/products", 0},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(shell::sceneTitle(path), QString::fromLatin1(c.title));
        EXPECT_EQ(shell::backLabel(path), QString::fromLatin1(c.back));
        EXPECT_EQ(shell::parentRoute(path), QString::fromLatin1(c.parent));
        EXPECT_EQ(shell::mobileIndex(path), c.mobileIndex);
    }
}

// The name is "Back to " and the back label. Where that label is only "Back", the parent's title
// takes its place: "/pos" has the parent "/financials", whose title is "Sales", which gives "Back
// to Sales".
TEST(ShellPaths, TheBackControlIsNamedByWhereItLeads) {
    const std::pair<const char*, const char*> cases[] = {
        {"/orders/abc", "Back to Orders"},
        {"/products/P-soap/edit", "Back to Product List"},  // the id is no label
        {"/quotations/list", "Back to Quotation List"},
        {"/settings", "Back to Dashboard"},  // its label is the plain "Back": the parent's title
        {"/pos", "Back to Sales"},
        {"/nowhere", "Back to Dashboard"},  // no page: one level up, the menu
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(shell::backName(QString::fromLatin1(path)), QString::fromLatin1(name));
    }
}

// Runs the real application window over the fixture's container. The window is made by startAt(),
// so a test can also do without one.
class ShellTest : public test::AppContainerTest {
protected:
    // The window is built over the container and goes first, before the base class takes down what
    // it set up.
    void TearDown() override {
        app.reset();
        AppContainerTest::TearDown();
    }

    // Saves through the session notifier and waits for the save. Called again later, it replaces
    // the session, which is how the tests change the business name under a living shell.
    void signIn(AppSession session) {
        runTask(container.read(sessionNotifierProvider).save(std::move(session)));
    }
    AppRouter& router() { return container.read(appRouterProvider); }
    // Shows the window, signs in and only then asks for the location. The width chooses the
    // layout. A failed ASSERT here leaves this helper alone, not the test that called it.
    void startAt(int width, const QString& location) {
        app = std::make_unique<VorlitrexApp>(container);
        app->resize(width, 800);
        app->show();
        signIn(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann Lee", .businessName = "Acme",
                          .email = "ann@acme.test", .role = "admin"});
        router().go(location);
        // Waits for both: the shell has to exist, and the router has to have settled on the
        // location asked for.
        ASSERT_TRUE(waitUntil([&] { return app->shell() && router().location() == location; }));
        // Lets events still queued, such as layout work, run before a test reads the widgets.
        test::processEvents();
    }
    void saveShot(const char* name) { test::saveScreenshot(*app, QString::fromLatin1(name)); }

    std::unique_ptr<VorlitrexApp> app;
};

// The back control has two ways out: it pops a page that was pushed, and goes to the parent route
// when there is nothing below.
TEST_F(ShellTest, WideHeaderBacksOutOfAPushedPageThenToTheParent) {
    applyAppTheme(*qApp);
    startAt(1200, QStringLiteral("/dashboard"));
    // Kept for the last check, which compares it with the shell after all the navigation.
    AppShell* shell = app->shell();
    EXPECT_FALSE(shell->isNarrow());
    EXPECT_FALSE(shell->showsBackControl());  // none on the menu itself
    EXPECT_TRUE(shell->bottomNavigation()->isHidden());
    EXPECT_EQ(shell->businessNameLabel()->fullText(), QStringLiteral("Acme"));
    // A name of one word gives its first two letters: "Acme" becomes "AC".
    EXPECT_EQ(shell->initialsLabel()->text(), QStringLiteral("AC"));
    saveShot("shell_wide_dashboard");

    // Pushed on top of the menu, so two pages are on the stack and the back button has something
    // to pop.
    router().push(QStringLiteral("/orders/abc"));
    ASSERT_TRUE(waitUntil([&] { return shell->showsBackControl(); }));
    // The visible text is the short label; the accessible name on the next line says in full where
    // the button leads.
    EXPECT_EQ(shell->backButton()->text(), QStringLiteral("Orders"));
    EXPECT_EQ(test::accessibleView(shell->backButton()).name, QStringLiteral("Back to Orders"));
    EXPECT_EQ(test::accessibleView(shell->backButton()).role, QAccessible::Button);
    EXPECT_EQ(shell->sceneTitleLabel()->fullText(), QStringLiteral("Dashboard"));
    saveShot("shell_wide_order");

    shell->backButton()->click();  // pops
    EXPECT_EQ(router().location(), QStringLiteral("/dashboard"));
    EXPECT_EQ(router().pages().size(), 1u);

    // go() replaces the stack instead of adding to it, so the next click finds no page to return
    // to.
    router().go(QStringLiteral("/dashboard/stats"));
    test::processEvents();
    EXPECT_EQ(shell->backButton()->text(), QStringLiteral("Dashboard"));
    shell->backButton()->click();  // nothing to pop: the parent
    EXPECT_EQ(router().location(), QStringLiteral("/dashboard"));
    EXPECT_EQ(app->shell(), shell);  // one shell for all its pages
}

// In the narrow layout the bottom bar takes over from the back control, and assistive tools must
// see it as tabs.
TEST_F(ShellTest, NarrowWindowNavigatesThroughTheBottomBar) {
    applyAppTheme(*qApp);
    startAt(400, QStringLiteral("/dashboard"));
    AppShell* shell = app->shell();
    EXPECT_TRUE(shell->isNarrow());
    EXPECT_FALSE(shell->showsBackControl());
    EXPECT_FALSE(shell->bottomNavigation()->isHidden());
    EXPECT_TRUE(shell->destinationButton(0)->isChecked());
    saveShot("shell_narrow_dashboard");
    // A screen reader meets a tab list whose tabs are the destinations, the current one selected.
    EXPECT_EQ(test::accessibleView(shell->bottomNavigation()).role, QAccessible::PageTabList);
    EXPECT_EQ(test::accessibleView(shell->bottomNavigation()).name, QStringLiteral("Main navigation"));
    // Checks every tab, not just the chosen one, so a tab that stays selected after a change is
    // caught. The buttons must stand in the order of kMobileDestinations, as the same index reads
    // both.
    auto expectTabs = [&](int selected) {
        for (int i = 0; i < int(shell::kMobileDestinations.size()); ++i) {
            SCOPED_TRACE(i);
            const test::AccessibleView tab = test::accessibleView(shell->destinationButton(i));
            EXPECT_EQ(tab.role, QAccessible::PageTab);
            EXPECT_EQ(tab.name, QString::fromLatin1(shell::kMobileDestinations[std::size_t(i)].label));
            // The state is a bit-field; the cast makes it a plain bool for the comparison.
            EXPECT_EQ(bool(tab.state.selected), i == selected);
        }
    };
    expectTabs(0);

    // Puts a second page on the stack first. The single page counted after the click then shows
    // that the tab cleared the stack.
    router().push(QStringLiteral("/settings"));
    shell->destinationButton(1)->click();
    EXPECT_EQ(router().location(), QStringLiteral("/pos"));
    EXPECT_EQ(router().pages().size(), 1u);  // replaced, not pushed
    EXPECT_TRUE(shell->destinationButton(1)->isChecked());
    expectTabs(1);
    EXPECT_EQ(shell->sceneTitleLabel()->fullText(), QStringLiteral("POS"));
    // "/pos" has a parent, but a narrow window offers no back control for it.
    EXPECT_FALSE(shell->showsBackControl());

    // A name too long for the header ends in an ellipsis; the whole name stays its tooltip.
    const QString longName = QStringLiteral("Kampala Central Wholesale and Retail Hardware Traders Limited");
    signIn(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann Lee", .businessName = longName,
                      .email = "ann@acme.test", .role = "admin"});
    ASSERT_TRUE(waitUntil([&] { return shell->businessNameLabel()->fullText() == longName; }));
    // The full text is set before the label need have been laid out again; the shortened text is
    // read after that.
    test::processEvents();
    const QString shown = shell->businessNameLabel()->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Without its last character, the ellipsis, the shown text must be the beginning of the name:
    // it is cut at the end and nowhere else.
    EXPECT_TRUE(longName.startsWith(shown.chopped(1)));
    EXPECT_EQ(shell->businessNameLabel()->toolTip(), longName);
}

// Tests both sides of the limit: 599 is narrow, 600 is wide. "/settings" has a parent, so the back
// control can be seen to appear with the wide layout.
TEST_F(ShellTest, ThresholdIsSixHundredPixels) {
    startAt(599, QStringLiteral("/settings"));
    AppShell* shell = app->shell();
    EXPECT_TRUE(shell->isNarrow());
    EXPECT_FALSE(shell->showsBackControl());
    // The same shell changes its layout in place; no new one is made for the new width.
    app->resize(600, 800);
    ASSERT_TRUE(waitUntil([&] { return !shell->isNarrow(); }));
    EXPECT_TRUE(shell->showsBackControl());
    EXPECT_TRUE(shell->bottomNavigation()->isHidden());
}

// Goes through the sources of the name in turn: the business row, then the session, and last a
// fixed text when both hold only placeholders.
TEST_F(ShellTest, BusinessNameFollowsTheBusinessRowAndFallsBack) {
    startAt(1200, QStringLiteral("/dashboard"));
    // Held through the whole test, since the changes of name must reach this same label.
    QLabel* name = app->shell()->businessNameLabel();
    const auto businesses = db->businesses();
    // Each write uses the id "b1", the session's business, so the first one makes the row and the
    // later ones update it.
    runTask(db->insertOnConflictUpdate(businesses, db::BusinessesCompanion{.id = QStringLiteral("b1"),
                                                                          .name = QStringLiteral("Company")}));
    // A placeholder row name gives way to the session's usable name.
    ASSERT_TRUE(waitUntil([&] { return name->text() == QLatin1String("Acme"); }));
    runTask(db->insertOnConflictUpdate(businesses, db::BusinessesCompanion{.id = QStringLiteral("b1"),
                                                                          .name = QStringLiteral("  Nile Traders ")}));
    ASSERT_TRUE(waitUntil([&] { return name->text() == QLatin1String("Nile Traders"); }));
    // Surrounding spaces are dropped from the name, and two words give one letter each: "Nile
    // Traders" becomes "NT".
    EXPECT_EQ(app->shell()->initialsLabel()->text(), QStringLiteral("NT"));

    // A placeholder again, and this time the session below offers one as well, in small letters,
    // so neither source has a usable name.
    runTask(db->insertOnConflictUpdate(businesses, db::BusinessesCompanion{.id = QStringLiteral("b1"),
                                                                          .name = QStringLiteral("Business X")}));
    signIn(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .businessName = "business x", .role = "admin"});
    ASSERT_TRUE(waitUntil([&] { return name->text() == QLatin1String("Your Business"); }));
    // The initials follow the name on show, the fallback included.
    EXPECT_EQ(app->shell()->initialsLabel()->text(), QStringLiteral("YB"));
}

// Needs no window: ShellState alone listens to the connection and starts the engine.
TEST_F(ShellTest, ComingBackOnlineStartsOneSynchronisation) {
    signIn(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .role = "admin"});
    SyncNotifier& engine = container.read(syncProvider);
    connectivity->setOnline(true);  // already online when the shell starts
    ShellState state(container);
    int changes = 0;  // changes that find a run going
    // Connected after the shell state was made; changes sent while no run is going are not
    // counted.
    QObject::connect(&engine, &SyncNotifier::changed, [&] {
        if (engine.isBusy()) ++changes;
    });
    test::processEvents();
    // Being online at the start is no return to the network, so no run may begin even after the
    // queued events.
    EXPECT_EQ(changes, 0);

    // Going offline starts nothing either; it only prepares the change back.
    connectivity->setOnline(false);
    test::processEvents();
    EXPECT_EQ(changes, 0);

    connectivity->setOnline(true);
    // Checked without handling events first, so the run has to begin within setOnline() itself.
    // One run may report several changes, hence more than zero and no exact number.
    EXPECT_GT(changes, 0);
    // Lets the run finish before the state and the container it uses are taken down.
    ASSERT_TRUE(waitUntil([&] { return !engine.isBusy(); }, std::chrono::seconds(20)));
}

}  // namespace
}  // namespace vx
