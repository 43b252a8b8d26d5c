// The router's matches turned into widgets.
#include "presentation/kit/router/screen_factory.h"

#include "presentation/auth/permission_gate.h"
#include "presentation/kit/placeholders/core_screens.h"
#include "presentation/kit/placeholders/feature_screens.h"

#include "core/providers/session_provider.h"
#include "database_test.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(ScreenFactory, EveryRouteBuildsItsOwnScreen) {
    ProviderContainer container;
    const ScreenFactory factory(container);
    // The entry pages are real screens over a full container; their own tests cover them.
    const QSet<QString> realScreens{QStringLiteral("SplashScreen"), QStringLiteral("LoginScreen"),
                                    QStringLiteral("RegisterScreen"), QStringLiteral("DashboardMenuScreen"),
                                    QStringLiteral("TourGuideScreen")};
    for (const RouteDef& route : appRoutes()) {
        SCOPED_TRACE(route.pattern);
        if (realScreens.contains(QString::fromLatin1(route.screen))) continue;
        QString path = QString::fromLatin1(route.pattern);
        path.replace(QRegularExpression(QStringLiteral(":[A-Za-z]+")), QStringLiteral("x1"));
        std::unique_ptr<QWidget> screen(factory.buildScreen(matchLocation(path)));
        auto* placeholder = qobject_cast<PlaceholderScreen*>(screen.get());
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->screenName(), QString::fromLatin1(route.screen));
        EXPECT_FALSE(placeholder->accessibleName().isEmpty());
    }
}

TEST(ScreenFactory, ScreensReceiveTheArgumentsOfTheLocation) {
    ProviderContainer container;
    const ScreenFactory factory(container);
    auto build = [&](const char* location) {
        return std::unique_ptr<QWidget>(factory.buildScreen(matchLocation(QString::fromLatin1(location))));
    };

    auto order = build("/orders/o-17");
    ASSERT_TRUE(qobject_cast<OrderDetailScreen*>(order.get()));
    EXPECT_EQ(qobject_cast<OrderDetailScreen*>(order.get())->orderId(), "o-17");

    struct OptionalCase {
        const char* location;
        std::optional<QString> expected;
    };
    for (const auto& c : {OptionalCase{"/receipts", std::nullopt}, OptionalCase{"/receipts?invoiceId=X", "X"}}) {
        SCOPED_TRACE(c.location);
        auto receipt = build(c.location);
        ASSERT_TRUE(qobject_cast<PaymentReceiptScreen*>(receipt.get()));
        EXPECT_EQ(qobject_cast<PaymentReceiptScreen*>(receipt.get())->invoiceId(), c.expected);
    }
    for (const auto& c : {OptionalCase{"/products/new", std::nullopt}, OptionalCase{"/products/p1/edit", "p1"}}) {
        SCOPED_TRACE(c.location);
        auto form = build(c.location);
        ASSERT_TRUE(qobject_cast<ProductFormScreen*>(form.get()));
        EXPECT_EQ(qobject_cast<ProductFormScreen*>(form.get())->productId(), c.expected);
    }

    const std::pair<const char*, const char*> statements[] = {{"/analytics/balance", "Balance Sheet"},
                                                              {"/analytics/cashflow", "Cash Flow"}};
    for (const auto& [location, title] : statements) {
        SCOPED_TRACE(location);
        auto statement = build(location);
        ASSERT_TRUE(qobject_cast<FinancialStatementScreen*>(statement.get()));
        EXPECT_EQ(qobject_cast<FinancialStatementScreen*>(statement.get())->title(), QString::fromLatin1(title));
    }

    auto missing = build("/nowhere?x=1");
    ASSERT_TRUE(qobject_cast<PageNotFoundScreen*>(missing.get()));
    EXPECT_EQ(qobject_cast<PageNotFoundScreen*>(missing.get())->title(), "Page not found");
    EXPECT_EQ(qobject_cast<PageNotFoundScreen*>(missing.get())->location(), "/nowhere?x=1");
}

class ScreenFactoryPageTest : public test::DatabaseTest {};

TEST_F(ScreenFactoryPageTest, GuardedPagesComeInTheirGate) {
    open();
    ProviderContainer container;
    container.overrideWith(db::dbProvider, db);
    container.overrideWith(sessionProvider, std::make_shared<ValueNotifier<std::optional<AppSession>>>(AppSession{
                                                .userId = "u1", .businessId = "b1", .role = "admin"}));
    const ScreenFactory factory(container);

    struct Case {
        const char* location;
        const char* key;  // "" when the page has no gate
        bool mainBranchOnly;
    };
    const Case cases[] = {
        {"/settings", "", false},
        {"/pos", "sales.create", false},
        {"/permissions", "admin.permissions", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const RouteMatch match = matchLocation(QString::fromLatin1(c.location));
        std::unique_ptr<QWidget> page(factory.buildPage(match));
        auto* gate = qobject_cast<PermissionGate*>(page.get());
        if (!*c.key) {
            EXPECT_EQ(gate, nullptr);
            EXPECT_EQ(qobject_cast<PlaceholderScreen*>(page.get())->screenName(), match.screen());
            continue;
        }
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->permissionKey(), QString::fromLatin1(c.key));
        EXPECT_EQ(gate->mainBranchOnly(), c.mainBranchOnly);
        // An administrator without a branch is let through, to the screen of the route.
        ASSERT_TRUE(test::waitUntil([&] { return gate->child() != nullptr; }));
        EXPECT_EQ(qobject_cast<PlaceholderScreen*>(gate->child())->screenName(), match.screen());
    }
}

}  // namespace
}  // namespace vx
