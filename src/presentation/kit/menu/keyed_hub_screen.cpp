/*
 * Shows a heading and a grid of menu tiles that are built anew whenever something they depend on
 * changes. Session changes, permission changes and crossing the narrow width all lead to
 * rebuild(), which discards the old header and grid, reads the current state from the container
 * and inserts new ones into the same column.
 */
#include "presentation/kit/menu/keyed_hub_screen.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/shell/shell_paths.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/page_scroll_area.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace vx {

KeyedHubScreen::KeyedHubScreen(ProviderContainer& container, KeyedHubTexts texts, HubEntries entries,
                               QWidget* parent)
    : QWidget(parent), container_(container), texts_(std::move(texts)), entries_(std::move(entries)) {
    setObjectName(texts_.screenName);
    column_ = fillWithPageColumn(this);

    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &KeyedHubScreen::rebuild);
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &KeyedHubScreen::rebuild);
    narrow_ = shell::isNarrowWidth(windowWidth());
    rebuild();
}

// The layout follows the width of the whole window, not of this widget, which may fill just a part
// of it.
int KeyedHubScreen::windowWidth() const { return window() ? window()->width() : width(); }

void KeyedHubScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses the limit, so that dragging the window's edge does not
    // recreate the tiles at each step.
    if (shell::isNarrowWidth(windowWidth()) != narrow_) rebuild();
}

void KeyedHubScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen may have been built before it was placed in its final window, so the width is
    // checked again when it is shown.
    if (shell::isNarrowWidth(windowWidth()) != narrow_) rebuild();
}

void KeyedHubScreen::rebuild() {
    narrow_ = shell::isNarrowWidth(windowWidth());
    const int side = narrow_ ? 16 : 24;
    column_->setContentsMargins(side, 8, side, 32);
    // Hiding takes the old widgets out of the layout's space at once, while deleteLater() keeps
    // them alive until control returns to the event loop, in case one of them is still handling an
    // event.
    for (QWidget* old : {static_cast<QWidget*>(header_.data()), static_cast<QWidget*>(grid_)}) {
        if (!old) continue;
        old->hide();
        old->deleteLater();
    }
    // Cleared here because the early return below for an empty list would otherwise leave grid()
    // pointing at a widget due for deletion.
    grid_ = nullptr;

    auto* header = new QWidget(column_->parentWidget());
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(0, narrow_ ? 0 : 12, 0, narrow_ ? 16 : 24);
    lines->setSpacing(6);
    QLabel* title = themedLabel(texts_.title, narrow_ ? "titleLarge" : "heading", header);
    QFont big = title->font();
    big.setPixelSize(narrow_ ? 22 : 28);
    big.setBold(true);
    title->setFont(big);
    lines->addWidget(title);
    if (!narrow_) lines->addWidget(themedLabel(texts_.subtitle, "muted", header));
    header_ = header;
    column_->insertWidget(0, header);

    const PermissionKeys keys = currentPermissionKeys(container_);
    std::vector<MenuEntry> entries = entries_(container_.read(sessionProvider).value(), keys);
    if (entries.empty()) return;
    // The callback captures the container rather than the screen, so it does not depend on this
    // page, which the navigation may replace.
    ProviderContainer* holder = &container_;
    grid_ = new AppMenuGrid(std::move(entries),
                            [holder](const QString& path) { holder->read(appRouterProvider).go(path); },
                            column_->parentWidget());
    grid_->setObjectName(texts_.gridName);
    column_->insertWidget(1, grid_);
}

}  // namespace vx
