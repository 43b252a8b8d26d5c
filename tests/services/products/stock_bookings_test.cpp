// The stock report's figures of days and months around the moments a product
// row is born, renamed, removed, asked for by a branch, given back by one, or
// changed on another device and downloaded days later. Each case writes the
// figures a shopkeeper would count by hand (opening, in, out, to branches,
// returned, adjusted, closing) for every day and month it looks at: a row
// holds nothing before it exists, a movement counts once, on the row it moved
// and the business day (UTC+3) it moved, whenever and however it reached this
// device. On a device in UTC, east of it and west of it.
#include "services/pos/branch_order_review.h"
#include "services/pos/branch_order_submission.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/pos/order_correction.h"
#include "services/products/product_catalogue.h"
#include "services/products/stock_adjustment.h"
#include "services/products/stock_period.h"
#include "services/sales/invoice_records.h"
#include "services/sales/invoice_service.h"
#include "services/finance/ledger_corrections.h"
#include "services/manufacturing/manufacturing_orders.h"
#include "services/manufacturing/manufacturing_stock.h"
#include "services/kit/product_kinds.h"
#include "services/purchasing/purchase_service.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_notifier.h"

#include "core/platform/clock.h"
#include "core/providers/secure_store.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"

#include "data/local/stock_days.h"
#include "data/local/tables/price_tiers_table.h"

#include "stock_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace vx {
namespace {

using test::businessTime;
using test::runTask;

QDate bookingDec(int day) { return QDate(2025, 12, day); }

// A row's figures for one period, as the report shows them.
struct BookedFigures {
    qint64 opening = 0, in = 0, out = 0, toBranches = 0, returned = 0, adjusted = 0, closing = 0;
    bool operator==(const BookedFigures&) const = default;
};
void PrintTo(const BookedFigures& f, std::ostream* os) {
    *os << "{opening " << f.opening << ", in " << f.in << ", out " << f.out << ", to branches " << f.toBranches
        << ", returned " << f.returned << ", adjusted " << f.adjusted << ", closing " << f.closing << '}';
}
constexpr BookedFigures kNothing{};
constexpr BookedFigures heldFlat(qint64 stock) { return {stock, 0, 0, 0, 0, 0, stock}; }

// A view of the report: whose row, by whom, which day or month.
enum class BookingViewer { Admin, Branch };
struct BookedView {
    const char* what;
    QString id;
    BookingViewer viewer;
    stock::StockPeriodMode mode;
    QDate date;
    BookedFigures want;
};

class StockBookingsTest : public test::ZonedStockFixture {
public:
    void SetUp() override {
        ZonedStockFixture::SetUp();
        at(1, 10);
        runTask(db->run([](db::Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO customers (id, business_id, name) VALUES ('c-bea', 'b1', 'Bea')"));
        }));
    }

    // 10:00 (or `hour`) of a business day of December.
    void at(int day, int hour = 10) { clock->setNow(businessTime(bookingDec(day), hour)); }
    QDateTime tick() {
        clock->setNow(clock->now().addSecs(60));
        return clock->now();
    }

    BookedFigures figures(const QString& id, BookingViewer viewer, stock::StockPeriodMode mode, const QDate& date) {
        return figuresOn(*db, id, viewer, mode, date);
    }
    // The same on a device's database of its own.
    BookedFigures figuresOn(db::AppDatabase& on, const QString& id, BookingViewer viewer, stock::StockPeriodMode mode,
                            const QDate& date) {
        const AppSession session = viewer == BookingViewer::Admin
                                       ? test::anAdmin()
                                       : test::anEmployee().branch(QStringLiteral("br1"));
        const stock::StockPeriod period = stock::StockPeriod::of(mode, date);
        for (const stock::StockRow& r : runTask(stock::StockReport::load(on, session, period, clock->now()))) {
            if (r.product.id == id)
                return {r.opening, r.stockIn, r.stockOut, r.branchDeliveries, r.returned, r.adjusted, r.closing};
        }
        ADD_FAILURE() << "no row of " << id.toStdString() << " in " << period.label.toStdString();
        return {};
    }
    void expectViews(const std::vector<BookedView>& views) {
        for (const BookedView& v : views) {
            EXPECT_EQ(figures(v.id, v.viewer, v.mode, v.date), v.want)
                << v.what << " (" << stock::StockPeriod::of(v.mode, v.date).label.toStdString() << ')';
        }
    }

    // A product made in the product form by the administrator: a main row.
    QString formProduct(const QString& name, qint64 quantity) {
        ProductFormTexts texts;
        texts.name = name;
        texts.basePrice = QStringLiteral("1000.00");
        texts.quantity = QString::number(quantity);
        return runTask(ProductCatalogue(container).save(std::nullopt, texts, tick()));
    }

    // A till sale; the product sells at 1,000 a unit.
    void sell(const QString& id, qint64 quantity) {
        db::PriceTiersCompanion tier;
        tier.minQty = 1;
        tier.price = Money::fromWhole(1000);
        tier.isActive = true;
        runTask(db->insert(db->priceTiers(), db::PriceTiersCompanion::insert(QStringLiteral("t-") + id,
                                                                               QStringLiteral("b1"), id,
                                                                               QStringLiteral("Retail"), tier)));
        CartNotifier& cart = container.read(cartProvider);
        for (qint64 i = 0; i < quantity; ++i)
            runTask(cart.add(product(id), PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
        tick();
        const std::optional<CompletedSale> sale = runTask(CheckoutService(container).checkout(
            {.customerId = QStringLiteral("c-bea"), .customerName = QStringLiteral("Bea"),
             .paymentMethod = QStringLiteral("Cash")}));
        ASSERT_TRUE(sale.has_value());
    }

    // The branch's return of `quantity` of its row, sent pending by its till
    // and approved by the main branch at once.
    void branchReturn(const QString& copy, const QString& name, qint64 quantity) {
        const QDateTime now = tick();
        const QString order = QStringLiteral("ret-%1").arg(++orders_);
        storeOrder({.id = order, .number = QStringLiteral("RET-%1").arg(orders_), .createdAt = now,
                    .status = QStringLiteral("pending"), .isReturn = true, .branch = QStringLiteral("br1")});
        storeItem(order, copy, name, quantity);
        runTask(BranchOrderReviewService(container).updateStatus(order, QStringLiteral("completed"), {}, now));
    }

    // The branch br1's request of Rice (the main row `rice`), reserved at once;
    // its order's id.
    QString askForRice(const QString& rice, qint64 quantity) {
        signIn(test::anAdmin().branch(QStringLiteral("br1")));
        const std::optional<SubmittedBranchOrder> sent = runTask(BranchRequestService(container).submit(
            {{.name = QStringLiteral("Rice"), .productId = rice, .qty = quantity}}, QString(), tick()));
        signIn(test::anAdmin());
        if (!sent) ADD_FAILURE() << "the request was not sent";
        return sent ? sent->orderId : QString();
    }

    // The head office's Rice and Soap (100 each) and the branch's rows of
    // their names (10 and 20): "rice", "rice-br1", "soap", "soap-br1".
    void storeRiceAndSoapOfBothSides() {
        storeProduct({.id = QStringLiteral("rice"), .name = "Rice", .quantity = 100});
        storeProduct({.id = QStringLiteral("rice-br1"), .name = "Rice", .quantity = 10,
                      .branch = QStringLiteral("br1")});
        storeProduct({.id = QStringLiteral("soap"), .name = "Soap", .quantity = 100});
        storeProduct({.id = QStringLiteral("soap-br1"), .name = "Soap", .quantity = 20,
                      .branch = QStringLiteral("br1")});
    }

    // A completed request corrected to 6 units, a completed return to 5.
    void correctToSixAndFive(const QString& request, const QString& giveBack) {
        runTask(OrderCorrectionService(container).correct(request, {{lineOf(request), 6}}, tick()));
        runTask(OrderCorrectionService(container).correct(giveBack, {{lineOf(giveBack), 5}}, tick()));
    }

    // The id of an order's one line.
    QString lineOf(const QString& order) {
        const auto items = runTask(db->run([order](db::Executor& ex) {
            return ex.query(QStringLiteral("SELECT id FROM order_items WHERE order_id = ?1"), {order});
        }));
        if (items.size() != 1) {
            ADD_FAILURE() << "not one line in " << order.toStdString();
            return QString();
        }
        return db::readText(items.at(0).at(0));
    }

    // The server's rows (table key -> rows) brought by one synchronisation now.
    void download(std::map<QString, std::vector<nlohmann::ordered_json>> tables) {
        server.tables = std::move(tables);
        connectivity->setOnline(true);
        SyncNotifier& engine = container.read(syncProvider);
        ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
        runTask(engine.sync());
        ASSERT_EQ(engine.state().status, SyncStatus::done) << engine.state().error.value_or(QString()).toStdString();
        connectivity->setOnline(false);
        server.tables.clear();
    }

    static std::string iso(const QDateTime& t) {
        return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
    }

    int orders_ = 0;
};

using stock::StockPeriodMode;
constexpr BookingViewer kAdmin = BookingViewer::Admin;
constexpr BookingViewer kBranch = BookingViewer::Branch;

// A product made on 8 December with 30 and sold 5 of on the 10th, looked at
// on the 15th: it held nothing before the 8th (nor in November), its first
// 30 are the 8th's adjustment and December opens at 0. A product another
// device made on the 8th and sold 5 of on the 10th, downloaded on the 15th,
// shows the same: its first 30 count on the day the server says it was made,
// never on its last change nor on the day of the download.
TEST_P(StockBookingsTest, AProductHoldsNothingBeforeTheDayItWasMadeWhereverItWasMade) {
    struct Case {
        const char* name;
        std::function<QString(StockBookingsTest&)> make;  // gives the row's id, the clock on the 15th
        // 7, 8, 9, 10 and 15 December, November, December.
        BookedFigures days[5];
        BookedFigures november, december;
    };
    const Case cases[] = {
        {"made in the product form",
         [](StockBookingsTest& t) {
             t.at(8);
             const QString id = t.formProduct(QStringLiteral("Lamp"), 30);
             t.at(10);
             t.sell(id, 5);
             t.at(15);
             return id;
         },
         {kNothing, {0, 0, 0, 0, 0, 30, 30}, heldFlat(30), {30, 0, 5, 0, 0, 0, 25}, heldFlat(25)},
         kNothing,
         {0, 0, 5, 0, 0, 30, 25}},
        {"made on another device, downloaded on the 15th",
         [](StockBookingsTest& t) {
             using json = nlohmann::ordered_json;
             t.at(15);
             const QDateTime made = businessTime(bookingDec(8), 9), sold = businessTime(bookingDec(10), 11);
             t.download({{QStringLiteral("products"),
                          {json{{"id", "lamp-remote"}, {"business_id", "b1"}, {"name", "Lamp"}, {"quantity", 25},
                                {"base_price", 1000}, {"created_at", iso(made)}, {"updated_at", iso(sold)}}}},
                         {QStringLiteral("orders"),
                          {json{{"id", "sale-remote"}, {"business_id", "b1"}, {"order_number", "POS-remote"},
                                {"status", "completed"}, {"payment_status", "paid"}, {"created_at", iso(sold)},
                                {"updated_at", iso(sold)}}}},
                         {QStringLiteral("order_items"),
                          {json{{"id", "sale-remote-1"}, {"order_id", "sale-remote"}, {"product_id", "lamp-remote"},
                                {"product_name", "Lamp"}, {"quantity", 5}, {"unit_price", 1000}}}}});
             return QStringLiteral("lamp-remote");
         },
         {kNothing, {0, 0, 0, 0, 0, 30, 30}, heldFlat(30), {30, 0, 5, 0, 0, 0, 25}, heldFlat(25)},
         kNothing,
         {0, 0, 5, 0, 0, 30, 25}},
    };
    const int dayOf[] = {7, 8, 9, 10, 15};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = c.make(*this);
        if (HasFatalFailure()) return;
        ASSERT_EQ(product(id).quantity, 25);
        std::vector<BookedView> views;
        for (int i = 0; i < 5; ++i)
            views.push_back({"a day", id, kAdmin, StockPeriodMode::Day, bookingDec(dayOf[i]), c.days[i]});
        views.push_back({"November", id, kAdmin, StockPeriodMode::Month, QDate(2025, 11, 20), c.november});
        views.push_back({"December", id, kAdmin, StockPeriodMode::Month, bookingDec(15), c.december});
        expectViews(views);
    }
}

// A downloaded row's first stock counts on the other device's time, whatever
// this device's clock said at the download (which the download leaves as the
// row's creation time): a row made on 10 March 2099, later than this
// device's own clock, holds nothing on the 9th and its 30 from the 10th.
TEST_P(StockBookingsTest, ADownloadedRowsFirstStockCountsOnItsOwnDayWhateverThisDevicesClock) {
    using json = nlohmann::ordered_json;
    const QDate made(2099, 3, 10);
    clock->setNow(businessTime(made.addDays(5), 10));
    download({{QStringLiteral("products"),
               {json{{"id", "lamp-ahead"}, {"business_id", "b1"}, {"name", "Lamp"}, {"quantity", 30},
                     {"base_price", 1000}, {"updated_at", iso(businessTime(made, 9))}}}}});
    if (HasFatalFailure()) return;
    ASSERT_EQ(product(QStringLiteral("lamp-ahead")).quantity, 30);
    const QString id = QStringLiteral("lamp-ahead");
    expectViews({{"the day before", id, kAdmin, StockPeriodMode::Day, made.addDays(-1), kNothing},
                 {"the day it was made", id, kAdmin, StockPeriodMode::Day, made, {0, 0, 0, 0, 0, 30, 30}},
                 {"its month", id, kAdmin, StockPeriodMode::Month, made, {0, 0, 0, 0, 0, 30, 30}},
                 {"the month before", id, kAdmin, StockPeriodMode::Month, made.addMonths(-1), kNothing}});
}

// A branch gives back 3 Soap, approved on the 9th. The main row is removed
// (or, for Sponge, renamed "Sponge bar") on the 10th and a new row of the
// old name is made on the 11th with 40: the return stays on the row that
// took it back, and the new row shows no return on any day and nothing
// before the 11th.
TEST_P(StockBookingsTest, ANewRowOfAFormerNameHasNoneOfTheOldRowsReturns) {
    enum class Gone { Removed, Renamed };
    for (const Gone gone : {Gone::Removed, Gone::Renamed}) {
        const bool removed = gone == Gone::Removed;
        SCOPED_TRACE(removed ? "Soap removed" : "Sponge renamed");
        // (Each case a product of its own: the Soap of the one before is still there.)
        const QString name = removed ? QStringLiteral("Soap") : QStringLiteral("Sponge");
        const QString old = removed ? QStringLiteral("soap-removed") : QStringLiteral("sponge-renamed");
        const QString copy = old + QStringLiteral("-br1");
        at(1);
        storeProduct({.id = old, .name = name, .quantity = 100});
        storeProduct({.id = copy, .name = name, .quantity = 20, .branch = QStringLiteral("br1")});
        at(9);
        branchReturn(copy, name, 3);
        ASSERT_EQ(product(old).quantity, 103);
        at(10);
        if (removed) {
            runTask(ProductCatalogue(container).remove(old));
        } else {
            runTask(ProductCatalogue(container).rename(old, name + QStringLiteral(" bar"), QString(), tick()));
        }
        at(11);
        const QString fresh = formProduct(name, 40);
        at(15);
        std::vector<BookedView> views = {
            {"the new row before it was made", fresh, kAdmin, StockPeriodMode::Day, bookingDec(9), kNothing},
            {"the new row the day after the return", fresh, kAdmin, StockPeriodMode::Day, bookingDec(10), kNothing},
            {"the new row's first day", fresh, kAdmin, StockPeriodMode::Day, bookingDec(11), {0, 0, 0, 0, 0, 40, 40}},
            {"the new row today", fresh, kAdmin, StockPeriodMode::Day, bookingDec(15), heldFlat(40)},
            {"the new row's December", fresh, kAdmin, StockPeriodMode::Month, bookingDec(15), {0, 0, 0, 0, 0, 40, 40}},
            {"the branch's copy gives them back", copy, kBranch, StockPeriodMode::Day, bookingDec(9),
             {20, 0, 0, 0, 3, 0, 17}},
        };
        if (!removed) {
            views.push_back({"the old row takes them back", old, kAdmin, StockPeriodMode::Day, bookingDec(9),
                             {100, 0, 0, 0, 3, 0, 103}});
            views.push_back({"the old row on the day of the rename", old, kAdmin, StockPeriodMode::Day, bookingDec(10),
                             heldFlat(103)});
            views.push_back({"the old row on the new row's first day", old, kAdmin, StockPeriodMode::Day,
                             bookingDec(11), heldFlat(103)});
            views.push_back({"the old row's December", old, kAdmin, StockPeriodMode::Month, bookingDec(15),
                             {100, 0, 0, 0, 3, 0, 103}});
        }
        expectViews(views);
        // A removed row leaves the report; its record of the 9th keeps the return.
        const auto record = dayRecord(stock::stockDayId(QStringLiteral("b1"), std::nullopt, old,
                                                        QStringLiteral("2025-12-09")));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->returned, 3);
        EXPECT_EQ(record->adjustedStock, 0);
    }
}

// The main Soap, named "Soap bar" on the 10th, takes back 3 Soap from the
// branch on the 11th (the name it carried before) and is named "Soap" again
// on the 12th: the return stays on its day, and neither rename moves a unit.
TEST_P(StockBookingsTest, AReturnMadeUnderAnotherNameStaysWhenTheRowTakesItsNameBack) {
    storeProduct({.id = "soap", .name = "Soap", .quantity = 100});
    storeProduct({.id = "soap-br1", .name = "Soap", .quantity = 20, .branch = QStringLiteral("br1")});
    at(10);
    runTask(ProductCatalogue(container).rename(QStringLiteral("soap"), QStringLiteral("Soap bar"), QString(), tick()));
    at(11);
    branchReturn(QStringLiteral("soap-br1"), QStringLiteral("Soap"), 3);
    ASSERT_EQ(product(QStringLiteral("soap")).quantity, 103);
    ASSERT_EQ(product(QStringLiteral("soap-br1")).quantity, 17);
    at(12);
    runTask(ProductCatalogue(container).rename(QStringLiteral("soap"), QStringLiteral("Soap"), QString(), tick()));
    at(15);
    const QString main = QStringLiteral("soap"), copy = QStringLiteral("soap-br1");
    expectViews({
        {"named Soap bar", main, kAdmin, StockPeriodMode::Day, bookingDec(10), heldFlat(100)},
        {"takes the return back", main, kAdmin, StockPeriodMode::Day, bookingDec(11), {100, 0, 0, 0, 3, 0, 103}},
        {"named Soap again", main, kAdmin, StockPeriodMode::Day, bookingDec(12), heldFlat(103)},
        {"today", main, kAdmin, StockPeriodMode::Day, bookingDec(15), heldFlat(103)},
        {"December", main, kAdmin, StockPeriodMode::Month, bookingDec(15), {100, 0, 0, 0, 3, 0, 103}},
        {"the branch's copy gives them", copy, kBranch, StockPeriodMode::Day, bookingDec(11), {20, 0, 0, 0, 3, 0, 17}},
        {"the branch's copy on the 12th", copy, kBranch, StockPeriodMode::Day, bookingDec(12), heldFlat(17)},
        {"the branch's December", copy, kBranch, StockPeriodMode::Month, bookingDec(15), {20, 0, 0, 0, 3, 0, 17}},
    });
}

// A branch asks for 6 Rice on the 8th (reserved at once); 4 are approved on
// the 9th. Looked at on the 8th, then on the 10th: the 6 reserved leave the
// main row on the 8th, among its branch deliveries, and the 2 not sent come
// back there on the 9th; the branch holds its 10 until it receives the 4 on
// the 9th.
TEST_P(StockBookingsTest, ABranchRequestLeavesTheMainRowOnItsDayAndReachesTheBranchOnTheApprovals) {
    const QString main = QStringLiteral("rice"), copy = QStringLiteral("rice-br1");
    storeProduct({.id = main, .name = "Rice", .quantity = 100});
    storeProduct({.id = copy, .name = "Rice", .quantity = 10, .branch = QStringLiteral("br1")});
    at(8);
    const QString sent = askForRice(main, 6);
    ASSERT_EQ(product(main).quantity, 94);
    {
        SCOPED_TRACE("looked at on the 8th, pending");
        expectViews({
            {"the main row reserves 6", main, kAdmin, StockPeriodMode::Day, bookingDec(8), {100, 0, 0, 6, 0, 0, 94}},
            {"the branch before the approval", copy, kBranch, StockPeriodMode::Day, bookingDec(8), heldFlat(10)},
        });
    }
    at(9);
    runTask(BranchOrderReviewService(container).updateStatus(sent, QStringLiteral("completed"), {{lineOf(sent), 4}},
                                                             tick()));
    ASSERT_EQ(product(main).quantity, 96);
    ASSERT_EQ(product(copy).quantity, 14);
    at(10);
    SCOPED_TRACE("looked at on the 10th, approved");
    expectViews({
        {"the main row the day before", main, kAdmin, StockPeriodMode::Day, bookingDec(7), heldFlat(100)},
        {"the main row's goods leave on the request's day", main, kAdmin, StockPeriodMode::Day, bookingDec(8),
         {100, 0, 0, 6, 0, 0, 94}},
        {"the 2 not sent come back on the approval's day", main, kAdmin, StockPeriodMode::Day, bookingDec(9),
         {94, 0, 0, -2, 0, 0, 96}},
        {"the main row's December", main, kAdmin, StockPeriodMode::Month, bookingDec(10), {100, 0, 0, 4, 0, 0, 96}},
        {"the branch on the request's day", copy, kBranch, StockPeriodMode::Day, bookingDec(8), heldFlat(10)},
        {"the branch receives on the approval's day", copy, kBranch, StockPeriodMode::Day, bookingDec(9),
         {10, 4, 0, 0, 0, 0, 14}},
        {"the branch the day after", copy, kBranch, StockPeriodMode::Day, bookingDec(10), heldFlat(14)},
        {"the branch's December", copy, kBranch, StockPeriodMode::Month, bookingDec(10), {10, 4, 0, 0, 0, 0, 14}},
    });
}

// What another device did, downloaded days later, counts on the day it was
// done: a branch's request of 6 Rice of the 13th (downloaded on the 14th) and
// its approval on another head-office device on the 14th (downloaded on the
// 15th) give the head office's row the figures of both arriving together;
// another device's adjustment of Oil from 100 to 96 on the 13th, downloaded
// on the 15th, is the 13th's.
TEST_P(StockBookingsTest, AnotherDevicesChangesCountOnTheDayTheyWereMade) {
    using json = nlohmann::ordered_json;
    const QDateTime asked = businessTime(bookingDec(13), 10), approved = businessTime(bookingDec(14), 11);
    const auto productRow = [](const char* id, const char* name, qint64 quantity, const QDateTime& updated,
                               const char* branch = nullptr) {
        json row{{"id", id},       {"business_id", "b1"},
                 {"name", name},   {"quantity", quantity},
                 {"created_at", iso(kLongBefore)}, {"updated_at", iso(updated)}};
        row["branch_id"] = branch ? json(branch) : json(nullptr);
        return row;
    };
    const auto orderRows = [&](const char* id, bool isApproved) {
        const QDateTime updated = isApproved ? approved : asked;
        return std::map<QString, std::vector<json>>{
            {QStringLiteral("orders"),
             {json{{"id", id}, {"business_id", "b1"}, {"order_number", std::string("BORD-") + id},
                   {"status", isApproved ? "completed" : "pending"}, {"payment_status", "pending"},
                   {"is_return", 0}, {"stock_reserved", isApproved ? 0 : 1}, {"branch_id", "br1"},
                   {"created_at", iso(asked)}, {"updated_at", iso(updated)}}}},
            {QStringLiteral("order_items"),
             {json{{"id", std::string(id) + "-1"}, {"order_id", id}, {"product_id", std::string("rice-") + id},
                   {"product_name", "Rice"}, {"quantity", 6}, {"unit_price", 0}}}}};
    };
    struct Case {
        const char* name;
        const char* order;  // also names its rows: rice-<order>, rice-<order>-br1
        bool twoDownloads;
    };
    for (const Case c : {Case{"the request on the 14th, its approval on the 15th", "r1", true},
                         Case{"both on the 15th", "r2", false}}) {
        SCOPED_TRACE(c.name);
        const QString main = QStringLiteral("rice-%1").arg(QLatin1String(c.order));
        const QString copy = main + QStringLiteral("-br1");
        const std::string mainId = main.toStdString(), copyId = copy.toStdString();
        const std::string name = "Rice " + std::string(c.order);
        storeProduct({.id = main, .name = QString::fromStdString(name), .quantity = 100});
        storeProduct({.id = copy, .name = QString::fromStdString(name), .quantity = 10,
                      .branch = QStringLiteral("br1")});
        if (c.twoDownloads) {
            at(14);
            auto tables = orderRows(c.order, false);
            tables[QStringLiteral("products")] = {productRow(mainId.c_str(), name.c_str(), 94, asked)};
            download(tables);
            if (HasFatalFailure()) return;
            SCOPED_TRACE("on the 14th");
            expectViews({{"the reservation", main, kAdmin, StockPeriodMode::Day, bookingDec(13),
                          {100, 0, 0, 6, 0, 0, 94}},
                         {"the 14th", main, kAdmin, StockPeriodMode::Day, bookingDec(14), heldFlat(94)}});
        }
        at(15);
        auto tables = orderRows(c.order, true);
        tables[QStringLiteral("products")] = {productRow(mainId.c_str(), name.c_str(), 94, approved),
                                              productRow(copyId.c_str(), name.c_str(), 16, approved, "br1")};
        download(tables);
        if (HasFatalFailure()) return;
        ASSERT_EQ(product(main).quantity, 94);
        ASSERT_EQ(product(copy).quantity, 16);
        expectViews({
            {"the day before the request", main, kAdmin, StockPeriodMode::Day, bookingDec(12), heldFlat(100)},
            {"the request's day", main, kAdmin, StockPeriodMode::Day, bookingDec(13), {100, 0, 0, 6, 0, 0, 94}},
            {"the approval's day", main, kAdmin, StockPeriodMode::Day, bookingDec(14), heldFlat(94)},
            {"the download's day", main, kAdmin, StockPeriodMode::Day, bookingDec(15), heldFlat(94)},
            {"December", main, kAdmin, StockPeriodMode::Month, bookingDec(15), {100, 0, 0, 6, 0, 0, 94}},
            {"the branch on the request's day", copy, kBranch, StockPeriodMode::Day, bookingDec(13), heldFlat(10)},
            {"the branch receives on the approval's day", copy, kBranch, StockPeriodMode::Day, bookingDec(14),
             {10, 6, 0, 0, 0, 0, 16}},
            {"the branch on the download's day", copy, kBranch, StockPeriodMode::Day, bookingDec(15), heldFlat(16)},
        });
    }

    SCOPED_TRACE("Oil adjusted on another device on the 13th");
    storeProduct({.id = "oil", .name = "Oil", .quantity = 100});
    at(15);
    download({{QStringLiteral("products"), {productRow("oil", "Oil", 96, businessTime(bookingDec(13), 16))}}});
    if (HasFatalFailure()) return;
    const QString oil = QStringLiteral("oil");
    expectViews({
        {"the day before", oil, kAdmin, StockPeriodMode::Day, bookingDec(12), heldFlat(100)},
        {"the adjustment's day", oil, kAdmin, StockPeriodMode::Day, bookingDec(13), {100, 0, 0, 0, 0, -4, 96}},
        {"the day after", oil, kAdmin, StockPeriodMode::Day, bookingDec(14), heldFlat(96)},
        {"the download's day", oil, kAdmin, StockPeriodMode::Day, bookingDec(15), heldFlat(96)},
        {"December", oil, kAdmin, StockPeriodMode::Month, bookingDec(15), {100, 0, 0, 0, 0, -4, 96}},
    });
}

// --- Documents written on another device, downloaded beside other changes ---

using json = nlohmann::ordered_json;

// A product row as the server sends it.
json serverProduct(const QString& id, const QString& name, qint64 quantity, const QDateTime& updated,
                   const std::optional<QString>& branch = std::nullopt) {
    json row{{"id", id.toStdString()},  {"business_id", "b1"},
             {"name", name.toStdString()}, {"quantity", quantity},
             {"created_at", StockBookingsTest::iso(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC))},
             {"updated_at", StockBookingsTest::iso(updated)}};
    row["branch_id"] = branch ? json(branch->toStdString()) : json(nullptr);
    return row;
}

// A branch order of br1 as the server sends it, with its one line.
struct ServerOrder {
    QString id;
    bool isReturn = false;
    QString status = QStringLiteral("completed");
    bool reserved = false;
    QDateTime asked, reviewed;
    QString productId, lineName;
    qint64 quantity = 0;
};
void addOrder(std::map<QString, std::vector<json>>& tables, const ServerOrder& o) {
    const std::string number = (o.isReturn ? "RET-" : "BORD-") + o.id.toStdString();
    tables[QStringLiteral("orders")].push_back(
        json{{"id", o.id.toStdString()}, {"business_id", "b1"}, {"order_number", number},
             {"status", o.status.toStdString()}, {"payment_status", "pending"}, {"is_return", o.isReturn ? 1 : 0},
             {"stock_reserved", o.reserved ? 1 : 0}, {"branch_id", "br1"},
             {"created_at", StockBookingsTest::iso(o.asked)}, {"updated_at", StockBookingsTest::iso(o.reviewed)}});
    tables[QStringLiteral("order_items")].push_back(
        json{{"id", o.id.toStdString() + "-1"}, {"order_id", o.id.toStdString()},
             {"product_id", o.productId.toStdString()}, {"product_name", o.lineName.toStdString()},
             {"quantity", o.quantity}, {"unit_price", 0}});
}

// Another device's approvals and returns arrive in one answer with other
// changes of the same and other rows; each document books what this device
// would have booked had it written it (the rows its review moves, on its own
// days), and only what no document explains is a row's adjustment, on that
// row's own day. The rows beside them sort before the document's rows, so
// that no booking may follow the order of ids or which rows rose together.
TEST_P(StockBookingsTest, AnotherDevicesBranchOrdersCountOnTheirRowsWhateverElseTheAnswerBrings) {
    struct Case {
        const char* name;
        std::function<void(std::map<QString, std::vector<json>>&, const QString& soap, const QString& copy,
                           const QString& oil)>
            answer;
        std::vector<std::tuple<const char*, int /*0 soap, 1 copy, 2 oil*/, int /*day*/, BookedFigures>> views;
        bool oilAtBranch = false;
    };
    const auto t = [](int day, int hour) { return businessTime(bookingDec(day), hour); };
    const std::vector<Case> cases = {
        {"a return of the 14th and the head office's Oil +5 of the 14th",
         [&](auto& tables, const QString& soap, const QString& copy, const QString& oil) {
             addOrder(tables, {.id = QStringLiteral("ret-a"), .isReturn = true, .asked = t(14, 9),
                               .reviewed = t(14, 11), .productId = copy, .lineName = QStringLiteral("Soap a"),
                               .quantity = 3});
             tables[QStringLiteral("products")] = {serverProduct(oil, QStringLiteral("Oil a"), 105, t(14, 12)),
                                                   serverProduct(soap, QStringLiteral("Soap a"), 103, t(14, 11)),
                                                   serverProduct(copy, QStringLiteral("Soap a"), 17, t(14, 11),
                                                                 QStringLiteral("br1"))};
         },
         {{"the main Soap takes the return back", 0, 14, {100, 0, 0, 0, 3, 0, 103}},
          {"the branch's Soap gives it", 1, 14, {20, 0, 0, 0, 3, 0, 17}},
          {"Oil's own adjustment", 2, 14, {100, 0, 0, 0, 0, 5, 105}}}},
        {"a request of the 13th approved on the 14th and the branch's Oil +4",
         [&](auto& tables, const QString& soap, const QString& copy, const QString& oil) {
             addOrder(tables, {.id = QStringLiteral("bord-b"), .asked = t(13, 9), .reviewed = t(14, 11),
                               .productId = soap, .lineName = QStringLiteral("Soap b"), .quantity = 6});
             tables[QStringLiteral("products")] = {
                 serverProduct(oil, QStringLiteral("Oil b"), 14, t(14, 12), QStringLiteral("br1")),
                 serverProduct(soap, QStringLiteral("Soap b"), 94, t(14, 11)),
                 serverProduct(copy, QStringLiteral("Soap b"), 26, t(14, 11), QStringLiteral("br1"))};
         },
         {{"the main Soap's goods leave as the branch asked", 0, 13, {100, 0, 0, 6, 0, 0, 94}},
          {"the main Soap on the approval's day", 0, 14, heldFlat(94)},
          {"the branch's Soap receives them", 1, 14, {20, 6, 0, 0, 0, 0, 26}},
          {"the branch's Oil's own adjustment", 2, 14, {10, 0, 0, 0, 0, 4, 14}}},
         true},
        {"a return approved on the 13th and that device's sale of 2 Soap on the 14th",
         [&](auto& tables, const QString& soap, const QString& copy, const QString&) {
             addOrder(tables, {.id = QStringLiteral("ret-c"), .isReturn = true, .asked = t(13, 9),
                               .reviewed = t(13, 10), .productId = copy, .lineName = QStringLiteral("Soap c"),
                               .quantity = 3});
             tables[QStringLiteral("orders")].push_back(
                 json{{"id", "sale-c"}, {"business_id", "b1"}, {"order_number", "POS-c"}, {"status", "completed"},
                      {"payment_status", "paid"}, {"created_at", iso(t(14, 9))}, {"updated_at", iso(t(14, 9))}});
             tables[QStringLiteral("order_items")].push_back(
                 json{{"id", "sale-c-1"}, {"order_id", "sale-c"}, {"product_id", soap.toStdString()},
                      {"product_name", "Soap c"}, {"quantity", 2}, {"unit_price", 1000}});
             tables[QStringLiteral("products")] = {serverProduct(soap, QStringLiteral("Soap c"), 101, t(14, 9)),
                                                   serverProduct(copy, QStringLiteral("Soap c"), 17, t(13, 10),
                                                                 QStringLiteral("br1"))};
         },
         {{"the return on its day", 0, 13, {100, 0, 0, 0, 3, 0, 103}},
          {"the sale on its day", 0, 14, {103, 0, 2, 0, 0, 0, 101}},
          {"the branch gives on the return's day", 1, 13, {20, 0, 0, 0, 3, 0, 17}}}},
        {"a request approved on the 14th and the branch's Soap -1 of the 15th",
         [&](auto& tables, const QString& soap, const QString& copy, const QString&) {
             addOrder(tables, {.id = QStringLiteral("bord-d"), .asked = t(13, 9), .reviewed = t(14, 11),
                               .productId = soap, .lineName = QStringLiteral("Soap d"), .quantity = 6});
             tables[QStringLiteral("products")] = {serverProduct(soap, QStringLiteral("Soap d"), 94, t(14, 11)),
                                                   serverProduct(copy, QStringLiteral("Soap d"), 25, t(15, 10),
                                                                 QStringLiteral("br1"))};
         },
         {{"the branch receives on the approval's day", 1, 14, {20, 6, 0, 0, 0, 0, 26}},
          {"the branch's own change the day after", 1, 15, {26, 0, 0, 0, 0, -1, 25}}}},
    };
    char letter = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString suffix = QString(QLatin1Char(letter++));
        // (Oil's ids sort before Soap's.)
        const QString soap = QStringLiteral("s-soap-") + suffix, copy = soap + QStringLiteral("-br1"),
                      oil = QStringLiteral("a-oil-") + suffix;
        at(10);
        storeProduct({.id = soap, .name = QStringLiteral("Soap ") + suffix, .quantity = 100});
        storeProduct({.id = copy, .name = QStringLiteral("Soap ") + suffix, .quantity = 20,
                      .branch = QStringLiteral("br1")});
        if (c.oilAtBranch) {
            storeProduct({.id = oil, .name = QStringLiteral("Oil ") + suffix, .quantity = 10,
                          .branch = QStringLiteral("br1")});
        } else {
            storeProduct({.id = oil, .name = QStringLiteral("Oil ") + suffix, .quantity = 100});
        }
        at(16);
        std::map<QString, std::vector<json>> tables;
        c.answer(tables, soap, copy, oil);
        download(tables);
        if (HasFatalFailure()) return;
        std::vector<BookedView> views;
        for (const auto& [what, row, day, want] : c.views) {
            const QString id = row == 0 ? soap : row == 1 ? copy : oil;
            const bool branchRow = row == 1 || (row == 2 && c.oilAtBranch);
            views.push_back({what, id, branchRow ? kBranch : kAdmin, StockPeriodMode::Day, bookingDec(day), want});
        }
        expectViews(views);
    }
}

// What a request reserved leaves on the day it asked, shown among the branch
// deliveries from then on; what an approval gives beyond the reservation, and
// every unit of a request that reserved nothing, leaves on the approval's
// day. The branch asks for 4 Rice on the 10th (reserved), approved with 6 on
// the 12th; another device's request of 6 Soap of the 10th, made without a
// reservation, is approved here on the 12th.
TEST_P(StockBookingsTest, GoodsBeyondAReservationLeaveOnTheApprovalsDay) {
    const QString rice = QStringLiteral("rice"), riceCopy = QStringLiteral("rice-br1");
    const QString soap = QStringLiteral("soap"), soapCopy = QStringLiteral("soap-br1");
    storeProduct({.id = rice, .name = "Rice", .quantity = 100});
    storeProduct({.id = riceCopy, .name = "Rice", .quantity = 10, .branch = QStringLiteral("br1")});
    storeProduct({.id = soap, .name = "Soap", .quantity = 100});
    at(10);
    const QString sent = askForRice(rice, 4);
    std::map<QString, std::vector<json>> tables;
    addOrder(tables, {.id = QStringLiteral("bord-soap"), .status = QStringLiteral("pending"), .reserved = false,
                      .asked = businessTime(bookingDec(10), 11), .reviewed = businessTime(bookingDec(10), 11),
                      .productId = soap, .lineName = QStringLiteral("Soap"), .quantity = 6});
    download(tables);
    if (HasFatalFailure()) return;
    {
        SCOPED_TRACE("pending, looked at on the 10th");
        expectViews({
            {"the reservation among the deliveries", rice, kAdmin, StockPeriodMode::Day, bookingDec(10),
             {100, 0, 0, 4, 0, 0, 96}},
            {"December so far", rice, kAdmin, StockPeriodMode::Month, bookingDec(10), {100, 0, 0, 4, 0, 0, 96}},
            {"nothing reserved of Soap", soap, kAdmin, StockPeriodMode::Day, bookingDec(10), heldFlat(100)},
        });
    }
    at(12);
    runTask(BranchOrderReviewService(container).updateStatus(sent, QStringLiteral("completed"), {{lineOf(sent), 6}},
                                                             tick()));
    runTask(BranchOrderReviewService(container).updateStatus(QStringLiteral("bord-soap"), QStringLiteral("completed"),
                                                             {}, tick()));
    ASSERT_EQ(product(rice).quantity, 94);
    ASSERT_EQ(product(soap).quantity, 94);
    at(13);
    expectViews({
        {"the 4 reserved leave as asked", rice, kAdmin, StockPeriodMode::Day, bookingDec(10), {100, 0, 0, 4, 0, 0, 96}},
        {"the day between", rice, kAdmin, StockPeriodMode::Day, bookingDec(11), heldFlat(96)},
        {"the 2 more leave with the approval", rice, kAdmin, StockPeriodMode::Day, bookingDec(12),
         {96, 0, 0, 2, 0, 0, 94}},
        {"Rice's December", rice, kAdmin, StockPeriodMode::Month, bookingDec(13), {100, 0, 0, 6, 0, 0, 94}},
        {"the branch receives 6", riceCopy, kBranch, StockPeriodMode::Day, bookingDec(12), {10, 6, 0, 0, 0, 0, 16}},
        {"Soap on the day it was asked", soap, kAdmin, StockPeriodMode::Day, bookingDec(10), heldFlat(100)},
        {"Soap the day after", soap, kAdmin, StockPeriodMode::Day, bookingDec(11), heldFlat(100)},
        {"Soap leaves with the approval", soap, kAdmin, StockPeriodMode::Day, bookingDec(12), {100, 0, 0, 6, 0, 0, 94}},
    });
}

// A completed order corrected afterwards moves its difference on both rows,
// each in its own column, on the day of the correction: 4 Rice approved on the
// 11th corrected to 6 on the 14th; a return of 3 Soap approved on the 11th
// corrected to 5 on the 14th.
TEST_P(StockBookingsTest, ACorrectionMovesItsDifferenceOnBothRowsOnItsDay) {
    const QString rice = QStringLiteral("rice"), riceCopy = QStringLiteral("rice-br1");
    const QString soap = QStringLiteral("soap"), soapCopy = QStringLiteral("soap-br1");
    storeRiceAndSoapOfBothSides();
    at(10);
    const QString sent = askForRice(rice, 4);
    at(11);
    runTask(BranchOrderReviewService(container).updateStatus(sent, QStringLiteral("completed"), {}, tick()));
    branchReturn(soapCopy, QStringLiteral("Soap"), 3);
    const QString returned = QStringLiteral("ret-1");
    at(14);
    correctToSixAndFive(sent, returned);
    ASSERT_EQ(product(rice).quantity, 94);
    ASSERT_EQ(product(riceCopy).quantity, 16);
    ASSERT_EQ(product(soap).quantity, 105);
    ASSERT_EQ(product(soapCopy).quantity, 15);
    at(15);
    expectViews({
        {"Rice reserved as asked", rice, kAdmin, StockPeriodMode::Day, bookingDec(10), {100, 0, 0, 4, 0, 0, 96}},
        {"Rice until the correction", rice, kAdmin, StockPeriodMode::Day, bookingDec(13), heldFlat(96)},
        {"Rice's 2 more on the correction's day", rice, kAdmin, StockPeriodMode::Day, bookingDec(14),
         {96, 0, 0, 2, 0, 0, 94}},
        {"the branch receives 4 with the approval", riceCopy, kBranch, StockPeriodMode::Day, bookingDec(11),
         {10, 4, 0, 0, 0, 0, 14}},
        {"the branch's Rice until the correction", riceCopy, kBranch, StockPeriodMode::Day, bookingDec(13),
         heldFlat(14)},
        {"the branch's 2 more on the correction's day", riceCopy, kBranch, StockPeriodMode::Day, bookingDec(14),
         {14, 2, 0, 0, 0, 0, 16}},
        {"Soap takes 3 back", soap, kAdmin, StockPeriodMode::Day, bookingDec(11), {100, 0, 0, 0, 3, 0, 103}},
        {"Soap until the correction", soap, kAdmin, StockPeriodMode::Day, bookingDec(13), heldFlat(103)},
        {"Soap's 2 more on the correction's day", soap, kAdmin, StockPeriodMode::Day, bookingDec(14),
         {103, 0, 0, 0, 2, 0, 105}},
        {"the branch gives 3", soapCopy, kBranch, StockPeriodMode::Day, bookingDec(11), {20, 0, 0, 0, 3, 0, 17}},
        {"the branch's Soap until the correction", soapCopy, kBranch, StockPeriodMode::Day, bookingDec(13),
         heldFlat(17)},
        {"the branch gives 2 more on the correction's day", soapCopy, kBranch, StockPeriodMode::Day, bookingDec(14),
         {17, 0, 0, 0, 2, 0, 15}},
    });
}

// A return's goods go to the main row of the name its line carries, whatever
// the branch's row is called by the time of the approval: the branch returns
// 3 Soap on the 9th, names its row "Soap (town)" on the 10th, and the return
// is approved on the 11th; also where the main row was named "Soap bar" on
// the 8th (the row that carried "Soap" last among the main rows, though the
// branch's carried it since).
TEST_P(StockBookingsTest, AReturnReachesTheMainRowOfItsNameAfterTheBranchRowsRename) {
    for (const bool mainRenamed : {false, true}) {
        SCOPED_TRACE(mainRenamed ? "the main row named Soap bar before" : "the main row named Soap");
        const QString suffix = mainRenamed ? QStringLiteral("-b") : QStringLiteral("-a");
        const QString soap = QStringLiteral("soap") + suffix, copy = soap + QStringLiteral("-br1");
        const QString order = QStringLiteral("ret-town") + suffix;
        storeProduct({.id = soap, .name = "Soap", .quantity = 100});
        storeProduct({.id = copy, .name = "Soap", .quantity = 20, .branch = QStringLiteral("br1")});
        at(8);
        if (mainRenamed)
            runTask(ProductCatalogue(container).rename(soap, QStringLiteral("Soap bar"), QString(), tick()));
        at(9);
        storeOrder({.id = order, .number = QStringLiteral("RET-") + order, .createdAt = tick(), .status = "pending",
                    .isReturn = true, .branch = QStringLiteral("br1")});
        storeItem(order, copy, "Soap", 3);
        at(10);
        runTask(ProductCatalogue(container).rename(copy, QStringLiteral("Soap (town)"), QString(), tick()));
        at(11);
        runTask(BranchOrderReviewService(container).updateStatus(order, QStringLiteral("completed"), {}, tick()));
        EXPECT_EQ(product(soap).quantity, 103);
        EXPECT_EQ(product(copy).quantity, 17);
        at(12);
        expectViews({
            {"the main Soap takes the return back", soap, kAdmin, StockPeriodMode::Day, bookingDec(11),
             {100, 0, 0, 0, 3, 0, 103}},
            {"the branch's row gives it", copy, kBranch, StockPeriodMode::Day, bookingDec(11),
             {20, 0, 0, 0, 3, 0, 17}},
        });
        // (The next case's rows carry the same names: these leave.)
        runTask(ProductCatalogue(container).remove(soap));
        runTask(ProductCatalogue(container).remove(copy));
    }
}

// The sync button writes the server's copy over this device's own: a copy
// older than this device's last change of the row counts on the day it is
// written here, never on the other device's day, so that no day closes at a
// stock the row never held. Here the stock of Oil is set from 100 to 90 on
// the 14th (and sent); another device set it to 95 on the 13th; the ordinary
// synchronisation keeps 90, the sync button on the 15th writes 95.
TEST_P(StockBookingsTest, AnOlderCopyCountsOnTheDayItIsWrittenHere) {
    const QString oil = QStringLiteral("oil");
    storeProduct({.id = oil, .name = "Oil", .quantity = 100});
    at(14);
    runTask(stock::StockAdjustment(container).apply(product(oil), stock::AdjustMode::Set, 90, tick()));
    download({});
    if (HasFatalFailure()) return;
    at(15);
    const std::map<QString, std::vector<json>> older = {
        {QStringLiteral("products"),
         {serverProduct(oil, QStringLiteral("Oil"), 95, businessTime(bookingDec(13), 16))}}};
    download(older);
    if (HasFatalFailure()) return;
    ASSERT_EQ(product(oil).quantity, 90);
    server.tables = older;
    connectivity->setOnline(true);
    SyncNotifier& engine = container.read(syncProvider);
    ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
    runTask(engine.fullSync());
    ASSERT_EQ(engine.state().status, SyncStatus::done);
    connectivity->setOnline(false);
    server.tables.clear();
    ASSERT_EQ(product(oil).quantity, 95);
    at(16);
    expectViews({
        {"the other device's day", oil, kAdmin, StockPeriodMode::Day, bookingDec(13), heldFlat(100)},
        {"this device's change", oil, kAdmin, StockPeriodMode::Day, bookingDec(14), {100, 0, 0, 0, 0, -10, 90}},
        {"the day the older copy is written", oil, kAdmin, StockPeriodMode::Day, bookingDec(15),
         {90, 0, 0, 0, 0, 5, 95}},
        {"December", oil, kAdmin, StockPeriodMode::Month, bookingDec(16), {100, 0, 0, 0, 0, -5, 95}},
    });
}

// An invoice deleted from the list of invoices leaves its goods out of stock:
// they left on the invoice's day, and stay out from then on, as a change of
// that day; one deleted from the ledger gives them back on the day of the
// deletion (until then they were out). Here 3 Oil are invoiced on the 10th, 2 sold at the
// till on the 12th, the invoice deleted from the list on the 14th; 4 Rice
// are invoiced on the 10th and deleted from the ledger on the 14th.
TEST_P(StockBookingsTest, AnInvoiceDeletedFromTheListKeepsItsGoodsOutFromItsDay) {
    const QString oil = QStringLiteral("oil"), rice = QStringLiteral("rice");
    storeProduct({.id = oil, .name = "Oil", .quantity = 100});
    storeProduct({.id = rice, .name = "Rice", .quantity = 50});
    at(10);
    const auto invoice = [&](const QString& id, const QString& name, qint64 quantity) {
        sales::InvoiceRequest request;
        request.customerId = QStringLiteral("c-bea");
        request.issueDate = clock->now().date();
        request.dueDate = request.issueDate.addDays(14);
        request.paymentMethod = QStringLiteral("Cash");
        request.lines.push_back(sales::InvoiceLineInput{.productId = id, .description = name, .quantity = quantity,
                                                        .unitPrice = Money::fromWhole(1000)});
        request.now = tick();
        return runTask(sales::InvoiceService(container).save(request)).invoiceId;
    };
    const QString oils = invoice(oil, QStringLiteral("Oil"), 3);
    const QString rices = invoice(rice, QStringLiteral("Rice"), 4);
    at(12);
    sell(oil, 2);
    at(14);
    runTask(sales::InvoiceRecords(container).deleteInvoice(oils, tick()));
    runTask(finance::LedgerCorrections(container).deleteInvoice(rices, tick()));
    ASSERT_EQ(product(oil).quantity, 95);
    ASSERT_EQ(product(rice).quantity, 50);
    at(15);
    expectViews({
        {"Oil's 3 left on the invoice's day", oil, kAdmin, StockPeriodMode::Day, bookingDec(10),
         {100, 0, 0, 0, 0, -3, 97}},
        {"and stayed out", oil, kAdmin, StockPeriodMode::Day, bookingDec(11), heldFlat(97)},
        {"the till's sale", oil, kAdmin, StockPeriodMode::Day, bookingDec(12), {97, 0, 2, 0, 0, 0, 95}},
        {"the deletion's day", oil, kAdmin, StockPeriodMode::Day, bookingDec(14), heldFlat(95)},
        {"December", oil, kAdmin, StockPeriodMode::Month, bookingDec(15), {100, 0, 2, 0, 0, -3, 95}},
        {"Rice's invoice no longer counts", rice, kAdmin, StockPeriodMode::Day, bookingDec(10),
         {50, 0, 0, 0, 0, -4, 46}},
        {"Rice out until the deletion", rice, kAdmin, StockPeriodMode::Day, bookingDec(13), heldFlat(46)},
        {"Rice's 4 back with the deletion", rice, kAdmin, StockPeriodMode::Day, bookingDec(14),
         {46, 0, 0, 0, 0, 4, 50}},
        {"Rice in December", rice, kAdmin, StockPeriodMode::Month, bookingDec(15), heldFlat(50)},
    });
}

// A completed order corrected after renames moves the two rows its approval
// moved, never rows found by their names again: the branch's Rice is named
// "Rice (town)" after its request was approved, and the main Soap "Soap bar"
// after the branch's return reached it, a new main "Soap" made since.
TEST_P(StockBookingsTest, ACorrectionMovesTheRowsItsApprovalMoved) {
    const QString rice = QStringLiteral("rice"), riceCopy = QStringLiteral("rice-br1");
    const QString soap = QStringLiteral("soap"), soapCopy = QStringLiteral("soap-br1");
    storeRiceAndSoapOfBothSides();
    at(10);
    const QString sent = askForRice(rice, 4);
    runTask(BranchOrderReviewService(container).updateStatus(sent, QStringLiteral("completed"), {}, tick()));
    branchReturn(soapCopy, QStringLiteral("Soap"), 3);
    const QString returned = QStringLiteral("ret-1");
    at(11);
    runTask(ProductCatalogue(container).rename(riceCopy, QStringLiteral("Rice (town)"), QString(), tick()));
    runTask(ProductCatalogue(container).rename(soap, QStringLiteral("Soap bar"), QString(), tick()));
    const QString newSoap = formProduct(QStringLiteral("Soap"), 40);
    at(12);
    correctToSixAndFive(sent, returned);
    EXPECT_EQ(product(rice).quantity, 94);
    EXPECT_EQ(product(riceCopy).quantity, 16);
    EXPECT_EQ(product(soap).quantity, 105);
    EXPECT_EQ(product(soapCopy).quantity, 15);
    EXPECT_EQ(product(newSoap).quantity, 40);
    at(13);
    expectViews({
        {"the branch's Rice takes 2 more", riceCopy, kBranch, StockPeriodMode::Day, bookingDec(12),
         {14, 2, 0, 0, 0, 0, 16}},
        {"the main Soap takes 2 more back", soap, kAdmin, StockPeriodMode::Day, bookingDec(12),
         {103, 0, 0, 0, 2, 0, 105}},
        {"the new Soap takes none", newSoap, kAdmin, StockPeriodMode::Day, bookingDec(12), heldFlat(40)},
    });
}

// Another device's supplier receipt of 12 Beans on the 10th, downloaded on the
// 14th with the row it filled: the goods came in on the 10th, the day the
// server says the receipt was made, whatever this device's clock says.
TEST_P(StockBookingsTest, ADownloadedSupplierReceiptCountsOnTheDayItWasMade) {
    using json = nlohmann::ordered_json;
    const QString beans = QStringLiteral("beans");
    storeProduct({.id = beans, .name = "Beans", .quantity = 20});
    const QDateTime made = businessTime(bookingDec(10), 9);
    at(14);
    download({{QStringLiteral("suppliers"), {json{{"id", "sup-1"}, {"business_id", "b1"}, {"name", "Farm"}}}},
              {QStringLiteral("supplier_invoices"),
               {json{{"id", "si-1"}, {"business_id", "b1"}, {"supplier_id", "sup-1"}, {"invoice_number", "F-1"},
                     {"invoice_date", "2025-12-10"}, {"total_amount", 6000}, {"paid_amount", 0},
                     {"status", "unpaid"}, {"created_at", iso(made)}, {"updated_at", iso(made)}}}},
              {QStringLiteral("supplier_invoice_items"),
               {json{{"id", "sii-1"}, {"supplier_invoice_id", "si-1"}, {"product_id", "beans"},
                     {"product_name", "Beans"}, {"quantity", 12}, {"unit_cost", 500}, {"total_cost", 6000}}}},
              {QStringLiteral("products"), {serverProduct(beans, QStringLiteral("Beans"), 32, made)}}});
    if (HasFatalFailure()) return;
    ASSERT_EQ(product(beans).quantity, 32);
    at(15);
    expectViews({
        {"the receipt's day", beans, kAdmin, StockPeriodMode::Day, bookingDec(10), {20, 12, 0, 0, 0, 0, 32}},
        {"the day it came here", beans, kAdmin, StockPeriodMode::Day, bookingDec(14), heldFlat(32)},
    });
}

// Another till's sale of 4 Soap on the 10th, downloaded with the row it
// lowered; the till counts 2 more on the 12th; on the 13th the server sends
// the sale's line alone, recounted to 5 (or to 3), the row as it was. The
// row held what it held every day: the sale's day shows the recount and its
// giving back, and no day after it changes.
TEST_P(StockBookingsTest, ASalesLinesRecountedAloneChangeNoDaysStock) {
    struct Case {
        const char* name;
        qint64 recounted;
        BookedFigures saleDay;
    };
    const std::vector<Case> cases = {
        {"one more", 5, {100, 0, 5, 0, 0, 1, 96}},
        {"one fewer", 3, {100, 0, 3, 0, 0, -1, 96}},
    };
    char letter = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix(1, letter++);
        const QString soap = QStringLiteral("soap-") + QString::fromStdString(suffix);
        const std::string sale = "sale-" + suffix, line = sale + "-1";
        at(9);
        storeProduct({.id = soap, .name = QStringLiteral("Soap ") + QString::fromStdString(suffix), .quantity = 100});
        at(10, 12);
        const QDateTime sold = businessTime(bookingDec(10), 9);
        const json item{{"id", line}, {"order_id", sale}, {"product_id", soap.toStdString()},
                        {"product_name", "Soap"}, {"quantity", 4}, {"unit_price", 1000}};
        download({{QStringLiteral("orders"),
                   {json{{"id", sale}, {"business_id", "b1"}, {"order_number", "POS-" + sale}, {"status", "completed"},
                         {"payment_status", "paid"}, {"created_at", iso(sold)}, {"updated_at", iso(sold)}}}},
                  {QStringLiteral("order_items"), {item}},
                  {QStringLiteral("products"), {serverProduct(soap, QStringLiteral("Soap"), 96, sold)}}});
        if (HasFatalFailure()) return;
        at(12);
        runTask(stock::StockAdjustment(container).apply(product(soap), stock::AdjustMode::Add, 2, tick()));
        at(13);
        json recounted = item;
        recounted["quantity"] = c.recounted;
        download({{QStringLiteral("order_items"), {recounted}}});
        if (HasFatalFailure()) return;
        ASSERT_EQ(product(soap).quantity, 98);
        at(14);
        expectViews({
            {"the sale's day", soap, kAdmin, StockPeriodMode::Day, bookingDec(10), c.saleDay},
            {"the day after", soap, kAdmin, StockPeriodMode::Day, bookingDec(11), heldFlat(96)},
            {"the till's count", soap, kAdmin, StockPeriodMode::Day, bookingDec(12), {96, 0, 0, 0, 0, 2, 98}},
            {"the recount's day", soap, kAdmin, StockPeriodMode::Day, bookingDec(13), heldFlat(98)},
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, StockBookingsTest, ::testing::ValuesIn(test::kStockZones), test::CaseName());

// A shop's week on three devices that share one server, then a fourth: the
// head office's till (this test's device), the head office's office computer
// and the branch's till, each with a file of its own, synchronising now and
// then (the office not at all for three days); at the end a new till signs
// in and downloads it all. Every device shows the week as worked out by hand
// here, every day and the month, at the head office and at the branch.
//
//   Rice 100, Soap 50 at the head office; the branch's Rice 10.
//   Mon  8  the till sells 3 Rice                          Rice 97
//   Tue  9  the office receives 20 Soap                    Soap 70
//           the branch asks for 5 Rice (set aside)         Rice 92
//   Wed 10  the till approves 4 of them (1 comes back)     Rice 93, branch 14
//   Thu 11  the office, offline, invoices 2 Soap           Soap 68
//   Fri 12  the branch returns 2 Rice (pending)
//   Sat 13  the office approves the return                 Rice 95, branch 12
//   Sun 14  the till counts Soap: 60                       Soap 60
class ShopWeekRoadTest : public StockBookingsTest {
protected:
    struct Device {
        QString name;
        std::shared_ptr<db::AppDatabase> db;
        std::shared_ptr<Connectivity> online;
        std::unique_ptr<ProviderContainer> container;
    };

    void TearDown() override {
        for (std::unique_ptr<Device>& device : devices_) {
            if (device->container && device->container->exists(syncProvider)) {
                SyncNotifier& engine = device->container->read(syncProvider);
                test::waitUntil([&] { return !engine.isBusy(); });
            }
            device->container.reset();
            device->db.reset();
        }
        StockBookingsTest::TearDown();
    }

    // Another device of the shop, with its own file, signed in as `session`.
    Device& another(const QString& name, const AppSession& session) {
        auto device = std::make_unique<Device>();
        device->name = name;
        device->db = std::make_shared<db::AppDatabase>(
            db::DatabaseConnection::forFile(documentsPath() + QStringLiteral("/%1.sqlite").arg(name)));
        device->online = std::make_shared<Connectivity>();
        device->container = std::make_unique<ProviderContainer>();
        ProviderContainer& c = *device->container;
        c.overrideWith(db::dbProvider, device->db);
        c.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
        c.overrideWith(apiClientProvider, api);
        c.overrideWith(isOnlineProvider, device->online);
        c.overrideWith(clockProvider, std::shared_ptr<Clock>(clock));
        SessionNotifier& notifier = c.read(sessionNotifierProvider);
        EXPECT_TRUE(test::waitUntil([&] { return !notifier.isLoading(); }));
        runTask(notifier.save(session));
        devices_.push_back(std::move(device));
        return *devices_.back();
    }

    // One synchronisation of a device: online for it alone.
    void synchronise(ProviderContainer& c, Connectivity& online, const char* who) {
        SCOPED_TRACE(who);
        online.setOnline(true);
        SyncNotifier& engine = c.read(syncProvider);
        ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
        runTask(engine.sync());
        EXPECT_EQ(engine.state().status, SyncStatus::done) << engine.state().error.value_or(QString()).toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
        online.setOnline(false);
    }
    void synchronise(Device& device) { synchronise(*device.container, *device.online, qPrintable(device.name)); }
    void synchroniseTill() { synchronise(container, *connectivity, "the till"); }

    static db::Product productOn(db::AppDatabase& on, const QString& id) {
        db::Query q;
        q.where = on.products().id().equals(id);
        return runTask(on.getSingle(on.products(), q));
    }

    std::vector<std::unique_ptr<Device>> devices_;
};

TEST_P(ShopWeekRoadTest, EveryDeviceShowsTheWeekAsTheShelvesHeldIt) {
    server.keepsChanges = true;
    const QDateTime seeded = businessTime(bookingDec(1), 8);
    server.tables[QStringLiteral("products")] = {
        serverProduct(QStringLiteral("rice"), QStringLiteral("Rice"), 100, seeded),
        serverProduct(QStringLiteral("soap"), QStringLiteral("Soap"), 50, seeded),
        serverProduct(QStringLiteral("rice-br1"), QStringLiteral("Rice"), 10, seeded, QStringLiteral("br1"))};
    server.tables[QStringLiteral("customers")] = {
        json{{"id", "c-bea"}, {"business_id", "b1"}, {"name", "Bea"}, {"updated_at", iso(seeded)}}};

    at(8, 9);
    Device& office = another(QStringLiteral("office"), test::anAdmin());
    Device& branch = another(QStringLiteral("branch-till"), test::anAdmin().branch(QStringLiteral("br1")));
    synchroniseTill();
    synchronise(office);
    synchronise(branch);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(productOn(*office.db, QStringLiteral("rice")).quantity, 100);

    // Monday: the till sells 3 Rice.
    at(8, 11);
    sell(QStringLiteral("rice"), 3);
    at(8, 12);
    synchroniseTill();

    // Tuesday: the office receives 20 Soap; the branch asks for 5 Rice.
    at(9, 9);
    synchronise(office);
    runTask(purchasing::PurchaseService(*office.container)
                .save({.supplierName = QStringLiteral("Millers"),
                       .invoiceNumber = QStringLiteral("SUP-9"),
                       .invoiceDate = bookingDec(9),
                       .lines = {{.name = QStringLiteral("Soap"), .quantity = 20, .unitCost = Money::fromWhole(300)}},
                       .now = tick()}));
    at(9, 10);
    synchronise(branch);
    const std::optional<SubmittedBranchOrder> request = runTask(BranchRequestService(*branch.container)
                                                                     .submit({{.name = QStringLiteral("Rice"),
                                                                               .productId = QStringLiteral("rice"),
                                                                               .qty = 5}},
                                                                             QString(), tick()));
    ASSERT_TRUE(request.has_value());
    at(9, 11);
    synchronise(branch);
    at(9, 12);
    synchronise(office);

    // Wednesday: the till approves 4 of the 5.
    at(10, 10);
    synchroniseTill();
    const QString requestLine = lineOf(request->orderId);
    ASSERT_FALSE(requestLine.isEmpty());
    runTask(BranchOrderReviewService(container).updateStatus(request->orderId, QStringLiteral("completed"),
                                                             {{requestLine, 4}}, tick()));
    at(10, 11);
    synchroniseTill();

    // Thursday: the office, not synchronised since Tuesday, invoices 2 Soap.
    at(11, 14);
    {
        sales::InvoiceRequest invoice;
        invoice.customerId = QStringLiteral("c-bea");
        invoice.issueDate = bookingDec(11);
        invoice.dueDate = bookingDec(25);
        invoice.paymentMethod = QStringLiteral("Cash");
        invoice.lines.push_back(sales::InvoiceLineInput{.productId = QStringLiteral("soap"),
                                                        .description = QStringLiteral("Soap"),
                                                        .quantity = 2,
                                                        .unitPrice = Money::fromWhole(800)});
        invoice.now = tick();
        runTask(sales::InvoiceService(*office.container).save(invoice));
    }

    // Friday: the office is back; the branch returns 2 Rice.
    at(12, 9);
    synchronise(office);
    at(12, 10);
    synchronise(branch);
    ASSERT_EQ(productOn(*branch.db, QStringLiteral("rice-br1")).quantity, 14);
    const std::optional<SubmittedBranchOrder> giveBack = runTask(BranchReturnService(*branch.container)
                                                                      .submit({{.name = QStringLiteral("Rice"),
                                                                                .productId = QStringLiteral("rice-br1"),
                                                                                .qty = 2}},
                                                                              QString(), tick()));
    ASSERT_TRUE(giveBack.has_value());
    at(12, 11);
    synchronise(branch);

    // Saturday: the office approves the return.
    at(13, 10);
    synchronise(office);
    runTask(BranchOrderReviewService(*office.container)
                .updateStatus(giveBack->orderId, QStringLiteral("completed"), {}, tick()));
    at(13, 11);
    synchronise(office);

    // Sunday: the till counts 60 Soap; everyone synchronises.
    at(14, 9);
    synchroniseTill();
    runTask(stock::StockAdjustment(container).apply(product(QStringLiteral("soap")), stock::AdjustMode::Set, 60,
                                                    tick()));
    at(14, 10);
    synchroniseTill();
    at(14, 11);
    synchronise(office);
    at(14, 12);
    synchronise(branch);
    synchroniseTill();
    // A new till signs in at the head office and downloads it all.
    at(14, 18);
    Device& newTill = another(QStringLiteral("new-till"), test::anAdmin());
    synchronise(newTill);
    ASSERT_FALSE(HasFatalFailure());

    // The week by hand: Dec 7 (the day before) to 14, then December.
    const std::map<int, BookedFigures> rice = {
        {7, heldFlat(100)},           {8, {100, 0, 3, 0, 0, 0, 97}}, {9, {97, 0, 0, 5, 0, 0, 92}},
        {10, {92, 0, 0, -1, 0, 0, 93}}, {11, heldFlat(93)},            {12, heldFlat(93)},
        {13, {93, 0, 0, 0, 2, 0, 95}}, {14, heldFlat(95)}};
    const std::map<int, BookedFigures> soap = {
        {7, heldFlat(50)},  {8, heldFlat(50)},  {9, {50, 20, 0, 0, 0, 0, 70}}, {10, heldFlat(70)},
        {11, {70, 0, 2, 0, 0, 0, 68}}, {12, heldFlat(68)}, {13, heldFlat(68)}, {14, {68, 0, 0, 0, 0, -8, 60}}};
    const std::map<int, BookedFigures> branchRice = {
        {7, heldFlat(10)}, {8, heldFlat(10)}, {9, heldFlat(10)}, {10, {10, 4, 0, 0, 0, 0, 14}},
        {11, heldFlat(14)}, {12, heldFlat(14)}, {13, {14, 0, 0, 0, 2, 0, 12}}, {14, heldFlat(12)}};
    // A till that joins afterwards sees the documents alone: the count of
    // Soap, which no document records, falls into the stock Soap was made
    // with (42 from the documents back from today's 60); the request, first
    // seen approved, reserves the 5 it asked on the day it asked and gives
    // 1 back on the approval's day, as on the till that approved it.
    const std::map<int, BookedFigures> soapSeenLater = {
        {7, heldFlat(42)},  {8, heldFlat(42)},  {9, {42, 20, 0, 0, 0, 0, 62}}, {10, heldFlat(62)},
        {11, {62, 0, 2, 0, 0, 0, 60}}, {12, heldFlat(60)}, {13, heldFlat(60)}, {14, heldFlat(60)}};
    struct Shelf {
        const char* what;
        QString id;
        BookingViewer viewer;
        const std::map<int, BookedFigures>& days;
        BookedFigures december;
        qint64 held;
    };
    const std::vector<Shelf> shelves = {
        {"Rice", QStringLiteral("rice"), kAdmin, rice, {100, 0, 3, 4, 2, 0, 95}, 95},
        {"Soap", QStringLiteral("soap"), kAdmin, soap, {50, 20, 2, 0, 0, -8, 60}, 60},
        {"the branch's Rice", QStringLiteral("rice-br1"), kBranch, branchRice, {10, 4, 0, 0, 2, 0, 12}, 12}};
    const std::vector<Shelf> shelvesSeenLater = {
        shelves[0],
        {"Soap", QStringLiteral("soap"), kAdmin, soapSeenLater, {42, 20, 2, 0, 0, 0, 60}, 60},
        shelves[2]};
    const std::vector<std::tuple<const char*, db::AppDatabase*, const std::vector<Shelf>*>> everyDevice{
        {"the till", db.get(), &shelves},
        {"the office", office.db.get(), &shelves},
        {"the branch's till", branch.db.get(), &shelves},
        {"the new till", newTill.db.get(), &shelvesSeenLater}};
    for (const auto& [who, on, seen] : everyDevice) {
        SCOPED_TRACE(std::string("on ") + who);
        for (const Shelf& shelf : *seen) {
            SCOPED_TRACE(shelf.what);
            EXPECT_EQ(productOn(*on, shelf.id).quantity, shelf.held);
            for (const auto& [day, want] : shelf.days)
                EXPECT_EQ(figuresOn(*on, shelf.id, shelf.viewer, StockPeriodMode::Day, bookingDec(day)), want)
                    << "December " << day;
            EXPECT_EQ(figuresOn(*on, shelf.id, shelf.viewer, StockPeriodMode::Month, bookingDec(14)), shelf.december)
                << "December";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, ShopWeekRoadTest, ::testing::ValuesIn(test::kStockZones), test::CaseName());

// Documents another device wrote, reaching this device (the till) days later
// through the server: each counts on its own days, as on the device that
// wrote it (the office).
class DocumentsFromAnotherDeviceTest : public ShopWeekRoadTest {
protected:
    // The shop's rows on the server, and the office; both synchronised on
    // the 8th.
    Device& openShop(std::vector<json> products, std::vector<json> more = {}) {
        server.keepsChanges = true;
        server.tables[QStringLiteral("products")] = std::move(products);
        server.tables[QStringLiteral("customers")] = {
            json{{"id", "c-bea"}, {"business_id", "b1"}, {"name", "Bea"}, {"updated_at", iso(businessTime(bookingDec(1), 8))}}};
        for (json& row : more) server.tables[QString::fromStdString(row["table"].get<std::string>())].push_back(row["row"]);
        at(8, 9);
        Device& office = another(QStringLiteral("office"), test::anAdmin());
        synchroniseTill();
        synchronise(office);
        return office;
    }

    void expectDays(const char* who, db::AppDatabase& on, const QString& id,
                    const std::map<int, BookedFigures>& days, const BookedFigures& december) {
        SCOPED_TRACE(who);
        for (const auto& [day, want] : days)
            EXPECT_EQ(figuresOn(on, id, kAdmin, StockPeriodMode::Day, bookingDec(day)), want) << "December " << day;
        EXPECT_EQ(figuresOn(on, id, kAdmin, StockPeriodMode::Month, bookingDec(14)), december) << "December";
    }
};

// The office invoices 4 Oil (of 80) on the 9th and sends it; on the 10th it
// deletes it from the ledger (the goods come back) or from the list of
// invoices (they stay out), and sends that. The till, last synchronised on
// the 8th, gets the invoice deleted on the 11th: it shows the days as the
// office does, the goods out on the 9th (as an adjustment: the invoice no
// longer counts) and back on the 10th where the ledger gave them back, also
// where the office renamed the row on the 11th (the row's copy is later than
// the deletion).
TEST_P(DocumentsFromAnotherDeviceTest, AnInvoiceMadeAndDeletedBetweenTwoDownloadsLeavesItsGoodsOnItsDays) {
    struct Case {
        const char* name;
        QString oil;
        bool fromLedger;
        bool renamedAfter;
        qint64 held;
        std::map<int, BookedFigures> days;
        BookedFigures december;
    };
    const std::vector<Case> cases = {
        {"deleted from the ledger", QStringLiteral("oil-a"), true, false, 80,
         {{8, heldFlat(80)}, {9, {80, 0, 0, 0, 0, -4, 76}}, {10, {76, 0, 0, 0, 0, 4, 80}}, {11, heldFlat(80)}},
         heldFlat(80)},
        {"deleted from the ledger, the row renamed since", QStringLiteral("oil-c"), true, true, 80,
         {{8, heldFlat(80)}, {9, {80, 0, 0, 0, 0, -4, 76}}, {10, {76, 0, 0, 0, 0, 4, 80}}, {11, heldFlat(80)}},
         heldFlat(80)},
        {"deleted from the list", QStringLiteral("oil-b"), false, false, 76,
         {{8, heldFlat(80)}, {9, {80, 0, 0, 0, 0, -4, 76}}, {10, heldFlat(76)}, {11, heldFlat(76)}},
         {80, 0, 0, 0, 0, -4, 76}},
    };
    std::vector<json> products;
    for (const Case& c : cases) products.push_back(serverProduct(c.oil, c.oil, 80, businessTime(bookingDec(1), 8)));
    Device& office = openShop(std::move(products));
    if (HasFatalFailure()) return;
    at(9, 11);
    std::vector<QString> invoices;
    for (const Case& c : cases) {
        sales::InvoiceRequest invoice;
        invoice.customerId = QStringLiteral("c-bea");
        invoice.issueDate = bookingDec(9);
        invoice.dueDate = bookingDec(25);
        invoice.paymentMethod = QStringLiteral("Cash");
        invoice.lines.push_back(sales::InvoiceLineInput{
            .productId = c.oil, .description = c.oil, .quantity = 4, .unitPrice = Money::fromWhole(900)});
        invoice.now = tick();
        invoices.push_back(runTask(sales::InvoiceService(*office.container).save(invoice)).invoiceId);
    }
    at(9, 12);
    synchronise(office);
    at(10, 10);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].fromLedger) {
            runTask(finance::LedgerCorrections(*office.container).deleteInvoice(invoices[i], tick()));
        } else {
            runTask(sales::InvoiceRecords(*office.container).deleteInvoice(invoices[i], tick()));
        }
    }
    at(10, 11);
    synchronise(office);
    at(11, 8);
    for (const Case& c : cases) {
        if (c.renamedAfter)
            runTask(ProductCatalogue(*office.container).rename(c.oil, c.oil + QStringLiteral(" bar"), QString(), tick()));
    }
    at(11, 9);
    synchronise(office);
    at(11, 10);
    synchroniseTill();
    ASSERT_FALSE(HasFatalFailure());
    at(12, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [who, on] : {std::pair<const char*, db::AppDatabase*>{"the office", office.db.get()},
                                      std::pair<const char*, db::AppDatabase*>{"the till", db.get()}}) {
            EXPECT_EQ(productOn(*on, c.oil).quantity, c.held) << who;
            expectDays(who, *on, c.oil, c.days, c.december);
        }
    }
}

// The office makes 5 Bread of 5 Rice: the order's components taken on the
// 10th, the bread made on the 11th; on the 13th it counts one Rice more and
// two Bread fewer, and sends it all. The till, last synchronised on the 8th,
// downloads it on the 14th: the Rice leaves on the 10th and the Bread comes
// on the 11th, as on the office, and only the counts are the 13th's.
TEST_P(DocumentsFromAnotherDeviceTest, AnotherDevicesManufacturingCountsOnItsOwnDays) {
    const QString rice = QStringLiteral("rice"), bread = QStringLiteral("bread");
    const QDateTime seeded = businessTime(bookingDec(1), 8);
    // (The report lists the shop's goods, raw materials left out: Rice is sold as it is too.)
    json riceRow = serverProduct(rice, QStringLiteral("Rice"), 100, seeded);
    json breadRow = serverProduct(bread, QStringLiteral("Bread"), 0, seeded);
    breadRow["category_id"] = kit::markersOf(kit::ProductKind::Finished).category.toStdString();
    Device& office = openShop(
        {riceRow, breadRow},
        {json{{"table", "manufacturing_components"},
              {"row", json{{"id", "bom-rice"}, {"business_id", "b1"}, {"finished_product_id", "bread"},
                           {"component_product_id", "rice"}, {"quantity", 1}, {"unit", "Kg"},
                           {"created_at", iso(seeded)}, {"updated_at", iso(seeded)}}}}});
    if (HasFatalFailure()) return;
    at(10, 10);
    manufacturing::NewOrder order;
    order.productId = bread;
    order.reference = QStringLiteral("MO/00001");
    order.quantity = 5;
    const QString id = runTask(manufacturing::ManufacturingOrders(*office.container).create(order, tick())).id;
    ASSERT_TRUE(runTask(manufacturing::ManufacturingStock(*office.container).approve(id, tick())).applied);
    at(11, 10);
    ASSERT_TRUE(runTask(manufacturing::ManufacturingStock(*office.container).complete(id, tick())).applied);
    at(13, 10);
    runTask(stock::StockAdjustment(*office.container).apply(productOn(*office.db, rice), stock::AdjustMode::Add, 1, tick()));
    runTask(stock::StockAdjustment(*office.container)
                .apply(productOn(*office.db, bread), stock::AdjustMode::Subtract, 2, tick()));
    at(13, 11);
    synchronise(office);
    at(14, 10);
    synchroniseTill();
    ASSERT_FALSE(HasFatalFailure());
    const std::map<int, BookedFigures> riceDays = {{9, heldFlat(100)},
                                                   {10, {100, 0, 0, 0, 0, -5, 95}},
                                                   {11, heldFlat(95)},
                                                   {12, heldFlat(95)},
                                                   {13, {95, 0, 0, 0, 0, 1, 96}},
                                                   {14, heldFlat(96)}};
    const std::map<int, BookedFigures> breadDays = {{10, heldFlat(0)},
                                                    {11, {0, 0, 0, 0, 0, 5, 5}},
                                                    {12, heldFlat(5)},
                                                    {13, {5, 0, 0, 0, 0, -2, 3}},
                                                    {14, heldFlat(3)}};
    for (const auto& [who, on] : {std::pair<const char*, db::AppDatabase*>{"the office", office.db.get()},
                                  std::pair<const char*, db::AppDatabase*>{"the till", db.get()}}) {
        EXPECT_EQ(productOn(*on, rice).quantity, 96) << who;
        EXPECT_EQ(productOn(*on, bread).quantity, 3) << who;
        expectDays(who, *on, rice, riceDays, {100, 0, 0, 0, 0, -4, 96});
        expectDays(who, *on, bread, breadDays, {0, 0, 0, 0, 0, 3, 3});
    }
}

// The branch asks for 5 Rice (of 100; the branch holds 10) and returns 3
// of its 10 Soap (the head office holds 50) on the 8th. The office approves
// 4 of the Rice and the return on the 9th, and corrects them to 6 and 1 on
// the 10th, sending each the same day. The till and the branch's till, last
// synchronised on the 8th, get the approval and the correction in one
// answer on the 12th: the approval's goods move on the 9th, the
// correction's difference on the 10th, as on the office.
TEST_P(DocumentsFromAnotherDeviceTest, AnApprovalDownloadedWithItsCorrectionMovesOnEachOnesDay) {
    const QDateTime seeded = businessTime(bookingDec(1), 8);
    Device& office = openShop({serverProduct(QStringLiteral("rice"), QStringLiteral("Rice"), 100, seeded),
                               serverProduct(QStringLiteral("rice-br1"), QStringLiteral("Rice"), 10, seeded,
                                             QStringLiteral("br1")),
                               serverProduct(QStringLiteral("soap"), QStringLiteral("Soap"), 50, seeded),
                               serverProduct(QStringLiteral("soap-br1"), QStringLiteral("Soap"), 10, seeded,
                                             QStringLiteral("br1"))});
    if (HasFatalFailure()) return;
    Device& branch = another(QStringLiteral("branch-till"), test::anAdmin().branch(QStringLiteral("br1")));
    at(8, 10);
    synchronise(branch);
    const std::optional<SubmittedBranchOrder> request = runTask(BranchRequestService(*branch.container)
                                                                     .submit({{.name = QStringLiteral("Rice"),
                                                                               .productId = QStringLiteral("rice"),
                                                                               .qty = 5}},
                                                                             QString(), tick()));
    const std::optional<SubmittedBranchOrder> giveBack = runTask(BranchReturnService(*branch.container)
                                                                      .submit({{.name = QStringLiteral("Soap"),
                                                                                .productId = QStringLiteral("soap-br1"),
                                                                                .qty = 3}},
                                                                              QString(), tick()));
    ASSERT_TRUE(request.has_value() && giveBack.has_value());
    at(8, 11);
    synchronise(branch);
    at(8, 12);
    synchronise(office);
    synchroniseTill();
    ASSERT_FALSE(HasFatalFailure());
    const QString requestLine = lineOf(request->orderId), returnLine = lineOf(giveBack->orderId);

    at(9, 10);
    runTask(BranchOrderReviewService(*office.container)
                .updateStatus(request->orderId, QStringLiteral("completed"), {{requestLine, 4}}, tick()));
    runTask(BranchOrderReviewService(*office.container)
                .updateStatus(giveBack->orderId, QStringLiteral("completed"), {}, tick()));
    at(9, 11);
    synchronise(office);
    at(10, 10);
    runTask(OrderCorrectionService(*office.container).correct(request->orderId, {{requestLine, 6}}, tick()));
    runTask(OrderCorrectionService(*office.container).correct(giveBack->orderId, {{returnLine, 1}}, tick()));
    at(10, 11);
    synchronise(office);
    at(12, 10);
    synchroniseTill();
    synchronise(branch);
    ASSERT_FALSE(HasFatalFailure());

    struct Shelf {
        const char* what;
        QString id;
        BookingViewer viewer;
        std::map<int, BookedFigures> days;
        BookedFigures december;
        qint64 held;
    };
    const std::vector<Shelf> shelves = {
        {"Rice", QStringLiteral("rice"), kAdmin,
         {{8, {100, 0, 0, 5, 0, 0, 95}}, {9, {95, 0, 0, -1, 0, 0, 96}}, {10, {96, 0, 0, 2, 0, 0, 94}},
          {11, heldFlat(94)}, {12, heldFlat(94)}},
         {100, 0, 0, 6, 0, 0, 94}, 94},
        {"the branch's Rice", QStringLiteral("rice-br1"), kBranch,
         {{8, heldFlat(10)}, {9, {10, 4, 0, 0, 0, 0, 14}}, {10, {14, 2, 0, 0, 0, 0, 16}}, {12, heldFlat(16)}},
         {10, 6, 0, 0, 0, 0, 16}, 16},
        {"Soap", QStringLiteral("soap"), kAdmin,
         {{8, heldFlat(50)}, {9, {50, 0, 0, 0, 3, 0, 53}}, {10, {53, 0, 0, 0, -2, 0, 51}}, {12, heldFlat(51)}},
         {50, 0, 0, 0, 1, 0, 51}, 51},
        {"the branch's Soap", QStringLiteral("soap-br1"), kBranch,
         {{8, heldFlat(10)}, {9, {10, 0, 0, 0, 3, 0, 7}}, {10, {7, 0, 0, 0, -2, 0, 9}}, {12, heldFlat(9)}},
         {10, 0, 0, 0, 1, 0, 9}, 9}};
    for (const auto& [who, on] : {std::pair<const char*, db::AppDatabase*>{"the office", office.db.get()},
                                  std::pair<const char*, db::AppDatabase*>{"the till", db.get()},
                                  std::pair<const char*, db::AppDatabase*>{"the branch's till", branch.db.get()}}) {
        SCOPED_TRACE(who);
        for (const Shelf& shelf : shelves) {
            SCOPED_TRACE(shelf.what);
            EXPECT_EQ(productOn(*on, shelf.id).quantity, shelf.held);
            for (const auto& [day, want] : shelf.days)
                EXPECT_EQ(figuresOn(*on, shelf.id, shelf.viewer, StockPeriodMode::Day, bookingDec(day)), want)
                    << "December " << day;
            EXPECT_EQ(figuresOn(*on, shelf.id, shelf.viewer, StockPeriodMode::Month, bookingDec(14)), shelf.december)
                << "December";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, DocumentsFromAnotherDeviceTest, ::testing::ValuesIn(test::kStockZones),
                         test::CaseName());

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Devices that change one row between their synchronisations, each with a file
// of its own, reaching each other only through the synchronisation against a
// server that keeps the last copy of a row it is sent (and marks a removed
// product removed): each device's change counts, and once every device has
// synchronised twice more, every device and the server hold the shelves'
// stock. The till is this test's own device.
//
//   Rice 100 at the head office (seeded 1 Dec), the branch's Rice 10.
class SharedRowRoadTest : public ShopWeekRoadTest {
protected:
    using json = nlohmann::ordered_json;

    void SetUp() override {
        ShopWeekRoadTest::SetUp();
        server.keepsChanges = true;
        server.marksRemoved = {QStringLiteral("products")};
        const QDateTime seeded = businessTime(bookingDec(1), 8);
        server.tables[QStringLiteral("products")] = {
            serverProduct(QStringLiteral("rice"), QStringLiteral("Rice"), 100, seeded),
            serverProduct(QStringLiteral("rice-br1"), QStringLiteral("Rice"), 10, seeded, QStringLiteral("br1"))};
        server.tables[QStringLiteral("customers")] = {
            json{{"id", "c-bea"}, {"business_id", "b1"}, {"name", "Bea"}, {"updated_at", iso(seeded)}}};
        at(8, 9);
    }

    // Another device of the head office (or of the branch), synchronised once.
    Device& joined(const QString& name, const AppSession& session) {
        Device& device = another(name, session);
        synchronise(device);
        return device;
    }

    // A till sale of `quantity` units of the row on a device.
    void sellOn(ProviderContainer& c, db::AppDatabase& on, const QString& id, qint64 quantity) {
        runTask(on.run([id](db::Executor& ex) {
            db::PriceTiersCompanion tier;
            tier.minQty = 1;
            tier.price = Money::fromWhole(1000);
            tier.isActive = true;
            ex.insertOnConflictUpdate(db::PriceTiersTable(),
                                      db::PriceTiersCompanion::insert(QStringLiteral("t-") + id, QStringLiteral("b1"),
                                                                      id, QStringLiteral("Retail"), tier));
        }));
        CartNotifier& cart = c.read(cartProvider);
        for (qint64 i = 0; i < quantity; ++i)
            runTask(cart.add(productOn(on, id), PriceTierResolver(on), QStringLiteral("b1"), std::nullopt, &on));
        tick();
        const std::optional<CompletedSale> sale = runTask(CheckoutService(c).checkout(
            {.customerId = QStringLiteral("c-bea"), .customerName = QStringLiteral("Bea"),
             .paymentMethod = QStringLiteral("Cash")}));
        ASSERT_TRUE(sale.has_value());
    }
    void sellOn(Device& device, const QString& id, qint64 quantity) {
        sellOn(*device.container, *device.db, id, quantity);
    }
    void sellOnTill(const QString& id, qint64 quantity) { sellOn(container, *db, id, quantity); }

    // Every device synchronises twice more, in turn, with nothing new written.
    void settle(const std::vector<Device*>& others) {
        for (int round = 0; round < 2; ++round) {
            tick();
            synchroniseTill();
            for (Device* device : others) synchronise(*device);
        }
    }

    // The server's copy of a row of a table.
    json serverRow(const char* table, const QString& id) {
        for (const json& row : server.tables[QString::fromLatin1(table)])
            if (row.value("id", json()) == id.toStdString()) return row;
        ADD_FAILURE() << "the server holds no " << table << " row " << id.toStdString();
        return json::object();
    }

    // The row on every device and on the server: its stock, its name, and
    // whether it is removed.
    void expectRowEverywhere(const QString& id, qint64 stock, const std::vector<Device*>& others,
                             const QString& name = QStringLiteral("Rice"), bool removed = false) {
        std::vector<std::pair<std::string, db::AppDatabase*>> devices{{"the till", db.get()}};
        for (Device* device : others) devices.emplace_back(device->name.toStdString(), device->db.get());
        for (const auto& [who, on] : devices) {
            SCOPED_TRACE("on " + who);
            const db::Product row = productOn(*on, id);
            EXPECT_EQ(row.quantity, stock);
            EXPECT_EQ(row.name, name);
            EXPECT_EQ(row.isDeleted, removed);
        }
        SCOPED_TRACE("on the server");
        const json row = serverRow("products", id);
        EXPECT_EQ(row.value("quantity", json()), json(stock));
        EXPECT_EQ(row.value("name", json()), json(name.toStdString()));
        EXPECT_EQ(row.value("is_deleted", json(false)), json(removed));
    }

    // Two tills of the head office each sell Rice while offline (`first` on
    // this one, `second` on the other), then synchronise in turn: both sales
    // count on every device, on the server and in the report of the day.
    void twoTillsSell(qint64 stock, qint64 first, qint64 second) {
        server.tables[QStringLiteral("products")][0]["quantity"] = stock;
        synchroniseTill();
        Device& other = joined(QStringLiteral("second-till"), test::anAdmin());
        ASSERT_FALSE(HasFatalFailure());

        at(8, 11);
        sellOnTill(QStringLiteral("rice"), first);
        sellOn(other, QStringLiteral("rice"), second);
        at(8, 12);
        synchroniseTill();
        synchronise(other);
        settle({&other});
        ASSERT_FALSE(HasFatalFailure());

        const qint64 shelf = stock - first - second;
        expectRowEverywhere(QStringLiteral("rice"), shelf, {&other});
        at(9);
        // (The report's days never close below 0.)
        const BookedFigures day{stock, 0, first + second, 0, 0, 0, std::max<qint64>(shelf, 0)};
        EXPECT_EQ(figures(QStringLiteral("rice"), kAdmin, StockPeriodMode::Day, bookingDec(8)), day);
        EXPECT_EQ(figuresOn(*other.db, QStringLiteral("rice"), kAdmin, StockPeriodMode::Day, bookingDec(8)), day);
    }

    // The branch asks for 5 Rice while the head office's till sells 3, both
    // before either has the other's change: the main row holds 92 everywhere.
    void requestAndSale(bool branchFirst) {
        synchroniseTill();
        Device& branch = joined(QStringLiteral("branch"), test::anAdmin().branch(QStringLiteral("br1")));
        ASSERT_FALSE(HasFatalFailure());

        at(9, 10);
        sellOnTill(QStringLiteral("rice"), 3);
        const std::optional<SubmittedBranchOrder> request = runTask(
            BranchRequestService(*branch.container)
                .submit({{.name = QStringLiteral("Rice"), .productId = QStringLiteral("rice"), .qty = 5}}, QString(),
                        tick()));
        ASSERT_TRUE(request.has_value());
        at(10, 10);
        if (branchFirst) synchronise(branch);
        synchroniseTill();
        if (!branchFirst) synchronise(branch);
        settle({&branch});
        ASSERT_FALSE(HasFatalFailure());

        expectRowEverywhere(QStringLiteral("rice"), 92, {&branch});
        at(11);
        const BookedFigures day{100, 0, 3, 5, 0, 0, 92};
        EXPECT_EQ(figures(QStringLiteral("rice"), kAdmin, StockPeriodMode::Day, bookingDec(9)), day);
        EXPECT_EQ(figuresOn(*branch.db, QStringLiteral("rice"), kAdmin, StockPeriodMode::Day, bookingDec(9)), day);
    }

    // The office renames Rice while the till sells 3 of it: the new name and
    // the sale both stand everywhere.
    void renameAndSale(bool tillFirst) {
        synchroniseTill();
        Device& office = joined(QStringLiteral("office"), test::anAdmin());
        ASSERT_FALSE(HasFatalFailure());

        at(9, 10);
        runTask(ProductCatalogue(*office.container)
                    .rename(QStringLiteral("rice"), QStringLiteral("Rice (long grain)"), QString(), tick()));
        at(9, 11);
        sellOnTill(QStringLiteral("rice"), 3);
        at(9, 12);
        if (tillFirst) synchroniseTill();
        synchronise(office);
        if (!tillFirst) synchroniseTill();
        settle({&office});
        ASSERT_FALSE(HasFatalFailure());

        expectRowEverywhere(QStringLiteral("rice"), 97, {&office}, QStringLiteral("Rice (long grain)"));
    }

    // A count of 50 Rice in the product form on the office and a sale of 3
    // on the till (after the count or before it); which sends first.
    void countAndSale(bool saleAfterCount, bool countSentFirst, qint64 held) {
        synchroniseTill();
        Device& office = joined(QStringLiteral("office"), test::anAdmin());
        ASSERT_FALSE(HasFatalFailure());

        const auto count = [&] {
            const db::Product rice = productOn(*office.db, QStringLiteral("rice"));
            ProductFormTexts texts = productFormTextsOf(rice);
            texts.quantity = QStringLiteral("50");
            runTask(ProductCatalogue(*office.container).save(rice, texts, tick()));
        };
        at(9, 10);
        if (saleAfterCount) count();
        at(9, 11);
        sellOnTill(QStringLiteral("rice"), 3);
        at(9, 12);
        if (!saleAfterCount) count();
        at(9, 13);
        if (countSentFirst) synchronise(office);
        synchroniseTill();
        if (!countSentFirst) synchronise(office);
        settle({&office});
        ASSERT_FALSE(HasFatalFailure());

        expectRowEverywhere(QStringLiteral("rice"), held, {&office});
    }
};

// Two tills of the head office sell 3 and 2 of 100 Rice while offline: 95.
TEST_P(SharedRowRoadTest, TwoTillsSellingOfflineBothCount) { twoTillsSell(100, 3, 2); }

// Each of the two tills sold the last unit: the row shows the one sold
// beyond the stock (-1) everywhere, and the report both sales.
TEST_P(SharedRowRoadTest, TwoTillsEachSellingTheLastUnitShowTheUnitSoldBeyond) { twoTillsSell(1, 1, 1); }

// The branch's request and the till's sale, whichever sends first.
TEST_P(SharedRowRoadTest, ABranchRequestAndASaleBothCountWhenTheBranchSendsFirst) { requestAndSale(true); }
TEST_P(SharedRowRoadTest, ABranchRequestAndASaleBothCountWhenTheTillSendsFirst) { requestAndSale(false); }

// The office sells 1 Rice and removes the product while the till, offline,
// sells 3 of it; the till sends first: the product stays removed everywhere,
// with both sales' stock.
TEST_P(SharedRowRoadTest, ARemovedProductStaysRemovedWithAnotherDevicesSale) {
    synchroniseTill();
    Device& office = joined(QStringLiteral("office"), test::anAdmin());
    ASSERT_FALSE(HasFatalFailure());

    at(9, 10);
    sellOn(office, QStringLiteral("rice"), 1);
    runTask(ProductCatalogue(*office.container).remove(QStringLiteral("rice")));
    at(9, 11);
    sellOnTill(QStringLiteral("rice"), 3);
    at(9, 12);
    synchroniseTill();
    synchronise(office);
    settle({&office});
    ASSERT_FALSE(HasFatalFailure());

    expectRowEverywhere(QStringLiteral("rice"), 96, {&office}, QStringLiteral("Rice"), true);
}

// A rename and a sale of the same row, whichever sends first.
TEST_P(SharedRowRoadTest, ARenameAndASaleBothStandWhenTheTillSendsFirst) { renameAndSale(true); }
TEST_P(SharedRowRoadTest, ARenameAndASaleBothStandWhenTheOfficeSendsFirst) { renameAndSale(false); }

// The office renames Rice and sends; the till, which had not downloaded the
// rename, sets a new price in the product form and sends: the new name and
// the new price both stand on every device and on the server.
TEST_P(SharedRowRoadTest, ARenameSentBeforeAPriceSetInTheFormOnAnotherDeviceStands) {
    synchroniseTill();
    Device& office = joined(QStringLiteral("office"), test::anAdmin());
    ASSERT_FALSE(HasFatalFailure());

    at(9, 10);
    runTask(ProductCatalogue(*office.container)
                .rename(QStringLiteral("rice"), QStringLiteral("Rice (long grain)"), QString(), tick()));
    synchronise(office);
    at(9, 11);
    const db::Product rice = productOn(*db, QStringLiteral("rice"));
    ProductFormTexts texts = productFormTextsOf(rice);
    texts.basePrice = QStringLiteral("1250");
    runTask(ProductCatalogue(container).save(rice, texts, tick()));
    at(9, 12);
    synchroniseTill();
    synchronise(office);
    settle({&office});
    ASSERT_FALSE(HasFatalFailure());

    expectRowEverywhere(QStringLiteral("rice"), 100, {&office}, QStringLiteral("Rice (long grain)"));
    for (db::AppDatabase* on : {db.get(), office.db.get()})
        EXPECT_EQ(productOn(*on, QStringLiteral("rice")).basePrice, Money::fromWhole(1250));
    EXPECT_EQ(serverRow("products", QStringLiteral("rice")).value("base_price", json()), json(1250));
}

// A count stands, and a sale made after it counts on it, whichever sends
// first; a sale made before the count is in the count.
TEST_P(SharedRowRoadTest, ACountSentFirstTakesTheSaleMadeAfterIt) { countAndSale(true, true, 47); }
TEST_P(SharedRowRoadTest, ACountSentLastTakesTheSaleMadeAfterIt) { countAndSale(true, false, 47); }
TEST_P(SharedRowRoadTest, ACountSentLastStandsAgainstTheSaleMadeBeforeIt) { countAndSale(false, false, 50); }

// The branch sells 2 of its Rice offline; later the head office's till
// approves 4 of the branch's request into that row and sends first: once all
// have synchronised, every device holds the branch's 12 (and the main row's
// 96), though the branch's change is the older one.
TEST_P(SharedRowRoadTest, AnOlderChangeSentLaterLeavesNoDeviceBehind) {
    synchroniseTill();
    Device& branch = joined(QStringLiteral("branch"), test::anAdmin().branch(QStringLiteral("br1")));
    ASSERT_FALSE(HasFatalFailure());
    at(9, 9);
    const std::optional<SubmittedBranchOrder> request = runTask(
        BranchRequestService(*branch.container)
            .submit({{.name = QStringLiteral("Rice"), .productId = QStringLiteral("rice"), .qty = 4}}, QString(),
                    tick()));
    ASSERT_TRUE(request.has_value());
    synchronise(branch);
    synchroniseTill();

    at(10, 9);
    sellOn(branch, QStringLiteral("rice-br1"), 2);
    at(10, 12);
    const QString line = lineOf(request->orderId);
    ASSERT_FALSE(line.isEmpty());
    runTask(BranchOrderReviewService(container).updateStatus(request->orderId, QStringLiteral("completed"), {{line, 4}},
                                                             tick()));
    synchroniseTill();
    at(11, 9);
    synchronise(branch);
    settle({&branch});
    ASSERT_FALSE(HasFatalFailure());

    expectRowEverywhere(QStringLiteral("rice-br1"), 12, {&branch});
    expectRowEverywhere(QStringLiteral("rice"), 96, {&branch});
}

// A customer that the server sends without an update time; the office,
// offline, invoices 10,000 to the customer while the till runs the sync
// button: once the office has sent it, every device holds the balance, the
// till too (its sync button made up no time that outranks the invoice).
TEST_P(SharedRowRoadTest, ARowWithoutAnUpdateTimeTakesAnotherDevicesLaterChange) {
    server.tables[QStringLiteral("customers")].push_back(
        json{{"id", "c-cy"}, {"business_id", "b1"}, {"name", "Cy"}, {"balance", 0}});
    synchroniseTill();
    Device& office = joined(QStringLiteral("office"), test::anAdmin());
    ASSERT_FALSE(HasFatalFailure());

    at(9, 10);
    sales::InvoiceRequest invoice;
    invoice.customerId = QStringLiteral("c-cy");
    invoice.issueDate = bookingDec(9);
    invoice.dueDate = bookingDec(30);
    invoice.paymentMethod = QStringLiteral("Credit");
    invoice.lines.push_back(sales::InvoiceLineInput{.productId = QStringLiteral("rice"),
                                                    .description = QStringLiteral("Rice"),
                                                    .quantity = 10,
                                                    .unitPrice = Money::fromWhole(1000)});
    invoice.now = tick();
    runTask(sales::InvoiceService(*office.container).save(invoice));
    at(9, 11);
    connectivity->setOnline(true);
    runTask(container.read(syncProvider).fullSync());
    connectivity->setOnline(false);
    at(9, 12);
    synchronise(office);
    settle({&office});
    ASSERT_FALSE(HasFatalFailure());

    const auto balanceOn = [](db::AppDatabase& on) {
        return runTask(on.run([](db::Executor& ex) {
            return db::readMoney(
                ex.query(QStringLiteral("SELECT balance FROM customers WHERE id = 'c-cy'")).at(0).at(0));
        }));
    };
    const Money owed = balanceOn(*office.db);
    EXPECT_FALSE(owed.isZero());
    EXPECT_EQ(balanceOn(*db), owed);
    EXPECT_EQ(serverRow("customers", QStringLiteral("c-cy")).value("balance", json()), owed.toJson());
    expectRowEverywhere(QStringLiteral("rice"), 90, {&office});
}

INSTANTIATE_TEST_SUITE_P(Zones, SharedRowRoadTest, ::testing::ValuesIn(test::kStockZones), test::CaseName());

}  // namespace
}  // namespace vx
