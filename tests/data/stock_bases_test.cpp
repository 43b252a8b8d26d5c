// What a download's copy of a product row brings into the row while the
// device's own change of it waits in the outbox: the others' change of the
// stock (unless the device counted the stock after the copy was made, or the
// copy lags behind the stock the device's change started from), in the row
// and in each unsent change, and an update time no earlier than the copy's.
#include "data/local/executor.h"
#include "data/local/stock_bases.h"
#include "data/sync/stock_bases.h"
#include "data/sync/sync_payload.h"

#include "database_test.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace vx::db {
namespace {

using test::runTask;
using json = nlohmann::ordered_json;

// 9 December 2025, `hour`:00 UTC.
QDateTime dec9(int hour) { return QDateTime(QDate(2025, 12, 9), QTime(hour, 0), Qt::UTC); }

class StockBasesTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }

    // Rice as the server last sent it (100 at `at`), then a change of its
    // stock on this device at `changed` (queued with the stock it sets),
    // counted when `counted`.
    void storeRiceChangedTo(qint64 stock, const QDateTime& at, const QDateTime& changed, bool counted) {
        runTask(db->transaction([=](Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO products (id, business_id, name, quantity, updated_at) VALUES "
                                      "('rice', 'b1', 'Rice', 100, ?1)"),
                       {toSql(at)});
            ex.execute(QStringLiteral("UPDATE products SET quantity = ?1, updated_at = ?2 WHERE id = 'rice'"),
                       {stock, toSql(changed)});
            const json payload{{"id", "rice"},
                               {"business_id", "b1"},
                               {"quantity", stock},
                               {"updated_at", payloadTimeText(changed).toStdString()}};
            ex.execute(QStringLiteral("INSERT INTO sync_queue (business_id, user_id, table_name, record_id, "
                                      "action_type, payload) VALUES ('b1', 'u1', 'products', 'rice', 'update', ?1)"),
                       {QString::fromStdString(payload.dump())});
            if (counted) noteStockSet(ex, QStringLiteral("rice"), changed);
        }));
    }

    struct Seen {
        qint64 stock;
        QDateTime updated;
        qint64 sent;
        QDateTime sentUpdated;
    };
    Seen afterCopy(qint64 stock, const QDateTime& stamp) {
        return runTask(db->transaction([=](Executor& ex) {
            rebaseWaitingProduct(ex, QStringLiteral("rice"), stock, stamp);
            const ResultRow row = ex.query(QStringLiteral("SELECT quantity, updated_at FROM products")).at(0);
            const json payload =
                json::parse(readText(ex.query(QStringLiteral("SELECT payload FROM sync_queue")).at(0).at(0))
                                .toStdString());
            return Seen{readInteger(row.at(0)), readDateTime(row.at(1)), payload["quantity"].get<qint64>(),
                        QDateTime::fromString(QString::fromStdString(payload["updated_at"].get<std::string>()),
                                              Qt::ISODateWithMs)};
        }));
    }
};

TEST_F(StockBasesTest, ACopyBringsTheOthersChangeIntoTheWaitingOne) {
    struct Case {
        const char* name;
        qint64 local;
        int changedAt;
        bool counted;
        qint64 server;
        int copyAt;
        qint64 held;
        int heldAt;
    };
    const Case cases[] = {
        // Rice 100 from 8:00; this device's change at `changedAt`; the copy's.
        {"a sale of 3 beside another's sale of 5", 97, 11, false, 95, 10, 92, 11},
        {"a later copy lifts the update time", 97, 10, false, 95, 11, 92, 11},
        {"a count stands against a copy made before it", 50, 11, true, 95, 10, 50, 11},
        {"a count takes the change of a copy made after it", 50, 10, true, 97, 11, 47, 11},
        {"a copy older than the stock the change started from brings nothing", 97, 11, false, 103, 7, 97, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(db->transaction([](Executor& ex) {
            ex.execute(QStringLiteral("DELETE FROM products"));
            ex.execute(QStringLiteral("DELETE FROM sync_queue"));
            ex.execute(QStringLiteral("DELETE FROM sync_stock_bases"));
        }));
        storeRiceChangedTo(c.local, dec9(8), dec9(c.changedAt), c.counted);
        const Seen seen = afterCopy(c.server, dec9(c.copyAt));
        EXPECT_EQ(seen.stock, c.held);
        EXPECT_EQ(seen.sent, c.held);
        EXPECT_EQ(seen.updated, dec9(c.heldAt));
        EXPECT_EQ(seen.sentUpdated.toUTC(), dec9(c.heldAt));
    }
}

}  // namespace
}  // namespace vx::db
