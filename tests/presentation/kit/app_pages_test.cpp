// The application's pages: the route table the router reads, what the shell
// takes from them, and the router of the provider over them.
#include "presentation/kit/router/app_pages.h"

#include "core/providers/secure_store.h"
#include "core/providers/session_provider.h"
#include "test_support.h"

#include <QRegularExpression>

namespace vx {
namespace {

// Checks the table that turns a location into a screen with its arguments, permission key and
// place in the shell. Single locations are tried first, then whole-table walks check that rows are
// reachable, gated and titled, and the last test lets a router follow a session over the same
// table. Totals and key lists are written out here, so adding, removing or regating a page means
// changing them too.
TEST(AppPages, LocationsResolveToTheirScreenArgumentsAndKey) {
    struct Case {
        const char* location;
        const char* screen;
        QMap<QString, QString> arguments;
        const char* key;  // "" when the page has no gate
        // The defaults describe a page inside the shell that is not limited to the main branch, so
        // only the rows that differ spell them out.
        bool inShell = true;
        bool mainBranchOnly = false;
    };
    // Some rows show how a location is read before it is matched. The trailing slash of "/orders/"
    // does not count, so it gives the list and not a detail page with an empty id, and "a%20b"
    // reaches the screen decoded, as "a b".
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
        const RouteMatch m = appPages().match(QString::fromLatin1(c.location));
        // Leaves the whole test at the first location without a match, so the rows after it are
        // not tried.
        ASSERT_TRUE(m.found());
        EXPECT_EQ(m.screen(), QString::fromLatin1(c.screen));
        EXPECT_EQ(m.arguments, c.arguments);
        EXPECT_EQ(m.permissionKey(), QString::fromLatin1(c.key));
        // An empty key in the table means no gate, so guarded() must be true exactly when the key
        // has a first character.
        EXPECT_EQ(m.guarded(), *c.key != '\0');
        EXPECT_EQ(m.inShell(), c.inShell);
        EXPECT_EQ(m.mainBranchOnly(), c.mainBranchOnly);
    }
}

TEST(AppPages, UnknownPathsMatchNothing) {
    // Each path misses for its own reason: "/Dashboard" because case counts, "/products//edit"
    // because an empty segment cannot stand for an id, "/analytics/other" because only known kinds
    // are pages, and "/splash/x" because of a segment too many.
    const char* cases[] = {"/", "", "/nowhere", "/Dashboard", "/orders/a/b", "/products//edit", "/analytics/other",
                           "/splash/x", "/branches/b7"};
    for (const char* location : cases) {
        SCOPED_TRACE(location);
        const RouteMatch m = appPages().match(QString::fromLatin1(location));
        EXPECT_FALSE(m.found());
        EXPECT_TRUE(m.screen().isEmpty());
        // An unknown path is unguarded as well, so guarded() alone does not tell an open page from
        // no page; found() has to be asked first.
        EXPECT_FALSE(m.guarded());
    }
}

// No row hides a later one: every pattern, filled in, reaches its own row.
TEST(AppPages, EveryRouteIsReachable) {
    const auto routes = appPages().routes()->routes();
    // With 63 routes and 60 of them in the shell, three pages stand outside it. Both totals change
    // with the table.
    EXPECT_EQ(routes.size(), 63u);
    EXPECT_EQ(std::count_if(routes.begin(), routes.end(), [](const RouteDef& r) { return r.inShell; }), 60);
    for (const RouteDef& route : routes) {
        SCOPED_TRACE(route.pattern);
        QString path = QString::fromLatin1(route.pattern);
        // Fills each parameter with the same text, so that "/orders/:id" becomes
        // "/orders/some-id".
        path.replace(QRegularExpression(QStringLiteral(":[A-Za-z]+")), QStringLiteral("some-id"));
        // Compares addresses, so an equal-looking row elsewhere in the table does not pass. This
        // needs the loop to walk the table's own rows by reference; copies would never be equal.
        EXPECT_EQ(appPages().match(path).route, &route);
    }
}

// The keys of the gates, read from the other side: each key with its pages.
TEST(AppPages, GateKeysCoverTheirPages) {
    // The "x" in these paths stands for an arbitrary id.
    const std::pair<const char*, std::vector<const char*>> keys[] = {
        {"sales.view",
         {"/orders", "/orders/x", "/invoices", "/invoices/list", "/invoices/x", "/transactions", "/financials",
          "/quotations", "/quotations/list", "/quotations/x", "/debtors", "/customers", "/branches/orders"}},
        {"sales.create", {"/pos", "/invoices/new", "/receipts", "/quotations/new"}},
        {"products.view",
         {"/products", "/products/list", "/products/sold", "/suppliers", "/suppliers/purchase", "/suppliers/invoices",
          "/suppliers/invoices/x"}},
        {"products.stock", {"/products/stock", "/products/scrap", "/products/new-inventory", "/products/new-inventory/x"}},
        {"products.create", {"/products/new", "/manufacturing"}},
        {"products.edit", {"/products/x/edit"}},
        {"products.prices", {"/products/x/tiers", "/prices", "/prices/list", "/prices/tiers"}},
        {"finance.view", {"/expenses", "/expenses/types", "/expenses/business", "/finance", "/finance/x"}},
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
    // Counts the listed pages, to be held against the table's gated rows at the end. The lists
    // above come to 57, which leaves 6 of the 63 routes without a gate.
    size_t guardedPages = 0;
    for (const auto& [key, pages] : keys) {
        for (const char* page : pages) {
            SCOPED_TRACE(page);
            EXPECT_EQ(appPages().match(QString::fromLatin1(page)).permissionKey(), QString::fromLatin1(key));
            ++guardedPages;
        }
    }
    const auto routes = appPages().routes()->routes();
    // The loop only proves that listed pages have their key. This count catches the opposite case,
    // a gated route that no list mentions, provided that each page is listed once.
    EXPECT_EQ(size_t(std::count_if(routes.begin(), routes.end(), [](const RouteDef& r) { return r.permissionKey; })),
              guardedPages);
}

// Every page of the shell says what the shell shows for it.
TEST(AppPages, ShellPagesHaveATitleAParentAndABuilder) {
    for (const PageDefinition& page : appPages().pages()) {
        SCOPED_TRACE(page.path);
        EXPECT_TRUE(page.build);
        // Title and parent are set for shell pages and must stay null for the others, while the
        // builder is required of both.
        EXPECT_EQ(page.inShell, page.title != nullptr);
        EXPECT_EQ(page.inShell, page.parent != nullptr);
        if (page.parent) {
            // find() takes a location, so a parent has to be a path that matches a page, such as a
            // list page above its details.
            EXPECT_NE(appPages().find(QString::fromLatin1(page.parent)), nullptr) << "the parent is a page";
        }
    }
}

TEST(AppPages, APathFindsItsOwnPage) {
    // A concrete path is looked up here, not a pattern, and it leads to the definition whose
    // pattern it fits.
    const PageDefinition* detail = appPages().find(QStringLiteral("/orders/o-17"));
    ASSERT_NE(detail, nullptr);
    EXPECT_STREQ(detail->screen, "OrderDetailScreen");
    // Matching first and then asking for the page must end at the same object as find(), not
    // merely at an equal one.
    EXPECT_EQ(appPages().pageOf(appPages().match(QStringLiteral("/orders/o-17"))), detail);
    EXPECT_EQ(appPages().find(QStringLiteral("/nowhere")), nullptr);
    // A match of another table is no match of this one.
    const RouteTable other({RouteDef{"/orders/:id", "OrderDetailScreen"}});
    // The pattern and the screen agree with a row of the real table, and still the answer is null:
    // a match belongs to the table that made it, whatever its text.
    EXPECT_EQ(appPages().pageOf(other.match(QStringLiteral("/orders/o-17"))), nullptr);
}

// The provider's router follows the real session holder.
class AppRouterProviderTest : public test::TempDocumentsTest {};

TEST_F(AppRouterProviderTest, FollowsSignInAndSignOut) {
    ProviderContainer container;
    // The override has to come before the first read, so that the session is loaded from this
    // empty in-memory store.
    container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>()));
    AppRouter& router = container.read(appRouterProvider);
    // A second read returns the same router, so its location and stack are shared by whoever reads
    // the provider.
    EXPECT_EQ(&router, &container.read(appRouterProvider));
    // The router uses the very table the pages hold, so its matches can be handed to pageOf().
    EXPECT_EQ(&router.routes(), appPages().routes().get());
    SessionNotifier& session = container.read(sessionNotifierProvider);
    ASSERT_TRUE(test::waitUntil([&] { return !session.isLoading(); }));
    // With the load finished and no session found, the router is still at the splash page; the
    // login page appears only after the sign-out below.
    EXPECT_EQ(router.location(), "/splash");

    test::runTask(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .email = "ann@shop.test"}));
    // Nothing calls the router here: saving the session is enough to move it.
    EXPECT_EQ(router.location(), "/dashboard");
    router.push("/orders/o1");
    EXPECT_EQ(router.current().screen(), "OrderDetailScreen");

    test::runTask(session.clear());
    // The stack held the dashboard with the order pushed on top. Signing out replaces both with
    // the login page alone, so there is no page of the old session to go back to.
    EXPECT_EQ(router.pages().size(), 1u);
    EXPECT_EQ(router.location(), "/login");
}

}  // namespace
}  // namespace vx
