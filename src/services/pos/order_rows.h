#pragma once

// What every write of the point of sale and the branch orders shares: the
// bounds of a product row's stock and the numbering of new orders.

#include "data/local/executor.h"

#include <QString>

#include <algorithm>

namespace vx::pos {

// The highest stock a product row holds; a change of stock is clamped to 0..kMaxStock.
inline constexpr qint64 kMaxStock = 999999;

inline qint64 clampStock(qint64 quantity) { return std::clamp<qint64>(quantity, 0, kMaxStock); }

// `prefix` ("POS-", "BORD-", "RET-") and the time in milliseconds since the epoch.
inline QString orderNumberAt(const QString& prefix, qint64 msecsSinceEpoch) {
    return prefix + QString::number(msecsSinceEpoch);
}

// The first number of `prefix` that the business has no order of, from the
// given millisecond on, one millisecond at a time. Read in the caller's
// transaction, so that the order written with it keeps it unique.
QString firstFreeOrderNumber(db::Executor& ex, const QString& businessId, const QString& prefix,
                             qint64 msecsSinceEpoch);

}  // namespace vx::pos
