// The payloads that the tables build for the sync queue: their keys, the
// order of the keys and the form of every kind of value.
#include "data/local/tables/schema_tables.h"

#include "core/utils/exceptions.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/manufacturing_orders_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vx::db {
namespace {

// Fixes the local time zone to three hours ahead of UTC without daylight
// saving, so that the local text of an instant is known.
class SyncPayloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        hadTz_ = std::getenv("TZ") != nullptr;
        if (hadTz_) oldTz_ = std::getenv("TZ");
        qputenv("TZ", "EAT-3");
        tzset();
    }
    void TearDown() override {
        if (hadTz_) qputenv("TZ", oldTz_); else qunsetenv("TZ");
        tzset();
    }

    const ManufacturingOrdersTable orders;
    const CustomersTable customers;

private:
    QByteArray oldTz_;
    bool hadTz_ = false;
};

TEST_F(SyncPayloadTest, RowGivesEveryNamedColumnInTheOrderGiven) {
    const ManufacturingOrder row{.id = "m1",
                                 .businessId = "b1",
                                 .reference = "MO-1",
                                 .isPriority = true,
                                 .quantity = 2.5,
                                 .durationMinutes = 90,
                                 .scheduledAt = QDateTime(QDate(2024, 5, 1), QTime(7, 30, 12, 345), Qt::UTC),
                                 .completedAt = std::nullopt,
                                 .notes = QStringLiteral("")};
    const auto payload = orders.payloadOf(row, {orders.scheduledAt(), orders.id(), orders.isPriority(), orders.quantity(),
                                                orders.durationMinutes(), orders.completedAt(), orders.notes(),
                                                orders.businessId()});
    EXPECT_EQ(payload.json().dump(),
              R"({"scheduled_at":"2024-05-01T10:30:12.345","id":"m1","is_priority":true,"quantity":2.5,)"
              R"("duration_minutes":90,"completed_at":null,"notes":"","business_id":"b1"})");
}

TEST_F(SyncPayloadTest, CompanionGivesItsPresentValuesOnly) {
    struct Case {
        const char* name;
        CustomersCompanion values;
        const char* expected;
    };
    const Case cases[] = {
        {"absent values are left out", CustomersCompanion{.id = "c1", .name = "Ann"}, R"({"id":"c1","name":"Ann"})"},
        {"a present NULL is null",
         CustomersCompanion{.id = "c1", .email = std::optional<QString>(), .isDeleted = false},
         R"({"id":"c1","email":null,"is_deleted":false})"},
        {"every value", CustomersCompanion{.id = "c1", .businessId = "b1", .name = "Ann",
                                           .email = QStringLiteral("ann@shop.test"), .phone = QStringLiteral("0700"),
                                           .isDeleted = true},
         R"({"id":"c1","business_id":"b1","name":"Ann","email":"ann@shop.test","phone":"0700","is_deleted":true})"},
        {"nothing present", CustomersCompanion{}, R"({})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto payload = customers.payloadOf(c.values, {customers.id(), customers.businessId(), customers.name(),
                                                            customers.email(), customers.phone(), customers.isDeleted()});
        EXPECT_EQ(payload.json().dump(), c.expected);
    }
}

// An amount goes out as the JSON number of its REAL, the same from a row and
// from a companion; a sum of awkward tenths is the number its digits say.
TEST_F(SyncPayloadTest, AmountsAreJsonNumbers) {
    const Money sum = Money::fromReal(0.1) + Money::fromReal(0.2);
    const Customer row{.id = "c1", .creditLimit = Money::fromWhole(1'000'000'000'000), .balance = sum};
    const CustomersCompanion values{.id = "c1", .creditLimit = Money::fromText(u"-2,500.75"), .balance = Money()};
    const auto rowPayload = customers.payloadOf(row, {customers.balance(), customers.creditLimit()});
    const auto companionPayload = customers.payloadOf(values, {customers.balance(), customers.creditLimit()});
    EXPECT_EQ(rowPayload.json().dump(), R"({"balance":0.3,"credit_limit":1000000000000.0})");
    EXPECT_EQ(companionPayload.json().dump(), R"({"balance":0.0,"credit_limit":-2500.75})");
    EXPECT_TRUE(rowPayload.json()["balance"].is_number_float());
    EXPECT_EQ(Money::fromJson(rowPayload.json()["balance"]), sum);
}

TEST_F(SyncPayloadTest, OnlyTheTablesOwnColumnsAreTaken) {
    // A column of an aliased table object is still the table's column.
    const CustomersTable aliased = customers.createAlias(QStringLiteral("c"));
    const CustomersCompanion values{.id = "c1", .name = "Ann"};
    EXPECT_EQ(customers.payloadOf(values, {aliased.name()}).json().dump(), R"({"name":"Ann"})");

    try {
        customers.payloadOf(values, {customers.id(), orders.id()});
        ADD_FAILURE() << "a column of another table was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A payload of \"customers\" cannot hold the column \"id\" of another table"));
    }
}

}  // namespace
}  // namespace vx::db
