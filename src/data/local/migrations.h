#pragma once

#include "data/local/executor.h"

#include <vector>

namespace vx::db {

class SchemaTables;

// The version of the schema this program writes.
inline constexpr int kSchemaVersion = 27;

// One action of an upgrade step: create a table, or add one column to it, both
// with their current definitions. A guarded action passes over a column that
// is already there.
struct UpgradeAction {
    const TableInfo* table;
    const char* column;  // nullptr: create the table
    bool guarded;

    QString sql() const { return column ? table->addColumnSql(column) : table->createTableSql(); }
};

struct UpgradeStep {
    int version;  // runs when the stored version is below it
    std::vector<UpgradeAction> actions;
};

// The upgrade steps in the order they run.
std::vector<UpgradeStep> upgradeSteps(const SchemaTables& tables);

// Brings the schema of a freshly opened file to kSchemaVersion: a new file
// (user_version 0) receives every table; an older or newer one runs the
// upgrade from its stored version. The version is stored once that succeeded.
void openSchema(Executor& ex, const SchemaTables& tables);

// Creates every table in creation order.
void createSchema(Executor& ex, const SchemaTables& tables);

// Runs the upgrade steps that apply to a file at `from`.
void upgradeSchema(Executor& ex, const SchemaTables& tables, int from);

}  // namespace vx::db
