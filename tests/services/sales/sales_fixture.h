/*
 * Turns small row descriptions with defaults into table companions and inserts them through the
 * database of the signed-in device, so a test names just the fields it cares about. Each insert is
 * run to its end before the helper returns, and the rows can be read at once. Rows belong to "b1"
 * unless told otherwise; setting another business gives data that the signed-in user should not
 * see. A further helper reads the sync queue back and checks the one customer update that a test
 * expects there.
 */
#pragma once

// A signed-in administrator of business "b1" over a real database file, with
// helpers to store the customers, invoices and money received that the
// customers' figures are made of.

#include "core/providers/session_provider.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/transactions_table.h"
#include "signed_in_device_test.h"
#include "session_builder.h"
#include "test_support.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vx::test {

// Tests fill these rows with designated initialisers, which C++ accepts only in the order of
// declaration, so moving a field can break their callers.
struct SalesCustomerRow {
    QString id;
    QString name = QStringLiteral("Customer");
    std::optional<QString> phone;
    std::optional<QString> address;
    QDateTime createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    double balance = 0;
    bool deleted = false;
    QString business = QStringLiteral("b1");
};

// The single amount serves as both the total and the grand total of the stored invoice, which
// therefore shows no difference from tax or discount.
struct SalesInvoiceRow {
    QString id;
    std::optional<QString> customer;
    double grandTotal = 0;
    QString status = QStringLiteral("sent");
    bool deleted = false;
    std::optional<QString> branch;
    QString business = QStringLiteral("b1");
};

struct SalesMoneyRow {
    QString id;
    std::optional<QString> customer;
    double amount = 0;
    QString type = QStringLiteral("income");
    std::optional<QString> invoice;
    std::optional<QString> branch;
    QString business = QStringLiteral("b1");
};

class SalesFixture : public SignedInDeviceTest {
protected:

    // Reads the row back after the insert, so the caller gets it as the database holds it,
    // including columns not set here.
    db::Customer storeCustomer(const SalesCustomerRow& s) {
        db::CustomersCompanion o;
        o.phone = s.phone;
        o.address = s.address;
        o.createdAt = s.createdAt;
        o.updatedAt = s.createdAt;
        o.balance = Money::fromReal(s.balance);
        o.isDeleted = s.deleted;
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert(s.id, s.business, s.name, o)));
        return customer(s.id);
    }
    void storeInvoice(const SalesInvoiceRow& s) {
        db::InvoicesCompanion o;
        o.customerId = s.customer;
        o.grandTotal = Money::fromReal(s.grandTotal);
        o.totalAmount = Money::fromReal(s.grandTotal);
        o.status = s.status;
        o.isDeleted = s.deleted;
        o.branchId = s.branch;
        runTask(db->insert(db->invoices(), db::InvoicesCompanion::insert(s.id, s.business, QStringLiteral("INV-") + s.id,
                                                                         QStringLiteral("2026-03-01"), o)));
    }
    void storeMoney(const SalesMoneyRow& s) {
        runTask(db->insert(db->transactions(), moneyRow(s)));
    }
    // Kept apart from the insert so that a test can also build a row without storing it. The
    // number is derived from the id: "m1" becomes "RCP-m1".
    static db::TransactionsCompanion moneyRow(const SalesMoneyRow& s) {
        db::TransactionsCompanion o;
        o.customerId = s.customer;
        o.amount = Money::fromReal(s.amount);
        o.invoiceId = s.invoice;
        o.branchId = s.branch;
        return db::TransactionsCompanion::insert(s.id, s.business, QStringLiteral("RCP-") + s.id, s.type,
                                                 QStringLiteral("2026-03-02"), o);
    }
    // Looks the row up by id alone, so it also finds customers of another business and those
    // marked as deleted.
    db::Customer customer(const QString& id) {
        db::Query q;
        q.where = db->customers().id().equals(id);
        return runTask(db->getSingle(db->customers(), q));
    }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
    // The queue holds one change alone: an "update" of customer `id` by user
    // "u1" of "b1", whose payload names exactly `keys`, in that order. The
    // payload comes back in `payload`.
    void expectOneCustomerUpdate(const QString& id, const std::vector<std::string>& keys,
                                 nlohmann::ordered_json& payload) {
        const auto queued = queueRows();
        // A failed ASSERT leaves just this helper, with the payload untouched. It also needs a
        // void function, hence the out-parameter.
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].actionType, "update");
        EXPECT_EQ(queued[0].tableRef, "customers");
        EXPECT_EQ(queued[0].recordId, id);
        EXPECT_EQ(queued[0].businessId, "b1");
        EXPECT_EQ(queued[0].userId, "u1");
        // The ordered JSON type keeps the keys as they were written, whereas the plain one would
        // sort them and hide a change of order.
        payload = nlohmann::ordered_json::parse(queued[0].payload.toStdString());
        std::vector<std::string> named;
        for (const auto& item : payload.items()) named.push_back(item.key());
        EXPECT_EQ(named, keys);
    }
};

}  // namespace vx::test
