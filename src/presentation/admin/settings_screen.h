#pragma once

// The settings page: profile, receipt printer, currency, language, the
// administration links, the synchronisation with its actions (and the reset
// of the main stock), the tour and sign-out.

#include "core/platform/printer_settings.h"
#include "core/providers/provider_container.h"
#include "presentation/kit/print/installed_printers.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace vx {

class SettingsController;
enum class AppIcon;

// One row of a settings card: a tinted icon, a title with a grey subtitle
// and, at the end, the tile's own element or a chevron when it can be
// pressed. A tile without an action takes no input.
class SettingsTile : public QPushButton {
    Q_OBJECT
public:
    SettingsTile(AppIcon icon, const QColor& accent, const QString& title, const QString& subtitle,
                 QWidget* parent = nullptr);

    void setTitleColor(const QColor& color);
    void setTrailing(QWidget* trailing);
    // Presses run the action; none: the tile takes no input and shows no chevron.
    void setAction(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(action_); }
    QString title() const;
    QString subtitle() const;

private:
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* chevron_ = nullptr;
    QWidget* trailingSlot_ = nullptr;
    std::function<void()> action_;
};

using PrinterLister = std::function<std::vector<InstalledPrinter>()>;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // Without a settings service the application's preferences serve;
    // without a lister the system's printers are listed.
    explicit SettingsScreen(ProviderContainer& container, PrinterSettingsService* printers = nullptr,
                            PrinterLister lister = {}, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    SettingsController& controller() const { return *controller_; }
    // The tile with that title, or none.
    SettingsTile* tile(const QString& title) const;
    // The texts of the section labels, in order.
    QStringList sectionLabels() const;

    // The actions, awaitable for tests; they never fail towards the caller.
    QCoro::Task<void> configurePrinter();
    QCoro::Task<void> saveCurrency(QString code);
    QCoro::Task<void> saveLanguage(QString code);
    QCoro::Task<void> loadStockResetRight();
    QCoro::Task<void> confirmResetStock();
    QCoro::Task<void> signOut();
    QCoro::Task<void> syncNow();
    // Reads whether the server refused the business's registration.
    QCoro::Task<void> loadRegistrationState();
    // After a refused registration: the confirmation that names what will be
    // lost (Cancel the default), then the business's removal from the device
    // and the sign-in page.
    QCoro::Task<void> confirmRemoveBusiness();

private:
    void rebuild();
    QWidget* section(const QString& label, const std::vector<QWidget*>& rows);
    QWidget* profileCard();
    QWidget* choiceCard(bool currency);
    QCoro::Task<void> resetStockNow();
    QCoro::Task<void> signOutNow();
    QCoro::Task<void> removeBusinessNow();

    ProviderContainer& container_;
    std::unique_ptr<PrinterSettingsService> ownPrinters_;
    PrinterLister lister_;
    SettingsController* controller_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
};

}  // namespace vx
