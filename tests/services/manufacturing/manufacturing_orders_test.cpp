// Manufacturing orders over a real database file: the page's window with its
// filters, the references, the creation with its component lines and queue
// rows, and the row's two edits.
#include "manufacturing_fixture.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using manufacturing::ManufacturingOrders;
using manufacturing::OrderFilter;
using test::mfgTime;
using test::runTask;

class ManufacturingOrdersTest : public test::ManufacturingFixture {
protected:
    void SetUp() override {
        // The base must run first, because storeBread() needs the open database and the signed-in
        // business.
        ManufacturingFixture::SetUp();
        storeBread();
    }
    // Reads one page for business b1. An empty filter is not "everything": it keeps its default
    // operation type, manufacture.
    manufacturing::OrdersWindow window(const OrderFilter& filter, qint64 offset = 0, qint64 limit = 10) {
        return runTask(db->run([filter, offset, limit](db::Executor& ex) {
            return ManufacturingOrders::readWindow(ex, QStringLiteral("b1"), filter, offset, limit);
        }));
    }
    // Keeps the order of the page, so comparing the result also checks the sorting.
    static std::vector<std::string> references(const manufacturing::OrdersWindow& w) {
        std::vector<std::string> out;
        for (const auto& line : w.lines) out.push_back(line.order.reference.toStdString());
        return out;
    }
    QString proposed(const QString& type) { return runTask(ManufacturingOrders(container).choices(type)).proposedReference; }
    // Writes the row directly, past the checks of the service. That allows states the service
    // would refuse or can't reach in one step, such as an order for a raw material or one already
    // done, and adds nothing to the queue.
    void storeRawOrder(const QString& id, const QString& business, const QString& reference,
                       const QString& type = QStringLiteral("manufacture"), const QString& status = QStringLiteral("draft"),
                       const QString& components = QStringLiteral("pending"), const QString& product = QStringLiteral("bread"),
                       int minute = 0) {
        // Everything is captured by value, so the task doesn't depend on the caller's strings.
        // Columns left out of the insert take the defaults of the table, and the minute sets
        // created_at, which decides the place on the page.
        runTask(db->run([=](db::Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO manufacturing_orders (id, business_id, reference, product_id, "
                                      "operation_type, status, component_status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {id, business, reference, product, type, status, components, db::toSql(mfgTime(minute))});
        }));
    }
};

TEST(ManufacturingReferences, PrefixAndPadding) {
    // The type picks the prefix and the number is padded with zeros to five digits. A longer
    // number, such as 123456, is kept whole and not cut.
    EXPECT_EQ(ManufacturingOrders::referenceOf(QStringLiteral("manufacture"), 42), "MO/00042");
    EXPECT_EQ(ManufacturingOrders::referenceOf(QStringLiteral("unbuild"), 1), "UB/00001");
    EXPECT_EQ(ManufacturingOrders::referenceOf(QStringLiteral("scrap"), 123456), "SC/123456");
}

// All operation types of a business share one series of numbers; the prefix plays no part in
// whether a number is taken.
TEST_F(ManufacturingOrdersTest, TheReferenceIsTheFirstFreeNumberOfTheBusiness) {
    EXPECT_EQ(proposed(QStringLiteral("manufacture")), "MO/00001");
    storeRawOrder(QStringLiteral("o1"), QStringLiteral("b1"), QStringLiteral("MO/00001"));
    storeRawOrder(QStringLiteral("o3"), QStringLiteral("b1"), QStringLiteral("SC/00003"));
    storeRawOrder(QStringLiteral("x2"), QStringLiteral("b2"), QStringLiteral("MO/00002"));  // another business
    storeRawOrder(QStringLiteral("o9"), QStringLiteral("b1"), QStringLiteral("MO/2x"));     // not a number
    // Numbers 1 and 3 are taken in b1, so the gap at 2 is offered. The other business's MO/00002
    // doesn't count, and neither does "MO/2x", whose ending isn't a number.
    EXPECT_EQ(proposed(QStringLiteral("unbuild")), "UB/00002");
    storeRawOrder(QStringLiteral("o2"), QStringLiteral("b1"), QStringLiteral("UB/00002"));
    // With 1, 2 and 3 now taken under three different prefixes, the next free number is 4.
    EXPECT_EQ(proposed(QStringLiteral("scrap")), "SC/00004");

    // A reference another order of the business carries is refused.
    EXPECT_EQ(test::refusalOf([&] { createManufacture(1, QStringLiteral(" MO/00001 ")); }),
              "Another order already has the reference MO/00001.");
}

TEST_F(ManufacturingOrdersTest, ACreatedOrderIsQueuedWithItsLinesInOneTransaction) {
    auto o = newOrder(QStringLiteral("manufacture"), QStringLiteral("bread"), 2.5, QStringLiteral(" MO/00001 "));
    // The unit of the duration is left at its default, which counts as hours: 2 x 60 gives the 120
    // minutes checked below.
    o.durationValue = 2;
    // Blank texts end differently by field: a blank next activity is stored as null, but a blank
    // source location as an empty string.
    o.nextActivity = QStringLiteral("   ");
    o.notes = QStringLiteral(" Check oven ");
    o.sourceLocation = QStringLiteral("  ");
    const auto created = create(o);
    // An ordinary manufacture order isn't completed on creation; it waits for its later steps.
    EXPECT_FALSE(created.completeNow);

    const auto row = order(created.id);
    EXPECT_EQ(row.reference, "MO/00001");
    EXPECT_EQ(row.durationMinutes, 120);  // as sent
    EXPECT_EQ(row.nextActivity, std::nullopt);
    EXPECT_EQ(row.notes, "Check oven");
    EXPECT_EQ(row.sourceLocation, "");
    EXPECT_EQ(row.unit, "Pieces");
    // The request names no schedule, so the time of creation is stored.
    EXPECT_EQ(row.scheduledAt, mfgTime());

    const auto lines = linesOf(created.id);
    // One line per bill line, the packaging cost item included. Sorted by component id, index 0 is
    // flour with 2 x 2.5 = 5 and index 2 is sugar with 0.5 x 2.5 = 1.25.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].plannedQuantity, 5.0);
    EXPECT_EQ(lines[2].plannedQuantity, 1.25);
    EXPECT_EQ(lines[0].status, "requested");

    // The order must be queued before its lines, since each line refers to it through order_id.
    // Counting from 0 works because storing the bread recipe queues nothing.
    EXPECT_EQ(queuedSince(0), (std::vector<std::string>{"create manufacturing_orders",
                                                        "create manufacturing_order_components",
                                                        "create manufacturing_order_components",
                                                        "create manufacturing_order_components"}));
    const auto payload = payloadAt(0);
    // The whole list of keys is compared, in order. Empty fields are sent as null and not left
    // out, as scrap_target_type shows.
    EXPECT_EQ(test::payloadKeysOf(payload),
              (std::vector<std::string>{"id", "business_id", "branch_id", "reference", "is_priority", "operation_type",
                                        "product_id", "scrap_target_type", "source_order_id", "lot_record_id",
                                        "source_location", "destination_location", "quantity", "unit", "status",
                                        "duration_minutes", "duration_value", "duration_unit", "next_activity",
                                        "source", "component_status", "assigned_user_id", "stock_applied",
                                        "scheduled_at", "completed_at", "notes", "created_at", "updated_at"}));
    EXPECT_EQ(payload["duration_minutes"], 120);
    EXPECT_EQ(payload["quantity"], 2.5);
    EXPECT_TRUE(payload["scrap_target_type"].is_null());
    // The first line's payload follows the order's, at index 1.
    EXPECT_EQ(test::payloadKeysOf(payloadAt(1)),
              (std::vector<std::string>{"id", "business_id", "order_id", "bom_component_id", "component_product_id",
                                        "planned_quantity", "consumed_quantity", "restored_quantity", "unit",
                                        "status", "approved_at", "created_at", "updated_at"}));
}

TEST_F(ManufacturingOrdersTest, AnInvalidOrderIsRefusedAndNothingIsStored) {
    // Each case changes a valid order in one respect, so the message can only come from that
    // change. NaN is not above, below or equal to anything, so it must fail the "above zero"
    // check, while infinity is refused by the ceiling.
    const struct {
        const char* what;
        std::function<void(manufacturing::NewOrder&)> change;
        std::string message;
    } cases[] = {
        {"blank reference", [](auto& o) { o.reference = QStringLiteral("  "); }, "Required"},
        {"blank source", [](auto& o) { o.source = QString(); }, "Required"},
        {"zero quantity", [](auto& o) { o.quantity = 0; }, "Enter a number above zero"},
        {"quantity not a number", [](auto& o) { o.quantity = std::numeric_limits<double>::quiet_NaN(); },
         "Enter a number above zero"},
        // A negative or too large quantity in the shared readers' words.
        {"negative quantity", [](auto& o) { o.quantity = -2; }, "The quantity cannot be negative"},
        {"quantity past the stock ceiling", [](auto& o) { o.quantity = 1000000; },
         "The quantity cannot be more than 999,999"},
        {"infinite quantity", [](auto& o) { o.quantity = std::numeric_limits<double>::infinity(); },
         "The quantity cannot be more than 999,999"},
        {"raw material", [](auto& o) { o.productId = QStringLiteral("flour"); },
         "Add a finished product before creating an order."},
        {"unbuild without source", [](auto& o) { o.operationType = QStringLiteral("unbuild"); },
         "Select the manufacturing order to reverse"},
        {"unbuild of an order not done",
         [](auto& o) {
             // The source order exists in this business but is still a draft, and only a finished
             // one can be reversed. It gets the same message as no source at all.
             o.operationType = QStringLiteral("unbuild");
             o.sourceOrderId = QStringLiteral("draft-order");
         },
         "Select the manufacturing order to reverse"},
        {"scrap of a batch without one",
         [](auto& o) {
             // The scrap target is a batch, but the order names none.
             o.operationType = QStringLiteral("scrap");
             o.scrapTargetType = QStringLiteral("batch");
         },
         "Select a batch"},
    };
    // Written directly, so it adds no queue row. It is the one order that the count at the end
    // expects.
    storeRawOrder(QStringLiteral("draft-order"), QStringLiteral("b1"), QStringLiteral("X/1"));
    for (const auto& c : cases) {
        // Built anew for each case so that no change carries over to the next. MO/00009 is free,
        // so the reference is never the cause of a refusal.
        auto o = newOrder(QStringLiteral("manufacture"), QStringLiteral("bread"), 1, QStringLiteral("MO/00009"));
        c.change(o);
        EXPECT_EQ(test::refusalOf([&] { create(o); }), c.message) << c.what;
    }
    // Only the draft stored by the test is left: a refused order leaves neither an order row nor a
    // queue row.
    EXPECT_EQ(runTask(db->count(db->manufacturingOrders())), 1);
    EXPECT_EQ(queueCount(), 0);
}

TEST_F(ManufacturingOrdersTest, ThePageKeepsOneTypeWithItsFiltersNewestFirst) {
    storeProduct(QStringLiteral("gone"), QStringLiteral("Gone"), 0, Kind::Finished);
    // The product is marked deleted in the table while an order still refers to it, as can happen
    // after the order was made.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("UPDATE products SET is_deleted = 1 WHERE id = 'gone'")); }));
    // The five orders are one minute apart, from 1 to 5, so newest first means c, b, a for the
    // three that belong on the page.
    storeRawOrder(QStringLiteral("a"), QStringLiteral("b1"), QStringLiteral("MO/00001"), QStringLiteral("manufacture"),
                  QStringLiteral("draft"), QStringLiteral("pending"), QStringLiteral("bread"), 1);
    storeRawOrder(QStringLiteral("b"), QStringLiteral("b1"), QStringLiteral("MO/00002"), QStringLiteral("manufacture"),
                  QStringLiteral("done"), QStringLiteral("consumed"), QStringLiteral("flour"), 2);
    storeRawOrder(QStringLiteral("c"), QStringLiteral("b1"), QStringLiteral("Batch-7"), QStringLiteral("manufacture"),
                  QStringLiteral("in_progress"), QStringLiteral("ready"), QStringLiteral("gone"), 3);
    storeRawOrder(QStringLiteral("d"), QStringLiteral("b1"), QStringLiteral("SC/00004"), QStringLiteral("scrap"),
                  QStringLiteral("draft"), QStringLiteral("pending"), QStringLiteral("bread"), 4);
    storeRawOrder(QStringLiteral("e"), QStringLiteral("b2"), QStringLiteral("MO/00005"), QStringLiteral("manufacture"),
                  QStringLiteral("draft"), QStringLiteral("pending"), QStringLiteral("bread"), 5);

    // The scrap order d is left out by its type and order e by its business. The total counts what
    // the filter matches, here 3.
    const auto all = window({});
    EXPECT_EQ(all.total, 3);
    EXPECT_EQ(references(all), (std::vector<std::string>{"Batch-7", "MO/00002", "MO/00001"}));
    // The order stays on the page even when its product name can't be shown; the name is simply
    // missing for the two lines below.
    EXPECT_EQ(all.lines[2].productName, "Bread");
    EXPECT_EQ(all.lines[1].productName, std::nullopt);  // a raw material is no finished product
    EXPECT_EQ(all.lines[0].productName, std::nullopt);  // deleted

    // Cases that don't set a type keep to manufacture orders, so SC/00004 appears only when scrap
    // is asked for. The search ignores case: "mo/" finds the MO references and "BATCH" finds
    // Batch-7.
    const struct {
        OrderFilter filter;
        std::vector<std::string> shown;
    } cases[] = {
        {{.state = QStringLiteral("done")}, {"MO/00002"}},
        {{.components = QStringLiteral("ready")}, {"Batch-7"}},
        {{.search = QStringLiteral("mo/")}, {"MO/00002", "MO/00001"}},
        {{.search = QStringLiteral("BATCH")}, {"Batch-7"}},
        {{.search = QStringLiteral("Bread")}, {}},  // only the reference is searched
        {{.search = QStringLiteral(" mo")}, {}},   // not trimmed
        {{.operationType = QStringLiteral("scrap")}, {"SC/00004"}},
        {{.operationType = QStringLiteral("unbuild")}, {}},
    };
    for (const auto& c : cases) {
        const auto w = window(c.filter);
        EXPECT_EQ(references(w), c.shown) << c.filter.search.toStdString() << c.filter.state.toStdString();
        // The total must follow the filter, or the page would offer more pages than there are
        // matches.
        EXPECT_EQ(w.total, qint64(c.shown.size()));
    }

    // Offset 1 with limit 1 gives just the middle order, while the total stays at all 3 matches,
    // because it isn't reduced by the window.
    const auto second = window({}, 1, 1);
    EXPECT_EQ(second.total, 3);
    EXPECT_EQ(references(second), (std::vector<std::string>{"MO/00002"}));
    // An offset equal to the total is past the last row and gives an empty page, not an error.
    EXPECT_TRUE(window({}, 3, 10).lines.empty());
}

TEST_F(ManufacturingOrdersTest, PriorityAndNextActivityAreWrittenWithTheirQueueRows) {
    const QString id = createManufacture(1);
    // Creating the order has already queued its own rows, so the row of the next edit lands at
    // exactly this index.
    const qint64 before = queueCount();
    runTask(ManufacturingOrders(container).setPriority(id, true, mfgTime(3)));
    EXPECT_TRUE(order(id).isPriority);
    auto payload = payloadAt(before);
    // An edit sends only its own column with the ids and the time, so it can't overwrite other
    // fields of the order with older values.
    EXPECT_EQ(test::payloadKeysOf(payload), (std::vector<std::string>{"id", "business_id", "is_priority", "updated_at"}));
    EXPECT_EQ(payload["is_priority"], true);

    runTask(ManufacturingOrders(container).setNextActivity(id, QStringLiteral("  Check quality  "), mfgTime(4)));
    EXPECT_EQ(order(id).nextActivity, "Check quality");
    // A blank text clears the activity: it is trimmed to nothing and stored as null.
    runTask(ManufacturingOrders(container).setNextActivity(id, QStringLiteral("   "), mfgTime(5)));
    EXPECT_EQ(order(id).nextActivity, std::nullopt);
    payload = payloadAt(queueCount() - 1);
    EXPECT_EQ(test::payloadKeysOf(payload),
              (std::vector<std::string>{"id", "business_id", "next_activity", "updated_at"}));
    // The key is sent with null instead of being left out; otherwise a receiver couldn't tell a
    // cleared activity from an unchanged one.
    EXPECT_TRUE(payload["next_activity"].is_null());
    // Three edits, one queue row each.
    EXPECT_EQ(queueCount(), before + 3);
}

TEST_F(ManufacturingOrdersTest, TheDialogOffersDoneManufactureOrdersAndBatches) {
    // The only order that is both done and of type manufacture. The draft below must not be
    // offered as a source.
    storeRawOrder(QStringLiteral("done1"), QStringLiteral("b1"), QStringLiteral("MO/00001"), QStringLiteral("manufacture"),
                  QStringLiteral("done"), QStringLiteral("consumed"));
    storeRawOrder(QStringLiteral("draft1"), QStringLiteral("b1"), QStringLiteral("MO/00002"));
    test::aUser().insertInto(*db);
    test::aUser().id(QStringLiteral("u2")).email(QStringLiteral("x@acme.test")).named(QStringLiteral("Bob")).role(QStringLiteral("manager")).insertInto(*db);
    const auto choices = runTask(ManufacturingOrders(container).choices(QStringLiteral("unbuild")));
    // An unbuild reverses a finished order, so the draft is missing from the list although it is
    // for the same product.
    ASSERT_EQ(choices.sourceOrders.size(), 1u);
    EXPECT_EQ(choices.sourceOrders[0].reference, "MO/00001");
    EXPECT_EQ(choices.sourceOrders[0].productName, "Bread");
    ASSERT_EQ(choices.users.size(), 2u);
    EXPECT_EQ(choices.users[0].name, "Ann Okello");
    EXPECT_EQ(choices.users[1].role, "manager");
    // Both stored orders use up their numbers, whatever their state, so the proposal is 3 under
    // the unbuild prefix.
    EXPECT_EQ(choices.proposedReference, "UB/00003");
    // A manufacture order reverses nothing, so its list of source orders is empty although a
    // finished order is stored.
    EXPECT_TRUE(runTask(ManufacturingOrders(container).choices(QStringLiteral("manufacture"))).sourceOrders.empty());
}

}  // namespace
}  // namespace vx
