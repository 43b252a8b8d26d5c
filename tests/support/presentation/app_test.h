#pragma once

// A provider container for the whole application over a test's own database:
// an in-memory keychain, the REST client on the loopback server, a
// connectivity the test sets (offline until told), a clock the test moves,
// no logo download and a guided tour that waits to be asked.

#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/provider_container.h"
#include "core/platform/secure_store.h"

#include "database_test.h"
#include "manual_clock.h"
#include "test_server.h"

#include <memory>

namespace vx::tour {
class TourController;
}

namespace vx::test {

class AppContainerTest : public DatabaseTest {
protected:
    void SetUp() override;
    // Waits for a synchronisation still running, which must not outlive its engine.
    void TearDown() override;

    // A fresh token pair from the server, stored as a sign-in would.
    void storeTokens();
    // Waits until the stored session (none) has been read.
    void waitForSessionLoaded();
    // Gives another container the same database, keychain, server,
    // connectivity, clock and preferences, as a second start of the
    // application would find them; returns its tour.
    // With a feed, the container's connectivity is the application's own,
    // following that feed, instead of the test's `connectivity`.
    std::shared_ptr<tour::TourController> wire(ProviderContainer& target, ConnectivityFeed* feed = nullptr);

    TestServer server;
    ProviderContainer container;
    std::shared_ptr<MemorySecureStore> keychain;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<Connectivity> connectivity;
    // Every delay of the application waits on it: the splash, the
    // synchronisation after a session change, the update check, the second
    // connectivity reading, the sync button's check mark.
    std::shared_ptr<ManualClock> clock;
    // Preferences in the test's own folder; the first-time tour does not
    // start by itself unless a test turns it on.
    std::shared_ptr<tour::TourController> tour;
};

}  // namespace vx::test
