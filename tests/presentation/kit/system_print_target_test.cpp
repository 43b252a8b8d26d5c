#include "presentation/kit/print/system_print_target.h"

#include "services/print/print_document.h"
#include "services/print/receipt_document.h"
#include "services/sales/payment_receipt_document.h"
#include "pdf_pages.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using print::kPointsPerMm;
using test::PdfPages;

print::Document rollDocument(int lines, QSizeF sizeMm) {
    print::Document document;
    document.pageSizeMm = sizeMm;
    document.marginsMm = QMarginsF(4, 4, 4, 4);
    for (int i = 0; i < lines; ++i)
        document.body.emplace_back(print::Text{.text = QStringLiteral("Line %1").arg(i), .style = {.size = 20}});
    return document;
}

// A printer that writes a PDF file, set up for another paper (A4) than the
// documents printed on it, as a printer's defaults would be.
class PrinterToFile {
public:
    PrinterToFile() : printer(QPrinter::HighResolution) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
    }

    QByteArray printed() const {
        QFile file(printer.outputFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QPrinter printer;
};

void expectPagesOfSize(PdfPages& pages, QSizeF sizeMm) {
    for (int page = 0; page < pages.pageCount(); ++page) {
        EXPECT_NEAR(pages.pageSizePoints(page).width(), sizeMm.width() * kPointsPerMm, 1.0) << page;
        EXPECT_NEAR(pages.pageSizePoints(page).height(), sizeMm.height() * kPointsPerMm, 1.0) << page;
    }
}

// The printer gets the document's own pages (a roll's custom width, A5, A4
// landscape) and their texts as texts, whatever paper it was set up for.
TEST(SystemPrintTarget, PrintsTheDocumentsPagesAsTextAtTheirOwnSize) {
    const QSizeF roll(58, 100);
    print::Document landscape = rollDocument(3, QSizeF(297, 210));
    const struct {
        const char* name;
        print::Document document;
        QSizeF sizeMm;
        bool severalPages;
    } cases[] = {
        {"roll", rollDocument(30, roll), roll, true},
        {"A5", rollDocument(2, QSizeF(148, 210)), QSizeF(148, 210), false},
        {"A4 landscape", landscape, QSizeF(297, 210), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterToFile out;
        ASSERT_TRUE(printDocumentOn(c.document, out.printer));
        EXPECT_EQ(out.printer.pageLayout().fullRect(QPageLayout::Millimeter).size().toSize(), c.sizeMm.toSize());

        PdfPages printed(out.printed());
        ASSERT_TRUE(printed.loaded());
        EXPECT_EQ(printed.pageCount() > 1, c.severalPages);
        expectPagesOfSize(printed, c.sizeMm);
        QString text;
        for (int page = 0; page < printed.pageCount(); ++page) text += printed.squeezedText(page);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Line0Line1"))) << text.toStdString();
        // Inside the document's margins, not shifted by a printable area.
        EXPECT_NEAR(printed.inkBounds(0).top(), 4 * kPointsPerMm, 8);
    }
}

TEST(SystemPrintTarget, DirectPrintToAPrinterThatIsNotInstalledThrows) {
    SystemPrintTarget target;
    const DirectPrintJob job{.document = rollDocument(1, QSizeF(58, 120)),
                             .printerUrl = QStringLiteral("ipp://localhost:1/printers/vx-no-such-printer"),
                             .printerName = QStringLiteral("Counter printer"),
                             .jobName = QStringLiteral("Acme receipt POS-1")};
    try {
        target.printDirect(job);
        FAIL() << "printed to a printer that does not exist";
    } catch (const PrintError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Counter printer"))) << error.message().toStdString();
    }
}

// Documents printed straight to a real CUPS queue (tests/support/presentation/
// with_cups.sh starts a scheduler of its own): the queue's file is read back
// as text, at the document's page size. In the ordinary run, without that
// queue, the case skips itself.
TEST(RealPrinter, DirectPrintReachesTheQueueAsTextAtTheDocumentsPageSize) {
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
    PrinterSettings settings;
    settings.paperWidthMm = 80;
    const PrintableHeader header{.businessName = QStringLiteral("Acme"), .email = QStringLiteral("till@acme.test")};
    const print::Document receipt = buildReceiptDocument(header, sale, settings, Fmt());
    ASSERT_EQ(receipt.pageSizeMm, QSizeF(80, 138));

    sales::PaymentReceiptDocumentData payment;
    payment.receiptNumber = QStringLiteral("RCP-1718000000");
    payment.receivedAt = QDateTime(QDate(2024, 3, 5), QTime(10, 30));
    payment.customerName = QStringLiteral("Grace Namubiru");
    payment.paymentMethod = QStringLiteral("Cash");
    payment.amount = Money::fromWhole(1500);
    payment.servedBy = QStringLiteral("Peter Okello");
    const print::Document a5 = sales::buildPaymentReceiptDocument(header, payment, Fmt());

    const struct {
        const char* name;
        const print::Document& document;
        QSizeF sizeMm;
        std::vector<const char*> texts;
    } cases[] = {
        {"roll receipt", receipt, QSizeF(80, 138), {"SALESRECEIPT", "POS-7", "Sugar1kg", "AmountUGX4,500"}},
        {"A5 payment receipt", a5, QSizeF(148, 210), {"PAYMENTRECEIPT", "ReceiptNo:RCP-1718000000", "ReceivedFrom:GraceNamubiru"}},
    };
    SystemPrintTarget target;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(output);
        const DirectPrintJob job{.document = c.document,
                                 .printerUrl = QStringLiteral("ipp://localhost/printers/") + queue,
                                 .printerName = queue,
                                 .jobName = c.document.title};
        ASSERT_TRUE(target.printDirect(job));

        // The queue's backend writes the job once the scheduler has run it.
        ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(output); }, std::chrono::seconds(30)));
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        PdfPages printed(file.readAll());
        ASSERT_TRUE(printed.loaded());
        ASSERT_EQ(printed.pageCount(), 1);
        expectPagesOfSize(printed, c.sizeMm);
        // The reader finds the texts themselves: the page is painted as text, not as a picture.
        const QString text = printed.squeezedText(0);
        for (const char* expected : c.texts)
            EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
    }
}

}  // namespace
}  // namespace vx
