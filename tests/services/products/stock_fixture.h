/*
 * Writes products, orders, receipts and day records straight into their tables, and reads back
 * what a report stored there. Small structs with defaults feed the store helpers, which copy them
 * into companions and wait for the insert to finish. No helper moves a product's quantity when it
 * stores a document, so a test gives the stock as it stands after its movements: quantity 7 with a
 * stored sale of 3 means the day opened at 10. A derived fixture runs the same set-up and
 * tear-down under another process time zone.
 */
#pragma once

// A signed-in administrator of business "b1" over a real database file and a
// real synchronisation engine, with helpers to store the products, orders and
// supplier receipts that the stock report counts.

#include "core/providers/session_provider.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/product_stock_days_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/local/tables/suppliers_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "device_test.h"
#include "param_names.h"
#include "session_builder.h"
#include "test_support.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <optional>

namespace vx::test {

// Tests fill this with designated initializers, which must follow the order of the fields, so
// moving a field breaks its callers. No branch means a main row.
struct StockProductRow {
    QString id;
    QString name;
    qint64 quantity = 0;
    std::optional<QString> branch;
    double cost = 0;
    double base = 0;
    qint64 minStock = 0;
    std::optional<QString> sku;
    std::optional<QString> category;
    std::optional<QString> supplier;
    QString business = QStringLiteral("b1");
};

// The defaults describe a paid, completed sale. createdAt has no default and must be given, since
// it places the order in a period. The number does not set isReturn: a "RET-1" order is stored as
// a return only if the flag is set too.
struct StockOrderRow {
    QString id;
    QString number = QStringLiteral("POS-1");
    QDateTime createdAt;
    QString status = QStringLiteral("completed");
    bool isReturn = false;
    std::optional<QString> branch;
    bool deleted = false;
    QString paymentStatus = QStringLiteral("paid");
    QString business = QStringLiteral("b1");
};

class StockFixture : public DeviceTest {
protected:
    inline static const QDateTime kLongBefore = QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());

    // The administrator is saved last, once the wait for the session to load is over, so that load
    // is not still running when the new session is written.
    void SetUp() override {
        DeviceTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        signIn(anAdmin());
    }
    void signIn(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }

    db::Product storeProduct(const StockProductRow& s) {
        db::ProductsCompanion o;
        o.quantity = s.quantity;
        o.branchId = s.branch;
        o.costPrice = Money::fromReal(s.cost);
        o.basePrice = Money::fromReal(s.base);
        o.minStock = s.minStock;
        o.sku = s.sku;
        o.categoryId = s.category;
        o.supplierId = s.supplier;
        // Created (with its stock) long before the documents the tests store.
        o.createdAt = kLongBefore;
        o.updatedAt = kLongBefore;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(s.id, s.business, s.name, o)));
        // Read back from the table, so the caller gets the row as stored, with the columns not set
        // here.
        return product(s.id);
    }
    db::Product product(const QString& id) {
        db::Query q;
        q.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), q));
    }
    // Stores the order without lines; storeItem adds the goods it moves.
    void storeOrder(const StockOrderRow& s) {
        db::OrdersCompanion o;
        o.branchId = s.branch;
        o.status = s.status;
        o.isReturn = s.isReturn;
        o.isDeleted = s.deleted;
        o.paymentStatus = s.paymentStatus;
        o.createdAt = s.createdAt;
        o.updatedAt = s.createdAt;
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(s.id, s.business, s.number, o)));
    }
    // The id joins order, product and name, as in "o1-p1-Widget", so one order can hold a product
    // under two names, but repeating all three gives the same id again. The name is taken as given
    // and need not match the product's.
    void storeItem(const QString& orderId, const QString& productId, const QString& name, qint64 quantity) {
        db::OrderItemsCompanion o;
        o.quantity = quantity;
        runTask(db->insert(db->orderItems(),
                           db::OrderItemsCompanion::insert(orderId + u'-' + productId + u'-' + name, orderId,
                                                           productId, name, o)));
    }
    // Call again with the same invoiceId to add another product to one receipt; createdAt and
    // business are then ignored, as the invoice already exists. Receipts share one fixed invoice
    // date, so createdAt is what sets them apart in time.
    void storeReceipt(const QString& invoiceId, const QDateTime& createdAt, const QString& productId,
                      qint64 quantity, double unitCost, const QString& business = QStringLiteral("b1")) {
        db::Query q;
        q.where = db->supplierInvoices().id().equals(invoiceId);
        if (runTask(db->select(db->supplierInvoices(), q)).empty()) {
            db::SupplierInvoicesCompanion o;
            o.createdAt = createdAt;
            runTask(db->insert(db->supplierInvoices(),
                               db::SupplierInvoicesCompanion::insert(invoiceId, business, QStringLiteral("s1"),
                                                                     invoiceId, QStringLiteral("2026-03-01"), o)));
        }
        db::SupplierInvoiceItemsCompanion item;
        item.productId = std::optional<QString>(productId);
        item.quantity = quantity;
        item.unitCost = Money::fromReal(unitCost);
        runTask(db->insert(db->supplierInvoiceItems(),
                           db::SupplierInvoiceItemsCompanion::insert(invoiceId + u'-' + productId, invoiceId,
                                                                     QStringLiteral("Delivery"), item)));
    }
    // The id is not derived from the other arguments: it has to be the stockDayId of the same
    // product and day, such as "b1:main:p1:2026-02-20", for the record to stand for that row. The
    // figures are stored unchecked.
    void storeDay(const QString& id, const QString& productId, const QString& day, qint64 opening,
                  qint64 closing) {
        db::ProductStockDaysCompanion o;
        o.openingStock = opening;
        o.closingStock = closing;
        runTask(db->insert(db->productStockDays(),
                           db::ProductStockDaysCompanion::insert(id, QStringLiteral("b1"), productId, day, o)));
    }
    // Empty when there is no such record, so a test can check whether a report wrote one.
    std::optional<db::ProductStockDay> dayRecord(const QString& id) {
        db::Query q;
        q.where = db->productStockDays().id().equals(id);
        return runTask(db->getSingleOrNull(db->productStockDays(), q));
    }
    // Counts the records of every product and day; equal counts before and after a report show
    // that it added none.
    qint64 dayRecordCount() { return runTask(db->count(db->productStockDays())); }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
};

// The business day runs in UTC+3 whatever the device's zone: the tests of
// the stock report's days run on a device in UTC, in a zone east of it and
// in one west of it, both with daylight saving.
struct StockZone {
    const char* name;  // the TZ value
};
// Midnight of the business day 11 March 2026 is 21:00 UTC on the 10th, 23:00 in Athens and 17:00
// in New York, so code that took the device's date would be a day behind in all three.
inline const StockZone kStockZones[] = {{"UTC0"}, {"Europe/Athens"}, {"America/New_York"}};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of StockZone;
// failures then show the zone's name instead of raw bytes.
inline void PrintTo(const StockZone& zone, std::ostream* os) { *os << zone.name; }

// The 00:00 + `hour` of the business day `day` (in UTC+3).
inline QDateTime businessTime(const QDate& day, int hour, int minute = 0) {
    // Hour 10 gives 07:00 UTC. The hour runs from 0 to 23; the end of a day is hour 0 of the next.
    return QDateTime(day, QTime(hour, minute), QTimeZone(3 * 3600));
}

// A StockFixture on a device in the zone of the test's parameter; the zone
// the test found comes back after it.
class ZonedStockFixture : public StockFixture, public ::testing::WithParamInterface<StockZone> {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet("TZ")) savedZone_ = qgetenv("TZ");
        // Set before the base set-up, so that everything it starts already runs in the test's
        // zone.
        qputenv("TZ", GetParam().name);
        // Makes the C library read TZ again; changing the variable alone may leave the old zone in
        // use.
        tzset();
        StockFixture::SetUp();
    }
    void TearDown() override {
        // The base is torn down first, while the test's zone still applies.
        StockFixture::TearDown();
        if (savedZone_) {
            qputenv("TZ", *savedZone_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty if TZ was not set at all, which differs from set to an empty text: the first is undone
    // by unsetting it, the second by writing it back.
    std::optional<QByteArray> savedZone_;
};

}  // namespace vx::test
