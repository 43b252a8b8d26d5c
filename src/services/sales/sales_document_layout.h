#pragma once

// The layout the printed invoice and the printed quotation share: the A4 page,
// the business block beside the document's title block, the item table with
// its coloured title bar and striped rows, the totals block at the right edge,
// the status badge and the notes. Used by invoice_document.cpp and
// quotation_document.cpp only.

#include "core/utils/money.h"
#include "services/print/print_header.h"
#include "services/print/print_document.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <vector>

namespace vx::sales {

struct SalesDocumentLine;

namespace layout {

inline const QColor kIndigo(0x30, 0x3F, 0x9F);
inline const QColor kOrange(0xF5, 0x7C, 0x00);
inline const QColor kDarkGrey(0x61, 0x61, 0x61);
inline const QColor kMidGrey(0x75, 0x75, 0x75);
inline const QColor kRed(0xD3, 0x2F, 0x2F);
inline const QColor kGreen(0x38, 0x8E, 0x3C);
inline const QColor kLightGrey(0xF5, 0xF5, 0xF5);

// The margin on every side of an A4 sales document, in points.
inline constexpr double kMarginPoints = 32;

// An empty A4 portrait document with the margins above.
print::Document a4Document(const QString& title);

// The width between the margins of an A4 page, in points.
double a4ContentWidth();

print::Text text(const QString& text, double size, bool bold = false, QColor color = QColor(0, 0, 0),
                 print::Align align = print::Align::Start);

// An amount in the plain number format ("#,##0.##", no currency symbol),
// rounded to cents exactly.
QString plainAmount(Money amount);

// The business name, the branch name when there is one and the e-mail, left
// aligned, beside the given title block at the right.
print::Row topRow(const PrintableHeader& header, print::Block right);

// The item table: description (with its batch and expiry notes), quantity in
// a column of qtyWidth points, unit price and total, under a title bar of the
// accent colour, rows striped light grey and white from the first.
print::Table itemTable(const std::vector<SalesDocumentLine>& lines, QColor accent, double qtyWidth);

// A block of the given width at the right edge of the page.
print::Row atRightEdge(print::Block block, double width);

// One line of a totals block: the label at the left (dark grey 11), the value
// at the right (11, bold when asked, in the colour given).
print::LabelValue totalsLine(const QString& label, const QString& value, bool bold = false,
                             QColor color = QColor(0, 0, 0), double valueSize = 11);

// The status in upper case on a rounded background.
print::Badge statusBadge(const QString& status, QColor textColor, QColor fill);

// A gap, "Notes:" and the notes, only when the notes are not blank.
void appendNotes(std::vector<print::Element>& body, const QString& notes);

}  // namespace layout
}  // namespace vx::sales
