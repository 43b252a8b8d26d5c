#include "presentation/kit/print/system_print_target.h"

#include "services/print/print_document.h"

#include <QPdfDocument>
#include <QPrinter>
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

}  // namespace
}  // namespace vx
