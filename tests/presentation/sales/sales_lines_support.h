/*
 * Inserts rows straight into the product, price tier and supplier invoice tables, so that a form
 * under test finds data to read. Each helper puts the optional columns in a companion object,
 * hands it with the required ones to that table's insert, and runs the insert through runTask.
 * Tiers and deliveries point to a product through the id it was stored with. They are always
 * written for "b1", while a product can be given another business.
 */
#pragma once

// Products, tiers and deliveries of business "b1" for the tests of the sales
// document forms, over the test's real database file.

#include "data/local/app_database.h"
#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"

#include "test_support.h"

#include <optional>

namespace vx::test {

// Only the id and the name need to be set for a plain product: it then has 100 in stock, a price
// of 0 and empty optionals, and is not deleted.
struct LineProductRow {
    QString id;
    QString name;
    qint64 stock = 100;
    double basePrice = 0;
    std::optional<QString> sku;
    std::optional<QString> category;
    std::optional<QString> description;
    std::optional<QString> branch;
    bool deleted = false;
    QString business = QStringLiteral("b1");
};

inline void storeLineProduct(db::AppDatabase& database, const LineProductRow& s) {
    db::ProductsCompanion o;
    o.quantity = s.stock;
    o.basePrice = Money::fromReal(s.basePrice);
    o.sku = s.sku;
    o.categoryId = s.category;
    o.description = s.description;
    o.branchId = s.branch;
    o.isDeleted = s.deleted;
    runTask(database.insert(database.products(), db::ProductsCompanion::insert(s.id, s.business, s.name, o)));
}

// An active tier for every branch.
inline void storeLineTier(db::AppDatabase& database, const QString& id, const QString& productId, const QString& name,
                          qint64 minQty, std::optional<qint64> maxQty, double price) {
    db::PriceTiersCompanion o;
    o.minQty = minQty;
    o.maxQty = maxQty;
    o.price = Money::fromReal(price);
    o.isActive = true;
    runTask(database.insert(database.priceTiers(),
                            db::PriceTiersCompanion::insert(id, QStringLiteral("b1"), productId, name, o)));
}

// A delivery of the product on a supplier invoice of "b1".
inline void storeLineDelivery(db::AppDatabase& database, const QString& invoiceId, const QString& productId,
                              std::optional<QString> expiry, std::optional<QString> batch) {
    // Fixed times keep the delivery independent of the day the tests run.
    db::SupplierInvoicesCompanion invoice;
    invoice.createdAt = QDateTime(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC);
    // The number and the item's id both derive from invoiceId: "i1" gives "SI-i1" and "i1-1". Each
    // delivery therefore needs an invoiceId of its own, or a second call would repeat both ids.
    runTask(database.insert(database.supplierInvoices(),
                            db::SupplierInvoicesCompanion::insert(invoiceId, QStringLiteral("b1"), QStringLiteral("s1"),
                                                                  QStringLiteral("SI-") + invoiceId,
                                                                  QStringLiteral("2026-02-01"), invoice)));
    db::SupplierInvoiceItemsCompanion item;
    item.productId = std::optional<QString>(productId);
    item.expiryDate = std::move(expiry);
    item.batchNumber = std::move(batch);
    runTask(database.insert(database.supplierInvoiceItems(),
                            db::SupplierInvoiceItemsCompanion::insert(invoiceId + QStringLiteral("-1"), invoiceId,
                                                                      QStringLiteral("Delivery"), item)));
}

}  // namespace vx::test
