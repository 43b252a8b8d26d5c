/*
 * Builds the print model of a report from texts that are already formatted. The columns made by
 * reportColumns go into reportTableDocument together with the rows, and the result is a plain
 * value that the caller hands on for printing.
 */
#include "services/reports/statements_export.h"

namespace vx::reports {

namespace {

constexpr double kReportLongSideMm = 297;
constexpr double kReportShortSideMm = 210;
constexpr double kReportMarginMm = 20;
constexpr double kReportTitleSize = 18;
constexpr double kReportTitleGap = 12;

}  // namespace

std::vector<print::TableColumn> reportColumns(const QStringList& headings, const std::vector<double>& weights,
                                              qsizetype firstEndAligned) {
    std::vector<print::TableColumn> columns;
    columns.reserve(std::size_t(headings.size()));
    for (qsizetype i = 0; i < headings.size(); ++i) {
        // Headings past the end of `weights` weigh 1.0, so a short list mixes: weights {3} over
        // three headings give 3, 1 and 1.
        const double weight = std::size_t(i) < weights.size() ? weights[std::size_t(i)] : 1.0;
        // With firstEndAligned 1 the first column starts at the left edge and the others
        // end-align; a value of headings.size() or more leaves every column start-aligned.
        columns.push_back(print::TableColumn{
            .title = headings[i], .weight = weight, .align = i >= firstEndAligned ? print::Align::End : print::Align::Start});
    }
    return columns;
}

print::Document reportTableDocument(const QString& title, PageTurn turn, std::vector<print::TableColumn> columns,
                                    std::vector<std::vector<QString>> rows) {
    print::Document document;
    document.pageSizeMm = turn == PageTurn::Landscape ? QSizeF(kReportLongSideMm, kReportShortSideMm)
                                                      : QSizeF(kReportShortSideMm, kReportLongSideMm);
    document.marginsMm = QMarginsF(kReportMarginMm, kReportMarginMm, kReportMarginMm, kReportMarginMm);
    document.title = title;
    // The body keeps the order of these calls: title, gap, table.
    document.body.emplace_back(
        print::Text{.text = title, .style = print::TextStyle{.size = kReportTitleSize, .bold = true}});
    document.body.emplace_back(print::Gap{kReportTitleGap});
    document.body.emplace_back(print::Table{.columns = std::move(columns), .rows = std::move(rows)});
    return document;
}

}  // namespace vx::reports
