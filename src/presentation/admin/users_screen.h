#pragma once

#include "core/providers/provider_container.h"
#include "presentation/admin/users_controller.h"

#include <QAbstractListModel>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QStackedWidget;
class QToolButton;

namespace vx {

class AddUserDialog;
class UserAssignmentDialog;
class UserProfileDialog;

// The users of the list, one row each; the display text is the name.
class UsersListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        EmailRole = Qt::UserRole + 1,
        BranchRole,      // the branch's name; empty without a listed branch
        DepartmentRole,  // "Sales • Cashier"; empty without a department
        RoleTextRole,    // the role badge's text
        RoleTintRole,    // "admin", "manager" or "other"
        InitialRole,     // the avatar's letter
    };

    explicit UsersListModel(UsersController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void reload();

private:
    UsersController& controller_;
};

// "User Management": the business's active users with their branch,
// department and role; an administrator adds users and opens, from each
// row, the profile and the role, branch and department assignments. Each
// user is a card of its own in the page's column, named by the user, with
// the row's buttons inside it: Tab reaches them in the order of the rows and
// a screen reader finds them under their card.
class UsersScreen : public QWidget {
    Q_OBJECT
public:
    explicit UsersScreen(ProviderContainer& container, QWidget* parent = nullptr);

    UsersController& controller() const { return *controller_; }
    UsersListModel* model() const { return model_; }
    // The column of the rows' cards.
    QWidget* rowsPage() const { return rowsPage_; }
    QPushButton* addButton() const { return add_; }
    QLabel* stateLabel() const { return state_; }
    // The action buttons of the row at `row`, in their order; empty for a
    // viewer who is not an administrator.
    QList<QToolButton*> rowActions(int row) const;

    AddUserDialog* openAddUser();
    UserProfileDialog* openProfile(int row);
    UserAssignmentDialog* openAssignment(int kind, int row);

private:
    void refresh();
    QWidget* rowWidget(int row, QWidget* parent);

    ProviderContainer& container_;
    UsersController* controller_ = nullptr;
    UsersListModel* model_ = nullptr;
    QPushButton* add_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rowsPage_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLabel* state_ = nullptr;
};

}  // namespace vx
