#pragma once

#include "core/providers/provider_container.h"
#include "services/admin/users_service.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <vector>

namespace vx {

// The state of the users screen, without widgets: the business's active
// users with their branch and role names, the lists the forms choose from,
// and whether the viewer is an administrator (who alone adds users and
// changes them).
class UsersController : public QObject {
    Q_OBJECT
public:
    explicit UsersController(ProviderContainer& container, QObject* parent = nullptr);

    bool loading() const { return loading_; }
    // The failed load's text; empty when it did not fail.
    const QString& error() const { return error_; }
    const std::vector<admin::UserListEntry>& users() const { return users_; }
    const admin::UserChoices& choices() const { return choices_; }

    bool isAdmin() const;
    // The role dialog is offered for users who are not administrators.
    bool offersRoleChoice(const db::User& user) const {
        return isAdmin() && user.role != QLatin1String("admin");
    }

    ProviderContainer& container() const { return container_; }
    admin::UsersService service() const { return admin::UsersService(container_); }
    // The time of a change, from the application's clock.
    QDateTime now() const;

    // Reads the users and the choice lists again; a failure shows in place
    // of the list. Never fails.
    QCoro::Task<void> load();

signals:
    void changed();

private:
    ProviderContainer& container_;
    bool loading_ = true;
    QString error_;
    std::vector<admin::UserListEntry> users_;
    admin::UserChoices choices_;
    quint64 generation_ = 0;
};

}  // namespace vx
