// The synchronisation engine against the loopback server: the queue, the
// upload in chunks, the registration, the download and the full resync.
#include "services/sync/sync_notifier.h"

#include "data/local/tables/categories_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"

#include "test_server.h"
#include "database_test.h"
#include "manual_clock.h"
#include "row_builders.h"
#include "param_names.h"

#include <QThread>
#include <QTimer>

#include <atomic>

namespace vx {
namespace {

using json = nlohmann::ordered_json;
using test::runTask;
using test::TestServer;

class SyncTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
        connectivity.setOnline(true);
        engine = std::make_unique<SyncNotifier>(*db, api, connectivity, session, keychain);
        engine->clock = &clock;
    }
    void TearDown() override {
        engine.reset();
        DatabaseTest::TearDown();
    }

    AppSession signIn(const QString& businessId = QStringLiteral("b1")) {
        AppSession s{.userId = "u1", .businessId = businessId, .branchId = std::nullopt, .name = "Ann",
                     .businessName = "Shop", .email = "ann@shop.test", .role = "admin", .currency = "UGX",
                     .language = "en"};
        runTask(session.save(s));
        auto [access, refresh] = server.issueTokens();
        runTask(api.saveTokens(access, refresh));
        return s;
    }
    void queueRows(int n, const QString& businessId = QStringLiteral("b1")) {
        const auto products = db->products();
        runTask(db->transaction([products, n, businessId](db::Executor& ex) {
            for (int i = 0; i < n; ++i) {
                const QString id = QStringLiteral("p%1").arg(i, 3, 10, QChar(u'0'));
                const db::ProductsCompanion row{.id = id, .businessId = businessId};
                SyncNotifier::queueIn(ex, SyncContext{businessId, QStringLiteral("u1")}, products, SyncAction::Create,
                                      products.payloadOf(row, {products.id(), products.businessId()}), id);
            }
        }));
    }
    std::vector<db::SyncQueueData> queueRowsStored() {
        db::Query q{.orderBy = {db->syncQueue().id().asc()}};
        return runTask(db->select(db->syncQueue(), q));
    }

    test::ManualClock clock;
    TestServer server;
    MemorySecureStore keychain;
    ApiClient api{keychain, server.baseUrl(), clock};
    Connectivity connectivity;
    SessionNotifier session{keychain};
    std::unique_ptr<SyncNotifier> engine;
};

TEST_F(SyncTest, TheErrorGoesWithTheErrorStatus) {
    SyncState s;
    s = s.copyWith({.status = SyncStatus::error, .error = QStringLiteral("boom"), .signInNeeded = true});
    EXPECT_EQ(s.error, QStringLiteral("boom"));
    // A recount leaves the status, and so the failure's reason.
    s = s.copyWith({.pending = 3});
    EXPECT_EQ(s.status, SyncStatus::error);
    EXPECT_EQ(s.error, QStringLiteral("boom"));
    EXPECT_TRUE(s.signInNeeded);
    EXPECT_EQ(s.pending, 3);
    // A new status clears it unless it names one.
    s = s.copyWith({.status = SyncStatus::uploading});
    EXPECT_FALSE(s.error.has_value());
    EXPECT_FALSE(s.signInNeeded);
    s = s.copyWith({.status = SyncStatus::error, .error = QStringLiteral("again")});
    EXPECT_EQ(s.error, QStringLiteral("again"));
    EXPECT_FALSE(s.signInNeeded);
    s = s.copyWith({.lastSync = QDateTime::currentDateTime()});
    EXPECT_TRUE(s.lastSync.has_value());
    s = s.copyWith({.clearLastSync = true});
    EXPECT_FALSE(s.lastSync.has_value());
    EXPECT_EQ(toString(SyncStatus::downloading), QStringLiteral("SyncStatus.downloading"));
}

TEST_F(SyncTest, OfflineRunsEndInErrorAndTouchNothing) {
    signIn();
    queueRows(2);
    connectivity.setOnline(false);
    auto offline = engine->sync();
    clock.advance(std::chrono::milliseconds(engine->offlineRecheckMs));  // the second reading
    runTask(std::move(offline));
    EXPECT_EQ(engine->state().status, SyncStatus::error);
    EXPECT_EQ(engine->state().error, QStringLiteral("No internet connection"));
    EXPECT_TRUE(server.requests().empty());

    // Back online before the second reading: the run goes ahead.
    auto task = engine->sync();
    connectivity.setOnline(true);
    clock.advance(std::chrono::milliseconds(engine->offlineRecheckMs));
    runTask(std::move(task));
    EXPECT_EQ(engine->state().status, SyncStatus::done);
}

TEST_F(SyncTest, ARunWaitingForItsSecondReadingEndsWithItsEngine) {
    signIn();
    connectivity.setOnline(false);
    auto waiting = engine->sync();  // waits for the second reading
    engine.reset();
    EXPECT_TRUE(waiting.isReady()) << "the run has ended, not been dropped";
    EXPECT_EQ(clock.pendingCount(), 0);
    clock.advance(std::chrono::milliseconds(800));  // the engine has gone: nothing runs
    EXPECT_TRUE(server.requests().empty());
}

// --- The application closing during a synchronisation ------------------------------------

// The engine goes (the application quits) while the download is on its way:
// the request is aborted and the run ends before the engine is gone, its
// answer file removed with it.
TEST_F(SyncTest, AnEngineThatGoesDuringADownloadEndsTheRunFirst) {
    signIn();
    queueRows(1);
    server.addFault({.path = "/api/sync/download", .delayMs = 60'000});  // an answer that takes a minute
    auto running = engine->sync();
    ASSERT_TRUE(test::waitUntil([&] { return !server.requestsTo(QStringLiteral("/api/sync/download")).empty(); }));
    engine.reset();
    EXPECT_TRUE(running.isReady());
    runTask(std::move(running), std::chrono::seconds(1));
    // The upload had gone through; nothing was left half done.
    EXPECT_TRUE(queueRowsStored().front().synced);
}

// The engine goes while the download is being written: the writing stops at
// its next row and rolls back, and the run ends before the engine is gone.
TEST_F(SyncTest, AnEngineThatGoesWhileADownloadIsWrittenStopsTheWriting) {
    signIn();
    auto& customers = server.tables[QStringLiteral("customers")];
    for (int i = 0; i < 3000; ++i) {
        customers.push_back(json{{"id", "c" + std::to_string(i)}, {"business_id", "b1"}, {"name", "Customer"}});
    }
    std::atomic<bool> writing{false};
    SyncNotifier* const going = engine.get();
    engine->rowsWrittenHook = [&writing, going](qint64) {
        writing = true;
        // The first thousand rows are written; the rest waits for the engine to be asked to go.
        for (int i = 0; i < 200'000 && !going->shuttingDown(); ++i) QThread::usleep(100);
    };
    auto running = engine->sync();
    ASSERT_TRUE(test::waitUntil([&] { return writing.load(); }, std::chrono::seconds(60)));
    engine.reset();
    EXPECT_TRUE(running.isReady());
    runTask(std::move(running), std::chrono::seconds(1));
    EXPECT_EQ(runTask(db->count(db->customers())), 0);
}

TEST_F(SyncTest, AnEngineShutDownStartsNoMoreRuns) {
    signIn();
    queueRows(2);
    engine->shutDown();
    EXPECT_EQ(engine->tasksGoing(), 0);
    runTask(engine->sync());
    runTask(engine->fullSync());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(engine->state().status, SyncStatus::idle);
}

TEST_F(SyncTest, TwoCallsAtOnceMakeOneRun) {
    signIn();
    queueRows(1);
    server.addFault({.path = "/api/sync/upload", .delayMs = 100});
    auto first = engine->sync();
    auto second = engine->sync();
    runTask(std::move(second));
    EXPECT_EQ(engine->state().status, SyncStatus::uploading);
    runTask(std::move(first));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/upload")).size(), 1u);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
}

// An update of a product row that the server holds (a sale's stock) goes
// after one more download of what changed since the last synchronisation,
// which brings the other devices' changes into it first, and the download
// after the upload asks for what changed since that one; a run without such
// an update downloads once.
TEST_F(SyncTest, AProductRowsUpdateCostsOneMoreDownloadOfWhatChanged) {
    signIn();
    runTask(engine->sync());
    ASSERT_EQ(engine->state().status, SyncStatus::done);
    const auto paths = [&] {
        QStringList sent;
        for (const TestServer::Recorded& r : server.requests()) {
            if (r.path == QLatin1String("/api/sync/download"))
                sent << (r.query.count(QStringLiteral("since")) ? QStringLiteral("download since") : r.path);
            else
                sent << r.path;
        }
        return sent;
    };

    clock.advance(std::chrono::minutes(5));
    server.clearRequests();
    const auto products = db->products();
    runTask(db->transaction([products](db::Executor& ex) {
        const db::ProductsCompanion sold{.id = QStringLiteral("p1"), .businessId = QStringLiteral("b1"),
                                         .quantity = qint64(97)};
        SyncNotifier::queueIn(ex, SyncContext{QStringLiteral("b1"), QStringLiteral("u1")}, products,
                              SyncAction::Update,
                              products.payloadOf(sold, {products.id(), products.businessId(), products.quantity()}),
                              QStringLiteral("p1"));
    }));
    const QDateTime before = clock.now();
    clock.advance(std::chrono::minutes(5));
    runTask(engine->sync());
    EXPECT_EQ(engine->state().status, SyncStatus::done);
    EXPECT_EQ(paths(), (QStringList{"download since", "/api/sync/upload", "download since"}));
    const auto downloads = server.requestsTo(QStringLiteral("/api/sync/download"));
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_LT(downloads[0].query.at(QStringLiteral("since")), downloads[1].query.at(QStringLiteral("since")));
    EXPECT_LT(before.toUTC().toString(Qt::ISODate), downloads[1].query.at(QStringLiteral("since")));

    server.clearRequests();
    queueRows(1);
    runTask(engine->sync());
    EXPECT_EQ(paths(), (QStringList{"/api/sync/upload", "download since"}));
}

TEST_F(SyncTest, UploadSendsChunksOfAHundredInQueueOrder) {
    signIn();
    queueRows(250);
    runTask(engine->sync());
    const auto uploads = server.requestsTo(QStringLiteral("/api/sync/upload"));
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].body["changes"].size(), 100u);
    EXPECT_EQ(uploads[1].body["changes"].size(), 100u);
    EXPECT_EQ(uploads[2].body["changes"].size(), 50u);
    EXPECT_EQ(uploads[0].body["changes"][0]["payload"]["id"], "p000");
    EXPECT_EQ(uploads[2].body["changes"][49]["payload"]["id"], "p249");
    const json& change = uploads[0].body["changes"][0];
    std::vector<std::string> keys;
    for (auto it = change.begin(); it != change.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"table_name", "action_type", "payload"}));
    for (const auto& row : queueRowsStored()) EXPECT_TRUE(row.synced);
    EXPECT_EQ(engine->state().status, SyncStatus::done);
    EXPECT_EQ(engine->state().pending, 0);
    EXPECT_TRUE(engine->state().lastSync.has_value());
}

TEST_F(SyncTest, RejectedRowsCountAFailureAndStayPending) {
    signIn();
    queueRows(3);
    server.rejectIds[QStringLiteral("p001")] = "Duplicate SKU";
    server.rejectIds[QStringLiteral("p002")] = nullptr;  // no "error" key
    runTask(engine->sync());
    const auto rows = queueRowsStored();
    EXPECT_TRUE(rows[0].synced);
    EXPECT_FALSE(rows[1].synced);
    EXPECT_EQ(rows[1].retryCount, 1);
    EXPECT_EQ(rows[1].errorMsg, QStringLiteral("Duplicate SKU"));
    EXPECT_EQ(rows[2].retryCount, 1);
    EXPECT_FALSE(rows[2].errorMsg.has_value());
    // The run ends done, and the count tells the truth.
    EXPECT_EQ(engine->state().status, SyncStatus::done);
    EXPECT_EQ(engine->state().pending, 2);
    // The run tells what was refused, and why the first refusal was.
    EXPECT_EQ(engine->state().refused.count, 2);
    EXPECT_EQ(engine->state().refused.firstReason, QStringLiteral("Duplicate SKU"));

    // A run that starts forgets them: the server takes them now.
    server.rejectIds.clear();
    runTask(engine->sync());
    EXPECT_EQ(engine->state().status, SyncStatus::done);
    EXPECT_EQ(engine->state().refused.count, 0);
    EXPECT_FALSE(engine->state().refused.firstReason.has_value());
    EXPECT_EQ(engine->state().pending, 0);
}

TEST_F(SyncTest, TheFirstRefusalThatNamesAReasonIsTheOneTold) {
    signIn();
    queueRows(3);
    server.rejectIds[QStringLiteral("p000")] = nullptr;
    server.rejectIds[QStringLiteral("p002")] = "Credit limit reached";
    runTask(engine->sync());
    EXPECT_EQ(engine->state().refused.count, 2);
    EXPECT_EQ(engine->state().refused.firstReason, QStringLiteral("Credit limit reached"));
}

// A change that failed every one of its tries waits; an hour after it was
// queued, a run gives it its tries again.
TEST_F(SyncTest, ChangesThatFailedEveryTryAreTriedAgainAnHourAfterTheirQueueing) {
    using namespace std::chrono_literals;
    signIn();
    const QDateTime queued = clock.now();
    test::aQueueRow().record(QStringLiteral("p-out")).retries(SyncNotifier::kMaxRetries).queuedAt(queued).insertInto(*db);
    test::aQueueRow().record(QStringLiteral("p-last")).retries(SyncNotifier::kMaxRetries - 1).queuedAt(queued).insertInto(*db);
    const auto sent = [this] {
        QStringList ids;
        for (const auto& change : server.appliedChanges) ids << QString::fromStdString(change["payload"]["id"].get<std::string>());
        return ids;
    };

    clock.advance(59min);
    runTask(engine->sync());
    EXPECT_EQ(sent(), QStringList{QStringLiteral("p-last")}) << "the change out of tries waits";
    EXPECT_EQ(engine->state().pending, 1);

    clock.advance(2min);  // an hour and a minute after the queueing
    runTask(engine->sync());
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("p-last"), QStringLiteral("p-out")}));
    EXPECT_EQ(engine->state().pending, 0);
}

TEST_F(SyncTest, AFailedChunkStopsTheUploadAndTheRun) {
    signIn();
    queueRows(250);
    // Two uploads go through, the third meets a server error.
    server.addFault({.path = "/api/sync/upload", .delayMs = 1, .times = 2});
    server.addFault({.path = "/api/sync/upload", .status = 500});
    runTask(engine->sync());
    const auto rows = queueRowsStored();
    EXPECT_TRUE(rows[199].synced);
    EXPECT_FALSE(rows[200].synced);
    EXPECT_EQ(rows[200].retryCount, 0);
    EXPECT_EQ(engine->state().status, SyncStatus::error);
    EXPECT_TRUE(engine->state().error->contains(QStringLiteral("500")));
    EXPECT_FALSE(engine->state().lastSync.has_value());
}

TEST_F(SyncTest, ASessionWithoutTokensAsksForASignInAndSendsNothing) {
    // Signed in offline on a device that never received tokens for this
    // account: every request would be refused.
    runTask(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "A", .email = "a@b"}));
    queueRows(1);
    runTask(engine->sync());
    EXPECT_EQ(engine->state().status, SyncStatus::error);
    EXPECT_EQ(engine->state().error, QStringLiteral("Session expired. Please sign in again to sync."));
    EXPECT_TRUE(engine->state().signInNeeded);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(queueRowsStored().front().synced);
}

TEST_F(SyncTest, A401ThatTheRefreshDoesNotCureAsksForASignIn) {
    signIn();
    queueRows(1);
    // The refresh works, the request sent again is refused once more.
    server.expireAccessToken();
    server.addFault({.path = "/api/sync/upload", .status = 401, .times = 2});
    runTask(engine->sync());
    EXPECT_EQ(engine->state().error, QStringLiteral("Session expired. Please sign in again to sync."));
    EXPECT_TRUE(engine->state().signInNeeded);
    // A write's recount keeps both: the session is still refused.
    runTask(engine->publishPending());
    EXPECT_EQ(engine->state().status, SyncStatus::error);
    EXPECT_TRUE(engine->state().signInNeeded);
    EXPECT_EQ(engine->state().error, QStringLiteral("Session expired. Please sign in again to sync."));
    // The session ends, to sign in again: the next one starts ready to sync.
    runTask(session.clear());
    EXPECT_EQ(engine->state().status, SyncStatus::idle);
    EXPECT_FALSE(engine->state().signInNeeded);
    EXPECT_FALSE(engine->state().error.has_value());
}

TEST_F(SyncTest, OnlyTheSignedInBusinessIsUploaded) {
    signIn(QStringLiteral("b1"));
    queueRows(2, QStringLiteral("b1"));
    queueRows(3, QStringLiteral("other"));
    runTask(engine->sync());
    const auto uploads = server.requestsTo(QStringLiteral("/api/sync/upload"));
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].body["changes"].size(), 2u);
    int unsentOfOther = 0;
    for (const auto& row : queueRowsStored())
        if (row.businessId == QLatin1String("other") && !row.synced) ++unsentOfOther;
    EXPECT_EQ(unsentOfOther, 3);
}

// The pending count is kept with the outbox's writes rather than counted
// again each time: after every way the outbox changes (queueing, a write
// rolled back, an upload with a refusal, a failed upload, rows moved, deleted
// or marked sent by any statement, the full resynchronisation, a sign-out, a
// restart) it is what counting the unsent rows gives.
TEST_F(SyncTest, ThePendingCountFollowsEveryChangeOfTheOutbox) {
    const auto execute = [this](const QString& sql) { runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); })); };
    const auto counted = [this](std::optional<QString> businessId) {
        return runTask(db->run([businessId](db::Executor& ex) {
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE synced = 0") +
                                (businessId ? QStringLiteral(" AND business_id = ?1") : QString());
            return db::readInteger(ex.query(sql, businessId ? std::vector<db::SqlValue>{*businessId}
                                                            : std::vector<db::SqlValue>{})
                                       .front()
                                       .at(0));
        }));
    };
    const auto expectPending = [&](qint64 expected, const char* after) {
        SCOPED_TRACE(after);
        runTask(engine->publishPending());
        EXPECT_EQ(engine->state().pending, expected);
        const std::optional<AppSession> s = session.session();
        EXPECT_EQ(engine->state().pending, counted(s ? std::optional<QString>(s->businessId) : std::nullopt));
    };

    signIn();
    expectPending(0, "nothing queued");
    queueRows(3);
    queueRows(2, QStringLiteral("b2"));
    expectPending(3, "queueing");

    const auto products = db->products();
    EXPECT_ANY_THROW(runTask(db->transaction([products](db::Executor& ex) {
        const db::ProductsCompanion row{.id = "p-gone", .businessId = "b1"};
        SyncNotifier::queueIn(ex, SyncContext{"b1", "u1"}, products, SyncAction::Create,
                              products.payloadOf(row, {products.id(), products.businessId()}), QStringLiteral("p-gone"));
        throw Exception(QStringLiteral("The write failed."));
    })));
    expectPending(3, "a write rolled back");

    server.rejectIds[QStringLiteral("p001")] = "Duplicate SKU";
    runTask(engine->sync());
    EXPECT_EQ(engine->state().pending, 1);
    expectPending(1, "an upload with one refusal");

    server.rejectIds.clear();
    queueRows(2);
    server.addFault({.path = "/api/sync/upload", .status = 500});
    runTask(engine->sync());
    EXPECT_EQ(engine->state().status, SyncStatus::error);
    expectPending(3, "a failed upload");

    execute(QStringLiteral("UPDATE sync_queue SET business_id = 'b2' WHERE id = (SELECT MIN(id) FROM sync_queue "
                           "WHERE synced = 0 AND business_id = 'b1')"));
    execute(QStringLiteral("DELETE FROM sync_queue WHERE id = (SELECT MAX(id) FROM sync_queue WHERE synced = 0 AND "
                           "business_id = 'b1')"));
    execute(QStringLiteral("UPDATE sync_queue SET synced = 1 WHERE id = (SELECT MAX(id) FROM sync_queue WHERE "
                           "synced = 0 AND business_id = 'b2')"));
    execute(QStringLiteral("UPDATE sync_queue SET retry_count = 0"));
    expectPending(1, "rows moved, deleted and marked sent");

    // The unsent grant is queued again; the run's upload fails.
    runTask(db->insert(db->permissionGrants(),
                       db::PermissionGrantsCompanion::insert("g1", "b1", "user", "u2", "sales.view", {.isSynced = false})));
    server.addFault({.path = "/api/sync/upload", .status = 500});
    runTask(engine->fullSync());
    expectPending(2, "the full resynchronisation");

    runTask(session.clear());
    expectPending(4, "signed out: every business's rows");

    engine.reset();
    db.reset();
    open();
    engine = std::make_unique<SyncNotifier>(*db, api, connectivity, session, keychain);
    engine->clock = &clock;
    expectPending(4, "a restart");
    signIn(QStringLiteral("b2"));
    expectPending(2, "signed in to the other business");
    queueRows(1, QStringLiteral("b2"));
    expectPending(3, "queueing after the restart");
}

TEST_F(SyncTest, RegistrationIsSentFirstAndBringsTheTokens) {
    // As the registration screen leaves it: a session, a register row, no tokens.
    const AppSession s{.userId = "u-offline", .businessId = "b1", .branchId = QStringLiteral("br1"), .name = "Ann",
                       .businessName = "Shop", .email = "ann@shop.test", .role = "admin"};
    runTask(session.save(s));
    json registration = {{"offline_id", "u-offline"}, {"business_id", "b1"}, {"branch_id", "br1"},
                         {"name", "Ann"}, {"email", "ann@shop.test"}, {"password", "pw 1"},
                         {"business_name", "Shop"}, {"currency", "KES"}, {"language", "en"}};
    runTask(db->insert(db->syncQueue(),
                       db::SyncQueueCompanion::insert("b1", "u-offline", "registrations", "register",
                                                      QString::fromStdString(registration.dump()),
                                                      {.recordId = QStringLiteral("u-offline")})));
    queueRows(2);
    runTask(engine->sync());

    ASSERT_EQ(server.requestsTo(QStringLiteral("/api/auth/register")).size(), 1u);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/auth/register"))[0].body["password"], "pw 1");
    EXPECT_TRUE(runTask(api.getAccessToken()).has_value());
    EXPECT_EQ(session.session()->currency, QStringLiteral("KES"));
    EXPECT_EQ(session.session()->name, QStringLiteral("Ann"));
    const auto uploads = server.requestsTo(QStringLiteral("/api/sync/upload"));
    ASSERT_FALSE(uploads.empty());
    EXPECT_TRUE(uploads[0].authorization.has_value());
    EXPECT_EQ(engine->state().status, SyncStatus::done);
    // The password left the database file and does not linger in the keychain.
    const auto rows = queueRowsStored();
    EXPECT_TRUE(rows[0].synced);
    EXPECT_FALSE(json::parse(rows[0].payload.toStdString()).contains("password"));
    for (const auto& [key, value] : keychain.entries) EXPECT_FALSE(key.startsWith(QStringLiteral("vx_pw_")));
}

TEST_F(SyncTest, AFailedRegistrationKeepsThePasswordOutOfTheFile) {
    runTask(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "A", .email = "a@b"}));
    json registration = {{"offline_id", "u1"}, {"business_id", "b1"}, {"password", "secret"}};
    runTask(db->insert(db->syncQueue(), db::SyncQueueCompanion::insert("b1", "u1", "registrations", "register",
                                                                       QString::fromStdString(registration.dump()),
                                                                       {.recordId = QStringLiteral("u1")})));
    server.addFault({.path = "/api/auth/register", .status = 503});
    runTask(engine->sync());
    const auto row = queueRowsStored().front();
    EXPECT_FALSE(row.synced);
    EXPECT_EQ(row.retryCount, 1);
    EXPECT_FALSE(json::parse(row.payload.toStdString()).contains("password"));
    EXPECT_EQ(keychain.entries.at(QStringLiteral("vx_pw_%1").arg(row.id)), QStringLiteral("secret"));

    // The next run sends it with the password merged back.
    runTask(engine->sync());
    const auto sent = server.requestsTo(QStringLiteral("/api/auth/register"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body["password"], "secret");
    EXPECT_TRUE(queueRowsStored().front().synced);
}

TEST_F(SyncTest, TheLastSyncTimeBelongsToOneUserAndBusiness) {
    signIn();
    runTask(engine->sync());
    ASSERT_TRUE(engine->state().lastSync.has_value());
    runTask(engine->sync());
    const auto downloads = server.requestsTo(QStringLiteral("/api/sync/download"));
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_FALSE(downloads[0].query.count(QStringLiteral("since")));
    EXPECT_TRUE(downloads[1].query.at(QStringLiteral("since")).endsWith(u'Z'));

    runTask(session.save(AppSession{.userId = "u2", .businessId = "b2", .name = "B", .email = "b@b"}));
    EXPECT_FALSE(engine->state().lastSync.has_value());
}

TEST_F(SyncTest, DownloadWritesRowsAndAFailingTableEndsTheRunInError) {
    signIn();
    server.tables[QStringLiteral("categories")] = {json{{"id", "c1"}, {"business_id", "b1"}, {"name", "Drinks"}}};
    server.tables[QStringLiteral("customers")] = {json("not an object")};
    runTask(engine->sync());
    EXPECT_EQ(runTask(db->count(db->categories())), 1);
    EXPECT_EQ(engine->state().status, SyncStatus::error);
    EXPECT_TRUE(engine->state().error->contains(QStringLiteral("[customers]"))) << engine->state().error->toStdString();
    EXPECT_FALSE(engine->state().lastSync.has_value());
}

// A large download is decoded and written on the database worker while the
// window's event loop keeps turning: between every thousand rows written, the
// window's thread has handled its events again.
TEST_F(SyncTest, TheWindowsThreadKeepsTurningWhileALargeDownloadIsWritten) {
    signIn();
    auto& customers = server.tables[QStringLiteral("customers")];
    for (int i = 0; i < 10000; ++i) {
        customers.push_back(json{{"id", "c" + std::to_string(i)}, {"business_id", "b1"}, {"name", "Customer"}});
    }
    std::atomic<int> turns{0};
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start();

    QThread* const windowThread = QThread::currentThread();
    std::atomic<bool> onTheWindowsThread{false};
    std::atomic<int> checkpoints{0};
    std::atomic<int> stalled{0};
    engine->rowsWrittenHook = [&](qint64) {
        if (QThread::currentThread() == windowThread) onTheWindowsThread = true;
        ++checkpoints;
        // The window's loop turns again within a generous bound.
        const int seen = turns.load();
        for (int i = 0; i < 20000 && turns.load() == seen; ++i) QThread::usleep(500);
        if (turns.load() == seen) ++stalled;
    };
    // Ten thousand rows on a busy machine with the sanitizers: more than the usual limit.
    runTask(engine->sync(), std::chrono::seconds(90));

    EXPECT_EQ(engine->state().status, SyncStatus::done);
    EXPECT_EQ(runTask(db->count(db->customers())), 10000);
    EXPECT_FALSE(onTheWindowsThread);
    EXPECT_EQ(checkpoints.load(), 10);
    EXPECT_EQ(stalled.load(), 0);
}

// A large shop's first synchronisation: the server takes most of a minute
// to put its answer together before the first byte, and the run waits for
// it. A server that says nothing for ten minutes ends the run in error, and
// the next tap of the sync button runs it again.
TEST_F(SyncTest, ASlowDownloadIsWaitedForAndOneThatFailedIsRunAgainByTheNextTap) {
    using namespace std::chrono_literals;
    signIn();
    const auto category = [](const char* id) { return json{{"id", id}, {"business_id", "b1"}, {"name", id}}; };
    server.tables[QStringLiteral("categories")] = {category("cat1")};
    // The download has gone to the server: its wait for the first byte is
    // longer than the connect limit.
    const auto asked = [this] {
        return test::waitUntil([this] {
            const auto due = clock.nextDue();
            return due && *due > api.timeouts.connect;
        });
    };

    server.addFault({.path = "/api/sync/download", .hold = true});
    auto slow = engine->sync();
    ASSERT_TRUE(asked());
    clock.advance(50s);
    test::processEvents();
    EXPECT_EQ(engine->state().status, SyncStatus::downloading);
    server.releaseHeld();
    runTask(std::move(slow));
    EXPECT_EQ(engine->state().status, SyncStatus::done) << engine->state().error.value_or("").toStdString();
    EXPECT_EQ(runTask(db->count(db->categories())), 1);

    server.tables[QStringLiteral("categories")].push_back(category("cat2"));
    server.addFault({.path = "/api/sync/download", .hold = true});
    auto silent = engine->sync();
    ASSERT_TRUE(asked());
    clock.advance(10min);
    runTask(std::move(silent));
    EXPECT_EQ(engine->state().status, SyncStatus::error);
    EXPECT_EQ(engine->state().error,
              QStringLiteral("No answer from the server: the server sent nothing for 10 minutes."));
    server.releaseHeld();  // its client has gone

    runTask(engine->sync());
    EXPECT_EQ(engine->state().status, SyncStatus::done) << engine->state().error.value_or("").toStdString();
    EXPECT_EQ(runTask(db->count(db->categories())), 2);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 3u);
}

TEST_F(SyncTest, FullSyncReplacesTheBusinessDataOnlyOnceTheDownloadArrived) {
    signIn();
    runTask(db->transaction([t = static_cast<const db::SchemaTables*>(db.get())](db::Executor& ex) {
        ex.insert(t->orders(), db::OrdersCompanion::insert("o-local", "b1", "POS-1"));
        ex.insert(t->orderItems(), db::OrderItemsCompanion{.id = "i1", .orderId = "o-local", .productId = "p", .productName = "X"});
        ex.insert(t->orders(), db::OrdersCompanion::insert("o-other", "other", "POS-2"));
        ex.insert(t->orderItems(), db::OrderItemsCompanion{.id = "i2", .orderId = "o-other", .productId = "p", .productName = "Y"});
        ex.insert(t->permissionGrants(), db::PermissionGrantsCompanion::insert("g1", "b1", "user", "u1", "sales.view"));
    }));

    // A failed download leaves everything in place.
    server.addFault({.path = "/api/sync/download", .status = 503});
    runTask(engine->fullSync());
    EXPECT_EQ(engine->state().status, SyncStatus::error);
    EXPECT_EQ(runTask(db->count(db->orders())), 2);
    EXPECT_EQ(runTask(db->count(db->orderItems())), 2);

    server.tables[QStringLiteral("orders")] = {json{{"id", "o-server"}, {"business_id", "b1"}, {"order_number", "POS-9"}}};
    runTask(engine->fullSync());
    EXPECT_EQ(engine->state().status, SyncStatus::done) << engine->state().error.value_or("").toStdString();
    auto orders = runTask(db->select(db->orders(), db::Query{.orderBy = {db->orders().id().asc()}}));
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].id, QStringLiteral("o-other"));
    EXPECT_EQ(orders[1].id, QStringLiteral("o-server"));
    auto items = runTask(db->select(db->orderItems()));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, QStringLiteral("i2"));
    // The unsent grant stays and was queued again under its own id.
    EXPECT_EQ(runTask(db->count(db->permissionGrants())), 1);
    bool grantQueued = false;
    for (const auto& row : queueRowsStored())
        if (row.tableRef == QLatin1String("permission_grants") && row.recordId == QStringLiteral("g1")) grantQueued = true;
    EXPECT_TRUE(grantQueued);
}

// --- Faults of the upload, the full resynchronisation and the session -----------------

TEST_F(SyncTest, UploadAnswersOfTheWrongShapeFailTheRunAndLeaveTheRowsPending) {
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray contentType = "application/json";
    };
    const Case cases[] = {
        {"empty", ""},
        {"a page of HTML", "<html><body>Welcome to nginx!</body></html>", "text/html"},
        {"an array", "[]"},
        {"data that is a number", R"({"data": 5})"},
        {"errors that are an object", R"({"data": {"applied": 0, "errors": {"id": "p000"}}})"},
        {"errors holding a text", R"({"data": {"applied": 1, "errors": ["p001 refused"]}})"},
    };
    signIn();
    queueRows(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.addFault({.path = "/api/sync/upload", .body = c.body, .contentType = c.contentType});
        runTask(engine->sync());
        EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/upload")).size(), 1u);
        EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/sync/download")).empty());
        EXPECT_EQ(engine->state().status, SyncStatus::error);
        EXPECT_EQ(engine->state().error, QStringLiteral("The sync server returned an invalid upload answer."));
        for (const auto& row : queueRowsStored()) {
            EXPECT_FALSE(row.synced);
            EXPECT_EQ(row.retryCount, 0);
        }
    }
    // A well-formed answer then sends them.
    runTask(engine->sync());
    for (const auto& row : queueRowsStored()) EXPECT_TRUE(row.synced);
}

// Local rows of the business, each with what a full resynchronisation must
// leave of it.
class FullSyncTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        signIn();
        const db::SchemaTables& t = *db;
        runTask(db->transaction([&t](db::Executor& ex) {
            ex.insert(t.orders(), db::OrdersCompanion::insert("o-local", "b1", "POS-1"));
            ex.insert(t.orderItems(), db::OrderItemsCompanion{.id = "i1", .orderId = "o-local", .productId = "p", .productName = "X"});
            ex.insert(t.customers(), db::CustomersCompanion::insert("c-sent", "b1", "Sent Ltd"));
            ex.insert(t.customers(), db::CustomersCompanion::insert("c-device", "b1", "Made Here"));
        }));
    }
    QStringList ids(const QString& table) {
        QStringList out;
        const auto rows = runTask(db->run([table](db::Executor& ex) {
            return ex.query(QStringLiteral("SELECT \"id\" FROM \"%1\" ORDER BY \"id\";").arg(table));
        }));
        for (const auto& r : rows) out << db::readText(r.at(0));
        return out;
    }
};

TEST_F(FullSyncTest, ATableThatFailsLeavesEveryLocalRowAsItWas) {
    server.tables[QStringLiteral("orders")] = {json{{"id", "o-server"}, {"business_id", "b1"}, {"order_number", "POS-9"}}};
    server.tables[QStringLiteral("customers")] = {json("not an object")};
    runTask(engine->fullSync());
    EXPECT_EQ(engine->state().status, SyncStatus::error);
    EXPECT_TRUE(engine->state().error->contains(QStringLiteral("[customers]"))) << engine->state().error->toStdString();
    EXPECT_FALSE(engine->state().lastSync.has_value());
    // Nothing deleted, nothing of the answer written.
    EXPECT_EQ(ids(QStringLiteral("orders")), QStringList{QStringLiteral("o-local")});
    EXPECT_EQ(ids(QStringLiteral("order_items")), QStringList{QStringLiteral("i1")});
    EXPECT_EQ(ids(QStringLiteral("customers")), (QStringList{QStringLiteral("c-device"), QStringLiteral("c-sent")}));
}

// The rows that the full download brings again are updated in place: they
// keep their creation time when the server names none, and what the device
// alone keeps (a product's image, the branch of an invoice that the server
// does not know); the rows it does not bring are deleted.
TEST_F(FullSyncTest, RowsThatComeBackKeepTheirCreationTimeAndWhatTheDeviceKeeps) {
    const QString inserts[] = {
        QStringLiteral("INSERT INTO invoices (id, business_id, branch_id, invoice_number, issue_date, created_at) "
                       "VALUES ('inv1', 'b1', 'br1', 'INV-1', '2025-03-01', 1000)"),
        QStringLiteral("INSERT INTO transactions (id, business_id, transaction_number, type, transaction_date, "
                       "created_at) VALUES ('t1', 'b1', 'T-1', 'sale', '2025-03-01', 2000)"),
        QStringLiteral("INSERT INTO products (id, business_id, name, image, created_at) "
                       "VALUES ('p1', 'b1', 'Soap', 'soap.png', 3000)"),
        QStringLiteral("UPDATE orders SET created_at = 4000 WHERE id = 'o-local'"),
    };
    runTask(db->run([inserts](db::Executor& ex) {
        for (const QString& sql : inserts) ex.execute(sql);
    }));
    server.tables[QStringLiteral("invoices")] = {
        json{{"id", "inv1"}, {"business_id", "b1"}, {"invoice_number", "INV-1"}, {"issue_date", "2025-03-01"}}};
    server.tables[QStringLiteral("transactions")] = {json{{"id", "t1"}, {"business_id", "b1"},
                                                         {"transaction_number", "T-1"}, {"type", "refund"},
                                                         {"transaction_date", "2025-03-01"}}};
    server.tables[QStringLiteral("products")] = {json{{"id", "p1"}, {"business_id", "b1"}, {"name", "Soap bar"}}};
    server.tables[QStringLiteral("orders")] = {
        json{{"id", "o-local"}, {"business_id", "b1"}, {"order_number", "POS-1"}, {"created_at", nullptr}}};

    runTask(engine->fullSync());
    ASSERT_EQ(engine->state().status, SyncStatus::done) << engine->state().error.value_or("").toStdString();
    const auto read = [this](const QString& sql) {
        return runTask(db->run([sql](db::Executor& ex) { return db::sqlValueText(ex.query(sql).front().at(0)); }));
    };
    EXPECT_EQ(read(QStringLiteral("SELECT created_at || '|' || branch_id FROM invoices")), QStringLiteral("1000|br1"));
    EXPECT_EQ(read(QStringLiteral("SELECT created_at || '|' || type FROM transactions")), QStringLiteral("2000|refund"));
    EXPECT_EQ(read(QStringLiteral("SELECT created_at || '|' || name || '|' || image FROM products")),
              QStringLiteral("3000|Soap bar|soap.png"));
    EXPECT_EQ(read(QStringLiteral("SELECT created_at FROM orders")), QStringLiteral("4000"));
    // What the server did not send again has gone.
    EXPECT_TRUE(ids(QStringLiteral("order_items")).isEmpty());
    EXPECT_TRUE(ids(QStringLiteral("customers")).isEmpty());
}

TEST_F(FullSyncTest, RowsWhoseChangesWaitInTheQueueAreKept) {
    // The server refused the customer made on this device: its change waits.
    const auto customers = db->customers();
    const auto invoices = db->invoices();
    runTask(db->transaction([customers, invoices](db::Executor& ex) {
        const SyncContext context{QStringLiteral("b1"), QStringLiteral("u1")};
        for (const char* id : {"c-sent", "c-device"}) {
            const db::CustomersCompanion customer{.id = QString::fromLatin1(id), .businessId = QStringLiteral("b1")};
            SyncNotifier::queueIn(ex, context, customers, SyncAction::Create,
                                  customers.payloadOf(customer, {customers.id(), customers.businessId()}),
                                  QString::fromLatin1(id));
        }
        // A change of another table with the same id protects nothing here.
        const db::InvoicesCompanion invoice{.id = QStringLiteral("o-local")};
        SyncNotifier::queueIn(ex, context, invoices, SyncAction::Update, invoices.payloadOf(invoice, {invoices.id()}),
                              QStringLiteral("o-local"));
    }));
    server.rejectIds[QStringLiteral("c-device")] = "Customer limit reached";
    server.rejectIds[QStringLiteral("o-local")] = "No such invoice";

    runTask(engine->fullSync());
    EXPECT_EQ(engine->state().status, SyncStatus::done) << engine->state().error.value_or("").toStdString();
    EXPECT_EQ(ids(QStringLiteral("customers")), QStringList{QStringLiteral("c-device")});
    EXPECT_TRUE(ids(QStringLiteral("orders")).isEmpty());
    EXPECT_TRUE(ids(QStringLiteral("order_items")).isEmpty());
}

TEST_F(SyncTest, ARefusedRefreshStopsTheRunsUntilASignInAgainSendsTheOutbox) {
    const AppSession signedIn = signIn();
    queueRows(2);
    // A new user made on this device: the password waits in the keychain.
    const auto users = db->users();
    const SyncContext context{QStringLiteral("b1"), QStringLiteral("u1")};
    runTask(engine->passwords().writeWithPassword(
        QStringLiteral("new user pw"), [users, context](db::Executor& ex, const OutboxPasswords::Held& held) {
            const db::UsersCompanion user{.id = QStringLiteral("u-new"), .businessId = QStringLiteral("b1"),
                                          .email = QStringLiteral("new@shop.test")};
            SyncNotifier::queueIn(ex, context, users, SyncAction::Create,
                                  users.payloadOf(user, {users.id(), users.businessId(), users.email()}),
                                  QStringLiteral("u-new"), held);
        }));
    server.expireAccessToken();
    server.revokeRefreshToken();

    runTask(engine->sync());
    EXPECT_EQ(engine->state().error, QStringLiteral("Session expired. Please sign in again to sync."));
    EXPECT_TRUE(engine->state().signInNeeded);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/auth/refresh")).size(), 1u);

    // Later runs stop at once: nothing is sent without a bearer any more.
    const size_t requestsBefore = server.requests().size();
    for (int i = 0; i < 2; ++i) {
        runTask(engine->sync());
        EXPECT_EQ(engine->state().error, QStringLiteral("Session expired. Please sign in again to sync."));
        EXPECT_TRUE(engine->state().signInNeeded);
    }
    EXPECT_EQ(server.requests().size(), requestsBefore);

    // Signing in again to the same business: the session ends first (as the
    // sign-in page is opened), which keeps the queue and its passwords.
    runTask(session.clear());
    auto [access, refresh] = server.issueTokens();
    runTask(api.saveTokens(access, refresh));
    runTask(session.save(signedIn));
    runTask(engine->sync());
    EXPECT_EQ(engine->state().status, SyncStatus::done) << engine->state().error.value_or("").toStdString();
    for (const auto& row : queueRowsStored()) EXPECT_TRUE(row.synced) << row.recordId.value_or("").toStdString();
    const auto uploads = server.requestsTo(QStringLiteral("/api/sync/upload"));
    ASSERT_FALSE(uploads.empty());
    const json& changes = uploads.back().body["changes"];
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[2]["payload"]["password"], "new user pw");
    for (const auto& [key, value] : keychain.entries) EXPECT_FALSE(key.startsWith(QStringLiteral("vx_pw_")));
}

TEST_F(SyncTest, WithAKeychainThatDoesNotAnswerTheRunStillDownloads) {
    keychain.answers = false;
    signIn();  // the tokens stay in memory
    queueRows(1);
    runTask(engine->sync());
    EXPECT_EQ(engine->state().status, SyncStatus::done) << engine->state().error.value_or("").toStdString();
    const auto downloads = server.requestsTo(QStringLiteral("/api/sync/download"));
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_TRUE(downloads[0].authorization.value_or("").startsWith(QStringLiteral("Bearer ")));
    EXPECT_TRUE(engine->state().lastSync.has_value());
    // Asked once (the session's file was written, so the first call was the token's).
    EXPECT_EQ(keychain.calls, 1);
}

// Only rows whose password the keychain holds cost keychain calls (its read,
// and its removal once sent); every other row goes without one.
TEST_F(SyncTest, OrdinaryRowsAreUploadedWithoutAKeychainCall) {
    signIn();
    auto callsOfARun = [this] {
        const int before = keychain.calls;
        runTask(engine->sync());
        EXPECT_EQ(engine->state().status, SyncStatus::done) << engine->state().error.value_or("").toStdString();
        return keychain.calls - before;
    };
    const int emptyRun = callsOfARun();  // the tokens' reads

    queueRows(250);
    EXPECT_EQ(callsOfARun(), emptyRun);
    ASSERT_EQ(server.requestsTo(QStringLiteral("/api/sync/upload")).size(), 3u);

    const auto users = db->users();
    const SyncContext context{QStringLiteral("b1"), QStringLiteral("u1")};
    runTask(engine->passwords().writeWithPassword(
        QStringLiteral("pw"), [users, context](db::Executor& ex, const OutboxPasswords::Held& held) {
            const db::UsersCompanion user{.id = QStringLiteral("u-new")};
            SyncNotifier::queueIn(ex, context, users, SyncAction::Create, users.payloadOf(user, {users.id()}),
                                  QStringLiteral("u-new"), held);
        }));
    queueRows(250);
    EXPECT_EQ(callsOfARun(), emptyRun + 2);
    const auto uploads = server.requestsTo(QStringLiteral("/api/sync/upload"));
    ASSERT_EQ(uploads.size(), 6u);
    EXPECT_EQ(uploads[3].body["changes"][0]["payload"]["password"], "pw");
    for (const auto& [key, value] : keychain.entries) EXPECT_FALSE(key.startsWith(QStringLiteral("vx_pw_")));
}

TEST_F(SyncTest, ARowWhosePasswordIsInAKeychainThatStopsAnsweringWaits) {
    signIn();
    const auto users = db->users();
    const SyncContext context{QStringLiteral("b1"), QStringLiteral("u1")};
    runTask(engine->passwords().writeWithPassword(
        QStringLiteral("pw"), [users, context](db::Executor& ex, const OutboxPasswords::Held& held) {
            const db::UsersCompanion user{.id = QStringLiteral("u-new")};
            SyncNotifier::queueIn(ex, context, users, SyncAction::Create, users.payloadOf(user, {users.id()}),
                                  QStringLiteral("u-new"), held);
        }));
    queueRows(1);
    // A later start: the keychain does not answer, the user signs in again
    // and the tokens live in memory.
    keychain.answers = false;
    auto [access, refresh] = server.issueTokens();
    runTask(api.saveTokens(access, refresh));
    runTask(engine->sync());
    // The other row went; the user waits for a run that can read its password.
    const auto uploads = server.requestsTo(QStringLiteral("/api/sync/upload"));
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].body["changes"].size(), 1u);
    EXPECT_EQ(uploads[0].body["changes"][0]["payload"]["id"], "p000");
    const auto rows = queueRowsStored();
    EXPECT_FALSE(rows[0].synced);
    EXPECT_EQ(rows[0].retryCount, 0);
    EXPECT_TRUE(rows[1].synced);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST_F(SyncTest, ARunWithoutSessionDownloadsNothingAndSetsNoTime) {
    auto [access, refresh] = server.issueTokens();
    runTask(api.saveTokens(access, refresh));
    queueRows(1);
    runTask(engine->sync());
    EXPECT_EQ(engine->state().status, SyncStatus::done);
    EXPECT_FALSE(engine->state().lastSync.has_value());
    EXPECT_TRUE(server.requests().empty());
}

// A run that could not send the changes, for want of an answer from the
// server or of a token to send them with, ends in error with that reason,
// and its pending count is that of the rows still unsent.
struct UnsentCase {
    const char* name;
    bool signedIn;      // with tokens; else as the registration leaves a device: a session, no tokens
    enum Server { stopped, unreachable, refusesRegistration, running } server;
    bool registrationOnHold = false;  // the registration row has failed ten times in the last hour
    const char* errorStart;
    int pending;
};

void PrintTo(const UnsentCase& c, std::ostream* os) { *os << c.name; }

class UnsentChangesTest : public SyncTest, public ::testing::WithParamInterface<UnsentCase> {
protected:
    void queueRegistration(qint64 retryCount) {
        const json registration = {{"offline_id", "u1"}, {"business_id", "b1"}, {"name", "Ann"},
                                   {"email", "ann@shop.test"}, {"password", "pw 1"}, {"business_name", "Shop"}};
        runTask(db->insert(db->syncQueue(), db::SyncQueueCompanion::insert(
                                                "b1", "u1", "registrations", "register",
                                                QString::fromStdString(registration.dump()),
                                                {.recordId = QStringLiteral("u1"), .retryCount = retryCount})));
    }

    ApiClient unreachable{keychain, QUrl(QStringLiteral("http://127.0.0.1:1"))};
};

TEST_P(UnsentChangesTest, TheRunEndsInErrorWithTheReasonAndCountsWhatWaits) {
    const UnsentCase& c = GetParam();
    if (c.signedIn) {
        signIn();
        queueRows(2);
    } else {
        runTask(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .email = "ann@shop.test"}));
        queueRegistration(c.registrationOnHold ? SyncNotifier::kMaxRetries : 0);
    }
    switch (c.server) {
    case UnsentCase::stopped: server.stop(); break;
    case UnsentCase::unreachable:
        engine = std::make_unique<SyncNotifier>(*db, unreachable, connectivity, session, keychain);
        engine->clock = &clock;
        break;
    case UnsentCase::refusesRegistration: server.addFault({.path = "/api/auth/register", .status = 409}); break;
    case UnsentCase::running: break;
    }

    runTask(engine->sync());

    const SyncState& state = engine->state();
    EXPECT_EQ(state.status, SyncStatus::error);
    ASSERT_TRUE(state.error.has_value());
    EXPECT_TRUE(state.error->startsWith(QString::fromUtf8(c.errorStart))) << state.error->toStdString();
    EXPECT_FALSE(state.signInNeeded);
    EXPECT_FALSE(state.lastSync.has_value());
    EXPECT_EQ(state.pending, c.pending);
    const auto rows = queueRowsStored();
    EXPECT_EQ(qint64(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return !r.synced; })), c.pending);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/sync/download")).empty());
    if (!c.signedIn && !c.registrationOnHold) {
        // The registration row keeps the same reason for the next attempt.
        EXPECT_EQ(rows.front().retryCount, 1);
        EXPECT_EQ(rows.front().errorMsg, state.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NoAnswerOrNoToken, UnsentChangesTest,
    ::testing::Values(
        UnsentCase{"signed in, the server stopped", true, UnsentCase::stopped, false, "No answer from the server: ", 2},
        UnsentCase{"signed in, the address unreachable", true, UnsentCase::unreachable, false,
                   "No answer from the server: ", 2},
        UnsentCase{"no token, the server stopped", false, UnsentCase::stopped, false, "No answer from the server: ", 1},
        UnsentCase{"no token, the address unreachable", false, UnsentCase::unreachable, false,
                   "No answer from the server: ", 1},
        UnsentCase{"no token, the registration refused", false, UnsentCase::refusesRegistration, false,
                   "The server answered 409", 1},
        UnsentCase{"no token, the registration held back after its failures", false, UnsentCase::running, true,
                   "The business is not registered with the server yet", 1}), test::CaseName());

TEST_F(SyncTest, ComingBackOnlineStartsOneRun) {
    signIn();
    connectivity.setOnline(false);
    AutoSync autoSync(connectivity, *engine);
    connectivity.setOnline(false);  // no change: nothing
    connectivity.setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return engine->state().status == SyncStatus::done; }));
    connectivity.setOnline(true);  // still online: nothing more
    test::processEvents(20);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
}

}  // namespace
}  // namespace vx
