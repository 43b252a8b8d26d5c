// The stock report in the application's window, as a shop lives a week: a
// till sale here, a branch's return, another till that was offline for three
// days and synchronises through the application's own engine, a sale dated
// back, a rename. Each day's row on the screen, worked out by hand, opens
// where the day before closed, counts each sale once on its own day, and the
// month closes at the stock with no adjustment that nobody made. Seen at
// 1280 and 480 wide, in English and Arabic, on a device east and one west of
// UTC (the business day runs in UTC+3 whatever the device's zone).
#include "presentation/products/product_stock_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/price_tiers_table.h"
#include "presentation/kit/app/vorlitrex_app.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "services/pos/branch_order_review.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/products/product_catalogue.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_notifier.h"

#include "app_test.h"
#include "session_builder.h"
#include "test_server.h"
#include "widget_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>

#include <memory>
#include <optional>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;
using json = nlohmann::ordered_json;

struct Zone {
    const char* name;
    friend void PrintTo(const Zone& zone, std::ostream* out) { *out << zone.name; }
};

class StockReportRoadTest : public test::AppContainerTest, public ::testing::WithParamInterface<Zone> {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet("TZ")) savedZone_ = qgetenv("TZ");
        qputenv("TZ", GetParam().name);
        tzset();
        AppContainerTest::SetUp();
        at(12, 9);
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        runTask(db->run([](db::Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO customers (id, business_id, name) VALUES ('c-ann', 'b1', 'Ann')"));
        }));
        storeProduct("rice", "Rice", 100, std::nullopt);
        storeProduct("soap", "Soap", 50, std::nullopt);
        storeProduct("soap-br1", "Soap", 20, QStringLiteral("br1"));
    }
    void TearDown() override {
        app.reset();
        AppContainerTest::TearDown();
        if (savedZone_) {
            qputenv("TZ", *savedZone_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

    // `hour` UTC on that day of December 2026.
    void at(int day, int hour, int minute = 0) {
        clock->setNow(QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC));
    }

    void storeProduct(const QString& id, const QString& name, qint64 quantity, std::optional<QString> branch) {
        db::ProductsCompanion p;
        p.quantity = quantity;
        p.branchId = std::move(branch);
        p.costPrice = Money::fromWhole(100);
        p.createdAt = clock->now();
        p.updatedAt = clock->now();
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, "b1", name, p)));
        db::PriceTiersCompanion tier;
        tier.minQty = 1;
        tier.price = Money::fromWhole(1000);
        tier.isActive = true;
        runTask(db->insert(db->priceTiers(),
                           db::PriceTiersCompanion::insert("t-" + id, "b1", id, QStringLiteral("Retail"), tier)));
    }
    db::Product product(const QString& id) {
        db::Query q;
        q.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), q));
    }

    // A branch's return of 3 Soap, pending as its till sent it.
    void storeOrder(const QString& id, const QString& number, const QDateTime& createdAt) {
        db::OrdersCompanion o;
        o.branchId = std::optional<QString>(QStringLiteral("br1"));
        o.status = QStringLiteral("pending");
        o.isReturn = true;
        o.createdAt = createdAt;
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(id, "b1", number, o)));
        db::OrderItemsCompanion item;
        item.quantity = 3;
        runTask(db->insert(db->orderItems(), db::OrderItemsCompanion::insert(id + "-1", id, "soap-br1", "Soap", item)));
    }

    // A sale at this device's till, on today's business day or one picked.
    void sell(const QString& id, qint64 quantity, std::optional<QDate> day = std::nullopt) {
        CartNotifier& cart = container.read(cartProvider);
        for (qint64 i = 0; i < quantity; ++i)
            runTask(cart.add(product(id), PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
        const std::optional<CompletedSale> sale = runTask(CheckoutService(container).checkout(
            {.customerId = QStringLiteral("c-ann"), .customerName = QStringLiteral("Ann"), .paymentMethod = QStringLiteral("Cash"), .saleDay = day}));
        ASSERT_TRUE(sale.has_value());
    }

    // The report in the window, on the stock page: a fresh window each time,
    // as a new start of the application would show it.
    ProductStockScreen* openReport(int width, const QString& language = QStringLiteral("en")) {
        app.reset();
        AppSession session = test::anAdmin();
        session.language = language;
        runTask(container.read(sessionNotifierProvider).save(session));
        app = std::make_unique<VorlitrexApp>(container);
        app->resize(width, 800);
        app->show();
        container.read(appRouterProvider).go(QStringLiteral("/products/stock"));
        ProductStockScreen* screen = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (screen = app->findChild<ProductStockScreen*>()) != nullptr; }));
        return screen;
    }

    struct Shown {
        QString opening, in, out, returned, adjusted, closing;
        bool operator==(const Shown&) const = default;
        friend void PrintTo(const Shown& s, std::ostream* out) {
            *out << "opening " << s.opening.toStdString() << ", in " << s.in.toStdString() << ", out "
                 << s.out.toStdString() << ", returned " << s.returned.toStdString() << ", adjusted "
                 << s.adjusted.toStdString() << ", closing " << s.closing.toStdString();
        }
    };
    // The row of that name as the screen shows it for the period.
    Shown rowShown(ProductStockScreen& screen, stock::StockPeriodMode mode, int day, const QString& name) {
        screen.controller().setMode(mode);
        screen.controller().setDate(QDate(2026, 12, day));
        QTableView* table = screen.table();
        // (As read: without the marks that keep a figure's sign in place in
        // right-to-left text.)
        const auto cell = [&](int row, int column) {
            return table->model()->index(row, column).data().toString().remove(
                QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")));
        };
        int found = -1;
        EXPECT_TRUE(waitUntil([&] {
            // (Until the period's first rows arrive, the table shows those it had.)
            if (screen.controller().loading() || screen.controller().rows().loading()) return false;
            for (int r = 0; r < table->model()->rowCount(); ++r)
                if (cell(r, ProductStockModel::NameColumn) == name && !cell(r, ProductStockModel::ClosingColumn).isEmpty())
                    return (found = r) >= 0;
            return false;
        })) << name.toStdString();
        if (found < 0) return {};
        return {cell(found, ProductStockModel::OpeningColumn), cell(found, ProductStockModel::InColumn),
                cell(found, ProductStockModel::OutColumn),     cell(found, ProductStockModel::ReturnedColumn),
                cell(found, ProductStockModel::AdjustedColumn), cell(found, ProductStockModel::ClosingColumn)};
    }

    std::unique_ptr<VorlitrexApp> app;
    test::AppThemeScope theme;

private:
    std::optional<QByteArray> savedZone_;
};

TEST_P(StockReportRoadTest, AWeekWithATillOfflineForThreeDaysShowsEachSaleOnceOnItsOwnDay) {
    using Mode = stock::StockPeriodMode;
    // 14 Dec: 4 Rice sold here and the report looked at; a branch returns 3 Soap.
    at(14, 7);
    sell("rice", 4);
    ASSERT_EQ(product("rice").quantity, 96);
    {
        ProductStockScreen* screen = openReport(1280);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(rowShown(*screen, Mode::Day, 14, "Rice"), (Shown{"100", "0", "4", "0", "0", "96"}));
    }
    at(14, 8);
    storeOrder("ret-1", "RET-1", clock->now());
    runTask(BranchOrderReviewService(container).updateStatus(QStringLiteral("ret-1"), QStringLiteral("completed"), {},
                                                             clock->now()));
    ASSERT_EQ(product("soap").quantity, 53);

    // 16 Dec: the other till, offline since the 13th, has sent its sales of
    // the 13th, 14th and 15th (2, 3 and 1 Rice); the server's Rice holds 90.
    at(16, 8);
    const auto iso = [](int day, int hour) {
        return QDateTime(QDate(2026, 12, day), QTime(hour, 0), Qt::UTC).toString(Qt::ISODate).toStdString();
    };
    server.tables[QStringLiteral("products")] = {json{{"id", "rice"}, {"business_id", "b1"}, {"name", "Rice"},
                                                      {"quantity", 90}, {"cost_price", 100}, {"updated_at", iso(16, 7)}}};
    const int sold[][2] = {{13, 2}, {14, 3}, {15, 1}};
    for (const auto& [day, quantity] : sold) {
        const std::string id = "till-b-" + std::to_string(day);
        server.tables[QStringLiteral("orders")].push_back(
            json{{"id", id}, {"business_id", "b1"}, {"order_number", "POS-B" + std::to_string(day)},
                 {"status", "completed"}, {"payment_status", "paid"}, {"total_amount", 1000 * quantity},
                 {"created_at", iso(day, 10)}, {"updated_at", iso(day, 10)}});
        server.tables[QStringLiteral("order_items")].push_back(
            json{{"id", id + "-1"}, {"order_id", id}, {"product_id", "rice"}, {"product_name", "Rice"},
                 {"quantity", quantity}, {"unit_price", 1000}});
    }
    connectivity->setOnline(true);
    SyncNotifier& engine = container.read(syncProvider);
    ASSERT_TRUE(waitUntil([&] { return !engine.isBusy(); }));
    runTask(engine.sync());
    ASSERT_EQ(engine.state().status, SyncStatus::done);
    connectivity->setOnline(false);
    server.tables.clear();
    ASSERT_EQ(product("rice").quantity, 90);

    {
        ProductStockScreen* screen = openReport(1280);
        ASSERT_NE(screen, nullptr);
        // Worked out by hand: 100 from the 12th, when the shop's rows were made;
        // the 13th 2 out; the 14th 3 + 4 out; the 15th 1 out. December opens at
        // 0 and counts the rows' first stock as its change.
        EXPECT_EQ(rowShown(*screen, Mode::Day, 13, "Rice"), (Shown{"100", "0", "2", "0", "0", "98"}));
        EXPECT_EQ(rowShown(*screen, Mode::Day, 14, "Rice"), (Shown{"98", "0", "7", "0", "0", "91"}));
        EXPECT_EQ(rowShown(*screen, Mode::Day, 15, "Rice"), (Shown{"91", "0", "1", "0", "0", "90"}));
        EXPECT_EQ(rowShown(*screen, Mode::Day, 16, "Rice"), (Shown{"90", "0", "0", "0", "0", "90"}));
        EXPECT_EQ(rowShown(*screen, Mode::Month, 16, "Rice"), (Shown{"0", "0", "10", "0", "+100", "90"}));
        test::saveScreenshot(*app, QStringLiteral("road-stock-month-wide"));
    }

    // A sale of 1 Rice dated back to the 14th, and Soap renamed.
    at(16, 9);
    sell("rice", 1, QDate(2026, 12, 14));
    runTask(ProductCatalogue(container).rename(QStringLiteral("soap"), QStringLiteral("Soap bar"), QString(),
                                               clock->now()));
    for (const int width : {1280, 480}) {
        for (const char* language : {"en", "ar"}) {
            SCOPED_TRACE(std::to_string(width) + " " + language);
            ProductStockScreen* screen = openReport(width, QString::fromLatin1(language));
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(rowShown(*screen, Mode::Day, 14, "Rice"), (Shown{"98", "0", "8", "0", "0", "90"}));
            EXPECT_EQ(rowShown(*screen, Mode::Day, 15, "Rice"), (Shown{"90", "0", "1", "0", "0", "89"}));
            EXPECT_EQ(rowShown(*screen, Mode::Day, 16, "Rice"), (Shown{"89", "0", "0", "0", "0", "89"}));
            EXPECT_EQ(rowShown(*screen, Mode::Day, 14, "Soap bar"), (Shown{"50", "0", "0", "3", "0", "53"}));
            EXPECT_EQ(rowShown(*screen, Mode::Month, 16, "Soap bar"), (Shown{"0", "0", "0", "3", "+50", "53"}));
            EXPECT_EQ(rowShown(*screen, Mode::Month, 16, "Rice"), (Shown{"0", "0", "11", "0", "+100", "89"}));
            test::saveScreenshot(*app, QStringLiteral("road-stock-%1-%2").arg(QString::fromLatin1(language)).arg(width));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, StockReportRoadTest,
                         ::testing::Values(Zone{"Asia/Tokyo"}, Zone{"America/New_York"}),
                         [](const ::testing::TestParamInfo<Zone>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.remove(QLatin1Char('/')).remove(QLatin1Char('_'));
                             return name.toStdString();
                         });

}  // namespace
}  // namespace vx
