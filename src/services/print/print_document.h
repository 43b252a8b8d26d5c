#pragma once

#include <QByteArray>
#include <QColor>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <variant>
#include <vector>

namespace vx::print {

// PDF points per millimetre (72 points to the inch).
inline constexpr double kPointsPerMm = 72.0 / 25.4;

// Where a text sits across its width. Start and End follow the reading
// direction of the document (left and right in the left-to-right documents
// printed so far).
enum class Align { Start, Center, End };

// How a text is painted; sizes in points.
struct TextStyle {
    double size = 9;
    bool bold = false;
    QColor color = QColor(0, 0, 0);

    bool operator==(const TextStyle&) const = default;
};

// A paragraph of one style, wrapped at word boundaries to the width it is given.
struct Text {
    QString text;
    TextStyle style;
    Align align = Align::Start;
};

// Empty vertical space.
struct Gap {
    double height = 0;
};

// A horizontal rule across the whole width, of the given thickness, centred
// vertically in a band of the given height.
struct Divider {
    double thickness = 1;
    double band = 16;
    QColor color = QColor(0, 0, 0);
};

// A label in a column of fixed width and a value in the rest of the width, on
// one line. With shrinkToFit the value stays on its one line and its size is
// reduced until it fits; otherwise it wraps like a Text.
struct LabelValue {
    QString label;
    TextStyle labelStyle;
    double labelWidth = 60;
    QString value;
    TextStyle valueStyle;
    Align valueAlign = Align::Start;
    bool shrinkToFit = false;
    double above = 0;
    double below = 0;
};

// A column of a Table: its share of the table's width and the alignment of its cells.
// A column with a fixed width (in points, above 0) takes that width, and the
// shares divide what the fixed columns leave.
struct TableColumn {
    QString title;
    double weight = 1;
    Align align = Align::Start;
    double fixedWidth = 0;
};

// A table whose rows flow onto further pages; the title row is repeated at
// the top of each page it continues on. Cells wrap within their column.
struct Table {
    std::vector<TableColumn> columns;
    std::vector<std::vector<QString>> rows;
    TextStyle headerStyle{.size = 9, .bold = true};
    TextStyle cellStyle{.size = 9};
    double cellPadding = 3;
    double ruleThickness = 0.5;
    QColor ruleColor = QColor(189, 189, 189);
    // Space left and right of each cell's text and above and below the titles;
    // below 0: cellPadding.
    double sidePadding = -1;
    double headerPadding = -1;
    // The title row's background; an invalid colour paints none.
    QColor headerFill;
    // The rows' backgrounds in turn (the first row takes the first colour);
    // none when empty.
    std::vector<QColor> rowFills;
    // Further lines under the first cell of a row, in their own styles:
    // firstCellNotes[i] belongs to rows[i] (missing: none).
    std::vector<std::vector<Text>> firstCellNotes;
};

// A short text on a filled, rounded background, as wide as the text and its padding.
struct Badge {
    QString text;
    TextStyle style;
    QColor fill;
    double paddingX = 12;
    double paddingY = 4;
    double radius = 4;
    Align align = Align::Start;
};

struct Element;

// A column of elements with space above and below it. A block that does not
// fit the rest of a page continues on the next one, element by element.
struct Block {
    std::vector<Element> children;
    double above = 0;
    double below = 0;
};

// Blocks side by side, each in its share of the width; the row is as tall as
// its tallest block and is never split across pages.
struct Row {
    struct Cell {
        double weight = 1;
        Block block;
    };
    std::vector<Cell> cells;
    double spacing = 8;
};

// One element of a document.
struct Element {
    using Kind = std::variant<Text, Gap, Divider, LabelValue, Table, Block, Row, Badge>;

    Element(Text e) : kind(std::move(e)) {}
    Element(Gap e) : kind(e) {}
    Element(Divider e) : kind(std::move(e)) {}
    Element(LabelValue e) : kind(std::move(e)) {}
    Element(Table e) : kind(std::move(e)) {}
    Element(Block e) : kind(std::move(e)) {}
    Element(Row e) : kind(std::move(e)) {}
    Element(Badge e) : kind(std::move(e)) {}

    Kind kind;
};

// A printed document: the size of its pages, the margins inside them, and its
// content from top to bottom, flowed onto as many pages as it needs.
struct Document {
    QSizeF pageSizeMm{210, 297};
    QMarginsF marginsMm{15, 15, 15, 15};
    QString fontFamily = QStringLiteral("Helvetica");
    // The distance between lines as a multiple of their size; 0: the font's own line spacing.
    double lineHeight = 0;
    // A document that must stay on one page (a roll receipt) is scaled down as
    // a whole when its content is taller than the page, instead of flowing on.
    bool singlePage = false;
    QString title;
    std::vector<Element> body;
};

// The document as PDF bytes. Its pages have the document's size and no
// printer margins of their own; the document's margins are inside them.
QByteArray renderPdf(const Document& document);

}  // namespace vx::print
