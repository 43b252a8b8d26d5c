#pragma once

#include "core/platform/printer_settings.h"
#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "data/local/app_database.h"
#include "services/print/print_document.h"
#include "services/print/receipt_document.h"

#include <QCoroTask>
#include <QString>

namespace vx {

// A printout could not be sent to the printer.
class PrintError : public Exception {
public:
    using Exception::Exception;
};

// A document sent straight to a saved printer, without a dialog. The printer
// gets the document's page layout (print::pageLayout) and its pages painted
// as vector graphics.
struct DirectPrintJob {
    print::Document document;
    QString printerUrl;   // identifies the printer
    QString printerName;  // what the person is told the printer is called
    QString jobName;
};

// A document handed to the system print dialog. The dialog proposes the
// document's page layout, and the printer chosen there gets it too.
struct DialogPrintJob {
    print::Document document;
    QString jobName;
};

// Where printouts go: the system's printers and its print dialog in the
// application, a recording fake in tests.
class PrintTarget {
public:
    virtual ~PrintTarget();

    // Sends the job to its printer. Returns whether the printer layer reports
    // that it printed; throws PrintError when the job cannot be sent.
    virtual bool printDirect(const DirectPrintJob& job) = 0;

    // Tells the person that a direct print failed (the message says why) and
    // asks whether to print through the print dialog instead.
    virtual bool offerPrintDialog(const QString& message) = 0;

    // Opens the system print dialog for the job. Returns false when the person cancels it.
    virtual bool printWithDialog(const DialogPrintJob& job) = 0;
};

// How a receipt's printing ended.
enum class ReceiptPrintOutcome {
    PrintedDirectly,       // the saved printer took it
    PrintedThroughDialog,  // printed from the print dialog
    DialogCancelled,       // the print dialog was cancelled
    DialogDeclined,        // direct printing failed and the person did not want the dialog
};

// Prints the roll receipt of a completed sale.
//
// Loads the printer settings and the printed header and builds the receipt
// once. With direct printing on and a printer saved, it goes to that printer
// (named by its saved name, or its address without one) as the job
// "<business> receipt <order number>". Otherwise it goes to the print dialog
// as the job "Document". Either way the printer gets the receipt's own page
// (the roll's width and the receipt's length). A direct print that throws or
// reports that nothing was printed is not lost: the person is warned and
// offered the print dialog with the same receipt. Failures to load the
// settings or the header, or to open the dialog, reach the caller; the sale
// itself is stored before printing starts.
class ReceiptPrinter {
public:
    static constexpr const char* kDialogJobName = "Document";

    // All three must outlive the printer.
    ReceiptPrinter(PrinterSettingsService& settings, db::AppDatabase& database, PrintTarget& target);

    QCoro::Task<ReceiptPrintOutcome> print(ReceiptContent content, Fmt fmt);

private:
    PrinterSettingsService& settings_;
    db::AppDatabase& database_;
    PrintTarget& target_;
};

}  // namespace vx
