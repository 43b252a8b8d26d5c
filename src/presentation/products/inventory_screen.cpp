#include "presentation/products/inventory_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/detached_task.h"
#include "data/local/app_database.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "services/auth/permissions.h"
#include "services/pos/branch_order_lists.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace vx {

InventoryHubController::InventoryHubController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    auto& session = container_.read(sessionProvider);
    connect(&session, &ValueNotifierBase::changed, this, [this] {
        recount();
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
    const int run = ++countRun_;
    auto count = [](QPointer<InventoryHubController> self, db::AppDatabase* database,
                    std::optional<AppSession> session, int run) -> QCoro::Task<void> {
        std::optional<qint64> value;
        try {
            value = co_await pendingRequestCount(*database, std::move(session));
        } catch (...) {
            value.reset();  // the label then reads "Orders"
        }
        if (!self || self->countRun_ != run) co_return;
        if (self->pending_ == value) co_return;
        self->pending_ = value;
        emit self->changed();
    };
    runDetached(count(QPointer<InventoryHubController>(this), &container_.read(db::dbProvider),
                      container_.read(sessionProvider).value(), run),
                QStringLiteral("The inventory hub's pending branch orders"));
}

namespace {

QLabel* hubText(const QString& text, const char* name, const QString& css, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(css);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

InventoryScreen::InventoryScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), controller_(new InventoryHubController(container, this)) {
    setObjectName(QStringLiteral("inventoryScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("inventoryPage"));
    page->setStyleSheet(QStringLiteral("#inventoryPage { background: #F8FAFC; }"));
    scroll->setWidget(page);
    content_ = new QVBoxLayout(page);
    content_->setContentsMargins(24, 24, 24, 24);
    content_->setSpacing(6);

    auto* caption = hubText(QStringLiteral("INVENTORY WORKSPACE"), "caption",
                            QStringLiteral("color: #4F46E5; font-size: 11pt; font-weight: 800; letter-spacing: 1.2px;"),
                            page);
    content_->addWidget(caption);
    content_->addWidget(hubText(QStringLiteral("What would you like to manage?"), "title",
                                QStringLiteral("font-size: 28pt; font-weight: 800; color: #0F172A;"), page));
    content_->addWidget(hubText(QStringLiteral("Choose an area to manage products and stock records."), "subtitle",
                                QStringLiteral("font-size: 15pt; color: #64748B;"), page));
    content_->addSpacing(18);
    content_->addStretch(1);

    connect(controller_, &InventoryHubController::changed, this, &InventoryScreen::rebuild);
    rebuild();
}

void InventoryScreen::rebuild() {
    std::vector<MenuEntry> entries;
    for (const InventoryArea& area : controller_->areas())
        entries.push_back(MenuEntry{QColor::fromRgba(area.color), area.icon, area.label, area.path, area.sub});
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
    content_->insertWidget(content_->count() - 1, grid_);
}

}  // namespace vx
