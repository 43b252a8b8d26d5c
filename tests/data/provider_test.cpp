/*
 * Checks that reading the database provider throws until a container overrides it, and then yields
 * the very object supplied.
 */
#include "data/local/app_database.h"

#include <gtest/gtest.h>

namespace vx {

TEST(DbProvider, ReadWithoutOverrideFailsWithOverrideInMain) {
    ProviderContainer container;
    try {
        container.read(db::dbProvider);
        // Reached only if the read returns normally, so a missing exception fails the test.
        FAIL() << "expected the read to fail";
    } catch (const UnimplementedError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Override in main()"));
    }
}

TEST(DbProvider, ReadWithOverrideGivesTheSameDatabase) {
    ProviderContainer container;
    auto database = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(QStringLiteral(":memory:")));
    container.overrideWith(db::dbProvider, database);
    // Compares addresses, so an equal copy of the database would not pass.
    EXPECT_EQ(&container.read(db::dbProvider), database.get());
    EXPECT_EQ(&container.read(db::dbProvider), &container.read(db::dbProvider));
}

}  // namespace vx
