#include "presentation/auth/login_controller.h"

#include "core/providers/app_session.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "services/auth/auth_service.h"
#include "services/sync/connectivity.h"

namespace vx::auth {

// Busy from its making to its end, whichever way the run ends.
class BusyFlag {
public:
    explicit BusyFlag(LoginController& controller) : controller_(controller) { controller_.setBusy(true); }
    ~BusyFlag() { controller_.setBusy(false); }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    LoginController& controller_;
};

LoginController::LoginController(ProviderContainer& container) : container_(container) {}

LoginFieldErrors LoginController::validate(const QString& email, const QString& password) {
    LoginFieldErrors errors;
    if (!email.contains(QLatin1Char('@'))) errors.email = tr("Enter a valid email");
    if (password.size() < 6) errors.password = tr("Too short");
    return errors;
}

bool LoginController::isOnline() const { return container_.read(isOnlineProvider).isOnline(); }

void LoginController::setBusy(bool busy) {
    busy_ = busy;
    emit changed();
}

QCoro::Task<void> LoginController::login(ScreenScope& scope, QString email, QString password) {
    if (busy_) co_return;
    fieldErrors_ = validate(email, password);
    emit changed();
    if (!fieldErrors_.ok()) co_return;
    ProviderContainer& container = container_;
    const BusyFlag busy(*this);

    // Read once: this value decides the whole run.
    const bool online = isOnline();
    AuthService auth(container);
    const AppSession session = co_await auth.signIn(email.trimmed(), password, online);

    // Saving the session has made the router replace the page; only the way
    // to the dashboard and the warning depend on the page being still shown.
    if (scope.shown()) container.read(appRouterProvider).go(QStringLiteral("/dashboard"));
    if (!session.branchId && !session.isAdmin() && scope.shown()) {
        container.read(windowMessagesProvider)
            .show(MessageKind::warning, tr(kNoBranchWarning), kWarningMs);
    }
    co_await auth.forgetOtherBusinesses(session.businessId);
}

}  // namespace vx::auth
