#pragma once

// The business's branches: the active ones by name, their creation, edit and
// deactivation (a branch is never deleted: its row stays, inactive), and the
// users of a branch. Every write and its queue row commit in one transaction.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/users_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx::admin {

// What the branch form or the edit dialog holds when it is saved, as typed.
struct BranchInput {
    QString name;
    QString address;
    QString phone;
};

// One of the business's branches by id, inactive ones included; none when no
// branch of that business has the id.
std::optional<db::Branche> findBranchOfBusiness(db::Executor& ex, const QString& businessId, const QString& id);

class BranchService {
public:
    explicit BranchService(ProviderContainer& container) : container_(container) {}

    // "Branch not found"
    static QString notFound();
    // "Cannot delete the Main Branch"
    static QString mainBranchRefusal();
    static QString permissionMessage();

    // The session's business's active branches by name (character-code
    // order), delivered at once and again after every committed write to
    // the branches, downloads included.
    static db::QueryWatch watchList(db::AppDatabase& database, const AppSession& session,
                                    std::function<void(std::vector<db::Branche>)> onData,
                                    std::function<void(std::exception_ptr)> onError);

    // Stores a new branch behind "admin.branches", queued as a creation. A
    // name or an address blank once trimmed stores nothing and gives none; a
    // blank phone is stored and queued as null.
    QCoro::Task<std::optional<db::Branche>> create(BranchInput input, QDateTime now);
    // Writes one of the business's branches' name, address and phone (blank
    // ones as null) behind "admin.branches", queued as an update. A blank
    // name changes nothing and gives false.
    QCoro::Task<bool> edit(QString branchId, BranchInput input, QDateTime now);
    // Marks one of the business's branches inactive behind "admin.branches",
    // queued as an update. The main branch is refused with
    // mainBranchRefusal(), writing nothing.
    QCoro::Task<void> deactivate(QString branchId, QDateTime now);
    // The users of one of the session's business's branches by name,
    // inactive ones included; empty without a session.
    QCoro::Task<std::vector<db::User>> usersOf(QString branchId);

private:
    ProviderContainer& container_;
};

}  // namespace vx::admin
