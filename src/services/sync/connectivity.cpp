/*
 * Turns the platform's reachability into one online flag and announces its changes. Readings reach
 * the flag by two paths, the feed's signal and one queued look at its current state after
 * follow(); both end in setOnline(), which drops repeats.
 */
#include "services/sync/connectivity.h"

#include <QMetaObject>
#include <QNetworkInformation>
#include <QPointer>

namespace vx {

namespace {

bool isOnline(QNetworkInformation::Reachability r) {
    // Online: any reachability but none at all. An unknown state counts as online.
    return r != QNetworkInformation::Reachability::Disconnected;
}

class PlatformFeed : public ConnectivityFeed {
public:
    PlatformFeed() {
        // The backend has to be loaded first: instance() is null until one is.
        if (!QNetworkInformation::loadDefaultBackend() || !QNetworkInformation::instance() ||
            !QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability)) {
            return;  // no backend: always online
        }
        info_ = QNetworkInformation::instance();
        connect(info_, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability r) { emit reading(isOnline(r)); });
    }

    std::optional<bool> current() const override { return info_ ? isOnline(info_->reachability()) : true; }

private:
    QPointer<QNetworkInformation> info_;
};

}  // namespace

std::shared_ptr<ConnectivityFeed> makePlatformConnectivityFeed() { return std::make_shared<PlatformFeed>(); }

void Connectivity::setOnline(bool online) {
    // The flag starts as false, so a first reading of offline announces nothing.
    if (online == online_) return;
    const bool previous = online_;
    // Stored before the signal, so a slot that calls isOnline() already sees the new value.
    online_ = online;
    emit onlineChanged(previous, online_);
}

void Connectivity::follow(ConnectivityFeed& feed) {
    // Without this, the former feed's readings would go on changing the flag.
    if (feed_) disconnect(feed_.data(), nullptr, this, nullptr);
    feed_ = &feed;
    connect(&feed, &ConnectivityFeed::reading, this, &Connectivity::setOnline);
    QMetaObject::invokeMethod(
        this,
        [this, followed = &feed] {
            // Only the address is compared before any use of `followed`: feed_ turns null when the
            // feed is destroyed, so a dead feed is not called.
            if (followed != feed_) return;  // another feed meanwhile, or none
            // Read now, not when follow() ran, so a change signalled in between is not undone by
            // an older reading. An empty reading leaves the flag as it is.
            if (const std::optional<bool> now = followed->current()) setOnline(*now);
        },
        Qt::QueuedConnection);
}

const Provider<ConnectivityFeed> connectivityFeedProvider{
    "connectivityFeedProvider", [](ProviderContainer&) { return makePlatformConnectivityFeed(); }};

const Provider<Connectivity> isOnlineProvider{"isOnlineProvider", [](ProviderContainer& c) {
                                                  auto connectivity = std::make_shared<Connectivity>();
                                                  connectivity->follow(c.read(connectivityFeedProvider));
                                                  return connectivity;
                                              }};

}  // namespace vx
