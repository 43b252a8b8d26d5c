#pragma once

// A device with an administrator of business "b1" signed in, for the tests of
// services that act for the session; the keys of a queued payload; and the
// message of a refusal.

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/sync_queue_table.h"
#include "device_test.h"
#include "session_builder.h"
#include "test_support.h"

#include <nlohmann/json.hpp>

#include <functional>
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

    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
    // The queue holds exactly one change: `action` of `table` for `recordId`,
    // by user "u1" of "b1"; gives its payload, keyed by `keys` in that order.
    nlohmann::ordered_json onlyChange(const char* action, const char* table, const QString& recordId,
                                      const std::vector<std::string>& keys);
};

// The keys of a payload, in their order.
inline std::vector<std::string> payloadKeysOf(const nlohmann::ordered_json& payload) {
    std::vector<std::string> keys;
    for (const auto& item : payload.items()) keys.push_back(item.key());
    return keys;
}

// The message of the Exception the call throws, or "(no refusal)".
inline std::string refusalOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.message().toStdString();
    }
    return "(no refusal)";
}

inline nlohmann::ordered_json SignedInDeviceTest::onlyChange(const char* action, const char* table,
                                                             const QString& recordId,
                                                             const std::vector<std::string>& keys) {
    const auto queued = queueRows();
    EXPECT_EQ(queued.size(), 1u);
    if (queued.size() != 1) return nlohmann::ordered_json();
    EXPECT_EQ(queued[0].actionType, action);
    EXPECT_EQ(queued[0].tableRef, table);
    EXPECT_EQ(queued[0].recordId, recordId);
    EXPECT_EQ(queued[0].businessId, "b1");
    EXPECT_EQ(queued[0].userId, "u1");
    nlohmann::ordered_json payload = nlohmann::ordered_json::parse(queued[0].payload.toStdString());
    EXPECT_EQ(payloadKeysOf(payload), keys);
    return payload;
}

}  // namespace vx::test
