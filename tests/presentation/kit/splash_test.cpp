// The splash page offscreen: its logo with and without the network, its
// entrance and its move on to the sign-in page.
#include "presentation/kit/splash/splash_screen.h"

#include "core/providers/session_provider.h"
#include "core/platform/clock.h"
#include "presentation/kit/router/app_pages.h"
#include "core/providers/secure_store.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/network_image.h"

#include "manual_clock.h"
#include "session_builder.h"
#include "test_support.h"
#include "widget_support.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QLabel>

namespace vx {
namespace {

using namespace std::chrono_literals;
using splash::SplashScreen;
using test::waitUntil;

// Serves a solid red logo at "/logo.png" and a text at "/note.txt".
class LogoServer {
public:
    LogoServer() {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png_);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        server_.route(QStringLiteral("/logo.png"), [this] {
            ++logoRequests;
            return QHttpServerResponse("image/png", png_);
        });
        server_.route(QStringLiteral("/note.txt"),
                      [] { return QHttpServerResponse("text/plain", QByteArray("not an image")); });
        port_ = server_.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path)); }

    int logoRequests = 0;

private:
    QHttpServer server_;
    QByteArray png_;
    quint16 port_ = 0;
};

class SplashTest : public test::TempDocumentsTest {
protected:
    void SetUp() override {
        TempDocumentsTest::SetUp();
        container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>()));
        container.overrideWith(clockProvider, std::shared_ptr<Clock>(clock));
    }
    void TearDown() override {
        splash.reset();
        TempDocumentsTest::TearDown();
    }
    void start(const QUrl& logoUrl) {
        container.overrideWith(productLogoUrlProvider, std::make_shared<QUrl>(logoUrl));
        container.read(appRouterProvider);  // starts at "/splash"
        splash = std::make_unique<SplashScreen>(container);
        splash->resize(420, 760);
        splash->show();
    }
    QString location() { return container.read(appRouterProvider).location(); }
    // Ends the entrance at once, as its 1.2 seconds would.
    void finishEntrance() { splash->entrance().setCurrentTime(SplashScreen::kAnimationMs); }

    // The share of the logo's pixels that are close to the colour.
    static double shareOf(const QImage& image, const QColor& color) {
        int hits = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - color.red()) < 30 && std::abs(c.green() - color.green()) < 30 &&
                    std::abs(c.blue() - color.blue()) < 30)
                    ++hits;
            }
        return double(hits) / (image.width() * image.height());
    }

    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    ProviderContainer container;
    std::unique_ptr<SplashScreen> splash;
};

TEST_F(SplashTest, TheContentFadesInAndGrowsToFullSize) {
    start(QUrl());
    EXPECT_DOUBLE_EQ(splash->fade(), 0.0);
    EXPECT_DOUBLE_EQ(splash->scale(), 0.7);
    EXPECT_FALSE(splash->entranceFinished());

    splash->entrance().setCurrentTime(SplashScreen::kAnimationMs / 2);
    EXPECT_GT(splash->fade(), 0.0);
    EXPECT_LT(splash->fade(), 0.5) << "an ease-in: slow at first";
    EXPECT_GT(splash->scale(), 0.7);

    finishEntrance();
    EXPECT_TRUE(splash->entranceFinished());
    EXPECT_DOUBLE_EQ(splash->fade(), 1.0);
    EXPECT_DOUBLE_EQ(splash->scale(), 1.0);
}

// The application's first frame is the gradient alone: the content, faded
// out at the entrance's start, is laid out only once the page has been
// painted and the entrance has begun, so that its texts cost the first frame
// nothing.
TEST_F(SplashTest, TheContentIsLaidOutAfterTheFirstFrame) {
    start(QUrl());
    EXPECT_FALSE(splash->titleLabel()->isVisible());
    EXPECT_FALSE(splash->logo()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return splash->titleLabel()->isVisible(); }));
    EXPECT_TRUE(splash->subtitleLabel()->isVisible());
    EXPECT_GT(splash->titleLabel()->height(), 0);

    // A page whose entrance has ended shows its content whether painted or not.
    SplashScreen unpainted(container);
    unpainted.entrance().setCurrentTime(SplashScreen::kAnimationMs);
    EXPECT_FALSE(unpainted.titleLabel()->isHidden());
}

TEST_F(SplashTest, AfterTwoSecondsItGoesToTheSignInPageOrToTheMainMenu) {
    struct Case {
        const char* name;
        bool signedIn;
        const char* destination;
    };
    for (const Case& c : {Case{"signed out", false, "/login"}, Case{"signed in", true, "/dashboard"}}) {
        SCOPED_TRACE(c.name);
        ProviderContainer fresh;
        auto keychain = std::make_shared<MemorySecureStore>();
        fresh.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
        fresh.overrideWith(clockProvider, std::shared_ptr<Clock>(clock));
        fresh.overrideWith(productLogoUrlProvider, std::make_shared<QUrl>());
        // A router that redirects nothing (as while the session loads): where
        // it ends up is where the splash sent it.
        fresh.overrideWith(appRouterProvider,
                           std::make_shared<AppRouter>(appPages().routes(), [] { return SessionState::loading(); }));
        SessionNotifier& session = fresh.read(sessionNotifierProvider);
        ASSERT_TRUE(waitUntil([&] { return !session.isLoading(); }));
        if (c.signedIn) test::runTask(session.save(test::anAdmin()));

        SplashScreen page(fresh);
        page.show();
        clock->advance(SplashScreen::kNavigateDelay - 1ms);
        EXPECT_EQ(fresh.read(appRouterProvider).location(), QStringLiteral("/splash"));
        clock->advance(1ms);
        EXPECT_EQ(fresh.read(appRouterProvider).location(), QString::fromLatin1(c.destination));
    }
}

TEST_F(SplashTest, APageGoneBeforeItsTimeNavigatesNowhere) {
    start(QUrl());
    clock->advance(1s);
    splash.reset();
    clock->advance(SplashScreen::kNavigateDelay);
    test::processEvents();
    EXPECT_EQ(location(), QStringLiteral("/splash"));
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(SplashTest, WithoutTheLogoACalculatorStandsInAndTheRestShows) {
    LogoServer server;
    struct Case {
        const char* name;
        QUrl url;
    };
    const Case cases[] = {
        {"no address", QUrl()},
        {"connection refused", QUrl(QStringLiteral("http://127.0.0.1:1/logo.png"))},
        {"not found", server.url(QStringLiteral("/missing.png"))},
        {"not an image", server.url(QStringLiteral("/note.txt"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderContainer fresh;
        fresh.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>()));
        fresh.overrideWith(clockProvider, std::shared_ptr<Clock>(clock));
        fresh.overrideWith(productLogoUrlProvider, std::make_shared<QUrl>(c.url));
        SplashScreen page(fresh);
        page.resize(420, 760);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return page.logo()->status() != NetworkImage::Status::loading; }));
        EXPECT_EQ(page.logo()->status(), NetworkImage::Status::failed);
        // The calculator in the primary colour fills a good part of the logo's place.
        EXPECT_GT(shareOf(page.logo()->grab().toImage(), AppTheme::light().primary), 0.15);
        // The texts follow the first frame.
        EXPECT_TRUE(waitUntil([&] { return page.titleLabel()->isVisible(); }));
        EXPECT_EQ(page.titleLabel()->text(), QStringLiteral("Vorlitrex"));
        EXPECT_EQ(page.subtitleLabel()->text(), QStringLiteral("Business Management, Simplified"));
    }
}

TEST_F(SplashTest, TheLogoFromTheWebAddressFillsTheCard) {
    LogoServer server;
    start(server.url(QStringLiteral("/logo.png")));
    ASSERT_TRUE(waitUntil([&] { return splash->logo()->status() != NetworkImage::Status::loading; }));
    ASSERT_EQ(splash->logo()->status(), NetworkImage::Status::loaded);
    finishEntrance();

    const QImage page = splash->grab().toImage();
    const QPoint centre = splash->logo()->mapTo(splash.get(), splash->logo()->rect().center());
    EXPECT_EQ(page.pixelColor(centre), QColor(Qt::red));
    ASSERT_TRUE(test::saveScreenshot(page, QStringLiteral("splash_with_logo")));
}

// The download's set-up must not delay the page's first frame: the logo is
// asked for once the page has been painted.
TEST_F(SplashTest, TheLogoIsAskedForOnlyAfterThePageHasBeenPainted) {
    LogoServer server;
    container.overrideWith(productLogoUrlProvider, std::make_shared<QUrl>(server.url(QStringLiteral("/logo.png"))));
    SplashScreen page(container);
    page.resize(420, 760);
    test::processEvents();
    EXPECT_EQ(page.logo()->status(), NetworkImage::Status::loading);
    EXPECT_EQ(server.logoRequests, 0);

    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.logo()->status() != NetworkImage::Status::loading; }));
    EXPECT_EQ(page.logo()->status(), NetworkImage::Status::loaded);
    EXPECT_EQ(server.logoRequests, 1);
    page.update();
    test::processEvents();
    EXPECT_EQ(server.logoRequests, 1) << "asked for once";
}

TEST_F(SplashTest, RendersTheBrandPage) {
    test::AppThemeScope themed;  // as the application shows it
    start(QUrl(QStringLiteral("http://127.0.0.1:1/logo.png")));
    finishEntrance();
    const QImage page = splash->grab().toImage();
    ASSERT_TRUE(test::saveScreenshot(page, QStringLiteral("splash")));
    // The diagonal gradient: indigo at the top left, violet at the bottom right.
    const AppTheme& theme = AppTheme::light();
    EXPECT_EQ(page.pixelColor(0, 0).rgb(), theme.primary.rgb());
    EXPECT_LT(std::abs(page.pixelColor(page.width() - 1, page.height() - 1).red() - theme.secondary.red()), 6);
    // The texts on it are white, the subtitle a little fainter.
    for (const auto& [label, colour] : {std::pair{splash->titleLabel(), theme.onGradientText},
                                        std::pair{splash->subtitleLabel(), theme.onGradientMutedText}}) {
        EXPECT_EQ(label->palette().color(label->foregroundRole()).rgba(), colour.rgba()) << label->text().toStdString();
    }
}

}  // namespace
}  // namespace vx
