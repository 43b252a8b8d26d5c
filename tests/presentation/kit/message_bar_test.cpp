// The transient message bar in real windows, rendered offscreen.
#include "presentation/kit/widgets/message_bar.h"

#include "presentation/kit/widgets/money_figures.h"

#include "presentation/kit/theme/app_theme.h"
#include "core/utils/exceptions.h"

#include "accessibility_support.h"
#include "manual_clock.h"
#include "test_support.h"
#include "widget_support.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::colorsNear;

// Fixture with a shown 640 by 420 window that holds a labelled line edit. Tests raise messages
// either through the free functions, which get from `field` to its window's bar, or on a bar they
// build on the window with a manual clock.
class MessageBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(640, 420);
        // The layout belongs to the window, and widgets added to it become the window's children,
        // so nothing here needs a delete.
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("Customer name"));
        field = new QLineEdit;
        label->setBuddy(field);
        layout->addWidget(label);
        layout->addWidget(field);
        // The stretch keeps the label and the field at the top. The page stays empty where the bar
        // floats, and the rendering test samples that background just above the bar.
        layout->addStretch();
        window.show();
    }

    test::AppThemeScope theme;  // before the window, so that it outlives it
    QWidget window;
    // Owned by the window once the layout has it; null until SetUp has run.
    QLineEdit* field = nullptr;
};

TEST_F(MessageBarTest, EachKindShowsInItsColour) {
    const AppTheme& theme = AppTheme::light();
    struct Case {
        MessageKind kind;
        QColor background;
    };
    // The earlier message is not dismissed between turns, so each kind must also replace the
    // colour of the one before it.
    for (const Case& c : {Case{MessageKind::error, theme.messageError}, Case{MessageKind::success, theme.messageSuccess},
                          Case{MessageKind::warning, theme.messageWarning}, Case{MessageKind::info, theme.messageBackground}}) {
        SCOPED_TRACE(toString(c.kind).toStdString());
        showMessage(field, c.kind, QStringLiteral("Saved"));
        MessageBar* bar = MessageBar::find(&window);
        // Stops the test here, since the bar is dereferenced next.
        ASSERT_NE(bar, nullptr);
        // The property holds the kind as its string, not as the enum value.
        EXPECT_EQ(bar->property("kind").toString(), toString(c.kind));
        const QImage image = bar->grab().toImage();
        // One pixel stands for the whole background, so it must miss the text and the edge: 6
        // pixels in from the left, at half height.
        const QColor sample = image.pixelColor(6, image.height() / 2);
        EXPECT_TRUE(colorsNear(sample, c.background)) << sample.name().toStdString();
    }
}

TEST_F(MessageBarTest, FloatsOverTheBottomOfTheWindowAndFollowsItsSize) {
    showMessage(field, MessageKind::info, QStringLiteral("Copied to clipboard"));
    MessageBar* bar = MessageBar::find(field);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(MessageBar::of(field), bar);  // one bar per window
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("Copied to clipboard"));

    // Captures by reference, so that the second call measures the bar and the window as they are
    // after the resize.
    auto checkPlacement = [&] {
        const QRect g = bar->geometry();
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // hence the + 1.
        EXPECT_EQ(g.bottom() + 1, window.height() - MessageBar::kMargin);
        // Equal gaps on both sides make left + right + 1 the window's width. With a margin m in a
        // 420 window: m + (420 - m - 1) + 1 = 420. An odd difference between the two widths would
        // miss by one.
        EXPECT_EQ(g.left() + g.right() + 1, window.width());  // centred
        EXPECT_LE(g.width(), MessageBar::kMaxWidth);
    };
    checkPlacement();
    window.resize(420, 300);
    // Work that the resize has posted must run before the bar is measured again.
    test::processEvents();
    checkPlacement();
    // At this width the bar fills the window less a margin on each side, so its maximum width is
    // not what limits it.
    EXPECT_EQ(bar->width(), 420 - 2 * MessageBar::kMargin);

    // A separate top-level window must not share the first window's bar.
    QWidget other;
    other.show();
    EXPECT_NE(MessageBar::of(&other), bar);
    showMessage(nullptr, MessageKind::info, QStringLiteral("nowhere"));  // no window: nothing happens
}

TEST_F(MessageBarTest, AMessageHidesAfterItsTimeAndANewOneReplacesIt) {
    test::ManualClock clock;
    // The window owns the bar. Its time comes from the manual clock, so it passes only by
    // advance() and the test never sleeps.
    auto* bar = new MessageBar(&window, clock);
    EXPECT_EQ(MessageBar::of(&window), bar) << "the window's bar";
    int dismissals = 0;
    QObject::connect(bar, &MessageBar::dismissed, [&dismissals] { ++dismissals; });

    // Due at 300 ms. The second message starts at 150 ms and is due at 150 + 400 = 550 ms, so at
    // 400 ms only the first one's time would be up.
    bar->showMessage(MessageKind::warning, QStringLiteral("Nothing to export"), 300);
    clock.advance(150ms);
    bar->showMessage(MessageKind::success, QStringLiteral("Exported"), 400);  // its time runs from now
    clock.advance(250ms);
    // The first message's time has passed; the second, started later, still runs.
    EXPECT_TRUE(bar->isShowingMessage());
    EXPECT_EQ(bar->text(), QStringLiteral("Exported"));
    EXPECT_EQ(bar->kind(), MessageKind::success);
    // Replacing a message does not count as dismissing it.
    EXPECT_EQ(dismissals, 0);

    // Now at 549 ms, one short of the second message's end; the next step of 1 ms reaches 550 and
    // hides it.
    clock.advance(149ms);
    EXPECT_TRUE(bar->isShowingMessage());
    clock.advance(1ms);
    EXPECT_FALSE(bar->isShowingMessage());
    EXPECT_FALSE(bar->isVisible());
    // The text is cleared along with hiding, not kept until the next message.
    EXPECT_TRUE(bar->text().isEmpty());
    EXPECT_EQ(dismissals, 1);
}

TEST_F(MessageBarTest, DismissingEndsTheMessageAtOnceAndItsTimeWithIt) {
    test::ManualClock clock;
    auto* bar = new MessageBar(&window, clock);
    int dismissals = 0;
    QObject::connect(bar, &MessageBar::dismissed, [&dismissals] { ++dismissals; });
    // The free function finds the bar already on the window instead of making another, so this
    // message runs on the manual clock too.
    showMessage(field, MessageKind::info, QStringLiteral("Copied to clipboard"));
    // No duration was passed, so the default applies.
    EXPECT_EQ(bar->durationMs(), MessageBar::kDefaultDurationMs);
    EXPECT_EQ(clock.nextDue(), std::chrono::milliseconds(MessageBar::kDefaultDurationMs));

    bar->dismiss();
    EXPECT_FALSE(bar->isShowingMessage());
    // The pending timeout must go with the message; left behind, it could end a later message
    // early.
    EXPECT_EQ(clock.pendingCount(), 0);
    bar->dismiss();  // already hidden: nothing more
    EXPECT_EQ(dismissals, 1);

    showMessage(field, MessageKind::error, QStringLiteral("Sync failed: Server down"), 8000);
    // 7999 ms and then 1 ms pin the end to exactly 8000 ms after showing.
    clock.advance(7999ms);
    EXPECT_TRUE(bar->isShowingMessage());
    clock.advance(1ms);
    EXPECT_FALSE(bar->isShowingMessage());
    // Running out of time emits dismissed just as dismiss() does: one from the call above, one
    // from the clock.
    EXPECT_EQ(dismissals, 2);
}

TEST_F(MessageBarTest, FailuresShowTheirMessageBehindThePrefix) {
    struct Case {
        const char* name;
        // An exception_ptr can hold any thrown type, so one table covers a class of the program, a
        // standard exception and a plain int.
        std::exception_ptr error;
        QString shown;
    };
    // Only the program's own Exception has its text shown. The what() of a standard exception,
    // such as "basic_string::substr", gives way to the generic text, and so does a thrown 42,
    // which has no text at all.
    const Case cases[] = {
        {"raised by the system", std::make_exception_ptr(Exception(QStringLiteral("Server unreachable"))),
         QStringLiteral("Sync failed: Server unreachable")},
        {"standard", std::make_exception_ptr(std::runtime_error("basic_string::substr")),
         QStringLiteral("Sync failed: ") + QString::fromLatin1(kGenericFailureText)},
        {"without a message", std::make_exception_ptr(42),
         QStringLiteral("Sync failed: ") + QString::fromLatin1(kGenericFailureText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFailure(field, QStringLiteral("Sync failed: "), c.error, 8000);
        MessageBar* bar = MessageBar::find(&window);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), c.shown);
        EXPECT_EQ(bar->kind(), MessageKind::error);
        EXPECT_EQ(bar->durationMs(), 8000);
    }
}

TEST_F(MessageBarTest, AScreenReaderHearsEachMessageAsAnAlertNamedByItsText) {
    // Set up before the first message, so that its alert is recorded too.
    test::AccessibilityEvents events;
    test::ManualClock clock;
    auto* bar = new MessageBar(&window, clock);
    bar->showMessage(MessageKind::error, QStringLiteral("Incorrect password"));
    test::AccessibleView seen = test::accessibleView(bar);
    EXPECT_EQ(seen.name, QStringLiteral("Incorrect password"));
    EXPECT_EQ(seen.role, QAccessible::AlertMessage);
    EXPECT_FALSE(seen.state.invisible);

    // A new message is a new alert, even when it replaces one on display.
    bar->showMessage(MessageKind::error, QStringLiteral("Email already registered"));
    EXPECT_EQ(test::accessibleView(bar).name, QStringLiteral("Email already registered"));
    // Comparing the whole list checks the order and also that no message raised a second alert.
    EXPECT_EQ(events.alertsOn(bar),
              (std::vector<QString>{QStringLiteral("Incorrect password"), QStringLiteral("Email already registered")}));

    // The clock has not moved since the second message was shown, so one full default duration
    // ends it.
    clock.advance(std::chrono::milliseconds(MessageBar::kDefaultDurationMs));
    // The view is a snapshot and has to be taken again after the bar has changed.
    seen = test::accessibleView(bar);
    EXPECT_TRUE(seen.state.invisible);
    EXPECT_EQ(seen.name, QStringLiteral("Message")) << "no stale text once it has gone";
    // Hiding raises no alert of its own: still the two from the messages.
    EXPECT_EQ(events.alertsOn(bar).size(), 2u);
}

TEST_F(MessageBarTest, RendersOverTheWindow) {
    showFailure(field, QStringLiteral("Failed to save: "),
                std::make_exception_ptr(Exception(QStringLiteral("Name is required"))));
    const QImage image = window.grab().toImage();
    ASSERT_TRUE(test::saveScreenshot(image, QStringLiteral("message_bar")));
    // The bar's red shows near the bottom; the page's background above it.
    MessageBar* bar = MessageBar::find(&window);
    // The bar is a child of the window, so its geometry is in window coordinates and serves
    // directly as a pixel position in the grabbed image, given one image pixel per window unit.
    const QPoint inBar = bar->geometry().topLeft() + QPoint(6, bar->height() / 2);
    EXPECT_TRUE(colorsNear(image.pixelColor(inBar), AppTheme::light().messageError));
    EXPECT_TRUE(colorsNear(image.pixelColor(inBar.x(), bar->geometry().top() - 10), AppTheme::light().pageBackground));
}

// A page's figures beyond range: a dash each, and one warning each time the
// page turns from showing none to showing some.
TEST_F(MessageBarTest, FiguresBeyondRangeShowADashAndOneWarning) {
    EXPECT_EQ(figureMoney(Fmt(), Money::fromWhole(1500)), QStringLiteral("UGX 1,500"));
    EXPECT_EQ(figureMoney(Fmt(), kit::MoneyFigure::beyondRange()), QStringLiteral("\u2014"));

    test::ManualClock clock;
    auto* bar = new MessageBar(&window, clock);
    // Collects each message the bar announces, in order, as "kind: text".
    QStringList shown;
    QObject::connect(bar, &MessageBar::messageShown,
                     [&](MessageKind kind, const QString& text) { shown << toString(kind) + ": " + text; });
    FiguresNotice notice;
    // The notice remembers the last state between calls. false is silent, the first true warns,
    // the second true is no change, false arms it again and the last true warns once more: two
    // warnings from five calls.
    for (bool beyond : {false, true, true, false, true}) notice.follow(field, beyond);
    const QString warning = QStringLiteral("warning: Some figures are too large to show.");
    EXPECT_EQ(shown, (QStringList{warning, warning}));
    // The window would delete the bar only after this function's clock has gone, and the last
    // warning's time has not run out here.
    delete bar;  // before its clock
}

}  // namespace
}  // namespace vx
