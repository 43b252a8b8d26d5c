// The root window over the real router and the real session holder.
#include "presentation/app/vorlitrex_app.h"

#include "core/network/api_client.h"
#include "core/network/connectivity.h"
#include "core/router/app_router.h"
#include "core/widgets/network_image.h"
#include "core/providers/session_provider.h"

#include "test_server.h"
#include "app_test.h"
#include "test_support.h"

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

class VorlitrexAppTest : public test::AppContainerTest {
protected:
    // The window is built on the container, so it is destroyed before the base fixture tears down.
    void TearDown() override {
        app.reset();
        AppContainerTest::TearDown();
    }
    // Asks the router rather than the window, so it gives the current route whether or not the
    // window is shown.
    QString location() { return container.read(appRouterProvider).location(); }

    std::unique_ptr<VorlitrexApp> app;
};

TEST_F(VorlitrexAppTest, SignedOutStartGoesFromTheSplashToTheSignInPage) {
    app = std::make_unique<VorlitrexApp>(container);
    app->show();
    // No events have been processed on purpose since the window was shown, so the splash must
    // still be the current route.
    EXPECT_EQ(location(), QStringLiteral("/splash"));
    // The splash moves on without any input, and the longer limit of six seconds leaves it time to
    // do so.
    ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/login"); }, std::chrono::seconds(6)));
    ASSERT_NE(app->currentPage(), nullptr);
}

TEST_F(VorlitrexAppTest, ASavedSessionLandsOnTheDashboardAndSignOutReturnsToSignIn) {
    app = std::make_unique<VorlitrexApp>(container);
    SessionNotifier& session = container.read(sessionNotifierProvider);
    // Nothing navigates here: saving the session alone must bring the router to the dashboard.
    runTask(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .email = "a@b", .role = "admin"}));
    ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/dashboard"); }));
    // Signing out from a page pushed over the dashboard shows that clearing the session leaves
    // deeper pages too.
    container.read(appRouterProvider).push(QStringLiteral("/settings"));
    EXPECT_EQ(location(), QStringLiteral("/settings"));
    runTask(session.clear());
    ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/login"); }));
}

}  // namespace
}  // namespace vx
