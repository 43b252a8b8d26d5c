// Transactions and reactive queries of the database engine.
#include "database_test.h"

#include "data/local/tables/businesses_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace vx::db {
namespace {

using test::runTask;
using test::waitUntil;

// Drives a database through tasks that runTask carries to their end. Statements go in either as
// single calls on db or as a callable that receives an Executor, and results and exceptions come
// back through the task. The tests of watches and announcements collect what reaches their
// callbacks in local vectors, wait for a delivery that must come, and let events run for a while
// where none may come. SetUp opens the database first, so each body can use db from its first
// line.
class EngineTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
    static UsersCompanion user(const QString& id) {
        return UsersCompanion::insert(id, "b1", "User " + id, id + "@shop.test", "h");
    }
};

TEST_F(EngineTest, TransactionCommitsAllOrNothingAndPassesTheFailureOn) {
    const auto users = db->users();
    runTask(db->transaction([users](Executor& ex) {
        ex.insert(users, user("u1"));
        ex.insert(users, user("u2"));
    }));
    EXPECT_EQ(runTask(db->count(users)), 2);

    try {
        runTask(db->transaction([users](Executor& ex) {
            // Written before the throw so that there is something to roll back; the count at the
            // end of the test would be 3 if it stayed.
            ex.insert(users, user("u3"));
            throw Exception(QStringLiteral("Out of stock"));
        }));
        // FAIL() returns from the test instead of throwing, so the handler below can't swallow it.
        FAIL() << "expected the transaction to fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Out of stock"));
    }
    // A constraint failure in the middle rolls back what came before it.
    EXPECT_THROW(runTask(db->transaction([users](Executor& ex) {
                     ex.insert(users, user("u4"));
                     // "u1" was committed by the first transaction, so this insert breaks the
                     // constraint after "u4" has already gone in.
                     ex.insert(users, user("u1"));
                 })),
                 SqliteException);
    EXPECT_EQ(runTask(db->count(users)), 2);
}

TEST_F(EngineTest, StatementsIssuedDuringATransactionWaitForIt) {
    const auto users = db->users();
    // Both are issued before either is awaited; the count runs after the commit.
    auto write = db->transaction([users](Executor& ex) {
        for (int i = 0; i < 50; ++i) ex.insert(users, user(QStringLiteral("u%1").arg(i)));
    });
    auto count = db->count(users);
    runTask(std::move(write));
    // A count that overtook the transaction would give 0, and one that slipped in between its
    // inserts something from 1 to 49.
    EXPECT_EQ(runTask(std::move(count)), 50);
}

TEST_F(EngineTest, WorkDoneAheadGivesWayToTheJobsGivenAfterIt) {
    const auto users = db->users();
    const auto ahead = [users](const QString& id) {
        // The id is copied into the returned callable, which runs after this call has ended and
        // its reference parameter is gone.
        return [users, id](Executor& ex) { return ex.transactionGivingWay([&] { ex.insert(users, user(id)); }); };
    };
    // Nothing waits: it commits.
    EXPECT_TRUE(runTask(db->run(ahead("u1"))));
    // A job already waits when it starts: it does not start. (Both are given
    // while the worker is held, so that the second waits when the first starts.)
    auto open = std::make_shared<std::atomic<bool>>(false);
    // Keeps the worker busy until the flag is set. The flag is shared by value with the job, so it
    // stays alive however the test body ends.
    auto holding = db->run([open](Executor&) {
        while (!open->load()) QThread::yieldCurrentThread();
        return 0;
    });
    // The order matters: the count has to stand behind this job, as it is the waiting job that
    // makes this one give way.
    auto given = db->run(ahead("u2"));
    auto count = db->count(users);
    // Released only once both jobs are queued. Any earlier, "u2" could start with nothing behind
    // it, commit and return true.
    open->store(true);
    runTask(std::move(holding));
    EXPECT_FALSE(runTask(std::move(given)));
    EXPECT_EQ(runTask(std::move(count)), 1);

    // A job given while it runs stops its statement, and what it wrote is rolled back.
    auto started = std::make_shared<std::atomic<bool>>(false);
    // The two flags fix the order across threads: "started" tells the test that the insert is
    // done, "queued" tells the job that another one now waits. Without the first, the count could
    // be queued before this job began, and the test would only repeat the case above.
    auto queued = std::make_shared<std::atomic<bool>>(false);
    auto running = db->run([users, started, queued](Executor& ex) {
        return ex.transactionGivingWay([&] {
            // An insert ahead of the long query gives the interruption something to take back.
            ex.insert(users, user(QStringLiteral("u3")));
            started->store(true);
            while (!queued->load()) QThread::yieldCurrentThread();
            // Seconds of steps when nothing stops it.
            ex.query(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200000000) "
                                    "SELECT COUNT(*) FROM c"));
        });
    });
    while (!started->load()) QThread::yieldCurrentThread();
    auto after = db->count(users);
    queued->store(true);
    EXPECT_FALSE(runTask(std::move(running)));
    // Only "u1" is left: "u2" never started and "u3" was rolled back.
    EXPECT_EQ(runTask(std::move(after)), 1);
    // Any other failure passes on.
    EXPECT_THROW(runTask(db->run([users](Executor& ex) {
                     // "u1" is already stored and no other job is waiting, so the constraint
                     // failure must come out as an exception and not as the false that means
                     // giving way.
                     return ex.transactionGivingWay([&] { ex.insert(users, user(QStringLiteral("u1"))); });
                 })),
                 SqliteException);
}

TEST_F(EngineTest, NestedTransactionRollsBackOnlyItsOwnPart) {
    const auto users = db->users();
    runTask(db->transaction([users](Executor& ex) {
        ex.insert(users, user("u1"));
        try {
            // The inner failure is caught inside the outer body, which then ends normally and
            // commits "u1". Were it to escape, the outer transaction would fail as a whole and
            // "u1" would go too.
            ex.transaction([&] {
                ex.insert(users, user("u2"));
                throw Exception(QStringLiteral("inner"));
            });
        } catch (const Exception&) {
        }
    }));
    auto rows = runTask(db->select(users));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, QStringLiteral("u1"));
}

TEST_F(EngineTest, AReadingEndsWithItsBodyAndLeavesTheConnectionFreeForWrites) {
    const auto users = db->users();
    runTask(db->insert(users, user("u1")));
    // Its result comes back; afterwards a write starts its own transaction.
    EXPECT_EQ(runTask(db->run([users](Executor& ex) { return ex.reading([&] { return ex.count(users); }); })), 1);
    runTask(db->transaction([users](Executor& ex) { ex.insert(users, user("u2")); }));

    // A failing body's failure reaches the caller and the reading is over.
    try {
        runTask(db->run([users](Executor& ex) {
            // The return type is spelled out because the body ends in a throw and has no return
            // statement, so it would otherwise be deduced as void.
            return ex.reading([&]() -> qint64 {
                ex.count(users);
                throw Exception(QStringLiteral("read failed"));
            });
        }));
        FAIL() << "expected the reading to fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("read failed"));
    }
    runTask(db->transaction([users](Executor& ex) { ex.insert(users, user("u3")); }));

    // Inside a transaction it reads what the transaction wrote, and the
    // transaction still decides: its rollback takes the write back.
    EXPECT_THROW(runTask(db->transaction([users](Executor& ex) {
                     ex.insert(users, user("u4"));
                     // Three committed users plus the "u4" that this transaction has not committed
                     // yet.
                     EXPECT_EQ(ex.reading([&] { return ex.count(users); }), 4);
                     throw Exception(QStringLiteral("undo"));
                 })),
                 Exception);
    EXPECT_EQ(runTask(db->count(users)), 3);
}

TEST_F(EngineTest, WatchedQueryDeliversAtOnceAndAfterEachCommittedWrite) {
    const auto users = db->users();
    std::vector<size_t> deliveries;
    // The callback writes to a local vector, which is declared before the watch and so outlives
    // it.
    auto watch = db->watchRows(users, {}, [&](std::vector<User> rows) { deliveries.push_back(rows.size()); });
    // The empty first result is awaited before anything is written, so that the next delivery can
    // be put down to the insert.
    ASSERT_TRUE(waitUntil([&] { return deliveries.size() == 1; }));
    EXPECT_EQ(deliveries.back(), 0u);

    runTask(db->insert(users, user("u1")));
    ASSERT_TRUE(waitUntil([&] { return deliveries.size() == 2; }));
    EXPECT_EQ(deliveries.back(), 1u);

    // Several writes to the table in one transaction: one delivery, after the commit.
    runTask(db->transaction([users](Executor& ex) {
        ex.insert(users, user("u2"));
        ex.update(users, users.id().equals("u1"), UsersCompanion{.name = "Renamed"});
        ex.insert(users, user("u3"));
    }));
    ASSERT_TRUE(waitUntil([&] { return deliveries.size() == 3; }));
    // The update changes a row without adding one, so "u1", "u2" and "u3" make three.
    EXPECT_EQ(deliveries.back(), 3u);

    // A rolled-back transaction and a write to another table announce nothing here.
    EXPECT_ANY_THROW(runTask(db->transaction([users](Executor& ex) {
        ex.insert(users, user("u4"));
        throw Exception(QStringLiteral("no"));
    })));
    runTask(db->insert(db->businesses(), BusinessesCompanion::insert("b1", "Shop")));
    // A delivery that must not come can't be waited for, so events are processed for a while to
    // give a wrong one the chance to arrive.
    test::processEvents(20);
    EXPECT_EQ(deliveries.size(), 3u);

    // A stopped watch delivers no more.
    watch.reset();
    runTask(db->insert(users, user("u5")));
    test::processEvents(20);
    EXPECT_EQ(deliveries.size(), 3u);
}

TEST_F(EngineTest, TablesChangedIsAnnouncedOncePerJobAfterTheCommit) {
    std::vector<QSet<QString>> announced;
    QObject::connect(db.get(), &AppDatabase::tablesChanged, [&](const QSet<QString>& t) { announced.push_back(t); });
    const auto users = db->users();
    const auto queue = db->syncQueue();
    runTask(db->transaction([users, queue](Executor& ex) {
        ex.insert(users, user("u1"));
        ex.insert(users, user("u2"));
        ex.insert(queue, SyncQueueCompanion::insert("b1", "u1", "users", "create", "{}"));
    }));
    ASSERT_EQ(announced.size(), 1u);
    // Two inserts into users and one into the queue give a set that names each table once.
    EXPECT_EQ(announced[0], (QSet<QString>{QStringLiteral("users"), QStringLiteral("sync_queue")}));
    // Nothing changed, nothing announced.
    runTask(db->update(users, users.id().equals("nobody"), UsersCompanion{.name = "X"}));
    // The condition matches no row, so an announcement depends on rows really changed, not on an
    // update having run.
    EXPECT_EQ(announced.size(), 1u);
}

TEST_F(EngineTest, WatchOfOneRowOrNone) {
    const auto users = db->users();
    std::vector<std::optional<User>> seen;
    auto watch = db->watchSingleOrNull(users, {.where = users.id().equals("u1")},
                                       [&](std::optional<User> row) { seen.push_back(std::move(row)); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_FALSE(seen[0].has_value());
    runTask(db->insert(users, user("u1")));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // Stops the test here if the row is absent, since the next line dereferences it.
    ASSERT_TRUE(seen[1].has_value());
    EXPECT_EQ(seen[1]->email, QStringLiteral("u1@shop.test"));
}

TEST_F(EngineTest, ConditionsBindEveryValue) {
    const auto users = db->users();
    runTask(db->transaction([users](Executor& ex) {
        ex.insert(users, user("u1"));
        ex.insert(users, user("o'hara"));
        ex.insert(users, UsersCompanion::insert("u3", "b2", "Zed", "zed@shop.test", "h", {.branchId = QStringLiteral("br1")}));
    }));
    struct Case {
        const char* name;
        Expr where;
        QStringList ids;
    };
    // The expected ids are in ascending order, where "o'hara" comes before "u1". In the last case
    // "b1" holds "u1" and "o'hara", the inequality drops "u1", and the name "Zed" brings in "u3"
    // from "b2". An empty list matches no row, unlike a select given no condition, which returns
    // all of them.
    const Case cases[] = {
        {"quote in a value", users.id().equals("o'hara"), {"o'hara"}},
        {"injection attempt stays a value", users.id().equals("x' OR '1'='1"), {}},
        {"in a list", users.id().isIn({"u1", "u3", "nope"}), {"u1", "u3"}},
        {"in the empty list", users.id().isIn({}), {}},
        {"is null", users.branchId().isNull(), {"o'hara", "u1"}},
        {"not", !users.branchId().isNull(), {"u3"}},
        {"and/or", (users.businessId().equals("b1") && users.id().notEquals("u1")) || users.name().like("Z%"),
         {"o'hara", "u3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = runTask(db->select(users, {.where = c.where, .orderBy = {users.id().asc()}}));
        QStringList ids;
        for (const auto& r : rows) ids << r.id;
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(runTask(db->select(users, {.orderBy = {users.id().desc()}, .limit = 1})).front().id, QStringLiteral("u3"));
    EXPECT_EQ(runTask(db->deleteAllRows(users)), 3);
}

TEST_F(EngineTest, UpdateOrDeleteWithAnEmptyConditionIsRefusedAndChangesNothing) {
    const auto users = db->users();
    runTask(db->transaction([users](Executor& ex) {
        ex.insert(users, user("u1"));
        ex.insert(users, user("u2"));
    }));
    std::vector<QSet<QString>> announced;
    // Connected after the two users are stored, so the vector records only what the refused calls
    // might announce.
    QObject::connect(db.get(), &AppDatabase::tablesChanged, [&](const QSet<QString>& t) { announced.push_back(t); });

    // A condition built from nothing, as a loop over an empty list gives it.
    Expr none;
    // The body never runs for an empty list, so the condition keeps its initial empty state.
    for (const QString& id : QStringList{}) none = none || users.id().equals(id);
    ASSERT_TRUE(none.empty());

    struct Case {
        const char* name;
        // Holds the call rather than a started task, so that nothing is issued before the loop
        // reaches its case inside the try block.
        std::function<QCoro::Task<qint64>()> write;
        const char* message;
    };
    const Case cases[] = {
        {"update", [&] { return db->update(users, none, UsersCompanion{.name = "Everyone"}); },
         "Refused to update every row of \"users\": the condition is empty (updateAllRows() is the call for every row)"},
        {"update without values", [&] { return db->update(users, none, UsersCompanion{}); },
         "Refused to update every row of \"users\": the condition is empty (updateAllRows() is the call for every row)"},
        {"delete", [&] { return db->deleteWhere(users, none); },
         "Refused to delete every row of \"users\": the condition is empty (deleteAllRows() is the call for every row)"},
        {"inside a transaction, after a write",
         [&] {
             return db->transaction([users, none](Executor& ex) {
                 // The insert succeeds first, so the refusal must also undo it: the check after
                 // each case still finds two rows.
                 ex.insert(users, user("u3"));
                 return ex.deleteWhere(users, none);
             });
         },
         "Refused to delete every row of \"users\": the condition is empty (deleteAllRows() is the call for every row)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            runTask(c.write());
            // Unlike FAIL(), this records the failure and goes on, so the stored rows are still
            // checked.
            ADD_FAILURE() << "expected a refusal";
        } catch (const EmptyConditionError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        const auto rows = runTask(db->select(users, {.orderBy = {users.id().asc()}}));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].name, QStringLiteral("User u1"));
    }
    EXPECT_TRUE(announced.empty());

    // The calls that mean every row still do.
    EXPECT_EQ(runTask(db->updateAllRows(users, UsersCompanion{.role = QStringLiteral("manager")})), 2);
    EXPECT_EQ(runTask(db->deleteAllRows(users)), 2);
}

// Counts the users of a department through a join written as plain SQL.
qint64 staffOfSales(Executor& ex) {
    const auto rows = ex.query(QStringLiteral(
        "SELECT COUNT(*) FROM \"users\" AS u JOIN \"departments\" AS d ON d.\"name\" = u.\"department\" "
        "WHERE d.\"name\" = 'Sales' AND d.\"is_active\" = 1"));
    // COUNT(*) without grouping yields exactly one row, even when nothing matches, so front() has
    // a row to return.
    return readInteger(rows.front().at(0));
}

TEST_F(EngineTest, WatchedQueryFollowsTheTablesItsSqlReads) {
    const auto users = db->users();
    const auto departments = db->departments();
    std::vector<qint64> deliveries;
    auto watch = db->watch<qint64>(&staffOfSales, [&](qint64 n) { deliveries.push_back(n); });
    ASSERT_TRUE(waitUntil([&] { return deliveries.size() == 1; }));
    EXPECT_EQ(deliveries.back(), 0);

    // Each table of the join counts; a table it does not read does not.
    runTask(db->insert(users, UsersCompanion::insert("u1", "b1", "Ann", "ann@shop.test", "h",
                                                     {.department = QStringLiteral("Sales")})));
    ASSERT_TRUE(waitUntil([&] { return deliveries.size() == 2; }));
    // A delivery follows the write, not a change of the value: Ann is in "Sales", but no
    // department row exists yet to join with, so the result is 0 again.
    EXPECT_EQ(deliveries.back(), 0);
    runTask(db->insert(departments, DepartmentsCompanion::insert("d1", "b1", "Sales")));
    ASSERT_TRUE(waitUntil([&] { return deliveries.size() == 3; }));
    EXPECT_EQ(deliveries.back(), 1);
    runTask(db->insert(db->businesses(), BusinessesCompanion::insert("b1", "Shop")));
    test::processEvents(20);
    EXPECT_EQ(deliveries.size(), 3u);
}

TEST_F(EngineTest, WatchedQueryFollowsATableOnlyOnTheRunsThatReadIt) {
    const auto users = db->users();
    const auto businesses = db->businesses();
    // Reads the businesses only once a user exists.
    auto query = [users, businesses](Executor& ex) -> qint64 {
        // -1 marks a run that ended before it read the businesses, which a count of 0 could not
        // tell apart.
        if (ex.count(users) == 0) return -1;
        return ex.count(businesses);
    };
    std::vector<qint64> deliveries;
    auto watch = db->watch<qint64>(query, [&](qint64 n) { deliveries.push_back(n); });
    ASSERT_TRUE(waitUntil([&] { return deliveries.size() == 1; }));

    runTask(db->insert(businesses, BusinessesCompanion::insert("b1", "Shop")));
    test::processEvents(20);
    // The new business triggers no run, because the latest one returned before reading that table.
    EXPECT_EQ(deliveries, (std::vector<qint64>{-1}));

    runTask(db->insert(users, user("u1")));
    ASSERT_TRUE(waitUntil([&] { return deliveries.size() == 2; }));
    // This run gets past the early return and counts "b1". Having now read the businesses, the
    // watch follows them too, so the next insert there delivers 2.
    EXPECT_EQ(deliveries.back(), 1);
    runTask(db->insert(businesses, BusinessesCompanion::insert("b2", "Second shop")));
    ASSERT_TRUE(waitUntil([&] { return deliveries.size() == 3; }));
    EXPECT_EQ(deliveries.back(), 2);
}

}  // namespace
}  // namespace vx::db
