#pragma once

// The business day of the daily stock records, shared by every writer of
// those records (sales, adjustments, resets).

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

// "<business>:<branch or main>:<product>:<yyyy-MM-dd>"; every writer of a
// daily record forms its id this way.
QString stockDayId(const QString& businessId, const std::optional<QString>& branchId, const QString& productId,
                   const QString& day);

}  // namespace vx::stock
