#include "widget_support.h"

#include "presentation/kit/theme/app_theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <cstdlib>

namespace vx::test {

AppThemeScope::AppThemeScope()
    : palette_(QApplication::palette()), styleSheet_(qApp->styleSheet()), style_(qApp->style()->name()) {
    applyAppTheme(*qApp);
}

AppThemeScope::~AppThemeScope() {
    qApp->setStyleSheet(styleSheet_);
    if (QStyle* style = QStyleFactory::create(style_)) qApp->setStyle(style);
    QApplication::setPalette(palette_);
}

QString screenshotFolder() {
    QString folder = qEnvironmentVariable("VX_SHOT_DIR");
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

bool saveScreenshot(const QImage& image, const QString& name) {
    return image.save(QDir(screenshotFolder()).filePath(name + QStringLiteral(".png")));
}

bool saveScreenshot(QWidget& widget, const QString& name) { return saveScreenshot(widget.grab().toImage(), name); }

bool colorsNear(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace vx::test

namespace vx::test {

bool showsTextLiterally(const QLabel& label) {
    // What QLabel itself decides: plain text, or a guess that finds no markup.
    if (label.textFormat() == Qt::PlainText) return true;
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
