#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace vx {

// Where the connectivity readings come from: the platform's notifications in
// the application, a hand-fed source in tests.
class ConnectivityFeed : public QObject {
    Q_OBJECT
public:
    // The reading at this moment; none while the source cannot tell yet.
    virtual std::optional<bool> current() const = 0;

signals:
    // Each later reading: online or not.
    void reading(bool online);
};

// Follows QNetworkInformation. Where the platform has no connectivity backend
// at all, it reads online and the requests themselves tell.
std::shared_ptr<ConnectivityFeed> makePlatformConnectivityFeed();

// Whether the device has a network connection: offline until the first
// reading. Tests set it by hand.
class Connectivity : public QObject {
    Q_OBJECT
public:
    bool isOnline() const { return online_; }
    // A new reading; announced only when it changes the flag.
    void setOnline(bool online);

    // Takes the feed's readings from now on. Its current reading is applied
    // on the next turn of the event loop, not at once: whoever made this
    // object (the automatic synchronisation above all) has connected by then
    // and hears of the first reading like of any later one.
    // The feed must outlive this object or follow() another feed first.
    void follow(ConnectivityFeed& feed);

signals:
    void onlineChanged(bool previous, bool current);

private:
    bool online_ = false;
    QPointer<ConnectivityFeed> feed_;
};

// The source of the device's readings; the platform's unless overridden.
extern const Provider<ConnectivityFeed> connectivityFeedProvider;

// The device's connectivity, following connectivityFeedProvider.
extern const Provider<Connectivity> isOnlineProvider;

}  // namespace vx
