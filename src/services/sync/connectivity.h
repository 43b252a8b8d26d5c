#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"

#include <QObject>

namespace vx {

// Whether the device has a network connection. The platform's notifications
// feed it; tests set it by hand.
class Connectivity : public QObject {
    Q_OBJECT
public:
    bool isOnline() const { return online_; }
    // A new reading; announced only when it changes the flag.
    void setOnline(bool online);

signals:
    void onlineChanged(bool previous, bool current);

private:
    bool online_ = false;
};

// Follows QNetworkInformation. Where the platform has no connectivity backend
// at all, the device counts as online and the requests themselves tell.
std::shared_ptr<Connectivity> makePlatformConnectivity();

// The device's connectivity.
extern const Provider<Connectivity> isOnlineProvider;

}  // namespace vx
