#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "presentation/kit/menu/menu_state.h"
#include "services/auth/permissions.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace vx {

class AppMenuGrid;

// What a hub screen shows above its tiles, and the names tests find it by.
struct KeyedHubTexts {
    QString screenName;  // the screen's object name
    QString title;
    QString subtitle;    // shown on wide windows only
    QString gridName;    // the grid's object name
};

// The entries of a hub that a session with those permission keys may open.
using HubEntries = std::function<std::vector<MenuEntry>(const std::optional<AppSession>&, const PermissionKeys&)>;

// A hub screen: a title, a subtitle and a tile for each entry the user may
// open. The tiles follow the session and the user's permission keys; a tile
// replaces the current page with its screen. Narrow windows get a larger
// title without the subtitle.
class KeyedHubScreen : public QWidget {
    Q_OBJECT
public:
    KeyedHubScreen(ProviderContainer& container, KeyedHubTexts texts, HubEntries entries, QWidget* parent = nullptr);

    AppMenuGrid* grid() const { return grid_; }
    bool isNarrow() const { return narrow_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    int windowWidth() const;

    ProviderContainer& container_;
    KeyedHubTexts texts_;
    HubEntries entries_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> header_;
    AppMenuGrid* grid_ = nullptr;
    bool narrow_ = false;
};

}  // namespace vx
