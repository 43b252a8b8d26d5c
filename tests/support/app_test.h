#pragma once

// A provider container for the whole application over a test's own database:
// an in-memory keychain, the REST client on the loopback server, a
// connectivity the test sets (offline until told) and no logo download.

#include "core/network/api_client.h"
#include "core/network/connectivity.h"
#include "core/providers/provider_container.h"
#include "core/services/secure_store.h"

#include "test_server.h"
#include "test_support.h"

#include <memory>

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

    TestServer server;
    ProviderContainer container;
    std::shared_ptr<MemorySecureStore> keychain;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<Connectivity> connectivity;
};

}  // namespace vx::test
