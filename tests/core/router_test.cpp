// The route table, the sign-in redirect and the page stack of the router.
#include "core/router/app_router.h"

#include "core/providers/session_provider.h"
#include "test_support.h"


namespace vx {
namespace {

AppSession signedInUser() {
    return AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .email = "ann@shop.test"};
}

SessionState loadingState() { return SessionState::loading(); }
// Signed out is a finished load that holds no session. That sets it apart from loading, during
// which nothing redirects.
SessionState signedOutState() { return SessionState::data(std::nullopt); }
SessionState signedInState() { return SessionState::data(signedInUser()); }
// Carries an exception and no session; redirectFor answers it as it answers signed out.
SessionState errorState() { return SessionState::error(std::make_exception_ptr(std::runtime_error("damaged"))); }

// A few routes of the application's kind: entry pages outside the shell,
// shell pages with and without arguments.
std::shared_ptr<const RouteTable> testRoutes() {
    using enum RouteArgSource;
    // A row reads path, screen, arguments, permission key, main branch only, in shell; shorter
    // rows take the defaults for the rest. An argument is the name the screen reads, its source,
    // and then the path or query key, or the value itself for Fixed. "/orders/new" stands above
    // "/orders/:id", whose pattern would fit it too, with "new" as the id.
    static const auto table = std::make_shared<const RouteTable>(std::vector<RouteDef>{
        {"/splash", "SplashScreen", {}, nullptr, false, false},
        {"/login", "LoginScreen", {}, nullptr, false, false},
        {"/register", "RegisterScreen", {}, nullptr, false, false},
        {"/dashboard", "DashboardMenuScreen"},
        {"/pos", "PosScreen", {}, "sales.create"},
        {"/orders", "OrdersScreen", {}, "sales.view"},
        {"/orders/new", "NewOrderScreen", {}, "sales.create"},
        {"/orders/:id", "OrderDetailScreen", {{"orderId", PathParameter, "id"}}, "sales.view"},
        {"/receipts", "PaymentReceiptScreen", {{"invoiceId", QueryParameter, "invoiceId"}}, "sales.create"},
        {"/analytics/cash", "LedgerReportScreen", {{"kind", Fixed, "cash"}}, "reports.ledger"},
        {"/permissions", "PermissionsScreen", {}, "admin.permissions", true},
        {"/settings", "SettingsScreen"},
    });
    return table;
}

// --- Matching -------------------------------------------------------------------

TEST(RouteTable, LocationsResolveToTheirRowAndArguments) {
    struct Case {
        const char* location;
        const char* screen;  // "" when nothing matches
        QMap<QString, QString> arguments;
    };
    // Path and query values arrive percent-decoded: "a%20b" becomes "a b". A query argument
    // missing from the location is left out of the map, not stored empty, and a query key the row
    // does not name is dropped. Letter case counts, while the slash at the end of "/orders/" does
    // not.
    const Case cases[] = {
        {"/orders/new", "NewOrderScreen", {}},  // a fixed path before the ":id" pattern wins
        {"/orders/o-7", "OrderDetailScreen", {{"orderId", "o-7"}}},
        {"/orders/a%20b", "OrderDetailScreen", {{"orderId", "a b"}}},
        {"/orders/", "OrdersScreen", {}},
        {"/receipts", "PaymentReceiptScreen", {}},
        {"/receipts?from=menu&invoiceId=I%201", "PaymentReceiptScreen", {{"invoiceId", "I 1"}}},
        {"/receipts?id=X", "PaymentReceiptScreen", {}},
        {"/analytics/cash", "LedgerReportScreen", {{"kind", "cash"}}},
        {"/", "", {}},
        {"", "", {}},
        {"/Orders", "", {}},
        {"/orders/a/b", "", {}},
        {"/splash/x", "", {}},
    };
    const RouteTable& routes = *testRoutes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const RouteMatch m = routes.match(QString::fromLatin1(c.location));
        EXPECT_EQ(m.screen(), QString::fromLatin1(c.screen));
        EXPECT_EQ(m.found(), *c.screen != '\0');
        EXPECT_EQ(m.arguments, c.arguments);
        // A found match has to point at a row of this table; one that is not found must give no
        // index.
        EXPECT_EQ(routes.indexOf(m.route).has_value(), m.found());
    }
    EXPECT_EQ(routes.match("/permissions").permissionKey(), "admin.permissions");
    EXPECT_TRUE(routes.match("/permissions").mainBranchOnly());
    EXPECT_FALSE(routes.match("/settings").guarded());
    EXPECT_FALSE(routes.match("/login").inShell());
    // A row built outside the table has no index in it, even though its path and screen equal
    // those of a real row.
    const RouteDef elsewhere{"/pos", "PosScreen"};
    EXPECT_FALSE(routes.indexOf(&elsewhere).has_value());
}

// --- Redirect ---------------------------------------------------------------------

TEST(Redirect, FollowsTheSignInState) {
    struct Case {
        const char* name;
        SessionState state;
        const char* location;
        std::optional<QString> expected;
    };
    // A value is the place to go instead; nullopt means the location stands. Signed out,
    // "/registered" passes because it begins with "/register", whereas the splash has to match in
    // full. Signed in, the entry pages have to match in full too, so "/login/help" stays, while
    // "/login?next=x" is compared without its query and goes to "/dashboard".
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
    // The lambda reads the fixture's state anew at each call. The state has to be declared above
    // the router, because members are built in declaration order and the router already asks for
    // the state while it is being built.
    AppRouter router{testRoutes(), [this] { return state; }};

    // Assigning the state does not reach the router by itself; refresh makes it ask again and
    // apply the redirect. A test that set only the field would still see the old pages.
    void setState(SessionState next) {
        state = std::move(next);
        router.refresh();
    }
    // Counts the pagesChanged signals from now on.
    std::shared_ptr<int> countChanges() {
        // Shared with the connected lambda, which lives on after this function returns; a
        // reference to a local int would dangle.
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
    // Each refresh counts, including the first, which left the location as it was.
    EXPECT_EQ(router.refreshCount(), 2);
}

TEST_F(RouterTest, SigningInAfterARefusedPageLandsOnTheDashboard) {
    setState(signedOutState());
    router.go("/orders/abc");
    EXPECT_EQ(router.location(), "/login");
    EXPECT_EQ(router.current().screen(), "LoginScreen");
    setState(signedInState());
    // The refused "/orders/abc" is not remembered, and the sign-in page is not left underneath:
    // the dashboard is the whole stack.
    EXPECT_EQ(locations(), QStringList{"/dashboard"});
}

TEST_F(RouterTest, WhileLoadingAnyPathOpensAndTheRedirectAppliesAfter) {
    // The location is let through because loading gives no redirect. It is judged only at the
    // refresh inside setState, which then replaces it.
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
    // Dropping three pages and placing the sign-in reaches listeners as one change, not one for
    // each page.
    EXPECT_EQ(*changes, 1);
}

TEST_F(RouterTest, ARefreshWithoutARedirectLeavesTheStackAlone) {
    setState(signedInState());
    router.push("/pos");
    auto changes = countChanges();
    setState(signedInState());  // a saved session is a change, even an equal one
    EXPECT_EQ(locations(), (QStringList{"/dashboard", "/pos"}));
    // The refresh is counted below, yet pagesChanged stays silent because the stack did not
    // change.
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
    // Two pushes, the first pop and the go make 4. The pop on the last page changes nothing and
    // sends no signal.
    EXPECT_EQ(*changes, 4);
}

TEST_F(RouterTest, PopOrGoGoesBackAPageOrToTheFallbackOnTheLastOne) {
    setState(signedInState());
    router.push("/orders");
    // With "/orders" above the dashboard this is a plain pop and the fallback is ignored. The
    // second call finds one page left, so it replaces that page with "/settings".
    router.popOrGo("/settings");
    EXPECT_EQ(locations(), QStringList{"/dashboard"});
    router.popOrGo("/settings");
    EXPECT_EQ(locations(), QStringList{"/settings"});
}

TEST_F(RouterTest, PushingAPageOutsideTheShellPutsItOverTheShell) {
    router.go("/dashboard");  // still loading: nothing redirects
    router.push("/orders");
    router.push("/register");
    // The shell has pages to show only while the top page belongs to it. "/register" hides the two
    // below without removing them, so the pop brings both back in their order.
    EXPECT_TRUE(router.shellPages().empty());
    router.pop();
    ASSERT_EQ(router.shellPages().size(), 2u);
    EXPECT_EQ(router.shellPages().back().location, "/orders");
}

TEST_F(RouterTest, UnknownPathsGiveAPageWithoutAScreen) {
    setState(signedInState());
    router.go("/nowhere?x=1");
    EXPECT_FALSE(router.current().found());
    // The path is the location without its query, and it is kept even when no row matches.
    EXPECT_EQ(router.current().path, "/nowhere");
    EXPECT_FALSE(router.current().inShell());
}

TEST(RouterStart, OnlyARealPlatformLocationReplacesTheSplash) {
    EXPECT_EQ(AppRouter::initialLocationFor(""), "/splash");
    EXPECT_EQ(AppRouter::initialLocationFor("/"), "/splash");
    EXPECT_EQ(AppRouter::initialLocationFor("/orders/o1"), "/orders/o1");
    // The redirect applies during construction: no refresh is called here, yet the signed-out
    // start on an order already stands at the sign-in.
    AppRouter router(testRoutes(), [] { return signedOutState(); }, "/orders/o1");
    EXPECT_EQ(router.location(), "/login");
}

// A router made over the real session holder follows sign-in and sign-out.
class SessionRouterTest : public test::TempDocumentsTest {};

TEST_F(SessionRouterTest, FollowsSignInAndSignOut) {
    ProviderContainer container;
    // This has to come before anything reads the store provider, since an override after the first
    // read throws ProviderOverrideError.
    container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>()));
    const std::shared_ptr<AppRouter> router = AppRouter::followingSession(container, testRoutes());
    SessionNotifier& session = container.read(sessionNotifierProvider);
    // The session loads asynchronously. Waiting for the end of it makes the next check cover a
    // finished load, not the loading state, which would show the splash as well.
    ASSERT_TRUE(test::waitUntil([&] { return !session.isLoading(); }));
    EXPECT_EQ(router->location(), "/splash");

    // No refresh is called by hand from here on: the router has to notice the saved session, and
    // later the cleared one, through the container it was made over.
    test::runTask(session.save(signedInUser()));
    EXPECT_EQ(router->location(), "/dashboard");
    router->push("/orders/o1");

    test::runTask(session.clear());
    // The dashboard and the order pushed on it are both gone, so no page of the ended session can
    // be reached by going back.
    EXPECT_EQ(router->pages().size(), 1u);
    EXPECT_EQ(router->location(), "/login");
}

}  // namespace
}  // namespace vx
