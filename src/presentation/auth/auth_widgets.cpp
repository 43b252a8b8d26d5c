#include "presentation/auth/auth_widgets.h"

#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vx::auth {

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
    p.drawArc(circle, -angle_ * 16, 270 * 16);
}

PasswordToggle::PasswordToggle(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setPasswordHidden(true);
}

void PasswordToggle::setPasswordHidden(bool hidden) {
    setIcon(appIcon(hidden ? AppIcon::EyeOff : AppIcon::Eye, AppTheme::light().authIcon, 20));
    const QString name = hidden ? tr("Show password") : tr("Hide password");
    setAccessibleName(name);
    setToolTip(name);
}

OfflineNotice::OfflineNotice(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("offlineNotice"));
    setProperty("vxRole", "offlineNotice");
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* icon = new QLabel(this);
    icon->setPixmap(appIcon(AppIcon::NoNetwork, AppTheme::light().offlineText, 20).pixmap(20, 20));
    label_ = new QLabel(text, this);
    label_->setWordWrap(true);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label_, 1);
}

FieldError* makeFieldError(QWidget* field, QWidget* parent) { return new FieldError(field, parent); }

void showFieldError(FieldError* error, const std::optional<QString>& message) { error->setMessage(message); }

}  // namespace vx::auth
