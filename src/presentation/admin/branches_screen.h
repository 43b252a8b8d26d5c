#pragma once

#include "core/providers/provider_container.h"

#include <QWidget>

namespace vx {

class AppMenuGrid;

// The business-management hub: the way to the branches, the users and the
// departments. Each target's own guard decides whether it opens.
class BranchesScreen : public QWidget {
    Q_OBJECT
public:
    explicit BranchesScreen(ProviderContainer& container, QWidget* parent = nullptr);

    AppMenuGrid* grid() const { return grid_; }

private:
    AppMenuGrid* grid_ = nullptr;
};

}  // namespace vx
