// Branch stock requests and returns over a real database file and a real
// synchronisation engine.
#include "services/pos/branch_order_submission.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "services/kit/service_kit.h"

#include "device_test.h"
#include "pos_rows.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::storePosProduct;
using json = nlohmann::ordered_json;

// The submission's instant, at a whole second (the tables keep seconds).
const QDateTime kSubmittedAt(QDate(2025, 11, 3), QTime(9, 15, 30));

// Chooses the service that submit() calls, so that one table of refusals can cover requests and
// returns alike.
enum class Kind { Request, Return };

// Signs a user in, submits through the real services and reads the tables back. A test signs in
// first, because the business, branch and user of the stored order come from the session, and then
// stores the products its lines refer to.
class BranchOrderSubmissionTest : public test::DeviceTest {
protected:
    // The session load that belongs to start-up is waited for here, so that it has finished before
    // a test saves a session of its own.
    void SetUp() override {
        DeviceTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
    }

    // Saves the session and grants nothing. An administrator can submit this way, while an
    // employee is refused until the grant below is stored.
    void signIn(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }
    // An employee of branch "br-2" who may create sales.
    void signInBranchUser() {
        // The grant is stored for business "b1" and user "u1", the same ids the session carries
        // and the stored orders show. A grant for another user or business would not match this
        // employee.
        signIn(test::anEmployee().branch(QStringLiteral("br-2")));
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QStringLiteral("g1"), QStringLiteral("b1"),
                                                                 QStringLiteral("user"), QStringLiteral("u1"),
                                                                 QStringLiteral("sales.create"))));
    }

    // Passes the fixed instant, from which the order number is derived, so the expected numbers
    // can be worked out in the tests. The result is nullopt when there was nothing to submit; a
    // refusal arrives as an exception instead.
    std::optional<SubmittedBranchOrder> submit(Kind kind, std::vector<BranchOrderLine> lines,
                                               const QString& notes = QString()) {
        if (kind == Kind::Request) {
            return runTask(BranchRequestService(container).submit(std::move(lines), notes, kSubmittedAt));
        }
        return runTask(BranchReturnService(container).submit(std::move(lines), notes, kSubmittedAt));
    }
    // Gives the message of a refused submission. Nullopt means that nothing was thrown, which
    // covers both a stored order and an empty list of lines.
    std::optional<QString> refusalOf(Kind kind, std::vector<BranchOrderLine> lines) {
        try {
            submit(kind, std::move(lines));
        } catch (const Exception& e) {
            return e.message();
        }
        return std::nullopt;
    }

    // This and the next two read whole tables without a filter, so a count or an empty result also
    // shows that no other row was stored.
    std::vector<db::Order> orders() { return runTask(db->select(db->orders())); }
    std::vector<db::OrderItem> items() { return runTask(db->select(db->orderItems())); }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
    // Expects exactly one row with the id, so it is not meant for a product that a test has
    // deleted.
    qint64 stockOf(const QString& id) {
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), byId)).quantity;
    }
    // The statement is copied into the lambda, so it does not depend on the caller's string while
    // the database runs it. Changes made this way bypass the services and add nothing to the
    // queue.
    void execute(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }
};

// Builds the name as "Product p1" for the id "p1", the same name the tests store. Where a row was
// renamed or is gone, this shows whether a message took its name from the row or from the line.
// The quantity is not checked here, so refused values can be built too.
BranchOrderLine orderLine(const char* productId, qint64 qty) {
    return {QStringLiteral("Product ") + QString::fromLatin1(productId), QString::fromLatin1(productId), qty};
}

// The keys come out in the order they were written, because json is the ordered variant here.
// Comparing with a list therefore checks the order of the fields as well as their presence.
std::vector<std::string> submittedKeys(const json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

json submittedPayload(const db::SyncQueueData& row) { return json::parse(row.payload.toStdString()); }

std::string submittedTime(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

// --- A request -----------------------------------------------------------------

TEST_F(BranchOrderSubmissionTest, RequestReservesTheStockAndQueuesEveryRowInOrder) {
    // The stock is 10 and 4. The request asks for p1 twice, 2 + 3 = 5, and for p2 once, which
    // leaves 5 and 3.
    signInBranchUser();
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Product p1"), 10);
    storePosProduct(*db, QStringLiteral("p2"), QStringLiteral("Product p2"), 4);

    // The two lines of p1 are not next to each other, so their sum cannot come from merging
    // neighbours. The note has spaces around it, which are trimmed before it is stored and queued.
    const auto submitted = submit(Kind::Request, {orderLine("p1", 2), orderLine("p2", 1), orderLine("p1", 3)}, "  Before Friday  ");
    ASSERT_TRUE(submitted.has_value());
    // The number is the prefix followed by the submission instant in milliseconds since the epoch.
    const QString number = QStringLiteral("BORD-") + QString::number(kSubmittedAt.toMSecsSinceEpoch());
    EXPECT_EQ(submitted->orderNumber, number);

    const auto stored = orders();
    ASSERT_EQ(stored.size(), 1u);
    const db::Order& order = stored.front();
    EXPECT_EQ(order.id, submitted->orderId);
    EXPECT_EQ(order.orderNumber, number);
    EXPECT_EQ(order.businessId, QStringLiteral("b1"));
    EXPECT_EQ(order.branchId, QStringLiteral("br-2"));
    EXPECT_EQ(order.userId, QStringLiteral("u1"));
    // A branch order is no sale: it has no customer and no payment method, and its lines below
    // carry zero prices and no price tier.
    EXPECT_EQ(order.customerId, std::nullopt);
    EXPECT_EQ(order.paymentMethod, std::nullopt);
    EXPECT_EQ(order.status, QStringLiteral("pending"));
    EXPECT_EQ(order.paymentStatus, QStringLiteral("unpaid"));
    EXPECT_EQ(order.notes, QStringLiteral("Before Friday"));
    EXPECT_TRUE(order.stockReserved);
    EXPECT_FALSE(order.isReturn);
    EXPECT_EQ(order.createdAt, kSubmittedAt);
    EXPECT_EQ(order.updatedAt, kSubmittedAt);

    const auto lines = items();
    ASSERT_EQ(lines.size(), 3u);
    // The lines are stored as they were given, in the same order and with their own quantities.
    // The stock is where the two lines of p1 are added up.
    const std::vector<std::pair<QString, qint64>> expectedLines{{"p1", 2}, {"p2", 1}, {"p1", 3}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].orderId, order.id);
        EXPECT_EQ(lines[i].productId, expectedLines[i].first);
        EXPECT_EQ(lines[i].productName, QStringLiteral("Product ") + expectedLines[i].first);
        EXPECT_EQ(lines[i].quantity, expectedLines[i].second);
        EXPECT_EQ(lines[i].unitPrice, Money());
        EXPECT_EQ(lines[i].costPrice, Money());
        EXPECT_EQ(lines[i].priceTierId, std::nullopt);
    }
    EXPECT_NE(lines[0].id, lines[2].id);  // lines of one product stay apart
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 5);
    EXPECT_EQ(stockOf(QStringLiteral("p2")), 3);

    // Six entries: the order, its three lines, then one update for each product. The order comes
    // before the lines that refer to it, and p1 has a single update although two lines ask for it.
    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 6u);
    const std::vector<std::pair<QString, QString>> expected{
        {"orders", "create"},      {"order_items", "create"}, {"order_items", "create"},
        {"order_items", "create"}, {"products", "update"},    {"products", "update"}};
    for (size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].tableRef, expected[i].first) << i;
        EXPECT_EQ(queued[i].actionType, expected[i].second) << i;
        EXPECT_EQ(queued[i].businessId, QStringLiteral("b1"));
        EXPECT_EQ(queued[i].userId, QStringLiteral("u1"));
    }
    // A request sends stock_reserved and leaves is_return out. A return does the opposite, as its
    // own key list further down shows.
    const json orderPayload = submittedPayload(queued[0]);
    EXPECT_EQ(queued[0].recordId, order.id);
    EXPECT_EQ(submittedKeys(orderPayload),
              (std::vector<std::string>{"id", "order_number", "business_id", "branch_id", "user_id", "status",
                                        "payment_status", "stock_reserved", "notes", "created_at", "updated_at"}));
    EXPECT_EQ(orderPayload["branch_id"], "br-2");
    EXPECT_EQ(orderPayload["stock_reserved"], json(true));
    EXPECT_EQ(orderPayload["notes"], "Before Friday");
    EXPECT_EQ(orderPayload["updated_at"], submittedTime(kSubmittedAt));

    const json itemPayload = submittedPayload(queued[1]);
    EXPECT_EQ(queued[1].recordId, lines[0].id);
    EXPECT_EQ(submittedKeys(itemPayload), (std::vector<std::string>{"id", "order_id", "product_id", "product_name",
                                                             "quantity", "unit_price", "cost_price"}));
    EXPECT_EQ(itemPayload["quantity"], json(2));
    EXPECT_EQ(itemPayload["unit_price"], json(0.0));

    const json productPayload = submittedPayload(queued[4]);
    EXPECT_EQ(queued[4].recordId, QStringLiteral("p1"));
    EXPECT_EQ(submittedKeys(productPayload), (std::vector<std::string>{"id", "business_id", "quantity", "updated_at"}));
    // One update covers both lines of p1: 10 - 2 - 3 = 5. Sending one for each line would have
    // queued 8 or 7 as a value in between.
    EXPECT_EQ(productPayload["quantity"], json(5));  // the absolute new stock
    EXPECT_EQ(productPayload["updated_at"], submittedTime(kSubmittedAt));
    EXPECT_EQ(submittedPayload(queued[5])["quantity"], json(3));
}

TEST_F(BranchOrderSubmissionTest, RequestOfTheWholeStockWithoutBranchOrNote) {
    // This administrator has no branch and no stored grant, and the request still goes through. A
    // return under the same session is refused in a later test.
    signIn(test::anAdmin());
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Product p1"), 6);
    // Asking for exactly what is there is allowed, 6 of 6, and leaves 0. The note consists of
    // spaces and is stored as no note at all.
    ASSERT_TRUE(submit(Kind::Request, {orderLine("p1", 6)}, "   ").has_value());
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 0);
    const db::Order order = orders().front();
    EXPECT_EQ(order.branchId, std::nullopt);
    EXPECT_EQ(order.notes, std::nullopt);
    const json orderPayload = submittedPayload(queueRows().front());
    // A missing branch and a missing note are sent as null, with their keys kept in the payload.
    EXPECT_TRUE(orderPayload["branch_id"].is_null());
    EXPECT_TRUE(orderPayload["notes"].is_null());
}

TEST_F(BranchOrderSubmissionTest, AChangeWaitingBehindTheRequestIsNotLost) {
    signIn(test::anAdmin());
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Product p1"), 10);
    // A download lowers the stock while the request is under way: it runs
    // after the request's transaction, never between its check and its write.
    auto request = BranchRequestService(container).submit({orderLine("p1", 3)}, QString(), kSubmittedAt);
    // Started before the request is waited for, so both are under way together. It subtracts from
    // whatever the row holds when it runs and does not set a fixed number.
    QCoro::Task<void> other = db->run(
        [](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET quantity = quantity - 5 WHERE id = 'p1'")); });
    ASSERT_TRUE(runTask(std::move(request)).has_value());
    runTask(std::move(other));
    // 10 - 3 = 7 by the request, then 7 - 5 = 2. A request that had read 10, let the other change
    // in and then written its own 7 would end at 7 and lose the five units.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 2);
}

TEST_F(BranchOrderSubmissionTest, OrderNumbersAreUniqueWithinTheBusiness) {
    signIn(test::anAdmin().branch(QStringLiteral("br-2")));
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Product p1"), 10);
    // Both requests are submitted at the same instant. The first takes the number for ms, so the
    // second moves on to ms + 1. The return can use ms again because its number starts with
    // another prefix.
    const qint64 ms = kSubmittedAt.toMSecsSinceEpoch();
    EXPECT_EQ(submit(Kind::Request, {orderLine("p1", 1)})->orderNumber, BranchRequestService::orderNumberAt(ms));
    EXPECT_EQ(submit(Kind::Request, {orderLine("p1", 1)})->orderNumber, BranchRequestService::orderNumberAt(ms + 1));
    EXPECT_EQ(submit(Kind::Return, {orderLine("p1", 1)})->orderNumber, BranchReturnService::orderNumberAt(ms));
}

// --- A return ------------------------------------------------------------------

TEST_F(BranchOrderSubmissionTest, ReturnStoresTheOrderAndItemsAndMovesNoStock) {
    signInBranchUser();
    // The row belongs to the branch and holds 4, and the two lines ask for 2 + 2 = 4. Together
    // they may use up the stock exactly; one unit more would be refused.
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Product p1"), 4, 0.0, QStringLiteral("br-2"));

    const auto submitted = submit(Kind::Return, {orderLine("p1", 2), orderLine("p1", 2)}, "  ");
    ASSERT_TRUE(submitted.has_value());
    EXPECT_EQ(submitted->orderNumber, QStringLiteral("RET-") + QString::number(kSubmittedAt.toMSecsSinceEpoch()));
    const db::Order order = orders().front();
    EXPECT_TRUE(order.isReturn);
    EXPECT_FALSE(order.stockReserved);
    EXPECT_EQ(order.status, QStringLiteral("pending"));
    EXPECT_EQ(order.branchId, QStringLiteral("br-2"));
    EXPECT_EQ(order.notes, std::nullopt);
    const auto lines = items();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].id, lines[1].id);
    // Still 4. The goods stay counted at the branch until the return is reviewed, which is also
    // why the order is not marked as reserved.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 4);

    const auto queued = queueRows();
    // The order and its two lines, and no product entry, since no stock has changed.
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].tableRef, QStringLiteral("orders"));
    EXPECT_EQ(queued[1].tableRef, QStringLiteral("order_items"));
    EXPECT_EQ(queued[2].tableRef, QStringLiteral("order_items"));
    const json orderPayload = submittedPayload(queued[0]);
    EXPECT_EQ(submittedKeys(orderPayload),
              (std::vector<std::string>{"id", "order_number", "business_id", "branch_id", "user_id", "status",
                                        "payment_status", "is_return", "notes", "created_at", "updated_at"}));
    EXPECT_EQ(orderPayload["is_return"], json(true));
    EXPECT_TRUE(orderPayload["notes"].is_null());
    // The second line is queued under its own id, so two lines of the same product reach the queue
    // as separate records in the order they were given.
    EXPECT_EQ(submittedPayload(queued[2])["id"], lines[1].id.toStdString());
}

TEST_F(BranchOrderSubmissionTest, NoLinesDoNothingAndNoSessionIsRefused) {
    signIn(test::anAdmin());
    EXPECT_EQ(submit(Kind::Request, {}), std::nullopt);
    // This session has no branch, and a return with lines would be refused for that. Without lines
    // the result is nullopt, so the empty list is dealt with before the branch is asked for.
    EXPECT_EQ(submit(Kind::Return, {}), std::nullopt);
    // Clearing the session turns the same kind of call into a refusal. The product is stored with
    // enough stock, so the missing login is what the message has to name.
    runTask(container.read(sessionNotifierProvider).clear());
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Product p1"), 10);
    EXPECT_EQ(refusalOf(Kind::Request, {orderLine("p1", 1)}), kit::notLoggedInMessage());
    EXPECT_TRUE(orders().empty());
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(BranchOrderSubmissionTest, AReturnNeedsABranch) {
    // An administrator working as the main branch has no branch stock to send back:
    // the approval would add the units to the main row and take them from nowhere.
    signIn(test::anAdmin());
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Product p1"), 6);
    // The stock of 6 would cover the 2 units, so the refusal comes from the missing branch and not
    // from the quantity.
    EXPECT_EQ(refusalOf(Kind::Return, {orderLine("p1", 2)}), branchReturnNeedsBranchMessage());
    EXPECT_TRUE(orders().empty());
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(BranchOrderSubmissionTest, ARequestFromARowAboveTheCeilingLowersItWithoutCuttingIt) {
    signInBranchUser();
    // The row already holds more than the stock ceiling allows. Taking 5 must give 1499995:
    // cutting the result down to the ceiling would make stock vanish that the request never asked
    // for.
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Product p1"), 1'500'000);
    ASSERT_TRUE(submit(Kind::Request, {orderLine("p1", 5)}).has_value());
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 1'499'995);
}

// --- Refusals: nothing stored ----------------------------------------------------

struct SubmissionRefusal {
    const char* label;
    Kind kind;
    // When false, the employee is signed in without the "sales.create" grant, and the submission
    // must be refused even though the stock would cover it.
    bool mayCreateSales;
    // Runs after the sign-in and after both products are stored, so it can delete, rename or move
    // a row, or install a trigger that makes a queue write fail.
    const char* before;  // SQL run before the submission; nullptr: none
    std::vector<BranchOrderLine> lines;
    QString message;
};

// Lets GoogleTest name a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const SubmissionRefusal& c, std::ostream* os) { *os << c.label; }

class SubmissionRefusalTest : public BranchOrderSubmissionTest,
                              public ::testing::WithParamInterface<SubmissionRefusal> {};

TEST_P(SubmissionRefusalTest, StoresNothing) {
    const SubmissionRefusal& c = GetParam();
    if (c.mayCreateSales) {
        signInBranchUser();
    } else {
        signIn(test::anEmployee().branch(QStringLiteral("br-2")));
    }
    // The first product has little stock and the second plenty. Where a case lists p2 first and
    // then fails on p1, the line that could have been met must not leave anything behind either.
    storePosProduct(*db, QStringLiteral("p1"), QStringLiteral("Product p1"), 6);
    storePosProduct(*db, QStringLiteral("p2"), QStringLiteral("Product p2"), 20);
    if (c.before) execute(QString::fromUtf8(c.before));

    EXPECT_EQ(refusalOf(c.kind, c.lines), c.message);
    // The cases with a trigger fail while the queue is being filled. For a request this happens at
    // the product entry, after the order and its lines were queued, so the empty tables show that
    // the earlier writes were rolled back with it.
    EXPECT_TRUE(orders().empty());
    EXPECT_TRUE(items().empty());
    EXPECT_TRUE(queueRows().empty());
    // This reads p2 and not p1 because some cases delete p1, and looking up its stock would then
    // find no row.
    EXPECT_EQ(stockOf(QStringLiteral("p2")), 20);
}

// Lines of one product are added up before the check: 3 and 4 would each fit into 6, but 7 does
// not. A row that is gone or belongs to another business counts as 0 in stock. The return of a
// renamed row is refused under the row's present name, "Renamed", while for a deleted row the name
// on the line is what remains. The return's trigger watches "order_items", since a return queues
// no product entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubmissionRefusalTest,
    ::testing::Values(
        SubmissionRefusal{"RequestLinesAboveTheStock", Kind::Request, true, nullptr,
                          {orderLine("p2", 1), orderLine("p1", 3), orderLine("p1", 4)},
                          "Product p1 has only 6 in stock. You cannot request 7."},
        SubmissionRefusal{"RequestRowGone", Kind::Request, true, "DELETE FROM products WHERE id = 'p1'",
                          {orderLine("p2", 1), orderLine("p1", 1)}, "Product p1 has only 0 in stock. You cannot request 1."},
        SubmissionRefusal{"RequestRowOfAnotherBusiness", Kind::Request, true,
                          "UPDATE products SET business_id = 'b2' WHERE id = 'p1'", {orderLine("p1", 1)},
                          "Product p1 has only 0 in stock. You cannot request 1."},
        SubmissionRefusal{"RequestQueueWriteFails", Kind::Request, true,
                          "CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                          "WHEN NEW.table_name = 'products' BEGIN SELECT RAISE(ABORT, 'queue full'); END",
                          {orderLine("p2", 1)}, "queue full"},
        SubmissionRefusal{"RequestWithoutPermission", Kind::Request, false, nullptr, {orderLine("p2", 1)},
                          branchOrderPermissionMessage()},
        SubmissionRefusal{"ReturnNamesTheRowsName", Kind::Return, true,
                          "UPDATE products SET name = 'Renamed' WHERE id = 'p1'", {orderLine("p1", 3), orderLine("p1", 4)},
                          "Renamed has only 6 in stock. You cannot return 7."},
        SubmissionRefusal{"ReturnRowGone", Kind::Return, true, "DELETE FROM products WHERE id = 'p1'",
                          {orderLine("p1", 2)}, "Product p1 has only 0 in stock. You cannot return 2."},
        SubmissionRefusal{"ReturnQueueWriteFails", Kind::Return, true,
                          "CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                          "WHEN NEW.table_name = 'order_items' BEGIN SELECT RAISE(ABORT, 'queue full'); END",
                          {orderLine("p2", 1)}, "queue full"},
        SubmissionRefusal{"ReturnWithoutPermission", Kind::Return, false, nullptr, {orderLine("p2", 1)},
                          branchOrderPermissionMessage()},
        // A quantity is whole units from 1 to the stock ceiling: none, fewer
        // than none (which would give stock back) or a scanned barcode is refused.
        SubmissionRefusal{"RequestLineOfNoUnits", Kind::Request, true, nullptr, {orderLine("p2", 0)},
                          branchOrderQuantityMessage(QStringLiteral("Product p2"))},
        SubmissionRefusal{"RequestLineOfABarcode", Kind::Request, true, nullptr,
                          {orderLine("p2", 1), orderLine("p1", 5012345678900)},
                          branchOrderQuantityMessage(QStringLiteral("Product p1"))},
        SubmissionRefusal{"ReturnLineBelowZero", Kind::Return, true, nullptr, {orderLine("p2", -3)},
                          branchOrderQuantityMessage(QStringLiteral("Product p2"))}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vx
