/*
 * Prepares one branch order with its rows in the test database and reads back what became of them.
 * SetUp saves the administrator's session before a test body runs; the test then stores the order,
 * its items and products, acts, and looks at the order, item quantities, stock and queued rows.
 * Storing and reading meet in the fixed id "o1", which the order and its items share. The two free
 * functions after the class turn a queued row's payload into JSON and list its keys.
 */
#pragma once

// A signed-in administrator of business "b1" over a real database file and a
// real synchronisation engine, with helpers to store a branch order "o1", its
// items and products, and to read them back.

#include "core/providers/session_provider.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/sync_queue_table.h"

#include "device_test.h"
#include "pos_rows.h"
#include "session_builder.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vx::test {

inline const QString kOrderBranch = QStringLiteral("br-2");

class BranchOrderFixture : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        // Saved after the initial session load has finished, so that load is not still under way
        // when the administrator is put in place.
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
    }

    // An order "o1" of business "b1" from branch "br-2" (none: no branch).
    void storeOrder(bool isReturn, bool reserved, std::optional<QString> branch = kOrderBranch,
                    const QString& status = QStringLiteral("pending")) {
        db::OrdersCompanion optional;
        optional.branchId = std::move(branch);
        optional.userId = std::optional<QString>(QStringLiteral("u7"));
        optional.status = status;
        optional.isReturn = isReturn;
        optional.stockReserved = reserved;
        // The return flag and the number change together: "RET-1" with the flag set, "BORD-1"
        // without it.
        runTask(db->insert(db->orders(),
                           db::OrdersCompanion::insert(QStringLiteral("o1"), QStringLiteral("b1"),
                                                       isReturn ? QStringLiteral("RET-1") : QStringLiteral("BORD-1"),
                                                       optional)));
    }
    void storeItem(const QString& id, const QString& productId, const QString& name, qint64 quantity) {
        db::OrderItemsCompanion optional;
        optional.quantity = quantity;
        runTask(db->insert(db->orderItems(),
                           db::OrderItemsCompanion::insert(id, QStringLiteral("o1"), productId, name, optional)));
    }

    db::Order order() {
        db::Query byId;
        byId.where = db->orders().id().equals(QStringLiteral("o1"));
        return runTask(db->getSingle(db->orders(), byId));
    }
    qint64 itemQuantity(const QString& id) {
        db::Query byId;
        byId.where = db->orderItems().id().equals(id);
        return runTask(db->getSingle(db->orderItems(), byId)).quantity;
    }
    std::vector<db::Product> productsNamed(const QString& name) {
        db::Query q;
        q.where = db->products().name().equals(name);
        return runTask(db->select(db->products(), q));
    }
    qint64 stockOf(const QString& id) {
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), byId)).quantity;
    }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
    void execute(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }
};

// Keys come in the order of the payload text, because ordered_json keeps insertion order where
// plain json sorts: {"b":1,"a":2} gives b, a.
inline std::vector<std::string> payloadKeys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Malformed text makes parse throw, so a bad payload fails the test instead of passing as an empty
// object.
inline nlohmann::ordered_json queuedPayload(const db::SyncQueueData& row) {
    return nlohmann::ordered_json::parse(row.payload.toStdString());
}

}  // namespace vx::test
