/*
 * Builds the parts that a printed sales document is put together from, as plain print:: values;
 * nothing is drawn here. A caller starts with a4Document() and adds the rows, tables, badges and
 * notes it wants to the body. The functions keep no state and can be called in whatever order the
 * page needs. Page size and margin come from one set of constants, so the width that atRightEdge()
 * works with agrees with the page that a4Document() sets up.
 */
#include "services/sales/sales_document_layout.h"

#include "core/utils/formatters.h"
#include "services/sales/invoice_document.h"

namespace vx::sales::layout {

using print::Align;
using print::Block;
using print::Element;
using print::Gap;
using print::TextStyle;

namespace {

constexpr double kA4WidthMm = 210;
constexpr double kA4HeightMm = 297;

}  // namespace

print::Document a4Document(const QString& title) {
    print::Document document;
    document.pageSizeMm = QSizeF(kA4WidthMm, kA4HeightMm);
    // The page is described in millimetres but the margin constant is in points, hence the
    // division: 32 points are about 11.3 mm.
    const double marginMm = kMarginPoints / print::kPointsPerMm;
    document.marginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    document.title = title;
    return document;
}

// In points: 210 mm is about 595, less two margins of 32 leaves about 531.
double a4ContentWidth() { return kA4WidthMm * print::kPointsPerMm - 2 * kMarginPoints; }

print::Text text(const QString& text, double size, bool bold, QColor color, Align align) {
    return print::Text{.text = text, .style = TextStyle{.size = size, .bold = bold, .color = color}, .align = align};
}

// Rounding is done while the value is still Money; converting to floating point first would let
// binary error decide which cent a half goes to.
QString plainAmount(Money amount) { return Fmt::num(amount.roundedToCents().toReal()); }

print::Row topRow(const PrintableHeader& header, Block right) {
    Block left;
    left.children.emplace_back(text(header.businessName, 22, true));
    if (header.branchName) left.children.emplace_back(text(*header.branchName, 10, false, kDarkGrey));
    left.children.emplace_back(text(header.email, 11, false, kMidGrey));
    print::Row row;
    row.cells.push_back({.weight = 1, .block = std::move(left)});
    row.cells.push_back({.weight = 1, .block = std::move(right)});
    return row;
}

print::Table itemTable(const std::vector<SalesDocumentLine>& lines, QColor accent, double qtyWidth) {
    print::Table table;
    // The order of the columns must match the cells pushed for a row below. Quantity has weight 0
    // and a fixed width, which leaves the other three to share the rest as 4:2:2.
    table.columns = {
        {.title = QStringLiteral("Description"), .weight = 4, .align = Align::Start},
        {.title = QStringLiteral("Qty"), .weight = 0, .align = Align::Center, .fixedWidth = qtyWidth},
        {.title = QStringLiteral("Unit Price"), .weight = 2, .align = Align::End},
        {.title = QStringLiteral("Total"), .weight = 2, .align = Align::End},
    };
    table.headerStyle = TextStyle{.size = 11, .bold = true, .color = QColor(255, 255, 255)};
    table.cellStyle = TextStyle{.size = 11};
    table.headerFill = accent;
    table.rowFills = {kLightGrey, QColor(255, 255, 255)};
    table.sidePadding = 8;
    table.headerPadding = 6;
    table.cellPadding = 5;
    table.ruleThickness = 0;
    for (const SalesDocumentLine& line : lines) {
        table.rows.push_back({line.description, QString::number(line.quantity), plainAmount(line.unitPrice),
                              plainAmount(line.total)});
        std::vector<print::Text> notes;
        if (!line.batchNumber.isEmpty())
            notes.push_back(text(QStringLiteral("Batch: ") + line.batchNumber, 9, false, kMidGrey));
        if (!line.expiryDate.isEmpty())
            notes.push_back(text(QStringLiteral("Exp: ") + line.expiryDate, 9, false, kRed));
        // Pushed even when empty, so that entry n belongs to row n; skipping a line without batch
        // or expiry would move later notes up to the wrong item.
        table.firstCellNotes.push_back(std::move(notes));
    }
    return table;
}

print::Row atRightEdge(Block block, double width) {
    print::Row row;
    row.spacing = 0;
    // An empty cell pushes the block to the right. The weights are point widths that add up to the
    // content width: a block of 200 gets about 331 of spacer beside it. A block wider than the
    // page gets a spacer of 0, not a negative weight. Spacing is 0 because a gap between the cells
    // would upset that sum.
    row.cells.push_back({.weight = std::max(0.0, a4ContentWidth() - width), .block = Block{}});
    row.cells.push_back({.weight = width, .block = std::move(block)});
    return row;
}

print::LabelValue totalsLine(const QString& label, const QString& value, bool bold, QColor color, double valueSize) {
    return print::LabelValue{.label = label,
                             .labelStyle = TextStyle{.size = 11, .color = kDarkGrey},
                             .labelWidth = 90,
                             .value = value,
                             .valueStyle = TextStyle{.size = valueSize, .bold = bold, .color = color},
                             .valueAlign = Align::End,
                             .shrinkToFit = true,
                             .above = 2,
                             .below = 2};
}

print::Badge statusBadge(const QString& status, QColor textColor, QColor fill) {
    return print::Badge{.text = status.toUpper(),
                        .style = TextStyle{.size = 11, .bold = true, .color = textColor},
                        .fill = fill,
                        .paddingX = 12,
                        .paddingY = 4,
                        .radius = 4,
                        .align = Align::Start};
}

void appendNotes(std::vector<Element>& body, const QString& notes) {
    // Trimming is only for the test: blank notes add neither gap nor heading, while other notes
    // are printed with their own spacing and line breaks.
    if (notes.trimmed().isEmpty()) return;
    body.emplace_back(Gap{16});
    body.emplace_back(text(QStringLiteral("Notes:"), 11, true));
    body.emplace_back(text(notes, 11, false, kDarkGrey));
}

}  // namespace vx::sales::layout
