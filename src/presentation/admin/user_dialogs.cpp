/*
 * Builds three modal forms over one users controller: creating a user, editing a profile with
 * direct permissions, and assigning a role, branch or department. The constructors fill the boxes
 * from the controller's choices, and a box entry carries its stored value as item data, so saving
 * reads values rather than labels. A save collects the fields, locks the form through a saving
 * flag, runs the service call as a screen task, reloads the controller and accepts the dialog. The
 * profile form additionally needs load() to finish first, because its permission switches mean
 * nothing until the user's grants have been read.
 */
#include "presentation/admin/user_dialogs.h"

#include "presentation/admin/users_controller.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/message_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vx {

namespace {

// The stored value of the administrator role, which is a fixed entry in the role boxes and not one
// of the business roles. The profile dialog also compares the user's role with it.
const QString kAdminRoleValue = QStringLiteral("admin");

// Ties the caption to its input as buddy and gives the input the same text as accessible name, so
// a screen reader announces the field by its visible label.
QLabel* userDialogCaption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* caption = new QLabel(text, parent);
    caption->setProperty("vxRole", QStringLiteral("fieldLabel"));
    caption->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return caption;
}

QLabel* userDialogHelp(const QString& text, QWidget* parent) {
    auto* help = new QLabel(text, parent);
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 12px;"));
    return help;
}

// The value a choice holds; none for an entry that stands for nothing.
std::optional<QString> userChoiceValue(const ChoiceBox* box) {
    // No selection (index -1) and an entry with empty data, such as "No department", both come
    // back as none. A caller that must tell the two apart has to look at currentIndex() itself, as
    // UserAssignmentDialog::save() does.
    if (box->currentIndex() < 0) return std::nullopt;
    const QString value = box->currentData().toString();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// findData() returns -1 for a value without an entry, so an unknown value leaves the box
// unselected instead of picking a wrong entry.
void selectUserChoice(ChoiceBox* box, const std::optional<QString>& value) {
    box->setCurrentIndex(value ? box->findData(*value) : -1);
}

// The label is only for display and the branch id is the data. A main branch named "Harbour" reads
// "Harbour  · Main" but still yields its plain id.
void addBranchEntries(ChoiceBox* box, const std::vector<db::Branche>& branches) {
    for (const db::Branche& branch : branches) {
        box->addItem(branch.isMain ? QObject::tr("%1  · Main").arg(branch.name) : branch.name, branch.id);
    }
}

QPushButton* userDialogButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    return button;
}

}  // namespace

// --- Add user ---------------------------------------------------------------------

AddUserDialog::AddUserDialog(UsersController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
    setObjectName(QStringLiteral("AddUserDialog"));
    setWindowTitle(tr("Add User"));
    setModal(true);
    setMinimumWidth(360);
    // The choices are read once here and copied into the boxes; a later reload of the controller
    // does not change an open dialog.
    const admin::UserChoices& choices = controller.choices();

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    auto* title = new QLabel(tr("Add User"), this);
    title->setProperty("vxRole", QStringLiteral("dialogTitle"));
    layout->addWidget(title);

    auto addLine = [this, layout](const QString& label, const QString& objectName) {
        auto* input = new QLineEdit(this);
        input->setObjectName(objectName);
        layout->addWidget(userDialogCaption(label, input, this));
        layout->addWidget(input);
        return input;
    };
    name_ = addLine(tr("Full Name *"), QStringLiteral("userName"));
    email_ = addLine(tr("Email *"), QStringLiteral("userEmail"));
    // Input hints steer on-screen keyboards only and do not validate. What was typed is checked in
    // save() before anything is sent.
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    password_ = addLine(tr("Password *"), QStringLiteral("userPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);

    role_ = new ChoiceBox(this);
    role_->setObjectName(QStringLiteral("userRole"));
    // The administrator has to stay at index 0, since the preselection below counts on it. With
    // the roles Cashier and Manager the entries are 0 administrator, 1 Cashier, 2 Manager, and
    // Cashier is preselected; with no roles only index 0 exists.
    role_->addItem(tr("Administrator (system)"), kAdminRoleValue);
    for (const db::BusinessRole& role : choices.roles) role_->addItem(role.name, role.id);
    // The first business role by name, or the administrator without any.
    role_->setCurrentIndex(choices.roles.empty() ? 0 : 1);
    layout->addWidget(userDialogCaption(tr("Role"), role_, this));
    layout->addWidget(role_);

    if (choices.roles.empty()) {
        auto* box = new QFrame(this);
        box->setObjectName(QStringLiteral("noRolesBox"));
        box->setStyleSheet(QStringLiteral("#noRolesBox { background: #ede9fe; border-radius: 8px; }"));
        auto* boxLayout = new QVBoxLayout(box);
        auto* heading = new QLabel(tr("No custom roles yet"), box);
        heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
        boxLayout->addWidget(heading);
        QLabel* help = userDialogHelp(tr("Create a role and choose its permissions before adding regular users."), box);
        // Reserves room for two wrapped lines plus 4 pixels, as the height of a word-wrapped label
        // depends on its width. With a line spacing of 15 that makes 34 pixels.
        help->setMinimumHeight(2 * help->fontMetrics().lineSpacing() + 4);
        boxLayout->addWidget(help);
        auto* createRole = userDialogButton(tr("Create a role"), QStringLiteral("createRoleButton"), box);
        createRole->setIcon(appIcon(AppIcon::Add, QColor(0x4f, 0x46, 0xe5), 18));
        // Push buttons in a QDialog are auto-default, so without this Enter could press this
        // button while it has the focus instead of creating the user.
        createRole->setAutoDefault(false);
        boxLayout->addWidget(createRole, 0, Qt::AlignLeft);
        // The dialog is modal, so it is closed before the router changes the page beneath it. The
        // container is fetched first, which keeps the navigation independent of the dialog once it
        // is rejected.
        connect(createRole, &QPushButton::clicked, this, [this] {
            ProviderContainer& container = controller_.container();
            reject();
            container.read(appRouterProvider).go(QStringLiteral("/permissions"));
        });
        noRoles_ = box;
        layout->addWidget(box);
    }

    branch_ = new ChoiceBox(this);
    branch_->setObjectName(QStringLiteral("userBranch"));
    branch_->setPlaceholderText(tr("— Select a branch —"));
    // The empty entry lets the user go back to no branch after picking one, while index -1 below
    // shows the placeholder at the start. userChoiceValue() treats both as none.
    branch_->addItem(tr("— Select a branch —"), QString());
    addBranchEntries(branch_, choices.branches);
    branch_->setCurrentIndex(-1);
    layout->addWidget(userDialogCaption(tr("Branch *"), branch_, this));
    layout->addWidget(branch_);
    layout->addWidget(userDialogHelp(tr("Required — assign user to their branch"), this));
    branchHint_ = new QLabel(tr("Select branch *"), this);
    branchHint_->setObjectName(QStringLiteral("branchHint"));
    branchHint_->setStyleSheet(QStringLiteral("color: #dc2626; font-size: 12px;"));
    layout->addWidget(branchHint_);
    // Connected after the box was set to -1, so no signal arrives for the starting state. None is
    // needed: the hint is not hidden at first, which already fits an empty choice.
    connect(branch_, &QComboBox::currentIndexChanged, this,
            [this] { branchHint_->setVisible(!userChoiceValue(branch_)); });

    department_ = new ChoiceBox(this);
    department_->setObjectName(QStringLiteral("userDepartment"));
    department_->addItem(tr("No department"), QString());
    // A department is stored by its name, not by an id, so the name serves as both label and data.
    for (const db::Department& department : choices.departments) department_->addItem(department.name, department.name);
    department_->setCurrentIndex(0);
    layout->addWidget(userDialogCaption(tr("Department"), department_, this));
    layout->addWidget(department_);
    layout->addWidget(userDialogHelp(tr("Optional — create departments in Business Management"), this));
    departmentRole_ = new QLineEdit(this);
    departmentRole_->setObjectName(QStringLiteral("userDepartmentRole"));
    departmentRole_->setPlaceholderText(tr("e.g. Manager, Cashier, Supervisor"));
    departmentRoleCaption_ = userDialogCaption(tr("Role in Department"), departmentRole_, this);
    layout->addWidget(departmentRoleCaption_);
    layout->addWidget(departmentRole_);
    connect(department_, &QComboBox::currentIndexChanged, this, [this] { updateDepartment(); });
    // The preset above was made before the connection, so this call brings the role field in line
    // with "No department" and hides it.
    updateDepartment();

    create_ = new BusyButton(tr("Create User"), this);
    create_->setObjectName(QStringLiteral("createUserButton"));
    create_->setAccessibleName(tr("Create User"));
    create_->setDefault(true);
    layout->addSpacing(8);
    layout->addWidget(create_);
    connect(create_, &QPushButton::clicked, this, [this] { save(); });
    submitOnEnter(this, [this] { save(); });
    name_->setFocus();
}

QPushButton* AddUserDialog::createButton() const { return create_; }

// Only the visibility changes. Text already typed stays in the field and shows again when a
// department is chosen.
void AddUserDialog::updateDepartment() {
    const bool chosen = userChoiceValue(department_).has_value();
    departmentRoleCaption_->setVisible(chosen);
    departmentRole_->setVisible(chosen);
}

// The flag is needed besides the disabled button, because Enter reaches save() directly through
// submitOnEnter() and would not be stopped by the button's state.
void AddUserDialog::setSaving(bool saving) {
    saving_ = saving;
    create_->setBusy(saving);
    create_->setEnabled(!saving);
}

QCoro::Task<void> AddUserDialog::save() {
    if (saving_) co_return;
    // The fields are copied into the input here and the task below captures that copy, so typing
    // while the user is being created does not change what is stored.
    const admin::NewUserInput input{.name = name_->text(),
                                    .email = email_->text(),
                                    .password = password_->text(),
                                    .role = role_->currentData().toString(),
                                    .branchId = userChoiceValue(branch_),
                                    .department = userChoiceValue(department_),
                                    .departmentRole = departmentRole_->text(),
                                    .now = controller_.now()};
    // The check comes before setSaving(true), so returning here leaves the form usable and nothing
    // has to be unlocked. The problem itself decides whether it is shown as a warning or an error.
    if (const auto problem = admin::UsersService::newUserProblem(input)) {
        showMessage(this, problem->warning ? MessageKind::warning : MessageKind::error, problem->message, kMessageMs);
        co_return;
    }
    setSaving(true);
    QPointer<UsersController> controller(&controller_);
    ScreenRun run = [this, controller, input](ScreenScope& scope) -> QCoro::Task<void> {
        admin::UsersService users = controller->service();
        // The callback is what releases the form again. The successful path never calls it, since
        // the dialog closes through accept() while still marked as saving.
        QCoro::Task<db::User> adding = scope.attempt(users.addUser(input), [this] { setSaving(false); });
        co_await std::move(adding);
        // The controller is held through a QPointer because it can be destroyed while the task
        // waits. The reload stands before ensureShown(), so the list is refreshed whatever that
        // check decides about the dialog.
        if (controller) controller->load();
        scope.ensureShown();
        accept();
    };
    const ScreenTaskOptions options{.failurePrefix = tr("Could not create user: "), .messageMs = kMessageMs};
    QCoro::Task<void> screenTask = runScreenTask(this, std::move(run), options);
    co_await std::move(screenTask);
}

// --- Profile ---------------------------------------------------------------------

UserProfileDialog::UserProfileDialog(UsersController& controller, db::User user, QWidget* parent)
    : QDialog(parent), controller_(controller), user_(std::move(user)) {
    // The dialog opens locked, with the switches and the save button disabled. The constructor
    // does not start load() itself; the owner has to run it before anything can be saved.
    setObjectName(QStringLiteral("UserProfileDialog"));
    setWindowTitle(tr("Edit user profile"));
    setModal(true);
    setMinimumWidth(360);
    const admin::UserChoices& choices = controller.choices();

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    // The avatar is the first letter of the name in upper case, so "anna" gives "A", and a
    // question mark stands in for an empty name.
    auto* avatar = new QLabel(user_.name.isEmpty() ? QStringLiteral("?") : user_.name.left(1).toUpper(), this);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(40, 40);
    avatar->setStyleSheet(QStringLiteral("background: #e0e7ff; color: #4338ca; border-radius: 20px; font-weight: 700;"));
    header->addWidget(avatar);
    auto* heading = new QVBoxLayout();
    auto* title = new QLabel(tr("Edit user profile"), this);
    title->setProperty("vxRole", QStringLiteral("dialogTitle"));
    heading->addWidget(title);
    heading->addWidget(userDialogHelp(tr("Profile, role and direct access"), this));
    header->addLayout(heading, 1);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(appIcon(AppIcon::Close, QColor(0x37, 0x41, 0x51), 18));
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    close->setAutoDefault(false);
    close->setFlat(true);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The fields and switches scroll, while the save button is added to the outer layout later and
    // so stays visible however many permissions there are.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QVBoxLayout(body);
    auto addLine = [body, form](const QString& label, const QString& objectName, const QString& value) {
        auto* input = new QLineEdit(value, body);
        input->setObjectName(objectName);
        form->addWidget(userDialogCaption(label, input, body));
        form->addWidget(input);
        return input;
    };
    name_ = addLine(tr("Full name *"), QStringLiteral("profileName"), user_.name);
    email_ = addLine(tr("Email *"), QStringLiteral("profileEmail"), user_.email);
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    phone_ = addLine(tr("Phone number"), QStringLiteral("profilePhone"), user_.phone.value_or(QString()));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);

    role_ = new ChoiceBox(body);
    role_->setObjectName(QStringLiteral("profileRole"));
    role_->addItem(tr("Administrator (system)"), kAdminRoleValue);
    const bool businessRole = choices.roleName(user_.role).has_value();
    // A role that is neither the administrator nor a known business role gets an entry of its own.
    // Without it findData() would return -1 and the box would look empty. For a user with the
    // unlisted role "r9" the entries are administrator, "Current role: …", then the business
    // roles, and index 1 is selected.
    if (user_.role != kAdminRoleValue && !businessRole) {
        role_->addItem(tr("Current role: %1").arg(admin::UsersService::permissionLabel(user_.role)), user_.role);
    }
    for (const db::BusinessRole& role : choices.roles) role_->addItem(role.name, role.id);
    role_->setCurrentIndex(role_->findData(user_.role));
    form->addWidget(userDialogCaption(tr("Role"), role_, body));
    form->addWidget(role_);

    auto* permissionsHeading = new QLabel(tr("Direct permissions"), body);
    permissionsHeading->setStyleSheet(QStringLiteral("font-weight: 600; margin-top: 8px;"));
    form->addWidget(permissionsHeading);
    form->addWidget(userDialogHelp(
        tr("These add or remove access for this person in addition to their role permissions."), body));
    for (const QString& key : admin::UsersService::directPermissionKeys()) {
        auto* toggle = new QCheckBox(admin::UsersService::permissionLabel(key), body);
        toggle->setObjectName(QStringLiteral("permission_") + key);
        toggle->setAccessibleName(admin::UsersService::permissionLabel(key));
        toggle->setEnabled(false);  // until the grants are read
        // The map from permission key to switch is what load() fills in and save() reads back, so
        // a new permission key needs no further code in this dialog.
        switches_[key] = toggle;
        form->addWidget(toggle);
    }
    form->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // "&&": a single ampersand would mark a mnemonic.
    save_ = new BusyButton(tr("Save profile && access"), this);
    save_->setObjectName(QStringLiteral("saveProfileButton"));
    // The accessible name is not parsed for mnemonics, so it takes a single ampersand where the
    // button text needs two.
    save_->setAccessibleName(tr("Save profile & access"));
    save_->setIcon(appIcon(AppIcon::ClipboardCheck, QColor(0x43, 0x38, 0xca), 18));
    save_->setDefault(true);
    save_->setEnabled(false);  // until the grants are read
    layout->addWidget(save_);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    submitOnEnter(this, [this] { save(); });
    resize(420, 620);
}

// Gives null for a key that has no switch, so callers have to check the result.
QCheckBox* UserProfileDialog::permissionSwitch(const QString& key) const {
    const auto found = switches_.find(key);
    return found == switches_.end() ? nullptr : found->second;
}

QPushButton* UserProfileDialog::saveButton() const { return save_; }

void UserProfileDialog::setSaving(bool saving) {
    saving_ = saving;
    save_->setBusy(saving);
    // Ending a save does not by itself enable the button; the grants must have been read as well.
    save_->setEnabled(!saving && grantsRead_);
}

// Reads the user's direct grants and sets the switches from them. If the read fails, grantsRead_
// stays false, so the switches and the save button remain disabled and save() returns at once.
QCoro::Task<void> UserProfileDialog::load() {
    const QString userId = user_.id;
    QPointer<UsersController> controller(&controller_);
    ScreenRun run = [this, controller, userId](ScreenScope& scope) -> QCoro::Task<void> {
        if (!controller) co_return;
        admin::UsersService users = controller->service();
        const admin::DirectGrants grants = co_await scope.step(users.directGrants(userId));
        const QSet<QString> allowed = grants.allowedKeys();
        for (const auto& [key, toggle] : switches_) {
            // Each switch is set explicitly, on or off, so the result does not depend on its
            // earlier state. A key in the grants that has no switch is simply not shown.
            toggle->setChecked(allowed.contains(key));
            toggle->setEnabled(true);
        }
        // Only now would a save write what the user holds.
        grantsRead_ = true;
        // The saving flag is respected here too, so a load that finishes during a save does not
        // unlock the button early.
        save_->setEnabled(!saving_);
    };
    const ScreenTaskOptions options{.failurePrefix = tr("Could not read the permissions, so they cannot be saved: "),
                                    .messageMs = kMessageMs};
    QCoro::Task<void> screenTask = runScreenTask(this, std::move(run), options);
    co_await std::move(screenTask);
}

QCoro::Task<void> UserProfileDialog::save() {
    // The switches stand for the grants only once these were read: a save
    // before would withdraw every grant the user has.
    if (saving_ || !grantsRead_) co_return;
    // With no role selected the stored role is sent back, so saving other fields cannot blank it.
    admin::ProfileInput input{.userId = user_.id,
                              .name = name_->text(),
                              .email = email_->text(),
                              .phone = phone_->text(),
                              .role = role_->currentIndex() < 0 ? user_.role : role_->currentData().toString(),
                              .allowedKeys = {},
                              .now = controller_.now()};
    // Only ticked keys are collected, and a missing key means the permission is not allowed. Of
    // three switches with the first and last on, the set holds two keys.
    for (const auto& [key, toggle] : switches_)
        if (toggle->isChecked()) input.allowedKeys.insert(key);
    if (const auto problem = admin::UsersService::profileProblem(input)) {
        showMessage(this, MessageKind::warning, problem->message, kMessageMs);
        co_return;
    }
    // The form stays locked over two stages: first the profile is saved, then it is synchronised.
    // Only the first stage runs through attempt() with the unlocking callback; a synchronisation
    // error comes back as a value and is handled below.
    setSaving(true);
    QPointer<UsersController> controller(&controller_);
    ScreenRun run = [this, controller, input](ScreenScope& scope) -> QCoro::Task<void> {
        admin::UsersService users = controller->service();
        QCoro::Task<void> saving = scope.attempt(users.saveProfile(input), [this] { setSaving(false); });
        co_await std::move(saving);
        // Reloading before the synchronisation lets the list show the saved profile without
        // waiting for the server.
        if (controller) controller->load();
        // This interim message appears on the dialog, which is still open. The final ones go to
        // the parent, because the dialog is about to close and would take them with it.
        if (scope.shown()) showMessage(this, MessageKind::success, tr("Profile saved, syncing…"), kMessageMs);
        // The message follows the synchronisation's outcome.
        const std::optional<QString> syncError = co_await users.syncAfterProfile();
        // The profile is already stored at this point, so a failed synchronisation changes the
        // message but does not keep the dialog open: both branches continue to accept().
        if (syncError) {
            if (scope.shown()) setSaving(false);
            if (QWidget* screen = parentWidget()) {
                showMessage(screen, MessageKind::warning, tr("Profile saved, but not synced: %1").arg(*syncError),
                            kMessageMs);
            }
        } else if (QWidget* screen = scope.shown() ? parentWidget() : nullptr) {
            showMessage(screen, MessageKind::success, tr("Profile saved and synced"), kMessageMs);
        }
        scope.ensureShown();
        accept();
    };
    const ScreenTaskOptions options{.failurePrefix = tr("Could not save user: "), .messageMs = kMessageMs};
    QCoro::Task<void> screenTask = runScreenTask(this, std::move(run), options);
    co_await std::move(screenTask);
}

// --- Assignments -----------------------------------------------------------------

UserAssignmentDialog::UserAssignmentDialog(Kind kind, UsersController& controller, db::User user, QWidget* parent)
    : QDialog(parent), kind_(kind), controller_(controller), user_(std::move(user)) {
    setModal(true);
    setMinimumWidth(340);
    // One dialog class serves the three kinds. The switch below decides the title, the entries and
    // the preselection, and the later kind checks add the extra fields; note_ and departmentRole_
    // stay null for the kinds that do not use them.
    const admin::UserChoices& choices = controller.choices();
    auto* layout = new QVBoxLayout(this);
    QString title;
    QString choiceLabel;
    choice_ = new ChoiceBox(this);
    switch (kind_) {
    case Kind::Role:
        setObjectName(QStringLiteral("AssignRoleDialog"));
        title = tr("Assign role to %1").arg(user_.name);
        choiceLabel = tr("Custom role");
        for (const db::BusinessRole& role : choices.roles) choice_->addItem(role.name, role.id);
        // A role that is not among the business roles leaves the box unselected, and updateState()
        // then keeps the button disabled until a role is picked.
        selectUserChoice(choice_, choices.roleName(user_.role) ? std::optional<QString>(user_.role) : std::nullopt);
        break;
    case Kind::Branch:
        setObjectName(QStringLiteral("AssignBranchDialog"));
        title = tr("Assign %1 to Branch").arg(user_.name);
        choiceLabel = tr("Branch");
        choice_->addItem(tr("No branch (Main)"), QString());
        addBranchEntries(choice_, choices.branches);
        // A user without a branch gets entry 0, "No branch (Main)". A branch id that is no longer
        // listed gives -1 instead, which save() treats differently from entry 0.
        choice_->setCurrentIndex(user_.branchId ? choice_->findData(*user_.branchId) : 0);
        break;
    case Kind::Department: {
        setObjectName(QStringLiteral("AssignDepartmentDialog"));
        title = tr("Assign %1 to Department").arg(user_.name);
        choiceLabel = tr("Department");
        choice_->addItem(tr("No department"), QString());
        for (const db::Department& department : choices.departments) choice_->addItem(department.name, department.name);
        // Trimming lets a stored " Sales " match the entry "Sales", and a value made only of
        // spaces counts as no department.
        const QString current = user_.department.value_or(QString()).trimmed();
        choice_->setCurrentIndex(current.isEmpty() ? 0 : choice_->findData(current));
        break;
    }
    }
    setWindowTitle(title);
    auto* heading = new QLabel(title, this);
    heading->setProperty("vxRole", QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    layout->addWidget(heading);

    // Without roles there is nothing to choose, so a help text replaces the box. The hidden box
    // has no caption to name it, hence the accessible name set by hand. It never holds a value, so
    // the save button stays disabled.
    if (kind_ == Kind::Role && choices.roles.empty()) {
        layout->addWidget(userDialogHelp(tr("Create a custom role from User Permissions first."), this));
        choice_->hide();
        choice_->setAccessibleName(choiceLabel);
    } else {
        layout->addWidget(userDialogCaption(choiceLabel, choice_, this));
        layout->addWidget(choice_);
    }
    if (kind_ == Kind::Branch) {
        note_ = userDialogHelp(tr("This user will see only their branch's stock and orders."), this);
        note_->setObjectName(QStringLiteral("branchNote"));
        layout->addWidget(note_);
    }
    if (kind_ == Kind::Department) {
        departmentRole_ = new QLineEdit(user_.departmentRole.value_or(QString()), this);
        departmentRole_->setObjectName(QStringLiteral("departmentRole"));
        departmentRole_->setPlaceholderText(tr("e.g. Manager, Cashier, Supervisor"));
        layout->addWidget(userDialogCaption(tr("Role in Department"), departmentRole_, this));
        layout->addWidget(departmentRole_);
    }

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* cancel = userDialogButton(tr("Cancel"), QStringLiteral("cancelButton"), this);
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    const QString saveText = kind_ == Kind::Role ? tr("Assign role") : tr("Save");
    save_ = new BusyButton(saveText, this);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setAccessibleName(saveText);
    save_->setMinimumHeight(0);
    save_->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(save_);
    layout->addSpacing(8);
    layout->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(choice_, &QComboBox::currentIndexChanged, this, [this] { updateState(); });
    // Enter respects the button's state, so it cannot submit a role assignment without a role or
    // start a second save.
    submitOnEnter(this, [this] {
        if (save_->isEnabled()) save();
    });
    // The preselection was made before the change signal was connected, so the first state has to
    // be applied by hand.
    updateState();
}

QPushButton* UserAssignmentDialog::saveButton() const { return save_; }

void UserAssignmentDialog::setSaving(bool saving) {
    saving_ = saving;
    save_->setBusy(saving);
    // Whether the button is enabled also depends on the choice, so it is left to updateState(),
    // which reads the flag set above.
    updateState();
}

// Only a role assignment requires a value; for a branch or department none is a valid answer that
// clears the assignment. The branch note and the role in the department make sense only with a
// value, so they follow the choice.
void UserAssignmentDialog::updateState() {
    const bool chosen = userChoiceValue(choice_).has_value();
    save_->setEnabled(!saving_ && (kind_ != Kind::Role || chosen));
    if (note_) note_->setVisible(chosen);
    if (departmentRole_) departmentRole_->setEnabled(chosen);
}

QCoro::Task<void> UserAssignmentDialog::save() {
    if (saving_) co_return;
    // A preset that matches no entry writes the stored value back.
    std::optional<QString> value = userChoiceValue(choice_);
    // Index -1 means the stored value had no entry and the user picked nothing, so it must not be
    // taken for a deliberate clearing. For a stored branch "b7" that is not listed, saving
    // untouched sends "b7", while choosing entry 0 sends none.
    if (choice_->currentIndex() < 0) {
        if (kind_ == Kind::Branch) value = user_.branchId;
        if (kind_ == Kind::Department && user_.department) value = user_.department->trimmed();
    }
    // This also guarantees that the value is present where the role assignment dereferences it
    // below.
    if (kind_ == Kind::Role && !value) co_return;
    setSaving(true);
    // The values are taken before the task starts and captured by copy, so the assignment does not
    // read the dialog's fields while it waits.
    const Kind kind = kind_;
    const QString userId = user_.id;
    const QString departmentRole = departmentRole_ ? departmentRole_->text() : QString();
    const QDateTime now = controller_.now();
    QPointer<UsersController> controller(&controller_);
    ScreenRun run = [this, controller, kind, userId, value, departmentRole, now](ScreenScope& scope) -> QCoro::Task<void> {
        if (!controller) co_return;
        admin::UsersService users = controller->service();
        // The lambda captures nothing and takes its arguments by value, because a coroutine copies
        // its parameters into its own frame while captures stay in the lambda object. It joins the
        // three service calls into one task that attempt() can run.
        auto assign = [](admin::UsersService users, Kind kind, QString userId, std::optional<QString> value,
                         QString departmentRole, QDateTime now) -> QCoro::Task<QString> {
            // Only the branch assignment returns a text to show. For a role or a department the
            // message stays empty and the dialog closes without one.
            QString message;
            if (kind == Kind::Role) co_await users.assignRole(userId, *value, now);
            if (kind == Kind::Branch) message = co_await users.assignBranch(userId, value, now);
            if (kind == Kind::Department) co_await users.assignDepartment(userId, value, departmentRole, now);
            co_return message;
        };
        QCoro::Task<QString> assigning = scope.attempt(assign(users, kind, userId, value, departmentRole, now),
                                                       [this] { setSaving(false); });
        const QString message = co_await std::move(assigning);
        if (controller) controller->load();
        scope.ensureShown();
        // The parent is looked up before accept(), so showing the message needs nothing from the
        // closed dialog. It is shown there because the dialog is no longer visible.
        QWidget* screen = parentWidget();
        accept();
        if (!message.isEmpty() && screen) showMessage(screen, MessageKind::success, message);
    };
    QCoro::Task<void> screenTask = runScreenTask(this, std::move(run), {.failurePrefix = tr("Could not save: ")});
    co_await std::move(screenTask);
}

}  // namespace vx
