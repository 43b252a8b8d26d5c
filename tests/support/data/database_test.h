#pragma once

// A test with a database file of its own.

#include "data/local/app_database.h"
#include "test_support.h"

namespace vx::test {

// A test with its own database file in its own documents directory. At its
// end, the plans of the statements prepared meanwhile are checked
// (query_plan_guard.h): none may read the payments, items or lines of an
// invoice, an order or a customer past that link.
class DatabaseTest : public TempDocumentsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The database file's path.
    QString databasePath() const;
    // Opens the database, running the creation or the upgrade.
    void open();

    std::shared_ptr<db::AppDatabase> db;
};

}  // namespace vx::test
