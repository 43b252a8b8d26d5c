/*
 * Keeps the whole text in fullText_ and hands QLabel only what fits. Each change of text, size,
 * font or style cuts again from fullText_, so a widened label gets its words back.
 */
#include "presentation/kit/widgets/elided_label.h"

#include "presentation/kit/widgets/label_direction.h"

#include <QEvent>
#include <QFontMetrics>

namespace vx {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setWordWrap(false);
    alignWithLayoutDirection(this);
}

void ElidedLabel::setFullText(const QString& text) {
    fullText_ = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
}

// Zero width lets a layout shrink the label below its text.
QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The style sheet's font arrives after construction.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) elide();
}

void ElidedLabel::elide() {
    const int room = contentsRect().width();
    const QString shown = room > 0 ? fontMetrics().elidedText(fullText_, Qt::ElideRight, room) : fullText_;
    // Setting a label's text updates its geometry, so an unchanged text is not set again.
    if (shown != text()) setText(shown);
}

}  // namespace vx
