/*
 * Keeps the list of expense types in step with the database, the session and the user's
 * permissions. Creating, editing and deleting go through a service object made for each call, and
 * a successful write ends in load(), which replaces the list and emits changed(). Each coroutine
 * holds a QPointer to the controller and checks it after waiting, before touching members.
 */
#include "presentation/purchasing/expense_types_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/app/screen_task.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"

#include <QPointer>

#include <utility>

namespace vx {

ExpenseTypesController::ExpenseTypesController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    // Another session may see other types, so the list is read again. The task is run on the
    // controller's parent, not on the controller itself.
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            [this] {
                QPointer<ExpenseTypesController> self(this);
                runScreenTask(QObject::parent(), [self](ScreenScope&) -> QCoro::Task<void> {
                    if (self) co_await self->load();
                });
            });
    // Permissions do not alter the list, so views are only told to ask canCreate(), canEdit() and
    // canDelete() again.
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &ExpenseTypesController::changed);
}

ExpenseTypesController::~ExpenseTypesController() = default;

bool ExpenseTypesController::canCreate() const { return currentSessionCan(container_, permission_keys::kFinanceCreate); }
bool ExpenseTypesController::canEdit() const { return currentSessionCan(container_, permission_keys::kFinanceEdit); }
bool ExpenseTypesController::canDelete() const { return currentSessionCan(container_, permission_keys::kFinanceDelete); }

QCoro::Task<void> ExpenseTypesController::load() {
    QPointer<ExpenseTypesController> self(this);
    purchasing::ExpenseService service(container_);
    // Results are collected in locals, because the controller may be destroyed during the read.
    std::vector<db::ExpenseType> types;
    QString failure;
    try {
        types = co_await service.listTypes();
    } catch (...) {
        failure = userMessageOf(std::current_exception());
    }
    if (!self) co_return;
    // After a failed read this empties the list, and the error text tells that case from a
    // business without types. A successful read clears an earlier error.
    types_ = std::move(types);
    error_ = failure;
    loading_ = false;
    emit changed();
}

QCoro::Task<bool> ExpenseTypesController::save(std::optional<QString> expenseTypeId, purchasing::ExpenseTypeInput input) {
    QPointer<ExpenseTypesController> self(this);
    // Taken before the wait, so the time handed to the service is that of the request.
    const QDateTime now = container_.read(clockProvider).now();
    purchasing::ExpenseService service(container_);
    bool written = false;
    if (expenseTypeId) {
        written = co_await service.editType(*expenseTypeId, std::move(input), now);
    } else {
        const std::optional<db::ExpenseType> created = co_await service.createType(std::move(input), now);
        written = created.has_value();
    }
    // Nothing is read again when nothing was written, so the views keep their selection.
    if (written && self) co_await self->load();
    co_return written;
}

QCoro::Task<void> ExpenseTypesController::deleteType(QString expenseTypeId) {
    QPointer<ExpenseTypesController> self(this);
    purchasing::ExpenseService service(container_);
    // If the deletion throws, the exception leaves here and the list stays as it was.
    co_await service.deleteType(std::move(expenseTypeId));
    if (self) co_await self->load();
}

}  // namespace vx
