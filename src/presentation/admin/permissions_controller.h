#pragma once

// The state of the permissions screen, without widgets: the target type, the
// search, the selected target and the changes pending for it. Pending changes
// belong to the target they were made for: whatever changes the selection (a
// tap, another type, a search that hides the selected row, a new role, another
// session) discards them and says so; they are never written to another target.

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "services/admin/permission_matrix.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

class PermissionsController : public QObject {
    Q_OBJECT
public:
    explicit PermissionsController(ProviderContainer& container, QObject* parent = nullptr);

    admin::PermissionTargetType targetType() const { return type_; }
    const QString& search() const { return search_; }
    const std::vector<admin::PermissionTarget>& targets() const { return targets_; }
    const std::optional<QString>& selectedId() const { return selectedId_; }
    // The selected entry of the list; none when nothing is selected.
    std::optional<admin::PermissionTarget> selectedTarget() const;
    // The selected target's keys with the pending changes applied.
    QSet<QString> granted() const { return pending_.appliedTo(stored_); }
    const admin::PermissionChanges& pending() const { return pending_; }
    bool loading() const { return loading_; }
    const QString& error() const { return error_; }
    bool saving() const { return saving_; }
    // May the session change grants and create roles.
    bool canManage() const;
    bool editable() const { return canManage() && !saving_ && selectedId_.has_value(); }

    // The banner: the pending changes, or what a change of selection discarded.
    QString bannerText() const;
    bool bannerShowsNotice() const { return pending_.empty() && !notice_.isEmpty(); }

    void setTargetType(admin::PermissionTargetType type);
    void setSearch(const QString& search);
    void select(const QString& targetId);
    // Sets the pending value of a key of the selected target.
    void setAllowed(const QString& key, bool allowed);
    // Forgets the pending changes (the banner's "Discard").
    void discard();
    void dismissNotice();

    // Writes the pending changes of the selected target, waits for a
    // synchronisation and reports both in the window's message bar. A failed
    // write keeps the pending changes; the busy state always ends.
    QCoro::Task<void> save();
    // Creates a business role and selects it (under the Roles type). None for
    // a blank name; a failure reaches the caller.
    QCoro::Task<std::optional<db::BusinessRole>> createRole(admin::RoleInput input);

signals:
    void changed();

private:
    void watch();
    void selectionChanged(const QString& previousTitle);

    ProviderContainer& container_;
    db::QueryWatch watch_;
    admin::PermissionTargetType type_ = admin::PermissionTargetType::User;
    QString search_;
    std::optional<QString> selectedId_;
    std::vector<admin::PermissionTarget> targets_;
    QSet<QString> stored_;
    admin::PermissionChanges pending_;
    QString notice_;
    bool loading_ = true;
    QString error_;
    bool saving_ = false;
};

}  // namespace vx
