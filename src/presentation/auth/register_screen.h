#pragma once

#include "core/providers/provider_container.h"
#include "services/auth/auth_service.h"
#include "presentation/auth/auth_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroTask>
#include <QLineEdit>
#include <QObject>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vx::auth {

// What the registration form holds.
struct RegisterForm {
    QString name;
    QString email;
    QString password;
    QString confirmPassword;
    QString phone;
    std::optional<QString> businessType;  // none until one is chosen
    QString businessName;
    QString address;
    QString currency = QStringLiteral("UGX");
    QString language = QStringLiteral("en");
    bool manufacturingEnabled = false;
};

// The field messages of the registration form; none where the field is fine.
struct RegisterFieldErrors {
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> password;
    std::optional<QString> confirmPassword;
    std::optional<QString> businessType;
    std::optional<QString> businessName;
    bool ok() const { return !name && !email && !password && !confirmPassword && !businessType && !businessName; }
};

// A code with the name shown for it.
struct NamedCode {
    QString code;
    QString name;
};

// The registration of a new business on the device: the person becomes its
// administrator and is signed in at once; the server learns of it when the
// queue row of the registration is uploaded. Owned through a shared_ptr, so
// that a run finishes after its page has closed.
class RegisterController : public QObject, public std::enable_shared_from_this<RegisterController> {
    Q_OBJECT
public:
    explicit RegisterController(ProviderContainer& container);

    // The choices offered, in their order.
    static const QStringList& businessTypes();
    static const std::vector<NamedCode>& currencies();
    static const std::vector<NamedCode>& languages();

    static RegisterFieldErrors validate(const RegisterForm& form);
    // The form as the registration takes it: names and addresses trimmed,
    // the password exactly as typed, empty optional texts as none.
    static Registration toRegistration(const RegisterForm& form);

    bool busy() const { return busy_; }
    const RegisterFieldErrors& fieldErrors() const { return fieldErrors_; }
    const std::optional<ScreenMessage>& message() const { return message_; }

    // One registration run: validation, the registration and the session
    // save. The router then leaves the page for the dashboard. Failures end
    // as the page's message; it never throws.
    QCoro::Task<void> submit(RegisterForm form);

signals:
    void changed();

private:
    ProviderContainer& container_;
    RegisterFieldErrors fieldErrors_;
    std::optional<ScreenMessage> message_;
    bool busy_ = false;
};

// The page of "/register".
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideLayoutMin = 801;

    explicit RegisterScreen(ProviderContainer& container, QWidget* parent = nullptr);

    RegisterController& controller() { return *controller_; }
    // What the fields hold now.
    RegisterForm form() const;
    bool isWideLayout() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void showConnectivity();
    void applyWidth(int width);
    void submit();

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
    MessageArea* messageArea_ = nullptr;
    QLabel* nameError_ = nullptr;
    QLabel* emailError_ = nullptr;
    QLabel* passwordError_ = nullptr;
    QLabel* confirmError_ = nullptr;
    QLabel* businessTypeError_ = nullptr;
    QLabel* businessNameError_ = nullptr;
};

}  // namespace vx::auth
