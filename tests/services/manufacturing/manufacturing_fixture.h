/*
 * Sets up manufacturing data in a test database and drives the services over it. Products and bill
 * lines are inserted directly into their tables and leave the queue empty, while orders go through
 * the services, so queue rows come from the code under test. A test first stores the bread recipe
 * or its own products, then creates an order and moves it on, and finally reads the rows back. The
 * steps share one database and take default times that follow one another within the hour. Rows
 * are read afresh on every call, so a value fetched before a step doesn't change with it.
 */
#pragma once

// A signed-in administrator of business "b1" over a real database file, with
// helpers to store finished products, raw materials, cost items and bills of
// materials, to create orders through the service and read back stock,
// lines, moves and the queue.

#include "data/local/tables/manufacturing_components_table.h"
#include "data/local/tables/manufacturing_order_components_table.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/manufacturing_records_table.h"
#include "data/local/tables/manufacturing_stock_moves_table.h"
#include "data/local/tables/products_table.h"
#include "services/kit/product_kinds.h"
#include "services/manufacturing/manufacturing_orders.h"
#include "services/manufacturing/manufacturing_stock.h"
#include "row_builders.h"
#include "signed_in_device_test.h"

#include <QDateTime>

#include <map>
#include <string>
#include <vector>

namespace vx::test {

// 10:00 UTC on 2 March 2026, and later times of the same day.
inline QDateTime mfgTime(int minute = 0) { return QDateTime(QDate(2026, 3, 2), QTime(10, minute), Qt::UTC); }

class ManufacturingFixture : public SignedInDeviceTest {
protected:
    using Kind = kit::ProductKind;

    // Without a kind the product carries no marker and is ordinary goods. The business can be
    // changed to store rows that the queries for b1 must leave out.
    void storeProduct(const QString& id, const QString& name, qint64 stock, std::optional<Kind> kind,
                      const QString& business = QStringLiteral("b1")) {
        db::ProductsCompanion o;
        o.quantity = stock;
        if (kind) {
            const kit::KindMarkers& m = kit::markersOf(*kind);
            // Only raw materials get the category marker; finished products and cost items are
            // recognised by their description alone.
            if (*kind == Kind::RawMaterial) o.categoryId = std::optional<QString>(m.category);
            o.description = std::optional<QString>(m.description);
        }
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, business, name, o)));
    }
    // The second sets the creation time, which gives the lines of one bill a fixed order. Lines
    // that leave it at 0 share the same time.
    void storeBomLine(const QString& id, const QString& finished, const QString& component, double perUnit,
                      const QString& unit = QStringLiteral("Kg"), int second = 0) {
        db::ManufacturingComponentsCompanion o;
        o.quantity = perUnit;
        o.unit = unit;
        o.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0, second), Qt::UTC);
        runTask(db->insert(db->manufacturingComponents(),
                           db::ManufacturingComponentsCompanion::insert(id, QStringLiteral("b1"), finished, component, o)));
    }
    // Bread (finished, 0 in stock) made of 2 Kg flour (stock 100) and 0.5
    // Kg sugar (stock 10) a loaf, with a packaging cost item.
    void storeBread() {
        storeProduct(QStringLiteral("bread"), QStringLiteral("Bread"), 0, Kind::Finished);
        storeProduct(QStringLiteral("flour"), QStringLiteral("Flour"), 100, Kind::RawMaterial);
        storeProduct(QStringLiteral("sugar"), QStringLiteral("Sugar"), 10, Kind::RawMaterial);
        storeProduct(QStringLiteral("pack"), QStringLiteral("Packaging"), 0, Kind::Miscellaneous);
        // Quantities are for one loaf, so an order of 2.5 plans 5 flour, 1.25 sugar and 2.5
        // packaging. The packaging cost item is a bill line like the others and gets an order line
        // too.
        storeBomLine(QStringLiteral("bom-flour"), QStringLiteral("bread"), QStringLiteral("flour"), 2.0,
                     QStringLiteral("Kg"), 1);
        storeBomLine(QStringLiteral("bom-sugar"), QStringLiteral("bread"), QStringLiteral("sugar"), 0.5,
                     QStringLiteral("Kg"), 2);
        storeBomLine(QStringLiteral("bom-pack"), QStringLiteral("bread"), QStringLiteral("pack"), 1.0,
                     QStringLiteral("Pieces"), 3);
    }

    // Only builds the request and stores nothing. Fields not set here keep their defaults, and a
    // test can change any of them before passing it to create().
    manufacturing::NewOrder newOrder(const QString& type, const QString& product, double quantity,
                                     const QString& reference) {
        manufacturing::NewOrder o;
        o.operationType = type;
        o.productId = product;
        o.quantity = quantity;
        o.reference = reference;
        o.sourceLocation = QStringLiteral("Raw Materials");
        o.destinationLocation = QStringLiteral("Production");
        return o;
    }
    // Runs the task to its end, so the order is in the database on return. A refusal reaches the
    // caller as an exception.
    manufacturing::CreatedOrder create(const manufacturing::NewOrder& o, QDateTime at = mfgTime()) {
        return runTask(manufacturing::ManufacturingOrders(container).create(o, at));
    }
    // The default reference serves one order per test: a second order with the same reference in
    // the business is refused, so it needs its own.
    QString createManufacture(double quantity, const QString& reference = QStringLiteral("MO/00001")) {
        return create(newOrder(QStringLiteral("manufacture"), QStringLiteral("bread"), quantity, reference)).id;
    }

    // The default times run 10:05 for this step, 10:10 for completing and 10:20 for adjusting, all
    // after the 10:00 of the creation.
    manufacturing::StockOutcome approve(const QString& id, QDateTime at = mfgTime(5)) {
        return runTask(manufacturing::ManufacturingStock(container).approve(id, at));
    }
    manufacturing::StockOutcome complete(const QString& id, QDateTime at = mfgTime(10)) {
        return runTask(manufacturing::ManufacturingStock(container).complete(id, at));
    }
    manufacturing::StockOutcome adjust(const QString& id, double bags, QDateTime at = mfgTime(20)) {
        return runTask(manufacturing::ManufacturingStock(container).adjustBags(id, bags, at));
    }

    qint64 stock(const QString& id) { return storedRow(*db, db->products(), id).quantity; }
    // The stock of each named product.
    std::map<std::string, qint64> stocks(const std::vector<QString>& ids) {
        // Keyed by id, so the result is sorted by id whatever the order of the argument, and an id
        // given twice appears once.
        std::map<std::string, qint64> out;
        for (const QString& id : ids) out[id.toStdString()] = stock(id);
        return out;
    }
    db::ManufacturingOrder order(const QString& id) { return storedRow(*db, db->manufacturingOrders(), id); }
    std::vector<db::ManufacturingOrderComponent> linesOf(const QString& orderId) {
        db::Query q;
        q.where = db->manufacturingOrderComponents().orderId().equals(orderId);
        auto rows = runTask(db->select(db->manufacturingOrderComponents(), q));
        // The query sets no order, so the lines are sorted by component id to give fixed indexes:
        // for bread, flour is 0, pack is 1 and sugar is 2.
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.componentProductId < b.componentProductId; });
        return rows;
    }
    std::vector<db::ManufacturingStockMove> movesOf(const QString& orderId) {
        // No order is set here and the result isn't sorted, so a test shouldn't rely on the
        // position of a move.
        db::Query q;
        q.where = db->manufacturingStockMoves().orderId().equals(orderId);
        return runTask(db->select(db->manufacturingStockMoves(), q));
    }
    // Taken before a step, the count marks where that step's rows will begin, for queuedSince() or
    // payloadAt().
    qint64 queueCount() { return qint64(queueRows().size()); }
    // "action table" of every queue row after the first `from`, in queue order.
    std::vector<std::string> queuedSince(qint64 from) {
        std::vector<std::string> out;
        const auto rows = queueRows();
        // A mark equal to the queue's size gives an empty list, which is how a step that queued
        // nothing shows up.
        for (std::size_t i = std::size_t(from); i < rows.size(); ++i)
            out.push_back((rows[i].actionType + QLatin1Char(' ') + rows[i].tableRef).toStdString());
        return out;
    }
    // The payload of the last queue row of the table.
    nlohmann::ordered_json lastPayloadOf(const char* table) {
        // Searches from the end, so the newest row wins. If the table has no row in the queue, the
        // result is an empty object.
        const auto rows = queueRows();
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            if (row->tableRef == QLatin1String(table)) return nlohmann::ordered_json::parse(row->payload.toStdString());
        return nlohmann::ordered_json::object();
    }
    // Every row of the tables manufacturing writes, each as "table|value|...",
    // in storage order: equal before and after a step that changed nothing.
    std::vector<std::string> everyRow() {
        return runTask(db->run([](db::Executor& ex) {
            // A table that manufacturing starts to write has to be added here, or changes to it go
            // unnoticed. New columns are picked up through SELECT *.
            static const char* const tables[] = {
                "products", "manufacturing_orders", "manufacturing_order_components", "manufacturing_components",
                "manufacturing_stock_moves", "manufacturing_records", "manufacturing_settings", "product_stock_days",
                "sync_queue"};
            std::vector<std::string> out;
            for (const char* table : tables) {
                // SQL can't bind a table name as a parameter, so it is put into the text from the
                // fixed list above. Sorting by rowid keeps two snapshots comparable.
                for (const db::ResultRow& row :
                     ex.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)))) {
                    std::string line = table;
                    for (std::size_t i = 0; i < row.size(); ++i)
                        line += '|' + db::sqlValueText(row.at(int(i))).toStdString();
                    out.push_back(std::move(line));
                }
            }
            return out;
        }));
    }
    // Counts from 0 at the oldest row, so queueCount() - 1 is the latest.
    nlohmann::ordered_json payloadAt(qint64 index) {
        return nlohmann::ordered_json::parse(queueRows().at(std::size_t(index)).payload.toStdString());
    }
};

}  // namespace vx::test
