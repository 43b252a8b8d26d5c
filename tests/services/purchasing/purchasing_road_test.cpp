// The purchasing road of one device against the loopback server, as a user
// walks it: a purchase from a new supplier that brings a new product and
// restocks a head-office one, the products at the product list and at the
// point of sale, the invoice paid in two parts, a quantity corrected, and an
// expense recorded under a new type. After every step the device
// synchronises, and the server must have received each change exactly once,
// with its payload's keys in order, leaving the outbox empty. The server
// keeps what it received as its rows, so every download sends the device's
// changes back to it, and must undo none of them.
#include "services/pos/cart.h"
#include "services/kit/price_tier_resolver.h"
#include "services/products/product_catalogue.h"
#include "services/purchasing/expenses.h"
#include "services/purchasing/purchase_service.h"
#include "services/purchasing/supplier_invoices.h"
#include "services/sync/sync_notifier.h"

#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/local/tables/sync_queue_table.h"

#include "signed_in_device_test.h"
#include "session_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <tuple>
#include <vector>

namespace vx {
namespace {

using purchasing::ExpenseRequest;
using purchasing::ExpenseService;
using purchasing::ExpenseTypeInput;
using purchasing::PurchaseLineInput;
using purchasing::PurchaseRequest;
using purchasing::PurchaseService;
using purchasing::SavedPurchase;
using purchasing::SupplierInvoiceEdit;
using purchasing::SupplierInvoiceItemEdit;
using purchasing::SupplierInvoiceService;
using test::payloadKeysOf;
using test::runTask;
using json = nlohmann::ordered_json;
using Keys = std::vector<std::string>;

// Local time, because the expense date checked near the end is a calendar day. Three days later it
// is 4 June in whichever time zone the test runs; a UTC value could fall on a neighbouring day.
const QDateTime kRoadStart(QDate(2026, 6, 1), QTime(9, 30), Qt::LocalTime);

// What the server received of one change: its table, action and record id.
struct ReceivedChange {
    std::string table;
    std::string action;
    // The id inside the payload, that is the changed record's own id, not the id of the queue row.
    std::string id;
    // Compares member by member, which lets EXPECT_EQ take whole vectors and so check the order of
    // the changes too.
    bool operator==(const ReceivedChange&) const = default;
};

// Makes a failed comparison print each change as readable words. It has to be in the same
// namespace as ReceivedChange for GoogleTest to find it.
void PrintTo(const ReceivedChange& c, std::ostream* os) { *os << c.table << ' ' << c.action << ' ' << c.id; }

// synchronise() is the centre of this fixture: it brings device and server to rest, returns only
// what arrived since the previous call and checks the outbox on the way. Each step of the road
// writes through a service, calls it once and compares the result, so a step that forgets to call
// it would hand its changes to the next one.
class PurchasingRoadTest : public test::SignedInDeviceTest {
protected:
    void SetUp() override {
        SignedInDeviceTest::SetUp();
        // Makes the server fold the changes it receives into its own tables. Without it a later
        // download would not return the device's changes, and the checks that nothing is undone
        // would prove nothing.
        server.keepsChanges = true;
        connectivity->setOnline(true);
        clock->setNow(kRoadStart);
    }

    // Reads the notifier from the same container the services are built on, so the engine watched
    // here is the one their writes set going.
    SyncNotifier& engine() { return container.read(syncProvider); }

    // Lets the synchronisation a write started end, runs one more, and
    // gives the changes the server received meanwhile, which it keeps as
    // its rows.
    std::vector<json> synchronise() {
        // A write may already have started a synchronisation of its own, so that one is allowed to
        // finish before another is asked for. The second wait makes sure the state and the
        // server's list are read while nothing is running.
        EXPECT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
        runTask(engine().sync());
        EXPECT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
        EXPECT_EQ(engine().state().status, SyncStatus::done) << engine().state().error.value_or(QString()).toStdString();
        // Takes the tail of the server's list from seen_ on, which includes whatever the write's
        // own synchronisation sent. After the purchase, for example, seen_ is 6; the first payment
        // makes the list 7 long, and exactly that one change is returned.
        std::vector<json> received(server.appliedChanges.begin() + static_cast<std::ptrdiff_t>(seen_),
                                   server.appliedChanges.end());
        seen_ = server.appliedChanges.size();
        // Called here and not in the tests, so the outbox is checked after every step.
        expectOutboxSent();
        return received;
    }

    // Returns a reference into the server's tables, to be used before the next synchronisation can
    // change them. The static value exists so that the path without a match also has something
    // that outlives the call.
    const json& serverRow(const QString& table, const QString& id) {
        static const json none;
        for (const json& row : server.tables[table])
            if (row["id"] == id.toStdString()) return row;
        // ADD_FAILURE and not FAIL, because the fatal form returns without a value and cannot be
        // used in a function that returns one.
        ADD_FAILURE() << "no server row " << id.toStdString() << " in " << table.toStdString();
        return none;
    }

    // Every queue row was sent, once: the server received as many changes
    // as the outbox ever held.
    void expectOutboxSent() {
        // Sent rows stay in the queue and are only marked as synced, so its size is the number of
        // changes ever queued. A change sent twice would make the server's list longer than the
        // queue, and a lost one would make it shorter.
        const auto queue = runTask(db->select(db->syncQueue()));
        for (const auto& row : queue) EXPECT_TRUE(row.synced) << row.tableRef.toStdString();
        EXPECT_EQ(queue.size(), server.appliedChanges.size());
        EXPECT_EQ(engine().state().pending, 0);
    }

    // Keeps the order of arrival and leaves out the rest of the payload, so one comparison covers
    // which changes came, in what order, and that there were no others.
    static std::vector<ReceivedChange> summary(const std::vector<json>& changes) {
        std::vector<ReceivedChange> out;
        for (const json& c : changes)
            out.push_back({c["table_name"].get<std::string>(), c["action_type"].get<std::string>(),
                           c["payload"]["id"].get<std::string>()});
        return out;
    }

    db::Product product(const QString& id) {
        db::Query q;
        q.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), q));
    }

    db::SupplierInvoice localInvoice(const QString& id) {
        db::Query q;
        q.where = db->supplierInvoices().id().equals(id);
        return runTask(db->getSingle(db->supplierInvoices(), q));
    }

    // Writes the tier straight into the local table without a queue row. Going through the outbox
    // would add a change to the next step's list and break its exact comparison.
    void storeTier(const QString& id, const QString& productId, double price) {
        db::PriceTiersCompanion optional;
        optional.minQty = 1;
        optional.price = Money::fromReal(price);
        optional.isActive = true;
        runTask(db->insert(db->priceTiers(), db::PriceTiersCompanion::insert(id, QStringLiteral("b1"), productId,
                                                                               QStringLiteral("Retail"), optional)));
    }

    // How many of the server's changes synchronise() has already handed out. It is only ever set
    // to the current length of the list.
    std::size_t seen_ = 0;
};

TEST_F(PurchasingRoadTest, APurchaseItsPaymentsItsCorrectionAndAnExpenseReachTheServerOnce) {
    // The business's head office already sells sugar: the device downloads it.
    server.tables[QStringLiteral("products")] = {json{{"id", "p-sugar"},
                                                      {"business_id", "b1"},
                                                      {"branch_id", nullptr},
                                                      {"name", "Sugar 1kg"},
                                                      {"base_price", 4500.0},
                                                      {"cost_price", 3600.0},
                                                      {"quantity", 5},
                                                      {"updated_at", "2026-05-01T08:00:00"}}};
    // Nothing was written on the device yet, so this round is a download only and must send
    // nothing.
    EXPECT_TRUE(synchronise().empty());
    // An ASSERT, because the restock further down relies on this product and its 5 in stock being
    // on the device.
    ASSERT_EQ(product(QStringLiteral("p-sugar")).quantity, 5);

    // --- The purchase ----------------------------------------------------------------
    PurchaseRequest purchase;
    purchase.supplierName = QStringLiteral(" Kampala Pharma Ltd ");
    purchase.invoiceNumber = QStringLiteral("KP-0042");
    purchase.phone = QStringLiteral("0700 123456");
    purchase.invoiceDate = QDate(2026, 5, 30);
    // 10 x 2500 + 20 x 3800 = 25000 + 76000 = 101000, the total the later steps pay off and
    // correct. The second line is typed as "sugar 1KG " and must find the downloaded "Sugar 1kg"
    // in spite of its case and trailing blank.
    purchase.lines = {PurchaseLineInput{.name = QStringLiteral("Paracetamol 500mg"),
                                        .batch = QStringLiteral(" B-7781 "),
                                        .expiryDate = QDate(2027, 3, 31),
                                        .quantity = 10,
                                        .unitCost = Money::fromWhole(2500)},
                      PurchaseLineInput{.name = QStringLiteral("sugar 1KG "), .quantity = 20,
                                        .unitCost = Money::fromWhole(3800)}};
    purchase.now = clock->now();
    const SavedPurchase saved = runTask(PurchaseService(container).save(purchase));
    ASSERT_EQ(saved.lines.size(), 2u);
    EXPECT_TRUE(saved.supplierCreated);
    EXPECT_TRUE(saved.lines[0].productCreated);
    EXPECT_FALSE(saved.lines[1].productCreated);
    // The save makes these ids, so they are kept for the later steps, which correct this item and
    // follow this product's stock.
    const QString paracetamol = saved.lines[0].productId;
    const QString paracetamolItem = saved.lines[0].itemId;
    EXPECT_EQ(saved.lines[1].productId, QStringLiteral("p-sugar"));
    EXPECT_EQ(saved.total, Money::fromReal(101000));

    std::vector<json> received = synchronise();
    const std::string invoiceId = saved.invoiceId.toStdString();
    // The order is part of the expectation: a record arrives before those that refer to it, the
    // supplier before the product, and the product before its item. The invoice closes the list.
    EXPECT_EQ(summary(received),
              (std::vector<ReceivedChange>{{"suppliers", "create", saved.supplierId.toStdString()},
                                           {"products", "create", paracetamol.toStdString()},
                                           {"supplier_invoice_items", "create", paracetamolItem.toStdString()},
                                           {"products", "update", "p-sugar"},
                                           {"supplier_invoice_items", "create", saved.lines[1].itemId.toStdString()},
                                           {"supplier_invoices", "create", invoiceId}}));
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(payloadKeysOf(received[0]["payload"]),
              (Keys{"id", "business_id", "name", "email", "phone", "address", "is_deleted"}));
    EXPECT_EQ(received[0]["payload"]["name"], "Kampala Pharma Ltd");
    EXPECT_TRUE(received[0]["payload"]["email"].is_null());
    EXPECT_EQ(payloadKeysOf(received[1]["payload"]),
              (Keys{"id", "business_id", "supplier_id", "name", "description", "cost_price", "base_price", "quantity",
                    "min_stock", "created_at", "updated_at"}));
    EXPECT_EQ(received[1]["payload"]["quantity"], 10);
    EXPECT_EQ(payloadKeysOf(received[2]["payload"]),
              (Keys{"id", "supplier_invoice_id", "product_id", "description", "expiry_date", "batch_number", "quantity",
                    "unit_cost", "total"}));
    EXPECT_EQ(received[2]["payload"]["expiry_date"], "2027-03-31");
    EXPECT_EQ(received[2]["payload"]["batch_number"], "B-7781");
    EXPECT_EQ(payloadKeysOf(received[3]["payload"]),
              (Keys{"id", "business_id", "quantity", "cost_price", "updated_at"}));
    // The resulting stock, 5 + 20 = 25, and not the 20 bought. The server puts the value in its
    // row as it stands, so sending only the increase would lower the stock on the next download.
    EXPECT_EQ(received[3]["payload"]["quantity"], 25);
    EXPECT_EQ(payloadKeysOf(received[5]["payload"]),
              (Keys{"id", "business_id", "supplier_id", "invoice_number", "invoice_date", "total_amount", "status", "created_at"}));
    EXPECT_EQ(received[5]["payload"]["total_amount"], 101000.0);
    EXPECT_EQ(received[5]["payload"]["status"], "unpaid");

    // --- The products at the product list and at the point of sale ----------------------
    const AppSession session = test::anAdmin();
    // The session is captured by copy, so the job that runs on the database has its own.
    auto listJob = [session](db::Executor& ex) { return firstProductLines(ex, session, QString(), 100); };
    const std::vector<ProductListRow> listed = runTask(db->run(listJob));
    std::vector<std::tuple<std::string, qint64, std::string>> lines;
    for (const ProductListRow& row : listed)
        lines.emplace_back(row.name.toStdString(), row.quantity, row.supplier.toStdString());
    // Sugar shows "-" for its supplier: the downloaded row named none, and the restock neither
    // sets one on the device nor sends one, as its payload keys above show. Paracetamol was
    // created by the purchase and carries the new supplier's name.
    EXPECT_EQ(lines, (std::vector<std::tuple<std::string, qint64, std::string>>{
                         {"Paracetamol 500mg", 10, "Kampala Pharma Ltd"}, {"Sugar 1kg", 25, "-"}}));

    storeTier(QStringLiteral("t-para"), paracetamol, 3000);
    CartNotifier cart;
    // The batch and expiry date were saved with the invoice item, and the product's payload has no
    // key for either. The cart line must show them all the same, so what was typed at the purchase
    // reaches the point of sale.
    runTask(cart.add(product(paracetamol), PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
    ASSERT_EQ(cart.lines()->size(), 1u);
    EXPECT_EQ(cart.lines()->front().batchNumber, QStringLiteral("B-7781"));
    EXPECT_EQ(cart.lines()->front().expiryDate, QStringLiteral("2027-03-31"));

    // --- The invoice paid in two parts ---------------------------------------------------
    SupplierInvoiceService invoices(container);
    clock->setNow(kRoadStart.addDays(1));
    // 60000 of 101000 leaves 41000 open, so the invoice turns partial. The clock moves on a day
    // before each payment and before the correction, so that every change has a later time than
    // the one before it.
    EXPECT_TRUE(runTask(invoices.pay(saved.invoiceId, Money::fromReal(60000), clock->now())));
    EXPECT_EQ(localInvoice(saved.invoiceId).status, QStringLiteral("partial"));
    received = synchronise();
    EXPECT_EQ(summary(received), (std::vector<ReceivedChange>{{"supplier_invoices", "update", invoiceId}}));
    ASSERT_EQ(received.size(), 1u);
    // A payment sends only the columns it touches. paid_amount is the amount paid so far, not this
    // instalment, as the second payment shows by ending at 101000.
    EXPECT_EQ(payloadKeysOf(received[0]["payload"]), (Keys{"id", "business_id", "paid_amount", "status", "updated_at"}));
    EXPECT_EQ(received[0]["payload"]["paid_amount"], 60000.0);

    // A download after the payment brings the server's row, which holds it.
    EXPECT_TRUE(synchronise().empty());
    // This round had nothing to send, so the row has now been through a download that follows its
    // own upload. isSynced shows that the device no longer counts it as waiting.
    const db::SupplierInvoice partlyPaid = localInvoice(saved.invoiceId);
    EXPECT_EQ(partlyPaid.paidAmount, Money::fromReal(60000));
    EXPECT_EQ(partlyPaid.status, QStringLiteral("partial"));
    EXPECT_TRUE(partlyPaid.isSynced);
    EXPECT_EQ(serverRow(QStringLiteral("supplier_invoices"), saved.invoiceId)["paid_amount"], 60000.0);

    clock->setNow(kRoadStart.addDays(2));
    // 60000 + 41000 = 101000 reaches the total exactly, which turns the status from partial to
    // paid.
    EXPECT_TRUE(runTask(invoices.pay(saved.invoiceId, Money::fromReal(41000), clock->now())));
    received = synchronise();
    EXPECT_EQ(summary(received), (std::vector<ReceivedChange>{{"supplier_invoices", "update", invoiceId}}));
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(localInvoice(saved.invoiceId).paidAmount, Money::fromReal(101000));
    EXPECT_EQ(localInvoice(saved.invoiceId).status, QStringLiteral("paid"));
    EXPECT_EQ(serverRow(QStringLiteral("supplier_invoices"), saved.invoiceId)["status"], "paid");

    // --- Two boxes of paracetamol were never delivered --------------------------------------
    clock->setNow(kRoadStart.addDays(3));
    SupplierInvoiceEdit edit;
    edit.invoiceId = saved.invoiceId;
    edit.supplierName = QStringLiteral("Kampala Pharma Ltd");
    edit.invoiceNumber = QStringLiteral("KP-0042");
    // Only the corrected item is listed. The sugar item is left out, which must leave it alone:
    // its stock stays at 25 and its 76000 still counts in the new total.
    edit.items = {SupplierInvoiceItemEdit{.itemId = paracetamolItem,
                                          .description = QStringLiteral("Paracetamol 500mg"),
                                          .quantity = 8,
                                          .unitCost = Money::fromReal(2500)}};
    edit.now = clock->now();
    runTask(invoices.edit(edit));
    // The stock follows the difference between the old and the new quantity: 10 became 8, so 2 are
    // taken off again.
    EXPECT_EQ(product(paracetamol).quantity, 8);
    EXPECT_EQ(product(QStringLiteral("p-sugar")).quantity, 25);
    received = synchronise();
    // An edit queues the invoice first and then the item and its product, unlike the purchase,
    // where the invoice came last.
    EXPECT_EQ(summary(received), (std::vector<ReceivedChange>{{"supplier_invoices", "update", invoiceId},
                                                              {"supplier_invoice_items", "update",
                                                               paracetamolItem.toStdString()},
                                                              {"products", "update", paracetamol.toStdString()}}));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(payloadKeysOf(received[0]["payload"]),
              (Keys{"id", "business_id", "supplier_id", "invoice_number", "invoice_date", "total_amount", "paid_amount",
                    "status", "updated_at"}));
    // 8 x 2500 + 76000 = 96000. The 101000 already paid is now more than the total, so the paid
    // amount comes down to 96000 with it and the invoice remains paid.
    EXPECT_EQ(received[0]["payload"]["total_amount"], 96000.0);
    EXPECT_EQ(received[0]["payload"]["paid_amount"], 96000.0);
    EXPECT_EQ(received[0]["payload"]["status"], "paid");
    // The item's update has no batch_number key, while the create had one. The product's update,
    // for its part, carries the name, which the restock did not send.
    EXPECT_EQ(payloadKeysOf(received[1]["payload"]),
              (Keys{"id", "supplier_invoice_id", "product_id", "description", "expiry_date", "quantity", "unit_cost",
                    "total"}));
    EXPECT_EQ(received[1]["payload"]["quantity"], 8);
    EXPECT_EQ(payloadKeysOf(received[2]["payload"]),
              (Keys{"id", "business_id", "name", "quantity", "cost_price", "updated_at"}));
    EXPECT_EQ(received[2]["payload"]["quantity"], 8);
    // The download keeps the correction too.
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(product(paracetamol).quantity, 8);
    EXPECT_EQ(localInvoice(saved.invoiceId).totalAmount, Money::fromReal(96000));

    // --- An expense under a new type ------------------------------------------------------
    ExpenseService expenses(container);
    const auto type = runTask(expenses.createType(
        ExpenseTypeInput{.name = QStringLiteral(" Transport "), .description = QStringLiteral("Deliveries")},
        clock->now()));
    // createType gives an optional, and everything after this reads type->id, so the test has to
    // stop here if no type came back.
    ASSERT_TRUE(type.has_value());
    received = synchronise();
    EXPECT_EQ(summary(received), (std::vector<ReceivedChange>{{"expense_types", "create", type->id.toStdString()}}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(payloadKeysOf(received[0]["payload"]), (Keys{"id", "business_id", "name", "description"}));
    EXPECT_EQ(received[0]["payload"]["name"], "Transport");

    // The request names no payment method and no separate date. The payload below shows "Cash" for
    // the first and the day of now for the second: 1 June plus three days is 2026-06-04.
    const db::Expense expense = runTask(expenses.record(ExpenseRequest{.expenseTypeId = type->id,
                                                                       .amount = Money::fromWhole(45000),
                                                                       .description = QStringLiteral("Van fuel"),
                                                                       .now = clock->now()}));
    received = synchronise();
    EXPECT_EQ(summary(received),
              (std::vector<ReceivedChange>{{"business_expenses", "create", expense.id.toStdString()}}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(payloadKeysOf(received[0]["payload"]),
              (Keys{"id", "business_id", "branch_id", "expense_type_id", "amount", "description", "expense_date",
                    "payment_method"}));
    EXPECT_EQ(received[0]["payload"]["amount"], 45000.0);
    EXPECT_EQ(received[0]["payload"]["expense_date"], "2026-06-04");
    EXPECT_EQ(received[0]["payload"]["payment_method"], "Cash");

    // The downloads bring everything back without a change or a second copy.
    EXPECT_TRUE(synchronise().empty());
    // The list is read after one more download, so a second copy of the expense would show as a
    // size of 2 and a total of 90000.
    const purchasing::ExpenseLists after = runTask(expenses.list());
    ASSERT_EQ(after.expenses.size(), 1u);
    EXPECT_EQ(after.typeName(after.expenses[0].expenseTypeId), QStringLiteral("Transport"));
    EXPECT_EQ(after.total(), Money::fromReal(45000));
    // Still the downloaded sugar and the purchased paracetamol. A third product would mean that a
    // download had added a row instead of updating the one with the same id.
    EXPECT_EQ(runTask(db->count(db->products())), 2);
}

}  // namespace
}  // namespace vx
