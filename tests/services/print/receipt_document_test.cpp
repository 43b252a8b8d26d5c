/*
 * Checks the receipt's page size and its printed content, without a database or a printer. Small
 * builders supply lines, a header and a sale; receiptPage() is tested on its own for the size
 * worked out from settings and lines, while the other tests pass the sale through
 * buildReceiptDocument() and print::renderPdf() and read the finished PDF back with PdfPages. Text
 * is mostly compared with its spaces removed, so expected strings must be squeezed too. Margins
 * are judged by the bounds of the ink on the page, in points, while settings and expected sizes
 * are in millimetres.
 */
#include "services/print/receipt_document.h"

#include "pdf_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vx {
namespace {

using print::kPointsPerMm;
using test::PdfPages;

// Adds 18 mm to the receipt, the length of a line with neither batch nor expiry.
ReceiptLine plainLine() {
    return ReceiptLine{.productName = QStringLiteral("Sugar 1kg"),
                       .quantity = 2,
                       .unitPrice = Money::fromWhole(4500),
                       .lineTotal = Money::fromWhole(9000)};
}

// Adds 24 mm to the receipt: 18 for the line itself and 3 each for its batch and its expiry.
ReceiptLine batchedLine() {
    return ReceiptLine{.productName = QStringLiteral("Amoxicillin 250mg"),
                       .quantity = 1,
                       .unitPrice = Money::fromWhole(12000),
                       .lineTotal = Money::fromWhole(12000),
                       .batchNumber = QStringLiteral("B-7781"),
                       .expiryDate = QStringLiteral("2027-06-30")};
}

PrintableHeader acmeHeader() {
    return PrintableHeader{.businessName = QStringLiteral("Acme Traders"),
                           .branchName = QStringLiteral("Main Street"),
                           .email = QStringLiteral("cashier@acme.test"),
                           .address = QStringLiteral("Plot 4 Kampala Road")};
}

// The amounts are fixed and do not follow the lines passed in. They fit batchedLine() with
// plainLine(): 12,000 + 9,000 = 21,000, less 1,000 discount, is 20,000. A test that checks the
// sums for other lines has to set its own. Tax is left at its default, which prints as UGX 0.
ReceiptContent sale(std::vector<ReceiptLine> lines) {
    ReceiptContent content;
    content.session.name = QStringLiteral("Grace Cashier");
    content.orderNumber = QStringLiteral("POS-1709645400000");
    content.lines = std::move(lines);
    content.paymentMethod = QStringLiteral("Cash");
    content.saleDate = QDateTime(QDate(2024, 3, 5), QTime(13, 30));
    content.subtotal = Money::fromWhole(21000);
    content.discount = Money::fromWhole(1000);
    content.total = Money::fromWhole(20000);
    content.customerName = QStringLiteral("Jane Doe");
    return content;
}

// The first two numbers are the settings as saved; the expected ones are what is left after the
// width is held to 58 to 80 mm and the margin to 2 to 5 mm.
struct PageCase {
    const char* name;
    double paperWidthMm;
    double marginMm;
    std::vector<ReceiptLine> lines;
    QSizeF expectedSizeMm;
    double expectedMarginMm;
};

TEST(ReceiptPage, HoldsTheSavedSizesAndGrowsWithTheLines) {
    // Comparisons with NaN are false, so a plain clamp would let it through to the page size; the
    // smallest width and margin are expected instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The height is 120 mm for an empty receipt, plus 18 for each line and 3 for each batch or
    // expiry shown. So a batched and a plain line give 120 + 24 + 18 = 162, and a line with only a
    // batch gives 120 + 18 + 3 = 141.
    const PageCase cases[] = {
        {"DefaultSettings", 58, 3, {}, {58, 120}, 3},
        {"WideRollPrintsAt80", 100, 3, {}, {80, 120}, 3},
        {"NarrowRollPrintsAt58", 50, 3, {}, {58, 120}, 3},
        {"WidthAndMarginInsideTheRangesAreKept", 72, 4, {}, {72, 120}, 4},
        {"SmallestMarginOffered", 58, 2, {}, {58, 120}, 2},
        {"LargestMarginOffered", 80, 5, {}, {80, 120}, 5},
        {"LargeMarginPrintsAs5", 80, 10, {}, {80, 120}, 5},
        {"TinyMarginPrintsAs2", 80, 0.5, {}, {80, 120}, 2},
        {"NotANumberTakesTheSmallest", nan, nan, {}, {58, 120}, 2},
        {"OnePlainLine", 58, 3, {plainLine()}, {58, 138}, 3},
        {"BatchAndExpiryAndAPlainLine", 58, 3, {batchedLine(), plainLine()}, {58, 162}, 3},
        {"BatchOnly", 58, 3, {ReceiptLine{.productName = QStringLiteral("X"), .batchNumber = QStringLiteral("B1")}},
         {58, 141}, 3},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterSettings settings;
        settings.paperWidthMm = c.paperWidthMm;
        settings.marginMm = c.marginMm;
        const ReceiptPage page = receiptPage(settings, c.lines);
        EXPECT_DOUBLE_EQ(page.sizeMm.width(), c.expectedSizeMm.width());
        EXPECT_DOUBLE_EQ(page.sizeMm.height(), c.expectedSizeMm.height());
        EXPECT_DOUBLE_EQ(page.marginMm, c.expectedMarginMm);
    }
}

// Like PageCase, but measured on the rendered PDF, so it shows that the limited width and margin
// really reach the paper.
struct PrintedCase {
    const char* name;
    double paperWidthMm;
    double marginMm;
    std::vector<ReceiptLine> lines;
    QSizeF expectedSizeMm;
    double expectedMarginMm;
};

// The printed page: its size in points and its margins, read from where the
// rules across the width begin and end.
TEST(ReceiptDocument, PrintsOnePageOfTheReceiptsSizeWithItsMargins) {
    const PrintedCase cases[] = {
        {"DefaultSettings", 58, 3, {plainLine()}, {58, 138}, 3},
        {"WideRollMarginTen", 100, 10, {plainLine()}, {80, 138}, 5},
        {"NarrowRollMarginTwo", 50, 2, {plainLine()}, {58, 138}, 2},
        {"TwoLinesOneWithBatchAndExpiry", 58, 3, {batchedLine(), plainLine()}, {58, 162}, 3},
    };
    for (const PrintedCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterSettings settings;
        settings.paperWidthMm = c.paperWidthMm;
        settings.marginMm = c.marginMm;
        PdfPages pages(print::renderPdf(buildReceiptDocument(acmeHeader(), sale(c.lines), settings, Fmt())));
        ASSERT_TRUE(pages.loaded());
        ASSERT_EQ(pages.pageCount(), 1);
        // The PDF writer keeps the page box in whole points.
        EXPECT_NEAR(pages.pageSizePoints(0).width(), c.expectedSizeMm.width() * kPointsPerMm, 0.5);
        EXPECT_NEAR(pages.pageSizePoints(0).height(), c.expectedSizeMm.height() * kPointsPerMm, 0.5);
        const QRectF ink = pages.inkBounds(0);
        const double margin = c.expectedMarginMm * kPointsPerMm;
        // Left and right must match the margins closely, because the rules fill the whole width
        // between them.
        EXPECT_NEAR(ink.left(), margin, 0.6);
        EXPECT_NEAR(ink.right(), c.expectedSizeMm.width() * kPointsPerMm - margin, 0.6);
        // Top and bottom are only limits: the content has to stay inside the margins but need not
        // touch them.
        EXPECT_GE(ink.top(), margin);
        EXPECT_LE(ink.bottom(), c.expectedSizeMm.height() * kPointsPerMm - margin + 0.6);
    }
}

// The texts in order, without spaces (see PdfPages::squeezedText).
void expectInOrder(const QString& text, const std::vector<QString>& parts) {
    // Where the next search starts. It moves forward only, which is what turns a plain search into
    // a check of the order.
    qsizetype at = 0;
    for (const QString& part : parts) {
        const qsizetype found = text.indexOf(PdfPages::squeezed(part), at);
        EXPECT_GE(found, 0) << "missing or out of order: " << part.toStdString() << "\nin: " << text.toStdString();
        // Going one past the start of the match makes a repeated part, such as UGX 12,000 for both
        // unit price and amount, occur twice. After a missing part the position stays, so the
        // parts that follow are still checked.
        if (found >= 0) at = found + 1;
    }
}

TEST(ReceiptDocument, ShowsTheSaleFromHeaderToClosingWords) {
    PdfPages pages(print::renderPdf(
        buildReceiptDocument(acmeHeader(), sale({batchedLine(), plainLine()}), PrinterSettings(), Fmt())));
    ASSERT_TRUE(pages.loaded());
    // The search is case-sensitive, so Total is not found inside Subtotal.
    expectInOrder(pages.squeezedText(0),
                  {"Acme Traders", "Main Street", "Plot 4 Kampala Road", "cashier@acme.test", "SALES RECEIPT",
                   "Document No.", "POS-1709645400000", "Served by", "Grace Cashier", "Date", "05 Mar 2024 13:30",
                   "Customer", "Jane Doe", "ITEMS",
                   "Amoxicillin 250mg", "Quantity", "1", "Unit price", "UGX 12,000", "Amount", "UGX 12,000", "Batch",
                   "B-7781", "Expiry", "2027-06-30",
                   "Sugar 1kg", "Quantity", "2", "Unit price", "UGX 4,500", "Amount", "UGX 9,000",
                   "Subtotal", "UGX 21,000", "Discount", "UGX 1,000", "Tax", "UGX 0", "Payment Mode", "Cash", "Total",
                   "UGX 20,000", "THANK YOU!", "Goods once sold are not returnable."});
    // The plain line has no batch or expiry of its own.
    EXPECT_EQ(pages.squeezedText(0).count(QStringLiteral("Batch")), 1);
    EXPECT_EQ(pages.squeezedText(0).count(QStringLiteral("Expiry")), 1);
}

TEST(ReceiptDocument, LeavesOutTheCustomerAndBranchLinesWhenThereAreNone) {
    ReceiptContent content = sale({plainLine()});
    content.customerName.clear();
    PrintableHeader header = acmeHeader();
    header.branchName.reset();
    header.address.clear();
    PdfPages pages(print::renderPdf(buildReceiptDocument(header, content, PrinterSettings(), Fmt())));
    ASSERT_TRUE(pages.loaded());
    const QString text = pages.squeezedText(0);
    EXPECT_FALSE(text.contains(QStringLiteral("Customer")));
    // Must be written without its space: in squeezed text the spaced name could never be found,
    // and the check would pass whatever was printed.
    EXPECT_FALSE(text.contains(QStringLiteral("MainStreet")));
    expectInOrder(text, {"Acme Traders", "cashier@acme.test", "SALES RECEIPT", "Date", "05 Mar 2024 13:30", "ITEMS"});
}

TEST(ReceiptDocument, PrintsTaxAndDiscountAlsoWhenZero) {
    ReceiptContent content = sale({plainLine()});
    // Replaces the sums of sale() by those of the single line, 2 x 4,500 = 9,000, with no
    // discount.
    content.subtotal = Money::fromWhole(9000);
    content.discount = Money();
    content.total = Money::fromWhole(9000);
    PdfPages pages(print::renderPdf(buildReceiptDocument(acmeHeader(), content, PrinterSettings(), Fmt())));
    ASSERT_TRUE(pages.loaded());
    expectInOrder(pages.squeezedText(0), {"Subtotal", "UGX 9,000", "Discount", "UGX 0", "Tax", "UGX 0", "Payment Mode",
                                          "Cash", "Total", "UGX 9,000"});
}

TEST(ReceiptDocument, LargeAmountsStayWholeOnTheNarrowRoll) {
    ReceiptContent content = sale({plainLine()});
    content.total = Money::fromWhole(987654321098);
    PdfPages pages(print::renderPdf(buildReceiptDocument(acmeHeader(), content, PrinterSettings(), Fmt())));
    ASSERT_TRUE(pages.loaded());
    EXPECT_TRUE(pages.squeezedText(0).contains(QStringLiteral("TotalUGX987,654,321,098")));
    // 55 mm is the 58 mm roll less its 3 mm right margin, so the amount may not run into the
    // margin.
    EXPECT_LE(pages.inkBounds(0).right(), 55 * kPointsPerMm + 0.6);
}

// A receipt whose content is longer than the standard length (long names,
// many lines) gets a longer roll; nothing of it is scaled down.
TEST(ReceiptDocument, GrowsWithItsContentInsteadOfShrinking) {
    std::vector<ReceiptLine> lines;
    for (int i = 1; i <= 12; ++i) {
        ReceiptLine line = batchedLine();
        // The name is long enough to wrap, which is what the standard length leaves out; the
        // number tells the twelve lines apart.
        line.productName = QStringLiteral("Amoxicillin trihydrate 250mg capsules box %1 of blister packs of ten capsules each for adults").arg(i);
        lines.push_back(line);
    }
    const PrinterSettings settings;
    const print::Document document = buildReceiptDocument(acmeHeader(), sale(lines), settings, Fmt());
    // The length by line count alone: 120 + 12 x 24 = 408 mm. The document must be longer than
    // this to hold the wrapped names.
    const double standardMm = receiptPage(settings, lines).sizeMm.height();
    EXPECT_GT(document.pageSizeMm.height(), standardMm);
    EXPECT_EQ(document.pageSizeMm.width(), 58);

    PdfPages pages(print::renderPdf(document));
    ASSERT_TRUE(pages.loaded());
    ASSERT_EQ(pages.pageCount(), 1);
    EXPECT_NEAR(pages.pageSizePoints(0).height(), document.pageSizeMm.height() * kPointsPerMm, 0.5);
    // The rules still run from margin to margin: the content keeps its size.
    const QRectF ink = pages.inkBounds(0);
    EXPECT_NEAR(ink.left(), 3 * kPointsPerMm, 0.6);
    EXPECT_NEAR(ink.right(), 55 * kPointsPerMm, 0.6);
    EXPECT_LE(ink.bottom(), (document.pageSizeMm.height() - 3) * kPointsPerMm + 0.6);
    const QString text = pages.squeezedText(0);
    // The words after the number matter: box1of does not match box11of, so each of the twelve
    // lines is found for itself.
    for (int i = 1; i <= 12; ++i) EXPECT_TRUE(text.contains(QStringLiteral("box%1ofblisterpacks").arg(i))) << i;
    // The closing words come last in the text, so the end of the long receipt was not cut off.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Goodsoncesoldarenotreturnable.")));
}

// The printed lines from the one that starts with `first` to the one before
// the one that starts with `next`.
QStringList linesBetween(const QString& text, const QString& first, const QString& next) {
    const QStringList all = text.split(QStringLiteral("\r\n"));
    QStringList lines;
    for (const QString& line : all) {
        // A non-empty list means that the first line has been met, so a line starting with next
        // that comes earlier does not end the search. If first is never found the result is empty,
        // which the caller's check for more than one line reports.
        if (line.startsWith(next) && !lines.isEmpty()) break;
        if (line.startsWith(first) || !lines.isEmpty()) lines << line;
    }
    return lines;
}

// A long order number and a large total break after their separators, each
// line of them ending at a "-" or a "," (never inside a group of digits),
// instead of being cut or shrunk onto one line.
TEST(ReceiptDocument, LongNumbersBreakAtTheirSeparators) {
    ReceiptContent content = sale({plainLine()});
    content.orderNumber = QStringLiteral("POS-20240305-000000123456");
    content.total = Money::fromWhole(98765432109876);
    PdfPages pages(print::renderPdf(buildReceiptDocument(acmeHeader(), content, PrinterSettings(), Fmt())));
    ASSERT_TRUE(pages.loaded());
    ASSERT_EQ(pages.pageCount(), 1);
    const QString text = pages.text(0);
    // first and next mark off the printed lines of one entry, whole is the entry as it would read
    // on a single line, and separator is the character it may break after.
    const struct {
        QString first;
        QString next;
        QString whole;
        QChar separator;
    } cases[] = {
        {QStringLiteral("Document No."), QStringLiteral("Served by"), QStringLiteral("Document No. POS-20240305-000000123456"),
         QLatin1Char('-')},
        {QStringLiteral("Total"), QStringLiteral("THANK YOU"), QStringLiteral("Total UGX 98,765,432,109,876"),
         QLatin1Char(',')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        const QStringList lines = linesBetween(text, c.first, c.next);
        EXPECT_GT(lines.size(), 1) << text.toStdString();
        // Joined again, the pieces must give the entry exactly: no digit lost or repeated and no
        // hyphen added at a break.
        EXPECT_EQ(PdfPages::squeezed(lines.join(QString())), PdfPages::squeezed(c.whole));
        // The last piece is left out, since it ends with the number itself and so with a digit.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            // A break after the label or the currency is allowed too, as those do not end in a
            // digit; a line ending in a digit would mean that a group was split.
            EXPECT_TRUE(line.endsWith(c.separator) || !line.back().isDigit()) << line.toStdString();
        }
    }
    EXPECT_LE(pages.inkBounds(0).right(), 55 * kPointsPerMm + 0.6);
}

}  // namespace
}  // namespace vx
