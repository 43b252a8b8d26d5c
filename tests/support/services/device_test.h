#pragma once

// One device for the tests of the services and the screens: its own database,
// an in-memory keychain, the REST client on the loopback server, a
// connectivity the test sets (offline until told) and a clock the test moves,
// all in the device's provider container.

#include "core/providers/secure_store.h"
#include "core/providers/provider_container.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"

#include "database_test.h"
#include "manual_clock.h"
#include "test_server.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace vx::test {

class DeviceTest : public DatabaseTest {
protected:
    void SetUp() override;
    // Waits for a synchronisation still running, which must not outlive its engine.
    void TearDown() override;

    // Where the REST client sends its requests: the loopback server, unless a
    // test stands for a server that cannot be reached.
    virtual QUrl apiUrl() const { return server.baseUrl(); }
    // The source of connectivity readings that the device's container follows
    // with the application's own connectivity; none: the test sets `connectivity`.
    virtual ConnectivityFeed* connectivityFeed() { return nullptr; }

    // Gives another container this device's database, keychain, REST client,
    // connectivity and clock. With a feed, the container's connectivity is the
    // application's own, following that feed, instead of `connectivity`.
    void wire(ProviderContainer& target, ConnectivityFeed* feed = nullptr);

    // A user of the device, as an earlier registration or sign-in left it
    // (the business is added too when it is missing).
    void addLocalUser(const QString& email, const QString& password, const QString& role = QStringLiteral("admin"),
                      std::optional<QString> branchId = QStringLiteral("br-local"),
                      const QString& businessId = QStringLiteral("biz-1"));
    // The server's account of Ann, a manager of business "biz-1" at branch
    // "br-server", under `email`.
    static TestServer::Account serverAccount(const QString& email, const QString& password);
    // A fresh token pair from the server, stored as a sign-in would.
    void storeTokens();
    // Waits until the stored session has been read.
    void waitForSessionLoaded();

    TestServer server;
    ProviderContainer container;
    std::shared_ptr<MemorySecureStore> keychain;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<Connectivity> connectivity;
    // Every delay of the application waits on it.
    std::shared_ptr<ManualClock> clock;
};

}  // namespace vx::test
