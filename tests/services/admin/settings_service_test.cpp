// The settings' writes over a real database file: the currency and the
// language with their queue rows, the reset of the main stock with its queue
// rows and stock days, and the sign-out that removes the business from the
// device but keeps its unsent changes for its next sign-in.
#include "services/admin/settings_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/product_stock_days_table.h"
#include "data/local/tables/products_table.h"
#include "row_builders.h"
#include "services/sync/sync_notifier.h"
#include "session_builder.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vx {
namespace {

using admin::SettingsService;
using test::runTask;
using json = nlohmann::ordered_json;

// 2026-05-04 22:30 UTC: already 2026-05-05 on the business clock (UTC+3).
const QDateTime kResetAt(QDate(2026, 5, 4), QTime(22, 30), Qt::UTC);
// 08:00 UTC is 11:00 on the business clock, so products updated then belong to the stock day
// 2026-05-01. The reset test leaves out that day when it reads the stock days back.
const QDateTime kEarlier(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
const QDateTime kCreated(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);

// Adds the row of business "b1" to a signed-in device, together with helpers that store products
// and stock days and read the results back. The tests go through the service and then look at the
// database, the session and the sync queue.
class SettingsServiceTest : public test::SignedInDeviceTest {
protected:
    // The base set-up has to run first: the row goes into the database that the base class
    // provides.
    void SetUp() override {
        SignedInDeviceTest::SetUp();
        test::aBusiness().insertInto(*db);
    }
    // Makes a new service at each call. As a temporary it lives to the end of the full expression,
    // so runTask has finished the coroutine before the service is destroyed. A task that is kept
    // in a variable needs a named service instead.
    SettingsService service() { return SettingsService(container); }

    // Without a branch the product belongs to the main stock; with one it belongs to that branch.
    // The other arguments make a deleted row or a row of another business, which a reset has to
    // pass over.
    void storeProduct(const QString& id, std::optional<QString> branch, int quantity, bool deleted = false,
                      const QString& business = QStringLiteral("b1")) {
        db::ProductsCompanion o;
        o.branchId = std::move(branch);
        o.quantity = quantity;
        o.isDeleted = deleted;
        o.createdAt = kCreated;
        // The record of the row's first stock is dated by this update time, which puts it on
        // 2026-05-01 and not on the day of the reset.
        o.updatedAt = kEarlier;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, business, QStringLiteral("Item ") + id, o)));
    }
    // Opening 7 and closing 5 match no quantity that the reset test uses, so a day that still
    // shows them was left alone and a day that was worked out again stands out.
    void storeDay(const QString& id, const QString& product, const QString& date, std::optional<QString> branch = {}) {
        db::ProductStockDaysCompanion o;
        o.branchId = std::move(branch);
        o.openingStock = 7;
        o.closingStock = 5;
        o.createdAt = kEarlier;
        o.updatedAt = kEarlier;
        runTask(db->insert(db->productStockDays(),
                           db::ProductStockDaysCompanion::insert(id, QStringLiteral("b1"), product, date, o)));
    }
    // Reads the whole table without a filter, so deleted products and those of other businesses
    // are in the map too and can be checked as unchanged.
    std::map<QString, qint64> quantities() {
        std::map<QString, qint64> out;
        for (const db::Product& p : runTask(db->select(db->products()))) out[p.id] = p.quantity;
        return out;
    }
    // Reads the provider again at each call, so a test sees the session as it stands after the
    // service's last step. It is empty after a sign-out.
    std::optional<AppSession> session() { return container.read(sessionProvider).value(); }
};

// --- Currency and language ------------------------------------------------------------

struct BusinessSettingCase {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores but
    // no blanks.
    const char* name;
    // Chooses the side under test: true calls setCurrency and reads the currency fields, false
    // does the same for the language.
    bool currency;
    const char* code;
    // The name under which the payload carries the new value, between "id" and "updated_at".
    const char* key;
};

// GoogleTest finds this function by argument-dependent lookup when it prints a parameter. Without
// it a failure would show the bytes of the struct instead of "Currency" or "Language".
void PrintTo(const BusinessSettingCase& c, std::ostream* os) { *os << c.name; }

class BusinessSettingTest : public SettingsServiceTest,
                            public ::testing::WithParamInterface<BusinessSettingCase> {};

// Runs once for the currency and once for the language, and follows one value through the three
// places that must agree: the business row, the session in memory and the queued payload.
TEST_P(BusinessSettingTest, WritesTheRowAndTheSessionAndQueuesTheChangeInOneStep) {
    const BusinessSettingCase& c = GetParam();
    const QString code = QString::fromLatin1(c.code);
    SettingsService settings = service();
    // The conditional evaluates one of its two calls, so a single change is written in each run.
    const bool written = runTask(c.currency ? settings.setCurrency(code, kResetAt) : settings.setLanguage(code, kResetAt));
    EXPECT_TRUE(written);

    // getSingle can be used without a condition because the fixture stores just one business here.
    const db::BusinessesData business = runTask(db->getSingle(db->businesses()));
    EXPECT_EQ(c.currency ? business.currency : business.language, code);
    // The session has to show the new value at once, without another sign-in.
    EXPECT_EQ(c.currency ? session()->currency : session()->language, code);

    const auto queued = queueRows();
    // An assertion that ends the test, because the lines below index the first row and must not
    // run on an empty list.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].actionType, "update");
    EXPECT_EQ(queued[0].tableRef, "businesses");
    EXPECT_EQ(queued[0].recordId, "b1");
    const json payload = json::parse(queued[0].payload.toStdString());
    // ordered_json keeps the keys as they were written, so this compares their order as well as
    // their names. It also shows that no other column of the business travels with the change.
    EXPECT_EQ(test::payloadKeysOf(payload), (std::vector<std::string>{"id", c.key, "updated_at"}));
    EXPECT_EQ(payload[c.key], c.code);
    // The payload holds local wall time with milliseconds and no offset. On a machine set to
    // UTC+3, 22:30 UTC on 4 May becomes "2026-05-05T01:30:00.000"; converting here as well keeps
    // the test independent of the machine's time zone.
    EXPECT_EQ(payload["updated_at"], kResetAt.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString());
    // No synchronisation starts for it: the change waits for the next one.
    EXPECT_TRUE(server.requestsTo("/api/sync/upload").empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, BusinessSettingTest,
                         ::testing::Values(BusinessSettingCase{"Currency", true, "KES", "currency"},
                                           BusinessSettingCase{"Language", false, "fr", "language"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Someone without "admin.settings" changes neither, however the screen was
// reached; the grant read in the transaction lets them.
TEST_F(SettingsServiceTest, TheCurrencyAndTheLanguageNeedTheSettingsRight) {
    // Replaces the administrator's session with an employee's, whose user id "u1" is the target of
    // the grant stored further down.
    signIn(test::anEmployee());
    EXPECT_EQ(test::refusalOf([&] { runTask(service().setCurrency(QStringLiteral("EUR"), kResetAt)); }),
              SettingsService::settingsRefused().toStdString());
    EXPECT_EQ(test::refusalOf([&] { runTask(service().setLanguage(QStringLiteral("fr"), kResetAt)); }),
              SettingsService::settingsRefused().toStdString());
    // The refusal must come before any write, so the row, the session and the queue are all
    // checked for their old state.
    const db::BusinessesData unchanged = runTask(db->getSingle(db->businesses()));
    EXPECT_EQ(unchanged.currency, "UGX");
    EXPECT_EQ(unchanged.language, "en");
    EXPECT_EQ(session()->currency, "UGX");
    EXPECT_TRUE(queueRows().empty());

    // The grant goes straight into the table while the same employee stays signed in. The next
    // call can succeed only if the service looks the right up in the database and not in something
    // it remembered at sign-in.
    db::PermissionGrantsCompanion allowed;
    allowed.isAllowed = true;
    runTask(db->insert(db->permissionGrants(),
                       db::PermissionGrantsCompanion::insert(QStringLiteral("g1"), QStringLiteral("b1"),
                                                             QStringLiteral("user"), QStringLiteral("u1"),
                                                             QStringLiteral("admin.settings"), allowed)));
    // The same call as the one refused above; the stored grant is the one difference.
    EXPECT_TRUE(runTask(service().setCurrency(QStringLiteral("EUR"), kResetAt)));
    EXPECT_EQ(runTask(db->getSingle(db->businesses())).currency, "EUR");
}

TEST_F(SettingsServiceTest, WithoutASessionNothingIsWrittenAndNoChangeIsReported) {
    signOut();
    // A missing session gives false and no exception, unlike a missing right, which throws. A
    // caller can tell from the result that there is no change to report.
    EXPECT_FALSE(runTask(service().setCurrency(QStringLiteral("EUR"), kResetAt)));
    EXPECT_EQ(runTask(db->getSingle(db->businesses())).currency, "UGX");
    EXPECT_TRUE(queueRows().empty());
}

// --- Reset of the main stock ----------------------------------------------------------

TEST_F(SettingsServiceTest, ResetZeroesTheMainRowsWithTheirQueueRowsAndTodaysStockDays) {
    // Two rows are in scope, p1 and p2. Each of the other three misses one condition: p-gone is
    // deleted, p-branch is held at a branch and p-other belongs to business "b2".
    storeProduct("p1", std::nullopt, 12);
    storeProduct("p2", std::nullopt, 4);
    storeProduct("p-gone", std::nullopt, 9, true);
    storeProduct("p-branch", QStringLiteral("br1"), 6);
    storeProduct("p-other", std::nullopt, 3, false, QStringLiteral("b2"));
    storeDay("b1:main:p1:2026-05-05", "p1", "2026-05-05");  // today's: zeroed
    storeDay("b1:main:p1:2026-05-04", "p1", "2026-05-04");  // yesterday's: kept
    // A day of the right date but of a branch, so the date alone must not be enough to select it.
    storeDay("b1:br1:p-branch:2026-05-05", "p-branch", "2026-05-05", QStringLiteral("br1"));

    // The result counts the products that were set to 0: p1 and p2.
    EXPECT_EQ(runTask(service().resetMainStock(kResetAt)), 2);

    EXPECT_EQ(quantities(), (std::map<QString, qint64>{
                                {"p1", 0}, {"p2", 0}, {"p-gone", 9}, {"p-branch", 6}, {"p-other", 3}}));
    // (Beside the records of the rows' first stock, on the day of their update.)
    std::map<QString, db::ProductStockDay> days;
    // Leaves out the days dated 2026-05-01, which come from storing the products: 08:00 UTC plus
    // three hours is still that date. What remains are the days stored by this test and the one
    // the reset creates.
    for (const auto& d : runTask(db->select(db->productStockDays())))
        if (d.stockDate != kEarlier.toUTC().addSecs(3 * 3600).date().toString(Qt::ISODate)) days[d.id] = d;
    // The three days stored above and a new one for p2, which had none for 2026-05-05.
    ASSERT_EQ(days.size(), 4u);
    // The drop of the stock (12) to 0 is a change of the day: the day closes
    // at 0 and opens where that change takes it back to (whatever an earlier
    // look at the day stored).
    const db::ProductStockDay& kept = days.at("b1:main:p1:2026-05-05");
    // Opening is closing minus the change: 0 - (-12) = 12. The stored 7 and 5 are overwritten,
    // while the creation time below stays, so the row was updated in place and not replaced.
    EXPECT_EQ(kept.openingStock, 12);
    EXPECT_EQ(kept.adjustedStock, -12);
    EXPECT_EQ(kept.closingStock, 0);
    EXPECT_EQ(kept.createdAt, kEarlier);
    // The id is made of the business, "main", the product and the date. Looking it up with at()
    // fails the test with an exception if the day was not created. For p2 the sum is 0 - (-4) = 4.
    const db::ProductStockDay& created = days.at("b1:main:p2:2026-05-05");
    EXPECT_EQ(created.openingStock, 4);
    EXPECT_EQ(created.adjustedStock, -4);
    EXPECT_EQ(created.closingStock, 0);
    EXPECT_FALSE(created.branchId.has_value());
    // 2026-05-04 is the UTC date of the reset. A service that took the UTC date instead of the
    // business date would have changed this row.
    EXPECT_EQ(days.at("b1:main:p1:2026-05-04").closingStock, 5);
    EXPECT_EQ(days.at("b1:br1:p-branch:2026-05-05").openingStock, 7);

    std::vector<QString> recordIds;
    // The loop checks each queued row to be a product update, so the changed stock days must add
    // no queue rows of their own.
    for (const auto& row : queueRows()) {
        EXPECT_EQ(row.tableRef, "products");
        EXPECT_EQ(row.actionType, "update");
        const json payload = json::parse(row.payload.toStdString());
        // Only the quantity and its time travel with the identifiers. Sending the whole product
        // would also write its name, price and other columns again.
        EXPECT_EQ(test::payloadKeysOf(payload),
                  (std::vector<std::string>{"id", "business_id", "quantity", "updated_at"}));
        EXPECT_EQ(payload["quantity"], 0);
        recordIds.push_back(row.recordId.value_or(QString()));
    }
    // Sorted because the order in which the reset visits the products is no part of what is
    // tested.
    std::sort(recordIds.begin(), recordIds.end());
    EXPECT_EQ(recordIds, (std::vector<QString>{"p1", "p2"}));
}

TEST_F(SettingsServiceTest, OnlyAnAdministratorWorkingAsTheMainBranchMayResetTheStock) {
    // Stores a branch with a chosen business and main flag, the two facts that the reset has to
    // check together.
    auto storeBranch = [&](const char* id, const char* business, bool main) {
        db::BranchesCompanion extra;
        extra.isMain = main;
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(QString::fromLatin1(id),
                                                                          QString::fromLatin1(business), "Branch", extra)));
    };
    storeBranch("br-main", "b1", true);
    storeBranch("br1", "b1", false);
    // Marked as a main branch, but of business "b2". The flag alone must not let an administrator
    // of "b1" through.
    storeBranch("br-other-main", "b2", true);
    storeProduct("p1", std::nullopt, 12);

    // One session with the answer it should get; who names the case in a failure message.
    struct Case {
        const char* who;
        AppSession session;
        bool allowed;
    };
    const Case cases[] = {
        {"an administrator without a branch", test::anAdmin(), true},
        // The owner who registered the business on this device works at its main branch.
        {"an administrator at the main branch", test::anAdmin().branch(QStringLiteral("br-main")), true},
        {"an administrator at another branch", test::anAdmin().branch(QStringLiteral("br1")), false},
        {"an administrator at another business's main branch", test::anAdmin().branch(QStringLiteral("br-other-main")),
         false},
        {"a manager without a branch", test::anAdmin().role(QStringLiteral("manager")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        signIn(c.session);
        // The question a screen can ask beforehand has to agree with what the reset does: where
        // this says false, the call below must throw.
        EXPECT_EQ(runTask(service().mayResetStock()), c.allowed);
        // An allowed session does not go on to the reset. It would set p1 to 0 and spoil the check
        // after the loop that the refused attempts changed nothing.
        if (c.allowed) continue;
        try {
            runTask(service().resetMainStock(kResetAt));
            // Reached only when no exception came. ADD_FAILURE records the failure without
            // throwing, so the handler below is not entered by it.
            ADD_FAILURE() << "the reset went ahead";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), SettingsService::resetRefused());
        }
    }
    // Checked once after the loop, since a write by any refused case would still show here.
    EXPECT_EQ(quantities().at("p1"), 12);
    EXPECT_TRUE(queueRows().empty());
}

// The database's worker runs its jobs in the order they come. The main
// branch stops being the main one right after the reset has started; that
// change notes whether the reset had written by then. A reset that writes
// must have written before it: the branch is checked in the transaction
// that writes, not in an earlier read.
TEST_F(SettingsServiceTest, TheResetChecksTheMainBranchInTheTransactionThatWrites) {
    db::BranchesCompanion main;
    main.isMain = true;
    runTask(db->insert(db->branches(), db::BranchesCompanion::insert(QStringLiteral("br-main"), QStringLiteral("b1"),
                                                                      QStringLiteral("Head Office"), main)));
    storeProduct("p1", std::nullopt, 12);
    signIn(test::anAdmin().branch(QStringLiteral("br-main")));
    // A named service, because the task below is kept in a variable and goes on running after the
    // statement that started it.
    SettingsService settings(container);

    // A QCoro task starts running when it is called and goes on until it first has to wait. The
    // reset is therefore already under way here, although nothing awaits it yet.
    QCoro::Task<qint64> reset = settings.resetMainStock(kResetAt);
    // -1 means that the job below has not run. The lambda takes its own copy of the shared
    // pointer, so the value stays valid for as long as the job needs it.
    auto stockWhenDemoted = std::make_shared<qint64>(-1);
    // Takes the main flag away and reads the stock within one job, so no write of the reset can
    // fall between the two steps.
    runTask(db->run([stockWhenDemoted](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE branches SET is_main = 0 WHERE id = 'br-main'"));
        *stockWhenDemoted =
            db::readInteger(ex.query(QStringLiteral("SELECT quantity FROM products WHERE id = 'p1'")).front().at(0));
    }));
    std::string refusal = "(no refusal)";
    try {
        // A refusal thrown inside the coroutine comes out here, when the task is awaited. The task
        // can be moved but not copied, hence the move.
        runTask(std::move(reset));
    } catch (const Exception& e) {
        refusal = e.message().toStdString();
    }
    // Both orders are allowed. With 0 the reset had written first and must have succeeded; with 12
    // it came too late and must be refused. The forbidden outcome is 12 seen by the job and 0 in
    // the table afterwards.
    if (*stockWhenDemoted == 0) {
        EXPECT_EQ(refusal, "(no refusal)");
        EXPECT_EQ(quantities().at("p1"), 0);
    } else {
        EXPECT_EQ(refusal, SettingsService::resetRefused().toStdString());
        EXPECT_EQ(quantities().at("p1"), 12) << "the reset wrote after its branch stopped being the main one";
        EXPECT_TRUE(queueRows().empty());
    }
}

// --- Sign-out -------------------------------------------------------------------------

class SignOutTest : public SettingsServiceTest {
protected:
    // Fills the device with two businesses that have the same kinds of rows, so that each deletion
    // can be checked on both sides: what must go with "b1" and what must stay with "b2".
    void SetUp() override {
        SettingsServiceTest::SetUp();
        test::aBusiness().id("b2").named("Other Shop").insertInto(*db);
        test::aUser().insertInto(*db);
        test::aUser().id("u2").ofBusiness("b2").email("bob@other.test").insertInto(*db);
        // The ids end in the business, such as "p-b1" and "p-b2", so a list of ids shows at once
        // whose rows are left.
        for (const char* business : {"b1", "b2"}) {
            const QString b = QString::fromLatin1(business);
            storeProduct("p-" + b, std::nullopt, 1, false, b);
            runTask(db->insert(db->orders(), db::OrdersCompanion::insert("o-" + b, b, "ORD-" + b)));
            // The item is stored with its order and its product but no business of its own, so its
            // removal has to follow from the order or product it belongs to.
            runTask(db->insert(db->orderItems(),
                               db::OrderItemsCompanion::insert("i-" + b, "o-" + b, "p-" + b, "Item")));
            runTask(db->insert(db->customers(), db::CustomersCompanion::insert("c-" + b, b, "Customer")));
            runTask(db->insert(db->branches(), db::BranchesCompanion::insert("br-" + b, b, "Main")));
            runTask(db->insert(db->departments(), db::DepartmentsCompanion::insert("d-" + b, b, "Sales")));
        }
        // Three queue rows for three fates: an unsent change of "b1", a change of "b1" already
        // sent, and an unsent change of "b2".
        test::aQueueRow().record("p-unsent").insertInto(*db);
        test::aQueueRow().record("p-sent").synced().insertInto(*db);
        test::aQueueRow().record("p-b2").ofBusiness("b2").byUser("u2").insertInto(*db);
    }
    // Works for any table whose rows have an id. The ids are sorted because the select asks for no
    // order.
    template <class Table>
    std::vector<QString> idsOf(const Table& table) {
        std::vector<QString> ids;
        for (const auto& row : runTask(db->select(table))) ids.push_back(row.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<QString> queuedRecords() {
        std::vector<QString> ids;
        for (const auto& row : queueRows()) ids.push_back(row.recordId.value_or(QString()));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(SignOutTest, RemovesTheBusinessButKeepsItsUnsentChangesAndOtherBusinesses) {
    // Counts "p-unsent" alone: "p-sent" has gone up already and "p-b2" belongs to the other
    // business.
    EXPECT_EQ(runTask(service().unsentChanges()), 1);
    runTask(service().signOut());

    EXPECT_FALSE(session().has_value());
    EXPECT_FALSE(runTask(api->getAccessToken()).has_value());
    // Of the rows of "b1", the one already sent is removed and the unsent one stays, although the
    // product and the business it came from are gone.
    EXPECT_EQ(queuedRecords(), (std::vector<QString>{"p-b2", "p-unsent"}));
    EXPECT_EQ(idsOf(db->businesses()), (std::vector<QString>{"b2"}));
    EXPECT_EQ(idsOf(db->users()), (std::vector<QString>{"u2"}));
    EXPECT_EQ(idsOf(db->products()), (std::vector<QString>{"p-b2"}));
    EXPECT_EQ(idsOf(db->orders()), (std::vector<QString>{"o-b2"}));
    EXPECT_EQ(idsOf(db->orderItems()), (std::vector<QString>{"i-b2"}));
    EXPECT_EQ(idsOf(db->customers()), (std::vector<QString>{"c-b2"}));
    EXPECT_EQ(idsOf(db->branches()), (std::vector<QString>{"br-b2"}));
    // Departments live on this device only: they stay.
    EXPECT_EQ(idsOf(db->departments()), (std::vector<QString>{"d-b1", "d-b2"}));
}

TEST_F(SignOutTest, TheKeptChangesAreSentAtTheBusinesssNextSignInAndOnlyThen) {
    runTask(service().signOut());
    // A synchronisation needs a connection, a session and tokens. The sign-out took the last two
    // away, so both are set up again before it runs.
    connectivity->setOnline(true);
    signIn(test::anAdmin());
    storeTokens();
    runTask(container.read(syncProvider).sync());

    std::vector<std::string> sent;
    // Looks at what the server took in and not at the queue. "p-b2" is still unsent as well, but
    // must not go up under the session of "b1".
    for (const json& change : server.appliedChanges) sent.push_back(change["payload"]["id"].get<std::string>());
    EXPECT_EQ(sent, (std::vector<std::string>{"p-unsent"}));
}

TEST_F(SignOutTest, AFailedDeletionKeepsTheSessionAndEveryRow) {
    // Makes the deletion of the business row fail. In SQLite, ABORT undoes the failing statement
    // and leaves the transaction open, so rows deleted earlier in the sign-out come back only if
    // the whole transaction is rolled back.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_business_deletion BEFORE DELETE ON businesses "
                                  "BEGIN SELECT RAISE(ABORT, 'business rows are locked'); END;"));
    }));
    EXPECT_THROW(runTask(service().signOut()), std::exception);

    // Session and tokens are outside the database and no rollback would restore them. They may be
    // cleared only after the deletion has gone through.
    EXPECT_TRUE(session().has_value());
    EXPECT_TRUE(runTask(api->getAccessToken()).has_value());
    // Even "p-sent", which a successful sign-out removes, has to be there again.
    EXPECT_EQ(queuedRecords(), (std::vector<QString>{"p-b2", "p-sent", "p-unsent"}));
    EXPECT_EQ(idsOf(db->orderItems()), (std::vector<QString>{"i-b1", "i-b2"}));
    EXPECT_EQ(idsOf(db->products()), (std::vector<QString>{"p-b1", "p-b2"}));
}

TEST_F(SignOutTest, ABusinessTheServerHasNotSeenYetIsNotSignedOutOf) {
    // Registered on this device while offline: without its users the business
    // could never be signed in to again, and its changes would wait for ever.
    test::aQueueRow().table(QStringLiteral("registrations")).action(QStringLiteral("register")).record("b1").insertInto(*db);
    try {
        runTask(service().signOut());
        ADD_FAILURE() << "the sign-out went ahead";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), SettingsService::unregisteredSignOutRefusal());
    }
    EXPECT_TRUE(session().has_value());
    EXPECT_EQ(idsOf(db->users()), (std::vector<QString>{"u1", "u2"}));
    // The three rows of the fixture and the registration added above.
    EXPECT_EQ(queueRows().size(), 4u);

    // Once the registration has gone up, signing out is allowed again.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE sync_queue SET synced = 1 WHERE table_name = 'registrations'"));
    }));
    // The same call that was refused before; only the synced flag of the registration has changed.
    runTask(service().signOut());
    EXPECT_FALSE(session().has_value());
}

// --- A registration the server refused ------------------------------------------------

TEST(RefusedRegistration, OnlyAnAnswerOfTheFourHundredsThatNoRetryMendsIsARefusal) {
    // An error text as a queue row keeps it, with the status that should be read from it.
    struct Case {
        const char* error;
        int refusedWith;  // 0: not a refusal
    };
    const Case cases[] = {
        {"The server answered 409 (Conflict)", 409},
        {"The server answered 422", 422},
        {"The server answered 400 (Bad Request)", 400},
        {"The server answered 408 (Request Timeout)", 0},
        {"The server answered 429 (Too Many Requests)", 0},
        {"The server answered 500 (Internal Server Error)", 0},
        {"No answer from the server: Connection refused", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        const std::optional<admin::RefusedRegistration> refused =
            admin::refusedRegistrationOf(QString::fromLatin1(c.error));
        // A missing refusal is turned into 0 so that one comparison serves both kinds of case. 408
        // and 429 are in the four hundreds too, yet give 0, because a later attempt can succeed.
        EXPECT_EQ(refused ? refused->status : 0, c.refusedWith) << c.error;
    }
}

TEST_F(SignOutTest, ABusinessWhoseRegistrationWasRefusedIsRemovedWithEverythingUnsent) {
    // A function and not a value, so that the text of the error can be added where the row is
    // stored.
    auto registration = [] {
        return test::aQueueRow().table(QStringLiteral("registrations")).action(QStringLiteral("register")).record("u1");
    };
    // Not answered yet: nothing is refused, and nothing can be removed.
    const qint64 waiting = registration().error(QStringLiteral("No answer from the server: timed out")).insertInto(*db).id;
    // The stored error holds no status from the server, so the registration may still succeed and
    // the business must not be given up.
    EXPECT_FALSE(runTask(service().refusedRegistration()).has_value());
    EXPECT_EQ(test::refusalOf([&] { runTask(service().removeRefusedBusiness()); }),
              SettingsService::removalRefused().toStdString());
    EXPECT_EQ(idsOf(db->businesses()), (std::vector<QString>{"b1", "b2"}));

    // Changes the same row from unanswered to refused by rewriting its error text. That text is
    // what refusedRegistration has to go by.
    runTask(db->run([waiting](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE sync_queue SET error_msg = 'The server answered 409 (Conflict)', "
                                  "retry_count = 1 WHERE id = ?"),
                   {waiting});
    }));
    test::aQueueRow().table(QStringLiteral("orders")).record("o-b1").insertInto(*db);
    // No order "o-2" is stored in the orders table. It must be counted all the same, because the
    // losses are taken from the queue.
    test::aQueueRow().table(QStringLiteral("orders")).record("o-2").insertInto(*db);
    test::aQueueRow().table(QStringLiteral("invoices")).record("inv-1").insertInto(*db);
    test::aQueueRow().table(QStringLiteral("transactions")).record("t-1").insertInto(*db);
    // An update of a customer, which has no count of its own and so falls under the other changes.
    test::aQueueRow().table(QStringLiteral("customers")).action(QStringLiteral("update")).record("c-b1").insertInto(*db);

    const std::optional<admin::RefusedRegistration> refused = runTask(service().refusedRegistration());
    // Ends the test if there is no refusal, since the value is dereferenced below.
    ASSERT_TRUE(refused.has_value());
    // Signing out is no way out: nothing could be signed in to again.
    EXPECT_EQ(test::refusalOf([&] { runTask(service().signOut()); }),
              SettingsService::refusedSignOutRefusal().toStdString());
    EXPECT_EQ(refused->status, 409);
    EXPECT_EQ(SettingsService::refusedRegistrationText(*refused),
              "The server refused to register this business: its email address is already registered. Nothing "
              "of it can be sent to the server.");
    // The queue row "p-unsent" of the fixture is a product's creation.
    const admin::UnsentLosses losses = runTask(service().unsentLosses());
    // Two orders, one invoice, one transaction, one product and one customer change make 6. The
    // registration itself, the row already sent and the row of "b2" are not counted.
    EXPECT_EQ(losses.sales, 2);
    EXPECT_EQ(losses.invoices, 1);
    EXPECT_EQ(losses.payments, 1);
    EXPECT_EQ(losses.products, 1);
    EXPECT_EQ(losses.other, 1);
    EXPECT_EQ(losses.total(), 6);
    // Covers the singular and the plural in one text, and the "and" before the last entry.
    EXPECT_EQ(SettingsService::removalWarning(losses, QStringLiteral("Acme")),
              "Acme and everything recorded in it will be removed from this device. None of it has reached the "
              "server, so it cannot be brought back. Lost for good: 2 sales, 1 invoice, 1 payment, 1 product and "
              "1 other change.");

    runTask(service().removeRefusedBusiness());

    // The removal ends like a sign-out, with neither a session nor a token left.
    EXPECT_FALSE(session().has_value());
    EXPECT_FALSE(runTask(api->getAccessToken()).has_value());
    // Every queue row of the business goes, its unsent ones and its registration too.
    EXPECT_EQ(queuedRecords(), (std::vector<QString>{"p-b2"}));
    // From here on the lists show that nothing of "b2" was touched. Unlike a plain sign-out, the
    // removal takes the departments of "b1" as well.
    EXPECT_EQ(idsOf(db->businesses()), (std::vector<QString>{"b2"}));
    EXPECT_EQ(idsOf(db->users()), (std::vector<QString>{"u2"}));
    EXPECT_EQ(idsOf(db->products()), (std::vector<QString>{"p-b2"}));
    EXPECT_EQ(idsOf(db->orders()), (std::vector<QString>{"o-b2"}));
    EXPECT_EQ(idsOf(db->orderItems()), (std::vector<QString>{"i-b2"}));
    EXPECT_EQ(idsOf(db->customers()), (std::vector<QString>{"c-b2"}));
    EXPECT_EQ(idsOf(db->branches()), (std::vector<QString>{"br-b2"}));
    EXPECT_EQ(idsOf(db->departments()), (std::vector<QString>{"d-b2"}));
}

TEST(SettingsTexts, TheRemovalWarningSaysWhenNothingWaits) {
    // Empty braces set all counts to 0, which selects the closing sentence about nothing waiting.
    EXPECT_EQ(SettingsService::removalWarning({}, QStringLiteral("Acme")),
              "Acme and everything recorded in it will be removed from this device. None of it has reached the "
              "server, so it cannot be brought back. Nothing of it is waiting to be sent.");
    // The counts not named here are 0 and are left out of the text; a single entry gets neither a
    // comma nor an "and".
    EXPECT_EQ(SettingsService::removalWarning({.invoices = 3}, QStringLiteral("Acme")),
              "Acme and everything recorded in it will be removed from this device. None of it has reached the "
              "server, so it cannot be brought back. Lost for good: 3 invoices.");
}

TEST_F(SignOutTest, WithoutASessionOnlyTheTokensAndTheStoredSessionGo) {
    signOut();
    // Must not throw. Without a session there is no business to remove, so the rows and the queue
    // below stay complete.
    runTask(service().signOut());
    EXPECT_FALSE(runTask(api->getAccessToken()).has_value());
    EXPECT_EQ(idsOf(db->businesses()), (std::vector<QString>{"b1", "b2"}));
    EXPECT_EQ(queueRows().size(), 3u);
}

TEST(SettingsTexts, TheSignOutWarningNamesTheUnsentChangesAndTheBusiness) {
    // With nothing unsent the warning is empty, so there is nothing to show.
    EXPECT_EQ(SettingsService::unsentWarning(0, QStringLiteral("Acme")), QString());
    EXPECT_EQ(SettingsService::unsentWarning(3, QStringLiteral("Acme")),
              "3 changes have not reached the server yet. They will be sent when you sign in to Acme on this "
              "device again.");
    EXPECT_EQ(SettingsService::resetMessage(0), "0 main stock product quantities have been reset to 0.");
    EXPECT_EQ(SettingsService::currencySetMessage(QStringLiteral("KES")), "Currency set to KES");
}

}  // namespace
}  // namespace vx
