// The queue writer: the typed form of a change (a table, an action and the
// payload that the table builds), the registration row, and the payloads of
// the grants that the full resynchronisation queues again.
#include "services/sync/sync_notifier.h"

#include "data/local/tables/customers_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"

#include "database_test.h"

#include <QUrl>

#include <sqlite3.h>

#include <atomic>

namespace vx {
namespace {

using json = nlohmann::ordered_json;
using test::runTask;

// Fixture for the queue tests. It builds a SyncNotifier by hand on the database of the base class,
// keeps it offline, and reads the sync_queue table back, so that a test checks the stored rows and
// not only what the engine reports.
class SyncQueueTest : public test::DatabaseTest {
protected:
    // The order matters: open() has to run before the engine is built, because the engine's
    // constructor is given *db.
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
        // No server: nothing here reaches the network.
        connectivity.setOnline(false);
        engine = std::make_unique<SyncNotifier>(*db, api, connectivity, session, keychain);
        engine->offlineRecheckMs = 0;
    }
    // The engine was built on *db, so it is destroyed before the base class's teardown can take
    // the database away.
    void TearDown() override {
        engine.reset();
        DatabaseTest::TearDown();
    }

    // Ordering by id gives the rows in the order in which they were queued, which lets a test
    // compare rows[i] with the i-th change it made.
    std::vector<db::SyncQueueData> queued() {
        db::Query q{.orderBy = {db->syncQueue().id().asc()}};
        return runTask(db->select(db->syncQueue(), q));
    }

    // The business and user are handed to the queue calls explicitly; apart from the
    // resynchronisation test, the tests of this fixture sign nobody in, so "b1" and "u1" in a row
    // come from here.
    const SyncContext context{QStringLiteral("b1"), QStringLiteral("u1")};
    // Declared before api and session, which are constructed with it: members are built in this
    // order and destroyed in reverse.
    MemorySecureStore keychain;
    ApiClient api{keychain, QUrl(QStringLiteral("https://127.0.0.1:1"))};
    Connectivity connectivity;
    SessionNotifier session{keychain};
    std::unique_ptr<SyncNotifier> engine;
};

// Queues the same change three times, once for each action, each in a transaction of its own. Only
// the action may differ between the resulting rows.
TEST_F(SyncQueueTest, AChangeIsQueuedUnderItsTableActionAndContext) {
    struct Case {
        SyncAction action;
        const char* name;
    };
    const Case cases[] = {{SyncAction::Create, "create"}, {SyncAction::Update, "update"}, {SyncAction::Delete, "delete"}};
    const auto customers = db->customers();
    for (const auto& c : cases) {
        const db::CustomersCompanion change{.id = "c1", .businessId = "b1", .name = "Ann"};
        // The list of columns decides what goes into the payload and in which order. The keys are
        // the column names, so businessId is written as "business_id".
        const auto payload = customers.payloadOf(change, {customers.id(), customers.businessId(), customers.name()});
        // queueIn writes through the executor of a transaction that its caller has already opened,
        // so a queue row can share the transaction of the change it describes.
        runTask(db->transaction([this, customers, payload, action = c.action](db::Executor& ex) {
            SyncNotifier::queueIn(ex, context, customers, action, payload, QStringLiteral("c1"));
        }));
    }
    const auto rows = queued();
    // An assertion and not an expectation: the loop below indexes cases by row number, and a
    // surplus row would read past its end.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(rows[i].actionType, QString::fromUtf8(cases[i].name));
        EXPECT_EQ(rows[i].tableRef, QStringLiteral("customers"));
        EXPECT_EQ(rows[i].businessId, QStringLiteral("b1"));
        EXPECT_EQ(rows[i].userId, QStringLiteral("u1"));
        EXPECT_EQ(rows[i].recordId, QStringLiteral("c1"));
        // Compared as text, so the order of the keys and the absence of spaces are part of what is
        // checked, as is the absence of the columns that were not listed.
        EXPECT_EQ(rows[i].payload, QStringLiteral(R"({"id":"c1","business_id":"b1","name":"Ann"})"));
        EXPECT_FALSE(rows[i].synced);
        EXPECT_EQ(rows[i].retryCount, 0);
    }
}

// Unlike queueIn, queue is given no executor: it does its own write and then refreshes the pending
// count in the engine's state, with no call to publishPending here.
TEST_F(SyncQueueTest, QueueingInItsOwnWritePublishesThePendingCount) {
    const auto products = db->products();
    const db::ProductsCompanion change{.id = "p1", .businessId = "b1", .quantity = qint64(4)};
    runTask(engine->queue(context, products, SyncAction::Update,
                          products.payloadOf(change, {products.id(), products.businessId(), products.quantity()}),
                          std::nullopt));
    EXPECT_EQ(engine->state().pending, 1);
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tableRef, QStringLiteral("products"));
    EXPECT_EQ(rows[0].actionType, QStringLiteral("update"));
    // The record id is the separate last argument and is not taken from the payload: passing
    // nullopt leaves it empty although the payload has the id "p1".
    EXPECT_FALSE(rows[0].recordId.has_value());
    EXPECT_EQ(rows[0].payload, QStringLiteral(R"({"id":"p1","business_id":"b1","quantity":4})"));
}

// The outbox keeps its sent rows; queueing a change and counting the pending
// ones must not read them. Cost is counted in SQLite's virtual-machine steps
// (its progress handler), which grow with every row a statement visits.
class SyncQueueCostTest : public SyncQueueTest {
protected:
    // SQLite calls this during a statement; returning anything but 0 would interrupt that
    // statement. The counter is atomic because the database work need not run on the test's
    // thread.
    static int countStep(void* steps) {
        ++*static_cast<std::atomic<qint64>*>(steps);
        return 0;
    }

    // The steps that `work` makes SQLite take.
    qint64 stepsOf(const std::function<void()>& work) {
        // SQLite keeps only the raw pointer passed to the handler, so this local owner has to live
        // until the handler is removed below.
        auto steps = std::make_shared<std::atomic<qint64>>(0);
        // The interval of 1 asks for a call at each virtual-machine instruction, the finest count
        // available. The handler belongs to one connection, so only work on that connection is
        // counted.
        runTask(db->run([steps](db::Executor& ex) { sqlite3_progress_handler(ex.handle(), 1, countStep, steps.get()); }));
        work();
        // An interval of 0 with a null callback removes the handler, so that later statements do
        // not write to a counter that is gone.
        runTask(db->run([](db::Executor& ex) { sqlite3_progress_handler(ex.handle(), 0, nullptr, nullptr); }));
        return steps->load();
    }

    void execute(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }

    // Rows that the server has had, as an outbox of a shop in use holds.
    void addSentRows(int count) {
        // The recursive query counts from 1 to %1 and inserts one row for each number: a count of
        // 1 gives only 'sent1', and 20,000 gives 'sent1' to 'sent20000'. With synced set to 1,
        // none of them is pending.
        execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, "
                               "payload, synced, synced_at) SELECT 'b1', 'u1', 'products', 'sent' || i, 'create', "
                               "'{\"id\":\"x\"}', 1, 1700000000 FROM n;")
                    .arg(count));
    }

    // The steps of queueing one change and of counting the pending ones,
    // without a session and with one; each starts with no unsent row.
    std::vector<qint64> costs() {
        const auto products = db->products();
        const db::ProductsCompanion change{.id = "p1", .businessId = "b1", .quantity = qint64(4)};
        const auto payload = products.payloadOf(change, {products.id(), products.businessId(), products.quantity()});
        std::vector<qint64> out;
        for (const bool signedIn : {false, true}) {
            if (signedIn) {
                runTask(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "A", .email = "a@b"}));
            } else {
                runTask(session.clear());
            }
            // Marks what earlier rounds queued as sent, so that each round measures the same work
            // and ends with exactly one pending row. Every call of costs() therefore leaves two
            // more rows in the table.
            execute(QStringLiteral("UPDATE sync_queue SET synced = 1 WHERE synced = 0;"));
            // This figure includes the refresh of the pending count that queue does after its
            // write; the next one measures that count alone.
            out.push_back(stepsOf([&] { runTask(engine->queue(context, products, SyncAction::Update, payload, "p1")); }));
            out.push_back(stepsOf([&] { runTask(engine->publishPending()); }));
            EXPECT_EQ(engine->state().pending, 1);
        }
        return out;
    }
};

// Compares the four costs on a small and on a large outbox. The first measured round starts with 3
// rows (1 added, 2 from the warm-up), the later one with 20,005 (2 more from the measured round,
// then 20,000).
TEST_F(SyncQueueCostTest, QueueingAndCountingDoNotReadTheSentRows) {
    addSentRows(1);
    costs();  // prepares and caches every statement
    const std::vector<qint64> few = costs();
    addSentRows(20'000);
    const std::vector<qint64> many = costs();
    const char* names[] = {"queue, no session", "count, no session", "queue, signed in", "count, signed in"};
    for (size_t i = 0; i < few.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // Without this, a handler that never fired would give 0 on both sides, and the equality
        // below would pass while proving nothing.
        EXPECT_GT(few[i], 0);
        // Exact equality is deliberate: visiting even a few of the added rows would raise the
        // number of steps.
        EXPECT_EQ(many[i], few[i]);
    }
}

// Nor does the count read the unsent rows: a device long offline keeps
// many, and the count follows every write.
TEST_F(SyncQueueCostTest, CountingDoesNotReadTheUnsentRows) {
    // The columns synced and synced_at are left out, so the rows take the table's defaults and
    // count as pending, as the checks below confirm.
    const auto addUnsentRows = [this](int count) {
        execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, "
                               "payload) SELECT 'b1', 'u1', 'products', 'waiting' || i, 'create', '{\"id\":\"x\"}' FROM n;")
                    .arg(count));
    };
    const auto countSteps = [this] { return stepsOf([this] { runTask(engine->publishPending()); }); };
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "signed in" : "no session");
        if (signedIn) {
            runTask(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "A", .email = "a@b"}));
        } else {
            runTask(session.clear());
        }
        // Clears the 20,001 rows that the round without a session leaves, so that the signed-in
        // round also starts from a single unsent row.
        execute(QStringLiteral("DELETE FROM sync_queue;"));
        addUnsentRows(1);
        countSteps();  // prepares and caches the statement
        const qint64 few = countSteps();
        EXPECT_EQ(engine->state().pending, 1);
        addUnsentRows(20'000);
        EXPECT_EQ(countSteps(), few);
        // The 1 row from before plus the 20,000 added: the count must be right as well as cheap,
        // since a stale figure would also cost the same.
        EXPECT_EQ(engine->state().pending, 20'001);
    }
}

TEST_F(SyncQueueTest, TheRegistrationHasARowOfItsOwn) {
    const QDateTime registeredAt(QDate(2024, 5, 1), QTime(10, 30, 12), Qt::LocalTime);
    const json registration = {{"offline_id", "u1"}, {"password", "pw"}, {"business_id", "b1"}, {"business_name", "Shop"}};
    // The password is held by the keychain under the id set aside for the row.
    const OutboxPasswords::Held held{.rowId = 42, .password = QStringLiteral("pw"), .inKeychain = true};
    runTask(db->transaction([this, registration, registeredAt, held](db::Executor& ex) {
        SyncNotifier::queueRegistrationIn(ex, context, registration, registeredAt, held);
    }));
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    // The row takes the id set aside for it: the queue was empty, so an id of 42 can only come
    // from held.rowId. That id is what ties the row to its password in the keychain.
    EXPECT_EQ(rows[0].id, 42);
    EXPECT_EQ(rows[0].tableRef, QStringLiteral("registrations"));
    EXPECT_EQ(rows[0].actionType, QStringLiteral("register"));
    EXPECT_EQ(rows[0].businessId, QStringLiteral("b1"));
    EXPECT_EQ(rows[0].userId, QStringLiteral("u1"));
    EXPECT_EQ(rows[0].recordId, QStringLiteral("u1"));
    EXPECT_EQ(rows[0].createdAt, registeredAt);
    // The payload is the registration without its password, which must not be stored in the queue
    // while the keychain holds it. Both sides are ordered JSON, so the order of the remaining keys
    // counts too.
    json expected = registration;
    expected.erase("password");
    EXPECT_EQ(json::parse(rows[0].payload.toStdString()), expected);
}

TEST_F(SyncQueueTest, FullResyncQueuesEachUnsentGrantWithItsColumns) {
    // fullSync is given no context, and the grants do not name "u1", so the user id expected in
    // the queued row has to come from this session.
    runTask(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .email = "ann@shop.test"}));
    const QDateTime created(QDate(2024, 5, 1), QTime(10, 30, 12), Qt::LocalTime);
    const QDateTime updated(QDate(2024, 5, 2), QTime(8, 0, 0), Qt::LocalTime);
    runTask(db->insert(db->permissionGrants(),
                       db::PermissionGrantsCompanion::insert(
                           "g1", "b1", "user", "u2", "sales.view",
                           {.isAllowed = false, .isSynced = false, .createdAt = created, .updatedAt = updated})));
    // Already synced, so it must not be queued; the single row expected below is that of g1.
    runTask(db->insert(db->permissionGrants(),
                       db::PermissionGrantsCompanion::insert("g2", "b1", "role", "r1", "sales.view", {.isSynced = true})));

    runTask(engine->fullSync());  // offline: the run itself ends at once
    // A second one while the first one's row still waits queues nothing more.
    runTask(engine->fullSync());

    const auto rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tableRef, QStringLiteral("permission_grants"));
    EXPECT_EQ(rows[0].actionType, QStringLiteral("create"));
    EXPECT_EQ(rows[0].businessId, QStringLiteral("b1"));
    EXPECT_EQ(rows[0].userId, QStringLiteral("u1"));
    EXPECT_EQ(rows[0].recordId, QStringLiteral("g1"));
    // The payload leaves out is_synced, which only concerns the device. is_allowed is a JSON
    // boolean, and the times are the local ones, with milliseconds and without an offset: 10:30:12
    // becomes "10:30:12.000".
    EXPECT_EQ(rows[0].payload, QStringLiteral(R"({"id":"g1","business_id":"b1","target_type":"user","target_id":"u2",)"
                                              R"("action_key":"sales.view","is_allowed":false,)"
                                              R"("created_at":"2024-05-01T10:30:12.000",)"
                                              R"("updated_at":"2024-05-02T08:00:00.000"})"));
}

}  // namespace
}  // namespace vx
