// The scrapped lines: movements first, then done scrap orders without one,
// each with its product, order and lot of the same business.
#include "services/products/scrapped_items.h"

#include "database_test.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <optional>

namespace vx {
namespace {

using test::runTask;

class ScrappedItemsTest : public test::DatabaseTest {
protected:
    // The base set-up runs first and open() follows, so db is ready for the helpers from a test's
    // first line.
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
    void product(const char* id, const char* name, const char* business = "b1") {
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, business, name)));
    }
    // The defaults make an order that gives a line: done, of type scrap, in b1. A test changes
    // only what should keep the order out. Without a completedDay no completion time is stored.
    void order(const char* id, const char* reference, const char* productId, std::optional<int> completedDay,
               const char* status = "done", const char* type = "scrap", const char* business = "b1",
               std::optional<QString> lot = std::nullopt, std::optional<QString> source = std::nullopt) {
        db::ManufacturingOrdersCompanion optional;
        optional.operationType = QString::fromLatin1(type);
        optional.status = QString::fromLatin1(status);
        optional.quantity = 4.0;
        optional.unit = QStringLiteral("Boxes");
        optional.lotRecordId = std::move(lot);
        optional.sourceLocation = std::move(source);
        if (completedDay) optional.completedAt = std::optional<QDateTime>(at(*completedDay));
        // Fixed, so that a line whose order has no completion time has a known date to fall back
        // on: 1 May.
        optional.updatedAt = at(1);
        runTask(db->insert(db->manufacturingOrders(),
                           db::ManufacturingOrdersCompanion::insert(id, business, reference, productId, optional)));
    }
    // The unit is "Pieces" where order() stores "Boxes", and tests pass quantities other than 4,
    // so a line's values tell whether they came from the movement or from its order.
    void move(const char* id, const char* orderId, const char* productId, int day, double quantity,
              std::optional<QString> lot = std::nullopt, std::optional<QString> source = std::nullopt,
              const char* business = "b1", const char* type = kFinishedProductScrap) {
        db::ManufacturingStockMovesCompanion optional;
        optional.lotRecordId = std::move(lot);
        optional.sourceLocation = std::move(source);
        optional.unit = QStringLiteral("Pieces");
        optional.movedAt = at(day);
        runTask(db->insert(db->manufacturingStockMoves(),
                           db::ManufacturingStockMovesCompanion::insert(id, business, orderId, productId, type,
                                                                        quantity, optional)));
    }
    void lot(const char* id, const char* reference, const char* business = "b1") {
        runTask(db->insert(db->manufacturingRecords(),
                           db::ManufacturingRecordsCompanion::insert(id, business, "lot", reference)));
    }
    // The day must be one of May's, 1 to 31, as QDate is invalid otherwise. Rows and expectations
    // both use this function, so times compare exactly.
    static QDateTime at(int day) { return QDateTime(QDate(2025, 5, day), QTime(10, 0), Qt::UTC); }

    // Leaving the argument out signs in an administrator, while passing std::nullopt means no
    // session at all.
    std::vector<ScrapLine> load(std::optional<AppSession> session = test::anAdmin().build()) {
        return runTask(loadScrappedItems(*db, std::move(session)));
    }
    // Names each line by the row it came from: a movement by its own id, a line without one as
    // "order " and the order's id. One comparison then checks both the choice of lines and their
    // sequence.
    static QStringList summary(const std::vector<ScrapLine>& lines) {
        QStringList out;
        for (const ScrapLine& l : lines)
            out << (l.movement ? l.movement->id : QStringLiteral("order ") + l.order.id);
        return out;
    }
};

// m2 (day 6) and m1 (day 4) come before o2 (day 9) although o2 is newer, so the two groups are
// sorted apart and not merged by date. o1 adds no line of its own because its movements stand for
// it.
TEST_F(ScrappedItemsTest, MovementsNewestFirstThenOrdersWithoutOne) {
    product("p1", "Bread");
    product("p2", "Cake");
    lot("l1", "LOT-7");
    order("o1", "SCR-1", "p1", 3);
    order("o2", "SCR-2", "p2", 9);
    order("o3", "SCR-3", "p2", std::nullopt);  // done, no completion time: last
    order("o4", "SCR-4", "p1", 8);
    order("o5", "MO-5", "p1", 8, "done", "manufacture");  // not a scrap order
    order("o6", "SCR-6", "p1", 8, "draft");                // not done
    move("m1", "o1", "p1", 4, 2.5, QStringLiteral("l1"), QStringLiteral("Shelf A"));
    move("m2", "o1", "p1", 6, 1250);  // a second movement of the same order
    // A receipt is not a scrap movement: it gives no line and does not count as o4's movement
    // either, so o4 is still listed as an order.
    move("m3", "o4", "p1", 2, 1, std::nullopt, std::nullopt, "b1", "finished_product_receipt");

    const std::vector<ScrapLine> lines = load();
    EXPECT_EQ(summary(lines), (QStringList{"m2", "m1", "order o2", "order o4", "order o3"}));

    // This is m1: quantity, unit, shelf and date are the movement's, while reference and product
    // name are looked up through its ids.
    const ScrapLine& withLot = lines[1];
    EXPECT_EQ(withLot.order.reference, "SCR-1");
    EXPECT_EQ(withLot.product.name, "Bread");
    EXPECT_EQ(withLot.lotReference(), std::optional<QString>("LOT-7"));
    EXPECT_EQ(withLot.quantity(), 2.5);
    EXPECT_EQ(withLot.unit(), "Pieces");
    EXPECT_EQ(withLot.sourceLocation(), "Shelf A");
    EXPECT_EQ(withLot.scrappedOn(), at(4));

    // This is m2, stored with neither lot nor source, so the location falls back to "Stock".
    const ScrapLine& bare = lines[0];
    EXPECT_EQ(bare.lotReference(), std::nullopt);
    EXPECT_EQ(bare.sourceLocation(), "Stock");
    EXPECT_EQ(bare.quantity(), 1250);

    const ScrapLine& fromOrder = lines[2];
    EXPECT_EQ(fromOrder.quantity(), 4.0);
    EXPECT_EQ(fromOrder.unit(), "Boxes");
    EXPECT_EQ(fromOrder.sourceLocation(), "Stock");
    EXPECT_EQ(fromOrder.scrappedOn(), at(9));
    EXPECT_EQ(lines[4].scrappedOn(), at(1));  // its last update
}

// Several rows here point to ids that are never stored, so the test relies on the database
// accepting such references. Only o9 has its order and product in b1.
TEST_F(ScrappedItemsTest, LinesWithoutTheirRowsAreLeftOut) {
    product("p1", "Bread");
    product("px", "Other business's bread", "b2");
    order("o1", "SCR-1", "p1", 3);
    order("o2", "SCR-2", "missing", 4);       // no product: no line
    order("o3", "SCR-3", "px", 5);            // a product of another business
    move("m1", "o1", "missing", 6, 1);        // no product: no line, and o1 adds none either
    move("m2", "gone", "p1", 7, 1);           // no order: no line
    order("o9", "SCR-9", "p1", 2, "done", "scrap", "b1", QStringLiteral("lot-of-b2"), QStringLiteral("Cold room"));
    lot("lot-of-b2", "LOT-B2", "b2");

    const std::vector<ScrapLine> lines = load();
    // An assertion that stops the test, since lines[0] is read next and must exist.
    ASSERT_EQ(summary(lines), (QStringList{"order o9"}));
    EXPECT_EQ(lines[0].lotReference(), std::nullopt);  // the lot of another business is not read
    EXPECT_EQ(lines[0].sourceLocation(), "Cold room");
}

TEST_F(ScrappedItemsTest, OnlyTheSessionsBusiness) {
    product("p1", "Bread");
    product("q1", "Pie", "b2");
    order("o1", "SCR-1", "p1", 3);
    order("q-o1", "SCR-B2", "q1", 3, "done", "scrap", "b2");
    // q-o1 has a movement, so the b2 session below sees q-m1 alone and not the order as well.
    move("q-m1", "q-o1", "q1", 4, 1, std::nullopt, std::nullopt, "b2");

    EXPECT_EQ(summary(load()), (QStringList{"order o1"}));
    EXPECT_EQ(summary(load(test::anAdmin().ofBusiness("b2", "Other"))), (QStringList{"q-m1"}));
    EXPECT_TRUE(load(std::nullopt).empty());
}

}  // namespace
}  // namespace vx
