#include "services/print/print_document.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace vx::print {

namespace {

// The writer's resolution. Layout and painting work in points (the painter is
// scaled to them); fonts are sized for this resolution so that a size in
// points paints at that size.
constexpr int kPdfResolution = 1200;
constexpr double kDeviceUnitsPerPoint = kPdfResolution / 72.0;
// The smallest size a shrunk value is given: below it, the value is cut.
constexpr double kSmallestShrunkSize = 3;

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

// Lays the elements out in points and, when it has a painter, paints them.
class PrintLayout {
public:
    PrintLayout(const Document& document, QPaintDevice& device, QPainter* painter)
        : document_(document), device_(device), painter_(painter) {}

    QFont fontFor(const TextStyle& style) const {
        QFont font(document_.fontFamily);
        font.setPointSizeF(style.size / kDeviceUnitsPerPoint);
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
    // each line's glyphs centred on its pitch; paints it when painting.
    // Returns the height of its lines.
    double layText(const QString& text, const TextStyle& style, Align align, const QRectF& rect, bool wrap) const {
        const double pitch = linePitch(style);
        if (text.isEmpty()) return pitch;
        QTextLayout layout(text, fontFor(style), &device_);
        QTextOption option(Qt::Alignment(alignmentFlags(align)));
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        double height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(rect.width(), 1.0));
            line.setPosition(QPointF(0, height + (pitch - line.height()) / 2));
            height += pitch;
        }
        layout.endLayout();
        if (painter_) {
            painter_->setPen(style.color);
            layout.draw(painter_, rect.topLeft());
        }
        return height;
    }

    double textHeight(const QString& text, const TextStyle& style, double width) const {
        return PrintLayout(document_, device_, nullptr).layText(text, style, Align::Start, QRectF(0, 0, width, 0), true);
    }

    double textWidth(const QString& text, const TextStyle& style) const {
        return QFontMetricsF(fontFor(style), &device_).horizontalAdvance(text);
    }

    void paintText(const QString& text, const TextStyle& style, Align align, const QRectF& rect, bool wrap) const {
        if (painter_ && !text.isEmpty()) layText(text, style, align, rect, wrap);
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
        const double height = textHeight(e.text, e.style, width);
        paintText(e.text, e.style, e.align, QRectF(x, y, width, height), true);
        return height;
    }

    double placeDivider(const Divider& e, double x, double y, double width) const {
        if (painter_) painter_->fillRect(QRectF(x, y + (e.band - e.thickness) / 2, width, e.thickness), e.color);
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
        const double side = sidePadding(table);
        const double vertical = verticalPadding(table, row);
        double total = 0;
        for (double w : widths) total += w;
        if (painter_) {
            const QColor fill = row < 0 ? table.headerFill
                                : table.rowFills.empty() ? QColor()
                                                         : table.rowFills[size_t(row) % table.rowFills.size()];
            if (fill.isValid()) painter_->fillRect(QRectF(x, y, total, height), fill);
        }
        double left = x;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const TextStyle& style = row < 0 ? table.headerStyle : table.cellStyle;
            const QString text = cellText(table, row, i);
            const double innerWidth = widths[i] - 2 * side;
            const double textH = textHeight(text, style, innerWidth);
            paintText(text, style, table.columns[i].align, QRectF(left + side, y + vertical, innerWidth, textH), true);
            if (const std::vector<Text>* notes = notesOf(table, row); notes && i == 0) {
                double top = y + vertical + textH;
                for (const Text& note : *notes) {
                    const double noteH = textHeight(note.text, note.style, innerWidth);
                    paintText(note.text, note.style, note.align, QRectF(left + side, top, innerWidth, noteH), true);
                    top += noteH;
                }
            }
            left += widths[i];
        }
        if (painter_ && table.ruleThickness > 0)
            painter_->fillRect(QRectF(x, y + height - table.ruleThickness, total, table.ruleThickness),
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
        if (painter_) {
            painter_->save();
            painter_->setPen(Qt::NoPen);
            painter_->setBrush(e.fill);
            painter_->drawRoundedRect(QRectF(left, y, boxW, boxH), e.radius, e.radius);
            painter_->restore();
            paintText(e.text, e.style, Align::Start, QRectF(left + e.paddingX, y + e.paddingY, textW + 1, textH), false);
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
};

// Places the body on pages: blocks continue element by element and tables row
// by row on the next page; any other element that does not fit the rest of a
// page moves to the next one whole.
class PrintPageFlow {
public:
    PrintPageFlow(const Document& document, const PrintLayout& layout, QPdfWriter& writer, double x, double top, double width,
             double bottom)
        : document_(document), layout_(layout), writer_(writer), x_(x), top_(top), width_(width), bottom_(bottom), y_(top) {}

    void flow(const Element& element) {
        if (const auto* block = std::get_if<Block>(&element.kind)) {
            y_ += block->above;
            for (const Element& child : block->children) flow(child);
            y_ += block->below;
        } else if (const auto* table = std::get_if<Table>(&element.kind)) {
            flowTable(*table);
        } else {
            const double height = measure(element);
            makeRoomFor(height);
            y_ += layout_.place(element, x_, y_, width_);
        }
    }

private:
    double measure(const Element& element) const {
        // A layout without a painter measures only.
        return PrintLayout(document_, writer_, nullptr).place(element, x_, y_, width_);
    }

    void makeRoomFor(double height) {
        if (y_ + height > bottom_ && y_ > top_) {
            writer_.newPage();
            y_ = top_;
        }
    }

    void flowTable(const Table& table) {
        const std::vector<double> widths = layout_.columnWidths(table, width_);
        const double titleHeight = layout_.tableRowHeight(table, -1, widths);
        const double firstRowHeight = table.rows.empty() ? 0 : layout_.tableRowHeight(table, 0, widths);
        makeRoomFor(titleHeight + firstRowHeight);
        y_ += layout_.placeTableRow(table, -1, widths, x_, y_);
        for (size_t row = 0; row < table.rows.size(); ++row) {
            const double height = layout_.tableRowHeight(table, int(row), widths);
            if (y_ + height > bottom_ && y_ > top_ + titleHeight) {
                writer_.newPage();
                y_ = top_;
                y_ += layout_.placeTableRow(table, -1, widths, x_, y_);
            }
            y_ += layout_.placeTableRow(table, int(row), widths, x_, y_);
        }
    }

    const Document& document_;
    const PrintLayout& layout_;
    QPdfWriter& writer_;
    double x_;
    double top_;
    double width_;
    double bottom_;
    double y_;
};

}  // namespace

QByteArray renderPdf(const Document& document) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Vorlitrex"));
        writer.setTitle(document.title);
        const QPageSize pageSize(document.pageSizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

        const QSizeF page = document.pageSizeMm * kPointsPerMm;
        const QMarginsF margins = document.marginsMm * kPointsPerMm;
        const double width = std::max(1.0, page.width() - margins.left() - margins.right());
        const double height = std::max(1.0, page.height() - margins.top() - margins.bottom());

        QPainter painter(&writer);
        painter.scale(kDeviceUnitsPerPoint, kDeviceUnitsPerPoint);
        if (document.singlePage) {
            const PrintLayout measuring(document, writer, nullptr);
            const auto bodyHeight = [&](double w) {
                double h = 0;
                for (const Element& element : document.body) h += measuring.place(element, 0, h, w);
                return h;
            };
            const double natural = bodyHeight(width);
            const double scale = natural > height ? height / natural : 1.0;
            painter.translate(margins.left(), margins.top());
            painter.scale(scale, scale);
            const PrintLayout layout(document, writer, &painter);
            double y = 0;
            for (const Element& element : document.body) y += layout.place(element, 0, y, width / scale);
        } else {
            const PrintLayout layout(document, writer, &painter);
            PrintPageFlow flow(document, layout, writer, margins.left(), margins.top(), width, margins.top() + height);
            for (const Element& element : document.body) flow.flow(element);
        }
    }
    buffer.close();
    return bytes;
}

}  // namespace vx::print
