// A new file against the checked-in SQL of the schema, the exact SQL of the
// declarations, and the versions stamped on opening.
#include "database_test.h"
#include "schema_files.h"

#include "data/local/migrations.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/users_table.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>

namespace vx::db {
namespace {

using test::runTask;

using fixtures::RawFile;

class SchemaTest : public test::DatabaseTest {};

// current.sql holds the schema as it must be; the code that creates a new
// file is checked against it, not against itself.
TEST_F(SchemaTest, NewFileHoldsTheFiftyTwoTablesOfTheCheckedInSqlInCreationOrderAtVersion33) {
    const QStringList expected = fixtures::creationStatements(fixtures::schemaSql(QStringLiteral("current.sql")));
    ASSERT_EQ(expected.size(), 52);

    open();
    RawFile file(databasePath());
    EXPECT_EQ(file.userVersion(), 34);
    const auto tables = file.rows(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name NOT LIKE "
        "'%_texts%' AND name NOT LIKE 'stock\\_%' ESCAPE '\\' ORDER BY rowid"));
    ASSERT_EQ(tables.size(), 52u);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(tables[size_t(i)][0].toStdString());
        EXPECT_EQ(tables[size_t(i)][1], expected[i]);
    }
    // Beside them only the indices of the outbox's unsent rows, the orders by
    // number, the tiers by product, the items by order, the orders by time,
    // a customer's invoices and payments, the invoices by time, the
    // invoice items by invoice, a branch's orders by time, the invoices by
    // number, a branch's products by name, the listed products by the key
    // that folds a product's rows, an invoice's payments, the manufacturing
    // orders by type and time and by reference, an order's component lines
    // and stock moves, the transactions by time, an order's payments, the
    // quotations by time, a finished product's bill of materials, the keys
    // of the sales totals, the listed products by their lower-cased name, the
    // live customers by time, and the till's, the invoices' and the receipts'
    // lines by product (the till's also by the name they name), a
    // customer's orders by time, a product's
    // former names and the trigger that keeps them, the daily records that
    // hold a change, the daily records by day with their movements, a
    // supplier invoice's lines, each daily record's closing stock by its id,
    // and a business's branch requests and returns by time; then the
    // triggers that keep the sales
    // totals and the text indexes of the orders and the transactions, and no
    // views.
    const auto others = file.rows(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type IN ('index', "
                                                 "'trigger', 'view') AND name NOT LIKE 'sqlite_autoindex_%' "
                                                 "ORDER BY rowid"));
    ASSERT_EQ(others.size(), 43u + 16u + 24u + 2u + 6u);
    EXPECT_EQ(others[0][0], QStringLiteral("sync_queue_unsent"));
    EXPECT_EQ(others[0][1], QStringLiteral("CREATE INDEX \"sync_queue_unsent\" ON \"sync_queue\" (\"business_id\", "
                                           "\"created_at\") WHERE \"synced\" = 0"));
    EXPECT_EQ(others[1][0], QStringLiteral("orders_business_number"));
    EXPECT_EQ(others[1][1], QStringLiteral("CREATE INDEX \"orders_business_number\" ON \"orders\" (\"business_id\", "
                                           "\"order_number\")"));
    EXPECT_EQ(others[2][0], QStringLiteral("price_tiers_product"));
    EXPECT_EQ(others[2][1], QStringLiteral("CREATE INDEX \"price_tiers_product\" ON \"price_tiers\" (\"product_id\")"));
    EXPECT_EQ(others[3][1], QStringLiteral("CREATE INDEX \"order_items_order\" ON \"order_items\" (\"order_id\")"));
    EXPECT_EQ(others[4][1], QStringLiteral("CREATE INDEX \"orders_business_created\" ON \"orders\" (\"business_id\", "
                                           "\"created_at\")"));
    EXPECT_EQ(others[5][1], QStringLiteral("CREATE INDEX \"invoices_customer\" ON \"invoices\" (\"customer_id\")"));
    EXPECT_EQ(others[6][1],
              QStringLiteral("CREATE INDEX \"transactions_customer_created\" ON \"transactions\" (\"customer_id\", "
                             "\"created_at\")"));
    EXPECT_EQ(others[7][1], QStringLiteral("CREATE INDEX \"invoices_business_created\" ON \"invoices\" "
                                           "(\"business_id\", \"created_at\")"));
    EXPECT_EQ(others[8][1],
              QStringLiteral("CREATE INDEX \"invoice_items_invoice\" ON \"invoice_items\" (\"invoice_id\")"));
    EXPECT_EQ(others[9][1], QStringLiteral("CREATE INDEX \"orders_branch_created\" ON \"orders\" (\"branch_id\", "
                                           "\"created_at\")"));
    EXPECT_EQ(others[10][1], QStringLiteral("CREATE INDEX \"invoices_business_number\" ON \"invoices\" "
                                            "(\"business_id\", \"invoice_number\")"));
    EXPECT_EQ(others[11][1], QStringLiteral("CREATE INDEX \"products_business_branch_name\" ON \"products\" "
                                            "(\"business_id\", \"branch_id\", \"name\", \"is_deleted\", "
                                            "\"is_sellable\")"));
    EXPECT_EQ(others[12][1], QStringLiteral("CREATE INDEX \"products_business_line\" ON \"products\" "
                                            "(\"business_id\", product_fold_key(\"sku\", \"name\"), \"name\", "
                                            "\"branch_id\", \"quantity\", \"updated_at\", \"sku\", \"supplier_id\") "
                                            "WHERE \"is_deleted\" = 0 AND (\"category_id\" IS NULL OR \"category_id\" <> "
                                            "'__raw_material__') AND (\"description\" IS NULL OR \"description\" <> "
                                            "'RAW_MATERIAL')"));
    EXPECT_EQ(others[13][1],
              QStringLiteral("CREATE INDEX \"transactions_invoice\" ON \"transactions\" (\"invoice_id\")"));
    EXPECT_EQ(others[14][1], QStringLiteral("CREATE INDEX \"manufacturing_orders_business_type_created\" ON "
                                            "\"manufacturing_orders\" (\"business_id\", \"operation_type\", "
                                            "\"created_at\")"));
    EXPECT_EQ(others[17][1], QStringLiteral("CREATE INDEX \"manufacturing_stock_moves_order\" ON "
                                            "\"manufacturing_stock_moves\" (\"order_id\")"));
    EXPECT_EQ(others[18][1], QStringLiteral("CREATE INDEX \"transactions_business_created\" ON \"transactions\" "
                                            "(\"business_id\", \"created_at\")"));
    EXPECT_EQ(others[19][1], QStringLiteral("CREATE INDEX \"transactions_order\" ON \"transactions\" (\"order_id\")"));
    EXPECT_EQ(others[20][1], QStringLiteral("CREATE INDEX \"quotations_business_created\" ON \"quotations\" "
                                            "(\"business_id\", \"created_at\")"));
    EXPECT_EQ(others[21][1], QStringLiteral("CREATE INDEX \"manufacturing_components_finished_product\" ON "
                                            "\"manufacturing_components\" (\"finished_product_id\")"));
    EXPECT_EQ(others[22][1], QStringLiteral("CREATE UNIQUE INDEX \"sales_days_key\" ON \"sales_days\" "
                                            "(\"business_id\", \"day\", \"branch_id\")"));
    EXPECT_EQ(others[23][1], QStringLiteral("CREATE UNIQUE INDEX \"sales_day_costs_key\" ON \"sales_day_costs\" "
                                            "(\"business_id\", \"branch_id\", \"day\", \"product_id\")"));
    EXPECT_EQ(others[24][1], QStringLiteral("CREATE UNIQUE INDEX \"sales_product_costs_key\" ON "
                                            "\"sales_product_costs\" (\"business_id\", \"branch_id\", \"product_id\")"));
    EXPECT_EQ(others[25][1], QStringLiteral("CREATE UNIQUE INDEX \"sales_dirty_days_key\" ON \"sales_dirty_days\" "
                                            "(\"business_id\", \"branch_id\", \"day\")"));
    EXPECT_EQ(others[26][1], QStringLiteral("CREATE UNIQUE INDEX \"sales_product_months_key\" ON "
                                            "\"sales_product_months\" (\"business_id\", \"month\", \"product_id\")"));
    EXPECT_EQ(others[27][1], QStringLiteral("CREATE INDEX \"products_business_listed_name\" ON \"products\" "
                                            "(\"business_id\", folded_order(\"name\"), \"name\", \"branch_id\", "
                                            "\"sku\", \"supplier_id\", \"quantity\", \"updated_at\") WHERE "
                                            "\"is_deleted\" = 0 AND (\"category_id\" IS NULL OR \"category_id\" <> "
                                            "'__raw_material__') AND (\"description\" IS NULL OR \"description\" <> "
                                            "'RAW_MATERIAL')"));
    EXPECT_EQ(others[28][1], QStringLiteral("CREATE INDEX \"customers_business_created\" ON \"customers\" "
                                            "(\"business_id\", \"created_at\") WHERE \"is_deleted\" = 0"));
    EXPECT_EQ(others[29][1], QStringLiteral("CREATE INDEX \"order_items_product\" ON \"order_items\" (\"product_id\")"));
    EXPECT_EQ(others[30][1], QStringLiteral("CREATE INDEX \"order_items_named_product\" ON \"order_items\" "
                                            "(product_fold_key(NULL, \"product_name\"))"));
    EXPECT_EQ(others[31][1],
              QStringLiteral("CREATE INDEX \"invoice_items_product\" ON \"invoice_items\" (\"product_id\")"));
    EXPECT_EQ(others[32][1], QStringLiteral("CREATE INDEX \"supplier_invoice_items_product\" ON "
                                            "\"supplier_invoice_items\" (\"product_id\")"));
    EXPECT_EQ(others[33][1], QStringLiteral("CREATE INDEX \"sales_product_months_product\" ON \"sales_product_months\" "
                                            "(\"business_id\", \"product_id\", \"month\", \"quantity\", "
                                            "\"takings\", \"last_at\", \"name\")"));
    EXPECT_EQ(others[34][1], QStringLiteral("CREATE INDEX \"orders_customer_created\" ON \"orders\" (\"customer_id\", "
                                            "\"created_at\")"));
    EXPECT_EQ(others[35][1], QStringLiteral("CREATE INDEX \"product_former_names_product\" ON "
                                            "\"product_former_names\" (\"business_id\", \"product_id\")"));
    EXPECT_EQ(others[36][0], QStringLiteral("products_former_name"));
    EXPECT_EQ(others[37][1], QStringLiteral("CREATE INDEX \"product_stock_days_changes\" ON \"product_stock_days\" "
                                            "(\"id\", \"adjusted_stock\") WHERE \"adjusted_stock\" <> 0"));
    EXPECT_EQ(others[38][1], QStringLiteral("CREATE INDEX \"product_stock_days_business_moves\" ON "
                                            "\"product_stock_days\" (\"business_id\", \"stock_date\", \"product_id\", "
                                            "\"branch_id\", \"stock_in\", \"stock_out\", \"branch_deliveries\", "
                                            "\"returned\", \"adjusted_stock\")"));
    EXPECT_EQ(others[39][1], QStringLiteral("CREATE INDEX \"supplier_invoice_items_invoice\" ON "
                                            "\"supplier_invoice_items\" (\"supplier_invoice_id\")"));
    EXPECT_EQ(others[40][1], QStringLiteral("CREATE INDEX \"product_stock_days_closing\" ON \"product_stock_days\" "
                                            "(\"id\", \"closing_stock\")"));
    EXPECT_EQ(others[41][1], QStringLiteral("CREATE INDEX \"orders_business_requests\" ON \"orders\" "
                                            "(\"business_id\", \"created_at\") WHERE order_number LIKE 'BORD-%' AND "
                                            "is_return = 0"));
    EXPECT_EQ(others[42][1], QStringLiteral("CREATE INDEX \"orders_business_returns\" ON \"orders\" "
                                            "(\"business_id\", \"created_at\") WHERE (is_return = 1 OR order_number "
                                            "LIKE 'RET-%')"));
    // No copy of the daily records' business and day beside the index that
    // begins with them.
    EXPECT_TRUE(std::none_of(others.begin(), others.end(), [](const QStringList& row) {
        return row[0] == QLatin1String("product_stock_days_business_date");
    }));
    // Each source table of the sales figures marks the days an insert, an
    // update of a figure's column or a delete touches, and the day of a row
    // that an insert replaces.
    QStringList triggers;
    for (size_t i = 43; i < others.size(); ++i) triggers << others[i][0];
    QStringList expectedTriggers;
    for (const char* table : {"orders", "order_items", "invoices", "invoice_items"}) {
        for (const char* event : {"insert", "update", "delete", "replace"}) {
            expectedTriggers << QStringLiteral("sales_totals_%1_%2").arg(QLatin1String(table), QLatin1String(event));
        }
    }
    // Each source of the stock's movements notes the documents and the rows
    // a write changes, booked before the commit.
    for (const char* table :
         {"orders", "order_items", "invoices", "invoice_items", "supplier_invoices", "supplier_invoice_items",
          "manufacturing_stock_moves", "products"}) {
        for (const char* event : {"insert", "update", "delete"})
            expectedTriggers << QStringLiteral("stock_pending_%1_%2").arg(QLatin1String(table), QLatin1String(event));
    }
    // The outbox's unsent rows by record, and the trigger that notes the
    // stock a product row's unsent changes started from.
    expectedTriggers << QStringLiteral("sync_queue_unsent_record") << QStringLiteral("products_stock_base");
    for (const char* index : {"order_texts", "transaction_texts"}) {
        for (const char* event : {"insert", "delete", "update"})
            expectedTriggers << QStringLiteral("%1_%2").arg(QLatin1String(index), QLatin1String(event));
    }
    EXPECT_EQ(triggers, expectedTriggers);
    // The rows whose texts changed since the last commit, then the texts of
    // the orders and of the transactions, each in a text index of their runs
    // of three characters that holds no copy of them (with its own three
    // tables).
    const auto bookings = file.rows(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'stock\\_%' ESCAPE '\\' ORDER BY rowid"));
    EXPECT_EQ(bookings, (std::vector<QStringList>{{QStringLiteral("stock_document_moves")},
                                                  {QStringLiteral("stock_pending_documents")},
                                                  {QStringLiteral("stock_pending_rows")}}));
    const auto indexes = file.rows(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name LIKE '%_texts%' ORDER BY rowid"));
    ASSERT_EQ(indexes.size(), 9u);
    EXPECT_EQ(indexes[0][0], QStringLiteral("pending_texts"));
    EXPECT_EQ(indexes[1][1], QStringLiteral("CREATE VIRTUAL TABLE \"order_texts\" USING fts5(\"a\", \"b\", \"c\", \"d\", "
                                            "content='', detail='none', columnsize=0, "
                                            "tokenize='trigram case_sensitive 0')"));
    EXPECT_EQ(indexes[5][0], QStringLiteral("transaction_texts"));
    // A new order is noted, to be added whole at the commit, unless it
    // replaced a stored order as it was.
    EXPECT_EQ(others[43][1],
              QStringLiteral("CREATE TRIGGER \"sales_totals_orders_insert\" AFTER INSERT ON \"orders\" BEGIN INSERT "
                             "INTO sales_new_documents (id, kind, document_id, business_id) SELECT 'order:' || NEW.id, "
                             "'order', NEW.id, NEW.business_id WHERE NOT EXISTS (SELECT 1 FROM sales_new_documents n "
                             "WHERE n.id = 'order:' || NEW.id) AND NOT EXISTS (SELECT 1 FROM sales_new_documents n "
                             "WHERE n.id = 'kept:order:' || NEW.id); END"));
}

TEST_F(SchemaTest, CreationStatementsReadExactlyAsDeclared) {
    open();
    struct Case {
        QString table;
        QString sql;
    };
    const Case cases[] = {
        {QStringLiteral("businesses"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS \"businesses\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, \"email\" TEXT "
             "NULL, \"phone\" TEXT NULL, \"address\" TEXT NULL, \"currency\" TEXT NOT NULL DEFAULT 'USD', "
             "\"language\" TEXT NOT NULL DEFAULT 'en', \"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" "
             "IN (0, 1)), \"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS "
             "INTEGER)), \"updated_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS "
             "INTEGER)), PRIMARY KEY (\"id\"));")},
        {QStringLiteral("sync_queue"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS \"sync_queue\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
             "\"business_id\" TEXT NOT NULL, \"user_id\" TEXT NOT NULL, \"table_name\" TEXT NOT NULL, \"record_id\" "
             "TEXT NULL, \"action_type\" TEXT NOT NULL, \"payload\" TEXT NOT NULL, \"synced\" INTEGER NOT NULL "
             "DEFAULT 0 CHECK (\"synced\" IN (0, 1)), \"retry_count\" INTEGER NOT NULL DEFAULT 0, \"error_msg\" TEXT "
             "NULL, \"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
             "\"synced_at\" INTEGER NULL);")},
    };
    std::map<QString, const TableInfo*> byName;
    for (const TableInfo* t : db->allSchemaEntities()) byName[t->actualTableName()] = t;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        EXPECT_EQ(byName.at(c.table)->createTableSql(), c.sql);
    }
    EXPECT_EQ(db->users().columnInfo("email").definitionSql(), QStringLiteral("\"email\" TEXT NOT NULL UNIQUE"));
    EXPECT_EQ(db->orders().addColumnSql("is_return"),
              QStringLiteral("ALTER TABLE \"orders\" ADD COLUMN \"is_return\" INTEGER NOT NULL DEFAULT 0 CHECK "
                             "(\"is_return\" IN (0, 1));"));
}

// A whole file at the current version is only read: it opens while another
// connection holds the write lock, and nothing of it changes.
TEST_F(SchemaTest, AWholeFileAtTheCurrentVersionIsOnlyRead) {
    open();
    db.reset();
    RawFile other(databasePath());
    const QString before = other.rows(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).front().front();
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    open();
    EXPECT_EQ(runTask(db->count(db->businesses())), 0);
    other.exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(other.rows(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).front().front(), before);
    EXPECT_EQ(other.userVersion(), kSchemaVersion);
}

// A file of this version written while the daily records were kept by
// business and day apart from the index of their movements by day (which
// begins the same) loses that copy at its next start, and keeps its version;
// a newer program's file keeps what that program made.
TEST_F(SchemaTest, TheDailyRecordsCopyByDayGoesFromAFileOfThisVersionAtItsNextStart) {
    const QString copy = QStringLiteral(
        "CREATE INDEX product_stock_days_business_date ON product_stock_days (business_id, stock_date);");
    const QString held =
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'product_stock_days_business_date'");
    for (const int version : {kSchemaVersion, kSchemaVersion + 1}) {
        SCOPED_TRACE(version);
        open();
        db.reset();
        {
            RawFile file(databasePath());
            file.exec(copy + QStringLiteral("PRAGMA user_version = %1;").arg(version));
        }
        open();
        db.reset();
        RawFile file(databasePath());
        EXPECT_EQ(file.rows(held).front().front(), version == kSchemaVersion ? QStringLiteral("0") : QStringLiteral("1"));
        EXPECT_EQ(file.userVersion(), version);
        file.exec(QStringLiteral("DROP INDEX IF EXISTS product_stock_days_business_date; PRAGMA user_version = %1;")
                      .arg(kSchemaVersion));
    }
}

// The creation runs in one transaction: one that fails half-way leaves the
// file as it found it, and the next start creates it whole.
TEST_F(SchemaTest, ACreationThatFailsHalfWayLeavesNothingBehind) {
    {
        // An index that takes the name of a table in the middle of the creation order.
        RawFile file(databasePath());
        file.exec(QStringLiteral("CREATE TABLE scratch (x); CREATE INDEX deposits ON scratch (x);"));
    }
    db = std::make_shared<AppDatabase>(DatabaseConnection::forFile(databasePath()));
    QString failure;
    try {
        runTask(db->count(db->users()));
    } catch (const SqliteException& e) {
        failure = e.message();
    }
    EXPECT_TRUE(failure.contains(QStringLiteral("deposits"))) << failure.toStdString();
    db.reset();
    {
        RawFile file(databasePath());
        EXPECT_EQ(file.tables(), QStringList{QStringLiteral("scratch")});
        EXPECT_EQ(file.userVersion(), 0);
        file.exec(QStringLiteral("DROP INDEX deposits"));
    }
    open();
    RawFile file(databasePath());
    EXPECT_EQ(file.tables().size(), 53 + 9 + 3);  // (and the text indexes' nine, the stock bookings' three)
    EXPECT_EQ(file.userVersion(), kSchemaVersion);
}

TEST_F(SchemaTest, TheConnectionWaitsSecondsForAnotherConnectionsLock) {
    open();
    const qint64 timeout = runTask(db->run([](Executor& ex) {
        return readInteger(ex.query(QStringLiteral("PRAGMA busy_timeout;")).front().at(0));
    }));
    EXPECT_EQ(timeout, DatabaseConnection::kBusyTimeoutMs);
    EXPECT_GE(timeout, 2000);
}

// Another program reading the file (a backup tool) while a first start
// creates it: the creation waits for the reader to finish, then completes.
TEST_F(SchemaTest, AReaderOfTheFileDuringItsCreationLeavesItWhole) {
    RawFile reader(databasePath());
    // A file with SQLite's header and no table yet (an empty file takes no read lock).
    reader.exec(QStringLiteral("CREATE TABLE scratch (x); DROP TABLE scratch;"));
    reader.exec(QStringLiteral("BEGIN; SELECT count(*) FROM sqlite_master;"));  // holds a read lock

    db = std::make_shared<AppDatabase>(DatabaseConnection::forFile(databasePath()));
    auto counting = db->count(db->users());
    // The creation is under way once the file's write lock is taken.
    RawFile probe(databasePath());
    const bool creating = test::waitUntil([&] {
        if (sqlite3_exec(probe.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return true;
        sqlite3_exec(probe.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    });
    reader.exec(QStringLiteral("COMMIT"));
    EXPECT_TRUE(creating);
    EXPECT_EQ(runTask(std::move(counting)), 0);
    EXPECT_EQ(probe.tables().size(), 52 + 9 + 3);  // (and the text indexes' nine, the stock bookings' three)
    EXPECT_EQ(probe.userVersion(), kSchemaVersion);
}

TEST_F(SchemaTest, DeferredConnectionOpensInTheDocumentsDirectoryAtTheFirstQuery) {
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::deferred());
    // Asked before the connection is prepared: waits for it, then runs.
    auto count = runTask(database->count(database->businesses()));
    EXPECT_EQ(count, 0);
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/vorlitrex_db.sqlite");
    EXPECT_EQ(database->connection().path(), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_TRUE(expected.startsWith(tempPath()));
}

TEST_F(SchemaTest, FailureToOpenIsKeptForEveryLaterStatement) {
    // A plain file where the directory of the database should be.
    QFile blocker(tempPath() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto database = std::make_shared<AppDatabase>(
        DatabaseConnection::forFile(tempPath() + QStringLiteral("/blocked/vorlitrex_db.sqlite")));
    QString first, second;
    try {
        runTask(database->count(database->users()));
    } catch (const SqliteException& e) {
        first = e.message();
    }
    try {
        runTask(database->select(database->users()));
    } catch (const SqliteException& e) {
        second = e.message();
    }
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace vx::db
