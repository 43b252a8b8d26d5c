#include "services/print/print_document.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vx::print {

namespace {

// The PDF writer's resolution. Layout and painting work in points (the
// painter is scaled to them); fonts are sized for the device's resolution so
// that a size in points paints at that size.
constexpr int kPdfResolution = 1200;
// The smallest size a shrunk value is given: below it, the value is cut.
constexpr double kSmallestShrunkSize = 3;
// Lengths in points closer than this are taken as equal (sums of many
// heights carry rounding).
constexpr double kSlack = 0.01;
// A device page this much smaller than the document's (points) is taken for
// another paper, and the pages are scaled down to it; less is the PDF
// writer's rounding of page sizes to whole points.
constexpr double kPaperTolerance = 1.0;
// No document has more pages: a guard against a layout that cannot advance.
constexpr int kMaxPages = 100000;

int alignmentFlags(Align align) {
    switch (align) {
        case Align::Start: return Qt::AlignLeft;
        case Align::Center: return Qt::AlignHCenter;
        case Align::End: return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// How well a word breaks before its character at i (1 <= i < size), best
// first: 1 after a separator, 2 between a letter and a digit, 3 inside a run
// of digits where the digits after the break are whole groups of three, 4
// anywhere else; 0 never (inside a character made of two code units).
int breakRank(const QString& word, qsizetype i) {
    const QChar before = word[i - 1];
    const QChar after = word[i];
    if (after.isLowSurrogate()) return 0;
    switch (before.unicode()) {
        case '-': case '/': case '\\': case '_': case ',': case ';': case ':': case '|': case '=': case '&': case ')':
            return 1;
        case '.':
            // Not inside a decimal number ("1,234.50").
            if (i >= 2 && word[i - 2].isDigit() && after.isDigit()) return 4;
            return 1;
        default: break;
    }
    if (after == QLatin1Char('@') || after == QLatin1Char('(')) return 1;
    if ((before.isLetter() && after.isDigit()) || (before.isDigit() && after.isLetter())) return 2;
    if (before.isDigit() && after.isDigit()) {
        qsizetype end = i;
        while (end < word.size() && word[end].isDigit()) ++end;
        if ((end - i) % 3 == 0) return 3;
    }
    return 4;
}

// A word too wide for the width in pieces that fit it, each cut at the best
// break within the part of the word that fits (see breakRank).
QStringList wordPieces(QString word, const QFontMetricsF& metrics, double width) {
    QStringList pieces;
    while (word.size() > 1 && metrics.horizontalAdvance(word) > width) {
        // The longest start of the word that fits, at least one character.
        qsizetype low = 1;
        qsizetype high = word.size() - 1;
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            if (metrics.horizontalAdvance(word.left(middle)) <= width) low = middle;
            else high = middle - 1;
        }
        // The last break of the best rank within it.
        qsizetype best[5] = {0, 0, 0, 0, 0};
        for (qsizetype i = low; i >= 1 && best[1] == 0; --i)
            if (const int rank = breakRank(word, i); rank > 0 && best[rank] == 0) best[rank] = i;
        qsizetype cut = low;
        for (int rank = 4; rank >= 1; --rank)
            if (best[rank] != 0) cut = best[rank];
        pieces.append(word.left(cut));
        word.remove(0, cut);
    }
    pieces.append(word);
    return pieces;
}

// The text with a line separator inside each word that is wider than the
// width, where wordPieces cuts it; white space and narrower words are kept.
QString withWordBreaks(const QString& text, const QFontMetricsF& metrics, double width) {
    QString result;
    result.reserve(text.size() + 8);
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        if (text[at].isSpace()) {
            while (end < text.size() && text[end].isSpace()) ++end;
            result += QStringView(text).mid(at, end - at);
        } else {
            while (end < text.size() && !text[end].isSpace()) ++end;
            result += wordPieces(text.mid(at, end - at), metrics, width).join(QChar::LineSeparator);
        }
        at = end;
    }
    return result;
}

// A band of the page, top to bottom in points: what a painting layout paints
// of an element that is cut across pages.
struct Band {
    double top = -std::numeric_limits<double>::infinity();
    double bottom = std::numeric_limits<double>::infinity();

    bool holds(double y) const { return y >= top - kSlack && y < bottom - kSlack; }
};

// The vertical extent of one line of content (a text line, a badge, a rule's
// band): a page is never cut inside one.
struct Span {
    double top;
    double bottom;
};

// Where an element may be cut across pages: the bottoms of its groups of
// lines that overlap no other line, in order, but the last (below it only
// padding would go on).
std::vector<double> cutsBetween(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.top < b.top; });
    std::vector<double> cuts;
    double groupBottom = -std::numeric_limits<double>::infinity();
    for (const Span& span : spans) {
        if (span.top >= groupBottom - kSlack && std::isfinite(groupBottom)) cuts.push_back(groupBottom);
        groupBottom = std::max(groupBottom, span.bottom);
    }
    return cuts;
}

// Lays the elements out in points and, when it has a painter, paints them
// (only what lies in its band); when it is given a list, notes there the
// spans of the lines it lays out.
class PrintLayout {
public:
    PrintLayout(const Document& document, QPaintDevice& device, QPainter* painter, Band band = {},
                std::vector<Span>* spans = nullptr)
        : document_(document),
          device_(device),
          painter_(painter),
          band_(band),
          spans_(spans),
          unitsPerPoint_(std::max(1, device.logicalDpiY()) / 72.0) {}

    QFont fontFor(const TextStyle& style) const {
        QFont font(document_.fontFamily);
        font.setPointSizeF(style.size / unitsPerPoint_);
        font.setBold(style.bold);
        return font;
    }

    // The distance between two lines of text of the style: the document's
    // line height times the size, or the font's own line spacing.
    double linePitch(const TextStyle& style) const {
        if (document_.lineHeight > 0) return document_.lineHeight * style.size;
        return QFontMetricsF(fontFor(style), &device_).height();
    }

    // Lays the text out in lines of the rect's width (one line without wrap),
    // each line's glyphs centred on its pitch; paints the lines that start in
    // the band when painting. Returns the height of its lines.
    double layText(const QString& text, const TextStyle& style, Align align, const QRectF& rect, bool wrap) const {
        const double pitch = linePitch(style);
        if (text.isEmpty()) return pitch;
        const QFont font = fontFor(style);
        const double width = std::max(rect.width(), 1.0);
        QTextLayout layout(text.contains(QLatin1Char('\n')) ? QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator)
                                                            : text,
                           font, &device_);
        const auto lay = [&](QTextOption::WrapMode mode) {
            QTextOption option(Qt::Alignment(alignmentFlags(align)));
            option.setWrapMode(wrap ? mode : QTextOption::NoWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            double height = 0;
            bool overflows = false;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                line.setPosition(QPointF(0, height + (pitch - line.height()) / 2));
                overflows = overflows || line.naturalTextWidth() > width + kSlack;
                height += pitch;
            }
            layout.endLayout();
            return std::pair(height, overflows);
        };
        // Words break at their boundaries; a word wider than the line is cut
        // where it reads best (withWordBreaks), and only then anywhere.
        auto [height, overflows] = lay(QTextOption::WordWrap);
        if (wrap && overflows) {
            layout.setText(withWordBreaks(layout.text(), QFontMetricsF(font, &device_), width));
            height = lay(QTextOption::WrapAtWordBoundaryOrAnywhere).first;
        }
        if (spans_)
            for (int i = 0; i < layout.lineCount(); ++i)
                spans_->push_back({rect.top() + i * pitch, rect.top() + (i + 1) * pitch});
        if (painter_) {
            painter_->setPen(style.color);
            for (int i = 0; i < layout.lineCount(); ++i)
                if (band_.holds(rect.top() + i * pitch)) layout.lineAt(i).draw(painter_, rect.topLeft());
        }
        return height;
    }

    double textHeight(const QString& text, const TextStyle& style, double width) const {
        return PrintLayout(document_, device_, nullptr).layText(text, style, Align::Start, QRectF(0, 0, width, 0), true);
    }

    double textWidth(const QString& text, const TextStyle& style) const {
        return QFontMetricsF(fontFor(style), &device_).horizontalAdvance(text);
    }

    // Lays the text out for the spans and the painting (its height is known).
    void paintText(const QString& text, const TextStyle& style, Align align, const QRectF& rect, bool wrap) const {
        if ((painter_ || spans_) && !text.isEmpty()) layText(text, style, align, rect, wrap);
    }

    // The part of the rect inside the band, filled.
    void fill(const QRectF& rect, const QColor& color) const {
        if (!painter_ || !color.isValid()) return;
        const double top = std::max(rect.top(), band_.top);
        const double bottom = std::min(rect.bottom(), band_.bottom);
        if (bottom > top) painter_->fillRect(QRectF(rect.left(), top, rect.width(), bottom - top), color);
    }

    // The height of one element at the given width; paints it at (x, y) when painting.
    double place(const Element& element, double x, double y, double width) const {
        return std::visit(Overloaded{
                              [&](const Text& e) { return placeText(e, x, y, width); },
                              [&](const Gap& e) { return e.height; },
                              [&](const Divider& e) { return placeDivider(e, x, y, width); },
                              [&](const LabelValue& e) { return placeLabelValue(e, x, y, width); },
                              [&](const Table& e) { return placeTable(e, x, y, width); },
                              [&](const Block& e) { return placeBlock(e, x, y, width); },
                              [&](const Row& e) { return placeRow(e, x, y, width); },
                              [&](const Badge& e) { return placeBadge(e, x, y, width); },
                          },
                          element.kind);
    }

    double placeText(const Text& e, double x, double y, double width) const {
        if (painter_ || spans_) return layText(e.text, e.style, e.align, QRectF(x, y, width, 0), true);
        return textHeight(e.text, e.style, width);
    }

    double placeDivider(const Divider& e, double x, double y, double width) const {
        if (spans_) spans_->push_back({y, y + e.band});
        fill(QRectF(x, y + (e.band - e.thickness) / 2, width, e.thickness), e.color);
        return e.band;
    }

    // The value's style, made smaller when it must fit its width on one line.
    TextStyle fittedValueStyle(const LabelValue& e, double valueWidth) const {
        TextStyle style = e.valueStyle;
        if (!e.shrinkToFit || e.value.isEmpty() || valueWidth <= 0) return style;
        for (int step = 0; step < 8; ++step) {
            const double advance = textWidth(e.value, style);
            if (advance <= valueWidth || style.size <= kSmallestShrunkSize) break;
            style.size = std::max(kSmallestShrunkSize, style.size * valueWidth / advance * 0.99);
        }
        return style;
    }

    double placeLabelValue(const LabelValue& e, double x, double y, double width) const {
        const double labelWidth = std::min(e.labelWidth, width);
        const double valueWidth = std::max(0.0, width - labelWidth);
        const double labelHeight = textHeight(e.label, e.labelStyle, labelWidth);
        const TextStyle valueStyle = fittedValueStyle(e, valueWidth);
        // A shrunk value keeps the height of its line at the full size.
        const double valueHeight =
            e.shrinkToFit ? linePitch(e.valueStyle) : textHeight(e.value, valueStyle, valueWidth);
        const double lineHeight = std::max(labelHeight, valueHeight);
        const double top = y + e.above;
        paintText(e.label, e.labelStyle, Align::Start, QRectF(x, top, labelWidth, lineHeight), true);
        if (e.shrinkToFit) {
            const double shrunkHeight = linePitch(valueStyle);
            const QRectF rect(x + labelWidth, top + (valueHeight - shrunkHeight) / 2, valueWidth, shrunkHeight);
            paintText(e.value, valueStyle, e.valueAlign, rect, false);
        } else {
            paintText(e.value, valueStyle, e.valueAlign, QRectF(x + labelWidth, top, valueWidth, lineHeight), true);
        }
        return e.above + lineHeight + e.below;
    }

    std::vector<double> columnWidths(const Table& table, double width) const {
        double fixed = 0;
        double total = 0;
        for (const TableColumn& column : table.columns) {
            if (column.fixedWidth > 0) fixed += column.fixedWidth;
            else total += std::max(column.weight, 0.0);
        }
        const double shared = std::max(0.0, width - fixed);
        std::vector<double> widths;
        for (const TableColumn& column : table.columns) {
            if (column.fixedWidth > 0) widths.push_back(column.fixedWidth);
            else widths.push_back(total > 0 ? shared * std::max(column.weight, 0.0) / total : 0);
        }
        return widths;
    }

    static double sidePadding(const Table& table) { return table.sidePadding >= 0 ? table.sidePadding : table.cellPadding; }

    // The space above and below the titles (row < 0) or a row.
    static double verticalPadding(const Table& table, int row) {
        if (row < 0 && table.headerPadding >= 0) return table.headerPadding;
        return table.cellPadding;
    }

    static QString cellText(const Table& table, int row, size_t column) {
        if (row < 0) return table.columns[column].title;
        const std::vector<QString>& cells = table.rows[size_t(row)];
        return column < cells.size() ? cells[column] : QString();
    }

    static const std::vector<Text>* notesOf(const Table& table, int row) {
        if (row < 0 || size_t(row) >= table.firstCellNotes.size()) return nullptr;
        return &table.firstCellNotes[size_t(row)];
    }

    // The height of a cell's text and, in the first column, the row's notes under it.
    double cellHeight(const Table& table, int row, size_t column, double width) const {
        const TextStyle& style = row < 0 ? table.headerStyle : table.cellStyle;
        double height = textHeight(cellText(table, row, column), style, width);
        if (const std::vector<Text>* notes = notesOf(table, row); notes && column == 0)
            for (const Text& note : *notes) height += textHeight(note.text, note.style, width);
        return height;
    }

    // The height of one row of the table (the titles when row is below 0).
    double tableRowHeight(const Table& table, int row, const std::vector<double>& widths) const {
        const double side = sidePadding(table);
        double height = 0;
        for (size_t i = 0; i < table.columns.size(); ++i)
            height = std::max(height, cellHeight(table, row, i, widths[i] - 2 * side));
        return height + 2 * verticalPadding(table, row);
    }

    double placeTableRow(const Table& table, int row, const std::vector<double>& widths, double x, double y) const {
        const double height = tableRowHeight(table, row, widths);
        if (!painter_ && !spans_) return height;
        const double side = sidePadding(table);
        const double vertical = verticalPadding(table, row);
        double total = 0;
        for (double w : widths) total += w;
        const QColor fillColor = row < 0 ? table.headerFill
                                 : table.rowFills.empty() ? QColor()
                                                          : table.rowFills[size_t(row) % table.rowFills.size()];
        fill(QRectF(x, y, total, height), fillColor);
        double left = x;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const TextStyle& style = row < 0 ? table.headerStyle : table.cellStyle;
            const QString text = cellText(table, row, i);
            const double innerWidth = widths[i] - 2 * side;
            const double textH =
                layText(text, style, table.columns[i].align, QRectF(left + side, y + vertical, innerWidth, 0), true);
            if (const std::vector<Text>* notes = notesOf(table, row); notes && i == 0) {
                double top = y + vertical + textH;
                for (const Text& note : *notes)
                    top += layText(note.text, note.style, note.align, QRectF(left + side, top, innerWidth, 0), true);
            }
            left += widths[i];
        }
        if (table.ruleThickness > 0)
            fill(QRectF(x, y + height - table.ruleThickness, total, table.ruleThickness),
                 row >= 0 ? table.ruleColor : QColor(0, 0, 0));
        return height;
    }

    double placeTable(const Table& table, double x, double y, double width) const {
        const std::vector<double> widths = columnWidths(table, width);
        double height = placeTableRow(table, -1, widths, x, y);
        for (size_t row = 0; row < table.rows.size(); ++row)
            height += placeTableRow(table, int(row), widths, x, y + height);
        return height;
    }

    double placeBadge(const Badge& e, double x, double y, double width) const {
        const double textW = std::min(textWidth(e.text, e.style), std::max(0.0, width - 2 * e.paddingX));
        const double boxW = textW + 2 * e.paddingX;
        const double textH = linePitch(e.style);
        const double boxH = textH + 2 * e.paddingY;
        const double left = e.align == Align::Start ? x : e.align == Align::End ? x + width - boxW : x + (width - boxW) / 2;
        if (spans_) spans_->push_back({y, y + boxH});
        if (painter_ && band_.holds(y)) {
            painter_->save();
            painter_->setPen(Qt::NoPen);
            painter_->setBrush(e.fill);
            painter_->drawRoundedRect(QRectF(left, y, boxW, boxH), e.radius, e.radius);
            painter_->restore();
            layText(e.text, e.style, Align::Start, QRectF(left + e.paddingX, y + e.paddingY, textW + 1, textH), false);
        }
        return boxH;
    }

    double placeBlock(const Block& block, double x, double y, double width) const {
        double height = block.above;
        for (const Element& child : block.children) height += place(child, x, y + height, width);
        return height + block.below;
    }

    double placeRow(const Row& row, double x, double y, double width) const {
        double total = 0;
        for (const Row::Cell& cell : row.cells) total += std::max(cell.weight, 0.0);
        const double spacing = row.cells.size() > 1 ? row.spacing * double(row.cells.size() - 1) : 0;
        const double available = std::max(0.0, width - spacing);
        double left = x;
        double height = 0;
        for (const Row::Cell& cell : row.cells) {
            const double cellWidth = total > 0 ? available * std::max(cell.weight, 0.0) / total : 0;
            height = std::max(height, placeBlock(cell.block, left, y, cellWidth));
            left += cellWidth + row.spacing;
        }
        return height;
    }

private:
    const Document& document_;
    QPaintDevice& device_;
    QPainter* painter_;
    Band band_;
    std::vector<Span>* spans_;
    double unitsPerPoint_;
};

// Places the body on pages: blocks continue element by element, tables row
// by row, and texts line by line on the next page. Any other element (a
// table row among them) that does not fit the rest of a page moves to the
// next one whole, unless it is taller than a page: then it is cut between its
// lines across as many pages as it needs.
class PrintPageFlow {
public:
    PrintPageFlow(const Document& document, QPagedPaintDevice& device, QPainter& painter, double x, double top,
                  double width, double bottom)
        : document_(document),
          device_(device),
          painter_(painter),
          x_(x),
          top_(top),
          width_(width),
          bottom_(bottom),
          y_(top) {}

    void flow(const Element& element) {
        if (const auto* block = std::get_if<Block>(&element.kind)) {
            y_ += block->above;
            for (const Element& child : block->children) flow(child);
            y_ += block->below;
        } else if (const auto* table = std::get_if<Table>(&element.kind)) {
            flowTable(*table);
        } else {
            flowElement(element);
        }
    }

private:
    bool fits(double height) const { return y_ + height <= bottom_ + kSlack; }

    void newPage() {
        if (++pages_ < kMaxPages) device_.newPage();
        y_ = top_;
    }

    // The element laid out at the top of an endless page: its height and where it may be cut.
    std::pair<double, std::vector<double>> measureWithCuts(const auto& placeAtTop) const {
        std::vector<Span> spans;
        const PrintLayout measuring(document_, device_, nullptr, Band{}, &spans);
        const double height = placeAtTop(measuring);
        return {height, cutsBetween(std::move(spans))};
    }

    // Paints an element of the given height from y_ on, cut at the last of its
    // cuts that fits each page's rest; a new page starts with startPage, which
    // leaves y_ at freshTop. A page whose rest holds no part of it is left
    // for the next when anything stands on it; on a fresh page, it is cut at
    // the page's end.
    void flowSlices(double height, const std::vector<double>& cuts, double freshTop, const auto& paintAt,
                    const auto& startPage) {
        double offset = 0;
        for (int guard = 0; guard < kMaxPages; ++guard) {
            const double room = bottom_ - y_;
            if (height - offset <= room + kSlack) {
                paintAt(y_ - offset, Band{y_, y_ + height - offset + kSlack});
                y_ += height - offset;
                return;
            }
            double cut = -1;
            for (double c : cuts)
                if (c > offset + kSlack && c - offset <= room + kSlack) cut = c;
            if (cut < 0) {
                if (y_ > freshTop + kSlack) {
                    startPage();
                    continue;
                }
                cut = offset + std::max(room, 1.0);
            }
            paintAt(y_ - offset, Band{y_, y_ + cut - offset});
            offset = cut;
            startPage();
        }
    }

    void flowElement(const Element& element) {
        const PrintLayout measuring(document_, device_, nullptr);
        const double height = measuring.place(element, x_, y_, width_);
        if (fits(height)) {
            PrintLayout(document_, device_, &painter_).place(element, x_, y_, width_);
            y_ += height;
            return;
        }
        const bool continuesByLine =
            std::holds_alternative<Text>(element.kind) || std::holds_alternative<LabelValue>(element.kind);
        if (!continuesByLine && height <= bottom_ - top_ + kSlack) {
            if (y_ > top_ + kSlack) newPage();
            PrintLayout(document_, device_, &painter_).place(element, x_, y_, width_);
            y_ += height;
            return;
        }
        const auto [measured, cuts] =
            measureWithCuts([&](const PrintLayout& layout) { return layout.place(element, x_, 0, width_); });
        flowSlices(
            measured, cuts, top_,
            [&](double elementTop, Band band) {
                PrintLayout(document_, device_, &painter_, band).place(element, x_, elementTop, width_);
            },
            [&] { newPage(); });
    }

    void flowTable(const Table& table) {
        const PrintLayout layout(document_, device_, &painter_);
        const std::vector<double> widths = layout.columnWidths(table, width_);
        const double titleHeight = layout.tableRowHeight(table, -1, widths);
        const double freshTop = top_ + titleHeight;
        const auto placeTitles = [&] { y_ += layout.placeTableRow(table, -1, widths, x_, y_); };
        const auto startPage = [&] {
            newPage();
            placeTitles();
        };
        const auto rowCuts = [&](int row) {
            return measureWithCuts(
                [&](const PrintLayout& measuring) { return measuring.placeTableRow(table, row, widths, x_, 0); });
        };

        // The titles stay with the first row, or with its first part when it is cut.
        double first = table.rows.empty() ? 0 : layout.tableRowHeight(table, 0, widths);
        if (first > bottom_ - freshTop + kSlack) {
            const std::vector<double> cuts = rowCuts(0).second;
            if (!cuts.empty()) first = cuts.front();
        }
        if (!fits(titleHeight + first) && y_ > top_ + kSlack) newPage();
        placeTitles();

        for (size_t row = 0; row < table.rows.size(); ++row) {
            const double height = layout.tableRowHeight(table, int(row), widths);
            if (!fits(height) && height <= bottom_ - freshTop + kSlack) {
                if (y_ > freshTop + kSlack) startPage();
            }
            if (fits(height)) {
                y_ += layout.placeTableRow(table, int(row), widths, x_, y_);
                continue;
            }
            const auto [measured, cuts] = rowCuts(int(row));
            flowSlices(
                measured, cuts, freshTop,
                [&](double rowTop, Band band) {
                    PrintLayout(document_, device_, &painter_, band).placeTableRow(table, int(row), widths, x_, rowTop);
                },
                startPage);
        }
    }

    const Document& document_;
    QPagedPaintDevice& device_;
    QPainter& painter_;
    double x_;
    double top_;
    double width_;
    double bottom_;
    double y_;
    int pages_ = 1;
};

// The width between the document's margins, in points.
double contentWidth(const Document& document) {
    const QMarginsF margins = document.marginsMm * kPointsPerMm;
    return std::max(1.0, document.pageSizeMm.width() * kPointsPerMm - margins.left() - margins.right());
}

}  // namespace

QPageLayout pageLayout(const Document& document) {
    const bool landscape = document.pageSizeMm.width() > document.pageSizeMm.height();
    const QSizeF portrait = landscape ? document.pageSizeMm.transposed() : document.pageSizeMm;
    QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, document.marginsMm,
                       QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

bool paint(const Document& document, QPagedPaintDevice& device) {
    const QPageLayout wanted = pageLayout(document);
    if (!device.setPageLayout(wanted)) {
        // A printer that cannot print as near the edge as the margins still
        // takes the page's size and orientation.
        device.setPageSize(wanted.pageSize());
        device.setPageOrientation(wanted.orientation());
    }
    QPainter painter;
    if (!painter.begin(&device)) return false;

    // Points from the paper's top left corner, whatever the device's
    // resolution and the printable area it starts its coordinates at.
    const QPageLayout actual = device.pageLayout();
    const QRect paintRect = actual.paintRectPixels(device.logicalDpiX());
    painter.translate(-paintRect.left(), -paintRect.top());
    painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    const QSizeF page = document.pageSizeMm * kPointsPerMm;
    const QSizeF paper = actual.fullRect(QPageLayout::Point).size();
    if (paper.width() + kPaperTolerance < page.width() || paper.height() + kPaperTolerance < page.height()) {
        const double scale = std::min(paper.width() / page.width(), paper.height() / page.height());
        painter.scale(scale, scale);
    }

    const QMarginsF margins = document.marginsMm * kPointsPerMm;
    const double height = std::max(1.0, page.height() - margins.top() - margins.bottom());
    PrintPageFlow flow(document, device, painter, margins.left(), margins.top(), contentWidth(document),
                       margins.top() + height);
    for (const Element& element : document.body) flow.flow(element);
    return painter.end();
}

QByteArray renderPdf(const Document& document) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Vorlitrex"));
        writer.setTitle(document.title);
        paint(document, writer);
    }
    buffer.close();
    return bytes;
}

double bodyHeight(const Document& document) {
    // Measured on the device renderPdf paints on, for the same font metrics.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setResolution(kPdfResolution);
    const PrintLayout measuring(document, writer, nullptr);
    const double width = contentWidth(document);
    double height = 0;
    for (const Element& element : document.body) height += measuring.place(element, 0, height, width);
    return height;
}

}  // namespace vx::print
