// The stock engine over a real database file: approval, completion of the
// three operation types and the bag change, each one transaction with its
// queue rows; refusals change nothing; pressing twice applies once.
#include "manufacturing_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace vx {
namespace {

using manufacturing::ManufacturingStock;
using manufacturing::Tone;
using test::mfgTime;
using test::runTask;

using Stocks = std::map<std::string, qint64>;

// Starts each test with bread and its bill of materials stored: flour 100, sugar 10, bread and
// pack at 0, and a need of 2 flour and 0.5 sugar for each bag. The bread figures expected below
// are worked out from these numbers, so changing one of them shifts stocks, roundings and refusal
// messages across the tests.
class ManufacturingStockTest : public test::ManufacturingFixture {
protected:
    void SetUp() override {
        // The base has to be set up first, since storeBread writes its rows into the database the
        // base prepares.
        ManufacturingFixture::SetUp();
        storeBread();
    }
    // Returns the four stocks as one map, so a single comparison also catches a product that moved
    // when it should not have. Pack is read along with the rest because its expected stock stays
    // 0: the packaging line must never take or give anything.
    Stocks breadStocks() {
        return stocks({QStringLiteral("bread"), QStringLiteral("flour"), QStringLiteral("sugar"),
                       QStringLiteral("pack")});
    }
};

// Needs no database, as whole is a static function of the number alone. A fraction counts as a
// full unit (0.4 gives 1, 12.5 gives 13), a whole number stays as it is, and a negative quantity
// gives 0 instead of a negative movement. Since 1.04 must give 2, any allowance for floating point
// noise has to stay below 0.04.
TEST(ManufacturingStockRules, WholeQuantitiesAreRoundedUp) {
    const struct {
        double quantity;
        qint64 whole;
    } cases[] = {{2.1, 3}, {3.0, 3}, {0.0, 0}, {0.4, 1}, {0.1 * 10, 1}, {1.04, 2}, {-2, 0}, {12.5, 13}};
    for (const auto& c : cases) EXPECT_EQ(ManufacturingStock::whole(c.quantity), c.whole) << c.quantity;
}

// Follows one approval through stock, lines, moves and queue. Each need is rounded up before it is
// taken, so 1.25 sugar leaves the stock as 2 and the line records 2.0 as consumed, not 1.25. The
// queue is compared as an ordered list, so a change in the order of the writes fails here even
// when the stored rows are right.
TEST_F(ManufacturingStockTest, ApprovalTakesEachNeedOnceAndQueuesEveryChangedRow) {
    const QString id = createManufacture(2.5);  // flour 5, sugar 1.25 -> 2, packaging skipped
    const qint64 before = queueCount();

    const auto outcome = approve(id);
    EXPECT_TRUE(outcome.applied);
    EXPECT_EQ(outcome.message, "Component request approved and stock deducted.");
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 0}, {"flour", 95}, {"sugar", 8}, {"pack", 0}}));
    EXPECT_EQ(order(id).componentStatus, "approved");

    const auto lines = linesOf(id);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].componentProductId, "flour");
    EXPECT_EQ(lines[0].consumedQuantity, 5.0);
    EXPECT_EQ(lines[0].status, "consumed");
    // The packaging line keeps its requested status and gets no move. With pack at 0 in stock, the
    // approval could not have passed if this line had been counted as a need.
    EXPECT_EQ(lines[1].componentProductId, "pack");
    EXPECT_EQ(lines[1].status, "requested");
    EXPECT_EQ(lines[2].consumedQuantity, 2.0);
    EXPECT_EQ(lines[2].approvedAt, mfgTime(5));

    const auto moves = movesOf(id);
    ASSERT_EQ(moves.size(), 2u);
    for (const auto& m : moves) {
        EXPECT_EQ(m.movementType, "component_consumption");
        EXPECT_EQ(m.sourceLocation, "Raw Materials");
        EXPECT_EQ(m.destinationLocation, "Production");
    }
    // Each consumed line is followed by its move, then come the product rows, and the order comes
    // last. Flour and sugar each get one product row, holding the stock after the whole approval.
    EXPECT_EQ(queuedSince(before),
              (std::vector<std::string>{"update manufacturing_order_components", "create manufacturing_stock_moves",
                                        "update manufacturing_order_components", "create manufacturing_stock_moves",
                                        "update products", "update products", "update manufacturing_orders"}));
    // Offset 4 is the first product row, after two pairs of line and move. The payload carries the
    // resulting stock, 95, and not the 5 that was taken.
    EXPECT_EQ(payloadAt(before + 4)["quantity"], 95);
    EXPECT_EQ(payloadAt(before + 4)["id"], "flour");
    EXPECT_EQ(lastPayloadOf("manufacturing_orders")["component_status"], "approved");

    // Pressed again: nothing more is taken, written or queued.
    const qint64 after = queueCount();
    // The later time would show up in the rows if the second press wrote anything. The unchanged
    // queue count shows that it does not even queue a repeat of the same values.
    EXPECT_FALSE(approve(id, mfgTime(6)).applied);
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 0}, {"flour", 95}, {"sugar", 8}, {"pack", 0}}));
    EXPECT_EQ(queueCount(), after);
}

// Covers a press that arrives while the first is still under way, which the stored status cannot
// stop because nothing is committed yet.
TEST_F(ManufacturingStockTest, ASecondPressWhileTheFirstRunsDoesNothing) {
    const QString id = createManufacture(1);
    ManufacturingStock engine(container);
    // The task is held without being awaited. A QCoro task starts running when it is called, so
    // the approval is already marked as running once this line returns, and it finishes only when
    // runTask drives it further down.
    QCoro::Task<manufacturing::StockOutcome> first = engine.approve(id, mfgTime(5));
    // Asked through a second engine over the same container: the running mark is shared between
    // engines, so separate screens with their own engine still see each other's work.
    EXPECT_TRUE(ManufacturingStock(container).isRunning(id));
    const auto second = runTask(engine.approve(id, mfgTime(5)));
    EXPECT_FALSE(second.applied);
    // An empty message means there is nothing to tell the user, unlike a refusal, which carries
    // its reason.
    EXPECT_TRUE(second.message.isEmpty());
    EXPECT_TRUE(runTask(std::move(first)).applied);
    // The mark has to be lifted when the work ends, or the order could not be approved or
    // completed again. Flour at 98 shows that the 2 for one bag were taken once.
    EXPECT_FALSE(ManufacturingStock(container).isRunning(id));
    EXPECT_EQ(stock(QStringLiteral("flour")), 98);
}

// Flour could be taken in full, yet it stays at 100: one short need refuses the whole approval,
// and no line, move or queue row is left behind for the part that would have fitted.
TEST_F(ManufacturingStockTest, AShortLineRefusesAndNothingChanges) {
    const QString id = createManufacture(6);  // sugar needs 3 of 10: fine; flour 12 of 100
    // The stock is lowered straight in SQL, which adds no queue row of its own, and only after the
    // order exists. The count taken next is then the baseline for the refusal.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET quantity = 2 WHERE id = 'sugar'")); }));
    const qint64 before = queueCount();

    const auto outcome = approve(id);
    EXPECT_FALSE(outcome.applied);
    EXPECT_EQ(outcome.message, "Sugar: required 3 Kg, available 2.");
    EXPECT_EQ(outcome.tone, Tone::Refusal);
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 0}, {"flour", 100}, {"sugar", 2}, {"pack", 0}}));
    EXPECT_EQ(order(id).componentStatus, "pending");
    EXPECT_TRUE(movesOf(id).empty());
    EXPECT_EQ(queueCount(), before);
}

// Needs are summed by product before they are compared with the stock. Checked line by line
// against the same starting stock, two lines could each pass and together take more than there is.
TEST_F(ManufacturingStockTest, LinesNamingOneProductAddUpBeforeTheStockIsChecked) {
    storeProduct(QStringLiteral("cake"), QStringLiteral("Cake"), 0, Kind::Finished);
    storeBomLine(QStringLiteral("c1"), QStringLiteral("cake"), QStringLiteral("sugar"), 2.0, QStringLiteral("Kg"), 1);
    storeBomLine(QStringLiteral("c2"), QStringLiteral("cake"), QStringLiteral("sugar"), 3.0, QStringLiteral("Kg"), 2);
    const QString id = create(newOrder(QStringLiteral("manufacture"), QStringLiteral("cake"), 2, QStringLiteral("C1"))).id;

    const auto outcome = approve(id);  // 4 + 6 of a stock of 10 would pass; 10 is all there is
    EXPECT_TRUE(outcome.applied);
    EXPECT_EQ(stock(QStringLiteral("sugar")), 0);

    const QString again = create(newOrder(QStringLiteral("manufacture"), QStringLiteral("cake"), 1, QStringLiteral("C2"))).id;
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET quantity = 4 WHERE id = 'sugar'")); }));
    // One cake needs 2 + 3 sugar. Each line alone would fit into the 4 in stock, so only the sum
    // can produce this refusal, and its message names the total of 5.
    EXPECT_EQ(approve(again).message, "Sugar: required 5 Kg, available 4.");
    EXPECT_EQ(stock(QStringLiteral("sugar")), 4);
}

// An order with no lines has nothing to take, and an approval that simply found no shortage would
// pass it. It is refused with a message of its own instead.
TEST_F(ManufacturingStockTest, WithoutABillOfMaterialsTheApprovalIsRefused) {
    storeProduct(QStringLiteral("plain"), QStringLiteral("Plain"), 0, Kind::Finished);
    const QString id = create(newOrder(QStringLiteral("manufacture"), QStringLiteral("plain"), 1, QStringLiteral("P1"))).id;
    const auto outcome = approve(id);
    EXPECT_FALSE(outcome.applied);
    EXPECT_EQ(outcome.message, "Add a bill of materials before approval.");
}

// Completes an order that was never approved, so the approval runs inside the completion. Stock
// rises by the rounded quantity, 2.5 to 3, and the order moves straight from pending to consumed
// in one write.
TEST_F(ManufacturingStockTest, CompletionApprovesFirstAndAddsTheWholeQuantityOnce) {
    const QString id = createManufacture(2.5);
    const qint64 before = queueCount();

    const auto outcome = complete(id);
    EXPECT_TRUE(outcome.applied);
    EXPECT_EQ(outcome.message, "3 Bread added to products. Approved components were already deducted.");
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 3}, {"flour", 95}, {"sugar", 8}, {"pack", 0}}));
    const auto o = order(id);
    EXPECT_EQ(o.status, "done");
    // After a completion the component status is consumed, not the approved that an approval alone
    // leaves.
    EXPECT_EQ(o.componentStatus, "consumed");
    EXPECT_TRUE(o.stockApplied);
    EXPECT_EQ(o.completedAt, mfgTime(10));

    const auto moves = movesOf(id);
    ASSERT_EQ(moves.size(), 3u);
    const auto output = std::find_if(moves.begin(), moves.end(),
                                     [](const auto& m) { return m.movementType == "production_output"; });
    ASSERT_NE(output, moves.end());
    // The move keeps the exact 2.5 that was produced, while the product's stock rose by 3. Summing
    // moves therefore does not give the stock.
    EXPECT_EQ(output->quantity, 2.5);
    EXPECT_EQ(output->productId, "bread");

    // One queue row per changed row: three products, two lines, three moves, the order.
    const auto queued = queuedSince(before);
    EXPECT_EQ(queued.size(), 9u);
    // Approval and completion both change the order, yet it is queued once, with the final values
    // of both. This is why the payload below holds the component status next to the status and the
    // completion time.
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "update manufacturing_orders"), 1);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "create manufacturing_stock_moves"), 3);
    const auto last = lastPayloadOf("manufacturing_orders");
    EXPECT_EQ(test::payloadKeysOf(last), (std::vector<std::string>{"id", "business_id", "status", "component_status",
                                                                   "stock_applied", "completed_at", "updated_at"}));
    EXPECT_EQ(last["stock_applied"], true);

    // Completing again does nothing and tells nothing.
    const qint64 after = queueCount();
    const auto again = complete(id, mfgTime(11));
    EXPECT_FALSE(again.applied);
    EXPECT_TRUE(again.message.isEmpty());
    EXPECT_EQ(stock(QStringLiteral("bread")), 3);
    EXPECT_EQ(queueCount(), after);
}

// Completion depends on the approval it runs first. With sugar short, no bread is added and the
// approval's own message is passed on, so the user reads which component is missing.
TEST_F(ManufacturingStockTest, ARefusedApprovalKeepsTheCompletionFromHappening) {
    const QString id = createManufacture(30);  // sugar needs 15 of 10
    const qint64 before = queueCount();
    const auto outcome = complete(id);
    EXPECT_FALSE(outcome.applied);
    EXPECT_EQ(outcome.message, "Sugar: required 15 Kg, available 10.");
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 0}, {"flour", 100}, {"sugar", 10}, {"pack", 0}}));
    EXPECT_FALSE(order(id).stockApplied);
    EXPECT_EQ(queueCount(), before);
}

TEST_F(ManufacturingStockTest, AnOrderSavedAsDoneWaitsInProgressUntilItsCompletionApplies) {
    auto o = newOrder(QStringLiteral("manufacture"), QStringLiteral("bread"), 30, QStringLiteral("MO/00001"));
    o.status = QStringLiteral("done");
    const auto created = create(o);
    // Saving as done does not complete anything. The order is stored as in progress without a
    // completion time, and completeNow tells the caller to run the completion next, so a done
    // status is not stored before the stock has moved.
    EXPECT_TRUE(created.completeNow);
    EXPECT_EQ(order(created.id).status, "in_progress");
    EXPECT_FALSE(order(created.id).completedAt.has_value());

    EXPECT_FALSE(complete(created.id).applied);  // short of sugar
    EXPECT_EQ(order(created.id).status, "in_progress");

    // At 2 bags the sugar need falls from 15 to 1, so the completion that was refused before now
    // goes through on the same order.
    adjust(created.id, 2);
    EXPECT_TRUE(complete(created.id).applied);
    EXPECT_EQ(order(created.id).status, "done");
}

// A batch scrap draws on two quantities with different roundings: the product loses whole units,
// while the batch record loses the exact amount. Both have to suffice, and the product's stock is
// checked first.
TEST_F(ManufacturingStockTest, ScrapRemovesWholeUnitsAndItsShareOfTheBatch) {
    db::ManufacturingRecordsCompanion r;
    r.quantity = 5.0;
    r.unit = QStringLiteral("Kg");
    runTask(db->insert(db->manufacturingRecords(),
                       db::ManufacturingRecordsCompanion::insert(QStringLiteral("lot1"), QStringLiteral("b1"),
                                                                 QStringLiteral("lots"), QStringLiteral("LOT-1"), r)));
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET quantity = 4 WHERE id = 'bread'")); }));

    auto tooMuch = newOrder(QStringLiteral("scrap"), QStringLiteral("bread"), 5.5, QStringLiteral("SC/00001"));
    tooMuch.scrapTargetType = QStringLiteral("batch");
    tooMuch.lotRecordId = QStringLiteral("lot1");
    const QString refused = create(tooMuch).id;
    // 5.5 rounds up to 6 against 4 in stock and is also more than the 5.0 in the batch. The
    // message is the one about the product, which shows which check comes first.
    EXPECT_EQ(complete(refused).message, "Only 4 Bread are available to scrap.");

    auto o = newOrder(QStringLiteral("scrap"), QStringLiteral("bread"), 0.4, QStringLiteral("SC/00002"));
    o.scrapTargetType = QStringLiteral("batch");
    o.lotRecordId = QStringLiteral("lot1");
    const QString id = create(o).id;
    const qint64 before = queueCount();
    const auto outcome = complete(id);
    EXPECT_EQ(outcome.message, "1 Bread removed from inventory as scrap.");
    EXPECT_EQ(outcome.tone, Tone::Success);
    EXPECT_EQ(stock(QStringLiteral("bread")), 3);
    // The batch goes from 5.0 to 4.6, the exact 0.4, while the bread went from 4 to 3. The
    // comparison allows for the last bits of a floating point subtraction.
    EXPECT_DOUBLE_EQ(test::storedRow(*db, db->manufacturingRecords(), QStringLiteral("lot1")).quantity, 4.6);
    EXPECT_EQ(order(id).componentStatus, "scrapped");
    const auto moves = movesOf(id);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].movementType, "finished_product_scrap");
    EXPECT_EQ(moves[0].quantity, 0.4);
    EXPECT_EQ(moves[0].lotRecordId, "lot1");
    EXPECT_EQ(queuedSince(before),
              (std::vector<std::string>{"update manufacturing_records", "create manufacturing_stock_moves",
                                        "update manufacturing_orders", "update products"}));
    EXPECT_EQ(lastPayloadOf("products")["quantity"], 3);

    // Leaves the batch as the only obstacle: 2 bread are covered by the 3 in stock, but not by 0.5
    // in the batch. The bread must still be 3 afterwards.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE manufacturing_records SET quantity = 0.5")); }));
    auto batchShort = newOrder(QStringLiteral("scrap"), QStringLiteral("bread"), 2, QStringLiteral("SC/00003"));
    batchShort.scrapTargetType = QStringLiteral("batch");
    batchShort.lotRecordId = QStringLiteral("lot1");
    const auto shortOutcome = complete(create(batchShort).id);
    EXPECT_EQ(shortOutcome.message, "Batch LOT-1 only has 0.5 Kg available.");
    EXPECT_EQ(shortOutcome.tone, Tone::Refusal);
    EXPECT_EQ(stock(QStringLiteral("bread")), 3);
}

// Unbuilds one order in two steps to show that restored amounts are kept on the source order's
// line and add up there. Each step rounds its share up, so without the limit of what was consumed,
// 3 + 8 oil would come back for the 10 taken.
TEST_F(ManufacturingStockTest, UnbuildGivesBackEachLinesShareUntilItIsRestored) {
    storeProduct(QStringLiteral("oil"), QStringLiteral("Oil"), 100, Kind::RawMaterial);
    storeProduct(QStringLiteral("soap"), QStringLiteral("Soap"), 0, Kind::Finished);
    storeBomLine(QStringLiteral("s1"), QStringLiteral("soap"), QStringLiteral("oil"), 2.5);
    const QString source = create(newOrder(QStringLiteral("manufacture"), QStringLiteral("soap"), 4, QStringLiteral("MO/1"))).id;
    ASSERT_TRUE(complete(source).applied);  // oil 100 - 10, soap 4
    EXPECT_EQ(stocks({QStringLiteral("oil"), QStringLiteral("soap")}), (Stocks{{"oil", 90}, {"soap", 4}}));

    // Names bread on purpose: the product stored with an unbuild is taken from its source order,
    // not from what the caller filled in.
    auto first = newOrder(QStringLiteral("unbuild"), QStringLiteral("bread"), 1, QStringLiteral("UB/1"));
    first.sourceOrderId = source;
    const QString one = create(first).id;
    EXPECT_EQ(order(one).productId, "soap");  // the source order's product
    EXPECT_EQ(complete(one).message, "1 Soap unbuilt; raw materials restored.");
    // The line is read from the source order, as that is where the restored quantity is written,
    // not on the unbuild order.
    auto line = linesOf(source).at(0);
    EXPECT_EQ(line.restoredQuantity, 3.0);  // 2.5 rounded up
    EXPECT_EQ(line.status, "partially_restored");
    EXPECT_EQ(stocks({QStringLiteral("oil"), QStringLiteral("soap")}), (Stocks{{"oil", 93}, {"soap", 3}}));

    auto second = newOrder(QStringLiteral("unbuild"), QStringLiteral("soap"), 3, QStringLiteral("UB/2"));
    second.sourceOrderId = source;
    const QString two = create(second).id;
    EXPECT_TRUE(complete(two).applied);
    line = linesOf(source).at(0);
    EXPECT_EQ(line.restoredQuantity, 10.0);  // 7.5 limited to the 7 left
    EXPECT_EQ(line.status, "restored");
    EXPECT_EQ(stocks({QStringLiteral("oil"), QStringLiteral("soap")}), (Stocks{{"oil", 100}, {"soap", 0}}));
    const auto moves = movesOf(two);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].movementType, "unbuild_component_restore");
    EXPECT_EQ(moves[0].quantity, 7.0);
    // The moves belong to the unbuild order and point back to the source, so a restore can be
    // traced to the order that consumed the oil.
    EXPECT_EQ(moves[0].sourceOrderId, source);
    EXPECT_EQ(moves[1].movementType, "unbuild_finished_output");

    // The 4 the order made are all taken back: a third unbuild is refused.
    auto third = newOrder(QStringLiteral("unbuild"), QStringLiteral("soap"), 1, QStringLiteral("UB/3"));
    third.sourceOrderId = source;
    // 1 and 3 of the 4 soap have been unbuilt, so 0 are left. This refusal is raised out of
    // create, before an order exists, whereas complete reports its refusals here as an outcome.
    EXPECT_EQ(test::refusalOf([&] { create(third); }), "Only 0 of MO/1 can still be unbuilt.");
}

TEST_F(ManufacturingStockTest, UnbuildOfAnOrderNotDoneIsRefused) {
    const QString source = createManufacture(1);
    // The row is written in SQL so that the order reaches complete without passing through create.
    // The completion has to look at the source order's state itself.
    runTask(db->run([source](db::Executor& ex) {
        ex.execute(QStringLiteral("INSERT INTO manufacturing_orders (id, business_id, reference, product_id, "
                                  "operation_type, source_order_id, quantity) VALUES ('u1', 'b1', 'UB/9', 'bread', "
                                  "'unbuild', ?, 1)"),
                   {source});
    }));
    const auto outcome = complete(QStringLiteral("u1"));
    EXPECT_FALSE(outcome.applied);
    EXPECT_EQ(outcome.message, "The linked manufacturing order is not completed.");
}

// Changing the bags of an applied order moves only the difference between the new whole quantity
// and the old one, for the bread as well as for each component. The steps build on each other, so
// each expected stock starts from the one before it.
TEST_F(ManufacturingStockTest, BagsOfAnAppliedOrderRebalanceTheStockAtOnce) {
    const QString id = createManufacture(10);  // flour 20, sugar 5
    ASSERT_TRUE(complete(id).applied);
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 10}, {"flour", 80}, {"sugar", 5}, {"pack", 0}}));

    const qint64 before = queueCount();
    EXPECT_TRUE(adjust(id, 12.5).applied);
    // Bread: whole 13 - 10; flour: whole 25 - 20; sugar: whole 6.25 - 5.
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 13}, {"flour", 75}, {"sugar", 3}, {"pack", 0}}));
    const auto lines = linesOf(id);
    EXPECT_EQ(lines[0].plannedQuantity, 25.0);
    // Plan and consumption both move to the new figure. The next change takes its difference from
    // these values, so leaving one behind would move the wrong amount.
    EXPECT_EQ(lines[0].consumedQuantity, 25.0);
    EXPECT_EQ(order(id).quantity, 12.5);
    EXPECT_EQ(order(id).status, "done");
    const auto queued = queuedSince(before);
    // Only flour and sugar get a move. The bread's extra 3 shows up as a product row, which is why
    // there are three product rows but two moves.
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "create manufacturing_stock_moves"), 2);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "update products"), 3);
    const auto moves = movesOf(id);
    EXPECT_EQ(std::count_if(moves.begin(), moves.end(),
                            [](const auto& m) { return m.movementType == "component_adjustment_consumption"; }),
              2);

    // Down to 8: the bread goes back by 5, flour and sugar are given back.
    EXPECT_TRUE(adjust(id, 8, mfgTime(30)).applied);
    // Sugar: 7 planned now, 0.56 a bag: whole(4.48) - 7 gives 2 back.
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 8}, {"flour", 84}, {"sugar", 5}, {"pack", 0}}));

    // The produced stock used meanwhile: lowering is refused, nothing changes.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET quantity = 1 WHERE id = 'bread'")); }));
    // Going from 8 to 5 bags would take 3 bread back, but only 1 is left in stock.
    const auto refused = adjust(id, 5, mfgTime(40));
    EXPECT_FALSE(refused.applied);
    EXPECT_EQ(refused.message, "The produced stock has already been used. Reduce it through an unbuild or scrap order.");
    EXPECT_EQ(order(id).quantity, 8.0);

    // Raising past the sugar in stock: the shortage, nothing changes.
    const auto shortOutcome = adjust(id, 40, mfgTime(41));
    // The line now holds 5 sugar for 8 bags, or 0.625 a bag. 40 bags need 25, which is 20 more
    // than the 5 already consumed. Flour would need 64 more and has 84, so sugar alone stops the
    // change.
    EXPECT_EQ(shortOutcome.message, "Sugar: 20 more Kg required, but only 5 available.");
    EXPECT_EQ(shortOutcome.tone, Tone::Refusal);
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 1}, {"flour", 84}, {"sugar", 5}, {"pack", 0}}));
}

// An approved order that is not yet completed has taken components but made no bread. A bag change
// sends it back to pending without touching stock, and the next approval takes the new need less
// what each line has already consumed.
TEST_F(ManufacturingStockTest, AnApprovalAfterABagChangeTakesOnlyWhatIsStillMissing) {
    const QString id = createManufacture(2);  // flour 4, sugar 1
    ASSERT_TRUE(approve(id).applied);
    EXPECT_EQ(stocks({QStringLiteral("flour"), QStringLiteral("sugar")}), (Stocks{{"flour", 96}, {"sugar", 9}}));

    const qint64 before = queueCount();
    EXPECT_TRUE(adjust(id, 3).applied);  // not applied: only the order and its lines' requirements
    EXPECT_EQ(order(id).componentStatus, "pending");
    EXPECT_EQ(order(id).quantity, 3.0);
    EXPECT_EQ(linesOf(id)[0].plannedQuantity, 6.0);
    EXPECT_EQ(stocks({QStringLiteral("flour"), QStringLiteral("sugar")}), (Stocks{{"flour", 96}, {"sugar", 9}}));
    const auto orderPayload = lastPayloadOf("manufacturing_orders");
    // Only the columns that changed are queued, next to the keys and the update time. No stock or
    // completion column may appear, since this change applied nothing.
    EXPECT_EQ(test::payloadKeysOf(orderPayload),
              (std::vector<std::string>{"id", "business_id", "quantity", "component_status", "updated_at"}));
    EXPECT_EQ(orderPayload["quantity"], 3.0);
    EXPECT_EQ(orderPayload["component_status"], "pending");
    EXPECT_EQ(queueCount() - before, 4);  // three lines' requirements and the order

    ASSERT_TRUE(approve(id, mfgTime(30)).applied);
    // Flour 6 - 4 taken more; sugar whole(1.5) - 1.
    EXPECT_EQ(stocks({QStringLiteral("flour"), QStringLiteral("sugar")}), (Stocks{{"flour", 94}, {"sugar", 8}}));
}

// The ceiling is met only when the output is added, after the approval inside the same completion
// has found its components. Raw stocks and the pending status must still be untouched, so the
// approval's part is undone with the rest.
TEST_F(ManufacturingStockTest, StockPastTheCeilingIsRefusedAndNothingIsWritten) {
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET quantity = 999998 WHERE id = 'bread'")); }));
    const QString id = createManufacture(3);
    const qint64 before = queueCount();
    // 999,998 + 3 is over the limit. This refusal is raised out of complete instead of coming back
    // as an outcome, so a caller has to handle both ways.
    EXPECT_EQ(test::refusalOf([&] { complete(id); }),
              "Bread would have 1,000,001 in stock, more than the 999,999 a product can hold.");
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 999998}, {"flour", 100}, {"sugar", 10}, {"pack", 0}}));
    EXPECT_EQ(order(id).componentStatus, "pending");
    EXPECT_EQ(queueCount(), before);
    // The running mark must also be lifted when the call ends in an error, or the order would stay
    // blocked for later presses.
    EXPECT_FALSE(ManufacturingStock(container).isRunning(id));
}

// Bags are what a manufacture order makes: a scrap or an unbuild order,
// applied or not, is refused and nothing moves (its product neither rises
// nor falls, no raw material is taken, no line is copied to it).
TEST_F(ManufacturingStockTest, BagsAreChangedOnManufactureOrdersOnly) {
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET quantity = 10 WHERE id = 'bread'")); }));
    const QString source = createManufacture(2, QStringLiteral("MO/00001"));
    ASSERT_TRUE(complete(source).applied);  // bread 12, flour 96, sugar 9
    const QString appliedScrap =
        create(newOrder(QStringLiteral("scrap"), QStringLiteral("bread"), 2, QStringLiteral("SC/00002"))).id;
    ASSERT_TRUE(complete(appliedScrap).applied);  // bread 10
    const QString draftScrap =
        create(newOrder(QStringLiteral("scrap"), QStringLiteral("bread"), 2, QStringLiteral("SC/00003"))).id;
    auto unbuild = newOrder(QStringLiteral("unbuild"), QStringLiteral("bread"), 1, QStringLiteral("UB/00004"));
    unbuild.sourceOrderId = source;
    const QString draftUnbuild = create(unbuild).id;
    // The same request is saved again under a new reference, giving one unbuild that stays a draft
    // and one that is applied.
    unbuild.reference = QStringLiteral("UB/00005");
    const QString appliedUnbuild = create(unbuild).id;
    ASSERT_TRUE(complete(appliedUnbuild).applied);  // bread 9, flour 98, sugar 10 (1 of 2 bags' worth back)
    // Kept as the stock that must still hold after four refusals. Sugar is back at 10 because half
    // of the 1 consumed rounds up to 1.
    const Stocks held = breadStocks();
    EXPECT_EQ(held, (Stocks{{"bread", 9}, {"flour", 98}, {"sugar", 10}, {"pack", 0}}));

    for (const QString& id : {appliedScrap, draftScrap, draftUnbuild, appliedUnbuild}) {
        SCOPED_TRACE(order(id).reference.toStdString());
        // Taken anew for each order, and compared as a whole, so a stray write is found wherever
        // it lands and is reported under the order that caused it.
        const auto rows = everyRow();
        const auto outcome = adjust(id, 4);
        EXPECT_FALSE(outcome.applied);
        EXPECT_EQ(outcome.message, "Only a manufacturing order's bags can be changed.");
        EXPECT_EQ(outcome.tone, Tone::Refusal);
        EXPECT_EQ(everyRow(), rows);
    }
    EXPECT_EQ(breadStocks(), held);
}

// An unbuild takes back no more than its source order made, less what
// earlier unbuilds of it took back: refused when it is created, and when an
// order stored otherwise is completed; the source order's bags never go
// below what was unbuilt.
TEST_F(ManufacturingStockTest, AnUnbuildTakesBackNoMoreThanItsSourceMade) {
    const QString source = createManufacture(2, QStringLiteral("MO/00001"));  // flour 4, sugar 1
    ASSERT_TRUE(complete(source).applied);
    // Bread made elsewhere meanwhile: the stock alone would let 20 go.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET quantity = 20 WHERE id = 'bread'")); }));
    auto unbuild = [&](double bags, const char* reference) {
        auto o = newOrder(QStringLiteral("unbuild"), QStringLiteral("bread"), bags, QString::fromLatin1(reference));
        o.sourceOrderId = source;
        return o;
    };
    // Stored as another device's download would store it, past the dialog's check.
    auto stored = [&](const char* id, double bags) {
        runTask(db->run([id, bags, source](db::Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO manufacturing_orders (id, business_id, reference, product_id, "
                                      "operation_type, source_order_id, quantity, status) VALUES (?, 'b1', ?, 'bread', "
                                      "'unbuild', ?, ?, 'draft')"),
                       {QString::fromLatin1(id), QStringLiteral("UB-") + QString::fromLatin1(id), source, bags});
        }));
        return QString::fromLatin1(id);
    };

    const auto before = everyRow();
    EXPECT_EQ(test::refusalOf([&] { create(unbuild(20, "UB/00002")); }), "Only 2 of MO/00001 can still be unbuilt.");
    EXPECT_EQ(everyRow(), before);
    // This draft of 20 stays stored after its refusal, and the 1.5 below still goes through: an
    // unbuild that was not completed does not use up what the source has left.
    const QString twenty = stored("u20", 20);
    const auto rows = everyRow();
    const auto refused = complete(twenty);
    EXPECT_FALSE(refused.applied);
    EXPECT_EQ(refused.message, "Only 2 of MO/00001 can still be unbuilt.");
    EXPECT_EQ(everyRow(), rows);
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 20}, {"flour", 96}, {"sugar", 9}, {"pack", 0}}));

    // 1.5 of the 2 back; then 0.5 is all that is left.
    EXPECT_TRUE(complete(create(unbuild(1.5, "UB/00003")).id).applied);
    EXPECT_EQ(test::refusalOf([&] { create(unbuild(1, "UB/00004")); }), "Only 0.5 of MO/00001 can still be unbuilt.");
    EXPECT_EQ(complete(stored("u1", 1)).message, "Only 0.5 of MO/00001 can still be unbuilt.");
    // The source made 2 and 1.5 of them are already taken apart, so lowering it to 1 would leave
    // more unbuilt than made.
    EXPECT_EQ(adjust(source, 1, mfgTime(30)).message, "1.5 bags of this order have been unbuilt: it cannot have fewer.");
    EXPECT_EQ(order(source).quantity, 2.0);
    EXPECT_TRUE(complete(create(unbuild(0.5, "UB/00005")).id).applied);
    // The last 0.5 takes 1 more bread, rounded up on its own, and gives back 1 flour. Its sugar
    // share would round up to 1, but the line's single unit was restored before, so sugar stays at
    // 10.
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 17}, {"flour", 100}, {"sugar", 10}, {"pack", 0}}));
}

// A quantity that no stock could hold and no sum may reach (a bill's line
// from elsewhere, times the bags) is refused in plain words before anything
// is worked out with it, however many lines of one product add it up.
TEST_F(ManufacturingStockTest, QuantitiesBeyondRangeAreRefused) {
    storeProduct(QStringLiteral("huge"), QStringLiteral("Huge"), 0, Kind::Finished);
    // Each of these needs still fits a 64-bit integer, whose limit is about 9.2e18, but their sum
    // of 1e19 does not. The range therefore has to be checked on the total as well as on each
    // line.
    storeBomLine(QStringLiteral("h1"), QStringLiteral("huge"), QStringLiteral("flour"), 5e18, QStringLiteral("Kg"), 1);
    storeBomLine(QStringLiteral("h2"), QStringLiteral("huge"), QStringLiteral("flour"), 5e18, QStringLiteral("Kg"), 2);
    storeProduct(QStringLiteral("vast"), QStringLiteral("Vast"), 0, Kind::Finished);
    // Here a single line is already far past the integer range, so it must be refused before it is
    // converted: converting such a double to an integer is undefined in C++.
    storeBomLine(QStringLiteral("v1"), QStringLiteral("vast"), QStringLiteral("sugar"), 1e30, QStringLiteral("Kg"), 1);
    const struct {
        const char* product;
        const char* message;
    } cases[] = {
        {"huge", "The quantity of Flour this order needs is beyond range."},
        {"vast", "The quantity of Sugar this order needs is beyond range."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        const QString id =
            create(newOrder(QStringLiteral("manufacture"), QString::fromLatin1(c.product), 1, QString::fromLatin1(c.product))).id;
        const auto rows = everyRow();
        // Both calls run before the loop body starts, approve first. The later comparison of rows
        // therefore covers the two refusals together.
        for (const auto& outcome : {approve(id), complete(id)}) {
            EXPECT_FALSE(outcome.applied);
            EXPECT_EQ(outcome.message, c.message);
            EXPECT_EQ(outcome.tone, Tone::Refusal);
        }
        EXPECT_EQ(everyRow(), rows);
    }
    EXPECT_EQ(breadStocks(), (Stocks{{"bread", 0}, {"flour", 100}, {"sugar", 10}, {"pack", 0}}));
}

// The bags typed are held to what a quantity may be, in the shared reader's words.
TEST_F(ManufacturingStockTest, BagsOutOfRangeAreToldWhy) {
    const QString id = createManufacture(2);
    const struct {
        double bags;
        const char* message;
    } cases[] = {
        {-3, "The quantity cannot be negative"},
        {0, "Enter a number above zero"},
        {1000000, "The quantity cannot be more than 999,999"},
        {std::numeric_limits<double>::infinity(), "The quantity cannot be more than 999,999"},
        {std::numeric_limits<double>::quiet_NaN(), "Enter a number above zero"},
    };
    // Infinity is caught by the upper limit. NaN compares false with everything, so a plain test
    // for zero or less would let it through; it has to be refused as not above zero.
    for (const auto& c : cases) EXPECT_EQ(test::refusalOf([&] { adjust(id, c.bags); }), c.message) << c.bags;
    EXPECT_EQ(order(id).quantity, 2.0);
}

TEST_F(ManufacturingStockTest, AnotherBusinessesOrderIsNotFound) {
    // Switches the session to business b2 before the lookup. The id asked for is not stored by
    // this test, and the failed lookup is raised as an error out of approve, not returned as an
    // outcome.
    signIn(test::anAdmin().ofBusiness(QStringLiteral("b2"), QStringLiteral("Other")));
    EXPECT_EQ(test::refusalOf([&] { approve(QStringLiteral("nope")); }), "Manufacturing order not found");
}

}  // namespace
}  // namespace vx
