// The generated table, row and companion classes over a real file: the
// integrity check, defaults, conversions, insert-or-update, mapping, text
// forms, JSON, equality and hash.
#include "database_test.h"

#include "data/local/tables/businesses_table.h"
#include "data/local/tables/finance_petty_cash_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"

namespace vx::db {
namespace {

using test::runTask;

// Opens the database before each test and gives the tests two ways to run work on it: onWorker for
// a result, failureOf for the message of a write that is expected to be refused.
class TableCodeTest : public test::DatabaseTest {
protected:
    // The base class sets itself up first and open() comes after it, because the test bodies use
    // `db` from their first line.
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }

    // Gives back whatever the passed function returns, so a test can carry rows or a tuple out of
    // the job. An Exception thrown inside the job comes out of this call, which failureOf relies
    // on. The result is at hand on return, so a function that captures the test's locals by
    // reference has finished with them by then.
    template <class F>
    auto onWorker(F f) {
        return runTask(db->run(std::move(f)));
    }

    // Returns the message of the Exception that the write raised, or an empty text when the write
    // went through. A test that looks for a message in the result therefore also fails when
    // nothing was refused. An exception of another type is not caught here and fails the test by
    // itself.
    QString failureOf(const std::function<void(Executor&)>& write) {
        try {
            onWorker([write](Executor& ex) { write(ex); });
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    }
};

// Checks the rules at three levels: validateIntegrity on companions, a real insert that has to be
// refused with the full message, and checkIntegrity on bound values that a companion could not
// hold. The failures carry the field names, such as passwordHash, and not the SQL names.
TEST_F(TableCodeTest, IntegrityCheckNamesTheFieldsThatCannotBeWritten) {
    const UsersTable& users = db->users();
    struct Case {
        const char* name;
        UsersCompanion companion;
        bool inserting;
        QStringList expectedLines;  // "field: reason"
    };
    const QString required = QStringLiteral("This value was required, but isn't present");
    const QString notNullable =
        QStringLiteral("This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
    // An absent value matters only on insert: without an email the insert fails, while the same
    // gap in an update means that the column is left as it is. The empty insert reports five
    // fields in column order; the other columns, such as role or branchId, have a default or take
    // NULL.
    const Case cases[] = {
        {"insert without email", UsersCompanion{.id = "u1", .businessId = "b1", .name = "Ann", .passwordHash = "h"}, true,
         {QStringLiteral("email: ") + required}},
        {"update without email", UsersCompanion{.id = "u1", .name = "Ann"}, false, {}},
        {"insert with nothing", UsersCompanion{}, true,
         {QStringLiteral("id: ") + required, QStringLiteral("businessId: ") + required, QStringLiteral("name: ") + required,
          QStringLiteral("email: ") + required, QStringLiteral("passwordHash: ") + required}},
        {"null branch is fine", UsersCompanion{.branchId = std::nullopt}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        for (const auto& f : users.validateIntegrity(c.companion, c.inserting)) got << f.field + QStringLiteral(": ") + f.reason;
        EXPECT_EQ(got, c.expectedLines);
    }

    // The write refused before any SQL, with the whole message.
    const UsersCompanion noEmail{.id = "u1", .businessId = "b1", .name = "Ann", .passwordHash = "h"};
    // The expected text is built from the companion's own toString(), so it follows any change in
    // how companions print. The count of zero afterwards shows that the refused insert left no row
    // behind.
    const QString message = failureOf([&users, noEmail](Executor& ex) { ex.insert(users, noEmail); });
    EXPECT_EQ(message, QStringLiteral("Sorry, ") + noEmail.toString() +
                           QStringLiteral(" cannot be used for that because: \n• email: ") + required + QStringLiteral("\n"));
    EXPECT_EQ(runTask(db->count(users)), 0);

    // A NULL for a NOT NULL column cannot be put in a companion's typed value;
    // the check refuses it in the bound values, on insert and update alike.
    const ColumnValues nullName{{"id", QStringLiteral("u1")}, {"name", SqlValue{}}};
    // On insert the absent businessId, email and passwordHash are reported beside the NULL name,
    // in column order, so the last failure is passwordHash. On update the absent columns are
    // passed over and the NULL name is the only failure, hence also the last.
    for (bool inserting : {true, false}) {
        auto failures = checkIntegrity(users.columns(), nullName, inserting);
        // An ASSERT and not an EXPECT, because back() on an empty result is undefined.
        ASSERT_FALSE(failures.empty());
        EXPECT_EQ(failures.back().field + QStringLiteral(": ") + failures.back().reason,
                  inserting ? QStringLiteral("passwordHash: ") + required : QStringLiteral("name: ") + notNullable);
        // Looks through all the failures, since on insert the one for the name is not the last.
        EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [&](const IntegrityFailure& f) {
            return f.field == QStringLiteral("name") && f.reason == notNullable;
        }));
    }
}

// The insert() helpers take the values without which a row cannot be written; everything else is
// left absent. The rows read back then show what the tables fill in: a default where the column
// has one, and no value for the nullable columns checked here.
TEST_F(TableCodeTest, InsertWithTheRequiredValuesOnlyTakesTheDefaults) {
    onWorker([t = db->businesses()](Executor& ex) { ex.insert(t, BusinessesCompanion::insert("b1", "Shop")); });
    onWorker([t = db->users()](Executor& ex) { ex.insert(t, UsersCompanion::insert("u1", "b1", "Ann", "ann@shop.test", "h")); });
    onWorker([t = db->syncQueue()](Executor& ex) {
        ex.insert(t, SyncQueueCompanion::insert("b1", "u1", "products", "create", "{}"));
    });

    const auto business = runTask(db->getSingle(db->businesses()));
    EXPECT_EQ(business.currency, QStringLiteral("USD"));
    EXPECT_EQ(business.language, QStringLiteral("en"));
    EXPECT_TRUE(business.isActive);
    EXPECT_EQ(business.createdAt, business.updatedAt);
    // The creation time comes from the clock at the insert, so the test allows five seconds either
    // way instead of an exact instant.
    EXPECT_LE(qAbs(business.createdAt.secsTo(QDateTime::currentDateTime())), 5);

    const auto user = runTask(db->getSingle(db->users()));
    EXPECT_EQ(user.role, QStringLiteral("employee"));
    EXPECT_TRUE(user.isActive);
    EXPECT_FALSE(user.branchId.has_value());
    EXPECT_FALSE(user.lastLoginAt.has_value());

    const auto queued = runTask(db->getSingle(db->syncQueue()));
    // The first id handed out in a fresh queue is 1.
    EXPECT_EQ(queued.id, 1);
    EXPECT_FALSE(queued.synced);
    EXPECT_EQ(queued.retryCount, 0);
    EXPECT_FALSE(queued.recordId.has_value());
    EXPECT_FALSE(queued.syncedAt.has_value());
}

// Follows an instant into the file and back. 1,700,000,000,999 milliseconds are kept as
// 1,700,000,000 seconds, so the 999 milliseconds are gone on reading, and one day before 1970 is
// kept as the negative number -86,400.
TEST_F(TableCodeTest, DateTimesAreWholeSecondsAndBooleansOnlyZeroOrOne) {
    const QDateTime withFraction = QDateTime::fromMSecsSinceEpoch(1'700'000'000'999);
    const QDateTime before1970 = QDateTime::fromSecsSinceEpoch(-86'400);
    onWorker([t = db->businesses(), withFraction, before1970](Executor& ex) {
        ex.insert(t, BusinessesCompanion::insert("b1", "A", {.createdAt = withFraction}));
        ex.insert(t, BusinessesCompanion::insert("b2", "B", {.createdAt = before1970}));
    });
    // Sorted by id, because the checks below count on b1 being the first row.
    auto rows = runTask(db->select(db->businesses(), {.orderBy = {db->businesses().id().asc()}}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].createdAt, QDateTime::fromSecsSinceEpoch(1'700'000'000));
    // Needs its own check: two QDateTime values are equal when they mean the same instant,
    // whatever their time specs.
    EXPECT_EQ(rows[0].createdAt.timeSpec(), Qt::LocalTime);
    // Reads the column by plain SQL, past the mapping to QDateTime, so that the integer in the
    // file itself is compared.
    auto stored = onWorker([](Executor& ex) {
        return readInteger(ex.query(QStringLiteral("SELECT created_at FROM businesses WHERE id = ?"), {QStringLiteral("b2")})
                               .front()
                               .at(0));
    });
    EXPECT_EQ(stored, -86'400);

    // Goes around the companion, whose flag is a bool and cannot hold 2, so that the CHECK
    // constraint of the table has to refuse the value.
    const QString failure = failureOf([](Executor& ex) { ex.execute(QStringLiteral("UPDATE businesses SET is_active = 2")); });
    EXPECT_TRUE(failure.contains(QStringLiteral("CHECK constraint failed"))) << failure.toStdString();
}

// The row b1 exists, so the upsert replaces its name and keeps the email and the currency UGX that
// the companion leaves out. The row b2 does not exist, so the same call inserts it and its absent
// currency takes the default USD.
TEST_F(TableCodeTest, InsertOrUpdateChangesOnlyThePresentColumns) {
    const auto t = db->businesses();
    onWorker([t](Executor& ex) {
        ex.insert(t, BusinessesCompanion::insert("b1", "Old", {.email = QStringLiteral("a@b.c"), .currency = "UGX"}));
        ex.insertOnConflictUpdate(t, BusinessesCompanion{.id = "b1", .name = "New"});
        ex.insertOnConflictUpdate(t, BusinessesCompanion{.id = "b2", .name = "Second"});
    });
    auto rows = runTask(db->select(t, {.orderBy = {t.id().asc()}}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, QStringLiteral("New"));
    EXPECT_EQ(rows[0].email, QStringLiteral("a@b.c"));
    EXPECT_EQ(rows[0].currency, QStringLiteral("UGX"));
    EXPECT_EQ(rows[1].currency, QStringLiteral("USD"));

    // An update with nothing present writes nothing.
    EXPECT_EQ(runTask(db->update(t, t.id().equals("b1"), BusinessesCompanion{})), 0);
    // The results are counts of the rows touched. The empty companion above gives 0 although b1
    // matches the filter, one present value gives 1, and a delete whose filter finds no row gives
    // 0 without an error.
    EXPECT_EQ(runTask(db->update(t, t.id().equals("b1"), BusinessesCompanion{.phone = QStringLiteral("123")})), 1);
    EXPECT_EQ(runTask(db->deleteWhere(t, t.id().equals("nope"))), 0);
}

// An upsert whose present values the stored row of its id holds already
// writes nothing: no trigger runs, not even one before the insert, which a
// download of rows the device holds would otherwise pay for row by row. A
// NULL is held by a NULL (a downloaded row keeps its empty columns), and an
// empty text by an empty text, but never one by the other. A value that
// differs (a NULL against a value too) writes the row; under an update time,
// an older copy leaves the row and says so.
TEST_F(TableCodeTest, AnUpsertLeavesARowThatHoldsItsValuesUnwritten) {
    // Each case starts from the same stored row b1, upserts one companion and compares three
    // things: the outcome, the triggers that ran and the row afterwards. The triggers tell a
    // skipped write from one that wrote the same values again, which the row alone could not show.
    const auto t = db->businesses();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'767'600'000);
    using Upserted = Executor::Upserted;
    struct Case {
        const char* name;
        BusinessesCompanion row;
        std::optional<Upserted> stamped;  // written unless later, with this outcome; none: a plain upsert
        const char* ran;                  // the triggers that ran
        const char* stored;               // b1's name, email, phone, address and update time afterwards
    };
    const BusinessesCompanion held{.id = "b1", .name = "Shop", .email = QStringLiteral("a@b.c")};
    BusinessesCompanion heldAt = held;
    heldAt.updatedAt = at;
    // Takes the row by value and lays the present values of the change over this copy, so `held`
    // and `heldAt` stay the same for every case built from them.
    const auto changed = [&](BusinessesCompanion row, const BusinessesCompanion& change) {
        row.overlay(change);
        return row;
    };
    // Given to a field, this makes a value that is present and NULL. Leaving the field out is
    // something else: the upsert then does not touch the column at all.
    const std::optional<QString> none;
    // The stored time is 1767600000. A row with 1767600060 is written, and so is one with the same
    // time and another phone, because an equal time does not count as later. A row with 1767599940
    // gives `later` even if its other values are as stored. There the insert trigger has run but
    // the update has not, so `ran` is "insert". The row b2 also gives "insert", since nothing
    // conflicts with it, and b1 stays as it was.
    const Case cases[] = {
        {"every value as stored", held, std::nullopt, "", "Shop|a@b.c|NULL|''|1767600000"},
        {"some of the values, as stored", BusinessesCompanion{.id = "b1", .name = "Shop"}, std::nullopt, "",
         "Shop|a@b.c|NULL|''|1767600000"},
        {"no phone and an empty address, as stored", changed(held, {.phone = none, .address = QStringLiteral("")}),
         std::nullopt, "", "Shop|a@b.c|NULL|''|1767600000"},
        {"the values and the update time as stored", heldAt, Upserted::unchanged, "", "Shop|a@b.c|NULL|''|1767600000"},
        {"no phone as stored, and the update time", changed(heldAt, {.phone = none}), Upserted::unchanged, "",
         "Shop|a@b.c|NULL|''|1767600000"},
        {"another name", changed(held, {.name = "Duka"}), std::nullopt, "insert update",
         "Duka|a@b.c|NULL|''|1767600000"},
        {"no email where the row holds one", changed(held, {.email = none}), std::nullopt, "insert update",
         "Shop||NULL|''|1767600000"},
        {"an empty phone where the row holds none", changed(held, {.phone = QStringLiteral("")}), std::nullopt,
         "insert update", "Shop|a@b.c|''|''|1767600000"},
        {"no address where the row holds an empty one", changed(held, {.address = none}), std::nullopt,
         "insert update", "Shop|a@b.c|NULL|NULL|1767600000"},
        {"an empty phone where the row holds none, and the update time", changed(heldAt, {.phone = QStringLiteral("")}),
         Upserted::written, "insert update", "Shop|a@b.c|''|''|1767600000"},
        {"another name, a later update time", changed(heldAt, {.name = "Duka", .updatedAt = at.addSecs(60)}),
         Upserted::written, "insert update", "Duka|a@b.c|NULL|''|1767600060"},
        {"another name, an earlier update time", changed(heldAt, {.name = "Duka", .updatedAt = at.addSecs(-60)}),
         Upserted::later, "insert", "Shop|a@b.c|NULL|''|1767600000"},
        {"the values as stored, an earlier update time", changed(heldAt, {.updatedAt = at.addSecs(-60)}),
         Upserted::later, "insert", "Shop|a@b.c|NULL|''|1767600000"},
        {"a row of another id", BusinessesCompanion{.id = "b2", .name = "Shop"}, std::nullopt, "insert",
         "Shop|a@b.c|NULL|''|1767600000"},
    };
    // TEMP tables and triggers belong to the connection that makes them and never reach the file.
    // SQLite fires a BEFORE INSERT trigger even when ON CONFLICT then turns the insert into an
    // update, so a real change of b1 logs "insert update", while an upsert that is skipped
    // beforehand logs nothing.
    onWorker([](Executor& ex) {
        ex.execute(QStringLiteral("CREATE TEMP TABLE ran (event TEXT)"));
        ex.execute(QStringLiteral("CREATE TEMP TRIGGER ran_insert BEFORE INSERT ON main.businesses BEGIN INSERT INTO "
                                  "ran VALUES ('insert'); END"));
        ex.execute(QStringLiteral("CREATE TEMP TRIGGER ran_update AFTER UPDATE ON main.businesses BEGIN INSERT INTO "
                                  "ran VALUES ('update'); END"));
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [outcome, ran, stored] = onWorker([&](Executor& ex) {
            // Clears what the case before has left, its own b1 and perhaps a b2, so that no case
            // depends on another.
            ex.execute(QStringLiteral("DELETE FROM businesses"));
            // Stored with no phone and an empty address.
            ex.insert(t, changed(heldAt, {.address = QStringLiteral(""), .currency = "UGX"}));
            // Has to come after the stored row is put in, because that insert fires the trigger as
            // well. Otherwise every case would begin with an "insert" that is not its own.
            ex.execute(QStringLiteral("DELETE FROM ran"));
            std::optional<Upserted> outcome;
            // The case picks the call: with an expected outcome it is the upsert that compares
            // updated_at, without one the plain upsert, which leaves `outcome` empty.
            if (c.stamped) {
                outcome = ex.insertOnConflictUpdateUnlessLater(t, c.row, "updated_at");
            } else {
                ex.insertOnConflictUpdate(t, c.row);
            }
            // group_concat over no rows gives NULL, which IFNULL turns into the empty text that
            // the cases expect when no trigger ran. The inner ORDER BY lists the events as they
            // happened. quote() writes a missing phone or address as NULL and an empty one as '',
            // so the two can be told apart in the joined text.
            return std::tuple(outcome,
                              readText(ex.query(QStringLiteral("SELECT IFNULL(group_concat(event, ' '), '') FROM "
                                                               "(SELECT event FROM ran ORDER BY rowid)"))
                                           .front()
                                           .at(0)),
                              readText(ex.query(QStringLiteral("SELECT name || '|' || IFNULL(email, '') || '|' || "
                                                               "quote(phone) || '|' || quote(address) || '|' || "
                                                               "updated_at FROM businesses WHERE id = 'b1'"))
                                           .front()
                                           .at(0)));
        });
        // A plain upsert has no outcome, and an empty optional equals the empty `stamped` of its
        // case, so one comparison serves both kinds.
        EXPECT_EQ(outcome, c.stamped);
        EXPECT_EQ(ran, QString::fromUtf8(c.ran));
        EXPECT_EQ(stored, QString::fromUtf8(c.stored));
    }
}

// Two addresses that differ only in the case of their letters are two users. The third insert
// repeats an address exactly and is refused although its business is b2 and not b1, so the rule
// spans all businesses. The count shows that the first two rows remain.
TEST_F(TableCodeTest, UsersEmailIsUniqueAndCaseSensitive) {
    const auto t = db->users();
    onWorker([t](Executor& ex) {
        ex.insert(t, UsersCompanion::insert("u1", "b1", "Ann", "Ann@Shop.test", "h"));
        ex.insert(t, UsersCompanion::insert("u2", "b1", "Ann", "ann@shop.test", "h"));
    });
    const QString failure = failureOf([t](Executor& ex) { ex.insert(t, UsersCompanion::insert("u3", "b2", "X", "ann@shop.test", "h")); });
    EXPECT_TRUE(failure.contains(QStringLiteral("UNIQUE constraint failed: users.email"))) << failure.toStdString();
    EXPECT_EQ(runTask(db->count(t)), 2);
}

// Ids 1 and 2 are used and their rows deleted, yet the next row gets 3. Without that promise
// SQLite would start again from 1 in an emptied table, and an id kept from before could then mean
// another change.
TEST_F(TableCodeTest, QueueIdsAreNeverHandedOutTwice) {
    const auto t = db->syncQueue();
    onWorker([t](Executor& ex) {
        ex.insert(t, SyncQueueCompanion::insert("b1", "u1", "orders", "create", "{}"));
        ex.insert(t, SyncQueueCompanion::insert("b1", "u1", "orders", "create", "{}"));
        ex.deleteAllRows(t);
        ex.insert(t, SyncQueueCompanion::insert("b1", "u1", "orders", "create", "{}", {.recordId = std::nullopt}));
    });
    auto row = runTask(db->getSingle(t));
    EXPECT_EQ(row.id, 3);
    EXPECT_FALSE(row.recordId.has_value());

    // An update of the retry count leaves the rest alone.
    runTask(db->update(t, t.id().equals(3), SyncQueueCompanion{.retryCount = qint64(2), .errorMsg = QStringLiteral("boom")}));
    auto updated = runTask(db->getSingle(t));
    EXPECT_EQ(updated.retryCount, 2);
    EXPECT_EQ(updated.payload, QStringLiteral("{}"));
    EXPECT_FALSE(updated.synced);
    EXPECT_FALSE(updated.syncedAt.has_value());
}

// Renames each selected column to "excluded.<name>" and maps the row with that prefix. The result
// must equal the row read in the usual way, so a column that the mapping looks up without the
// prefix would show.
TEST_F(TableCodeTest, MapReadsUnderATablePrefix) {
    const auto t = db->businesses();
    onWorker([t](Executor& ex) { ex.insert(t, BusinessesCompanion::insert("b1", "Shop")); });
    auto row = onWorker([t](Executor& ex) {
        auto rows = ex.query(QStringLiteral(
            "SELECT id AS \"excluded.id\", name AS \"excluded.name\", email AS \"excluded.email\", phone AS "
            "\"excluded.phone\", address AS \"excluded.address\", currency AS \"excluded.currency\", language AS "
            "\"excluded.language\", is_active AS \"excluded.is_active\", created_at AS \"excluded.created_at\", "
            "updated_at AS \"excluded.updated_at\" FROM businesses"));
        return t.createAlias(QStringLiteral("excluded")).map(rows.front(), QStringLiteral("excluded"));
    });
    EXPECT_EQ(row, runTask(db->getSingle(t)));
    EXPECT_EQ(t.createAlias(QStringLiteral("excluded")).aliasedName(), QStringLiteral("excluded"));
    EXPECT_EQ(t.createAlias(QStringLiteral("excluded")).id().qualifiedSql(), QStringLiteral("\"excluded\".\"id\""));
    // Tables are compared through their base TableInfo. Two objects that db->businesses() hands
    // out are equal, an alias differs from its plain table, and two different tables differ.
    const TableInfo& plain = t;
    const auto alias = t.createAlias(QStringLiteral("excluded"));
    EXPECT_FALSE(plain == alias);
    EXPECT_TRUE(plain == db->businesses());
    EXPECT_FALSE(static_cast<const TableInfo&>(db->users()) == db->businesses());
}

// Reads the same row twice to get two separate objects, which must be equal and have equal hashes,
// as QSet and QHash require of their keys. Changing a single field must end the equality.
TEST_F(TableCodeTest, RowsCompareByValueAndPrintTheirFields) {
    const auto t = db->users();
    onWorker([t](Executor& ex) {
        ex.insert(t, UsersCompanion::insert("u1", "b1", "Ann", "ann@shop.test", "hash",
                                            {.lastLoginAt = QDateTime::fromSecsSinceEpoch(1'700'000'000)}));
    });
    const auto a = runTask(db->getSingle(t));
    const auto b = runTask(db->getSingle(t));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    User changed = a;
    changed.name = QStringLiteral("Bob");
    EXPECT_NE(a, changed);

    const auto json = a.toJson();
    // Walks the object key by key, so the order of the fields is checked along with their names.
    // The names are those of the C++ fields, such as businessId, and not the SQL ones.
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "businessId", "branchId", "name", "email", "passwordHash", "role",
                                              "phone", "department", "departmentRole", "isActive", "lastLoginAt",
                                              "createdAt", "updatedAt"}));
    // JSON carries instants in milliseconds while the table stores seconds, so the 1,700,000,000
    // seconds written above come out a thousand times larger.
    EXPECT_EQ(json["lastLoginAt"], 1'700'000'000'000LL);
    EXPECT_TRUE(json["branchId"].is_null());
    EXPECT_EQ(json["isActive"], true);

    EXPECT_TRUE(a.toString().startsWith(QStringLiteral("User(id: u1, businessId: b1, branchId: null, name: Ann, ")));
    EXPECT_TRUE(a.toString().endsWith(QStringLiteral(")")));
    // A companion prints present values as Value(...) and the others as Value.absent(), so the
    // text shows what a write would touch. Its list ends with rowid, which the row's JSON above
    // does not have.
    const QString companion = UsersCompanion{.id = "u1"}.toString();
    EXPECT_TRUE(companion.startsWith(QStringLiteral("UsersCompanion(id: Value(u1), businessId: Value.absent()")));
    EXPECT_TRUE(companion.endsWith(QStringLiteral("rowid: Value.absent())")));

    // Built by hand, without the database, since only the JSON form matters here: the key is
    // tableRef, and 5 seconds become 5000 milliseconds.
    const auto queued = SyncQueueData{.id = 1, .businessId = "b", .userId = "u", .tableRef = "t", .recordId = {},
                                      .actionType = "create", .payload = "{}", .synced = false, .retryCount = 0,
                                      .errorMsg = {}, .createdAt = QDateTime::fromSecsSinceEpoch(5), .syncedAt = {}};
    EXPECT_TRUE(queued.toJson().contains("tableRef"));
    EXPECT_EQ(queued.toJson()["createdAt"], 5000);
}

// The counts agree with the fields listed elsewhere in these tests: ten columns aliased for a
// business, fourteen JSON keys of a user, twelve fields of a queue entry. A column added to one of
// these tables changes its number here.
TEST_F(TableCodeTest, ColumnListsAndNames) {
    EXPECT_EQ(db->businesses().columns().size(), 10u);
    EXPECT_EQ(db->users().columns().size(), 14u);
    EXPECT_EQ(db->syncQueue().columns().size(), 12u);
    EXPECT_EQ(db->users().actualTableName(), QStringLiteral("users"));
    EXPECT_EQ(db->financePettyCash().actualTableName(), QStringLiteral("finance_petty_cash"));
    EXPECT_EQ(db->users().primaryKey(), QSet<QString>{QStringLiteral("id")});
    // Columns keep the order of their declaration, so index 3 is the fourth one, after id,
    // businessId and userId.
    EXPECT_EQ(QString::fromUtf8(db->syncQueue().columns()[3].fieldName), QStringLiteral("tableRef"));
}

}  // namespace
}  // namespace vx::db
