/*
 * Builds the print model of a list export from plain strings. A caller makes the columns first and
 * passes them with the rows to the document builder, which moves both into the table; cells are
 * not checked against the columns here.
 */
#include "services/sales/table_export.h"

namespace vx::sales {

namespace {

constexpr double kA4LongSideMm = 297;
constexpr double kA4ShortSideMm = 210;
constexpr double kExportMarginMm = 20;
constexpr double kExportTitleSize = 18;
constexpr double kExportTitleGap = 12;

}  // namespace

std::vector<print::TableColumn> exportColumns(const QStringList& headings, const std::vector<double>& weights,
                                              qsizetype firstEndAligned) {
    std::vector<print::TableColumn> columns;
    columns.reserve(headings.size());
    for (qsizetype i = 0; i < headings.size(); ++i) {
        // A heading past the end of `weights` gets 1.0: three headings with weights {2, 3} give 2,
        // 3 and 1. Surplus weights are ignored.
        const double weight = std::size_t(i) < weights.size() ? weights[std::size_t(i)] : 1.0;
        columns.push_back(print::TableColumn{
            .title = headings[i], .weight = weight, .align = i >= firstEndAligned ? print::Align::End : print::Align::Start});
    }
    return columns;
}

print::Document landscapeTableDocument(const QString& title, std::vector<print::TableColumn> columns,
                                       std::vector<std::vector<QString>> rows) {
    print::Document document;
    // QSizeF takes the width first, so the long side in front makes the page landscape; the
    // margins leave 257 mm across.
    document.pageSizeMm = QSizeF(kA4LongSideMm, kA4ShortSideMm);
    document.marginsMm = QMarginsF(kExportMarginMm, kExportMarginMm, kExportMarginMm, kExportMarginMm);
    document.title = title;
    document.body.emplace_back(
        print::Text{.text = title, .style = print::TextStyle{.size = kExportTitleSize, .bold = true}});
    document.body.emplace_back(print::Gap{kExportTitleGap});
    document.body.emplace_back(print::Table{.columns = std::move(columns), .rows = std::move(rows)});
    return document;
}

}  // namespace vx::sales
