// The add-customer form over a real database file and a real synchronisation
// engine talking to the loopback server; the dialog itself offscreen.
#include "presentation/sales/add_customer_dialog.h"

#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/widgets/message_bar.h"
#include "services/sync/sync_notifier.h"

#include "test_server.h"
#include "app_test.h"
#include "test_support.h"

#include <QLineEdit>
#include <QPushButton>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;
using json = nlohmann::ordered_json;

// Every test works on a real store and queue, with the network reported as up so that a save can
// reach the test server. No one is signed in by the fixture itself, because some tests need a save
// without a session.
class AddCustomerTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        connectivity->setOnline(true);
        storeTokens();
        waitForSessionLoaded();
    }

    // The user and the business given here are the ones that the stored customer and its queue row
    // must carry.
    void signIn() {
        runTask(container.read(sessionNotifierProvider)
                    .save(AppSession{.userId = "u1", .businessId = "b1", .name = "Jane", .email = "j@shop.test"}));
    }
    std::vector<db::Customer> customers() { return runTask(db->select(db->customers())); }
    // Delivered changes remain in this table and are marked as synced, so a row here does not mean
    // that the change is still waiting.
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
};

// The ordered JSON type keeps the keys as they were written, so comparing this list checks their
// order as well as their presence.
std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// One save and what it must leave behind. The name, phone, email and address are those expected in
// the stored row after trimming, not those typed. In a failing case only the message counts, and
// the rest stays empty.
struct CreateCase {
    const char* label;
    bool signedIn;
    NewCustomerInput input;
    std::optional<QString> failure;  // the failure's message; none: stored
    QString name;
    std::optional<QString> phone, email, address;
    // The keys expected in the queued payload, in order. A field left blank has no key at all,
    // which is different from a key with a null value.
    std::vector<std::string> payloadKeys;
};

// A failing case prints as its name.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.label; }

class CreateCustomerTest : public AddCustomerTest, public ::testing::WithParamInterface<CreateCase> {};

// The customer and its queue row have to appear together. A customer without a queue row would
// never be sent, and a queue row without its customer would announce a change that was not stored.
TEST_P(CreateCustomerTest, StoresTheRowAndItsQueueRowTogetherOrNothing) {
    const CreateCase& c = GetParam();
    if (c.signedIn) signIn();

    std::optional<db::Customer> returned;
    std::optional<QString> failure;
    // A refused save comes out of the task as an exception. Its message is kept so that one
    // comparison serves both outcomes: no message for a success, the exact message for a failure.
    try {
        returned = runTask(AddCustomerController::create(container, c.input));
    } catch (const Exception& e) {
        failure = e.message();
    }

    EXPECT_EQ(failure, c.failure);
    // After a failure both tables must be empty, so neither half of the save may remain.
    if (c.failure) {
        EXPECT_TRUE(customers().empty());
        EXPECT_TRUE(queueRows().empty());
        return;
    }
    // The returned row is read through the optional below, so the test must stop if there is none.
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
    EXPECT_EQ(row.creditLimit, 0.0);
    EXPECT_EQ(row.balance, 0.0);
    EXPECT_FALSE(row.isDeleted);
    // A new row carries one and the same moment in both fields, not two readings of the clock.
    EXPECT_EQ(row.createdAt, row.updatedAt);

    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 1u);
    const db::SyncQueueData& q = queued.front();
    EXPECT_EQ(q.tableRef, QStringLiteral("customers"));
    EXPECT_EQ(q.actionType, QStringLiteral("create"));
    // The queue row is tied to the customer by its id, and the payload repeats that id for the
    // server.
    EXPECT_EQ(q.recordId, row.id);
    EXPECT_EQ(q.businessId, QStringLiteral("b1"));
    EXPECT_EQ(q.userId, QStringLiteral("u1"));
    const json payload = json::parse(q.payload.toStdString());
    EXPECT_EQ(keysOf(payload), c.payloadKeys);
    EXPECT_EQ(payload["id"], row.id.toStdString());
    EXPECT_EQ(payload["name"], c.name.toStdString());
    // Each value in the payload is a string, which also rules out a null for a blank field.
    for (const auto& item : payload.items()) EXPECT_TRUE(item.value().is_string()) << item.key();

    // The synchronisation started by the save delivers the change to the server.
    ASSERT_TRUE(waitUntil([&] { return queueRows().front().synced; }));
    // One save must arrive at the server as exactly one change.
    ASSERT_EQ(server.appliedChanges.size(), 1u);
}

// The cases cover both ends of the trimming: "  Ann  " is stored as "Ann", and a phone of three
// spaces becomes null and loses its payload key. A name of spaces alone counts as missing. The
// email is stored as typed, so "not-an-email" passes. The labels become part of the test names,
// which may hold only letters, digits and underscores.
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

TEST_F(AddCustomerTest, TheDialogValidatesSavesOnceClosesAndHandsOverTheStoredRow) {
    signIn();
    std::vector<db::Customer> handedOver;
    AddCustomerDialog dialog(container, [&](const db::Customer& c) { handedOver.push_back(c); });
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.isVisible(); }));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Customer"));
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.nameInput(), dialog.phoneInput(),
                                                           dialog.emailInput(), dialog.addressInput(),
                                                           dialog.saveButton(), dialog.cancelButton()}) {
        // Each field and button needs a name for a screen reader; the object name tells which one
        // is without when this fails.
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }

    // An empty name: an orange message, nothing stored, the dialog stays.
    dialog.nameInput()->setText(QStringLiteral("  "));
    dialog.saveButton()->click();
    MessageBar* bar = MessageBar::find(&dialog);
    // The name is checked during the click itself, so the message is there without waiting. The
    // pointer is used below, hence the stop when it is null.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Name is required"));
    EXPECT_EQ(bar->kind(), MessageKind::warning);
    EXPECT_EQ(bar->durationMs(), 4000);
    // A refused name never starts a save, so the button is ready for the next try.
    EXPECT_FALSE(dialog.saving());
    EXPECT_TRUE(dialog.isVisible());

    // Two quick taps make one customer.
    dialog.nameInput()->setText(QStringLiteral(" Dan Okello "));
    dialog.phoneInput()->setText(QStringLiteral("0772 000111"));
    dialog.saveButton()->click();
    // The click returns while the store is still at work. This state has to be seen before any
    // events run, as it is what holds off the second tap.
    EXPECT_TRUE(dialog.saving());
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    // A disabled button ignores click(), so this shows only that the button is blocked. The direct
    // call to save() below goes past the button and must be held off by the dialog itself.
    dialog.saveButton()->click();
    dialog.save();
    ASSERT_TRUE(waitUntil([&] { return !handedOver.empty(); }));
    // Lets anything a second save might have left behind arrive before the customers are counted.
    test::processEvents();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // One handover, one customer and one queue row: the repeated taps added nothing at any of the
    // three places.
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver.front().name, QStringLiteral("Dan Okello"));
    EXPECT_EQ(handedOver.front().phone, QStringLiteral("0772 000111"));
    EXPECT_EQ(customers().size(), 1u);
    EXPECT_EQ(queueRows().size(), 1u);
}

// With no one signed in, the name passes the dialog's check and the failure comes from the store
// instead.
TEST_F(AddCustomerTest, ASignedOutSaveShowsTheFailureAndKeepsTheInputs) {
    bool called = false;
    AddCustomerDialog dialog(container, [&](const db::Customer&) { called = true; });
    dialog.show();
    dialog.nameInput()->setText(QStringLiteral("Ann"));
    dialog.emailInput()->setText(QStringLiteral("ann@mail.test"));
    dialog.saveButton()->click();
    // Saving ends on a failure too, so this wait covers the whole attempt.
    ASSERT_TRUE(waitUntil([&] { return !dialog.saving(); }));

    MessageBar* bar = MessageBar::find(&dialog);
    ASSERT_NE(bar, nullptr);
    // The dialog puts its own words in front of the exception's printed form, so "Exception: "
    // stands in the text here, while message() in the cases above gives the bare sentence.
    EXPECT_EQ(bar->text(), QStringLiteral("Failed to save: Exception: Not logged in. Please log in again."));
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_TRUE(dialog.isVisible());
    // The button is enabled again and the fields keep their text, so the user can try again
    // without typing.
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    EXPECT_EQ(dialog.nameInput()->text(), QStringLiteral("Ann"));
    EXPECT_EQ(dialog.emailInput()->text(), QStringLiteral("ann@mail.test"));
    EXPECT_FALSE(called);
    EXPECT_TRUE(customers().empty());
}

TEST_F(AddCustomerTest, CancelClosesWithoutACustomer) {
    bool called = false;
    AddCustomerDialog dialog(container, [&](const db::Customer&) { called = true; });
    dialog.show();
    dialog.nameInput()->setText(QStringLiteral("Ann"));
    dialog.cancelButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A callback queued by the closing would run here, before the check that none came.
    test::processEvents();
    EXPECT_FALSE(called);
    EXPECT_TRUE(customers().empty());
}

}  // namespace
}  // namespace vx
