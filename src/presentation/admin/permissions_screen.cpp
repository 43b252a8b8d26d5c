/*
 * Builds the widgets once, then keeps them in step with the controller, which holds the state.
 * User input goes out through its setters, its changed signal comes back, and refresh rewrites the
 * widgets from its getters. The target list takes the same path through its own model, which
 * resets on changed. Since refresh also sets ticks, segments and search text, each of these has a
 * guard that keeps it from being sent back as user input. The matrix has to exist before the first
 * layoutForWidth and refresh, which walk the cells it registers. Saving and role creation run as
 * screen tasks.
 */
#include "presentation/admin/permissions_screen.h"

#include "presentation/admin/admin_widgets.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/keyboard.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>

#include <utility>

namespace vx {

namespace {

using admin::PermissionTargetType;

// The style sheets below spell some of these shades again as text (#2E7D32, #1976D2, #616161), so
// a change of colour has to be made in both places.
const QColor kMatrixGreen(0x2E, 0x7D, 0x32);
const QColor kMatrixBlue(0x19, 0x76, 0xD2);
const QColor kMatrixLightBlue(0xE3, 0xF2, 0xFD);
const QColor kMatrixMuted(0x61, 0x61, 0x61);
// The comparison is strict: at 760 pixels the screen still has the wide layout, at 759 the narrow
// one.
constexpr int kNarrowWidth = 760;

// The switch has no default, so a compiler can warn when a new target type is not handled. The
// return after it covers a value outside the enumeration.
AppIcon targetTypeIcon(PermissionTargetType type) {
    switch (type) {
        case PermissionTargetType::Role: return AppIcon::Briefcase;
        case PermissionTargetType::User: return AppIcon::Person;
        case PermissionTargetType::Department: return AppIcon::Office;
    }
    return AppIcon::Person;
}

// A free function has no tr of its own. Borrowing the screen's puts these texts in the translation
// context of PermissionsScreen.
QString targetTypeLabel(PermissionTargetType type) {
    switch (type) {
        case PermissionTargetType::Role: return PermissionsScreen::tr("Roles");
        case PermissionTargetType::User: return PermissionsScreen::tr("Users");
        case PermissionTargetType::Department: return PermissionsScreen::tr("Departments");
    }
    return {};
}

// One target: the type's icon, the title in bold and the subtitle, both cut
// with an ellipsis; the selected one outlined in blue on light blue.
class PermissionTargetDelegate : public QStyledItemDelegate {
public:
    PermissionTargetDelegate(PermissionsController& controller, QObject* parent)
        : QStyledItemDelegate(parent), controller_(controller) {}

    // Of the 60 pixels, paint leaves 3 free above and below, which makes a card 54 high. The width
    // of 200 stays under the 220 the list shrinks to on a narrow screen.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 60}; }

    // Draws the row by hand without the base class. The geometry follows from the row's rectangle:
    // with a row 200 wide starting at 0, the card spans 4 to 196, the icon 14 to 36, and the text
    // starts at 46 and is 140 wide.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view uses one painter for its rows, so pen, brush, font and render hint have to be
        // put back before returning.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(4, 3, -4, -3);
        // The selection comes from the model, that is from the controller, and not from
        // option.state: a model reset clears the view's own selection.
        const bool selected = index.data(PermissionTargetsModel::SelectedRole).toBool();
        painter->setPen(selected ? QPen(kMatrixBlue, 1.5) : QPen(QColor(0xE0, 0xE0, 0xE0), 1));
        painter->setBrush(selected ? kMatrixLightBlue : QColor(Qt::white));
        painter->drawRoundedRect(card, 10, 10);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(kMatrixBlue, 1, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(card.adjusted(2, 2, -2, -2), 8, 8);
        }
        const QRectF iconBox(card.left() + 10, card.center().y() - 11, 22, 22);
        // The list shows one type at a time, so the icon comes from the controller and is the same
        // for each row.
        paintAppIcon(*painter, targetTypeIcon(controller_.targetType()), iconBox,
                     selected ? kMatrixBlue : kMatrixMuted);
        const int textLeft = int(iconBox.right()) + 10;
        const int textWidth = int(card.right()) - 10 - textLeft;
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(QColor(0x21, 0x21, 0x21));
        // The text is measured with the bold font it is drawn in. Measuring with option.font would
        // give too small a width and let long titles run past the ellipsis point.
        const QString title = QFontMetrics(bold).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            textWidth);
        painter->drawText(QRect(textLeft, int(card.top()) + 8, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          title);
        painter->setFont(option.font);
        painter->setPen(kMatrixMuted);
        const QString subtitle = QFontMetrics(option.font)
                                     .elidedText(index.data(PermissionTargetsModel::SubtitleRole).toString(),
                                                 Qt::ElideRight, textWidth);
        painter->drawText(QRect(textLeft, int(card.top()) + 28, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          subtitle);
        painter->restore();
    }

private:
    PermissionsController& controller_;
};

// A check cell: tapping anywhere in it toggles its box.
class PermissionCell : public QFrame {
public:
    PermissionCell(QCheckBox* box, QWidget* parent) : QFrame(parent), box_(box) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The click goes through the box, so it emits toggled just as a direct click does. The
        // check is needed because a disabled box lets mouse events through to its parent, the
        // cell.
        if (box_->isEnabled()) box_->click();
        QFrame::mouseReleaseEvent(event);
    }

private:
    QCheckBox* box_;
};

}  // namespace

// --- The target list's model ---------------------------------------------------------

PermissionTargetsModel::PermissionTargetsModel(PermissionsController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {
    // Any change of the controller resets the whole model instead of reporting single rows. The
    // view then reads the rows again but loses its current index and selection, which is why the
    // selected row is published through SelectedRole.
    connect(&controller_, &PermissionsController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int PermissionTargetsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(controller_.targets().size());
}

QVariant PermissionTargetsModel::data(const QModelIndex& index, int role) const {
    // The rows live in the controller and can become fewer, so an index past the present end gets
    // an empty value instead of a read outside the vector.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const admin::PermissionTarget& target = controller_.targets()[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: return target.title;
        case SubtitleRole: return target.subtitle;
        case IdRole: return target.id;
        // With nothing selected the optional is empty and equals no id, so each row answers false.
        case SelectedRole: return controller_.selectedId() == target.id;
        // The row cuts a long subtitle with an ellipsis. The tooltip gives it in full.
        case Qt::ToolTipRole: return target.subtitle;
        case Qt::AccessibleTextRole: return target.title + QStringLiteral(", ") + target.subtitle;
        default: return {};
    }
}

// --- The screen ------------------------------------------------------------------------

PermissionsScreen::PermissionsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(new PermissionsController(container, this)) {
    setObjectName(QStringLiteral("PermissionsScreen"));
    model_ = new PermissionTargetsModel(*controller_, this);
    auto* root = new QVBoxLayout(this);
    root->setSpacing(10);

    // The bar: title, "Create role", "Save (n)".
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(tr("Permissions"), this);
    title->setProperty("textStyle", QStringLiteral("heading"));
    bar->addWidget(title, 1);
    createRole_ = new QPushButton(appIcon(AppIcon::Add, QColor(Qt::white), 18), tr("Create role"), this);
    createRole_->setObjectName(QStringLiteral("createRole"));
    createRole_->setAccessibleName(tr("Create role"));
    connect(createRole_, &QPushButton::clicked, this, [this] { showCreateRole(); });
    bar->addWidget(createRole_);
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("savePermissions"));
    save_->setStyleSheet(QStringLiteral("QPushButton { background: #2E7D32; color: white; border-radius: 10px;"
                                        " padding: 8px 16px; } QPushButton:disabled { background: #66BB6A; }"));
    connect(save_, &QPushButton::clicked, this, [this] {
        // The task holds the controller through a QPointer and tests it before saving, so a
        // controller that is gone by then means there is nothing to do.
        QPointer<PermissionsController> controller = controller_;
        runScreenTask(this, [controller](ScreenScope&) -> QCoro::Task<void> {
            if (controller) co_await controller->save();
        });
    });
    bar->addWidget(save_);
    root->addLayout(bar);

    // The banner of pending (or discarded) changes.
    banner_ = new QFrame(this);
    banner_->setObjectName(QStringLiteral("pendingBanner"));
    banner_->setStyleSheet(QStringLiteral("#pendingBanner { background: #FFF8E1; border: 1px solid #FFB300;"
                                          " border-radius: 10px; }"));
    auto* bannerRow = new QHBoxLayout(banner_);
    auto* bannerIcon = new QLabel(banner_);
    bannerIcon->setPixmap(appIcon(AppIcon::Info, QColor(0xE6, 0x51, 0x00), 20).pixmap(20, 20));
    bannerRow->addWidget(bannerIcon);
    bannerText_ = new QLabel(banner_);
    bannerText_->setObjectName(QStringLiteral("bannerText"));
    bannerText_->setWordWrap(true);
    bannerRow->addWidget(bannerText_, 1);
    bannerButton_ = new QPushButton(banner_);
    bannerButton_->setProperty("buttonStyle", QStringLiteral("text"));
    // One button serves both kinds of banner. The choice is made at the moment of the click, with
    // the same test refresh uses for the label, so the two have to be changed together.
    connect(bannerButton_, &QPushButton::clicked, this, [this] {
        if (controller_->bannerShowsNotice())
            controller_->dismissNotice();
        else
            controller_->discard();
    });
    bannerRow->addWidget(bannerButton_);
    root->addWidget(banner_);

    // The header: the three types, the search and the granted badge.
    header_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* segmentRow = new QHBoxLayout;
    segmentRow->setSpacing(0);
    // A button group is exclusive by default: checking one segment unchecks the previous one.
    auto* group = new QButtonGroup(this);
    for (PermissionTargetType type :
         {PermissionTargetType::Role, PermissionTargetType::User, PermissionTargetType::Department}) {
        auto* segment =
            new QPushButton(appIcon(targetTypeIcon(type), Qt::white, kMatrixBlue, 18), targetTypeLabel(type), this);
        segment->setCheckable(true);
        segment->setAccessibleName(targetTypeLabel(type));
        segment->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #1976D2; padding: 6px 12px;"
                                              " color: #1976D2; background: white; }"
                                              " QPushButton:checked { background: #1976D2; color: white; }"));
        group->addButton(segment, int(type));
        segments_[int(type)] = segment;
        segmentRow->addWidget(segment);
        // Switching emits toggled twice, off for the old segment and on for the new one, and only
        // the second counts. The comparison with the controller stops the echo when refresh checks
        // a segment: the type is then already the current one.
        connect(segment, &QPushButton::toggled, this, [this, type](bool on) { if (on && controller_->targetType() != type) controller_->setTargetType(type); });
    }
    header_->addLayout(segmentRow);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search target..."));
    search_->setAccessibleName(tr("Search target"));
    search_->setClearButtonEnabled(true);
    addFieldIcon(search_, appIcon(AppIcon::Search, kMatrixMuted, 18), tr("Search"));
    // textChanged also fires for the clear button and for setText, so refresh has to block it when
    // it writes the field itself.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { controller_->setSearch(text); });
    header_->addWidget(search_, 1);
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("grantedBadge"));
    badge_->setStyleSheet(QStringLiteral("#grantedBadge { background: #E8F5E9; color: #2E7D32; border-radius: 12px;"
                                         " padding: 4px 12px; font-weight: 600; }"));
    header_->addWidget(badge_);
    root->addLayout(header_);

    // The body: the targets on the left, the matrix on the right.
    auto* body = new QHBoxLayout;
    list_ = new QListView(this);
    list_->setAccessibleName(tr("Targets"));
    list_->setModel(model_);
    // The view does not take ownership of its delegate, so the list is given as parent to have it
    // deleted.
    list_->setItemDelegate(new PermissionTargetDelegate(*controller_, list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setFixedWidth(300);
    // Shared by mouse and keyboard: clicked covers the mouse, activated the Enter key. Where the
    // platform activates on a click, one click calls select twice with the same id.
    const auto selectRow = [this](const QModelIndex& index) {
        if (index.isValid()) controller_->select(index.data(PermissionTargetsModel::IdRole).toString());
    };
    connect(list_, &QListView::clicked, this, selectRow);
    connect(list_, &QListView::activated, this, selectRow);
    body->addWidget(list_);

    right_ = new QStackedWidget(this);
    rightMessage_ = new QLabel(right_);
    rightMessage_->setAlignment(Qt::AlignCenter);
    rightMessage_->setWordWrap(true);
    rightMessage_->setProperty("textStyle", QStringLiteral("muted"));
    auto* loading = new QProgressBar(right_);
    // Equal minimum and maximum turn the bar into a busy indicator without a percentage.
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading permissions"));
    auto* scroll = new QScrollArea(right_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildMatrix());
    // The order of these three calls fixes the page numbers refresh uses: 0 for the message, 1 for
    // loading, 2 for the matrix.
    right_->addWidget(rightMessage_);
    right_->addWidget(loading);
    right_->addWidget(scroll);
    body->addWidget(right_, 1);
    root->addLayout(body, 1);

    connect(controller_, &PermissionsController::changed, this, &PermissionsScreen::refresh);
    layoutForWidth();
    // Shows the controller's present state at once, without waiting for its next changed signal.
    refresh();
}

// Builds one card for each entry of the permission table and one check cell for each of its
// actions, and records them in cells_ and cellRows_. Meant to run once: a second run would point
// cells_ at the new boxes and leave the old cells in cellRows_. The result has no parent until the
// scroll area takes it.
QWidget* PermissionsScreen::buildMatrix() {
    auto* matrix = new QWidget;
    auto* column = new QVBoxLayout(matrix);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const admin::PermissionArea& area : admin::permissionAreas()) {
        auto* card = new QFrame(matrix);
        card->setObjectName(QStringLiteral("areaCard"));
        card->setStyleSheet(QStringLiteral("#areaCard { background: white; border: 1px solid #E0E0E0;"
                                           " border-radius: 14px; }"));
        auto* cardColumn = new QVBoxLayout(card);
        auto* head = new QHBoxLayout;
        auto* icon = new QLabel(card);
        // An icon name from the table that is not known falls back to the Info icon.
        icon->setPixmap(appIcon(appIconByName(QString::fromLatin1(area.icon)).value_or(AppIcon::Info), kMatrixGreen, 24)
                            .pixmap(24, 24));
        head->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        // The text is known only at run time, so lupdate cannot collect it from this call. The
        // table's texts have to be marked for translation elsewhere, and without a translation
        // they appear as written there.
        auto* areaTitle = new QLabel(tr(area.title), card);
        areaTitle->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
        texts->addWidget(areaTitle);
        auto* areaText = new QLabel(tr(area.description), card);
        areaText->setWordWrap(true);
        areaText->setStyleSheet(QStringLiteral("color: #616161;"));
        texts->addWidget(areaText);
        head->addLayout(texts, 1);
        cardColumn->addLayout(head);
        auto* line = new QFrame(card);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        cardColumn->addWidget(line);

        // Each card scrolls its cells sideways by itself, so a long row of actions does not widen
        // the whole matrix.
        auto* cells = new QScrollArea(card);
        cells->setFrameShape(QFrame::NoFrame);
        cells->setWidgetResizable(true);
        cells->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* row = new QWidget(cells);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        for (const admin::PermissionAction& action : area.actions) {
            // A label such as "P&L" would otherwise lose its "&" to a shortcut.
            auto* box = new QCheckBox(tr(action.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
            // Uses the label with its single "&", since the doubling is meant for the visible
            // text. The area's title comes first because the box is announced without the heading
            // of its card.
            box->setAccessibleName(tr(area.title) + QStringLiteral(" ") + tr(action.label));
            box->setAccessibleDescription(tr(action.description));
            box->setToolTip(tr(action.description));
            auto* cell = new PermissionCell(box, row);
            cell->setObjectName(QStringLiteral("permissionCell"));
            cell->setToolTip(tr(action.description));
            cell->setStyleSheet(QStringLiteral("#permissionCell { background: #F5F5F5; border-radius: 8px; }"));
            cell->setFixedWidth(150);
            auto* cellLayout = new QHBoxLayout(cell);
            // The cell takes the box in its constructor, so the box is made first, without a
            // parent, and handed over here.
            box->setParent(cell);
            cellLayout->addWidget(box);
            rowLayout->addWidget(cell);
            cellRows_.push_back(cell);
            const QString key = QString::fromLatin1(action.key);
            cells_[key] = box;
            // The key is captured by value because the loop variable is gone when the signal
            // arrives. refresh blocks this signal while it sets the ticks, so what arrives here is
            // a change made by the user.
            connect(box, &QCheckBox::toggled, this, [this, key](bool checked) { controller_->setAllowed(key, checked); });
        }
        rowLayout->addStretch(1);
        cells->setWidget(row);
        // Has to follow the loop, since the height comes from the cells already in the row: a row
        // 40 high gives an area of 58. With the vertical scroll bar off, cells cut off by a lower
        // area could not be scrolled into view.
        cells->setFixedHeight(row->sizeHint().height() + 18);
        cardColumn->addWidget(cells);
        column->addWidget(card);
    }
    column->addStretch(1);
    return matrix;
}

// Gives null for a key the matrix does not have. find is used because operator[] would insert an
// empty entry, which refresh would then dereference.
QCheckBox* PermissionsScreen::cell(const QString& key) const {
    const auto it = cells_.find(key);
    return it == cells_.end() ? nullptr : it->second;
}

void PermissionsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutForWidth();
}

// The header and the list follow the width of the screen, the cells that of the right-hand side.
// At 759 the header stacks and the list is 220 wide. Cells are 150 wide from 720 pixels on the
// right and 128 below that.
void PermissionsScreen::layoutForWidth() {
    const bool narrow = width() < kNarrowWidth;
    header_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    list_->setFixedWidth(narrow ? 220 : 300);
    for (QWidget* cell : cellRows_) cell->setFixedWidth(right_->width() < 720 ? 128 : 150);
}

// Runs after each changed signal and once from the constructor. It rewrites the state from
// scratch, so it may run any number of times and must not cause controller calls of its own.
void PermissionsScreen::refresh() {
    PermissionsController& c = *controller_;
    const bool manage = c.canManage();
    createRole_->setVisible(manage);
    // The saving test keeps the button in view for the whole write, even if no changes are pending
    // any more. With three pending changes and no write running it reads "Save (3)".
    save_->setVisible(manage && (!c.pending().empty() || c.saving()));
    save_->setEnabled(!c.saving());
    save_->setText(c.saving() ? tr("Saving…") : tr("Save (") + QString::number(c.pending().size()) + tr(")"));
    save_->setIcon(c.saving() ? QIcon() : appIcon(AppIcon::ClipboardCheck, Qt::white, 18));
    save_->setAccessibleName(save_->text());

    const QString bannerText = c.bannerText();
    banner_->setVisible(!bannerText.isEmpty());
    bannerText_->setText(bannerText);
    bannerButton_->setText(c.bannerShowsNotice() ? tr("Dismiss") : tr("Discard"));
    bannerButton_->setAccessibleName(bannerButton_->text());

    // An exclusive group ignores unchecking its checked button, so the old segment stays checked
    // until the new one is set, whatever the order of the map.
    for (auto& [type, segment] : segments_) segment->setChecked(type == int(c.targetType()));
    // The text is written only when it differs, because setText moves the cursor to the end and
    // would disturb typing in the middle. The blocker keeps the write from returning as a new
    // search.
    if (search_->text() != c.search()) {
        const QSignalBlocker quiet(search_);
        search_->setText(c.search());
    }
    // Without a selection the badge counts an empty set, so with 30 actions in the table it reads
    // "0 of 30 granted". Pending changes are included, so the number moves with each tick before
    // anything is saved.
    const QSet<QString> granted = c.selectedId() ? c.granted() : QSet<QString>();
    badge_->setText(QString::number(granted.size()) + tr(" of ") +
                    QString::number(admin::allPermissionActions().size()) + tr(" granted"));
    badge_->setAccessibleName(badge_->text());

    // The order sets the priority: loading hides an earlier error, and an error hides the hint
    // about a missing selection. The boxes are updated only in the last branch. In the others they
    // keep old ticks, but another page covers them.
    if (c.loading()) {
        right_->setCurrentIndex(1);
    } else if (!c.error().isEmpty()) {
        rightMessage_->setText(c.error());
        right_->setCurrentIndex(0);
    } else if (!c.selectedId()) {
        rightMessage_->setText(tr("Create a user or department first."));
        right_->setCurrentIndex(0);
    } else {
        right_->setCurrentIndex(2);
        const bool editable = c.editable();
        for (auto& [key, box] : cells_) {
            // Without the blocker, going from one target to another would send each differing tick
            // to setAllowed and turn it into a pending change of the new target.
            const QSignalBlocker quiet(box);
            box->setChecked(granted.contains(key));
            box->setEnabled(editable);
        }
    }
}

// open returns at once and leaves the dialog modal to its window. The dialog deletes itself on
// closing, so the returned pointer must not be kept beyond that.
CreateRoleDialog* PermissionsScreen::showCreateRole() {
    auto* dialog = new CreateRoleDialog(*controller_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// --- "Create custom role" --------------------------------------------------------------

CreateRoleDialog::CreateRoleDialog(PermissionsController& controller, QWidget* parent)
    : QDialog(parent), controller_(&controller) {
    setObjectName(QStringLiteral("CreateRoleDialog"));
    setWindowTitle(tr("Create custom role"));
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("Create custom role"), this);
    heading->setProperty("textStyle", QStringLiteral("titleMedium"));
    column->addWidget(heading);
    name_ = new QLineEdit(this);
    name_->setPlaceholderText(tr("e.g. Cashier, Store keeper"));
    name_->setAccessibleName(tr("Role name"));
    auto* nameCaption = new QLabel(tr("Role name"), this);
    nameCaption->setProperty("textStyle", QStringLiteral("bodySmall"));
    column->addWidget(captionedNameField(nameCaption, name_, this));
    description_ = new QLineEdit(this);
    description_->setPlaceholderText(tr("Description (optional)"));
    description_->setAccessibleName(tr("Description (optional)"));
    column->addWidget(description_);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAccessibleName(tr("Cancel"));
    cancel->setProperty("buttonStyle", QStringLiteral("text"));
    // Push buttons in a dialog are auto-default, so Enter in a field could click one of them. With
    // this off here and on the create button, Enter is left to submitOnEnter below.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    create_ = new BusyButton(tr("Create"), this);
    create_->setAccessibleName(tr("Create"));
    create_->setMinimumHeight(0);
    create_->setAutoDefault(false);
    connect(create_, &QPushButton::clicked, this, &CreateRoleDialog::submit);
    actions->addWidget(create_);
    column->addLayout(actions);
    submitOnEnter(this, [this] { submit(); });
    name_->setFocus();
}

// Defined here because the header only declares BusyButton: turning the pointer into a QPushButton
// needs the full class.
QPushButton* CreateRoleDialog::createButton() const { return create_; }

// The flag guards submit, which Enter reaches without the button. The button shows the same state
// to the user.
void CreateRoleDialog::setBusy(bool busy) {
    busy_ = busy;
    create_->setBusy(busy);
}

void CreateRoleDialog::submit() {
    // Drops a second submit while one is running, and a name of nothing but spaces, without a
    // message. Trimming serves this test only: the name is passed on as typed.
    if (busy_ || !controller_ || name_->text().trimmed().isEmpty()) return;
    setBusy(true);
    QPointer<PermissionsController> controller = controller_;
    admin::RoleInput input{.name = name_->text(), .description = description_->text()};
    // The user can close the dialog while the role is being written, and closing deletes it. The
    // QPointer then becomes null instead of dangling.
    QPointer<CreateRoleDialog> self(this);
    runScreenTask(
        this,
        [controller, input, self](ScreenScope& scope) -> QCoro::Task<void> {
            if (!controller) co_return;
            // The callback given to attempt ends the busy state after a failure, so the user can
            // try again with the text still in the fields. It tests self because the dialog may be
            // closed by then.
            QCoro::Task<std::optional<db::BusinessRole>> creating =
                scope.attempt(controller->createRole(input), [self] {
                    if (self) self->setBusy(false);
                });
            std::optional<db::BusinessRole> role = co_await std::move(creating);
            // Has to stay between the co_await and the lines below, which use self without a null
            // test.
            scope.ensureShown();
            self->setBusy(false);
            // A task that ends without a role leaves the dialog open with its input.
            if (role) self->accept();
        },
        ScreenTaskOptions{.failurePrefix = tr("Failed to create role: ")});
}

}  // namespace vx
