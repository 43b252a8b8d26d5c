// The sales totals through every kind of write a user or a synchronisation
// makes: after each one, committed by its own service, no day is left marked
// (the write's transaction kept its totals) and the dashboard's figures (of
// every branch and of one, over whole days and over hours) and the profit
// and loss read from the totals are those summed from the rows.
#include "services/finance/ledger_corrections.h"
#include "services/finance/pos_order_correction.h"
#include "services/kit/price_tier_resolver.h"
#include "services/pos/branch_order_review.h"
#include "services/pos/branch_order_submission.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/purchasing/expenses.h"
#include "services/purchasing/purchase_service.h"
#include "services/purchasing/supplier_invoices.h"
#include "services/reports/dashboard_figures.h"
#include "services/reports/profit_loss_report.h"
#include "services/sales/invoice_records.h"
#include "services/sales/invoice_service.h"
#include "services/sync/sync_download.h"

#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"

#include "raw_sales_figures.h"
#include "reports_fixture.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <vector>

namespace vx {
namespace {

using test::runTask;
using json = nlohmann::ordered_json;

// The day the writes happen on. The filters below are laid around it, and the downloaded rows are
// dated the day before, partly in written-out dates, so moving it means changing those as well.
const QDate kTotalsDay(2026, 6, 10);
// A quarter of an hour before the hours filter opens at 09:30. With ten minutes a step, the first
// checkout is made at 09:25, outside those hours, and the second at 09:35, inside them.
const QDateTime kTotalsMorning(kTotalsDay, QTime(9, 15), Qt::LocalTime);

// Gives the tests short ways to write as a user or a download would, and one check,
// expectTotalsOfTheRows(), to be called after each write. The check sets the figures read through
// the services beside those that the raw helpers add up from the rows.
class SalesTotalsRoadTest : public test::ReportsFixture {
protected:
    // The fixture's own set-up has to come first, as the clock is set on what it leaves behind.
    void SetUp() override {
        ReportsFixture::SetUp();
        clock->setNow(kTotalsMorning);
    }

    // Moves the clock on by ten minutes: each write at a time of its own.
    QDateTime later() {
        // Seventeen steps in the long test take the clock from 09:15 to 12:05. Many more would
        // pass 17:00, the end of the hours filter, or reach the next day.
        clock->setNow(clock->now().addSecs(600));
        return clock->now();
    }

    // Puts a product on the shelf with a Retail tier for one unit and up at its base price, then
    // reads the stored row back, since the cart takes a whole product. Without a branch given, the
    // product is stored with none.
    db::Product storeProduct(const QString& id, const QString& name, qint64 stock, double cost, double price,
                             std::optional<QString> branch = std::nullopt) {
        db::ProductsCompanion optional;
        optional.quantity = stock;
        optional.costPrice = Money::fromReal(cost);
        optional.basePrice = Money::fromReal(price);
        optional.branchId = std::move(branch);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, QStringLiteral("b1"), name, optional)));
        db::PriceTiersCompanion tier;
        tier.minQty = 1;
        tier.price = Money::fromReal(price);
        tier.isActive = true;
        runTask(db->insert(db->priceTiers(), db::PriceTiersCompanion::insert(QStringLiteral("t-") + id,
                                                                               QStringLiteral("b1"), id,
                                                                               QStringLiteral("Retail"), tier)));
        // The row comes from the database and not from the values above, so it also has the
        // defaults the table filled in.
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), byId));
    }

    // A checkout at the till; gives the sale's order id.
    QString sell(const std::vector<std::pair<db::Product, int>>& units, Money discount) {
        // The clock moves before anything goes into the cart, so a sale's time differs from that
        // of the write before it.
        later();
        CartNotifier& cart = container.read(cartProvider);
        // Adds one unit at a time, as taps at the till would: {rice, 2} means two calls.
        for (const auto& [product, count] : units)
            for (int i = 0; i < count; ++i)
                runTask(cart.add(product, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
        // The customer c-ann is named here without being created, so a test has to insert her
        // before it sells.
        const std::optional<CompletedSale> sale = runTask(CheckoutService(container).checkout(
            {.customerId = QStringLiteral("c-ann"), .customerName = QStringLiteral("Ann"),
             .paymentMethod = QStringLiteral("Cash"), .discount = discount}));
        // A fatal ASSERT can't be used in a function that returns a value, so a failed checkout is
        // noted here and the test goes on.
        EXPECT_TRUE(sale.has_value());
        // Found by reading the newest order back from the table.
        return newestOrderId();
    }

    QString newestOrderId() {
        return runTask(db->run([](db::Executor& ex) {
            // Of two orders with one created_at, the row written last wins. front() needs at least
            // one order in the table.
            return db::readText(
                ex.query(QStringLiteral("SELECT id FROM orders ORDER BY created_at DESC, rowid DESC LIMIT 1")).front().at(0));
        }));
    }

    // Writes a download's tables, as the synchronisation does, in one
    // transaction; a full one replaces the business's rows.
    void download(const json& tables, bool full = false) {
        // The schema is taken as a plain pointer for the lambda; the database object outlives the
        // call, because runTask waits for it.
        const db::SchemaTables* schema = db.get();
        const QDateTime now = later();
        // Everything is in one transaction, so the totals are checked against the state that the
        // whole download leaves, not one between two tables.
        const DownloadOutcome outcome = runTask(db->transaction([schema, tables, full, now](db::Executor& ex) {
            db::DownloadRun run(now);
            // The replacing has to be opened before the tables are applied and closed after them,
            // in the same run, so that the run can tell the rows that came from those that didn't.
            if (full) run.startReplacing(ex, QStringLiteral("b1"));
            DownloadOutcome written = applyDownload(ex, *schema, run, tables, {}, QStringLiteral("b1"));
            if (full) run.finishReplacing(ex);
            return written;
        }));
        // A failure names the tables and messages, which a bare false would not.
        EXPECT_TRUE(outcome.ok()) << outcome.failedTables.join(u',').toStdString() << outcome.messages.join(u'\n').toStdString();
    }

    // No day left marked, and every figure of the totals that of the rows.
    void expectTotalsOfTheRows() {
        // Counted before any figure is read, so nothing those reads do can change the count that
        // the write left.
        EXPECT_EQ(runTask(db->run([](db::Executor& ex) {
                      return db::readInteger(ex.query(QStringLiteral("SELECT COUNT(*) FROM sales_dirty_days")).front().at(0));
                  })),
                  0);
        // Part of a day, 09:30 to 17:00, a span that figures kept by whole days can't answer by
        // themselves.
        reports::DashboardFilter hours;
        hours.period = reports::DashboardPeriod::Custom;
        hours.from = QDateTime(kTotalsDay, QTime(9, 30), Qt::LocalTime);
        hours.to = QDateTime(kTotalsDay, QTime(17, 0), Qt::LocalTime);
        // Whole days, of which whole past months (the products' months of the
        // totals), and hours.
        const reports::DashboardFilter periods[] = {
            reports::dashboardFilterOf(reports::DashboardPeriod::ThisMonth, clock->now()),
            reports::dashboardFilterOf(reports::DashboardPeriod::ThisYear, clock->now()),
            reports::withToDay(reports::withFromDay({}, kTotalsDay.addDays(-3)), kTotalsDay.addDays(-1)),
            reports::withToDay(reports::withFromDay({}, QDate(2026, 4, 20)), QDate(2026, 6, 30)), hours};
        // No branch means every branch. The other two are compared on their own because a sale
        // moved from one to the other leaves the overall figure as it was.
        const std::optional<QString> branches[] = {std::nullopt, QStringLiteral("br-1"), QStringLiteral("br-2")};
        for (const std::optional<QString>& branch : branches) {
            for (const reports::DashboardFilter& period : periods) {
                SCOPED_TRACE(branch.value_or(QStringLiteral("every branch")).toStdString() + ", " +
                             period.from.toString(Qt::ISODate).toStdString());
                const reports::DashboardScope scope{QStringLiteral("b1"), branch};
                // Both readings are taken in one run on the database, so they see the same rows.
                const auto [kept, raw] = runTask(db->run([scope, period](db::Executor& ex) {
                    return std::pair{reports::readDashboardFigures(ex, scope, period),
                                     test::rawDashboardFigures(ex, scope, period)};
                }));
                // Compares the two structures whole, so each figure they take into their equality
                // is checked without being named here.
                EXPECT_EQ(kept, raw);
            }
        }
        // A session of its own, so the check reads the same scope whoever is signed in at that
        // point of the test.
        const AppSession admin = test::anAdmin();
        const auto [pnl, rawPnl] = runTask(db->run([admin](db::Executor& ex) {
            return std::pair{reports::ProfitLossService::read(ex, admin), test::rawProfitAndLoss(ex, admin)};
        }));
        EXPECT_EQ(pnl, rawPnl);
    }
};

// One long chain on purpose: every write meets the totals that the earlier ones left, and the
// check follows each step. A failure therefore points, through the trace, to the write before it.
// Steps depend on those above them for ids, stock and products.
TEST_F(SalesTotalsRoadTest, EveryKindOfWriteKeepsTheTotalsThoseOfTheRows) {
    sql({"INSERT INTO customers (id, business_id, name) VALUES ('c-ann', 'b1', 'Ann')"});
    const db::Product rice = storeProduct(QStringLiteral("p-rice"), QStringLiteral("Rice 5kg"), 50, 3000, 5000);
    const db::Product soap = storeProduct(QStringLiteral("p-soap"), QStringLiteral("Soap"), 40, 600, 1000);
    // Town-level stock of br-1, under an id of its own; the return below is made on this product
    // and not on the shared Soap.
    storeProduct(QStringLiteral("p-soap-br1"), QStringLiteral("Soap"), 10, 600, 1000, QStringLiteral("br-1"));
    // With no sale yet, both ways of reading must already agree on empty figures.
    expectTotalsOfTheRows();

    {
        SCOPED_TRACE("two checkouts, one discounted");
        // 2 at 5000 and 3 at 1000 make 13000, less 1000 gives 12000.
        const QString first = sell({{rice, 2}, {soap, 3}}, Money::fromWhole(1000));
        const QString second = sell({{rice, 1}}, Money());
        expectTotalsOfTheRows();

        SCOPED_TRACE("the second corrected: two units, 500 off");
        // A correction refers to lines by their ids, so the order has to be loaded first.
        const finance::PosOrderToCorrect opened = runTask(finance::PosOrderCorrection(container).load(second));
        ASSERT_EQ(opened.items.size(), 1u);
        // The second sale goes from 5000 to 2 at 5000 less 500, which is 9500. Quantity, takings
        // and discount all change for a sale already in the totals.
        runTask(finance::PosOrderCorrection(container).correct(
            second,
            {.lines = {{.itemId = opened.items[0].id, .name = QString(), .quantity = 2,
                        .unitPrice = Money::fromWhole(5000)}},
             .discount = Money::fromWhole(500),
             .paymentMethod = QStringLiteral("Cash")},
            later()));
        expectTotalsOfTheRows();

        SCOPED_TRACE("the first deleted");
        // Takes a whole sale of 12000 and its discount back out of the day, where the correction
        // changed one.
        runTask(finance::LedgerCorrections(container).deleteOrder(first, later()));
        expectTotalsOfTheRows();
    }
    {
        SCOPED_TRACE("a branch's return, approved by the head office");
        // The return is submitted under the signed-in session, so it has to be made as the branch.
        signIn(test::anAdmin().branch(QStringLiteral("br-1")));
        const auto returned = runTask(BranchReturnService(container).submit(
            {{.name = QStringLiteral("Soap"), .productId = QStringLiteral("p-soap-br1"), .qty = 2}}, QString(), later()));
        // The order id is needed for the approval, so there is no going on without it.
        ASSERT_TRUE(returned.has_value());
        // Back to the session without a branch, which approves the return and also serves the
        // steps that follow.
        signIn(test::anAdmin());
        // Checked while the return is submitted but not yet completed, then again after it is, as
        // the two states may count differently and each must match the rows.
        expectTotalsOfTheRows();
        // Reaching "completed" is a change of status on rows that exist already, a different kind
        // of write from adding an order.
        runTask(BranchOrderReviewService(container).updateStatus(returned->orderId, QStringLiteral("completed"), {},
                                                                 later()));
        expectTotalsOfTheRows();
    }
    {
        SCOPED_TRACE("invoices: saved, one cancelled, one deleted");
        std::vector<QString> ids;
        for (int i = 0; i < 2; ++i) {
            sales::InvoiceRequest invoice;
            invoice.customerId = QStringLiteral("c-ann");
            invoice.issueDate = kTotalsDay;
            invoice.dueDate = kTotalsDay.addDays(14);
            invoice.paymentMethod = QStringLiteral("Cash");
            // Discounts of 100 and 200, so the two invoices, of 4700 each before them, come to
            // 4600 and 4500 and can't be taken for one another.
            invoice.discount = Money::fromWhole(100 * (i + 1));
            invoice.lines = {sales::InvoiceLineInput{.productId = soap.id, .description = soap.name, .quantity = 4,
                                                     .unitPrice = Money::fromWhole(1000)},
                             sales::InvoiceLineInput{.productId = QString(), .description = QStringLiteral("Delivery"),
                                                     .quantity = 1, .unitPrice = Money::fromWhole(700)}};
            invoice.now = later();
            ids.push_back(runTask(sales::InvoiceService(container).save(invoice)).invoiceId);
            expectTotalsOfTheRows();
        }
        // The two ways an invoice leaves the sales are tried on one each: a status that no longer
        // counts, and a deletion.
        runTask(sales::InvoiceRecords(container).changeStatus(ids[0], QStringLiteral("cancelled"), later()));
        expectTotalsOfTheRows();
        runTask(sales::InvoiceRecords(container).deleteInvoice(ids[1], later()));
        expectTotalsOfTheRows();
    }
    {
        SCOPED_TRACE("an expense and a supplier's invoice, paid in part");
        purchasing::ExpenseService expenses(container);
        // An expense needs the id of its type, so the type is created first.
        const auto transport = runTask(expenses.createType(
            purchasing::ExpenseTypeInput{.name = QStringLiteral("Transport"), .description = QString()}, later()));
        ASSERT_TRUE(transport.has_value());
        // Spending is no sale, so the dashboard's sales should stay put; the profit and loss is
        // the part of the check that this step exercises most.
        runTask(expenses.record(purchasing::ExpenseRequest{.expenseTypeId = transport->id,
                                                           .amount = Money::fromWhole(2500),
                                                           .description = QStringLiteral("Boda delivery"),
                                                           .now = later()}));
        expectTotalsOfTheRows();
        // Ten sacks at 2900 make 29000, of which 5000 is paid below, leaving 24000. The partial
        // payment is a write of its own, after the purchase.
        const purchasing::SavedPurchase purchase = runTask(purchasing::PurchaseService(container).save(
            {.supplierName = QStringLiteral("Millers"),
             .invoiceNumber = QStringLiteral("SUP-1"),
             .invoiceDate = kTotalsDay,
             .lines = {{.name = QStringLiteral("Rice 5kg"), .quantity = 10, .unitCost = Money::fromWhole(2900)}},
             .now = later()}));
        runTask(purchasing::SupplierInvoiceService(container).pay(purchase.invoiceId, Money::fromWhole(5000), later()));
        expectTotalsOfTheRows();
    }
    {
        SCOPED_TRACE("downloads: another till's sale of yesterday, a paid return, an invoice; then a change");
        // 9 June at 16:00, in the text form that a download carries. The 7 to 9 June filter holds
        // it, and today's hours filter does not.
        const QString yesterday = QDateTime(kTotalsDay.addDays(-1), QTime(16, 0), Qt::LocalTime).toString(Qt::ISODateWithMs);
        // A sale of 3 at 5000 less 150 for br-2, a return of one Soap for br-1, and an invoice of
        // 4500 dated the 9th. All belong to a day already past, so a day other than today's has to
        // be brought up to date. The single arg() fills every %1 in the text.
        download(json::parse(QStringLiteral(R"({
            "orders": [
              {"id": "d-sale", "business_id": "b1", "branch_id": "br-2", "order_number": "POS-77", "status": "completed",
               "payment_status": "paid", "discount": 150, "created_at": "%1"},
              {"id": "d-ret", "business_id": "b1", "branch_id": "br-1", "order_number": "RET-78", "status": "completed",
               "payment_status": "paid", "is_return": true, "created_at": "%1"}],
            "order_items": [
              {"id": "d-sale-1", "order_id": "d-sale", "product_id": "p-rice", "product_name": "Rice 5kg",
               "quantity": 3, "unit_price": 5000, "cost_price": 0},
              {"id": "d-ret-1", "order_id": "d-ret", "product_id": "p-soap", "product_name": "Soap",
               "quantity": 1, "unit_price": 1000, "cost_price": 600}],
            "invoices": [
              {"id": "d-inv", "business_id": "b1", "branch_id": "br-2", "invoice_number": "INV-79", "issue_date": "2026-06-09",
               "grand_total": 4500, "discount_amount": 500, "status": "sent", "created_at": "%1"}],
            "invoice_items": [
              {"id": "d-inv-1", "invoice_id": "d-inv", "product_id": "p-rice", "description": "Rice 5kg",
               "quantity": 1, "unit_price": 5000, "total": 5000}]
        })").arg(yesterday).toStdString()));
        expectTotalsOfTheRows();
        // The same sale comes again, moved from br-2 to br-1, so its takings must leave one branch
        // as they enter the other. The discount of 20000 is above the order's lines, even 15000
        // and 1000 taken together, which tests the case where a net would fall below zero. This
        // time created_at is not sent.
        download(json::parse(R"({
            "orders": [{"id": "d-sale", "business_id": "b1", "branch_id": "br-1", "order_number": "POS-77",
                        "status": "completed", "payment_status": "paid", "discount": 20000}],
            "order_items": [{"id": "d-sale-2", "order_id": "d-sale", "product_id": "p-soap", "product_name": "Soap",
                             "quantity": 1, "unit_price": 1000, "cost_price": 0}]
        })"));
        expectTotalsOfTheRows();
    }
    {
        SCOPED_TRACE("a full resynchronisation that no longer holds the downloaded invoice");
        // The payload has a single order and no invoices or lines. With a full run the rows it
        // doesn't bring are replaced as well, so the totals have to follow rows going away, not
        // just rows arriving.
        download(json::parse(R"({
            "orders": [{"id": "d-sale", "business_id": "b1", "branch_id": "br-1", "order_number": "POS-77",
                        "status": "completed", "payment_status": "paid", "discount": 0}]
        })"),
                 true);
        expectTotalsOfTheRows();
    }
}

// A till line renamed by a correction, its quantity and price as they were,
// shows its new name among the top products of its month, once that month's
// products were worked out under the old one.
TEST_F(SalesTotalsRoadTest, ALineRenamedByACorrectionShowsItsNewNameInItsMonthsTopProducts) {
    sql({"INSERT INTO customers (id, business_id, name) VALUES ('c-ann', 'b1', 'Ann')"});
    const db::Product rice = storeProduct(QStringLiteral("p-rice"), QStringLiteral("Rice"), 50, 3000, 5000);
    // The sale is made in May, then the clock goes back to June, so that May is a finished month
    // when it is read.
    clock->setNow(QDateTime(QDate(2026, 5, 20), QTime(10, 0), Qt::LocalTime));
    const QString sale = sell({{rice, 2}}, Money());
    clock->setNow(kTotalsMorning);

    // Exactly the whole of May, the span for which the products of a month are used.
    const reports::DashboardFilter may = reports::withToDay(reports::withFromDay({}, QDate(2026, 5, 1)),
                                                            QDate(2026, 5, 31));
    const reports::DashboardScope scope{QStringLiteral("b1"), std::nullopt};
    // Reads afresh on each call, so the same lambda serves before and after the correction.
    const auto topProducts = [&] {
        return runTask(db->run([scope, may](db::Executor& ex) {
            std::vector<std::pair<QString, qint64>> names;
            const reports::DashboardFigures figures = reports::readDashboardFigures(ex, scope, may);
            for (const reports::DashboardTopProduct& product : figures.topProducts)
                names.emplace_back(product.name, product.quantity);
            return names;
        }));
    };
    // More than a precondition: this read is what works out May's products under the old name.
    // Without it the later check could pass even if the correction left them as they were.
    ASSERT_EQ(topProducts(), (std::vector<std::pair<QString, qint64>>{{QStringLiteral("Rice"), 2}}));

    const finance::PosOrderToCorrect opened = runTask(finance::PosOrderCorrection(container).load(sale));
    ASSERT_EQ(opened.items.size(), 1u);
    // Quantity and price are those of the sale, 2 at 5000 with no discount, so the name is the one
    // difference. The correction is made in June and must still reach the month of the sale.
    runTask(finance::PosOrderCorrection(container).correct(
        sale,
        {.lines = {{.itemId = opened.items[0].id, .name = QStringLiteral("Rice 5kg"), .quantity = 2,
                    .unitPrice = Money::fromWhole(5000)}},
         .discount = Money(),
         .paymentMethod = QStringLiteral("Cash")},
        later()));
    // One row with the new name and the same quantity: the old name is gone, not listed next to
    // it.
    EXPECT_EQ(topProducts(), (std::vector<std::pair<QString, qint64>>{{QStringLiteral("Rice 5kg"), 2}}));
    // Ends with the full check, so the renamed line is also compared over the other periods and
    // branches.
    expectTotalsOfTheRows();
}

}  // namespace
}  // namespace vx
