/*
 * Backs the quotation list and the detail of one quotation. The list controller keeps a watch on
 * its pages and starts it again when the session changes or more rows are wanted; the detail
 * controller reads once per load and again after a status change. Writes go through
 * QuotationService, with a flag or id set before the first wait so that a repeated call returns at
 * once. Failed writes are rethrown to the caller, while a failed detail load becomes error text.
 */
#include "presentation/sales/quotations_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"

#include <QPointer>

#include <utility>

namespace vx {

namespace {

Fmt quotationMoneyFormat(ProviderContainer& container) {
    return Fmt(AppCurrency::forSession(container.read(sessionProvider).value()));
}

}  // namespace

// --- The list --------------------------------------------------------------------

QuotationsController::QuotationsController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &QuotationsController::followSession);
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &QuotationsController::permissionsChanged);
    // The signal reports later changes, so the first watch has to be started by hand.
    followSession();
}

QuotationsController::~QuotationsController() = default;

bool QuotationsController::canDelete() const {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    return session && session->isAdmin();
}

Fmt QuotationsController::moneyFormat() const { return quotationMoneyFormat(container_); }

bool QuotationsController::canCreate() const {
    return currentSessionCan(container_, permission_keys::kSalesCreate);
}

void QuotationsController::followSession() {
    // Restarting comes before the watch, so that a new session does not begin with the page range
    // grown under the old one.
    pages_.restart();
    watch();
    emit permissionsChanged();
}

void QuotationsController::fetchMore() {
    if (pages_.grow()) watch();
}

void QuotationsController::watch() {
    pages_.watch(
        this, container_.read(sessionProvider).value(),
        [this](const AppSession& session, qint64 offset, qint64 limit, auto onPage, auto onError) {
            return sales::QuotationService::watchList(container_.read(db::dbProvider), session, offset, limit,
                                                      std::move(onPage), std::move(onError));
        },
        [this] { emit quotationsChanged(); });
}

QCoro::Task<void> QuotationsController::deleteQuotation(QString quotationId) {
    if (deleting_.contains(quotationId)) co_return;
    deleting_.insert(quotationId);
    QPointer<QuotationsController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    sales::QuotationService service(container_);
    try {
        co_await service.deleteQuotation(quotationId, now);
    } catch (...) {
        // The id is released on failure too, otherwise this quotation could not be deleted again
        // from the same controller.
        if (self) self->deleting_.remove(quotationId);
        throw;
    }
    if (self) deleting_.remove(quotationId);
}

// --- One quotation -------------------------------------------------------------------

QuotationDetailController::QuotationDetailController(ProviderContainer& container, QString quotationId,
                                                     QObject* parent)
    : QObject(parent), container_(container), quotationId_(std::move(quotationId)) {
    // canChangeStatus depends on the permission keys, so a change of keys is passed on as a change
    // of the detail.
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &QuotationDetailController::changed);
}

QuotationDetailController::~QuotationDetailController() = default;

QCoro::Task<void> QuotationDetailController::load() {
    QPointer<QuotationDetailController> self(this);
    sales::QuotationService service(container_);
    std::optional<sales::QuotationDetail> detail;
    QString failure;
    try {
        detail = co_await service.load(quotationId_);
    } catch (...) {
        failure = userMessageOf(std::current_exception());
    }
    if (!self) co_return;
    loading_ = false;
    // After a failure `detail` is empty, so a failed reload replaces the quotation shown before
    // with the error text.
    detail_ = std::move(detail);
    error_ = failure;
    emit changed();
}

Fmt QuotationDetailController::moneyFormat() const { return quotationMoneyFormat(container_); }

bool QuotationDetailController::canChangeStatus() const {
    return detail_ && currentSessionCan(container_, permission_keys::kSalesEdit);
}

QCoro::Task<void> QuotationDetailController::updateStatus(QString status) {
    if (!detail_ || saving_) co_return;
    saving_ = true;
    emit changed();
    QPointer<QuotationDetailController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    sales::QuotationService service(container_);
    try {
        co_await service.updateStatus(quotationId_, std::move(status), now);
    } catch (...) {
        if (self) {
            self->saving_ = false;
            emit self->changed();
        }
        throw;
    }
    if (!self) co_return;
    // load() emits changed while saving_ is still true, so the fresh status appears before the
    // flag falls and the second signal reports the end. It keeps a read failure in error_ instead
    // of throwing, so the caller sees the write as done.
    co_await load();
    if (!self) co_return;
    saving_ = false;
    emit changed();
}

}  // namespace vx
