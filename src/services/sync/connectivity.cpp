#include "services/sync/connectivity.h"

#include <QNetworkInformation>

namespace vx {

void Connectivity::setOnline(bool online) {
    if (online == online_) return;
    const bool previous = online_;
    online_ = online;
    emit onlineChanged(previous, online_);
}

std::shared_ptr<Connectivity> makePlatformConnectivity() {
    auto connectivity = std::make_shared<Connectivity>();
    if (!QNetworkInformation::loadDefaultBackend() || !QNetworkInformation::instance() ||
        !QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability)) {
        connectivity->setOnline(true);
        return connectivity;
    }
    auto* info = QNetworkInformation::instance();
    auto apply = [c = connectivity.get()](QNetworkInformation::Reachability r) {
        // Online: any reachability but none at all. An unknown state counts as online.
        c->setOnline(r != QNetworkInformation::Reachability::Disconnected);
    };
    apply(info->reachability());
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, connectivity.get(), apply);
    return connectivity;
}

const Provider<Connectivity> isOnlineProvider{"isOnlineProvider",
                                              [](ProviderContainer&) { return makePlatformConnectivity(); }};

}  // namespace vx
