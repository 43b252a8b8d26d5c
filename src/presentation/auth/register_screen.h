#pragma once

#include "core/providers/provider_container.h"
#include "presentation/auth/auth_widgets.h"
#include "presentation/auth/register_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <memory>

namespace vx::auth {

// The page of "/register".
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideLayoutMin = 801;

    explicit RegisterScreen(ProviderContainer& container, QWidget* parent = nullptr);

    RegisterController& controller() { return *controller_; }
    // Starts a registration run with what the form holds; a run that fails
    // shows the failure in the window's message bar.
    QCoro::Task<void> submit();
    // What the fields hold now.
    RegisterForm form() const;
    bool isWideLayout() const { return wide_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void showConnectivity();
    void applyWidth(int width);

    ProviderContainer& container_;
    std::shared_ptr<RegisterController> controller_;
    bool wide_ = false;

    QWidget* header_ = nullptr;      // icon and title of the one-column layout
    QWidget* sidePanel_ = nullptr;   // the panel of the two-column layout
    QWidget* formBox_ = nullptr;
    OfflineNotice* offlineNotice_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QComboBox* businessType_ = nullptr;
    QLineEdit* businessName_ = nullptr;
    QLineEdit* address_ = nullptr;
    QComboBox* currency_ = nullptr;
    QComboBox* language_ = nullptr;
    QCheckBox* manufacturing_ = nullptr;
    BusyButton* createButton_ = nullptr;
    FieldError* nameError_ = nullptr;
    FieldError* emailError_ = nullptr;
    FieldError* passwordError_ = nullptr;
    FieldError* confirmError_ = nullptr;
    FieldError* businessTypeError_ = nullptr;
    FieldError* businessNameError_ = nullptr;
};

}  // namespace vx::auth
