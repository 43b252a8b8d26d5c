/*
 * Keeps the state behind the settings screen and runs its actions, most of them through a
 * SettingsService made for the one call. New state is announced with changed(), after which a
 * listener reads the getters again. Coroutines that touch members after a co_await hold a QPointer
 * to the controller, since it may be deleted while they wait; those that just pass a result on do
 * without. Failed reads of the printer settings and of the stock right are logged here, while
 * other failures reach the caller.
 */
#include "presentation/admin/settings_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "services/admin/settings_service.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"

#include "core/utils/logging.h"
#include <QPointer>

#include <cmath>
#include <exception>

namespace vx {

// Both services are held by reference, so they must outlive the controller's use of them.
SettingsController::SettingsController(ProviderContainer& container, PrinterSettingsService& printers, QObject* parent)
    : QObject(parent), container_(container), printers_(printers) {}

void SettingsController::loadPrinterSettings() {
    try {
        printerSettings_ = printers_.load();
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "The receipt printer settings could not be read:" << e.what();
        // Nothing was assigned, so what is shown is still right and changed() is not emitted.
        return;
    }
    emit changed();
}

QCoro::Task<void> SettingsController::loadStockResetRight() {
    QPointer<SettingsController> self(this);
    admin::SettingsService service(container_);
    bool allowed = false;
    try {
        allowed = co_await service.mayResetStock();
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "Whether the main stock may be reset could not be read:" << e.what();
    }
    // The pointer is tested before the member is read through it. An unchanged answer emits
    // nothing, which spares the screen a rebuild; a failed read arrives here as false and takes
    // back an earlier yes.
    if (!self || self->mayResetStock_ == allowed) co_return;
    self->mayResetStock_ = allowed;
    emit self->changed();
}

// Worked out from the current session and keys at each call, unlike mayResetStock(), which returns
// a remembered answer.
bool SettingsController::mayChangeSettings() const {
    return sessionCan(container_.read(sessionProvider).value(), currentPermissionKeys(container_),
                      QString::fromLatin1(permission_keys::kAdminSettings));
}

QCoro::Task<void> SettingsController::loadRegistrationState() {
    QPointer<SettingsController> self(this);
    admin::SettingsService service(container_);
    std::optional<admin::RefusedRegistration> refused = co_await service.refusedRegistration();
    if (!self) co_return;
    // Two absent refusals are the same, and two present ones are compared by the server's answer
    // alone. The first test ensures that the stored refusal exists before it is dereferenced.
    const bool same = refused.has_value() == self->refusedRegistration_.has_value() &&
                      (!refused || refused->serverAnswer == self->refusedRegistration_->serverAnswer);
    if (same) co_return;
    self->refusedRegistration_ = std::move(refused);
    emit self->changed();
}

QCoro::Task<admin::UnsentLosses> SettingsController::unsentLosses() {
    // The service is a local of the coroutine and so lives in its frame until the awaited call is
    // over.
    admin::SettingsService service(container_);
    const admin::UnsentLosses losses = co_await service.unsentLosses();
    co_return losses;
}

QCoro::Task<void> SettingsController::removeRefusedBusiness() {
    admin::SettingsService service(container_);
    co_await service.removeRefusedBusiness();
}

void SettingsController::savePrinterSettings(const PrinterSettings& settings) {
    // If this throws, the two lines below are skipped and the previous settings stay on show.
    printers_.save(settings);
    printerSettings_ = settings;
    emit changed();
}

QCoro::Task<bool> SettingsController::saveCurrency(QString code) {
    QPointer<SettingsController> self(this);
    ProviderContainer& container = container_;
    savingCurrency_ = true;
    emit changed();
    bool written = false;
    // The exception is set aside so that the flag is cleared and announced on success and failure
    // alike. It is rethrown last, and the caller still sees the original error.
    std::exception_ptr failure;
    try {
        admin::SettingsService service(container);
        written = co_await service.setCurrency(code, container.read(clockProvider).now());
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->savingCurrency_ = false;
        emit self->changed();
    }
    if (failure) std::rethrow_exception(failure);
    co_return written;
}

// Takes the same steps as saveCurrency(), with its own flag and no result to return.
QCoro::Task<void> SettingsController::saveLanguage(QString code) {
    QPointer<SettingsController> self(this);
    ProviderContainer& container = container_;
    savingLanguage_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        admin::SettingsService service(container);
        co_await service.setLanguage(code, container.read(clockProvider).now());
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->savingLanguage_ = false;
        emit self->changed();
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<qint64> SettingsController::resetMainStock() {
    ProviderContainer& container = container_;
    admin::SettingsService service(container);
    const qint64 count = co_await service.resetMainStock(container.read(clockProvider).now());
    co_return count;
}

QCoro::Task<qint64> SettingsController::unsentChanges() {
    admin::SettingsService service(container_);
    const qint64 count = co_await service.unsentChanges();
    co_return count;
}

QCoro::Task<void> SettingsController::signOut() {
    admin::SettingsService service(container_);
    co_await service.signOut();
}

QString SettingsController::printerTitle(const PrinterSettings& settings) {
    // A missing name and an empty one are treated alike, so the tile does not end up with a blank
    // title.
    if (!settings.printerName || settings.printerName->isEmpty()) return tr("Configure printer");
    return *settings.printerName;
}

QString SettingsController::printerSubtitle(const PrinterSettings& settings) {
    // Both figures are rounded to whole millimetres for display, so 57.5 reads as 58.
    return tr("%1 mm paper · %2 mm margin · %3")
        .arg(std::lround(settings.paperWidthMm))
        .arg(std::lround(settings.marginMm))
        .arg(settings.directPrint ? tr("direct print") : tr("system dialog"));
}

QString SettingsController::syncSectionLabel(const QUrl& server) {
    // Scheme, port and path are left out. An address without a host leaves just the words before
    // it.
    return tr("SYNC WITH %1").arg(server.host().toUpper());
}

}  // namespace vx
