#pragma once

// The expense report's state: the range of days (the current month at first),
// the expenses of that range read when the screen opens and whenever the
// range changes, and the export's rows.

#include "presentation/reports/report_controller.h"
#include "services/reports/expense_report.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

class ExpenseReportController : public ReportController {
    Q_OBJECT
public:
    // `today` decides the first range: its month.
    ExpenseReportController(ProviderContainer& container, QDate today, QObject* parent = nullptr);

    const reports::ExpenseRange& range() const { return range_; }
    QString rangeText() const { return reports::expenseRangeText(range_); }
    const std::optional<reports::ExpenseReport>& report() const { return report_; }
    std::vector<std::vector<QString>> exportRows() const;

    // The first day a range may start on and the last it may end on.
    static QDate firstSelectableDay();
    QDate lastSelectableDay() const;

    // Takes the range and reads its expenses; a range that ends before it
    // starts is taken the other way round.
    QCoro::Task<void> setRange(reports::ExpenseRange range);
    QCoro::Task<void> load();

private:
    QDate today_;
    reports::ExpenseRange range_;
    std::optional<reports::ExpenseReport> report_;
};

}  // namespace vx
