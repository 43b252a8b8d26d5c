// The manufacturing road of one device against the loopback server, as a
// production manager walks it: raw materials downloaded from the head
// office, a finished product with its bill of materials and a cost item, an
// order planned, its components approved (twice: one deduction), completed,
// its bags raised after completion, part of it unbuilt, one unit scrapped
// from a batch, and the scrap order's bags refused. After every step the stock of every product equals the table
// worked out by hand below; after every synchronisation each changed row
// reached the server exactly once, and the server holds the same stock. The
// server keeps what it received as its rows, so a download sends the
// device's changes back to it, and must give back no consumed stock.
#include "services/manufacturing/manufacturing_catalogue.h"
#include "services/manufacturing/manufacturing_orders.h"
#include "services/manufacturing/manufacturing_records.h"
#include "services/manufacturing/manufacturing_stock.h"
#include "services/sync/sync_notifier.h"

#include "data/local/tables/manufacturing_order_components_table.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/manufacturing_records_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"

#include "row_builders.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vx {
namespace {

using json = nlohmann::ordered_json;
using test::runTask;
using Stock = std::map<std::string, qint64>;

const QDateTime kMfgRoadStart(QDate(2026, 6, 1), QTime(7, 0), Qt::UTC);

// What the server received of one change: its table, action and record id.
struct MfgReceivedChange {
    std::string table;
    std::string action;
    std::string id;
    bool operator==(const MfgReceivedChange&) const = default;
};

class ManufacturingRoadTest : public test::SignedInDeviceTest {
protected:
    void SetUp() override {
        SignedInDeviceTest::SetUp();
        server.keepsChanges = true;
        connectivity->setOnline(true);
        clock->setNow(kMfgRoadStart);
    }

    SyncNotifier& engine() { return container.read(syncProvider); }

    // Lets a running synchronisation end, runs one more, and gives the
    // changes the server received meanwhile, each row of each table once.
    std::vector<MfgReceivedChange> synchronise() {
        EXPECT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
        runTask(engine().sync());
        EXPECT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
        EXPECT_EQ(engine().state().status, SyncStatus::done) << engine().state().error.value_or(QString()).toStdString();
        std::vector<MfgReceivedChange> received;
        // Within one synchronisation, after one step, a row changes once.
        std::set<std::pair<std::string, std::string>> rows;
        for (auto c = server.appliedChanges.begin() + static_cast<std::ptrdiff_t>(seen_);
             c != server.appliedChanges.end(); ++c) {
            received.push_back({(*c)["table_name"].get<std::string>(), (*c)["action_type"].get<std::string>(),
                                (*c)["payload"]["id"].get<std::string>()});
            EXPECT_TRUE(rows.insert({received.back().table, received.back().id}).second)
                << "sent twice: " << received.back().table << ' ' << received.back().id;
        }
        seen_ = server.appliedChanges.size();
        // Every queue row was sent, once.
        const auto queue = runTask(db->select(db->syncQueue()));
        for (const auto& row : queue) EXPECT_TRUE(row.synced) << row.tableRef.toStdString();
        EXPECT_EQ(queue.size(), server.appliedChanges.size());
        EXPECT_EQ(engine().state().pending, 0);
        return received;
    }

    // The stock of every product on the device, by name.
    Stock localStock() {
        Stock out;
        for (const db::Product& p : runTask(db->select(db->products()))) out[p.name.toStdString()] = p.quantity;
        return out;
    }
    // The stock of every product the server holds, by name.
    Stock serverStock() {
        Stock out;
        for (const json& row : server.tables[QStringLiteral("products")])
            out[row["name"].get<std::string>()] = row["quantity"].get<qint64>();
        return out;
    }

    manufacturing::NewOrder order(const char* type, const QString& product, double bags, const char* reference) {
        manufacturing::NewOrder o;
        o.operationType = QString::fromLatin1(type);
        o.productId = product;
        o.quantity = bags;
        o.reference = QString::fromLatin1(reference);
        o.sourceLocation = QStringLiteral("Raw Materials");
        o.destinationLocation = QStringLiteral("Production");
        return o;
    }

    // A received change as "action table name": ids the road knows by a
    // name are shown by it, any other (a new move, a new bill line) as "new".
    std::vector<std::string> named(const std::vector<MfgReceivedChange>& changes) const {
        std::vector<std::string> out;
        for (const MfgReceivedChange& c : changes) {
            const auto name = names_.find(c.id);
            out.push_back(c.action + ' ' + c.table + ' ' + (name == names_.end() ? std::string("new") : name->second));
        }
        return out;
    }
    void name(const QString& id, const char* as) { names_[id.toStdString()] = as; }

    std::size_t seen_ = 0;
    std::map<std::string, std::string> names_{{"flour", "Flour"}, {"sugar", "Sugar"}};
};

using Sent = std::vector<std::string>;

json rawMaterialRow(const char* id, const char* name, qint64 quantity) {
    return json{{"id", id},
                {"business_id", "b1"},
                {"branch_id", nullptr},
                {"name", name},
                {"description", "RAW_MATERIAL"},
                {"base_price", 0.0},
                {"cost_price", 1000.0},
                {"quantity", quantity},
                {"updated_at", "2026-05-01T08:00:00"}};
}

TEST_F(ManufacturingRoadTest, AnOrderApprovedCompletedAdjustedUnbuiltAndScrappedKeepsEveryStockOnBothSides) {
    // The head office keeps flour and sugar as raw materials.
    server.tables[QStringLiteral("products")] = {rawMaterialRow("flour", "Flour", 100),
                                                 rawMaterialRow("sugar", "Sugar", 10)};
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(localStock(), (Stock{{"Flour", 100}, {"Sugar", 10}}));

    // --- The finished product, its bill and a cost item -------------------------------
    // Bread: 2 Kg of flour and 0.5 Kg of sugar a bag, and a packaging cost
    // item of one piece a bag, which never counts as stock.
    //   Bread 0 | Flour 100 | Sugar 10 | Packaging 0
    mfg::ManufacturingCatalogue catalogue(container);
    const QString bread = runTask(catalogue.addFinishedProduct(
        mfg::NewFinishedProduct{.name = QStringLiteral("Bread"), .sellingPrice = Money::fromWhole(5000)},
        clock->now()));
    runTask(catalogue.addComponent(mfg::NewComponentLine{.finishedProductId = bread,
                                                         .materialId = QStringLiteral("flour"),
                                                         .quantity = Money::fromWhole(2),
                                                         .unit = QStringLiteral("Kg"),
                                                         .unitPrice = Money::fromWhole(1000)},
                                   clock->now().addSecs(1)));
    runTask(catalogue.addComponent(mfg::NewComponentLine{.finishedProductId = bread,
                                                         .materialId = QStringLiteral("sugar"),
                                                         .quantity = Money::fromReal(0.5),
                                                         .unit = QStringLiteral("Kg"),
                                                         .unitPrice = Money::fromWhole(3000)},
                                   clock->now().addSecs(2)));
    runTask(catalogue.addMiscellaneous(mfg::NewMiscellaneousLine{.finishedProductId = bread,
                                                                 .name = QStringLiteral("Packaging"),
                                                                 .quantity = Money::fromWhole(1),
                                                                 .unit = QStringLiteral("Pieces"),
                                                                 .unitCost = Money::fromWhole(200)},
                                       clock->now().addSecs(3)));
    const Stock planned{{"Bread", 0}, {"Flour", 100}, {"Packaging", 0}, {"Sugar", 10}};
    EXPECT_EQ(localStock(), planned);
    name(bread, "Bread");
    for (const db::Product& p : runTask(db->select(db->products())))
        if (p.name == QStringLiteral("Packaging")) name(p.id, "Packaging");
    EXPECT_EQ(named(synchronise()),
              (Sent{"create products Bread", "create manufacturing_components new", "create manufacturing_components new",
                    "create products Packaging", "create manufacturing_components new"}));
    EXPECT_EQ(serverStock(), planned);

    // --- An order of 3 bags -----------------------------------------------------------
    // Its lines plan flour 3 x 2 = 6, sugar 3 x 0.5 = 1.5 and packaging 3;
    // planning takes no stock.
    clock->setNow(kMfgRoadStart.addSecs(3600));
    manufacturing::ManufacturingOrders orders(container);
    const QString mo =
        runTask(orders.create(order(manufacturing::kManufacture, bread, 3, "MO/00001"), clock->now())).id;
    EXPECT_EQ(localStock(), planned);
    name(mo, "MO");
    {
        db::Query q;
        q.where = db->manufacturingOrderComponents().orderId().equals(mo);
        for (const auto& line : runTask(db->select(db->manufacturingOrderComponents(), q)))
            name(line.id, line.componentProductId == QStringLiteral("flour")   ? "MO Flour"
                          : line.componentProductId == QStringLiteral("sugar") ? "MO Sugar"
                                                                               : "MO Packaging");
    }
    EXPECT_EQ(named(synchronise()),
              (Sent{"create manufacturing_orders MO", "create manufacturing_order_components MO Flour",
                    "create manufacturing_order_components MO Sugar",
                    "create manufacturing_order_components MO Packaging"}));

    // --- Approved twice: one deduction --------------------------------------------------
    // Flour 100 - 6 = 94; sugar 10 - 2 (1.5 rounded up to whole units) = 8;
    // packaging is a cost, not stock. The second approval finds the
    // components approved and takes nothing.
    //   Bread 0 | Flour 94 | Sugar 8 | Packaging 0
    manufacturing::ManufacturingStock stock(container);
    clock->setNow(kMfgRoadStart.addSecs(2 * 3600));
    EXPECT_TRUE(runTask(stock.approve(mo, clock->now())).applied);
    const Stock approved{{"Bread", 0}, {"Flour", 94}, {"Packaging", 0}, {"Sugar", 8}};
    EXPECT_EQ(localStock(), approved);
    EXPECT_FALSE(runTask(stock.approve(mo, clock->now().addSecs(1))).applied);
    EXPECT_EQ(localStock(), approved);
    EXPECT_EQ(named(synchronise()),
              (Sent{"update manufacturing_order_components MO Flour", "create manufacturing_stock_moves new",
                    "update manufacturing_order_components MO Sugar", "create manufacturing_stock_moves new",
                    "update products Flour", "update products Sugar", "update manufacturing_orders MO"}));
    EXPECT_EQ(serverStock(), approved);
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(localStock(), approved);

    // --- Completed ----------------------------------------------------------------------
    // Bread 0 + 3; the components were taken at the approval.
    //   Bread 3 | Flour 94 | Sugar 8 | Packaging 0
    clock->setNow(kMfgRoadStart.addSecs(3 * 3600));
    EXPECT_TRUE(runTask(stock.complete(mo, clock->now())).applied);
    EXPECT_FALSE(runTask(stock.complete(mo, clock->now().addSecs(1))).applied);
    const Stock completed{{"Bread", 3}, {"Flour", 94}, {"Packaging", 0}, {"Sugar", 8}};
    EXPECT_EQ(localStock(), completed);
    EXPECT_EQ(named(synchronise()), (Sent{"create manufacturing_stock_moves new", "update manufacturing_orders MO",
                                          "update products Bread"}));
    EXPECT_EQ(serverStock(), completed);
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(localStock(), completed);

    // --- 4 bags after completion ----------------------------------------------------------
    // Bread 3 + (4 - 3) = 4; flour needs 4 x 2 = 8, 2 more than the 6 taken:
    // 94 - 2 = 92; sugar needs 4 x 0.5 = 2, as many whole units as taken: 8.
    //   Bread 4 | Flour 92 | Sugar 8 | Packaging 0
    clock->setNow(kMfgRoadStart.addSecs(4 * 3600));
    EXPECT_TRUE(runTask(stock.adjustBags(mo, 4, clock->now())).applied);
    const Stock adjusted{{"Bread", 4}, {"Flour", 92}, {"Packaging", 0}, {"Sugar", 8}};
    EXPECT_EQ(localStock(), adjusted);
    EXPECT_EQ(named(synchronise()),
              (Sent{"update manufacturing_order_components MO Flour", "create manufacturing_stock_moves new",
                    "update manufacturing_orders MO", "update products Bread", "update products Flour"}));
    EXPECT_EQ(serverStock(), adjusted);
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(localStock(), adjusted);

    // --- 2 of the 4 bags unbuilt -------------------------------------------------------
    // Bread 4 - 2 = 2; each line gives back 2/4 of what it consumed: flour
    // 8 / 2 = 4, 92 + 4 = 96; sugar 2 / 2 = 1, 8 + 1 = 9.
    //   Bread 2 | Flour 96 | Sugar 9 | Packaging 0
    clock->setNow(kMfgRoadStart.addSecs(5 * 3600));
    manufacturing::NewOrder unbuild = order(manufacturing::kUnbuild, bread, 2, "UB/00002");
    unbuild.sourceOrderId = mo;
    const QString ub = runTask(orders.create(unbuild, clock->now())).id;
    name(ub, "UB");
    EXPECT_EQ(localStock(), adjusted);
    EXPECT_EQ(named(synchronise()), (Sent{"create manufacturing_orders UB"}));
    EXPECT_TRUE(runTask(stock.complete(ub, clock->now().addSecs(1))).applied);
    const Stock unbuilt{{"Bread", 2}, {"Flour", 96}, {"Packaging", 0}, {"Sugar", 9}};
    EXPECT_EQ(localStock(), unbuilt);
    EXPECT_EQ(named(synchronise()),
              (Sent{"update manufacturing_order_components MO Flour", "create manufacturing_stock_moves new",
                    "update manufacturing_order_components MO Sugar", "create manufacturing_stock_moves new",
                    "create manufacturing_stock_moves new", "update manufacturing_orders UB", "update products Bread",
                    "update products Flour", "update products Sugar"}));
    EXPECT_EQ(serverStock(), unbuilt);
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(localStock(), unbuilt);

    // --- 1 bag scrapped from a batch of 3 ------------------------------------------------
    // Bread 2 - 1 = 1; the batch keeps 3 - 1 = 2; the raw materials stay.
    //   Bread 1 | Flour 96 | Sugar 9 | Packaging 0
    clock->setNow(kMfgRoadStart.addSecs(6 * 3600));
    const QString lot = runTask(mfg::ManufacturingRecords(container).add(
        mfg::NewRecord{.type = QString::fromLatin1(mfg::kLotsRecord),
                       .reference = QStringLiteral("LOT-0001"),
                       .productId = bread,
                       .quantity = Money::fromWhole(3),
                       .unit = QStringLiteral("Units"),
                       .status = QStringLiteral("draft")},
        clock->now()));
    manufacturing::NewOrder scrap = order(manufacturing::kScrap, bread, 1, "SC/00003");
    scrap.scrapTargetType = QStringLiteral("batch");
    scrap.lotRecordId = lot;
    const QString sc = runTask(orders.create(scrap, clock->now().addSecs(1))).id;
    name(lot, "LOT");
    name(sc, "SC");
    EXPECT_EQ(localStock(), unbuilt);
    EXPECT_EQ(named(synchronise()), (Sent{"create manufacturing_records LOT", "create manufacturing_orders SC"}));
    EXPECT_TRUE(runTask(stock.complete(sc, clock->now().addSecs(2))).applied);
    const Stock scrapped{{"Bread", 1}, {"Flour", 96}, {"Packaging", 0}, {"Sugar", 9}};
    EXPECT_EQ(localStock(), scrapped);
    EXPECT_DOUBLE_EQ(test::storedRow(*db, db->manufacturingRecords(), lot).quantity, 2.0);
    EXPECT_EQ(named(synchronise()),
              (Sent{"update manufacturing_records LOT", "create manufacturing_stock_moves new",
                    "update manufacturing_orders SC", "update products Bread"}));
    EXPECT_EQ(serverStock(), scrapped);

    // --- The scrap order's bags: refused --------------------------------------------------
    // Bags are what a manufacture order makes: changing them on the scrap
    // order neither raises the bread nor takes flour, and nothing is sent.
    const manufacturing::StockOutcome bags = runTask(stock.adjustBags(sc, 2, clock->now().addSecs(3)));
    EXPECT_FALSE(bags.applied);
    EXPECT_EQ(bags.message, "Only a manufacturing order's bags can be changed.");
    EXPECT_EQ(localStock(), scrapped);
    EXPECT_DOUBLE_EQ(test::storedRow(*db, db->manufacturingOrders(), sc).quantity, 1.0);
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(serverStock(), scrapped);

    // A download afterwards gives back none of the consumed stock.
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(localStock(), scrapped);
    EXPECT_DOUBLE_EQ(test::storedRow(*db, db->manufacturingRecords(), lot).quantity, 2.0);
    EXPECT_EQ(test::storedRow(*db, db->manufacturingOrders(), mo).status, "done");
}

}  // namespace
}  // namespace vx
