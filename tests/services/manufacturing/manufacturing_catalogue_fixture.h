/*
 * Writes the catalogue rows straight into the device's tables, so a test states only the fields it
 * is about. Products and orders are described by a struct whose defaults fill the rest, while
 * bill-of-materials lines and records take plain arguments. The store methods pass the required
 * columns to a companion's insert() and the optional ones through a second companion. Each insert
 * is run to its end before the method returns, so the rows are there for the next call, and onDb
 * runs a test's own job on the same database.
 */
#pragma once

// A signed-in administrator of business "b1" with the rows the manufacturing
// tests store: products of every kind, orders, bill-of-materials lines and
// records, each with the defaults a test does not care about.

#include "data/local/tables/manufacturing_components_table.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/manufacturing_records_table.h"
#include "data/local/tables/products_table.h"

#include "signed_in_device_test.h"

#include <QDateTime>

#include <optional>

namespace vx::test {

// One fixed moment for rows whose time does not matter, so results do not depend on the clock. A
// test about order or date ranges passes its own times.
inline const QDateTime kMfgCreated(QDate(2026, 3, 1), QTime(9, 0));

// Filled with designated initialisers, which must follow the order of the fields; moving a field
// breaks the callers that name it.
struct MfgProduct {
    QString id;
    QString name;
    std::optional<QString> category;
    std::optional<QString> description;
    std::optional<QString> sku;
    qint64 quantity = 0;
    bool deleted = false;
    QString business = QStringLiteral("b1");
    std::optional<QString> branch;
};

struct MfgOrder {
    QString id;
    QString productId;
    QDateTime createdAt = kMfgCreated;
    double quantity = 1;
    QString status = QStringLiteral("draft");
    QString operation = QStringLiteral("manufacture");
    bool stockApplied = false;
    // Empty unless given, also when the status is set to a finished one: storeOrder derives none
    // of these fields from another.
    std::optional<QDateTime> completedAt;
    QDateTime updatedAt = kMfgCreated;
    QString reference = QStringLiteral("MO/00001");
    QString business = QStringLiteral("b1");
};

class MfgCatalogueTest : public SignedInDeviceTest {
protected:
    void storeProduct(const MfgProduct& p) {
        db::ProductsCompanion o;
        o.categoryId = p.category;
        o.description = p.description;
        o.sku = p.sku;
        o.quantity = p.quantity;
        o.isDeleted = p.deleted;
        o.branchId = p.branch;
        o.createdAt = kMfgCreated;
        o.updatedAt = kMfgCreated;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(p.id, p.business, p.name, o)));
    }
    // Marks the kind by the description alone and leaves the category NULL.
    void finished(const QString& id, const QString& name, std::optional<QString> sku = std::nullopt) {
        storeProduct({.id = id, .name = name, .description = QStringLiteral("MANUFACTURED_PRODUCT"), .sku = sku});
    }
    // Carries both markers, category and description, though either one alone is enough for the
    // kind.
    void rawMaterial(const QString& id, const QString& name, qint64 stock = 0) {
        storeProduct({.id = id, .name = name, .category = QStringLiteral("__raw_material__"),
                      .description = QStringLiteral("RAW_MATERIAL"), .quantity = stock});
    }
    void miscellaneous(const QString& id, const QString& name) {
        storeProduct({.id = id, .name = name, .description = QStringLiteral("MANUFACTURING_MISCELLANEOUS")});
    }
    void storeOrder(const MfgOrder& o) {
        db::ManufacturingOrdersCompanion v;
        v.quantity = o.quantity;
        v.status = o.status;
        v.operationType = o.operation;
        v.stockApplied = o.stockApplied;
        v.completedAt = o.completedAt;
        v.createdAt = o.createdAt;
        v.updatedAt = o.updatedAt;
        runTask(db->insert(db->manufacturingOrders(),
                           db::ManufacturingOrdersCompanion::insert(o.id, o.business, o.reference, o.productId, v)));
    }
    // The finished product comes before its component; both are plain ids of the same type, so
    // swapping them still compiles. The line belongs to "b1", whatever business the products were
    // stored under.
    void storeLine(const QString& id, const QString& finishedId, const QString& componentId, double quantity,
                   Money unitPrice = Money(), QDateTime created = kMfgCreated) {
        db::ManufacturingComponentsCompanion v;
        v.quantity = quantity;
        v.unitPrice = unitPrice;
        v.createdAt = created;
        v.updatedAt = created;
        runTask(db->insert(db->manufacturingComponents(),
                           db::ManufacturingComponentsCompanion::insert(id, QStringLiteral("b1"), finishedId,
                                                                        componentId, v)));
    }
    void storeRecord(const QString& id, const QString& type, const QString& reference, QDateTime date,
                     double quantity = 1, std::optional<QString> productId = std::nullopt,
                     std::optional<QString> assignee = std::nullopt) {
        db::ManufacturingRecordsCompanion v;
        v.recordDate = date;
        v.quantity = quantity;
        v.productId = productId;
        v.assignedUserId = assignee;
        // Records are stored as done, with no argument to choose another status.
        v.status = QStringLiteral("done");
        runTask(db->insert(db->manufacturingRecords(),
                           db::ManufacturingRecordsCompanion::insert(id, QStringLiteral("b1"), type, reference, v)));
    }
    template <class F>
    auto onDb(F job) {
        // Hands back the job's result by value, as a plain auto return type drops references.
        return runTask(db->run(std::move(job)));
    }
};

}  // namespace vx::test
