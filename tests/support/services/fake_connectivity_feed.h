#pragma once

// A connectivity source the test feeds by hand, in place of the platform's.

#include "services/sync/connectivity.h"

#include <optional>

namespace vx::test {

class FakeConnectivityFeed : public ConnectivityFeed {
public:
    explicit FakeConnectivityFeed(std::optional<bool> current = std::nullopt) : current_(current) {}

    std::optional<bool> current() const override { return current_; }

    // A new reading, as the platform would announce it.
    void deliver(bool online) {
        current_ = online;
        emit reading(online);
    }

private:
    std::optional<bool> current_;
};

}  // namespace vx::test
