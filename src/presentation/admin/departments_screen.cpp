/*
 * Shows the users as one card per department and opens the dialogs that create a department,
 * assign a user or edit a placement. The controller holds the state: its changed() signal makes
 * rebuild() draw the cards anew, and the search field feeds setSearch(). Card buttons open a
 * dialog, and the dialog's write goes through runDialogWrite() to a coroutine of the controller.
 * The dialogs do not touch the cards themselves; those follow the controller's lists. Callbacks
 * that can run late hold QPointers, because the dialogs delete themselves on closing.
 */
#include "presentation/admin/departments_screen.h"

#include "presentation/admin/admin_widgets.h"
#include "presentation/admin/departments_controller.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/captioned_field.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/page_scroll_area.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace vx {

namespace {

const QColor kDepartmentBlue(0x25, 0x63, 0xEB);
const QColor kDepartmentGrey(0x64, 0x74, 0x8B);

// A filled button carries its own style sheet; a plain one only gets the "variant" property, and
// its look is left to the style that reads it. The text doubles as the accessible name.
QPushButton* departmentButton(const QString& text, const char* name, bool filled, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    if (filled) {
        button->setStyleSheet(QStringLiteral("QPushButton { background: #2563EB; color: white; border-radius: 6px; "
                                             "padding: 6px 14px; font-weight: 600; }"
                                             "QPushButton:disabled { background: #93C5FD; }"));
    } else {
        button->setProperty("variant", QStringLiteral("text"));
    }
    return button;
}

// The filled button of a dialog's write: it turns while the write runs.
BusyButton* departmentBusyButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new BusyButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    button->setMinimumHeight(0);
    button->setStyleSheet(QStringLiteral("QPushButton { background: #2563EB; color: white; border-radius: 6px; "
                                         "padding: 6px 14px; font-weight: 600; }"
                                         "QPushButton:disabled { background: #93C5FD; }"));
    return button;
}

// A department's name under its caption, with the length it may take.
QWidget* departmentNameBox(const QString& caption, QLineEdit* field, QWidget* parent) {
    return captionedNameField(themedLabel(caption, "bodySmall", parent), field, parent);
}

QLineEdit* departmentField(const QString& caption, const QString& hint, const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(hint);
    field->setAccessibleName(caption);
    return field;
}

// Makes the frame the three dialogs share: the title on top of a vertical layout, to which the
// caller adds its fields and then a row from dialogActions(). The dialog is a child of the screen
// and deletes itself when closed, so code that runs after a wait must not keep a bare pointer to
// it.
QDialog* departmentDialog(QWidget* screen, const QString& title, const char* name, int width) {
    auto* dialog = new QDialog(screen);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFixedWidth(width);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(themedLabel(title, "titleMedium", dialog));
    return dialog;
}

// Runs a dialog's write as the screen's task, `busy` (when given) turning and
// the other buttons off; on a failure they come back and the message bar says
// why, on success the dialog closes when the write says so.
void runDialogWrite(QWidget* screen, QDialog* dialog, BusyButton* busy, QList<QPushButton*> buttons,
                    std::function<QCoro::Task<bool>()> write) {
    // `busy` is null when the pressed button cannot turn, as for Remove; the caller then lists
    // that button among `buttons`.
    if (busy) busy->setBusy(true);
    for (QPushButton* b : buttons) b->setEnabled(false);
    // Escape can still close the dialog while the write runs, and closing deletes it with its
    // buttons. From here on they are reached through QPointers, which become null in that case.
    QPointer<QDialog> shown(dialog);
    QPointer<BusyButton> turning(busy);
    QList<QPointer<QPushButton>> kept;
    for (QPushButton* b : buttons) kept.append(QPointer<QPushButton>(b));
    // Undoes the two steps above for the buttons that still exist. It captures copies of the
    // pointers, so it can be called after this function has returned.
    auto release = [turning, kept] {
        if (turning) turning->setBusy(false);
        for (const auto& b : kept)
            if (b) b->setEnabled(true);
    };
    // The captures of a coroutine lambda live in the lambda and not in the coroutine's frame, so
    // `write` has to stay alive until its task has ended. Moving it in here ties it to the lambda
    // of the screen's task.
    runScreenTask(screen, [write = std::move(write), shown, release](ScreenScope& scope) -> QCoro::Task<void> {
        const bool close = co_await scope.attempt(write(), release);
        // The failure path got `release` through attempt(); this call is for the write that went
        // through. The buttons come back before the answer is looked at, so a dialog that stays
        // open because the write gave false can be used again.
        release();
        if (close && shown) shown->accept();
    });
}

// Places the user in the department and role the dialog's fields hold; the
// dialog closes once the placement is stored.
void placeUserFromDialog(QWidget* screen, QDialog* dialog, BusyButton* busy, QList<QPushButton*> buttons,
                         QPointer<DepartmentsController> controller, const QString& userId,
                         const QLineEdit* department, const QLineEdit* role) {
    // The texts are copied now, while the fields surely exist; the write below holds only the copy
    // and never reads the dialog.
    admin::DepartmentPlacement placement{.department = department->text(), .role = role->text()};
    runDialogWrite(screen, dialog, busy, std::move(buttons), [controller, userId, placement]() -> QCoro::Task<bool> {
        // With the controller gone nothing is written, and false leaves the dialog as it is.
        if (!controller) co_return false;
        co_await controller->place(userId, placement);
        co_return true;
    });
}

// Adds the button row at the end of the dialog's layout, so it must be called after the fields
// have been added. The stretch in front pushes the buttons to the far side. The cast relies on the
// QVBoxLayout that departmentDialog() installs.
QHBoxLayout* dialogActions(QDialog* dialog) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(row);
    return row;
}

// Builds one group's card: a header with icon, name and member count, then a row for each member.
// The card knows nothing of the controller; it reports clicks through onAdd and through onEdit,
// which gets the member's id. The group is only read during the call, so the handlers must not
// refer to it.
QWidget* departmentCard(const admin::DepartmentGroup& group, std::function<void()> onAdd,
                        std::function<void(const QString&)> onEdit, QWidget* parent) {
    const QColor accent = group.unassigned ? kDepartmentGrey : kDepartmentBlue;
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("departmentCard"));
    card->setAccessibleName(group.name);
    // The selector names the frame, so the border is not inherited by the labels inside it.
    // cards() searches for the same object name, so a change of name has to be made in all three
    // places. The border uses the accent at alpha 70 of 255, about 27 percent.
    card->setStyleSheet(QStringLiteral("#departmentCard { background: white; border: 1px solid %1; border-radius: 10px; }")
                            .arg(cssColor(QColor(accent.red(), accent.green(), accent.blue(), 70))));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(appIcon(group.unassigned ? AppIcon::Person : AppIcon::Office, accent, 20).pixmap(20, 20));
    header->addWidget(icon);
    auto* title = new QLabel(group.name, card);
    title->setObjectName(QStringLiteral("groupName"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 12pt; color: %1;").arg(accent.name()));
    header->addWidget(title, 1);
    const int count = int(group.members.size());
    // Only a count of exactly one takes the singular: 1 gives "1 member", while 0 gives "0
    // members" and 3 gives "3 members".
    auto* badge = textBadge(QString::number(count) + (count == 1 ? QStringLiteral(" member") : QStringLiteral(" members")),
                            QColor(accent.red(), accent.green(), accent.blue(), 30), accent, card);
    badge->setObjectName(QStringLiteral("memberCount"));
    header->addWidget(badge);
    // The add button opens the assignment with the group's name as the department, which makes no
    // sense for the group of unassigned users, so that card has none.
    if (!group.unassigned) {
        auto* add = new QToolButton(card);
        add->setObjectName(QStringLiteral("addMember"));
        add->setIcon(appIcon(AppIcon::GroupAdd, accent, 20));
        add->setToolTip(QStringLiteral("Add member"));
        add->setAccessibleName(QStringLiteral("Add member to ") + group.name);
        add->setAutoRaise(true);
        QObject::connect(add, &QToolButton::clicked, card, [onAdd] { onAdd(); });
        header->addWidget(add);
    }
    column->addLayout(header);
    if (group.members.empty()) {
        auto* none = new QLabel(QStringLiteral("No members"), card);
        none->setObjectName(QStringLiteral("noMembers"));
        none->setStyleSheet(QStringLiteral("color: #94A3B8;"));
        column->addWidget(none);
    }
    for (const db::User& user : group.members) {
        auto* row = new QHBoxLayout;
        row->addWidget(initialAvatar(user.name, 30, QColor(accent.red(), accent.green(), accent.blue(), 35), accent, card));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = new QLabel(user.name, card);
        name->setObjectName(QStringLiteral("memberName"));
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        texts->addWidget(name);
        // The stored role goes first, and the email stands in only when the user has no role value
        // at all.
        auto* sub = new QLabel(user.departmentRole ? *user.departmentRole : user.email, card);
        sub->setObjectName(QStringLiteral("memberDetail"));
        sub->setStyleSheet(QStringLiteral("color: #64748B; font-size: 9pt;"));
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        auto* edit = new QToolButton(card);
        edit->setObjectName(QStringLiteral("editMember"));
        edit->setText(QStringLiteral("Edit"));
        edit->setToolTip(QStringLiteral("Edit ") + user.name);
        edit->setAccessibleName(QStringLiteral("Edit ") + user.name);
        edit->setAutoRaise(true);
        // The click comes long after this loop, when the controller may have replaced its groups,
        // so the handler gets its own copy of the id.
        const QString id = user.id;
        QObject::connect(edit, &QToolButton::clicked, card, [onEdit, id] { onEdit(id); });
        row->addWidget(edit);
        column->addLayout(row);
    }
    return card;
}

}  // namespace

// Builds the fixed parts once: title, search row, counts, status label and scroll area. The
// controller is a child of the screen and is created first, since the connections and the first
// rebuild() below use it. The cards themselves are left to rebuild().
DepartmentsScreen::DepartmentsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), controller_(new DepartmentsController(container, this)) {
    setObjectName(QStringLiteral("departmentsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 0);
    outer->addWidget(themedLabel(QStringLiteral("Departments"), "titleLarge", this));

    auto* top = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("departmentSearch"));
    search_->setPlaceholderText(QStringLiteral("Search users or departments..."));
    search_->setAccessibleName(QStringLiteral("Search users or departments"));
    addFieldIcon(search_, appIcon(AppIcon::Search, kDepartmentGrey, 18), tr("Search"));
    search_->setClearButtonEnabled(true);
    top->addWidget(search_, 1);
    auto* add = departmentButton(QStringLiteral("Add Department"), "addDepartment", true, this);
    add->setIcon(appIcon(AppIcon::Add, Qt::white, 18));
    top->addWidget(add);
    outer->addLayout(top);

    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("departmentCounts"));
    counts_->setStyleSheet(QStringLiteral("color: #64748B;"));
    outer->addWidget(counts_);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
    outer->addWidget(line);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("departmentsStatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    // The status label and the scroll area both take the free height with stretch 1; rebuild()
    // shows one of them at a time, so they do not share it.
    outer->addWidget(status_, 1);

    auto* scroll = new PageScrollArea(this);
    body_ = scroll;
    auto* page = new QWidget(scroll);
    cardsLayout_ = new QVBoxLayout(page);
    cardsLayout_->setContentsMargins(0, 8, 0, 16);
    cardsLayout_->setSpacing(10);
    // This stretch stays the last item of the layout: rebuild() inserts the box of cards at index
    // 0, above it, and so few cards keep to the top instead of spreading over the height.
    cardsLayout_->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    connect(search_, &QLineEdit::textChanged, controller_, &DepartmentsController::setSearch);
    connect(add, &QPushButton::clicked, this, [this] { openCreateDepartment(); });
    connect(controller_, &DepartmentsController::changed, this, &DepartmentsScreen::rebuild);
    // The controller started its watch in its own constructor, before the connection above
    // existed, so what it has announced so far was not heard; this call draws the state it is in
    // now.
    rebuild();
}

QList<QWidget*> DepartmentsScreen::cards() const {
    QList<QWidget*> found;
    if (!cardsBox_) return found;
    // Only direct children of the current box count, which leaves out the widgets inside a card.
    // They come in the order of their creation, and rebuild() creates them in the order of
    // shownGroups().
    for (QWidget* w : cardsBox_->findChildren<QWidget*>(QStringLiteral("departmentCard"), Qt::FindDirectChildrenOnly))
        found.append(w);
    return found;
}

// Draws the whole state anew after each changed(): either the status text, while loading or after
// a failure, or the counts and the cards. No card is kept from one call to the next, so a pointer
// to a card must not be held across a change. The search field lies outside the rebuilt box and
// keeps its text and focus.
void DepartmentsScreen::rebuild() {
    const bool loaded = !controller_->loading() && controller_->error().isEmpty();
    status_->setVisible(!loaded);
    body_->setVisible(loaded);
    counts_->setVisible(loaded);
    if (!loaded) {
        status_->setText(controller_->loading() ? QStringLiteral("Loading…") : controller_->error());
        status_->setAccessibleName(status_->text());
    }
    // Both numbers cover the whole business and not just the search's result: with 4 departments
    // and 12 users of which one matches, the line still reads "4 departments    12 users".
    counts_->setText(QStringLiteral("%1 departments    %2 users")
                         .arg(controller_->departmentCount())
                         .arg(controller_->userCount()));
    counts_->setAccessibleName(counts_->text());

    // The deletion waits for the event loop, so a click handler of a button in the old box can
    // finish while its widget still exists.
    if (cardsBox_) cardsBox_->deleteLater();
    auto* box = new QWidget(cardsLayout_->parentWidget());
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QPointer<DepartmentsScreen> self(this);
    for (const admin::DepartmentGroup& group : controller_->shownGroups()) {
        // `group` refers into the controller's list, which the next search or result replaces; the
        // handler therefore keeps a copy of the name.
        const QString name = group.name;
        column->addWidget(departmentCard(
            group,
            [self, name] {
                if (self) self->openAssign(name);
            },
            [self](const QString& userId) {
                if (self) self->openEditUser(userId);
            },
            box));
    }
    cardsLayout_->insertWidget(0, box);
    // From here cards() looks only in the new box, even though the old one may exist a little
    // longer.
    cardsBox_ = box;
}

// Opens the dialog that asks for a new department's name. The Create button and the Enter key
// share one `submit`, so both follow the same checks.
QDialog* DepartmentsScreen::openCreateDepartment() {
    QDialog* dialog = departmentDialog(this, QStringLiteral("Add Department"), "addDepartmentDialog", 360);
    auto* name = departmentField(QStringLiteral("Department Name"), QStringLiteral("e.g. Sales, Finance, Operations"),
                                 "departmentName", dialog);
    dialog->layout()->addWidget(departmentNameBox(QStringLiteral("Department Name"), name, dialog));
    QHBoxLayout* actions = dialogActions(dialog);
    auto* cancel = departmentButton(QStringLiteral("Cancel"), "cancel", false, dialog);
    auto* create = departmentBusyButton(QStringLiteral("Create"), "create", dialog);
    actions->addWidget(cancel);
    actions->addWidget(create);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<DepartmentsController> controller(controller_);
    auto submit = [this, dialog, name, cancel, create, controller] {
        // Enter reaches `submit` without passing through the button, so the button's state is
        // tested here; otherwise Enter could start a write that the disabled button refuses. A
        // name of blanks only, such as three spaces, is empty once trimmed and does nothing.
        if (!create->isEnabled() || name->text().trimmed().isEmpty()) return;
        // The trimming above serves the test only; the name goes to the controller as it was
        // typed.
        const QString typed = name->text();
        runDialogWrite(this, dialog, create, {cancel}, [controller, typed]() -> QCoro::Task<bool> {
            if (!controller) co_return false;
            co_await controller->createDepartment(typed);
            co_return true;  // an existing name closes the dialog too
        });
    };
    connect(create, &QPushButton::clicked, dialog, submit);
    submitOnEnter(dialog, submit);
    // open() returns at once, unlike exec(), which is why the caller can be given the dialog while
    // it is showing.
    dialog->open();
    name->setFocus();
    return dialog;
}

// Opens the assignment of an existing user, with the department set to the name of the card it was
// opened from. The text stays editable, so a save can name another department than the card's.
QDialog* DepartmentsScreen::openAssign(const QString& groupName) {
    QDialog* dialog = departmentDialog(this, QStringLiteral("Assign Department"), "assignDepartmentDialog", 400);
    auto* user = new QComboBox(dialog);
    user->setObjectName(QStringLiteral("assignUser"));
    user->setAccessibleName(QStringLiteral("Select User"));
    user->setPlaceholderText(QStringLiteral("Choose a user"));
    // The id travels as the item's data, so two users with the same label are still told apart.
    // The list is taken at this moment; users who arrive while the dialog is open do not appear in
    // it.
    for (const db::User& u : controller_->users()) user->addItem(u.name + QStringLiteral(" (") + u.email + QStringLiteral(")"), u.id);
    // No user is chosen to begin with: index -1 shows the placeholder, and `submit` refuses to
    // save until one is picked. This comes before the connection below, so it does not set off the
    // prefilling.
    user->setCurrentIndex(-1);
    auto* department = departmentField(QStringLiteral("Department Name"),
                                       QStringLiteral("e.g. Sales, Finance, Operations"), "assignDepartment", dialog);
    department->setText(groupName);
    auto* role = departmentField(QStringLiteral("Role in Department"), QStringLiteral("e.g. Manager, Cashier, Supervisor"),
                                 "assignRole", dialog);
    dialog->layout()->addWidget(captionedField(QStringLiteral("Select User"), user, dialog));
    dialog->layout()->addWidget(departmentNameBox(QStringLiteral("Department Name"), department, dialog));
    dialog->layout()->addWidget(captionedField(QStringLiteral("Role in Department"), role, dialog));
    QHBoxLayout* actions = dialogActions(dialog);
    auto* cancel = departmentButton(QStringLiteral("Cancel"), "cancel", false, dialog);
    auto* save = departmentBusyButton(QStringLiteral("Save"), "save", dialog);
    actions->addWidget(cancel);
    actions->addWidget(save);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<DepartmentsController> controller(controller_);
    connect(user, &QComboBox::currentIndexChanged, dialog, [controller, user, department, role](int) {
        if (!controller) return;
        // The user is looked up at each choice in the controller's lists as they are now, not as
        // they were when the box was filled. An id that has since gone from them changes no field.
        const std::optional<db::User> chosen = controller->user(user->currentData().toString());
        if (!chosen) return;
        if (chosen->department) department->setText(*chosen->department);
        if (chosen->departmentRole) role->setText(*chosen->departmentRole);
    });
    auto submit = [this, dialog, user, department, role, cancel, save, controller] {
        if (!save->isEnabled() || user->currentIndex() < 0) return;
        placeUserFromDialog(this, dialog, save, {cancel}, controller, user->currentData().toString(), department,
                            role);
    };
    connect(save, &QPushButton::clicked, dialog, submit);
    submitOnEnter(dialog, submit);
    dialog->open();
    return dialog;
}

// Opens the placement of one user for editing or removal. It gives back null, and opens nothing,
// when the id is no longer in the lists, so a caller must test the result. The user is a copy,
// which a refresh of the lists cannot change.
QDialog* DepartmentsScreen::openEditUser(const QString& userId) {
    const std::optional<db::User> user = controller_->user(userId);
    if (!user) return nullptr;
    QDialog* dialog = departmentDialog(this, QStringLiteral("Edit — ") + user->name, "editUserDepartmentDialog", 360);
    auto* department = departmentField(QStringLiteral("Department"), QString(), "editDepartment", dialog);
    // A user without a department or role starts with empty fields.
    department->setText(user->department.value_or(QString()));
    auto* role = departmentField(QStringLiteral("Role in Department"), QString(), "editRole", dialog);
    role->setText(user->departmentRole.value_or(QString()));
    dialog->layout()->addWidget(departmentNameBox(QStringLiteral("Department"), department, dialog));
    dialog->layout()->addWidget(captionedField(QStringLiteral("Role in Department"), role, dialog));
    QHBoxLayout* actions = dialogActions(dialog);
    auto* cancel = departmentButton(QStringLiteral("Cancel"), "cancel", false, dialog);
    auto* remove = departmentButton(QStringLiteral("Remove"), "remove", false, dialog);
    remove->setStyleSheet(QStringLiteral("QPushButton { color: #DC2626; }"));
    auto* save = departmentBusyButton(QStringLiteral("Save"), "save", dialog);
    actions->addWidget(cancel);
    actions->addWidget(remove);
    actions->addWidget(save);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<DepartmentsController> controller(controller_);
    // The buttons that go off beside Save during a placement; the removal below adds Save to them.
    const QList<QPushButton*> buttons{cancel, remove};
    connect(remove, &QPushButton::clicked, dialog, [this, dialog, save, buttons, controller, userId] {
        QList<QPushButton*> all = buttons;
        // With Save off as well, the test at the start of `submit` also stops Enter from starting
        // a placement while the removal runs.
        all.append(save);
        runDialogWrite(this, dialog, nullptr, all, [controller, userId]() -> QCoro::Task<bool> {
            if (!controller) co_return false;
            co_await controller->removeFromDepartment(userId);
            co_return true;
        });
    });
    auto submit = [this, dialog, department, role, buttons, save, controller, userId] {
        if (!save->isEnabled()) return;
        placeUserFromDialog(this, dialog, save, buttons, controller, userId, department, role);
    };
    connect(save, &QPushButton::clicked, dialog, submit);
    submitOnEnter(dialog, submit);
    dialog->open();
    return dialog;
}

}  // namespace vx
