// A new file against the checked-in SQL of the schema, the exact SQL of the
// declarations, and the versions stamped on opening.
#include "database_test.h"
#include "schema_files.h"

#include "data/local/tables/businesses_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/users_table.h"

#include <QFile>
#include <QStandardPaths>

namespace vx::db {
namespace {

using test::runTask;

using fixtures::RawFile;

class SchemaTest : public test::DatabaseTest {};

// current.sql holds the schema as it must be; the code that creates a new
// file is checked against it, not against itself.
TEST_F(SchemaTest, NewFileHoldsTheFortyTwoTablesOfTheCheckedInSqlInCreationOrderAtVersion27) {
    const QStringList expected = fixtures::creationStatements(fixtures::schemaSql(QStringLiteral("current.sql")));
    ASSERT_EQ(expected.size(), 42);

    open();
    RawFile file(databasePath());
    EXPECT_EQ(file.userVersion(), 27);
    const auto tables = file.rows(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    ASSERT_EQ(tables.size(), 42u);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(tables[size_t(i)][0].toStdString());
        EXPECT_EQ(tables[size_t(i)][1], expected[i]);
    }
    // No indices, triggers or views.
    EXPECT_TRUE(file.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('index', 'trigger', 'view') "
                                         "AND name NOT LIKE 'sqlite_autoindex_%'"))
                    .empty());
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

TEST_F(SchemaTest, StoredVersionDecidesWhatOpeningDoes) {
    struct Case {
        const char* name;
        int stored;
        bool tableRecreated;  // whether a dropped table comes back
    };
    // A file at 27 runs nothing; one at 30 runs the upgrade, where no step
    // applies, and is stamped 27.
    const Case cases[] = {{"current", 27, false}, {"newer", 30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(databasePath());
        open();
        db.reset();
        {
            RawFile file(databasePath());
            file.exec(QStringLiteral("DROP TABLE \"deposits\""));
            file.exec(QStringLiteral("PRAGMA user_version = %1").arg(c.stored));
        }
        open();
        db.reset();
        RawFile file(databasePath());
        EXPECT_EQ(file.userVersion(), 27);
        EXPECT_EQ(file.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'deposits'")).size(),
                  c.tableRecreated ? 1u : 0u);
    }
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
