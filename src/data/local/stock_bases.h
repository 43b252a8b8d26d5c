#pragma once

// What the products table notes of the rows whose stock the device changed
// and has not sent (the table sync_stock_bases): the row's base, the stock
// that the server held as far as the device knows, and when the device last
// set the stock outright. The synchronisation reads and moves them
// (data/sync/stock_bases.h).

#include "data/local/executor.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vx::db {

// The trigger that notes a row's base at the first change of its stock
// after it was last sent or downloaded, whoever writes it (the stock before
// that change, and the row's update time then), and the index of the
// outbox's unsent rows by record that it reads, "... IF NOT EXISTS", and
// their names.
const QStringList& stockBasesSql();
const QStringList& stockBasesNames();

// The write that has just set the stock of the product row outright (at
// `at`), in the caller's transaction: a count (the product form's stock, a
// stock adjustment that sets a figure, the reset of the stock). What another
// device changed before the count no longer counts on the row.
void noteStockSet(Executor& ex, const QString& productId, const QDateTime& at);

}  // namespace vx::db
