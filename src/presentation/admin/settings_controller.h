#pragma once

// The settings screen's state and actions, without widgets: the printer
// settings shown, the two saving flags, and the calls into the settings
// service and the synchronisation engine.

#include "core/platform/printer_settings.h"
#include "core/providers/provider_container.h"
#include "services/admin/settings_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace vx {

class SettingsController : public QObject {
    Q_OBJECT
public:
    SettingsController(ProviderContainer& container, PrinterSettingsService& printers, QObject* parent = nullptr);

    const PrinterSettings& printerSettings() const { return printerSettings_; }
    bool savingCurrency() const { return savingCurrency_; }
    bool savingLanguage() const { return savingLanguage_; }
    // Whether the session may reset the main stock, as last read.
    bool mayResetStock() const { return mayResetStock_; }
    // Whether the session may change the currency and the language
    // ("admin.settings"; the role "admin" may).
    bool mayChangeSettings() const;
    // The server's refusal of the business's registration, as last read.
    const std::optional<admin::RefusedRegistration>& refusedRegistration() const { return refusedRegistration_; }

    // Reads whether the session may reset the main stock; a failure counts as no.
    QCoro::Task<void> loadStockResetRight();
    // Reads whether the server refused the business's registration; a
    // failure reaches the caller and leaves what was read before.
    QCoro::Task<void> loadRegistrationState();

    // Reads the stored printer settings; a failure keeps the defaults.
    void loadPrinterSettings();
    // Stores the settings; they become the ones shown only once stored.
    void savePrinterSettings(const PrinterSettings& settings);

    // The saving flag stays set while the write runs and is cleared however
    // it ends. True when something was written (there was a session).
    QCoro::Task<bool> saveCurrency(QString code);
    QCoro::Task<void> saveLanguage(QString code);
    // The number of products reset.
    QCoro::Task<qint64> resetMainStock();
    QCoro::Task<qint64> unsentChanges();
    QCoro::Task<void> signOut();
    // What removing the business would lose, and the removal itself (see
    // SettingsService::removeRefusedBusiness).
    QCoro::Task<admin::UnsentLosses> unsentLosses();
    QCoro::Task<void> removeRefusedBusiness();

    // The printer tile's title and subtitle.
    static QString printerTitle(const PrinterSettings& settings);
    static QString printerSubtitle(const PrinterSettings& settings);
    // "SYNC WITH " and the server's host in capitals.
    static QString syncSectionLabel(const QUrl& server);

signals:
    void changed();

private:
    ProviderContainer& container_;
    PrinterSettingsService& printers_;
    PrinterSettings printerSettings_;
    bool savingCurrency_ = false;
    bool savingLanguage_ = false;
    bool mayResetStock_ = false;
    std::optional<admin::RefusedRegistration> refusedRegistration_;
};

}  // namespace vx
