// A branch order worked on one device and seen on another: the head office's
// till and its office computer (or the branch's till), each with a file of
// its own, reaching each other only through the application's own
// synchronisation against the loopback server, which keeps what it is sent.
// Both devices come to hold the same lines, stock and daily figures, on a
// device in UTC, east of it and west of it.
#include "services/pos/branch_order_review.h"
#include "services/pos/branch_order_submission.h"
#include "services/pos/order_correction.h"
#include "services/products/product_catalogue.h"
#include "services/products/stock_period.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_notifier.h"

#include "core/platform/clock.h"
#include "core/providers/secure_store.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"

#include "stock_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vx {
namespace {

using json = nlohmann::ordered_json;
using test::businessTime;
using test::runTask;

QDate deviceDec(int day) { return QDate(2025, 12, day); }

// A row's figures for one day, as the stock report shows them.
struct DeviceDay {
    qint64 opening = 0, in = 0, out = 0, toBranches = 0, returned = 0, adjusted = 0, closing = 0;
    bool operator==(const DeviceDay&) const = default;
};
void PrintTo(const DeviceDay& f, std::ostream* os) {
    *os << "{opening " << f.opening << ", in " << f.in << ", out " << f.out << ", to branches " << f.toBranches
        << ", returned " << f.returned << ", adjusted " << f.adjusted << ", closing " << f.closing << '}';
}

class BranchOrdersOnDevicesTest : public test::ZonedStockFixture {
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
        ZonedStockFixture::TearDown();
    }

    // 10:00 (or `hour`) of a business day of December.
    void at(int day, int hour = 10) { clock->setNow(businessTime(deviceDec(day), hour)); }
    QDateTime tick() {
        clock->setNow(clock->now().addSecs(60));
        return clock->now();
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

    // One synchronisation of a device, online for it alone; `full`: the sync button's.
    void synchronise(ProviderContainer& c, Connectivity& online, const QString& who, bool full = false) {
        SCOPED_TRACE(who.toStdString());
        online.setOnline(true);
        SyncNotifier& engine = c.read(syncProvider);
        ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
        runTask(full ? engine.fullSync() : engine.sync());
        EXPECT_EQ(engine.state().status, SyncStatus::done) << engine.state().error.value_or(QString()).toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return !engine.isBusy(); }));
        online.setOnline(false);
    }
    void synchronise(Device& device) { synchronise(*device.container, *device.online, device.name); }
    void synchroniseHere(bool full = false) { synchronise(container, *connectivity, QStringLiteral("the till"), full); }

    static json serverProduct(const QString& id, const QString& name, qint64 quantity,
                              const std::optional<QString>& branch = std::nullopt,
                              const std::optional<QString>& sku = std::nullopt) {
        json row{{"id", id.toStdString()},
                 {"business_id", "b1"},
                 {"name", name.toStdString()},
                 {"quantity", quantity},
                 {"created_at", "2020-01-01T00:00:00Z"},
                 {"updated_at", "2025-12-01T05:00:00Z"}};
        row["branch_id"] = branch ? json(branch->toStdString()) : json(nullptr);
        row["sku"] = sku ? json(sku->toStdString()) : json(nullptr);
        return row;
    }

    static db::Product productOn(db::AppDatabase& on, const QString& id) {
        db::Query q;
        q.where = on.products().id().equals(id);
        return runTask(on.getSingle(on.products(), q));
    }
    static qint64 lineOn(db::AppDatabase& on, const QString& orderId) {
        db::Query q;
        q.where = on.orderItems().orderId().equals(orderId);
        const std::vector<db::OrderItem> lines = runTask(on.select(on.orderItems(), q));
        if (lines.size() != 1) {
            ADD_FAILURE() << "not one line in " << orderId.toStdString();
            return -1;
        }
        return lines.front().quantity;
    }
    QString lineIdOf(const QString& orderId) {
        db::Query q;
        q.where = db->orderItems().orderId().equals(orderId);
        const std::vector<db::OrderItem> lines = runTask(db->select(db->orderItems(), q));
        return lines.size() == 1 ? lines.front().id : QString();
    }
    DeviceDay dayOn(db::AppDatabase& on, const QString& id, const AppSession& viewer, int day) {
        const stock::StockPeriod period = stock::StockPeriod::of(stock::StockPeriodMode::Day, deviceDec(day));
        for (const stock::StockRow& r : runTask(stock::StockReport::load(on, viewer, period, clock->now()))) {
            if (r.product.id == id)
                return {r.opening, r.stockIn, r.stockOut, r.branchDeliveries, r.returned, r.adjusted, r.closing};
        }
        ADD_FAILURE() << "no row of " << id.toStdString() << " on December " << day;
        return {};
    }

    std::vector<std::unique_ptr<Device>> devices_;
};

// A completed request's line corrected to 0 stays 0 on every device: the
// office's ordinary download and the till's sync button store the 0 the
// server holds, the stock stays where the correction put it, no day books an
// adjustment, and the line can be raised again.
TEST_P(BranchOrdersOnDevicesTest, ALineCorrectedToNoneStaysNoneOnEveryDevice) {
    server.keepsChanges = true;
    server.tables[QStringLiteral("products")] = {
        serverProduct(QStringLiteral("rice"), QStringLiteral("Rice"), 100),
        serverProduct(QStringLiteral("rice-br1"), QStringLiteral("Rice"), 10, QStringLiteral("br1"))};
    at(8, 9);
    Device& office = another(QStringLiteral("office"), test::anAdmin());
    synchroniseHere();
    synchronise(office);
    ASSERT_FALSE(HasFatalFailure());

    // The 9th: the branch asks for 3 Rice, the till approves them.
    at(9, 9);
    signIn(test::anAdmin().branch(QStringLiteral("br1")));
    const std::optional<SubmittedBranchOrder> request = runTask(BranchRequestService(container).submit(
        {{.name = QStringLiteral("Rice"), .productId = QStringLiteral("rice"), .qty = 3}}, QString(), tick()));
    signIn(test::anAdmin());
    ASSERT_TRUE(request.has_value());
    runTask(BranchOrderReviewService(container).updateStatus(request->orderId, QStringLiteral("completed"), {},
                                                             tick()));
    synchroniseHere();
    at(9, 12);
    synchronise(office);
    // The 10th: none came after all.
    at(10, 9);
    const QString line = lineIdOf(request->orderId);
    runTask(OrderCorrectionService(container).correct(request->orderId, {{line, 0}}, tick()));
    synchroniseHere();
    at(10, 12);
    synchronise(office);
    // The 11th: the till's sync button.
    at(11, 9);
    synchroniseHere(true);
    ASSERT_FALSE(HasFatalFailure());

    const AppSession branchView = test::anEmployee().branch(QStringLiteral("br1"));
    const std::vector<std::pair<const char*, db::AppDatabase*>> devices{{"the till", db.get()},
                                                                         {"the office", office.db.get()}};
    for (const auto& [who, on] : devices) {
        SCOPED_TRACE(who);
        EXPECT_EQ(lineOn(*on, request->orderId), 0);
        EXPECT_EQ(productOn(*on, QStringLiteral("rice")).quantity, 100);
        EXPECT_EQ(productOn(*on, QStringLiteral("rice-br1")).quantity, 10);
        for (int day : {9, 10, 11}) {
            SCOPED_TRACE(day);
            const DeviceDay main = dayOn(*on, QStringLiteral("rice"), test::anAdmin(), day);
            const DeviceDay copy = dayOn(*on, QStringLiteral("rice-br1"), branchView, day);
            EXPECT_EQ(main.adjusted, 0);
            EXPECT_EQ(copy.adjusted, 0);
            EXPECT_EQ(main.closing, day == 9 ? 97 : 100);
            EXPECT_EQ(copy.closing, day == 9 ? 13 : 10);
        }
    }

    // Raised again to 2: 2 more leave the head office for the branch.
    runTask(OrderCorrectionService(container).correct(request->orderId, {{line, 2}}, tick()));
    EXPECT_EQ(product(QStringLiteral("rice")).quantity, 98);
    EXPECT_EQ(product(QStringLiteral("rice-br1")).quantity, 12);
}

// The branch renames its Oil row "Oil (town)" and returns 2 of it; the head
// office approves on its till: the goods go back to the head office's Oil,
// the row the branch's row stands for (by the name it carried and by its
// SKU), on the till and on the branch's till after they synchronise.
TEST_P(BranchOrdersOnDevicesTest, AReturnAfterTheBranchRenamedItsRowReachesTheHeadOfficesRow) {
    server.keepsChanges = true;
    server.tables[QStringLiteral("products")] = {
        serverProduct(QStringLiteral("oil"), QStringLiteral("Oil"), 20, std::nullopt, QStringLiteral("OIL-1")),
        serverProduct(QStringLiteral("oil-br1"), QStringLiteral("Oil"), 6, QStringLiteral("br1"),
                      QStringLiteral("OIL-1"))};
    at(8, 9);
    Device& branch = another(QStringLiteral("branch-till"), test::anAdmin().branch(QStringLiteral("br1")));
    synchroniseHere();
    synchronise(branch);
    ASSERT_FALSE(HasFatalFailure());

    // The 9th, at the branch: the row renamed, then 2 of it returned.
    at(9, 9);
    runTask(ProductCatalogue(*branch.container).rename(QStringLiteral("oil-br1"), QStringLiteral("Oil (town)"),
                                                       QString(), tick()));
    const std::optional<SubmittedBranchOrder> giveBack = runTask(BranchReturnService(*branch.container)
                                                                      .submit({{.name = QStringLiteral("Oil (town)"),
                                                                                .productId = QStringLiteral("oil-br1"),
                                                                                .qty = 2}},
                                                                              QString(), tick()));
    ASSERT_TRUE(giveBack.has_value());
    synchronise(branch);

    // The 10th: the till approves it.
    at(10, 9);
    synchroniseHere();
    runTask(BranchOrderReviewService(container).updateStatus(giveBack->orderId, QStringLiteral("completed"), {},
                                                             tick()));
    synchroniseHere();
    at(10, 12);
    synchronise(branch);
    ASSERT_FALSE(HasFatalFailure());

    const AppSession branchView = test::anEmployee().branch(QStringLiteral("br1"));
    const std::vector<std::pair<const char*, db::AppDatabase*>> devices{{"the till", db.get()},
                                                                         {"the branch's till", branch.db.get()}};
    for (const auto& [who, on] : devices) {
        SCOPED_TRACE(who);
        EXPECT_EQ(productOn(*on, QStringLiteral("oil")).quantity, 22);
        EXPECT_EQ(productOn(*on, QStringLiteral("oil-br1")).quantity, 4);
        EXPECT_EQ(dayOn(*on, QStringLiteral("oil"), test::anAdmin(), 10), (DeviceDay{20, 0, 0, 0, 2, 0, 22}));
        EXPECT_EQ(dayOn(*on, QStringLiteral("oil-br1"), branchView, 10), (DeviceDay{6, 0, 0, 0, 2, 0, 4}));
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, BranchOrdersOnDevicesTest, ::testing::ValuesIn(test::kStockZones), test::CaseName());

}  // namespace
}  // namespace vx
