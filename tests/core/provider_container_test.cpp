// The provider container: objects made on first read, overrides before it.
#include "core/providers/provider_container.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct Counter {
    int value = 0;
};

const Provider<Counter> counterProvider{"counterProvider",
                                       [](ProviderContainer&) { return std::make_shared<Counter>(Counter{1}); }};

TEST(ProviderContainer, OverrideBeforeTheFirstReadServesEveryRead) {
    ProviderContainer container;
    container.overrideWith(counterProvider, std::make_shared<Counter>(Counter{7}));
    // A second override before any read replaces the first.
    auto fixed = std::make_shared<Counter>(Counter{8});
    container.overrideWith(counterProvider, fixed);
    EXPECT_EQ(&container.read(counterProvider), fixed.get());
    EXPECT_EQ(container.read(counterProvider).value, 8);
}

TEST(ProviderContainer, OverrideAfterTheFirstReadThrowsAndKeepsTheObject) {
    ProviderContainer container;
    Counter& first = container.read(counterProvider);
    try {
        container.overrideWith(counterProvider, std::make_shared<Counter>(Counter{7}));
        FAIL() << "expected the late override to fail";
    } catch (const ProviderOverrideError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("counterProvider"))) << e.message().toStdString();
    }
    // Every reader keeps the object it was given.
    EXPECT_EQ(&container.read(counterProvider), &first);
    EXPECT_EQ(container.read(counterProvider).value, 1);
}

}  // namespace
}  // namespace vx
