/*
 * Sends documents to system printers by two routes, a saved printer or the print dialog, which
 * both end in printDocumentOn. A missing printer is reported by an exception, while a plain false
 * means a failed direct print or a cancelled dialog.
 */
#include "presentation/kit/print/system_print_target.h"

#include "services/print/print_document.h"

#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace vx {

namespace {

// An address without a slash is its own last segment. The first printer in the system's order that
// fits either form wins.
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
    return printDocumentOn(job.document, printer);
}

bool SystemPrintTarget::offerPrintDialog(const QString& message) {
    // Yes is the default button, so pressing Enter goes on to the dialog.
    const QMessageBox::StandardButton answer =
        QMessageBox::warning(window_, QStringLiteral("Receipt not printed"),
                             message + QStringLiteral("\n\nOpen the print dialog to print it?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

bool SystemPrintTarget::printWithDialog(const DialogPrintJob& job) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.jobName);
    // The dialog proposes the document's page; whichever printer is chosen
    // there is given the document's page layout again before printing.
    printer.setFullPage(true);
    printer.setPageLayout(print::pageLayout(job.document));
    QPrintDialog dialog(&printer, window_);
    // Cancelling is a normal result and returns false. A failed print throws below, so the caller
    // can tell the two apart.
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!printDocumentOn(job.document, printer)) throw PrintError(QStringLiteral("The printer could not print the document."));
    return true;
}

bool printDocumentOn(const print::Document& document, QPrinter& printer) {
    // Set again here because direct printing has not set it and the dialog may have changed the
    // printer.
    printer.setFullPage(true);
    if (!print::paint(document, printer)) return false;
    // Painting can finish although the printer has gone into its error state, which also counts as
    // failure.
    return printer.printerState() != QPrinter::Error;
}

}  // namespace vx
