#pragma once

// The span of time the dashboard's period figures cover (its paid orders, its
// sales chart, its top products and the discounts granted): one of four
// periods counted back from now, or dates picked by hand. The state lives for
// the whole run, so the chosen period survives leaving the dashboard; nothing
// of it is stored on disk.

#include <QDate>
#include <QDateTime>

namespace vx::reports {

enum class DashboardPeriod { Today, ThisWeek, ThisMonth, ThisYear, Custom };

// The four periods a chip offers, in their order.
inline constexpr DashboardPeriod kDashboardChipPeriods[] = {DashboardPeriod::Today, DashboardPeriod::ThisWeek,
                                                            DashboardPeriod::ThisMonth, DashboardPeriod::ThisYear};

// "Today", "This Week", "This Month", "This Year"; "Custom".
QString dashboardPeriodLabel(DashboardPeriod period);

// The filter's state: the chosen period and its bounds in local time, both
// inclusive. `from` is a day's 00:00:00; `to` is a day's 23:59:59.999, so the
// last day counts whole (the sales recorded later today too).
struct DashboardFilter {
    DashboardPeriod period = DashboardPeriod::ThisMonth;
    QDateTime from;
    QDateTime to;

    bool operator==(const DashboardFilter&) const = default;
};

// The start of a day and its last moment, in local time.
QDateTime dayStart(QDate day);
QDateTime dayEnd(QDate day);

// The filter of a chip's period at `now`: from today's 00:00, from Monday
// 00:00 of this week, from the first of this month, from 1 January; each up
// to the end of today. Custom keeps today alone.
DashboardFilter dashboardFilterOf(DashboardPeriod period, const QDateTime& now);

// A picked first day: the period becomes custom, the last day stays.
DashboardFilter withFromDay(const DashboardFilter& filter, QDate day);
// A picked last day, counted whole: the period becomes custom, the first day stays.
DashboardFilter withToDay(const DashboardFilter& filter, QDate day);

// The days a date button offers: from 1 January 2020 to 365 days after today.
QDate firstPickableDay();
QDate lastPickableDay(const QDateTime& now);

}  // namespace vx::reports
