#pragma once

// Which product rows a branch order's goods move between, by the rules of
// its review: the one place these name rules are written, read by the review
// and the correction as they move the stock and by the stock bookings as
// they book it (a downloaded review books the rows this device's own review
// would have moved).
//
// A request's goods leave the row its line names and go to the branch's row
// of the name the line carries (the name the branch asked by), else of the
// named row's present name. A return's goods leave the branch's row its line
// names and go to the main row of the name the line carries, else of the
// named row's present name (each also found by a former name, the row that
// carried it last), else of a name the branch's row carried before it was
// renamed (the latest first), else of the branch row's SKU; when no main row
// answers, the return moves nothing and its review is refused. A line naming
// a main row returns from the branch's row of that row's name.
// Names are compared exactly; of two live rows of one name the first by id.

#include "data/local/executor.h"

#include <QString>

#include <optional>

namespace vx::db {

// The live main row (no branch) of that exact name, else the live main row
// that carried the name last.
std::optional<QString> mainRowOfName(Executor& ex, const QString& businessId, const QString& name);

// The branch's live row of that exact name.
std::optional<QString> branchRowOfName(Executor& ex, const QString& businessId, const QString& branchId,
                                       const QString& name);

// The branch's row that receives a request's goods.
std::optional<QString> requestReceivingRow(Executor& ex, const QString& businessId, const QString& branchId,
                                           const QString& lineName, const QString& presentName);

// The main row that takes back the goods of a return whose line names the
// branch row `branchRowId` (none: no main row answers for it).
std::optional<QString> returnReceivingRow(Executor& ex, const QString& businessId, const QString& branchRowId,
                                          const QString& lineName, const QString& presentName);

// The row on the other side that a booked branch order's line (the line's
// own row) moved its goods to or from, while that row is live: a correction
// moves the same two rows.
std::optional<QString> bookedSideOf(Executor& ex, const QString& orderId, const QString& lineRowId);

}  // namespace vx::db
