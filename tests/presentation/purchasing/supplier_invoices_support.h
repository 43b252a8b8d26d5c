/*
 * Gives the supplier invoice tests a fixture that starts with an administrator signed in and the
 * clock set, and helpers that put rows straight into the local database. The helpers bypass the
 * application's services, so they check no permission and adjust no related row: a test must
 * itself keep an invoice's total, its items and the stock in agreement. Rows belong to business
 * "b1" where their table names one. Reading helpers fetch the stored row again at each call.
 */
#pragma once

// A signed-in application container with the rows of the supplier invoice
// screens: suppliers, invoices, items and products of business "b1".

#include "core/providers/session_provider.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/local/tables/suppliers_table.h"

#include "app_test.h"
#include "row_builders.h"
#include "session_builder.h"
#include "test_support.h"

#include <optional>
#include <utility>

namespace vx::test {

// An aggregate for designated initializers, such as {.id = "i2", .total = 12.5}: a test names only
// what matters to it. C++ wants the names in the order of declaration, so reordering fields breaks
// the callers. A second invoice in the same test needs its own id.
struct StoredSupplierInvoice {
    QString id = QStringLiteral("i1");
    QString number = QStringLiteral("SI-1");
    QString supplier = QStringLiteral("s1");
    double total = 1000;
    double paid = 0;
    int day = 1;  // of its creation in March 2026
    std::optional<QString> due;
};

class SupplierInvoicesScreenTest : public AppContainerTest {
protected:
    // The base class comes first, as the database, clock and container used below are its own. The
    // session is saved only after the wait for the first load. The clock stands on 5 March 2026,
    // after the creation days the tests use.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        clock->setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
        signIn(anAdmin());
    }
    // Replaces the current session and returns once it is saved, so a test can change user midway
    // and go on with the same controller.
    void signIn(AppSession session) { runTask(container.read(sessionNotifierProvider).save(std::move(session))); }
    // The row's id is built from the key, so different keys can be granted in one test, but the
    // same key only once.
    void grant(const QString& key) {
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QStringLiteral("g-") + key, QStringLiteral("b1"),
                                                                 QStringLiteral("user"), QStringLiteral("u1"), key)));
    }
    void storeBusiness(const QString& name) {
        runTask(db->insert(db->businesses(), db::BusinessesCompanion::insert(QStringLiteral("b1"), name)));
    }
    void storeSupplier(const QString& id, const QString& name) {
        runTask(db->insert(db->suppliers(), db::SuppliersCompanion::insert(id, QStringLiteral("b1"), name)));
    }
    // The supplier need not exist, which lets a test store an invoice whose supplier has no row.
    // The invoice date is the same for every row; only the creation time differs, so that is what
    // the order of a list shows.
    void store(const StoredSupplierInvoice& s) {
        db::SupplierInvoicesCompanion o;
        o.totalAmount = Money::fromReal(s.total);
        o.paidAmount = Money::fromReal(s.paid);
        // Written whatever the paid amount is, so a status read later as "partial" or "paid" was
        // set by the code under test.
        o.status = QStringLiteral("unpaid");
        o.dueDate = s.due;
        o.createdAt = QDateTime(QDate(2026, 3, s.day), QTime(8, 0), Qt::UTC);
        runTask(db->insert(db->supplierInvoices(),
                           db::SupplierInvoicesCompanion::insert(s.id, QStringLiteral("b1"), s.supplier, s.number,
                                                                 QStringLiteral("2026-03-01"), o)));
    }
    // Leaves the product's stock and the invoice's total as they are. Without a product the item
    // stands for goods that no stock row follows.
    void storeItem(const QString& id, const QString& invoice, std::optional<QString> product, qint64 quantity,
                   double unitCost, const QString& description = QStringLiteral("Rice"),
                   std::optional<QString> expiry = std::nullopt) {
        db::SupplierInvoiceItemsCompanion o;
        o.productId = std::move(product);
        o.quantity = quantity;
        o.unitCost = Money::fromReal(unitCost);
        // Derived from the other two values, such as 200 x 5 = 1000, so an item's total cannot
        // disagree with its quantity and cost.
        o.total = Money::fromReal(unitCost) * quantity;
        o.expiryDate = std::move(expiry);
        runTask(db->insert(db->supplierInvoiceItems(),
                           db::SupplierInvoiceItemsCompanion::insert(id, invoice, description, o)));
    }
    void storeProduct(const QString& id, qint64 stock) {
        db::ProductsCompanion o;
        o.quantity = stock;
        o.costPrice = Money::fromReal(200);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, QStringLiteral("b1"),
                                                                          QStringLiteral("Rice"), o)));
    }
    // The table's type picks the row's type, so the three readers below need no conversion of
    // their own.
    template <class Table>
    typename Table::Row row(const Table& table, const QString& id) {
        return storedRow(*db, table, id);
    }
    db::SupplierInvoice invoice(const QString& id) { return row(db->supplierInvoices(), id); }
    db::SupplierInvoiceItem item(const QString& id) { return row(db->supplierInvoiceItems(), id); }
    db::Product product(const QString& id) { return row(db->products(), id); }
};

}  // namespace vx::test
