#pragma once

// The business day of the stock report, shared by the bookings of the daily
// stock records (data/local/stock_bookings.h) and by the report: one day rule
// for every movement, the business day in UTC+3, whatever the device's time
// zone. Also the ids of the daily records and who reads which rows.

#include "core/providers/app_session.h"
#include "data/local/tables/products_table.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vx::stock {

// The business clock: `now` moved to UTC+3, held as a UTC date-time whose
// calendar fields give the business date.
QDateTime businessClock(const QDateTime& now);
// The business date of `now`.
QDate businessDate(const QDateTime& now);
// The first instant of the business day `day` (its 00:00 in UTC+3).
QDateTime businessDayStart(const QDate& day);

// "<business>:<branch or main>:<product>:<yyyy-MM-dd>"; every writer of a
// daily record forms its id this way.
QString stockDayId(const QString& businessId, const std::optional<QString>& branchId, const QString& productId,
                   const QString& day);

// Who reads the stock report: an administrator the main rows, anyone else
// the rows of the own branch.
struct StockViewer {
    bool admin = false;
    std::optional<QString> branchId;
};

// The session's report is bound to its role, not to the branch scope of the
// other lists: the role "admin" reads the main rows; anyone else the rows of their own branch,
// and a person of another role without a branch (none, or an empty id) no
// rows at all, until a synchronisation brings their branch.
StockViewer viewerOf(const AppSession& session);
// The branch whose rows the viewer's report lists: none for an administrator
// (the main rows), else the viewer's branch, or an id that no row carries.
std::optional<QString> listedBranchOf(const StockViewer& viewer);

}  // namespace vx::stock
