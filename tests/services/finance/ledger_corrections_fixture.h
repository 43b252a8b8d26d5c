/*
 * Inserts rows straight into the local tables and reads them back by id, so that a test can set up
 * a state, run a correction and compare what changed. The inserts bypass the services and queue
 * nothing for the server, which leaves the queue holding only what the correction wrote. Nothing
 * is derived on the way in: balances, statuses and stock are stored as given, so a test must pass
 * figures that agree with each other. The queue helpers then show which changes wait to be sent,
 * and the refusal helper turns a thrown error into text to compare.
 */
#pragma once

// A signed-in administrator of business "b1" over a real database file, with
// the rows the ledger's corrections act on: products, customers, invoices and
// their items, point-of-sale orders and their items, and money received.

#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/transactions_table.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vx::test {

// Tests fill this with designated initializers, which must follow the order of the fields here, so
// moving a field can break them. What is left out makes a cash income of b1 tied to no customer,
// invoice or order.
struct CorrectionMoneyRow {
    QString id;
    double amount = 0;
    std::optional<QString> customer;
    std::optional<QString> invoice;
    std::optional<QString> order;
    QString type = QStringLiteral("income");
    std::optional<QString> method = QStringLiteral("Cash");
    std::optional<QString> description;
    QString business = QStringLiteral("b1");
    // Each stored row gets the same transaction date, so this value is what sets payments apart in
    // time.
    qint64 createdAt = 1000;  // seconds since the epoch
};

// One queue row as the tests compare them: table, action, record.
struct QueuedChange {
    std::string table;
    std::string action;
    std::string record;
    // Compares all three fields, so comparing two vectors of changes checks their order as well.
    bool operator==(const QueuedChange&) const = default;
};
// Lets a failed comparison print readable text, with the action before the table, as in "update
// products p-soap".
inline std::ostream& operator<<(std::ostream& out, const QueuedChange& c) {
    return out << c.action << " " << c.table << " " << c.record;
}

class LedgerCorrectionsFixture : public SignedInDeviceTest {
protected:
    void storeProduct(const QString& id, const QString& name, qint64 stock, const QString& business = "b1") {
        db::ProductsCompanion o;
        o.quantity = stock;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, business, name, o)));
    }
    // The balance must already allow for the stored invoices and payments: an invoice of 1,000
    // with 400 and 300 paid goes with a balance of 300.
    void storeCustomer(const QString& id, double balance = 0, const QString& business = "b1") {
        db::CustomersCompanion o;
        o.balance = Money::fromReal(balance);
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert(id, business, QStringLiteral("Customer ") + id, o)));
    }
    // One figure fills both total columns, and the status is taken as given, not worked out from
    // the payments stored.
    void storeInvoice(const QString& id, std::optional<QString> customer, double grandTotal,
                      const QString& status = "sent", const QString& business = "b1") {
        db::InvoicesCompanion o;
        o.customerId = std::move(customer);
        o.grandTotal = Money::fromReal(grandTotal);
        o.totalAmount = Money::fromReal(grandTotal);
        o.status = status;
        runTask(db->insert(db->invoices(), db::InvoicesCompanion::insert(id, business, QStringLiteral("INV-") + id,
                                                                         QStringLiteral("2026-03-01"), o)));
    }
    // Pass nullopt as the product for a line that is tied to no stock.
    void storeInvoiceItem(const QString& id, const QString& invoice, std::optional<QString> product, qint64 quantity) {
        db::InvoiceItemsCompanion o;
        o.productId = std::move(product);
        o.quantity = quantity;
        runTask(db->insert(db->invoiceItems(), db::InvoiceItemsCompanion::insert(id, invoice, QStringLiteral("Line ") + id, o)));
    }
    void storeOrder(const QString& id, const QString& number, double discount = 0,
                    std::optional<QString> customer = std::nullopt, const QString& business = "b1") {
        db::OrdersCompanion o;
        o.discount = Money::fromReal(discount);
        o.customerId = std::move(customer);
        o.status = QStringLiteral("completed");
        o.paymentMethod = QStringLiteral("Cash");
        // Fixed whatever money is stored for the order, so a sale of 200 with only 80 received is
        // marked paid too.
        o.paymentStatus = QStringLiteral("paid");
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(id, business, number, o)));
    }
    void storeOrderItem(const QString& id, const QString& order, const QString& product, const QString& name,
                        qint64 quantity, double unitPrice) {
        db::OrderItemsCompanion o;
        o.quantity = quantity;
        o.unitPrice = Money::fromReal(unitPrice);
        // The cost is half the price, so a unit price of 25 is stored with a cost of 12.50.
        o.costPrice = Money::fromReal(unitPrice / 2);
        o.batchNumber = std::optional<QString>(QStringLiteral("B-") + id);
        runTask(db->insert(db->orderItems(), db::OrderItemsCompanion::insert(id, order, product, name, o)));
    }
    void storeMoney(const CorrectionMoneyRow& s) {
        db::TransactionsCompanion o;
        o.amount = Money::fromReal(s.amount);
        o.customerId = s.customer;
        o.invoiceId = s.invoice;
        o.orderId = s.order;
        o.paymentMethod = s.method;
        o.description = s.description;
        // Read as UTC, so the stored moment doesn't depend on the time zone of the machine running
        // the tests.
        o.createdAt = QDateTime::fromSecsSinceEpoch(s.createdAt, Qt::UTC);
        runTask(db->insert(db->transactions(), db::TransactionsCompanion::insert(s.id, s.business, QStringLiteral("RCP-") + s.id,
                                                                                 s.type, QStringLiteral("2026-03-02"), o)));
    }

    qint64 stockOf(const QString& id) {
        db::Query q;
        q.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), q)).quantity;
    }
    Money balanceOf(const QString& id) {
        db::Query q;
        q.where = db->customers().id().equals(id);
        return runTask(db->getSingle(db->customers(), q)).balance;
    }
    db::Invoice invoice(const QString& id) {
        db::Query q;
        q.where = db->invoices().id().equals(id);
        return runTask(db->getSingle(db->invoices(), q));
    }
    // A deleted order can still be read here, because deletion sets its isDeleted flag and keeps
    // the row.
    db::Order order(const QString& id) {
        db::Query q;
        q.where = db->orders().id().equals(id);
        return runTask(db->getSingle(db->orders(), q));
    }
    // Gives an optional, unlike the readers above, because deleting a payment removes its row and
    // tests check that it is gone.
    std::optional<db::Transaction> money(const QString& id) {
        db::Query q;
        q.where = db->transactions().id().equals(id);
        return runTask(db->getSingleOrNull(db->transactions(), q));
    }
    std::vector<db::OrderItem> itemsOf(const QString& orderId) {
        db::Query q;
        q.where = db->orderItems().orderId().equals(orderId);
        return runTask(db->select(db->orderItems(), q));
    }
    // The unsent queue rows, in the order written.
    std::vector<QueuedChange> unsent() {
        std::vector<QueuedChange> changes;
        // Rows stay in the queue after they are sent, with synced set, so they have to be skipped
        // here. A row without a record id is listed with an empty one.
        for (const db::SyncQueueData& row : queueRows())
            if (!row.synced)
                changes.push_back({row.tableRef.toStdString(), row.actionType.toStdString(),
                                   row.recordId.value_or(QString()).toStdString()});
        return changes;
    }
    // The payload of the one unsent queue row of that table and record (and
    // action, when one is named).
    nlohmann::ordered_json payloadOf(const char* table, const QString& record, const char* action = nullptr) {
        nlohmann::ordered_json found;
        int count = 0;
        for (const db::SyncQueueData& row : queueRows()) {
            if (row.synced || row.tableRef != QLatin1String(table) || row.recordId != record) continue;
            // A null action accepts any. Name one when the same record has, for example, both a
            // create and an update waiting, or the count below would be 2.
            if (action && row.actionType != QLatin1String(action)) continue;
            found = nlohmann::ordered_json::parse(row.payload.toStdString());
            ++count;
        }
        // This check doesn't stop the test: with no match the caller gets a null JSON value, and
        // with several it gets the last one's payload.
        EXPECT_EQ(count, 1) << table << " " << record.toStdString();
        return found;
    }
    // The grant goes to user u1 of b1, and its row id is built from the key, so granting one key
    // twice would give two rows the same id.
    void grant(const QString& key) {
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QStringLiteral("g-") + key, QStringLiteral("b1"),
                                                                 QStringLiteral("user"), QStringLiteral("u1"), key)));
    }
    // A manager of "b1": the corrections read the grants in their own transaction.
    void signInManager() { signIn(anAdmin().role(QStringLiteral("manager"))); }
    // Runs the task and gives the message of the exception it throws, dropping any result. A task
    // that succeeds gives "(done)", so a test expecting a refusal fails with a clear text. Only
    // Exception is caught; another type of error passes on to the test.
    template <class T>
    std::string refusal(QCoro::Task<T> task) {
        try {
            // The task is moved because it can't be copied, and it is run inside the try so that
            // its exception surfaces here.
            runTask(std::move(task));
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        return "(done)";
    }
};

}  // namespace vx::test
