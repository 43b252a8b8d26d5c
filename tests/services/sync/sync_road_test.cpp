// The synchronisation road of one device against a server that answers
// late, as a shop lives it. A download is on its way while the production
// manager approves an order's components and the cashier sells two bars of
// soap; the answer, put together before either, then arrives with the
// earlier rows. Later the server answers once more from a copy that lags
// behind what it has received, the same earlier rows again. Neither undoes
// the device's work: the stock, the order's state and its lines stand,
// "Approve components" takes nothing a second time, every change reaches the
// server once, and the server ends with the device's stock.
#include "services/finance/ledger_corrections.h"
#include "services/finance/pos_order_correction.h"
#include "services/manufacturing/manufacturing_catalogue.h"
#include "services/manufacturing/manufacturing_orders.h"
#include "services/manufacturing/manufacturing_stock.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/kit/price_tier_resolver.h"
#include "services/sales/invoice_service.h"
#include "services/sync/sync_notifier.h"

#include "data/local/tables/manufacturing_order_components_table.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/manufacturing_stock_moves_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/transactions_table.h"

#include "signed_in_device_test.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vx {
namespace {

using json = nlohmann::ordered_json;
using test::runTask;
using RoadStock = std::map<std::string, qint64>;

const QDateTime kSyncRoadStart(QDate(2026, 6, 1), QTime(7, 0), Qt::UTC);
constexpr const char* kServerSeededAt = "2026-05-01T08:00:00";

class SyncRoadTest : public test::SignedInDeviceTest {
protected:
    void SetUp() override {
        SignedInDeviceTest::SetUp();
        server.keepsChanges = true;
        connectivity->setOnline(true);
        clock->setNow(kSyncRoadStart);
        engine().offlineRecheckMs = 0;
        // The head office's raw materials, and soap on the shelf at 1,500 a bar.
        const auto product = [](const char* id, const char* name, qint64 quantity, bool raw) {
            json row{{"id", id},         {"business_id", "b1"}, {"branch_id", nullptr},  {"name", name},
                     {"base_price", 1500}, {"cost_price", 900}, {"quantity", quantity}, {"updated_at", kServerSeededAt}};
            if (raw) row["description"] = "RAW_MATERIAL";
            return row;
        };
        server.tables[QStringLiteral("products")] = {product("flour", "Flour", 100, true),
                                                     product("sugar", "Sugar", 10, true),
                                                     product("soap", "Soap", 12, false)};
        server.tables[QStringLiteral("price_tiers")] = {json{{"id", "t-soap"},
                                                             {"business_id", "b1"},
                                                             {"product_id", "soap"},
                                                             {"name", "Retail"},
                                                             {"min_qty", 1},
                                                             {"price", 1500},
                                                             {"updated_at", kServerSeededAt}}};
        server.tables[QStringLiteral("customers")] = {
            json{{"id", "c1"}, {"business_id", "b1"}, {"name", "Walk-in"}, {"updated_at", kServerSeededAt}}};
    }

    void TearDown() override {
        if (restarted && restarted->exists(syncProvider)) {
            SyncNotifier& later = restarted->read(syncProvider);
            test::waitUntil([&] { return !later.isBusy(); });
        }
        restarted.reset();
        SignedInDeviceTest::TearDown();
    }

    // The application as it runs now: the first start's, or the one after a restart.
    ProviderContainer& device() { return restarted ? *restarted : container; }
    SyncNotifier& engine() { return device().read(syncProvider); }

    // The application ends, by a clean quit (its engine shut down) or
    // killed where it stands, and starts again on the same database file:
    // a new connection, a new engine, the session read back from its file.
    enum class Ending { quit, killed };
    void restart(Ending ending) {
        ASSERT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
        if (ending == Ending::quit) engine().shutDown();
        ASSERT_FALSE(restarted) << "one restart a test";
        open();
        restarted = std::make_unique<ProviderContainer>();
        wire(*restarted);
        SessionNotifier& session = restarted->read(sessionNotifierProvider);
        ASSERT_TRUE(test::waitUntil([&] { return !session.isLoading(); }));
        ASSERT_TRUE(session.session().has_value());
        engine().offlineRecheckMs = 0;
    }

    // Lets a running synchronisation end, runs one more, and gives the number
    // of changes the server received meanwhile; each queue row was sent once.
    std::size_t synchronise() {
        EXPECT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
        runTask(engine().sync());
        EXPECT_EQ(engine().state().status, SyncStatus::done) << engine().state().error.value_or(QString()).toStdString();
        const std::size_t received = server.appliedChanges.size() - seen_;
        seen_ = server.appliedChanges.size();
        std::set<std::pair<std::string, std::string>> rows;
        const auto queue = queueRows();
        for (const auto& row : queue) {
            EXPECT_TRUE(row.synced) << row.tableRef.toStdString();
            EXPECT_TRUE(row.recordId.has_value());
        }
        EXPECT_EQ(queue.size(), server.appliedChanges.size()) << "a change sent more than once, or not at all";
        return received;
    }

    RoadStock localStock() {
        RoadStock out;
        for (const db::Product& p : runTask(db->select(db->products()))) out[p.name.toStdString()] = p.quantity;
        return out;
    }
    RoadStock serverStock() {
        RoadStock out;
        for (const json& row : server.tables[QStringLiteral("products")])
            out[row["name"].get<std::string>()] = row["quantity"].get<qint64>();
        return out;
    }

    db::ManufacturingOrder order(const QString& id) {
        db::Query q;
        q.where = db->manufacturingOrders().id().equals(id);
        return runTask(db->getSingle(db->manufacturingOrders(), q));
    }
    // The status of each line of the order, by its material.
    std::map<std::string, std::string> lineStatuses(const QString& orderId) {
        db::Query q;
        q.where = db->manufacturingOrderComponents().orderId().equals(orderId);
        std::map<std::string, std::string> out;
        for (const auto& line : runTask(db->select(db->manufacturingOrderComponents(), q)))
            out[line.componentProductId.toStdString()] = line.status.toStdString();
        return out;
    }
    qint64 localMoves() { return runTask(db->count(db->manufacturingStockMoves())); }
    std::vector<db::OrderItem> linesOf(const QString& orderId) {
        db::Query q;
        q.where = db->orderItems().orderId().equals(orderId);
        return runTask(db->select(db->orderItems(), q));
    }
    std::vector<qint64> invoiceLineQuantities(const QString& invoiceId) {
        db::Query q;
        q.where = db->invoiceItems().invoiceId().equals(invoiceId);
        std::vector<qint64> out;
        for (const auto& line : runTask(db->select(db->invoiceItems(), q))) out.push_back(line.quantity);
        return out;
    }
    // The amount of the payment; none when the device has no such row.
    std::optional<Money> payment(const QString& id) {
        db::Query q;
        q.where = db->transactions().id().equals(id);
        const auto row = runTask(db->getSingleOrNull(db->transactions(), q));
        return row ? std::optional<Money>(row->amount) : std::nullopt;
    }
    // The till's sales as the kept daily figures hold them, in Money's units.
    qint64 keptTillSales() {
        return runTask(db->run([](db::Executor& ex) {
            return db::readInteger(ex.query(QStringLiteral("SELECT IFNULL(SUM(order_sales), 0) FROM sales_days;"))
                                       .front()
                                       .at(0));
        }));
    }
    QString invoiceStatus(const QString& id) {
        db::Query q;
        q.where = db->invoices().id().equals(id);
        return runTask(db->getSingle(db->invoices(), q)).status;
    }
    std::size_t serverRows(const char* table) { return server.tables[QString::fromLatin1(table)].size(); }

    // Two bars of soap, paid in cash.
    void sellTwoBarsOfSoap() { sell({{"soap", 2}}); }

    // The units of each product, paid in cash.
    void sell(const std::vector<std::pair<const char*, int>>& units) {
        CartNotifier& cart = container.read(cartProvider);
        for (const auto& [id, count] : units) {
            db::Query q;
            q.where = db->products().id().equals(QString::fromLatin1(id));
            const db::Product product = runTask(db->getSingle(db->products(), q));
            for (int i = 0; i < count; ++i)
                runTask(cart.add(product, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
        }
        const auto sale = runTask(CheckoutService(container).checkout(
            CheckoutRequest{.customerId = QStringLiteral("c1"),
                            .customerName = QStringLiteral("Walk-in"),
                            .paymentMethod = QStringLiteral("Cash")}));
        ASSERT_TRUE(sale.has_value());
    }

    // The answer of a server that lags behind what it has received: the
    // tables as it held them at `tables`.
    static QByteArray laggingAnswer(const std::map<QString, std::vector<json>>& tables) {
        json content = json::object();
        for (const auto& [key, rows] : tables) content[key.toStdString()] = rows;
        return QByteArray::fromStdString(json{{"data", {{"tables", content}}}}.dump());
    }

    std::size_t seen_ = 0;
    std::unique_ptr<ProviderContainer> restarted;
};

TEST_F(SyncRoadTest, AnApprovalAndASaleStandAgainstTheEarlierRowsOfALateOrLaggingServer) {
    // The device takes the business as the server holds it.
    EXPECT_EQ(synchronise(), 0u);
    ASSERT_EQ(localStock(), (RoadStock{{"Flour", 100}, {"Soap", 12}, {"Sugar", 10}}));

    // --- Bread, its bill of materials and an order of 3 bags ------------------------------
    // 2 Kg of flour and 0.5 Kg of sugar a bag: the order needs 6 flour and
    // 2 sugar (1.5 rounded up).
    mfg::ManufacturingCatalogue catalogue(container);
    const QString bread = runTask(catalogue.addFinishedProduct(
        mfg::NewFinishedProduct{.name = QStringLiteral("Bread"), .sellingPrice = Money::fromWhole(5000)},
        clock->now()));
    runTask(catalogue.addComponent(mfg::NewComponentLine{.finishedProductId = bread,
                                                         .materialId = QStringLiteral("flour"),
                                                         .quantity = Money::fromWhole(2),
                                                         .unit = QStringLiteral("Kg"),
                                                         .unitPrice = Money::fromWhole(1000)},
                                   clock->now()));
    runTask(catalogue.addComponent(mfg::NewComponentLine{.finishedProductId = bread,
                                                         .materialId = QStringLiteral("sugar"),
                                                         .quantity = Money::fromReal(0.5),
                                                         .unit = QStringLiteral("Kg"),
                                                         .unitPrice = Money::fromWhole(3000)},
                                   clock->now()));
    clock->setNow(kSyncRoadStart.addSecs(3600));
    manufacturing::NewOrder planned;
    planned.productId = bread;
    planned.quantity = 3;
    planned.reference = QStringLiteral("MO/00001");
    const QString mo = runTask(manufacturing::ManufacturingOrders(container).create(planned, clock->now())).id;
    EXPECT_EQ(synchronise(), 6u);  // bread, its two bill lines, the order and its two lines
    EXPECT_EQ(order(mo).componentStatus, QStringLiteral("pending"));
    const std::map<std::string, std::string> requested{{"flour", "requested"}, {"sugar", "requested"}};
    EXPECT_EQ(lineStatuses(mo), requested);
    // What the server holds now: the rows that it will answer with later.
    const std::map<QString, std::vector<json>> before = server.tables;

    // --- A late answer: put together before the approval and the sale --------------------
    server.addFault({.path = QStringLiteral("/api/sync/download"), .hold = true});
    auto late = engine().sync();
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));

    manufacturing::ManufacturingStock stock(container);
    clock->setNow(kSyncRoadStart.addSecs(2 * 3600));
    EXPECT_TRUE(runTask(stock.approve(mo, clock->now())).applied);
    clock->setNow(kSyncRoadStart.addSecs(2 * 3600 + 60));
    sellTwoBarsOfSoap();
    const RoadStock worked{{"Bread", 0}, {"Flour", 94}, {"Soap", 10}, {"Sugar", 8}};
    const std::map<std::string, std::string> consumed{{"flour", "consumed"}, {"sugar", "consumed"}};
    EXPECT_EQ(localStock(), worked);

    server.releaseHeld();
    runTask(std::move(late));
    EXPECT_EQ(engine().state().status, SyncStatus::done) << engine().state().error.value_or(QString()).toStdString();
    EXPECT_EQ(localStock(), worked);
    EXPECT_EQ(order(mo).componentStatus, QStringLiteral("approved"));
    EXPECT_EQ(lineStatuses(mo), consumed);
    EXPECT_EQ(localMoves(), 2);
    // "Approve components" finds the components taken: nothing a second time.
    EXPECT_FALSE(runTask(stock.approve(mo, clock->now())).applied);
    EXPECT_EQ(localStock(), worked);
    EXPECT_EQ(localMoves(), 2);

    // The approval and the sale go up, each change once.
    EXPECT_GT(synchronise(), 0u);
    EXPECT_EQ(serverStock(), worked);
    EXPECT_EQ(serverRows("manufacturing_stock_moves"), 2u);
    EXPECT_EQ(serverRows("orders"), 1u);

    // --- A lagging answer: the earlier rows once more, after they were sent ----------------
    server.addFault({.path = QStringLiteral("/api/sync/download"), .body = laggingAnswer(before)});
    EXPECT_EQ(synchronise(), 0u);
    EXPECT_EQ(localStock(), worked);
    EXPECT_EQ(order(mo).componentStatus, QStringLiteral("approved"));
    EXPECT_EQ(lineStatuses(mo), consumed);
    EXPECT_EQ(runTask(db->count(db->orders())), 1);
    EXPECT_FALSE(runTask(stock.approve(mo, clock->now())).applied);
    EXPECT_EQ(localMoves(), 2);

    // The next answer, whole again, agrees with the device.
    EXPECT_EQ(synchronise(), 0u);
    EXPECT_EQ(localStock(), worked);
    EXPECT_EQ(serverStock(), worked);
    EXPECT_EQ(serverRows("manufacturing_stock_moves"), 2u);
}

// A sale of two bars of soap is corrected to one, and an invoice's payment
// of 3,000 raised to the whole 4,500, after both reached the server; the
// server then answers from a copy that lags behind the corrections, with the
// sale's earlier line and payment and the invoice's earlier payment. The
// line and the payments have no update time of their own: they follow their
// sale and their invoice, whose later corrections stand, so nothing of the
// earlier rows comes back.
TEST_F(SyncRoadTest, ACorrectedSaleAndInvoiceKeepTheirLineAndPaymentsAgainstTheirEarlierRows) {
    EXPECT_EQ(synchronise(), 0u);

    // --- Two bars sold at the till, three invoiced and 3,000 of 4,500 paid ------------------
    clock->setNow(kSyncRoadStart.addSecs(3600));
    sellTwoBarsOfSoap();
    sales::InvoiceRequest invoiceRequest;
    invoiceRequest.customerId = QStringLiteral("c1");
    invoiceRequest.issueDate = clock->now().date();
    invoiceRequest.dueDate = clock->now().date().addDays(30);
    invoiceRequest.paymentMethod = QStringLiteral("Cash");
    invoiceRequest.amountPaid = Money::fromWhole(3000);
    invoiceRequest.lines = {sales::InvoiceLineInput{.productId = QStringLiteral("soap"),
                                                    .description = QStringLiteral("Soap"),
                                                    .quantity = 3,
                                                    .unitPrice = Money::fromWhole(1500)}};
    invoiceRequest.now = clock->now();
    const sales::SavedInvoice invoice = runTask(sales::InvoiceService(container).save(invoiceRequest));
    ASSERT_TRUE(invoice.transactionId.has_value());
    EXPECT_GT(synchronise(), 0u);
    // The device creates an invoice without sending its update time; the
    // server names the time at which it received it.
    ASSERT_EQ(serverRows("invoices"), 1u);
    server.tables[QStringLiteral("invoices")].front()["updated_at"] = "2026-06-01T08:00:05.000";

    // The server records the sale's payment, and the device takes it.
    const std::vector<db::Order> sales = runTask(db->select(db->orders()));
    ASSERT_EQ(sales.size(), 1u);
    const QString sale = sales.front().id;
    server.tables[QStringLiteral("transactions")].push_back(
        json{{"id", "pay-sale"},          {"business_id", "b1"},        {"transaction_number", "TXN-SALE"},
             {"type", "income"},          {"order_id", sale.toStdString()}, {"amount", 3000},
             {"payment_method", "Cash"}, {"transaction_date", "2026-06-01"}});
    EXPECT_EQ(synchronise(), 0u);
    ASSERT_EQ(payment(QStringLiteral("pay-sale")), Money::fromWhole(3000));
    EXPECT_EQ(localStock()["Soap"], 7);
    // What the server holds now: the rows that it will answer with later.
    const std::map<QString, std::vector<json>> before = server.tables;

    // --- The corrections, sent -----------------------------------------------------------------
    clock->setNow(kSyncRoadStart.addSecs(2 * 3600));
    const std::vector<db::OrderItem> lines = linesOf(sale);
    ASSERT_EQ(lines.size(), 1u);
    const finance::PosOrderCorrected corrected = runTask(finance::PosOrderCorrection(container).correct(
        sale,
        finance::PosOrderChange{{finance::PosOrderLineChange{lines.front().id, QString(), 1, Money::fromWhole(1500)}},
                                Money(),
                                QStringLiteral("Cash")},
        clock->now()));
    EXPECT_EQ(corrected.total, Money::fromWhole(1500));
    runTask(finance::LedgerCorrections(container).editPayment(
        *invoice.transactionId, finance::PaymentChange{Money::fromWhole(4500), QStringLiteral("Cash"), QString()},
        clock->now()));
    const auto asCorrected = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(linesOf(sale).size(), 1u);
        EXPECT_EQ(linesOf(sale).front().quantity, 1);
        EXPECT_EQ(payment(QStringLiteral("pay-sale")), Money::fromWhole(1500));
        EXPECT_EQ(payment(*invoice.transactionId), Money::fromWhole(4500));
        EXPECT_EQ(invoiceStatus(invoice.invoiceId), QStringLiteral("paid"));
        EXPECT_EQ(invoiceLineQuantities(invoice.invoiceId), std::vector<qint64>{3});
        EXPECT_EQ(localStock()["Soap"], 8);
        // The kept sales figures count the corrected sale, as its rows do.
        EXPECT_EQ(keptTillSales(), Money::fromWhole(1500).units());
    };
    asCorrected("once corrected");
    EXPECT_GT(synchronise(), 0u);
    asCorrected("once sent");

    // --- A lagging answer: the sale's and the invoice's earlier rows ----------------------------
    server.addFault({.path = QStringLiteral("/api/sync/download"), .body = laggingAnswer(before)});
    EXPECT_EQ(synchronise(), 0u);
    asCorrected("after the lagging answer");

    // The next answer, whole again, agrees with the device.
    EXPECT_EQ(synchronise(), 0u);
    asCorrected("after the next answer");
    EXPECT_EQ(serverStock()["Soap"], 8);
}

// A sale of two bars of soap paid in cash is corrected to one bar paid by
// Mobile Money. The server, gathering a large answer while the correction
// lands, answers with the sale's earlier line and payment without the sale;
// later, from a copy that lags, with them beside the sale as the device holds
// it (the same update time). The line and the payment have no update time of
// their own: they follow their sale, whose copy is no newer than the
// device's, or, without it, whose change the device sent as the answer was
// asked for; the line, the payment, the stock and the kept sales figures stay
// those of the correction.
TEST_F(SyncRoadTest, ACorrectedSaleKeepsItsLineAndPaymentAgainstAnswersNoNewerThanIt) {
    EXPECT_EQ(synchronise(), 0u);

    // --- Two bars sold at the till and paid in cash ------------------------------------------
    clock->setNow(kSyncRoadStart.addSecs(3600));
    sellTwoBarsOfSoap();
    EXPECT_GT(synchronise(), 0u);
    const std::vector<db::Order> sales = runTask(db->select(db->orders()));
    ASSERT_EQ(sales.size(), 1u);
    const QString sale = sales.front().id;
    // The server records the sale's payment, and the device takes it.
    server.tables[QStringLiteral("transactions")].push_back(
        json{{"id", "pay-sale"},          {"business_id", "b1"},            {"transaction_number", "TXN-SALE"},
             {"type", "income"},          {"order_id", sale.toStdString()}, {"amount", 3000},
             {"payment_method", "Cash"}, {"transaction_date", "2026-06-01"}});
    EXPECT_EQ(synchronise(), 0u);
    ASSERT_EQ(payment(QStringLiteral("pay-sale")), Money::fromWhole(3000));
    ASSERT_EQ(localStock()["Soap"], 10);
    // What the server holds now: the earlier rows of its later answers.
    const std::map<QString, std::vector<json>> before = server.tables;

    // --- The correction: one bar, paid by Mobile Money ----------------------------------------
    // The write starts a synchronisation, which sends the correction; the
    // server, gathering its answer as the correction lands, answers with the
    // earlier line and payment, without the sale.
    std::map<QString, std::vector<json>> withoutTheSale = before;
    withoutTheSale.erase(QStringLiteral("orders"));
    server.addFault({.path = QStringLiteral("/api/sync/download"), .body = laggingAnswer(withoutTheSale)});
    const std::size_t downloads = server.requestsTo(QStringLiteral("/api/sync/download")).size();
    clock->setNow(kSyncRoadStart.addSecs(2 * 3600));
    const std::vector<db::OrderItem> lines = linesOf(sale);
    ASSERT_EQ(lines.size(), 1u);
    const finance::PosOrderCorrected corrected = runTask(finance::PosOrderCorrection(container).correct(
        sale,
        finance::PosOrderChange{{finance::PosOrderLineChange{lines.front().id, QString(), 1, Money::fromWhole(1500)}},
                                Money(),
                                QStringLiteral("Mobile Money")},
        clock->now()));
    EXPECT_EQ(corrected.total, Money::fromWhole(1500));
    ASSERT_TRUE(test::waitUntil([&] {
        return server.requestsTo(QStringLiteral("/api/sync/download")).size() > downloads && !engine().isBusy();
    }));
    EXPECT_EQ(engine().state().status, SyncStatus::done) << engine().state().error.value_or(QString()).toStdString();
    const auto saleRow = [&] {
        db::Query q;
        q.where = db->orders().id().equals(sale);
        return runTask(db->getSingle(db->orders(), q));
    };
    const auto paymentMethod = [&] {
        db::Query q;
        q.where = db->transactions().id().equals(QStringLiteral("pay-sale"));
        return runTask(db->getSingle(db->transactions(), q)).paymentMethod.value_or(QString());
    };
    const QDateTime correctedAt = saleRow().updatedAt;
    EXPECT_EQ(correctedAt, clock->now());
    const auto asCorrected = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(saleRow().paymentMethod, QStringLiteral("Mobile Money"));
        EXPECT_EQ(saleRow().updatedAt, correctedAt);
        ASSERT_EQ(linesOf(sale).size(), 1u);
        EXPECT_EQ(linesOf(sale).front().quantity, 1);
        EXPECT_EQ(payment(QStringLiteral("pay-sale")), Money::fromWhole(1500));
        EXPECT_EQ(paymentMethod(), QStringLiteral("Mobile Money"));
        EXPECT_EQ(localStock()["Soap"], 11);
        // The kept sales figures count the corrected sale, as its rows do.
        EXPECT_EQ(keptTillSales(), Money::fromWhole(1500).units());
    };
    asCorrected("after the earlier rows without the sale");
    EXPECT_GT(synchronise(), 0u);  // the correction, sent once
    asCorrected("after an answer that agrees");

    // --- A lagging answer: the earlier rows beside the sale of the same update time ------------
    std::map<QString, std::vector<json>> besideTheSale = before;
    besideTheSale[QStringLiteral("orders")] = server.tables[QStringLiteral("orders")];
    ASSERT_EQ(besideTheSale[QStringLiteral("orders")].size(), 1u);
    EXPECT_EQ(QDateTime::fromString(
                  QString::fromStdString(besideTheSale[QStringLiteral("orders")].front()["updated_at"].get<std::string>()),
                  Qt::ISODateWithMs),
              correctedAt);
    server.addFault({.path = QStringLiteral("/api/sync/download"), .body = laggingAnswer(besideTheSale)});
    EXPECT_EQ(synchronise(), 0u);
    asCorrected("after the earlier rows beside the sale of the same time");

    // The next answer, whole again, agrees with the device.
    EXPECT_EQ(synchronise(), 0u);
    asCorrected("after the next answer");
    EXPECT_EQ(serverStock()["Soap"], 11);
}

// A sale of two bars of soap and a candle, paid 3,500 in cash, corrected on
// the device to one bar paid 1,500 by Mobile Money (the candle's line
// removed), against a server that answers from copies that lag behind it.
class CorrectedSaleRoadTest : public SyncRoadTest {
protected:
    void SetUp() override {
        SyncRoadTest::SetUp();
        server.tables[QStringLiteral("products")].push_back(json{{"id", "candle"},
                                                                 {"business_id", "b1"},
                                                                 {"branch_id", nullptr},
                                                                 {"name", "Candle"},
                                                                 {"base_price", 500},
                                                                 {"cost_price", 300},
                                                                 {"quantity", 5},
                                                                 {"updated_at", kServerSeededAt}});
        server.tables[QStringLiteral("price_tiers")].push_back(json{{"id", "t-candle"},
                                                                    {"business_id", "b1"},
                                                                    {"product_id", "candle"},
                                                                    {"name", "Retail"},
                                                                    {"min_qty", 1},
                                                                    {"price", 500},
                                                                    {"updated_at", kServerSeededAt}});
    }

    // The sale made and sent, its payment recorded on the server and taken
    // by the device; `before` then holds the server's rows as they stand.
    void sellAndRecordThePayment() {
        EXPECT_EQ(synchronise(), 0u);
        clock->setNow(kSyncRoadStart.addSecs(3600));
        sell({{"soap", 2}, {"candle", 1}});
        EXPECT_GT(synchronise(), 0u);
        const std::vector<db::Order> sales = runTask(db->select(db->orders()));
        ASSERT_EQ(sales.size(), 1u);
        sale = sales.front().id;
        server.tables[QStringLiteral("transactions")].push_back(
            json{{"id", "pay-sale"},          {"business_id", "b1"},            {"transaction_number", "TXN-SALE"},
                 {"type", "income"},          {"order_id", sale.toStdString()}, {"amount", 3500},
                 {"payment_method", "Cash"}, {"transaction_date", "2026-06-01"}});
        EXPECT_EQ(synchronise(), 0u);
        ASSERT_EQ(payment(QStringLiteral("pay-sale")), Money::fromWhole(3500));
        ASSERT_EQ(linesOf(sale).size(), 2u);
        ASSERT_EQ(keptTillSales(), Money::fromWhole(3500).units());
        before = server.tables;
    }

    // One bar, the candle's line removed, paid by Mobile Money.
    void correct() {
        clock->setNow(kSyncRoadStart.addSecs(2 * 3600));
        std::vector<finance::PosOrderLineChange> changes;
        for (const db::OrderItem& line : linesOf(sale)) {
            changes.push_back({line.id, QString(), line.productId == QLatin1String("soap") ? 1 : 0, line.unitPrice});
            if (line.productId == QLatin1String("soap")) soapLine = line.id;
        }
        const finance::PosOrderCorrected corrected = runTask(finance::PosOrderCorrection(container).correct(
            sale, finance::PosOrderChange{changes, Money(), QStringLiteral("Mobile Money")}, clock->now()));
        EXPECT_EQ(corrected.total, Money::fromWhole(1500));
        correctedAt = clock->now();
    }

    // The correction, and the synchronisation that its write starts, which
    // sends it and takes an answer that agrees with it.
    void correctAndAwaitTheAnswer() {
        const std::size_t downloads = server.requestsTo(QStringLiteral("/api/sync/download")).size();
        correct();
        ASSERT_TRUE(test::waitUntil([&] {
            return server.requestsTo(QStringLiteral("/api/sync/download")).size() > downloads && !engine().isBusy();
        }));
        EXPECT_EQ(engine().state().status, SyncStatus::done)
            << engine().state().error.value_or(QString()).toStdString();
        expectCorrected("once sent and answered");
    }

    db::Order saleRow() {
        db::Query q;
        q.where = db->orders().id().equals(sale);
        return runTask(db->getSingle(db->orders(), q));
    }
    QString paymentMethod() {
        db::Query q;
        q.where = db->transactions().id().equals(QStringLiteral("pay-sale"));
        return runTask(db->getSingle(db->transactions(), q)).paymentMethod.value_or(QString());
    }

    // The sale, its rows, the stock and the kept sales figures as corrected.
    void expectCorrected(const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(saleRow().paymentMethod, QStringLiteral("Mobile Money"));
        EXPECT_EQ(saleRow().updatedAt, correctedAt);
        const std::vector<db::OrderItem> lines = linesOf(sale);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines.front().productId, QStringLiteral("soap"));
        EXPECT_EQ(lines.front().quantity, 1);
        EXPECT_EQ(payment(QStringLiteral("pay-sale")), Money::fromWhole(1500));
        EXPECT_EQ(paymentMethod(), QStringLiteral("Mobile Money"));
        EXPECT_EQ(localStock()["Soap"], 11);
        EXPECT_EQ(localStock()["Candle"], 5);
        EXPECT_EQ(keptTillSales(), Money::fromWhole(1500).units());
    }

    // The server's earlier rows, with the sale as the server holds it now
    // (`withTheSale`) or without it.
    QByteArray earlierRows(bool withTheSale) {
        std::map<QString, std::vector<json>> tables = before;
        tables.erase(QStringLiteral("orders"));
        if (withTheSale) tables[QStringLiteral("orders")] = server.tables[QStringLiteral("orders")];
        return laggingAnswer(tables);
    }

    QString sale;
    QString soapLine;
    QDateTime correctedAt;
    std::map<QString, std::vector<json>> before;
};

// The correction goes up with the synchronisation that its write starts,
// whose answer agrees with it. The next ordinary synchronisation's answer,
// gathered from a copy that lags, brings the sale's earlier lines and
// payment without the sale; a later one brings them beside the sale of the
// same update time. Neither is newer than the correction: the lines, the
// payment, the stock and the kept sales figures stay those of the correction.
TEST_F(CorrectedSaleRoadTest, EarlierRowsInTheAnswersAfterTheCorrectionWasAnsweredDoNotUndoIt) {
    sellAndRecordThePayment();
    correctAndAwaitTheAnswer();

    server.addFault({.path = QStringLiteral("/api/sync/download"), .body = earlierRows(false)});
    EXPECT_GT(synchronise(), 0u);  // the correction, sent once, by the run that its write started
    expectCorrected("after the earlier rows without the sale");

    EXPECT_EQ(synchronise(), 0u);
    expectCorrected("after an answer that agrees");

    server.addFault({.path = QStringLiteral("/api/sync/download"), .body = earlierRows(true)});
    EXPECT_EQ(synchronise(), 0u);
    expectCorrected("after the earlier rows beside the sale of the same time");

    EXPECT_EQ(synchronise(), 0u);
    expectCorrected("after the next answer");
    EXPECT_EQ(serverStock()["Soap"], 11);
    EXPECT_EQ(serverStock()["Candle"], 5);
}

// A device that holds other rows of a sale than the server does, beside a
// copy of the sale of the same update time (an earlier version's download
// wrote a lagging answer's earlier line and payment over the correction),
// takes the server's rows at an ordinary synchronisation once its own change
// of the sale is no longer recent.
TEST_F(CorrectedSaleRoadTest, RowsThatDifferFromTheServersBesideASaleOfTheSameTimeAreTakenFromIt) {
    sellAndRecordThePayment();
    correct();
    EXPECT_GT(synchronise(), 0u);
    expectCorrected("once sent");

    runTask(db->transaction([line = soapLine](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE order_items SET quantity = 2 WHERE id = ?1;"), {line});
        ex.execute(QStringLiteral(
            "UPDATE transactions SET amount = 3500.0, payment_method = 'Cash' WHERE id = 'pay-sale';"));
    }));
    ASSERT_EQ(linesOf(sale).front().quantity, 2);
    ASSERT_EQ(keptTillSales(), Money::fromWhole(3000).units());

    clock->setNow(correctedAt.addSecs(2 * 3600));
    EXPECT_EQ(synchronise(), 0u);
    expectCorrected("after the next ordinary synchronisation");
}

// The device corrects the sale, sends the correction and takes an answer
// that agrees; then it goes on as it is, or the application ends (a clean
// quit, or killed) and starts again on the same file. Answers from a copy
// that lags behind the correction (the earlier line and payment beside the
// sale of the same update time, or without the sale) then come 1 and 59
// minutes after the correction: the device's change of the sale is recent,
// restarted or not, and the correction stands. Past the hour the server's
// rows of the sale are written.
class RestartedRoadTest : public CorrectedSaleRoadTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RestartedRoadTest, ACorrectedSaleStandsAgainstLaggingAnswersForAnHourWhateverTheRestarts) {
    sellAndRecordThePayment();
    correctAndAwaitTheAnswer();

    const std::string ending = GetParam();
    if (ending == "quit") restart(Ending::quit);
    if (ending == "killed") restart(Ending::killed);
    expectCorrected("at the start");

    struct Answer {
        int minutes;  // after the correction
        bool withTheSale;
    };
    for (const Answer answer : {Answer{1, true}, Answer{1, false}, Answer{59, true}, Answer{59, false}}) {
        SCOPED_TRACE(std::to_string(answer.minutes) + (answer.withTheSale ? " minutes, beside the sale"
                                                                          : " minutes, without the sale"));
        clock->setNow(correctedAt.addSecs(answer.minutes * 60));
        server.addFault({.path = QStringLiteral("/api/sync/download"), .body = earlierRows(answer.withTheSale)});
        synchronise();  // (which checks that every change reached the server once)
        expectCorrected("after the lagging answer");
    }

    // An hour and a minute after it, the change is no longer recent.
    clock->setNow(correctedAt.addSecs(61 * 60));
    server.addFault({.path = QStringLiteral("/api/sync/download"), .body = earlierRows(true)});
    EXPECT_EQ(synchronise(), 0u);
    std::map<std::string, qint64> lines;
    for (const db::OrderItem& line : linesOf(sale)) lines[line.productId.toStdString()] = line.quantity;
    EXPECT_EQ(lines, (std::map<std::string, qint64>{{"candle", 1}, {"soap", 2}}));
    EXPECT_EQ(payment(QStringLiteral("pay-sale")), Money::fromWhole(3500));
    EXPECT_EQ(paymentMethod(), QStringLiteral("Cash"));
}

INSTANTIATE_TEST_SUITE_P(Ending, RestartedRoadTest, ::testing::Values("none", "quit", "killed"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string ending = info.param;
                             return ending == "none" ? std::string("WithoutARestart")
                                                     : ending == "quit" ? std::string("AfterACleanQuit")
                                                                        : std::string("AfterAKill");
                         });

}  // namespace
}  // namespace vx
