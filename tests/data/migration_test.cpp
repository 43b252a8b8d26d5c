// Files of older schema versions, built from the upgrade steps themselves, are
// brought to version 27 with every current column, and keep their rows.
#include "database_test.h"

#include <QFile>

#include <sqlite3.h>

#include <map>
#include <set>

namespace vx::db {
namespace {

using test::runTask;

std::set<QString> columnsOf(sqlite3* handle, const QString& table) {
    std::set<QString> names;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table).toUtf8().constData(), -1, &stmt,
                       nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
    sqlite3_finalize(stmt);
    return names;
}

void exec(sqlite3* handle, const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        ADD_FAILURE() << sql.toStdString() << ": " << error;
        sqlite3_free(error);
    }
}

// Writes a file as a program of schema version `version` left it: the tables
// of every version, and those that steps up to `version` created, each with the
// columns it had then; the columns that later steps add are missing, and the
// columns added on the way stand at the end of their tables.
void writeOldFile(const QString& path, const SchemaTables& tables, int version) {
    const auto steps = upgradeSteps(tables);
    std::map<const TableInfo*, int> createdAt;            // the version of the step that creates it
    std::map<std::pair<const TableInfo*, QString>, int> addedAt;  // column -> version of its step
    for (const auto& step : steps) {
        for (const auto& action : step.actions) {
            if (action.column) addedAt[{action.table, QString::fromUtf8(action.column)}] = step.version;
            else createdAt[action.table] = step.version;
        }
    }
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
    for (const TableInfo* table : tables.allSchemaEntities()) {
        const int born = createdAt.count(table) ? createdAt[table] : 1;
        if (born > version) continue;
        QStringList defs;
        bool autoKey = false;
        for (const ColumnInfo& c : table->columns()) {
            auto it = addedAt.find({table, QString::fromUtf8(c.sqlName)});
            if (it != addedAt.end() && it->second > born) continue;  // not there when the table was made
            defs << c.definitionSql();
            autoKey = autoKey || c.autoIncrement;
        }
        exec(handle, QStringLiteral("CREATE TABLE \"%1\" (%2%3)")
                         .arg(table->actualTableName(), defs.join(QStringLiteral(", ")),
                              autoKey ? QString() : QStringLiteral(", PRIMARY KEY (\"id\")")));
    }
    // Then the columns of the later steps up to this version, in the order they ran.
    for (const auto& step : steps) {
        if (step.version > version) continue;
        for (const auto& action : step.actions) {
            if (!action.column) continue;
            const int born = createdAt.count(action.table) ? createdAt[action.table] : 1;
            if (step.version <= born) continue;
            exec(handle, action.table->addColumnSql(action.column));
        }
    }
    exec(handle, QStringLiteral("PRAGMA user_version = %1").arg(version));
    sqlite3_close(handle);
}

class MigrationTest : public test::DatabaseTest {
protected:
    // The definitions to build old files from, without opening anything.
    SchemaTables tables;
};

TEST_F(MigrationTest, EveryOldVersionEndsWithAllCurrentColumnsAndKeepsItsRows) {
    for (int version : {1, 2, 4, 5, 10, 12, 13, 17, 19, 24, 26, 27, 30}) {
        SCOPED_TRACE(version);
        db.reset();
        QFile::remove(databasePath());
        writeOldFile(databasePath(), tables, std::min(version, 27));
        {
            sqlite3* handle = nullptr;
            sqlite3_open(databasePath().toUtf8().constData(), &handle);
            if (version == 30) exec(handle, QStringLiteral("PRAGMA user_version = 30"));
            // Rows written by the old program, in columns every version has.
            exec(handle, QStringLiteral("INSERT INTO businesses (id, name) VALUES ('b1', 'Old Shop')"));
            exec(handle, QStringLiteral("INSERT INTO orders (id, business_id, order_number) "
                                        "VALUES ('o1', 'b1', 'POS-1')"));
            sqlite3_close(handle);
        }
        open();

        sqlite3* handle = nullptr;
        sqlite3_open(databasePath().toUtf8().constData(), &handle);
        for (const TableInfo* table : tables.allSchemaEntities()) {
            SCOPED_TRACE(table->actualTableName().toStdString());
            std::set<QString> expected;
            for (const ColumnInfo& c : table->columns()) expected.insert(QString::fromUtf8(c.sqlName));
            EXPECT_EQ(columnsOf(handle, table->actualTableName()), expected);
        }
        sqlite3_close(handle);

        auto business = runTask(db->getSingle(db->businesses()));
        EXPECT_EQ(business.name, QStringLiteral("Old Shop"));
        auto order = runTask(db->getSingle(db->orders()));
        EXPECT_EQ(order.orderNumber, QStringLiteral("POS-1"));
        EXPECT_EQ(order.discount, 0.0);
        EXPECT_FALSE(order.stockReserved);
        EXPECT_EQ(runTask(db->run([](Executor& ex) { return ex.userVersion(); })), 27);
    }
}

TEST_F(MigrationTest, FromVersionFiveTheOrdersKeepTheirColumnsAndLaterOnesComeLast) {
    writeOldFile(databasePath(), tables, 5);
    open();
    sqlite3* handle = nullptr;
    sqlite3_open(databasePath().toUtf8().constData(), &handle);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, "PRAGMA table_info(\"orders\")", -1, &stmt, nullptr);
    QString last;
    while (sqlite3_step(stmt) == SQLITE_ROW) last = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    // Added by the step for version 18, after the columns it already had.
    EXPECT_EQ(last, QStringLiteral("stock_reserved"));
}

TEST_F(MigrationTest, AFailingStepOtherThanADuplicateColumnStopsTheUpgradeUntilTheNextStart) {
    writeOldFile(databasePath(), tables, 24);
    {
        sqlite3* handle = nullptr;
        sqlite3_open(databasePath().toUtf8().constData(), &handle);
        exec(handle, QStringLiteral("DROP TABLE products"));  // the step for 25 adds columns to it
        sqlite3_close(handle);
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

    sqlite3* handle = nullptr;
    sqlite3_open(databasePath().toUtf8().constData(), &handle);
    // Nothing stamped; the steps that ran stay in the file.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, "PRAGMA user_version", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 24);
    sqlite3_finalize(stmt);
    EXPECT_TRUE(columnsOf(handle, QStringLiteral("manufacturing_orders")).count(QStringLiteral("is_priority")) == 0);
    // Mend the file: the next start completes the upgrade.
    exec(handle, SchemaTables().products().createTableSql());
    sqlite3_close(handle);

    open();
    EXPECT_EQ(runTask(db->run([](Executor& ex) { return ex.userVersion(); })), 27);
    EXPECT_EQ(runTask(db->count(db->products())), 0);
}

}  // namespace
}  // namespace vx::db
