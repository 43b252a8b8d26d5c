#pragma once

#include "data/local/executor.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace vx::db {

class SchemaTables;

// The version of the schema this program writes.
inline constexpr int kSchemaVersion = 34;
// The first version whose files keep their sales totals by the current
// triggers: an upgrade from it works them out again only when a trigger is
// missing. (A change to what the totals hold, or to what their triggers
// watch, raises it to its own version: version 30's triggers watch every
// column a figure reads and see to a row replaced by any connection.)
inline constexpr int kSalesTotalsVersion = 30;
// The first version whose text indexes of the transactions ledger hold their
// texts folded as the search compares them (data/local/document_texts.h;
// version 30's lower-cased alone, "İ" held as "i" and a dot above, where the
// search takes "İ", "ı", "I" and "i" for one letter since version 31): an
// upgrade from an earlier one makes them again from the rows.
inline constexpr int kFoldedTextsVersion = 31;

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
    // Run after the actions, when the step has more to do than tables and
    // columns (none: nothing more).
    void (*more)(Executor& ex) = nullptr;
};

// The upgrade steps in the order they run.
std::vector<UpgradeStep> upgradeSteps(const SchemaTables& tables);

// Brings the schema of a freshly opened file to kSchemaVersion: a new file
// (user_version 0) receives every table; an older one runs the upgrade from
// its stored version. A file at the current version that lacks a table or an
// index, or one at 0 that already holds tables (both left by an earlier
// program that created the schema statement by statement), is completed. The
// version is stored once that succeeded. A file of a newer program (a higher
// version) runs no upgrade step and keeps its version; only the tables and
// indices it lacks are created.
//
// A whole file at the current version is only read. Any other runs its
// creation, upgrade or completion in one transaction: a failure leaves the
// file as it was, and another connection meanwhile never sees a part of it;
// the sales totals of its rows are worked out in the same transaction.
//
// The executor then keeps the sales totals at every commit (its
// beforeCommit, data/local/sales_totals.h).
//
// `progress` hears how far the work on a file that holds rows is (an upgrade
// of a large file takes a minute or more), on the connection's thread, in
// thousandths: 0 as it begins, then as it goes (from the steps of SQLite's
// virtual machine taken against those expected of the file's rows, short of
// the whole), and kUpgradeDone once the work is done, just before its commit.
// The usual start and a new file tell nothing.
inline constexpr int kUpgradeDone = 1000;
using UpgradeProgress = std::function<void(int thousandths)>;
void openSchema(Executor& ex, const SchemaTables& tables, const UpgradeProgress& progress = {});

// Creates every table in creation order, then the indices and the triggers.
void createSchema(Executor& ex, const SchemaTables& tables);

// The statements that create the indices beside the tables, each "IF NOT
// EXISTS". The outbox keeps its sent rows, so the queries of its unsent rows
// (the pending count, the upload's selection) read an index of those alone.
const QStringList& schemaIndexSql();

// Runs the upgrade steps that apply to a file at `from`.
void upgradeSchema(Executor& ex, const SchemaTables& tables, int from);

}  // namespace vx::db
