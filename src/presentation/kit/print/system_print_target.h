#pragma once

#include "services/print/print_document.h"
#include "services/print/print_service.h"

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

// Prints the document on the printer: gives the printer the document's page
// layout (size, orientation, margins, the whole page as painting area) and
// paints its pages onto it as vector graphics, texts as texts (see
// print::paint). Returns false when the printer did not start or failed.
bool printDocumentOn(const print::Document& document, QPrinter& printer);

}  // namespace vx
