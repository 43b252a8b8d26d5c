// The customer write over a real database file and a real synchronisation
// engine talking to the loopback server.
#include "services/kit/customer_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_notifier.h"

#include "device_test.h"
#include "test_server.h"

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;
using json = nlohmann::ordered_json;

// Base for tests that start online, with tokens stored but no session saved by the fixture itself.
// A test that needs a signed-in user calls signIn(), so leaving the call out gives the signed-out
// case.
class CustomerServiceTest : public test::DeviceTest {
protected:
    // The base SetUp has to come first, because connectivity is dereferenced straight after it.
    // The session load is awaited last, so that neither signIn() nor create() runs while it is
    // still going on.
    void SetUp() override {
        DeviceTest::SetUp();
        connectivity->setOnline(true);
        storeTokens();
        waitForSessionLoaded();
    }

    // The ids "u1" and "b1" saved here are the ones the test later expects on the customer row and
    // on its queue row.
    void signIn() {
        runTask(container.read(sessionNotifierProvider)
                    .save(AppSession{.userId = "u1", .businessId = "b1", .name = "Jane", .email = "j@shop.test"}));
    }
    std::vector<db::Customer> customers() { return runTask(db->select(db->customers())); }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
};

// The json alias is ordered_json, which keeps keys in the order they were written. Comparing this
// vector therefore checks the order of the payload's keys as well as which keys are present.
std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// One input and its outcome. When failure is set the test returns before it reads name, phone,
// email, address or payloadKeys, so those stay empty in the failing cases.
struct CreateCase {
    const char* label;
    bool signedIn;
    NewCustomerInput input;
    std::optional<QString> failure;  // the failure's message; none: stored
    QString name;
    std::optional<QString> phone, email, address;
    std::vector<std::string> payloadKeys;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CreateCase.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.label; }

class CreateCustomerTest : public CustomerServiceTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateCustomerTest, StoresTheRowAndItsQueueRowTogetherOrNothing) {
    const CreateCase& c = GetParam();
    if (c.signedIn) signIn();

    std::optional<db::Customer> returned;
    std::optional<QString> failure;
    // Only Exception is turned into a message to compare. An exception of an unrelated type leaves
    // the body and GoogleTest reports it as a failure.
    try {
        returned = runTask(CustomerService(container).create(c.input));
    } catch (const Exception& e) {
        failure = e.message();
    }

    // Both sides are optional, so this one check covers a wrong message, a missing failure and an
    // unexpected one.
    EXPECT_EQ(failure, c.failure);
    if (c.failure) {
        EXPECT_TRUE(customers().empty());
        EXPECT_TRUE(queueRows().empty());
        return;
    }
    // ASSERT rather than EXPECT, since *returned is dereferenced below. The size checks before
    // front() stop the test for the same reason.
    ASSERT_TRUE(returned.has_value());
    const auto rows = customers();
    ASSERT_EQ(rows.size(), 1u);
    const db::Customer& row = rows.front();
    EXPECT_EQ(row, *returned);  // the caller gets the stored row
    EXPECT_EQ(row.businessId, QStringLiteral("b1"));
    EXPECT_EQ(row.name, c.name);
    EXPECT_EQ(row.phone, c.phone);
    EXPECT_EQ(row.email, c.email);
    EXPECT_EQ(row.address, c.address);
    EXPECT_EQ(row.branchId, std::nullopt);
    EXPECT_EQ(row.creditLimit, Money());
    EXPECT_EQ(row.balance, Money());
    EXPECT_FALSE(row.isDeleted);
    EXPECT_EQ(row.createdAt, row.updatedAt);
    EXPECT_EQ(row.createdAt, clock->now()) << "the time comes from the application's clock";

    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 1u);
    // The synced flag is not compared at this point, because the synchronisation started by the
    // write may already have set it.
    const db::SyncQueueData& q = queued.front();
    EXPECT_EQ(q.tableRef, QStringLiteral("customers"));
    EXPECT_EQ(q.actionType, QStringLiteral("create"));
    EXPECT_EQ(q.recordId, row.id);
    EXPECT_EQ(q.businessId, QStringLiteral("b1"));
    EXPECT_EQ(q.userId, QStringLiteral("u1"));
    const json payload = json::parse(q.payload.toStdString());
    // A blank optional has to be missing from the payload, not present as null. A phone of three
    // spaces gives the keys id, business_id, name, email and address.
    EXPECT_EQ(keysOf(payload), c.payloadKeys);
    EXPECT_EQ(payload["id"], row.id.toStdString());
    EXPECT_EQ(payload["name"], c.name.toStdString());
    for (const auto& item : payload.items()) EXPECT_TRUE(item.value().is_string()) << item.key();

    // The synchronisation started by the write delivers the change to the server.
    ASSERT_TRUE(waitUntil([&] { return queueRows().front().synced; }));
    // Read only after the queue row is marked synced, when the delivery has been made. Exactly one
    // change also rules out a second delivery up to then.
    ASSERT_EQ(server.appliedChanges.size(), 1u);
}

// The labels become part of the test names, so they may hold only letters and digits.
// "not-an-email" is expected back unchanged: the email is trimmed but its form is not checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateCustomerTest,
    ::testing::Values(
        CreateCase{"TrimmedNameAndBlankOptionalsAsNull", true, {"  Ann  ", "", "", ""}, std::nullopt, "Ann",
                   std::nullopt, std::nullopt, std::nullopt, {"id", "business_id", "name"}},
        CreateCase{"SpacesOnlyPhoneIsNullAndLeftOut", true, {"Bob", "   ", " bob@mail.test ", " Kampala Rd "},
                   std::nullopt, "Bob", std::nullopt, QString("bob@mail.test"), QString("Kampala Rd"),
                   {"id", "business_id", "name", "email", "address"}},
        CreateCase{"EveryFieldInPayloadOrder", true, {"Cara Mills", "+256 700 000", "not-an-email", "Plot 4"},
                   std::nullopt, "Cara Mills", QString("+256 700 000"), QString("not-an-email"), QString("Plot 4"),
                   {"id", "business_id", "name", "phone", "email", "address"}},
        CreateCase{"MissingName", true, {"   ", "0700", "", ""}, QString("Name is required"), "", {}, {}, {}, {}},
        CreateCase{"SignedOut", false, {"Ann", "", "", ""}, QString("Not logged in. Please log in again."), "", {},
                   {}, {}, {}}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vx
