#pragma once

#include "core/providers/provider_container.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/users_table.h"

#include <QFrame>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <vector>

class QBoxLayout;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vx {

class BusyButton;
class BranchListController;

// One branch: its initial, name ("MAIN" beside the main branch), address and
// phone, the way to its statistics, its users (read when first expanded) and
// a menu with "Edit" and "Delete".
class BranchCard : public QFrame {
    Q_OBJECT
public:
    BranchCard(db::Branche branch, BranchListController& controller, QWidget* parent = nullptr);

    const db::Branche& branch() const { return branch_; }
    void setBranch(db::Branche branch);
    bool expanded() const { return expanded_; }
    bool loadingUsers() const { return loading_; }
    QToolButton* usersToggle() const { return toggle_; }
    QToolButton* menuButton() const { return menu_; }
    QPushButton* statsButton() const { return stats_; }
    // Flips the users part; the first expansion (and any while no user was
    // found) reads the users.
    void toggleUsers();

signals:
    void editRequested(const db::Branche& branch);
    void deleteRequested(const db::Branche& branch);

private:
    void showBranch();
    void showUsers();
    void loadUsers();

    db::Branche branch_;
    QPointer<BranchListController> controller_;
    QLabel* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* main_ = nullptr;
    QLabel* address_ = nullptr;
    QLabel* phone_ = nullptr;
    QPushButton* stats_ = nullptr;
    QToolButton* toggle_ = nullptr;
    QToolButton* menu_ = nullptr;
    QWidget* usersBox_ = nullptr;
    QPointer<QWidget> usersContent_;
    std::vector<db::User> users_;
    bool expanded_ = false;
    bool loading_ = false;
};

// The branches of the business: a creation form beside (in a narrow window:
// above) the list of active branches, each a card with its edit, its
// deactivation and its users.
class BranchListScreen : public QWidget {
    Q_OBJECT
public:
    explicit BranchListScreen(ProviderContainer& container, QWidget* parent = nullptr);

    BranchListController& controller() const { return *controller_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* addressField() const { return address_; }
    QLineEdit* phoneField() const { return phone_; }
    QPushButton* createButton() const;
    QPushButton* clearButton() const { return clear_; }
    QLabel* listHeader() const { return header_; }
    QLabel* listMessage() const { return message_; }
    // The cards in list order.
    QList<BranchCard*> cards() const;
    bool isWide() const { return wide_; }

    // Runs the form's creation (what "Create Branch" does).
    void create();
    QDialog* openEdit(const db::Branche& branch);
    // The deactivation: the main branch is refused at once, any other asks first.
    QDialog* confirmDelete(const db::Branche& branch);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showList();
    void showBusy(bool busy);
    void arrange();

    BranchListController* controller_ = nullptr;
    QBoxLayout* split_ = nullptr;
    QWidget* form_ = nullptr;
    QFrame* divider_ = nullptr;
    QWidget* panel_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QPushButton* clear_ = nullptr;
    BusyButton* create_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* cardsBox_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QMap<QString, BranchCard*> cards_;
    bool wide_ = true;
};

}  // namespace vx
