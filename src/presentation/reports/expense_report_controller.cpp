/*
 * Keeps a range of days and the expenses read for it. setRange() puts the two days in order and
 * runs load(), which drops the old report first and stores the new one when it arrives.
 */
#include "presentation/reports/expense_report_controller.h"

#include <QPointer>

#include <utility>

namespace vx {

ExpenseReportController::ExpenseReportController(ProviderContainer& container, QDate today, QObject* parent)
    : ReportController(container, parent), today_(today), range_(reports::monthOf(today)) {}

std::vector<std::vector<QString>> ExpenseReportController::exportRows() const {
    // Before a report has been read, or while one is loading, the rows are those of an empty
    // report.
    return reports::expenseExportRows(report_.value_or(reports::ExpenseReport{}), fmt());
}

QDate ExpenseReportController::firstSelectableDay() { return QDate(2020, 1, 1); }

QDate ExpenseReportController::lastSelectableDay() const { return QDate(today_.year() + 1, 12, 31); }

QCoro::Task<void> ExpenseReportController::setRange(reports::ExpenseRange range) {
    if (range.to < range.from) std::swap(range.from, range.to);
    range_ = range;
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

QCoro::Task<void> ExpenseReportController::load() {
    QPointer<ExpenseReportController> self(this);
    ProviderContainer& container = container_;
    const reports::ExpenseRange range = range_;
    QCoro::Task<void> loading = runLoad([self, &container, range]() -> QCoro::Task<void> {
        if (self) self->report_.reset();
        reports::ExpenseReportService service(container);
        reports::ExpenseReport report = co_await service.load(range);
        // The range may have changed during the read. If March is asked for and then April, a late
        // answer for March no longer matches range_ and is dropped.
        if (self && self->range_ == range) self->report_ = std::move(report);
    });
    co_await std::move(loading);
}

}  // namespace vx
