#pragma once

#include "services/print/print_service.h"

#include <QByteArray>
#include <QPointer>

class QPrinter;
class QWidget;

namespace vx {

// Prints through the system's printers (Qt PrintSupport): straight to a saved
// printer, or through the system print dialog shown over the given window.
class SystemPrintTarget : public PrintTarget {
public:
    explicit SystemPrintTarget(QWidget* window = nullptr);

    // The printer is the installed one whose queue name is the job's printer
    // address or its last path segment ("ipp://host/printers/<name>"); none
    // such throws PrintError.
    bool printDirect(const DirectPrintJob& job) override;
    bool offerPrintDialog(const QString& message) override;
    bool printWithDialog(const DialogPrintJob& job) override;

private:
    QPointer<QWidget> window_;
};

// Paints each page of the PDF onto the printer at its own size (made smaller
// only when it is larger than the printer's paper). Returns false when the
// printer did not start or failed; throws PrintError when the bytes are no PDF.
bool paintPdfOnPrinter(const QByteArray& pdf, QPrinter& printer);

}  // namespace vx
