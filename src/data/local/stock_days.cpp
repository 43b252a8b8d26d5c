/*
 * Shifts instants to the business day and settles whose stock rows a session reads, viewerOf's
 * answer being what listedBranchOf expects.
 */
#include "data/local/stock_days.h"

#include <QTime>
#include <QTimeZone>

namespace vx::stock {

// 22:30 UTC on 4 May gives 01:30 on 5 May. The result is still labelled UTC, so only its calendar
// fields are meaningful, not the instant.
QDateTime businessClock(const QDateTime& now) { return now.toUTC().addSecs(3 * 3600); }

QDate businessDate(const QDateTime& now) { return businessClock(now).date(); }

QDateTime businessDayStart(const QDate& day) { return QDateTime(day, QTime(0, 0), QTimeZone(3 * 3600)); }

QString stockDayId(const QString& businessId, const std::optional<QString>& branchId, const QString& productId,
                   const QString& day) {
    return businessId + u':' + branchId.value_or(QStringLiteral("main")) + u':' + productId + u':' + day;
}

StockViewer viewerOf(const AppSession& session) {
    if (session.isAdmin()) return StockViewer{true, std::nullopt};
    if (!session.branchId || session.branchId->isEmpty()) return StockViewer{false, std::nullopt};
    return StockViewer{false, session.branchId};
}

std::optional<QString> listedBranchOf(const StockViewer& viewer) {
    if (viewer.admin) return std::nullopt;
    // Null already means the main rows, so a viewer without a branch must get an id instead.
    return viewer.branchId.value_or(QStringLiteral("__no_branch__"));
}

}  // namespace vx::stock
