// The dashboard's figures over a real database file: a small business whose
// every row is worked out by hand (sales of the till and invoices, rows that
// are no sales, other businesses' rows, deleted ones), the branch scope, the
// period's bounds, the figures kept until a committed write to their rows or a
// refresh, and the refusal.
#include "services/reports/dashboard_figures.h"
#include "services/finance/pos_order_correction.h"
#include "services/kit/price_tier_resolver.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/reports/profit_loss_report.h"
#include "services/reports/statements_report.h"
#include "services/sales/debtors.h"
#include "services/sync/sync_notifier.h"

#include "data/local/tables/customers_table.h"
#include "data/local/tables/expenses_table.h"
#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/product_stock_days_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/local/tables/transactions_table.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace vx {
namespace {

using namespace reports;
using test::runTask;

// Wednesday 13 May 2026, local time.
const QDate kToday(2026, 5, 13);
const QDateTime kNow(kToday, QTime(15, 30), Qt::LocalTime);

Money money(double amount) { return Money::fromReal(amount); }
kit::MoneyFigure figure(double amount) { return kit::MoneyFigure(money(amount)); }

struct Line {
    QString product;
    qint64 quantity;
    double unitPrice;
    double cost = 0;
    QString name = {};  // "Item <product>" on a sale, "Line <product>" on an invoice
};

struct OrderRow {
    QString id;
    QString number;
    QDateTime at;
    std::vector<Line> lines;
    double discount = 0;
    QString paymentStatus = QStringLiteral("paid");
    QString status = QStringLiteral("completed");
    bool deleted = false;
    bool isReturn = false;
    std::optional<QString> branch;
    std::optional<QString> customer;
    QString business = QStringLiteral("b1");
};

struct InvoiceRow {
    QString id;
    QDateTime at;
    double grandTotal;
    double discount = 0;
    std::vector<Line> lines;
    bool deleted = false;
    QString status = QStringLiteral("sent");
    std::optional<QString> branch;
    std::optional<QString> customer;
};

class DashboardFiguresTest : public test::SignedInDeviceTest {
protected:
    void SetUp() override {
        test::SignedInDeviceTest::SetUp();
        clock->setNow(kNow);
    }

    void store(const OrderRow& r) {
        db::OrdersCompanion o;
        o.paymentStatus = r.paymentStatus;
        o.status = r.status;
        o.isDeleted = r.deleted;
        o.isReturn = r.isReturn;
        o.branchId = r.branch;
        o.customerId = r.customer;
        o.discount = money(r.discount);
        o.createdAt = r.at;
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(r.id, r.business, r.number, o)));
        int k = 0;
        for (const Line& line : r.lines) {
            db::OrderItemsCompanion item;
            item.quantity = line.quantity;
            item.unitPrice = money(line.unitPrice);
            item.costPrice = money(line.cost);
            runTask(db->insert(db->orderItems(),
                               db::OrderItemsCompanion::insert(QStringLiteral("%1-%2").arg(r.id).arg(k++), r.id,
                                                               line.product,
                                                               line.name.isEmpty()
                                                                   ? QStringLiteral("Item ") + line.product
                                                                   : line.name,
                                                               item)));
        }
    }
    void store(const InvoiceRow& r) {
        db::InvoicesCompanion i;
        i.grandTotal = money(r.grandTotal);
        i.discountAmount = money(r.discount);
        i.isDeleted = r.deleted;
        i.status = r.status;
        i.branchId = r.branch;
        i.customerId = r.customer;
        i.createdAt = r.at;
        runTask(db->insert(db->invoices(), db::InvoicesCompanion::insert(r.id, QStringLiteral("b1"),
                                                                         QStringLiteral("INV-") + r.id,
                                                                         QStringLiteral("2026-05-11"), i)));
        int k = 0;
        for (const Line& line : r.lines) {
            db::InvoiceItemsCompanion item;
            item.productId = line.product;
            item.quantity = line.quantity;
            item.unitPrice = money(line.unitPrice);
            runTask(db->insert(db->invoiceItems(),
                               db::InvoiceItemsCompanion::insert(QStringLiteral("%1-%2").arg(r.id).arg(k++), r.id,
                                                                 line.name.isEmpty()
                                                                     ? QStringLiteral("Line ") + line.product
                                                                     : line.name,
                                                                 item)));
        }
    }
    void storeProduct(const QString& id, qint64 quantity, qint64 minStock, double cost, bool deleted = false,
                      std::optional<QString> branch = std::nullopt, const QString& business = QStringLiteral("b1")) {
        db::ProductsCompanion p;
        p.quantity = quantity;
        p.minStock = minStock;
        p.costPrice = money(cost);
        p.basePrice = money(cost * 2);
        p.isDeleted = deleted;
        p.branchId = std::move(branch);
        // Created with their stock before the days the tests read.
        p.createdAt = QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);
        p.updatedAt = p.createdAt;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, business, QStringLiteral("Product ") + id, p)));
    }
    void storeStockDay(const QString& product, const QString& date, qint64 closing) {
        db::ProductStockDaysCompanion d;
        d.closingStock = closing;
        runTask(db->insert(db->productStockDays(),
                           db::ProductStockDaysCompanion::insert(QStringLiteral("b1:main:%1:%2").arg(product, date),
                                                                 QStringLiteral("b1"), product, date, d)));
    }
    void storeExpense(const QString& id, double amount, std::optional<QString> branch = std::nullopt,
                      const QString& business = QStringLiteral("b1")) {
        db::ExpensesCompanion e;
        e.amount = money(amount);
        e.branchId = std::move(branch);
        runTask(db->insert(db->expenses(),
                           db::ExpensesCompanion::insert(id, business, QStringLiteral("rent"), QStringLiteral("2026-05-04"), e)));
    }
    void storeSupplierInvoice(const QString& id, double total, double paid, bool deleted = false) {
        db::SupplierInvoicesCompanion s;
        s.totalAmount = money(total);
        s.paidAmount = money(paid);
        s.isDeleted = deleted;
        runTask(db->insert(db->supplierInvoices(),
                           db::SupplierInvoicesCompanion::insert(id, QStringLiteral("b1"), QStringLiteral("s"),
                                                                 QStringLiteral("SI-") + id, QStringLiteral("2026-05-01"), s)));
    }
    void storeCustomer(const QString& id, const QString& name, double balance, bool deleted = false,
                       std::optional<QString> branch = std::nullopt) {
        db::CustomersCompanion c;
        c.balance = money(balance);
        c.isDeleted = deleted;
        c.branchId = std::move(branch);
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert(id, QStringLiteral("b1"), name, c)));
    }

    // A product the till sells at `price` (its one price tier).
    db::Product storeSellable(const QString& id, const QString& name, qint64 stock, double price) {
        db::ProductsCompanion p;
        p.quantity = stock;
        p.costPrice = money(price / 2);
        p.basePrice = money(price);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, QStringLiteral("b1"), name, p)));
        db::PriceTiersCompanion tier;
        tier.minQty = 1;
        tier.price = money(price);
        tier.isActive = true;
        runTask(db->insert(db->priceTiers(), db::PriceTiersCompanion::insert(QStringLiteral("t-") + id,
                                                                               QStringLiteral("b1"), id,
                                                                               QStringLiteral("Retail"), tier)));
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), byId));
    }
    // A paid sale at the till, through the checkout; gives the order's id.
    QString sell(const db::Product& product, int units) {
        CartNotifier& cart = container.read(cartProvider);
        cart.clear();
        for (int i = 0; i < units; ++i)
            runTask(cart.add(product, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
        const std::optional<CompletedSale> sale = runTask(CheckoutService(container).checkout(
            {.customerId = QStringLiteral("c-ann"), .customerName = QStringLiteral("Ann"),
             .paymentMethod = QStringLiteral("Cash")}));
        EXPECT_TRUE(sale.has_value());
        return sale ? sale->orderId : QString();
    }

    DashboardFigures figuresFor(const DashboardScope& scope, const DashboardFilter& period) {
        return runTask(db->run([scope, period](db::Executor& ex) { return readDashboardFigures(ex, scope, period); }));
    }

    // A small day of trade over the period Monday 11 to Wednesday 13 May, with
    // the rows that must count nowhere.
    void storeSmallBusiness() {
        const QDateTime monday(QDate(2026, 5, 11), QTime(9, 0), Qt::LocalTime);
        const QDateTime tuesday(QDate(2026, 5, 12), QTime(18, 0), Qt::LocalTime);
        const QDateTime april(QDate(2026, 4, 2), QTime(10, 0), Qt::LocalTime);
        storeCustomer(QStringLiteral("c1"), QStringLiteral("Mary"), 70);
        storeCustomer(QStringLiteral("c2"), QStringLiteral("Owes nothing"), -20);
        storeCustomer(QStringLiteral("c3"), QStringLiteral("Deleted"), 40, true);
        // A sale with a discount: 2 x 100 at cost 60, 1 x 50 sold without a
        // cost (its product's 30 counts); net 230.
        store(OrderRow{.id = "o1", .number = "POS-1", .at = monday,
                       .lines = {{"p1", 2, 100, 60}, {"p2", 1, 50, 0}}, .discount = 20, .customer = "c1"});
        // A discount past the items' total: net 0, its discount not counted;
        // still a sale of the period, its goods' cost counts.
        store(OrderRow{.id = "o2", .number = "POS-2", .at = tuesday, .lines = {{"p1", 1, 100, 60}}, .discount = 150});
        // A sale of April: all-time figures only. 3 x 0.57 (no double holds
        // 0.57) at cost 0.19 beside 4 x 50 at cost 25: net 201.71.
        store(OrderRow{.id = "o8", .number = "POS-8", .at = april, .lines = {{"p2", 4, 50, 25}, {"p7", 3, 0.57, 0.19}}});
        // None of these is a sale.
        const std::vector<Line> big{{"p1", 5, 100, 60}};
        store(OrderRow{.id = "o3", .number = "BORD-3", .at = monday, .lines = big});
        // A paid return: 100 given back, its goods' 60 come back off the cost.
        store(OrderRow{.id = "o4", .number = "RET-4", .at = monday, .lines = {{"p1", 1, 100, 60}}, .isReturn = true});
        store(OrderRow{.id = "o5", .number = "POS-5", .at = monday, .lines = big, .paymentStatus = "unpaid"});
        store(OrderRow{.id = "o6", .number = "POS-6", .at = monday, .lines = big, .deleted = true});
        store(OrderRow{.id = "o7", .number = "POS-7", .at = monday, .lines = big, .status = "cancelled"});
        store(OrderRow{.id = "o9", .number = "POS-9", .at = monday, .lines = big, .business = "b2"});
        // An invoice of 300 after a discount of 30, 2 x 150 of p1 (cost 60).
        store(InvoiceRow{.id = "i1", .at = monday, .grandTotal = 300, .discount = 30, .lines = {{"p1", 2, 150}},
                         .customer = "c1"});
        store(InvoiceRow{.id = "i2", .at = monday, .grandTotal = 1000, .discount = 5, .lines = {{"p1", 10, 100}},
                         .deleted = true});
        store(InvoiceRow{.id = "i3", .at = monday, .grandTotal = 500, .discount = 5, .lines = {{"p1", 10, 50}},
                         .status = "cancelled"});
        storeProduct(QStringLiteral("p1"), 10, 2, 60);
        storeProduct(QStringLiteral("p2"), 3, 5, 30);
        storeProduct(QStringLiteral("p3"), 0, 9, 1, true);
        storeProduct(QStringLiteral("p4"), 0, 9, 1, false, std::nullopt, QStringLiteral("b2"));
        storeProduct(QStringLiteral("p5"), 2, 10, 10);  // its latest day closed at 12: not low
        storeStockDay(QStringLiteral("p5"), QStringLiteral("2026-05-10"), 1);
        storeStockDay(QStringLiteral("p5"), QStringLiteral("2026-05-12"), 12);
        storeProduct(QStringLiteral("p6"), 0, 0, 5);
        storeExpense(QStringLiteral("e1"), 100);
        storeExpense(QStringLiteral("e2"), 999, std::nullopt, QStringLiteral("b2"));
        storeSupplierInvoice(QStringLiteral("s1"), 100, 150);  // overpaid: owes 0, lowers nothing
        storeSupplierInvoice(QStringLiteral("s2"), 400, 100);
        storeSupplierInvoice(QStringLiteral("s3"), 50, 0, true);
    }
};

TEST_F(DashboardFiguresTest, EveryFigureOfASmallBusinessMatchesTheSumsWorkedByHand) {
    storeSmallBusiness();
    const DashboardFilter period = withToDay(withFromDay({}, QDate(2026, 5, 11)), QDate(2026, 5, 12));
    const DashboardFigures f = figuresFor({QStringLiteral("b1"), std::nullopt}, period);

    // 230 + 0 + 201.71 (April) + 300 (invoice); discounts 20 + 30, counted once.
    EXPECT_EQ(f.sales, figure(731.71));
    EXPECT_EQ(f.discount, figure(50));
    EXPECT_EQ(f.returns, figure(100));
    // 2 x 60 + 1 x 30, 1 x 60, 4 x 25 + 3 x 0.19, the invoice's 2 x 60, less
    // the return's 60.
    EXPECT_EQ(f.costOfSales, figure(370.57));
    EXPECT_EQ(f.expenses, figure(100));
    // (731.71 - 100) - 370.57 - 100.
    EXPECT_EQ(f.profit, figure(161.14));
    EXPECT_EQ(f.stockValue, figure(600 + 90 + 20 + 0));
    EXPECT_EQ(f.productCount, 4);
    EXPECT_EQ(f.supplierOwed, figure(300));
    // Mary's invoice, unpaid: her stored balance of 70 is not read.
    EXPECT_EQ(f.debtorTotal, figure(300));
    EXPECT_EQ(f.invoiceCount, 2);  // the cancelled invoice is a document still, not a sale
    EXPECT_EQ(f.lowStock, (std::vector<DashboardLowStock>{{QStringLiteral("Product p6"), 0, 0, figure(0)},
                                                          {QStringLiteral("Product p2"), 3, 5, figure(90)}}));

    EXPECT_EQ(f.orderCount, 2);
    EXPECT_EQ(f.chart, (std::vector<DashboardChartPoint>{{QDate(2026, 5, 11), figure(530)},
                                                         {QDate(2026, 5, 12), figure(0)}}));
    // p1's name is that of its newest line, Tuesday's sale.
    EXPECT_EQ(f.topProducts, (std::vector<DashboardTopProduct>{{QStringLiteral("Item p1"), 5, figure(600)},
                                                               {QStringLiteral("Item p2"), 1, figure(50)}}));
    EXPECT_FALSE(f.anyBeyondRange());

    const auto discounts = runTask(db->run([period](db::Executor& ex) {
        return readDashboardDiscounts(ex, {QStringLiteral("b1"), std::nullopt}, period);
    }));
    EXPECT_EQ(discounts, (std::vector<DashboardDiscountRow>{{QStringLiteral("Mary"), money(20)},
                                                            {QStringLiteral("Walk-in Customer"), money(150)},
                                                            {QStringLiteral("Mary"), money(30)}}));
    const auto products = runTask(
        db->run([](db::Executor& ex) { return readDashboardProducts(ex, {QStringLiteral("b1"), std::nullopt}); }));
    ASSERT_EQ(products.size(), 4u);
    EXPECT_EQ(products[0], (DashboardProductRow{QStringLiteral("Product p1"), money(120), 10}));
}

// "TOTAL PROFIT" opens the profit and loss, which must show the same profit:
// a paid return comes off the sales and its goods off the cost of sales, and
// returns beyond the sales leave a revenue of 0, never below.
TEST_F(DashboardFiguresTest, TheProfitIsTheProfitAndLossOfTheSameRows) {
    const QDateTime monday(QDate(2026, 5, 11), QTime(9, 0), Qt::LocalTime);
    struct Case {
        const char* what;
        double sold, returned;  // one unit each, at cost 40% of the price
        double returns, cost, profit;
    };
    const Case cases[] = {
        {"a return smaller than the sales", 1000, 200, 200, 320, 480 - 50},
        {"returns beyond the sales", 100, 300, 300, -80, 80 - 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runTask(db->run([](db::Executor& ex) {
            for (const char* table : {"orders", "order_items", "expenses"}) ex.execute(QStringLiteral("DELETE FROM ") + table);
        }));
        store(OrderRow{.id = "s", .number = "POS-s", .at = monday, .lines = {{"p", 1, c.sold, c.sold * 0.4}}});
        store(OrderRow{.id = "r", .number = "RET-r", .at = monday, .lines = {{"p", 1, c.returned, c.returned * 0.4}},
                       .isReturn = true});
        storeExpense(QStringLiteral("e"), 50);
        const DashboardFigures f =
            figuresFor({QStringLiteral("b1"), std::nullopt}, dashboardFilterOf(DashboardPeriod::ThisMonth, kNow));
        const AppSession admin = test::anAdmin();
        const ProfitAndLoss pnl =
            runTask(db->run([admin](db::Executor& ex) { return ProfitLossService::read(ex, admin); }));
        EXPECT_EQ(f.returns, figure(c.returns));
        EXPECT_EQ(f.costOfSales, figure(c.cost));
        EXPECT_EQ(f.profit, figure(c.profit));
        EXPECT_EQ(f.costOfSales, pnl.cogs);
        EXPECT_EQ(f.profit, pnl.netProfit());
    }
}

// A branch's user sees their branch's costs beside their branch's sales and
// what is owed on their branch's invoices; the administrator sees every
// branch. The supplier invoices carry no branch.
TEST_F(DashboardFiguresTest, EveryFigureFollowsTheScopeOfTheSales) {
    const QDateTime monday(QDate(2026, 5, 11), QTime(9, 0), Qt::LocalTime);
    store(OrderRow{.id = "a", .number = "POS-a", .at = monday, .lines = {{"p1", 1, 100, 40}}, .branch = "br-1"});
    store(OrderRow{.id = "b", .number = "POS-b", .at = monday, .lines = {{"p1", 1, 1000, 400}}, .branch = "br-2"});
    store(InvoiceRow{.id = "ia", .at = monday, .grandTotal = 10, .branch = "br-1", .customer = "ca"});
    store(InvoiceRow{.id = "ib", .at = monday, .grandTotal = 20000, .branch = "br-2", .customer = "cb"});
    storeExpense(QStringLiteral("ea"), 7, QStringLiteral("br-1"));
    storeExpense(QStringLiteral("eb"), 700, QStringLiteral("br-2"));
    storeProduct(QStringLiteral("pa"), 1, 0, 3, false, QStringLiteral("br-1"));
    storeProduct(QStringLiteral("pb"), 1, 0, 300, false, QStringLiteral("br-2"));
    storeCustomer(QStringLiteral("ca"), QStringLiteral("A"), 5, false, QStringLiteral("br-1"));
    storeCustomer(QStringLiteral("cb"), QStringLiteral("B"), 500, false, QStringLiteral("br-2"));
    storeSupplierInvoice(QStringLiteral("s"), 80, 0);
    const DashboardFilter period = dashboardFilterOf(DashboardPeriod::ThisWeek, kNow);

    struct Case {
        const char* who;
        AppSession session;
        double sales, cost, expenses, stock, debtors;
        qint64 orders;
    };
    const Case cases[] = {
        {"administrator of a branch", test::anAdmin().branch(QStringLiteral("br-1")), 21110, 440, 707, 303, 20010, 2},
        {"user without a branch", test::anEmployee(), 21110, 440, 707, 303, 20010, 2},
        {"user of br-1", test::anEmployee().branch(QStringLiteral("br-1")), 110, 40, 7, 3, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        const DashboardFigures f = figuresFor(DashboardScope::of(c.session), period);
        EXPECT_EQ(f.sales, figure(c.sales));
        EXPECT_EQ(f.costOfSales, figure(c.cost));
        EXPECT_EQ(f.expenses, figure(c.expenses));
        EXPECT_EQ(f.profit, figure(c.sales - c.cost - c.expenses));
        EXPECT_EQ(f.stockValue, figure(c.stock));
        EXPECT_EQ(f.debtorTotal, figure(c.debtors));
        EXPECT_EQ(f.orderCount, c.orders);
        EXPECT_EQ(f.supplierOwed, figure(80));
    }
}

// "DEBTORS" opens the debtors, which must show the same total: what the
// invoices still lack after their linked income, as the balance sheet's
// receivables count it, whatever the customers' stored balances say (here
// 0, and 999 on a customer who owes nothing).
TEST_F(DashboardFiguresTest, TheDebtorsAreWhatTheInvoicesStillLackAsTheDebtorsScreenCountsThem) {
    const QDateTime monday(QDate(2026, 5, 11), QTime(9, 0), Qt::LocalTime);
    storeCustomer(QStringLiteral("c1"), QStringLiteral("Part paid"), 0);
    storeCustomer(QStringLiteral("c2"), QStringLiteral("Overpaid"), 999);
    storeCustomer(QStringLiteral("c3"), QStringLiteral("Gone"), 0, true);
    const auto pay = [this](const QString& id, std::optional<QString> invoice, double amount,
                            const QString& type = QStringLiteral("income")) {
        db::TransactionsCompanion t;
        t.invoiceId = std::move(invoice);
        t.customerId = std::optional<QString>(QStringLiteral("c1"));
        t.amount = money(amount);
        runTask(db->insert(db->transactions(), db::TransactionsCompanion::insert(id, QStringLiteral("b1"),
                                                                                 QStringLiteral("TX-") + id, type,
                                                                                 QStringLiteral("2026-05-11"), t)));
    };
    // c1: 1,000 less 250 and 100.50 paid, and 400 unpaid: 1,049.50.
    store(InvoiceRow{.id = "a", .at = monday, .grandTotal = 1000, .customer = "c1"});
    pay(QStringLiteral("ta1"), QStringLiteral("a"), 250);
    pay(QStringLiteral("ta2"), QStringLiteral("a"), 100.5);
    store(InvoiceRow{.id = "b", .at = monday, .grandTotal = 400, .customer = "c1"});
    // Neither a payment on account nor an expense linked to the invoice pays it.
    pay(QStringLiteral("tb1"), std::nullopt, 300);
    pay(QStringLiteral("tb2"), QStringLiteral("b"), 50, QStringLiteral("expense"));
    // c2 paid 700 on an invoice of 500: it owes 0 and pays nothing off c1's.
    store(InvoiceRow{.id = "c", .at = monday, .grandTotal = 500, .customer = "c2"});
    pay(QStringLiteral("tc"), QStringLiteral("c"), 700);
    // None of these is owed.
    store(InvoiceRow{.id = "d", .at = monday, .grandTotal = 80, .status = "cancelled", .customer = "c1"});
    store(InvoiceRow{.id = "e", .at = monday, .grandTotal = 90, .deleted = true, .customer = "c1"});
    store(InvoiceRow{.id = "f", .at = monday, .grandTotal = 60, .customer = "c3"});
    store(InvoiceRow{.id = "g", .at = monday, .grandTotal = 70});

    const DashboardFigures f =
        figuresFor({QStringLiteral("b1"), std::nullopt}, dashboardFilterOf(DashboardPeriod::ThisWeek, kNow));
    EXPECT_EQ(f.debtorTotal, figure(1049.5));
    const DebtorCount debtors = runTask(db->run([](db::Executor& ex) { return countDebtors(ex, "b1", {}); }));
    EXPECT_EQ(debtors, (DebtorCount{1, figure(1049.5)}));
    const AppSession admin = test::anAdmin();
    const StatementFigures statements =
        runTask(db->run([admin](db::Executor& ex) { return StatementsService::read(ex, admin); }));
    EXPECT_EQ(statements.receivables, f.debtorTotal);
}

TEST_F(DashboardFiguresTest, AUserWithAnEmptyBranchSeesEveryBranch) {
    const DashboardScope scope = DashboardScope::of(test::anEmployee().branch(QString("")));
    EXPECT_EQ(scope.branchId, std::nullopt);
    const QDateTime monday(QDate(2026, 5, 11), QTime(9, 0), Qt::LocalTime);
    store(OrderRow{.id = "a", .number = "POS-a", .at = monday, .lines = {{"p1", 1, 100, 40}}, .branch = "br-1"});
    store(OrderRow{.id = "b", .number = "POS-b", .at = monday, .lines = {{"p1", 1, 1000, 400}}, .branch = "br-2"});
    const DashboardFigures f = figuresFor(scope, dashboardFilterOf(DashboardPeriod::ThisWeek, kNow));
    EXPECT_EQ(f.sales, figure(1100));
    EXPECT_EQ(f.orderCount, 2);
}

// Past whole months come from the products' months the sales totals keep,
// read by product over many of those worked out and by month over few, alone
// or with the rows of the days around them; every way gives the units, the
// takings and the newest line's name of the rows.
TEST_F(DashboardFiguresTest, TheTopProductsOfPastMonthsAreThoseOfTheirRowsHoweverTheyAreRead) {
    const auto at = [](int month, int day) { return QDateTime(QDate(2026, month, day), QTime(10, 0), Qt::LocalTime); };
    store(OrderRow{.id = "t1", .number = "POS-t1", .at = at(1, 20), .lines = {{"pA", 3, 10}}});
    store(InvoiceRow{.id = "v1", .at = at(2, 15), .grandTotal = 20, .lines = {{"pA", 1, 20}}});
    store(InvoiceRow{.id = "v2", .at = at(2, 10), .grandTotal = 20, .lines = {{"pB", 5, 4}}});
    store(OrderRow{.id = "t2", .number = "POS-t2", .at = at(3, 5), .lines = {{"pC", 2, 7}}});
    store(OrderRow{.id = "t3", .number = "POS-t3", .at = at(3, 25), .lines = {{"pA", 2, 11}}});
    store(OrderRow{.id = "t4", .number = "POS-t4", .at = at(4, 5), .lines = {{"pB", 1, 4}}});
    store(OrderRow{.id = "t5", .number = "POS-t5", .at = at(4, 25), .lines = {{"pC", 9, 1}}});
    store(InvoiceRow{.id = "v3", .at = at(4, 28), .grandTotal = 3, .lines = {{"pB", 1, 3}}});
    struct Case {
        QDate from;
        QDate to;
        std::vector<DashboardTopProduct> top;
    };
    const std::vector<DashboardTopProduct> fourMonths{{QStringLiteral("Item pC"), 11, figure(23)},
                                                       {QStringLiteral("Line pB"), 7, figure(27)},
                                                       {QStringLiteral("Item pA"), 6, figure(72)}};
    // In this order: the first works out the four months.
    const Case cases[] = {
        // Four months alone, read by product.
        {QDate(2026, 1, 1), QDate(2026, 4, 30), fourMonths},
        // One month of four alone, read by month.
        {QDate(2026, 2, 1), QDate(2026, 2, 28),
         {{QStringLiteral("Line pB"), 5, figure(20)}, {QStringLiteral("Line pA"), 1, figure(20)}}},
        // February and March by product with days of January and April:
        // pB's newest line is April's, not February's.
        {QDate(2026, 1, 15), QDate(2026, 4, 10),
         {{QStringLiteral("Item pA"), 6, figure(72)},
          {QStringLiteral("Item pB"), 6, figure(24)},
          {QStringLiteral("Item pC"), 2, figure(14)}}},
        // March by month with days of February (none sold) and April.
        {QDate(2026, 2, 20), QDate(2026, 4, 10),
         {{QStringLiteral("Item pA"), 2, figure(22)},
          {QStringLiteral("Item pC"), 2, figure(14)},
          {QStringLiteral("Item pB"), 1, figure(4)}}},
        // April's first 26 days alone, as a month's part (not the 28th's invoice).
        {QDate(2026, 4, 1), QDate(2026, 4, 26),
         {{QStringLiteral("Item pC"), 9, figure(9)}, {QStringLiteral("Item pB"), 1, figure(4)}}},
        // The four months again, April's part beside April.
        {QDate(2026, 1, 1), QDate(2026, 4, 30), fourMonths},
        // March's part to the 10th and days of February before it.
        {QDate(2026, 2, 12), QDate(2026, 3, 10),
         {{QStringLiteral("Item pC"), 2, figure(14)}, {QStringLiteral("Line pA"), 1, figure(20)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " to " + c.to.toString(Qt::ISODate).toStdString());
        const DashboardFilter period = withToDay(withFromDay({}, c.from), c.to);
        EXPECT_EQ(figuresFor({QStringLiteral("b1"), std::nullopt}, period).topProducts, c.top);
    }
}

// Lines of a product written in the same second under other names (a sale
// and an invoice, two tills' sales, one of them before a rename): the
// product takes the greatest of the names, however its figures are read
// (a past month kept, a month's part, days around kept ones, a span of
// hours from the rows, a branch), never the name SQLite happens to read first.
TEST_F(DashboardFiguresTest, OfLinesEquallyNewTheProductTakesTheGreatestName) {
    const QDateTime tie(QDate(2026, 3, 10), QTime(10, 0), Qt::LocalTime);
    store(OrderRow{.id = "t1", .number = "POS-t1", .at = tie, .lines = {{"pA", 2, 10}}, .branch = "br-1"});
    store(InvoiceRow{.id = "v1", .at = tie, .grandTotal = 20, .lines = {{"pA", 1, 20}}, .branch = "br-1"});
    store(OrderRow{.id = "t2", .number = "POS-t2", .at = tie, .lines = {{"pB", 1, 5, 0, "Soap"}}, .branch = "br-1"});
    store(OrderRow{
        .id = "t3", .number = "POS-t3", .at = tie, .lines = {{"pB", 1, 5, 0, "Soap bar"}}, .branch = "br-1"});
    store(OrderRow{.id = "t4", .number = "POS-t4", .at = tie.addDays(-9), .lines = {{"pB", 1, 5, 0, "Zinc soap"}}});
    const std::vector<DashboardTopProduct> top{{QStringLiteral("Line pA"), 3, figure(40)},
                                               {QStringLiteral("Soap bar"), 3, figure(15)}};
    const std::vector<DashboardTopProduct> ofTheBranch{{QStringLiteral("Line pA"), 3, figure(40)},
                                                       {QStringLiteral("Soap bar"), 2, figure(10)}};
    DashboardFilter hours;
    hours.from = tie.addSecs(-3600);
    hours.to = tie.addSecs(3600);
    struct Case {
        const char* what;
        std::optional<QString> branch;
        DashboardFilter period;
        std::vector<DashboardTopProduct> top;
    };
    const Case cases[] = {
        {"March, kept", std::nullopt, withToDay(withFromDay({}, QDate(2026, 3, 1)), QDate(2026, 3, 31)), top},
        {"March's part to the 10th", std::nullopt, withToDay(withFromDay({}, QDate(2026, 3, 1)), QDate(2026, 3, 10)),
         top},
        {"days of February and March", std::nullopt,
         withToDay(withFromDay({}, QDate(2026, 2, 25)), QDate(2026, 4, 2)), top},
        {"hours around the second", std::nullopt, hours, ofTheBranch},
        {"the branch's March", QStringLiteral("br-1"),
         withToDay(withFromDay({}, QDate(2026, 3, 1)), QDate(2026, 3, 31)), ofTheBranch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(figuresFor({QStringLiteral("b1"), c.branch}, c.period).topProducts, c.top);
    }
}

// While more than one of a period's months is still to be worked out for its
// top products, the service's figures come without them, and they follow
// equal to those of a whole read; with one month to work out, they come at once.
TEST_F(DashboardFiguresTest, TheTopProductsFollowTheFiguresWhileTheirMonthsAreWorkedOut) {
    const auto at = [](int month) { return QDateTime(QDate(2026, month, 10), QTime(10, 0), Qt::LocalTime); };
    store(OrderRow{.id = "t1", .number = "POS-t1", .at = at(1), .lines = {{"pA", 3, 10}}});
    store(OrderRow{.id = "t2", .number = "POS-t2", .at = at(3), .lines = {{"pB", 5, 4}}});
    const DashboardScope scope{QStringLiteral("b1"), std::nullopt};
    const DashboardFilter months = withToDay(withFromDay({}, QDate(2026, 1, 1)), QDate(2026, 4, 30));
    const std::vector<DashboardTopProduct> top{{QStringLiteral("Item pB"), 5, figure(20)},
                                               {QStringLiteral("Item pA"), 3, figure(30)}};
    DashboardService service(container);
    DashboardState& state = container.read(dashboardStateProvider);

    const std::shared_ptr<const DashboardFigures> first = runTask(service.figures(months));
    EXPECT_TRUE(first->topProductsFollow);
    EXPECT_TRUE(first->topProducts.empty());
    EXPECT_EQ(first->orderCount, 2);
    const std::shared_ptr<const DashboardFigures> whole = runTask(service.withTopProducts(months, first));
    EXPECT_FALSE(whole->topProductsFollow);
    EXPECT_EQ(whole->topProducts, top);
    EXPECT_EQ(whole->orderCount, 2);
    EXPECT_EQ(state.cached(scope, months), whole);  // kept in their place

    // A write to March drops it alone: the next reading works it out itself.
    store(OrderRow{.id = "t3", .number = "POS-t3", .at = at(3), .lines = {{"pA", 3, 10}}});
    state.dropAll();
    const std::shared_ptr<const DashboardFigures> again = runTask(service.figures(months));
    EXPECT_FALSE(again->topProductsFollow);
    EXPECT_EQ(again->topProducts, (std::vector<DashboardTopProduct>{{QStringLiteral("Item pA"), 6, figure(60)},
                                                                   {QStringLiteral("Item pB"), 5, figure(20)}}));
    EXPECT_EQ(runTask(service.withTopProducts(months, again)), again);
}

TEST_F(DashboardFiguresTest, TheYearsPastMonthsAreWorkedOutAheadForTheWholeBusinessAlone) {
    const auto at = [](int year, int month) { return QDateTime(QDate(year, month, 10), QTime(10, 0), Qt::LocalTime); };
    store(OrderRow{.id = "d", .number = "POS-d", .at = at(2025, 12), .lines = {{"pA", 1, 10}}});
    store(OrderRow{.id = "f", .number = "POS-f", .at = at(2026, 2), .lines = {{"pA", 2, 10}}});
    store(InvoiceRow{.id = "v", .at = at(2026, 4), .grandTotal = 12, .lines = {{"pB", 3, 4}}});
    store(OrderRow{.id = "m", .number = "POS-m", .at = at(2026, 5), .lines = {{"pB", 1, 4}}});
    const auto workedOut = [this] {
        return runTask(db->run([](db::Executor& ex) {
            QStringList months;
            ex.forEachRow(QStringLiteral("SELECT month FROM sales_product_months WHERE product_id = '' ORDER BY month"), {},
                          [&](db::ResultRow&& r) { months << db::readText(r.at(0)); });
            return months;
        }));
    };
    // (Read after signing in: a new session has a new state.)
    const auto running = [this] { return *container.read(dashboardStateProvider).workingAhead(); };

    // A branch's figures are read from the rows: nothing is worked out for it.
    signIn(test::anEmployee().branch(QStringLiteral("br-1")));
    DashboardService::workOutYearAhead(container);
    EXPECT_FALSE(running());
    EXPECT_TRUE(workedOut().isEmpty());

    // January to April of this year, not May (still going) nor last year.
    signIn(test::anAdmin());
    DashboardService::workOutYearAhead(container);
    EXPECT_TRUE(running());
    DashboardService::workOutYearAhead(container);  // one run at a time
    ASSERT_TRUE(test::waitUntil([&] { return !running(); }));
    EXPECT_EQ(workedOut(), QStringList({"2026-01", "2026-02", "2026-03", "2026-04"}));
    const DashboardFilter months = withToDay(withFromDay({}, QDate(2026, 1, 1)), QDate(2026, 4, 30));
    EXPECT_EQ(figuresFor({QStringLiteral("b1"), std::nullopt}, months).topProducts,
              (std::vector<DashboardTopProduct>{{QStringLiteral("Line pB"), 3, figure(12)},
                                                {QStringLiteral("Item pA"), 2, figure(20)}}));

    // A write to a past month drops it, and the next run works it out again.
    store(OrderRow{.id = "g", .number = "POS-g", .at = at(2026, 3), .lines = {{"pA", 5, 10}}});
    DashboardService::workOutYearAhead(container);
    ASSERT_TRUE(test::waitUntil([&] { return !running(); }));
    EXPECT_EQ(workedOut(), QStringList({"2026-01", "2026-02", "2026-03", "2026-04"}));
    EXPECT_EQ(runTask(db->run([](db::Executor& ex) {
                  return db::readInteger(ex.query(QStringLiteral("SELECT quantity FROM sales_product_months WHERE "
                                                                 "month = '2026-03' AND product_id = 'pA'"))
                                             .front()
                                             .at(0));
              })),
              5);

    // A month that finds a reading waiting gives way, and is tried again
    // after the pause. (The worker is held while both are given.)
    store(OrderRow{.id = "h", .number = "POS-h", .at = at(2026, 4), .lines = {{"pA", 1, 10}}});
    auto open = std::make_shared<std::atomic<bool>>(false);
    auto holding = db->run([open](db::Executor&) {
        while (!open->load()) QThread::yieldCurrentThread();
        return 0;
    });
    const int pending = clock->pendingCount();
    DashboardService::workOutYearAhead(container);
    auto reading = db->run([](db::Executor& ex) { return ex.query(QStringLiteral("SELECT 1")).size(); });
    open->store(true);
    runTask(std::move(holding));
    runTask(std::move(reading));
    ASSERT_TRUE(test::waitUntil([&] { return clock->pendingCount() > pending; }));
    EXPECT_TRUE(running());
    EXPECT_EQ(workedOut(), QStringList({"2026-01", "2026-02", "2026-03"}));  // April dropped, not yet again
    clock->advance(std::chrono::milliseconds(DashboardService::kPauseAfterGivingWayMs));
    ASSERT_TRUE(test::waitUntil([&] { return !running(); }));
    EXPECT_EQ(workedOut(), QStringList({"2026-01", "2026-02", "2026-03", "2026-04"}));
}

TEST_F(DashboardFiguresTest, PeriodsStartAtMidnightAndTheirLastDayCountsWhole) {
    struct Case {
        DashboardPeriod period;
        QDate first;
    };
    const Case cases[] = {{DashboardPeriod::Today, kToday},
                          {DashboardPeriod::ThisWeek, QDate(2026, 5, 11)},
                          {DashboardPeriod::ThisMonth, QDate(2026, 5, 1)},
                          {DashboardPeriod::ThisYear, QDate(2026, 1, 1)}};
    for (const Case& c : cases) {
        const DashboardFilter f = dashboardFilterOf(c.period, kNow);
        EXPECT_EQ(f.period, c.period);
        EXPECT_EQ(f.from, QDateTime(c.first, QTime(0, 0), Qt::LocalTime));
        EXPECT_EQ(f.to, QDateTime(kToday, QTime(23, 59, 59, 999), Qt::LocalTime));
    }
    // On a Monday the week is that whole Monday.
    EXPECT_EQ(dashboardFilterOf(DashboardPeriod::ThisWeek, QDateTime(QDate(2026, 5, 11), QTime(0, 5))).from,
              QDateTime(QDate(2026, 5, 11), QTime(0, 0)));

    // Sales at 00:00 of the first day and at 23:59 of a picked last day count;
    // those a second outside do not.
    const DashboardFilter picked = withToDay(withFromDay(dashboardFilterOf(DashboardPeriod::Today, kNow),
                                                         QDate(2026, 5, 4)),
                                             QDate(2026, 5, 6));
    EXPECT_EQ(picked.period, DashboardPeriod::Custom);
    const QDateTime first(QDate(2026, 5, 4), QTime(0, 0), Qt::LocalTime);
    const QDateTime last(QDate(2026, 5, 6), QTime(23, 59, 59), Qt::LocalTime);
    store(OrderRow{.id = "in1", .number = "POS-in1", .at = first, .lines = {{"p", 1, 1}}});
    store(OrderRow{.id = "in2", .number = "POS-in2", .at = last, .lines = {{"p", 1, 2}}});
    store(OrderRow{.id = "out1", .number = "POS-out1", .at = first.addSecs(-1), .lines = {{"p", 1, 4}}});
    store(OrderRow{.id = "out2", .number = "POS-out2", .at = last.addSecs(1), .lines = {{"p", 1, 8}}});
    const DashboardFigures f = figuresFor({QStringLiteral("b1"), std::nullopt}, picked);
    EXPECT_EQ(f.orderCount, 2);
    EXPECT_EQ(f.chart, (std::vector<DashboardChartPoint>{{QDate(2026, 5, 4), figure(1)}, {QDate(2026, 5, 6), figure(2)}}));
    // A first day after the last holds nothing.
    EXPECT_EQ(figuresFor({QStringLiteral("b1"), std::nullopt}, withFromDay(picked, QDate(2026, 5, 7))).orderCount, 0);
}

TEST_F(DashboardFiguresTest, ASumBeyondMoneysRangeIsThatFigureAloneAndTheOthersStand) {
    const QDateTime monday(QDate(2026, 5, 11), QTime(9, 0), Qt::LocalTime);
    store(InvoiceRow{.id = "x1", .at = monday, .grandTotal = 800'000'000'000'000.0});
    store(InvoiceRow{.id = "x2", .at = monday, .grandTotal = 800'000'000'000'000.0});
    storeExpense(QStringLiteral("e"), 12);
    const DashboardFigures f = figuresFor({QStringLiteral("b1"), std::nullopt},
                                          dashboardFilterOf(DashboardPeriod::ThisWeek, kNow));
    EXPECT_FALSE(f.sales.inRange());
    EXPECT_FALSE(f.profit.inRange());
    EXPECT_EQ(f.expenses, figure(12));
    EXPECT_EQ(f.invoiceCount, 2);
    EXPECT_TRUE(f.anyBeyondRange());
}

TEST_F(DashboardFiguresTest, FiguresAreKeptPerKeyUntilTheyAreDroppedAndNeedTheReportsRight) {
    const QDateTime monday(QDate(2026, 5, 11), QTime(9, 0), Qt::LocalTime);
    store(OrderRow{.id = "a", .number = "POS-a", .at = monday, .lines = {{"p", 1, 100}}});
    DashboardService service(container);
    DashboardState& state = container.read(dashboardStateProvider);
    EXPECT_EQ(state.filter(), dashboardFilterOf(DashboardPeriod::ThisMonth, kNow));
    const DashboardFilter week = dashboardFilterOf(DashboardPeriod::ThisWeek, kNow);

    EXPECT_EQ(runTask(service.figures(week))->sales, figure(100));
    // Kept while nothing is written; a write the database did not announce
    // (another program's) leaves them until a refresh.
    const std::shared_ptr<const DashboardFigures> kept = runTask(service.figures(week));
    EXPECT_EQ(runTask(service.figures(week)), kept);
    runTask(db->run([monday](db::Executor& ex) {
        ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, order_number, status, payment_status, discount, "
                                  "created_at) VALUES ('b', 'b1', 'POS-b', 'completed', 'paid', 0, ?1)"),
                   {db::toSql(monday)});
        ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, unit_price, quantity, "
                                  "cost_price) VALUES ('b-0', 'b', 'p', 'Item p', 5, 1, 0)"));
    }));
    EXPECT_EQ(runTask(service.figures(week))->sales, figure(100));  // kept
    EXPECT_EQ(runTask(service.figures(dashboardFilterOf(DashboardPeriod::Today, kNow)))->sales, figure(105));
    state.dropAll();
    EXPECT_EQ(runTask(service.figures(week))->sales, figure(105));
    // A read that began before a refresh dropped the figures is not kept.
    QCoro::Task<std::shared_ptr<const DashboardFigures>> early = service.figures(dashboardFilterOf(DashboardPeriod::ThisYear, kNow));
    state.dropAll();
    EXPECT_EQ(runTask(std::move(early))->sales, figure(105));
    EXPECT_EQ(state.cached(DashboardScope::of(test::anAdmin()), dashboardFilterOf(DashboardPeriod::ThisYear, kNow)), nullptr);

    signIn(test::anEmployee().branch(QStringLiteral("br-1")));
    EXPECT_EQ(test::refusalOf([&] { runTask(service.figures(week)); }), DashboardService::permissionMessage().toStdString());
    runTask(db->insert(db->permissionGrants(), db::PermissionGrantsCompanion::insert(
                                                   QStringLiteral("g1"), QStringLiteral("b1"), QStringLiteral("user"),
                                                   QStringLiteral("u1"), QStringLiteral("reports.view"))));
    EXPECT_EQ(runTask(service.figures(week))->sales, figure(0));  // the branch has no sales
}

// Counts the dashboard's reads (the steps between its statements) while it lives.
class DashboardReadCount {
public:
    DashboardReadCount() {
        DashboardService::betweenReadsHook = [count = count_] { ++*count; };
    }
    ~DashboardReadCount() { DashboardService::betweenReadsHook = nullptr; }
    DashboardReadCount(const DashboardReadCount&) = delete;
    DashboardReadCount& operator=(const DashboardReadCount&) = delete;
    // The steps since the last call.
    int take() { return count_->exchange(0); }

private:
    std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
};

// Back on the dashboard after a sale or a correction committed at the till,
// the figures are those of the rows: their total and top products, of the
// whole month (a sale of an earlier day of it, kept in the month's part,
// corrected today). Without a write in between, or after a write to no table
// they read, the kept figures come back without a statement run.
TEST_F(DashboardFiguresTest, ASaleOrACorrectionCommittedSinceIsInTheNextFiguresAndNoWriteReadsNothing) {
    const db::Product rice = storeSellable(QStringLiteral("p-rice"), QStringLiteral("Rice"), 50, 5000);
    const db::Product soap = storeSellable(QStringLiteral("p-soap"), QStringLiteral("Soap"), 40, 1000);
    storeCustomer(QStringLiteral("c-ann"), QStringLiteral("Ann"), 0);
    clock->setNow(QDateTime(QDate(2026, 5, 11), QTime(10, 0), Qt::LocalTime));
    const QString monday = sell(soap, 3);
    clock->setNow(kNow);
    sell(rice, 2);
    DashboardService service(container);
    const DashboardFilter month = dashboardFilterOf(DashboardPeriod::ThisMonth, kNow);
    DashboardReadCount reads;

    const std::shared_ptr<const DashboardFigures> first = runTask(service.figures(month));
    EXPECT_GT(reads.take(), 0);
    EXPECT_EQ(first->sales, figure(13000));
    EXPECT_EQ(first->topProducts, (std::vector<DashboardTopProduct>{{QStringLiteral("Soap"), 3, figure(3000)},
                                                                  {QStringLiteral("Rice"), 2, figure(10000)}}));
    // Shown again with nothing written: the same figures, nothing read.
    EXPECT_EQ(runTask(service.figures(month)), first);
    EXPECT_EQ(reads.take(), 0);

    struct Case {
        const char* what;
        std::function<void()> write;
        double sales;
        std::vector<DashboardTopProduct> top;
    };
    const Case cases[] = {
        {"a sale of 4 Rice today", [&] { sell(rice, 4); }, 33000,
         {{QStringLiteral("Rice"), 6, figure(30000)}, {QStringLiteral("Soap"), 3, figure(3000)}}},
        {"Monday's sale corrected to 1 Soap",
         [&] {
             const finance::PosOrderToCorrect opened = runTask(finance::PosOrderCorrection(container).load(monday));
             ASSERT_EQ(opened.items.size(), 1u);
             const finance::PosOrderLineChange line{.itemId = opened.items[0].id, .name = QString(), .quantity = 1,
                                                    .unitPrice = opened.items[0].unitPrice};
             runTask(finance::PosOrderCorrection(container).correct(
                 monday, {.lines = {line}, .discount = Money(), .paymentMethod = QStringLiteral("Cash")}, kNow));
         },
         31000, {{QStringLiteral("Rice"), 6, figure(30000)}, {QStringLiteral("Soap"), 1, figure(1000)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        const std::shared_ptr<const DashboardFigures> shown = runTask(service.figures(month));
        EXPECT_GT(reads.take(), 0);
        EXPECT_EQ(shown->sales, figure(c.sales));
        EXPECT_EQ(shown->topProducts, c.top);
        // And kept again until the next write.
        EXPECT_EQ(runTask(service.figures(month)), shown);
        EXPECT_EQ(reads.take(), 0);
    }

    // A committed write to a table the figures do not read keeps them.
    const std::shared_ptr<const DashboardFigures> kept = runTask(service.figures(month));
    runTask(db->insert(db->priceTiers(), [] {
        db::PriceTiersCompanion tier;
        tier.minQty = 10;
        tier.price = Money::fromWhole(900);
        tier.isActive = true;
        return db::PriceTiersCompanion::insert(QStringLiteral("t-soap-10"), QStringLiteral("b1"),
                                               QStringLiteral("p-soap"), QStringLiteral("Wholesale"), tier);
    }()));
    EXPECT_EQ(runTask(service.figures(month)), kept);
    EXPECT_EQ(reads.take(), 0);
}

// A download that brings a sale's lines alone (its order stored already and
// not in the download) changes the sales of the order's day: the figures kept
// for any period go, whether they were read from the months the sales totals
// keep or from the rows, and the next figures hold the new lines. So too when
// the lines it brings changed their price alone: they move no stock, so that
// nothing but the lines themselves is written.
TEST_F(DashboardFiguresTest, LinesDownloadedWithoutTheirOrderAreInTheNextFigures) {
    const QDateTime april(QDate(2026, 4, 10), QTime(10, 0), Qt::LocalTime);
    store(OrderRow{.id = "o1", .number = "POS-o1", .at = april, .lines = {{"pA", 2, 100}}});
    store(OrderRow{.id = "o2", .number = "POS-o2", .at = kNow.addSecs(-3600), .lines = {{"pA", 1, 100}}});
    DashboardService service(container);
    const DashboardFilter aprilPeriod = withToDay(withFromDay({}, QDate(2026, 4, 1)), QDate(2026, 4, 30));
    const DashboardFilter today = dashboardFilterOf(DashboardPeriod::Today, kNow);
    const auto read = [&](const DashboardFilter& period) {
        return runTask(service.withTopProducts(period, runTask(service.figures(period))));
    };
    const auto line = [](const char* id, const char* order, double price) {
        return nlohmann::ordered_json{{"id", id}, {"order_id", order}, {"product_id", "pB"}, {"product_name", "Item pB"},
                              {"quantity", QByteArray(id) == "o1-1" ? 3 : 1}, {"unit_price", price},
                              {"cost_price", 0}};
    };
    struct Case {
        const char* what;
        DashboardFilter period;
        std::vector<DashboardTopProduct> top;
    };
    struct Download {
        const char* what;
        std::vector<nlohmann::ordered_json> lines;  // what the server sends of the sales: their lines alone
        double sales;
        std::vector<Case> after;
    };
    const Download downloads[] = {
        {"a line new to the device on each sale",
         {line("o1-1", "o1", 50), line("o2-1", "o2", 50)},
         500,
         {{"April, its products from the kept months", aprilPeriod,
           {{QStringLiteral("Item pB"), 3, figure(150)}, {QStringLiteral("Item pA"), 2, figure(200)}}},
          {"today, its products from the rows", today,
           {{QStringLiteral("Item pA"), 1, figure(100)}, {QStringLiteral("Item pB"), 1, figure(50)}}}}},
        {"those lines, their price alone changed",
         {line("o1-1", "o1", 60), line("o2-1", "o2", 70)},
         550,
         {{"April, its products from the kept months", aprilPeriod,
           {{QStringLiteral("Item pB"), 3, figure(180)}, {QStringLiteral("Item pA"), 2, figure(200)}}},
          {"today, its products from the rows", today,
           {{QStringLiteral("Item pA"), 1, figure(100)}, {QStringLiteral("Item pB"), 1, figure(70)}}}}},
    };
    {
        SCOPED_TRACE("before any download");
        EXPECT_EQ(read(aprilPeriod)->topProducts, (std::vector<DashboardTopProduct>{{QStringLiteral("Item pA"), 2,
                                                                                     figure(200)}}));
        EXPECT_EQ(read(today)->sales, figure(300));
    }
    SyncNotifier& engine = container.read(syncProvider);
    engine.offlineRecheckMs = 0;
    for (const Download& download : downloads) {
        SCOPED_TRACE(download.what);
        // Read once, so that April's months are worked out, then refreshed:
        // the figures kept are those of a read of the months alone.
        for (const Case& c : download.after) read(c.period);
        container.read(dashboardStateProvider).dropAll();
        std::vector<std::shared_ptr<const DashboardFigures>> kept;
        for (const Case& c : download.after) {
            kept.push_back(read(c.period));
            EXPECT_EQ(runTask(service.figures(c.period)), kept.back());  // kept while nothing is written
        }

        server.tables[QStringLiteral("order_items")] = download.lines;
        connectivity->setOnline(true);
        ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
        runTask(engine.sync());
        ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
        connectivity->setOnline(false);
        ASSERT_EQ(engine.state().status, SyncStatus::done) << engine.state().error.value_or(QString()).toStdString();
        ASSERT_EQ(runTask(db->count(db->orderItems())), 4);

        for (std::size_t i = 0; i < download.after.size(); ++i) {
            const Case& c = download.after[i];
            SCOPED_TRACE(c.what);
            const std::shared_ptr<const DashboardFigures> again = read(c.period);
            EXPECT_NE(again, kept[i]);
            EXPECT_EQ(again->sales, figure(download.sales));
            EXPECT_EQ(again->topProducts, c.top);
        }
    }
}

// Top products that follow the other figures, after a write committed between
// the two reads: the figures shown with them are read anew, not the first
// read's with the new products beside them.
TEST_F(DashboardFiguresTest, TopProductsFollowingAWriteComeWithFiguresReadAnew) {
    const auto at = [](int month) { return QDateTime(QDate(2026, month, 10), QTime(10, 0), Qt::LocalTime); };
    store(OrderRow{.id = "t1", .number = "POS-t1", .at = at(1), .lines = {{"pA", 3, 10}}});
    store(OrderRow{.id = "t2", .number = "POS-t2", .at = at(3), .lines = {{"pB", 5, 4}}});
    const DashboardScope scope{QStringLiteral("b1"), std::nullopt};
    const DashboardFilter months = withToDay(withFromDay({}, QDate(2026, 1, 1)), QDate(2026, 4, 30));
    DashboardService service(container);

    const std::shared_ptr<const DashboardFigures> first = runTask(service.figures(months));
    ASSERT_TRUE(first->topProductsFollow);
    EXPECT_EQ(first->sales, figure(50));
    store(OrderRow{.id = "t3", .number = "POS-t3", .at = at(2), .lines = {{"pA", 4, 10}}});
    const std::shared_ptr<const DashboardFigures> whole = runTask(service.withTopProducts(months, first));
    EXPECT_FALSE(whole->topProductsFollow);
    EXPECT_EQ(whole->sales, figure(90));
    EXPECT_EQ(whole->orderCount, 3);
    EXPECT_EQ(whole->topProducts, (std::vector<DashboardTopProduct>{{QStringLiteral("Item pA"), 7, figure(70)},
                                                                   {QStringLiteral("Item pB"), 5, figure(20)}}));
    EXPECT_EQ(container.read(dashboardStateProvider).cached(scope, months), whole);
}

// A sale committed after the other figures were read and before the top
// products that follow them, heard only while the products are read: what
// that read gives (the sales from before the sale beside the products from
// after it) is shown, but not kept, so that the next reading reads it all
// anew instead of giving the mixed figures back.
TEST_F(DashboardFiguresTest, FiguresReadAcrossACommittedWriteAreNotKept) {
    const auto at = [](int month) { return QDateTime(QDate(2026, month, 10), QTime(10, 0), Qt::LocalTime); };
    store(OrderRow{.id = "t1", .number = "POS-t1", .at = at(1), .lines = {{"pA", 3, 10}}});
    store(OrderRow{.id = "t2", .number = "POS-t2", .at = at(3), .lines = {{"pB", 5, 4}}});
    const DashboardScope scope{QStringLiteral("b1"), std::nullopt};
    const DashboardFilter months = withToDay(withFromDay({}, QDate(2026, 1, 1)), QDate(2026, 4, 30));
    DashboardService service(container);
    DashboardState& state = container.read(dashboardStateProvider);

    const std::shared_ptr<const DashboardFigures> first = runTask(service.figures(months));
    ASSERT_TRUE(first->topProductsFollow);
    EXPECT_EQ(first->sales, figure(50));
    // The sale goes to the worker before the products' read; its commit is
    // announced once the worker has run it, when that read has begun.
    QCoro::Task<void> selling =
        db->transaction([orders = db->orders(), items = db->orderItems(), when = at(2)](db::Executor& ex) {
            db::OrdersCompanion o;
            o.paymentStatus = QStringLiteral("paid");
            o.status = QStringLiteral("completed");
            o.createdAt = when;
            ex.insert(orders, db::OrdersCompanion::insert(QStringLiteral("t3"), QStringLiteral("b1"),
                                                          QStringLiteral("POS-t3"), o));
            db::OrderItemsCompanion item;
            item.quantity = 4;
            item.unitPrice = money(10);
            ex.insert(items, db::OrderItemsCompanion::insert(QStringLiteral("t3-0"), QStringLiteral("t3"),
                                                             QStringLiteral("pA"), QStringLiteral("Item pA"), item));
        });
    QCoro::Task<std::shared_ptr<const DashboardFigures>> reading = service.withTopProducts(months, first);
    runTask(std::move(selling));
    const std::shared_ptr<const DashboardFigures> shown = runTask(std::move(reading));
    EXPECT_EQ(shown->sales, figure(50));  // read before the sale
    EXPECT_EQ(shown->topProducts, (std::vector<DashboardTopProduct>{{QStringLiteral("Item pA"), 7, figure(70)},
                                                                    {QStringLiteral("Item pB"), 5, figure(20)}}));
    EXPECT_EQ(state.cached(scope, months), nullptr);

    const std::shared_ptr<const DashboardFigures> again = runTask(service.figures(months));
    EXPECT_NE(again, shown);
    EXPECT_EQ(again->sales, figure(90));
    EXPECT_EQ(again->orderCount, 3);
    EXPECT_EQ(runTask(service.withTopProducts(months, again))->topProducts, shown->topProducts);
}

}  // namespace
}  // namespace vx
