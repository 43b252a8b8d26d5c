#pragma once

// A provider container for the whole application over a test's own device
// (database, in-memory keychain, the REST client on the loopback server, a
// connectivity the test sets and a clock the test moves), with no logo
// download and a guided tour that waits to be asked.

#include "device_test.h"

#include <memory>

namespace vx::tour {
class TourController;
}

namespace vx::test {

class AppContainerTest : public DeviceTest {
protected:
    void SetUp() override;

    // Gives another container the same database, keychain, server,
    // connectivity, clock and preferences, as a second start of the
    // application would find them; returns its tour.
    // With a feed, the container's connectivity is the application's own,
    // following that feed, instead of the test's `connectivity`.
    std::shared_ptr<tour::TourController> wire(ProviderContainer& target, ConnectivityFeed* feed = nullptr);
    // Preferences in the test's own folder; the first-time tour does not
    // start by itself unless a test turns it on.
    std::shared_ptr<tour::TourController> tour;

private:
    // No logo download and a tour that waits to be asked; gives the tour.
    std::shared_ptr<tour::TourController> wireApplicationParts(ProviderContainer& target);
};

}  // namespace vx::test
