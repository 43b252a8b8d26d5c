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

#include <vector>

namespace vx::admin {

// A currency or a language the settings offer: its code and its name.
using SettingsChoice = CodeName;

// The ten currencies, "UGX" first.
const std::vector<SettingsChoice>& settingsCurrencies();
// The five languages, "en" first.
const std::vector<SettingsChoice>& settingsLanguages();

class SettingsService {
public:
    explicit SettingsService(ProviderContainer& container) : container_(container) {}

    static QString notLoggedIn();
    // The refusal of the reset to anyone but an administrator without a branch.
    static QString resetRefused();
    // "Currency set to <code>".
    static QString currencySetMessage(const QString& code);
    // "<n> main stock product quantities have been reset to 0."
    static QString resetMessage(qint64 count);
    // The refusal of a sign-out while the business's own registration has
    // not reached the server.
    static QString unregisteredSignOutRefusal();
    // The confirmation of a sign-out that leaves changes unsent; empty when
    // there are none.
    static QString unsentWarning(qint64 unsent, const QString& businessName);

    // Sets the business's currency: its row, a queued update {id, currency,
    // updated_at} in the same transaction, then the session. False, with
    // nothing written, without a session.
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
    // synchronisation.
    QCoro::Task<qint64> resetMainStock(QDateTime now);

    // The queue rows of the session's business that have not reached the server.
    QCoro::Task<qint64> unsentChanges();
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
