#include "services/print/dialog_printing.h"

namespace vx {

bool printWithDialog(PrintTarget& target, const print::Document& document, const QString& jobName) {
    const DialogPrintJob job{
        .pdf = print::renderPdf(document), .jobName = jobName, .proposedPageSizeMm = document.pageSizeMm};
    return target.printWithDialog(job);
}

}  // namespace vx
