#pragma once

// The sales report's state without widgets: the picked days, the chosen
// report, the figures read once per range (a new range reads them again, a
// new report only rebuilds its table), and the exports of the shown table.

#include "presentation/reports/report_controller.h"
#include "services/reports/sales_report_types.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vx {

class PrintTarget;

class SalesReportController : public ReportController {
    Q_OBJECT
public:
    // Starts on the current month (by the application's clock) and the
    // customer report; nothing is read until load().
    explicit SalesReportController(ProviderContainer& container, QObject* parent = nullptr);

    const reports::SalesReportRange& range() const { return range_; }
    // The chosen report, and the one whose table is shown (the chosen one
    // once its table is built).
    reports::SalesReportType type() const { return type_; }
    reports::SalesReportType shownType() const { return shownType_; }
    bool loaded() const { return data_ != nullptr; }

    // Reads the figures of the range, and builds the chosen report's table
    // off the window's thread. A failure ends the loading, is kept as
    // error() and reaches the caller.
    QCoro::Task<void> load();
    // A new range (the days are put in order); the caller loads it.
    void setRange(reports::SalesReportRange range);
    // Another report over the same figures: chosen at once, its table built
    // off the window's thread and shown when ready (only the newest choice's).
    QCoro::Task<void> setType(reports::SalesReportType type);

    // The shown table; the empty table before the figures arrive.
    const reports::ReportTable& table() const { return view_.table; }
    // The chart's bars of the shown report.
    std::vector<reports::ChartBar> chart() const;
    // The four totals as shown: revenue, transactions, quantity, discounts.
    QString revenueText() const;
    QString transactionsText() const;
    QString quantityText() const;
    QString discountText() const;
    // Whether a total or a figure of the table lies beyond Money's range.
    bool anyBeyondRange() const;
    // "Customer Report - 01 Jun 2026 - 30 Jun 2026", of the shown report.
    QString exportTitle() const;
    const Fmt& format() const { return fmt_; }

    // The table as CSV text on the clipboard: "CSV copied to clipboard".
    QString copyCsv() const;
    // The table printed through the print dialog.
    void print(PrintTarget& target) const;

private:
    // The view of the chosen report over the figures, shown with them; only
    // the newest build applies.
    QCoro::Task<void> rebuild(std::shared_ptr<const reports::SalesReportData> data);

    Fmt fmt_;
    QDate today_;
    reports::SalesReportRange range_;
    reports::SalesReportType type_ = reports::SalesReportType::Customers;
    reports::SalesReportType shownType_ = reports::SalesReportType::Customers;
    std::shared_ptr<const reports::SalesReportData> data_;
    reports::SalesReportView view_;
    int builds_ = 0;
};

}  // namespace vx
