// A product's first day as a shop lives it, through every service that moves
// its stock: bought and its purchase corrected, sold at the till (also dated
// back) and on an invoice, those sales corrected and deleted, adjusted up and
// down, edited in the product form, reset, requested by a branch (approved,
// rejected, corrected, withdrawn), returned by a branch, consumed and made by
// manufacturing orders, and brought by a download with another device's sale.
// After every step the stock report of the day closes at the product's stock
// (the branch's copy too, in the branch's report), reading it again (which
// stores the day's record again) changes nothing, and the next day opens
// there. On a device in UTC, east of it and west of it: the business day
// runs in UTC+3 for every movement.
#include "services/admin/settings_service.h"
#include "services/finance/ledger_corrections.h"
#include "services/finance/pos_order_correction.h"
#include "services/manufacturing/manufacturing_catalogue.h"
#include "services/manufacturing/manufacturing_orders.h"
#include "services/manufacturing/manufacturing_stock.h"
#include "services/pos/branch_order_review.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/pos/branch_order_submission.h"
#include "services/pos/order_correction.h"
#include "services/pos/orders_service.h"
#include "services/products/product_catalogue.h"
#include "services/products/stock_adjustment.h"
#include "services/products/stock_period.h"
#include "services/purchasing/purchase_service.h"
#include "services/purchasing/supplier_invoices.h"
#include "services/sales/invoice_records.h"
#include "services/sales/invoice_service.h"
#include "services/sync/sync_notifier.h"

#include "data/local/stock_days.h"
#include "data/local/tables/manufacturing_components_table.h"
#include "data/local/tables/price_tiers_table.h"

#include "stock_fixture.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>
#include <string>
#include <vector>

namespace vx {
namespace {

using stock::AdjustMode;
using stock::StockPeriod;
using stock::StockPeriodMode;
using stock::StockReport;
using stock::StockRow;
using test::runTask;

// 11:00 in UTC+3 on 11 March 2026, the products' first day.
const QDateTime kFirstMorning(QDate(2026, 3, 11), QTime(8, 0), Qt::UTC);

enum class Move {
    Purchase,
    PurchaseCorrected,  // the last purchase's line set to the quantity
    TillSale,
    SaleDatedBack,      // a till sale of the day before
    SaleCorrected,      // the last till sale's line lowered by the quantity
    SaleDeleted,        // the last till sale deleted in the ledger
    Invoice,
    InvoiceDeleted,     // the last invoice deleted in the ledger
    InvoiceListDeleted, // the last invoice deleted from the list of invoices (its goods stay out)
    AdjustUp,
    AdjustDown,
    AdjustTo,
    FormQuantity,       // the product form saved with this quantity
    Renamed,            // the main row renamed (its returns counted by name no longer name it)
    Reset,              // "Reset Main Stock"
    Request,            // a branch's request, reserved, approved
    RequestRejected,    // a branch's request, reserved, rejected
    RequestWithdrawn,   // a branch's request, reserved, deleted while pending
    RequestCorrected,   // the last approved request corrected to the quantity
    Return,
    Manufacture,
    Scrap,
    Download,           // another device's till sale and the stock it left
    DownloadLate,       // the same, of a sale of the day before
};

struct DayStep {
    Move move;
    qint64 quantity;  // Manufacture: bags, each of 2 units of the product
};

const char* moveName(Move move) {
    switch (move) {
    case Move::Purchase: return "purchase";
    case Move::PurchaseCorrected: return "purchase corrected to";
    case Move::TillSale: return "till sale";
    case Move::SaleDatedBack: return "till sale of the day before";
    case Move::SaleCorrected: return "till sale lowered by";
    case Move::SaleDeleted: return "till sale deleted";
    case Move::Invoice: return "invoice";
    case Move::InvoiceDeleted: return "invoice deleted";
    case Move::InvoiceListDeleted: return "invoice deleted from its list";
    case Move::AdjustUp: return "adjustment up";
    case Move::AdjustDown: return "adjustment down";
    case Move::AdjustTo: return "adjustment to";
    case Move::FormQuantity: return "product form";
    case Move::Renamed: return "renamed";
    case Move::Reset: return "reset of the main stock";
    case Move::Request: return "branch request approved";
    case Move::RequestRejected: return "branch request rejected";
    case Move::RequestWithdrawn: return "branch request withdrawn";
    case Move::RequestCorrected: return "branch request corrected to";
    case Move::Return: return "branch return";
    case Move::Manufacture: return "manufacture";
    case Move::Scrap: return "scrap";
    case Move::Download: return "download of another device's sale";
    case Move::DownloadLate: return "download of another device's sale of the day before";
    }
    return "";
}

class StockDayMovesTest : public test::ZonedStockFixture {
public:
    ProviderContainer& services() { return container; }
    db::AppDatabase& database() { return *db; }

    void SetUp() override {
        ZonedStockFixture::SetUp();
        clock->setNow(kFirstMorning);
        runTask(db->run([](db::Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO customers (id, business_id, name) VALUES ('c-ann', 'b1', 'Ann')"));
        }));
    }

    // The next step a minute after the last.
    QDateTime tick() {
        clock->setNow(clock->now().addSecs(60));
        return clock->now();
    }

    // The products of one sequence: the goods (made by its first purchase),
    // their branch copy, and the loaf made of 2 of them a bag.
    struct Family {
        QString name;
        QString goods;
        QString loaf;
        QString copy;
        QString purchase, purchaseLine;  // the last purchase and its line
        QString sale;                    // the last till sale
        QString invoice;                 // the last invoice
        QString request;                 // the last approved branch request
    };

    void purchase(Family& f, qint64 quantity) {
        purchasing::PurchaseRequest r;
        r.supplierName = QStringLiteral("Mill Ltd");
        r.invoiceNumber = QStringLiteral("SI-%1").arg(++documents_);
        r.invoiceDate = QDate(2026, 3, 11);
        r.lines = {purchasing::PurchaseLineInput{.name = f.name, .quantity = quantity, .unitCost = Money::fromWhole(100)}};
        r.now = tick();
        const purchasing::SavedPurchase saved = runTask(purchasing::PurchaseService(container).save(r));
        f.purchase = saved.invoiceId;
        f.purchaseLine = saved.lines.at(0).itemId;
        if (!f.goods.isEmpty()) return;
        // Its first purchase made the product: it sells at 1,000 a unit, and
        // a branch holds a copy of it.
        f.goods = saved.lines.at(0).productId;
        db::PriceTiersCompanion tier;
        tier.minQty = 1;
        tier.price = Money::fromWhole(1000);
        tier.isActive = true;
        runTask(db->insert(db->priceTiers(), db::PriceTiersCompanion::insert(QStringLiteral("t-") + f.goods,
                                                                               QStringLiteral("b1"), f.goods,
                                                                               QStringLiteral("Retail"), tier)));
        f.copy = QStringLiteral("copy-") + f.goods;
        storeProduct({.id = f.copy, .name = f.name, .quantity = 100, .branch = QStringLiteral("br1")});
    }

    void sell(Family& f, qint64 quantity, std::optional<QDate> day = std::nullopt) {
        CartNotifier& cart = container.read(cartProvider);
        for (qint64 i = 0; i < quantity; ++i)
            runTask(cart.add(product(f.goods), PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
        tick();
        const std::optional<CompletedSale> sale = runTask(CheckoutService(container).checkout(
            {.customerId = QStringLiteral("c-ann"), .customerName = QStringLiteral("Ann"),
             .paymentMethod = QStringLiteral("Cash"), .saleDay = day}));
        ASSERT_TRUE(sale.has_value());
        f.sale = sale->orderId;
    }

    void correctSale(const Family& f, qint64 fewer) {
        const finance::PosOrderToCorrect sale = runTask(finance::PosOrderCorrection(container).load(f.sale));
        ASSERT_EQ(sale.items.size(), 1u);
        const db::OrderItem& item = sale.items.front();
        finance::PosOrderChange change;
        change.lines = {{item.id, item.productName, item.quantity - fewer, item.unitPrice}};
        change.paymentMethod = QStringLiteral("Cash");
        runTask(finance::PosOrderCorrection(container).correct(f.sale, change, tick()));
    }

    void invoice(Family& f, qint64 quantity) {
        sales::InvoiceRequest r;
        r.customerId = QStringLiteral("c-ann");
        r.issueDate = QDate(2026, 3, 11);
        r.dueDate = QDate(2026, 3, 25);
        r.paymentMethod = QStringLiteral("Cash");
        r.lines = {sales::InvoiceLineInput{.productId = f.goods, .description = f.name, .quantity = quantity,
                                           .unitPrice = Money::fromWhole(1000)}};
        r.now = tick();
        f.invoice = runTask(sales::InvoiceService(container).save(r)).invoiceId;
    }

    void adjust(const Family& f, AdjustMode mode, qint64 amount) {
        runTask(stock::StockAdjustment(container).apply(product(f.goods), mode, amount, tick()));
    }

    void formQuantity(const Family& f, qint64 quantity) {
        const db::Product loaded = product(f.goods);
        ProductFormTexts texts = productFormTextsOf(loaded);
        texts.quantity = QString::number(quantity);
        runTask(ProductCatalogue(container).save(loaded, texts, tick()));
    }

    void correctPurchase(const Family& f, qint64 quantity) {
        purchasing::SupplierInvoiceEdit edit;
        edit.invoiceId = f.purchase;
        edit.supplierName = QStringLiteral("Mill Ltd");
        edit.invoiceNumber = QStringLiteral("SI-corrected");
        edit.items = {{.itemId = f.purchaseLine, .description = f.name, .quantity = quantity,
                       .unitCost = Money::fromWhole(100)}};
        edit.now = tick();
        runTask(purchasing::SupplierInvoiceService(container).edit(edit));
    }

    // The branch's request, as its user sends it: the main row's units are reserved at once.
    QString request(const Family& f, qint64 quantity) {
        signIn(test::anAdmin().branch(QStringLiteral("br1")));
        const std::optional<SubmittedBranchOrder> sent = runTask(BranchRequestService(container).submit(
            {{.name = f.name, .productId = f.goods, .qty = quantity}}, QString(), tick()));
        signIn(test::anAdmin());
        return sent ? sent->orderId : QString();
    }
    void settleRequest(Family& f, qint64 quantity, const char* status) {
        const QString order = request(f, quantity);
        runTask(BranchOrderReviewService(container).updateStatus(order, QString::fromLatin1(status), {}, tick()));
        if (qstrcmp(status, "completed") == 0) f.request = order;
    }
    void withdrawRequest(const Family& f, qint64 quantity) {
        runTask(OrdersService(container).deleteOrder(request(f, quantity), tick()));
    }
    void correctRequest(const Family& f, qint64 quantity) {
        const auto items = runTask(db->run([order = f.request](db::Executor& ex) {
            return ex.query(QStringLiteral("SELECT id FROM order_items WHERE order_id = ?1"), {order});
        }));
        ASSERT_EQ(items.size(), 1u);
        runTask(OrderCorrectionService(container).correct(f.request, {{db::readText(items[0].at(0)), quantity}}, tick()));
    }

    // Another device sold `quantity` of the goods (today, or on the day
    // before and sent late); the server answers with that sale and the
    // stock it left.
    void download(const Family& f, qint64 quantity, bool late) { downloadSale(f, quantity, late ? 1 : 0); }
    void downloadSale(const Family& f, qint64 quantity, int daysLate) {
        using json = nlohmann::ordered_json;
        const QDateTime at = tick();
        const QDateTime soldAt = daysLate > 0 ? at.addDays(-daysLate) : at.addSecs(-30);
        const QString iso = QStringLiteral("yyyy-MM-ddTHH:mm:ssZ");
        const std::string order = QStringLiteral("other-%1").arg(++documents_).toStdString();
        server.tables[QStringLiteral("products")] = {
            json{{"id", f.goods.toStdString()}, {"business_id", "b1"}, {"name", f.name.toStdString()},
                 {"quantity", product(f.goods).quantity - quantity},
                 {"updated_at", at.toUTC().toString(iso).toStdString()}}};
        server.tables[QStringLiteral("orders")] = {
            json{{"id", order}, {"business_id", "b1"}, {"order_number", "POS-" + order}, {"status", "completed"},
                 {"payment_status", "paid"}, {"created_at", soldAt.toUTC().toString(iso).toStdString()},
                 {"updated_at", soldAt.toUTC().toString(iso).toStdString()}}};
        server.tables[QStringLiteral("order_items")] = {
            json{{"id", order + "-1"}, {"order_id", order}, {"product_id", f.goods.toStdString()},
                 {"product_name", f.name.toStdString()}, {"quantity", quantity}, {"unit_price", 1000}}};
        connectivity->setOnline(true);
        SyncNotifier& engine = container.read(syncProvider);
        ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
        runTask(engine.sync());
        ASSERT_EQ(engine.state().status, SyncStatus::done) << engine.state().error.value_or(QString()).toStdString();
        connectivity->setOnline(false);
        server.tables.clear();
    }

    // The branch's return, pending as its till sent it, approved by the main branch.
    void branchReturn(const Family& f, qint64 quantity) {
        const QDateTime at = tick();
        const QString order = QStringLiteral("ret-%1").arg(++documents_);
        storeOrder({.id = order, .number = QStringLiteral("RET-%1").arg(documents_), .createdAt = at,
                    .status = QStringLiteral("pending"), .isReturn = true, .branch = QStringLiteral("br1")});
        storeItem(order, f.copy, f.name, quantity);
        runTask(BranchOrderReviewService(container).updateStatus(order, QStringLiteral("completed"), {}, at));
    }

    void manufacturingOrder(Family& f, const char* type, qint64 bags) {
        if (f.loaf.isEmpty()) {
            // The loaf, and its bill as another device recorded it: 2 of the goods a bag.
            f.loaf = runTask(mfg::ManufacturingCatalogue(container).addFinishedProduct(
                {.name = QStringLiteral("Loaf of ") + f.name}, tick()));
            db::ManufacturingComponentsCompanion line;
            line.quantity = 2.0;
            runTask(db->insert(db->manufacturingComponents(),
                               db::ManufacturingComponentsCompanion::insert(QStringLiteral("bom-") + f.goods,
                                                                            QStringLiteral("b1"), f.loaf, f.goods, line)));
        }
        manufacturing::NewOrder o;
        o.operationType = QString::fromLatin1(type);
        o.productId = f.loaf;
        o.quantity = double(bags);
        o.reference = QStringLiteral("MO/%1").arg(++documents_, 5, 10, QLatin1Char('0'));
        o.sourceLocation = QStringLiteral("Raw Materials");
        o.destinationLocation = QStringLiteral("Production");
        const QString id = runTask(manufacturing::ManufacturingOrders(container).create(o, tick())).id;
        const manufacturing::StockOutcome done = runTask(manufacturing::ManufacturingStock(container).complete(id, tick()));
        ASSERT_TRUE(done.applied) << done.message.toStdString();
    }

    void take(Family& f, const DayStep& step) {
        const qint64 q = step.quantity;
        switch (step.move) {
        case Move::Purchase: return purchase(f, q);
        case Move::PurchaseCorrected: return correctPurchase(f, q);
        case Move::TillSale: return sell(f, q);
        case Move::SaleDatedBack: return sell(f, q, stock::businessDate(clock->now()).addDays(-1));
        case Move::SaleCorrected: return correctSale(f, q);
        case Move::SaleDeleted: return runTask(finance::LedgerCorrections(container).deleteOrder(f.sale, tick()));
        case Move::Invoice: return invoice(f, q);
        case Move::InvoiceDeleted:
            return runTask(finance::LedgerCorrections(container).deleteInvoice(f.invoice, tick()));
        case Move::InvoiceListDeleted: return runTask(sales::InvoiceRecords(container).deleteInvoice(f.invoice, tick()));
        case Move::AdjustUp: return adjust(f, AdjustMode::Add, q);
        case Move::AdjustDown: return adjust(f, AdjustMode::Subtract, q);
        case Move::AdjustTo: return adjust(f, AdjustMode::Set, q);
        case Move::FormQuantity: return formQuantity(f, q);
        case Move::Renamed:
            return runTask(ProductCatalogue(container).rename(f.goods, f.name + QStringLiteral(" (renamed)"), QString(),
                                                              tick()));
        case Move::Reset: runTask(admin::SettingsService(container).resetMainStock(tick())); return;
        case Move::Request: return settleRequest(f, q, "completed");
        case Move::RequestRejected: return settleRequest(f, q, "cancelled");
        case Move::RequestWithdrawn: return withdrawRequest(f, q);
        case Move::RequestCorrected: return correctRequest(f, q);
        case Move::Return: return branchReturn(f, q);
        case Move::Manufacture: return manufacturingOrder(f, manufacturing::kManufacture, q);
        case Move::Scrap: return manufacturingOrder(f, manufacturing::kScrap, q);
        case Move::Download: return download(f, q, false);
        case Move::DownloadLate: return download(f, q, true);
        }
    }

    // The row in the report of its own viewer: an administrator for a main
    // row, the branch's user for the branch's copy.
    StockRow rowOf(const QString& id, StockPeriodMode mode = StockPeriodMode::Day,
                   const AppSession& viewer = test::anAdmin()) {
        const StockPeriod period = StockPeriod::of(mode, stock::businessDate(clock->now()));
        for (StockRow& row : runTask(StockReport::load(*db, viewer, period, clock->now())))
            if (row.product.id == id) return row;
        ADD_FAILURE() << "no row of " << id.toStdString();
        return {};
    }

    // The day of the row closes at its stock, as its parts add up, and so
    // does its month; read again, the day is the same.
    void expectDayClosesAtStock(const QString& id, const AppSession& viewer = test::anAdmin()) {
        const qint64 held = product(id).quantity;
        const StockRow day = rowOf(id, StockPeriodMode::Day, viewer);
        EXPECT_EQ(day.closing, held) << id.toStdString();
        // A branch's return lowers the branch's stock and raises the main row's.
        const qint64 returned = viewer.isAdmin() ? day.returned : -day.returned;
        // (A day that would open below 0, after a sale dated back to a day
        // before the goods came, opens at 0.)
        EXPECT_EQ(day.opening,
                  std::max<qint64>(held - (day.stockIn + returned - day.branchDeliveries - day.stockOut + day.adjusted), 0))
            << id.toStdString();
        EXPECT_EQ(day.stockRevenue, day.buyingPrice * held);
        EXPECT_EQ(rowOf(id, StockPeriodMode::Day, viewer), day);
        EXPECT_EQ(rowOf(id, StockPeriodMode::Month, viewer).closing, held) << id.toStdString();
    }

    int documents_ = 0;
};

TEST_P(StockDayMovesTest, EveryServiceThatMovesStockClosesTheDayAtTheProductsStock) {
    const struct {
        const char* name;
        std::vector<DayStep> steps;
        qint64 goodsLeft;
        qint64 loavesLeft;
    } sequences[] = {
        {"bought, then all of it removed", {{Move::Purchase, 50}, {Move::AdjustDown, 50}}, 0, 0},
        {"every kind of move",
         {{Move::Purchase, 50},
          {Move::TillSale, 5},
          {Move::Invoice, 3},
          {Move::AdjustUp, 10},
          {Move::AdjustDown, 20},
          {Move::Return, 4},
          {Move::Manufacture, 3},
          {Move::Scrap, 1},
          {Move::TillSale, 2}},
         28,
         2},
        {"emptied twice",
         {{Move::Purchase, 10}, {Move::TillSale, 10}, {Move::AdjustUp, 4}, {Move::Invoice, 4}, {Move::Purchase, 6},
          {Move::AdjustTo, 0}},
         0,
         0},
        {"made into loaves, then set",
         {{Move::Purchase, 20}, {Move::Manufacture, 5}, {Move::AdjustTo, 7}, {Move::Manufacture, 1},
          {Move::Purchase, 30}, {Move::AdjustDown, 8}},
         27,
         6},
        {"returned before it was sold out",
         {{Move::Purchase, 40}, {Move::Return, 5}, {Move::Invoice, 45}, {Move::AdjustUp, 1}},
         1,
         0},
        {"sales corrected and deleted",
         {{Move::Purchase, 30}, {Move::TillSale, 5}, {Move::SaleCorrected, 2}, {Move::Invoice, 4},
          {Move::InvoiceDeleted, 0}, {Move::TillSale, 6}, {Move::SaleDeleted, 0}},
         27,
         0},
        {"an invoice deleted from its list, its goods still out",
         {{Move::Purchase, 30}, {Move::Invoice, 4}, {Move::InvoiceListDeleted, 0}, {Move::TillSale, 2}},
         24,
         0},
        {"the product form and the reset",
         {{Move::Purchase, 20}, {Move::TillSale, 3}, {Move::FormQuantity, 15}, {Move::Purchase, 5}, {Move::Reset, 0},
          {Move::AdjustUp, 4}, {Move::FormQuantity, 9}},
         9,
         0},
        {"a branch's requests",
         {{Move::Purchase, 40}, {Move::Request, 10}, {Move::RequestRejected, 5}, {Move::RequestWithdrawn, 3},
          {Move::RequestCorrected, 6}, {Move::TillSale, 4}, {Move::Return, 2}, {Move::Renamed, 0}},
         32,
         0},
        {"a purchase corrected and a sale dated back",
         {{Move::Purchase, 25}, {Move::TillSale, 5}, {Move::PurchaseCorrected, 20}, {Move::SaleDatedBack, 3},
          {Move::AdjustUp, 2}},
         14,
         0},
        {"another device's sales downloaded",
         {{Move::Purchase, 30}, {Move::TillSale, 2}, {Move::Download, 3}, {Move::AdjustDown, 5},
          {Move::DownloadLate, 4}, {Move::TillSale, 1}},
         15,
         0},
    };
    const AppSession branchUser = test::anEmployee().branch(QStringLiteral("br1"));
    int n = 0;
    for (const auto& sequence : sequences) {
        Family f{.name = QStringLiteral("Widget %1").arg(++n)};
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            const DayStep& step = sequence.steps[i];
            SCOPED_TRACE(std::string(sequence.name) + ", step " + std::to_string(i + 1) + ": " + moveName(step.move) +
                         ' ' + std::to_string(step.quantity));
            take(f, step);
            if (HasFatalFailure()) return;
            for (const QString& id : {f.goods, f.loaf}) {
                if (!id.isEmpty()) expectDayClosesAtStock(id);
            }
            expectDayClosesAtStock(f.copy, branchUser);
        }
        // Every step moved the stock it names.
        EXPECT_EQ(product(f.goods).quantity, sequence.goodsLeft) << sequence.name;
        if (!f.loaf.isEmpty()) { EXPECT_EQ(product(f.loaf).quantity, sequence.loavesLeft) << sequence.name; }
        // The next day opens where this one closed.
        clock->setNow(QDateTime(stock::businessDate(clock->now()).addDays(1), QTime(5, 0), Qt::UTC));
        SCOPED_TRACE(std::string(sequence.name) + ", the next day");
        const StockRow next = rowOf(f.goods);
        EXPECT_EQ(next.opening, sequence.goodsLeft);
        EXPECT_EQ(next.closing, sequence.goodsLeft);
        EXPECT_EQ(rowOf(f.copy, StockPeriodMode::Day, branchUser).opening, product(f.copy).quantity);
    }
}

// A move made after the day was last looked at is kept in the day's record
// all the same: the next day opens at the stock the day ended with, not at
// the closing stock the report last stored.
TEST_P(StockDayMovesTest, TheNextDayOpensAtTheStockWhateverMovedAfterTheLastLook) {
    const struct {
        Move move;
        qint64 quantity;
    } unseen[] = {{Move::TillSale, 3}, {Move::Invoice, 2},      {Move::Download, 4}, {Move::SaleCorrected, 1},
                  {Move::Purchase, 6}, {Move::Request, 5},      {Move::Manufacture, 2}};
    for (const auto& c : unseen) {
        SCOPED_TRACE(moveName(c.move));
        Family f{.name = QStringLiteral("Widget %1").arg(moveName(c.move))};
        purchase(f, 30);
        sell(f, 1);
        rowOf(f.goods);  // the day's record as the report stores it
        take(f, {c.move, c.quantity});
        if (HasFatalFailure()) return;
        const qint64 held = product(f.goods).quantity;
        clock->setNow(QDateTime(stock::businessDate(clock->now()).addDays(1), QTime(5, 0), Qt::UTC));
        const StockRow next = rowOf(f.goods);
        EXPECT_EQ(next.opening, held);
        EXPECT_EQ(next.closing, held);
    }
}

// The product form's new quantity is a movement of the day: the report
// closes at it, worth it, and the next day opens there.
TEST_P(StockDayMovesTest, TheProductFormsQuantityIsAMovementOfTheDay) {
    Family f{.name = QStringLiteral("Widget")};
    f.goods = storeProduct({.id = "w", .name = "Widget", .quantity = 1015, .cost = 10}).id;
    EXPECT_EQ(rowOf(f.goods).closing, 1015);  // today's record, as the report stores it
    formQuantity(f, 1000);
    const StockRow day = rowOf(f.goods);
    EXPECT_EQ(day.opening, 1015);
    EXPECT_EQ(day.adjusted, -15);
    EXPECT_EQ(day.closing, 1000);
    EXPECT_EQ(day.stockRevenue, Money::fromWhole(10'000));
    clock->setNow(kFirstMorning.addDays(1));
    EXPECT_EQ(rowOf(f.goods).opening, 1000);
}

// "Reset Main Stock" after a purchase of the day: every main row closes the
// day at 0 and counts as out of stock; the purchase stays in the day.
TEST_P(StockDayMovesTest, TheResetClosesTheDayAtZeroWhateverTheDayBought) {
    for (int i = 0; i < 3; ++i)
        storeProduct({.id = QStringLiteral("held-%1").arg(i), .name = QStringLiteral("Held %1").arg(i), .quantity = 7});
    Family f{.name = QStringLiteral("Widget")};
    purchase(f, 5);
    runTask(admin::SettingsService(container).resetMainStock(tick()));
    const StockRow day = rowOf(f.goods);
    EXPECT_EQ(day.stockIn, 5);
    EXPECT_EQ(day.adjusted, -5);
    EXPECT_EQ(day.closing, 0);
    const StockPeriod today = StockPeriod::of(StockPeriodMode::Day, stock::businessDate(clock->now()));
    const stock::StockSummary summary = runTask(db->run([products = db->products(), today, now = clock->now()](db::Executor& ex) {
        return StockReport::summarize(ex, products, test::anAdmin(), today, now);
    }));
    EXPECT_EQ(summary.rows, 4);
    EXPECT_EQ(summary.outOfStock, 4);
}

// One day rule: at 21:30 UTC the business day (UTC+3) has turned, whatever
// the device's zone. A removal and a till sale made then both belong to the
// new day, which closes at the stock; the day before keeps neither.
TEST_P(StockDayMovesTest, ASaleAndARemovalAtHalfPastNineUtcFallOnTheSameBusinessDay) {
    Family f{.name = QStringLiteral("Widget")};
    purchase(f, 20);
    clock->setNow(QDateTime(QDate(2026, 3, 11), QTime(21, 30), Qt::UTC));
    ASSERT_EQ(stock::businessDate(clock->now()), QDate(2026, 3, 12));
    adjust(f, AdjustMode::Subtract, 2);
    sell(f, 1);
    ASSERT_EQ(product(f.goods).quantity, 17);
    const StockRow day = rowOf(f.goods);
    EXPECT_EQ(day.opening, 20);
    EXPECT_EQ(day.stockOut, 1);
    EXPECT_EQ(day.adjusted, -2);
    EXPECT_EQ(day.closing, 17);
    const StockPeriod before = StockPeriod::of(StockPeriodMode::Day, QDate(2026, 3, 11));
    for (const StockRow& row : runTask(StockReport::load(*db, test::anAdmin(), before, clock->now()))) {
        if (row.product.id != f.goods) continue;
        EXPECT_EQ(row.stockIn, 20);
        EXPECT_EQ(row.stockOut, 0);
        EXPECT_EQ(row.adjusted, 0);
    }
}

// The shop's own words: bought 50, removed 50 on its first day; the report
// says 0 in stock, worth nothing, and keeps saying so.
TEST_P(StockDayMovesTest, ARemovalOnTheFirstDayIsAMovementOfThatDay) {
    Family f{.name = QStringLiteral("Widget")};
    purchase(f, 50);
    adjust(f, AdjustMode::Subtract, 50);
    for (int read = 0; read < 2; ++read) {
        const StockRow day = rowOf(f.goods);
        EXPECT_EQ(day.opening, 0);
        EXPECT_EQ(day.stockIn, 50);
        EXPECT_EQ(day.adjusted, -50);
        EXPECT_EQ(day.closing, 0);
        EXPECT_EQ(day.stockRevenue, Money());
    }
    const auto record =
        dayRecord(stock::stockDayId(QStringLiteral("b1"), std::nullopt, f.goods, QStringLiteral("2026-03-11")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->openingStock, 0);
    EXPECT_EQ(record->adjustedStock, -50);
    EXPECT_EQ(record->closingStock, 0);
    // The next day opens at 0.
    clock->setNow(kFirstMorning.addDays(1));
    EXPECT_EQ(rowOf(f.goods).opening, 0);
}

// Days as a shop lives them, each looked at (or not) on its own day, then
// every day and the month looked at again from the last: whatever order the
// writes came in, each movement counts once, on its own business day, every
// day opens where the one before closed, and the last closes at the stock.
TEST_P(StockDayMovesTest, EveryEarlierDayAndTheMonthShowEachMovementOnItsOwnDay) {
    struct Figures {
        qint64 opening, out, deliveries, adjusted, closing;
    };
    enum Look { Looked, Unlooked };
    struct Case {
        const char* name;
        Look look;
        // Day 2 (12 March) to day 5: what happens on each, after a purchase
        // of 100 on 11 March.
        std::function<void(StockDayMovesTest&, Family&, int day)> on;
        std::vector<Figures> days;  // 11 to 15 March
        Figures month;
    };
    const std::vector<Case> cases = {
        {"a sale of 4 entered on the 15th for the 13th", Looked,
         [](StockDayMovesTest& t, Family& f, int day) {
             if (day == 12) t.sell(f, 2);
             if (day == 13) t.sell(f, 3);
             if (day == 14) t.sell(f, 1);
             if (day == 15) t.sell(f, 4, QDate(2026, 3, 13));
         },
         {{0, 0, 0, 0, 100}, {100, 2, 0, 0, 98}, {98, 7, 0, 0, 91}, {91, 1, 0, 0, 90}, {90, 0, 0, 0, 90}},
         {0, 10, 0, 0, 90}},
        {"another till's sale of the 13th downloaded on the 15th", Looked,
         [](StockDayMovesTest& t, Family& f, int day) {
             if (day == 12) t.sell(f, 2);
             if (day == 13) t.sell(f, 3);
             if (day == 14) t.sell(f, 1);
             if (day == 15) t.downloadSale(f, 5, 2);
         },
         {{0, 0, 0, 0, 100}, {100, 2, 0, 0, 98}, {98, 8, 0, 0, 90}, {90, 1, 0, 0, 89}, {89, 0, 0, 0, 89}},
         {0, 11, 0, 0, 89}},
        {"the same, the days never looked at", Unlooked,
         [](StockDayMovesTest& t, Family& f, int day) {
             if (day == 13) t.sell(f, 3);
             if (day == 15) t.downloadSale(f, 5, 2);
         },
         {{0, 0, 0, 0, 100}, {100, 0, 0, 0, 100}, {100, 8, 0, 0, 92}, {92, 0, 0, 0, 92}, {92, 0, 0, 0, 92}},
         {0, 8, 0, 0, 92}},
        {"a request of the 13th approved on the 15th", Looked,
         [](StockDayMovesTest& t, Family& f, int day) {
             if (day == 12) t.sell(f, 2);
             if (day == 13) f.request = t.request(f, 6);
             if (day == 15)
                 runTask(BranchOrderReviewService(t.services())
                             .updateStatus(f.request, QStringLiteral("completed"), {}, t.tick()));
         },
         {{0, 0, 0, 0, 100}, {100, 2, 0, 0, 98}, {98, 0, 6, 0, 92}, {92, 0, 0, 0, 92}, {92, 0, 0, 0, 92}},
         {0, 2, 6, 0, 92}},
        {"a request of the 13th approved in part on the 15th", Looked,
         [](StockDayMovesTest& t, Family& f, int day) {
             if (day == 13) f.request = t.request(f, 6);
             if (day == 15) {
                 const auto items = runTask(t.database().run([order = f.request](db::Executor& ex) {
                     return ex.query(QStringLiteral("SELECT id FROM order_items WHERE order_id = ?1"), {order});
                 }));
                 runTask(BranchOrderReviewService(t.services())
                             .updateStatus(f.request, QStringLiteral("completed"),
                                           {{db::readText(items.at(0).at(0)), 4}}, t.tick()));
             }
         },
         // The 6 reserved leave on the 13th; the 2 not sent come back to
         // the deliveries on the 15th.
         {{0, 0, 0, 0, 100}, {100, 0, 0, 0, 100}, {100, 0, 6, 0, 94}, {94, 0, 0, 0, 94}, {94, 0, -2, 0, 96}},
         {0, 0, 4, 0, 96}},
        {"a request of the 13th rejected on the 15th", Looked,
         [](StockDayMovesTest& t, Family& f, int day) {
             if (day == 13) f.request = t.request(f, 6);
             if (day == 15)
                 runTask(BranchOrderReviewService(t.services())
                             .updateStatus(f.request, QStringLiteral("cancelled"), {}, t.tick()));
         },
         {{0, 0, 0, 0, 100}, {100, 0, 0, 0, 100}, {100, 0, 6, 0, 94}, {94, 0, 0, 0, 94}, {94, 0, -6, 0, 100}},
         {0, 0, 0, 0, 100}},
        {"the main stock reset on the 15th, no day looked at", Unlooked,
         [](StockDayMovesTest& t, Family& f, int day) {
             if (day == 13) t.sell(f, 3);
             if (day == 15) runTask(admin::SettingsService(t.services()).resetMainStock(t.tick()));
         },
         {{0, 0, 0, 0, 100}, {100, 0, 0, 0, 100}, {100, 3, 0, 0, 97}, {97, 0, 0, 0, 97}, {97, 0, 0, -97, 0}},
         {0, 3, 0, -97, 0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock->setNow(kFirstMorning);
        Family f{.name = QStringLiteral("Rice %1").arg(++n)};
        purchase(f, 100);
        for (int day = 11; day <= 15; ++day) {
            clock->setNow(QDateTime(QDate(2026, 3, day), QTime(7, 0), Qt::UTC));
            if (day > 11) c.on(*this, f, day);
            if (HasFatalFailure()) return;
            if (c.look == Looked) rowOf(f.goods);  // the day's record, as the report stores it
        }
        auto expectFigures = [&](const StockRow& row, const Figures& want, const std::string& what) {
            EXPECT_EQ(row.opening, want.opening) << what;
            EXPECT_EQ(row.stockOut, want.out) << what;
            EXPECT_EQ(row.branchDeliveries, want.deliveries) << what;
            EXPECT_EQ(row.adjusted, want.adjusted) << what;
            EXPECT_EQ(row.closing, want.closing) << what;
        };
        for (int day = 11; day <= 15; ++day) {
            const StockPeriod period = StockPeriod::of(StockPeriodMode::Day, QDate(2026, 3, day));
            for (const StockRow& row : runTask(StockReport::load(*db, test::anAdmin(), period, clock->now())))
                if (row.product.id == f.goods) expectFigures(row, c.days.at(day - 11), "day " + std::to_string(day));
        }
        expectFigures(rowOf(f.goods, StockPeriodMode::Month), c.month, "March");
        EXPECT_EQ(rowOf(f.goods, StockPeriodMode::Year).closing, product(f.goods).quantity);
        EXPECT_EQ(c.days.back().closing, product(f.goods).quantity);
    }
}

// A rename leaves the returns and branch orders that named the product by
// its former name where they were: on their days, in the month, and in the
// stock the month closes at; what names the former name after the rename
// (a new row of that name) is not the renamed row's.
TEST_P(StockDayMovesTest, ARenamedProductKeepsItsReturnsAndBranchOrdersOnTheirDays) {
    Family f{.name = QStringLiteral("Soap")};
    purchase(f, 100);
    clock->setNow(QDateTime(QDate(2026, 3, 13), QTime(7, 0), Qt::UTC));
    branchReturn(f, 3);
    clock->setNow(QDateTime(QDate(2026, 3, 14), QTime(7, 0), Qt::UTC));
    settleRequest(f, 6, "completed");
    clock->setNow(QDateTime(QDate(2026, 3, 15), QTime(7, 0), Qt::UTC));
    runTask(ProductCatalogue(container).rename(f.goods, QStringLiteral("Soap bar"), QString(), tick()));
    // A new product takes the old name, and a branch returns 2 of it.
    storeProduct({.id = "new-soap", .name = "Soap", .quantity = 10});
    branchReturn(f, 2);
    ASSERT_EQ(product(f.goods).quantity, 97);

    const StockRow month = rowOf(f.goods, StockPeriodMode::Month);
    EXPECT_EQ(month.returned, 3);
    EXPECT_EQ(month.branchDeliveries, 6);
    EXPECT_EQ(month.adjusted, 0);
    EXPECT_EQ(month.closing, 97);
    const StockPeriod returnDay = StockPeriod::of(StockPeriodMode::Day, QDate(2026, 3, 13));
    for (const StockRow& row : runTask(StockReport::load(*db, test::anAdmin(), returnDay, clock->now()))) {
        if (row.product.id == f.goods) {
            EXPECT_EQ(row.returned, 3);
            EXPECT_EQ(row.opening, 100);
            EXPECT_EQ(row.closing, 103);
        }
    }
}

// A review on a later day, after the main row took another name: the branch
// order's goods go to the branch row that asked for them, on the day of the
// review, and leave the main row on the day of the request; a return goes
// back to the main row that carried the name it returned. Each row's days
// keep their stock and what the review moved shows on its own day.
TEST_P(StockDayMovesTest, AReviewAfterARenameMovesTheRowsThatAskedOnTheReviewsDay) {
    const AppSession branchUser = test::anEmployee().branch(QStringLiteral("br1"));
    const auto dayOf = [&](const QString& id, int day, const AppSession& viewer) {
        const StockPeriod period = StockPeriod::of(StockPeriodMode::Day, QDate(2026, 3, day));
        for (const StockRow& row : runTask(StockReport::load(*db, viewer, period, clock->now())))
            if (row.product.id == id) return row;
        ADD_FAILURE() << "no row of " << id.toStdString() << " on " << day;
        return StockRow{};
    };
    const auto at = [&](int day) { clock->setNow(QDateTime(QDate(2026, 3, day), QTime(7, 0), Qt::UTC)); };

    // A request of 4 Oil on the 13th, approved on the 15th after a rename on
    // the 14th; a return of 3 Soap the same days.
    Family oil{.name = QStringLiteral("Oil")};
    Family soap{.name = QStringLiteral("Soap")};
    purchase(oil, 100);
    purchase(soap, 100);
    at(13);
    const QString requested = request(oil, 4);
    storeOrder({.id = "ret-soap", .number = "RET-SOAP", .createdAt = tick(), .status = QStringLiteral("pending"),
                .isReturn = true, .branch = QStringLiteral("br1")});
    storeItem(QStringLiteral("ret-soap"), soap.copy, soap.name, 3);
    at(14);
    runTask(ProductCatalogue(container).rename(oil.goods, QStringLiteral("Oil bar"), QString(), tick()));
    runTask(ProductCatalogue(container).rename(soap.goods, QStringLiteral("Soap bar"), QString(), tick()));
    at(15);
    runTask(BranchOrderReviewService(container).updateStatus(requested, QStringLiteral("completed"), {}, tick()));
    runTask(BranchOrderReviewService(container).updateStatus(QStringLiteral("ret-soap"), QStringLiteral("completed"),
                                                             {}, tick()));
    // The request's goods went to the branch row that asked; the return
    // back to the main row that carried the name it returned.
    ASSERT_EQ(product(oil.copy).quantity, 104);
    ASSERT_EQ(product(oil.goods).quantity, 96);
    ASSERT_EQ(product(soap.goods).quantity, 103);
    ASSERT_EQ(product(soap.copy).quantity, 97);

    struct Expected {
        const char* what;
        QString id;
        const AppSession* viewer;
        int day;
        qint64 opening, in, returned, adjusted, closing;
    };
    const AppSession admin = test::anAdmin();
    const Expected cases[] = {
        {"the main row's goods leave on the request's day", oil.goods, &admin, 13, 100, 0, 0, 0, 96},
        {"the copy before the review", oil.copy, &branchUser, 13, 100, 0, 0, 0, 100},
        {"the copy between", oil.copy, &branchUser, 14, 100, 0, 0, 0, 100},
        {"the copy receives on the review's day", oil.copy, &branchUser, 15, 100, 4, 0, 0, 104},
        {"the main row before the return's review", soap.goods, &admin, 13, 100, 0, 0, 0, 100},
        {"the main row takes it back on the review's day", soap.goods, &admin, 15, 100, 0, 3, 0, 103},
        {"the branch's copy before the review", soap.copy, &branchUser, 13, 100, 0, 0, 0, 100},
        {"the branch's copy gives them on the review's day", soap.copy, &branchUser, 15, 100, 0, 3, 0, 97},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.what);
        const StockRow row = dayOf(c.id, c.day, *c.viewer);
        EXPECT_EQ(row.opening, c.opening);
        EXPECT_EQ(row.stockIn, c.in);
        EXPECT_EQ(row.returned, c.returned);
        EXPECT_EQ(row.adjusted, c.adjusted);
        EXPECT_EQ(row.closing, c.closing);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, StockDayMovesTest, ::testing::ValuesIn(test::kStockZones), test::CaseName());

}  // namespace
}  // namespace vx
