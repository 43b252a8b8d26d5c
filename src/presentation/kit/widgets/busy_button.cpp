/*
 * Swaps a button's label for a turning arc while work runs. setBusy drives it all: it disables the
 * button and starts the timer, whose ticks advance the angle that paintEvent draws.
 */
#include "presentation/kit/widgets/busy_button.h"

#include <QPainter>

namespace vx {

BusyButton::BusyButton(const QString& text, QWidget* parent) : QPushButton(text, parent), text_(text) {
    setAccessibleName(text);
    setMinimumHeight(44);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void BusyButton::setBusy(bool busy) {
    // Read before setEnabled, because disabling the button takes its focus away; a repeated busy
    // call keeps the first answer.
    if (busy && !busy_) hadFocus_ = hasFocus();
    busy_ = busy;
    setEnabled(!busy);
    if (busy && hadFocus_) {
        focusWhileBusy_ = window()->focusWidget();
    } else if (!busy && hadFocus_) {
        hadFocus_ = false;
        QWidget* now = window()->focusWidget();
        if (!now || now == focusWhileBusy_) setFocus(Qt::OtherFocusReason);
    }
    setText(busy ? QString() : text_);
    if (busy) {
        timer_.start();
    } else {
        timer_.stop();
    }
    update();
}

void BusyButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!busy_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::ButtonText), 2.5, Qt::SolidLine, Qt::RoundCap));
    const QRectF circle(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
    // Qt counts arcs in sixteenths of a degree, anticlockwise, so the minus makes it turn
    // clockwise: 12 steps of 30 degrees, 480 ms a turn.
    p.drawArc(circle, -angle_ * 16, 270 * 16);
}

}  // namespace vx
