// The guided tour: the steps each user walks, the per-business completion
// flag, navigation to each step's page, and the guide page's cards.
#include "presentation/kit/tour/tour_controller.h"
#include "presentation/kit/tour/tour_guide_screen.h"
#include "presentation/kit/tour/tour_overlay.h"

#include "presentation/kit/l10n/localisation.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"

#include "test_support.h"
#include "widget_support.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

namespace vx {
namespace {

using tour::AppTourGuide;
using tour::TourController;

// The three sessions share business b1, so they also share its completion flag. The two
// administrators have the same role and differ in the branch: only the second has one, and that is
// what shortens its guide.
const AppSession kMainAdmin{.userId = "u1", .businessId = "b1", .role = "admin"};
const AppSession kBranchAdmin{.userId = "u2", .businessId = "b1", .branchId = QStringLiteral("br"), .role = "admin"};
const AppSession kEmployee{.userId = "u3", .businessId = "b1", .role = "employee"};

// A container with a session holder, a router over it, and a tour whose
// flags live in a file of the test's own.
class TourTest : public ::testing::Test {
protected:
    // The overrides go in before anything is read from the container. The tour gets the container
    // itself, through which it can reach the session and the router set here.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        container.overrideWith(sessionProvider, session);
        // The router's callback keeps this raw pointer. It stays valid because the fixture's own
        // shared_ptr holds the notifier for the whole test.
        auto* sessionHolder = session.get();
        container.overrideWith(appRouterProvider,
                               std::make_shared<AppRouter>(
                                   appPages().routes(),
                                   [sessionHolder] { return SessionState::data(sessionHolder->value()); },
                                   QStringLiteral("/dashboard")));
        // The flags go to a file in the temporary directory, so each test starts with no business
        // marked as completed and leaves the user's real settings alone.
        container.overrideWith(tour::tourControllerProvider,
                               std::make_shared<TourController>(container, dir.filePath(QStringLiteral("prefs.ini"))));
    }

    void signIn(const AppSession& s) { session->set(s); }
    TourController& tour() { return container.read(tour::tourControllerProvider); }
    AppRouter& router() { return container.read(appRouterProvider); }
    // Title of the current step, or an empty string when there is none. The cast is needed because
    // tour() reads from the container and is not const.
    QString title() const {
        auto step = const_cast<TourTest*>(this)->tour().currentStep();
        return step ? QString::fromUtf8(step->title) : QString();
    }

    QTemporaryDir dir;
    std::shared_ptr<ValueNotifier<std::optional<AppSession>>> session =
        std::make_shared<ValueNotifier<std::optional<AppSession>>>();
    // Declared last and therefore destroyed first, while the session notifier and the directory
    // with the flag file still exist.
    ProviderContainer container;
};

// One user and guide with the number of steps expected, and the title and button caption of the
// last step, which is where leaving out steps shows.
struct StepsCase {
    const char* name;
    AppSession session;
    AppTourGuide guide;
    int count;
    const char* lastTitle;
    const char* lastAction;
};

TEST_F(TourTest, EachUserWalksTheStepsOfTheirRole) {
    const StepsCase cases[] = {
        {"main administrator: the whole full guide", kMainAdmin, AppTourGuide::Full, 13, "12. Assign Permissions", "Finish"},
        {"admin of a branch: the team pages are left out", kBranchAdmin, AppTourGuide::Full, 9, "8. Check Dashboard",
         "Finish"},
        {"employee: ends on the dashboard, which now finishes", kEmployee, AppTourGuide::Full, 9, "8. Check Dashboard",
         "Finish"},
        {"other guides are never filtered", kEmployee, AppTourGuide::Team, 5, "Assign Permissions", "Finish"},
        {"stock guide", kEmployee, AppTourGuide::Stock, 4, "Create Price Tiers", "Finish"},
    };
    // All cases run on the same controller. Each one ends its guide, so the next start must begin
    // again from the first step with the new user's list.
    for (const StepsCase& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.session);
        tour().start(c.guide);
        const auto steps = tour().steps();
        ASSERT_EQ(static_cast<int>(steps.size()), c.count);
        // Titles and actions are C strings, so they are compared by content; EXPECT_EQ would
        // compare the pointers.
        EXPECT_STREQ(steps.back().title, c.lastTitle);
        EXPECT_STREQ(steps.back().action, c.lastAction);
        EXPECT_EQ(tour().progressText(), QStringLiteral("1 of %1").arg(c.count));
        // Takes count - 1 moves from the first step to the last. With 4 steps i runs 1, 2, 3 and
        // the guide stands on step 4, still active.
        for (int i = 1; i < c.count; ++i) tour().next();
        EXPECT_TRUE(tour().isActive());
        tour().next();  // the last action ends the guide
        EXPECT_FALSE(tour().isActive());
    }
}

TEST_F(TourTest, TheFullGuideRunsOncePerBusinessUntilFinishedOrSkipped) {
    signIn(kEmployee);
    // Starts away from the dashboard, so that finding the router there later proves the first step
    // navigated.
    router().go(QStringLiteral("/pos"));
    EXPECT_FALSE(tour().isCompleted(QStringLiteral("b1")));

    tour().startIfNotCompleted();
    ASSERT_TRUE(tour().isActive());
    EXPECT_EQ(title(), QStringLiteral("Welcome to Vorlitrex"));
    EXPECT_EQ(router().current().path, QStringLiteral("/dashboard"));
    EXPECT_EQ(tour().progressText(), QStringLiteral("1 of 9"));

    tour().next();
    EXPECT_EQ(router().current().path, QStringLiteral("/products"));
    EXPECT_EQ(tour().progressText(), QStringLiteral("2 of 9"));
    tour().back();
    EXPECT_EQ(router().current().path, QStringLiteral("/dashboard"));
    tour().back();  // nothing before the first step
    EXPECT_EQ(tour().stepIndex(), 0);

    tour().complete();  // "Skip"
    EXPECT_FALSE(tour().isActive());
    EXPECT_TRUE(tour().isCompleted(QStringLiteral("b1")));
    // The flag set by complete() makes this call do nothing, whereas start() further down runs
    // regardless of it.
    tour().startIfNotCompleted();
    EXPECT_FALSE(tour().isActive()) << "a skipped business does not get the tour again";

    // Another business on the same machine gets its own first tour.
    AppSession other = kEmployee;
    // Only the business changes and the user stays the same, which shows that the flag belongs to
    // the business and not to the user.
    other.businessId = QStringLiteral("b2");
    signIn(other);
    tour().startIfNotCompleted();
    EXPECT_TRUE(tour().isActive());

    // Other guides leave the flag alone; choosing the full guide clears it.
    signIn(kEmployee);
    tour().start(AppTourGuide::Stock);
    tour().complete();
    EXPECT_TRUE(tour().isCompleted(QStringLiteral("b1")));
    tour().start(AppTourGuide::Full);
    // The flag is cleared as soon as the full guide starts, not when it ends. A full guide that is
    // left unfinished therefore counts as not taken.
    EXPECT_FALSE(tour().isCompleted(QStringLiteral("b1")));
    // Fixes the stored key's format. Changing it would orphan flags already saved, and those
    // businesses would get the tour again.
    EXPECT_EQ(TourController::completionKey(QStringLiteral("b1")), QStringLiteral("app_tour_completed_b1"));
}

TEST_F(TourTest, ConsecutiveStepsOnOnePageDoNotNavigateAgain) {
    signIn(kMainAdmin);
    tour().start(AppTourGuide::Orders);
    tour().next();
    ASSERT_EQ(router().current().path, QStringLiteral("/branches/orders"));
    int navigations = 0;
    // Connected only after the second step has opened the orders page, so the counter covers
    // nothing but the move to the third step, which is on the same page.
    QObject::connect(&router(), &AppRouter::pagesChanged, [&navigations] { ++navigations; });
    tour().next();
    EXPECT_EQ(title(), QStringLiteral("Approve an Order"));
    EXPECT_EQ(navigations, 0);
}

// The session holder starts out empty. Both ways of starting are tried, because the explicit one
// does not look at the completion flag and needs the session check as well.
TEST_F(TourTest, NothingStartsWithoutASession) {
    tour().startIfNotCompleted();
    tour().start(AppTourGuide::Sales);
    EXPECT_FALSE(tour().isActive());
}

struct PageCase {
    const char* name;
    AppSession session;
    QStringList titles;
};

TEST_F(TourTest, GuidePageListsTheGuidesOfTheUserAndStartsTheChosenOne) {
    const QStringList common{"Full App Tour", "Stock & Pricing", "Sales & POS", "Orders", "Expenses",
                             "Reports & Dashboard"};
    const PageCase cases[] = {
        {"main administrator also gets the team guides", kMainAdmin,
         common + QStringList{"Business Management", "Create Users"}},
        {"branch admin", kBranchAdmin, common},
        {"employee", kEmployee, common},
    };
    // The screen is built anew after each sign-in, so its cards come from that user's session. The
    // list comparison also fixes their order.
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.session);
        TourGuideScreen screen(container);
        QStringList titles;
        for (auto* card : screen.cards()) {
            titles << card->accessibleName();
            EXPECT_FALSE(card->accessibleDescription().isEmpty());
        }
        EXPECT_EQ(titles, c.titles);
    }

    signIn(kEmployee);
    TourGuideScreen screen(container);
    screen.show();
    // Card 1 is "Stock & Pricing", the second entry of the common list. Clicking it must start the
    // stock guide and open that guide's first page.
    screen.cards()[1]->click();
    EXPECT_TRUE(tour().isActive());
    EXPECT_EQ(tour().guide(), AppTourGuide::Stock);
    EXPECT_EQ(router().current().path, QStringLiteral("/products"));
}

TEST_F(TourTest, GuidePageUsesTwoColumnsFrom720Pixels) {
    signIn(kMainAdmin);
    TourGuideScreen screen(container);
    // 719 and 720 sit on either side of the switch to two columns; the outer widths check that the
    // layout holds further away from it.
    for (const auto& [width, columns] : {std::pair{400, 1}, std::pair{719, 1}, std::pair{720, 2}, std::pair{1200, 2}}) {
        SCOPED_TRACE(width);
        screen.resize(width, 800);
        screen.show();
        test::processEvents();
        EXPECT_EQ(screen.columns(), columns);
        // The cards stay inside the page, side by side in a row when there are two columns.
        const auto& cards = screen.cards();
        // The first two cards share a y position exactly when there are two columns, so this one
        // line checks both layouts.
        EXPECT_EQ(cards[0]->y() == cards[1]->y(), columns == 2);
        for (auto* card : cards) {
            EXPECT_GT(card->width(), 0);
            // Maps the point just past the card's right edge into the screen's coordinates, so a
            // card that ends exactly at the page edge passes.
            EXPECT_LE(card->mapTo(&screen, QPoint(card->width(), 0)).x(), width);
        }
        test::saveScreenshot(screen, QStringLiteral("tour_guide_%1").arg(width));
    }
}

// The card over a stand-in shell: a page filling it, the layer on top.
class TourOverlayTest : public TourTest {
protected:
    // The base set-up comes first because the overlay is given the container and must find the
    // overrides in place. The overlay is created after the page, and later siblings are stacked on
    // top in Qt.
    void SetUp() override {
        TourTest::SetUp();
        shell.resize(900, 700);
        page = new QPushButton(QStringLiteral("Page"), &shell);
        page->setGeometry(shell.rect());
        overlay = new AppTourOverlay(container, &shell);
        shell.show();
        test::processEvents();
    }
    // Tests here may leave the language on Arabic, so English is applied again after each of them,
    // including those that failed halfway.
    void TearDown() override { localisation.apply(QStringLiteral("en")); }

    bool cardShown() const { return overlay->isVisible(); }
    // Clicks and then lets pending events run, so that the checks after it see the card in its new
    // state.
    void press(QAbstractButton* button) {
        button->click();
        test::processEvents();
    }

    // Owns the page and the overlay as its children. Members of a derived class are destroyed
    // before those of its base, so the overlay is gone before the container it was given.
    QWidget shell;
    QPushButton* page = nullptr;
    AppTourOverlay* overlay = nullptr;
    l10n::Localisation localisation;
};

TEST_F(TourOverlayTest, TheFirstTourOfEachBusinessStartsByItselfAndCoversTheShell) {
    EXPECT_FALSE(cardShown()) << "nothing without a session";

    // Nothing calls the tour here: signing in is enough for the overlay to start it.
    signIn(kEmployee);
    test::processEvents();
    ASSERT_TRUE(cardShown());
    EXPECT_EQ(router().current().path, QStringLiteral("/dashboard"));
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("Welcome to Vorlitrex"));
    EXPECT_EQ(overlay->progressLabel()->text(), QStringLiteral("1 of 9"));
    EXPECT_EQ(overlay->actionButton()->text(), QStringLiteral("Start tour"));
    EXPECT_EQ(overlay->skipButton()->text(), QStringLiteral("Skip"));
    EXPECT_EQ(overlay->closeButton()->toolTip(), QStringLiteral("Skip tour"));

    // The dimmed layer covers the whole shell: the page below cannot be reached.
    EXPECT_EQ(overlay->geometry(), shell.rect());
    // The point (20, 20) is on the layer but away from the card at the bottom. Getting the overlay
    // back, and not the page button, means that clicks there land on the layer.
    EXPECT_EQ(shell.childAt(20, 20), overlay);
    // The card sits at the bottom, centred, at most 520 wide; narrower windows keep a margin.
    QRect card = overlay->card()->geometry();
    EXPECT_EQ(card.width(), AppTourOverlay::kMaxCardWidth);
    // QRect::right() is the last column inside the rectangle. In a shell 900 wide a card of 520
    // runs from 190 to 709, and 900 - 1 - 709 gives 190 again. The + 1 on bottom() below is there
    // for the same reason.
    EXPECT_EQ(card.left(), shell.width() - 1 - card.right()) << "centred";
    EXPECT_EQ(card.bottom() + 1, shell.height() - AppTourOverlay::kMargin);
    shell.resize(400, 700);
    test::processEvents();
    card = overlay->card()->geometry();
    EXPECT_EQ(card.width(), 400 - 2 * AppTourOverlay::kMargin);
    EXPECT_EQ(card.bottom() + 1, 700 - AppTourOverlay::kMargin);

    // Walked to its end: the ninth step finishes, the flag is set and the card goes.
    for (int step = 2; step <= 9; ++step) press(overlay->actionButton());
    // Eight presses lead from step 1 to step 9, the last one for an employee; one more press ends
    // the guide.
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("8. Check Dashboard"));
    EXPECT_EQ(router().current().path, QStringLiteral("/dashboard/stats"));
    EXPECT_EQ(overlay->actionButton()->text(), QStringLiteral("Finish"));
    press(overlay->actionButton());
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(tour().isCompleted(QStringLiteral("b1")));

    // Another business gets its own first tour; the close button skips it.
    AppSession other = kMainAdmin;
    other.businessId = QStringLiteral("b2");
    signIn(other);
    test::processEvents();
    ASSERT_TRUE(cardShown());
    EXPECT_EQ(overlay->progressLabel()->text(), QStringLiteral("1 of 13"));
    press(overlay->closeButton());
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(tour().isCompleted(QStringLiteral("b2")));

    // Back to the first business: it has taken its tour.
    signIn(kEmployee);
    test::processEvents();
    EXPECT_FALSE(cardShown());
    // Signed out the card goes even while a guide runs.
    tour().start(AppTourGuide::Stock);
    // Checked without processing events first, so the card has to appear during start() itself.
    ASSERT_TRUE(cardShown());
    session->set(std::nullopt);
    test::processEvents();
    EXPECT_FALSE(cardShown());
}

TEST_F(TourOverlayTest, AChosenGuideRestartsTheCardAndArabicShowsTranslated) {
    signIn(kMainAdmin);
    test::processEvents();
    press(overlay->actionButton());
    // Leaves the full guide on its second step, so the restart below has a position to reset.
    ASSERT_EQ(overlay->progressLabel()->text(), QStringLiteral("2 of 13"));

    tour().start(AppTourGuide::Stock);
    test::processEvents();
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("Open Inventory"));
    EXPECT_EQ(overlay->progressLabel()->text(), QStringLiteral("1 of 4"));
    EXPECT_EQ(router().current().path, QStringLiteral("/products"));

    tour().start(AppTourGuide::Full);
    // Applied while the card is already showing, so its texts and direction must be updated in
    // place and not only when a guide starts.
    localisation.apply(QStringLiteral("ar"));
    test::processEvents();
    EXPECT_EQ(overlay->titleLabel()->text(), QString::fromUtf8("مرحبا بك في Vorlitrex"));
    EXPECT_EQ(overlay->actionButton()->text(), QString::fromUtf8("ابدأ الجولة"));
    EXPECT_EQ(overlay->skipButton()->text(), QString::fromUtf8("تخطي"));
    // The close button's tooltip and the counter stay as they are in English;
    // a screen reader hears the close button's name in Arabic.
    EXPECT_EQ(overlay->closeButton()->toolTip(), QStringLiteral("Skip tour"));
    EXPECT_EQ(overlay->closeButton()->accessibleName(), QString::fromUtf8("تخطي الجولة"));
    EXPECT_EQ(overlay->progressLabel()->text(), QStringLiteral("1 of 13"));
    EXPECT_EQ(overlay->layoutDirection(), Qt::RightToLeft);

    // Escape skips; skipping the full guide sets the flag again.
    QTest::keyClick(overlay->actionButton(), Qt::Key_Escape);
    test::processEvents();
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(tour().isCompleted(QStringLiteral("b1")));
    // Starts another guide only so that there is a card for the screenshot, as Escape has just
    // closed the last one.
    tour().start(AppTourGuide::Sales);
    test::processEvents();
    test::saveScreenshot(shell, QStringLiteral("tour_card_ar"));
}

TEST_F(TourOverlayTest, InArabicTheCardIsMirroredAtBothWidths) {
    // The fixture does not set the theme, so this test puts it on for itself; it comes off when
    // the test returns.
    test::AppThemeScope theme;  // the pictures show the card as the application does
    signIn(kEmployee);
    localisation.apply(QStringLiteral("ar"));
    test::processEvents();
    ASSERT_TRUE(cardShown());
    // At 400 the card is narrowed to fit between its margins and at 900 it has its full width, so
    // mirroring is checked in both layouts.
    for (int width : {400, 900}) {
        SCOPED_TRACE(width);
        shell.resize(width, 700);
        test::processEvents();
        EXPECT_EQ(overlay->progressLabel()->text(), QStringLiteral("1 of 9"));
        // A widget's rectangle in the card's coordinates. Mapping is needed since geometry() is
        // relative to the direct parent, which need not be the card.
        auto at = [&](const QWidget* w) { return QRect(w->mapTo(overlay->card(), QPoint(0, 0)), w->size()); };
        const QRect card = overlay->card()->rect();
        // The icon and the title start on the right; the close button and the
        // buttons of the bottom row end on the left; the counter starts on the right.
        const QRect icon = at(overlay->findChild<QLabel*>(QStringLiteral("tourIcon")));
        const QRect close = at(overlay->closeButton());
        const QRect progress = at(overlay->progressLabel());
        const QRect action = at(overlay->actionButton());
        // Mirroring is checked by equal gaps: the icon must be as far from the card's right edge
        // as the close button is from its left. The counter and the action button are compared in
        // the same way.
        EXPECT_EQ(card.right() - icon.right(), close.left() - card.left());
        EXPECT_EQ(card.right() - progress.right(), action.left() - card.left());
        EXPECT_LT(at(overlay->skipButton()).left(), progress.left());
        for (QLabel* label : {overlay->titleLabel(), overlay->bodyLabel(), overlay->progressLabel()}) {
            SCOPED_TRACE(label->text().toStdString());
            // In a right-to-left layout Qt swaps left and right alignment unless AlignAbsolute is
            // set. Requiring that bit together with AlignRight makes sure that the text really is
            // on the right.
            EXPECT_EQ(label->alignment() & (Qt::AlignAbsolute | Qt::AlignHorizontal_Mask),
                      Qt::AlignAbsolute | Qt::AlignRight);
        }
        test::saveScreenshot(shell, QStringLiteral("tour_card_ar_%1").arg(width));
    }
}

}  // namespace
}  // namespace vx
