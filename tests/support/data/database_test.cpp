/*
 * Brackets each test with the recording and checking of its statements; SetUp leaves db null until
 * open() is called.
 */
#include "database_test.h"

#include "query_plan_guard.h"

#include <QDir>

namespace vx::test {

void DatabaseTest::SetUp() {
    TempDocumentsTest::SetUp();
    QDir().mkpath(documentsPath());
    recordPreparedStatements();
}

void DatabaseTest::TearDown() {
    expectRowsFoundThroughTheirLink();
    // Gives up this reference to the database before the base class removes the folder holding its
    // file.
    db.reset();
    TempDocumentsTest::TearDown();
}

QString DatabaseTest::databasePath() const {
    return documentsPath() + QStringLiteral("/") + QString::fromLatin1(db::DatabaseConnection::kFileName);
}

void DatabaseTest::open() {
    db = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(databasePath()));
    runTask(db->run([](db::Executor& ex) { return ex.userVersion(); }));
}

}  // namespace vx::test
