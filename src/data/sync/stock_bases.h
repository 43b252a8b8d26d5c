#pragma once

// A product row's stock travels to the server as one whole number, and the
// server keeps the last copy it is sent. So that a change made on this device
// reaches the others as the change it made (a sale as the units it took, a
// delivery as those it brought) whatever another device changed meanwhile,
// the device keeps, for each product row with an unsent change of its stock,
// its base: the stock that the server held as far as the device knows
// (sync_stock_bases). The row's stock less its base is this device's own
// change.
//
// - A trigger of the products table notes the base at the first change of a
//   row's stock after the row was last sent or downloaded, whoever writes it:
//   the stock before that change; a write that sets the stock outright (a
//   count) says so (data/local/stock_bases.h).
// - A download that meets the server's copy of a row whose change waits in the
//   outbox (rebaseWaitingProduct) brings the other devices' change into it: the
//   row's stock and the stock of each of its unsent changes move by the
//   server's stock less the base, and the base becomes the server's stock.
//   Where the device counted the stock after the server's copy was made, the
//   count stands instead. A copy older than the row that held the base lags
//   behind what the device had, and brings nothing. The row's update time, and that of each unsent
//   change, becomes at least the server copy's, so that the server's update
//   time never goes back through this device's changes. Nothing else of the
//   row changes while its change waits.
// - Once a row's changes are sent (noteStockSent) the base is the stock sent;
//   with no unsent change left, the row's entry goes. A download forgets the
//   entries of rows without unsent changes (forgetSentStockBases).
//
// A sum below 0 (two devices each sold the last unit) is kept as it is: the
// row shows the units sold beyond the stock, and the stock report's
// movements add up to it, until a count or a delivery sets it right.

#include "data/local/executor.h"
#include "data/local/stock_bases.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vx::db {

// Whether an update of a product row of the business waits in the outbox (a
// new row's creation has no server copy to meet).
bool productChangesWaiting(Executor& ex, const QString& businessId);

// The server's copy of the product row `productId`, whose change waits in the
// outbox: its stock (none: the copy names none) and its update time (none:
// the copy names none). Brings it into the row and its unsent changes (above).
void rebaseWaitingProduct(Executor& ex, const QString& productId, std::optional<qint64> serverStock,
                          const std::optional<QDateTime>& serverStamp);

// A change of a product row just marked sent: the row's id, the stock that
// it sent (none: it sent no stock) and the update time it sent.
struct SentStock {
    QString productId;
    std::optional<qint64> quantity;
    std::optional<QDateTime> stamp;
};

// The changes of product rows just marked sent, in the order sent, in the
// transaction that marks them: the base of each row becomes the last stock
// sent, and the row's entry goes when no change of it waits any more.
void noteStockSent(Executor& ex, const std::vector<SentStock>& sent);

// Forgets the entries of rows without an unsent change (after a download).
void forgetSentStockBases(Executor& ex);

}  // namespace vx::db
