// The add-customer dialog over the customer service, a real database file and
// a real synchronisation engine talking to the loopback server; offscreen.
#include "presentation/kit/widgets/add_customer_dialog.h"

#include "data/local/tables/customers_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/names.h"
#include "presentation/kit/widgets/length_counter.h"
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

// Drives the add-customer dialog through its inputs, buttons and save task, then checks what it
// shows and what reached the customers table and the sync queue. The fixture goes online with
// tokens stored and the session load finished, but nobody is signed in, so a test that expects a
// stored row calls signIn() first. Saving is asynchronous: a test waits for a visible effect or
// runs the save task to its end before it reads the tables.
class AddCustomerTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        connectivity->setOnline(true);
        storeTokens();
        // The first load of the session must be over before a test signs in or relies on being
        // signed out; otherwise its outcome would depend on timing.
        waitForSessionLoaded();
    }

    void signIn() {
        runTask(container.read(sessionNotifierProvider)
                    .save(AppSession{.userId = "u1", .businessId = "b1", .name = "Jane", .email = "j@shop.test"}));
    }
    // Reads the table without a filter, so a duplicate customer shows up in the count.
    std::vector<db::Customer> customers() { return runTask(db->select(db->customers())); }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
};

TEST_F(AddCustomerTest, TheDialogValidatesSavesOnceClosesAndHandsOverTheStoredRow) {
    signIn();
    std::vector<db::Customer> handedOver;
    // The callback holds handedOver by reference; the vector is declared before the dialog and so
    // outlives it.
    AddCustomerDialog dialog(container, [&](const db::Customer& c) { handedOver.push_back(c); });
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.isVisible(); }));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Customer"));
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.nameInput(), dialog.phoneInput(),
                                                           dialog.emailInput(), dialog.addressInput(),
                                                           dialog.saveButton(), dialog.cancelButton()}) {
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }

    // An empty name: an orange message, nothing stored, the dialog stays.
    dialog.nameInput()->setText(QStringLiteral("  "));
    // Two spaces count as no name, so the check must look at the trimmed text. The refusal is
    // complete when click() returns, since the bar is read below without running the event loop.
    dialog.saveButton()->click();
    MessageBar* bar = MessageBar::find(&dialog);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Name is required"));
    EXPECT_EQ(bar->kind(), MessageKind::warning);
    EXPECT_EQ(bar->durationMs(), 4000);
    EXPECT_FALSE(dialog.saving());
    EXPECT_TRUE(dialog.isVisible());

    // Two quick taps make one customer.
    dialog.nameInput()->setText(QStringLiteral(" Dan Okello "));
    dialog.phoneInput()->setText(QStringLiteral("0772 000111"));
    // click() runs the save up to its first wait, so saving() and the disabled button can be
    // checked right after it.
    dialog.saveButton()->click();
    EXPECT_TRUE(dialog.saving());
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    // Qt ignores click() on a disabled button, so this tap never reaches the dialog's code.
    dialog.saveButton()->click();
    // A direct call goes around the disabled button, so here the save itself has to turn away a
    // second run.
    dialog.save();
    ASSERT_TRUE(waitUntil([&] { return !handedOver.empty(); }));
    // Runs what is still queued, so that a second hand-over would show before the counts are
    // taken.
    test::processEvents();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(handedOver.size(), 1u);
    // Typed as " Dan Okello ": the spaces around the name are gone in the stored row.
    EXPECT_EQ(handedOver.front().name, QStringLiteral("Dan Okello"));
    EXPECT_EQ(handedOver.front().phone, QStringLiteral("0772 000111"));
    EXPECT_EQ(customers().size(), 1u);
    EXPECT_EQ(queueRows().size(), 1u);
}

TEST_F(AddCustomerTest, ASignedOutSaveShowsTheFailureAndKeepsTheInputs) {
    bool called = false;
    AddCustomerDialog dialog(container, [&](const db::Customer&) { called = true; });
    dialog.show();
    dialog.nameInput()->setText(QStringLiteral("Ann"));
    dialog.emailInput()->setText(QStringLiteral("ann@mail.test"));
    dialog.saveButton()->click();
    // Waits on saving() and not on the window, because a failed save leaves the dialog open.
    ASSERT_TRUE(waitUntil([&] { return !dialog.saving(); }));

    MessageBar* bar = MessageBar::find(&dialog);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Failed to save: Not logged in. Please log in again."));
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    EXPECT_EQ(dialog.nameInput()->text(), QStringLiteral("Ann"));
    EXPECT_EQ(dialog.emailInput()->text(), QStringLiteral("ann@mail.test"));
    EXPECT_FALSE(called);
    EXPECT_TRUE(customers().empty());
}

// The write is the service's: closing the dialog meanwhile does not stop it;
// only the hand-over needs the dialog still open.
TEST_F(AddCustomerTest, ASaveGoesOnWhenTheDialogIsClosedMeanwhileButHandsNothingOver) {
    signIn();
    bool called = false;
    AddCustomerDialog dialog(container, [&](const db::Customer&) { called = true; });
    dialog.show();
    dialog.nameInput()->setText(QStringLiteral("Eve"));
    // Keeps the task instead of clicking, so that the test can close the dialog in mid-save and
    // still run that same save to its end.
    QCoro::Task<void> save = dialog.save();
    dialog.reject();  // closed, as by a tap outside, while the write waits for the database
    runTask(std::move(save));

    ASSERT_EQ(customers().size(), 1u);
    EXPECT_EQ(customers().front().name, QStringLiteral("Eve"));
    EXPECT_EQ(queueRows().size(), 1u);
    EXPECT_FALSE(called);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    MessageBar* bar = MessageBar::find(&dialog);
    // The bar may not exist at all if no message was ever shown; both cases pass.
    EXPECT_TRUE(!bar || !bar->isShowingMessage());
}

TEST_F(AddCustomerTest, TheNameTakesTheSharedLengthWithItsCounter) {
    AddCustomerDialog dialog(container, {});
    dialog.show();
    EXPECT_EQ(dialog.nameInput()->maxLength(), kMaxNameLength);
    auto* counter = dialog.findChild<LengthCounter*>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->maxLength(), kMaxNameLength);
    // QLineEdit also cuts text set from code to its maximum length: 101 letters go in, 100 stay,
    // and the counter reads 100/100.
    dialog.nameInput()->setText(QString(kMaxNameLength + 1, QLatin1Char('a')));
    EXPECT_EQ(dialog.nameInput()->text().size(), kMaxNameLength);
    EXPECT_EQ(counter->text(), QStringLiteral("100/100"));
    // The other fields are no names.
    EXPECT_EQ(dialog.addressInput()->maxLength(), QLineEdit().maxLength());
}

TEST_F(AddCustomerTest, CancelClosesWithoutACustomer) {
    bool called = false;
    AddCustomerDialog dialog(container, [&](const db::Customer&) { called = true; });
    dialog.show();
    dialog.nameInput()->setText(QStringLiteral("Ann"));
    dialog.cancelButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Gives queued work a turn first, so that a late hand-over would be noticed.
    test::processEvents();
    EXPECT_FALSE(called);
    EXPECT_TRUE(customers().empty());
}

}  // namespace
}  // namespace vx
