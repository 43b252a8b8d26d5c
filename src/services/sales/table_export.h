#pragma once

// The printed form of the sales lists' exports (debtors, customers): a bold
// title above one table on A4 landscape pages with 2 cm margins, the table
// flowing onto as many pages as it needs with its heading row repeated.

#include "services/print/print_document.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx::sales {

// The table's columns: the headings with their shares of the width; the
// columns from `firstEndAligned` on are aligned to the end (the amounts).
std::vector<print::TableColumn> exportColumns(const QStringList& headings, const std::vector<double>& weights,
                                              qsizetype firstEndAligned);

// The title (bold, 18 points), a 12 point gap and the table of `rows`.
print::Document landscapeTableDocument(const QString& title, std::vector<print::TableColumn> columns,
                                       std::vector<std::vector<QString>> rows);

}  // namespace vx::sales
