/*
 * Shows the users as a column of cards and opens the dialogs that add or change them. The
 * controller owns the data; the list model keeps no copy and turns its entries into display texts
 * by role, and the cards are built from those texts. Each changed() signal leads to refresh(),
 * which picks either the card page or the message page of the stack and rebuilds the cards when
 * there are users to show. A card's buttons carry only a row number, which the open functions
 * check against the controller's current list before they copy the user into a dialog.
 */
#include "presentation/admin/users_screen.h"

#include "core/providers/session_provider.h"
#include "presentation/admin/user_dialogs.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/page_scroll_area.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace vx {

namespace {

const QColor kUsersIndigo(0x43, 0x38, 0xca);
const QColor kUsersGrey(0x6b, 0x72, 0x80);

// The match is exact and case-sensitive, so a role other than these two, an empty one included,
// gets the neutral tint.
QString roleTintOf(const QString& role) {
    if (role == QLatin1String("admin")) return QStringLiteral("admin");
    if (role == QLatin1String("manager")) return QStringLiteral("manager");
    return QStringLiteral("other");
}

// Each result ends with a semicolon because rowWidget() appends further declarations to it.
QString badgeStyleOf(const QString& tint) {
    if (tint == QLatin1String("admin")) return QStringLiteral("background: #e0e7ff; color: #3730a3;");
    if (tint == QLatin1String("manager")) return QStringLiteral("background: #ffedd5; color: #c2410c;");
    return QStringLiteral("background: #f3f4f6; color: #374151;");
}

}  // namespace

UsersListModel::UsersListModel(UsersController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {}

int UsersListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has to give 0, as Qt's model rules ask.
    return parent.isValid() ? 0 : int(controller_.users().size());
}

QVariant UsersListModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the current list, so an index kept from a longer list yields an
    // empty value instead of reading past the end.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const admin::UserListEntry& entry = controller_.users()[std::size_t(index.row())];
    const db::User& user = entry.user;
    switch (role) {
    case Qt::DisplayRole:
        return user.name;
    case Qt::AccessibleTextRole:
        // The three-argument arg() replaces all the markers in one pass, so a name that itself
        // contains "%2" is left as it is.
        return tr("%1, %2, %3").arg(user.name.isEmpty() ? tr("No name") : user.name, user.email, entry.roleText);
    case EmailRole:
        return user.email;
    case BranchRole:
        return entry.branchName;
    // Department "Sales" with role " Lead " gives "Sales • Lead", and without a role just "Sales".
    // A missing or blank department gives an empty text even when a role is set, and the card then
    // leaves the detail out.
    case DepartmentRole: {
        const QString department = user.department.value_or(QString()).trimmed();
        if (department.isEmpty()) return QString();
        const QString inDepartment = user.departmentRole.value_or(QString()).trimmed();
        return inDepartment.isEmpty() ? department : department + QStringLiteral(" • ") + inDepartment;
    }
    case RoleTextRole:
        return entry.roleText;
    case RoleTintRole:
        return roleTintOf(user.role);
    case InitialRole:
        return user.name.isEmpty() ? QStringLiteral("?") : user.name.left(1).toUpper();
    case Qt::SizeHintRole:
        return QSize(0, 72);
    default:
        return {};
    }
}

// There are no rows to copy here, since data() reads the controller directly. The reset tells
// attached views to read again and makes persistent indexes invalid.
void UsersListModel::reload() {
    beginResetModel();
    endResetModel();
}

UsersScreen::UsersScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("UsersScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // The model keeps a reference to the controller, so the controller has to exist first. Both
    // are children of the screen and end with it.
    controller_ = new UsersController(container, this);
    model_ = new UsersListModel(*controller_, this);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(tr("User Management"), this);
    title->setProperty("vxRole", QStringLiteral("title"));
    title->setObjectName(QStringLiteral("usersTitle"));
    header->addWidget(title, 1);
    add_ = new QPushButton(appIcon(AppIcon::GroupAdd, QColor(Qt::white), 20), tr("Add User"), this);
    add_->setObjectName(QStringLiteral("addUserButton"));
    add_->setAccessibleName(tr("Add User"));
    header->addWidget(add_);
    layout->addLayout(header);

    stack_ = new QStackedWidget(this);
    scroll_ = new PageScrollArea(stack_);
    scroll_->setObjectName(QStringLiteral("usersList"));
    rowsPage_ = new QWidget(scroll_);
    rowsPage_->setObjectName(QStringLiteral("usersRows"));
    rowsPage_->setAccessibleName(tr("Users"));
    setAccessibleRole(rowsPage_, QAccessible::List);
    rows_ = new QVBoxLayout(rowsPage_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(4);
    // This stretch stays the last item of the layout for good. It pushes the cards to the top, and
    // refresh() and rowActions() both count on it when they work out how many cards there are.
    rows_->addStretch(1);
    scroll_->setWidget(rowsPage_);
    state_ = new QLabel(stack_);
    state_->setObjectName(QStringLiteral("usersState"));
    state_->setAlignment(Qt::AlignCenter);
    state_->setWordWrap(true);
    state_->setStyleSheet(QStringLiteral("color: #6b7280;"));
    stack_->addWidget(scroll_);
    stack_->addWidget(state_);
    layout->addWidget(stack_, 1);

    connect(add_, &QPushButton::clicked, this, [this] { openAddUser(); });
    connect(controller_, &UsersController::changed, this, [this] { refresh(); });
    // The list is read as the screen's task (the read says its own failure).
    auto load = [this] {
        // The task holds a guarded pointer, so it does nothing if the controller is gone by the
        // time it starts.
        runScreenTask(this, [c = QPointer<UsersController>(controller_)](ScreenScope&) -> QCoro::Task<void> {
            if (c) co_await c->load();
        });
    };
    // Another session can mean other users and other rights, so a session change reads the list
    // again.
    connect(&container.read(sessionProvider), &ValueNotifierBase::changed, this, load);
    // The controller starts out as loading with no users, so this first call puts up the loading
    // text before any read has answered.
    refresh();
    load();
}

void UsersScreen::refresh() {
    // The right is asked again on each refresh, so the button follows the session and not the
    // state at construction.
    add_->setVisible(controller_->isAdmin());
    model_->reload();
    // Loading is tested before the error because the controller keeps the old error until a new
    // read ends: a retry after a failure shows the loading text. A reload over an existing list
    // skips this branch and leaves the cards in view.
    if (controller_->loading() && controller_->users().empty()) {
        state_->setText(tr("Loading users…"));
        stack_->setCurrentWidget(state_);
    } else if (!controller_->error().isEmpty()) {
        state_->setText(controller_->error());
        stack_->setCurrentWidget(state_);
    } else if (controller_->users().empty()) {
        state_->setText(tr("No users yet"));
        stack_->setCurrentWidget(state_);
    } else {
        // The cards of the list before go, with their buttons; the new ones
        // come in the rows' order, which is the order Tab takes.
        while (rows_->count() > 1) {
            QLayoutItem* item = rows_->takeAt(0);
            if (QWidget* card = item->widget()) {
                // Once out of the layout the card is still a child of the page and would stay
                // painted at its old place until it is deleted, hence hide(). The deletion waits
                // for the event loop, so a button whose click is still being handled is not
                // destroyed under it.
                card->hide();
                card->deleteLater();
            }
            // takeAt() hands over the layout item, which does not own its widget, so the two are
            // released separately.
            delete item;
        }
        // Inserting at the row's own index keeps the stretch behind the cards: row 0 goes in
        // before it, row 1 between row 0 and it.
        for (int row = 0; row < model_->rowCount(); ++row) rows_->insertWidget(row, rowWidget(row, rowsPage_));
        stack_->setCurrentWidget(scroll_);
    }
}

// Builds one card from the model's texts, and for an administrator adds the action buttons. The
// card is a snapshot: nothing updates it later, refresh() replaces it.
QWidget* UsersScreen::rowWidget(int row, QWidget* parent) {
    const QModelIndex index = model_->index(row, 0);
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("userRow"));
    card->setAccessibleName(index.data(Qt::AccessibleTextRole).toString());
    setAccessibleRole(card, QAccessible::ListItem);
    // Lets a plain QWidget paint the background and border of its style sheet. The "#userRow"
    // selector below keeps that border off the labels inside.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#userRow { background: white; border: 1px solid #e5e7eb; border-radius: 10px; }"));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(10, 8, 10, 8);

    auto* avatar = new QLabel(index.data(UsersListModel::InitialRole).toString(), card);
    avatar->setObjectName(QStringLiteral("userAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(40, 40);
    // The radius is half of the fixed 40 pixels, which makes the square label a circle.
    avatar->setStyleSheet(QStringLiteral("background: #e0e7ff; color: #4338ca; border-radius: 20px; font-weight: 700;"));
    layout->addWidget(avatar);

    auto* text = new QVBoxLayout();
    text->setSpacing(1);
    text->addStretch(1);  // the lines stay together, centred beside the avatar
    auto* name = new ElidedLabel(card);
    name->setObjectName(QStringLiteral("userName"));
    name->setFullText(index.data(Qt::DisplayRole).toString());
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    text->addWidget(name);
    auto* email = new ElidedLabel(card);
    email->setObjectName(QStringLiteral("userEmail"));
    email->setFullText(index.data(UsersListModel::EmailRole).toString());
    email->setStyleSheet(QStringLiteral("color: #4b5563; font-size: 12px;"));
    text->addWidget(email);
    const QString branch = index.data(UsersListModel::BranchRole).toString();
    const QString department = index.data(UsersListModel::DepartmentRole).toString();
    // With neither detail the line is not added at all, so name and e-mail stay centred without a
    // gap below.
    if (!branch.isEmpty() || !department.isEmpty()) {
        auto* line = new QHBoxLayout();
        line->setSpacing(4);
        auto addDetail = [card, line](AppIcon icon, const QString& detail, const QString& objectName) {
            auto* mark = new QLabel(card);
            mark->setPixmap(appIcon(icon, kUsersGrey, 14).pixmap(14, 14));
            line->addWidget(mark);
            auto* label = new ElidedLabel(card);
            label->setObjectName(objectName);
            label->setFullText(detail);
            label->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 12px;"));
            // Both details have the same stretch, so they share the width, and a long one is
            // elided.
            line->addWidget(label, 1);
        };
        if (!branch.isEmpty()) addDetail(AppIcon::Store, branch, QStringLiteral("userBranch"));
        if (!department.isEmpty()) addDetail(AppIcon::People, department, QStringLiteral("userDepartment"));
        text->addLayout(line);
    }
    text->addStretch(1);
    layout->addLayout(text, 1);

    auto* badge = new QLabel(index.data(UsersListModel::RoleTextRole).toString(), card);
    badge->setObjectName(QStringLiteral("roleBadge"));
    badge->setStyleSheet(badgeStyleOf(index.data(UsersListModel::RoleTintRole).toString()) +
                         QStringLiteral(" border-radius: 9px; padding: 2px 8px; font-size: 12px; font-weight: 600;"));
    // The badge keeps its natural size; when the card gets narrow, the elided texts give way
    // instead.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(badge, 0, Qt::AlignVCenter);

    if (controller_->isAdmin()) {
        const db::User user = controller_->users()[std::size_t(row)].user;
        // The user is captured by reference, which holds because this helper runs only inside this
        // block. The click handlers outlive it and therefore capture the row by value.
        auto addAction = [this, card, layout, &user](AppIcon icon, const QString& tip, const QString& objectName,
                                                     std::function<void()> action) {
            auto* button = new QToolButton(card);
            button->setObjectName(objectName);
            button->setIcon(appIcon(icon, kUsersIndigo, 20));
            button->setToolTip(tip);
            // The user is part of the accessible name, as in "Assign to Branch: Ann", because the
            // same buttons repeat on every card. Without a name the e-mail stands in.
            button->setAccessibleName(tip + QStringLiteral(": ") + (user.name.isEmpty() ? user.email : user.name));
            button->setAutoRaise(true);
            connect(button, &QToolButton::clicked, this, std::move(action));
            layout->addWidget(button);
        };
        addAction(AppIcon::Person, tr("Edit profile & access"), QStringLiteral("editProfile"),
                  [this, row] { openProfile(row); });
        addAction(AppIcon::Store, tr("Assign to Branch"), QStringLiteral("assignBranch"),
                  [this, row] { openAssignment(int(UserAssignmentDialog::Kind::Branch), row); });
        addAction(AppIcon::People, tr("Assign Department"), QStringLiteral("assignDepartment"),
                  [this, row] { openAssignment(int(UserAssignmentDialog::Kind::Department), row); });
        // A row whose user is an administrator gets three buttons, any other row four.
        if (controller_->offersRoleChoice(user)) {
            addAction(AppIcon::ShieldPerson, tr("Assign Custom Role"), QStringLiteral("assignRole"),
                      [this, row] { openAssignment(int(UserAssignmentDialog::Kind::Role), row); });
        }
    }
    return card;
}

// Returns the row's buttons, or an empty list when there is no such card on view. The last layout
// item is the stretch, so three cards give a count of 4 and row 3 is refused. The page is checked
// as well, because cards of an earlier list can remain behind a message.
QList<QToolButton*> UsersScreen::rowActions(int row) const {
    if (row < 0 || row >= rows_->count() - 1 || stack_->currentWidget() != scroll_) return {};
    QWidget* card = rows_->itemAt(row)->widget();
    if (!card) return {};
    return card->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// Returns nullptr without administrator rights. Otherwise the dialog belongs to the screen and
// deletes itself on closing, so a caller must not keep the pointer beyond that.
AddUserDialog* UsersScreen::openAddUser() {
    if (!controller_->isAdmin()) return nullptr;
    auto* dialog = new AddUserDialog(*controller_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() makes the dialog window-modal and returns at once, so the pointer can be handed back
    // while it is showing.
    dialog->open();
    return dialog;
}

UserProfileDialog* UsersScreen::openProfile(int row) {
    // The rights and the row are checked at the click, since both may have changed after the card
    // was built.
    if (!controller_->isAdmin() || row < 0 || row >= int(controller_->users().size())) return nullptr;
    auto* dialog = new UserProfileDialog(*controller_, controller_->users()[std::size_t(row)].user, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // The read starts with the dialog already open and is not awaited; the dialog reports a
    // failure itself.
    dialog->load();
    return dialog;
}

// The kind arrives as an int and is cast back unchecked, so callers have to pass a value of
// UserAssignmentDialog::Kind. The dialog gets its own copy of the user, which a later reload of
// the list does not touch.
UserAssignmentDialog* UsersScreen::openAssignment(int kind, int row) {
    if (!controller_->isAdmin() || row < 0 || row >= int(controller_->users().size())) return nullptr;
    auto* dialog = new UserAssignmentDialog(UserAssignmentDialog::Kind(kind), *controller_,
                                            controller_->users()[std::size_t(row)].user, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

}  // namespace vx
