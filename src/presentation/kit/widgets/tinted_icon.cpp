/*
 * Paints one accent-coloured icon centred in a fixed square, over a faint rounded tile of the same
 * colour when boxed, and flips directional icons when the layout runs right to left.
 */
#include "presentation/kit/widgets/tinted_icon.h"

#include "presentation/kit/theme/app_theme.h"

#include <QPainter>

namespace vx {

TintedIcon::TintedIcon(AppIcon icon, const QColor& accent, int side, int iconSide, bool boxed, QWidget* parent)
    : QWidget(parent), icon_(icon), accent_(accent), iconSide_(iconSide), boxed_(boxed) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TintedIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (boxed_) {
        QColor tint = accent_;
        tint.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), AppTheme::kTileRadius, AppTheme::kTileRadius);
    }
    const QRectF box((width() - iconSide_) / 2.0, (height() - iconSide_) / 2.0, iconSide_, iconSide_);
    // Arrows and the play mark point the way the text runs.
    const bool directional = icon_ == AppIcon::ArrowBack || icon_ == AppIcon::ArrowForward || icon_ == AppIcon::Play;
    // Moving the origin to the right edge and then negating x maps x to width - x, so the centred
    // box lands on itself: 10..34 in a 44 px widget becomes 34..10.
    if (directional && layoutDirection() == Qt::RightToLeft) {
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    paintAppIcon(p, icon_, box, accent_);
}

}  // namespace vx
