// The router's matches turned into widgets.
#include "presentation/kit/router/screen_factory.h"

#include "presentation/kit/router/permission_gate.h"
#include "presentation/kit/placeholders/placeholder_screen.h"
#include "presentation/reports/statements_screen.h"

#include "core/providers/secure_store.h"
#include "core/providers/session_provider.h"
#include "database_test.h"

#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Walks the whole route table and expects a PlaceholderScreen for each route whose screen name is
// not in the set below. A route that builds a real screen but is missing from the set fails at the
// cast, so a page that stops being a placeholder needs its name added there.
TEST(ScreenFactory, EveryRouteBuildsItsOwnScreen) {
    // Declared before the factory that is made over it, so it is destroyed after the factory.
    ProviderContainer container;
    // Real screens may ask the keychain; a store in memory answers at once.
    container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>()));
    // Made after the keychain override, so that the screens it builds find the store in memory.
    const ScreenFactory factory(container);
    // The entry pages are real screens over a full container; their own tests cover them.
    const QSet<QString> realScreens{QStringLiteral("SplashScreen"), QStringLiteral("LoginScreen"),
                                    QStringLiteral("RegisterScreen"), QStringLiteral("DashboardMenuScreen"),
                                    QStringLiteral("TourGuideScreen"),
                                    QStringLiteral("PosScreen"), QStringLiteral("BranchOrdersScreen"),
                                    QStringLiteral("OrdersScreen"), QStringLiteral("OrderDetailScreen"),
                                    QStringLiteral("PriceTiersScreen"), QStringLiteral("PricesScreen"),
                                    QStringLiteral("PriceListScreen"), QStringLiteral("PriceTiersManagementScreen"),
                                    QStringLiteral("InventoryScreen"), QStringLiteral("ScrappedInventoryScreen"),
                                    QStringLiteral("NewInventoryScreen"), QStringLiteral("NewInventoryAreaScreen"),
                                    QStringLiteral("ProductStockScreen"),
                                    QStringLiteral("ProductFormScreen"), QStringLiteral("ProductListScreen"),
                                    QStringLiteral("SoldProductsScreen"),
                                    QStringLiteral("QuotationsScreen"),
                                    QStringLiteral("QuotationDetailScreen"),
                                    QStringLiteral("DebtorsScreen"),
                                    QStringLiteral("PaymentReceiptScreen"),
                                    QStringLiteral("CustomersScreen"),
                                    QStringLiteral("CreateInvoiceScreen"),
                                    QStringLiteral("FinancialsScreen"),
                                    QStringLiteral("TransactionsScreen"),
                                    QStringLiteral("InvoicesScreen"),
                                    QStringLiteral("InvoiceDetailScreen"),
                                    QStringLiteral("CreateQuotationScreen"),
                                    QStringLiteral("SuppliersScreen"),
                                    QStringLiteral("NewPurchaseScreen"),
                                    QStringLiteral("SupplierInvoicesScreen"),
                                    QStringLiteral("SupplierInvoiceViewScreen"),
                                    QStringLiteral("PermissionsScreen"),
                                    QStringLiteral("SettingsScreen"),
                                    QStringLiteral("UsersScreen"),
                                    QStringLiteral("ExpensesScreen"),
                                    QStringLiteral("ExpenseTypesScreen"),
                                    QStringLiteral("BusinessExpensesScreen"),
                                    QStringLiteral("BranchesScreen"),
                                    QStringLiteral("AnalyticsScreen"),
                                    QStringLiteral("ExpenseReportScreen"),
                                    QStringLiteral("PnlReportScreen"),
                                    QStringLiteral("FinancialStatementScreen"),
                                    QStringLiteral("BranchListScreen"),
                                    QStringLiteral("DepartmentsScreen"),
                                    QStringLiteral("BranchStatsScreen"),
                                    QStringLiteral("FinanceScreen"),
                                    QStringLiteral("FinanceComponentScreen"),
                                    QStringLiteral("ManufacturingScreen"),
                                    QStringLiteral("DashboardScreen"),
                                    QStringLiteral("ReportsScreen"),
                                    QStringLiteral("SalesReportScreen"),
                                    QStringLiteral("LedgerReportScreen"),
                                    };
    // The routes come from the same table that match() and find() search below, so a new route is
    // covered without a change here.
    for (const RouteDef& route : appPages().routes()->routes()) {
        SCOPED_TRACE(route.pattern);
        // The names in the set are skipped before anything is built: this test says nothing about
        // those screens.
        if (realScreens.contains(QString::fromLatin1(route.screen))) continue;
        QString path = QString::fromLatin1(route.pattern);
        // Turns the pattern into a path that can be matched by filling each parameter with the
        // value x1: a pattern "/a/:id/b" would give "/a/x1/b". The expression takes letters only,
        // so a digit after a parameter's name would stay behind the x1.
        path.replace(QRegularExpression(QStringLiteral(":[A-Za-z]+")), QStringLiteral("x1"));
        // The factory hands over a bare pointer, and the unique_ptr deletes the widget at the end
        // of each round. buildScreen() gives the screen itself; the gate around guarded pages
        // comes from buildPage(), tested further down.
        std::unique_ptr<QWidget> screen(factory.buildScreen(appPages().match(path)));
        auto* placeholder = qobject_cast<PlaceholderScreen*>(screen.get());
        // Null both when nothing was built and when the widget is of another class. ASSERT leaves
        // the whole test here, because the next lines use the pointer; the routes after the
        // failing one are then not checked.
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->screenName(), QString::fromLatin1(route.screen));
        EXPECT_FALSE(placeholder->accessibleName().isEmpty());
        // The area is the shell's title for the page.
        EXPECT_EQ(placeholder->area(), QString::fromUtf8(appPages().find(path)->title));
        // The page shows its title and one sentence: no path, no class name.
        QStringList shown;
        // Searches all levels below the page, so a label in a nested layout widget is found as
        // well.
        for (QLabel* label : placeholder->findChildren<QLabel*>()) shown << label->text();
        // Compares whole lists: a third label, or the message before the title, fails just as a
        // wrong text does.
        EXPECT_EQ(shown, (QStringList{placeholder->title(), placeholder->message()}));
        EXPECT_FALSE(placeholder->title().contains(QLatin1Char('/')));
        EXPECT_FALSE(placeholder->title().contains(QLatin1String("Screen")));
        EXPECT_TRUE(placeholder->message().endsWith(QLatin1Char('.')));
    }
}

// Follows a location through match() and buildScreen() and checks that what it carries reaches the
// widget: a path segment, the kind of a statement, and for an unknown location the text of the
// location itself.
TEST(ScreenFactory, ScreensReceiveTheArgumentsOfTheLocation) {
    ProviderContainer container;
    // Real screens may ask the keychain; a store in memory answers at once.
    container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>()));
    // No session: the screens show what they show before a sign-in.
    container.overrideWith(sessionProvider, std::make_shared<ValueNotifier<std::optional<AppSession>>>());
    // Made once both overrides are in place, so each screen built below sees the empty session.
    const ScreenFactory factory(container);
    // Builds the screen for a location and gives the caller ownership. It captures the factory by
    // reference and goes past the permission gate, which is why no session is needed for these
    // pages.
    auto build = [&](const char* location) {
        return std::unique_ptr<QWidget>(factory.buildScreen(appPages().match(QString::fromLatin1(location))));
    };

    // A path parameter reaches a real screen too: the page of the petty cash register.
    auto pettyCash = build("/finance/petty-cash");
    ASSERT_NE(pettyCash, nullptr);
    // The screen is recognised by its object name, which needs no header of its class.
    EXPECT_EQ(pettyCash->objectName(), QStringLiteral("FinanceComponentScreen"));
    QStringList texts;
    // The register's title is looked for among all the labels, so the page may hold other texts
    // and may nest them as it likes.
    for (QLabel* label : pettyCash->findChildren<QLabel*>()) texts << label->text();
    // On failure the texts found are printed, joined by a bar, to show what the page held instead.
    EXPECT_TRUE(texts.contains(QStringLiteral("Petty Cash"))) << texts.join(u'|').toStdString();

    // The statements take their kind from the route.
    {
        // Both locations build the same class, so only the kind held by the controller tells the
        // balance sheet from the cash flow.
        auto balance = build("/analytics/balance");
        auto* statements = qobject_cast<StatementsScreen*>(balance.get());
        ASSERT_NE(statements, nullptr);
        EXPECT_EQ(statements->controller().kind(), reports::StatementKind::BalanceSheet);
        auto cashflow = build("/analytics/cashflow");
        // Checked before the next line casts again and uses the result without a test of its own.
        ASSERT_NE(qobject_cast<StatementsScreen*>(cashflow.get()), nullptr);
        EXPECT_EQ(qobject_cast<StatementsScreen*>(cashflow.get())->controller().kind(), reports::StatementKind::CashFlow);
    }

    // An unknown location still yields a widget. The query is part of what it reports: "?x=1" must
    // come back unchanged in both the location and the message.
    auto missing = build("/nowhere?x=1");
    // Stops the test if another class was built, since the following lines dereference the same
    // cast.
    ASSERT_TRUE(qobject_cast<PageNotFoundScreen*>(missing.get()));
    EXPECT_EQ(qobject_cast<PageNotFoundScreen*>(missing.get())->title(), "Page not found");
    EXPECT_EQ(qobject_cast<PageNotFoundScreen*>(missing.get())->location(), "/nowhere?x=1");
    EXPECT_EQ(qobject_cast<PageNotFoundScreen*>(missing.get())->message(), "No page exists at /nowhere?x=1.");
}

// Adds nothing to its base; it gives these tests a suite name of their own and the database
// members open() and db.
class ScreenFactoryPageTest : public test::DatabaseTest {};

// Uses buildPage(), which puts a PermissionGate around a page that needs one, and checks the
// gate's settings as well as the screen it finally lets through.
TEST_F(ScreenFactoryPageTest, GuardedPagesComeInTheirGate) {
    // Comes before db is put into the container below, so the gate and the pages work over an
    // opened database.
    open();
    ProviderContainer container;
    // Real screens may ask the keychain; a store in memory answers at once.
    container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>()));
    container.overrideWith(db::dbProvider, db);
    container.overrideWith(sessionProvider, std::make_shared<ValueNotifier<std::optional<AppSession>>>(AppSession{
                                                .userId = "u1", .businessId = "b1", .role = "admin"}));
    const ScreenFactory factory(container);

    // One location and the gate expected around it. The last field is compared only when there is
    // a key.
    struct Case {
        const char* location;
        const char* key;  // "" when the page has no gate
        bool mainBranchOnly;
    };
    // The three combinations: no gate, a gate with a key alone, and a gate with a key that is also
    // limited to the main branch.
    const Case cases[] = {
        {"/settings", "", false},
        {"/transactions", "sales.view", false},
        {"/permissions", "admin.permissions", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // Kept in a variable because the match is needed twice: to build the page and to name the
        // screen expected in it.
        const RouteMatch match = appPages().match(QString::fromLatin1(c.location));
        std::unique_ptr<QWidget> page(factory.buildPage(match));
        // Null for a page without a gate, which is the expected result in the first case.
        auto* gate = qobject_cast<PermissionGate*>(page.get());
        // Reads the first character of the key, so "" takes this branch. The page is then the
        // screen itself and carries the screen's name; the loop goes on before the checks that
        // need a gate.
        if (!*c.key) {
            EXPECT_EQ(gate, nullptr);
            EXPECT_EQ(page->objectName(), match.screen());
            continue;
        }
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->permissionKey(), QString::fromLatin1(c.key));
        EXPECT_EQ(gate->mainBranchOnly(), c.mainBranchOnly);
        // An administrator without a branch is let through, to the screen of the route.
        ASSERT_TRUE(test::waitUntil([&] { return gate->child() != nullptr; }));
        // Read only after the wait above, because the gate may still be without a child when
        // buildPage() returns.
        QWidget* child = gate->child();
        auto* placeholder = qobject_cast<PlaceholderScreen*>(child);
        // A placeholder gives the route's screen through screenName(), a real screen through its
        // object name, so the check holds for either kind of page.
        EXPECT_EQ(placeholder ? placeholder->screenName() : child->objectName(), match.screen());
    }
}

}  // namespace
}  // namespace vx
