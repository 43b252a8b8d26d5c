#pragma once

#include "data/local/tables/users_table.h"
#include "services/admin/users_service.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vx {

class ChoiceBox;
class UsersController;

class BusyButton;

// "Add User": name, e-mail, password, role, branch (required), department
// and the role in it. A save closes the dialog and reloads the users list;
// a refusal or a failure leaves it open with its input.
class AddUserDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMessageMs = 4000;

    AddUserDialog(UsersController& controller, QWidget* parent = nullptr);

    // The "Create User" button's action. Never fails.
    QCoro::Task<void> save();

    QLineEdit* nameInput() const { return name_; }
    QLineEdit* emailInput() const { return email_; }
    QLineEdit* passwordInput() const { return password_; }
    ChoiceBox* roleChoice() const { return role_; }
    ChoiceBox* branchChoice() const { return branch_; }
    ChoiceBox* departmentChoice() const { return department_; }
    QLineEdit* departmentRoleInput() const { return departmentRole_; }
    QWidget* noRolesBox() const { return noRoles_; }
    QLabel* branchHint() const { return branchHint_; }
    QPushButton* createButton() const;

private:
    void updateDepartment();
    void setSaving(bool saving);

    UsersController& controller_;
    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    ChoiceBox* role_ = nullptr;
    QWidget* noRoles_ = nullptr;
    ChoiceBox* branch_ = nullptr;
    QLabel* branchHint_ = nullptr;
    ChoiceBox* department_ = nullptr;
    QLabel* departmentRoleCaption_ = nullptr;
    QLineEdit* departmentRole_ = nullptr;
    BusyButton* create_ = nullptr;
    bool saving_ = false;
};

// "Edit user profile": name, e-mail, phone, role and the thirty direct
// permissions. The save waits for the synchronisation that follows it and
// says how it ended. It writes the switches as the grants, so it is offered
// only once the user's grants have been read into them: until then, and for
// good when the read fails (its error shows), Save stays off.
class UserProfileDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMessageMs = 4000;

    UserProfileDialog(UsersController& controller, db::User user, QWidget* parent = nullptr);

    // Reads the user's direct grants into the switches and offers Save.
    // Never fails: a failed read shows its error in the dialog.
    QCoro::Task<void> load();
    // Whether the grants have been read into the switches.
    bool grantsRead() const { return grantsRead_; }
    // The save button's action; nothing before the grants were read. Never fails.
    QCoro::Task<void> save();

    QLineEdit* nameInput() const { return name_; }
    QLineEdit* emailInput() const { return email_; }
    QLineEdit* phoneInput() const { return phone_; }
    ChoiceBox* roleChoice() const { return role_; }
    QCheckBox* permissionSwitch(const QString& key) const;
    QPushButton* saveButton() const;

private:
    void setSaving(bool saving);

    UsersController& controller_;
    db::User user_;
    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* phone_ = nullptr;
    ChoiceBox* role_ = nullptr;
    std::map<QString, QCheckBox*> switches_;
    BusyButton* save_ = nullptr;
    bool saving_ = false;
    bool grantsRead_ = false;
};

// One of the three small assignments of a user: a business role, a branch
// (or none: the main branch) or a department with the role in it.
class UserAssignmentDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Role, Branch, Department };

    UserAssignmentDialog(Kind kind, UsersController& controller, db::User user, QWidget* parent = nullptr);

    // The "Assign role" or "Save" button's action. Never fails.
    QCoro::Task<void> save();

    Kind kind() const { return kind_; }
    ChoiceBox* choice() const { return choice_; }
    QLineEdit* departmentRoleInput() const { return departmentRole_; }
    QLabel* note() const { return note_; }
    QPushButton* saveButton() const;

private:
    void updateState();
    void setSaving(bool saving);

    Kind kind_;
    UsersController& controller_;
    db::User user_;
    ChoiceBox* choice_ = nullptr;
    QLineEdit* departmentRole_ = nullptr;
    QLabel* note_ = nullptr;
    BusyButton* save_ = nullptr;
    bool saving_ = false;
};

}  // namespace vx
