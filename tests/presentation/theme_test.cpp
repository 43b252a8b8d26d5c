// The light theme on real widgets, rendered offscreen.
#include "core/theme/app_theme.h"

#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vx {
namespace {

// Puts the theme on the application for one test and takes it off again.
class ThemeTest : public ::testing::Test {
protected:
    // Runs before the test body applies the theme, so the saved values are those from before it.
    // The style is kept by name because the application deletes its old style object when another
    // is set, which would leave a saved pointer dangling.
    void SetUp() override {
        oldPalette_ = QApplication::palette();
        oldStyleSheet_ = qApp->styleSheet();
        oldStyle_ = qApp->style()->name();
    }
    // The palette goes back last, since setting a style can change it. If the factory knows no
    // style of the saved name it returns null, and the current style stays.
    void TearDown() override {
        qApp->setStyleSheet(oldStyleSheet_);
        if (QStyle* style = QStyleFactory::create(oldStyle_)) qApp->setStyle(style);
        QApplication::setPalette(oldPalette_);
    }

    // Compares channel by channel and ignores alpha. A difference of exactly the tolerance still
    // passes: with 8, red 32 matches red 40 but not 41.
    static bool near(QColor a, QColor b, int tolerance = 8) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

private:
    QPalette oldPalette_;
    QString oldStyleSheet_;
    QString oldStyle_;
};

// Qt takes a plain function as its message handler, which cannot capture a test's locals, so the
// list and the earlier handler are reached through these globals.
QtMessageHandler previousHandler = nullptr;
QStringList* capturedWarnings = nullptr;
// Keeps everything above debug level, information messages included, and still passes each message
// on to the earlier handler so that the log stays complete.
void captureWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (capturedWarnings && type != QtDebugMsg) capturedWarnings->append(message);
    if (previousHandler) previousHandler(type, context, message);
}

TEST_F(ThemeTest, TheStyleSheetIsAcceptedByEveryStandardControl) {
    QStringList warnings;
    capturedWarnings = &warnings;
    previousHandler = qInstallMessageHandler(captureWarnings);

    // Applied only after the handler is in place, because complaints about parsing the style sheet
    // can come out during this call.
    applyAppTheme(*qApp);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel(QStringLiteral("Title"));
    // Style sheet rules that select on a property are matched when the widget is polished, so the
    // property is set before the window is shown.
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
    // Painting into a pixmap makes the controls draw with their rules, so messages that come only
    // from drawing are caught too.
    window.grab();

    // The handler is removed before the list it writes to goes out of scope; left installed, it
    // would append to a dead object.
    qInstallMessageHandler(previousHandler);
    capturedWarnings = nullptr;
    // Only messages containing "style", in lower case, count, so unrelated platform warnings do
    // not fail the test.
    EXPECT_TRUE(warnings.filter(QStringLiteral("style")).isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(ThemeTest, ADarkSystemAppearanceStillGetsTheLightTheme) {
    // The operating system's dark appearance arrives as a dark palette.
    QPalette systemDark;
    systemDark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    systemDark.setColor(QPalette::WindowText, Qt::white);
    systemDark.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
    systemDark.setColor(QPalette::Text, Qt::white);
    // Set before the theme is applied, so the theme has to override it.
    QApplication::setPalette(systemDark);

    applyAppTheme(*qApp);
    QWidget page;
    page.resize(200, 120);
    auto* field = new QLineEdit(&page);
    // The field covers x 20 to 179 and y 20 to 55. The point (5, 100) below is therefore bare
    // page, and (100, 38) is the middle of the empty field.
    field->setGeometry(20, 20, 160, 36);
    page.show();
    const QImage image = page.grab().toImage();

    const AppTheme& light = AppTheme::light();
    EXPECT_TRUE(near(image.pixelColor(5, 100), light.pageBackground)) << image.pixelColor(5, 100).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(100, 38), light.inputFill)) << image.pixelColor(100, 38).name().toStdString();
    // A palette colour is not rendered, so it is compared exactly, without the tolerance.
    EXPECT_EQ(page.palette().color(QPalette::WindowText), light.bodyText);
    EXPECT_FALSE(light.dark);
}

TEST_F(ThemeTest, OnlyTheFocusedFieldHasThePrimaryOutline) {
    applyAppTheme(*qApp);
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
    QApplication::setActiveWindow(&window);
    focused->setFocus();
    // A field gets focus only once its window is active, which can take some turns of the event
    // loop; grabbing earlier could show the unfocused outline.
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
        // The field is grabbed alone, so x = 0 is its own left edge.
        const QImage image = c.field->grab().toImage();
        const int y = image.height() / 2;
        for (int x = 0; x < c.width; ++x)
            EXPECT_TRUE(near(image.pixelColor(x, y), c.outline)) << x << " " << image.pixelColor(x, y).name().toStdString();
        // For the focused field columns 0 and 1 must be outline and column 4 fill; for the other,
        // column 0 and column 3. The columns between are left unchecked.
        EXPECT_TRUE(near(image.pixelColor(c.width + 2, y), light.inputFill));
    }
}

TEST_F(ThemeTest, ButtonVariantsFollowTheTheme) {
    applyAppTheme(*qApp);
    const AppTheme& light = AppTheme::light();
    struct Case {
        const char* variant;
        QColor fill;     // just inside the left edge, mid-height
        QColor edge;     // the left edge itself
    };
    // Only the outlined variant has an edge that differs from its fill; the text variant must look
    // like the page at both points.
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
        // The whole window is grabbed, so a button that paints no background shows the page behind
        // it. The button starts at x = 10 and spans y 10 to 49: (10, 30) is its edge at
        // mid-height, and (14, 30) lies inside, left of the centred label.
        const QImage image = window.grab().toImage();
        EXPECT_TRUE(near(image.pixelColor(10, 30), c.edge)) << image.pixelColor(10, 30).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(14, 30), c.fill)) << image.pixelColor(14, 30).name().toStdString();
    }
}

}  // namespace
}  // namespace vx
