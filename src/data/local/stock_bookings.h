#pragma once

// The movements of the daily stock records, booked as they are written: each
// on the product row it moved (by the row's id, never by a name), on the
// business day it moved (UTC+3), in the transaction of the write or the
// download that made it.
//
// A daily record (product_stock_days) holds a row's movements of one day:
//   stock_in           supplier receipts; a branch row's goods of an approved request
//   stock_out          sales at the till (completed orders) and on live invoices
//   branch_deliveries  a main row's goods of approved branch requests
//   returned           a branch return: the goods the branch row gave back,
//                      and those the main row took back
//   adjusted_stock     every other change of the row's stock: its creation, an
//                      adjustment, the product form, the reset, manufacturing,
//                      a reservation of a branch request, another device's change
// What they add to the row's stock (stockNetSql): in - out - deliveries +
// adjusted, and the returned goods added to a main row, taken from a branch row.
// Summed over every day, a row's records give its stock.
//
// Triggers of plain SQL (so that any writer's change is noted) note each
// document whose lines or status a write changes (orders, invoices, supplier
// invoices: stock_pending_documents) and each product row whose stock it
// changes, with its stock before (stock_pending_rows). Before the transaction
// commits (flushStockBookings, the executor's step before the commit) each
// noted document's movements are worked out from its rows as they stand
// now, and what differs from those booked for it before (stock_document_moves)
// is booked on its rows and days:
//   a sale or an invoice          out, on the line's row, the document's day
//   a supplier receipt            in, on the line's row, the receipt's day
//   a branch request, reserved    its reservation (adjusted), on the requested
//                                 row, the day it asked
//   a branch request, approved    branch deliveries on the requested row, the
//                                 day it asked; what it reserved beyond the
//                                 approved goods comes back (adjusted) on
//                                 the day of the approval (the order's update)
//   a branch request, cancelled   what it reserved comes back, that day
//   a branch return, approved     returned, on the branch row it names, the
//                                 day of the approval
// Then each noted row's change of stock that those bookings do not explain is
// booked: a rise that comes with the approval of a branch request of the row's
// branch as stock in (the branch receives on the day of the approval), a main
// row's rise that comes with the approval of a branch return as returned, the
// rest as adjusted; on the business day of the row's creation for a new row
// (of its update time when earlier: a downloaded row's creation time is that
// of the download), else of its update time (a downloaded row's own, so that
// another device's change counts on the day it was made), also where the
// row's stock did not change (a document that came after its row: the row's
// change was booked on that day then).
//
// Stays on the device: neither the records nor these tables are queued or
// downloaded.

#include "data/local/executor.h"

#include <QString>
#include <QStringList>

namespace vx::db {

// The tables and triggers, each "... IF NOT EXISTS", and their names.
const QStringList& stockBookingsSql();
const QStringList& stockBookingsNames();

// What a daily record `d` adds to its row's stock.
QString stockNetSql(const QString& alias = QStringLiteral("d"));

// Books the noted documents and rows, and forgets them, in the caller's
// transaction. Nothing is written when nothing is noted. Gives the number of
// daily records written. `announce`: the records count as the transaction's
// write; not so for what writes outside a transaction left noted, booked as
// the next transaction begins (those writes were heard as they were made).
qint64 flushStockBookings(Executor& ex, bool announce = true);

// Books every document the file holds as its movements stand (an upgrade of
// a file whose records knew no movements), without the rows' changes: the
// records' earlier changes stay as they were recorded, beside which the
// earlier program counted returns on the day of their creation, and a
// branch's goods and a return's also on the rows of the names their lines
// carry: booked so too, every past day keeps the stock it showed.
void bookEveryDocument(Executor& ex);

// The upgrade of an earlier file: the tables and triggers, then every
// document booked.
void bookStockOfDocuments(Executor& ex);

// The upgrade of a file whose bookings kept a branch request's reservation
// among the adjustments: the reservations, and what came back of them, moved
// to the branch deliveries of the same rows and days (every day keeps its
// stock), and each approved request marked as approved, so that a later
// correction moves its difference on both rows.
void upgradeBranchOrderBookings(Executor& ex);

}  // namespace vx::db
