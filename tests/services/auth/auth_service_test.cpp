// Offline sign-in and offline registration against a real database file.
#include "services/auth/auth_service.h"

#include "data/local/tables/branches_table.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"
#include "services/sync/sync_notifier.h"

#include "database_test.h"
#include "manual_clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace vx {
namespace {

using test::runTask;
using json = nlohmann::ordered_json;

// The name, business name and address carry stray spaces, and the address mixed case, so that
// tests can see what registration cleans up. The space at the end of the password is deliberate:
// it has to survive, because a password is taken exactly as typed. Fields that are not set here,
// such as phone and address, must end up as null.
Registration sample(const QString& email = QStringLiteral("  Owner@Shop.Test ")) {
    Registration r;
    r.name = QStringLiteral(" Ann Owner ");
    r.email = email;
    r.password = QStringLiteral("secret pass ");
    r.businessName = QStringLiteral(" Ann's Duka ");
    r.currency = QStringLiteral("UGX");
    r.language = QStringLiteral("en");
    return r;
}

// Each test gets its own opened database and a password outbox over an in-memory keychain. The
// tests read the keychain's entries directly to see which passwords are held and under which key.
class AuthServiceTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
        // db is dereferenced here, so this has to come after open().
        passwords = std::make_unique<OutboxPasswords>(*db, keychain);
    }
    // Undoes SetUp in reverse: the outbox built on the database goes before the base fixture takes
    // the database down.
    void TearDown() override {
        passwords.reset();
        DatabaseTest::TearDown();
    }
    // Runs the task to its end and turns a thrown Exception into its message, so an empty string
    // stands for success. An error of an unrelated type is not caught here and fails the test.
    QString failureOf(QCoro::Task<AppSession> task) {
        try {
            runTask(std::move(task));
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    }
    // The database file and whatever SQLite keeps beside it (its journal).
    QByteArray databaseBytes() {
        QByteArray bytes;
        const QFileInfo file(databasePath());
        for (const QFileInfo& f : QDir(file.absolutePath()).entryInfoList(QDir::Files)) {
            // SQLite names its side files by adding to the database's own name, as in
            // "x.db-journal" or "x.db-wal", so a prefix match finds them along with the file
            // itself.
            if (!f.fileName().startsWith(file.fileName())) continue;
            QFile in(f.absoluteFilePath());
            // A file that cannot be opened adds nothing, which is why the caller checks that the
            // result is not empty before it searches it.
            if (in.open(QIODevice::ReadOnly)) bytes += in.readAll();
        }
        return bytes;
    }

    // Declared before the outbox that uses it: members are destroyed in reverse order, so the
    // keychain outlives the outbox.
    MemorySecureStore keychain;
    std::unique_ptr<OutboxPasswords> passwords;
};

TEST(PasswordHash, NewHashesAreSaltedAndVerify) {
    const QString a = hashPassword(QStringLiteral("pw"));
    const QString b = hashPassword(QStringLiteral("pw"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_NE(a, b);  // a salt of its own each time
    EXPECT_TRUE(verifyPassword(QStringLiteral("pw"), a));
    // The space at the end makes it another password; verification does not trim.
    EXPECT_FALSE(verifyPassword(QStringLiteral("pw "), a));
    // A stored value in no known form counts as a mismatch and does not throw.
    EXPECT_FALSE(verifyPassword(QStringLiteral("pw"), QStringLiteral("garbage")));
}

TEST(PasswordHash, EarlierFormStillVerifies) {
    // The earlier form is the SHA-256, in hex, of a fixed text followed by the password, here
    // "pw". It has no salt of its own, so equal passwords gave equal hashes.
    const QString legacy = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray("zq_grain_k7pw"), QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(isLegacyPasswordHash(legacy));
    EXPECT_TRUE(verifyPassword(QStringLiteral("pw"), legacy));
    EXPECT_FALSE(verifyPassword(QStringLiteral("Pw"), legacy));
}

TEST_F(AuthServiceTest, RegistrationWritesFourRowsInOneGo) {
    Registration r = sample();
    AuthService auth(*db, *passwords);
    const AppSession session = runTask(auth.registerOffline(r));

    EXPECT_EQ(session.email, QStringLiteral("owner@shop.test"));
    EXPECT_EQ(session.name, QStringLiteral("Ann Owner"));
    EXPECT_EQ(session.businessName, QStringLiteral("Ann's Duka"));
    EXPECT_EQ(session.role, QStringLiteral("admin"));

    const auto business = runTask(db->getSingle(db->businesses()));
    EXPECT_EQ(business.id, session.businessId);
    EXPECT_EQ(business.email, QStringLiteral("owner@shop.test"));
    // An optional field left out of the registration is stored as null, not as empty text.
    EXPECT_FALSE(business.phone.has_value());
    EXPECT_FALSE(business.address.has_value());
    const auto branch = runTask(db->getSingle(db->branches()));
    EXPECT_EQ(branch.name, QStringLiteral("Main Branch"));
    EXPECT_TRUE(branch.isMain);
    // The session's branch is optional, so the row's id is wrapped to compare the two.
    EXPECT_EQ(std::optional<QString>(branch.id), session.branchId);
    const auto user = runTask(db->getSingle(db->users()));
    EXPECT_EQ(user.role, QStringLiteral("admin"));
    EXPECT_TRUE(verifyPassword(QStringLiteral("secret pass "), user.passwordHash));
    EXPECT_FALSE(user.phone.has_value());
    // The rows carry one and the same time. A separate clock reading for each insert could differ
    // by some milliseconds and fail here.
    EXPECT_EQ(business.createdAt, user.createdAt);

    const auto queued = runTask(db->getSingle(db->syncQueue()));
    EXPECT_EQ(queued.actionType, QStringLiteral("register"));
    EXPECT_EQ(queued.tableRef, QStringLiteral("registrations"));
    EXPECT_EQ(queued.recordId, std::optional<QString>(user.id));
    EXPECT_EQ(queued.createdAt, user.createdAt);
    const json payload = json::parse(queued.payload.toStdString());
    // ordered_json keeps the keys in the order of the text, where plain json would sort them, so
    // this list checks the order as well as the names.
    std::vector<std::string> keys;
    for (auto it = payload.begin(); it != payload.end(); ++it) keys.push_back(it.key());
    // The password is in the keychain under the row's id, not in the row.
    EXPECT_EQ(keys, (std::vector<std::string>{"offline_id", "business_id", "branch_id", "name", "email",
                                              "business_name", "currency", "language", "business_type", "phone",
                                              "address", "manufacturing_enabled", "registered_at"}));
    EXPECT_EQ(keychain.entries.at(OutboxPasswords::keyFor(queued.id)), QStringLiteral("secret pass "));
    // The key is present with a null value. Reading it with [] relies on the key check above,
    // because a const json may not be indexed by a key it lacks.
    EXPECT_TRUE(payload["business_type"].is_null());
    EXPECT_EQ(payload["manufacturing_enabled"], false);
    EXPECT_EQ(payload["offline_id"], user.id.toStdString());
    // The time travels as text, so it has to parse back as an ISO date with milliseconds.
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(payload["registered_at"]), Qt::ISODateWithMs).isValid());
}

TEST_F(AuthServiceTest, TheTimesItWritesComeFromTheClock) {
    // This clock moves only when told to, so the times can be compared exactly and not within a
    // tolerance.
    test::ManualClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 30)));
    AuthService auth(*db, *passwords, clock);
    runTask(auth.registerOffline(sample()));
    const auto business = runTask(db->getSingle(db->businesses()));
    EXPECT_EQ(business.createdAt, clock.now());
    EXPECT_EQ(runTask(db->getSingle(db->users())).createdAt, clock.now());

    // Moves from 9:30 to 11:30, so the sign-in time cannot be confused with the creation time. The
    // service sees the change because it reads this same clock.
    clock.advance(std::chrono::hours(2));
    runTask(auth.loginOffline(QStringLiteral("owner@shop.test"), QStringLiteral("secret pass ")));
    EXPECT_EQ(runTask(db->getSingle(db->users())).lastLoginAt, std::optional<QDateTime>(clock.now()));
}

TEST_F(AuthServiceTest, DuplicateAddressWritesNothing) {
    AuthService auth(*db, *passwords);
    runTask(auth.registerOffline(sample()));
    EXPECT_EQ(failureOf(auth.registerOffline(sample(QStringLiteral("OWNER@shop.test")))),
              QStringLiteral("Email already registered"));
    EXPECT_EQ(runTask(db->count(db->businesses())), 1);
    EXPECT_EQ(runTask(db->count(db->syncQueue())), 1);
}

TEST_F(AuthServiceTest, FailedRegistrationTransactionLeavesNoRow) {
    // The last of the four inserts fails: the three before it are undone.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DROP TABLE sync_queue")); }));
    AuthService auth(*db, *passwords);
    // The database error comes out as it is and is not turned into a sign-in message.
    EXPECT_THROW(runTask(auth.registerOffline(sample())), db::SqliteException);
    EXPECT_EQ(runTask(db->count(db->businesses())), 0);
    EXPECT_EQ(runTask(db->count(db->branches())), 0);
    EXPECT_EQ(runTask(db->count(db->users())), 0);
}

TEST_F(AuthServiceTest, OfflineSignIn) {
    AuthService auth(*db, *passwords);
    const AppSession registered = runTask(auth.registerOffline(sample()));

    struct Case {
        const char* name;
        QString email, password, failure;
    };
    // The order matters: the two failures run while the user has never signed in, so a sign-in
    // time written by mistake would show. The wrong password differs from the right one only by
    // the missing space at the end.
    const Case cases[] = {
        {"unknown address", "nobody@shop.test", "secret pass ", "No account found for this email"},
        {"wrong password", "owner@shop.test", "secret pass", "Incorrect password"},
        {"address typed loosely", "  OWNER@shop.TEST ", "secret pass ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = runTask(db->getSingle(db->users())).lastLoginAt;
        EXPECT_EQ(failureOf(auth.loginOffline(c.email, c.password)), c.failure);
        const auto after = runTask(db->getSingle(db->users())).lastLoginAt;
        // Only a success sets the time; a failure leaves it as it was. The first two cases expect
        // none (false or false), the third expects one (true or false).
        EXPECT_EQ(after.has_value(), c.failure.isEmpty() || before.has_value());
    }
    const AppSession session = runTask(auth.loginOffline(QStringLiteral("owner@shop.test"), QStringLiteral("secret pass ")));
    EXPECT_EQ(session.userId, registered.userId);
    EXPECT_EQ(session.businessName, QStringLiteral("Ann's Duka"));
    EXPECT_EQ(session.currency, QStringLiteral("UGX"));

    // A deactivated user cannot sign in, even with the right password.
    runTask(db->update(db->users(), db->users().id().equals(registered.userId), db::UsersCompanion{.isActive = false}));
    // The refusal is the one for an unknown address, not the one for a wrong password.
    EXPECT_EQ(failureOf(auth.loginOffline(QStringLiteral("owner@shop.test"), QStringLiteral("secret pass "))),
              QStringLiteral("No account found for this email"));
}

TEST_F(AuthServiceTest, SignInWithoutBusinessRowAndWithAnEarlierHash) {
    const QString legacy = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray("zq_grain_k7pw"), QCryptographicHash::Sha256).toHex());
    // Stored with capitals, as an earlier version could have.
    runTask(db->insert(db->users(), db::UsersCompanion::insert("u1", "b-missing", "Old", "Old@Shop.test", legacy)));
    // Signing in queues no registration, so the service works without a password outbox.
    AuthService auth(*db);
    const AppSession session = runTask(auth.loginOffline(QStringLiteral("old@shop.test"), QStringLiteral("pw")));
    // No business row exists for "b-missing", so the session falls back to an empty name, USD and
    // English and the sign-in does not fail.
    EXPECT_EQ(session.businessName, QString());
    EXPECT_EQ(session.currency, QStringLiteral("USD"));
    EXPECT_EQ(session.language, QStringLiteral("en"));
    // The password is stored again in the new form, and still signs in.
    const auto user = runTask(db->getSingle(db->users()));
    EXPECT_TRUE(user.passwordHash.startsWith(QStringLiteral("$argon2id$")));
    // The first sign-in replaced the hash, so this one checks the password against the new form.
    EXPECT_NO_THROW(runTask(auth.loginOffline(QStringLiteral("old@shop.test"), QStringLiteral("pw"))));
}

TEST_F(AuthServiceTest, AUserRowWithAnEmptyBranchSignsInWithoutABranch) {
    db::UsersCompanion user = db::UsersCompanion::insert("u1", "b1", "Eve", "eve@shop.test", hashPassword("pw"));
    // Empty text is not null. Passed on as it is, it would give the session a branch whose id
    // matches no row.
    user.branchId = QString("");
    user.role = QString("employee");
    runTask(db->insert(db->users(), user));
    AuthService auth(*db);
    const AppSession session = runTask(auth.loginOffline(QStringLiteral("eve@shop.test"), QStringLiteral("pw")));
    EXPECT_EQ(session.branchId, std::nullopt);
}

TEST_F(AuthServiceTest, TheRegistrationPasswordNeverReachesTheDatabaseFile) {
    Registration r = sample();
    // An unusual text, so that a match in the file's bytes could only come from the password.
    r.password = QStringLiteral("Zebra-Sesame-9931");
    AuthService auth(*db, *passwords);
    runTask(auth.registerOffline(r));
    db.reset();  // closed: everything SQLite wrote is on disk

    const QByteArray bytes = databaseBytes();
    // Without this, an empty read would let the search below pass without having looked at
    // anything.
    ASSERT_GT(bytes.size(), 0);
    EXPECT_FALSE(bytes.contains("Zebra-Sesame-9931"));
    ASSERT_EQ(keychain.entries.size(), 1u);
    EXPECT_EQ(keychain.entries.begin()->second, QStringLiteral("Zebra-Sesame-9931"));
}

TEST_F(AuthServiceTest, WhereTheKeychainDoesNotTakeThePasswordItStaysInThePayload) {
    struct Case {
        const char* name;
        bool available, answers;
        bool inKeychain;
    };
    const Case cases[] = {
        {"keychain takes it", true, true, true},
        {"keychain refuses to store", false, true, false},
        {"keychain does not answer", true, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case, so entries from one case cannot count in the next. The
        // fixture's own keychain is not used here.
        MemorySecureStore store;
        store.available = c.available;
        store.answers = c.answers;
        OutboxPasswords outbox(*db, store);
        AuthService auth(*db, outbox);
        // The cases share one database, so each needs its own address (owner1, owner2, owner3) or
        // it would be refused as a duplicate.
        runTask(auth.registerOffline(sample(QStringLiteral("owner%1@shop.test").arg(++n))));

        // Earlier cases leave their rows in the queue; the highest id is the row just written.
        db::Query last{.orderBy = {db->syncQueue().id().desc()}, .limit = 1};
        const auto queued = runTask(db->getSingle(db->syncQueue(), last));
        const json payload = json::parse(queued.payload.toStdString());
        // The password is in exactly one of the two places: in the payload when the keychain did
        // not take it, otherwise in the keychain alone.
        EXPECT_EQ(payload.contains("password"), !c.inKeychain);
        EXPECT_EQ(store.entries.count(OutboxPasswords::keyFor(queued.id)), c.inKeychain ? 1u : 0u);
        if (!c.inKeychain) {
            // In its place among the keys, as the registration payload has it.
            auto it = payload.begin();
            // Counted from zero, offline_id, business_id, branch_id, name and email take 0 to 4,
            // which puts the password at 5, just before business_name.
            std::advance(it, 5);
            EXPECT_EQ(it.key(), "password");
            EXPECT_EQ(payload["password"], "secret pass ");
        }
    }
}

TEST_F(AuthServiceTest, ARegistrationThatFailsTakesItsPasswordOutOfTheKeychain) {
    // The branch insert is refused after the password went to the keychain.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON branches BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }));
    AuthService auth(*db, *passwords);
    EXPECT_THROW(runTask(auth.registerOffline(sample())), db::SqliteException);
    EXPECT_EQ(runTask(db->count(db->businesses())), 0);
    EXPECT_EQ(runTask(db->count(db->syncQueue())), 0);
    // The keychain is outside the database transaction, so the rollback does not clear it; the
    // service has to take the entry out itself.
    EXPECT_TRUE(keychain.entries.empty());
}

// Passwords are looked up by row id. Were an id used twice, a password left behind could be taken
// for another row's.
TEST_F(AuthServiceTest, TheRowIdHeldForThePasswordIsNeverGivenToAnotherRow) {
    AuthService auth(*db, *passwords);
    // An id set aside by a registration that then failed, and one that succeeded.
    const auto lost = runTask(passwords->hold(QStringLiteral("never written")));
    runTask(passwords->release(lost));
    runTask(auth.registerOffline(sample()));
    const auto products = db->products();
    // An ordinary change queued the usual way, with no password, to see that its id also steps
    // past those already used.
    runTask(db->transaction([products](db::Executor& ex) {
        const db::ProductsCompanion product{.id = QStringLiteral("p1")};
        SyncNotifier::queueIn(ex, SyncContext{QStringLiteral("b"), QStringLiteral("u")}, products, SyncAction::Create,
                              products.payloadOf(product, {products.id()}), QStringLiteral("p1"));
    }));
    db::Query byId{.orderBy = {db->syncQueue().id().asc()}};
    const auto rows = runTask(db->select(db->syncQueue(), byId));
    ASSERT_EQ(rows.size(), 2u);
    // The lost id never had a row, yet it stays used up.
    EXPECT_GT(rows[0].id, lost.rowId);
    EXPECT_GT(rows[1].id, rows[0].id);
    // Only the registration's password is held, under its own row.
    EXPECT_EQ(keychain.entries.size(), 1u);
    EXPECT_EQ(keychain.entries.count(OutboxPasswords::keyFor(rows[0].id)), 1u);
}

}  // namespace
}  // namespace vx
