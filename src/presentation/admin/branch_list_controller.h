#pragma once

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "services/admin/branches.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// The state and the actions of the branch list, without widgets: the
// session's active branches as they change, the creation form's busy flag
// and the writes of the form, the edit dialog and the deactivation (the time
// of a write from the clock).
class BranchListController : public QObject {
    Q_OBJECT
public:
    explicit BranchListController(ProviderContainer& container, QObject* parent = nullptr);

    bool loading() const { return loading_; }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return error_; }
    const std::vector<db::Branche>& branches() const { return branches_; }

    // While a creation runs.
    bool creating() const { return creating_; }
    // Creates a branch; true when one was stored (the form then empties).
    // The busy flag is cleared also when the creation fails.
    QCoro::Task<bool> create(admin::BranchInput input);
    // True when the branch was written (a blank name writes nothing).
    QCoro::Task<bool> edit(QString branchId, admin::BranchInput input);
    QCoro::Task<void> deactivate(QString branchId);
    QCoro::Task<std::vector<db::User>> usersOf(QString branchId);
    // Goes to the branch's statistics.
    void openStats(const QString& branchId);

signals:
    void changed();
    void creatingChanged(bool creating);

private:
    void watch();
    void setCreating(bool creating);

    ProviderContainer& container_;
    db::QueryWatch watch_;
    std::vector<db::Branche> branches_;
    QString error_;
    bool loading_ = true;
    bool creating_ = false;
};

}  // namespace vx
