#pragma once

#include "core/providers/provider_container.h"

#include <QPointer>
#include <QWidget>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vx {

class DepartmentsController;

// The business's users grouped by department, with a search, the creation of
// a department and the placement of users in departments.
class DepartmentsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DepartmentsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    DepartmentsController& controller() const { return *controller_; }
    QLineEdit* searchField() const { return search_; }
    QLabel* counts() const { return counts_; }
    // The group cards, in order (each named "departmentCard").
    QList<QWidget*> cards() const;

    // The dialogs, opened (window-modal, deleted when closed) and given back.
    QDialog* openCreateDepartment();
    QDialog* openAssign(const QString& groupName);
    QDialog* openEditUser(const QString& userId);

private:
    void rebuild();

    DepartmentsController* controller_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QPointer<QWidget> cardsBox_;
};

}  // namespace vx
