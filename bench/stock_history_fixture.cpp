/*
 * Hands out the path of a history's database file, building the file first when none of that name
 * exists. A build works under a temporary name: rows are generated in SQL, their stock bookings
 * flushed in the same transaction, and at full size each viewer's summary of today is run after
 * the commit. The final name is given last, so finding it means the build reached its end. Nothing
 * is random: every value follows from a row, order or line number.
 */
#include "stock_history_fixture.h"

#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/local/stock_bookings.h"
#include "data/local/stock_days.h"
#include "services/products/stock_period.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <array>
#include <cstdio>
#include <memory>

namespace vx::bench::history {

namespace {

// Bumped whenever what the files hold changes, so that an old file is not reused.
constexpr int kFixtureVersion = 1;

void fill(db::Executor& ex, int years) {
    // The rows are older than either history (their first stock is booked
    // on the day they were made).
    const qint64 created = kNow.toSecsSinceEpoch() - qint64(800) * 86'400;
    // One statement writes both sides from the same numbers 0 .. kProducts - 1; a NULL branch_id
    // marks the main rows. Row 9 holds 9 pieces as p9 and 63 % 60 = 3 as q9.
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1 - 1) "
                   "INSERT INTO products (id, business_id, branch_id, name, sku, base_price, cost_price, quantity, "
                   "min_stock, is_synced, created_at, updated_at) "
                   "SELECT 'p' || i, 'b1', NULL, printf('Product %06d', i), 'SKU-' || i, 150 + i % 50, 100 + i % 40, "
                   "i % 60, ?2, 1, ?3, ?3 FROM n "
                   "UNION ALL SELECT 'q' || i, 'b1', ?4, printf('Product %06d', i), 'SKU-' || i, 150 + i % 50, "
                   "100 + i % 40, (i * 7) % 60, ?2, 1, ?3, ?3 FROM n"),
               {qint64(kProducts), kMinStock, created, kBranch});
    // The divisor ?4 is kOrders for both histories, so order k has the same time in either file.
    // Multiplying before dividing keeps the 63.072 s step: order 1000 lies 63,072 s back, where a
    // step rounded to 63 would give 63,000. The CASE has no ELSE, so even orders get a NULL
    // branch.
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < ?1 - 1) "
                   "INSERT INTO orders (id, business_id, branch_id, order_number, user_id, status, payment_method, "
                   "payment_status, is_synced, created_at, updated_at) "
                   "SELECT 'o' || k, 'b1', CASE WHEN k % 2 = 1 THEN ?5 END, 'POS-' || k, 'u1', 'completed', 'cash', "
                   "'paid', 1, ?2 - 1 - k * ?3 / ?4, ?2 - 1 - k * ?3 / ?4 FROM n"),
               {ordersOf(years), kNow.toSecsSinceEpoch(), kTwoYears, qint64(kOrders), kBranch});
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < ?1 - 1), "
                   "m(l) AS (SELECT 0 UNION ALL SELECT l + 1 FROM m WHERE l < 3) "
                   "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price, cost_price) "
                   "SELECT 'o' || k || '-' || l, 'o' || k, CASE WHEN k % 2 = 1 THEN 'q' ELSE 'p' END || i, "
                   "printf('Product %06d', i), 1 + (k + l) % 3, 150 + i % 50, 100 + i % 40 "
                   "FROM (SELECT k, l, (k * 7919 + l * 33343) % ?2 AS i FROM n CROSS JOIN m WHERE l < 2 + k % 3)"),
               {ordersOf(years), qint64(kProducts)});
}

QString fixturePath(int years) {
    // A new schema version changes the name, so a file of an older schema is passed over and a new
    // one built.
    return fixtureFolder() + u'/' +
           fixtureFileName(QStringLiteral("stock-history-v%1-schema%2-%3y")
                               .arg(kFixtureVersion)
                               .arg(db::kSchemaVersion)
                               .arg(years));
}

double secondsSince(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e9; }

// Writes the file of a history in one transaction, the bookings' step timed
// apart (run here before the commit, as the commit's own step would run it),
// and the first summary of today of each viewer (which stores every row's
// record of today), then gives the file its name.
void build(const QString& path, int years) {
    // The process id keeps two programs building the same history out of each other's unfinished
    // file.
    const QString partial = path + QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(partial);
    auto database = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(partial));
    struct Times {
        double rows = 0, booked = 0;
    };
    QElapsedTimer whole;
    whole.start();
    const Times times = await(database->transaction([years](db::Executor& ex) {
        Times t;
        QElapsedTimer clock;
        clock.start();
        fill(ex, years);
        t.rows = secondsSince(clock);
        clock.restart();
        db::flushStockBookings(ex);
        t.booked = secondsSince(clock);
        return t;
    }));
    // Read before the summaries below, so that the printed rest of the commit does not include
    // them.
    const double all = secondsSince(whole);
    // Stays at zero, and is printed so, when the loop is skipped at a smaller size.
    std::array<double, 2> firstToday{};
    // (Only at full size: at a smaller one the checks write them.)
    for (int who = 0; who < 2 && scaleDivisor() == 1; ++who) {
        QElapsedTimer clock;
        clock.start();
        const stock::StockPeriod today = stock::StockPeriod::of(stock::StockPeriodMode::Day, kToday);
        await(database->run([products = database->products(), session = who == 0 ? kAdmin : kClerk,
                             today](db::Executor& ex) {
            return stock::StockReport::summarize(ex, products, session, today, kNow);
        }));
        firstToday[who] = secondsSince(clock) * 1000;
    }
    // Released before the rename, because SQLite names its journal files after the database's path
    // at opening.
    database.reset();
    std::fprintf(stderr,
                 "The %d-year file: %lld orders written in %.1f s, booked in %.1f s, the rest of the commit %.1f s; "
                 "the first summary of today (every row's record of the day stored): %.0f ms head office, %.0f ms "
                 "branch.\n",
                 years, qint64(ordersOf(years)), times.rows, times.booked, all - times.rows - times.booked,
                 firstToday[0], firstToday[1]);
    // Both names are in one folder, so the rename copies nothing, and on Linux it replaces a file
    // that another build put there meanwhile.
    std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData());
}

}  // namespace

QString filePath(int years) {
    const QString path = fixturePath(years);
    // Existence is the whole test: the contents are not looked at, so whatever changes them has to
    // change the name too.
    if (!QFile::exists(path)) build(path, years);
    return path;
}

}  // namespace vx::bench::history
