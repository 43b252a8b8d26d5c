/*
 * Adds the application's own parts, an empty logo address and a guided tour with auto-start off,
 * to the containers DeviceTest wires.
 */
#include "app_test.h"

#include "presentation/kit/widgets/network_image.h"
#include "presentation/kit/tour/tour_controller.h"

namespace vx::test {

void AppContainerTest::SetUp() {
    // The base wires the container with its own wire(), which is not virtual, so the application's
    // parts are added here afterwards.
    DeviceTest::SetUp();
    tour = wireApplicationParts(container);
}

std::shared_ptr<tour::TourController> AppContainerTest::wire(ProviderContainer& target, ConnectivityFeed* feed) {
    DeviceTest::wire(target, feed);
    return wireApplicationParts(target);
}

std::shared_ptr<tour::TourController> AppContainerTest::wireApplicationParts(ProviderContainer& target) {
    target.overrideWith(productLogoUrlProvider, std::make_shared<QUrl>());
    auto guide = std::make_shared<tour::TourController>(target, tempPath() + QStringLiteral("/preferences.ini"));
    guide->setAutoStartEnabled(false);
    target.overrideWith(tour::tourControllerProvider, guide);
    return guide;
}

}  // namespace vx::test
