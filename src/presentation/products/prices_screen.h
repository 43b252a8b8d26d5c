#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/menu/menu_state.h"

#include <QWidget>

#include <vector>

namespace vx {

class AppMenuGrid;

// The entry page of pricing: the price list and the tier management.
class PricesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PricesScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // The two entries, in menu order.
    static std::vector<MenuEntry> entries();
    AppMenuGrid* grid() const { return grid_; }

private:
    AppMenuGrid* grid_ = nullptr;
};

}  // namespace vx
