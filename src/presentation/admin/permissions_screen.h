#pragma once

#include "core/providers/provider_container.h"
#include "presentation/admin/permissions_controller.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <map>

class QBoxLayout;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace vx {

// The targets of the selected type, for the list on the left.
class PermissionTargetsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, SelectedRole, IdRole };

    explicit PermissionTargetsModel(PermissionsController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    PermissionsController& controller_;
};

// Which action keys each business role, user and department holds: a list of
// targets on the left, the 30 keys in five area cards on the right; ticks
// collect pending changes for the selected target, "Save" writes them.
class PermissionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    PermissionsController& controller() { return *controller_; }
    QListView* targetList() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* saveButton() const { return save_; }
    QCheckBox* cell(const QString& key) const;
    class CreateRoleDialog* showCreateRole();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layoutForWidth();
    QWidget* buildMatrix();

    ProviderContainer& container_;
    QPointer<PermissionsController> controller_;
    PermissionTargetsModel* model_ = nullptr;
    QPushButton* createRole_ = nullptr;
    QPushButton* save_ = nullptr;
    QFrame* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QPushButton* bannerButton_ = nullptr;
    QBoxLayout* header_ = nullptr;
    std::map<int, QPushButton*> segments_;
    QLineEdit* search_ = nullptr;
    QLabel* badge_ = nullptr;
    QListView* list_ = nullptr;
    QStackedWidget* right_ = nullptr;
    QLabel* rightMessage_ = nullptr;
    std::map<QString, QCheckBox*> cells_;
    std::vector<QWidget*> cellRows_;
};

// "Create custom role": a name and an optional description.
class BusyButton;

class CreateRoleDialog : public QDialog {
    Q_OBJECT
public:
    CreateRoleDialog(PermissionsController& controller, QWidget* parent = nullptr);

    // The name takes at most kMaxNameLength characters, its counter beside its caption.
    QLineEdit* nameField() const { return name_; }
    QLineEdit* descriptionField() const { return description_; }
    QPushButton* createButton() const;
    // Creates the role; the dialog closes once it is stored.
    void submit();

private:
    void setBusy(bool busy);

    QPointer<PermissionsController> controller_;
    QLineEdit* name_ = nullptr;
    QLineEdit* description_ = nullptr;
    BusyButton* create_ = nullptr;
    bool busy_ = false;
};

}  // namespace vx
