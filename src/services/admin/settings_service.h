#pragma once

// What the settings screen changes for the signed-in business: its currency
// and language, the reset of the main stock to zero, and the sign-out that
// removes the business's rows from the device. Every write and its queue rows
// commit in one transaction.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/offered_choices.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vx::admin {

// A currency or a language the settings offer: its code and its name.
using SettingsChoice = CodeName;

// The ten currencies, "UGX" first.
const std::vector<SettingsChoice>& settingsCurrencies();
// The five languages, "en" first.
const std::vector<SettingsChoice>& settingsLanguages();

// The business's registration as the server refused it: its outbox row stays
// unsent, and the row's error names the server's answer ("The server answered
// 409 (Conflict)" when the e-mail address is registered already). An answer
// of the 400s other than 408 (a time-out) and 429 (too many requests) is a
// refusal that no retry will change.
struct RefusedRegistration {
    int status = 0;          // the server's answer
    QString serverAnswer;    // the row's error, as recorded
};

// The refusal that the error of an unsent registration row records; none for
// a failure that a later try may mend (no answer, a server fault).
std::optional<RefusedRegistration> refusedRegistrationOf(const QString& errorMessage);

// What removing a business from the device loses: its changes that never
// reached the server, counted by what they create.
struct UnsentLosses {
    qint64 sales = 0;       // orders
    qint64 invoices = 0;
    qint64 payments = 0;    // transactions
    qint64 quotations = 0;
    qint64 customers = 0;
    qint64 products = 0;
    qint64 expenses = 0;
    qint64 other = 0;       // every other change (edits, deletions, other records)

    qint64 total() const {
        return sales + invoices + payments + quotations + customers + products + expenses + other;
    }
};

class SettingsService {
public:
    explicit SettingsService(ProviderContainer& container) : container_(container) {}

    // The refusal of a change of the currency or the language to anyone
    // without "admin.settings".
    static QString settingsRefused();
    // The refusal of the reset to anyone but an administrator without a branch.
    static QString resetRefused();
    // "Currency set to <code>".
    static QString currencySetMessage(const QString& code);
    // "<n> main stock product quantities have been reset to 0."
    static QString resetMessage(qint64 count);
    // The refusal of a sign-out while the business's own registration has
    // not reached the server.
    static QString unregisteredSignOutRefusal();
    // The same once the server has refused the registration.
    static QString refusedSignOutRefusal();
    // The confirmation of a sign-out that leaves changes unsent; empty when
    // there are none.
    static QString unsentWarning(qint64 unsent, const QString& businessName);
    // What the settings say of a refused registration.
    static QString refusedRegistrationText(const RefusedRegistration& refused);
    // The confirmation of the removal of a business whose registration was
    // refused: what will be lost, counted.
    static QString removalWarning(const UnsentLosses& losses, const QString& businessName);
    // The refusal of that removal once the registration is no longer refused.
    static QString removalRefused();

    // Sets the business's currency: its row, a queued update {id, currency,
    // updated_at} in the same transaction, then the session. False, with
    // nothing written, without a session. Refused (settingsRefused(),
    // nothing written) without "admin.settings", the grants read in the
    // transaction that writes; the role "admin" always passes.
    QCoro::Task<bool> setCurrency(QString code, QDateTime now);
    // The same for the language.
    QCoro::Task<bool> setLanguage(QString code, QDateTime now);

    // Whether the session may reset the main stock: role "admin", working as
    // the main branch (no branch, or the business's active main branch, the
    // one its owner gets at registration).
    QCoro::Task<bool> mayResetStock();
    // Sets every main product row of the business that is not deleted to 0,
    // each queued as an update, and today's stock days of those rows (the
    // business date of `now`) to 0, creating the missing ones; one
    // transaction. Gives the number of products reset and starts a
    // synchronisation. Refused (resetRefused(), nothing written) unless
    // mayResetStock() would say yes, checked in that transaction.
    QCoro::Task<qint64> resetMainStock(QDateTime now);

    // The queue rows of the session's business that have not reached the server.
    QCoro::Task<qint64> unsentChanges();

    // The refusal of the session's business's registration, when the server
    // refused it; none otherwise (no session, registered, or not answered yet).
    QCoro::Task<std::optional<RefusedRegistration>> refusedRegistration();
    // The session's business's unsent changes, counted by kind.
    QCoro::Task<UnsentLosses> unsentLosses();
    // Removes the business whose registration the server refused from the
    // device, in one transaction: every row of it in every table, its
    // business row and all its queue rows, the unsent ones too (they can never
    // be sent); then the passwords those rows held in the keychain, the
    // tokens and the stored session. Throws removalRefused(), removing
    // nothing, unless the registration is still refused (checked in the
    // transaction); throws without a session.
    QCoro::Task<void> removeRefusedBusiness();
    // Removes the session's business from the device in one transaction: the
    // sent queue rows (the unsent ones stay, to be sent at the business's next
    // sign-in), the items of its orders, and its orders, invoices, products,
    // stock days, customers, price tiers, expenses, branches, grants, users
    // and business row. Then clears the tokens and the stored session. A
    // failed deletion throws and leaves the session in place; so does a
    // business whose registration has not reached the server. Without a
    // session only the tokens and the stored session are cleared.
    QCoro::Task<void> signOut();

private:
    QCoro::Task<bool> setBusinessSetting(bool currency, QString code, QDateTime now);

    ProviderContainer& container_;
};

}  // namespace vx::admin
