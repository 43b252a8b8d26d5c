#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/menu/main_menu.h"
#include "services/products/inventory_hub.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace vx {


// What the inventory hub shows: the areas the signed-in user may open, the
// branch orders' label with the count of waiting requests (0 while it loads
// or when it could not be read). Follows the session and the permission keys.
class InventoryHubController : public QObject {
    Q_OBJECT
public:
    explicit InventoryHubController(ProviderContainer& container, QObject* parent = nullptr);

    std::vector<InventoryArea> areas() const;
    qint64 pendingRequests() const { return pending_.value_or(0); }
    // Replaces the current location with the area's path.
    void open(const QString& path);

signals:
    void changed();

private:
    void recount();

    ProviderContainer& container_;
    std::optional<qint64> pending_;
    int countRun_ = 0;
};

// The entry page of products and stock: a heading and one card per area.
class InventoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit InventoryScreen(ProviderContainer& container, QWidget* parent = nullptr);

    InventoryHubController& controller() const { return *controller_; }
    AppMenuGrid* grid() const { return grid_; }

private:
    void rebuild();

    InventoryHubController* controller_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QPointer<AppMenuGrid> grid_;
};

}  // namespace vx
