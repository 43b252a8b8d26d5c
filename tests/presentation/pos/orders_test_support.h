/*
 * Puts orders and their lines straight into the test database, without going through a sale, so a
 * test can start from the state it needs. A test sets the StoredOrder fields it cares about,
 * storeOrderRow writes them, and storeOrderLine adds lines that refer to the order by id. Both
 * finish the insert before they return, and neither adjusts a product's stock.
 */
#pragma once

// Orders and lines of business "b1" for the orders screens' tests.

#include "data/local/app_database.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"

#include "test_support.h"

#include <optional>

namespace vx::test {

// Tests fill this with designated initialisers, which C++ requires in the order of declaration, so
// moving a field breaks those callers.
struct StoredOrder {
    QString id = QStringLiteral("o1");
    QString number = QStringLiteral("BORD-1");
    QString status = QStringLiteral("pending");
    std::optional<QString> branchId = QStringLiteral("br-2");
    std::optional<QString> paymentMethod;
    std::optional<QString> notes;
    bool isReturn = false;
    bool stockReserved = false;
    qint64 createdSecs = 1767600000;
};

inline void storeOrderRow(db::AppDatabase& database, const StoredOrder& o) {
    db::OrdersCompanion optional;
    optional.branchId = o.branchId;
    optional.status = o.status;
    optional.paymentMethod = o.paymentMethod;
    optional.notes = o.notes;
    optional.isReturn = o.isReturn;
    optional.stockReserved = o.stockReserved;
    optional.createdAt = QDateTime::fromSecsSinceEpoch(o.createdSecs);
    runTask(database.insert(database.orders(), db::OrdersCompanion::insert(o.id, QStringLiteral("b1"), o.number, optional)));
}

inline void storeOrderLine(db::AppDatabase& database, const QString& id, const QString& orderId,
                           const QString& productId, const QString& name, qint64 quantity, double unitPrice = 0.0,
                           std::optional<QString> tier = std::nullopt) {
    db::OrderItemsCompanion optional;
    optional.quantity = quantity;
    optional.unitPrice = Money::fromReal(unitPrice);
    optional.priceTierName = std::move(tier);
    runTask(database.insert(database.orderItems(),
                            db::OrderItemsCompanion::insert(id, orderId, productId, name, optional)));
}

}  // namespace vx::test
