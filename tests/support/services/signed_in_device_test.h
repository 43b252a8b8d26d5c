#pragma once

// A device with an administrator of business "b1" signed in, for the tests of
// services that act for the session; and the keys of a queued payload.

#include "core/providers/session_provider.h"
#include "device_test.h"
#include "session_builder.h"
#include "test_support.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vx::test {

class SignedInDeviceTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        signIn(anAdmin());
    }
    void signIn(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }
    void signOut() { runTask(container.read(sessionNotifierProvider).clear()); }
};

// The keys of a payload, in their order.
inline std::vector<std::string> payloadKeysOf(const nlohmann::ordered_json& payload) {
    std::vector<std::string> keys;
    for (const auto& item : payload.items()) keys.push_back(item.key());
    return keys;
}

}  // namespace vx::test
