#pragma once

#include <QByteArray>
#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <variant>
#include <vector>

class QPagedPaintDevice;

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

// A paragraph of one style, wrapped at word boundaries to the width it is
// given; a line feed starts a new line. A word wider than the width (a long
// order number, amount or telephone number) is broken where it reads best:
// after a separator ("-", "/", ",", ":", ...; a "." but not a decimal point),
// else between its letters and digits, else inside a run of digits before a
// whole number of groups of three, else after the last character that fits.
// A paragraph that does not fit the rest of a page continues on the next one,
// line by line.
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
// reduced until it fits; otherwise it wraps like a Text (and continues on the
// next page like one).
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
// the top of each page it continues on. Cells wrap within their column. A
// row that does not fit the rest of a page moves to the next one whole; a
// row taller than a whole page continues on the next, cut between its lines.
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
// its tallest block and stays on one page, unless it is taller than a page:
// then it continues on the next, cut between its lines.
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

// A printed document: the size of its pages (wider than high: landscape),
// the margins inside them, and its content from top to bottom, flowed onto as
// many pages as it needs. Nothing is scaled down or cut to fit a page.
struct Document {
    QSizeF pageSizeMm{210, 297};
    QMarginsF marginsMm{15, 15, 15, 15};
    QString fontFamily = QStringLiteral("Helvetica");
    // The distance between lines as a multiple of their size; 0: the font's own line spacing.
    double lineHeight = 0;
    QString title;
    std::vector<Element> body;
};

// The layout of the document's pages as a paint device takes it: the page
// size (a standard one such as A4 or A5 when the size is one, else a custom
// size), portrait or landscape, the document's margins, and the whole page
// as the painting area (the margins are painted inside it).
QPageLayout pageLayout(const Document& document);

// Paints the document onto a paged device (a PDF writer, a printer): sets the
// device's page layout to pageLayout(document), then paints the pages as
// vector graphics, texts as texts, starting a new device page for each page.
// A device that keeps a smaller paper (a printer that has no such size) gets
// each page scaled down to its paper. Returns false when the device cannot
// be painted on.
bool paint(const Document& document, QPagedPaintDevice& device);

// The document as PDF bytes, painted by paint().
QByteArray renderPdf(const Document& document);

// The height, in points, of the document's body laid out in one column at
// the width between its margins, as if its page were endless. A page of the
// body's height and the margins holds the whole body.
double bodyHeight(const Document& document);

}  // namespace vx::print
