// The reports' road: one day of trade recorded through the services a user
// drives (two sales at the till, one of them discounted; an invoice paid in
// part when it is made and again by a payment receipt; an expense; a bank
// deposit), beside a branch stock request and a branch return that the
// head office's device downloaded already paid (stored as rows: the branch
// screens store them unpaid, and only a paid one could be mistaken for a
// sale). Every report then reads the same day, and must agree with the
// figures worked out by hand below and with the one definition of sales
// (services/kit/sales_definition.h): the request and the return are no
// sales, and a discount lowers the sales once.
//
// The day, 10 June 2026, products: rice (stock 50, cost 3,000, price 5,000)
// and soap (stock 40, cost 600, price 1,000).
//
//   what                               sales  discount  cost   in by      stock
//   till sale 1: 2 rice + 3 soap       12,000   1,000   7,800  Cash       rice -2, soap -3
//   till sale 2: 1 rice                 5,000       0   3,000  Mobile     rice -1
//   invoice: 4 soap + 1 rice, 500 off   8,500     500   5,400  3,000 Cash rice -1, soap -4
//   receipt on the invoice                  -       -       -  2,000 Bank
//   branch request BORD- (5 soap, paid)     0       -       -  -
//   branch return RET- (1 soap, paid)  return 1,000, its cost 600 comes back
//   expense "Transport"                 2,500 (Cash, in the expenses table)
//   bank deposit "Stanbic"              7,000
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
//   cash in (statements)  3,000 + 2,000 income               =  5,000; cash out 0
//   ledgers               cash 12,000 + 3,000 = 15,000; mobile 5,000; bank 2,000
//   deposit ledgers       bank: 7,000 deposited, 2,000 paid by "Bank";
//                         cash: none deposited, 3,000 paid by "Cash"
//   sales report (June)   3 documents, 11 units, lines 27,000, one unpaid invoice 3,500
//   returns & discounts   1,500 + 1,000                      =  2,500
#include "services/kit/price_tier_resolver.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/print/print_document.h"
#include "services/purchasing/expenses.h"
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
    EXPECT_EQ(statements.cashIn, amountOf(5000));
    EXPECT_EQ(statements.cashOut, amountOf(0));
    EXPECT_EQ(statements.totalAssets(), amountOf(166300));
    EXPECT_EQ(statements.equity(), amountOf(166300));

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
    // The paid branch request and return name "Cash" too, but are no money in.
    const reports::LedgerSummary cash = summaryOf(reports::PaymentChannel::Cash);
    EXPECT_EQ(cash.lines, 2);
    EXPECT_EQ(cash.total, amountOf(15000));
    EXPECT_EQ(cash.closingBalance, amountOf(15000));
    const reports::LedgerSummary mobile = summaryOf(reports::PaymentChannel::Mobile);
    EXPECT_EQ(mobile.lines, 1);
    EXPECT_EQ(mobile.closingBalance, amountOf(5000));
    const reports::LedgerSummary bank = summaryOf(reports::PaymentChannel::Bank);
    EXPECT_EQ(bank.lines, 1);
    EXPECT_EQ(bank.closingBalance, amountOf(2000));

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

}  // namespace
}  // namespace vx
