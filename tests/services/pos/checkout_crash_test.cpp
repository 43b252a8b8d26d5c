// A checkout cut off at any moment by the death of its process: a child
// process sells in a loop and is killed (SIGKILL) again and again, each time
// after a different number of sales; after every kill the file holds every
// sale whole (order, items, stock change and queue rows) or not at all.
#include "services/pos/checkout_service.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "data/local/database_connection.h"
#include "data/local/sql_value.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "services/kit/price_tier_resolver.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"

#include "device_test.h"
#include "pos_rows.h"
#include "session_builder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>

namespace vx {
namespace {

using test::runTask;

constexpr const char* kChildDatabase = "VX_CHECKOUT_CHILD_DB";
constexpr qint64 kStock = 1'000'000;
const QStringList kProducts{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")};

// The child: sells the three products, one unit of the first, two of the
// second and three of the third, until it is killed, and says "sold" after
// each sale that the checkout reported stored.
TEST(CheckoutCrashChild, SellsUntilKilled) {
    const QString path = qEnvironmentVariable(kChildDatabase);
    if (path.isEmpty()) GTEST_SKIP() << "run by CheckoutCrash only";
    auto db = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(path));
    auto keychain = std::make_shared<MemorySecureStore>();
    auto connectivity = std::make_shared<Connectivity>();  // offline: the sale's synchronisation ends at once
    ProviderContainer container;
    container.overrideWith(db::dbProvider, db);
    container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
    container.overrideWith(apiClientProvider,
                           std::make_shared<ApiClient>(*keychain, QUrl(QStringLiteral("http://127.0.0.1:1"))));
    container.overrideWith(isOnlineProvider, connectivity);
    // Each sale is stamped with the clock's time at its checkout.
    const QDateTime start(QDate(2025, 11, 3), QTime(8, 0, 0));
    auto clock = std::make_shared<test::ManualClock>(start);
    container.overrideWith(clockProvider, std::shared_ptr<Clock>(clock));
    SessionNotifier& session = container.read(sessionNotifierProvider);
    ASSERT_TRUE(test::waitUntil([&] { return !session.isLoading(); }));
    runTask(session.save(test::anAdmin()));

    CartNotifier& cart = container.read(cartProvider);
    for (int sale = 0;; ++sale) {
        for (int i = 0; i < kProducts.size(); ++i) {
            db::Query byId;
            byId.where = db->products().id().equals(kProducts[i]);
            const db::Product product = runTask(db->getSingle(db->products(), byId));
            for (int unit = 0; unit <= i; ++unit) {
                runTask(cart.add(product, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
            }
        }
        clock->setNow(start.addSecs(sale));
        CheckoutRequest request{.customerId = QStringLiteral("c1"),
                                .customerName = QStringLiteral("Walk-in"),
                                .paymentMethod = QStringLiteral("Cash")};
        ASSERT_TRUE(runTask(CheckoutService(container).checkout(request)).has_value());
        std::printf("sold\n");
        std::fflush(stdout);
    }
}

class CheckoutCrash : public test::DeviceTest {
protected:
    qint64 number(const QString& sql) {
        return runTask(db->run([sql](db::Executor& ex) { return db::sqlValueText(ex.query(sql).front().at(0)).toLongLong(); }));
    }
};

TEST_F(CheckoutCrash, EverySaleIsWholeOrAbsentWhereverTheProcessDies) {
    for (int i = 0; i < kProducts.size(); ++i) {
        test::storePosProduct(*db, kProducts[i], QStringLiteral("Product %1").arg(i + 1), kStock, 900);
        test::storePosTier(*db, QStringLiteral("t-") + kProducts[i], kProducts[i], 1, std::nullopt, 1500);
    }
    db.reset();  // the children write the file; it is opened again to look

    qint64 reported = 0;
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildDatabase), databasePath());
        // The child runs its one test whatever shard this process is.
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
            env.remove(QString::fromLatin1(name));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CheckoutCrashChild.*"), QStringLiteral("--gtest_brief=1")});
        ASSERT_TRUE(child.waitForStarted());
        // Killed after a different number of sales each round: the kill lands
        // wherever the next sale happens to be.
        int sold = 0;
        while (sold < round && child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(60'000)) break;
            while (child.canReadLine()) {
                if (child.readLine().trimmed() == "sold") ++sold;
            }
        }
        // Lines that arrived together may take it past the round's number.
        ASSERT_GE(sold, round) << child.readAllStandardError().toStdString();
        child.kill();
        child.waitForFinished();
        reported += sold;

        open();
        const qint64 orders = number(QStringLiteral("SELECT count(*) FROM orders"));
        // Every sale reported stored is there.
        EXPECT_GE(orders, reported);
        // Each order has its three items.
        EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM orders o WHERE (SELECT count(*) FROM order_items i "
                                        "WHERE i.order_id = o.id) <> 3")),
                  0);
        EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM order_items")), 3 * orders);
        // The stock went down by exactly the units of the stored sales: 1, 2 and 3 a sale.
        for (int i = 0; i < kProducts.size(); ++i) {
            EXPECT_EQ(number(QStringLiteral("SELECT quantity FROM products WHERE id = '%1'").arg(kProducts[i])),
                      kStock - (i + 1) * orders)
                << kProducts[i].toStdString();
        }
        // And every stored row was announced: the order, each item and its product.
        EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM sync_queue WHERE table_name = 'orders'")), orders);
        EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM sync_queue WHERE table_name = 'order_items'")),
                  3 * orders);
        EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM sync_queue WHERE table_name = 'products'")),
                  3 * orders);
        db.reset();
        reported = orders;  // a sale stored but killed before it said so counts from here on
    }
}

}  // namespace
}  // namespace vx
