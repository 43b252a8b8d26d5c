/*
 * Keeps the branch list in step with the session and passes writes on to the branch service. A
 * session change restarts the watch, whose callbacks store rows or an error text and then emit
 * changed, so a view reads the new state after the signal. Writes do not touch the stored rows.
 * Coroutines take what they need from the container before they suspend, because the controller
 * may be gone when they resume.
 */
#include "presentation/admin/branch_list_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"
#include "core/utils/exceptions.h"

#include <QPointer>

#include <utility>

namespace vx {

BranchListController::BranchListController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &BranchListController::watch);
    watch();
}

void BranchListController::watch() {
    // The earlier watch is dropped before the state is emptied, so rows of one session do not stay
    // under the next.
    watch_.reset();
    branches_.clear();
    error_.clear();
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    // Loading is true only with a session; without one the state settles as an empty list with no
    // error. The signal goes out before the new watch starts, so a view can show the loading state
    // first.
    loading_ = bool(session);
    emit changed();
    if (!session) return;
    QPointer<BranchListController> self(this);
    watch_ = admin::BranchService::watchList(
        container_.read(db::dbProvider), *session,
        [self](std::vector<db::Branche> rows) {
            if (!self) return;
            self->branches_ = std::move(rows);
            self->loading_ = false;
            self->error_.clear();
            emit self->changed();
        },
        [self](std::exception_ptr error) {
            // Rows read earlier stay in branches_, so a view must look at the error before it
            // shows them.
            if (!self) return;
            self->loading_ = false;
            self->error_ = userMessageOf(error);
            emit self->changed();
        });
}

void BranchListController::setCreating(bool creating) {
    if (creating_ == creating) return;
    creating_ = creating;
    emit creatingChanged(creating);
}

QCoro::Task<bool> BranchListController::create(admin::BranchInput input) {
    if (creating_) co_return false;
    // Name and address must both hold more than spaces; "  " returns false before the busy flag is
    // set.
    if (input.name.trimmed().isEmpty() || input.address.trimmed().isEmpty()) co_return false;
    ProviderContainer& container = container_;
    QPointer<BranchListController> self(this);
    const QDateTime now = container.read(clockProvider).now();
    setCreating(true);
    std::optional<db::Branche> created;
    // The failure is held until the busy flag is cleared, so success and failure share that step,
    // and is then thrown on to the caller.
    std::exception_ptr failure;
    try {
        created = co_await admin::BranchService(container).create(std::move(input), now);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) self->setCreating(false);
    if (failure) std::rethrow_exception(failure);
    co_return created.has_value();
}

QCoro::Task<bool> BranchListController::edit(QString branchId, admin::BranchInput input) {
    ProviderContainer& container = container_;
    const QDateTime now = container.read(clockProvider).now();
    const bool written = co_await admin::BranchService(container).edit(std::move(branchId), std::move(input), now);
    co_return written;
}

QCoro::Task<void> BranchListController::deactivate(QString branchId) {
    ProviderContainer& container = container_;
    const QDateTime now = container.read(clockProvider).now();
    co_await admin::BranchService(container).deactivate(std::move(branchId), now);
}

QCoro::Task<std::vector<db::User>> BranchListController::usersOf(QString branchId) {
    std::vector<db::User> users = co_await admin::BranchService(container_).usersOf(std::move(branchId));
    co_return users;
}

void BranchListController::openStats(const QString& branchId) {
    container_.read(appRouterProvider).go(QStringLiteral("/branches/") + branchId + QStringLiteral("/stats"));
}

}  // namespace vx
