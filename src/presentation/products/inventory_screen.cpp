/*
 * Shows the inventory hub and keeps its cards in step with the session, the permission keys and
 * the number of waiting requests. The controller emits changed() when one of these moves, and the
 * screen answers by asking for the areas again and building a new grid. The count is read in a
 * coroutine, so the page need not wait for it and is rebuilt if the result differs from the number
 * it had.
 */
#include "presentation/products/inventory_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/menu/hub_page.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "services/auth/permissions.h"
#include "services/kit/branch_requests.h"

#include <QVBoxLayout>

#include <utility>

namespace vx {

InventoryHubController::InventoryHubController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    auto& session = container_.read(sessionProvider);
    connect(&session, &ValueNotifierBase::changed, this, [this] {
        recount();
        // Emitted here as well because the areas depend on the session itself, while recount()
        // stays silent when the number is the same.
        emit changed();
    });
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &InventoryHubController::changed);
    recount();
}

std::vector<InventoryArea> InventoryHubController::areas() const {
    const PermissionKeys keys = currentPermissionKeys(container_);
    return visibleInventoryAreas(container_.read(sessionProvider).value(), keys, pendingRequests());
}

void InventoryHubController::open(const QString& path) { container_.read(appRouterProvider).go(path); }

void InventoryHubController::recount() {
    // Numbers the request: if run 2 ends after run 3 has begun, it no longer matches countRun_ and
    // is dropped, so a late answer for an earlier session cannot overwrite the current one.
    const int run = ++countRun_;
    // Takes everything as parameters, which the coroutine keeps in its own frame across the wait;
    // captures would belong to the lambda object.
    auto count = [](QPointer<InventoryHubController> self, db::AppDatabase* database,
                    std::optional<AppSession> session, int run) -> QCoro::Task<void> {
        std::optional<qint64> value;
        try {
            value = co_await pendingRequestCount(*database, std::move(session));
        } catch (...) {
            value.reset();  // the label then reads "Orders"
        }
        // The controller may have been destroyed during the wait, which leaves the QPointer null.
        if (!self || self->countRun_ != run) co_return;
        if (self->pending_ == value) co_return;
        self->pending_ = value;
        emit self->changed();
    };
    QPointer<InventoryHubController> self(this);
    db::AppDatabase* database = &container_.read(db::dbProvider);
    std::optional<AppSession> session = container_.read(sessionProvider).value();
    runScreenTask(this, [count, self, database, session, run](ScreenScope&) -> QCoro::Task<void> {
        co_await count(self, database, session, run);
    });
}

InventoryScreen::InventoryScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), controller_(new InventoryHubController(container, this)) {
    setObjectName(QStringLiteral("inventoryScreen"));
    content_ = buildHubPage(this, QStringLiteral("inventoryPage"), QStringLiteral("INVENTORY WORKSPACE"),
                            QStringLiteral("What would you like to manage?"),
                            QStringLiteral("Choose an area to manage products and stock records."));
    content_->addStretch(1);

    connect(controller_, &InventoryHubController::changed, this, &InventoryScreen::rebuild);
    rebuild();
}

void InventoryScreen::rebuild() {
    std::vector<MenuEntry> entries;
    for (const InventoryArea& area : controller_->areas())
        entries.push_back(MenuEntry{QColor::fromRgba(area.color), area.icon, area.label, area.path, area.sub});
    // Deletion waits for the event loop, in case a card of the old grid is still handling a click,
    // while the pointer is cleared now so that grid() no longer returns it.
    if (grid_) grid_->deleteLater();
    grid_ = nullptr;
    if (entries.empty()) return;
    QPointer<InventoryHubController> controller(controller_);
    grid_ = new AppMenuGrid(std::move(entries),
                            [controller](const QString& path) {
                                if (controller) controller->open(path);
                            },
                            content_->parentWidget());
    grid_->setObjectName(QStringLiteral("inventoryAreas"));
    // Goes in before the trailing stretch, which keeps the cards at the top of the page.
    content_->insertWidget(content_->count() - 1, grid_);
}

}  // namespace vx
