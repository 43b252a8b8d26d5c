// Files of older (and one newer) schema versions, built from checked-in SQL
// per version rather than by the upgrade under test, are opened through the
// normal upgrade: they keep their rows and end with every current column.
#include "database_test.h"
#include "schema_files.h"

#include "data/local/sales_totals.h"
#include "data/local/sql_functions.h"
#include "data/local/stock_bookings.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/product_stock_days_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/users_table.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace vx::db {
namespace {

using fixtures::RawFile;
using test::runTask;

// The columns of each table of a new file, read from current.sql.
std::map<QString, QStringList> currentColumns() {
    RawFile memory(QStringLiteral(":memory:"));
    memory.exec(fixtures::schemaSql(QStringLiteral("current.sql")));
    std::map<QString, QStringList> columns;
    for (const QString& table : memory.tables()) columns[table] = memory.columns(table);
    return columns;
}

class MigrationTest : public test::DatabaseTest {
protected:
    // Writes the file of tests/data/schema/v<version>.sql.
    void writeVersion(int version) {
        RawFile file(databasePath());
        file.exec(fixtures::schemaSql(QStringLiteral("v%1.sql").arg(version)));
        ASSERT_EQ(file.userVersion(), version);
    }
    // A file of version 31 as its program left it (the daily records without
    // their movements), holding the rows that `rows` (SQL) inserts.
    void writeVersion31(const QString& rows);
    // Each day's movements of a row's daily records.
    std::map<QString, QString> dayFigures(const QString& product);
    // The stock a row's records give it before the day `day` (yyyy-MM-dd).
    qint64 stockBefore(const QString& product, const QString& day);
    // 09:00 UTC on a day of March 2026, in seconds.
    static qint64 at(int day);

    // The upgrade of the file, run on a connection of its own as the first
    // start runs it, counted in steps of SQLite's virtual machine: the
    // whole, and (`tell`: with a listener of its progress) each share told
    // (in thousandths) with the steps taken by the end of the statement
    // that ran as it was told.
    struct CountedUpgrade {
        qint64 steps = 0;
        std::vector<std::pair<int, qint64>> told;
    };
    CountedUpgrade upgradeCounted(bool tell);
    // A shop's file of version 31: `products` main rows and a branch copy of
    // each (one main row in ten renamed once), `orders` till orders of three
    // lines, one every three hours, a request approved and a return of three
    // lines each.
    void writeShopOfVersion31(int orders, int products);
};

class UpgradeFrom : public MigrationTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpgradeFrom, KeepsItsRowsAndEndsWithEveryCurrentColumn) {
    const int version = GetParam();
    writeVersion(version);

    // What the old program left: each table's columns and rows.
    std::map<QString, QStringList> oldColumns;
    std::map<QString, QStringList> oldRows;
    {
        RawFile file(databasePath());
        for (const QString& table : file.tables()) {
            oldColumns[table] = file.columns(table);
            oldRows[table] = file.literals(table, oldColumns[table]);
        }
    }
    ASSERT_FALSE(oldRows[QStringLiteral("orders")].isEmpty());

    open();

    RawFile file(databasePath());
    // A newer program's file keeps its version: that program, opening it
    // again, must not run its own upgrade steps a second time.
    EXPECT_EQ(file.userVersion(), std::max(version, kSchemaVersion));
    const auto current = currentColumns();
    ASSERT_EQ(current.size(), 52u);
    std::set<QString> tables;
    for (const QString& t : file.tables()) tables.insert(t);
    for (const auto& [table, columns] : current) {
        SCOPED_TRACE(table.toStdString());
        ASSERT_TRUE(tables.count(table)) << "missing after the upgrade";
        const QStringList now = file.columns(table);
        // Every current column, and every column the file had (a newer program's too).
        std::set<QString> expected(columns.begin(), columns.end());
        const QStringList& before = oldColumns[table];
        expected.insert(before.begin(), before.end());
        EXPECT_EQ(std::set<QString>(now.begin(), now.end()), expected);
        // The columns a table had stay where they were; those added come after them.
        EXPECT_EQ(now.mid(0, before.size()), before);
        // Its rows keep every value they had (the daily records: beside
        // those of the documents the upgrade books).
        if (!before.isEmpty()) {
            QStringList rows = file.literals(table, before);
            if (table == QLatin1String("product_stock_days")) rows = rows.mid(0, oldRows[table].size());
            EXPECT_EQ(rows, oldRows[table]);
        }
    }

    // The rows read through the row classes, the added columns at their defaults.
    EXPECT_EQ(runTask(db->getSingle(db->businesses())).name, QStringLiteral("Old Shop"));
    EXPECT_EQ(runTask(db->select(db->users())).size(), 2u);
    EXPECT_EQ(runTask(db->select(db->products())).size(), 2u);
    const Order order = runTask(db->getSingle(db->orders()));
    EXPECT_EQ(order.orderNumber, QStringLiteral("POS-1"));
    EXPECT_EQ(order.discount, version >= 5 ? Money::fromCents(10) : Money());
    EXPECT_EQ(order.stockReserved, version >= 18);
    // The orders' text index holds the orders the file had.
    EXPECT_EQ(file.rows(QStringLiteral("SELECT o.order_number FROM order_texts t JOIN orders o ON o.rowid = t.rowid "
                                       "WHERE order_texts MATCH '\"os-\"'")),
              std::vector<QStringList>{{QStringLiteral("POS-1")}});
    const Customer customer = runTask(db->getSingle(db->customers()));
    EXPECT_EQ(customer.balance, Money::fromCents(-25075));
    EXPECT_EQ(customer.creditLimit, version >= 15 ? Money::fromWhole(100000) : Money());
    EXPECT_EQ(runTask(db->count(db->manufacturingOrders())), version >= 19 ? 1 : 0);
    // A day's record keeps its stock and has recorded no change of its own;
    // the sale and the invoice the file holds are booked on the rows they
    // name, on their day (the file's documents are of one day).
    std::vector<ProductStockDay> days = runTask(db->select(db->productStockDays()));
    const auto kept = std::find_if(days.begin(), days.end(), [](const ProductStockDay& d) {
        return d.id == QStringLiteral("b1:main:p1:2024-03-05");
    });
    ASSERT_EQ(kept != days.end(), version >= 17);
    if (kept != days.end()) {
        EXPECT_EQ(kept->openingStock, 12);
        EXPECT_EQ(kept->closingStock, 10);
        EXPECT_EQ(kept->adjustedStock, 0);
        EXPECT_EQ(kept->stockOut, 0);
        days.erase(kept);
    }
    std::map<QString, qint64> sold;
    for (const ProductStockDay& d : days) {
        EXPECT_EQ(d.stockDate, order.createdAt.toUTC().addSecs(3 * 3600).date().toString(Qt::ISODate));
        EXPECT_EQ(d.adjustedStock, 0);
        sold[d.productId] += d.stockOut;
    }
    // The till's 2 and the invoice's 2 of the main row, the till's 1 of the branch's.
    // (A newer program's file is not upgraded: it books what it books.)
    if (version <= kSchemaVersion)
        EXPECT_EQ(sold, (std::map<QString, qint64>{{QStringLiteral("p1"), 4}, {QStringLiteral("p2"), 1}}));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UpgradeFrom, ::testing::Values(1, 2, 4, 5, 10, 12, 13, 17, 19, 24, 26, 27, 35),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Version" + std::to_string(info.param);
                         });

// The upgrade to 28 works out the sales totals of the rows a file already
// holds (the sale of v27.sql and its invoice, both of branch br1, on the day
// they were written), and indexes the bills of materials by their finished
// product.
TEST_F(MigrationTest, TheUpgradeTo28WorksOutTheSalesTotalsAndIndexesTheBillsOfMaterials) {
    writeVersion(27);
    open();
    RawFile file(databasePath());
    // 2 x 5,500.50 + 0.01 less 0.10; 2 x 4,000.25 of cost; the invoice's 11,001.
    EXPECT_EQ(file.rows(QStringLiteral("SELECT branch_id, SUM(sale_orders), SUM(order_sales), SUM(own_cost), "
                                       "SUM(invoices), SUM(invoice_sales) FROM sales_days GROUP BY branch_id")),
              (std::vector<QStringList>{{"br1", "1", "110009100", "80005000", "1", "110010000"}}));
    // At the product's cost: the invoice's two p1, the sale's p2 that carries no cost.
    EXPECT_EQ(file.rows(QStringLiteral("SELECT branch_id, product_id, quantity FROM sales_product_costs "
                                       "ORDER BY product_id")),
              (std::vector<QStringList>{{"br1", "p1", "2"}, {"br1", "p2", "1"}}));
    EXPECT_EQ(file.rows(QStringLiteral("SELECT COUNT(*) FROM sales_dirty_days")).front().front(), QStringLiteral("0"));

    // The lines of a finished product as the manufacturing catalogue reads them.
    const auto plan = file.rows(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT * FROM manufacturing_components WHERE finished_product_id = ?1 "
        "ORDER BY created_at ASC, rowid ASC"));
    ASSERT_FALSE(plan.empty());
    EXPECT_TRUE(plan.front().at(3).contains(QStringLiteral("USING INDEX manufacturing_components_finished_product")))
        << plan.front().at(3).toStdString();
}

// The text indexes of version 29 hold their texts as they stand, which FTS5
// folds its own way: the upgrade to 30 makes them again from the rows, lower-
// cased as the search compares them, and a search finds "KREDİ KARTI" by "kredi".
TEST_F(MigrationTest, TheUpgradeTo30MakesTheTextIndexesAgainFromTheRows) {
    open();
    runTask(db->run([](Executor& ex) {
        ex.transaction([&] {
            ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, order_number, payment_method) "
                                      "VALUES ('o1', 'b1', 'POS-1', 'KREDİ KARTI')"));
        });
    }));
    db.reset();
    {
        // The index as version 29 made it.
        RawFile file(databasePath());
        file.exec(QStringLiteral("INSERT INTO order_texts (order_texts) VALUES ('delete-all'); INSERT INTO order_texts (rowid, a, b, c, d) SELECT rowid, "
                                 "order_number, payment_method, payment_status, NULL FROM orders; "
                                 "PRAGMA user_version = 29;"));
        ASSERT_TRUE(file.rows(QStringLiteral("SELECT rowid FROM order_texts WHERE order_texts MATCH '\"edi\"'")).empty());
    }
    open();
    RawFile file(databasePath());
    EXPECT_EQ(file.userVersion(), kSchemaVersion);
    EXPECT_EQ(file.rows(QStringLiteral("SELECT o.order_number FROM order_texts t JOIN orders o ON o.rowid = t.rowid "
                                       "WHERE order_texts MATCH '\"kre\" \"red\" \"edi\"'")),
              std::vector<QStringList>{{QStringLiteral("POS-1")}});
    EXPECT_EQ(file.rows(QStringLiteral("SELECT COUNT(*) FROM pending_texts")).front().front(), QStringLiteral("0"));
}

// The text indexes of version 30 hold their texts lower-cased alone: "KREDİ"
// as "kredi" and a dot above, "NAKİT" as "naki" and a dot above and "t". The
// upgrade to 31 makes them again from the rows, with every Turkish I one
// letter ("kredi", "nakit"), so that they name the rows the search keeps.
TEST_F(MigrationTest, TheUpgradeTo31MakesTheTextIndexesAgainWithEveryTurkishIOneLetter) {
    open();
    runTask(db->run([](Executor& ex) {
        ex.transaction([&] {
            ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, order_number, payment_method) VALUES "
                                      "('o1', 'b1', 'POS-1', 'NAKİT'), ('o2', 'b1', 'POS-2', 'KREDİ KARTI')"));
        });
    }));
    db.reset();
    auto namedBy = [&](RawFile& file, const QString& runs) {
        QStringList numbers;
        for (const QStringList& row :
             file.rows(QStringLiteral("SELECT o.order_number FROM order_texts t JOIN orders o ON o.rowid = t.rowid "
                                      "WHERE order_texts MATCH '%1' ORDER BY 1").arg(runs)))
            numbers << row.front();
        return numbers;
    };
    {
        // The index as version 30 made it.
        RawFile file(databasePath());
        file.exec(QStringLiteral(u"INSERT INTO order_texts (order_texts) VALUES ('delete-all'); INSERT INTO order_texts "
                                 u"(rowid, a, b, c, d) SELECT rowid, lower(order_number), CASE id WHEN 'o1' THEN "
                                 u"'naki\u0307t' ELSE 'kredi\u0307 karti' END, payment_status, NULL FROM orders; "
                                 u"PRAGMA user_version = 30;"));
        ASSERT_EQ(namedBy(file, QStringLiteral("\"kit\"")), QStringList());
        ASSERT_EQ(namedBy(file, QStringLiteral("\"di \"")), QStringList());
    }
    open();
    RawFile file(databasePath());
    EXPECT_EQ(file.userVersion(), kSchemaVersion);
    EXPECT_EQ(namedBy(file, QStringLiteral("\"nak\" \"aki\" \"kit\"")), QStringList{QStringLiteral("POS-1")});
    EXPECT_EQ(namedBy(file, QStringLiteral("\"edi\" \"di \" \"i k\"")), QStringList{QStringLiteral("POS-2")});
    EXPECT_EQ(namedBy(file, QStringLiteral("\"pos\"")), (QStringList{QStringLiteral("POS-1"), QStringLiteral("POS-2")}));
    EXPECT_EQ(file.rows(QStringLiteral("SELECT COUNT(*) FROM pending_texts")).front().front(), QStringLiteral("0"));
}

// A file of version 31 as its program left it: the stock records without
// their movements, no bookings.
void makeVersion31(RawFile& file) {
    QStringList drop;
    for (const QString& name : stockBookingsNames())
        drop << (name.startsWith(QLatin1String("stock_pending_")) && !name.endsWith(QLatin1String("_documents")) &&
                         !name.endsWith(QLatin1String("_rows"))
                     ? QStringLiteral("DROP TRIGGER \"%1\";").arg(name)
                     : QString());
    for (const QString& name : stockBookingsNames())
        if (!name.contains(QLatin1String("_insert")) && !name.contains(QLatin1String("_update")) &&
            !name.contains(QLatin1String("_delete")))
            drop << QStringLiteral("DROP TABLE \"%1\";").arg(name);
    file.exec(drop.join(QString()) +
              QStringLiteral("DROP INDEX product_stock_days_business_moves; ALTER TABLE product_stock_days DROP "
                             "COLUMN stock_in; ALTER TABLE product_stock_days DROP COLUMN stock_out; ALTER TABLE "
                             "product_stock_days DROP COLUMN branch_deliveries; ALTER TABLE product_stock_days "
                             "DROP COLUMN returned; PRAGMA user_version = 31;"));
    addSqlFunctions(file.handle());  // (the products' indexes read them)
}

void MigrationTest::writeVersion31(const QString& rows) {
    open();
    db.reset();
    RawFile file(databasePath());
    makeVersion31(file);
    file.exec(rows);
}

MigrationTest::CountedUpgrade MigrationTest::upgradeCounted(bool tell) {
    db.reset();
    sqlite3* handle = nullptr;
    EXPECT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &handle), SQLITE_OK);
    addSqlFunctions(handle);
    // The steps taken by the end of each statement run, in order; each
    // statement's count read as it ends, never reset (the progress of the
    // upgrade is asked at every so many steps of a statement's count).
    struct Ends {
        std::map<void*, qint64> counted;
        std::vector<qint64> after;
        qint64 steps = 0;
    } ends;
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_PROFILE,
        [](unsigned, void* self, void* stmt, void*) {
            auto& e = *static_cast<Ends*>(self);
            const qint64 now = sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt), SQLITE_STMTSTATUS_VM_STEP, 0);
            qint64& before = e.counted[stmt];
            // (A statement made anew where a finished one was starts at 0.)
            e.steps += now >= before ? now - before : now;
            before = now;
            e.after.push_back(e.steps);
            return 0;
        },
        &ends);
    CountedUpgrade counted;
    std::vector<std::pair<int, std::size_t>> told;  // each share, and the statements ended by then
    {
        Executor ex(handle);
        const SchemaTables tables;
        if (tell) {
            openSchema(ex, tables, [&](int share) { told.emplace_back(share, ends.after.size()); });
        } else {
            openSchema(ex, tables);
        }
        EXPECT_EQ(ex.userVersion(), kSchemaVersion);
    }
    sqlite3_close(handle);
    counted.steps = ends.steps;
    for (const auto& [share, ended] : told)
        counted.told.emplace_back(share, ended < ends.after.size() ? ends.after[ended] : ends.steps);
    return counted;
}

void MigrationTest::writeShopOfVersion31(int orders, int products) {
    db.reset();
    QFile::remove(databasePath());
    writeVersion31(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                       "INSERT INTO products (id, business_id, branch_id, name, quantity, created_at, updated_at) "
                       "SELECT 'p' || i, 'b1', NULL, 'Product ' || i, 1000, %3, %3 FROM n UNION ALL SELECT 'q' || i, "
                       "'b1', 'br1', 'Product ' || i, 100, %3, %3 FROM n;"
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 10 FROM n WHERE i + 10 < %1) "
                       "INSERT INTO product_former_names (business_id, product_id, name_key, until) SELECT 'b1', "
                       "'p' || i, product_fold_key(NULL, 'Old ' || i), %4 FROM n;"
                       "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < %2 - 1) "
                       "INSERT INTO orders (id, business_id, order_number, status, created_at, updated_at) SELECT "
                       "'o' || k, 'b1', 'POS-' || k, 'completed', %4 - k * 10800, %4 - k * 10800 FROM n;"
                       "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < %2 - 1), "
                       "m(l) AS (SELECT 0 UNION ALL SELECT l + 1 FROM m WHERE l < 2) "
                       "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) SELECT "
                       "'o' || k || '-' || l, 'o' || k, 'p' || ((k * 7 + l * 13) % %1), 'Product ' || ((k * 7 + l * "
                       "13) % %1), 1 FROM n CROSS JOIN m;"
                       "INSERT INTO orders (id, business_id, branch_id, order_number, status, is_return, created_at, "
                       "updated_at) VALUES ('req', 'b1', 'br1', 'BORD-1', 'completed', 0, %3, %3), ('ret', 'b1', "
                       "'br1', 'RET-1', 'completed', 1, %3, %3);"
                       "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) VALUES ('r1', "
                       "'req', 'p1', 'Product 1', 2), ('r2', 'req', 'p2', 'Old 10', 2), ('r3', 'req', 'p3', "
                       "'Product 3', 2), ('t1', 'ret', 'q1', 'Product 1', 1), ('t2', 'ret', 'q20', 'Old 20', 1), "
                       "('t3', 'ret', 'q3', 'Product 3', 1);")
                       .arg(products)
                       .arg(orders)
                       .arg(at(1))
                       .arg(at(2)));
}

std::map<QString, QString> MigrationTest::dayFigures(const QString& product) {
    return runTask(db->run([product](Executor& ex) {
        std::map<QString, QString> days;
        for (const ResultRow& r : ex.query(
                 QStringLiteral("SELECT stock_date, stock_in, stock_out, branch_deliveries, returned, adjusted_stock "
                                "FROM product_stock_days WHERE product_id = ?1"),
                 {product}))
            days[readText(r.at(0))] = QStringLiteral("in %1 out %2 to branches %3 returned %4 adjusted %5")
                                          .arg(readInteger(r.at(1)))
                                          .arg(readInteger(r.at(2)))
                                          .arg(readInteger(r.at(3)))
                                          .arg(readInteger(r.at(4)))
                                          .arg(readInteger(r.at(5)));
        return days;
    }));
}

qint64 MigrationTest::stockBefore(const QString& product, const QString& day) {
    return runTask(db->run([product, day](Executor& ex) {
        return readInteger(ex.query(QStringLiteral("SELECT (SELECT quantity FROM products WHERE id = ?1) - "
                                                   "COALESCE(SUM(%1), 0) FROM product_stock_days d WHERE "
                                                   "d.product_id = ?1 AND d.stock_date >= ?2")
                                        .arg(stockNetSql()),
                                    {product, day})
                               .front()
                               .at(0));
    }));
}

qint64 MigrationTest::at(int day) {
    return QDateTime(QDate(2026, 3, day), QTime(9, 0), Qt::UTC).toSecsSinceEpoch();
}

// A file of version 31, whose records held each write's change of a row's
// stock less what its program counted from the documents (a branch's goods
// and a return's on the rows of the names their lines carry, on the order's
// day): the upgrade books the documents, and what that program counted by
// name, so that every day keeps the stock it showed. Worked out by hand:
// Soap's main row 100 and the branch's copy 10 before the 3rd of March; on
// the 3rd a request of 4 approved (main 96, copy 14); on the 5th a return of
// 3, approved on the 8th (main 99, copy 11).
TEST_F(MigrationTest, TheUpgradeTo32BooksWhatTheRecordsOfAnEarlierFileLeftToTheDocuments) {
    writeVersion31(QStringLiteral(
                       "INSERT INTO products (id, business_id, branch_id, name, quantity) VALUES ('main', 'b1', NULL, "
                       "'Soap', 99), ('copy', 'b1', 'br1', 'Soap', 11);"
                       "INSERT INTO orders (id, business_id, branch_id, order_number, status, is_return, created_at, "
                       "updated_at) VALUES ('req', 'b1', 'br1', 'BORD-1', 'completed', 0, %1, %1), ('ret', 'b1', 'br1', "
                       "'RET-1', 'completed', 1, %2, %3);"
                       "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) VALUES ('l1', 'req', "
                       "'main', 'Soap', 4), ('l2', 'ret', 'copy', 'Soap', 3);")
                       .arg(at(3))
                       .arg(at(5))
                       .arg(at(8)));
    open();
    EXPECT_EQ(dayFigures(QStringLiteral("main")),
              (std::map<QString, QString>{{"2026-03-03", "in 0 out 0 to branches 4 returned 0 adjusted 0"},
                                          {"2026-03-05", "in 0 out 0 to branches 0 returned 3 adjusted 0"}}));
    EXPECT_EQ(dayFigures(QStringLiteral("copy")),
              (std::map<QString, QString>{{"2026-03-03", "in 4 out 0 to branches 0 returned 0 adjusted 0"},
                                          {"2026-03-05", "in 0 out 0 to branches 0 returned 3 adjusted 0"}}));
    EXPECT_EQ(stockBefore(QStringLiteral("main"), QStringLiteral("2026-03-03")), 100);
    EXPECT_EQ(stockBefore(QStringLiteral("copy"), QStringLiteral("2026-03-03")), 10);
}

// The earlier program counted a return on the row its line names and, by
// the line's name, on every other main row of that name: a line that names
// the main row itself counted once there. Upgraded, that row's return is
// booked once too, and its past days keep the stock they showed: Soap's
// main row 100 until the 5th of March, when the branch returned 3 of it
// (approved on the 8th), 103 since.
TEST_F(MigrationTest, TheUpgradeTo32BooksAReturnNamingTheMainRowItselfOnce) {
    writeVersion31(QStringLiteral(
                       "INSERT INTO products (id, business_id, branch_id, name, quantity) VALUES ('main', 'b1', NULL, "
                       "'Soap', 103), ('copy', 'b1', 'br1', 'Soap', 7);"
                       "INSERT INTO orders (id, business_id, branch_id, order_number, status, is_return, created_at, "
                       "updated_at) VALUES ('ret', 'b1', 'br1', 'RET-1', 'completed', 1, %1, %2);"
                       "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) VALUES ('l1', 'ret', "
                       "'main', 'Soap', 3);")
                       .arg(at(5))
                       .arg(at(8)));
    open();
    EXPECT_EQ(dayFigures(QStringLiteral("main")),
              (std::map<QString, QString>{{"2026-03-05", "in 0 out 0 to branches 0 returned 3 adjusted 0"}}));
    EXPECT_EQ(stockBefore(QStringLiteral("main"), QStringLiteral("2026-03-05")), 100);
    EXPECT_EQ(stockBefore(QStringLiteral("main"), QStringLiteral("2026-03-06")), 103);
}

// What the earlier program kept among a row's changes that a document now
// explains counts once, on the document's row and day. Rice: 100 until a
// branch asked for 3 on the 3rd (reserved at once: the earlier program kept
// the 97 as the day's change), still pending at the upgrade and approved
// after it on the 6th. Soap: the main row, named "Soap bar" from the 1st,
// took back 4 from the branch's return of the 4th, and was named "Soap"
// again on the 5th: the return counts on it, by the name it carried then.
TEST_F(MigrationTest, AnUpgradedFileCountsEachDocumentOnceOnItsRow) {
    open();
    db.reset();
    const auto at = [](int day) { return QDateTime(QDate(2026, 3, day), QTime(9, 0), Qt::UTC).toSecsSinceEpoch(); };
    {
        RawFile file(databasePath());
        makeVersion31(file);
        file.exec(QStringLiteral(
                      "INSERT INTO products (id, business_id, branch_id, name, quantity, created_at, updated_at) "
                      "VALUES ('rice', 'b1', NULL, 'Rice', 97, %1, %2), ('soap', 'b1', NULL, 'Soap', 104, %1, %4), "
                      "('soap-br', 'b1', 'br1', 'Soap bar', 6, %1, %3);"
                      "INSERT INTO product_former_names (business_id, product_id, name_key, until) VALUES ('b1', "
                      "'soap', product_fold_key(NULL, 'Soap'), %5), ('b1', 'soap', product_fold_key(NULL, "
                      "'Soap bar'), %4);"
                      "INSERT INTO orders (id, business_id, branch_id, order_number, status, is_return, "
                      "stock_reserved, created_at, updated_at) VALUES ('req', 'b1', 'br1', 'BORD-1', 'pending', 0, "
                      "1, %2, %2), ('ret', 'b1', 'br1', 'RET-1', 'completed', 1, 0, %3, %3);"
                      "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) VALUES ('l1', "
                      "'req', 'rice', 'Rice', 3), ('l2', 'ret', 'soap-br', 'Soap bar', 4);"
                      "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, "
                      "opening_stock, closing_stock, adjusted_stock) VALUES ('b1:main:rice:2026-03-03', 'b1', NULL, "
                      "'rice', '2026-03-03', 100, 97, -3);")
                      .arg(at(1) - 86400 * 30)
                      .arg(at(3))
                      .arg(at(4))
                      .arg(at(5))
                      .arg(at(1)));
    }
    open();
    // The approval on the 6th, as the review writes it.
    runTask(db->run([&](Executor& ex) {
        ex.transaction([&] {
            ex.execute(QStringLiteral("UPDATE orders SET status = 'completed', stock_reserved = 0, updated_at = ?1 "
                                      "WHERE id = 'req'"),
                       {at(6)});
            ex.execute(QStringLiteral("INSERT INTO products (id, business_id, branch_id, name, quantity, created_at, "
                                      "updated_at) VALUES ('rice-br', 'b1', 'br1', 'Rice', 3, ?1, ?1)"),
                       {at(6)});
        });
    }));
    const auto days = [&](const QString& product) {
        return runTask(db->run([product](Executor& ex) {
            std::map<QString, QString> out;
            for (const ResultRow& r : ex.query(
                     QStringLiteral("SELECT stock_date, stock_in, branch_deliveries, returned, adjusted_stock FROM "
                                    "product_stock_days WHERE product_id = ?1 AND (stock_in <> 0 OR branch_deliveries "
                                    "<> 0 OR returned <> 0 OR adjusted_stock <> 0)"),
                     {product}))
                out[readText(r.at(0))] = QStringLiteral("in %1 to branches %2 returned %3 adjusted %4")
                                             .arg(readInteger(r.at(1)))
                                             .arg(readInteger(r.at(2)))
                                             .arg(readInteger(r.at(3)))
                                             .arg(readInteger(r.at(4)));
            return out;
        }));
    };
    EXPECT_EQ(days(QStringLiteral("rice")),
              (std::map<QString, QString>{{"2026-03-03", "in 0 to branches 3 returned 0 adjusted 0"}}));
    EXPECT_EQ(days(QStringLiteral("rice-br")),
              (std::map<QString, QString>{{"2026-03-06", "in 3 to branches 0 returned 0 adjusted 0"}}));
    EXPECT_EQ(days(QStringLiteral("soap")),
              (std::map<QString, QString>{{"2026-03-04", "in 0 to branches 0 returned 4 adjusted 0"}}));
    EXPECT_EQ(days(QStringLiteral("soap-br")),
              (std::map<QString, QString>{{"2026-03-04", "in 0 to branches 0 returned 4 adjusted 0"}}));
}

// Another device's request, downloaded by the earlier program while pending
// and again once approved: its records kept the reservation among the row's
// changes of the first download's day and the same units back on the later
// one's (its count of the approved goods took their place). The request's
// booking explains both: the goods leave once, on the day it asked, and the
// days between keep the stock the shelf held. Rice 100: 5 asked on the 12th
// (reserved at once), downloaded pending on the 13th, a stock edit of -2 on
// the 14th, approved on the 14th and downloaded so on the 15th.
TEST_F(MigrationTest, AnUpgradedFileCountsADownloadedRequestOnceOnTheDayItAsked) {
    writeVersion31(QStringLiteral(
                       "INSERT INTO products (id, business_id, branch_id, name, quantity, created_at, updated_at) "
                       "VALUES ('rice', 'b1', NULL, 'Rice', 93, %1, %4), ('rice-br', 'b1', 'br1', 'Rice', 5, %4, "
                       "%4);"
                       "INSERT INTO orders (id, business_id, branch_id, order_number, status, is_return, "
                       "stock_reserved, created_at, updated_at) VALUES ('req', 'b1', 'br1', 'BORD-1', 'completed', 0, "
                       "0, %2, %3);"
                       "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) VALUES ('l1', "
                       "'req', 'rice', 'Rice', 5);"
                       "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, "
                       "opening_stock, closing_stock, adjusted_stock) VALUES ('b1:main:rice:2026-03-13', 'b1', NULL, "
                       "'rice', '2026-03-13', 100, 95, -5), ('b1:main:rice:2026-03-14', 'b1', NULL, 'rice', "
                       "'2026-03-14', 95, 93, -2), ('b1:main:rice:2026-03-15', 'b1', NULL, 'rice', '2026-03-15', 93, "
                       "93, 5);")
                       .arg(at(1) - 86400 * 30)
                       .arg(at(12))
                       .arg(at(14))
                       .arg(at(15)));
    open();
    const std::map<QString, QString> days = dayFigures(QStringLiteral("rice"));
    EXPECT_EQ(days.at(QStringLiteral("2026-03-12")), QStringLiteral("in 0 out 0 to branches 5 returned 0 adjusted 0"));
    EXPECT_EQ(days.at(QStringLiteral("2026-03-14")), QStringLiteral("in 0 out 0 to branches 0 returned 0 adjusted -2"));
    for (const char* day : {"2026-03-13", "2026-03-15"})
        if (days.count(QLatin1String(day)))
            EXPECT_EQ(days.at(QLatin1String(day)), QStringLiteral("in 0 out 0 to branches 0 returned 0 adjusted 0"))
                << day;
    const std::pair<const char*, qint64> held[] = {
        {"2026-03-12", 100}, {"2026-03-13", 95}, {"2026-03-14", 95}, {"2026-03-15", 93}, {"2026-03-16", 93}};
    for (const auto& [day, stock] : held)
        EXPECT_EQ(stockBefore(QStringLiteral("rice"), QLatin1String(day)), stock) << "the stock before " << day;
}

// What the upgrade from 31 does grows with what the file holds, never with
// its orders times its products: the steps SQLite takes for 300 more till
// orders are about as many on a file of 400 products as on one of 100 (the
// earlier statements of the rule of former names ran every order line
// against every product row: some hours at a million orders).
TEST_F(MigrationTest, TheUpgradeFrom31GrowsWithTheOrdersAndTheProductsNotTheirProduct) {
    std::map<std::pair<int, int>, qint64> steps;
    for (const int products : {100, 400}) {
        for (const int orders : {100, 400}) {
            writeShopOfVersion31(orders, products);
            steps[{orders, products}] = upgradeCounted(false).steps;
        }
    }
    const qint64 onFew = steps[{400, 100}] - steps[{100, 100}];
    const qint64 onMany = steps[{400, 400}] - steps[{100, 400}];
    EXPECT_GT(onFew, 0);
    EXPECT_LT(double(onMany), 1.25 * double(onFew)) << ::testing::PrintToString(steps);
}

// The share of an upgrade told to the window follows the work done (the
// steps SQLite took, of all it took): never ahead of what was done by the
// end of the statement that ran as it was told, and near the whole before
// the end, on files of a shop's proportions, small and larger. (The earlier
// estimate of the steps took the bookings for half of what they take, and
// the former names' rule for none: the share stood at its last before a
// tenth of the work was done.)
TEST_F(MigrationTest, TheShareOfAnUpgradeToldFollowsTheWorkDone) {
    for (const auto& [orders, products] : std::vector<std::pair<int, int>>{{300, 100}, {1200, 400}, {3000, 100}}) {
        SCOPED_TRACE(::testing::PrintToString(std::pair{orders, products}));
        writeShopOfVersion31(orders, products);
        const CountedUpgrade counted = upgradeCounted(true);
        ASSERT_GE(counted.told.size(), 4u);
        EXPECT_EQ(counted.told.front().first, 0);
        EXPECT_EQ(counted.told.back().first, kUpgradeDone);
        for (const auto& [share, steps] : counted.told) {
            EXPECT_LE(double(share) / kUpgradeDone, double(steps) / double(counted.steps) + 0.1)
                << share << " told at " << steps << " steps of " << counted.steps;
        }
        EXPECT_GE(counted.told[counted.told.size() - 2].first, 600);
    }
}

// A request this device approved was never downloaded pending and again
// approved: the records of its days are the shop's own changes, and stay.
// Rice 100: 5 asked on the 12th (reserved at once: the earlier program kept
// the 95 as the day's change, and put the request's count in its place at
// the approval), counted down on the 13th, approved here on the 14th (its
// outbox kept the approval it sent), counted up on the 16th.
TEST_F(MigrationTest, AnUpgradedFileKeepsTheCountsBesideARequestApprovedHere) {
    struct Case {
        qint64 down, up;
    };
    for (const Case& c : {Case{5, 5}, Case{7, 6}}) {
        SCOPED_TRACE(::testing::PrintToString(std::pair{c.down, c.up}));
        db.reset();
        QFile::remove(databasePath());
        writeVersion31(QStringLiteral(
                           "INSERT INTO products (id, business_id, branch_id, name, quantity, created_at, updated_at) "
                           "VALUES ('rice', 'b1', NULL, 'Rice', %5, %1, %4), ('rice-br', 'b1', 'br1', 'Rice', 5, "
                           "%3, %3);"
                           "INSERT INTO orders (id, business_id, branch_id, order_number, status, is_return, "
                           "stock_reserved, created_at, updated_at) VALUES ('req', 'b1', 'br1', 'BORD-1', "
                           "'completed', 0, 0, %2, %3);"
                           "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) VALUES ('l1', "
                           "'req', 'rice', 'Rice', 5);"
                           "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, "
                           "opening_stock, closing_stock, adjusted_stock) VALUES ('b1:main:rice:2026-03-12', 'b1', "
                           "NULL, 'rice', '2026-03-12', 100, 95, 0), ('b1:main:rice:2026-03-13', 'b1', NULL, 'rice', "
                           "'2026-03-13', 95, %6, -%7), ('b1:main:rice:2026-03-16', 'b1', NULL, 'rice', "
                           "'2026-03-16', %6, %5, %8);"
                           "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, payload, "
                           "synced, created_at) VALUES ('b1', 'u1', 'orders', 'req', 'create', '{\"id\":\"req\","
                           "\"status\":\"pending\"}', 1, %2), ('b1', 'u1', 'orders', 'req', 'update', "
                           "'{\"id\":\"req\",\"status\":\"completed\",\"stock_reserved\":false}', 1, %3);")
                           .arg(at(1) - 86400 * 30)
                           .arg(at(12))
                           .arg(at(14))
                           .arg(at(16))
                           .arg(95 - c.down + c.up)
                           .arg(95 - c.down)
                           .arg(c.down)
                           .arg(c.up));
        open();
        const std::map<QString, QString> days = dayFigures(QStringLiteral("rice"));
        EXPECT_EQ(days.at(QStringLiteral("2026-03-12")),
                  QStringLiteral("in 0 out 0 to branches 5 returned 0 adjusted 0"));
        EXPECT_EQ(days.at(QStringLiteral("2026-03-13")),
                  QStringLiteral("in 0 out 0 to branches 0 returned 0 adjusted -%1").arg(c.down));
        EXPECT_EQ(days.at(QStringLiteral("2026-03-16")),
                  QStringLiteral("in 0 out 0 to branches 0 returned 0 adjusted %1").arg(c.up));
        const std::pair<const char*, qint64> held[] = {{"2026-03-12", 100},
                                                       {"2026-03-13", 95},
                                                       {"2026-03-14", 95 - c.down},
                                                       {"2026-03-16", 95 - c.down},
                                                       {"2026-03-17", 95 - c.down + c.up}};
        for (const auto& [day, stock] : held)
            EXPECT_EQ(stockBefore(QStringLiteral("rice"), QLatin1String(day)), stock) << "the stock before " << day;
    }
}

// A file of version 32 kept a branch request's reservation among its row's
// adjustments: the upgrade moves it to the branch deliveries of the same day
// (the day keeps its stock), so that the approval afterwards gives back to
// the same column. Rice 100: 6 reserved on the 3rd, 4 approved on the 6th.
TEST_F(MigrationTest, TheUpgradeTo33CountsAReservationAmongTheBranchDeliveries) {
    open();
    db.reset();
    const auto at = [](int day) { return QDateTime(QDate(2026, 3, day), QTime(9, 0), Qt::UTC).toSecsSinceEpoch(); };
    {
        RawFile file(databasePath());
        addSqlFunctions(file.handle());
        file.exec(QStringLiteral(
                      "DROP TABLE stock_document_moves; CREATE TABLE \"stock_document_moves\" (\"document\" TEXT NOT "
                      "NULL, \"product_id\" TEXT NOT NULL, \"stock_date\" TEXT NOT NULL, \"kind\" TEXT NOT NULL, "
                      "\"quantity\" INTEGER NOT NULL, \"business_id\" TEXT NOT NULL, \"branch_id\" TEXT, PRIMARY KEY "
                      "(\"document\", \"product_id\", \"stock_date\", \"kind\")) WITHOUT ROWID;"
                      "ALTER TABLE stock_pending_rows DROP COLUMN \"at\"; PRAGMA user_version = 32;"
                      "INSERT INTO products (id, business_id, branch_id, name, quantity, created_at, updated_at) "
                      "VALUES ('rice', 'b1', NULL, 'Rice', 94, %1, %2), ('rice-br', 'b1', 'br1', 'Rice', 10, %1, %1);"
                      "INSERT INTO orders (id, business_id, branch_id, order_number, status, is_return, "
                      "stock_reserved, created_at, updated_at) VALUES ('req', 'b1', 'br1', 'BORD-1', 'pending', 0, 1, "
                      "%2, %2);"
                      "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) VALUES ('l1', "
                      "'req', 'rice', 'Rice', 6);"
                      "INSERT INTO stock_document_moves VALUES ('o:req', 'rice', '2026-03-03', 'reserved', 6, 'b1', "
                      "NULL);"
                      "DELETE FROM product_stock_days;"
                      "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, "
                      "opening_stock, closing_stock, adjusted_stock) VALUES ('b1:main:rice:2026-03-03', 'b1', NULL, "
                      "'rice', '2026-03-03', 100, 94, -6);"
                      // (Those writes' stock as the file had booked it.)
                      "DELETE FROM stock_pending_rows; DELETE FROM stock_pending_documents;")
                      .arg(at(1))
                      .arg(at(3)));
    }
    open();
    runTask(db->run([&](Executor& ex) {
        ex.transaction([&] {
            ex.execute(QStringLiteral("UPDATE order_items SET quantity = 4 WHERE id = 'l1'"));
            ex.execute(QStringLiteral("UPDATE products SET quantity = 96, updated_at = ?1 WHERE id = 'rice'"), {at(6)});
            ex.execute(QStringLiteral("UPDATE products SET quantity = 14, updated_at = ?1 WHERE id = 'rice-br'"),
                       {at(6)});
            ex.execute(QStringLiteral("UPDATE orders SET status = 'completed', stock_reserved = 0, updated_at = ?1 "
                                      "WHERE id = 'req'"),
                       {at(6)});
        });
    }));
    const auto days = runTask(db->run([](Executor& ex) {
        std::map<QString, QString> out;
        for (const ResultRow& r : ex.query(QStringLiteral(
                 "SELECT product_id || ' ' || stock_date, stock_in, branch_deliveries, adjusted_stock FROM "
                 "product_stock_days WHERE stock_in <> 0 OR branch_deliveries <> 0 OR adjusted_stock <> 0")))
            out[readText(r.at(0))] = QStringLiteral("in %1 to branches %2 adjusted %3")
                                         .arg(readInteger(r.at(1)))
                                         .arg(readInteger(r.at(2)))
                                         .arg(readInteger(r.at(3)));
        return out;
    }));
    EXPECT_EQ(days, (std::map<QString, QString>{{"rice 2026-03-03", "in 0 to branches 6 adjusted 0"},
                                                {"rice 2026-03-06", "in 0 to branches -2 adjusted 0"},
                                                {"rice-br 2026-03-06", "in 4 to branches 0 adjusted 0"}}));
    RawFile file(databasePath());
    EXPECT_TRUE(file.rows(QStringLiteral("SELECT 1 FROM pragma_table_info('stock_document_moves') WHERE name = "
                                         "'business_id'"))
                    .empty());
}

// A file of version 33 whose bookings did not watch the manufacturing
// orders' stock moves: its records counted an order's 5 Rice taken on the 3rd
// among the row's changes, and an invoice of 4 Rice of the 2nd deleted from
// the ledger on the 4th as its goods out on the 2nd and back on the 4th. At
// the next start neither is booked again: a bag change on the 6th books its
// own move alone, and the deleted invoice's line written again books nothing.
TEST_F(MigrationTest, AFileWhoseBookingsKnewNoManufacturingKeepsWhatItsRecordsCounted) {
    open();
    db.reset();
    const auto at = [](int day) { return QDateTime(QDate(2026, 3, day), QTime(9, 0), Qt::UTC).toSecsSinceEpoch(); };
    {
        RawFile file(databasePath());
        addSqlFunctions(file.handle());
        file.exec(QStringLiteral(
                      "DROP TRIGGER stock_pending_manufacturing_stock_moves_insert; DROP TRIGGER "
                      "stock_pending_manufacturing_stock_moves_update; DROP TRIGGER "
                      "stock_pending_manufacturing_stock_moves_delete;"
                      "INSERT INTO products (id, business_id, branch_id, name, quantity, created_at, updated_at) "
                      "VALUES ('rice', 'b1', NULL, 'Rice', 95, %1, %3);"
                      "INSERT INTO manufacturing_stock_moves (id, business_id, order_id, product_id, movement_type, "
                      "quantity, moved_at) VALUES ('mv-1', 'b1', 'mo-1', 'rice', 'component_consumption', 5, %2);"
                      "INSERT INTO invoices (id, business_id, invoice_number, issue_date, is_deleted, created_at, "
                      "updated_at) VALUES ('inv-1', 'b1', 'INV-1', '2026-03-02', 1, %4, %5);"
                      "INSERT INTO invoice_items (id, invoice_id, product_id, description, quantity) VALUES ('ii-1', "
                      "'inv-1', 'rice', 'Rice', 4);"
                      "DELETE FROM product_stock_days; DELETE FROM stock_document_moves;"
                      "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, "
                      "opening_stock, closing_stock, adjusted_stock) VALUES ('b1:main:rice:2026-03-02', 'b1', NULL, "
                      "'rice', '2026-03-02', 100, 96, -4), ('b1:main:rice:2026-03-03', 'b1', NULL, 'rice', "
                      "'2026-03-03', 96, 91, -5), ('b1:main:rice:2026-03-04', 'b1', NULL, 'rice', '2026-03-04', 91, "
                      "95, 4);"
                      "DELETE FROM stock_pending_rows; DELETE FROM stock_pending_documents;")
                      .arg(at(1))
                      .arg(at(3))
                      .arg(at(4))
                      .arg(at(2))
                      .arg(at(4)));
    }
    open();
    runTask(db->run([&](Executor& ex) {
        ex.transaction([&] {
            ex.execute(QStringLiteral("INSERT INTO manufacturing_stock_moves (id, business_id, order_id, product_id, "
                                      "movement_type, quantity, moved_at) VALUES ('mv-2', 'b1', 'mo-1', 'rice', "
                                      "'component_adjustment_consumption', 2, ?1)"),
                       {at(6)});
            ex.execute(QStringLiteral("UPDATE products SET quantity = 93, updated_at = ?1 WHERE id = 'rice'"), {at(6)});
        });
        ex.transaction([&] { ex.execute(QStringLiteral("UPDATE invoice_items SET quantity = 3 WHERE id = 'ii-1'")); });
    }));
    EXPECT_EQ(dayFigures(QStringLiteral("rice")),
              (std::map<QString, QString>{{"2026-03-02", "in 0 out 0 to branches 0 returned 0 adjusted -4"},
                                          {"2026-03-03", "in 0 out 0 to branches 0 returned 0 adjusted -5"},
                                          {"2026-03-04", "in 0 out 0 to branches 0 returned 0 adjusted 4"},
                                          {"2026-03-06", "in 0 out 0 to branches 0 returned 0 adjusted -2"}}));
}

// A file whose triggers kept its sales totals keeps them; one that lost a
// trigger has them worked out again from its rows, and so has one of version
// 29, whose triggers watched fewer columns than the figures read and lost a
// row that another connection replaced: the upgrade replaces its triggers.
TEST_F(MigrationTest, AnUpgradeWorksTheSalesTotalsOutAgainWhereATriggerWasMissingOrOfAnOlderVersion) {
    // Version 29's trigger of the items' updates (the price of an invoice
    // line, the names of the lines unwatched), and none for a replaced row.
    const QString olderTrigger = QStringLiteral(
        "CREATE TRIGGER \"sales_totals_invoice_items_update\" AFTER UPDATE ON \"invoice_items\" WHEN "
        "OLD.invoice_id IS NOT NEW.invoice_id OR OLD.product_id IS NOT NEW.product_id OR OLD.quantity IS NOT "
        "NEW.quantity BEGIN SELECT 1; END;");
    struct Case {
        const char* what;
        int version;
        bool everyTrigger;
        bool older;
        bool kept;  // the totals stay as the file held them
    };
    const Case cases[] = {
        {"the current version, every trigger there", kSalesTotalsVersion, true, false, true},
        {"the current version, a trigger missing", kSalesTotalsVersion, false, false, false},
        {"version 29 with its triggers", 29, true, true, false},
    };
    const QStringList& triggers = salesTotalsTriggerSql();
    const QStringList& names = salesTotalsTriggerNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.reset();
        QFile::remove(databasePath());
        {
            RawFile file(databasePath());
            file.exec(fixtures::schemaSql(QStringLiteral("current.sql")) +
                      QStringLiteral("PRAGMA user_version = %1;").arg(c.version));
            for (qsizetype k = c.everyTrigger ? 0 : 1; k < triggers.size(); ++k) {
                if (c.older && names[k].endsWith(QLatin1String("_replace"))) continue;
                if (c.older && names[k] == QLatin1String("sales_totals_invoice_items_update")) {
                    file.exec(olderTrigger);
                    continue;
                }
                file.exec(triggers[k]);
            }
            // A day's figure that no row of the file gives.
            file.exec(QStringLiteral("INSERT INTO sales_days (business_id, branch_id, day, sale_orders) "
                                     "VALUES ('b1', '', '2026-01-05', 7)"));
        }
        open();
        RawFile file(databasePath());
        EXPECT_EQ(file.userVersion(), kSchemaVersion);
        EXPECT_EQ(file.rows(QStringLiteral("SELECT COUNT(*) FROM sales_days")).front().front(),
                  c.kept ? QStringLiteral("1") : QStringLiteral("0"));
        // Every trigger is the current one.
        for (qsizetype k = 0; k < triggers.size(); ++k) {
            SCOPED_TRACE(names[k].toStdString());
            QString expected = triggers[k];
            expected.replace(QStringLiteral("CREATE TRIGGER IF NOT EXISTS "), QStringLiteral("CREATE TRIGGER "));
            expected.chop(1);  // the final ";"
            EXPECT_EQ(file.rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = '%1'")
                                    .arg(names[k])),
                      std::vector<QStringList>{{expected}});
        }
    }
}

// The upgrade adds the missing columns one by one, in the order of the steps.
TEST_F(MigrationTest, ColumnsAddedToAnOldTableFollowItsOwnInTheOrderOfTheSteps) {
    struct Case {
        int version;
        const char* table;
        QStringList added;
    };
    const Case cases[] = {
        {5, "orders", {"stock_reserved", "reviewed_at"}},
        {27, "order_items", {"requested_quantity", "approved_quantity"}},
        {12, "supplier_invoice_items", {"batch_number"}},
        {19,
         "manufacturing_orders",
         {"duration_minutes", "next_activity", "source", "component_status", "duration_value", "duration_unit",
          "assigned_user_id", "stock_applied", "scrap_target_type", "source_order_id", "lot_record_id",
          "source_location", "destination_location", "is_priority"}},
        {26, "manufacturing_orders", {"is_priority"}},
        {17, "product_stock_days", {"adjusted_stock", "stock_in", "stock_out", "branch_deliveries", "returned"}},
        {27, "product_stock_days", {"adjusted_stock", "stock_in", "stock_out", "branch_deliveries", "returned"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        db.reset();
        QFile::remove(databasePath());
        writeVersion(c.version);
        const QString table = QString::fromLatin1(c.table);
        QStringList before;
        {
            RawFile file(databasePath());
            before = file.columns(table);
        }
        open();
        RawFile file(databasePath());
        EXPECT_EQ(file.columns(table), before + c.added);
    }
}

// Files that an earlier program left half-created, statement by statement,
// or that lost tables: the next start completes them, keeping their rows.
TEST_F(MigrationTest, AHalfCreatedFileIsCompletedAtTheNextStart) {
    // The first `count` creation statements of a new file.
    auto firstTables = [](int count) {
        return fixtures::creationStatements(fixtures::schemaSql(QStringLiteral("current.sql"))).mid(0, count).join(
                   QStringLiteral(";\n")) +
               QStringLiteral(";");
    };
    struct Case {
        const char* name;
        QString sql;  // what the earlier start left
        int version = kSchemaVersion;  // the file's version afterwards
    };
    const Case cases[] = {
        {"version 0, the first tables of a new file", firstTables(17)},
        {"version 0, tables of an older program's version", fixtures::schemaSql(QStringLiteral("v10.sql")) +
                                                               QStringLiteral("PRAGMA user_version = 0;"
                                                                              "DROP TABLE deposits; DROP TABLE expenses;")},
        {"the current version, tables and the index missing",
         fixtures::schemaSql(QStringLiteral("current.sql")) +
             QStringLiteral("PRAGMA user_version = 34; DROP TABLE sync_queue; DROP TABLE departments; "
                            "DROP TABLE finance_petty_cash;")},
        {"the current version, written before the changes sent were kept",
         fixtures::schemaSql(QStringLiteral("current.sql")) +
             QStringLiteral("PRAGMA user_version = %1; DROP TABLE sync_sent_changes;").arg(kSchemaVersion)},
        {"a newer version, a table missing",
         fixtures::schemaSql(QStringLiteral("v35.sql")) + QStringLiteral("DROP TABLE deposits;"), 35},
    };
    const auto current = currentColumns();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.reset();
        QFile::remove(databasePath());
        std::map<QString, QStringList> oldRows;
        {
            RawFile file(databasePath());
            file.exec(c.sql);
            file.exec(QStringLiteral("INSERT INTO businesses (id, name) VALUES ('kept', 'Kept Shop')"));
            for (const QString& table : file.tables()) oldRows[table] = file.literals(table, file.columns(table));
        }
        open();
        RawFile file(databasePath());
        EXPECT_EQ(file.userVersion(), c.version);
        for (const auto& [table, columns] : current) {
            SCOPED_TRACE(table.toStdString());
            const QStringList now = file.columns(table);
            for (const QString& column : columns) EXPECT_TRUE(now.contains(column)) << column.toStdString();
        }
        EXPECT_EQ(file.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'sync_queue_unsent'")).size(), 1u);
        // The rows the file had stay (the sales totals are worked out anew from them).
        for (const auto& [table, rows] : oldRows) {
            SCOPED_TRACE(table.toStdString());
            if (table.startsWith(QLatin1String("sales_"))) continue;
            EXPECT_EQ(file.rows(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).front().front().toInt(),
                      rows.size());
        }
        EXPECT_EQ(runTask(db->count(db->businesses())), oldRows[QStringLiteral("businesses")].size());
    }
}

// What the database tells of the work on its file as it opens: an upgrade of
// a file that holds rows tells its percent, rising, then 100, then its end;
// the usual start and a new file tell nothing. A failed upgrade tells its
// end too, so that the window shows its screens and the failure again.
TEST_F(MigrationTest, AnUpgradeTellsHowFarItIsAndWhenItEnds) {
    enum class Told { Nothing, Whole, Ended };
    struct Case {
        const char* name;
        std::function<void()> leave;  // the file the start finds
        Told told;
    };
    const Case cases[] = {
        {"a new file", [&] { QFile::remove(databasePath()); }, Told::Nothing},
        {"a file of version 31 with its documents",
         [&] {
             writeVersion31(QStringLiteral(
                 "INSERT INTO products (id, business_id, branch_id, name, quantity) VALUES ('main', 'b1', NULL, "
                 "'Soap', 97);"
                 "INSERT INTO orders (id, business_id, order_number, status, is_return, created_at, updated_at) "
                 "VALUES ('o1', 'b1', 'POS-1', 'completed', 0, %1, %1);"
                 "INSERT INTO order_items (id, order_id, product_id, product_name, quantity) VALUES ('l1', 'o1', "
                 "'main', 'Soap', 3);")
                                .arg(at(3)));
         },
         Told::Whole},
        {"that file again, at this version", [] {}, Told::Nothing},
        {"a file of version 24 whose step fails",
         [&] {
             QFile::remove(databasePath());
             writeVersion(24);
             RawFile(databasePath()).exec(QStringLiteral("DROP TABLE products"));
         },
         Told::Ended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.reset();
        c.leave();
        db.reset();
        db = std::make_shared<AppDatabase>(DatabaseConnection::forFile(databasePath()));
        std::vector<int> told;  // each percent, and -1 for the end
        QObject::connect(db.get(), &AppDatabase::upgradeChanged, db.get(),
                         [&] { told.push_back(db->upgradePercent().value_or(-1)); });
        bool failed = false;
        try {
            runTask(db->count(db->businesses()));
        } catch (const SqliteException&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.told == Told::Ended);
        EXPECT_EQ(db->upgradePercent(), std::nullopt);
        if (c.told == Told::Nothing) {
            EXPECT_TRUE(told.empty());
            continue;
        }
        ASSERT_GE(told.size(), 2u);
        EXPECT_EQ(told.front(), 0);
        EXPECT_EQ(told.back(), -1);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end() - 1)) << ::testing::PrintToString(told);
        EXPECT_LE(told[told.size() - 2], 100);
        if (c.told == Told::Whole) EXPECT_EQ(told[told.size() - 2], 100);
        if (c.told == Told::Ended) EXPECT_LT(told[told.size() - 2], 100);
    }
}

TEST_F(MigrationTest, AFailingStepOtherThanADuplicateColumnStopsTheUpgradeUntilTheNextStart) {
    writeVersion(24);
    {
        RawFile file(databasePath());
        file.exec(QStringLiteral("DROP TABLE products"));  // the step for 25 adds columns to it
    }
    db = std::make_shared<AppDatabase>(DatabaseConnection::forFile(databasePath()));
    QString first, second;
    try {
        runTask(db->count(db->users()));
    } catch (const SqliteException& e) {
        first = e.message();
    }
    try {
        runTask(db->count(db->businesses()));
    } catch (const SqliteException& e) {
        second = e.message();
    }
    EXPECT_TRUE(first.contains(QStringLiteral("no such table"))) << first.toStdString();
    EXPECT_EQ(first, second);
    db.reset();

    {
        RawFile file(databasePath());
        // Nothing stamped; the steps that ran stay in the file.
        EXPECT_EQ(file.userVersion(), 24);
        EXPECT_FALSE(file.columns(QStringLiteral("manufacturing_orders")).contains(QStringLiteral("is_priority")));
        // Mend the file: the next start completes the upgrade.
        file.exec(SchemaTables().products().createTableSql());
    }

    open();
    EXPECT_EQ(runTask(db->run([](Executor& ex) { return ex.userVersion(); })), kSchemaVersion);
    EXPECT_EQ(runTask(db->count(db->products())), 0);
}

}  // namespace
}  // namespace vx::db
