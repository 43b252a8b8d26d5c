/*
 * Feeds the invoice list and the invoice detail from the local records and carries out their
 * writes. The list keeps a watch open on its pages: a session change restarts it, scrolling widens
 * it, and each result arrives through a callback that emits invoicesChanged(). The detail is read
 * on request and read again after a status change. Both writes block a repeated call while one
 * runs and check that the controller still exists after each wait.
 */
#include "presentation/sales/invoices_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"

#include <QPointer>

#include <utility>

namespace vx {

// --- The list --------------------------------------------------------------------

InvoicesController::InvoicesController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    // The pages follow the new session before permissionsChanged() goes out. That signal is needed
    // here too, because canDelete() depends on the session itself.
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] {
        followSession();
        emit permissionsChanged();
    });
    // Changed keys alter only what is offered, so the pages are not read again.
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &InvoicesController::permissionsChanged);
    // Runs before anyone can connect to invoicesChanged(), so an owner has to read the first state
    // itself.
    followSession();
}

InvoicesController::~InvoicesController() = default;

QString InvoicesController::branchTextOf(const db::Invoice& invoice) const {
    return sales::invoiceBranchText(invoice, pages_.page().branchNames);
}

bool InvoicesController::canCreate() const {
    return currentSessionCan(container_, permission_keys::kSalesCreate);
}

// Asks for the administrator role, not for a permission key; without a session the answer is no.
bool InvoicesController::canDelete() const {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    return session && session->isAdmin();
}

void InvoicesController::followSession() {
    pages_.restart();
    watch();
}

void InvoicesController::fetchMore() {
    if (pages_.grow()) watch();
}

void InvoicesController::watch() {
    // The session is read anew for each watch, so a reopened watch uses the current one.
    pages_.watch(
        this, container_.read(sessionProvider).value(),
        [this](const AppSession& session, qint64 offset, qint64 limit, auto onPage, auto onError) {
            return sales::InvoiceRecords::watchList(container_.read(db::dbProvider), session, offset, limit,
                                                    std::move(onPage), std::move(onError));
        },
        [this] { emit invoicesChanged(); });
}

QCoro::Task<void> InvoicesController::deleteInvoice(QString invoiceId) {
    // Keyed by invoice, so different invoices can be deleted side by side. The repeated call ends
    // without an error.
    if (deleting_.contains(invoiceId)) co_return;
    deleting_.insert(invoiceId);
    QPointer<InvoicesController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    sales::InvoiceRecords records(container_);
    try {
        co_await records.deleteInvoice(invoiceId, now);
    } catch (...) {
        // The mark is taken off on failure as well, otherwise this invoice could not be deleted
        // again from this controller.
        if (self) self->deleting_.remove(invoiceId);
        throw;
    }
    if (self) deleting_.remove(invoiceId);
}

// --- One invoice -----------------------------------------------------------------

InvoiceDetailController::InvoiceDetailController(ProviderContainer& container, QString invoiceId, QObject* parent)
    : QObject(parent), container_(container), invoiceId_(std::move(invoiceId)) {
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &InvoiceDetailController::changed);
}

InvoiceDetailController::~InvoiceDetailController() = default;

QCoro::Task<void> InvoiceDetailController::load() {
    sales::InvoiceRecords records(container_);
    // The records object lives in this coroutine's frame and so outlasts the wait; changed() is
    // emitted only when the load reports true.
    if (co_await detail_.load(this, records.load(invoiceId_))) emit changed();
}

bool InvoiceDetailController::canChangeStatus() const {
    return sales::InvoiceRecords(container_).canChangeStatus();
}

bool InvoiceDetailController::canRecordPayment() const {
    if (!detail()) return false;
    // The comparison is exact and case-sensitive; any other status leaves the payment on offer.
    const QString& status = detail()->invoice.status;
    return status != QLatin1String("paid") && status != QLatin1String("cancelled");
}

QString InvoiceDetailController::paymentPath() const {
    return QStringLiteral("/receipts?invoiceId=") + invoiceId_;
}

QString InvoiceDetailController::statusChangedMessage(const QString& status) {
    return tr("Status updated to ") + status;
}

QCoro::Task<void> InvoiceDetailController::changeStatus(QString status) {
    // The flag stays set through the write and the reload, so a second change cannot start while
    // the old status is still shown.
    if (saving_) co_return;
    saving_ = true;
    emit changed();
    QPointer<InvoiceDetailController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    sales::InvoiceRecords records(container_);
    try {
        co_await records.changeStatus(invoiceId_, status, now);
    } catch (...) {
        if (self) {
            self->saving_ = false;
            emit self->changed();
        }
        throw;
    }
    // load() uses members, so the controller is checked before it, and again afterwards because
    // the reload waits too.
    if (!self) co_return;
    co_await load();
    if (!self) co_return;
    saving_ = false;
    emit changed();
}

}  // namespace vx
