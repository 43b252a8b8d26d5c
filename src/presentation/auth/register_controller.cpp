/*
 * Checks the registration form, turns it into a Registration and runs it through the
 * authentication service, then saves the resulting session. The page reads busy() and
 * fieldErrors() after each changed() signal.
 */
#include "presentation/auth/register_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "data/local/app_database.h"

namespace vx::auth {

namespace {

// Text of blanks only gives none, and "  12 Main " gives "12 Main".
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

// Busy from its making to its end, whichever way the run ends.
class RegisterBusyFlag {
public:
    explicit RegisterBusyFlag(RegisterController& controller) : controller_(controller) { controller_.setBusy(true); }
    // Runs while the coroutine's frame unwinds, also after an exception, so slots on changed()
    // must not throw and the controller has to live until the run ends.
    ~RegisterBusyFlag() { controller_.setBusy(false); }
    // A copy would clear the flag when it died, while the first run was still going on.
    RegisterBusyFlag(const RegisterBusyFlag&) = delete;
    RegisterBusyFlag& operator=(const RegisterBusyFlag&) = delete;

private:
    RegisterController& controller_;
};

RegisterController::RegisterController(ProviderContainer& container) : container_(container) {}

const QStringList& RegisterController::businessTypes() {
    static const QStringList types = {
        QStringLiteral("Manufacturing and Production"), QStringLiteral("Wholesale Distribution"),
        QStringLiteral("Retail"),                       QStringLiteral("Supermarket / Grocery"),
        QStringLiteral("Restaurant / Food Service"),    QStringLiteral("Pharmacy / Healthcare"),
        QStringLiteral("Agriculture / Farming"),        QStringLiteral("Construction / Hardware"),
        QStringLiteral("Services / Consulting"),        QStringLiteral("Other"),
    };
    return types;
}

const std::vector<NamedCode>& RegisterController::currencies() { return offeredCurrencies(); }

const std::vector<NamedCode>& RegisterController::languages() { return offeredLanguages(); }

// Every field is checked, so all messages appear together. Password "abc" confirmed as "abd" fails
// both password checks; two empty passwords fail only the length check.
RegisterFieldErrors RegisterController::validate(const RegisterForm& form) {
    RegisterFieldErrors errors;
    if (form.name.trimmed().isEmpty()) errors.name = tr("Required");
    if (!form.email.contains(QLatin1Char('@'))) errors.email = tr("Enter a valid email");
    if (form.password.size() < 6) errors.password = tr("Min 6 chars");
    if (form.confirmPassword != form.password) errors.confirmPassword = tr("Passwords do not match");
    if (!form.businessType) errors.businessType = tr("Select a business type");
    if (form.businessName.trimmed().isEmpty()) errors.businessName = tr("Required");
    return errors;
}

Registration RegisterController::toRegistration(const RegisterForm& form) {
    Registration r;
    r.name = form.name.trimmed();
    r.email = form.email.trimmed();
    // Left untrimmed because validate() measured and compared it as typed; blanks count towards
    // the six characters.
    r.password = form.password;
    r.businessName = form.businessName.trimmed();
    r.currency = form.currency;
    r.language = form.language;
    r.manufacturingEnabled = form.manufacturingEnabled;
    r.businessType = form.businessType;
    r.phone = trimmedOrNone(form.phone);
    r.address = trimmedOrNone(form.address);
    return r;
}

void RegisterController::setBusy(bool busy) {
    // Set before the signal, since listeners read busy() from their slots.
    busy_ = busy;
    emit changed();
}

QCoro::Task<void> RegisterController::submit(RegisterForm form) {
    // Comes before validation, so a second call cannot replace the messages of the run in
    // progress.
    if (busy_) co_return;
    fieldErrors_ = validate(form);
    emit changed();
    if (!fieldErrors_.ok()) co_return;
    ProviderContainer& container = container_;
    // Made only after the form has passed, so a refused form never shows as busy.
    const RegisterBusyFlag busy(*this);

    AuthService auth(container.read(db::dbProvider), container.read(outboxPasswordsProvider), container.read(clockProvider));
    Registration registration = toRegistration(form);
    // If this throws, no session is saved and the user stays signed out.
    AppSession session = co_await auth.registerOffline(std::move(registration));
    // The router leaves the page for the dashboard on this change of the session.
    co_await container.read(sessionNotifierProvider).save(std::move(session));
}

}  // namespace vx::auth
