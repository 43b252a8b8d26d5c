#pragma once

// The permission matrix: the 30 action keys in their five areas, the targets
// a grant can name (business roles, users, departments), the keys granted to
// one target, the save of the changes made for one target, and the creation
// of a business role. Every write and its queue rows commit in one
// transaction, behind "admin.permissions".

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/business_roles_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vx::admin {

struct PermissionAction {
    const char* key;
    const char* label;
    const char* description;  // the cell's tooltip
};

struct PermissionArea {
    const char* title;
    const char* description;
    const char* icon;  // an app_icons name
    std::vector<PermissionAction> actions;
};

// The five areas in display order.
const std::vector<PermissionArea>& permissionAreas();
// Every action of every area, in display order (30).
std::vector<PermissionAction> allPermissionActions();

enum class PermissionTargetType { Role, User, Department };

// "role", "user" or "department": the text of `target_type`.
QString storedText(PermissionTargetType type);

// How a user target names the user's role: the business role's name (by the
// role's id, from `businessRoleNames`), else "Admin", "Manager" or
// "Employee" for the built-in roles, else "Custom role" (a business role not
// on this device).
QString userRoleName(const QString& role, const QHash<QString, QString>& businessRoleNames);

// One entry of the target list.
struct PermissionTarget {
    QString id;
    QString title;
    QString subtitle;
    bool operator==(const PermissionTarget&) const = default;
};

// What the matrix shows for a target type, a search and a wished selection.
struct PermissionMatrixView {
    std::vector<PermissionTarget> targets;  // by name, narrowed by the search
    // The wished target when it is listed, else the first listed one; none
    // for an empty list.
    std::optional<QString> selectedId;
    QSet<QString> granted;  // the allowed keys of the selected target
};

// The pending changes of one target: the value last chosen per key, in the
// order the keys were first touched. Choosing a key again replaces its value
// in place.
class PermissionChanges {
public:
    struct Change {
        QString key;
        bool allowed = false;
        bool operator==(const Change&) const = default;
    };

    void set(const QString& key, bool allowed);
    const std::vector<Change>& items() const { return items_; }
    int size() const { return int(items_.size()); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }
    // The granted set with these changes applied.
    QSet<QString> appliedTo(QSet<QString> granted) const;

private:
    std::vector<Change> items_;
};

// The changes for one target, captured when the save starts.
struct PermissionSaveRequest {
    PermissionTargetType type = PermissionTargetType::User;
    QString targetId;
    PermissionChanges changes;
    QDateTime now;
};

struct RoleInput {
    QString name;
    QString description;
};

// Reads the view on the database worker.
PermissionMatrixView readPermissionMatrix(db::Executor& ex, const QString& businessId, PermissionTargetType type,
                                          const QString& search, const std::optional<QString>& wished);

class PermissionMatrixService {
public:
    static constexpr const char* kRoleSubtitle = "Custom business role";
    static constexpr const char* kDepartmentSubtitle = "Department permissions";

    explicit PermissionMatrixService(ProviderContainer& container) : container_(container) {}

    static QString permissionMessage();
    static QString targetNotFound();

    // Follows the view through every committed write to the tables it reads.
    // Without a session it gives an empty view once.
    static db::QueryWatch watch(db::AppDatabase& database, const std::optional<AppSession>& session,
                                PermissionTargetType type, QString search, std::optional<QString> wished,
                                std::function<void(PermissionMatrixView)> onData,
                                std::function<void(std::exception_ptr)> onError);

    // Writes the changes of the captured target: duplicate grant rows of a
    // key are reduced to one first (their deletions queued), then each change
    // inserts or updates its grant row and queues it. A withdrawal of a key
    // without a row writes nothing. Gives the number of changes.
    QCoro::Task<int> save(PermissionSaveRequest request);

    // Runs one synchronisation and gives its error, or none when it reached
    // the server.
    QCoro::Task<std::optional<QString>> synchronise();

    // Stores a business role with its queue row; no synchronisation is
    // started. A name that is blank once trimmed stores nothing and gives none.
    QCoro::Task<std::optional<db::BusinessRole>> createRole(RoleInput input, QDateTime now);

private:
    ProviderContainer& container_;
};

}  // namespace vx::admin
