// Branches over a real database file: creation, edit and deactivation, each
// with its queue row in one transaction; their refusals; the list of a
// business's active branches and a branch's users.
#include "services/admin/branches.h"

#include "services/kit/service_kit.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/sync/sync_payload.h"
#include "row_builders.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QUuid>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using admin::BranchInput;
using admin::BranchService;
using test::refusalOf;
using test::runTask;
using test::waitUntil;
using json = nlohmann::ordered_json;

// Fixed UTC moments passed to the service as its current time, so stored and queued timestamps can
// be compared exactly rather than within a tolerance.
const QDateTime kOpenedAt(QDate(2026, 6, 1), QTime(9, 15), Qt::UTC);
const QDateTime kBranchChangedAt(QDate(2026, 6, 3), QTime(16, 0), Qt::UTC);

class BranchServiceTest : public test::SignedInDeviceTest {
protected:
    // Builds a fresh service over the same container for each call, so nothing carries over
    // between calls except the database and the session, and a signIn or signOut counts for the
    // next call.
    BranchService service() { return BranchService(container); }

    // Inserts directly through the database, past the service's checks. No queue row arises this
    // way, so queueRows() shows only what the service wrote. The default business "b1" is the one
    // the signed-in session belongs to.
    void storeBranch(const QString& id, const QString& name, bool main = false,
                     const QString& business = QStringLiteral("b1"), bool active = true) {
        db::BranchesCompanion extra;
        extra.isMain = main;
        extra.isActive = active;
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, business, name, extra)));
    }
    db::Branche branchRow(const QString& id) {
        db::Query q;
        q.where = db->branches().id().equals(id);
        return runTask(db->getSingle(db->branches(), q));
    }
    // Reads without a filter, so counts include inactive branches and those of other businesses.
    std::vector<db::Branche> branches() { return runTask(db->select(db->branches())); }
};

TEST_F(BranchServiceTest, ABranchIsCreatedTrimmedWithABlankPhoneAsNull) {
    const auto created =
        runTask(service().create({.name = " Jinja Road ", .address = " Plot 4 ", .phone = "   "}, kOpenedAt));
    ASSERT_TRUE(created.has_value());
    const db::Branche stored = branchRow(created->id);
    // The returned value must equal the row read back, field by field; the checks below then pin
    // the values themselves.
    EXPECT_EQ(stored, *created);
    EXPECT_EQ(QUuid::fromString(stored.id).version(), QUuid::Random);
    EXPECT_EQ(stored.businessId, "b1");
    EXPECT_EQ(stored.name, "Jinja Road");
    EXPECT_EQ(stored.address, QStringLiteral("Plot 4"));
    // Three spaces trim to nothing, and that is stored as null rather than as an empty string.
    EXPECT_EQ(stored.phone, std::nullopt);
    EXPECT_EQ(stored.managerId, std::nullopt);
    EXPECT_FALSE(stored.isMain);
    EXPECT_TRUE(stored.isActive);
    EXPECT_EQ(stored.createdAt, kOpenedAt);
    EXPECT_EQ(stored.updatedAt, kOpenedAt);
    // The queued payload is narrower than the stored row: is_main, is_active and the times are not
    // among its keys.
    const json payload = onlyChange("create", "branches", stored.id, {"id", "business_id", "name", "address", "phone"});
    EXPECT_EQ(payload["name"], "Jinja Road");
    EXPECT_EQ(payload["address"], "Plot 4");
    EXPECT_TRUE(payload["phone"].is_null());
}

TEST_F(BranchServiceTest, ABlankNameOrAddressCreatesNothing) {
    // Each input leaves just one field blank, so each of the two conditions is tested alone.
    const BranchInput inputs[] = {{.name = "  ", .address = "Plot 4"}, {.name = "Jinja Road", .address = " "}};
    // Blank input is answered with an empty optional, not an exception. A missing session or
    // permission throws instead, as RefusalsAndFailuresWriteNothing shows.
    for (const BranchInput& input : inputs) EXPECT_EQ(runTask(service().create(input, kOpenedAt)), std::nullopt);
    EXPECT_TRUE(branches().empty());
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(BranchServiceTest, AnEditWritesNameAddressAndPhoneAndQueuesThemWithTheTime) {
    storeBranch("br-2", "Kampala Road");
    // The blank name is what refuses this edit: the second edit also gives a blank address and
    // succeeds.
    EXPECT_FALSE(runTask(service().edit(QStringLiteral("br-2"), {.name = "  "}, kBranchChangedAt)));
    EXPECT_TRUE(queueRows().empty());

    EXPECT_TRUE(runTask(
        service().edit(QStringLiteral("br-2"), {.name = " Kampala Rd ", .address = "  ", .phone = " 0772 1 "}, kBranchChangedAt)));
    const db::Branche stored = branchRow("br-2");
    EXPECT_EQ(stored.name, "Kampala Rd");
    EXPECT_EQ(stored.address, std::nullopt);  // an edit may clear the address
    // Only the outer spaces go; the one inside the number stays.
    EXPECT_EQ(stored.phone, QStringLiteral("0772 1"));
    EXPECT_EQ(stored.updatedAt, kBranchChangedAt);
    EXPECT_TRUE(stored.isActive);
    // Unlike a creation, an update carries updated_at. is_active is absent, since an edit does not
    // touch it.
    const json payload =
        onlyChange("update", "branches", "br-2", {"id", "business_id", "name", "address", "phone", "updated_at"});
    EXPECT_TRUE(payload["address"].is_null());
    EXPECT_EQ(payload["phone"], "0772 1");
    EXPECT_EQ(payload["updated_at"], db::payloadTimeText(kBranchChangedAt).toStdString());
}

TEST_F(BranchServiceTest, DeactivationKeepsTheRowInactiveAndRefusesTheMainBranch) {
    storeBranch("br-main", "Head Office", true);
    storeBranch("br-2", "Kampala Road");
    // The main branch is refused by an exception whose text is compared here, and the refusal
    // leaves both the flag and the queue as they were.
    EXPECT_EQ(refusalOf([&] { runTask(service().deactivate(QStringLiteral("br-main"), kBranchChangedAt)); }),
              "Cannot delete the Main Branch");
    EXPECT_TRUE(branchRow("br-main").isActive);
    EXPECT_TRUE(queueRows().empty());

    runTask(service().deactivate(QStringLiteral("br-2"), kBranchChangedAt));
    const db::Branche stored = branchRow("br-2");
    EXPECT_FALSE(stored.isActive);
    EXPECT_EQ(stored.updatedAt, kBranchChangedAt);
    // Deactivation travels as an "update" that carries just the flag and the time beside the two
    // ids. It is no "delete", because the row stays in the table.
    const json payload = onlyChange("update", "branches", "br-2", {"id", "business_id", "is_active", "updated_at"});
    EXPECT_EQ(payload["is_active"], false);
}

TEST_F(BranchServiceTest, RefusalsAndFailuresWriteNothing) {
    // The session belongs to "b1", so this branch exists in the database but lies outside the
    // user's business.
    storeBranch("br-x", "Elsewhere", false, QStringLiteral("b2"));
    storeBranch("br-2", "Kampala Road");
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string refusal;
    };
    // Both cases expect the same text: a caller cannot tell another business's branch from one
    // that does not exist.
    const Case cases[] = {
        {"another business's branch", [&] { runTask(service().deactivate(QStringLiteral("br-x"), kBranchChangedAt)); },
         "Branch not found"},
        {"an unknown branch", [&] { runTask(service().edit(QStringLiteral("nope"), {.name = "A"}, kBranchChangedAt)); },
         "Branch not found"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusalOf(c.call), c.refusal) << c.what;

    // Makes every later insert into sync_queue fail. RAISE(ABORT) undoes only the failing
    // statement, so the branch write beside it disappears only if the service rolls back the whole
    // transaction.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }));
    // "(no refusal)" is what refusalOf gives when nothing was thrown. The check asks only that the
    // call failed, not for the database's wording.
    EXPECT_NE(refusalOf([&] { runTask(service().create({.name = "New", .address = "Plot 1"}, kOpenedAt)); }),
              "(no refusal)");
    EXPECT_NE(refusalOf([&] { runTask(service().deactivate(QStringLiteral("br-2"), kBranchChangedAt)); }), "(no refusal)");
    // The two branches stored at the top; "New" was rolled back.
    EXPECT_EQ(branches().size(), 2u);
    EXPECT_TRUE(branchRow("br-2").isActive);

    // The trigger is still in place, so these cases compare the exact message to tell a refusal by
    // the service from a failed queue insert.
    signIn(test::anEmployee());
    EXPECT_EQ(refusalOf([&] { runTask(service().edit(QStringLiteral("br-2"), {.name = "A"}, kBranchChangedAt)); }),
              BranchService::permissionMessage().toStdString());
    signOut();
    EXPECT_EQ(refusalOf([&] { runTask(service().create({.name = "A", .address = "B"}, kOpenedAt)); }),
              kit::notLoggedInMessage().toStdString());
    EXPECT_EQ(branchRow("br-2").name, "Kampala Road");
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(BranchServiceTest, TheListHoldsTheBusinesssActiveBranchesByNameAndFollowsWrites) {
    storeBranch("br-1", "kireka");
    storeBranch("br-2", "Zana");
    storeBranch("br-3", "Bugolobi", false, QStringLiteral("b1"), false);
    storeBranch("br-x", "Arua", false, QStringLiteral("b2"));
    // Declared before the watch and therefore destroyed after it, which matters because the
    // callback writes into it by reference.
    std::vector<QString> names;
    const AppSession session = test::anAdmin();
    db::QueryWatch watch = BranchService::watchList(
        *db, session,
        [&](std::vector<db::Branche> rows) {
            // Each delivery brings the whole list, so the old names must go first; otherwise
            // "kireka" would be appended to the earlier two and the second wait would not succeed.
            names.clear();
            for (const db::Branche& row : rows) names.push_back(row.name);
        },
        {});
    // Upper case sorts before lower case, so "Zana" precedes "kireka". The inactive "Bugolobi" and
    // the other business's "Arua" are left out.
    ASSERT_TRUE(waitUntil([&] { return names == std::vector<QString>{"Zana", "kireka"}; }));
    // Nothing asks for the list again: the write itself must make the watch deliver the shorter
    // one.
    runTask(service().deactivate(QStringLiteral("br-2"), kBranchChangedAt));
    ASSERT_TRUE(waitUntil([&] { return names == std::vector<QString>{"kireka"}; }));
}

TEST_F(BranchServiceTest, ABranchsUsersAreReadByNameInactiveOnesIncluded) {
    auto store = [&](const char* id, const char* name, std::optional<QString> branch, bool active,
                     const char* business = "b1") {
        db::UsersCompanion row = test::aUser()
                                     .id(id)
                                     .named(name)
                                     .ofBusiness(business)
                                     .email(QString::fromLatin1(id) + "@acme.test")
                                     .branch(std::move(branch))
                                     .companion();
        row.isActive = active;
        runTask(db->insert(db->users(), row));
    };
    store("u2", "Zed", QStringLiteral("br-2"), true);
    store("u3", "Amy", QStringLiteral("br-2"), false);
    store("u4", "Bob", std::nullopt, true);
    store("u5", "Cid", QStringLiteral("br-2"), true, "b2");
    std::vector<QString> names;
    for (const db::User& user : runTask(service().usersOf(QStringLiteral("br-2")))) names.push_back(user.name);
    // Amy is inactive and still listed. Bob has no branch, and Cid names the same branch id but
    // belongs to "b2". Zed was stored first, so the order comes from the names.
    EXPECT_EQ(names, (std::vector<QString>{"Amy", "Zed"}));
    signOut();
    // Without a session this read gives an empty list, where the writes throw.
    EXPECT_TRUE(runTask(service().usersOf(QStringLiteral("br-2"))).empty());
}

}  // namespace
}  // namespace vx
