#include "presentation/kit/shell/app_shell.h"

#include "presentation/kit/app/update_dialog.h"
#include "presentation/kit/shell/shell_paths.h"
#include "presentation/kit/tour/tour_overlay.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/sync_button.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {

AppShell::AppShell(ProviderContainer& container, QWidget* parent) : QWidget(parent), state_(container) {
    setAccessibleName(QStringLiteral("Application shell"));

    header_ = new QWidget(this);
    header_->setProperty("vxRole", "card");
    header_->setAttribute(Qt::WA_StyledBackground);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(16, 10, 16, 10);
    headerRow->setSpacing(0);

    backBox_ = new QWidget(header_);
    auto* backRow = new QHBoxLayout(backBox_);
    backRow->setContentsMargins(0, 0, 0, 0);
    backRow->setSpacing(0);
    back_ = new QPushButton(backBox_);
    back_->setProperty("vxRole", "backPill");
    back_->setIconSize(QSize(16, 16));
    back_->setCursor(Qt::PointingHandCursor);
    connect(back_, &QPushButton::clicked, &state_, &ShellState::goBack);
    backRow->addWidget(back_);
    // The gap to the badge: a spacer turns with the row in right to left,
    // where a margin would stay on the far side.
    backRow->addSpacing(12);
    headerRow->addWidget(backBox_);

    initials_ = new QLabel(header_);
    initials_->setProperty("vxRole", "brandBadge");
    initials_->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(initials_);
    headerRow->addSpacing(10);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    name_ = new ElidedLabel(header_);
    name_->setProperty("textStyle", "titleMedium");
    title_ = new ElidedLabel(header_);
    title_->setProperty("textStyle", "bodySmall");
    texts->addWidget(name_);
    texts->addWidget(title_);
    headerRow->addLayout(texts, 1);

    sync_ = new SyncIconButton(container, header_);
    headerRow->addWidget(sync_);

    content_ = new QStackedWidget(this);

    bottomNav_ = new QWidget(this);
    bottomNav_->setProperty("vxRole", "navGradient");
    bottomNav_->setAttribute(Qt::WA_StyledBackground);
    bottomNav_->setFixedHeight(62);
    bottomNav_->setAccessibleName(QStringLiteral("Main navigation"));
    // The destinations are the page tabs of one tab list, the current one selected.
    setAccessibleRole(bottomNav_, QAccessible::PageTabList);
    auto* navRow = new QHBoxLayout(bottomNav_);
    navRow->setContentsMargins(0, 0, 0, 0);
    navRow->setSpacing(0);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (std::size_t i = 0; i < shell::kMobileDestinations.size(); ++i) {
        auto* button = new QToolButton(bottomNav_);
        const QString label = QString::fromLatin1(shell::kMobileDestinations[i].label);
        button->setText(label);
        button->setAccessibleName(label);
        button->setCheckable(true);
        setAccessibleRole(button, QAccessible::PageTab);
        button->setAutoRaise(true);
        // White when selected, half-transparent white otherwise.
        button->setIcon(appIcon(shell::kMobileDestinations[i].icon, Qt::white, QColor(255, 255, 255, 128), 24));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        group->addButton(button, int(i));
        navRow->addWidget(button);
        destinations_.append(button);
    }
    // A destination is chosen by a click, the keyboard or a screen reader's
    // toggle; a click on the current one goes back to its first page. The
    // shell's own refresh checks the current one, which changes nothing.
    connect(group, &QButtonGroup::idToggled, &state_, [this](int id, bool on) {
        if (on && id != state_.mobileIndex()) state_.selectDestination(id);
    });
    connect(group, &QButtonGroup::idClicked, &state_, &ShellState::selectDestination);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(content_, 1);
    column->addWidget(bottomNav_);

    // Over the header and the pages: the update offer, then the tour on top.
    new UpdateDialog(container, this);
    tourOverlay_ = new AppTourOverlay(container, this);

    connect(&state_, &ShellState::changed, this, &AppShell::refresh);
    refresh();
}

QToolButton* AppShell::destinationButton(int index) const {
    return index >= 0 && index < destinations_.size() ? destinations_.at(index) : nullptr;
}

bool AppShell::showsBackControl() const { return !backBox_->isHidden(); }

void AppShell::showContent(QWidget* page) {
    if (content_->indexOf(page) < 0) content_->addWidget(page);
    content_->setCurrentWidget(page);
    refresh();
}

void AppShell::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) refresh();
}

void AppShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (shell::isNarrowWidth(width()) != narrow_) refresh();
}

void AppShell::refresh() {
    narrow_ = shell::isNarrowWidth(width());
    const QString name = state_.businessName();
    name_->setFullText(name);
    title_->setFullText(state_.sceneTitle());
    initials_->setText(state_.businessInitials());
    const int badge = narrow_ ? 32 : 36;
    initials_->setFixedSize(badge, badge);

    // The arrow points to where the reader came from: right in right to left.
    back_->setIcon(appIcon(readingArrow(true, layoutDirection()), Qt::white, 16));
    const QString backText = state_.backLabel();
    back_->setText(backText);
    back_->setAccessibleName(shell::backName(state_.path()));
    backBox_->setVisible(!narrow_ && state_.showsBack());

    bottomNav_->setVisible(narrow_);
    if (QToolButton* selected = destinationButton(state_.mobileIndex())) selected->setChecked(true);
}

}  // namespace vx
