// Corrections of completed orders over a real database file and a real
// synchronisation engine.
#include "services/pos/order_correction.h"

#include "core/utils/exceptions.h"
#include "services/kit/service_kit.h"
#include "services/pos/branch_order_review.h"

#include "branch_order_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::kOrderBranch;
using test::payloadKeys;
using test::queuedPayload;
using test::runTask;
using test::storePosProduct;

// Handed to the service as the time of the correction. It differs from the other times used here,
// so finding it in updatedAt tells whether the order was touched.
const QDateTime kCorrectedAt(QDate(2025, 11, 6), QTime(9, 30, 2));

// Drives the correction service on a single order "o1" and reads back stock, item quantities, the
// order and the queue with the helpers of the base fixture. Tests store the main row "p-main" and
// mostly a branch copy "p-copy", then the completed order, and then call correct() or refusalOf().
// Tests that loop over cases empty the tables at the start of each round, because the same ids are
// stored again.
class OrderCorrectionTest : public test::BranchOrderFixture {
protected:
    // A completed order "o1" from branch "br-2" with one item "i1" of `quantity` Widgets.
    void storeCompleted(bool isReturn, qint64 quantity, const QString& productId = QStringLiteral("p-main")) {
        storeOrder(isReturn, false, kOrderBranch, QStringLiteral("completed"));
        storeItem(QStringLiteral("i1"), productId, QStringLiteral("Widget"), quantity);
    }
    // The map gives the new quantity for each item id, not the difference. The service works out
    // the difference from the stored quantity: a stored 6 and a given 4 move 2 units.
    void correct(std::map<QString, qint64> quantities) {
        runTask(OrderCorrectionService(container).correct(QStringLiteral("o1"), std::move(quantities), kCorrectedAt));
    }
    // Gives the message of the refusal, or nullopt when the correction went through. Only
    // Exception is caught, so an error of another type fails the test.
    std::optional<QString> refusalOf(std::map<QString, qint64> quantities) {
        try {
            correct(std::move(quantities));
        } catch (const Exception& e) {
            return e.message();
        }
        return std::nullopt;
    }
};

// Main row and branch copy move by the difference, each way, for requests and returns.
TEST_F(OrderCorrectionTest, MovesMainRowAndBranchCopyByTheDifference) {
    // A request took stock from the main row to the branch, and a return took it the other way.
    // Lowering a request from 6 to 4 therefore gives 2 back: main 50 + 2 = 52, copy 20 - 2 = 18.
    // Raising a return from 3 to 5 also adds 2 to the main row, while lowering it to 1 takes 2
    // away: main 48, copy 22.
    struct Case {
        const char* name;
        bool isReturn;
        qint64 stored;
        qint64 corrected;
        // The two results add up to 70 in each case, the same as 50 + 20 before: a correction
        // moves units between the rows and neither makes nor loses any.
        qint64 mainAfter;
        qint64 copyAfter;
    };
    // Main row 50, branch copy 20 before each correction.
    const std::vector<Case> cases = {
        {"request lowered gives back to the main row", false, 6, 4, 52, 18},
        {"request raised takes from the main row", false, 6, 9, 47, 23},
        {"request set to zero", false, 6, 0, 56, 14},
        {"return raised adds to the main row", true, 3, 5, 52, 18},
        {"return lowered takes back from the main row", true, 3, 1, 48, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The products must be stored afresh, or the stock moved by the previous case would shift
        // the expected numbers.
        execute(QStringLiteral("DELETE FROM products"));
        execute(QStringLiteral("DELETE FROM orders"));
        execute(QStringLiteral("DELETE FROM order_items"));
        storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 50);
        // The copy has its own id and shares only the name with the main row. An order item names
        // just one of the two, so the service has to find the other one itself.
        storePosProduct(*db, QStringLiteral("p-copy"), QStringLiteral("Widget"), 20, 0.0, kOrderBranch);
        // The item of a return names the branch's product and the item of a request names the main
        // one; the correction must reach both rows from either side.
        storeCompleted(c.isReturn, c.stored, c.isReturn ? QStringLiteral("p-copy") : QStringLiteral("p-main"));

        correct({{QStringLiteral("i1"), c.corrected}});

        EXPECT_EQ(stockOf(QStringLiteral("p-main")), c.mainAfter);
        EXPECT_EQ(stockOf(QStringLiteral("p-copy")), c.copyAfter);
        EXPECT_EQ(itemQuantity(QStringLiteral("i1")), c.corrected);
        // The order stays completed, so it can be corrected again, and only its time of change
        // moves.
        EXPECT_EQ(order().status, QStringLiteral("completed"));
        EXPECT_EQ(order().updatedAt, kCorrectedAt);
    }
}

// A correction sends what its review recorded (the time, what was asked and
// approved) with its change, so that the server's copy keeps them; an order
// reviewed by an earlier version, which recorded none, sends none.
TEST_F(OrderCorrectionTest, QueuesMainRowCopyItemThenOrderWithTheirKeys) {
    using Keys = std::vector<std::string>;
    struct Case {
        const char* name;
        // Decides whether the review columns are filled before the correction. The expected key
        // lists differ by just these: requested_quantity and approved_quantity for the item,
        // reviewed_at for the order.
        bool reviewRecorded;
        Keys item, order;
    };
    const std::vector<Case> cases = {
        {"reviewed here", true, Keys{"id", "order_id", "quantity", "requested_quantity", "approved_quantity", "updated_at"},
         Keys{"id", "business_id", "reviewed_at", "updated_at"}},
        {"reviewed by an earlier version", false, Keys{"id", "order_id", "quantity", "updated_at"},
         Keys{"id", "business_id", "updated_at"}},
    };
    const QDateTime reviewedAt(QDate(2025, 11, 5), QTime(8, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        execute(QStringLiteral("DELETE FROM products"));
        execute(QStringLiteral("DELETE FROM orders"));
        execute(QStringLiteral("DELETE FROM order_items"));
        storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 50);
        storePosProduct(*db, QStringLiteral("p-copy"), QStringLiteral("Widget"), 20, 0.0, kOrderBranch);
        storeCompleted(false, 6);
        if (c.reviewRecorded) {
            // No WHERE is needed, since the tables were emptied above and hold one item and one
            // order. The values 7 and 6 differ from each other and from the corrected 4, so a
            // mixed-up column would show.
            execute(QStringLiteral("UPDATE order_items SET requested_quantity = 7, approved_quantity = 6"));
            // The column holds seconds since the epoch, while the queued payload is expected to
            // carry the same moment as text with milliseconds.
            execute(QStringLiteral("UPDATE orders SET reviewed_at = %1").arg(reviewedAt.toSecsSinceEpoch()));
        }
        // Rows are counted from here, so anything queued earlier does not disturb the indexes
        // below.
        const std::size_t before = queueRows().size();

        correct({{QStringLiteral("i1"), 4}});

        const auto rows = queueRows();
        // One correction of one item queues four rows. The assertion guards the fixed offsets that
        // follow.
        ASSERT_EQ(rows.size(), before + 4);
        // The expected order is stock first, then the item, then the order. The copy's payload
        // also names its branch_id, which the main row's payload lacks.
        const std::vector<std::pair<QString, Keys>> expected = {
            {QStringLiteral("p-main"), Keys{"id", "business_id", "quantity", "updated_at"}},
            {QStringLiteral("p-copy"), Keys{"id", "business_id", "branch_id", "quantity", "updated_at"}},
            {QStringLiteral("i1"), c.item},
            {QStringLiteral("o1"), c.order},
        };
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const db::SyncQueueData& row = rows[before + i];
            EXPECT_EQ(row.recordId, expected[i].first);
            EXPECT_EQ(row.actionType, QStringLiteral("update"));
            EXPECT_EQ(payloadKeys(queuedPayload(row)), expected[i].second);
        }
        // The queued quantity is the copy's new stock, 20 - 2 = 18, not the difference.
        EXPECT_EQ(queuedPayload(rows[before + 1])["quantity"], 18);
        const auto item = queuedPayload(rows[before + 2]);
        EXPECT_EQ(item["quantity"], 4);
        if (c.reviewRecorded) {
            // value() with a default turns a missing key into a plain failed comparison;
            // operator[] must not be used for a missing key on a constant JSON object.
            EXPECT_EQ(item.value("requested_quantity", nlohmann::ordered_json()), 7);
            EXPECT_EQ(item.value("approved_quantity", nlohmann::ordered_json()), 6);
            const auto order = queuedPayload(rows[before + 3]);
            EXPECT_EQ(order.value("reviewed_at", std::string()), reviewedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString());
        }
        execute(QStringLiteral("DELETE FROM sync_queue"));
    }
}

TEST_F(OrderCorrectionTest, RefusalsLeaveEveryRowAndTheQueueAsTheyWere) {
    // Each case needs more units than the giving side has. A request raised from 3 to 6 wants 3 of
    // the 2 in the main row; lowered to 1, it wants 2 back from a copy holding 1. A return lowered
    // to 0 wants 3 from the main row, and raised to 5 it wants 2 from the copy.
    struct Case {
        const char* name;
        bool isReturn;
        bool withCopy;
        qint64 corrected;
        const char* message;
    };
    // Main row 2, branch copy 1, one item of 3 (a request) or of 3 returned.
    const std::vector<Case> cases = {
        {"request raised beyond the main row", false, true, 6, "Bad state: Widget has only 2 in main stock."},
        {"request lowered beyond the branch copy", false, true, 1, "Bad state: Widget has only 1 in branch stock."},
        {"request lowered without a branch copy", false, false, 1, "Bad state: Widget has only 0 in branch stock."},
        {"return lowered beyond the main row", true, true, 0, "Bad state: Widget has only 2 in main stock."},
        {"return raised beyond the branch copy", true, true, 5, "Bad state: Widget has only 1 in branch stock."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        execute(QStringLiteral("DELETE FROM products"));
        execute(QStringLiteral("DELETE FROM orders"));
        execute(QStringLiteral("DELETE FROM order_items"));
        storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 2);
        // Without a copy the branch counts as having 0 in stock, and the correction is refused in
        // the same words as for a copy that is too small.
        if (c.withCopy) storePosProduct(*db, QStringLiteral("p-copy"), QStringLiteral("Widget"), 1, 0.0, kOrderBranch);
        // The item names the main row here for returns as well, and the messages still have to
        // speak of the right side.
        storeCompleted(c.isReturn, 3);
        // An earlier item that can be corrected: its change must not stay either.
        storePosProduct(*db, QStringLiteral("p-free"), QStringLiteral("Free"), 100);
        storeItem(QStringLiteral("i0"), QStringLiteral("p-free"), QStringLiteral("Free"), 1);
        const std::size_t queued = queueRows().size();

        // A std::map is sorted by key, so "i0" stands before "i1". Its change from 1 to 2 is
        // possible by itself, so only undoing the whole correction leaves "p-free" at 100 and "i0"
        // at 1.
        EXPECT_EQ(refusalOf({{QStringLiteral("i0"), 2}, {QStringLiteral("i1"), c.corrected}}), QString::fromUtf8(c.message));

        EXPECT_EQ(stockOf(QStringLiteral("p-main")), 2);
        EXPECT_EQ(stockOf(QStringLiteral("p-free")), 100);
        EXPECT_EQ(itemQuantity(QStringLiteral("i0")), 1);
        EXPECT_EQ(itemQuantity(QStringLiteral("i1")), 3);
        // The order must not carry the time of a correction that was refused.
        EXPECT_FALSE(order().updatedAt == kCorrectedAt);
        EXPECT_EQ(queueRows().size(), queued);
    }
}

// The message names the stock that would have resulted: 999'998 + 4 = 1'000'002 for a request
// lowered from 6 to 2, 999'999 + 3 = 1'000'002 in the copy for one raised to 9, and 999'998 + 2 =
// 1'000'000 for a return raised to 8. The limit thus holds for whichever row receives the units.
TEST_F(OrderCorrectionTest, AStockPastTheCeilingOrAQuantityOutOfRangeIsRefused) {
    struct Case {
        const char* name;
        // The two quantity cases use ordinary stocks of 50 and 20. Going from 6 to -1 would move 7
        // units, which the copy could give, so only the check of the quantity itself can refuse
        // it. The barcode must also get the quantity message and not one about missing stock.
        bool isReturn;
        qint64 mainStock;
        qint64 copyStock;
        qint64 corrected;  // of a stored 6
        QString message;
    };
    const std::vector<Case> cases = {
        {"request lowered lifts the main row", false, 999'998, 20, 2,
         kit::stockCeilingMessage(QStringLiteral("Widget"), 1'000'002)},
        {"request raised lifts the branch copy", false, 50, 999'999, 9,
         kit::stockCeilingMessage(QStringLiteral("Widget"), 1'000'002)},
        {"return raised lifts the main row", true, 999'998, 20, 8,
         kit::stockCeilingMessage(QStringLiteral("Widget"), 1'000'000)},
        {"a quantity below zero", false, 50, 20, -1, BranchOrderReviewService::quantityMessage(QStringLiteral("Widget"))},
        {"a scanned barcode", false, 50, 20, 5012345678900,
         BranchOrderReviewService::quantityMessage(QStringLiteral("Widget"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        execute(QStringLiteral("DELETE FROM products"));
        execute(QStringLiteral("DELETE FROM orders"));
        execute(QStringLiteral("DELETE FROM order_items"));
        // Emptied as well, because this test expects no queue rows at all and does not count from
        // a starting point.
        execute(QStringLiteral("DELETE FROM sync_queue"));
        storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), c.mainStock);
        storePosProduct(*db, QStringLiteral("p-copy"), QStringLiteral("Widget"), c.copyStock, 0.0, kOrderBranch);
        storeCompleted(c.isReturn, 6, c.isReturn ? QStringLiteral("p-copy") : QStringLiteral("p-main"));

        EXPECT_EQ(refusalOf({{QStringLiteral("i1"), c.corrected}}), c.message);
        EXPECT_EQ(stockOf(QStringLiteral("p-main")), c.mainStock);
        EXPECT_EQ(stockOf(QStringLiteral("p-copy")), c.copyStock);
        EXPECT_EQ(itemQuantity(QStringLiteral("i1")), 6);
        EXPECT_TRUE(queueRows().empty());
    }
}

TEST_F(OrderCorrectionTest, ATillSaleIsNotCorrectedHere) {
    // Sales are corrected through the transactions' ledger: here they would
    // move stock between a main row and a branch copy as if they were a
    // branch's order.
    storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 50);
    storePosProduct(*db, QStringLiteral("p-copy"), QStringLiteral("Widget"), 20, 0.0, kOrderBranch);
    storeCompleted(false, 6);
    // The order is completed, belongs to a branch and has enough stock on both sides, so its
    // number is the one thing that can cause the refusal. Both prefixes, POS- and INV-, mark it as
    // a sale.
    for (const char* number : {"POS-1741000000000", "INV-12"}) {
        SCOPED_TRACE(number);
        execute(QStringLiteral("UPDATE orders SET order_number = '%1'").arg(QString::fromLatin1(number)));
        EXPECT_EQ(refusalOf({{QStringLiteral("i1"), 2}}), OrderCorrectionService::notBranchOrder());
        EXPECT_EQ(stockOf(QStringLiteral("p-main")), 50);
        EXPECT_EQ(stockOf(QStringLiteral("p-copy")), 20);
        EXPECT_EQ(itemQuantity(QStringLiteral("i1")), 6);
    }
    // A return is known by its flag as well as by its number.
    execute(QStringLiteral("UPDATE orders SET order_number = 'X-1', is_return = 1"));
    // "X-1" alone does not look like a branch's number, so it is the is_return flag that lets this
    // correction through. Raising the return from 6 to 7 takes 1 from the copy's 20.
    EXPECT_EQ(refusalOf({{QStringLiteral("i1"), 7}}), std::nullopt);
}

// "i1" is given the quantity it already has, and "i2" belongs to a product that has no row.
// Neither moves stock, and "i2" keeps its 4 although 9 was asked for. No error is raised.
TEST_F(OrderCorrectionTest, UnchangedOrMissingItemsOnlyTouchTheOrder) {
    storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 50);
    storeCompleted(false, 6);
    storeItem(QStringLiteral("i2"), QStringLiteral("p-gone"), QStringLiteral("Gone"), 4);
    const std::size_t before = queueRows().size();

    correct({{QStringLiteral("i1"), 6}, {QStringLiteral("i2"), 9}});

    EXPECT_EQ(stockOf(QStringLiteral("p-main")), 50);
    EXPECT_EQ(itemQuantity(QStringLiteral("i2")), 4);
    const auto rows = queueRows();
    // The single new row is the order's own: even a correction that changes no quantity stamps the
    // order with the new time and queues it.
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.back().recordId, QStringLiteral("o1"));
    EXPECT_EQ(order().updatedAt, kCorrectedAt);
}

// With no branch on the order there is no second side: raising 5 to 7 takes 2 from the main row,
// 50 - 2 = 48. A copy with the same name exists in another branch's stock and must stay at 20, so
// a matching name is not enough to move it.
TEST_F(OrderCorrectionTest, AnOrderWithoutBranchMovesOnlyItsProduct) {
    storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 50);
    storePosProduct(*db, QStringLiteral("p-copy"), QStringLiteral("Widget"), 20, 0.0, kOrderBranch);
    storeOrder(false, false, std::nullopt, QStringLiteral("completed"));
    storeItem(QStringLiteral("i1"), QStringLiteral("p-main"), QStringLiteral("Widget"), 5);

    correct({{QStringLiteral("i1"), 7}});

    EXPECT_EQ(stockOf(QStringLiteral("p-main")), 48);
    EXPECT_EQ(stockOf(QStringLiteral("p-copy")), 20);
}

// An order that is no longer completed is reported as changed elsewhere, while a deleted order or
// one of another business is reported as not found.
TEST_F(OrderCorrectionTest, OnlyACompletedLiveOrderOfTheBusinessIsCorrected) {
    storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 50);
    storeCompleted(false, 6);
    const QString changed = BranchOrderReviewService::changedElsewhere();
    const QString missing = OrderCorrectionService::notFound();
    // The statements build on each other: each one first restores what the previous one broke, so
    // that a single condition is wrong at a time.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"UPDATE orders SET status = 'pending'", changed},
        {"UPDATE orders SET status = 'completed', is_deleted = 1", missing},
        {"UPDATE orders SET is_deleted = 0, business_id = 'b2'", missing},
    };
    for (const auto& [sql, message] : cases) {
        SCOPED_TRACE(sql);
        execute(QString::fromUtf8(sql));
        // No branch copy is stored, so lowering 6 to 2 would fail on stock as well. Getting the
        // order's message instead shows that the order is checked before any stock.
        EXPECT_EQ(refusalOf({{QStringLiteral("i1"), 2}}), message);
        EXPECT_EQ(stockOf(QStringLiteral("p-main")), 50);
    }
}

}  // namespace
}  // namespace vx
