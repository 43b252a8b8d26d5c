#pragma once

// What every write of the point of sale and the branch orders shares: the
// numbering of new orders and how a branch order is told from a sale.

#include "data/local/executor.h"

#include <QString>

namespace vx::db {
struct Order;
}

namespace vx::pos {

// `prefix` ("POS-", "BORD-", "RET-") and the time in milliseconds since the epoch.
inline QString orderNumberAt(const QString& prefix, qint64 msecsSinceEpoch) {
    return prefix + QString::number(msecsSinceEpoch);
}

// The first number of `prefix` that the business has no order of, from the
// given millisecond on, one millisecond at a time. Read in the caller's
// transaction, so that the order written with it keeps it unique.
QString firstFreeOrderNumber(db::Executor& ex, const QString& businessId, const QString& prefix,
                             qint64 msecsSinceEpoch);

// Whether the order is a branch's stock request ("BORD-") or return
// (marked is_return, or numbered "RET-"), as the branch orders' lists tell
// them; a till's sale ("POS-") is neither.
bool isBranchOrder(const db::Order& order);

}  // namespace vx::pos
