// Branch statistics over a real database file: every figure on a small
// business with rows of another business, of other branches, of no branch,
// deleted and inactive ones beside the branch's; and who may see which branch.
#include "services/admin/branch_statistics.h"

#include "services/kit/service_kit.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/expenses_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/users_table.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using admin::BranchStatistics;
using admin::BranchStatisticsService;
using test::runTask;

// 08:00 UTC on 4 May 2026. storeOrder adds whole hours to it, so an order's place in time follows
// from its hour argument alone and not from the clock of the machine running the tests.
const QDateTime kFirstSale(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC);

// One item row of an order. The line is worth quantity times unitPrice, so {2, 1500} adds 3000 to
// the sales figures.
struct SaleLine {
    qint64 quantity;
    double unitPrice;
};

// One order row with its items. The defaults describe a completed, paid cash order of branch
// "br-1" in business "b1", so a case names just what sets it apart. Designated initializers must
// follow the order of declaration, so moving a field breaks the lists that use it.
struct OrderCase {
    QString id;
    QString business = QStringLiteral("b1");
    // std::nullopt stores an order of no branch, which is a different case from an order of
    // another branch.
    std::optional<QString> branch = QStringLiteral("br-1");
    QString status = QStringLiteral("completed");
    std::optional<QString> method = QStringLiteral("Cash");
    QString paymentStatus = QStringLiteral("paid");
    bool deleted = false;
    bool isReturn = false;
    std::vector<SaleLine> lines;
};

class BranchStatisticsTest : public test::SignedInDeviceTest {
protected:
    // Builds a new service over the fixture's container on each call, so no service object is
    // carried from one load to the next.
    BranchStatisticsService service() { return BranchStatisticsService(container); }

    void storeBranch(const QString& id, const QString& business, bool main) {
        db::BranchesCompanion extra;
        extra.isMain = main;
        extra.address = std::optional<QString>(QStringLiteral("Plot 4"));
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, business, QStringLiteral("Branch ") + id, extra)));
    }
    // hour becomes the creation time, which decides the place in recentOrders. No total is set on
    // the order row; the amounts are in the item rows, so the sales expected by the tests are sums
    // over quantity times unit price.
    void storeOrder(const OrderCase& c, int hour) {
        db::OrdersCompanion o;
        o.branchId = c.branch;
        o.status = c.status;
        o.paymentMethod = c.method;
        o.paymentStatus = c.paymentStatus;
        o.isDeleted = c.deleted;
        o.isReturn = c.isReturn;
        o.createdAt = kFirstSale.addSecs(3600 * hour);
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(c.id, c.business, QStringLiteral("POS-") + c.id, o)));
        // Numbers the items within the order, giving ids such as "o1-0" and "o1-1", so that two
        // lines of one order do not share an id.
        int k = 0;
        for (const SaleLine& line : c.lines) {
            db::OrderItemsCompanion item;
            item.quantity = line.quantity;
            item.unitPrice = Money::fromReal(line.unitPrice);
            runTask(db->insert(db->orderItems(), db::OrderItemsCompanion::insert(QStringLiteral("%1-%2").arg(c.id).arg(k++),
                                                                                 c.id, QStringLiteral("p"),
                                                                                 QStringLiteral("Product"), item)));
        }
    }
    // quantity may be negative, as for "pd", and minStock may be 0, as for "pa" and "pc"; both are
    // edge cases of the stock figures. A branch of std::nullopt stores a product of the business
    // that belongs to no branch.
    void storeProduct(const QString& id, std::optional<QString> branch, qint64 quantity, qint64 minStock, double cost,
                      bool deleted = false, const QString& business = QStringLiteral("b1")) {
        db::ProductsCompanion p;
        p.branchId = std::move(branch);
        p.quantity = quantity;
        p.minStock = minStock;
        p.costPrice = Money::fromReal(cost);
        p.isDeleted = deleted;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, business, QStringLiteral("Product ") + id, p)));
    }
    void storeExpense(const QString& id, const QString& business, std::optional<QString> branch, double amount) {
        db::ExpensesCompanion e;
        e.branchId = std::move(branch);
        e.amount = Money::fromReal(amount);
        runTask(db->insert(db->expenses(), db::ExpensesCompanion::insert(id, business, QStringLiteral("rent"),
                                                                         QStringLiteral("2026-05-04"), e)));
    }
    // Takes no branch, unlike the helpers for orders, products and expenses: the tests expect
    // invoices to be counted for the whole business, whichever of its branches is loaded. The same
    // holds for storeCustomer.
    void storeInvoice(const QString& id, const QString& business, bool deleted) {
        db::InvoicesCompanion i;
        i.isDeleted = deleted;
        runTask(db->insert(db->invoices(), db::InvoicesCompanion::insert(id, business, QStringLiteral("INV-") + id,
                                                                         QStringLiteral("2026-05-04"), i)));
    }
    void storeCustomer(const QString& id, const QString& business, bool deleted) {
        db::CustomersCompanion c;
        c.isDeleted = deleted;
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert(id, business, QStringLiteral("Customer"), c)));
    }
    // The id is also part of the email address, so users stored under different ids get different
    // addresses. An inactive user is stored like the others, to show that the employee count
    // leaves them out.
    void storeUser(const QString& id, const QString& business, std::optional<QString> branch, bool active) {
        db::UsersCompanion u = db::UsersCompanion::insert(id, business, QStringLiteral("Staff ") + id,
                                                          id + QStringLiteral("@acme.test"), QStringLiteral("x"));
        u.branchId = std::move(branch);
        u.isActive = active;
        runTask(db->insert(db->users(), u));
    }

    // Branch "br-1" of "b1" among a main branch, another branch and a branch
    // of business "b2", each with rows that must stay out of its figures.
    void storeBusiness() {
        // The tests depend on these exact rows. Adding or changing one means working out the
        // expected figures again in each test that calls storeBusiness, including the counts that
        // the beyond-range test builds on.
        storeBranch(QStringLiteral("br-main"), QStringLiteral("b1"), true);
        storeBranch(QStringLiteral("br-1"), QStringLiteral("b1"), false);
        storeBranch(QStringLiteral("br-2"), QStringLiteral("b1"), false);
        storeBranch(QStringLiteral("br-x"), QStringLiteral("b2"), true);
        // Seven orders count for "br-1": o1 to o6 and o8. Out stay o7 (deleted), o9 (business
        // "b2", though its branch is "br-1"), o10 (another branch) and o11 (no branch). Each
        // amount differs, so a row counted by mistake shows in the total.
        const std::vector<OrderCase> orders = {
            {.id = "o1", .method = QStringLiteral("Mobile Money"), .lines = {{2, 1500}, {1, 250}}},
            {.id = "o2", .status = "pending", .lines = {{1, 1000}}},
            {.id = "o3", .method = QStringLiteral("Card"), .lines = {{1, 500}}},
            {.id = "o4", .status = "cancelled", .method = std::nullopt, .lines = {{1, 100}}},
            {.id = "o5", .status = "pending", .paymentStatus = "unpaid", .isReturn = true, .lines = {{1, 7000}}},
            {.id = "o6", .status = "draft", .method = QStringLiteral("Bank"), .lines = {{3, 200}}},
            {.id = "o7", .deleted = true, .lines = {{1, 9999}}},
            {.id = "o8", .method = QStringLiteral(" cash"), .lines = {{1, 70}}},
            {.id = "o9", .business = "b2", .lines = {{1, 800}}},
            {.id = "o10", .branch = QStringLiteral("br-2"), .lines = {{1, 300}}},
            {.id = "o11", .branch = std::nullopt, .lines = {{1, 400}}},
        };
        // The index is the hour, so later entries are newer: o1 is at 08:00 and o11 at 18:00. The
        // three newest, o9 to o11, are outside the branch and would head the recent list if the
        // filter failed.
        for (std::size_t i = 0; i < orders.size(); ++i) storeOrder(orders[i], int(i));
        // The first four products are the branch's live ones. With quantity times cost they give
        // pa 0, pb 300, pc 100 and pd -20. The next three would each raise the out-of-stock count
        // if their deleted flag, business or missing branch were ignored.
        storeProduct("pa", QStringLiteral("br-1"), 0, 0, 50);
        storeProduct("pb", QStringLiteral("br-1"), 3, 3, 100);
        storeProduct("pc", QStringLiteral("br-1"), 5, 0, 20);
        storeProduct("pd", QStringLiteral("br-1"), -2, 5, 10);
        storeProduct("pe", QStringLiteral("br-1"), 0, 1, 10, true);
        storeProduct("pf", QStringLiteral("br-1"), 0, 1, 10, false, "b2");
        storeProduct("pg", std::nullopt, 0, 1, 10);
        // e1 and e2 make the branch's 1500.5. e3 carries "br-1" but belongs to "b2", so filtering
        // by branch id alone would add 999.
        storeExpense("e1", "b1", QStringLiteral("br-1"), 1200.5);
        storeExpense("e2", "b1", QStringLiteral("br-1"), 300);
        storeExpense("e3", "b2", QStringLiteral("br-1"), 999);
        storeExpense("e4", "b1", QStringLiteral("br-2"), 50);
        storeExpense("e5", "b1", std::nullopt, 70);
        storeInvoice("i1", "b1", false);
        storeInvoice("i2", "b1", false);
        storeInvoice("i3", "b1", true);
        storeInvoice("i4", "b2", false);
        storeCustomer("c1", "b1", false);
        storeCustomer("c2", "b1", false);
        storeCustomer("c3", "b1", false);
        storeCustomer("c4", "b1", true);
        storeCustomer("c5", "b2", false);
        // u2 and u3 are the two employees expected. u4 is inactive, u5 is of another business and
        // u6 of another branch. u2 is also the user whom the access test signs in and grants the
        // reports key.
        storeUser("u2", "b1", QStringLiteral("br-1"), true);
        storeUser("u3", "b1", QStringLiteral("br-1"), true);
        storeUser("u4", "b1", QStringLiteral("br-1"), false);
        storeUser("u5", "b2", QStringLiteral("br-1"), true);
        storeUser("u6", "b1", QStringLiteral("br-2"), true);
    }

    // Turns the outcome of a load into text, so that allowed and refused cases can be compared in
    // one table. The statistics themselves are dropped. An exception of a type not derived from
    // Exception is not caught here and fails the test.
    std::string refusalOf(const QString& branchId) {
        try {
            runTask(service().load(branchId));
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        return "(no refusal)";
    }
};

TEST_F(BranchStatisticsTest, EveryFigureCountsOnlyTheBranchsLiveRowsOfTheBusiness) {
    storeBusiness();
    const BranchStatistics stats = runTask(service().load(QStringLiteral("br-1")));
    EXPECT_EQ(stats.branch.id, "br-1");
    // Paid orders only, whatever their status; a method in another letter
    // case is that method (" cash" is Cash); another or none counts in the
    // total alone.
    EXPECT_EQ(stats.totalSales, Money::fromWhole(3250 + 1000 + 500 + 100 + 600 + 70));
    // o2 gives 1000 and o8 gives 70. Cash, mobile and bank add up to 4920 against a total of 5520;
    // the 600 between them is o3 by card (500) and o4 without a method (100).
    EXPECT_EQ(stats.cashSales, Money::fromWhole(1000 + 70));
    EXPECT_EQ(stats.mobileSales, Money::fromWhole(3250));
    EXPECT_EQ(stats.bankSales, Money::fromWhole(600));
    EXPECT_EQ(stats.totalOrders, 7);
    // o2 and o5. The order counts take in o5 although it is unpaid and a return, while its 7000
    // stays out of the sales.
    EXPECT_EQ(stats.pendingOrders, 2);
    // o1, o3 and o8. With two pending and one cancelled this makes six of the seven orders; the
    // draft o6 is in totalOrders and in none of the three status counts.
    EXPECT_EQ(stats.completedOrders, 3);
    EXPECT_EQ(stats.cancelledOrders, 1);
    // Quantity 0 is out of stock (also at minimum 0), 3 of 3 is low, a
    // negative quantity is neither and lowers the value.
    EXPECT_EQ(stats.products, 4);
    // Only pb, with 3 at a minimum of 3. pa also has a quantity no higher than its minimum, but at
    // 0 it counts as out of stock and not as low too.
    EXPECT_EQ(stats.lowStock, 1);
    EXPECT_EQ(stats.outOfStock, 1);
    EXPECT_EQ(stats.stockValue, Money::fromWhole(300 + 100 - 20));
    EXPECT_EQ(stats.expenses, Money::fromReal(1500.5));
    EXPECT_EQ(stats.invoices, 2);
    EXPECT_EQ(stats.customers, 3);
    EXPECT_EQ(stats.employees, 2);
    std::vector<QString> recent;
    // Five orders, newest first. The deleted o7 is skipped between o8 and o6, and o2 and o1 fall
    // off the end. Unpaid, cancelled and draft orders are listed as well.
    for (const db::Order& o : stats.recentOrders) recent.push_back(o.id);
    EXPECT_EQ(recent, (std::vector<QString>{"o8", "o6", "o5", "o4", "o3"}));
}

TEST_F(BranchStatisticsTest, ABranchWithoutRowsShowsZerosAndTheBusinessCounts) {
    storeBusiness();
    storeBranch(QStringLiteral("br-3"), QStringLiteral("b1"), false);
    const BranchStatistics stats = runTask(service().load(QStringLiteral("br-3")));
    BranchStatistics expected;
    // Copied from the result so that the comparison of whole structs below tests the figures and
    // not the branch row. Any figure not set here must equal its default, so a new field in
    // BranchStatistics is checked too.
    expected.branch = stats.branch;
    expected.invoices = 2;
    expected.customers = 3;
    EXPECT_EQ(stats, expected);
    // The main branch does not take the rows of no branch.
    const BranchStatistics main = runTask(service().load(QStringLiteral("br-main")));
    // The product pg, the order o11 and the expense e5 have no branch; each would show in one of
    // these three figures if the main branch took them in.
    EXPECT_EQ(main.products, 0);
    EXPECT_EQ(main.totalOrders, 0);
    EXPECT_EQ(main.expenses, Money());
}

// Downloaded rows may hold any amount Money holds: a stock value or a sum of
// sales past Money's range is beyond range alone, and every other figure
// stands, summed exactly (a sum in floating point would be off here).
TEST_F(BranchStatisticsTest, AFigureBeyondRangeLeavesTheOthersExact) {
    storeBusiness();
    // One unit's cost fits in Money, but 999,999 units of it are expected to pass the range, so it
    // is the product and not the stored price that goes beyond it.
    storeProduct("p-huge", QStringLiteral("br-1"), 999'999, 0, 900e12);
    // Each line fits alone and the sum of the two does not. The order keeps the default method,
    // cash, so it pushes both cash sales and total sales beyond range.
    storeOrder({.id = "o-huge", .lines = {{1, 900e12}, {1, 900e12}}}, 20);
    storeOrder({.id = "o-bank", .method = QStringLiteral("Bank"), .lines = {{3, 999'999'999'999.99}}}, 21);
    // Adds 0.01 and 0.02, the 0.03 that o-bank lacks: three times 999,999,999,999.99 is
    // 2,999,999,999,999.97. Together they make 3,000,000,000,000, and the 600 of o6 completes the
    // expected bank sales.
    storeOrder({.id = "o-bank2", .method = QStringLiteral("Bank"), .lines = {{1, 0.01}, {2, 0.01}}}, 22);
    for (const char* id : {"e6", "e7", "e8"}) storeExpense(id, "b1", QStringLiteral("br-1"), 999'999'999'999.99);

    const BranchStatistics stats = runTask(service().load(QStringLiteral("br-1")));
    EXPECT_EQ(stats.stockValue, kit::MoneyFigure::beyondRange());
    EXPECT_EQ(stats.cashSales, kit::MoneyFigure::beyondRange());
    EXPECT_EQ(stats.totalSales, kit::MoneyFigure::beyondRange());
    EXPECT_TRUE(stats.anyBeyondRange());
    EXPECT_EQ(stats.mobileSales, Money::fromWhole(3250));
    EXPECT_EQ(stats.bankSales, Money::fromWhole(3'000'000'000'600));
    // Three expenses of 999,999,999,999.99 make 2,999,999,999,999.97, and the 1,500.50 of e1 and
    // e2 brings the sum to this figure. A sum off by a single cent fails.
    EXPECT_EQ(stats.expenses, Money::fromText(u"3,000,000,001,500.47"));
    // The four products and seven orders of storeBusiness plus the one product and three orders
    // added above: rows whose amounts go beyond range are still counted.
    EXPECT_EQ(stats.products, 5);
    EXPECT_EQ(stats.totalOrders, 10);
}

// The branch scope of the whole application: an administrator, whatever
// branch the session carries, and a user without a branch see every branch of
// the business; any other user sees their own branch alone, the main one too.
TEST_F(BranchStatisticsTest, OnlyABranchTheSessionMaySeeOpens) {
    storeBusiness();
    // Gives u2 the reports key, so that a refusal of u2 in the cases below comes from the branch
    // scope and not from a missing permission.
    runTask(db->insert(db->permissionGrants(),
                       db::PermissionGrantsCompanion::insert(QStringLiteral("g1"), QStringLiteral("b1"),
                                                             QStringLiteral("user"), QStringLiteral("u2"),
                                                             QStringLiteral("reports.view"))));
    // A branch of another business, an unknown id and a branch outside the user's scope are all
    // expected to give this same message, so the answer does not tell whether the branch exists.
    const std::string notFound = BranchStatisticsService::notFound().toStdString();
    const std::string opens = "(no refusal)";
    // Carries no branch, and is used as it stands for the employee of no branch. The cases that
    // need a branch set it on a copy.
    const test::SessionBuilder staff = test::anEmployee().user(QStringLiteral("u2"));
    struct Case {
        const char* what;
        AppSession session;
        QString branch;
        std::string refusal;
    };
    const Case cases[] = {
        {"another business's branch", test::anAdmin(), "br-x", notFound},
        {"an unknown id", test::anAdmin(), "nope", notFound},
        {"an admin of no branch", test::anAdmin(), "br-2", opens},
        {"an admin of a branch: another branch", test::anAdmin().branch(QStringLiteral("br-1")), "br-2", opens},
        {"an admin of a branch: the main branch", test::anAdmin().branch(QStringLiteral("br-1")), "br-main", opens},
        {"an admin of a branch: their own", test::anAdmin().branch(QStringLiteral("br-1")), "br-1", opens},
        {"an admin of a branch: another business's", test::anAdmin().branch(QStringLiteral("br-1")), "br-x", notFound},
        {"an admin of the main branch: any branch", test::anAdmin().branch(QStringLiteral("br-main")), "br-2", opens},
        {"an employee of a branch: their own", test::SessionBuilder(staff).branch(QStringLiteral("br-1")), "br-1", opens},
        {"an employee of a branch: another", test::SessionBuilder(staff).branch(QStringLiteral("br-1")), "br-2", notFound},
        {"an employee of a branch: the main one", test::SessionBuilder(staff).branch(QStringLiteral("br-1")), "br-main",
         notFound},
        {"an employee of the main branch: another", test::SessionBuilder(staff).branch(QStringLiteral("br-main")), "br-2",
         notFound},
        {"an employee of no branch: any branch", staff, "br-2", opens},
        {"an employee of an empty branch: any branch", test::SessionBuilder(staff).branch(QString("")), "br-2", opens},
        {"an employee of no branch: another business's", staff, "br-x", notFound},
        {"no reports key", test::anEmployee(), "br-1", BranchStatisticsService::permissionMessage().toStdString()},
    };
    for (const Case& c : cases) {
        // load takes only the branch id, so the session has to be in place before the call. Each
        // pass signs in anew, and the rows in the database stay the same for all cases.
        signIn(c.session);
        EXPECT_EQ(refusalOf(c.branch), c.refusal) << c.what;
    }

    // Comes after the loop because it ends the last session. The branch asked for exists and
    // opened for some of the sessions above, so the refusal is due to the missing sign-in.
    signOut();
    EXPECT_EQ(refusalOf(QStringLiteral("br-1")), kit::notLoggedInMessage().toStdString());
}

}  // namespace
}  // namespace vx
