/*
 * Stores single rows for point-of-sale tests straight through the database, with no service in
 * between. Each helper puts the optional columns in a companion, passes the required ones to
 * insert and runs the task to its end, so the row is there when the helper returns. Related rows
 * are not created: a tier or an invoice item only carries the ids it is given.
 */
#pragma once

// Products, price tiers and supplier invoice items of business "b1" for the
// point-of-sale tests.

#include "data/local/app_database.h"
#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoice_items_table.h"

#include "test_support.h"

#include <optional>

namespace vx::test {

// Returns the product as read back from the database, so a test gets the columns it did not set
// with their stored values. Without a branchId the product belongs to no particular branch.
inline db::Product storePosProduct(db::AppDatabase& database, const QString& id, const QString& name, qint64 stock,
                                   double costPrice = 0.0, std::optional<QString> branchId = std::nullopt) {
    db::ProductsCompanion optional;
    optional.quantity = stock;
    // Prices come in as plain doubles for short test calls and are turned into Money before they
    // are stored.
    optional.costPrice = Money::fromReal(costPrice);
    optional.branchId = std::move(branchId);
    const auto products = database.products();
    runTask(database.insert(products, db::ProductsCompanion::insert(id, QStringLiteral("b1"), name, optional)));
    db::Query byId;
    // Selects by id alone, which finds the row just inserted.
    byId.where = products.id().equals(id);
    return runTask(database.getSingle(products, byId));
}

// An active tier for every branch; no maximum when maxQty is none.
inline void storePosTier(db::AppDatabase& database, const QString& id, const QString& productId, qint64 minQty,
                         std::optional<qint64> maxQty, double price) {
    // The name is derived from the id, so tiers stay distinguishable: "t1" becomes "Tier t1".
    db::PriceTiersCompanion optional;
    optional.minQty = minQty;
    optional.maxQty = maxQty;
    optional.price = Money::fromReal(price);
    optional.isActive = true;
    runTask(database.insert(database.priceTiers(), db::PriceTiersCompanion::insert(id, QStringLiteral("b1"), productId,
                                                                                   QStringLiteral("Tier ") + id,
                                                                                   optional)));
}

// Expiry and batch may each be absent, and the expiry is passed as text and stored as given. The
// item's name is the same for every row, so tests should tell items apart by id.
inline void storeSupplierItem(db::AppDatabase& database, const QString& id, const QString& invoiceId,
                              const QString& productId, std::optional<QString> expiry, std::optional<QString> batch) {
    db::SupplierInvoiceItemsCompanion optional;
    optional.productId = std::optional<QString>(productId);
    optional.expiryDate = std::move(expiry);
    optional.batchNumber = std::move(batch);
    runTask(database.insert(database.supplierInvoiceItems(),
                            db::SupplierInvoiceItemsCompanion::insert(id, invoiceId, QStringLiteral("Delivery"),
                                                                      optional)));
}

}  // namespace vx::test
