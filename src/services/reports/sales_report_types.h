#pragma once

// The thirteen tables of the sales report, each a pure function of the
// figures read once (sales_report_data.h): switching reports reads nothing.
// Every cell is ready text, so that the screen, the CSV text and the printed
// table show the same; money in the session's currency.

#include "core/utils/formatters.h"
#include "services/print/print_document.h"
#include "services/reports/sales_report_data.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace vx::reports {

enum class SalesReportType {
    Customers,
    Branches,
    Team,
    Products,
    Revenue,
    RevenueProducts,
    PaymentMethods,
    Targets,
    TopProducts,
    TopCustomers,
    Aging,
    Discounts,
    Conversion,
};

inline constexpr std::array kSalesReportTypes{
    SalesReportType::Customers,      SalesReportType::Branches,     SalesReportType::Team,
    SalesReportType::Products,       SalesReportType::Revenue,      SalesReportType::RevenueProducts,
    SalesReportType::PaymentMethods, SalesReportType::Targets,      SalesReportType::TopProducts,
    SalesReportType::TopCustomers,   SalesReportType::Aging,        SalesReportType::Discounts,
    SalesReportType::Conversion,
};

// "Customer Report", "Branch / Route Report", ...
QString salesReportLabel(SalesReportType type);

// A report as a table: its headings, its rows of ready texts (one cell per
// heading), each column's share of the width and the narrowest width the
// table is laid out at.
struct ReportTable {
    QStringList headers;
    std::vector<QStringList> rows;
    std::vector<int> flex;
    int minWidth = 900;

    bool operator==(const ReportTable&) const = default;
};

// The table of one report. `today` is the day the receivables are aged to.
ReportTable buildSalesReport(SalesReportType type, const SalesReportData& data, const Fmt& fmt, QDate today);

// One bar of a report's chart.
struct ChartBar {
    QString label;
    kit::MoneyFigure amount;

    bool operator==(const ChartBar&) const = default;
};
// What the report's chart draws: at most ten of its groups by amount,
// largest first (the two periods for the revenue summary, the four ages for
// the receivables); none for the discounts.
std::vector<ChartBar> salesReportChart(SalesReportType type, const SalesReportData& data, QDate today);

// What the screen shows of one report: its table, its chart's bars and
// whether a figure of the table lies beyond Money's range.
struct SalesReportView {
    ReportTable table;
    std::vector<ChartBar> chart;
    bool anyBeyondRange = false;
};

// The view of a report built on the database's worker, off the window's
// thread: a long table (a line per product or customer of a large shop)
// takes a tenth of a second to write out.
QCoro::Task<SalesReportView> buildSalesReportView(ProviderContainer& container,
                                                  std::shared_ptr<const SalesReportData> data, SalesReportType type,
                                                  Fmt fmt, QDate today);

// Growth from `previous` to `current`: "+25.0%", "-12.5%", "+0.0%"; "+100%"
// when there was nothing before and something now, "0%" when neither.
QString growthText(const kit::MoneyFigure& current, const kit::MoneyFigure& previous);
// `part` of `whole`: "104.2%"; "100%" of nothing when the part is above 0,
// "0%" otherwise.
QString percentText(const kit::MoneyFigure& part, const kit::MoneyFigure& whole);

// Whether a heading names a column of figures (its title aligned to the end).
bool isNumericHeader(const QString& header);
// Whether a cell is a figure (aligned to the end): a number, an amount with a
// three-letter code, a percentage, or any text starting with a sign.
bool isNumericCell(const QString& cell);

// "Customer Report - 01 Mar 2024 - 31 Mar 2024".
QString salesReportTitle(SalesReportType type, const SalesReportRange& range);

// The comma-separated text of a table: the headings and every cell quoted,
// text cells that a spreadsheet would take for a formula neutralised.
QString salesReportCsv(const ReportTable& table);

// The printed table: the title in bold above the table on A4 landscape
// pages, its heading row repeated on every page.
print::Document salesReportDocument(const QString& title, const ReportTable& table);

}  // namespace vx::reports
