// The reports' road: trade recorded through the services a user drives, then
// every report read over it, against figures worked out by hand.
//
// The day (10 June 2026): two sales at the till, one of them discounted; an
// invoice paid in part when it is made and again by a payment receipt; an
// expense; a bank deposit; beside a branch stock request and a return that
// the head office's device downloaded already paid (stored as rows: the
// branch screens store them unpaid). The request is no sale and no money;
// the paid return is money given back. Every report must agree with the
// figures below and with the one definition of sales
// (services/kit/sales_definition.h): a discount lowers the sales once.
//
// Products: rice (stock 50, cost 3,000, price 5,000) and soap (stock 40,
// cost 600, price 1,000).
//
//   what                               sales  discount  cost   in by      stock
//   till sale 1: 2 rice + 3 soap       12,000   1,000   7,800  Cash       rice -2, soap -3
//   till sale 2: 1 rice                 5,000       0   3,000  Mobile     rice -1
//   invoice: 4 soap + 1 rice, 500 off   8,500     500   5,400  3,000 Cash rice -1, soap -4
//   receipt on the invoice                  -       -       -  2,000 Bank
//   branch request BORD- (5 soap, paid)     0       -       -  -
//   return RET- (1 soap, paid, Cash)   return 1,000, its cost 600 comes back; 1,000 out in cash
//   expense "Transport"                 2,500 (Cash, in the expenses table)
//   bank deposit "Stanbic"              7,000 (between own accounts: no movement)
//
// Expected figures:
//   sales                 12,000 + 5,000 + 8,500             = 25,500
//   discounts             1,000 + 500                        =  1,500
//   sales before discount 25,500 + 1,500                     = 27,000
//   returns                                                  =  1,000
//   revenue               25,500 - 1,000                     = 24,500
//   cost of goods sold    7,800 + 3,000 + 5,400 - 600        = 15,600
//   gross profit          24,500 - 15,600                    =  8,900
//   net profit (P&L and the dashboard's profit) 8,900 - 2,500 = 6,400
//   stock                 rice 46 x 3,000 + soap 33 x 600    = 157,800 (79 units)
//   receivables, debtors  8,500 - 3,000 - 2,000              =  3,500
//   cash in               12,000 + 5,000 + 3,000 + 2,000     = 22,000
//   cash out              1,000 refund + 2,500 expense       =  3,500
//   ledgers               cash 12,000 + 3,000 - 1,000 - 2,500 = 11,500 (4 lines, turnover 18,500);
//                         mobile 5,000; bank 2,000; together 18,500 = cash in - cash out
//   deposit ledgers       bank: 7,000 deposited, 2,000 paid by "Bank";
//                         cash: none deposited, 3,000 paid by "Cash"
//   sales report (June)   3 documents, 11 units, lines 27,000, one unpaid invoice 3,500
//   returns & discounts   1,500 + 1,000                      =  2,500
//
// The fortnight (1 to 14 July 2026) is worked out in its own test below.
#include "services/kit/price_tier_resolver.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/print/print_document.h"
#include "services/purchasing/expenses.h"
#include "services/purchasing/purchase_service.h"
#include "services/purchasing/supplier_invoices.h"
#include "services/reports/dashboard_figures.h"
#include "services/reports/deposit_ledgers.h"
#include "services/reports/deposit_recording.h"
#include "services/reports/expense_report.h"
#include "services/reports/payment_ledger.h"
#include "services/reports/profit_loss_report.h"
#include "services/reports/sales_report_data.h"
#include "services/reports/statements_report.h"
#include "services/sales/invoice_service.h"
#include "services/sales/receipt_service.h"

#include "core/utils/formatters.h"
#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"

#include "pdf_pages.h"
#include "reports_fixture.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

using test::amountOf;
using test::runTask;

const QDate kRoadDay(2026, 6, 10);
const QDateTime kRoadMorning(kRoadDay, QTime(9, 15), Qt::LocalTime);

class ReportsRoadTest : public test::ReportsFixture {
protected:
    void SetUp() override {
        ReportsFixture::SetUp();
        clock->setNow(kRoadMorning);
    }

    db::Product storeProduct(const QString& id, const QString& name, qint64 stock, double cost, double price) {
        db::ProductsCompanion optional;
        optional.quantity = stock;
        optional.costPrice = Money::fromReal(cost);
        optional.basePrice = Money::fromReal(price);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, QStringLiteral("b1"), name, optional)));
        db::PriceTiersCompanion tier;
        tier.minQty = 1;
        tier.price = Money::fromReal(price);
        tier.isActive = true;
        runTask(db->insert(db->priceTiers(), db::PriceTiersCompanion::insert(QStringLiteral("t-") + id,
                                                                               QStringLiteral("b1"), id,
                                                                               QStringLiteral("Retail"), tier)));
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), byId));
    }

    void sell(const std::vector<std::pair<db::Product, int>>& units, Money discount, const QString& method) {
        CartNotifier& cart = container.read(cartProvider);
        for (const auto& [product, count] : units)
            for (int i = 0; i < count; ++i)
                runTask(cart.add(product, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
        const std::optional<CompletedSale> sale = runTask(CheckoutService(container).checkout(
            {.customerId = QStringLiteral("c-ann"), .customerName = QStringLiteral("Ann"), .paymentMethod = method,
             .discount = discount}));
        ASSERT_TRUE(sale.has_value());
    }

    template <typename Read>
    auto read(Read job) {
        return runTask(db->run(job));
    }
};

TEST_F(ReportsRoadTest, ADayOfTradeAddsUpTheSameInEveryReport) {
    sql({"INSERT INTO customers (id, business_id, name) VALUES ('c-ann', 'b1', 'Ann')"});
    const db::Product rice = storeProduct(QStringLiteral("p-rice"), QStringLiteral("Rice 5kg"), 50, 3000, 5000);
    const db::Product soap = storeProduct(QStringLiteral("p-soap"), QStringLiteral("Soap"), 40, 600, 1000);

    // --- The till: a discounted sale paid in cash, then one by mobile money --------------
    sell({{rice, 2}, {soap, 3}}, Money::fromWhole(1000), QStringLiteral("Cash"));
    clock->setNow(kRoadMorning.addSecs(600));
    sell({{rice, 1}}, Money(), QStringLiteral("Mobile Money"));

    // --- An invoice with 500 off, 3,000 paid in cash when it was made --------------------
    clock->setNow(kRoadMorning.addSecs(3600));
    sales::InvoiceRequest invoice;
    invoice.customerId = QStringLiteral("c-ann");
    invoice.issueDate = kRoadDay;
    invoice.dueDate = kRoadDay.addDays(14);
    invoice.paymentMethod = QStringLiteral("Cash");
    invoice.discount = Money::fromWhole(500);
    invoice.amountPaid = Money::fromWhole(3000);
    invoice.lines = {sales::InvoiceLineInput{.productId = soap.id, .description = soap.name, .quantity = 4,
                                             .unitPrice = Money::fromWhole(1000)},
                     sales::InvoiceLineInput{.productId = rice.id, .description = rice.name, .quantity = 1,
                                             .unitPrice = Money::fromWhole(5000)}};
    invoice.now = clock->now();
    const sales::SavedInvoice saved = runTask(sales::InvoiceService(container).save(invoice));
    EXPECT_EQ(saved.grandTotal, Money::fromWhole(8500));
    EXPECT_EQ(saved.balance, Money::fromWhole(5500));

    // --- A payment receipt of 2,000 by bank for it ---------------------------------------
    clock->setNow(kRoadMorning.addSecs(7200));
    sales::ReceiptDraft receipt;
    receipt.payType = sales::PayType::Invoice;
    receipt.customerId = QStringLiteral("c-ann");
    receipt.customerName = QStringLiteral("Ann");
    receipt.invoiceId = saved.invoiceId;
    receipt.amount = Money::fromWhole(2000);
    receipt.paymentMethod = QStringLiteral("Bank");
    receipt.receiptDate = kRoadDay;
    receipt.bankName = QStringLiteral("Stanbic");
    runTask(sales::ReceiptService(container).save(receipt, clock->now()));

    // --- A branch request and a branch return, downloaded paid (rows) -------------------
    const QString sameTime = QStringLiteral(
        "payment_method = 'Cash', created_at = (SELECT created_at FROM orders WHERE order_number LIKE 'POS-%' LIMIT 1)");
    order(QStringLiteral("o-bord"), QStringLiteral("BORD-1781085600000"), 0, sameTime, {{1000, 5, 600}});
    order(QStringLiteral("o-ret"), QStringLiteral("RET-1781085600000"), 0, sameTime + QStringLiteral(", is_return = 1"),
          {{1000, 1, 600}});

    // --- An expense, through the expenses page's service -------------------------------
    purchasing::ExpenseService expenses(container);
    const auto transport = runTask(expenses.createType(
        purchasing::ExpenseTypeInput{.name = QStringLiteral("Transport"), .description = QString()}, clock->now()));
    ASSERT_TRUE(transport.has_value());
    runTask(expenses.record(purchasing::ExpenseRequest{.expenseTypeId = transport->id,
                                                       .amount = Money::fromWhole(2500),
                                                       .description = QStringLiteral("Boda delivery"),
                                                       .now = clock->now()}));

    // --- A bank deposit --------------------------------------------------------------------
    runTask(reports::DepositRecordingService(container).record(
        reports::NewDeposit{.type = reports::LedgerType::Bank,
                            .amount = Money::fromWhole(7000),
                            .reference = QStringLiteral("DEP-1"),
                            .bankName = QStringLiteral("Stanbic"),
                            .notes = QStringLiteral("Till takings"),
                            .date = kRoadDay}));

    const AppSession session = test::anAdmin();
    const QDateTime evening(kRoadDay, QTime(18, 0), Qt::LocalTime);
    clock->setNow(evening);

    // --- The dashboard ---------------------------------------------------------------------
    const reports::DashboardFigures dashboard = read([session, evening](db::Executor& ex) {
        return reports::readDashboardFigures(ex, reports::DashboardScope::of(session),
                                             reports::dashboardFilterOf(reports::DashboardPeriod::ThisMonth, evening));
    });
    EXPECT_EQ(dashboard.sales, amountOf(25500));
    EXPECT_EQ(dashboard.discount, amountOf(1500));
    EXPECT_EQ(dashboard.returns, amountOf(1000));
    EXPECT_EQ(dashboard.costOfSales, amountOf(15600));
    EXPECT_EQ(dashboard.expenses, amountOf(2500));
    EXPECT_EQ(dashboard.profit, amountOf(6400));
    EXPECT_EQ(dashboard.stockValue, amountOf(157800));
    EXPECT_EQ(dashboard.supplierOwed, amountOf(0));
    EXPECT_EQ(dashboard.debtorTotal, amountOf(3500));
    EXPECT_EQ(dashboard.productCount, 2);
    EXPECT_EQ(dashboard.invoiceCount, 1);
    EXPECT_EQ(dashboard.orderCount, 2);
    EXPECT_EQ(dashboard.chart, (std::vector<reports::DashboardChartPoint>{{kRoadDay, amountOf(25500)}}));

    // --- The sales report of June ------------------------------------------------------
    const reports::SalesReportData salesReport = read([session](db::Executor& ex) {
        return reports::readSalesReport(ex, session, reports::SalesReportRange::monthOf(kRoadDay));
    });
    EXPECT_EQ(salesReport.revenue(), amountOf(25500));
    EXPECT_EQ(salesReport.discount(), amountOf(1500));
    EXPECT_EQ(salesReport.documentCount(), 3);
    EXPECT_EQ(salesReport.quantity(), 11);
    EXPECT_EQ(salesReport.lineRevenue(), amountOf(27000));
    EXPECT_EQ(salesReport.revenue(true), amountOf(0));
    ASSERT_EQ(salesReport.unpaid.size(), 1u);
    EXPECT_EQ(salesReport.unpaid[0].outstanding, amountOf(3500));

    // --- The profit and loss ---------------------------------------------------------------
    const reports::ProfitAndLoss pnl =
        read([session](db::Executor& ex) { return reports::ProfitLossService::read(ex, session); });
    EXPECT_EQ(pnl.sales, amountOf(25500));
    EXPECT_EQ(pnl.discounts, amountOf(1500));
    EXPECT_EQ(pnl.totalSales(), amountOf(27000));
    EXPECT_EQ(pnl.returns, amountOf(1000));
    EXPECT_EQ(pnl.revenue(), amountOf(24500));
    EXPECT_EQ(pnl.cogs, amountOf(15600));
    EXPECT_EQ(pnl.grossProfit(), amountOf(8900));
    EXPECT_EQ(pnl.totalExpenses, amountOf(2500));
    EXPECT_EQ(pnl.expenseBreakdown,
              (std::vector<reports::ExpenseShare>{{QStringLiteral("Transport"), amountOf(2500)}}));
    EXPECT_EQ(pnl.netProfit(), amountOf(6400));
    EXPECT_EQ(pnl.inventoryValue, amountOf(157800));
    EXPECT_EQ(pnl.inventoryUnits, 79);
    EXPECT_EQ(pnl.newStock, amountOf(0));

    // --- The statements --------------------------------------------------------------------
    const reports::StatementFigures statements =
        read([session](db::Executor& ex) { return reports::StatementsService::read(ex, session); });
    EXPECT_EQ(statements.inventory, amountOf(157800));
    EXPECT_EQ(statements.receivables, amountOf(3500));
    EXPECT_EQ(statements.payables, amountOf(0));
    EXPECT_EQ(statements.cashIn, amountOf(22000));
    EXPECT_EQ(statements.cashOut, amountOf(3500));
    EXPECT_EQ(statements.totalAssets(), amountOf(157800 + 3500 + 18500));
    EXPECT_EQ(statements.equity(), amountOf(179800));

    // --- The expense report of June --------------------------------------------------------
    const reports::ExpenseReport expenseReport = read([session](db::Executor& ex) {
        return reports::ExpenseReportService::read(ex, session, reports::monthOf(kRoadDay));
    });
    ASSERT_EQ(expenseReport.expenses.size(), 1u);
    EXPECT_EQ(expenseReport.expenses[0].category, QStringLiteral("Transport"));
    EXPECT_EQ(expenseReport.expenses[0].amount, Money::fromWhole(2500));
    EXPECT_EQ(expenseReport.total, amountOf(2500));
    EXPECT_EQ(expenseReport.categories,
              (std::vector<reports::ExpenseCategoryTotal>{{QStringLiteral("Transport"), amountOf(2500)}}));

    // --- The payment-method ledgers of June ------------------------------------------------
    const reports::LedgerRange june = reports::LedgerRange::monthOf(kRoadDay);
    auto summaryOf = [&](reports::PaymentChannel channel) {
        return read([session, channel, june](db::Executor& ex) {
            return reports::readLedgerSummary(ex, session, channel, june);
        });
    };
    // The paid branch request names "Cash" too, but is no money; the paid
    // return is the 1,000 given back, the expense the 2,500 paid out.
    const reports::LedgerSummary cash = summaryOf(reports::PaymentChannel::Cash);
    EXPECT_EQ(cash.lines, 4);
    EXPECT_EQ(cash.total, amountOf(18500));
    EXPECT_EQ(cash.closingBalance, amountOf(11500));
    const reports::LedgerSummary mobile = summaryOf(reports::PaymentChannel::Mobile);
    EXPECT_EQ(mobile.lines, 1);
    EXPECT_EQ(mobile.closingBalance, amountOf(5000));
    const reports::LedgerSummary bank = summaryOf(reports::PaymentChannel::Bank);
    EXPECT_EQ(bank.lines, 1);
    EXPECT_EQ(bank.closingBalance, amountOf(2000));
    EXPECT_EQ(cash.closingBalance + mobile.closingBalance + bank.closingBalance, statements.cash());

    // --- The deposit ledgers -----------------------------------------------------------------
    auto depositsOf = [&](reports::LedgerType type) {
        return read([session, type](db::Executor& ex) { return reports::DepositLedgerService::read(ex, session, type); });
    };
    const reports::DepositLedger bankDeposits = depositsOf(reports::LedgerType::Bank);
    EXPECT_EQ(bankDeposits.totalDeposits, amountOf(7000));
    EXPECT_EQ(bankDeposits.totalTransactions, amountOf(2000));
    ASSERT_EQ(bankDeposits.lines.size(), 2u);
    EXPECT_EQ(bankDeposits.lines[0].bankName, QStringLiteral("Stanbic"));
    EXPECT_EQ(bankDeposits.lines[0].description, QStringLiteral("Till takings"));
    const reports::DepositLedger cashDeposits = depositsOf(reports::LedgerType::Cash);
    EXPECT_EQ(cashDeposits.totalDeposits, amountOf(0));
    EXPECT_EQ(cashDeposits.totalTransactions, amountOf(3000));
    EXPECT_EQ(depositsOf(reports::LedgerType::Mobile).totalTransactions, amountOf(0));

    // --- Read back: the bank deposit ledger's CSV and the profit and loss's PDF ------------
    const QStringList csv = reports::depositLedgerCsv(bankDeposits).split(QLatin1Char('\n'));
    ASSERT_GE(csv.size(), 3);
    EXPECT_EQ(csv[0], "Buyer Name,Branch,Document Number,Description,Bank Name,Date,Amount");
    EXPECT_TRUE(csv[1].contains("\"DEP-1\",\"Till takings\",\"Stanbic\",")) << csv[1].toStdString();
    EXPECT_TRUE(csv[1].endsWith("\"7000.00\"")) << csv[1].toStdString();
    EXPECT_TRUE(csv[2].endsWith("\"2000.00\"")) << csv[2].toStdString();

    const Fmt fmt = Fmt::of(container);
    test::PdfPages pdf(print::renderPdf(reports::profitLossDocument(reports::profitLossRows(pnl, fmt))));
    ASSERT_TRUE(pdf.loaded());
    const QString printed = test::PdfPages::squeezed(pdf.allText());
    for (const auto& [label, amount] : std::vector<std::pair<QString, qint64>>{
             {"TotalSales", 27000}, {"Returns&Discounts", 2500}, {"Revenue", 24500}, {"CostofGoodsSold", 15600},
             {"GrossProfit", 8900}, {"NetProfit", 6400}}) {
        const QString line = label + test::PdfPages::squeezed(fmt.money(Money::fromWhole(amount)));
        EXPECT_TRUE(printed.contains(line)) << line.toStdString() << " in " << printed.toStdString();
    }
}


// A fortnight of a shop's trade, 1 to 14 July 2026, after one sale on 30
// June, with the statements and the ledgers read over it. Products as above:
// rice (stock 50, cost 3,000, price 5,000), soap (stock 40, cost 600, price
// 1,000).
//
//   day     what                                        cash     mobile   bank    stock
//   30 Jun  till sale 1 soap                          +1,000                      soap 39
//    1 Jul  till sale 2 rice                         +10,000                      rice 48
//    2 Jul  till sale 5 soap, 500 off                          +4,500             soap 34
//    3 Jul  purchase from Mukwano, 20 soap x 600 (12,000, unpaid)                 soap 54
//    6 Jul  expense "Transport"                       -3,000
//    7 Jul  paid Mukwano 8,000 (no method: cash)      -8,000
//    8 Jul  invoice 3 rice, 1,000 off (14,000),
//           5,000 paid when it is made                +5,000                      rice 45
//    9 Jul  return of 1 rice refunded (paid RET-)     -5,000
//   10 Jul  receipt on the invoice                                     +6,000
//   11 Jul  till sale 1 rice + 2 soap                 +7,000                      rice 44, soap 52
//   13 Jul  expense "Rent"                           -20,000
//   14 Jul  till sale 3 soap                                           +3,000     soap 49
//
//   the fortnight    in 22,000 + 4,500 + 9,000 = 35,500   out 36,000   net -500
//                    ledgers: cash -14,000, mobile 4,500, bank 9,000
//   its second week  (6 to 12 July) in 5,000 + 6,000 + 7,000 = 18,000
//                    out 3,000 + 8,000 + 5,000 = 16,000   net 2,000
//                    ledgers: cash -4,000, mobile 0, bank 6,000
//   all history      in 36,500, out 36,000: cash and bank 500
//   balance sheet    inventory 44 x 3,000 + 49 x 600 = 161,400
//                    receivables 14,000 - 5,000 - 6,000 = 3,000
//                    payables 12,000 - 8,000 = 4,000
//                    total assets 161,400 + 3,000 + 500 = 164,900
//                    equity 164,900 - 4,000 = 160,900
TEST_F(ReportsRoadTest, AFortnightsStatementsAgreeWithTheLedgersAndTheDrawer) {
    sql({"INSERT INTO customers (id, business_id, name) VALUES ('c-ann', 'b1', 'Ann')"});
    const db::Product rice = storeProduct(QStringLiteral("p-rice"), QStringLiteral("Rice 5kg"), 50, 3000, 5000);
    const db::Product soap = storeProduct(QStringLiteral("p-soap"), QStringLiteral("Soap"), 40, 600, 1000);
    auto at = [](int month, int day, int hour) { return QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::LocalTime); };
    purchasing::ExpenseService expenses(container);
    auto spend = [&](const QString& type, qint64 amount) {
        const auto created = runTask(expenses.createType(
            purchasing::ExpenseTypeInput{.name = type, .description = QString()}, clock->now()));
        ASSERT_TRUE(created.has_value());
        runTask(expenses.record(purchasing::ExpenseRequest{.expenseTypeId = created->id,
                                                           .amount = Money::fromWhole(amount),
                                                           .description = QString(),
                                                           .now = clock->now()}));
    };

    clock->setNow(at(6, 30, 18));
    sell({{soap, 1}}, Money(), QStringLiteral("Cash"));
    clock->setNow(at(7, 1, 9));
    sell({{rice, 2}}, Money(), QStringLiteral("Cash"));
    clock->setNow(at(7, 2, 10));
    sell({{soap, 5}}, Money::fromWhole(500), QStringLiteral("Mobile Money"));
    clock->setNow(at(7, 3, 11));
    const purchasing::SavedPurchase purchase = runTask(purchasing::PurchaseService(container).save(
        purchasing::PurchaseRequest{.supplierName = QStringLiteral("Mukwano"),
                                    .invoiceNumber = QStringLiteral("MK-501"),
                                    .invoiceDate = QDate(2026, 7, 3),
                                    .lines = {purchasing::PurchaseLineInput{.name = QStringLiteral("Soap"),
                                                                            .quantity = 20,
                                                                            .unitCost = Money::fromWhole(600)}},
                                    .now = clock->now()}));
    EXPECT_EQ(purchase.total, Money::fromWhole(12000));
    clock->setNow(at(7, 6, 9));
    spend(QStringLiteral("Transport"), 3000);
    clock->setNow(at(7, 7, 14));
    EXPECT_TRUE(runTask(purchasing::SupplierInvoiceService(container).pay(purchase.invoiceId, Money::fromWhole(8000),
                                                                          clock->now())));
    clock->setNow(at(7, 8, 10));
    sales::InvoiceRequest invoice;
    invoice.customerId = QStringLiteral("c-ann");
    invoice.issueDate = QDate(2026, 7, 8);
    invoice.dueDate = QDate(2026, 7, 22);
    invoice.paymentMethod = QStringLiteral("Cash");
    invoice.discount = Money::fromWhole(1000);
    invoice.amountPaid = Money::fromWhole(5000);
    invoice.lines = {sales::InvoiceLineInput{.productId = rice.id, .description = rice.name, .quantity = 3,
                                             .unitPrice = Money::fromWhole(5000)}};
    invoice.now = clock->now();
    const sales::SavedInvoice saved = runTask(sales::InvoiceService(container).save(invoice));
    EXPECT_EQ(saved.grandTotal, Money::fromWhole(14000));
    // The refund, downloaded as a paid return (no screen of this device pays one).
    order(QStringLiteral("o-ret"), QStringLiteral("RET-1783609200000"), 0,
          QStringLiteral("payment_method = 'Cash', is_return = 1, customer_id = 'c-ann', created_at = %1")
              .arg(at(7, 9, 16).toSecsSinceEpoch()),
          {{5000, 1, 3000}});
    clock->setNow(at(7, 10, 12));
    sales::ReceiptDraft receipt;
    receipt.payType = sales::PayType::Invoice;
    receipt.customerId = QStringLiteral("c-ann");
    receipt.customerName = QStringLiteral("Ann");
    receipt.invoiceId = saved.invoiceId;
    receipt.amount = Money::fromWhole(6000);
    receipt.paymentMethod = QStringLiteral("Bank");
    receipt.receiptDate = QDate(2026, 7, 10);
    runTask(sales::ReceiptService(container).save(receipt, clock->now()));
    clock->setNow(at(7, 11, 9));
    sell({{rice, 1}, {soap, 2}}, Money(), QStringLiteral("Cash"));
    clock->setNow(at(7, 13, 15));
    spend(QStringLiteral("Rent"), 20000);
    clock->setNow(at(7, 14, 17));
    sell({{soap, 3}}, Money(), QStringLiteral("Bank"));
    clock->setNow(at(7, 14, 20));

    const AppSession session = test::anAdmin();
    const struct {
        const char* what;
        reports::LedgerRange range;
        double cash, mobile, bank, in, out;
    } periods[] = {
        {"the fortnight", {QDate(2026, 7, 1), QDate(2026, 7, 14)}, -14000, 4500, 9000, 35500, 36000},
        {"its second week", {QDate(2026, 7, 6), QDate(2026, 7, 12)}, -4000, 0, 6000, 18000, 16000},
    };
    for (const auto& p : periods) {
        SCOPED_TRACE(p.what);
        const reports::LedgerRange range = p.range;
        const reports::CashFlow flow = read(
            [session, range](db::Executor& ex) { return reports::StatementsService::readCashFlow(ex, session, range); });
        EXPECT_EQ(flow.in, amountOf(p.in));
        EXPECT_EQ(flow.out, amountOf(p.out));
        kit::MoneyFigure ledgers;
        for (const auto& [channel, closing] : {std::pair{reports::PaymentChannel::Cash, p.cash},
                                               std::pair{reports::PaymentChannel::Mobile, p.mobile},
                                               std::pair{reports::PaymentChannel::Bank, p.bank}}) {
            const reports::LedgerSummary summary = read([session, channel, range](db::Executor& ex) {
                return reports::readLedgerSummary(ex, session, channel, range);
            });
            EXPECT_EQ(summary.closingBalance, amountOf(closing)) << reports::paymentChannelName(channel).toStdString();
            ledgers += summary.closingBalance;
        }
        EXPECT_EQ(ledgers, flow.net());
    }

    const reports::StatementFigures statements =
        read([session](db::Executor& ex) { return reports::StatementsService::read(ex, session); });
    EXPECT_EQ(statements.cashIn, amountOf(36500));
    EXPECT_EQ(statements.cashOut, amountOf(36000));
    const Fmt fmt = Fmt::of(container);
    auto m = [&fmt](qint64 amount) { return fmt.money(Money::fromWhole(amount)); };
    EXPECT_EQ(reports::balanceSheetSections(statements, fmt),
              (std::vector<reports::StatementSection>{
                  {"Assets",
                   {{"Cash and Bank", m(500)},
                    {"Inventory", m(161400)},
                    {"Accounts Receivable", m(3000)},
                    {"Total Assets", m(164900), true}}},
                  {"Liabilities", {{"Accounts Payable", m(4000)}, {"Total Liabilities", m(4000), true}}},
                  {"Equity", {{"Net Assets / Equity", m(160900), true}}},
              }));
    EXPECT_EQ(reports::cashFlowSections(statements, fmt)[0].rows,
              (std::vector<reports::StatementRow>{{"Cash Inflows", m(36500)},
                                                  {"Cash Outflows", "- " + m(36000)},
                                                  {"Net Cash Movement", m(500), true}}));

    // The statements count the whole history: the cash flow and the cash,
    // bank and mobile ledgers over every day the business has traded show the
    // same money in and out.
    const reports::LedgerRange always{QDate(2000, 1, 1), QDate(2099, 12, 31)};
    const reports::CashFlow whole = read(
        [session, always](db::Executor& ex) { return reports::StatementsService::readCashFlow(ex, session, always); });
    EXPECT_EQ(whole.in, statements.cashIn);
    EXPECT_EQ(whole.out, statements.cashOut);
    kit::MoneyFigure turnover;
    kit::MoneyFigure closing;
    for (const reports::PaymentChannel channel :
         {reports::PaymentChannel::Cash, reports::PaymentChannel::Mobile, reports::PaymentChannel::Bank}) {
        const reports::LedgerSummary summary = read([session, channel, always](db::Executor& ex) {
            return reports::readLedgerSummary(ex, session, channel, always);
        });
        turnover += summary.total;
        closing += summary.closingBalance;
    }
    EXPECT_EQ(turnover, statements.cashIn + statements.cashOut);
    EXPECT_EQ(closing, statements.cash());
}

}  // namespace
}  // namespace vx
