#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/shell/business_name_follower.h"

#include <QObject>
#include <QString>

namespace vx {

class AppRouter;

// What the shell shows for the router's current shell page: the area title,
// the back control's text and target, the selected bottom destination and
// the business name. Starts a synchronisation when the device comes back online.
class ShellState : public QObject {
    Q_OBJECT
public:
    explicit ShellState(ProviderContainer& container, QObject* parent = nullptr);

    // The current location's path (without its query).
    QString path() const;
    QString sceneTitle() const;
    QString backLabel() const;
    QString parentRoute() const;
    int mobileIndex() const;
    // The wide header shows a back control on every page but the menu itself.
    bool showsBack() const;
    // Never empty: "Your Business" when no usable name is known.
    QString businessName() const;
    QString businessInitials() const;

    // Pops the current page when the router can, else goes to the parent route.
    void goBack();
    // Replaces the location with the bottom destination's path.
    void selectDestination(int index);

signals:
    void changed();

private:
    void onOnlineChanged(bool previous, bool current);

    ProviderContainer& container_;
    AppRouter& router_;
    BusinessNameFollower name_;
};

}  // namespace vx
