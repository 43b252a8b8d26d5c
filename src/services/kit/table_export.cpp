/*
 * Builds printable documents of one table under a title, and the quoted names of a CSV header.
 * Both titledTableDocument overloads end in titledDocument, which fixes the page and the order of
 * the body. They differ in where the columns come from: one takes them ready made, as
 * weightedColumns returns them, the other measures the texts and sets its own padding and rule.
 */
#include "services/kit/table_export.h"

#include "services/kit/csv_writer.h"

#include <algorithm>

namespace vx::kit {

namespace {

constexpr double kExportA4LongMm = 297;
constexpr double kExportA4ShortMm = 210;
constexpr double kExportPageMarginMm = 20;
constexpr double kExportTitlePoints = 18;
constexpr double kExportTitleGapPoints = 12;
constexpr double kExportCellPadding = 5;
constexpr double kExportRule = 1;
// A column's share of the width follows the length of its longest text,
// within bounds, so that a short code column does not take what a name needs.
constexpr qsizetype kExportMinWeight = 4;
constexpr qsizetype kExportMaxWeight = 40;

// The title, its gap and the table on A4 pages of the orientation.
print::Document titledDocument(const QString& title, print::Table table, PageOrientation orientation) {
    print::Document document;
    // QSizeF takes the width first, so landscape is 297 by 210 and portrait 210 by 297.
    document.pageSizeMm = orientation == PageOrientation::Landscape ? QSizeF(kExportA4LongMm, kExportA4ShortMm)
                                                                    : QSizeF(kExportA4ShortMm, kExportA4LongMm);
    document.marginsMm =
        QMarginsF(kExportPageMarginMm, kExportPageMarginMm, kExportPageMarginMm, kExportPageMarginMm);
    document.title = title;
    document.body.emplace_back(
        print::Text{.text = title, .style = print::TextStyle{.size = kExportTitlePoints, .bold = true}});
    document.body.emplace_back(print::Gap{kExportTitleGapPoints});
    document.body.emplace_back(std::move(table));
    return document;
}

}  // namespace

std::vector<print::TableColumn> weightedColumns(const QStringList& headings, const std::vector<double>& weights,
                                                qsizetype firstEndAligned) {
    std::vector<print::TableColumn> columns;
    columns.reserve(std::size_t(headings.size()));
    for (qsizetype i = 0; i < headings.size(); ++i) {
        // The list of weights may be shorter than the headings: three headings with weights 3 and
        // 2 give shares of 3, 2 and 1. Weights beyond the headings are not read.
        const double weight = std::size_t(i) < weights.size() ? weights[std::size_t(i)] : 1.0;
        columns.push_back(print::TableColumn{.title = headings[i],
                                             .weight = weight,
                                             .align = i >= firstEndAligned ? print::Align::End : print::Align::Start});
    }
    return columns;
}

print::Document titledTableDocument(const QString& title, std::vector<print::TableColumn> columns,
                                    std::vector<std::vector<QString>> rows, PageOrientation orientation) {
    // Only the columns and rows are set, so padding and rules stay at the defaults of
    // print::Table, unlike in the overload below.
    return titledDocument(title, print::Table{.columns = std::move(columns), .rows = std::move(rows)}, orientation);
}

print::Document titledTableDocument(const QString& title, const std::vector<ExportColumn>& columns,
                                    std::vector<std::vector<QString>> rows, PageOrientation orientation) {
    print::Table table;
    table.cellPadding = kExportCellPadding;
    table.ruleThickness = kExportRule;
    table.ruleColor = QColor(0, 0, 0);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // The heading counts as a text of its column, so a table without rows still gets sensible
        // shares. Lengths are in QString characters, not in drawn width.
        qsizetype longest = columns[c].heading.size();
        for (const std::vector<QString>& row : rows) {
            // A row may hold fewer cells than there are columns; the ones it lacks are passed
            // over.
            if (c < row.size()) longest = std::max(longest, row[c].size());
        }
        // A longest text of 2 characters gives a weight of 4, one of 12 gives 12 and one of 90
        // gives 40.
        table.columns.push_back(print::TableColumn{
            .title = columns[c].heading,
            .weight = double(std::clamp(longest, kExportMinWeight, kExportMaxWeight)),
            .align = columns[c].endAligned ? print::Align::End : print::Align::Start});
    }
    // The rows are moved only now because the loop above still measures them.
    table.rows = std::move(rows);
    return titledDocument(title, std::move(table), orientation);
}

QStringList quotedCsvHeader(const QStringList& names) {
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& name : names) quoted << CsvCell::text(name).encoded();
    return quoted;
}

}  // namespace vx::kit
