/*
 * Helpers for checking how screens look and read. The two scope classes save application-wide
 * state, change it and put it back in their destructors, so nested scopes must end in reverse
 * order. The other functions work on what they are given: they save pictures, compare colours,
 * find labels and work out the order in which characters appear on screen.
 */
#include "widget_support.h"

#include "presentation/kit/theme/app_theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QTextLayout>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vx::test {

// The style is remembered by name, not by pointer, because the application owns its style and
// deletes it when another is set.
AppThemeScope::AppThemeScope()
    : palette_(QApplication::palette()), styleSheet_(qApp->styleSheet()), style_(qApp->style()->name()) {
    applyAppTheme(*qApp);
}

AppThemeScope::~AppThemeScope() {
    qApp->setStyleSheet(styleSheet_);
    if (QStyle* style = QStyleFactory::create(style_)) qApp->setStyle(style);
    // The palette goes back last, so it stands whatever the change of style did to it.
    QApplication::setPalette(palette_);
}

RightToLeftScope::RightToLeftScope() : before_(QGuiApplication::layoutDirection()) {
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

RightToLeftScope::~RightToLeftScope() { QGuiApplication::setLayoutDirection(before_); }

QString screenshotFolder() {
    QString folder = qEnvironmentVariable("VX_SHOT_DIR");
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // Saving an image does not create missing folders, so the folder is made here on each call.
    QDir().mkpath(folder);
    return folder;
}

bool saveScreenshot(const QImage& image, const QString& name) {
    return image.save(QDir(screenshotFolder()).filePath(name + QStringLiteral(".png")));
}

bool saveScreenshot(QWidget& widget, const QString& name) { return saveScreenshot(widget.grab().toImage(), name); }

bool colorsNear(const QColor& a, const QColor& b, int tolerance) {
    // Each channel is compared by itself and alpha is ignored: with a tolerance of 8, reds of 200
    // and 208 agree, 200 and 209 do not.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace vx::test

namespace vx::test {

bool showsTextLiterally(const QLabel& label) {
    // What QLabel itself decides: plain text, or a guess that finds no markup.
    if (label.textFormat() == Qt::PlainText) return true;
    // Rich text and Markdown labels give false here, even when their text holds no markup.
    return label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text());
}

QList<QLabel*> labelsWithText(QWidget& root, const QString& text) {
    QList<QLabel*> found;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() == text) found << label;
    }
    return found;
}

}  // namespace vx::test

namespace vx::test {

// Lays the text out, notes the x of each character's first glyph, then sorts by x. For "-96" in a
// right-to-left paragraph, the digits form a left-to-right run at the left and the minus gets the
// largest x, so the result is "96-".
QString drawnLeftToRight(const QString& text, Qt::LayoutDirection direction) {
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The width is far beyond any short text, so the one line created holds it all.
    line.setLineWidth(100000);
    layout.endLayout();
    // Each character where its glyph is drawn; a character that draws no
    // glyph (an isolate, a mark) is not read.
    std::vector<std::pair<qreal, QChar>> drawn;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Format characters steer the direction of the text but are not read, so they are passed
        // over even if the font has a glyph for them.
        if (c.category() == QChar::Other_Format) continue;
        const QList<QGlyphRun> runs = line.glyphRuns(i, 1);
        if (runs.isEmpty() || runs.first().positions().isEmpty()) continue;
        const QGlyphRun& run = runs.first();
        // The stored character is the logical one; in a right-to-left run a bracket is drawn
        // mirrored, so its mirror image is kept.
        drawn.emplace_back(run.positions().first().x(), run.isRightToLeft() ? c.mirroredChar() : c);
    }
    // A stable sort keeps characters drawn at the same x in the order of the text.
    std::stable_sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QString read;
    for (const auto& [x, c] : drawn) read += c;
    return read;
}

QString drawnLeftToRight(const QLabel& label) {
    const QString text = label.text();
    return drawnLeftToRight(text, text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace vx::test
