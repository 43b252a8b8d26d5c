#pragma once

// Checks shared by the sales exports' printed tables (landscape A4, 2 cm
// margins), read back from their PDF.

#include "pdf_pages.h"
#include "services/print/print_document.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace vx::test {

// `document` is laid out on landscape A4 with 2 cm margins and `pdf`, its
// rendering, is one page of that size.
inline void expectOneLandscapeA4Page(const print::Document& document, PdfPages& pdf) {
    EXPECT_EQ(document.pageSizeMm, QSizeF(297, 210));
    EXPECT_EQ(document.marginsMm, QMarginsF(20, 20, 20, 20));
    ASSERT_TRUE(pdf.loaded());
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageSizePoints(0).width(), 297 * print::kPointsPerMm, 0.5);
    EXPECT_NEAR(pdf.pageSizePoints(0).height(), 210 * print::kPointsPerMm, 0.5);
}

// Every one of `rows` (squeezed) is in `text`, the squeezed text of the
// first page, and that page's ink stays inside its left, top and right margins.
inline void expectRowsInsideMargins(PdfPages& pdf, const QString& text, const QStringList& rows) {
    for (const QString& row : rows) EXPECT_TRUE(text.contains(row)) << row.toStdString();

    const QRectF ink = pdf.inkBounds(0);
    const double margin = 20 * print::kPointsPerMm;
    EXPECT_GE(ink.left(), margin - 1);
    EXPECT_GE(ink.top(), margin - 1);
    EXPECT_LE(ink.right(), 297 * print::kPointsPerMm - margin + 1);
}

// A long table printed over three pages or more: each page landscape A4,
// `title` opening the first page alone, the squeezed `headings` once on every
// page, `marker` once for each of the `count` rows over all pages, and the
// last row, `last`, on the last page.
inline void expectTableFlowsOverPages(PdfPages& pdf, const QString& title, const QString& headings,
                                      const QString& marker, int count, const QString& last) {
    ASSERT_TRUE(pdf.loaded());
    ASSERT_GE(pdf.pageCount(), 3);

    int found = 0;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_NEAR(pdf.pageSizePoints(page).width(), 297 * print::kPointsPerMm, 0.5);
        EXPECT_NEAR(pdf.pageSizePoints(page).height(), 210 * print::kPointsPerMm, 0.5);
        const QString text = pdf.squeezedText(page);
        EXPECT_EQ(text.startsWith(title), page == 0);
        EXPECT_EQ(text.count(headings), 1);
        found += int(text.count(marker));
    }
    // Every row printed once, the last one on the last page.
    EXPECT_EQ(found, count);
    EXPECT_TRUE(pdf.squeezedText(pdf.pageCount() - 1).contains(last));
}

}  // namespace vx::test
