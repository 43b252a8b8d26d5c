#include "services/print/print_document.h"

#include "pdf_pages.h"

#include <gtest/gtest.h>

namespace vx::print {
namespace {

using test::PdfPages;

constexpr double kTolerance = 0.6;  // points: the page box is whole points, glyphs have side bearings

Document pageOf(QSizeF sizeMm, double marginMm) {
    Document document;
    document.pageSizeMm = sizeMm;
    document.marginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    return document;
}

QString rowName(int i) { return QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0')); }

TEST(PrintDocument, PagesHaveTheDocumentsSizeWithItsMarginsInside) {
    Document document = pageOf(QSizeF(148, 210), 15);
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
    EXPECT_NEAR(ink.top(), 15 * kPointsPerMm + 7, kTolerance);
    EXPECT_NEAR(ink.height(), 2, kTolerance);
}

struct AlignCase {
    Align align;
    double expectedLeft;   // < 0: not checked
    double expectedRight;  // < 0: not checked
    bool centred;
};

TEST(PrintDocument, TextsSitWhereTheirAlignmentPutsThem) {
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
        if (c.expectedLeft >= 0) EXPECT_NEAR(ink.left(), c.expectedLeft, 1.5);
        if (c.expectedRight >= 0) EXPECT_NEAR(ink.right(), c.expectedRight, 1.5);
        if (c.centred) EXPECT_NEAR(ink.center().x(), 50 * kPointsPerMm, 1.0);
    }
}

TEST(PrintDocument, ShrunkValueStaysOnOneLineWithinTheWidth) {
    const QString value = QStringLiteral("UGX 1,234,567,890.50 and some more");
    const auto render = [&](bool shrink) {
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
    EXPECT_EQ(shrunk.squeezedText(0), PdfPages::squeezed(QStringLiteral("Total") + value));
    const QRectF oneLine = shrunk.inkBounds(0);
    EXPECT_LT(oneLine.height(), 13);  // one line of size 10
    EXPECT_LE(oneLine.right(), (58 - 4) * kPointsPerMm + kTolerance);

    PdfPages wrapped(render(false));
    ASSERT_TRUE(wrapped.loaded());
    EXPECT_GT(wrapped.inkBounds(0).height(), 2 * 10);  // the same value without shrinking wraps
}

TEST(PrintDocument, TableFlowsOntoFurtherPagesRepeatingItsTitles) {
    Table table{.columns = {{QStringLiteral("Item"), 3}, {QStringLiteral("Qty"), 1, Align::End},
                            {QStringLiteral("Amount"), 2, Align::End}}};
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
        EXPECT_TRUE(text.contains(QStringLiteral("ItemQtyAmount"))) << "page " << page;
        EXPECT_LE(pages.inkBounds(page).bottom(), (210 - 15) * kPointsPerMm + kTolerance) << "page " << page;
        all += text;
    }
    // Every row once, in order, and what follows the table after its last row.
    qsizetype at = 0;
    for (int i = 1; i <= kRows; ++i) {
        const qsizetype found = all.indexOf(rowName(i), at);
        ASSERT_GE(found, 0) << rowName(i).toStdString();
        EXPECT_EQ(all.count(rowName(i)), 1);
        at = found;
    }
    EXPECT_GT(all.indexOf(QStringLiteral("Endofreport")), at);
    EXPECT_TRUE(pages.squeezedText(0).startsWith(QStringLiteral("Stockreport")));
}

TEST(PrintDocument, BlockContinuesOnTheNextPageAndRowsStayWhole) {
    Document document = pageOf(QSizeF(100, 60), 5);
    Block block;
    for (int i = 1; i <= 30; ++i) block.children.emplace_back(Text{.text = rowName(i)});
    document.body.emplace_back(std::move(block));
    Row row{.cells = {{1, Block{.children = {Text{.text = QStringLiteral("Left")}}}},
                      {1, Block{.children = {Text{.text = QStringLiteral("Right"), .align = Align::End}}}}}};
    document.body.emplace_back(std::move(row));

    PdfPages pages(renderPdf(document));
    ASSERT_TRUE(pages.loaded());
    ASSERT_GT(pages.pageCount(), 1);
    QString all;
    for (int page = 0; page < pages.pageCount(); ++page) all += pages.squeezedText(page);
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(all.count(rowName(i)), 1) << i;
    EXPECT_TRUE(pages.squeezedText(pages.pageCount() - 1).contains(QStringLiteral("LeftRight")));
}

TEST(PrintDocument, LinesFollowTheDocumentsLineHeight) {
    const auto inkHeight = [](double lineHeight) {
        Document document = pageOf(QSizeF(100, 200), 10);
        document.lineHeight = lineHeight;
        for (int i = 1; i <= 11; ++i) document.body.emplace_back(Text{.text = rowName(i), .style = {.size = 10}});
        PdfPages pages(renderPdf(document));
        EXPECT_EQ(pages.pageCount(), 1);
        return pages.inkBounds(0).height();
    };
    // Eleven lines of size 10: ten steps between them, each 10 points longer at twice the height.
    EXPECT_NEAR(inkHeight(2.0) - inkHeight(1.0), 100, 1.0);
}

TEST(PrintDocument, SinglePageDocumentIsScaledDownToItsPage) {
    Document document = pageOf(QSizeF(58, 60), 4);
    document.singlePage = true;
    document.body.emplace_back(Divider{.thickness = 1});
    for (int i = 1; i <= 40; ++i) document.body.emplace_back(Text{.text = rowName(i)});

    PdfPages pages(renderPdf(document));
    ASSERT_TRUE(pages.loaded());
    ASSERT_EQ(pages.pageCount(), 1);
    const QString text = pages.squeezedText(0);
    EXPECT_TRUE(text.contains(rowName(1)));
    EXPECT_TRUE(text.contains(rowName(40)));
    const QRectF ink = pages.inkBounds(0);
    // Still the whole width between the margins, and nothing below the bottom margin.
    EXPECT_NEAR(ink.left(), 4 * kPointsPerMm, kTolerance);
    EXPECT_NEAR(ink.right(), 54 * kPointsPerMm, kTolerance);
    EXPECT_LE(ink.bottom(), 56 * kPointsPerMm + kTolerance);
}

}  // namespace
}  // namespace vx::print
