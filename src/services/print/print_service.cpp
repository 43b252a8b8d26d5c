/*
 * Prints a receipt by loading the settings and the header, building one document from them and
 * handing it to the target, directly or through a dialog. The direct route needs both the setting
 * and a stored printer. If it fails, the reason is put to the target, whose answer decides whether
 * the same document goes on to the dialog.
 */
#include "services/print/print_service.h"

#include "services/print/print_document.h"
#include "services/print/print_header.h"

namespace vx {

PrintTarget::~PrintTarget() = default;

ReceiptPrinter::ReceiptPrinter(PrinterSettingsService& settings, db::AppDatabase& database, PrintTarget& target)
    : settings_(settings), database_(database), target_(target) {}

QCoro::Task<ReceiptPrintOutcome> ReceiptPrinter::print(ReceiptContent content, Fmt fmt) {
    const PrinterSettings settings = settings_.load();
    // Stands outside the try below, so a database failure reaches the caller instead of becoming
    // an offer of the dialog.
    const PrintableHeader header = co_await loadPrintableHeader(database_, content.session);
    const print::Document document = buildReceiptDocument(header, content, settings, fmt);

    const bool direct = settings.directPrint && settings.printerUrl && !settings.printerUrl->isEmpty();
    if (direct) {
        const QString printerName =
            settings.printerName && !settings.printerName->isEmpty() ? *settings.printerName : *settings.printerUrl;
        const DirectPrintJob job{.document = document,
                                 .printerUrl = *settings.printerUrl,
                                 .printerName = printerName,
                                 .jobName = header.businessName + QStringLiteral(" receipt ") + content.orderNumber};
        QString failure;
        try {
            if (target_.printDirect(job)) co_return ReceiptPrintOutcome::PrintedDirectly;
            // The multi-argument arg() fills the markers in one pass, so a "%20" in a printer URL
            // used as the name is not taken for a marker.
            failure = QStringLiteral("The printer %1 reported that the receipt %2 was not printed.")
                          .arg(printerName, content.orderNumber);
        } catch (const Exception& error) {
            failure = QStringLiteral("The receipt %1 could not be printed on %2: %3")
                          .arg(content.orderNumber, printerName, error.message());
        } catch (const std::exception& error) {
            failure = QStringLiteral("The receipt %1 could not be printed on %2: %3")
                          .arg(content.orderNumber, printerName, userMessageOf(std::current_exception()));
        }
        // Only a failed direct attempt gets here, as success has already returned. A yes falls
        // through to the dialog job.
        if (!target_.offerPrintDialog(failure)) co_return ReceiptPrintOutcome::DialogDeclined;
    }

    const DialogPrintJob job{.document = document, .jobName = QString::fromLatin1(kDialogJobName)};
    const bool printed = target_.printWithDialog(job);
    co_return printed ? ReceiptPrintOutcome::PrintedThroughDialog : ReceiptPrintOutcome::DialogCancelled;
}

}  // namespace vx
