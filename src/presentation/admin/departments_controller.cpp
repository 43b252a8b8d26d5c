/*
 * Keeps a live, grouped and searchable picture of the session's users and departments. Each change
 * of session restarts the watch; its results land in lists_, regroup() derives the groups, the
 * count and the shown groups from them, and changed() tells the listeners. The three writes go to
 * the service and leave lists_ alone, so the lists change only through the watch.
 */
#include "presentation/admin/departments_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"

#include <QPointer>

#include <utility>

namespace vx {

DepartmentsController::DepartmentsController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &DepartmentsController::watch);
    watch();
}

void DepartmentsController::watch() {
    watch_.reset();
    // The lists of the session before are emptied at once, so its users are not shown while the
    // next one loads or after a sign-out.
    lists_ = {};
    error_.clear();
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) {
        loading_ = false;
        regroup();
        return;
    }
    loading_ = true;
    regroup();
    QPointer<DepartmentsController> self(this);
    watch_ = admin::DepartmentService::watchLists(
        container_.read(db::dbProvider), *session,
        [self](admin::DepartmentLists lists) {
            if (!self) return;
            self->lists_ = std::move(lists);
            self->loading_ = false;
            self->error_.clear();
            self->regroup();
        },
        [self](std::exception_ptr error) {
            if (!self) return;
            self->loading_ = false;
            self->error_ = userMessageOf(error);
            self->regroup();
        });
}

void DepartmentsController::regroup() {
    groups_ = admin::departmentGroups(lists_);
    departments_ = admin::departmentCount(groups_);
    shown_ = admin::shownDepartmentGroups(groups_, search_);
    emit changed();
}

std::optional<db::User> DepartmentsController::user(const QString& userId) const {
    for (const db::User& u : lists_.users)
        if (u.id == userId) return u;
    return std::nullopt;
}

void DepartmentsController::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    // Only the shown groups depend on the search, so groups_ and the department count stay as they
    // are.
    shown_ = admin::shownDepartmentGroups(groups_, search_);
    emit changed();
}

QCoro::Task<bool> DepartmentsController::createDepartment(QString name) {
    // The coroutine takes what it needs from the controller before it suspends and uses no member
    // afterwards, so the write can outlast the controller, though not the container.
    ProviderContainer& container = container_;
    const QDateTime now = container.read(clockProvider).now();
    const bool created = co_await admin::DepartmentService(container).createDepartment(std::move(name), now);
    co_return created;
}

QCoro::Task<void> DepartmentsController::place(QString userId, admin::DepartmentPlacement placement) {
    ProviderContainer& container = container_;
    const QDateTime now = container.read(clockProvider).now();
    co_await admin::DepartmentService(container).place(std::move(userId), std::move(placement), now);
}

QCoro::Task<void> DepartmentsController::removeFromDepartment(QString userId) {
    ProviderContainer& container = container_;
    const QDateTime now = container.read(clockProvider).now();
    co_await admin::DepartmentService(container).removeFromDepartment(std::move(userId), now);
}

}  // namespace vx
