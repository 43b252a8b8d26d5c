// Every manufacturing step that moves stock or changes an order, a bill, a
// record or a setting, taken by someone signed in without the right to
// manage manufacturing: each is refused in the same words and changes no row.
#include "services/manufacturing/manufacturing_catalogue.h"
#include "services/manufacturing/manufacturing_records.h"
#include "services/manufacturing/manufacturing_settings.h"

#include "manufacturing_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace vx {
namespace {

using manufacturing::ManufacturingStock;
using test::mfgTime;
using test::runTask;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class ManufacturingRightsTest : public test::ManufacturingFixture {};

// Everything the steps need is stored first, while the signed-in user still has the right. Then
// the user is changed, and each step is tried against those rows.
TEST_F(ManufacturingRightsTest, EveryStepWithoutTheRightIsRefusedAndChangesNothing) {
    // An administrator's day so far: orders of every kind and state, a bill,
    // a batch and a setting.
    storeBread();
    const QString draft = createManufacture(2, QStringLiteral("MO/00001"));
    const QString applied = createManufacture(3, QStringLiteral("MO/00002"));
    // The later steps need an order whose stock has really moved, so the test stops here if the
    // completion did not apply.
    ASSERT_TRUE(complete(applied).applied);
    // The unbuild order names the completed order as its source, so it has something to take
    // apart.
    auto unbuildOrder = newOrder(QStringLiteral("unbuild"), QStringLiteral("bread"), 1, QStringLiteral("UB/00003"));
    unbuildOrder.sourceOrderId = applied;
    const QString unbuild = create(unbuildOrder).id;
    const QString scrap = create(newOrder(QStringLiteral("scrap"), QStringLiteral("bread"), 1, QStringLiteral("SC/00004"))).id;
    // This service and the settings service below are built before the user changes and used again
    // afterwards. They must therefore judge the right at each call, not keep the answer from when
    // they were built.
    mfg::ManufacturingRecords records(container);
    const QString batch = runTask(records.add(
        mfg::NewRecord{.type = QString::fromLatin1(mfg::kLotsRecord), .reference = QStringLiteral("LOT-1"),
                       .quantity = Money::fromWhole(3), .unit = QStringLiteral("Kg"), .status = QStringLiteral("draft")},
        mfgTime(12)));
    mfg::ManufacturingSettingsService settings(container);
    runTask(settings.save(QStringLiteral("default_unit"), QStringLiteral("Kg"), mfgTime(13)));

    // From here on, every call is made as an employee without the right to manage manufacturing.
    signIn(test::anEmployee());
    mfg::ManufacturingCatalogue catalogue(container);
    manufacturing::ManufacturingOrders orders(container);
    ManufacturingStock engine(container);
    // Later than the times used for the batch and the setting above, so the steps come after them
    // in time as well.
    const QDateTime at = mfgTime(30);
    // The calls are only stored here and run in the loop below. They capture by reference, so the
    // services and ids above must outlive the list. The steps on existing rows use the orders,
    // bill line, batch and setting stored earlier, so that the missing right, not a missing row,
    // is the reason for the refusal. Bags are tried on an order before and after its stock was
    // applied.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"approve a manufacture order", [&] { runTask(engine.approve(draft, at)); }},
        {"complete a manufacture order", [&] { runTask(engine.complete(draft, at)); }},
        {"complete an unbuild order", [&] { runTask(engine.complete(unbuild, at)); }},
        {"complete a scrap order", [&] { runTask(engine.complete(scrap, at)); }},
        {"change the bags of an order not applied", [&] { runTask(engine.adjustBags(draft, 5, at)); }},
        {"change the bags of an applied order", [&] { runTask(engine.adjustBags(applied, 5, at)); }},
        {"create an order",
         [&] {
             runTask(orders.create(newOrder(QStringLiteral("manufacture"), QStringLiteral("bread"), 1,
                                            QStringLiteral("MO/00009")),
                                   at));
         }},
        {"mark an order as priority", [&] { runTask(orders.setPriority(draft, true, at)); }},
        {"set an order's next activity", [&] { runTask(orders.setNextActivity(draft, QStringLiteral("Bake"), at)); }},
        {"add a finished product", [&] { runTask(catalogue.addFinishedProduct({.name = QStringLiteral("Cake")}, at)); }},
        {"add a bill's line",
         [&] {
             runTask(catalogue.addComponent({.finishedProductId = QStringLiteral("bread"),
                                             .materialId = QStringLiteral("flour"),
                                             .quantity = Money::fromWhole(1),
                                             .unit = QStringLiteral("Kg")},
                                            at));
         }},
        {"add a bill's cost item",
         [&] {
             runTask(catalogue.addMiscellaneous({.finishedProductId = QStringLiteral("bread"),
                                                 .name = QStringLiteral("Gas"),
                                                 .quantity = Money::fromWhole(1),
                                                 .unit = QStringLiteral("Pieces")},
                                                at));
         }},
        {"change a bill's line", [&] { runTask(catalogue.changeLineQuantity(QStringLiteral("bom-flour"), Money::fromWhole(3), at)); }},
        {"remove a bill's line", [&] { runTask(catalogue.removeLine(QStringLiteral("bom-flour"))); }},
        {"add a record",
         [&] {
             runTask(records.add(mfg::NewRecord{.type = QString::fromLatin1(mfg::kLotsRecord),
                                                .reference = QStringLiteral("LOT-2"),
                                                .status = QStringLiteral("draft")},
                                 at));
         }},
        {"remove a record", [&] { runTask(records.remove(batch)); }},
        {"save a setting", [&] { runTask(settings.save(QStringLiteral("default_unit"), QStringLiteral("Bags"), at)); }},
    };
    // Taken after the preparation and the change of user, so neither shows up as a difference.
    const std::vector<std::string> before = everyRow();
    for (const auto& [step, call] : steps) {
        // Names the step in a failure message, since all steps share the same two checks.
        SCOPED_TRACE(step);
        EXPECT_EQ(test::refusalOf(call), "You do not have permission to manage manufacturing.");
        // Compared after each step instead of once at the end, so the first failure names the step
        // that wrote something. The snapshot is not renewed, so one unwanted write also makes the
        // steps after it fail.
        EXPECT_EQ(everyRow(), before);
    }
    // A refused step must not leave its order marked as running. Both orders were the target of
    // refused stock steps above, so both are asked about.
    EXPECT_FALSE(ManufacturingStock(container).isRunning(draft));
    EXPECT_FALSE(ManufacturingStock(container).isRunning(applied));
}

}  // namespace
}  // namespace vx
