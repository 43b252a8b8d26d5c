// The route table, the sign-in redirect and the page stack of the router.
#include "core/router/app_router.h"

#include "core/providers/session_provider.h"
#include "test_support.h"

#include <QRegularExpression>

namespace vx {
namespace {

AppSession signedInUser() {
    return AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .email = "ann@shop.test"};
}

SessionState loadingState() { return SessionState::loading(); }
SessionState signedOutState() { return SessionState::data(std::nullopt); }
SessionState signedInState() { return SessionState::data(signedInUser()); }
SessionState errorState() { return SessionState::error(std::make_exception_ptr(std::runtime_error("damaged"))); }

// --- Route table ------------------------------------------------------------------

TEST(RouteTable, LocationsResolveToTheirScreenArgumentsAndKey) {
    struct Case {
        const char* location;
        const char* screen;
        QMap<QString, QString> arguments;
        const char* key;  // "" when the page has no gate
        bool inShell = true;
        bool mainBranchOnly = false;
    };
    const Case cases[] = {
        {"/splash", "SplashScreen", {}, "", false},
        {"/register", "RegisterScreen", {}, "", false},
        {"/dashboard", "DashboardMenuScreen", {}, ""},
        {"/dashboard/stats", "DashboardScreen", {}, "reports.view"},
        // The fixed paths win over the ":id" patterns after them.
        {"/invoices/list", "InvoicesScreen", {}, "sales.view"},
        {"/invoices/new", "CreateInvoiceScreen", {}, "sales.create"},
        {"/invoices/INV-7", "InvoiceDetailScreen", {{"invoiceId", "INV-7"}}, "sales.view"},
        {"/quotations/list", "QuotationsScreen", {}, "sales.view"},
        {"/quotations/new", "CreateQuotationScreen", {}, "sales.create"},
        {"/quotations/q9", "QuotationDetailScreen", {{"quotationId", "q9"}}, "sales.view"},
        {"/products/new", "ProductFormScreen", {}, "products.create"},
        {"/products/p1/edit", "ProductFormScreen", {{"productId", "p1"}}, "products.edit"},
        {"/products/p1/tiers", "PriceTiersScreen", {{"productId", "p1"}}, "products.prices"},
        {"/products/new-inventory/a1", "NewInventoryAreaScreen", {{"areaId", "a1"}}, "products.stock"},
        {"/orders/abc", "OrderDetailScreen", {{"orderId", "abc"}}, "sales.view"},
        {"/orders/", "OrdersScreen", {}, "sales.view"},
        {"/orders/a%20b", "OrderDetailScreen", {{"orderId", "a b"}}, "sales.view"},
        // The receipt takes its invoice from the query, and only from there.
        {"/receipts", "PaymentReceiptScreen", {}, "sales.create"},
        {"/receipts?invoiceId=X", "PaymentReceiptScreen", {{"invoiceId", "X"}}, "sales.create"},
        {"/receipts?from=menu&invoiceId=I%201", "PaymentReceiptScreen", {{"invoiceId", "I 1"}}, "sales.create"},
        {"/receipts?id=X", "PaymentReceiptScreen", {}, "sales.create"},
        {"/finance/petty-cash", "FinanceComponentScreen", {{"componentId", "petty-cash"}}, "finance.view"},
        {"/analytics/balance", "FinancialStatementScreen", {{"kind", "balance"}}, "reports.pnl"},
        {"/analytics/cashflow", "FinancialStatementScreen", {{"kind", "cashflow"}}, "reports.pnl"},
        {"/analytics/mobile", "LedgerReportScreen", {{"kind", "mobile"}}, "reports.ledger"},
        {"/branches/orders", "BranchOrdersScreen", {}, "sales.view"},
        {"/branches/b7/stats", "BranchStatsScreen", {{"branchId", "b7"}}, "reports.view"},
        {"/permissions", "PermissionsScreen", {}, "admin.permissions", true, true},
        {"/tour-guide", "TourGuideScreen", {}, ""},
        {"/settings", "SettingsScreen", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const RouteMatch m = matchLocation(QString::fromLatin1(c.location));
        ASSERT_TRUE(m.found());
        EXPECT_EQ(m.screen(), QString::fromLatin1(c.screen));
        EXPECT_EQ(m.arguments, c.arguments);
        EXPECT_EQ(m.permissionKey(), QString::fromLatin1(c.key));
        EXPECT_EQ(m.guarded(), *c.key != '\0');
        EXPECT_EQ(m.inShell(), c.inShell);
        EXPECT_EQ(m.mainBranchOnly(), c.mainBranchOnly);
    }
}

TEST(RouteTable, UnknownPathsMatchNothing) {
    const char* cases[] = {"/", "", "/nowhere", "/Dashboard", "/orders/a/b", "/products//edit", "/analytics/other",
                           "/splash/x", "/branches/b7"};
    for (const char* location : cases) {
        SCOPED_TRACE(location);
        const RouteMatch m = matchLocation(QString::fromLatin1(location));
        EXPECT_FALSE(m.found());
        EXPECT_TRUE(m.screen().isEmpty());
        EXPECT_FALSE(m.guarded());
    }
}

// No row hides a later one: every pattern, filled in, reaches its own row.
TEST(RouteTable, EveryRouteIsReachable) {
    const auto routes = appRoutes();
    EXPECT_EQ(routes.size(), 58u);
    EXPECT_EQ(std::count_if(routes.begin(), routes.end(), [](const RouteDef& r) { return r.inShell; }), 55);
    for (const RouteDef& route : routes) {
        SCOPED_TRACE(route.pattern);
        QString path = QString::fromLatin1(route.pattern);
        path.replace(QRegularExpression(QStringLiteral(":[A-Za-z]+")), QStringLiteral("some-id"));
        EXPECT_EQ(matchLocation(path).route, &route);
    }
}

// The keys of the gates, read from the other side: each key with its pages.
TEST(RouteTable, GateKeysCoverTheirPages) {
    const std::pair<const char*, std::vector<const char*>> keys[] = {
        {"sales.view",
         {"/orders", "/orders/x", "/invoices", "/invoices/list", "/invoices/x", "/transactions", "/financials",
          "/quotations", "/quotations/list", "/quotations/x", "/debtors", "/customers", "/branches/orders"}},
        {"sales.create", {"/pos", "/invoices/new", "/receipts", "/quotations/new"}},
        {"products.view", {"/products", "/products/list", "/products/sold", "/suppliers"}},
        {"products.stock", {"/products/stock", "/products/scrap", "/products/new-inventory", "/products/new-inventory/x"}},
        {"products.create", {"/products/new", "/manufacturing"}},
        {"products.edit", {"/products/x/edit"}},
        {"products.prices", {"/products/x/tiers", "/prices", "/prices/list", "/prices/tiers"}},
        {"finance.view", {"/expenses", "/finance", "/finance/x"}},
        {"reports.view", {"/dashboard/stats", "/reports", "/analytics", "/branches/x/stats"}},
        {"reports.sales", {"/analytics/sales"}},
        {"reports.expenses", {"/analytics/expenses"}},
        {"reports.pnl", {"/analytics/pnl", "/analytics/balance", "/analytics/cashflow"}},
        {"reports.ledger", {"/analytics/bank", "/analytics/cash", "/analytics/mobile"}},
        {"admin.branches", {"/branches", "/branches/list"}},
        {"admin.users", {"/users"}},
        {"admin.departments", {"/departments"}},
        {"admin.permissions", {"/permissions"}},
    };
    size_t guardedPages = 0;
    for (const auto& [key, pages] : keys) {
        for (const char* page : pages) {
            SCOPED_TRACE(page);
            EXPECT_EQ(matchLocation(QString::fromLatin1(page)).permissionKey(), QString::fromLatin1(key));
            ++guardedPages;
        }
    }
    const auto routes = appRoutes();
    EXPECT_EQ(size_t(std::count_if(routes.begin(), routes.end(), [](const RouteDef& r) { return r.permissionKey; })),
              guardedPages);
}

// --- Redirect ---------------------------------------------------------------------

TEST(Redirect, FollowsTheSignInState) {
    struct Case {
        const char* name;
        SessionState state;
        const char* location;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"loading shows anything", loadingState(), "/orders/abc", std::nullopt},
        {"loading keeps the splash", loadingState(), "/splash", std::nullopt},
        {"signed out leaves a shell page", signedOutState(), "/orders/abc", "/login"},
        {"signed out leaves an unknown page", signedOutState(), "/nowhere", "/login"},
        {"signed out stays on the splash", signedOutState(), "/splash", std::nullopt},
        {"signed out stays on the sign-in", signedOutState(), "/login?next=x", std::nullopt},
        {"entry pages are prefixes", signedOutState(), "/registered", std::nullopt},
        {"the splash is exact", signedOutState(), "/splash/more", "/login"},
        {"an error counts as signed out", errorState(), "/settings", "/login"},
        {"an error keeps the entry pages", errorState(), "/register", std::nullopt},
        {"signed in leaves the sign-in", signedInState(), "/login", "/dashboard"},
        {"signed in leaves the registration", signedInState(), "/register", "/dashboard"},
        {"signed in leaves the splash", signedInState(), "/splash", "/dashboard"},
        {"the query is not part of the match", signedInState(), "/login?next=x", "/dashboard"},
        {"signed in keeps other entry-like paths", signedInState(), "/login/help", std::nullopt},
        {"signed in opens shell pages", signedInState(), "/orders/abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redirectFor(c.state, QString::fromLatin1(c.location)), c.expected);
    }
}

// --- The router ---------------------------------------------------------------------

// A router over a session state that the test sets.
class RouterTest : public ::testing::Test {
protected:
    SessionState state = SessionState::loading();
    AppRouter router{[this] { return state; }};

    void setState(SessionState next) {
        state = std::move(next);
        router.refresh();
    }
    // Counts the pagesChanged signals from now on.
    std::shared_ptr<int> countChanges() {
        auto count = std::make_shared<int>(0);
        QObject::connect(&router, &AppRouter::pagesChanged, [count] { ++*count; });
        return count;
    }
    QStringList locations() const {
        QStringList out;
        for (const auto& page : router.pages()) out << page.location;
        return out;
    }
};

TEST_F(RouterTest, StartsOnTheSplashAndLeavesItOnceASessionHasLoaded) {
    EXPECT_EQ(router.location(), "/splash");
    setState(signedOutState());
    EXPECT_EQ(router.location(), "/splash");  // the splash moves on by itself
    setState(signedInState());
    EXPECT_EQ(router.location(), "/dashboard");
    EXPECT_EQ(router.refreshCount(), 2);
}

TEST_F(RouterTest, SigningInAfterARefusedPageLandsOnTheDashboard) {
    setState(signedOutState());
    router.go("/orders/abc");
    EXPECT_EQ(router.location(), "/login");
    EXPECT_EQ(router.current().screen(), "LoginScreen");
    setState(signedInState());
    EXPECT_EQ(locations(), QStringList{"/dashboard"});
}

TEST_F(RouterTest, WhileLoadingAnyPathOpensAndTheRedirectAppliesAfter) {
    router.go("/orders/abc");
    EXPECT_EQ(router.location(), "/orders/abc");
    setState(signedOutState());
    EXPECT_EQ(locations(), QStringList{"/login"});
}

TEST_F(RouterTest, SigningOutReplacesTheWholeStackWithTheSignIn) {
    setState(signedInState());
    router.push("/orders");
    router.push("/orders/o1");
    auto changes = countChanges();
    setState(signedOutState());
    EXPECT_EQ(locations(), QStringList{"/login"});
    EXPECT_FALSE(router.canPop());
    EXPECT_EQ(*changes, 1);
}

TEST_F(RouterTest, ARefreshWithoutARedirectLeavesTheStackAlone) {
    setState(signedInState());
    router.push("/pos");
    auto changes = countChanges();
    setState(signedInState());  // a saved session is a change, even an equal one
    EXPECT_EQ(locations(), (QStringList{"/dashboard", "/pos"}));
    EXPECT_EQ(*changes, 0);
    EXPECT_EQ(router.refreshCount(), 2);
}

TEST_F(RouterTest, GoReplacesPushStacksPopReturns) {
    setState(signedInState());
    auto changes = countChanges();
    router.push("/orders");
    router.push("/receipts?invoiceId=X");
    EXPECT_EQ(locations(), (QStringList{"/dashboard", "/orders", "/receipts?invoiceId=X"}));
    EXPECT_EQ(router.current().argument("invoiceId"), "X");
    EXPECT_EQ(router.shellPages().size(), 3u);
    EXPECT_TRUE(router.canPop());

    router.pop();
    EXPECT_EQ(router.location(), "/orders");
    router.go("/settings");
    EXPECT_EQ(locations(), QStringList{"/settings"});
    EXPECT_FALSE(router.canPop());
    router.pop();  // nothing under the last page
    EXPECT_EQ(locations(), QStringList{"/settings"});
    EXPECT_EQ(*changes, 4);
}

TEST_F(RouterTest, PushingAPageOutsideTheShellPutsItOverTheShell) {
    router.go("/dashboard");  // still loading: nothing redirects
    router.push("/orders");
    router.push("/register");
    EXPECT_TRUE(router.shellPages().empty());
    router.pop();
    ASSERT_EQ(router.shellPages().size(), 2u);
    EXPECT_EQ(router.shellPages().back().location, "/orders");
}

TEST_F(RouterTest, UnknownPathsGiveAPageWithoutAScreen) {
    setState(signedInState());
    router.go("/nowhere?x=1");
    EXPECT_FALSE(router.current().found());
    EXPECT_EQ(router.current().path, "/nowhere");
    EXPECT_FALSE(router.current().inShell());
}

TEST(RouterStart, OnlyARealPlatformLocationReplacesTheSplash) {
    EXPECT_EQ(AppRouter::initialLocationFor(""), "/splash");
    EXPECT_EQ(AppRouter::initialLocationFor("/"), "/splash");
    EXPECT_EQ(AppRouter::initialLocationFor("/orders/o1"), "/orders/o1");
    AppRouter router([] { return signedOutState(); }, "/orders/o1");
    EXPECT_EQ(router.location(), "/login");
}

// The provider's router follows the real session holder.
class AppRouterProviderTest : public test::TempDocumentsTest {};

TEST_F(AppRouterProviderTest, FollowsSignInAndSignOut) {
    ProviderContainer container;
    container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>()));
    AppRouter& router = container.read(appRouterProvider);
    EXPECT_EQ(&router, &container.read(appRouterProvider));
    SessionNotifier& session = container.read(sessionNotifierProvider);
    ASSERT_TRUE(test::waitUntil([&] { return !session.isLoading(); }));
    EXPECT_EQ(router.location(), "/splash");

    test::runTask(session.save(signedInUser()));
    EXPECT_EQ(router.location(), "/dashboard");
    router.push("/orders/o1");

    test::runTask(session.clear());
    EXPECT_EQ(router.pages().size(), 1u);
    EXPECT_EQ(router.location(), "/login");
}

}  // namespace
}  // namespace vx
