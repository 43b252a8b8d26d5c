/*
 * Gives the entry pages their password eye button, their offline notice and thin wrappers over the
 * field message widget. The widgets hold no form state: the page tells the toggle whether its text
 * is hidden.
 */
#include "presentation/auth/auth_widgets.h"

#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vx::auth {

PasswordToggle::PasswordToggle(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Matches a field that starts masked, so the page need not call this before the first click.
    setPasswordHidden(true);
}

void PasswordToggle::setPasswordHidden(bool hidden) {
    // The icon shows the present state, while the name and tooltip below say what a click will do.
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
