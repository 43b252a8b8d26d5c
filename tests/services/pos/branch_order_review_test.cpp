// The review of branch orders over a real database file and a real
// synchronisation engine.
#include "services/pos/branch_order_review.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "services/kit/service_kit.h"
#include "services/pos/branch_order_submission.h"

#include "branch_order_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::storePosProduct;
using json = nlohmann::ordered_json;

// The instant falls on a whole second because the tables keep seconds. A value with milliseconds
// would not compare equal after being stored and read back, and the checks on updatedAt,
// reviewedAt and createdAt below compare exactly.
const QDateTime kReviewedAt(QDate(2025, 11, 4), QTime(16, 5, 12));
const QString kBranch = test::kOrderBranch;

// Adds the two ways of running a review to the shared fixture. A test stores products first, then
// the order, then its items, and then calls review() when the change should go through or
// refusalOf() when the message matters. What happened is read back from the database and from the
// queue rows.
class BranchOrderReviewTest : public test::BranchOrderFixture {
protected:
    // Reviews the order with the id "o1". The map goes from item id to approved quantity. An item
    // that is missing from it is settled with the quantity stored on its line, so the default
    // empty map approves the order as it was asked for.
    void review(const QString& status, std::map<QString, qint64> quantities = {}) {
        runTask(BranchOrderReviewService(container).updateStatus(QStringLiteral("o1"), status, std::move(quantities),
                                                                 kReviewedAt));
    }
    // Gives the message of a refused review, or nullopt when the review went through. The two
    // outcomes stay distinct: comparing the result with an expected message also fails when
    // nothing was thrown. An exception of another type is not caught here and fails the test.
    std::optional<QString> refusalOf(const QString& status, std::map<QString, qint64> quantities = {}) {
        try {
            review(status, std::move(quantities));
        } catch (const Exception& e) {
            return e.message();
        }
        return std::nullopt;
    }
};

using test::payloadKeys;
using test::queuedPayload;

// --- Approval of a request ---------------------------------------------------------

TEST_F(BranchOrderReviewTest, ApprovedRequestSettlesTheReservationAndFillsTheBranch) {
    // After the reservation: Widget 10 taken from 100, Bolt 5 from 20, Nut 4 from 9.
    storePosProduct(*db, QStringLiteral("p-widget"), QStringLiteral("Widget"), 90, 700);
    // The stored amounts are those left after the reservation, so approval has to settle the
    // difference between reserved and approved. Widget: 90 + 10 - 6 = 94. Bolt: 15 + 5 - 7 = 13.
    // Nut: 5 + 4 - 0 = 9.
    storePosProduct(*db, QStringLiteral("p-bolt"), QStringLiteral("Bolt"), 15);
    // Bolt is the one product that already has a row at the branch. Its approval must raise this
    // row from 2 to 2 + 7 = 9, while Widget and Nut have no branch row and need a new one.
    storePosProduct(*db, QStringLiteral("p-bolt-2"), QStringLiteral("Bolt"), 2, 0.0, kBranch);
    storePosProduct(*db, QStringLiteral("p-nut"), QStringLiteral("Nut"), 5);
    // The flags say that this is a request, not a return, and that its stock was already reserved.
    // With the second flag false the same approval would take the full approved quantity from the
    // main row instead of the difference.
    storeOrder(false, true);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-widget"), QStringLiteral("Widget"), 10);
    storeItem(QStringLiteral("i2"), QStringLiteral("p-bolt"), QStringLiteral("Bolt"), 5);
    storeItem(QStringLiteral("i3"), QStringLiteral("p-nut"), QStringLiteral("Nut"), 4);

    // Widget lowered to 6, Bolt raised to 7 (2 more from the main row), Nut approved with 0.
    review(QStringLiteral("completed"), {{QStringLiteral("i1"), 6}, {QStringLiteral("i2"), 7}, {QStringLiteral("i3"), 0}});

    // The main row moves by the difference, but the branch receives the full approved quantity,
    // since the reservation had added nothing there. The item lines are rewritten to the approved
    // numbers as well.
    EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 94);
    EXPECT_EQ(stockOf(QStringLiteral("p-bolt")), 13);
    EXPECT_EQ(stockOf(QStringLiteral("p-bolt-2")), 9);
    EXPECT_EQ(stockOf(QStringLiteral("p-nut")), 9);
    EXPECT_EQ(itemQuantity(QStringLiteral("i1")), 6);
    EXPECT_EQ(itemQuantity(QStringLiteral("i2")), 7);
    EXPECT_EQ(itemQuantity(QStringLiteral("i3")), 0);

    // Two rows share the name after the approval, the main one and the new copy. They are told
    // apart by their branch id, so the check does not depend on the order in which the query
    // returns them.
    const auto widgets = productsNamed(QStringLiteral("Widget"));
    ASSERT_EQ(widgets.size(), 2u);
    const db::Product& copy = widgets[0].branchId ? widgets[0] : widgets[1];
    EXPECT_EQ(copy.branchId, kBranch);
    EXPECT_EQ(copy.businessId, QStringLiteral("b1"));
    EXPECT_EQ(copy.quantity, 6);
    // The cost of 700 was given to the main row alone, so finding it here shows that the copy
    // takes its cost from that row. The new row starts unsynchronised, and its "create" entry is
    // checked further down as queued[2].
    EXPECT_EQ(copy.costPrice, Money::fromWhole(700));
    EXPECT_EQ(copy.itemPurpose, QStringLiteral("resale"));
    EXPECT_FALSE(copy.isSynced);
    EXPECT_EQ(copy.createdAt, kReviewedAt);
    const auto nuts = productsNamed(QStringLiteral("Nut"));
    ASSERT_EQ(nuts.size(), 2u);  // a copy even for 0
    EXPECT_EQ((nuts[0].branchId ? nuts[0] : nuts[1]).quantity, 0);

    const db::Order settled = order();
    EXPECT_EQ(settled.status, QStringLiteral("completed"));
    // The flag has to be cleared along with the status. The reservation is used up by the
    // approval, and a flag left set would still claim stock that the main row no longer holds
    // back.
    EXPECT_FALSE(settled.stockReserved);
    EXPECT_EQ(settled.updatedAt, kReviewedAt);
    EXPECT_EQ(settled.reviewedAt, kReviewedAt);
    EXPECT_EQ(settled.paymentStatus, QStringLiteral("unpaid"));

    // The queue order is part of the contract. Each line gives three entries, the item, the main
    // row and then the branch row, and the order itself comes last. So index 5 is Bolt's branch
    // row and index 9 is the settled order.
    const auto queued = queueRows();
    const std::vector<std::pair<QString, QString>> expected{
        {"order_items", "update"}, {"products", "update"}, {"products", "create"},  // Widget
        {"order_items", "update"}, {"products", "update"}, {"products", "update"},  // Bolt
        {"order_items", "update"}, {"products", "update"}, {"products", "create"},  // Nut
        {"orders", "update"}};
    // This stops the test when the counts differ, because the loop and the fixed indexes up to 9
    // below would otherwise read past the end.
    ASSERT_EQ(queued.size(), expected.size());
    for (size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].tableRef, expected[i].first) << i;
        EXPECT_EQ(queued[i].actionType, expected[i].second) << i;
        EXPECT_EQ(queued[i].businessId, QStringLiteral("b1"));
        EXPECT_EQ(queued[i].userId, QStringLiteral("u1"));
    }
    // Payload times are text with milliseconds and no zone suffix, so the expected string is built
    // from the same instant in that format.
    const std::string at = kReviewedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    const json item = queuedPayload(queued[0]);
    // What was asked and what the approval gave travel with the line.
    EXPECT_EQ(payloadKeys(item), (std::vector<std::string>{"id", "order_id", "quantity", "requested_quantity",
                                                            "approved_quantity", "updated_at"}));
    EXPECT_EQ(item["quantity"], json(6));
    // value() with a null default is used because operator[] on a const json object must not be
    // given a missing key. If the field were absent, the comparison would fail in the ordinary
    // way.
    EXPECT_EQ(item.value("requested_quantity", json()), json(10));
    EXPECT_EQ(item.value("approved_quantity", json()), json(6));
    EXPECT_EQ(item["updated_at"], at);
    const json main = queuedPayload(queued[1]);
    EXPECT_EQ(payloadKeys(main), (std::vector<std::string>{"id", "business_id", "quantity", "updated_at"}));
    // The payload carries the resulting stock of 94, not the change of +4.
    EXPECT_EQ(main["quantity"], json(94));
    const json created = queuedPayload(queued[2]);
    EXPECT_EQ(queued[2].recordId, copy.id);
    EXPECT_EQ(payloadKeys(created),
              (std::vector<std::string>{"id", "business_id", "branch_id", "name", "description", "sku", "base_price",
                                        "cost_price", "quantity", "min_stock", "category_id", "supplier_id",
                                        "created_at", "updated_at"}));
    EXPECT_EQ(created["quantity"], json(6));
    // The key is still present in the payload when there is no SKU, with null as its value. The
    // key list above would fail if it were left out.
    EXPECT_TRUE(created["sku"].is_null());
    const json branchCopy = queuedPayload(queued[5]);
    // An update of a branch row also names its branch_id, which the update of the main row above
    // does not.
    EXPECT_EQ(payloadKeys(branchCopy),
              (std::vector<std::string>{"id", "business_id", "branch_id", "quantity", "updated_at"}));
    EXPECT_EQ(branchCopy["quantity"], json(9));
    const json settledPayload = queuedPayload(queued[9]);
    // The payment status is not among the keys: approving a branch order settles stock and leaves
    // the payment as it was, "unpaid" on the stored order.
    EXPECT_EQ(payloadKeys(settledPayload),
              (std::vector<std::string>{"id", "business_id", "status", "stock_reserved", "reviewed_at", "updated_at"}));
    EXPECT_EQ(settledPayload["status"], "completed");
    EXPECT_EQ(settledPayload.value("reviewed_at", json()), json(at));
    EXPECT_EQ(settledPayload["stock_reserved"], json(false));
}

TEST_F(BranchOrderReviewTest, RequestWithoutBranchMovesOnlyTheMainRow) {
    storePosProduct(*db, QStringLiteral("p-widget"), QStringLiteral("Widget"), 30);
    // Not reserved and without a branch. The whole quantity is still to be taken, 30 - 10 = 20,
    // and there is no branch that could receive a copy, so a single Widget row must remain.
    storeOrder(false, false, std::nullopt);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-widget"), QStringLiteral("Widget"), 10);
    review(QStringLiteral("completed"));
    EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 20);
    EXPECT_EQ(productsNamed(QStringLiteral("Widget")).size(), 1u);
    EXPECT_EQ(order().status, QStringLiteral("completed"));
}

// --- Approval of a return -------------------------------------------------------------

struct ReturnCase {
    // Used as the last part of the generated test name, so it must be unique within the suite and
    // made of letters, digits and underscores.
    const char* label;
    bool mainRow;     // the business has a main row "Widget" (40)
    // The item may point at either row. The approval must find the counterpart in both cases and
    // end with the same stock: 40 + 3 = 43 in the main row and 8 - 3 = 5 at the branch.
    bool branchItem;  // the item names the branch's row rather than the main row
    qint64 expectedMain;
    qint64 expectedBranch;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a failing
// case, instead of the raw bytes of the struct.
void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.label; }

class ReturnApprovalTest : public BranchOrderReviewTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnApprovalTest, MovesTheQuantityFromTheBranchToTheMainRow) {
    const ReturnCase& c = GetParam();
    if (c.mainRow) storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 40);
    storePosProduct(*db, QStringLiteral("p-branch"), QStringLiteral("Widget"), 8, 0.0, kBranch);
    // A return is stored without a reservation: its goods are still counted at the branch, and the
    // approval is what moves them.
    storeOrder(true, false);
    storeItem(QStringLiteral("i1"), c.branchItem ? QStringLiteral("p-branch") : QStringLiteral("p-main"),
              QStringLiteral("Widget"), 5);

    // The approved 3 replaces the 5 on the line, in the stock of both rows and on the stored item.
    // Moving the stored 5 would give 45 and 3.
    review(QStringLiteral("completed"), {{QStringLiteral("i1"), 3}});
    if (c.mainRow) { EXPECT_EQ(stockOf(QStringLiteral("p-main")), c.expectedMain); }
    EXPECT_EQ(stockOf(QStringLiteral("p-branch")), c.expectedBranch);
    EXPECT_EQ(itemQuantity(QStringLiteral("i1")), 3);
    EXPECT_EQ(order().status, QStringLiteral("completed"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReturnApprovalTest,
                         ::testing::Values(ReturnCase{"ItemNamesTheMainRow", true, false, 43, 5},
                                           ReturnCase{"ItemNamesTheBranchRow", true, true, 43, 5}),
                         [](const auto& info) { return std::string(info.param.label); });

// The main row that a returned branch row stands for: the one of the name the
// line carries, else of the row's present name, else of a name the row
// carried before the branch renamed it (the latest first), else of its SKU.
// Without one the approval is refused and the return stays as it was: goods
// returned never stay where they were under a "completed" return.
struct ReturnTarget {
    const char* label;
    std::vector<const char*> branchNames;  // the branch row's names, the first given, the last its present one
    // The approval compares SKUs without regard to case or surrounding spaces: "oil-1 " on the
    // branch row finds "OIL-1" on the main row.
    std::optional<QString> branchSku;
    const char* lineName;
    std::vector<std::tuple<const char*, const char*, const char*>> mains;  // id, name, SKU ("": none)
    std::vector<const char*> before;  // SQL run before the approval
    const char* receiving;            // the main row that takes the goods back; nullptr: refused
};

void PrintTo(const ReturnTarget& c, std::ostream* os) { *os << c.label; }

class ReturnTargetTest : public BranchOrderReviewTest, public ::testing::WithParamInterface<ReturnTarget> {};

TEST_P(ReturnTargetTest, TheGoodsGoToTheMainRowTheBranchRowStandsFor) {
    // The setup runs in a fixed order: the branch row with its first name, its later names, the
    // main rows, the extra SQL, and last the return itself. The extra SQL can therefore rename or
    // delete a main row that already exists.
    const ReturnTarget& c = GetParam();
    storePosProduct(*db, QStringLiteral("p-branch"), QString::fromUtf8(c.branchNames.front()), 6, 0.0, kBranch);
    // The starting time is fixed so that the renames below are strictly later than it and than one
    // another. The second name gets 1700000060 and the third 1700000120, which makes "the latest
    // first" well defined.
    execute(QStringLiteral("UPDATE products SET updated_at = 1700000000 WHERE id = 'p-branch'"));
    if (c.branchSku) execute(QStringLiteral("UPDATE products SET sku = '%1' WHERE id = 'p-branch'").arg(*c.branchSku));
    // Starts at 1 because the first name was stored with the row. The renames are plain SQL
    // updates of the same row, so the id the item refers to stays the same.
    for (std::size_t i = 1; i < c.branchNames.size(); ++i) {
        execute(QStringLiteral("UPDATE products SET name = '%1', updated_at = %2 WHERE id = 'p-branch'")
                    .arg(QString::fromUtf8(c.branchNames[i]))
                    .arg(1700000000 + qint64(i) * 60));
    }
    for (const auto& [id, name, sku] : c.mains) {
        storePosProduct(*db, QString::fromUtf8(id), QString::fromUtf8(name), 20);
        // Tests the first character of the text: an empty string means that the main row keeps no
        // SKU of its own.
        if (*sku) execute(QStringLiteral("UPDATE products SET sku = '%1' WHERE id = '%2'").arg(sku, id));
    }
    for (const char* sql : c.before) execute(QString::fromUtf8(sql));
    storeOrder(true, false);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-branch"), QString::fromUtf8(c.lineName), 2);

    const std::optional<QString> refusal = refusalOf(QStringLiteral("completed"));

    if (!c.receiving) {
        // The message names the branch row as it is called now, which is the last name in the
        // list, whatever the returned line or the earlier names say.
        EXPECT_EQ(refusal, BranchOrderReviewService::noMainRowMessage(QString::fromUtf8(c.branchNames.back())));
        EXPECT_EQ(order().status, QStringLiteral("pending"));
        EXPECT_EQ(stockOf(QStringLiteral("p-branch")), 6);
        // A refusal leaves the stock of the branch row and of the main rows as it was, and queues
        // nothing, so the return can be reviewed again later.
        for (const auto& [id, name, sku] : c.mains) EXPECT_EQ(stockOf(QString::fromUtf8(id)), 20) << id;
        EXPECT_TRUE(queueRows().empty());
        return;
    }
    EXPECT_EQ(refusal, std::nullopt);
    EXPECT_EQ(order().status, QStringLiteral("completed"));
    EXPECT_EQ(stockOf(QStringLiteral("p-branch")), 4);
    for (const auto& [id, name, sku] : c.mains) {
        // Two units move, so the branch row goes from 6 to 4 and the receiving row from 20 to 22.
        // The other main rows must stay at 20, which catches goods that go to the wrong row or to
        // two rows. The id is turned into a std::string so that the text is compared, not the
        // pointers.
        EXPECT_EQ(stockOf(QString::fromUtf8(id)), std::string(id) == c.receiving ? 22 : 20) << id;
    }
}

// In most cases a second main row could be picked wrongly. With the names "Oil", "Oil 2", "Oil
// (town)", neither the line nor the present name matches, so "Oil 2" wins over the older "Oil".
// The case renamed on both sides shows that a main row also answers to a name it carried before:
// "Oil" still finds the row now called "Olive oil".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnTargetTest,
    ::testing::Values(
        ReturnTarget{"the_name_the_line_carries_before_the_rows_present_name",
                     {"Oil", "Olive Oil"}, std::nullopt, "Oil",
                     {{"m-olive", "Olive Oil", ""}, {"m-oil", "Oil", ""}}, {}, "m-oil"},
        ReturnTarget{"the_rows_present_name", {"Oil (old)", "Oil"}, std::nullopt, "Oil (town)",
                     {{"m-oil", "Oil", ""}, {"m-old", "Oil (old)", ""}}, {}, "m-oil"},
        ReturnTarget{"renamed_at_the_branch_the_name_it_carried", {"Oil", "Oil (town)"}, std::nullopt,
                     "Oil (town)", {{"m-salt", "Salt", ""}, {"m-oil", "Oil", ""}}, {}, "m-oil"},
        ReturnTarget{"renamed_twice_the_name_it_carried_last", {"Oil", "Oil 2", "Oil (town)"}, std::nullopt,
                     "Oil (town)", {{"m-oil", "Oil", ""}, {"m-oil2", "Oil 2", ""}}, {}, "m-oil2"},
        ReturnTarget{"renamed_on_both_sides",
                     {"Oil", "Oil (town)"}, std::nullopt, "Oil (town)", {{"m-oil", "Oil", ""}},
                     {"UPDATE products SET name = 'Olive oil', updated_at = 1800000000 WHERE id = 'm-oil'"}, "m-oil"},
        ReturnTarget{"its_sku", {"Oil (town)"}, QStringLiteral("oil-1 "), "Oil (town)",
                     {{"m-vinegar", "Vinegar", "VIN-1"}, {"m-oil", "Oil", "OIL-1"}}, {}, "m-oil"},
        ReturnTarget{"none_answers", {"Oil", "Oil (town)"}, QStringLiteral("OIL-1"), "Oil (town)",
                     {{"m-salt", "Salt", "SALT-1"}}, {}, nullptr},
        ReturnTarget{"a_deleted_main_row_answers_for_none", {"Oil", "Oil (town)"}, std::nullopt, "Oil (town)",
                     {{"m-oil", "Oil", ""}}, {"UPDATE products SET is_deleted = 1 WHERE id = 'm-oil'"}, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Rejection and cancellation ------------------------------------------------------

TEST_F(BranchOrderReviewTest, CancellingAReservedRequestGivesTheStoredQuantitiesBackOnce) {
    // The stored 40 is what the reservation of 10 left. Cancelling gives 40 + 10 = 50. Using the
    // shown 3 would give 43 and lose seven units.
    storePosProduct(*db, QStringLiteral("p-widget"), QStringLiteral("Widget"), 40);
    storeOrder(false, true);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-widget"), QStringLiteral("Widget"), 10);

    // The shown quantity plays no part: the reservation was the stored one.
    review(QStringLiteral("cancelled"), {{QStringLiteral("i1"), 3}});
    EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 50);
    EXPECT_EQ(itemQuantity(QStringLiteral("i1")), 10);
    EXPECT_EQ(order().status, QStringLiteral("cancelled"));
    EXPECT_FALSE(order().stockReserved);
    const auto queued = queueRows();
    // Two entries, the product and then the order. The item line is not queued because a
    // cancellation leaves its quantity at 10.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].tableRef, QStringLiteral("products"));
    EXPECT_EQ(queuedPayload(queued[0])["quantity"], json(50));
    EXPECT_EQ(queued[1].tableRef, QStringLiteral("orders"));

    // A second sheet still open on the same order cannot give it back again.
    EXPECT_EQ(refusalOf(QStringLiteral("cancelled")), BranchOrderReviewService::changedElsewhere());
    EXPECT_EQ(stockOf(QStringLiteral("p-widget")), 50);
    EXPECT_EQ(queueRows().size(), 2u);
}

TEST_F(BranchOrderReviewTest, RejectingAReturnChangesOnlyTheOrder) {
    // Sending the return had moved no stock, so its rejection has nothing to undo. The branch row
    // stays at 8, and the order's new status is the single change to send.
    storePosProduct(*db, QStringLiteral("p-branch"), QStringLiteral("Widget"), 8, 0.0, kBranch);
    storeOrder(true, false);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-branch"), QStringLiteral("Widget"), 5);
    review(QStringLiteral("cancelled"));
    EXPECT_EQ(stockOf(QStringLiteral("p-branch")), 8);
    EXPECT_EQ(order().status, QStringLiteral("cancelled"));
    ASSERT_EQ(queueRows().size(), 1u);
    EXPECT_EQ(queueRows().front().tableRef, QStringLiteral("orders"));
}

// --- Refusals: nothing changes ----------------------------------------------------------

struct ReviewRefusal {
    const char* label;
    const char* status;
    // Runs after the standard rows are stored and before the comparison values are read. It can
    // turn the request into a return, set the reservation, change stock or install a trigger that
    // makes a later write fail.
    std::vector<const char*> before;  // SQL run on the standard order
    std::map<QString, qint64> quantities;
    // Compared in full. The numbers in it show what the review worked out, such as the 3 units
    // still free or the total that would pass the ceiling.
    QString message;
};

void PrintTo(const ReviewRefusal& c, std::ostream* os) { *os << c.label; }

class ReviewRefusalTest : public BranchOrderReviewTest, public ::testing::WithParamInterface<ReviewRefusal> {};

// A pending request of branch "br-2" (not reserved unless a case says so):
// Bolt 2 (main row 20 and branch copy 3: fine either way), then Widget 10
// (main row 50, branch copy 5).
TEST_P(ReviewRefusalTest, ChangesNothing) {
    // Bolt's line is stored first and could be approved by itself in most cases. When Widget then
    // fails, whatever was written for Bolt must be undone too, so the test covers the whole review
    // as one unit and not just the failing line.
    const ReviewRefusal& c = GetParam();
    storePosProduct(*db, QStringLiteral("p-bolt"), QStringLiteral("Bolt"), 20);
    storePosProduct(*db, QStringLiteral("p-bolt-copy"), QStringLiteral("Bolt"), 3, 0.0, kBranch);
    storePosProduct(*db, QStringLiteral("p-main"), QStringLiteral("Widget"), 50);
    storePosProduct(*db, QStringLiteral("p-copy"), QStringLiteral("Widget"), 5, 0.0, kBranch);
    storeOrder(false, false);
    storeItem(QStringLiteral("i0"), QStringLiteral("p-bolt"), QStringLiteral("Bolt"), 2);
    storeItem(QStringLiteral("i1"), QStringLiteral("p-main"), QStringLiteral("Widget"), 10);
    for (const char* sql : c.before) execute(QString::fromUtf8(sql));
    // Read after the case's own SQL, because several cases change the status, the reservation flag
    // or the Widget stock themselves. The review has to leave those changed values alone, not the
    // ones from the standard setup.
    const db::Order before = order();
    const qint64 mainBefore = stockOf(QStringLiteral("p-main"));
    const qint64 copyBefore = stockOf(QStringLiteral("p-copy"));

    EXPECT_EQ(refusalOf(QString::fromUtf8(c.status), c.quantities), c.message);
    const db::Order after = order();
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.stockReserved, before.stockReserved);
    // Both Bolt rows are compared with plain numbers because no case changes their quantity,
    // unlike the Widget rows.
    EXPECT_EQ(stockOf(QStringLiteral("p-bolt")), 20);
    EXPECT_EQ(stockOf(QStringLiteral("p-main")), mainBefore);
    EXPECT_EQ(stockOf(QStringLiteral("p-copy")), copyBefore);
    EXPECT_EQ(stockOf(QStringLiteral("p-bolt-copy")), 3);
    EXPECT_EQ(itemQuantity(QStringLiteral("i0")), 2);
    EXPECT_EQ(itemQuantity(QStringLiteral("i1")), 10);
    // Still two rows, so no further branch copy was left behind. The count includes a row marked
    // as deleted, as in the case where the branch copy is gone.
    EXPECT_EQ(productsNamed(QStringLiteral("Widget")).size(), 2u);
    EXPECT_TRUE(queueRows().empty());
}

// Turns the standard request into a return. It needs no WHERE clause because the test stores a
// single order.
const char* const kReturnOrder = "UPDATE orders SET is_return = 1, order_number = 'RET-1'";

// Raising a reserved 10 to 14 needs 4 more, but the main row has 3. Unreserved, the full 10 is
// needed and 9 are there. At the ceiling, 999995 + 10 = 1000005 is refused, and so is 999990 + 10
// = 1000000, so the limit lies below one million. The failing queue write hits the "orders" entry,
// which is queued last, after the stock and item changes have been made, so those must be rolled
// back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReviewRefusalTest,
    ::testing::Values(
        ReviewRefusal{"ReservedRaisedBeyondTheMainRow",
                      "completed",
                      {"UPDATE orders SET stock_reserved = 1", "UPDATE products SET quantity = 3 WHERE id = 'p-main'"},
                      {{QStringLiteral("i1"), 14}},
                      "Widget has only 3 extra in main stock."},
        ReviewRefusal{"UnreservedBeyondTheMainRow",
                      "completed",
                      {"UPDATE products SET quantity = 9 WHERE id = 'p-main'"},
                      {},
                      "Widget has only 9 extra in main stock."},
        ReviewRefusal{"ReturnOfMoreThanTheNamedRowHolds",
                      "completed",
                      {kReturnOrder, "UPDATE order_items SET product_id = 'p-copy' WHERE id = 'i1'"},
                      {},
                      "Widget has only 5 in stock. You cannot return 10."},
        ReviewRefusal{"ReturnTheBranchCopyCannotGive",
                      "completed",
                      {kReturnOrder, "UPDATE products SET quantity = 4 WHERE id = 'p-copy'"},
                      {},
                      "Widget has only 4 in stock. You cannot return 10."},
        ReviewRefusal{"ReturnWithoutBranchCopy",
                      "completed",
                      {kReturnOrder, "UPDATE products SET is_deleted = 1 WHERE id = 'p-copy'"},
                      {},
                      "Widget has only 0 in stock. You cannot return 10."},
        ReviewRefusal{"OrderCompletedElsewhere",
                      "cancelled",
                      {"UPDATE orders SET status = 'completed'"},
                      {},
                      BranchOrderReviewService::changedElsewhere()},
        ReviewRefusal{"OrderDeletedElsewhere",
                      "completed",
                      {"UPDATE orders SET is_deleted = 1"},
                      {},
                      BranchOrderReviewService::changedElsewhere()},
        ReviewRefusal{"OrderOfAnotherBusiness",
                      "completed",
                      {"UPDATE orders SET business_id = 'b2'"},
                      {},
                      BranchOrderReviewService::changedElsewhere()},
        ReviewRefusal{"ProductOfAnotherBusiness",
                      "completed",
                      {"UPDATE products SET business_id = 'b2' WHERE id = 'p-bolt'", kReturnOrder},
                      {},
                      "Bolt has only 0 in stock. You cannot return 2."},
        ReviewRefusal{"QueueWriteFails",
                      "completed",
                      {"CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                       "WHEN NEW.table_name = 'orders' BEGIN SELECT RAISE(ABORT, 'queue full'); END"},
                      {},
                      "queue full"},
        // One stock ceiling: a row the review would lift past it is refused, never cut.
        ReviewRefusal{"ReturnLiftingTheMainRowPastTheCeiling",
                      "completed",
                      {kReturnOrder, "UPDATE products SET quantity = 999995 WHERE id = 'p-main'"},
                      {},
                      kit::stockCeilingMessage(QStringLiteral("Widget"), 1'000'005)},
        ReviewRefusal{"RequestLiftingTheBranchCopyPastTheCeiling",
                      "completed",
                      {"UPDATE products SET quantity = 999992 WHERE id = 'p-copy'"},
                      {},
                      kit::stockCeilingMessage(QStringLiteral("Widget"), 1'000'002)},
        ReviewRefusal{"RejectionGivingTheReservationBackPastTheCeiling",
                      "cancelled",
                      {"UPDATE orders SET stock_reserved = 1", "UPDATE products SET quantity = 999990 WHERE id = 'p-main'"},
                      {},
                      kit::stockCeilingMessage(QStringLiteral("Widget"), 1'000'000)},
        // An approved quantity is whole units from 0 to the ceiling: fewer than
        // none would give the main row stock out of nothing.
        ReviewRefusal{"ApprovedQuantityBelowZero",
                      "completed",
                      {},
                      {{QStringLiteral("i1"), -4}},
                      BranchOrderReviewService::quantityMessage(QStringLiteral("Widget"))},
        ReviewRefusal{"ApprovedQuantityOfABarcode",
                      "completed",
                      {},
                      {{QStringLiteral("i1"), 5012345678900}},
                      BranchOrderReviewService::quantityMessage(QStringLiteral("Widget"))},
        ReviewRefusal{"NeitherApprovalNorCancellation",
                      "pending",
                      {},
                      {},
                      "A branch order can only be completed or cancelled."}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vx
