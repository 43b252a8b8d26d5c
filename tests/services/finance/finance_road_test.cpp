// The finance road of one device against the loopback server, as a user walks
// it through the services: a general ledger entry recorded, a customer's
// payment raised and another deleted, a point-of-sale sale corrected (once
// refused, once down), a part-paid sale corrected with its payment kept, the
// first sale's ledger line printed to a PDF that is read back, and then
// deleted. The customer's balance, the
// invoice's status and the debtors follow each payment; the stock follows
// each sale correction; a refused correction leaves stock, payments and the
// outbox as they were. After every step the device synchronises, and the
// server must have received each change exactly once, with the keys the
// services send, leaving the outbox empty.
//
// The figures, worked out by hand:
//
//   invoice INV-i1 of customer c1: 1,000, paid by t1 = 400 and t2 = 300
//   sale POS-1 (no customer): Soap 3 x 100 + Salt 4 x 25 = 400, paid by t3 = 400
//   sale POS-2 (no customer): Salt 2 x 100 = 200, part-paid by t4 = 80
//
//   step                         | paid i1 | c1 balance | i1 status | debtors (owing) | Soap | Salt | t3
//   -----------------------------+---------+------------+-----------+-----------------+------+------+-----
//   as stored                    |     700 |        300 | sent      | 1 (300)         |   10 |   20 | 400
//   t2 edited 300 -> 600         |   1,000 |          0 | paid      | 0 (0)           |   10 |   20 | 400
//   t1 (400) deleted             |     600 |        400 | sent      | 1 (400)         |   10 |   20 | 400
//   Soap 3 -> 14 (needs 11 > 10) |  refused: everything as it was                     |   10 |   20 | 400
//   Soap 3 -> 1: total 100 + 100 |         |            |           |                 |   12 |   20 | 200
//   POS-2 paid by Bank instead  |  its total unchanged: t4 stays 80 (not 200), Salt stays 20
//   POS-1 deleted: 1 + 4 back    |         |            |           |                 |   13 |   24 | gone
#include "services/finance/finance_records.h"
#include "services/finance/ledger_corrections.h"
#include "services/finance/ledger_print.h"
#include "services/finance/ledger_query.h"
#include "services/finance/pos_order_correction.h"
#include "services/sales/debtors.h"
#include "services/sync/sync_notifier.h"

#include "data/local/tables/finance_general_ledger_table.h"

#include "ledger_corrections_fixture.h"
#include "pdf_pages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vx {
namespace {

using finance::FinanceRecordInput;
using finance::FinanceRecordsService;
using finance::LedgerCorrections;
using finance::PaymentChange;
using finance::PosOrderChange;
using finance::PosOrderCorrection;
using finance::PosOrderLineChange;
using test::payloadKeysOf;
using test::runTask;
using RoadJson = nlohmann::ordered_json;
using RoadKeys = std::vector<std::string>;

const QDateTime kFinanceRoadStart(QDate(2026, 6, 1), QTime(9, 30), Qt::LocalTime);

// What the server received of one change: its table, action and record id.
struct FinanceRoadChange {
    std::string table;
    std::string action;
    std::string id;
    bool operator==(const FinanceRoadChange&) const = default;
};

void PrintTo(const FinanceRoadChange& c, std::ostream* os) { *os << c.table << ' ' << c.action << ' ' << c.id; }

class FinanceRoadTest : public test::LedgerCorrectionsFixture {
protected:
    void SetUp() override {
        LedgerCorrectionsFixture::SetUp();
        connectivity->setOnline(true);
        clock->setNow(kFinanceRoadStart);
    }

    SyncNotifier& engine() { return container.read(syncProvider); }

    // Lets the synchronisation a write started end, runs one more, and gives
    // the changes the server received meanwhile.
    std::vector<RoadJson> synchronise() {
        EXPECT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
        runTask(engine().sync());
        EXPECT_TRUE(test::waitUntil([&] { return !engine().isBusy(); }));
        EXPECT_EQ(engine().state().status, SyncStatus::done) << engine().state().error.value_or(QString()).toStdString();
        std::vector<RoadJson> received(server.appliedChanges.begin() + static_cast<std::ptrdiff_t>(seen_),
                                       server.appliedChanges.end());
        seen_ = server.appliedChanges.size();
        // Every queue row was sent, once: the server received as many
        // changes as the outbox ever held.
        const auto queue = queueRows();
        for (const auto& row : queue) EXPECT_TRUE(row.synced) << row.tableRef.toStdString();
        EXPECT_EQ(queue.size(), server.appliedChanges.size());
        EXPECT_EQ(engine().state().pending, 0);
        return received;
    }

    static std::vector<FinanceRoadChange> summary(const std::vector<RoadJson>& changes) {
        std::vector<FinanceRoadChange> out;
        for (const RoadJson& c : changes)
            out.push_back({c["table_name"].get<std::string>(), c["action_type"].get<std::string>(),
                           c["payload"]["id"].get<std::string>()});
        return out;
    }

    // The payload of the one change of that table and record among those received.
    static RoadJson receivedPayload(const std::vector<RoadJson>& changes, const char* table, const char* id) {
        RoadJson found;
        int count = 0;
        for (const RoadJson& c : changes)
            if (c["table_name"] == table && c["payload"]["id"] == id) {
                found = c["payload"];
                ++count;
            }
        EXPECT_EQ(count, 1) << table << ' ' << id;
        return found;
    }

    DebtorCount debtors() {
        auto job = [](db::Executor& ex) { return countDebtors(ex, QStringLiteral("b1"), QString()); };
        return runTask(db->run(job));
    }

    std::size_t seen_ = 0;
};

TEST_F(FinanceRoadTest, ARegisterEntryPaymentCorrectionsAndASaleCorrectionReachTheServerOnce) {
    storeProduct("p-soap", "Soap", 10);
    storeProduct("p-salt", "Salt", 20);
    storeCustomer("c1", 300);
    storeInvoice("i1", QString("c1"), 1000);
    storeMoney({.id = "t1", .amount = 400, .customer = QString("c1"), .invoice = QString("i1"), .createdAt = 1000});
    storeMoney({.id = "t2", .amount = 300, .customer = QString("c1"), .invoice = QString("i1"), .createdAt = 2000});
    storeOrder("o1", "POS-1");
    storeOrderItem("x1", "o1", "p-soap", "Soap", 3, 100);
    storeOrderItem("x2", "o1", "p-salt", "Salt", 4, 25);
    storeMoney({.id = "t3", .amount = 400, .order = QString("o1"), .createdAt = 3000});
    storeOrder("o2", "POS-2");
    storeOrderItem("x3", "o2", "p-salt", "Salt", 2, 100);
    storeMoney({.id = "t4", .amount = 80, .order = QString("o2"), .createdAt = 4000});
    EXPECT_TRUE(synchronise().empty());
    EXPECT_EQ(debtors(), (DebtorCount{1, Money::fromWhole(300)}));

    // --- A general ledger entry ---------------------------------------------------------
    const QString entry = runTask(FinanceRecordsService(container).create(
        FinanceRecordInput{.registerId = "general-ledger",
                           .values = {" JV-7 ", "Cash", " Opening float ", "250,000"},
                           .amount = Money::fromWhole(250000),
                           .status = QStringLiteral("Draft"),
                           .now = clock->now()}));
    std::vector<RoadJson> received = synchronise();
    EXPECT_EQ(summary(received),
              (std::vector<FinanceRoadChange>{{"finance_general_ledger", "create", entry.toStdString()}}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(payloadKeysOf(received[0]["payload"]),
              (RoadKeys{"id", "business_id", "branch_id", "department", "primary_name", "secondary_ref", "description",
                        "amount", "status", "record_date", "is_deleted", "created_at", "updated_at"}));
    EXPECT_EQ(received[0]["payload"]["primary_name"], "JV-7");
    EXPECT_EQ(received[0]["payload"]["description"], "Opening float");
    EXPECT_EQ(received[0]["payload"]["amount"], 250000);
    EXPECT_EQ(received[0]["payload"]["record_date"], "2026-06-01");
    const auto ledgerRows = runTask(db->select(db::FinanceGeneralLedgerTable()));
    ASSERT_EQ(ledgerRows.size(), 1u);
    EXPECT_EQ(ledgerRows[0].amount, Money::fromWhole(250000));

    // --- The customer's second payment raised to 600 -------------------------------------
    LedgerCorrections corrections(container);
    clock->setNow(kFinanceRoadStart.addDays(1));
    runTask(corrections.editPayment("t2", PaymentChange{Money::fromWhole(600), "Bank", " Balance settled "},
                                    clock->now()));
    EXPECT_EQ(money("t2")->amount, Money::fromWhole(600));
    EXPECT_EQ(money("t2")->description, QStringLiteral("Balance settled"));
    EXPECT_EQ(balanceOf("c1"), Money());
    EXPECT_EQ(invoice("i1").status, "paid");
    EXPECT_EQ(debtors().debtors, 0);
    received = synchronise();
    EXPECT_EQ(summary(received), (std::vector<FinanceRoadChange>{{"transactions", "update", "t2"},
                                                                 {"invoices", "update", "i1"},
                                                                 {"customers", "update", "c1"}}));
    EXPECT_EQ(receivedPayload(received, "transactions", "t2"),
              (RoadJson{{"id", "t2"}, {"amount", 600.0}, {"payment_method", "Bank"}, {"description", "Balance settled"}}));
    EXPECT_EQ(payloadKeysOf(receivedPayload(received, "invoices", "i1")),
              (RoadKeys{"id", "business_id", "status", "updated_at"}));
    EXPECT_EQ(payloadKeysOf(receivedPayload(received, "customers", "c1")),
              (RoadKeys{"id", "business_id", "balance", "updated_at"}));
    EXPECT_EQ(receivedPayload(received, "customers", "c1")["balance"], 0.0);
    EXPECT_EQ(receivedPayload(received, "invoices", "i1")["status"], "paid");

    // --- The customer's first payment deleted -----------------------------------------------
    clock->setNow(kFinanceRoadStart.addDays(2));
    runTask(corrections.deletePayment("t1", clock->now()));
    EXPECT_FALSE(money("t1").has_value());
    EXPECT_EQ(balanceOf("c1"), Money::fromWhole(400));
    EXPECT_EQ(invoice("i1").status, "sent");
    EXPECT_EQ(debtors(), (DebtorCount{1, Money::fromWhole(400)}));
    received = synchronise();
    EXPECT_EQ(summary(received), (std::vector<FinanceRoadChange>{{"transactions", "delete", "t1"},
                                                                 {"invoices", "update", "i1"},
                                                                 {"customers", "update", "c1"}}));
    EXPECT_EQ(payloadKeysOf(receivedPayload(received, "transactions", "t1")), (RoadKeys{"id", "business_id"}));
    EXPECT_EQ(receivedPayload(received, "customers", "c1")["balance"], 400.0);
    EXPECT_EQ(receivedPayload(received, "invoices", "i1")["status"], "sent");

    // --- The sale corrected: 14 soaps are more than the stock ------------------------------
    PosOrderCorrection sale(container);
    clock->setNow(kFinanceRoadStart.addDays(3));
    const auto soapTo = [](qint64 quantity) {
        return PosOrderChange{{PosOrderLineChange{"x1", "", quantity, Money::fromWhole(100)}}, Money(), "Cash"};
    };
    EXPECT_EQ(refusal(sale.correct("o1", soapTo(14), clock->now())), "Soap has only 10 in stock.");
    EXPECT_EQ(stockOf("p-soap"), 10);
    EXPECT_EQ(stockOf("p-salt"), 20);
    EXPECT_EQ(itemsOf("o1")[0].quantity, 3);
    EXPECT_EQ(money("t3")->amount, Money::fromWhole(400));
    EXPECT_TRUE(unsent().empty());
    EXPECT_TRUE(synchronise().empty());

    // --- Then down to one soap: two back in stock, the payment follows ------------------------
    const finance::PosOrderCorrected corrected = runTask(sale.correct("o1", soapTo(1), clock->now()));
    EXPECT_EQ(corrected.total, Money::fromWhole(200));
    EXPECT_EQ(stockOf("p-soap"), 12);
    EXPECT_EQ(stockOf("p-salt"), 20);
    EXPECT_EQ(money("t3")->amount, Money::fromWhole(200));
    received = synchronise();
    EXPECT_EQ(summary(received), (std::vector<FinanceRoadChange>{{"products", "update", "p-soap"},
                                                                 {"order_items", "update", "x1"},
                                                                 {"orders", "update", "o1"},
                                                                 {"transactions", "update", "t3"}}));
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(payloadKeysOf(received[0]["payload"]), (RoadKeys{"id", "business_id", "quantity", "updated_at"}));
    EXPECT_EQ(received[0]["payload"]["quantity"], 12);
    EXPECT_EQ(received[1]["payload"]["quantity"], 1);
    EXPECT_EQ(payloadKeysOf(received[2]["payload"]),
              (RoadKeys{"id", "business_id", "discount", "payment_method", "status", "updated_at"}));
    EXPECT_EQ(received[3]["payload"],
              (RoadJson{{"id", "t3"}, {"business_id", "b1"}, {"amount", 200.0}, {"payment_method", "Cash"}}));

    // --- The part-paid sale paid by bank instead: its payment stays what was paid -------------
    const PosOrderChange byBank{{PosOrderLineChange{"x3", "", 2, Money::fromWhole(100)}}, Money(), "Bank"};
    const finance::PosOrderCorrected partPaid = runTask(sale.correct("o2", byBank, clock->now()));
    EXPECT_EQ(partPaid.total, Money::fromWhole(200));
    EXPECT_EQ(money("t4")->amount, Money::fromWhole(80));
    EXPECT_EQ(money("t4")->paymentMethod, QString("Bank"));
    EXPECT_EQ(stockOf("p-salt"), 20);
    received = synchronise();
    EXPECT_EQ(summary(received), (std::vector<FinanceRoadChange>{{"order_items", "update", "x3"},
                                                                 {"orders", "update", "o2"},
                                                                 {"transactions", "update", "t4"}}));
    EXPECT_EQ(receivedPayload(received, "transactions", "t4"),
              (RoadJson{{"id", "t4"}, {"business_id", "b1"}, {"amount", 80.0}, {"payment_method", "Bank"}}));

    // --- The corrected sale's ledger line printed: its receipt reads back from the PDF --------
    const Fmt fmt;
    auto readLines = [](db::Executor& ex) {
        return finance::everyLedgerEntry(ex, finance::ledgerScopeOf(test::anAdmin().build()), {.search = "POS-1"});
    };
    const std::vector<finance::LedgerEntry> saleLines = runTask(db->run(readLines));
    ASSERT_EQ(saleLines.size(), 1u);
    const std::optional<print::Document> receipt =
        runTask(finance::ledgerEntryPrintout(container, saleLines[0], fmt));
    ASSERT_TRUE(receipt.has_value());
    test::PdfPages pdf(print::renderPdf(*receipt));
    ASSERT_TRUE(pdf.loaded());
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageSizePoints(0).width(), 148 / 25.4 * 72, 1);
    const QString printed = pdf.squeezedText(0);
    for (const QString& expected : {QStringLiteral("POS-1"), QStringLiteral("Soap"), QStringLiteral("Salt"),
                                    test::PdfPages::squeezed(fmt.money(Money::fromWhole(200)))})
        EXPECT_TRUE(printed.contains(expected)) << expected.toStdString() << " in " << printed.toStdString();

    // --- The sale deleted: its goods back, its payment gone --------------------------------
    clock->setNow(kFinanceRoadStart.addDays(4));
    runTask(corrections.deleteOrder("o1", clock->now()));
    EXPECT_EQ(stockOf("p-soap"), 13);
    EXPECT_EQ(stockOf("p-salt"), 24);
    EXPECT_FALSE(money("t3").has_value());
    EXPECT_TRUE(order("o1").isDeleted);
    received = synchronise();
    EXPECT_EQ(summary(received), (std::vector<FinanceRoadChange>{{"products", "update", "p-soap"},
                                                                 {"products", "update", "p-salt"},
                                                                 {"transactions", "delete", "t3"},
                                                                 {"orders", "update", "o1"}}));
    EXPECT_EQ(receivedPayload(received, "products", "p-soap")["quantity"], 13);
    EXPECT_EQ(receivedPayload(received, "products", "p-salt")["quantity"], 24);
    EXPECT_EQ(payloadKeysOf(receivedPayload(received, "transactions", "t3")), (RoadKeys{"id", "business_id"}));
    EXPECT_EQ(payloadKeysOf(receivedPayload(received, "orders", "o1")),
              (RoadKeys{"id", "business_id", "is_deleted", "updated_at"}));

    // The customer's figures were untouched by the sale, which had none.
    EXPECT_EQ(balanceOf("c1"), Money::fromWhole(400));
    EXPECT_EQ(debtors(), (DebtorCount{1, Money::fromWhole(400)}));
    EXPECT_TRUE(synchronise().empty());
}

}  // namespace
}  // namespace vx
