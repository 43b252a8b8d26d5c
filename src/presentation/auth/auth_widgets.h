#pragma once

#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/field_error.h"

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <optional>

namespace vx::auth {

// Small widgets and helpers shared by the sign-in and the registration pages.

// The show/hide button at the end of a password field.
class PasswordToggle : public QToolButton {
    Q_OBJECT
public:
    explicit PasswordToggle(QWidget* parent = nullptr);
    // Hidden text shows the struck-through eye and offers to show the password.
    void setPasswordHidden(bool hidden);
};

// The orange notice of a page while the device is offline.
class OfflineNotice : public QWidget {
    Q_OBJECT
public:
    explicit OfflineNotice(const QString& text, QWidget* parent = nullptr);
    QString text() const { return label_->text(); }

private:
    QLabel* label_;
};

// The small red line under `field` that holds the field's validation message.
FieldError* makeFieldError(QWidget* field, QWidget* parent);
void showFieldError(FieldError* error, const std::optional<QString>& message);

}  // namespace vx::auth
