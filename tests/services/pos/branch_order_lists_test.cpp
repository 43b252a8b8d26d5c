// What the branch orders screen reads, over a real database file.
#include "services/pos/branch_order_lists.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/users_table.h"

#include "device_test.h"
#include "pos_rows.h"
#include "session_builder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::storePosProduct;
using test::storePosTier;

// Stores orders, branches, users and items directly in the tables, then calls the reading
// functions with a session passed in by the test. No session is saved here, so each case can try
// another role, branch or user against the same rows.
class BranchOrderListsTest : public test::DeviceTest {
protected:
    // Filled with designated initialisers, which must follow the declaration order of these
    // fields. What a case leaves out keeps its default: a pending, undeleted request of "b1" with
    // neither branch nor user.
    struct OrderFields {
        QString id;
        QString number;
        std::optional<QString> branch;
        std::optional<QString> user;
        QString status = QStringLiteral("pending");
        bool isReturn = false;
        bool deleted = false;
        QString business = QStringLiteral("b1");
        int minute = 0;
    };

    void storeOrder(const OrderFields& fields) {
        db::OrdersCompanion optional;
        optional.branchId = fields.branch;
        optional.userId = fields.user;
        optional.status = fields.status;
        optional.isReturn = fields.isReturn;
        optional.isDeleted = fields.deleted;
        // The minute decides the order of the lists, since the rest of the timestamp is fixed:
        // minute 5 is 09:05 and is listed before minute 3. It has to stay within 0 to 59, or QTime
        // is invalid.
        optional.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, fields.minute));
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(fields.id, fields.business, fields.number, optional)));
    }
    void storeBranch(const QString& id, const QString& name, bool isMain, const QString& business = QStringLiteral("b1")) {
        db::BranchesCompanion optional;
        optional.isMain = isMain;
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, business, name, optional)));
    }
    void storeUser(const QString& id, const QString& name, const QString& business = QStringLiteral("b1")) {
        runTask(db->insert(db->users(), db::UsersCompanion::insert(id, business, name, id + QStringLiteral("@x.test"),
                                                                   QStringLiteral("hash"))));
    }
    void storeItem(const QString& id, const QString& productId, qint64 quantity, double unitPrice = 0.0,
                   std::optional<QString> tier = std::nullopt) {
        db::OrderItemsCompanion optional;
        optional.quantity = quantity;
        // The default price of 0.0 stands for an item without a price of its own, which is what
        // sends the price lookup on to tiers and base price.
        optional.unitPrice = Money::fromReal(unitPrice);
        optional.priceTierName = std::move(tier);
        // Items hang on order "o1", so a test that uses them stores that order under the same id.
        runTask(db->insert(db->orderItems(), db::OrderItemsCompanion::insert(id, QStringLiteral("o1"), productId,
                                                                             QStringLiteral("Item ") + id, optional)));
    }

    QStringList requestIds(const std::optional<AppSession>& session) {
        // The table is copied into the lambda together with the session, so the database task does
        // not reach back into the fixture.
        const auto orders = db->orders();
        return ids(runTask(db->run([orders, session](db::Executor& ex) { return branchRequestsOf(ex, orders, session); })));
    }
    QStringList returnIds(const std::optional<AppSession>& session) {
        const auto orders = db->orders();
        return ids(runTask(db->run([orders, session](db::Executor& ex) { return branchReturnsOf(ex, orders, session); })));
    }
    std::optional<db::Branche> branchOf(const std::optional<AppSession>& session) {
        const auto branches = db->branches();
        return runTask(db->run([branches, session](db::Executor& ex) { return sessionBranchOf(ex, branches, session); }));
    }
    static QStringList ids(const std::vector<db::Order>& orders) {
        QStringList out;
        for (const auto& o : orders) out << o.id;
        return out;
    }

    // Requests and returns of two branches and of a user without branch,
    // beside a sale, a deleted order and another business's order.
    void storeMixedOrders() {
        // Completed, yet expected in the request lists: status narrows the pending count but not
        // the lists.
        storeOrder({.id = "r-old", .number = "BORD-1", .branch = "br-2", .user = "u2", .status = "completed", .minute = 1});
        storeOrder({.id = "r-new", .number = "BORD-2", .branch = "br-2", .user = "u2", .minute = 5});
        storeOrder({.id = "r-br3", .number = "BORD-3", .branch = "br-3", .user = "u3", .minute = 3});
        // No branch at all, so a non-administrator finds it through the user "u4" alone.
        storeOrder({.id = "r-nobranch", .number = "BORD-4", .user = "u4", .minute = 2});
        storeOrder({.id = "ret-flag", .number = "BORD-9", .branch = "br-2", .user = "u2", .isReturn = true, .minute = 4});
        // The return flag is left false here; the "RET-" number by itself must make it a return
        // and keep it out of the requests.
        storeOrder({.id = "ret-number", .number = "RET-1", .branch = "br-3", .user = "u3", .minute = 6});
        storeOrder({.id = "ret-nobranch", .number = "RET-2", .user = "u4", .isReturn = true, .minute = 7});
        // Neither a request nor a return: its "POS-" number and unset flag must keep it out of
        // both lists, although branch and business match.
        storeOrder({.id = "sale", .number = "POS-1", .branch = "br-2", .user = "u2", .status = "completed", .minute = 8});
        storeOrder({.id = "gone", .number = "BORD-5", .branch = "br-2", .user = "u2", .deleted = true, .minute = 9});
        storeOrder({.id = "gone-ret", .number = "RET-3", .branch = "br-2", .user = "u2", .isReturn = true,
                    .deleted = true, .minute = 9});
        // This row and the two deleted ones have minute 9, the newest of the set, so a missing
        // filter on business or deletion would put them at the head of a list.
        storeOrder({.id = "other", .number = "BORD-6", .branch = "br-2", .user = "u2", .business = "b2", .minute = 9});
    }
};

// Visibility follows three rules: an administrator sees the whole business whatever the session's
// branch, another role with a branch sees that branch, and another role without one sees the
// orders of its own user.
TEST_F(BranchOrderListsTest, EachSessionSeesItsOwnRequestsAndReturnsNewestFirst) {
    storeMixedOrders();
    struct Case {
        const char* who;
        AppSession session;
        QStringList requests;
        QStringList returns;
    };
    // Expected ids follow the minutes downwards. For the administrator the requests are r-new (5),
    // r-br3 (3), r-nobranch (2), r-old (1), and the returns are ret-nobranch (7), ret-number (6),
    // ret-flag (4). The last case has the role "Admin" with a capital, so it is treated as an
    // ordinary user; "u9" has no orders and both lists are empty.
    const std::vector<Case> cases{
        {"administrator on a branch that is not main", test::anAdmin().branch(QStringLiteral("br-2")),
         {"r-new", "r-br3", "r-nobranch", "r-old"}, {"ret-nobranch", "ret-number", "ret-flag"}},
        {"manager of a branch", test::anEmployee().role(QStringLiteral("manager")).branch(QStringLiteral("br-2")),
         {"r-new", "r-old"}, {"ret-flag"}},
        {"employee of a branch", test::anEmployee().branch(QStringLiteral("br-3")), {"r-br3"}, {"ret-number"}},
        {"non-administrator without branch", test::anEmployee().user(QStringLiteral("u4")), {"r-nobranch"},
         {"ret-nobranch"}},
        {"non-administrator with an empty branch, which is none",
         test::anEmployee().user(QStringLiteral("u4")).branch(QString("")), {"r-nobranch"}, {"ret-nobranch"}},
        {"administrator with an empty branch", test::anAdmin().branch(QString("")),
         {"r-new", "r-br3", "r-nobranch", "r-old"}, {"ret-nobranch", "ret-number", "ret-flag"}},
        {"role text compared exactly", test::anEmployee().role(QStringLiteral("Admin")).user(QStringLiteral("u9")), {}, {}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, as the expectations below are shared by the whole
        // table.
        SCOPED_TRACE(c.who);
        EXPECT_EQ(requestIds(c.session), c.requests);
        EXPECT_EQ(returnIds(c.session), c.returns);
    }
}

TEST_F(BranchOrderListsTest, WithoutSessionEverythingIsEmpty) {
    storeMixedOrders();
    // Orders and a main branch exist, so the empty results below come from the missing session and
    // not from missing rows.
    storeBranch(QStringLiteral("br-1"), QStringLiteral("Main"), true);
    EXPECT_TRUE(requestIds(std::nullopt).isEmpty());
    EXPECT_TRUE(returnIds(std::nullopt).isEmpty());
    EXPECT_FALSE(branchOf(std::nullopt));
    EXPECT_EQ(runTask(pendingRequestCount(*db, std::nullopt)), 0);
}

// The count depends on who asks: an administrator without a branch or on the branch marked main
// gets the business's pending requests, and the other sessions tried here get 0. The missing
// branch "br-x" shows that a branch id without a row is not taken for main.
TEST_F(BranchOrderListsTest, PendingCountOnlyForTheMainBranchAndOnlyPendingRequests) {
    storeMixedOrders();
    storeBranch(QStringLiteral("br-1"), QStringLiteral("Main"), true);
    storeBranch(QStringLiteral("br-2"), QStringLiteral("Kampala Road"), false);
    struct Case {
        const char* who;
        AppSession session;
        qint64 count;
    };
    // Pending requests of b1: r-new, r-br3, r-nobranch (the pending returns, the deleted one
    // and the other business's do not count).
    const std::vector<Case> cases{
        {"administrator without branch", test::anAdmin(), 3},
        {"administrator of the main branch", test::anAdmin().branch(QStringLiteral("br-1")), 3},
        {"administrator of another branch", test::anAdmin().branch(QStringLiteral("br-2")), 0},
        {"administrator of a missing branch", test::anAdmin().branch(QStringLiteral("br-x")), 0},
        {"manager of the main branch", test::anEmployee().role(QStringLiteral("manager")).branch(QStringLiteral("br-1")), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(runTask(pendingRequestCount(*db, c.session)), c.count);
    }
}

// The lists and the pending count read the branch orders alone (through
// their own indexes), never every sale of the shop's history: told by
// SQLite's count of the steps its statements took, which a thousand more
// sales at the till must leave as it was.
TEST_F(BranchOrderListsTest, TheListsAndTheCountReadTheBranchOrdersAloneWhateverTheSales) {
    storeMixedOrders();
    storeBranch(QStringLiteral("br-1"), QStringLiteral("Main"), true);
    // Runs one read and returns how many virtual machine steps SQLite spent on it. It clears old
    // counters, installs a profile callback, performs the read and removes the callback. Steps are
    // used instead of time because they depend on the work done, not on the speed of the machine.
    const auto steps = [this](const std::function<void()>& read) {
        // Static, because SQLite takes a plain function pointer and the callback lambda therefore
        // cannot capture. Being shared between calls, it is set back to zero before each
        // measurement.
        static std::atomic<qint64> taken{0};
        taken = 0;
        runTask(db->run([](db::Executor& ex) {
            // Walks the statements already prepared on this connection and resets their counters
            // (the last argument, 1). Without this, a statement kept from an earlier read would
            // bring its old steps into the new total.
            for (sqlite3_stmt* s = sqlite3_next_stmt(ex.handle(), nullptr); s; s = sqlite3_next_stmt(ex.handle(), s))
                sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
            // With SQLITE_TRACE_PROFILE the callback runs as a statement finishes, and its third
            // argument is that statement.
            sqlite3_trace_v2(
                ex.handle(), SQLITE_TRACE_PROFILE,
                [](unsigned, void*, void* stmt, void*) {
                    // Reading the counter also resets it, so a statement that runs twice adds each
                    // run once: 40 and then 40 steps give 80, not 120.
                    taken += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt), SQLITE_STMTSTATUS_VM_STEP, 1);
                    return 0;
                },
                nullptr);
        }));
        read();
        // An empty mask with a null callback switches tracing off, so storing the sales between
        // two measurements is not counted.
        runTask(db->run([](db::Executor& ex) { sqlite3_trace_v2(ex.handle(), 0, nullptr, nullptr); }));
        return taken.load();
    };
    const AppSession admin = test::anAdmin();
    const AppSession branch = test::anEmployee().branch(QStringLiteral("br-2"));
    // Gives five costs in a fixed order: requests and returns for the administrator, the same two
    // for the branch employee, then the pending count. The expectations inside make sure that a
    // read is not cheap merely because it found nothing.
    const auto reads = [&] {
        std::vector<qint64> cost;
        for (const AppSession& who : {admin, branch}) {
            cost.push_back(steps([&] { EXPECT_FALSE(requestIds(who).isEmpty()); }));
            cost.push_back(steps([&] { EXPECT_FALSE(returnIds(who).isEmpty()); }));
        }
        cost.push_back(steps([&] { EXPECT_EQ(runTask(pendingRequestCount(*db, admin)), 3); }));
        return cost;
    };
    const std::vector<qint64> before = reads();
    // Adds the sales 'sale-1' to 'sale-1000' in one statement: the recursion starts at 1 and stops
    // once i reaches 1000. They belong to "b1" and "br-2", the business of both sessions and the
    // branch of the employee, so a read that selected by business or branch alone would step
    // through them.
    runTask(db->transaction([](db::Executor& ex) {
        ex.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) INSERT INTO orders (id, "
            "business_id, branch_id, order_number, status, created_at) SELECT 'sale-' || i, 'b1', 'br-2', 'POS-' || "
            "i, 'completed', 1740819600 + i FROM n"));
    }));
    // The comparison is exact and covers the five costs one by one; a single read that touches the
    // new sales is enough to fail.
    EXPECT_EQ(reads(), before);
}

// Working as the main branch takes an administrator who either has no branch or whose branch row
// is there and marked main.
TEST_F(BranchOrderListsTest, MainBranchRule) {
    storeBranch(QStringLiteral("br-1"), QStringLiteral("Main"), true);
    storeBranch(QStringLiteral("br-2"), QStringLiteral("Kampala Road"), false);
    const AppSession onMain = test::anAdmin().branch(QStringLiteral("br-1"));
    const AppSession onBranch = test::anAdmin().branch(QStringLiteral("br-2"));
    const AppSession manager = test::anEmployee().role(QStringLiteral("manager")).branch(QStringLiteral("br-1"));

    // With no branch in the session there is no row to wait for, so the missing row does not count
    // against the administrator.
    EXPECT_TRUE(worksAsMainBranch(test::anAdmin().build(), std::nullopt));
    EXPECT_TRUE(worksAsMainBranch(onMain, branchOf(onMain)));
    // The session names a branch but its row is absent, so the answer is no until the row shows
    // that the branch is main.
    EXPECT_FALSE(worksAsMainBranch(onMain, std::nullopt)) << "the branch row has not arrived";
    EXPECT_FALSE(worksAsMainBranch(onBranch, branchOf(onBranch)));
    // The branch row is the main one here, so it is the manager's role alone that gives false.
    EXPECT_FALSE(worksAsMainBranch(manager, branchOf(manager)));
    EXPECT_FALSE(worksAsMainBranch(test::anEmployee().build(), std::nullopt));
    // Both lookups are empty for different reasons: "br-x" has no row, and the second session has
    // no branch to look for.
    EXPECT_FALSE(branchOf(test::anAdmin().branch(QStringLiteral("br-x"))));
    EXPECT_FALSE(branchOf(test::anAdmin()));
}

// Each table gets one row of "b1" and one of "b2"; the foreign ones must be absent from the maps,
// not present with an empty name.
TEST_F(BranchOrderListsTest, NamesComeFromTheSessionsBusinessOnly) {
    storeBranch(QStringLiteral("br-2"), QStringLiteral("Kampala Road"), false);
    storeBranch(QStringLiteral("br-9"), QStringLiteral("Elsewhere"), false, QStringLiteral("b2"));
    storeUser(QStringLiteral("u2"), QStringLiteral("Grace"));
    storeUser(QStringLiteral("u9"), QStringLiteral("Stranger"), QStringLiteral("b2"));

    const BranchLookup lookup = runTask(loadBranchLookup(*db, test::anAdmin()));
    EXPECT_EQ(lookup.branchNames.value(QStringLiteral("br-2")), QStringLiteral("Kampala Road"));
    EXPECT_FALSE(lookup.branchNames.contains(QStringLiteral("br-9")));
    EXPECT_EQ(lookup.userNames.value(QStringLiteral("u2")), QStringLiteral("Grace"));
    EXPECT_FALSE(lookup.userNames.contains(QStringLiteral("u9")));
}

// A price is sought in steps: the item's own price, the tier with the highest minimum within the
// quantity, the tier with the lowest minimum if none fits, the base price, and finally zero.
TEST_F(BranchOrderListsTest, ReviewItemsCarryTheirReferencePrices) {
    storePosProduct(*db, QStringLiteral("p-tiered"), QStringLiteral("Tiered"), 50);
    // The two tiers join at 9 and 10, so a quantity of 12 can only take the second, at 400.
    storePosTier(*db, QStringLiteral("t1"), QStringLiteral("p-tiered"), 1, 9, 500);
    storePosTier(*db, QStringLiteral("t10"), QStringLiteral("p-tiered"), 10, std::nullopt, 400);
    storePosProduct(*db, QStringLiteral("p-high"), QStringLiteral("High"), 50);
    // Both minimums lie above the quantity 2 ordered below, so the choice falls on the lower
    // minimum, 5, at 300 and not on the cheaper tier at 250.
    storePosTier(*db, QStringLiteral("t5"), QStringLiteral("p-high"), 5, std::nullopt, 300);
    storePosTier(*db, QStringLiteral("t8"), QStringLiteral("p-high"), 8, std::nullopt, 250);
    {
        db::ProductsCompanion base;
        base.basePrice = Money::fromWhole(120);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(QStringLiteral("p-base"), QStringLiteral("b1"),
                                                                         QStringLiteral("Base"), base)));
        // Has the same base price of 120 as the row before it, so a price of zero for its item
        // shows that the business was checked.
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(QStringLiteral("p-foreign"), QStringLiteral("b2"),
                                                                         QStringLiteral("Foreign"), base)));
    }
    storeOrder({.id = "o1", .number = "BORD-1", .branch = "br-2"});
    // By quantity, 3 would fall in the 1 to 9 tier at 500; the stored 650 and its tier name
    // "Retail" take precedence.
    storeItem(QStringLiteral("i-own"), QStringLiteral("p-tiered"), 3, 650, QStringLiteral("Retail"));
    storeItem(QStringLiteral("i-tier"), QStringLiteral("p-tiered"), 12);
    storeItem(QStringLiteral("i-low"), QStringLiteral("p-high"), 2);
    storeItem(QStringLiteral("i-base"), QStringLiteral("p-base"), 1);
    storeItem(QStringLiteral("i-foreign"), QStringLiteral("p-foreign"), 1);
    // No product row has the id "p-none"; the item must still be returned, without a price or
    // tier.
    storeItem(QStringLiteral("i-missing"), QStringLiteral("p-none"), 1);

    const auto items = runTask(loadReviewItems(*db, test::anAdmin().build(), QStringLiteral("o1")));
    // Stops the test on a wrong count, because the loop below indexes items by the positions in
    // the expected list.
    ASSERT_EQ(items.size(), 6u);
    struct Expected {
        QString id;
        Money price;
        std::optional<QString> tier;
    };
    const std::vector<Expected> expected{
        {"i-own", Money::fromWhole(650), QStringLiteral("Retail")},   // its own price
        {"i-tier", Money::fromWhole(400), QStringLiteral("Tier t10")},  // highest minimum within 12
        {"i-low", Money::fromWhole(300), QStringLiteral("Tier t5")},    // none within 2: the lowest
        {"i-base", Money::fromWhole(120), std::nullopt},               // no tier: the base price
        {"i-foreign", Money(), std::nullopt},                          // another business's row
        {"i-missing", Money(), std::nullopt},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id.toStdString());
        EXPECT_EQ(items[i].item.id, expected[i].id);
        EXPECT_EQ(items[i].price, expected[i].price);
        EXPECT_EQ(items[i].tierName, expected[i].tier);
    }

    // Without a session only the items' own prices are known.
    const auto bare = runTask(loadReviewItems(*db, std::nullopt, QStringLiteral("o1")));
    // Positions follow the list above: 0 is i-own with its stored 650, and 1 is i-tier, whose 400
    // came from a tier and is now zero.
    EXPECT_EQ(bare[0].price, Money::fromWhole(650));
    EXPECT_EQ(bare[1].price, Money());
}

}  // namespace
}  // namespace vx
