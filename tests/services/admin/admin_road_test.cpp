// The administration road of one device against the loopback server, as an
// owner walks it: a second branch, a custom business role granted
// "sales.create" in the matrix, a cashier of that branch with that role, the
// cashier's sign-in offline and online, the business's currency and language,
// the reset of the main stock, and a sign-out that leaves changes unsent
// until the owner signs in again. After every step the device synchronises,
// and the server must have received each change exactly once, with its
// payload's keys. The server keeps what it received as its rows, so every
// download sends the device's changes back, and must undo none of them.
#include "services/admin/branches.h"
#include "services/admin/permission_matrix.h"
#include "services/admin/settings_service.h"
#include "services/admin/users_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"
#include "services/sync/outbox_passwords.h"
#include "services/sync/sync_notifier.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/business_roles_table.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"

#include "signed_in_device_test.h"
#include "test_support.h"

#include <QFile>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace vx {
namespace {

using admin::BranchInput;
using admin::BranchService;
using admin::NewUserInput;
using admin::PermissionChanges;
using admin::PermissionMatrixService;
using admin::PermissionSaveRequest;
using admin::PermissionTargetType;
using admin::RoleInput;
using admin::SettingsService;
using admin::UsersService;
using test::payloadKeysOf;
using test::runTask;
using test::TestServer;
using json = nlohmann::ordered_json;
using Keys = std::vector<std::string>;

const QDateTime kAdminRoadStart(QDate(2026, 6, 1), QTime(9, 0), Qt::LocalTime);
constexpr const char* kSeededAt = "2026-05-01T08:00:00";
constexpr const char* kOwnerPassword = "owner-pass";
constexpr const char* kCashierPassword = "till-pass-9";

// What the server received of one change: its table, action and record id.
struct AdminChange {
    std::string table;
    std::string action;
    std::string id;
    bool operator==(const AdminChange&) const = default;
};

void PrintTo(const AdminChange& c, std::ostream* os) { *os << c.table << ' ' << c.action << ' ' << c.id; }

class AdminRoadTest : public test::SignedInDeviceTest {
protected:
    void SetUp() override {
        SignedInDeviceTest::SetUp();
        server.keepsChanges = true;
        connectivity->setOnline(true);
        clock->setNow(kAdminRoadStart);
        container.read(syncProvider).offlineRecheckMs = 0;
        seedServer();
    }

    // The business as the server holds it before the road: its row, its main
    // branch, its owner, two head-office products and one of the main branch.
    void seedServer() {
        server.tables[QStringLiteral("businesses")] = {json{{"id", "b1"},
                                                            {"name", "Acme Traders"},
                                                            {"currency", "UGX"},
                                                            {"language", "en"},
                                                            {"updated_at", kSeededAt}}};
        server.tables[QStringLiteral("branches")] = {json{{"id", "br-main"},
                                                          {"business_id", "b1"},
                                                          {"name", "Main Branch"},
                                                          {"is_main", true},
                                                          {"is_active", true},
                                                          {"updated_at", kSeededAt}}};
        server.tables[QStringLiteral("users")] = {json{{"id", "u1"},
                                                       {"business_id", "b1"},
                                                       {"branch_id", nullptr},
                                                       {"name", "Ann Okello"},
                                                       {"email", "ann@acme.test"},
                                                       {"role", "admin"},
                                                       {"is_active", true},
                                                       {"updated_at", kSeededAt}}};
        auto product = [](const char* id, const char* name, json branch, int quantity) {
            return json{{"id", id},         {"business_id", "b1"}, {"branch_id", std::move(branch)},
                        {"name", name},     {"base_price", 1000.0}, {"cost_price", 800.0},
                        {"quantity", quantity}, {"is_deleted", false}, {"updated_at", kSeededAt}};
        };
        server.tables[QStringLiteral("products")] = {product("p-rice", "Rice 1kg", nullptr, 12),
                                                     product("p-salt", "Salt 500g", nullptr, 4),
                                                     product("p-shelf", "Soap bar", "br-main", 9)};
        TestServer::Account owner;
        owner.userId = QStringLiteral("u1");
        owner.businessId = QStringLiteral("b1");
        owner.branchId = std::nullopt;
        owner.name = QStringLiteral("Ann Okello");
        owner.email = QStringLiteral("ann@acme.test");
        owner.password = QString::fromLatin1(kOwnerPassword);
        owner.businessName = QStringLiteral("Acme Traders");
        server.addAccount(owner);
    }

    SyncNotifier& engine() { return container.read(syncProvider); }
    std::optional<AppSession> session() { return container.read(sessionProvider).value(); }

    // Lets a synchronisation a write started end, runs one more, and gives
    // the changes the server received meanwhile.
    std::vector<json> synchronise() {
        EXPECT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
        runTask(engine().sync());
        EXPECT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
        EXPECT_EQ(engine().state().status, SyncStatus::done) << engine().state().error.value_or(QString()).toStdString();
        return receivedSinceLastLook();
    }

    std::vector<json> receivedSinceLastLook() {
        std::vector<json> received(server.appliedChanges.begin() + static_cast<std::ptrdiff_t>(seen_),
                                   server.appliedChanges.end());
        seen_ = server.appliedChanges.size();
        for (const auto& row : queueRows()) EXPECT_TRUE(row.synced) << row.tableRef.toStdString();
        EXPECT_EQ(engine().state().pending, 0);
        return received;
    }

    static std::vector<AdminChange> summary(const std::vector<json>& changes) {
        std::vector<AdminChange> out;
        for (const json& c : changes)
            out.push_back({c["table_name"].get<std::string>(), c["action_type"].get<std::string>(),
                           c["payload"]["id"].get<std::string>()});
        return out;
    }

    // The one change of `changes` to that record.
    static json changeOf(const std::vector<json>& changes, const QString& id) {
        for (const json& c : changes)
            if (c["payload"]["id"] == id.toStdString()) return c;
        ADD_FAILURE() << "no change of " << id.toStdString();
        return json::object();
    }

    json serverRow(const QString& table, const QString& id) {
        for (const json& row : server.tables[table])
            if (row["id"] == id.toStdString()) return row;
        ADD_FAILURE() << "no server row " << id.toStdString() << " in " << table.toStdString();
        return json::object();
    }


    // Signs in as the sign-in page does, with the device's connectivity.
    AppSession signInAs(const QString& email, const QString& password, bool online) {
        connectivity->setOnline(online);
        const AppSession signedIn = runTask(AuthService(container).signIn(email, password, online));
        connectivity->setOnline(true);
        return signedIn;
    }

    PermissionKeys keysOf(const AppSession& s) {
        auto job = [s](db::Executor& ex) { return readPermissionKeys(ex, s); };
        return runTask(db->run(job));
    }

    db::BusinessesData localBusiness() {
        db::Query q;
        q.where = db->businesses().id().equals(QStringLiteral("b1"));
        return runTask(db->getSingle(db->businesses(), q));
    }

    // The rows the device holds of business "b1" in the tables sign-out clears.
    std::map<std::string, qint64> businessRowCounts() {
        const auto b = QStringLiteral("b1");
        return {{"businesses", runTask(db->count(db->businesses(), db->businesses().id().equals(b)))},
                {"branches", runTask(db->count(db->branches(), db->branches().businessId().equals(b)))},
                {"users", runTask(db->count(db->users(), db->users().businessId().equals(b)))},
                {"permission_grants",
                 runTask(db->count(db->permissionGrants(), db->permissionGrants().businessId().equals(b)))},
                {"products", runTask(db->count(db->products(), db->products().businessId().equals(b)))}};
    }

    std::size_t seen_ = 0;
};

TEST_F(AdminRoadTest, AnOwnerSetsUpABranchAndACashierChangesTheSettingsAndSignsOutWithChangesUnsent) {
    // The device first takes the business as the server holds it.
    EXPECT_TRUE(synchronise().empty());
    ASSERT_EQ(localBusiness().name, QStringLiteral("Acme Traders"));

    // --- A second branch, a role with "sales.create", and a cashier there ---------------
    // Each write starts a synchronisation of its own; the server keeps the
    // answer to the first upload until the outbox has been looked at, so that
    // none of those synchronisations sends the cashier (and removes his
    // password from the keychain) before the look.
    server.addFault({.path = QStringLiteral("/api/sync/upload"), .hold = true});
    const auto branch = runTask(BranchService(container).create(
        BranchInput{.name = QStringLiteral(" Jinja Road "), .address = QStringLiteral("Plot 4, Jinja Road")},
        clock->now()));
    ASSERT_TRUE(branch.has_value());
    PermissionMatrixService matrix(container);
    const auto role = runTask(matrix.createRole(
        RoleInput{.name = QStringLiteral("Cashier"), .description = QStringLiteral("Till only")}, clock->now()));
    ASSERT_TRUE(role.has_value());
    PermissionChanges changes;
    changes.set(QString::fromLatin1(permission_keys::kSalesCreate), true);
    const int saved = runTask(matrix.save(PermissionSaveRequest{.type = PermissionTargetType::Role,
                                                                .targetId = role->id,
                                                                .changes = changes,
                                                                .now = clock->now()}));
    EXPECT_EQ(saved, 1);
    const db::User cashier = runTask(UsersService(container).addUser(NewUserInput{
        .name = QStringLiteral("Brian Till"),
        .email = QStringLiteral(" Brian@Acme.test "),
        .password = QString::fromLatin1(kCashierPassword),
        .role = role->id,
        .branchId = branch->id,
        .now = clock->now()}));
    EXPECT_EQ(cashier.email, QStringLiteral("brian@acme.test"));
    EXPECT_EQ(cashier.branchId, branch->id);

    // The password waits in the keychain, never in the database file.
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    std::vector<db::SyncQueueData> queued = queueRows();
    for (const auto& row : queued)
        EXPECT_EQ(row.payload.indexOf(QString::fromLatin1(kCashierPassword)), -1) << row.tableRef.toStdString();
    EXPECT_EQ(keychain->entries.size(), 3u);  // the two tokens and the password
    for (const QString& path : {databasePath(), databasePath() + QStringLiteral("-wal")}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        EXPECT_EQ(file.readAll().indexOf(kCashierPassword), -1) << path.toStdString();
    }

    server.releaseHeld();
    std::vector<json> received = synchronise();
    const db::PermissionGrant grant = runTask(db->getSingle(db->permissionGrants(), db::Query{}));
    EXPECT_EQ(summary(received), (std::vector<AdminChange>{{"branches", "create", branch->id.toStdString()},
                                                           {"business_roles", "create", role->id.toStdString()},
                                                           {"permission_grants", "create", grant.id.toStdString()},
                                                           {"users", "create", cashier.id.toStdString()}}));
    const json branchSent = changeOf(received, branch->id)["payload"];
    EXPECT_EQ(branchSent["name"], "Jinja Road");
    EXPECT_EQ(branchSent["business_id"], "b1");
    const json grantSent = changeOf(received, grant.id)["payload"];
    EXPECT_EQ(grantSent["target_type"], "role");
    EXPECT_EQ(grantSent["target_id"], role->id.toStdString());
    EXPECT_EQ(grantSent["action_key"], "sales.create");
    EXPECT_EQ(grantSent["is_allowed"], true);
    const json userSent = changeOf(received, cashier.id)["payload"];
    EXPECT_EQ(payloadKeysOf(userSent), (Keys{"id", "business_id", "branch_id", "name", "email", "role", "department",
                                             "department_role", "password"}));
    EXPECT_EQ(userSent["password"], kCashierPassword);
    EXPECT_EQ(userSent["branch_id"], branch->id.toStdString());
    EXPECT_EQ(userSent["role"], role->id.toStdString());
    EXPECT_EQ(keychain->entries.size(), 2u);  // the password left once it was sent

    // --- The cashier signs in, offline and then online --------------------------------------
    signOut();
    const AppSession offline =
        signInAs(QStringLiteral("brian@acme.test"), QString::fromLatin1(kCashierPassword), false);
    EXPECT_EQ(offline.userId, cashier.id);
    EXPECT_EQ(offline.branchId, branch->id);
    EXPECT_EQ(offline.role, role->id);
    const PermissionKeys offlineKeys = keysOf(offline);
    EXPECT_EQ(offlineKeys, PermissionKeys{QString::fromLatin1(permission_keys::kSalesCreate)});
    EXPECT_TRUE(sessionCan(offline, offlineKeys, QString::fromLatin1(permission_keys::kSalesCreate)));
    EXPECT_FALSE(sessionCan(offline, offlineKeys, QString::fromLatin1(permission_keys::kSalesView)));
    EXPECT_FALSE(sessionCan(offline, offlineKeys, QString::fromLatin1(permission_keys::kAdminUsers)));

    TestServer::Account account;
    account.userId = cashier.id;
    account.businessId = QStringLiteral("b1");
    account.branchId = branch->id;
    account.name = cashier.name;
    account.email = cashier.email;
    account.password = QString::fromLatin1(kCashierPassword);
    account.role = role->id;
    account.businessName = QStringLiteral("Acme Traders");
    server.addAccount(account);
    signOut();
    const AppSession online = signInAs(QStringLiteral("Brian@acme.test"), QString::fromLatin1(kCashierPassword), true);
    EXPECT_EQ(online.userId, cashier.id);
    EXPECT_EQ(online.branchId, branch->id);
    EXPECT_EQ(keysOf(online), PermissionKeys{QString::fromLatin1(permission_keys::kSalesCreate)});
    EXPECT_TRUE(receivedSinceLastLook().empty());

    // --- Back as the owner: the currency and the language --------------------------------------
    signOut();
    const AppSession owner = signInAs(QStringLiteral("ann@acme.test"), QString::fromLatin1(kOwnerPassword), true);
    ASSERT_TRUE(owner.isAdmin());
    ASSERT_FALSE(owner.branchId.has_value());
    EXPECT_TRUE(receivedSinceLastLook().empty());
    SettingsService settings(container);
    clock->setNow(kAdminRoadStart.addDays(1));
    EXPECT_TRUE(runTask(settings.setCurrency(QStringLiteral("KES"), clock->now())));
    EXPECT_TRUE(runTask(settings.setLanguage(QStringLiteral("sw"), clock->now())));
    received = synchronise();
    EXPECT_EQ(summary(received),
              (std::vector<AdminChange>{{"businesses", "update", "b1"}, {"businesses", "update", "b1"}}));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(payloadKeysOf(received[0]["payload"]), (Keys{"id", "currency", "updated_at"}));
    EXPECT_EQ(received[0]["payload"]["currency"], "KES");
    EXPECT_EQ(payloadKeysOf(received[1]["payload"]), (Keys{"id", "language", "updated_at"}));
    EXPECT_EQ(received[1]["payload"]["language"], "sw");
    // A download afterwards sends them back and keeps them.
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(serverRow(QStringLiteral("businesses"), QStringLiteral("b1"))["currency"], "KES");
    EXPECT_EQ(localBusiness().currency, QStringLiteral("KES"));
    EXPECT_EQ(localBusiness().language, QStringLiteral("sw"));
    EXPECT_EQ(session()->currency, QStringLiteral("KES"));
    EXPECT_EQ(session()->language, QStringLiteral("sw"));

    // --- The main stock to zero ------------------------------------------------------------
    EXPECT_EQ(runTask(settings.resetMainStock(clock->now())), 2);
    received = synchronise();
    EXPECT_EQ(summary(received),
              (std::vector<AdminChange>{{"products", "update", "p-rice"}, {"products", "update", "p-salt"}}));
    for (const json& change : received) {
        EXPECT_EQ(payloadKeysOf(change["payload"]), (Keys{"id", "business_id", "quantity", "updated_at"}));
        EXPECT_EQ(change["payload"]["quantity"], 0);
    }
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(serverRow(QStringLiteral("products"), QStringLiteral("p-rice"))["quantity"], 0);
    EXPECT_EQ(serverRow(QStringLiteral("products"), QStringLiteral("p-shelf"))["quantity"], 9);
    std::map<QString, qint64> quantities;
    for (const db::Product& p : runTask(db->select(db->products()))) quantities[p.id] = p.quantity;
    EXPECT_EQ(quantities, (std::map<QString, qint64>{{"p-rice", 0}, {"p-salt", 0}, {"p-shelf", 9}}));

    // --- Sign-out with changes that have not reached the server ----------------------------
    // The device is offline: a language and a second cashier, whose password
    // waits in the keychain with its queue row.
    connectivity->setOnline(false);
    clock->setNow(kAdminRoadStart.addDays(2));
    EXPECT_TRUE(runTask(settings.setLanguage(QStringLiteral("fr"), clock->now())));
    const db::User late = runTask(UsersService(container).addUser(
        NewUserInput{.name = QStringLiteral("Carol Late"),
                     .email = QStringLiteral("carol@acme.test"),
                     .password = QStringLiteral("late-pass"),
                     .role = role->id,
                     .branchId = branch->id,
                     .now = clock->now()}));
    ASSERT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
    EXPECT_EQ(seen_, server.appliedChanges.size());
    const qint64 unsent = runTask(settings.unsentChanges());
    EXPECT_EQ(unsent, 2);
    EXPECT_EQ(SettingsService::unsentWarning(unsent, session()->businessName),
              QStringLiteral("2 changes have not reached the server yet. They will be sent when you sign in to "
                             "Acme Traders on this device again."));
    runTask(settings.signOut());
    EXPECT_FALSE(session().has_value());
    EXPECT_EQ(businessRowCounts(), (std::map<std::string, qint64>{
                                       {"businesses", 0}, {"branches", 0}, {"users", 0}, {"permission_grants", 0},
                                       {"products", 0}}));
    queued = queueRows();
    ASSERT_EQ(queued.size(), 2u);
    for (const auto& row : queued) EXPECT_FALSE(row.synced) << row.tableRef.toStdString();
    EXPECT_EQ(keychain->entries.size(), 1u);  // the tokens left, the waiting password stayed

    // The owner signs in again: the kept changes go up once, the password
    // with its user, and the download brings the business back with them.
    signInAs(QStringLiteral("ann@acme.test"), QString::fromLatin1(kOwnerPassword), true);
    received = receivedSinceLastLook();
    EXPECT_EQ(summary(received), (std::vector<AdminChange>{{"businesses", "update", "b1"},
                                                           {"users", "create", late.id.toStdString()}}));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]["payload"]["language"], "fr");
    EXPECT_EQ(received[1]["payload"]["password"], "late-pass");
    EXPECT_EQ(keychain->entries.size(), 2u);
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(localBusiness().language, QStringLiteral("fr"));
    EXPECT_EQ(localBusiness().currency, QStringLiteral("KES"));
    EXPECT_EQ(runTask(db->count(db->branches())), 2);
    EXPECT_EQ(runTask(db->count(db->users())), 3);
}

}  // namespace
}  // namespace vx
