#pragma once

// The movements of the daily stock records, booked as they are written: each
// on the product row it moved (by the row's id, never by a name), on the
// business day it moved (UTC+3), in the transaction of the write or the
// download that made it.
//
// A daily record (product_stock_days) holds a row's movements of one day:
//   stock_in           supplier receipts; a branch row's goods of an approved request
//   stock_out          sales at the till (completed orders) and on live invoices
//   branch_deliveries  a main row's goods set aside for a branch: a request's
//                      reservation, the goods approved beyond it, less what
//                      a rejection or a part approval gives back
//   returned           a branch return: the goods the branch row gave back,
//                      and those the main row took back
//   adjusted_stock     every other change of the row's stock: its creation, an
//                      adjustment, the product form, the reset, a
//                      manufacturing order's stock moves, another device's
//                      change
// What they add to the row's stock (stockNetSql): in - out - deliveries +
// adjusted, and the returned goods added to a main row, taken from a branch row.
// Summed over every day, a row's records give its stock.
//
// Triggers of plain SQL (so that any writer's change is noted) note each
// document whose lines or status a write changes (orders, invoices, supplier
// invoices, a manufacturing order's stock moves: stock_pending_documents) and
// each product row whose stock it
// changes, with its stock before (stock_pending_rows). Before the transaction
// commits (flushStockBookings, the executor's step before the commit) each
// noted document's movements are worked out and what differs from those
// booked for it before (stock_document_moves) is booked on its rows and days.
// A document is booked the same whether written here or downloaded:
//   a sale or an invoice          out, on the line's row, the document's day
//   a supplier receipt            in, on the line's row, the receipt's day
//   a branch request              from the row its line names, as deliveries:
//                                 its reservation on the day it asked; once
//                                 reviewed, what the review changed of that
//                                 (the goods beyond the reservation, every
//                                 unit of a request that reserved nothing,
//                                 what comes back) on the day of the review
//                                 (the order's update); the branch receives
//                                 the approved goods (in) on the day of the
//                                 review, on its row of the name the line
//                                 carries (branch_order_rows.h). A request
//                                 first seen approved (another device's
//                                 request and review in one download) reserved
//                                 what it asked (the line's requested_quantity,
//                                 else its quantity) on the day it asked.
//   a branch return, approved     returned, on the branch row its line names
//                                 and on the main row of the name the line
//                                 carries, on the day of the approval
//   a correction of either        its difference on both rows, each in its
//                                 column, on the day of the correction: the
//                                 two rows its approval moved (the mark
//                                 'side' keeps the other row of each line)
// The day of the review is the order's update, as the review writes it. An
// approval first booked with a correction already made (both in
// one download) is booked as the two were made, where the order keeps its
// review (reviewed_at, each line's approved_quantity): the approval's goods
// (approved_quantity) on the day of the review, the correction's difference
// (quantity - approved_quantity) on the day of the order's update. An order
// reviewed by an earlier version, which kept neither, counts its present
// lines as approved on the day of its update.
//   a manufacturing order         adjusted, each stock move on its product's
//                                 row, on the day it moved (moved_at): by its
//                                 quantity rounded up to a whole number, taken
//                                 (components consumed, goods scrapped or
//                                 unbuilt) or added (goods made, components
//                                 given back), as the manufacturing engine
//                                 changed the stock (the finished goods of a
//                                 bag change, which no move records, are the
//                                 row's own change)
// A branch order's goods booked before stay where they were booked: only
// what changed since is booked, by the marks kept of what was seen of it
// (asked, approved). A document that went (deleted from its list or the
// ledger, dropped by the server) no longer counts, while its goods stay
// where it moved them: what it had moved is booked as adjusted on its days,
// and what the row's stock did since (the ledger's deletion gives the goods
// back) is the row's own change, below, save that of a document deleted
// (still in the file) as much of that change as gives back what it had moved
// counts on the day of its deletion (its update) where the row's copy is of a
// later day. An order or an invoice first seen
// deleted (another device made it and deleted it between two downloads; the
// mark 'gone' keeps each one seen deleted) is booked as the device that wrote
// it booked it: first as it stood, then as deleted. Then each noted row's
// change of stock that those bookings do not explain is booked as adjusted,
// on the business day of the row's update (a downloaded row's own, so that
// another device's change counts on the day it was made), also where the
// row's stock did not change (a document that came after its row: the row's
// change was booked on that day then); except where the download said when
// it counts (prepareDownloadedProduct): a new row's first stock on the day the
// server says it was made, a copy older than this device's own change of the
// row that brings another stock (the sync button's) on the day it is written
// here; and except a sale or an invoice booked before whose lines a download
// recounts while the row keeps its stock: what the recount moves is given
// back on the days it moved, so that no day's stock changes.
//
// Stays on the device: neither the records nor these tables are queued or
// downloaded.

#include "data/local/executor.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::db {

// The tables and triggers, each "... IF NOT EXISTS", and their names.
const QStringList& stockBookingsSql();
const QStringList& stockBookingsNames();

// Creates them where missing. In a file whose bookings did not watch the
// manufacturing orders' stock moves yet (its records counted them among the
// rows' changes) each order's moves are first marked as booked, and each
// deleted order and invoice as seen deleted, so that neither is booked again.
void createStockBookings(Executor& ex);

// What a daily record `d` adds to its row's stock.
QString stockNetSql(const QString& alias = QStringLiteral("d"));

// The change a write is about to make of a row's stock counts on the business
// day of `at` (a downloaded row's creation on another device; an older copy
// written here now), whatever the row's own times. `before`: the row's stock
// before the write (none: a new row).
void noteStockCountsAt(Executor& ex, const QString& productId, std::optional<qint64> before, const QDateTime& at);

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
// carry (or carried when the order was made): booked so too, every past day
// keeps the stock it showed. A request still pending is the exception: the
// earlier program kept its reservation among the row's changes, which its
// booking now explains, so that change is taken out of the records; and so
// is a request whose approval a download brought after another had brought
// it pending (its reservation out on the first one's day, back on the
// later one's). A request this device approved (its outbox keeps the
// approval it sent) keeps the records of its days: the shop's own changes.
// The upgrade's statements join the branch orders' lines alone, never every
// line of the file against every product row.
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
