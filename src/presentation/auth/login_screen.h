#pragma once

#include "core/providers/provider_container.h"
#include "presentation/auth/auth_widgets.h"
#include "presentation/auth/login_controller.h"

#include <QLineEdit>
#include <QWidget>

#include <memory>

namespace vx::auth {

// The page of "/login". Given an e-mail address (a sign-in again to the
// same account), it shows it filled in.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(ProviderContainer& container, std::optional<QString> email = std::nullopt,
                         QWidget* parent = nullptr);

    LoginController& controller() { return *controller_; }
    // Starts a sign-in run with what the fields hold; a run that fails shows
    // the failure in the window's message bar.
    QCoro::Task<void> submit();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void showConnectivity();
    void togglePassword();

    ProviderContainer& container_;
    std::shared_ptr<LoginController> controller_;
    QWidget* card_ = nullptr;
    QLabel* subtitle_ = nullptr;
    OfflineNotice* offlineNotice_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    PasswordToggle* passwordToggle_ = nullptr;
    FieldError* emailError_ = nullptr;
    FieldError* passwordError_ = nullptr;
    BusyButton* loginButton_ = nullptr;
    bool passwordHidden_ = true;
};

}  // namespace vx::auth
