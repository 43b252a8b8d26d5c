/*
 * Shows the creation form next to the branch list and opens the dialogs that edit or delete a
 * branch. User actions go through the controller as screen tasks; its signals come back to redraw
 * the list or the busy button, so the widgets hold no list of their own beyond the cards, keyed by
 * branch id. A card reads its users when it is first expanded and reports edit and delete requests
 * to the screen. Work that outlives a click holds guarded pointers, since card, dialog or screen
 * may be closed before it ends.
 */
#include "presentation/admin/branch_list_screen.h"

#include "presentation/admin/admin_widgets.h"
#include "presentation/admin/branch_list_controller.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/page_scroll_area.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QTransform>

#include <utility>

namespace vx {

namespace {

constexpr int kBranchListWideFrom = 701;  // wider than 700: the form beside the list
constexpr int kBranchFormWidth = 340;
// The panel's fixed height when it stands below the form; its cards then scroll inside it.
constexpr int kBranchPanelNarrowHeight = 400;

const QColor kBranchIndigo(0x4F, 0x46, 0xE5);
const QColor kBranchGreen(0x16, 0xA3, 0x4A);
const QColor kBranchGrey(0x64, 0x74, 0x8B);

QLabel* branchCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #64748B; font-size: 9pt; font-weight: 600;"));
    return label;
}

QLineEdit* branchField(const QString& name, const QString& hint, const QString& accessible, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setAccessibleName(accessible);
    return field;
}

// A filled button carries its own style sheet. The other kind only sets the "variant" property,
// which must be there before the button is first styled for a property selector to match it.
QPushButton* branchButton(const QString& text, const char* name, bool filled, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    if (filled) {
        button->setStyleSheet(QStringLiteral("QPushButton { background: #4F46E5; color: white; border-radius: 6px; "
                                             "padding: 6px 14px; font-weight: 600; }"
                                             "QPushButton:disabled { background: #A5B4FC; }"));
    } else {
        button->setProperty("variant", QStringLiteral("text"));
    }
    return button;
}

// The filled button of a write: it turns while the write runs.
BusyButton* branchBusyButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new BusyButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    // Lifts any minimum height the button brings along, so that the padding below decides its
    // height as for the plain filled button.
    button->setMinimumHeight(0);
    button->setStyleSheet(QStringLiteral("QPushButton { background: #4F46E5; color: white; border-radius: 6px; "
                                         "padding: 6px 14px; font-weight: 600; }"
                                         "QPushButton:disabled { background: #A5B4FC; }"));
    return button;
}

QLabel* greyText(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(text);
    return label;
}

// One line of the expanded card. The stretches 3, 3 and 2 must equal those of the column titles in
// showUsers, or the texts no longer stand under their titles.
QWidget* branchUserRow(const db::User& user, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("branchUser"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* who = new QHBoxLayout;
    who->addWidget(initialAvatar(user.name, 24, QColor(0xE0, 0xE7, 0xFF), kBranchIndigo, row));
    auto* name = new ElidedLabel(row);
    name->setFullText(user.name);
    name->setObjectName(QStringLiteral("userName"));
    who->addWidget(name, 1);
    line->addLayout(who, 3);
    auto* email = new ElidedLabel(row);
    email->setFullText(user.email);
    email->setObjectName(QStringLiteral("userEmail"));
    line->addWidget(email, 3);
    const bool admin = user.role == QLatin1String("admin");
    const QColor colour = admin ? kBranchIndigo : kBranchGreen;
    // The badge's background is its text colour at alpha 30 of 255. For an admin textBadge writes
    // it as #1e4f46e5, a pale tint under the full indigo; other roles get the same in green.
    auto* role = textBadge(user.role.toUpper(), QColor(colour.red(), colour.green(), colour.blue(), 30), colour, row);
    role->setObjectName(QStringLiteral("userRole"));
    // The stretch takes the rest of the column, so the badge stays at its left edge.
    auto* roleBox = new QHBoxLayout;
    roleBox->addWidget(role);
    roleBox->addStretch(1);
    line->addLayout(roleBox, 2);
    return row;
}

}  // namespace

// --- Card ----------------------------------------------------------------------------

BranchCard::BranchCard(db::Branche branch, BranchListController& controller, QWidget* parent)
    : QFrame(parent), branch_(std::move(branch)), controller_(&controller) {
    setObjectName(QStringLiteral("branchCard"));
    // The selector names the object, so the border applies to the card alone. A bare QFrame rule
    // would also frame the labels inside, as QLabel is a QFrame.
    setStyleSheet(QStringLiteral("#branchCard { background: white; border: 1px solid #E2E8F0; border-radius: 10px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    auto* row = new QHBoxLayout;
    // Made with an empty name and so showing "?" until showBranch sets the initial at the end of
    // the constructor.
    avatar_ = initialAvatar(QString(), 40, QColor(0xE0, 0xE7, 0xFF), kBranchIndigo, this);
    row->addWidget(avatar_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("branchName"));
    name_->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 11pt;"));
    name_->setWordWrap(true);
    title->addWidget(name_);
    main_ = textBadge(QStringLiteral("MAIN"), QColor(0xFE, 0xF3, 0xC7), QColor(0xB4, 0x53, 0x09), this);
    main_->setObjectName(QStringLiteral("mainBadge"));
    title->addWidget(main_);
    title->addStretch(1);
    texts->addLayout(title);
    address_ = new QLabel(this);
    address_->setObjectName(QStringLiteral("branchAddress"));
    address_->setStyleSheet(QStringLiteral("color: #64748B;"));
    address_->setWordWrap(true);
    texts->addWidget(address_);
    phone_ = new QLabel(this);
    phone_->setObjectName(QStringLiteral("branchPhone"));
    phone_->setStyleSheet(QStringLiteral("color: #64748B;"));
    texts->addWidget(phone_);
    row->addLayout(texts, 1);

    stats_ = branchButton(QStringLiteral("Stats"), "branchStats", true, this);
    row->addWidget(stats_, 0, Qt::AlignTop);
    toggle_ = new QToolButton(this);
    toggle_->setObjectName(QStringLiteral("usersToggle"));
    toggle_->setAutoRaise(true);
    row->addWidget(toggle_, 0, Qt::AlignTop);
    menu_ = new QToolButton(this);
    menu_->setObjectName(QStringLiteral("branchMenu"));
    menu_->setText(QStringLiteral("⋮"));
    menu_->setToolTip(QStringLiteral("More"));
    menu_->setAutoRaise(true);
    menu_->setPopupMode(QToolButton::InstantPopup);
    // The three dots already stand for the menu, so the arrow Qt draws on a button with a menu is
    // removed.
    menu_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto* menu = new QMenu(menu_);
    QAction* edit = menu->addAction(QStringLiteral("Edit"));
    edit->setData(QStringLiteral("edit"));
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    remove->setData(QStringLiteral("delete"));
    remove->setIcon(appIcon(AppIcon::Close, QColor(0xDC, 0x26, 0x26), 16));
    menu_->setMenu(menu);
    row->addWidget(menu_, 0, Qt::AlignTop);
    column->addLayout(row);

    usersBox_ = new QWidget(this);
    usersBox_->setObjectName(QStringLiteral("branchUsers"));
    auto* usersColumn = new QVBoxLayout(usersBox_);
    usersColumn->setContentsMargins(0, 6, 0, 0);
    auto* divider = new QFrame(usersBox_);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
    usersColumn->addWidget(divider);
    usersBox_->hide();
    column->addWidget(usersBox_);

    // The handlers read branch_ when they run, not when they are connected, so after setBranch
    // they act on the newer data.
    connect(stats_, &QPushButton::clicked, this, [this] {
        if (controller_) controller_->openStats(branch_.id);
    });
    connect(toggle_, &QToolButton::clicked, this, &BranchCard::toggleUsers);
    connect(edit, &QAction::triggered, this, [this] { emit editRequested(branch_); });
    connect(remove, &QAction::triggered, this, [this] { emit deleteRequested(branch_); });
    // Both calls write to widgets made above, so they come last. They also put the card in its
    // first state: collapsed, with no users read.
    showBranch();
    showUsers();
}

// Replaces the data in place. Whether the card is expanded, and the users it has read, stay as
// they are.
void BranchCard::setBranch(db::Branche branch) {
    branch_ = std::move(branch);
    showBranch();
}

void BranchCard::showBranch() {
    avatar_->setText(nameInitial(branch_.name));
    name_->setText(branch_.name);
    main_->setVisible(branch_.isMain);
    // A branch without an address or phone hides that line, and its text is emptied too, so
    // nothing of the earlier data remains in the label.
    address_->setVisible(branch_.address.has_value());
    address_->setText(branch_.address.value_or(QString()));
    phone_->setVisible(branch_.phone.has_value());
    phone_->setText(branch_.phone.value_or(QString()));
    setAccessibleName(branch_.name);
    stats_->setAccessibleName(QStringLiteral("Stats of ") + branch_.name);
    menu_->setAccessibleName(QStringLiteral("Actions for ") + branch_.name);
}

void BranchCard::toggleUsers() {
    expanded_ = !expanded_;
    // The load starts before the redraw, so showUsers finds loading_ set and draws the progress
    // bar. Users once read are shown again without a new read; an empty list is read again at the
    // next expansion.
    if (expanded_ && users_.empty()) loadUsers();
    showUsers();
}

void BranchCard::loadUsers() {
    // Collapsing and expanding during a read would otherwise start a second one, as users_ is
    // still empty then.
    if (loading_ || !controller_) return;
    loading_ = true;
    QPointer<BranchCard> self(this);
    // The coroutine captures nothing and takes its pointers and the id by value. Parameters are
    // copied into the coroutine's frame and last through the wait, while captures live only as
    // long as the lambda object.
    auto load = [](QPointer<BranchCard> card, QPointer<BranchListController> controller,
                   QString branchId) -> QCoro::Task<void> {
        std::vector<db::User> users;
        try {
            if (controller) users = co_await controller->usersOf(branchId);
        } catch (...) {
            if (card) {
                // The flag must fall on failure as well, or the guard at the top of loadUsers
                // would refuse every later read. The exception then goes on to the screen task.
                card->loading_ = false;
                card->showUsers();
            }
            throw;
        }
        // The card may have been removed from the list during the read; its result is then
        // dropped.
        if (!card) co_return;
        card->users_ = std::move(users);
        card->loading_ = false;
        card->showUsers();
    };
    runScreenTask(this, [load, self, controller = controller_, id = branch_.id](ScreenScope&) -> QCoro::Task<void> {
        co_await load(self, controller, id);
    });
}

// Redraws the toggle and builds the content anew from expanded_, loading_ and users_, so it has to
// be called after a change to one of them. The arrow icon points right, and turning it by -90
// degrees makes it point up.
void BranchCard::showUsers() {
    const QString tip = expanded_ ? QStringLiteral("Hide users") : QStringLiteral("Show users");
    toggle_->setToolTip(tip);
    toggle_->setAccessibleName(tip);
    // Collapsed: the people; expanded: an arrow pointing up.
    toggle_->setIcon(expanded_ ? QIcon(appIcon(AppIcon::ArrowForward, kBranchGrey, 20).pixmap(20, 20).transformed(
                                     QTransform().rotate(-90)))
                               : appIcon(AppIcon::People, kBranchGrey, 20));
    usersBox_->setVisible(expanded_);
    // The old content is freed when control returns to the event loop, and its place in the layout
    // goes with it. A collapsed card builds nothing new.
    if (usersContent_) usersContent_->deleteLater();
    if (!expanded_) return;
    auto* content = new QWidget(usersBox_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Loading is tested before emptiness: during a first read users_ is empty too, and the card
    // would claim that the branch has no users.
    if (loading_) {
        auto* busy = new QProgressBar(content);
        busy->setObjectName(QStringLiteral("usersLoading"));
        // Equal limits of 0 make the bar run without a percentage, as the length of the read is
        // not known.
        busy->setRange(0, 0);
        busy->setMaximumHeight(4);
        busy->setTextVisible(false);
        column->addWidget(busy);
    } else if (users_.empty()) {
        column->addWidget(greyText(QStringLiteral("No users assigned to this branch"), "noBranchUsers", content));
    } else {
        auto* head = new QHBoxLayout;
        const char* titles[] = {"NAME", "EMAIL", "ROLE"};
        // Kept equal to the stretches in branchUserRow: of 8 shares, name and email get 3 each and
        // the role 2.
        const int stretch[] = {3, 3, 2};
        for (int i = 0; i < 3; ++i) head->addWidget(branchCaption(QString::fromLatin1(titles[i]), content), stretch[i]);
        column->addLayout(head);
        for (const db::User& user : users_) column->addWidget(branchUserRow(user, content));
    }
    // The cast holds because the constructor gives usersBox_ a QVBoxLayout.
    static_cast<QVBoxLayout*>(usersBox_->layout())->addWidget(content);
    usersContent_ = content;
}

// --- Screen --------------------------------------------------------------------------

BranchListScreen::BranchListScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), controller_(new BranchListController(container, this)) {
    setObjectName(QStringLiteral("branchListScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    // The direction here is only a start; arrange sets it by the width of the screen.
    split_ = new QBoxLayout(QBoxLayout::LeftToRight, page);
    split_->setContentsMargins(16, 16, 16, 16);
    split_->setSpacing(16);

    // The creation form.
    form_ = new QWidget(page);
    form_->setObjectName(QStringLiteral("createBranchForm"));
    auto* formColumn = new QVBoxLayout(form_);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(6);
    formColumn->addWidget(themedLabel(QStringLiteral("Create New Branch"), "titleMedium", form_));
    auto* subtitle = new QLabel(QStringLiteral("Add a new business location"), form_);
    subtitle->setStyleSheet(QStringLiteral("color: #64748B;"));
    formColumn->addWidget(subtitle);
    formColumn->addSpacing(8);
    name_ = branchField(QStringLiteral("branchNameField"), QStringLiteral("e.g., Container Village Branch, Jinja Road HQ"),
                        QStringLiteral("Branch Name"), form_);
    address_ = branchField(QStringLiteral("branchAddressField"), QStringLiteral("e.g., Plot 46B, Entebbe Road, Kampala"),
                           QStringLiteral("Location (Address)"), form_);
    phone_ = branchField(QStringLiteral("branchPhoneField"), QStringLiteral("e.g., 0772 123 456"),
                         QStringLiteral("Phone Number"), form_);
    // The hint picks the keys of an on-screen keyboard. It does not check what is typed on a
    // hardware one.
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The name goes through the shared field with the length counter; the other two have a plain
    // caption, set as buddy in the loop below.
    formColumn->addWidget(captionedNameField(branchCaption(QStringLiteral("Branch Name *"), form_), name_, form_));
    const std::pair<const char*, QLineEdit*> fields[] = {{"Location (Address) *", address_}, {"Phone Number", phone_}};
    for (const auto& [caption, field] : fields) {
        QLabel* label = branchCaption(QString::fromUtf8(caption), form_);
        label->setBuddy(field);
        formColumn->addWidget(label);
        formColumn->addWidget(field);
    }
    auto* buttons = new QHBoxLayout;
    clear_ = branchButton(QStringLiteral("Clear Form"), "clearForm", false, form_);
    create_ = branchBusyButton(QStringLiteral("Create Branch"), "createBranch", form_);
    create_->setMinimumWidth(130);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    buttons->addWidget(create_);
    formColumn->addSpacing(8);
    formColumn->addLayout(buttons);
    formColumn->addStretch(1);
    split_->addWidget(form_);

    divider_ = new QFrame(page);
    divider_->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
    split_->addWidget(divider_);

    // The list panel.
    panel_ = new QWidget(page);
    panel_->setObjectName(QStringLiteral("branchListPanel"));
    auto* panelColumn = new QVBoxLayout(panel_);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    header_ = themedLabel(QString(), "titleSmall", panel_);
    header_->setObjectName(QStringLiteral("branchListHeader"));
    panelColumn->addWidget(header_);
    message_ = greyText(QString(), "branchListMessage", panel_);
    message_->setWordWrap(true);
    // Message and card area both have stretch 1, but showList leaves only one of them visible, and
    // that one fills the panel below the header.
    panelColumn->addWidget(message_, 1);
    auto* cardsScroll = new PageScrollArea(panel_);
    cardsBox_ = cardsScroll;
    auto* cardsPage = new QWidget(cardsScroll);
    cardsLayout_ = new QVBoxLayout(cardsPage);
    cardsLayout_->setContentsMargins(0, 4, 4, 4);
    cardsLayout_->setSpacing(10);
    // This stretch stays last in the layout and takes the free height, so a few cards stay at the
    // top instead of being spread out.
    cardsLayout_->addStretch(1);
    cardsScroll->setWidget(cardsPage);
    panelColumn->addWidget(cardsScroll, 1);
    split_->addWidget(panel_, 1);
    split_->addStretch(0);  // a narrow window's room left below the list

    connect(clear_, &QPushButton::clicked, this, [this] {
        name_->clear();
        address_->clear();
        phone_->clear();
    });
    connect(create_, &QPushButton::clicked, this, &BranchListScreen::create);
    // Enter calls create directly and not through the button, so create has to check for itself
    // whether the button is enabled.
    submitOnEnter(form_, [this] { create(); });
    connect(controller_, &BranchListController::changed, this, &BranchListScreen::showList);
    connect(controller_, &BranchListController::creatingChanged, this, &BranchListScreen::showBusy);
    // The controller was made in the initialiser list and emitted its first change before the
    // signals above were connected, so the first state has to be drawn by hand.
    arrange();
    showList();
}

// Reads the cards in their order on screen, which the map keyed by id does not hold. The closing
// stretch has no widget, so the cast gives null and it is skipped.
QList<BranchCard*> BranchListScreen::cards() const {
    QList<BranchCard*> ordered;
    for (int i = 0; i < cardsLayout_->count(); ++i)
        if (auto* card = qobject_cast<BranchCard*>(cardsLayout_->itemAt(i)->widget())) ordered.append(card);
    return ordered;
}

void BranchListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void BranchListScreen::arrange() {
    // A width of 700 stacks form and list; 701 puts them side by side.
    const bool wide = width() >= kBranchListWideFrom;
    wide_ = wide;
    split_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    divider_->setFrameShape(wide ? QFrame::VLine : QFrame::HLine);
    if (wide) {
        form_->setFixedWidth(kBranchFormWidth);
        form_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // Undoes the fixed height of the narrow layout, which had set minimum and maximum both to
        // 400; without this the panel would keep that height after the window is widened.
        panel_->setMinimumHeight(0);
        panel_->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // Lifts the fixed 340 pixels of the wide layout in the same way. The Maximum policy then
        // keeps the form no taller than its content needs.
        form_->setMinimumWidth(0);
        form_->setMaximumWidth(QWIDGETSIZE_MAX);
        form_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        panel_->setFixedHeight(kBranchPanelNarrowHeight);
    }
}

QPushButton* BranchListScreen::createButton() const { return create_; }

// Follows the controller's busy flag. The accessible name changes as well, so a screen reader can
// tell that the creation is running.
void BranchListScreen::showBusy(bool busy) {
    create_->setBusy(busy);
    create_->setAccessibleName(busy ? QStringLiteral("Creating branch") : QStringLiteral("Create Branch"));
}

void BranchListScreen::showList() {
    // False while loading and after a failure. Rows may still be held after a failed read, but the
    // error text takes their place.
    const bool loaded = !controller_->loading() && controller_->error().isEmpty();
    const std::vector<db::Branche>& branches = controller_->branches();
    header_->setVisible(loaded);
    header_->setText(QStringLiteral("All Branches (%1)").arg(branches.size()));
    header_->setAccessibleName(header_->text());
    if (!loaded) {
        message_->setText(controller_->loading() ? QStringLiteral("Loading…") : controller_->error());
    } else if (branches.empty()) {
        message_->setText(QStringLiteral("No branches yet"));
    }
    message_->setAccessibleName(message_->text());
    // With branches to show, the label keeps its earlier text and is only hidden.
    message_->setVisible(!loaded || branches.empty());
    cardsBox_->setVisible(loaded && !branches.empty());

    // Cards are kept by branch, so an expanded card stays expanded.
    QMap<QString, BranchCard*> kept;
    for (const db::Branche& branch : branches) {
        // Taking a card out of cards_ marks it as still needed; what is left after the loop has no
        // branch any more. With cards A, B, C and rows B, D, card B is reused, D is made, and A
        // and C are left over.
        BranchCard* card = cards_.take(branch.id);
        if (card) {
            card->setBranch(branch);
        } else {
            card = new BranchCard(branch, *controller_, cardsLayout_->parentWidget());
            connect(card, &BranchCard::editRequested, this, [this](const db::Branche& b) { openEdit(b); });
            connect(card, &BranchCard::deleteRequested, this, [this](const db::Branche& b) { confirmDelete(b); });
        }
        kept.insert(branch.id, card);
    }
    // deleteLater lets a card whose own signal led to this update finish its handler before it is
    // freed.
    for (BranchCard* gone : std::as_const(cards_)) gone->deleteLater();
    cards_ = kept;
    int at = 0;
    for (const db::Branche& branch : branches) {
        BranchCard* card = cards_.value(branch.id);
        // Each card is taken out and put back at its row's position, so the layout follows the
        // order of the rows. For rows B, D they land at 0 and 1, ahead of the leftover cards and
        // the stretch.
        cardsLayout_->removeWidget(card);
        cardsLayout_->insertWidget(at++, card);
        // A child made after its parent is on screen starts hidden, so a new card needs this call.
        card->show();
    }
}

void BranchListScreen::create() {
    if (!create_->isEnabled()) return;
    // The same rule as in the controller, tested here so that no task starts for a blank name or
    // address. The phone may stay empty, and the texts are passed on untrimmed.
    if (name_->text().trimmed().isEmpty() || address_->text().trimmed().isEmpty()) return;
    admin::BranchInput input{.name = name_->text(), .address = address_->text(), .phone = phone_->text()};
    QPointer<BranchListController> controller(controller_);
    QPointer<BranchListScreen> self(this);
    // The input is copied before the task starts, so typing during the write does not change what
    // is stored.
    runScreenTask(this, [controller, self, input](ScreenScope& scope) -> QCoro::Task<void> {
        if (!controller) co_return;
        // The callback puts the button back to its idle look, provided the screen still exists.
        QCoro::Task<bool> creating = scope.attempt(controller->create(input), [self] {
            if (self) self->showBusy(false);
        });
        const bool created = co_await std::move(creating);
        scope.ensureShown();
        // The fields are emptied only when a branch was stored; otherwise the typed text stays for
        // another try.
        if (!created || !self) co_return;
        self->name_->clear();
        self->address_->clear();
        self->phone_->clear();
    });
}

QDialog* BranchListScreen::openEdit(const db::Branche& branch) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("editBranchDialog"));
    dialog->setWindowTitle(QStringLiteral("Edit Branch"));
    // The dialog is freed when it closes, so the running save below may not hold plain pointers to
    // it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumWidth(360);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(themedLabel(QStringLiteral("Edit Branch"), "titleMedium", dialog));
    auto* name = branchField(QStringLiteral("editBranchName"), QString(), QStringLiteral("Branch Name"), dialog);
    name->setText(branch.name);
    auto* address = branchField(QStringLiteral("editBranchAddress"), QString(), QStringLiteral("Address"), dialog);
    // A missing address or phone opens as an empty field.
    address->setText(branch.address.value_or(QString()));
    auto* phone = branchField(QStringLiteral("editBranchPhone"), QString(), QStringLiteral("Phone"), dialog);
    phone->setText(branch.phone.value_or(QString()));
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(captionedNameField(branchCaption(QStringLiteral("Branch Name *"), dialog), name, dialog));
    const std::pair<const char*, QLineEdit*> fields[] = {{"Address", address}, {"Phone", phone}};
    for (const auto& [caption, field] : fields) {
        QLabel* label = branchCaption(QString::fromUtf8(caption), dialog);
        label->setBuddy(field);
        column->addWidget(label);
        column->addWidget(field);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = branchButton(QStringLiteral("Cancel"), "cancel", false, dialog);
    auto* save = branchBusyButton(QStringLiteral("Save"), "save", dialog);
    actions->addWidget(cancel);
    actions->addWidget(save);
    column->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<BranchListController> controller(controller_);
    // The id is copied because the branch is only a reference, while the save runs after this
    // method has returned.
    const QString branchId = branch.id;
    // The plain pointers captured here are used only while the dialog lives: the click connection
    // has the dialog as its context and ends with it. The task started inside switches to guarded
    // pointers.
    auto submit = [this, dialog, name, address, phone, save, controller, branchId] {
        // Enter gets here without the button, so a running save is refused by the button's state.
        // Only the name is required, while the creation form also asks for an address.
        if (!save->isEnabled() || name->text().trimmed().isEmpty()) return;
        admin::BranchInput input{.name = name->text(), .address = address->text(), .phone = phone->text()};
        // The controller has no busy flag for edits, so the button is set here and put back by the
        // callback below.
        save->setBusy(true);
        QPointer<QDialog> shown(dialog);
        QPointer<BusyButton> button(save);
        runScreenTask(this, [controller, branchId, input, shown, button](ScreenScope& scope) -> QCoro::Task<void> {
            if (!controller) co_return;
            QCoro::Task<bool> editing = scope.attempt(controller->edit(branchId, input), [button] {
                if (button) button->setBusy(false);
            });
            co_await std::move(editing);
            // Reached only when the edit throws nothing; after an exception the dialog stays open
            // with what was typed. A dialog cancelled during the write is null here.
            if (shown) shown->accept();
        });
    };
    connect(save, &QPushButton::clicked, dialog, submit);
    submitOnEnter(dialog, submit);
    // Unlike exec, open returns at once, so the caller gets the dialog while it is showing.
    dialog->open();
    name->setFocus();
    return dialog;
}

QDialog* BranchListScreen::confirmDelete(const db::Branche& branch) {
    // The main branch is refused before a dialog is made, and the null result tells the caller
    // that nothing was opened.
    if (branch.isMain) {
        showMessage(this, MessageKind::error, admin::BranchService::mainBranchRefusal(), 4000);
        return nullptr;
    }
    QPointer<BranchListController> controller(controller_);
    QPointer<BranchListScreen> self(this);
    // Id and name are copied for the same reason as in openEdit: the action runs after the user
    // confirms, when the reference may no longer hold.
    const QString id = branch.id;
    const QString name = branch.name;
    return openConfirmDialog(
        this,
        {.objectName = QStringLiteral("DeleteBranchDialog"),
         .title = QStringLiteral("Delete Branch"),
         .text = QStringLiteral("Delete \"%1\"? This cannot be undone.").arg(name),
         .confirm = QStringLiteral("Delete")},
        [controller, self, id, name]() -> QCoro::Task<void> {
            if (!controller) co_return;
            co_await controller->deactivate(id);
            // A failed deactivation throws past this line, so the message appears only after
            // success, and only if the screen is still visible when the write ends.
            if (self && self->isVisible())
                showMessage(self, MessageKind::success, QStringLiteral("\"%1\" deleted").arg(name));
        });
}

}  // namespace vx
