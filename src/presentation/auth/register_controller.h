#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/offered_choices.h"
#include "services/auth/auth_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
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
using NamedCode = CodeName;

// The registration of a new business on the device: the person becomes its
// administrator and is signed in at once; the server learns of it when the
// queue row of the registration is uploaded.
class RegisterController : public QObject {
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

    // One registration run: validation, the registration and the session
    // save. The router then leaves the page for the dashboard; nothing of the
    // run needs the page. Failures are thrown, for the screen's task to show;
    // the busy flag is cleared in every case.
    QCoro::Task<void> submit(RegisterForm form);

signals:
    void changed();

private:
    friend class RegisterBusyFlag;
    void setBusy(bool busy);

    ProviderContainer& container_;
    RegisterFieldErrors fieldErrors_;
    bool busy_ = false;
};

}  // namespace vx::auth
