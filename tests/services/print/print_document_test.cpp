/*
 * Renders small documents to PDF, reads the pages back and compares sizes, ink bounds and text
 * with what the layout promises. Documents are built in millimetres for page and margins, while
 * text sizes and ink are measured in points, so expectations are multiplied by kPointsPerMm. Text
 * is mostly compared with its spaces removed, as the reader's spacing is not what is tested. The
 * later tests share helpers that check margins on each page and that numbered names appear once
 * and in order across page breaks.
 */
#include "services/print/print_document.h"

#include "pdf_pages.h"

#include <gtest/gtest.h>

namespace vx::print {
namespace {

using test::PdfPages;

constexpr double kTolerance = 0.6;  // points: the page box is whole points, glyphs have side bearings

// An empty document with the same margin on all four sides; the tests add their content to its
// body.
Document pageOf(QSizeF sizeMm, double marginMm) {
    Document document;
    document.pageSizeMm = sizeMm;
    document.marginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    return document;
}

// Padded to three digits so that no name is part of another: "Row1" would also be found in
// "Row10", but "Row001" is not in "Row010". The counting and searching below depend on this.
QString rowName(int i) { return QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0')); }

TEST(PrintDocument, PagesHaveTheDocumentsSizeWithItsMarginsInside) {
    Document document = pageOf(QSizeF(148, 210), 15);
    // A rule has straight edges and no glyph bearings, so its ink shows the margins more exactly
    // than text would.
    document.body.emplace_back(Divider{.thickness = 2, .band = 16});
    PdfPages pages(renderPdf(document));
    ASSERT_TRUE(pages.loaded());
    ASSERT_EQ(pages.pageCount(), 1);
    EXPECT_NEAR(pages.pageSizePoints(0).width(), 148 * kPointsPerMm, 0.5);
    EXPECT_NEAR(pages.pageSizePoints(0).height(), 210 * kPointsPerMm, 0.5);

    // The rule spans the width between the margins, centred in its band.
    const QRectF ink = pages.inkBounds(0);
    EXPECT_NEAR(ink.left(), 15 * kPointsPerMm, kTolerance);
    EXPECT_NEAR(ink.right(), (148 - 15) * kPointsPerMm, kTolerance);
    // The rule is 2 thick in a band of 16, so (16 - 2) / 2 = 7 points lie above it, below the top
    // margin.
    EXPECT_NEAR(ink.top(), 15 * kPointsPerMm + 7, kTolerance);
    EXPECT_NEAR(ink.height(), 2, kTolerance);
}

// One alignment and the edge it fixes. A text touches only one side, so the other is marked with
// -1, and a centred text is checked by its middle alone.
struct AlignCase {
    Align align;
    double expectedLeft;   // < 0: not checked
    double expectedRight;  // < 0: not checked
    bool centred;
};

TEST(PrintDocument, TextsSitWhereTheirAlignmentPutsThem) {
    // The page is 100 mm wide with margins of 10, so its content runs from 10 to 90 mm.
    const double left = 10 * kPointsPerMm;
    const double right = 90 * kPointsPerMm;
    const AlignCase cases[] = {
        {Align::Start, left, -1, false},
        {Align::End, -1, right, false},
        {Align::Center, -1, -1, true},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(int(c.align));
        Document document = pageOf(QSizeF(100, 50), 10);
        document.body.emplace_back(Text{.text = QStringLiteral("HELLO"), .style = {.size = 12}, .align = c.align});
        PdfPages pages(renderPdf(document));
        ASSERT_TRUE(pages.loaded());
        EXPECT_EQ(pages.squeezedText(0), QStringLiteral("HELLO"));
        const QRectF ink = pages.inkBounds(0);
        // The tolerance is wider than for the rule, because the first and last letters leave some
        // blank space beside their ink.
        if (c.expectedLeft >= 0) { EXPECT_NEAR(ink.left(), c.expectedLeft, 1.5); }
        if (c.expectedRight >= 0) { EXPECT_NEAR(ink.right(), c.expectedRight, 1.5); }
        if (c.centred) { EXPECT_NEAR(ink.center().x(), 50 * kPointsPerMm, 1.0); }
    }
}

// Renders the same value twice on a narrow receipt, differing only in shrinkToFit, so the change
// in height comes from that setting.
TEST(PrintDocument, ShrunkValueStaysOnOneLineWithinTheWidth) {
    const QString value = QStringLiteral("UGX 1,234,567,890.50 and some more");
    const auto render = [&](bool shrink) {
        // Between the margins are 58 - 2 * 4 = 50 mm, about 142 points, of which the label takes
        // its share; the value at size 10 does not fit in the rest.
        Document document = pageOf(QSizeF(58, 40), 4);
        document.body.emplace_back(LabelValue{.label = QStringLiteral("Total"),
                                              .labelStyle = {.size = 10},
                                              .labelWidth = 72,
                                              .value = value,
                                              .valueStyle = {.size = 10},
                                              .valueAlign = Align::End,
                                              .shrinkToFit = shrink});
        return renderPdf(document);
    };
    PdfPages shrunk(render(true));
    ASSERT_TRUE(shrunk.loaded());
    // The whole value is still there: shrinking must not cut it or end it with dots.
    EXPECT_EQ(shrunk.squeezedText(0), PdfPages::squeezed(QStringLiteral("Total") + value));
    const QRectF oneLine = shrunk.inkBounds(0);
    EXPECT_LT(oneLine.height(), 13);  // one line of size 10
    EXPECT_LE(oneLine.right(), (58 - 4) * kPointsPerMm + kTolerance);

    PdfPages wrapped(render(false));
    ASSERT_TRUE(wrapped.loaded());
    // Shows that the value really is too long at its normal size; without this the one-line check
    // above could pass with nothing to shrink.
    EXPECT_GT(wrapped.inkBounds(0).height(), 2 * 10);  // the same value without shrinking wraps
}

TEST(PrintDocument, TableFlowsOntoFurtherPagesRepeatingItsTitles) {
    Table table{.columns = {{QStringLiteral("Item"), 3}, {QStringLiteral("Qty"), 1, Align::End},
                            {QStringLiteral("Amount"), 2, Align::End}}};
    // Enough rows for more than two pages, so that there is a page between the first and the last.
    constexpr int kRows = 120;
    for (int i = 1; i <= kRows; ++i) table.rows.push_back({rowName(i), QString::number(i), QStringLiteral("UGX 1,000")});
    Document document = pageOf(QSizeF(148, 210), 15);
    document.body.emplace_back(Text{.text = QStringLiteral("Stock report"), .style = {.size = 14, .bold = true}});
    document.body.emplace_back(std::move(table));
    document.body.emplace_back(Text{.text = QStringLiteral("End of report")});

    PdfPages pages(renderPdf(document));
    ASSERT_TRUE(pages.loaded());
    ASSERT_GT(pages.pageCount(), 2);
    QString all;
    for (int page = 0; page < pages.pageCount(); ++page) {
        const QString text = pages.squeezedText(page);
        // Only contained, not at the start, because the first page opens with the report's
        // heading. The last page needs the titles as well.
        EXPECT_TRUE(text.contains(QStringLiteral("ItemQtyAmount"))) << "page " << page;
        EXPECT_LE(pages.inkBounds(page).bottom(), (210 - 15) * kPointsPerMm + kTolerance) << "page " << page;
        all += text;
    }
    // Every row once, in order, and what follows the table after its last row.
    qsizetype at = 0;
    for (int i = 1; i <= kRows; ++i) {
        // Searching from the previous row's place proves the order; a row printed too early would
        // not be found. The count then rules out a row repeated at a page break.
        const qsizetype found = all.indexOf(rowName(i), at);
        ASSERT_GE(found, 0) << rowName(i).toStdString();
        EXPECT_EQ(all.count(rowName(i)), 1);
        at = found;
    }
    // The squeezed form of the closing text, expected after the last row.
    EXPECT_GT(all.indexOf(QStringLiteral("Endofreport")), at);
    EXPECT_TRUE(pages.squeezedText(0).startsWith(QStringLiteral("Stockreport")));
}

TEST(PrintDocument, BlockContinuesOnTheNextPageAndRowsStayWhole) {
    Document document = pageOf(QSizeF(100, 60), 5);
    Block block;
    // Thirty separate lines, more than the 50 mm between the margins of one page can hold.
    for (int i = 1; i <= 30; ++i) block.children.emplace_back(Text{.text = rowName(i)});
    document.body.emplace_back(std::move(block));
    // Two cells side by side, the second aligned to its end. Both are short, so this row must not
    // be split between pages.
    Row row{.cells = {{1, Block{.children = {Text{.text = QStringLiteral("Left")}}}},
                      {1, Block{.children = {Text{.text = QStringLiteral("Right"), .align = Align::End}}}}}};
    document.body.emplace_back(std::move(row));

    PdfPages pages(renderPdf(document));
    ASSERT_TRUE(pages.loaded());
    ASSERT_GT(pages.pageCount(), 1);
    QString all;
    for (int page = 0; page < pages.pageCount(); ++page) all += pages.squeezedText(page);
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(all.count(rowName(i)), 1) << i;
    // The two texts stand next to each other on the last page, so the row was kept together and
    // came after the block.
    EXPECT_TRUE(pages.squeezedText(pages.pageCount() - 1).contains(QStringLiteral("LeftRight")));
}

TEST(PrintDocument, LinesFollowTheDocumentsLineHeight) {
    // Returns the height of the ink, which is ten line steps plus the height of the glyphs.
    // Subtracting two results cancels the glyph part and leaves the steps.
    const auto inkHeight = [](double lineHeight) {
        Document document = pageOf(QSizeF(100, 200), 10);
        document.lineHeight = lineHeight;
        for (int i = 1; i <= 11; ++i) document.body.emplace_back(Text{.text = rowName(i), .style = {.size = 10}});
        PdfPages pages(renderPdf(document));
        // Only the first page is measured, so a second one would make the height meaningless.
        EXPECT_EQ(pages.pageCount(), 1);
        return pages.inkBounds(0).height();
    };
    // Eleven lines of size 10: ten steps between them, each 10 points longer at twice the height.
    EXPECT_NEAR(inkHeight(2.0) - inkHeight(1.0), 100, 1.0);
}

// Every page's ink lies inside the margins (in millimetres) of a page of the given size.
void expectInsideMargins(PdfPages& pages, QSizeF sizeMm, double marginMm) {
    // With no pages the loop checks nothing, so callers assert the page count first.
    for (int page = 0; page < pages.pageCount(); ++page) {
        const QRectF ink = pages.inkBounds(page);
        EXPECT_GE(ink.top(), marginMm * kPointsPerMm - kTolerance) << "page " << page;
        EXPECT_LE(ink.bottom(), (sizeMm.height() - marginMm) * kPointsPerMm + kTolerance) << "page " << page;
        EXPECT_GE(ink.left(), marginMm * kPointsPerMm - kTolerance) << "page " << page;
        EXPECT_LE(ink.right(), (sizeMm.width() - marginMm) * kPointsPerMm + kTolerance) << "page " << page;
    }
}

// Each name once in the text, in order; returns where the last one is.
qsizetype expectEachOnceInOrder(const QString& text, const QStringList& names) {
    // Names that contain one another would break the count; rowNames gives names that do not.
    qsizetype at = 0;
    for (const QString& name : names) {
        const qsizetype found = text.indexOf(name, at);
        // A missing name is recorded without stopping, as the function has to return a value. The
        // position then stays where it was, so the remaining names are still searched from a valid
        // place.
        EXPECT_GE(found, 0) << name.toStdString();
        EXPECT_EQ(text.count(name), 1) << name.toStdString();
        if (found >= 0) at = found;
    }
    return at;
}

// The names from 1 to count, the same ones rowName gives, ready to be joined into a paragraph or
// searched for.
QStringList rowNames(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << rowName(i);
    return names;
}

// A paragraph taller than the rest of its page, and taller than a whole page,
// goes on line by line on the next pages: nothing is scaled down or cut.
TEST(PrintDocument, TextTallerThanAPageContinuesLineByLine) {
    const QSizeF size(58, 60);
    Document document = pageOf(size, 4);
    // The page has 60 - 2 * 4 = 52 mm of height, about 147 points. The band takes 100 of them,
    // leaving room for only a few lines of the paragraph.
    document.body.emplace_back(Divider{.thickness = 1, .band = 100});
    document.body.emplace_back(Text{.text = rowNames(40).join(QLatin1Char(' ')), .style = {.size = 10}});
    document.body.emplace_back(Text{.text = QStringLiteral("After")});

    PdfPages pages(renderPdf(document));
    ASSERT_TRUE(pages.loaded());
    // Three pages mean the paragraph started on a partly used page, filled a whole one and went on
    // to another.
    ASSERT_GE(pages.pageCount(), 3);
    expectInsideMargins(pages, size, 4);
    // The rest of the first page below the rule holds the paragraph's first lines.
    EXPECT_TRUE(pages.squeezedText(0).contains(rowName(1)));
    QString all;
    for (int page = 0; page < pages.pageCount(); ++page) all += pages.squeezedText(page);
    // The following text comes after the paragraph's last name, so it did not slip into the space
    // of an earlier page.
    EXPECT_GT(all.indexOf(QStringLiteral("After")), expectEachOnceInOrder(all, rowNames(40)));
}

// A table row taller than a page continues on the next pages, under the
// titles repeated there, cut between its lines; the rows after it follow.
TEST(PrintDocument, TableRowTallerThanAPageContinuesUnderItsTitles) {
    const QSizeF size(100, 80);
    Table table{.columns = {{QStringLiteral("Item"), 3}, {QStringLiteral("Qty"), 1, Align::End}}};
    // The tall row stands between two short ones to show that what comes before and after it keeps
    // its place.
    table.rows = {{QStringLiteral("Before"), QStringLiteral("1")},
                  {rowNames(150).join(QLatin1Char(' ')), QStringLiteral("2")},
                  {QStringLiteral("After"), QStringLiteral("3")}};
    // Notes are matched to rows by position: none for the first, one for the tall row. The list
    // may be shorter than the rows, as the third has no entry.
    table.firstCellNotes = {{}, {Text{.text = QStringLiteral("Batch: B-77")}}};
    Document document = pageOf(size, 5);
    document.body.emplace_back(std::move(table));

    PdfPages pages(renderPdf(document));
    ASSERT_TRUE(pages.loaded());
    ASSERT_GE(pages.pageCount(), 3);
    expectInsideMargins(pages, size, 5);
    QString all;
    for (int page = 0; page < pages.pageCount(); ++page) {
        // The table is all there is in the body, so each page has to begin with the titles,
        // including those that only continue the tall row.
        EXPECT_TRUE(pages.squeezedText(page).startsWith(QStringLiteral("ItemQty"))) << "page " << page;
        all += pages.squeezedText(page);
    }
    EXPECT_TRUE(pages.squeezedText(0).contains(QStringLiteral("Before1")));
    // The tall row begins on the first page, below the short one, rather than being moved to a
    // fresh page.
    EXPECT_TRUE(pages.squeezedText(0).contains(rowName(1)));
    const qsizetype last = expectEachOnceInOrder(all, rowNames(150));
    // The note belongs below the text of its cell, so it is printed only once the last line of
    // that text is out.
    EXPECT_GT(all.indexOf(QStringLiteral("Batch:B-77")), last);
    EXPECT_GT(all.indexOf(QStringLiteral("After3")), last);
}

// A row of blocks taller than a page continues on the next one too.
TEST(PrintDocument, RowOfBlocksTallerThanAPageContinues) {
    const QSizeF size(100, 60);
    Block left;
    for (const QString& name : rowNames(30)) left.children.emplace_back(Text{.text = name});
    // Only the left cell is taller than the page; the right one holds a single line.
    Row row{.cells = {{1, std::move(left)}, {1, Block{.children = {Text{.text = QStringLiteral("Right")}}}}}};
    Document document = pageOf(size, 5);
    document.body.emplace_back(std::move(row));

    PdfPages pages(renderPdf(document));
    ASSERT_TRUE(pages.loaded());
    ASSERT_GE(pages.pageCount(), 2);
    expectInsideMargins(pages, size, 5);
    QString all;
    for (int page = 0; page < pages.pageCount(); ++page) all += pages.squeezedText(page);
    expectEachOnceInOrder(all, rowNames(30));
    // The short cell stands at the top of its row, on the first page, however far its neighbour
    // runs on.
    EXPECT_TRUE(pages.squeezedText(0).contains(QStringLiteral("Right")));
}

// A value too long for its line breaks after its separators, or else between
// groups of digits, never inside a group nor by shrinking; the reader gives
// the printed lines back one by one.
TEST(PrintDocument, LongNumbersBreakAtTheirSeparators) {
    struct Case {
        QString value;
        QStringList lines;  // the value's lines as printed, without the label
    };
    // The first value breaks at its space and after a comma, the second after the slash. The third
    // has no separators and breaks between groups of three digits, 9 digits and then 6, so no
    // group is torn apart.
    const Case cases[] = {
        {QStringLiteral("UGX 987,654,321,098,765.50"), {"UGX", "987,654,321,", "098,765.50"}},
        {QStringLiteral("POS-2024/0305-00012"), {"POS-2024/", "0305-00012"}},
        {QStringLiteral("256772000111222"), {"256772000", "111222"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        Document document = pageOf(QSizeF(58, 60), 3);
        document.body.emplace_back(LabelValue{.label = QStringLiteral("Total"),
                                              .labelStyle = {.size = 12},
                                              .labelWidth = 72,
                                              .value = c.value,
                                              .valueStyle = {.size = 12, .bold = true},
                                              .valueAlign = Align::End});
        // A line across the page, for the reader to take the page's lines as running across.
        document.body.emplace_back(Text{.text = QStringLiteral("Thank you for shopping"), .style = {.size = 12}});
        PdfPages pages(renderPdf(document));
        ASSERT_TRUE(pages.loaded());
        ASSERT_EQ(pages.pageCount(), 1);
        QStringList lines = pages.text(0).split(QStringLiteral("\r\n"));
        // The value's lines plus the closing text. The check is fatal because the first and last
        // lines are taken off below.
        ASSERT_EQ(lines.size(), c.lines.size() + 1);
        // The label shares the value's first line, so it and the spaces are removed: "Total UGX"
        // becomes "UGX".
        lines.first().remove(QStringLiteral("Total")).remove(QLatin1Char(' '));
        lines.removeLast();
        EXPECT_EQ(lines, c.lines) << pages.text(0).toStdString();
        expectInsideMargins(pages, QSizeF(58, 60), 3);
    }
}

// Checks that the layout given to the printer and the rendered PDF agree on the page, for standard
// sizes, a landscape page and a receipt.
TEST(PrintDocument, PageLayoutTellsThePrinterTheDocumentsPage) {
    struct Case {
        QSizeF sizeMm;
        QPageSize::PageSizeId id;
        QPageLayout::Orientation orientation;
    };
    // 297 by 210 is recognised as A4 turned on its side, not as a size of its own. 58 by 162
    // matches no standard size and stays custom.
    const Case cases[] = {
        {{210, 297}, QPageSize::A4, QPageLayout::Portrait},
        {{148, 210}, QPageSize::A5, QPageLayout::Portrait},
        {{297, 210}, QPageSize::A4, QPageLayout::Landscape},
        {{58, 162}, QPageSize::Custom, QPageLayout::Portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeMm.width());
        const Document document = pageOf(c.sizeMm, 4);
        const QPageLayout layout = pageLayout(document);
        EXPECT_EQ(layout.pageSize().id(), c.id);
        EXPECT_EQ(layout.orientation(), c.orientation);
        EXPECT_EQ(layout.fullRect(QPageLayout::Millimeter).size(), c.sizeMm);
        EXPECT_EQ(layout.margins(QPageLayout::Millimeter), QMarginsF(4, 4, 4, 4));
        // In full page mode Qt paints from the paper's edge and does not shift the content by the
        // margins, which the document already applies itself.
        EXPECT_EQ(layout.mode(), QPageLayout::FullPageMode);

        // The PDF's pages have that size too, landscape ones wider than high.
        PdfPages pages(renderPdf(document));
        ASSERT_TRUE(pages.loaded());
        // The document has no body, yet it must still give a page to measure.
        EXPECT_NEAR(pages.pageSizePoints(0).width(), c.sizeMm.width() * kPointsPerMm, 0.5);
        EXPECT_NEAR(pages.pageSizePoints(0).height(), c.sizeMm.height() * kPointsPerMm, 0.5);
    }
}

}  // namespace
}  // namespace vx::print
