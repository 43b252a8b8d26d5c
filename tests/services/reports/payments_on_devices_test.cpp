// A payment made on the office computer and downloaded days later by the
// till, each device with its own file, reaching each other only through the
// application's synchronisation against the loopback server: both devices'
// Cash Ledgers list it in the month it was made, on a device in UTC, east of
// it and west of it.
#include "services/reports/payment_ledger.h"
#include "services/sales/receipt_service.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_notifier.h"

#include "core/platform/clock.h"
#include "core/providers/secure_store.h"
#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/local/tables/transactions_table.h"

#include "device_test.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using json = nlohmann::ordered_json;
using test::runTask;

// Runs each test once per time zone, with the zone's name as the parameter. The base fixture's
// container and db are the till; office() builds the second device beside it. The devices share
// the server, the keychain and the clock, but not a database or an online switch, so a payment can
// pass between them only by way of the server.
class PaymentsOnDevicesTest : public test::DeviceTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // Kept before it is overwritten, so that TearDown can put the zone back for the tests that
        // follow.
        if (qEnvironmentVariableIsSet("TZ")) savedZone_ = qgetenv("TZ");
        qputenv("TZ", GetParam());
        // The C library takes up the new TZ here. It has to happen before the base SetUp, so that
        // what the base creates already works in the zone under test.
        tzset();
        DeviceTest::SetUp();
        storeTokens();
        // The stored session must have finished loading before the administrator is saved over it.
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
    }
    void TearDown() override {
        // Tests that never call office() have no second device to stop. Where there is one, its
        // engine must be idle before the container it runs in is destroyed.
        if (office_) {
            SyncNotifier& engine = office_->read(syncProvider);
            test::waitUntil([&] { return !engine.isBusy(); });
        }
        // The container goes first because it was handed the database and may still use it while
        // it is taken down.
        office_.reset();
        officeDb_.reset();
        DeviceTest::TearDown();
        // A zone that was not set before is removed again, which is not the same as setting it to
        // a blank value.
        if (savedZone_) {
            qputenv("TZ", *savedZone_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

    // The office computer: a file of its own, the same server and clock.
    ProviderContainer& office() {
        // Call this before touching officeDb_ or officeOnline_, which are null until then.
        officeDb_ = std::make_shared<db::AppDatabase>(
            db::DatabaseConnection::forFile(documentsPath() + QStringLiteral("/office.sqlite")));
        officeOnline_ = std::make_shared<Connectivity>();
        office_ = std::make_unique<ProviderContainer>();
        office_->overrideWith(db::dbProvider, officeDb_);
        // The till's own keychain, so the tokens SetUp stored serve the office as well.
        office_->overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
        office_->overrideWith(apiClientProvider, api);
        office_->overrideWith(isOnlineProvider, officeOnline_);
        office_->overrideWith(clockProvider, std::shared_ptr<Clock>(clock));
        SessionNotifier& notifier = office_->read(sessionNotifierProvider);
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // method must return a reference.
        EXPECT_TRUE(test::waitUntil([&] { return !notifier.isLoading(); }));
        runTask(notifier.save(test::anAdmin()));
        return *office_;
    }

    // Brings a device online for one synchronisation and takes it offline again, so changes made
    // between two calls stay on that device. A failed ASSERT leaves only this helper, with the
    // device still online; callers check HasFatalFailure afterwards to stop the test.
    void synchronise(ProviderContainer& c, Connectivity& online) {
        online.setOnline(true);
        SyncNotifier& engine = c.read(syncProvider);
        // Work already under way in the engine is waited for, so that the sync below is a run of
        // its own.
        ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
        runTask(engine.sync());
        EXPECT_EQ(engine.state().status, SyncStatus::done) << engine.state().error.value_or(QString()).toStdString();
        // Work that follows the sync must end too before the connection is taken away.
        ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
        online.setOnline(false);
    }

    // 10:00 (or `hour`) of a local day.
    void at(QDate day, int hour = 10) { clock->setNow(QDateTime(day, QTime(hour, 0), Qt::LocalTime)); }

    // Reads either device's file through the same ledger code, so a difference between the two can
    // only come from what the files hold.
    static std::vector<reports::LedgerLine> cashLines(db::AppDatabase& on, QDate month) {
        return runTask(on.run([month](db::Executor& ex) {
            return reports::readLedgerLines(ex, test::anAdmin(), reports::PaymentChannel::Cash,
                                            reports::LedgerRange::monthOf(month), 0, 100);
        }));
    }

    std::shared_ptr<db::AppDatabase> officeDb_;
    std::shared_ptr<Connectivity> officeOnline_;
    std::unique_ptr<ProviderContainer> office_;

private:
    // Empty when TZ was not set at all.
    std::optional<QByteArray> savedZone_;
};

TEST_P(PaymentsOnDevicesTest, APaymentCountsInTheMonthItWasMadeOnEveryDevice) {
    // The payment the office sends must still be on the server when the till asks for it.
    server.keepsChanges = true;
    // The customer starts on the server alone, and both devices get her by synchronising before
    // the payment is made.
    server.tables[QStringLiteral("customers")] = {
        json{{"id", "c-bea"}, {"business_id", "b1"}, {"name", "Bea"}, {"updated_at", "2026-11-01T08:00:00Z"}}};
    at(QDate(2026, 11, 27));
    ProviderContainer& officeDevice = office();
    synchronise(container, *connectivity);
    synchronise(officeDevice, *officeOnline_);
    ASSERT_FALSE(HasFatalFailure());

    // The 30th of November, late: the office takes 3,000 in cash, offline.
    at(QDate(2026, 11, 30), 22);
    sales::ReceiptDraft draft;
    draft.payType = sales::PayType::General;
    draft.customerId = QStringLiteral("c-bea");
    draft.customerName = QStringLiteral("Bea");
    draft.amount = Money::fromWhole(3000);
    draft.paymentMethod = QStringLiteral("Cash");
    draft.receiptDate = QDate(2026, 11, 30);
    // Saved at 22:00 local time with the office offline. In New York that is already 03:00 on 1
    // December in UTC, so a month reckoned in UTC would put the payment in December there; in
    // Athens it is 20:00 UTC, still November.
    const sales::SavedReceipt saved = runTask(sales::ReceiptService(officeDevice).save(draft, clock->now()));
    // The 3rd of December: the office sends it, the till downloads it.
    at(QDate(2026, 12, 3), 9);
    // The office goes first: the till can download only what has been sent.
    synchronise(officeDevice, *officeOnline_);
    synchronise(container, *connectivity);
    ASSERT_FALSE(HasFatalFailure());

    for (const auto& [who, on] : {std::pair<const char*, db::AppDatabase*>{"the office", officeDb_.get()},
                                  std::pair<const char*, db::AppDatabase*>{"the till", db.get()}}) {
        SCOPED_TRACE(who);
        const std::vector<reports::LedgerLine> november = cashLines(*on, QDate(2026, 11, 1));
        ASSERT_EQ(november.size(), 1u);
        // The till must show the number the office gave the payment, not one of its own.
        EXPECT_EQ(november[0].documentNumber, saved.transaction.transactionNumber);
        EXPECT_EQ(november[0].date, QStringLiteral("30 Nov 2026"));
        // The moment the payment was made, not 09:00 on 3 December, when it was sent and
        // downloaded.
        EXPECT_EQ(november[0].sortDate, QDateTime(QDate(2026, 11, 30), QTime(22, 0), Qt::LocalTime));
        EXPECT_EQ(november[0].debit, kit::MoneyFigure(Money::fromWhole(3000)));
        // An empty December shows that the payment is not counted a second time in the month of
        // the download.
        EXPECT_TRUE(cashLines(*on, QDate(2026, 12, 1)).empty());
    }
}

// A payment the server sends without its time (one an earlier version made):
// the till counts it from the download, by the application's clock.
TEST_P(PaymentsOnDevicesTest, APaymentWithoutItsTimeCountsFromTheDownloadByTheApplicationsClock) {
    // The row carries a transaction date of 30 October but no created_at, so the till has to
    // supply a time itself.
    server.tables[QStringLiteral("transactions")] = {
        json{{"id", "t-old"}, {"business_id", "b1"}, {"transaction_number", "RCP-1"}, {"type", "income"},
             {"amount", 500}, {"payment_method", "Cash"}, {"transaction_date", "2026-10-30"}}};
    at(QDate(2026, 11, 2), 9);
    synchronise(container, *connectivity);
    ASSERT_FALSE(HasFatalFailure());
    db::Query q;
    q.where = db->transactions().id().equals(QStringLiteral("t-old"));
    // The test's clock stays at the time set above, so exact equality can be asked for; the
    // machine's own clock would give another date.
    EXPECT_EQ(runTask(db->getSingle(db->transactions(), q)).createdAt, clock->now());
    // Counted in November although the transaction date is in October: the ledger's range goes by
    // the creation time.
    EXPECT_EQ(cashLines(*db, QDate(2026, 11, 1)).size(), 1u);
}

// One zone at UTC, one east and one west of it, so a mistake in either direction moves the late
// payment or the month's bounds in one of the runs.
INSTANTIATE_TEST_SUITE_P(Zones, PaymentsOnDevicesTest, ::testing::Values("UTC0", "Europe/Athens", "America/New_York"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "Europe/Athens" becomes "Europe_Athens".
                             std::string name = info.param;
                             for (char& ch : name) {
                                 // The cast is needed because isalnum is undefined for a negative
                                 // char.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace vx
