#include "presentation/admin/admin_widgets.h"

#include <QColor>
#include <QLabel>

namespace vx {

QString nameInitial(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("?");
    return name.left(1).toUpper();
}

QLabel* initialAvatar(const QString& name, int side, const QColor& background, const QColor& text, QWidget* parent) {
    auto* avatar = new QLabel(nameInitial(name), parent);
    avatar->setFixedSize(side, side);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("QLabel { border-radius: %1px; background: %2; color: %3; font-weight: 700; }")
                              .arg(side / 2)
                              .arg(background.name(QColor::HexArgb), text.name()));
    return avatar;
}

QLabel* textBadge(const QString& text, const QColor& background, const QColor& textColour, QWidget* parent) {
    auto* badge = new QLabel(text, parent);
    badge->setStyleSheet(QStringLiteral("QLabel { border-radius: 8px; padding: 2px 8px; background: %1; color: %2; "
                                        "font-size: 9pt; font-weight: 700; }")
                             .arg(background.name(QColor::HexArgb), textColour.name()));
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

}  // namespace vx
