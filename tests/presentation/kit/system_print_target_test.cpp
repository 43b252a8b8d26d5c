#include "presentation/kit/print/system_print_target.h"

#include "services/print/print_document.h"
#include "services/print/receipt_document.h"
#include "test_support.h"

#include <QPdfDocument>
#include <QPrinter>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using print::kPointsPerMm;

QByteArray rollDocument(int lines, QSizeF sizeMm) {
    print::Document document;
    document.pageSizeMm = sizeMm;
    document.marginsMm = QMarginsF(4, 4, 4, 4);
    for (int i = 0; i < lines; ++i)
        document.body.emplace_back(print::Text{.text = QStringLiteral("Line %1").arg(i), .style = {.size = 20}});
    return print::renderPdf(document);
}

// A printer that writes a PDF file, at the given paper size, as a receipt printer would get it.
class PrinterToFile {
public:
    explicit PrinterToFile(QSizeF paperMm) : printer(QPrinter::HighResolution) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        printer.setFullPage(true);
        printer.setPageLayout(QPageLayout(QPageSize(paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                          QPageLayout::Portrait, QMarginsF()));
    }

    QTemporaryDir dir;
    QPrinter printer;
};

TEST(SystemPrintTarget, PaintsEveryPageOfTheDocumentOntoThePrinter) {
    const QSizeF roll(58, 100);
    PrinterToFile out(roll);
    ASSERT_TRUE(paintPdfOnPrinter(rollDocument(30, roll), out.printer));

    QPdfDocument printed;
    ASSERT_EQ(printed.load(out.printer.outputFileName()), QPdfDocument::Error::None);
    ASSERT_GT(printed.pageCount(), 1);
    for (int page = 0; page < printed.pageCount(); ++page) {
        EXPECT_NEAR(printed.pagePointSize(page).width(), 58 * kPointsPerMm, 1.0);
        EXPECT_NEAR(printed.pagePointSize(page).height(), 100 * kPointsPerMm, 1.0);
    }
    // The page carries the painted receipt, not a blank sheet.
    const QImage first = printed.render(0, QSize(164, 283)).convertToFormat(QImage::Format_ARGB32);
    int dark = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) dark += qGray(first.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 50);
}

TEST(SystemPrintTarget, BytesThatAreNoPdfAreRefused) {
    PrinterToFile out(QSizeF(58, 100));
    EXPECT_THROW(paintPdfOnPrinter(QByteArrayLiteral("not a document"), out.printer), PrintError);
}

TEST(SystemPrintTarget, DirectPrintToAPrinterThatIsNotInstalledThrows) {
    SystemPrintTarget target;
    const DirectPrintJob job{.pdf = rollDocument(1, QSizeF(58, 120)),
                             .printerUrl = QStringLiteral("ipp://localhost:1/printers/vx-no-such-printer"),
                             .printerName = QStringLiteral("Counter printer"),
                             .jobName = QStringLiteral("Acme receipt POS-1"),
                             .pageSizeMm = QSizeF(58, 120)};
    try {
        target.printDirect(job);
        FAIL() << "printed to a printer that does not exist";
    } catch (const PrintError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Counter printer"))) << error.message().toStdString();
    }
}

// A receipt printed straight to a real CUPS queue (tests/support/presentation/
// with_cups.sh starts a scheduler of its own); in the ordinary run, without
// that queue, the case skips itself.
TEST(RealPrinter, DirectPrintReachesTheQueueAsARollPage) {
    const QString queue = qEnvironmentVariable("VX_CUPS_PRINTER");
    const QString output = qEnvironmentVariable("VX_CUPS_OUTPUT");
    if (queue.isEmpty() || output.isEmpty()) GTEST_SKIP() << "no print server of the tests (with_cups.sh)";
    ASSERT_TRUE(QPrinterInfo::printerInfo(queue).printerName() == queue) << "Qt does not see the queue " << queue.toStdString();

    ReceiptContent sale;
    sale.session.name = QStringLiteral("Grace Cashier");
    sale.orderNumber = QStringLiteral("POS-7");
    sale.lines = {ReceiptLine{.productName = QStringLiteral("Sugar 1kg"),
                              .quantity = 1,
                              .unitPrice = Money::fromWhole(4500),
                              .lineTotal = Money::fromWhole(4500)}};
    const PrinterSettings settings;
    const print::Document receipt =
        buildReceiptDocument(PrintableHeader{.businessName = QStringLiteral("Acme")}, sale, settings, Fmt());
    SystemPrintTarget target;
    const DirectPrintJob job{.pdf = print::renderPdf(receipt),
                             .printerUrl = QStringLiteral("ipp://localhost/printers/") + queue,
                             .printerName = queue,
                             .jobName = QStringLiteral("Acme receipt POS-7"),
                             .pageSizeMm = receipt.pageSizeMm};
    ASSERT_TRUE(target.printDirect(job));

    // The queue's backend writes the job once the scheduler has run it.
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(output); }, std::chrono::seconds(30)));
    QPdfDocument printed;
    ASSERT_EQ(printed.load(output), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 1);
    EXPECT_NEAR(printed.pagePointSize(0).width(), 58 * kPointsPerMm, 1.0);
    EXPECT_NEAR(printed.pagePointSize(0).height(), 138 * kPointsPerMm, 1.0);
}

}  // namespace
}  // namespace vx
