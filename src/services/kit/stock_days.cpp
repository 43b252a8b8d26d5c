#include "services/kit/stock_days.h"

namespace vx::stock {

QDateTime businessClock(const QDateTime& now) { return now.toUTC().addSecs(3 * 3600); }

QDate businessDate(const QDateTime& now) { return businessClock(now).date(); }

QString stockDayId(const QString& businessId, const std::optional<QString>& branchId, const QString& productId,
                   const QString& day) {
    return businessId + u':' + branchId.value_or(QStringLiteral("main")) + u':' + productId + u':' + day;
}

}  // namespace vx::stock
