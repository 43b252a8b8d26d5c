/*
 * Works out the first and last moment of the dashboard's period in local time. The current time is
 * passed in, so nothing here reads a clock or keeps state. A picked day replaces one bound, keeps
 * the other and turns the period into a custom one.
 */
#include "services/reports/dashboard_period.h"

#include <QCoreApplication>
#include <QTime>

namespace vx::reports {

QString dashboardPeriodLabel(DashboardPeriod period) {
    const char* text = "Custom";
    switch (period) {
    case DashboardPeriod::Today: text = "Today"; break;
    case DashboardPeriod::ThisWeek: text = "This Week"; break;
    case DashboardPeriod::ThisMonth: text = "This Month"; break;
    case DashboardPeriod::ThisYear: text = "This Year"; break;
    case DashboardPeriod::Custom: break;
    }
    // The English word is the translation key in the DashboardScreen context, so changing a
    // literal above loses its translation.
    return QCoreApplication::translate("DashboardScreen", text);
}

QDateTime dayStart(QDate day) { return QDateTime(day, QTime(0, 0), Qt::LocalTime); }

QDateTime dayEnd(QDate day) { return QDateTime(day, QTime(23, 59, 59, 999), Qt::LocalTime); }

DashboardFilter dashboardFilterOf(DashboardPeriod period, const QDateTime& now) {
    const QDate today = now.toLocalTime().date();
    QDate first = today;
    // On a Wednesday, day 3, the week case adds 1 - 3 = -2 days and lands on Monday; on a Sunday,
    // day 7, it goes back six.
    switch (period) {
    case DashboardPeriod::Today:
    case DashboardPeriod::Custom: break;
    // Monday is day 1 of Qt's week.
    case DashboardPeriod::ThisWeek: first = today.addDays(1 - today.dayOfWeek()); break;
    case DashboardPeriod::ThisMonth: first = QDate(today.year(), today.month(), 1); break;
    case DashboardPeriod::ThisYear: first = QDate(today.year(), 1, 1); break;
    }
    return {period, dayStart(first), dayEnd(today)};
}

DashboardFilter withFromDay(const DashboardFilter& filter, QDate day) {
    return {DashboardPeriod::Custom, dayStart(day), filter.to};
}

DashboardFilter withToDay(const DashboardFilter& filter, QDate day) {
    return {DashboardPeriod::Custom, filter.from, dayEnd(day)};
}

QDate firstPickableDay() { return QDate(2020, 1, 1); }

QDate lastPickableDay(const QDateTime& now) { return now.toLocalTime().date().addDays(365); }

}  // namespace vx::reports
