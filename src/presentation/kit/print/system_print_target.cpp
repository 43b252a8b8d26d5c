#include "presentation/kit/print/system_print_target.h"

#include <QImage>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>

namespace vx {

namespace {

// Pages are painted as pictures of this resolution at most: sharp on a
// receipt printer (203 dpi) and on office printers alike.
constexpr double kMaxPaintDpi = 300;

QPageSize exactPageSize(const QSizeF& sizeMm) {
    return QPageSize(sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

std::optional<QPrinterInfo> installedPrinter(const QString& address) {
    const QString lastSegment = address.section(QLatin1Char('/'), -1);
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.printerName() == address || info.printerName() == lastSegment) return info;
    }
    return std::nullopt;
}

}  // namespace

SystemPrintTarget::SystemPrintTarget(QWidget* window) : window_(window) {}

bool SystemPrintTarget::printDirect(const DirectPrintJob& job) {
    const std::optional<QPrinterInfo> info = installedPrinter(job.printerUrl);
    if (!info) throw PrintError(QStringLiteral("The printer %1 is not installed on this computer.").arg(job.printerName));
    QPrinter printer(*info, QPrinter::HighResolution);
    printer.setDocName(job.jobName);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(exactPageSize(job.pageSizeMm), QPageLayout::Portrait, QMarginsF()));
    return paintPdfOnPrinter(job.pdf, printer);
}

bool SystemPrintTarget::offerPrintDialog(const QString& message) {
    const QMessageBox::StandardButton answer =
        QMessageBox::warning(window_, QStringLiteral("Receipt not printed"),
                             message + QStringLiteral("\n\nOpen the print dialog to print it?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

bool SystemPrintTarget::printWithDialog(const DialogPrintJob& job) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.jobName);
    printer.setPageSize(QPageSize(job.proposedPageSizeMm, QPageSize::Millimeter));
    QPrintDialog dialog(&printer, window_);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!paintPdfOnPrinter(job.pdf, printer)) throw PrintError(QStringLiteral("The printer could not print the document."));
    return true;
}

bool paintPdfOnPrinter(const QByteArray& pdf, QPrinter& printer) {
    // QPdfDocument reads a file at once; a device it reads in the background.
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        throw PrintError(QStringLiteral("The document could not be prepared for printing."));
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() == 0)
        throw PrintError(QStringLiteral("The document to print is not a readable PDF."));

    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const double deviceDpi = printer.resolution();
    const double paintDpi = std::min(deviceDpi, kMaxPaintDpi);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0 && !printer.newPage()) return false;
        const QSizeF points = document.pagePointSize(page);
        QSizeF target = points * deviceDpi / 72.0;
        if (target.width() > paper.width() || target.height() > paper.height())
            target.scale(paper.size(), Qt::KeepAspectRatio);
        const QSize pixels = (points * paintDpi / 72.0).toSize();
        const QImage image = document.render(page, pixels);
        painter.drawImage(QRectF(QPointF(0, 0), target), image);
    }
    return painter.end() && printer.printerState() != QPrinter::Error;
}

}  // namespace vx
