#pragma once

// What every export of a list or a report shares: the printed form, a bold
// title above one table flowing onto as many A4 pages as it needs with its
// title row repeated on each, and the comma-separated form's header line
// with its names quoted as the data cells are (kit/csv_writer.h writes the
// rest; there is one CSV writer).

#include "services/print/print_document.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx::kit {

enum class PageOrientation { Portrait, Landscape };

// One column of an exported table: its heading and whether its cells are
// aligned to the end (amounts).
struct ExportColumn {
    QString heading;
    bool endAligned = false;
};

// Columns with the given shares of the width (1 where `weights` gives none);
// the columns from `firstEndAligned` on are aligned to the end (the amounts).
std::vector<print::TableColumn> weightedColumns(const QStringList& headings, const std::vector<double>& weights,
                                                qsizetype firstEndAligned);

// The document of an export whose columns are given as they are: A4 in the
// orientation with margins of 2 cm, the title in bold at 18 points, a gap of
// 12 points, then one table of the rows flowing onto as many pages as it
// needs with its heading row repeated at the top of each.
print::Document titledTableDocument(const QString& title, std::vector<print::TableColumn> columns,
                                    std::vector<std::vector<QString>> rows, PageOrientation orientation);

// The document of an export: A4 in the orientation with margins of 2 cm,
// the title in bold at 18 points, a gap of 12 points, then the table of the
// rows under the columns' headings: cells aligned to the top start (or end),
// a 5 point margin inside every cell, a 1 point black rule under every row,
// the columns' shares of the width taken from the longest text each holds.
// The table continues on further pages with its heading row repeated at the
// top of each; an empty list gives the title and the heading row.
print::Document titledTableDocument(const QString& title, const std::vector<ExportColumn>& columns,
                                    std::vector<std::vector<QString>> rows, PageOrientation orientation);

// The header names each quoted as a data cell is ("a\"b" becomes
// "\"a\"\"b\""), neutralised as text cells are, for CsvWriter's header line.
QStringList quotedCsvHeader(const QStringList& names);

}  // namespace vx::kit
