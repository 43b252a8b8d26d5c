// The upgrade of a large shop's file of version 31 (its daily records kept
// without their movements) to this version: every document the file holds
// booked on its rows and days, the indexes added, in the one transaction of
// the application's first start, with what the window is told of how far it
// is.
//
// The file (built once, kept in VX_BENCH_DIR): business "b1" with 100,000
// main products and a copy of each at its branch "br1" (one main row in 50
// renamed once, a year and a month ago), 1,000,000 completed till orders of
// three lines each over the two years before now (one in two at the branch,
// on its rows; the lines of a renamed row older than its rename carry its
// former name), ten branch orders of three lines (three requests approved,
// two pending with their goods reserved, five returns), 10,000 invoices of
// two lines and 1,000 supplier receipts of three, and a daily record of each
// row's creation and of each pending request's reservation, as that
// version's program recorded them. Its sales totals and the ledger's text
// indexes are kept by the commit of the rows' one transaction, as they were
// by that version's triggers. About two and a half minutes to build at full
// size on a loaded machine (810 MB).
//
// Each run upgrades a fresh copy (on the disk before the clock starts),
// through the application's connection as its first start does, and prints
// when each tenth of the share told to the window came, beside the whole.
// The figures are checked: every sale's and invoice's goods booked out,
// every receipt's in, the file at this version. With VX_BENCH_SLOW_MS=<ms>
// the upgrade runs first on a connection of its own with the same settings,
// printing each statement that took that long and the looks of its meter.
//
// Run: scripts/bench upgrade_bench (Release build; see the README).
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/local/document_texts.h"
#include "data/local/migrations.h"
#include "data/local/sales_totals.h"
#include "data/local/sql_functions.h"
#include "data/local/stock_bookings.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

using namespace vx;
using namespace vx::db;

// Bumped whenever what the file holds changes, so that an old file is not reused.
constexpr int kFixtureVersion = 1;

const int kProducts = bench::scaled(100'000);
const int kOrders = bench::scaled(1'000'000);
const int kInvoices = bench::scaled(10'000);
const int kReceipts = bench::scaled(1'000);
// 10:00 of 16 December 2025 in the business's day (UTC+3).
constexpr qint64 kNow = 1765868400;
constexpr qint64 kDay = 86'400;
constexpr qint64 kTwoYears = 730 * kDay;
// When the renamed rows left their former names.
constexpr qint64 kRenamed = kNow - 400 * kDay;

// A file of this version made back into one of version 31: without the
// bookings' tables and triggers, the records' movements and the indexes
// that came after it.
void makeVersion31(Executor& ex) {
    for (const QString& name : stockBookingsNames()) {
        const bool trigger = name.endsWith(QLatin1String("_insert")) || name.endsWith(QLatin1String("_update")) ||
                             name.endsWith(QLatin1String("_delete"));
        ex.execute(QStringLiteral("DROP %1 \"%2\";").arg(trigger ? QStringLiteral("TRIGGER") : QStringLiteral("TABLE"),
                                                          name));
    }
    for (const char* index : {"product_stock_days_business_moves", "supplier_invoice_items_invoice",
                              "product_stock_days_closing"})
        ex.execute(QStringLiteral("DROP INDEX \"%1\";").arg(QLatin1String(index)));
    for (const char* column : {"stock_in", "stock_out", "branch_deliveries", "returned"})
        ex.execute(QStringLiteral("ALTER TABLE product_stock_days DROP COLUMN \"%1\";").arg(QLatin1String(column)));
    ex.setUserVersion(31);
}

void fill(Executor& ex) {
    const qint64 created = kNow - 800 * kDay;
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1 - 1) "
                   "INSERT INTO products (id, business_id, branch_id, name, sku, base_price, cost_price, quantity, "
                   "min_stock, is_synced, created_at, updated_at) "
                   "SELECT 'p' || i, 'b1', NULL, printf('Product %06d', i), 'SKU-' || i, 150 + i % 50, 100 + i % 40, "
                   "900000, 10, 1, ?2, ?2 FROM n "
                   "UNION ALL SELECT 'q' || i, 'b1', 'br1', printf('Product %06d', i), 'SKU-' || i, 150 + i % 50, "
                   "100 + i % 40, 900000, 10, 1, ?2, ?2 FROM n"),
               {qint64(kProducts), created});
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 50 FROM n WHERE i + 50 < ?1) "
                   "INSERT INTO product_former_names (business_id, product_id, name_key, until) "
                   "SELECT 'b1', 'p' || i, product_fold_key(NULL, printf('Old product %06d', i)), ?2 FROM n"),
               {qint64(kProducts), kRenamed});
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < ?1 - 1) "
                   "INSERT INTO orders (id, business_id, branch_id, order_number, user_id, status, payment_method, "
                   "payment_status, is_synced, created_at, updated_at) "
                   "SELECT 'o' || k, 'b1', CASE WHEN k % 2 = 1 THEN 'br1' END, 'POS-' || k, 'u1', 'completed', "
                   "'cash', 'paid', 1, ?2 - 1 - k * ?3 / ?1, ?2 - 1 - k * ?3 / ?1 FROM n"),
               {qint64(kOrders), kNow, kTwoYears});
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < ?1 - 1), "
                   "m(l) AS (SELECT 0 UNION ALL SELECT l + 1 FROM m WHERE l < 2) "
                   "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price, cost_price) "
                   "SELECT 'o' || k || '-' || l, 'o' || k, CASE WHEN k % 2 = 1 THEN 'q' ELSE 'p' END || i, "
                   "printf(CASE WHEN i % 50 = 0 AND ?2 - 1 - k * ?3 / ?1 < ?4 THEN 'Old product %06d' ELSE "
                   "'Product %06d' END, i), 1 + (k + l) % 3, 150 + i % 50, 100 + i % 40 "
                   "FROM (SELECT k, l, (k * 7919 + l * 33343) % ?5 AS i FROM n CROSS JOIN m)"),
               {qint64(kOrders), kNow, kTwoYears, kRenamed, qint64(kProducts)});
    // The branch orders: requests of the main rows (1 to 3 approved, 4 and 5
    // pending, their goods reserved), returns of the branch's rows; each
    // line of the row 100 j + 50 l, the first of each a renamed row under
    // its former name.
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM n WHERE j < 10) "
                   "INSERT INTO orders (id, business_id, branch_id, order_number, user_id, status, is_return, "
                   "stock_reserved, is_synced, created_at, updated_at) "
                   "SELECT 'b' || j, 'b1', 'br1', CASE WHEN j <= 5 THEN 'BORD-' ELSE 'RET-' END || j, 'u2', "
                   "CASE WHEN j IN (4, 5) THEN 'pending' ELSE 'completed' END, j > 5, j IN (4, 5), 1, "
                   "?1 - (500 - 40 * j) * ?2, ?1 - (500 - 40 * j) * ?2 + CASE WHEN j IN (4, 5) THEN 0 ELSE 2 * ?2 "
                   "END FROM n"),
               {kNow, kDay});
    ex.execute(QStringLiteral(
        "WITH RECURSIVE n(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM n WHERE j < 10), "
        "m(l) AS (SELECT 0 UNION ALL SELECT l + 1 FROM m WHERE l < 2) "
        "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) "
        "SELECT 'b' || j || '-' || l, 'b' || j, CASE WHEN j <= 5 THEN 'p' ELSE 'q' END || ((100 * j + 50 * l) % ?1), "
        "printf(CASE WHEN l = 0 THEN 'Old product %06d' ELSE 'Product %06d' END, (100 * j + 50 * l) % ?1), 2 + l, "
        "150 FROM n CROSS JOIN m"),
               {qint64(kProducts)});
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < ?1 - 1) "
                   "INSERT INTO invoices (id, business_id, invoice_number, issue_date, total_amount, status, "
                   "created_at, updated_at) SELECT 'inv' || j, 'b1', 'INV-' || j, '2025-01-01', 300, 'paid', "
                   "?2 - 1 - j * ?3 / ?1, ?2 - 1 - j * ?3 / ?1 FROM n"),
               {qint64(kInvoices), kNow, kTwoYears});
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < ?1 - 1), "
                   "m(l) AS (SELECT 0 UNION ALL SELECT l + 1 FROM m WHERE l < 1) "
                   "INSERT INTO invoice_items (id, invoice_id, product_id, description, quantity, unit_price, total) "
                   "SELECT 'inv' || j || '-' || l, 'inv' || j, 'p' || ((j * 104729 + l * 7) % ?2), 'Item', 1 + l, "
                   "150, 150 * (1 + l) FROM n CROSS JOIN m"),
               {qint64(kInvoices), qint64(kProducts)});
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < ?1 - 1) "
                   "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, "
                   "created_at) SELECT 'si' || j, 'b1', 's1', 'SUP-' || j, '2025-01-01', ?2 - 1 - j * ?3 / ?1 FROM n"),
               {qint64(kReceipts), kNow, kTwoYears});
    ex.execute(QStringLiteral(
                   "WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < ?1 - 1), "
                   "m(l) AS (SELECT 0 UNION ALL SELECT l + 1 FROM m WHERE l < 2) "
                   "INSERT INTO supplier_invoice_items (id, supplier_invoice_id, product_id, description, quantity, "
                   "unit_cost) SELECT 'si' || j || '-' || l, 'si' || j, 'p' || ((j * 15485863 + l * 11) % ?2), "
                   "'Item', 10 + l, 100 FROM n CROSS JOIN m"),
               {qint64(kReceipts), qint64(kProducts)});
    // The records that program wrote: each row's first stock on the day it
    // was made, and each pending request's reservation on the day it asked.
    ex.execute(QStringLiteral(
        "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, opening_stock, "
        "closing_stock, adjusted_stock, created_at, updated_at) SELECT business_id || ':' || COALESCE(branch_id, "
        "'main') || ':' || id || ':' || date(created_at + 10800, 'unixepoch'), business_id, branch_id, id, "
        "date(created_at + 10800, 'unixepoch'), 0, quantity, quantity, created_at, created_at FROM products"));
    ex.execute(QStringLiteral(
        "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, opening_stock, "
        "closing_stock, adjusted_stock, created_at, updated_at) SELECT 'b1:main:' || oi.product_id || ':' || "
        "date(o.created_at + 10800, 'unixepoch'), 'b1', NULL, oi.product_id, date(o.created_at + 10800, 'unixepoch'), "
        "900000, 900000 - oi.quantity, -oi.quantity, o.created_at, o.created_at FROM orders o JOIN order_items oi ON "
        "oi.order_id = o.id WHERE o.status = 'pending'"));
}

QString fixturePath() {
    return bench::fixtureFolder() + u'/' +
           bench::fixtureFileName(QStringLiteral("upgrade-from-31-v%1").arg(kFixtureVersion));
}

double secondsSince(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e9; }

// The file, built first when there is none: the schema of a new file made
// back into version 31, then the rows in one transaction whose commit keeps
// the sales totals and the text indexes.
QString fixture() {
    const QString path = fixturePath();
    if (QFile::exists(path)) return path;
    const QString partial = path + QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(partial);
    QElapsedTimer clock;
    clock.start();
    sqlite3* handle = nullptr;
    sqlite3_open(QFile::encodeName(partial).constData(), &handle);
    addSqlFunctions(handle);
    {
        Executor ex(handle);
        const SchemaTables tables;
        openSchema(ex, tables);
        makeVersion31(ex);
        ex.setAfterBegin({});
        ex.setBeforeCommit([](Executor& at) {
            flushSalesTotals(at);
            flushDocumentTexts(at);
        });
        ex.transaction([&] { fill(ex); });
    }
    sqlite3_close(handle);
    std::fprintf(stderr, "The version-31 file: %d orders and %d product rows written in %.1f s.\n", kOrders,
                 2 * kProducts, secondsSince(clock));
    std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData());
    return path;
}

qint64 single(Executor& ex, const QString& sql) { return readInteger(ex.query(sql).front().at(0)); }

// The upgrade from nothing to the file at this version, through the
// application's connection; the share told to the window, and when.
void BM_UpgradeFrom31(benchmark::State& state) {
    const QString source = fixture();
    const QString copy = bench::fixtureFolder() + QStringLiteral("/upgrade-run-%1.sqlite")
                                                      .arg(QCoreApplication::applicationPid());
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        if (!QFile::copy(source, copy)) state.SkipWithError("the file could not be copied");
        // (On the disk before the clock starts, as a shop's file is.)
        {
            QFile written(copy);
            if (written.open(QIODevice::ReadWrite)) ::fsync(written.handle());
        }
        std::vector<std::pair<int, double>> told;  // each percent, and when
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        // (With VX_BENCH_SLOW_MS, first on a connection of its own with the
        // same settings, each slow statement printed with its time.)
        if (qEnvironmentVariableIsSet("VX_BENCH_SLOW_MS")) {
            sqlite3* handle = nullptr;
            sqlite3_open(QFile::encodeName(copy).constData(), &handle);
            sqlite3_exec(handle,
                         QByteArray("PRAGMA cache_size = -" + QByteArray::number(DatabaseConnection::kPageCacheKib))
                             .constData(),
                         nullptr, nullptr, nullptr);
            addSqlFunctions(handle);
            bench::traceSlowStatements(handle);
            {
                Executor ex(handle);
                const SchemaTables tables;
                int last = -1, looks = -2;
                openSchema(ex, tables, [&](int share) {
                    ++looks;
                    if (share == kUpgradeDone) std::fprintf(stderr, "%d looks\n", looks);
                    if (share / 100 == last) return;
                    last = share / 100;
                    std::fprintf(stderr, "told %d at %.1f s\n", share, secondsSince(clock));
                });
            }
            sqlite3_close(handle);
        }
        auto database = std::make_shared<AppDatabase>(DatabaseConnection::forFile(copy));
        QObject::connect(database.get(), &AppDatabase::upgradeChanged, database.get(), [&] {
            if (database->upgradePercent()) told.emplace_back(*database->upgradePercent(), secondsSince(clock));
        });
        const int version = bench::await(database->run([](Executor& ex) { return ex.userVersion(); }));
        const double whole = secondsSince(clock);
        state.PauseTiming();
        bench::mustAgree(version == kSchemaVersion, "version after the upgrade");
        // Every sale's and invoice's goods out, every receipt's in.
        const auto [out, sold, in, received] = bench::await(database->run([](Executor& ex) {
            return std::tuple{
                single(ex, QStringLiteral("SELECT SUM(stock_out) FROM product_stock_days")),
                single(ex, QStringLiteral("SELECT (SELECT SUM(oi.quantity) FROM order_items oi JOIN orders o ON o.id "
                                          "= oi.order_id WHERE o.order_number LIKE 'POS-%') + (SELECT "
                                          "SUM(quantity) FROM invoice_items)")),
                single(ex, QStringLiteral("SELECT SUM(stock_in) FROM product_stock_days WHERE branch_id IS NULL")),
                single(ex, QStringLiteral("SELECT SUM(quantity) FROM supplier_invoice_items"))};
        }));
        bench::mustAgree(out == sold && in == received, "goods booked by the upgrade");
        database.reset();
        // When each tenth of the share was first told.
        QString tenths;
        int next = 10;
        for (const auto& [percent, at] : told) {
            while (percent >= next && next <= 100) {
                tenths += QStringLiteral(" %1%: %2 s;").arg(next).arg(at, 0, 'f', 1);
                next += 10;
            }
        }
        std::fprintf(stderr, "The upgrade of %d orders: %.1f s, the file %.0f MB; told%s\n", kOrders, whole,
                     double(QFileInfo(copy).size()) / 1e6, qPrintable(tenths));
        QFile::remove(copy);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpgradeFrom31)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
