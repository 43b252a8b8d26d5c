#pragma once

// The production report: the manufacture orders completed in a period whose
// stock was applied, and the daily production records of the period, totalled
// by calendar day; the same computation serves the daily report and the
// production analysis. Its comma-separated export goes to the clipboard.

#include "data/local/app_database.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx::mfg {

// A completed manufacture order of the period.
struct ReportOrderLine {
    QString reference;
    std::optional<QString> productName;  // none: not a finished product of the business
    double quantity = 0;
    QDateTime completedAt;  // completed_at, or updated_at without it
    QString status;
};

// A daily production record of the period.
struct ReportRecordLine {
    QDateTime recordDate;
    QString reference;
    std::optional<QString> productName;
    double quantity = 0;
    QString status;
};

struct DayTotal {
    QDate day;  // local date
    double total = 0;
};

struct ProductionReport {
    std::vector<ReportOrderLine> orders;    // newest order first
    std::vector<ReportRecordLine> records;  // newest record first
    std::vector<DayTotal> days;             // oldest day first; days without output absent
    double totalOutput = 0;
    qint64 completedCount = 0;  // orders and records
};

// The start of a period of `days` days ending `now`: a time is in the period
// when it is strictly after it.
QDateTime periodStartOf(const QDateTime& now, int days);

// The report of the business for the times strictly after `periodStart`:
// the manufacture orders that are "done" with their stock applied, and the
// daily records.
ProductionReport productionReport(db::Executor& ex, const QString& businessId, const QDateTime& periodStart);
db::QueryWatch watchProductionReport(db::AppDatabase& database, const QString& businessId,
                                     const QDateTime& periodStart, std::function<void(ProductionReport)> onData,
                                     std::function<void(std::exception_ptr)> onError);

// The chart's label of a day: day of month "/" month, no leading zeros ("5/3").
QString dayLabel(const QDate& day);
// Whether the line chart labels the entry at `index` of `count`: every entry
// below 13 entries, else every ceil(count / 6)-th.
bool lineChartLabels(int index, int count);

// "Date,Reference,Product,Quantity,Status", then a line per order and a line
// per record, joined by line feeds (none at the end). A cell that holds a
// comma, a double quote or a line break is quoted with its quotes doubled; a
// text a spreadsheet would run as a formula gets a leading apostrophe.
// Quantities are written as the shortest text of the number, whole numbers
// with ".0".
QString productionCsv(const ProductionReport& report);

}  // namespace vx::mfg
