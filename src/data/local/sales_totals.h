#pragma once

// The sales totals: the sales figures of each business, branch and local day
// (sales_days), and the units that the cost of goods sold takes at each
// product's current cost price (sales_day_costs by day, sales_product_costs
// over all days). The dashboard and the profit and loss sum these few rows
// instead of the whole history of orders, invoices and their items; their
// rules are those of sales_rules.h. Beside them, the products sold in each
// past month, and in the first days of a month, worked out when first needed
// (workOutProductMonths, workOutProductMonthPart).
//
// They are kept right by the database itself, whatever writes the rows and
// whatever its connection's settings: the triggers of orders, order_items,
// invoices and invoice_items mark the days a change of a column that a
// figure reads touches (sales_dirty_days: the business, the branch and the
// local day of the row before and after the change, and of a row that an
// insert replaces; a new order or invoice is noted instead,
// sales_new_documents), and every transaction works those days out again
// from the rows before it commits, and adds the new documents' figures to
// their days as the rows stand then (Executor's beforeCommit, set by
// openSchema()), so a write and its totals commit together. The columns
// watched are those of sales::figureColumns() (sales_rules.h). A changed day
// is worked out whole, however many rows changed; a download that changes
// most days of a business works the business out whole, once.
// A write made outside a transaction (or by another program) leaves its marks
// until ensureSalesTotals() runs them.
//
// The days are local days: a row's day is the date of its created_at in the
// local time zone (SQLite's 'localtime', as the chart's days), so the totals
// remember the zone's offsets they were worked out under, each change to its
// second, and are worked out anew when those differ (a moved machine, a
// change of the zone's rules).

#include "data/local/executor.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vx::db {

// The triggers that mark the days, each "CREATE TRIGGER IF NOT EXISTS", and
// their names in the same order. Plain SQL: a program without the
// application's SQL functions still marks the days it changes.
const QStringList& salesTotalsTriggerSql();
const QStringList& salesTotalsTriggerNames();
// Drops the triggers of those names that a file holds, an older program's
// perhaps, and creates the current ones.
void replaceSalesTotalsTriggers(Executor& ex);

// Works out the marked days again and clears the marks, in the caller's
// transaction. Nothing is read when nothing is marked.
void flushSalesTotals(Executor& ex);

// Works out every business's totals anew from the rows, in the caller's
// transaction, under the current time zone.
void rebuildSalesTotals(Executor& ex);

// The products sold in each local month from firstMonth to lastMonth (their
// first days name them) that has none worked out yet, in the caller's
// transaction: their units, their takings (unit price x quantity of the
// sales' lines, and of the sale invoices' lines that name a product) and the
// name of each one's newest line (sales_product_months, under the month's
// "yyyy-MM"). A month stays worked out until a write changes one of its days.
void workOutProductMonths(Executor& ex, const QString& businessId, QDate firstMonth, QDate lastMonth);

// The same for the first days of a month, its first to lastDay (the current
// month up to yesterday, which today's sales leave alone), under the month's
// "yyyy-MM~" with lastDay in its mark's name; one such part per month: a
// part to a later day adds the days after the kept one to it, a part to an
// earlier day replaces it. It stays worked out until a write changes one of
// its days.
void workOutProductMonthPart(Executor& ex, const QString& businessId, QDate lastDay);
// The key of a month's part ("yyyy-MM~").
QString productMonthPartKey(QDate day);

// Marks the business to be worked out whole at the next flush (a full
// resynchronisation, which replaces its rows).
void markSalesTotalsForRebuild(Executor& ex, const QString& businessId);

// Before the totals are read: works out what is marked (and everything when
// the time zone's offsets changed since), in a transaction of its own.
void ensureSalesTotals(Executor& ex);

// The tables whose committed writes may change what a read of `read` (the
// tables its statements read) gave: those tables, and for any table of the
// totals the rows they are kept from (those of sales::figureColumns()),
// since the totals are written without a note of the write: a commit names
// the rows it wrote, and the totals follow them inside it.
QSet<QString> tablesBehind(const QSet<QString>& read);

// The SQL of a stored figure's sum over the rows of a query: the exact sum of
// the column, or a REAL (beyond range) when any of its rows is beyond range.
QString salesTotalSql(const QString& column);

}  // namespace vx::db
