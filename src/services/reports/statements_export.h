#pragma once

// The printed form of the reports' exports: a bold title (18 points), a gap
// of 12 points and one table on A4 pages with 2 cm margins, the table flowing
// onto as many pages as it needs with its heading row repeated on each.

#include "services/print/print_document.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx::reports {

enum class PageTurn { Portrait, Landscape };

// The columns of the headings, equal shares of the width unless `weights`
// gives them; the columns from `firstEndAligned` on are aligned to the end.
std::vector<print::TableColumn> reportColumns(const QStringList& headings, const std::vector<double>& weights,
                                              qsizetype firstEndAligned);

print::Document reportTableDocument(const QString& title, PageTurn turn, std::vector<print::TableColumn> columns,
                                    std::vector<std::vector<QString>> rows);

}  // namespace vx::reports
