#pragma once

// Shared pieces of the screen tests: the application's theme for the length
// of a test, pictures of screens, colour comparisons.

#include <QColor>
#include <QPalette>
#include <QList>
#include <QString>
#include <Qt>

class QImage;
class QLabel;
class QWidget;

namespace vx::test {

// Puts the application's theme (the style, the palette and the style sheet)
// on the application while it lives, and gives back the previous ones after.
class AppThemeScope {
public:
    AppThemeScope();
    ~AppThemeScope();
    AppThemeScope(const AppThemeScope&) = delete;
    AppThemeScope& operator=(const AppThemeScope&) = delete;

private:
    QPalette palette_;
    QString styleSheet_;
    QString style_;
};

// Lays the application out right to left (as in Arabic) while it lives, and
// gives back the direction before after, whatever the test ends on.
class RightToLeftScope {
public:
    RightToLeftScope();
    ~RightToLeftScope();
    RightToLeftScope(const RightToLeftScope&) = delete;
    RightToLeftScope& operator=(const RightToLeftScope&) = delete;

private:
    Qt::LayoutDirection before_;
};

// Pictures of screens for a look by eye: saved as <name>.png in $VX_SHOT_DIR,
// else in "screenshots" beside the test program. True when written.
QString screenshotFolder();
bool saveScreenshot(const QImage& image, const QString& name);
bool saveScreenshot(QWidget& widget, const QString& name);

// Whether two colours agree in red, green and blue within the tolerance.
bool colorsNear(const QColor& a, const QColor& b, int tolerance = 8);

// Whether the label shows its text as the characters it is ("<h1>" as
// those four characters), not as markup.
bool showsTextLiterally(const QLabel& label);

// The labels inside `root` whose text is exactly `text`.
QList<QLabel*> labelsWithText(QWidget& root, const QString& text);

// The text as a reader sees it laid out on one line in a paragraph of
// `direction`: its characters from left to right as they are drawn, each of
// a right-to-left run mirrored as it is drawn ("(" for ")"), the directional
// marks and isolates, which draw nothing, left out. "-96" in a right-to-left
// paragraph reads "96-".
QString drawnLeftToRight(const QString& text, Qt::LayoutDirection direction);

// The label's text as the label draws it: a plain label lays its text out in
// the direction of the text's own first strong letter (left to right when it
// has none), whatever the page's direction.
QString drawnLeftToRight(const QLabel& label);

}  // namespace vx::test
