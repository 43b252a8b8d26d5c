#pragma once

#include "core/platform/clock.h"
#include "core/providers/app_session.h"
#include "core/utils/exceptions.h"
#include "core/providers/provider_container.h"
#include "presentation/auth/auth_widgets.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QObject>
#include <QWidget>

#include <memory>
#include <optional>

namespace vx::auth {

// The field messages of the sign-in form; none where the field is fine.
struct LoginFieldErrors {
    std::optional<QString> email;
    std::optional<QString> password;
    bool ok() const { return !email && !password; }
};

// Thrown when the server answered the sign-in with a refusal (a wrong
// password, an unknown or blocked account, a malformed request). Such an
// answer is final: the device's own check is not tried.
class LoginRefused : public Exception {
public:
    LoginRefused(int status, const QString& message) : Exception(message), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

// Whether the server refused (true) or could not give an answer (false) for
// an HTTP status of a failed request; 0 means no answer at all.
bool isServerRefusal(int status);

// The sign-in: online against the server when the device is online, with the
// local users table as the fallback when the server cannot answer, and
// against the local users table when offline. Owned through a shared_ptr: a
// run keeps its controller alive after the page has closed, and only the
// navigation and the messages need the page to be still shown.
class LoginController : public QObject, public std::enable_shared_from_this<LoginController> {
    Q_OBJECT
public:
    // How long a warning stays, on the application's clock.
    static constexpr std::chrono::milliseconds kWarning{6000};

    explicit LoginController(ProviderContainer& container);

    static LoginFieldErrors validate(const QString& email, const QString& password);

    bool busy() const { return busy_; }
    bool isOnline() const;
    const LoginFieldErrors& fieldErrors() const { return fieldErrors_; }
    const std::optional<ScreenMessage>& message() const { return message_; }
    void clearMessage();

    // The page tells when it goes away; a run then neither navigates nor shows messages.
    void setScreenShown(bool shown) { screenShown_ = shown; }
    bool screenShown() const { return screenShown_; }

    // One sign-in run: validation, the sign-in, the session save, the first
    // synchronisation, the navigation and the clean-up of other businesses'
    // sent queue rows. Failures end as the page's message; it never throws.
    QCoro::Task<void> login(QString email, QString password);

signals:
    void changed();

private:
    void setBusy(bool busy);
    void setMessage(std::optional<ScreenMessage> message);

    ProviderContainer& container_;
    LoginFieldErrors fieldErrors_;
    std::optional<ScreenMessage> message_;
    bool busy_ = false;
    bool screenShown_ = false;
    OneShotTimer warningTimer_;
};

// The page of "/login".
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~LoginScreen() override;

    LoginController& controller() { return *controller_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void showConnectivity();
    void submit();
    void togglePassword();

    ProviderContainer& container_;
    std::shared_ptr<LoginController> controller_;
    QWidget* card_ = nullptr;
    QLabel* subtitle_ = nullptr;
    OfflineNotice* offlineNotice_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    PasswordToggle* passwordToggle_ = nullptr;
    QLabel* emailError_ = nullptr;
    QLabel* passwordError_ = nullptr;
    BusyButton* loginButton_ = nullptr;
    MessageArea* messageArea_ = nullptr;
    bool passwordHidden_ = true;
};

}  // namespace vx::auth
