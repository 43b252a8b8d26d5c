/*
 * Wraps texts in invisible direction characters for a right-to-left layout and hands them back
 * unchanged for a left-to-right one. The forms without a direction ask the application for it at
 * the time of the call, so a text made earlier doesn't follow a later change of layout.
 * shownCell() decides which texts go on to shownFigure(), and withoutIsolates() strips the
 * characters again.
 */
#include "presentation/kit/widgets/reading_order.h"

#include <QGuiApplication>

namespace vx {

namespace {

// Digits with their grouping and decimal marks read the same in either direction.
bool readsTheSameBothWays(const QString& text) {
    // An empty text passes too. "1,500" is left bare, while the sign in "-96" or the space in a
    // date fails the test and leads to isolates.
    for (const QChar c : text)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char(',') && c != QLatin1Char('.'))
            return false;
    return true;
}

QString isolated(QChar opening, const QString& text) {
    // Otherwise an empty text would become two invisible characters and no longer test as empty.
    if (text.isEmpty()) return text;
    return opening + text + kPopDirectionalIsolate;
}

}  // namespace

QString shownFigure(const QString& figure) { return shownFigure(figure, QGuiApplication::layoutDirection()); }

QString shownFigure(const QString& figure, Qt::LayoutDirection direction) {
    if (direction != Qt::RightToLeft || readsTheSameBothWays(figure)) return figure;
    return isolated(kLeftToRightIsolate, figure);
}

QString shownLabel(const QString& label) { return shownLabel(label, QGuiApplication::layoutDirection()); }

QString shownLabel(const QString& label, Qt::LayoutDirection direction) {
    if (direction != Qt::RightToLeft) return label;
    return isolated(kFirstStrongIsolate, label);
}

QString shownCaption(const QString& caption) { return shownCaption(caption, QGuiApplication::layoutDirection()); }

QString shownCaption(const QString& caption, Qt::LayoutDirection direction) {
    if (direction != Qt::RightToLeft || caption.isEmpty()) return caption;
    return kRightToLeftMark + caption;
}

QString shownCell(const QString& text) { return shownCell(text, QGuiApplication::layoutDirection()); }

QString shownCell(const QString& text, Qt::LayoutDirection direction) {
    if (direction != Qt::RightToLeft) return text;
    bool digit = false;
    // A right-to-left letter or an opening isolate ends the search even after a digit, so a text
    // already isolated is not wrapped twice.
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI: return text;
        default: break;
        }
        digit = digit || c.isDigit();
    }
    return digit ? shownFigure(text, direction) : text;
}

QString withoutIsolates(const QString& shown) {
    QString text = shown;
    text.remove(kLeftToRightIsolate).remove(kFirstStrongIsolate).remove(kPopDirectionalIsolate).remove(kRightToLeftMark);
    return text;
}

QString figureForRole(const QString& figure, int role) {
    return role == Qt::DisplayRole ? shownFigure(figure) : figure;
}

ShownFmt ShownFmt::of(ProviderContainer& container) { return ShownFmt(Fmt::of(container)); }

}  // namespace vx
