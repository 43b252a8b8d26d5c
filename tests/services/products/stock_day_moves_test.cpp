// A product's first day as a shop lives it, through the services that move
// its stock: bought, sold at the till and on an invoice, adjusted up and
// down, returned by a branch, consumed and made by manufacturing orders. After
// every step the stock report of the day closes at the product's stock, and
// reading it again (which stores the day's record again) changes nothing.
#include "services/kit/stock_days.h"
#include "services/manufacturing/manufacturing_catalogue.h"
#include "services/manufacturing/manufacturing_orders.h"
#include "services/manufacturing/manufacturing_stock.h"
#include "services/pos/branch_order_review.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/products/stock_adjustment.h"
#include "services/products/stock_period.h"
#include "services/purchasing/purchase_service.h"
#include "services/sales/invoice_service.h"

#include "data/local/tables/manufacturing_components_table.h"
#include "data/local/tables/price_tiers_table.h"

#include "stock_fixture.h"

#include <gtest/gtest.h>

#include <QTimeZone>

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

enum class Move { Purchase, TillSale, Invoice, AdjustUp, AdjustDown, AdjustTo, Return, Manufacture, Scrap };

struct DayStep {
    Move move;
    qint64 quantity;  // Manufacture: bags, each of 2 units of the product
};

const char* moveName(Move move) {
    switch (move) {
    case Move::Purchase: return "purchase";
    case Move::TillSale: return "till sale";
    case Move::Invoice: return "invoice";
    case Move::AdjustUp: return "adjustment up";
    case Move::AdjustDown: return "adjustment down";
    case Move::AdjustTo: return "adjustment to";
    case Move::Return: return "branch return";
    case Move::Manufacture: return "manufacture";
    case Move::Scrap: return "scrap";
    }
    return "";
}

class StockDayMovesTest : public test::StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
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
    };

    void purchase(Family& f, qint64 quantity) {
        purchasing::PurchaseRequest r;
        r.supplierName = QStringLiteral("Mill Ltd");
        r.invoiceNumber = QStringLiteral("SI-%1").arg(++documents_);
        r.invoiceDate = QDate(2026, 3, 11);
        r.lines = {purchasing::PurchaseLineInput{.name = f.name, .quantity = quantity, .unitCost = Money::fromWhole(100)}};
        r.now = tick();
        const purchasing::SavedPurchase saved = runTask(purchasing::PurchaseService(container).save(r));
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

    void sell(const Family& f, qint64 quantity) {
        CartNotifier& cart = container.read(cartProvider);
        for (qint64 i = 0; i < quantity; ++i)
            runTask(cart.add(product(f.goods), PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
        tick();
        const std::optional<CompletedSale> sale = runTask(CheckoutService(container).checkout(
            {.customerId = QStringLiteral("c-ann"), .customerName = QStringLiteral("Ann"),
             .paymentMethod = QStringLiteral("Cash")}));
        ASSERT_TRUE(sale.has_value());
    }

    void invoice(const Family& f, qint64 quantity) {
        sales::InvoiceRequest r;
        r.customerId = QStringLiteral("c-ann");
        r.issueDate = QDate(2026, 3, 11);
        r.dueDate = QDate(2026, 3, 25);
        r.paymentMethod = QStringLiteral("Cash");
        r.lines = {sales::InvoiceLineInput{.productId = f.goods, .description = f.name, .quantity = quantity,
                                           .unitPrice = Money::fromWhole(1000)}};
        r.now = tick();
        runTask(sales::InvoiceService(container).save(r));
    }

    void adjust(const Family& f, AdjustMode mode, qint64 amount) {
        runTask(stock::StockAdjustment(container).apply(product(f.goods), mode, amount, tick()));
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
        switch (step.move) {
        case Move::Purchase: return purchase(f, step.quantity);
        case Move::TillSale: return sell(f, step.quantity);
        case Move::Invoice: return invoice(f, step.quantity);
        case Move::AdjustUp: return adjust(f, AdjustMode::Add, step.quantity);
        case Move::AdjustDown: return adjust(f, AdjustMode::Subtract, step.quantity);
        case Move::AdjustTo: return adjust(f, AdjustMode::Set, step.quantity);
        case Move::Return: return branchReturn(f, step.quantity);
        case Move::Manufacture: return manufacturingOrder(f, manufacturing::kManufacture, step.quantity);
        case Move::Scrap: return manufacturingOrder(f, manufacturing::kScrap, step.quantity);
        }
    }

    StockRow rowOf(const QString& id, StockPeriodMode mode = StockPeriodMode::Day) {
        const StockPeriod period = StockPeriod::of(mode, stock::businessDate(clock->now()));
        for (StockRow& row : runTask(StockReport::load(*db, test::anAdmin(), period, clock->now())))
            if (row.product.id == id) return row;
        ADD_FAILURE() << "no row of " << id.toStdString();
        return {};
    }

    int documents_ = 0;
};

TEST_F(StockDayMovesTest, EveryStepOfTheFirstDayClosesAtTheProductsStock) {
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
    };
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
                if (id.isEmpty()) continue;
                const qint64 held = product(id).quantity;
                const StockRow day = rowOf(id);
                EXPECT_EQ(day.closing, held) << id.toStdString();
                EXPECT_EQ(day.opening + day.stockIn + day.returned - day.branchDeliveries - day.stockOut + day.adjusted,
                          held)
                    << id.toStdString();
                EXPECT_EQ(day.stockRevenue, day.buyingPrice * held);
                // Read again: the stored record gives the same day.
                EXPECT_EQ(rowOf(id), day);
                EXPECT_EQ(rowOf(id, StockPeriodMode::Month).closing, held);
            }
        }
        // Every step moved the stock it names.
        EXPECT_EQ(product(f.goods).quantity, sequence.goodsLeft) << sequence.name;
        if (!f.loaf.isEmpty()) EXPECT_EQ(product(f.loaf).quantity, sequence.loavesLeft) << sequence.name;
    }
}

// The shop's own words: bought 50, removed 50 on its first day; the report
// says 0 in stock, worth nothing, and keeps saying so.
TEST_F(StockDayMovesTest, ARemovalOnTheFirstDayIsAMovementOfThatDay) {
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

}  // namespace
}  // namespace vx
