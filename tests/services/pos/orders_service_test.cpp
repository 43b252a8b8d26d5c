// The orders list, the deletion of an order and the load of one order over a
// real database file and a real synchronisation engine.
#include "services/pos/orders_service.h"

#include "core/utils/exceptions.h"
#include "services/kit/service_kit.h"

#include "branch_order_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::payloadKeys;
using test::queuedPayload;
using test::runTask;
using test::storePosProduct;
using json = nlohmann::ordered_json;
using Keys = std::vector<std::string>;

// Every deletion here passes this fixed time, so the stored updated_at and the queued text can be
// compared exactly instead of within a range.
const QDateTime kDeletedAt(QDate(2025, 11, 8), QTime(10, 15, 40));

// Adds deletion and list helpers to the branch order fixture, which supplies the database, the
// container and the stored order "o1" that most of the tests work on.
class OrdersServiceTest : public test::BranchOrderFixture {
protected:
    // Builds a service for the call and runs the deletion to its end. An exception thrown by the
    // deletion comes out of here, which refusalOf and the rollback test rely on.
    void remove(const QString& id = QStringLiteral("o1")) {
        runTask(OrdersService(container).deleteOrder(id, kDeletedAt));
    }
    // Turns a refusal into its message so that a test can compare it. A deletion that goes through
    // gives nullopt, which equals no message, so an expected refusal that never comes fails the
    // comparison. Only Exception is caught; any other error escapes and fails the test.
    std::optional<QString> refusalOf(const QString& id = QStringLiteral("o1")) {
        try {
            remove(id);
        } catch (const Exception& e) {
            return e.message();
        }
        return std::nullopt;
    }
    // An order of any kind, stored as the device or the download would.
    void storeListed(const QString& id, const QString& number, qint64 createdSecs, bool isReturn = false,
                     bool deleted = false, const QString& business = QStringLiteral("b1")) {
        // The companion carries the columns that have a default or may be left out; id, business
        // and number are passed to insert itself.
        db::OrdersCompanion optional;
        optional.isReturn = isReturn;
        optional.isDeleted = deleted;
        // Small second counts such as 1000 or 3000 serve as the sort key of the list, so the
        // expected order can be read off the calls.
        optional.createdAt = QDateTime::fromSecsSinceEpoch(createdSecs);
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(id, business, number, optional)));
    }
    // Subscribes from offset 0, waits for the first page and returns its order ids. When no page
    // arrives it records a failure and returns an empty list, leaving the caller's more flag
    // untouched.
    std::vector<QString> listed(qint64 limit, bool* more = nullptr) {
        std::optional<OrderListPage> page;
        // The callback writes into page by reference. As page is declared before watch, it is
        // destroyed after it.
        const db::QueryWatch watch = OrdersService::watchRequests(
            *db, test::anAdmin(), 0, limit, [&](OrderListPage p) { page = std::move(p); }, {});
        // gtest's ASSERT macros need a function returning void, so this is an EXPECT, and the
        // check of page below does the early return.
        EXPECT_TRUE(test::waitUntil([&] { return page.has_value(); }));
        std::vector<QString> ids;
        if (!page) return ids;
        for (const db::Order& o : page->orders) ids.push_back(o.id);
        if (more) *more = page->more;
        return ids;
    }
    // The deletion time as the queue payload spells it, with milliseconds and no zone:
    // 2025-11-08T10:15:40.000.
    std::string at() const { return kDeletedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString(); }
};

// --- Deletion ----------------------------------------------------------------------

TEST_F(OrdersServiceTest, DeletingAReservedRequestGivesEachLineBackOnce) {
    // Stocks are chosen for the sums below: 10 + 3 + 2 = 15 for the widget and 999985 + 10 =
    // 999995 for the full product.
    storePosProduct(*db, QStringLiteral("p-widget"), QStringLiteral("Widget"), 10);
    storePosProduct(*db, QStringLiteral("p-full"), QStringLiteral("Full"), 999985);
    // The second argument marks the order's stock as reserved, which is what makes its deletion
    // give anything back.
    storeOrder(false, true);
    // Two lines of the same product, one that reaches the stock ceiling, one whose product is gone.
    storeItem(QStringLiteral("i1"), QStringLiteral("p-widget"), QStringLiteral("Widget"), 3);
    storeItem(QStringLiteral("i2"), QStringLiteral("p-widget"), QStringLiteral("Widget"), 2);
    storeItem(QStringLiteral("i3"), QStringLiteral("p-full"), QStringLiteral("Full"), 10);
    storeItem(QStringLiteral("i4"), QStringLiteral("p-gone"), QStringLiteral("Gone"), 7);

    remove();

    // Both lines of the product count: a deletion that read the stock once and wrote each line
    // from that value would end at 12 or 13.
    EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 15);
    EXPECT_EQ(stockOf(QStringLiteral("p-full")), 999995);
    const db::Order deleted = order();
    EXPECT_TRUE(deleted.isDeleted);
    // The reservation is cleared together with the deletion, so the same quantities cannot be
    // returned again later.
    EXPECT_FALSE(deleted.stockReserved);
    // Deletion is a flag of its own; the status keeps the value it had.
    EXPECT_EQ(deleted.status, QStringLiteral("pending"));
    EXPECT_EQ(deleted.updatedAt, kDeletedAt);
    EXPECT_EQ(itemQuantity(QStringLiteral("i1")), 3);  // the lines stay as they were

    const auto queued = queueRows();
    // Three product updates and one order update. The line whose product is gone queues nothing
    // and does not stop the others. The check is fatal because the rows are indexed below.
    ASSERT_EQ(queued.size(), 4u);
    // One queue row per line, not per product, each with the running total: 10 + 3 = 13, then 13 +
    // 2 = 15. The rows follow the order of the lines.
    const std::vector<std::pair<QString, qint64>> products = {
        {QStringLiteral("p-widget"), 13}, {QStringLiteral("p-widget"), 15}, {QStringLiteral("p-full"), 999995}};
    for (size_t i = 0; i < products.size(); ++i) {
        EXPECT_EQ(queued[i].tableRef, QStringLiteral("products")) << i;
        EXPECT_EQ(queued[i].actionType, QStringLiteral("update")) << i;
        EXPECT_EQ(queued[i].recordId, products[i].first) << i;
        const json payload = queuedPayload(queued[i]);
        // The update carries only the changed columns besides the two that identify the record, so
        // name, price and other product data are not sent along.
        EXPECT_EQ(payloadKeys(payload), (Keys{"id", "business_id", "quantity", "updated_at"})) << i;
        EXPECT_EQ(payload["quantity"], json(products[i].second)) << i;
        EXPECT_EQ(payload["updated_at"], at()) << i;
    }
    // The order comes after its products in the queue.
    EXPECT_EQ(queued[3].tableRef, QStringLiteral("orders"));
    const json orderPayload = queuedPayload(queued[3]);
    EXPECT_EQ(payloadKeys(orderPayload), (Keys{"id", "business_id", "is_deleted", "stock_reserved", "updated_at"}));
    EXPECT_EQ(orderPayload["is_deleted"], json(true));
    EXPECT_EQ(orderPayload["stock_reserved"], json(false));
    EXPECT_EQ(orderPayload["business_id"], json("b1"));

    // A second press, once the first has finished: nothing more is given back.
    remove();
    // The repeated deletion returns without an exception and changes neither the stock nor the
    // queue, so it is a quiet no-op rather than a refusal.
    EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 15);
    EXPECT_EQ(queueRows().size(), 4u);
}

// One line that cannot be returned refuses the whole deletion, including the lines that could have
// been.
TEST_F(OrdersServiceTest, AReservationThatWouldLiftAStockPastTheCeilingIsRefused) {
    storePosProduct(*db, QStringLiteral("p-widget"), QStringLiteral("Widget"), 10);
    storePosProduct(*db, QStringLiteral("p-full"), QStringLiteral("Full"), 999995);
    storeOrder(false, true);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-widget"), QStringLiteral("Widget"), 3);
    storeItem(QStringLiteral("i2"), QStringLiteral("p-full"), QStringLiteral("Full"), 10);

    // The message names the product and the stock it would have reached: 999995 + 10 = 1000005.
    EXPECT_EQ(refusalOf(), kit::stockCeilingMessage(QStringLiteral("Full"), 1'000'005));
    // The first line alone would have made this 13. It is still 10, so nothing of a refused
    // deletion is kept.
    EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 10);
    EXPECT_EQ(stockOf(QStringLiteral("p-full")), 999995);
    EXPECT_FALSE(order().isDeleted);
    EXPECT_TRUE(queueRows().empty());
}

// Both deletions are created before either is waited for, unlike the second press above, which
// starts after the first has finished.
TEST_F(OrdersServiceTest, TwoDeletionsStartedTogetherGiveTheReservationBackOnce) {
    storePosProduct(*db, QStringLiteral("p-widget"), QStringLiteral("Widget"), 10);
    storeOrder(false, true);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-widget"), QStringLiteral("Widget"), 4);
    OrdersService service(container);
    auto first = service.deleteOrder(QStringLiteral("o1"), kDeletedAt);
    auto second = service.deleteOrder(QStringLiteral("o1"), kDeletedAt);
    runTask(std::move(first));
    // The later deletion must also end without an exception, or the test fails here.
    runTask(std::move(second));
    // 10 + 4 = 14; giving the reservation back twice would make 18.
    EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 14);
    // One row for the product and one for the order, as for a single deletion.
    EXPECT_EQ(queueRows().size(), 2u);
}

TEST_F(OrdersServiceTest, DeletingAnUnreservedOrderWritesOnlyTheOrder) {
    storePosProduct(*db, QStringLiteral("p-widget"), QStringLiteral("Widget"), 10);
    // Not reserved and already cancelled: the line of 4 below must not be added to the stock.
    storeOrder(false, false, test::kOrderBranch, QStringLiteral("cancelled"));
    storeItem(QStringLiteral("i1"), QStringLiteral("p-widget"), QStringLiteral("Widget"), 4);

    remove();

    EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 10);
    EXPECT_TRUE(order().isDeleted);
    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 1u);
    // Without a reservation to clear, stock_reserved is left out of the payload, unlike in the
    // reserved case above.
    EXPECT_EQ(payloadKeys(queuedPayload(queued[0])), (Keys{"id", "business_id", "is_deleted", "updated_at"}));
}

// The line points at a product stored under business "b2". It is passed over like a missing one:
// the deletion succeeds, the stock stays at 5 and only the order is queued.
TEST_F(OrdersServiceTest, AProductOfAnotherBusinessIsNotGivenAnything) {
    db::ProductsCompanion stock;
    stock.quantity = 5;
    runTask(db->insert(db->products(), db::ProductsCompanion::insert(QStringLiteral("p-other"), QStringLiteral("b2"),
                                                                     QStringLiteral("Other"), stock)));
    storeOrder(false, true);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-other"), QStringLiteral("Other"), 4);

    remove();

    EXPECT_EQ(stockOf(QStringLiteral("p-other")), 5);
    ASSERT_EQ(queueRows().size(), 1u);
    EXPECT_EQ(queueRows()[0].tableRef, QStringLiteral("orders"));
}

// Each case breaks a single rule: the completed order is deleted by an administrator, and the
// manager tries a pending order. The expected message therefore shows which check refused.
TEST_F(OrdersServiceTest, RefusedDeletionsStoreNothing) {
    struct Case {
        const char* name;
        QString status;
        QString role;
        QString orderId;
        QString refusal;
    };
    const std::vector<Case> cases = {
        {"a completed order", QStringLiteral("completed"), QStringLiteral("admin"), QStringLiteral("o1"),
         QStringLiteral("A completed order cannot be deleted.")},
        {"a user who is not an administrator", QStringLiteral("pending"), QStringLiteral("manager"),
         QStringLiteral("o1"), QStringLiteral("Only an administrator can delete an order.")},
        {"an order of another business", QStringLiteral("pending"), QStringLiteral("admin"), QStringLiteral("o2"),
         QStringLiteral("Order not found")},
    };
    storePosProduct(*db, QStringLiteral("p-widget"), QStringLiteral("Widget"), 10);
    // The order of the other business is stored once, before the loop, because the loop clears and
    // stores only "o1".
    db::OrdersCompanion reserved;
    reserved.stockReserved = true;
    runTask(db->insert(db->orders(), db::OrdersCompanion::insert(QStringLiteral("o2"), QStringLiteral("b2"),
                                                                 QStringLiteral("BORD-2"), reserved)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's order and lines are removed by plain SQL so that the same ids can be
        // inserted again with the next status.
        execute(QStringLiteral("DELETE FROM orders WHERE id = 'o1'"));
        execute(QStringLiteral("DELETE FROM order_items"));
        storeOrder(false, true, test::kOrderBranch, c.status);
        storeItem(QStringLiteral("i1"), QStringLiteral("p-widget"), QStringLiteral("Widget"), 4);
        // The role comes from the saved session, so it has to be in place before the deletion is
        // attempted.
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin().role(c.role)));

        EXPECT_EQ(refusalOf(c.orderId), c.refusal);
        EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 10);
        EXPECT_FALSE(order().isDeleted);
        // The queue is not cleared between cases, so this also covers the cases already run.
        EXPECT_TRUE(queueRows().empty());
    }
}

// The trigger lets product rows into the queue and aborts on the order's row, so the failure comes
// after the stock has been given back.
TEST_F(OrdersServiceTest, AFailedDeletionLeavesStockOrderAndQueueAsTheyWere) {
    storePosProduct(*db, QStringLiteral("p-widget"), QStringLiteral("Widget"), 10);
    storeOrder(false, true);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-widget"), QStringLiteral("Widget"), 4);
    // The order's own queue row is the last write of the transaction.
    execute(QStringLiteral("CREATE TRIGGER refuse_order_row BEFORE INSERT ON sync_queue "
                           "WHEN NEW.table_ref = 'orders' BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));

    // Any std::exception will do; the type of a database failure is not fixed here.
    EXPECT_THROW(remove(), std::exception);

    // The stock had been raised to 14 inside the transaction; 10 shows that the rollback undid it.
    EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 10);
    EXPECT_FALSE(order().isDeleted);
    EXPECT_TRUE(order().stockReserved);
    // The product's queue row, accepted before the abort, is gone too, so no update is sent for a
    // stock change that did not last.
    EXPECT_TRUE(queueRows().empty());
}

// --- The list ----------------------------------------------------------------------

TEST_F(OrdersServiceTest, ListsLiveStockRequestsOfTheBusinessNewestFirst) {
    // Stored out of date order, so neither insertion order nor id order can pass for newest first.
    storeListed(QStringLiteral("old"), QStringLiteral("BORD-1"), 1000);
    storeListed(QStringLiteral("new"), QStringLiteral("BORD-3"), 3000);
    storeListed(QStringLiteral("mid"), QStringLiteral("BORD-2"), 2000);
    storeListed(QStringLiteral("deleted"), QStringLiteral("BORD-4"), 4000, false, true);
    storeListed(QStringLiteral("return"), QStringLiteral("RET-5"), 5000, true);
    // The number looks like a request, but the return flag alone keeps it out.
    storeListed(QStringLiteral("flagged-return"), QStringLiteral("BORD-6"), 6000, true);
    // A number without the request prefix is left out, whatever its date.
    storeListed(QStringLiteral("sale"), QStringLiteral("POS-7"), 7000);
    storeListed(QStringLiteral("elsewhere"), QStringLiteral("BORD-8"), 8000, false, false, QStringLiteral("b2"));
    storeListed(QStringLiteral("lower"), QStringLiteral("bord-9"), 500);  // the pattern ignores case
    // It shares only the first letter of the prefix and is the newest row, so a looser pattern
    // would put it first.
    storeListed(QStringLiteral("other-b"), QStringLiteral("BATCH-10"), 9000);

    // Starts as true so that the false expected below must have come from the page.
    bool more = true;
    EXPECT_EQ(listed(10, &more), (std::vector<QString>{"new", "mid", "old", "lower"}));
    EXPECT_FALSE(more);
    // Four orders qualify, so a limit of 2 cuts the list and more reports the rest.
    EXPECT_EQ(listed(2, &more), (std::vector<QString>{"new", "mid"}));
    EXPECT_TRUE(more);
}

// A single watch stays open through an insert and a deletion, and must deliver a new page after
// each without being asked again.
TEST_F(OrdersServiceTest, TheListFollowsCommittedWrites) {
    storeListed(QStringLiteral("o1"), QStringLiteral("BORD-1"), 1000);
    std::vector<QString> ids;
    int deliveries = 0;
    const db::QueryWatch watch = OrdersService::watchRequests(
        *db, test::anAdmin(), 0, 50,
        [&](OrderListPage page) {
            ++deliveries;
            ids.clear();
            for (const db::Order& o : page.orders) ids.push_back(o.id);
        },
        {});
    // The first page has to arrive before anything is written, or the later pages could not be
    // told from the initial one.
    ASSERT_TRUE(test::waitUntil([&] { return deliveries == 1; }));
    storeListed(QStringLiteral("o2"), QStringLiteral("BORD-2"), 2000);
    // From here the wait is on the contents, not on the count, since one write may lead to more
    // than one delivery.
    ASSERT_TRUE(test::waitUntil([&] { return ids == std::vector<QString>{"o2", "o1"}; }));
    remove(QStringLiteral("o1"));
    EXPECT_TRUE(test::waitUntil([&] { return ids == std::vector<QString>{"o2"}; }));
}

// --- One order ---------------------------------------------------------------------

TEST_F(OrdersServiceTest, LoadsALiveOrderOfTheBusinessWithItsLines) {
    storeOrder(false, false);
    // Stored so that sorting by id, product or name would reverse the two lines.
    storeItem(QStringLiteral("i2"), QStringLiteral("p-b"), QStringLiteral("Bolt"), 4);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-a"), QStringLiteral("Axe"), 2);
    const OrderDetail detail = runTask(OrdersService(container).load(QStringLiteral("o1")));
    EXPECT_EQ(detail.order.orderNumber, QStringLiteral("BORD-1"));
    ASSERT_EQ(detail.items.size(), 2u);
    EXPECT_EQ(detail.items[0].id, QStringLiteral("i2"));  // in the order stored
    EXPECT_EQ(detail.items[1].id, QStringLiteral("i1"));
}

// All three cases give the same message, so a caller cannot learn from it that another business
// has such an order.
TEST_F(OrdersServiceTest, DeletedMissingOrForeignOrdersAreNotFound) {
    storeListed(QStringLiteral("deleted"), QStringLiteral("BORD-1"), 1000, false, true);
    storeListed(QStringLiteral("foreign"), QStringLiteral("BORD-2"), 1000, false, false, QStringLiteral("b2"));
    for (const char* id : {"deleted", "foreign", "missing"}) {
        SCOPED_TRACE(id);
        try {
            runTask(OrdersService(container).load(QString::fromLatin1(id)));
            // Reached only when load returned without throwing. It records a failure without
            // ending the test, so the remaining ids are still tried.
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Order not found"));
        }
    }
}

}  // namespace
}  // namespace vx
