// The light theme on real widgets, rendered offscreen.
#include "presentation/kit/theme/app_theme.h"

#include "test_support.h"
#include "widget_support.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {
namespace {

using test::colorsNear;

// The theme on the application for one test, taken off again after it.
class ThemeTest : public ::testing::Test {
protected:
    // The colour a widget's text is drawn in.
    static QColor textColour(const QWidget* widget) { return widget->palette().color(widget->foregroundRole()); }

private:
    // GoogleTest builds a new fixture object for each test, so this member's lifetime limits the
    // theme to a single test.
    test::AppThemeScope theme_;
};

// Qt takes a plain function pointer as its message handler, which cannot capture locals, so the
// handler's state lives in these two globals.
QtMessageHandler previousHandler = nullptr;
// Points at a list on the stack of the running test and is null at other times. It has to be
// cleared before that list goes out of scope.
QStringList* capturedWarnings = nullptr;
// Keeps everything above debug level while a list is set, and passes every message on to the
// handler that was there before, so the test log still shows them.
void captureWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (capturedWarnings && type != QtDebugMsg) capturedWarnings->append(message);
    if (previousHandler) previousHandler(type, context, message);
}

// Qt reports style sheet problems as log messages, not as a return value or an exception. The test
// therefore records messages while the sheet is applied and a window with the common controls is
// drawn, then looks for complaints among them.
TEST_F(ThemeTest, TheStyleSheetIsAcceptedByEveryStandardControl) {
    QStringList warnings;
    capturedWarnings = &warnings;
    previousHandler = qInstallMessageHandler(captureWarnings);

    // Applied here, with the recording handler already installed, so that messages caused by this
    // call end up in the list.
    applyAppTheme(*qApp);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel(QStringLiteral("Title"));
    title->setProperty("vxRole", "title");
    layout->addWidget(title);
    layout->addWidget(new QLineEdit);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    layout->addWidget(combo);
    for (const char* variant : {"", "outlined", "text"}) {
        auto* button = new QPushButton(QStringLiteral("Save"));
        button->setProperty("variant", variant);
        layout->addWidget(button);
    }
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("First"));
    tabs->addTab(new QWidget, QStringLiteral("Second"));
    layout->addWidget(tabs);
    window.resize(400, 500);
    window.show();
    // Grabbing paints the whole window, its children included, so the style rules are put to use
    // before the handler is taken out again.
    window.grab();

    // The old handler goes back first and the pointer is cleared second. Both happen before the
    // check below, so a failing expectation cannot leave the handler writing to a dead list.
    qInstallMessageHandler(previousHandler);
    capturedWarnings = nullptr;
    // The filter is a case-sensitive substring match: only messages containing "style" fail the
    // test, and unrelated platform warnings are let through. On failure the whole list is printed.
    EXPECT_TRUE(warnings.filter(QStringLiteral("style")).isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(ThemeTest, ADarkSystemAppearanceStillGetsTheLightTheme) {
    // The operating system's dark appearance arrives as a dark palette.
    QPalette systemDark;
    systemDark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    systemDark.setColor(QPalette::WindowText, Qt::white);
    systemDark.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
    systemDark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(systemDark);

    // Comes after the dark palette is set, so the theme has to replace colours that are already on
    // the application.
    applyAppTheme(*qApp);
    QWidget page;
    page.resize(200, 120);
    auto* field = new QLineEdit(&page);
    field->setGeometry(20, 20, 160, 36);
    page.show();
    const QImage image = page.grab().toImage();

    const AppTheme& light = AppTheme::light();
    // The field covers x 20 to 179 and y 20 to 55. The point (5, 100) is left of it and below it,
    // on the bare page, while (100, 38) is the middle of the field, which is empty and so shows
    // only its fill.
    EXPECT_TRUE(colorsNear(image.pixelColor(5, 100), light.pageBackground)) << image.pixelColor(5, 100).name().toStdString();
    EXPECT_TRUE(colorsNear(image.pixelColor(100, 38), light.inputFill)) << image.pixelColor(100, 38).name().toStdString();
    EXPECT_EQ(page.palette().color(QPalette::WindowText), light.bodyText);
    EXPECT_FALSE(light.dark);
}

TEST_F(ThemeTest, OnlyTheFocusedFieldHasThePrimaryOutline) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* focused = new QLineEdit;
    auto* unfocused = new QLineEdit;
    focused->setAccessibleName(QStringLiteral("Focused"));
    unfocused->setAccessibleName(QStringLiteral("Unfocused"));
    layout->addWidget(focused);
    layout->addWidget(unfocused);
    window.show();
    window.activateWindow();
    // Keyboard focus belongs to a widget in the active window. Making the window active directly
    // keeps hasFocus() from depending on a window manager.
    QApplication::setActiveWindow(&window);
    focused->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return focused->hasFocus(); }));

    const AppTheme& light = AppTheme::light();
    struct Case {
        const char* name;
        QLineEdit* field;
        QColor outline;
        int width;  // whole pixels of outline colour at the left edge
    };
    for (const Case& c : {Case{"focused", focused, light.inputFocusBorder, 2},
                          Case{"unfocused", unfocused, light.inputBorder, 1}}) {
        SCOPED_TRACE(c.name);
        const QImage image = c.field->grab().toImage();
        const int y = image.height() / 2;
        for (int x = 0; x < c.width; ++x)
            EXPECT_TRUE(colorsNear(image.pixelColor(x, y), c.outline)) << x << " " << image.pixelColor(x, y).name().toStdString();
        // Two pixels after the expected outline are left unchecked. For the focused field 0 and 1
        // must be outline and 4 must be fill; for the unfocused one 0 is outline and 3 is fill, so
        // an outline that is far too thick fails.
        EXPECT_TRUE(colorsNear(image.pixelColor(c.width + 2, y), light.inputFill));
    }
}

TEST_F(ThemeTest, ButtonVariantsFollowTheTheme) {
    const AppTheme& light = AppTheme::light();
    struct Case {
        const char* variant;
        QColor fill;     // just inside the left edge, mid-height
        QColor edge;     // the left edge itself
    };
    // The text variant expects the page background at both points, which means neither a fill nor
    // a border. The outlined one differs from it only at the edge.
    for (const Case& c : {Case{"", light.filledButtonBackground, light.filledButtonBackground},
                          Case{"outlined", light.pageBackground, light.outlinedButtonBorder},
                          Case{"text", light.pageBackground, light.pageBackground}}) {
        SCOPED_TRACE(c.variant);
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Save"), &window);
        button->setProperty("variant", c.variant);
        button->setGeometry(10, 10, 120, 40);
        window.resize(140, 60);
        window.show();
        // The window is grabbed and not the button, so that where a variant paints nothing the
        // page behind it is in the picture.
        const QImage image = window.grab().toImage();
        // The button starts at x 10 and spans y 10 to 49, so (10, 30) is its outermost left column
        // at mid-height. Four pixels further in, x 14 is past the border and still well before the
        // centred caption.
        EXPECT_TRUE(colorsNear(image.pixelColor(10, 30), c.edge)) << image.pixelColor(10, 30).name().toStdString();
        EXPECT_TRUE(colorsNear(image.pixelColor(14, 30), c.fill)) << image.pixelColor(14, 30).name().toStdString();
    }
}

TEST_F(ThemeTest, GradientBandsRunBetweenTheirThemeColours) {
    const AppTheme& light = AppTheme::light();
    struct Case {
        const char* role;
        QColor start;  // top left
        QColor end;    // bottom right
    };
    for (const Case& c : {Case{"headerGradient", light.headerGradientStart, light.headerGradientEnd},
                          Case{"navGradient", light.headerGradientStart, light.headerGradientEnd},
                          Case{"authPanel", light.authAccent, light.authAccentDeep}}) {
        SCOPED_TRACE(c.role);
        QWidget band;
        band.setProperty("vxRole", c.role);
        // Asks Qt to paint the style sheet's background on this bare widget, which has no painting
        // of its own.
        band.setAttribute(Qt::WA_StyledBackground);
        band.resize(300, 80);
        band.show();
        const QImage image = band.grab().toImage();
        // In a 300 by 80 widget the last pixel is (299, 79), so the two samples are the opposite
        // ends of the diagonal.
        const QColor first = image.pixelColor(0, 0), last = image.pixelColor(299, 79);
        EXPECT_TRUE(colorsNear(first, c.start)) << first.name().toStdString();
        EXPECT_TRUE(colorsNear(last, c.end)) << last.name().toStdString();
    }
}

TEST_F(ThemeTest, TextTakesTheColourOfTheBandItIsOn) {
    const AppTheme& light = AppTheme::light();
    struct Case {
        const char* band;
        const char* textStyle;
        QColor text;
    };
    // The two "muted" rows on bands and the one on "page" use the same text style, so only the
    // parent's role can explain the different colour.
    const Case cases[] = {
        {"headerGradient", "", light.onGradientText},
        {"headerGradient", "muted", light.onGradientMutedText},
        {"authPanel", "titleLarge", light.onGradientText},  // white, not the title colour of a light page
        {"onGradient", "muted", light.onGradientMutedText},
        {"page", "muted", light.mutedText},                 // the same text style off a band
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.band) + " " + c.textStyle);
        QWidget band;
        band.setProperty("vxRole", c.band);
        auto* label = new QLabel(QStringLiteral("Acme"), &band);
        // Both properties are set before the band is shown, so the style sheet's selectors see
        // them when the widgets are first polished.
        label->setProperty("textStyle", c.textStyle);
        band.show();
        const QColor shown = textColour(label);
        // Comparing rgba() covers the alpha channel too, and avoids QColor's own equality, which
        // also depends on how the colour was specified.
        EXPECT_EQ(shown.rgba(), c.text.rgba()) << shown.name(QColor::HexArgb).toStdString();
    }
}

TEST_F(ThemeTest, TheNavigationBarMarksItsCheckedDestination) {
    const AppTheme& light = AppTheme::light();
    QWidget bar;
    bar.setProperty("vxRole", "navGradient");
    bar.setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(&bar);
    // Without margins the buttons reach the bar's top and bottom edges, so their pixel rows are
    // also rows of the band.
    row->setContentsMargins(0, 0, 0, 0);
    auto* checked = new QToolButton;
    auto* unchecked = new QToolButton;
    for (QToolButton* b : {checked, unchecked}) {
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        row->addWidget(b);
    }
    checked->setChecked(true);
    bar.resize(200, 62);
    bar.show();

    EXPECT_EQ(textColour(unchecked).rgba(), light.navUnselectedText.rgba());
    // The checked one is lit from within its margin; the other shows the bare band there.
    for (QToolButton* b : {checked, unchecked}) {
        const QImage image = b->grab().toImage();
        const int x = image.width() / 2;
        // Positive when the middle of the button is lighter than row 1, which lies in its margin.
        // Measuring both points in one column keeps a horizontal colour change of the gradient out
        // of the result.
        const int lift = image.pixelColor(x, image.height() / 2).lightness() - image.pixelColor(x, 1).lightness();
        if (b == checked) {
            EXPECT_GT(lift, 10);
        } else {
            // The band is a gradient, so a small difference between the two rows is allowed even
            // without a highlight.
            EXPECT_LT(std::abs(lift), 4);
        }
    }
}

TEST_F(ThemeTest, AChangedStylePropertyShowsAtOnce) {
    const AppTheme& light = AppTheme::light();
    QLabel label(QStringLiteral("Permissions synced"));
    // Shown before the first change, so the label's style is already resolved. Qt does not
    // re-evaluate property selectors by itself when a dynamic property changes, which is why the
    // loop goes through setStyleProperty.
    label.show();
    // The third case returns to the first style, so a colour left over from "error" would be
    // noticed. No events are processed between the change and the check.
    for (const auto& [style, colour] : {std::pair{"success", light.successText}, std::pair{"error", light.errorText},
                                        std::pair{"success", light.successText}}) {
        SCOPED_TRACE(style);
        setStyleProperty(&label, "textStyle", QString::fromLatin1(style));
        EXPECT_EQ(textColour(&label).rgba(), colour.rgba());
    }
}

}  // namespace
}  // namespace vx
