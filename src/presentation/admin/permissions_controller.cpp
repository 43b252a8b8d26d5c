/*
 * Holds the state of a permission editor: the kind of target, the search, the selected target, its
 * stored grants and the changes not yet saved. watch() asks the matrix service for a view of the
 * current choice and is called again whenever that choice changes; the service may answer with
 * another selection, which is then adopted. Unsaved changes belong to the selected target, so a
 * move of the selection goes through selectionChanged(), which drops them and leaves a notice.
 * save() writes them first and synchronises afterwards, reporting each step through the window
 * messages.
 */
#include "presentation/admin/permissions_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/app/window_messages.h"
#include "services/auth/permissions.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace vx {

namespace {

// Gives the free functions of this file a tr() whose texts belong to the controller's translation
// context.
struct PermissionsText {
    Q_DECLARE_TR_FUNCTIONS(PermissionsController)
};

// "1 unsaved change", "3 unsaved changes".
QString countedChanges(int n) {
    return QString::number(n) + PermissionsText::tr(" unsaved change") + (n == 1 ? QString() : QStringLiteral("s"));
}

QString countedPermissions(int n) {
    return QString::number(n) + PermissionsText::tr(" permission") + (n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

PermissionsController::PermissionsController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this, [this] {
        // The title has to be read before the selection is reset, since selectedTarget() finds it
        // through selectedId_. The other methods that move the selection keep the same order.
        const std::optional<admin::PermissionTarget> before = selectedTarget();
        selectedId_.reset();
        selectionChanged(before ? before->title : QString());
        watch();
    });
    connect(&container_.read(currentUserCanManagePermissionsProvider), &PermissionManagementNotifier::changed, this,
            &PermissionsController::changed);
    watch();
}

// Also gives nothing when an id is selected but not among targets_, as for a new role until the
// watch has delivered it.
std::optional<admin::PermissionTarget> PermissionsController::selectedTarget() const {
    if (!selectedId_) return std::nullopt;
    for (const admin::PermissionTarget& target : targets_)
        if (target.id == *selectedId_) return target;
    return std::nullopt;
}

bool PermissionsController::canManage() const {
    // A state without a value, as before the answer is known, counts as not allowed.
    const AsyncValue<bool>& state = container_.read(currentUserCanManagePermissionsProvider).state();
    return state.hasValue() && state.value();
}

QString PermissionsController::bannerText() const {
    // Unsaved changes go before the notice: two of them read "2 unsaved changes — tap Save to
    // apply".
    if (!pending_.empty()) return countedChanges(pending_.size()) + PermissionsText::tr(" — tap Save to apply");
    return notice_;
}

void PermissionsController::setTargetType(admin::PermissionTargetType type) {
    if (type == type_) return;
    const std::optional<admin::PermissionTarget> before = selectedTarget();
    type_ = type;
    selectedId_.reset();
    search_.clear();
    selectionChanged(before ? before->title : QString());
    watch();
}

void PermissionsController::setSearch(const QString& search) {
    if (search == search_) return;
    search_ = search;
    // The selection stays unless the search hides it (see watch()).
    watch();
}

void PermissionsController::select(const QString& targetId) {
    if (selectedId_ == targetId) return;
    const std::optional<admin::PermissionTarget> before = selectedTarget();
    selectedId_ = targetId;
    // The grants of the target before are dropped at once, so they are not taken for the new one's
    // until its view arrives.
    stored_.clear();
    selectionChanged(before ? before->title : QString());
    watch();
}

void PermissionsController::setAllowed(const QString& key, bool allowed) {
    if (!editable()) return;
    pending_.set(key, allowed);
    // An old notice would otherwise come back in the banner as soon as these changes are saved.
    notice_.clear();
    emit changed();
}

void PermissionsController::discard() {
    pending_.clear();
    notice_.clear();
    emit changed();
}

void PermissionsController::dismissNotice() {
    notice_.clear();
    emit changed();
}

// To be called after the selection has moved, with the title it had before. Three changes for
// "Cashier" leave the notice "3 unsaved changes for Cashier discarded: the selection changed
// before they were saved". Without changes the notice stays as it is, but changed() is emitted in
// either case.
void PermissionsController::selectionChanged(const QString& previousTitle) {
    if (!pending_.empty()) {
        const int n = pending_.size();
        notice_ = countedChanges(n) +
                  (previousTitle.isEmpty() ? QString() : PermissionsText::tr(" for ") + previousTitle) +
                  PermissionsText::tr(" discarded: the selection changed before they were saved");
        pending_.clear();
    }
    emit changed();
}

void PermissionsController::watch() {
    QPointer<PermissionsController> self(this);
    watch_.reset();
    watch_ = admin::PermissionMatrixService::watch(
        container_.read(db::dbProvider), container_.read(sessionProvider).value(), type_, search_, selectedId_,
        [self](admin::PermissionMatrixView view) {
            if (!self) return;
            self->loading_ = false;
            self->error_.clear();
            // Read before targets_ is replaced, because the title of a target that is gone can be
            // found only in the old list.
            const std::optional<admin::PermissionTarget> before = self->selectedTarget();
            self->targets_ = std::move(view.targets);
            self->stored_ = std::move(view.granted);
            if (view.selectedId != self->selectedId_) {
                // The wished target is not listed (hidden by the search, gone,
                // or none was chosen yet): the first listed one is selected.
                const bool hadSelection = self->selectedId_.has_value();
                self->selectedId_ = view.selectedId;
                if (hadSelection) self->selectionChanged(before ? before->title : QString());
                // The new watch asks for the id just adopted. It replaces the watch this callback
                // belongs to, so nothing may follow but the return.
                self->watch();
                return;
            }
            emit self->changed();
        },
        [self](std::exception_ptr error) {
            if (!self) return;
            self->loading_ = false;
            self->error_ = userMessageOf(error);
            self->targets_.clear();
            self->stored_.clear();
            emit self->changed();
        });
}

QCoro::Task<void> PermissionsController::save() {
    if (saving_ || pending_.empty() || !selectedId_) co_return;
    if (!container_.read(sessionProvider).value()) co_return;
    QPointer<PermissionsController> self(this);
    ProviderContainer& container = container_;
    admin::PermissionSaveRequest request{.type = type_,
                                         .targetId = *selectedId_,
                                         .changes = pending_,
                                         .now = container.read(clockProvider).now()};
    // The selection can move while the write runs. The target is remembered so that only its own
    // changes are cleared afterwards, not those made meanwhile for another one.
    const admin::PermissionTargetType savedType = type_;
    const QString savedId = *selectedId_;
    // Stays set until the synchronisation has ended too, so the test at the top refuses a second
    // save for all that time.
    saving_ = true;
    emit changed();
    admin::PermissionMatrixService service(container);
    int saved = 0;
    try {
        saved = co_await service.save(std::move(request));
    } catch (...) {
        const QString reason = userMessageOf(std::current_exception());
        if (!self) co_return;
        // The unsaved changes are kept after a failure, so the save can be tried again.
        self->saving_ = false;
        emit self->changed();
        container.read(windowMessagesProvider)
            .show(MessageKind::error, PermissionsText::tr("Failed to save: ") + reason);
        co_return;
    }
    if (!self) co_return;
    // Written: the changes are the target's grants now, whatever the
    // synchronisation brings.
    if (self->type_ == savedType && self->selectedId_ == savedId) self->pending_.clear();
    emit self->changed();
    const QString what = countedPermissions(saved) + PermissionsText::tr(" saved");
    container.read(windowMessagesProvider).show(MessageKind::success, what);

    std::optional<QString> syncError;
    try {
        // The grants are already stored here, so a failure, whether returned or thrown, is
        // reported as one of the synchronisation alone.
        syncError = co_await service.synchronise();
    } catch (...) {
        syncError = userMessageOf(std::current_exception());
    }
    if (!self) co_return;
    self->saving_ = false;
    emit self->changed();
    if (syncError)
        container.read(windowMessagesProvider)
            .show(MessageKind::error, what + PermissionsText::tr(", but the synchronisation failed: ") + *syncError);
    else
        container.read(windowMessagesProvider)
            .show(MessageKind::success, what + PermissionsText::tr(" and synced"), 3000);
}

QCoro::Task<std::optional<db::BusinessRole>> PermissionsController::createRole(admin::RoleInput input) {
    QPointer<PermissionsController> self(this);
    ProviderContainer& container = container_;
    admin::PermissionMatrixService service(container);
    const QDateTime now = container.read(clockProvider).now();
    std::optional<db::BusinessRole> role = co_await service.createRole(std::move(input), now);
    // The caller gets the role even if the controller has gone meanwhile; without a role the
    // selection and the unsaved changes stay untouched.
    if (!role || !self) co_return role;
    const std::optional<admin::PermissionTarget> before = self->selectedTarget();
    self->type_ = admin::PermissionTargetType::Role;
    // A search left in place could hide the new role, and watch() would then select another
    // target.
    self->search_.clear();
    self->selectedId_ = role->id;
    self->stored_.clear();
    self->selectionChanged(before ? before->title : QString());
    self->watch();
    co_return role;
}

}  // namespace vx
