#pragma once

// Where the manufacturing workspace mounts the pages of the orders: the
// operations page (manufacture, unbuild and scrap orders) and the dialog that
// changes an order's bags. The workspace calls these alone, so the orders'
// own screens take their place here without a change to the workspace.

#include "core/providers/provider_container.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vx::mfg {

// Opens the product detail of a finished product over the workspace, for an
// order or without one.
using OpenProductDetail = std::function<void(const QString& productId, const std::optional<QString>& orderId)>;

// What the workspace hands the operations page.
struct OperationsPageContext {
    QString operationType;  // "manufacture", "unbuild" or "scrap"
    QString search;         // the workspace's search text
    std::function<void(const QString&)> onSearch;
    OpenProductDetail openProductDetail;
};

// The operations page of the workspace.
QWidget* makeOperationsPage(ProviderContainer& container, const OperationsPageContext& context, QWidget* parent);

// Opens the dialog that changes the bags of the order (from the product
// detail's bags button and tile).
void openBagQuantityDialog(ProviderContainer& container, const QString& orderId, QWidget* parent);

}  // namespace vx::mfg
