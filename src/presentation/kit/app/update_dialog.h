#pragma once

#include "core/providers/provider_container.h"

#include <QWidget>

namespace vx {

// The place over the shell's pages where an update will be offered. The
// application does not update itself yet, so it follows the update state
// and takes no room and no input, whatever the state.
class UpdateDialog : public QWidget {
    Q_OBJECT
public:
    explicit UpdateDialog(ProviderContainer& container, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {0, 0}; }
};

}  // namespace vx
