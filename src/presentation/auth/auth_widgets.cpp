#include "presentation/auth/auth_widgets.h"

#include "core/theme/app_theme.h"
#include "core/utils/exceptions.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vx::auth {

QString shownErrorText(const std::exception_ptr& error) {
    QString text = messageOf(error);
    const QString prefix = QStringLiteral("Exception: ");
    if (const qsizetype at = text.indexOf(prefix); at >= 0) text.remove(at, prefix.size());
    return text;
}

namespace {

QPixmap canvas(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QIcon calculatorIcon(const QColor& color, int size) {
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 24.0;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath body;
    body.addRoundedRect(QRectF(5 * u, 2 * u, 14 * u, 20 * u), 2 * u, 2 * u);
    p.drawPath(body);
    // The display and the keys are cut out, so the icon reads on any background.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(7 * u, 4 * u, 10 * u, 4 * u));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            p.drawRect(QRectF((7 + col * 3.6) * u, (10 + row * 3.8) * u, 2.4 * u, 2.4 * u));
        }
    }
    return QIcon(pixmap);
}

QIcon eyeIcon(bool struckThrough, const QColor& color, int size) {
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 24.0;
    p.setPen(QPen(color, 2 * u));
    QPainterPath eye;
    eye.moveTo(2 * u, 12 * u);
    eye.quadTo(12 * u, 2 * u, 22 * u, 12 * u);
    eye.quadTo(12 * u, 22 * u, 2 * u, 12 * u);
    p.drawPath(eye);
    p.setBrush(color);
    p.drawEllipse(QPointF(12 * u, 12 * u), 3 * u, 3 * u);
    if (struckThrough) p.drawLine(QPointF(4 * u, 20 * u), QPointF(20 * u, 4 * u));
    return QIcon(pixmap);
}

QIcon growthIcon(const QColor& color, int size) {
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 24.0;
    p.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF line[] = {{3 * u, 18 * u}, {9 * u, 12 * u}, {13 * u, 15 * u}, {21 * u, 6 * u}};
    p.drawPolyline(line, 4);
    p.drawLine(QPointF(21 * u, 6 * u), QPointF(16 * u, 6 * u));
    p.drawLine(QPointF(21 * u, 6 * u), QPointF(21 * u, 11 * u));
    return QIcon(pixmap);
}

QIcon factoryIcon(const QColor& color, int size) {
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 24.0;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const QPointF outline[] = {{2 * u, 21 * u}, {2 * u, 10 * u}, {8 * u, 14 * u}, {8 * u, 10 * u}, {14 * u, 14 * u},
                               {14 * u, 4 * u}, {18 * u, 4 * u}, {18 * u, 21 * u}};
    p.drawPolygon(outline, 8);
    p.drawRect(QRectF(18 * u, 12 * u, 4 * u, 9 * u));
    return QIcon(pixmap);
}

QIcon noNetworkIcon(const QColor& color, int size) {
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 24.0;
    p.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(2 * u, 6 * u, 20 * u, 20 * u), 45 * 16, 90 * 16);
    p.drawArc(QRectF(6 * u, 10 * u, 12 * u, 12 * u), 45 * 16, 90 * 16);
    p.drawPoint(QPointF(12 * u, 18 * u));
    p.drawLine(QPointF(3 * u, 3 * u), QPointF(21 * u, 21 * u));
    return QIcon(pixmap);
}

MessageArea::MessageArea(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setObjectName(QStringLiteral("messageArea"));
    setProperty("vxRole", "authMessage");
    setAccessibleName(tr("Message"));
    QLabel::hide();
}

void MessageArea::showMessage(const std::optional<ScreenMessage>& message) {
    if (!message) {
        clear();
        QLabel::hide();
        return;
    }
    const bool error = message->kind == ScreenMessage::Kind::Error;
    setStyleProperty(this, "kind", error ? QStringLiteral("error") : QStringLiteral("warning"));
    setText(message->text);
    QLabel::show();
}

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
    busy_ = busy;
    setEnabled(!busy);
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
    setIcon(eyeIcon(hidden, AppTheme::light().authIcon));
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
    icon->setPixmap(noNetworkIcon(AppTheme::light().offlineText).pixmap(20, 20));
    label_ = new QLabel(text, this);
    label_->setWordWrap(true);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label_, 1);
}

QLabel* makeFieldError(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setProperty("vxRole", "fieldError");
    label->hide();
    return label;
}

void showFieldError(QLabel* label, const std::optional<QString>& message) {
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

}  // namespace vx::auth
