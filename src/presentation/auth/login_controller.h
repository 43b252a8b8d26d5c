#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/app/screen_task.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace vx::auth {

// The field messages of the sign-in form; none where the field is fine.
struct LoginFieldErrors {
    std::optional<QString> email;
    std::optional<QString> password;
    bool ok() const { return !email && !password; }
};

// The orange warning for a user whom no branch has been given.
inline constexpr const char* kNoBranchWarning =
    "\u26A0\uFE0F You have not been assigned to a branch. Please ask your administrator to assign you.";

// The sign-in page's state and its run. The sign-in itself is the
// authentication service's; the page's run adds the way to the dashboard
// and the branch warning, which need the page, and the clean-up of other
// businesses' queue rows, which does not.
class LoginController : public QObject {
    Q_OBJECT
public:
    static constexpr int kWarningMs = 6000;

    explicit LoginController(ProviderContainer& container);

    static LoginFieldErrors validate(const QString& email, const QString& password);

    bool busy() const { return busy_; }
    bool isOnline() const;
    const LoginFieldErrors& fieldErrors() const { return fieldErrors_; }

    // One sign-in run of the page of `scope`: validation, the sign-in
    // (online when the device is online), then, while the page is still
    // shown, the way to "/dashboard" and, for a user without a branch who is
    // not an administrator, the warning in the window's message bar; last,
    // the sent queue rows of other businesses are removed. Failures are
    // thrown, for the screen's task to show; the busy flag is cleared in
    // every case.
    QCoro::Task<void> login(ScreenScope& scope, QString email, QString password);

signals:
    void changed();

private:
    friend class BusyFlag;
    void setBusy(bool busy);

    ProviderContainer& container_;
    LoginFieldErrors fieldErrors_;
    bool busy_ = false;
};

}  // namespace vx::auth
